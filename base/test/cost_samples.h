#pragma once
// Timing in tests: two costs measured in one process and compared, each the best of several
// samples taken in turn (one of each, then again), so that a loaded machine slows both alike and
// a burst of load lands on a sample of each rather than on every sample of one.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace base {

// The best of `a` and of `b` over `rounds` rounds, each round measuring a, then b, by the
// clock `now` (seconds).
template <class Now, class A, class B>
std::pair<double, double> best_in_turn(int rounds, const Now& now, A& a, B& b) {
  const auto cost = [&](auto& job) {
    const double start = now();
    job();
    return now() - start;
  };
  double best_a = 1e300, best_b = 1e300;
  for (int round = 0; round < rounds; ++round) {
    best_a = std::min(best_a, cost(a));
    best_b = std::min(best_b, cost(b));
  }
  return {best_a, best_b};
}

// The best time in seconds of `a` and of `b` over `rounds` rounds, each round timing a, then b.
template <class A, class B>
std::pair<double, double> best_seconds_in_turn(int rounds, A&& a, B&& b) {
  const auto wall_now = [] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  };
  return best_in_turn(rounds, wall_now, a, b);
}

// The same in processor time (user and system, every thread of the process): for a cost that
// waits on the disk, whose waits the load of other processes on one disk would stretch.
template <class A, class B>
std::pair<double, double> best_cpu_seconds_in_turn(int rounds, A&& a, B&& b) {
  const auto cpu_now = [] {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
  };
  return best_in_turn(rounds, cpu_now, a, b);
}

}  // namespace base
