/*
 * Keeps simulated time in two atomic counters, steady nanoseconds and wall-clock milliseconds,
 * that move only on request. A sleep or wait registers its deadline under deadlines_mutex_ and
 * raises waiters_ for as long as it runs. Automatic advance uses the earliest registered deadline
 * to bound the jump of a wait. The wait_for_* methods poll the same records in real time, so a
 * test can tell that code is waiting, or has finished waiting, before it goes on.
 */
#include "base/test/fake_clock.h"

#include <thread>

namespace base {

namespace {

// The fake clock's waits poll in short real slices: advance() then needs no link to every
// waiter's condition variable, and a wake-up can never be lost.
constexpr auto kFakePoll = std::chrono::milliseconds(1);

// Ties registration to scope, so a wait is unregistered on every way out, including an exception
// thrown by done(). It keeps its own copy of the deadline because end_wait() must look up the same
// value that begin_wait() inserted.
struct WaiterCount {
  WaiterCount(const FakeClock& clock, SteadyTime deadline) : clock_(clock), deadline_(deadline) {
    clock_.begin_wait(deadline_);
  }
  ~WaiterCount() { clock_.end_wait(deadline_); }
  const FakeClock& clock_;
  SteadyTime deadline_;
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
    // A failed exchange reloads cur, so the loop tests again and ends if another thread has
    // already passed the target. When two threads head for the same deadline, only the one whose
    // exchange succeeds moves the wall clock.
    if (steady_ns_.compare_exchange_weak(cur, target)) {
      unix_ms_ += (target - cur) / 1'000'000;
      return;
    }
  }
}

void FakeClock::advance_toward(SteadyTime t) {
  {
    std::lock_guard l(deadlines_mutex_);
    // With waits due at 2 s and 600 s, the 600 s waiter moves time only to 2 s. While an already
    // due wait is still registered, the target is not later than now and advance_to() does
    // nothing.
    if (!deadlines_.empty()) t = std::min(t, *deadlines_.begin());
  }
  advance_to(t);
}

void FakeClock::begin_wait(SteadyTime deadline) const {
  std::lock_guard l(deadlines_mutex_);
  deadlines_.insert(deadline);
  ++waiters_;
}

void FakeClock::end_wait(SteadyTime deadline) const {
  std::lock_guard l(deadlines_mutex_);
  // Erasing through the iterator removes a single entry; erasing by value would also drop other
  // waits that share this deadline.
  if (auto it = deadlines_.find(deadline); it != deadlines_.end()) deadlines_.erase(it);
  --waiters_;
}

void FakeClock::set_unix_ms(int64_t ms) { unix_ms_ = ms; }

void FakeClock::set_auto_advance(bool on, std::chrono::milliseconds grace) {
  // The grace is stored before the switch, so a waiter that sees automatic mode turned on also
  // sees its new grace.
  grace_ms_ = grace.count();
  auto_ = on;
}

void FakeClock::sleep_for(Duration d) {
  const auto deadline = now() + d;
  WaiterCount count(*this, deadline);
  if (auto_) {
    advance_to(deadline);
    return;
  }
  while (now() < deadline) {
    std::this_thread::sleep_for(kFakePoll);
    // Automatic mode may be switched on while this sleep is already polling.
    if (auto_) advance_to(deadline);
  }
}

bool FakeClock::wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, SteadyTime deadline,
                           const std::function<bool()>& done) {
  WaiterCount count(*this, deadline);
  auto idle_since = SteadyClock::now();
  for (;;) {
    // The condition is tested before the deadline, so a wait whose condition already holds
    // succeeds even when its time has passed.
    if (done()) return true;
    if (now() >= deadline) return false;
    if (auto_ && SteadyClock::now() - idle_since >= auto_advance_grace()) {
      advance_toward(deadline);
      // The jump may have reached the deadline, so the condition gets one last look before the
      // wait gives up.
      if (now() >= deadline) return done();
    }
    // A wake-up other than the poll's own timeout counts as activity and restarts the real-time
    // grace.
    if (cv.wait_for(lock, kFakePoll) == std::cv_status::no_timeout) idle_since = SteadyClock::now();
  }
}

bool FakeClock::wait_for_rearm(int n, std::chrono::milliseconds real_timeout) const {
  const auto end = SteadyClock::now() + real_timeout;
  for (;;) {
    bool due = false;
    {
      std::lock_guard l(deadlines_mutex_);
      // The set is ordered, so its first entry alone tells whether some woken wait has yet to
      // unregister.
      due = !deadlines_.empty() && *deadlines_.begin() <= now();
    }
    if (!due && waiters_.load() >= n) return true;
    if (SteadyClock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

bool FakeClock::wait_for_idle(std::chrono::milliseconds real_timeout) const {
  const auto end = SteadyClock::now() + real_timeout;
  for (;;) {
    {
      // Taking the lock also waits out the unlock of a waiter's last end_wait().
      std::lock_guard l(deadlines_mutex_);
      if (waiters_.load() == 0) return true;
    }
    if (SteadyClock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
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

int FakeClock::waiters_until(SteadyTime deadline) const {
  std::lock_guard l(deadlines_mutex_);
  return static_cast<int>(deadlines_.count(deadline));
}

bool FakeClock::wait_for_waiters_until(SteadyTime deadline, int n, std::chrono::milliseconds real_timeout) const {
  const auto end = SteadyClock::now() + real_timeout;
  while (waiters_until(deadline) < n) {
    if (SteadyClock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

}  // namespace base
