#pragma once
// A clock for tests (test-only library pelnor_base_test).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <set>

#include "base/clock.h"

namespace base {

// A clock for tests. Its time starts at a fixed point and moves only when advanced:
// - by hand (the default): advance() moves it, and sleeps and waits whose deadline has been
//   reached return; wait_for_waiters() lets a test advance only once the code under test is
//   waiting, so the deadline is computed before the jump;
// - automatically (set_auto_advance(true)): a sleep moves the clock by its length and returns
//   at once, and a wait that stays unfinished for a short real grace period (the rest of the
//   program had time to answer) moves the clock to its deadline, or first to an earlier wait's
//   deadline: time never skips a wait in progress.
class FakeClock final : public Clock, public ManualTime {
 public:
  // Time starts at an arbitrary steady point and at 2023-11-14T22:13:20Z on the wall clock.
  explicit FakeClock(int64_t start_unix_ms = 1'700'000'000'000);

  SteadyTime now() const override;
  int64_t unix_ms() const override;
  void sleep_for(Duration d) override;
  bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, SteadyTime deadline,
                  const std::function<bool()>& done) override;
  ManualTime* manual_time() override { return this; }

  void advance(Duration d);
  void set_unix_ms(int64_t ms);
  void set_auto_advance(bool on, std::chrono::milliseconds grace = std::chrono::milliseconds(20));
  bool auto_advance() const override { return auto_.load(); }
  std::chrono::milliseconds auto_advance_grace() const override { return std::chrono::milliseconds(grace_ms_.load()); }
  // Moves time forward to `t` if it is later than now (used by automatic advance).
  void advance_to(SteadyTime t) override;

  void advance_toward(SteadyTime t) override;

  // Number of sleeps and waits in progress on this clock.
  int waiters() const { return waiters_.load(); }
  // Blocks (in real time, at most `real_timeout`) until at least n sleeps or waits are in
  // progress; returns whether they are.
  bool wait_for_waiters(int n, std::chrono::milliseconds real_timeout = std::chrono::milliseconds(5000)) const;
  // Number of sleeps and waits in progress whose deadline is exactly `deadline`.
  int waiters_until(SteadyTime deadline) const;
  // Blocks (in real time, at most `real_timeout`) until at least n sleeps or waits with exactly
  // that deadline are in progress: a wait the test can foresee has been armed, whatever other
  // waits come and go. Returns whether they are.
  bool wait_for_waiters_until(SteadyTime deadline, int n,
                              std::chrono::milliseconds real_timeout = std::chrono::milliseconds(5000)) const;
  // Blocks (in real time, at most `real_timeout`) until every wait whose deadline has passed
  // has ended, then until at least n are in progress again: after an advance, the code woken
  // by it has done its turn and waits anew. Returns whether both happened.
  bool wait_for_rearm(int n, std::chrono::milliseconds real_timeout = std::chrono::milliseconds(5000)) const;
  // Blocks (in real time, at most `real_timeout`) until no sleep or wait is in progress and the
  // last one has let go of the clock: a thread left waiting by a test is done with it, so the
  // clock may be destroyed. Returns whether that happened.
  bool wait_for_idle(std::chrono::milliseconds real_timeout = std::chrono::milliseconds(5000)) const;
  // For waits built outside this class (the async runtime's timers): counted by waiters().
  void begin_wait(SteadyTime deadline) const override;
  void end_wait(SteadyTime deadline) const override;

 private:
  std::atomic<int64_t> steady_ns_;
  std::atomic<int64_t> unix_ms_;
  std::atomic<bool> auto_{false};
  std::atomic<int64_t> grace_ms_{20};
  mutable std::atomic<int> waiters_{0};
  mutable std::mutex deadlines_mutex_;
  mutable std::multiset<SteadyTime> deadlines_;  // of the sleeps and waits in progress
};

}  // namespace base
