#pragma once
// Time for every wait and timer. Code takes a Clock& (the real one in production) so that
// tests can swap in a fake one (base/test/fake_clock.h) and run a 300 s wait in milliseconds.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace base {

using SteadyClock = std::chrono::steady_clock;
using SteadyTime = SteadyClock::time_point;
using Duration = SteadyClock::duration;

// What the async runtime needs of a clock whose time moves only when a test says so, to
// serve waits on it (base/async.h): it keeps track of them and their deadlines and, when it
// advances on its own, lets a wait that stayed idle for the grace period move the time toward
// its deadline.
class ManualTime {
 public:
  virtual void begin_wait(SteadyTime deadline) const = 0;
  virtual void end_wait(SteadyTime deadline) const = 0;
  virtual bool auto_advance() const = 0;
  virtual std::chrono::milliseconds auto_advance_grace() const = 0;
  // Moves time forward to `t` if it is later than now.
  virtual void advance_to(SteadyTime t) = 0;
  // Moves time forward to `t`, or to the earliest deadline of the waits in progress when that
  // comes first: time never jumps past another wait's deadline before that wait has ended.
  virtual void advance_toward(SteadyTime t) = 0;

 protected:
  ~ManualTime() = default;
};

class Clock {
 public:
  virtual ~Clock() = default;

  // Monotonic time for deadlines and intervals.
  virtual SteadyTime now() const = 0;
  // Wall-clock time in milliseconds since the Unix epoch, for timestamps in records.
  virtual int64_t unix_ms() const = 0;
  virtual void sleep_for(Duration d) = 0;
  // Waits on `cv` (with `lock` held on entry and exit) until `done()` holds or the deadline
  // passes; returns done() as last seen. Spurious wake-ups are handled here.
  virtual bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, SteadyTime deadline,
                          const std::function<bool()>& done) = 0;
  // The manual side of a clock whose time only moves when tests say so; nothing for real time.
  virtual ManualTime* manual_time() { return nullptr; }

  bool wait_for(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Duration timeout,
                const std::function<bool()>& done) {
    return wait_until(lock, cv, now() + timeout, done);
  }
};

// The process's clock: steady_clock and system_clock.
Clock& real_clock();

}  // namespace base
