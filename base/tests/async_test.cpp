/*
 * Exercises the coroutine runtime: its blocking pool, stopping, detached tasks, timeouts and its
 * use of a clock. Small coroutines at the top supply the work, and block_on() brings their results
 * or exceptions back to the test thread. Tests on the real clock use wide time bounds, while those
 * on FakeClock check exact simulated times. Promises and wait_for_waiters() mark the moment when a
 * job or wait has really begun, so that the next step does not race it.
 */
#include "base/async.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <future>
#include <thread>
#include <stdexcept>

#include "base/log.h"
#include "base/test/fake_clock.h"
#include "base/test/log_capture.h"

namespace {

using namespace std::chrono_literals;
using base::Task;

Task<int> add_on_pool(base::Runtime& rt, int a, int b) {
  const int sum = co_await rt.run_blocking([a, b] { return a + b; });
  co_return sum;
}

// The exception is thrown on a pool thread and has to travel through co_await to whoever awaits
// this task.
Task<void> fail_on_pool(base::Runtime& rt) {
  co_await rt.run_blocking([] { throw std::runtime_error("disk gone"); });
}

Task<int> answer_after(base::Runtime& rt, base::Duration d, int v) {
  co_await rt.sleep(d);
  co_return v;
}

TEST(Async, AJobThatFindsNoFreeThreadInTimeNeverRuns) {
  // With a single blocking thread, one stuck job fills the pool, and a second job can wait only
  // 200 ms for its turn.
  base::Runtime rt({.worker_threads = 2, .blocking_threads = 1, .blocking_queue_limit = std::chrono::milliseconds(200)});
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> late_ran{false};
  auto stuck = std::async(std::launch::async, [&] {
    return rt.block_on([](base::Runtime& rt, std::shared_future<void> released) -> Task<int> {
      // (The task is made before it is awaited: g++ 12 may destroy the temporaries of a
      // co_await expression twice, and this one holds a reference count.)
      auto job = rt.run_blocking([released] {
        released.wait();
        return 1;
      });
      co_return co_await std::move(job);
    }(rt, released));
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the only thread is taken
  const auto start = std::chrono::steady_clock::now();
  const auto late = [](base::Runtime& rt, std::atomic<bool>& ran) -> Task<void> {
    auto job = rt.run_blocking([&ran] { ran = true; });
    co_await std::move(job);
  };
  EXPECT_THROW(rt.block_on(late(rt, late_ran)), base::BlockingPoolBusy);
  // The bound is far above the 200 ms limit, to allow for a slow machine, yet it still shows that
  // the call did not wait for the stuck job.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  release.set_value();
  // A job that started runs to its end, however long it takes.
  EXPECT_EQ(stuck.get(), 1);
  // The pool still works after a refusal. The only thread has now finished the stuck job and run
  // another one, which makes the check of late_ran below meaningful.
  EXPECT_EQ(rt.block_on(add_on_pool(rt, 2, 3)), 5);
  EXPECT_FALSE(late_ran.load());
  rt.stop();
}

// Waits until the token is stopped, as a long read that checks it between its steps.
bool wait_for_stop(std::stop_token token) {
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock l(m);
  // The predicate is constantly false and nobody notifies cv, so only a stop request ends the
  // wait. The wait then returns the predicate's false, and stop_requested() supplies the true
  // result.
  return cv.wait(l, token, [] { return false; }) || token.stop_requested();
}

// The job fulfils started from inside its own body, so a test that waits on it cancels a running
// job and not a queued one. A promise can be set only once, hence a new one for each call.
Task<bool> abandoned_job(base::Runtime& rt, std::stop_token cancel, std::shared_ptr<std::promise<void>> started) {
  auto job = rt.run_blocking_stoppable(
      [started](std::stop_token token) {
        started->set_value();
        return wait_for_stop(token);
      },
      std::move(cancel));
  co_return co_await std::move(job);
}

// A job that can be abandoned ends when its caller cancels it, and when the runtime stops,
// which then does not wait for it.
TEST(Async, AbandonedJobsEndWhenTheCallerOrTheRuntimeStopsThem) {
  base::Runtime rt({.worker_threads = 2, .blocking_threads = 2});
  std::stop_source caller;
  auto started = std::make_shared<std::promise<void>>();
  auto by_caller = std::async(std::launch::async,
                              [&] { return rt.block_on(abandoned_job(rt, caller.get_token(), started)); });
  started->get_future().wait();
  caller.request_stop();
  EXPECT_TRUE(by_caller.get());

  auto running = std::make_shared<std::promise<void>>();
  // The task outlives this statement but the lambda object does not, so the values come in as
  // parameters, which live in the coroutine's frame. Captures would dangle.
  rt.spawn([](base::Runtime& rt, std::shared_ptr<std::promise<void>> running) -> Task<void> {
    // The empty token can never be stopped, which leaves the runtime's own stop as the only way to
    // end this job.
    auto job = abandoned_job(rt, {}, running);
    co_await std::move(job);
  }(rt, running), "test");
  running->get_future().wait();
  auto stopped = std::make_shared<std::promise<void>>();
  // stop() runs on a separate thread so that, if it did wait for the job, the test would report it
  // after 30 s instead of hanging here.
  std::thread([&rt, stopped] {
    rt.stop();
    stopped->set_value();
  }).detach();
  ASSERT_EQ(stopped->get_future().wait_for(30s), std::future_status::ready) << "stop() waited for the job";
  EXPECT_TRUE(rt.stopping().stop_requested());
}

TEST(Async, BlockingPoolAndBlockOn) {
  base::Runtime rt({.worker_threads = 2, .blocking_threads = 2});
  EXPECT_EQ(rt.block_on(add_on_pool(rt, 2, 3)), 5);
  EXPECT_THROW(rt.block_on(fail_on_pool(rt)), std::runtime_error);
  rt.stop();
  // Once the runtime has stopped, new blocking work ends in an exception and the caller is not
  // left waiting.
  EXPECT_THROW(rt.block_on(add_on_pool(rt, 1, 1)), std::runtime_error);
}

TEST(Async, DetachedTaskFailureIsLogged) {
  // The capture is declared outside the inner block, so it is still collecting while the runtime
  // is destroyed; the lines are compared only after that.
  base::LogCapture log;
  {
    base::Runtime rt({.worker_threads = 1});
    std::atomic<bool> ran{false};
    rt.spawn([](std::atomic<bool>& flag) -> Task<void> {
      flag = true;
      throw std::runtime_error("port file unwritable");
      // Never reached, but without a co_ keyword the lambda would be a plain function and would
      // throw inside the call itself, before spawn() received a task.
      co_return;
    }(ran), "mcp_http");
    rt.block_on(rt.sleep(20ms));
    EXPECT_TRUE(ran);
  }
  EXPECT_EQ(log.lines(), std::vector<std::string>{"[mcp_http] task failed: port file unwritable"});
}

TEST(Async, BoundedAwaitOnTheRealClock) {
  base::Runtime rt({.worker_threads = 2});
  auto fast = rt.block_on(base::with_timeout(rt.clock(), answer_after(rt, 1ms, 7), 5s));
  EXPECT_EQ(fast, 7);
  const auto start = std::chrono::steady_clock::now();
  // The answer would take 10 s against a limit of 20 ms, so the result is empty.
  auto slow = rt.block_on(base::with_timeout(rt.clock(), answer_after(rt, 10s, 7), 20ms));
  EXPECT_EQ(slow, std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_FALSE(rt.block_on(base::with_timeout(rt.clock(), rt.sleep(10s), 1ms)));
}

TEST(Async, FakeClockRunsLongWaitsAtOnce) {
  base::FakeClock clock;
  clock.set_auto_advance(true, 5ms);
  base::Runtime rt({.worker_threads = 2, .clock = &clock});
  const auto start = clock.now();
  const auto real_start = std::chrono::steady_clock::now();
  rt.block_on(rt.sleep(300s));
  EXPECT_EQ(clock.now() - start, 300s);
  // Nothing answers the slot: the 45 s wait times out without waiting 45 s.
  base::ReplySlot<std::string> slot;
  EXPECT_EQ(rt.block_on(base::await_reply(clock, slot, 45s)), std::nullopt);
  // The 300 s sleep and the 45 s timeout add up to 345 s of simulated time.
  EXPECT_GE(clock.now() - start, 345s);
  EXPECT_LT(std::chrono::steady_clock::now() - real_start, 5s);
}

TEST(Async, ManualFakeClockAndReplySlot) {
  base::FakeClock clock;
  base::Runtime rt({.worker_threads = 2, .clock = &clock});
  base::ReplySlot<std::string> slot;
  auto answered = std::async(std::launch::async, [&] { return rt.block_on(base::await_reply(clock, slot, 45s)); });
  // The reply is set only once the wait is in progress. The clock is never moved for it, so the
  // answer alone ends the wait.
  ASSERT_TRUE(clock.wait_for_waiters(1));
  slot.set("{\"ok\":true}");
  EXPECT_EQ(answered.get(), "{\"ok\":true}");

  auto slept = std::async(std::launch::async, [&] {
    rt.block_on(rt.sleep(5s));
    return clock.now();
  });
  ASSERT_TRUE(clock.wait_for_waiters(1));
  const auto before = clock.now();
  clock.advance(4s);
  // After 4 s of the 5 s the sleep must still be pending; the 20 ms are real time given to a wrong
  // wake-up to show itself.
  EXPECT_EQ(slept.wait_for(20ms), std::future_status::timeout);
  clock.advance(1s);
  EXPECT_EQ(slept.get(), before + 5s);
}

}  // namespace
