/*
 * Checks that waits on the real and the fake clock end on their condition or at their deadline,
 * whichever comes first. The fake clock is tried both advanced by hand and in automatic mode.
 * Waiting code runs on other threads, and the test calls wait_for_waiters() before moving time,
 * because a deadline is computed from the time at which its wait begins.
 */
#include "base/clock.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "base/test/fake_clock.h"

namespace {

using namespace std::chrono_literals;

TEST(Clock, RealClockWaitsEndOnConditionOrDeadline) {
  auto& clock = base::real_clock();
  EXPECT_GT(clock.unix_ms(), 1'600'000'000'000);
  std::mutex m;
  std::condition_variable cv;
  bool ready = false;
  std::thread t([&] {
    std::lock_guard lock(m);
    ready = true;
    cv.notify_all();
  });
  // The other thread may set ready before this lock is taken. The condition is state guarded by m,
  // so the wait succeeds even if the notification came first.
  std::unique_lock lock(m);
  EXPECT_TRUE(clock.wait_for(lock, cv, 10s, [&] { return ready; }));
  t.join();
  const auto start = clock.now();
  EXPECT_FALSE(clock.wait_for(lock, cv, 5ms, [] { return false; }));
  EXPECT_GE(clock.now() - start, 5ms);
}

TEST(Clock, FakeClockWaitEndsWhenAdvancedPastDeadline) {
  base::FakeClock clock;
  std::mutex m;
  std::condition_variable cv;
  auto waited = std::async(std::launch::async, [&] {
    std::unique_lock lock(m);
    return clock.wait_for(lock, cv, 300s, [] { return false; });
  });
  // Without this, the advance could come first: the deadline would then be 599 s after the start,
  // and the 300 s advanced in all would not reach it.
  ASSERT_TRUE(clock.wait_for_waiters(1));
  clock.advance(299s);
  EXPECT_EQ(waited.wait_for(30ms), std::future_status::timeout);
  const auto before = clock.unix_ms();
  clock.advance(1s);
  EXPECT_FALSE(waited.get());
  EXPECT_EQ(clock.unix_ms() - before, 1000);
}

TEST(Clock, FakeClockWaitSeesConditionWithoutAdvancing) {
  base::FakeClock clock;
  std::mutex m;
  std::condition_variable cv;
  bool ready = false;
  auto waited = std::async(std::launch::async, [&] {
    std::unique_lock lock(m);
    return clock.wait_for(lock, cv, 45s, [&] { return ready; });
  });
  ASSERT_TRUE(clock.wait_for_waiters(1));
  {
    std::lock_guard lock(m);
    ready = true;
  }
  cv.notify_all();
  // Time stands still in this test, so true can only come from the condition.
  EXPECT_TRUE(waited.get());
}

TEST(Clock, FakeClockAutoAdvanceRunsLongWaitsAtOnce) {
  base::FakeClock clock;
  clock.set_auto_advance(true, 5ms);
  const auto start = clock.now();
  const auto real_start = std::chrono::steady_clock::now();
  clock.sleep_for(5s);
  EXPECT_EQ(clock.now() - start, 5s);
  std::mutex m;
  std::condition_variable cv;
  std::unique_lock lock(m);
  EXPECT_FALSE(clock.wait_for(lock, cv, 300s, [] { return false; }));
  // The 5 s sleep and the 300 s wait give exactly 305 s; the real grace period adds nothing to
  // simulated time.
  EXPECT_EQ(clock.now() - start, 305s);
  EXPECT_LT(std::chrono::steady_clock::now() - real_start, 5s);
}

// A long wait that grows tired first must not carry time past a shorter wait in progress:
// each wait wakes at its own deadline, in order, and a test can wait for the woken code.
TEST(Clock, FakeClockAutoAdvanceNeverSkipsAnEarlierWait) {
  base::FakeClock clock;
  const auto start = clock.now();
  std::mutex m;
  std::condition_variable cv;
  auto waiter = [&](std::chrono::seconds d) {
    return std::async(std::launch::async, [&, d] {
      std::unique_lock lock(m);
      clock.wait_for(lock, cv, d, [] { return false; });
      // Read right after the wake-up, this gives the simulated time at which the wait ended.
      return clock.now() - start;
    });
  };
  auto long_wait = waiter(600s);
  ASSERT_TRUE(clock.wait_for_waiters(1));
  auto short_wait = waiter(2s);
  ASSERT_TRUE(clock.wait_for_waiters(2));
  // Automatic mode starts only when both waits are registered, so the long one cannot jump to 600
  // s before the short one exists.
  clock.set_auto_advance(true, 5ms);
  EXPECT_EQ(short_wait.get(), 2s);
  EXPECT_EQ(long_wait.get(), 600s);

  clock.set_auto_advance(false);
  auto due = waiter(1s);
  ASSERT_TRUE(clock.wait_for_waiters(1));
  clock.advance(1s);
  // Asking for zero waiters returns as soon as the wait that fell due has unregistered.
  EXPECT_TRUE(clock.wait_for_rearm(0));
  EXPECT_EQ(clock.waiters(), 0);
  // The long wait left the clock at 600 s, and one more second was added by hand.
  EXPECT_EQ(due.get(), 601s);
}

}  // namespace
