/*
 * Tests a mutex-protected value that becomes poisoned when an exception leaves its critical
 * section, and a one-shot slot that hands a reply from one thread to another. Timed waits mostly
 * run on a fake clock: the test waits until the other thread is registered as a waiter, then
 * changes the state or advances time. That order keeps the tests free of real delays and races.
 */
#include "base/sync.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/test/fake_clock.h"

namespace {

using namespace std::chrono_literals;

TEST(Sync, EscapingExceptionPoisonsTheLock) {
  base::Guarded<std::vector<int>> list("background tray state");
  ASSERT_TRUE(list.with([](auto& v) { v.push_back(1); }));
  // The push happens before the throw and is not rolled back, which is why the size is 2 further
  // down.
  EXPECT_THROW(list.with([](auto& v) {
    v.push_back(2);
    throw std::runtime_error("boom");
  }),
               std::runtime_error);
  EXPECT_TRUE(list.is_poisoned());
  auto guard = list.lock();
  ASSERT_FALSE(guard);
  EXPECT_EQ(guard.error(), "background tray state lock poisoned");
  EXPECT_EQ(list.with([](auto& v) { return v.size(); }).error(), "background tray state lock poisoned");
  // The value is still reachable for callers that accept it as it is.
  EXPECT_EQ(list.lock_ignoring_poison()->size(), 2u);
  // Clearing only lifts the refusal; the half-changed value stays as it was.
  list.clear_poison();
  EXPECT_EQ(*list.with([](auto& v) { return v.size(); }), 2u);
}

TEST(Sync, ExceptionCaughtInsideTheSectionDoesNotPoison) {
  base::Guarded<int> n("counter", 0);
  try {
    auto g = n.lock();
    try {
      throw std::runtime_error("handled");
    } catch (const std::exception&) {
      **g = 5;
    }
  } catch (...) {
  }
  EXPECT_FALSE(n.is_poisoned());
  // A guard taken and released while another exception unwinds is not blamed for it.
  struct TouchOnUnwind {
    base::Guarded<int>& n;
    // This runs while "outer" is already unwinding. Poisoning must therefore depend on an
    // exception that began under the guard, not merely on one being in flight.
    ~TouchOnUnwind() { *n.lock_ignoring_poison() += 1; }
  };
  try {
    TouchOnUnwind touch{n};
    throw std::runtime_error("outer");
  } catch (const std::exception&) {
  }
  EXPECT_FALSE(n.is_poisoned());
}

TEST(Sync, GuardWaitsForAChangeOnTheClock) {
  base::FakeClock clock;
  base::Guarded<int> n("pending", 0);
  auto waited = std::async(std::launch::async, [&] {
    auto g = n.lock_ignoring_poison();
    return g.wait_for(clock, 45s, [](int v) { return v == 1; });
  });
  // Once the waiter is registered, the lock below can be taken only because wait_for releases it
  // while waiting. The clock stands still, so success comes from the change, not from a timeout.
  ASSERT_TRUE(clock.wait_for_waiters(1));
  *n.lock_ignoring_poison() = 1;
  n.notify_all();
  EXPECT_TRUE(waited.get());
}

TEST(Sync, ReplySlotAnswersOnceAndWaitsAreBounded) {
  base::FakeClock clock;
  base::ReplySlot<std::string> slot;
  int ready_calls = 0;
  slot.on_ready([&] { ++ready_calls; });
  auto waited = std::async(std::launch::async, [&] { return slot.wait_for(clock, 45s); });
  ASSERT_TRUE(clock.wait_for_waiters(1));
  EXPECT_TRUE(slot.set("done"));
  EXPECT_FALSE(slot.set("again"));
  EXPECT_EQ(waited.get(), "done");
  EXPECT_EQ(ready_calls, 1);
  // Taking the answer does not reopen the slot.
  EXPECT_FALSE(slot.set("after take"));
  EXPECT_EQ(slot.try_take(), std::nullopt);

  base::ReplySlot<int> silent;
  auto timed_out = std::async(std::launch::async, [&] { return silent.wait_for(clock, 45s); });
  // Advancing before the wait had begun would put its deadline 45s after the new time, and nothing
  // would ever reach it.
  ASSERT_TRUE(clock.wait_for_waiters(1));
  clock.advance(45s);
  EXPECT_EQ(timed_out.get(), std::nullopt);

  base::ReplySlot<int> closed;
  auto cancelled = std::async(std::launch::async, [&] { return closed.wait_for(base::real_clock(), 300s); });
  // The cancel may land before or after the wait starts; either way the result is nullopt, well
  // before the 300s bound.
  closed.cancel();
  EXPECT_EQ(cancelled.get(), std::nullopt);
  EXPECT_FALSE(closed.set(1));
  bool late = false;
  // A callback registered after the slot has closed runs at once, so late registration loses no
  // signal.
  closed.on_ready([&] { late = true; });
  EXPECT_TRUE(late);
}

TEST(Sync, ReplySlotTakeSaysWhyThereIsNoAnswer) {
  using base::NoAnswer;
  base::ReplySlot<int> slot;
  // Asking too early changes nothing; the slot can still be answered.
  EXPECT_EQ(slot.take(), std::unexpected(NoAnswer::pending));
  ASSERT_TRUE(slot.set(7));
  EXPECT_EQ(slot.take(), 7);
  EXPECT_EQ(slot.take(), std::unexpected(NoAnswer::taken));
  slot.cancel();  // too late: the slot stays answered
  EXPECT_EQ(slot.take(), std::unexpected(NoAnswer::taken));

  base::ReplySlot<int> closed;
  closed.cancel();
  EXPECT_EQ(closed.take(), std::unexpected(NoAnswer::cancelled));
  EXPECT_FALSE(closed.set(1));
  EXPECT_EQ(closed.take(), std::unexpected(NoAnswer::cancelled));
}

}  // namespace
