#include "base/test/fake_clock.h"

#include <thread>

namespace base {

namespace {

// The fake clock's waits poll in short real slices: advance() then needs no link to every
// waiter's condition variable, and a wake-up can never be lost.
constexpr auto kFakePoll = std::chrono::milliseconds(1);

struct WaiterCount {
  explicit WaiterCount(std::atomic<int>& n) : n_(n) { ++n_; }
  ~WaiterCount() { --n_; }
  std::atomic<int>& n_;
};

}  // namespace

FakeClock::FakeClock(int64_t start_unix_ms)
    : steady_ns_(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::hours(1000)).count()),
      unix_ms_(start_unix_ms) {}

SteadyTime FakeClock::now() const {
  return SteadyTime(std::chrono::duration_cast<Duration>(std::chrono::nanoseconds(steady_ns_.load())));
}

int64_t FakeClock::unix_ms() const { return unix_ms_.load(); }

void FakeClock::advance(Duration d) {
  if (d <= Duration::zero()) return;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  steady_ns_ += ns;
  unix_ms_ += ns / 1'000'000;
}

void FakeClock::advance_to(SteadyTime t) {
  const auto target = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  int64_t cur = steady_ns_.load();
  while (cur < target) {
    if (steady_ns_.compare_exchange_weak(cur, target)) {
      unix_ms_ += (target - cur) / 1'000'000;
      return;
    }
  }
}

void FakeClock::set_unix_ms(int64_t ms) { unix_ms_ = ms; }

void FakeClock::set_auto_advance(bool on, std::chrono::milliseconds grace) {
  grace_ms_ = grace.count();
  auto_ = on;
}

void FakeClock::sleep_for(Duration d) {
  WaiterCount count(waiters_);
  const auto deadline = now() + d;
  if (auto_) {
    advance_to(deadline);
    return;
  }
  while (now() < deadline) {
    std::this_thread::sleep_for(kFakePoll);
    if (auto_) advance_to(deadline);
  }
}

bool FakeClock::wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, SteadyTime deadline,
                           const std::function<bool()>& done) {
  WaiterCount count(waiters_);
  auto idle_since = SteadyClock::now();
  for (;;) {
    if (done()) return true;
    if (now() >= deadline) return false;
    if (auto_ && SteadyClock::now() - idle_since >= auto_advance_grace()) {
      advance_to(deadline);
      return done();
    }
    if (cv.wait_for(lock, kFakePoll) == std::cv_status::no_timeout) idle_since = SteadyClock::now();
  }
}

bool FakeClock::wait_for_waiters(int n, std::chrono::milliseconds real_timeout) const {
  const auto end = SteadyClock::now() + real_timeout;
  while (waiters_.load() < n) {
    if (SteadyClock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

}  // namespace base
