/*
 * Serves real time behind the Clock interface through one stateless object: the steady clock gives
 * deadlines, the system clock gives timestamps, and sleeps block the calling thread.
 */
#include "base/clock.h"

#include <thread>

namespace base {

namespace {

class RealClock final : public Clock {
 public:
  SteadyTime now() const override { return SteadyClock::now(); }
  int64_t unix_ms() const override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
  void sleep_for(Duration d) override { std::this_thread::sleep_for(d); }
  bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, SteadyTime deadline,
                  const std::function<bool()>& done) override {
    return cv.wait_until(lock, deadline, done);
  }
};

}  // namespace

Clock& real_clock() {
  // Built on the first call; C++ makes that initialization thread-safe.
  static RealClock clock;
  return clock;
}

}  // namespace base
