#pragma once
// The async runtime: an io_context run by worker threads, a blocking pool for file and
// network work that blocks, coroutine helpers, clock-aware sleeps and bounded awaits.
// Boost headers stay behind this header; include it only where the runtime is needed.
//
//   base::Runtime rt;                                   // or {.clock = &fake_clock}
//   rt.spawn(poll_port_file(rt), "mcp_http");           // failures are logged, not lost
//   auto bytes = co_await rt.run_blocking([&] { return base::read_file(path, cap); });
//   auto reply = co_await base::await_reply(rt.clock(), slot, std::chrono::seconds(45));
//   int n = rt.block_on(count_windows(rt));             // from main() and tests only
//
// Call context (which assistant call, quiet or scoped calls) travels as explicit parameters;
// nothing here is thread-local.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/sync.h"

namespace base {

namespace asio = boost::asio;

template <class T = void>
using Task = asio::awaitable<T>;
using Executor = asio::any_io_executor;

// A one-shot event that coroutines can await with a deadline on a base::Clock. set() may be
// called from any thread. Hold it by shared_ptr (make_shared) while waits are in progress.
class AsyncEvent : public std::enable_shared_from_this<AsyncEvent> {
 public:
  AsyncEvent() = default;
  AsyncEvent(const AsyncEvent&) = delete;
  AsyncEvent& operator=(const AsyncEvent&) = delete;

  void set();
  bool is_set() const;
  // True when set before the timeout passed on `clock`.
  Task<bool> wait_for(Clock& clock, Duration timeout);
  Task<void> wait();

  struct Waiter;

 private:
  void start_wait(const Executor& ex, Clock* clock, std::optional<Duration> timeout,
                  std::move_only_function<void(bool)> complete);
  void finish(const std::shared_ptr<Waiter>& w, bool was_set);
  void arm_fake(const std::shared_ptr<Waiter>& w);

  mutable std::mutex mutex_;
  bool set_ = false;
  std::vector<std::weak_ptr<Waiter>> waiters_;
};

// Sleeps on the clock without blocking a thread. Real clock: a timer. Fake clock: returns at
// once (moving the clock) in auto-advance mode, else when the test advances past the end.
Task<void> sleep(Clock& clock, Duration d);

// Starts a task nobody awaits; an exception escaping it is logged as "[tag] task failed: ...".
void spawn_detached(const Executor& ex, Task<void> task, std::string tag);

namespace detail {

template <class T>
struct Outcome {
  std::mutex mutex;
  std::optional<T> value;
  std::exception_ptr error;
};
template <>
struct Outcome<void> {
  std::mutex mutex;
  bool done = false;
  std::exception_ptr error;
};

// The task's value, or its exception rethrown. (Kept out of coroutine bodies: a lock held
// across co_return miscompiles with g++ 12.)
template <class T>
T take_outcome(Outcome<T>& out) {
  std::lock_guard l(out.mutex);
  if (out.error) std::rethrow_exception(out.error);
  if constexpr (!std::is_void_v<T>) return std::move(*out.value);
}

inline void put_outcome(Outcome<void>& out) {
  std::lock_guard l(out.mutex);
  out.done = true;
}
template <class T>
void put_outcome(Outcome<T>& out, T value) {
  std::lock_guard l(out.mutex);
  out.value.emplace(std::move(value));
}

template <class T>
Task<void> store_outcome(Task<T> task, std::shared_ptr<Outcome<T>> out) {
  if constexpr (std::is_void_v<T>) {
    co_await std::move(task);
    put_outcome(*out);
  } else {
    T value = co_await std::move(task);
    put_outcome(*out, std::move(value));
  }
}

template <class T>
void spawn_with_outcome(const Executor& ex, Task<T> task, std::shared_ptr<Outcome<T>> out,
                        std::shared_ptr<AsyncEvent> done) {
  asio::co_spawn(ex, store_outcome<T>(std::move(task), out), [out, done](std::exception_ptr e) {
    if (e) {
      std::lock_guard l(out->mutex);
      out->error = e;
    }
    done->set();
  });
}

}  // namespace detail

// Awaits a task for at most `timeout` on the clock: its value, or nothing on timeout. The
// task runs on the current executor; after a timeout it runs on unobserved and its result
// is dropped. An exception from the task is rethrown here.
template <class T>
  requires(!std::is_void_v<T>)
Task<std::optional<T>> with_timeout(Clock& clock, Task<T> task, Duration timeout) {
  auto ex = co_await asio::this_coro::executor;
  auto out = std::make_shared<detail::Outcome<T>>();
  auto done = std::make_shared<AsyncEvent>();
  detail::spawn_with_outcome<T>(ex, std::move(task), out, done);
  if (!co_await done->wait_for(clock, timeout)) co_return std::nullopt;
  co_return std::optional<T>(detail::take_outcome(*out));
}

// The same for a task without a value: true when it finished in time.
Task<bool> with_timeout(Clock& clock, Task<void> task, Duration timeout);

// Awaits the answer of a reply slot for at most `timeout`; nothing on timeout or cancel.
template <class T>
Task<std::optional<T>> await_reply(Clock& clock, ReplySlot<T>& slot, Duration timeout) {
  auto ready = std::make_shared<AsyncEvent>();
  slot.on_ready([ready] { ready->set(); });
  co_await ready->wait_for(clock, timeout);
  co_return slot.try_take();
}

// A blocking-pool job that found no free thread in time (it never ran).
class BlockingPoolBusy : public std::runtime_error {
 public:
  explicit BlockingPoolBusy(std::chrono::milliseconds waited);
};

namespace detail {
enum class JobPhase { queued, started, abandoned };
}  // namespace detail

class Runtime {
 public:
  struct Options {
    // Worker threads running the io_context; 0 means the number of cores (at least 2).
    unsigned worker_threads = 0;
    // Threads of the blocking pool.
    unsigned blocking_threads = 8;
    // The clock of every sleep and timeout; nullptr means the real clock.
    Clock* clock = nullptr;
    // How long a job may wait for a thread of the blocking pool (real time): past it, the job
    // never runs and its caller gets BlockingPoolBusy. A job that started runs to its end.
    std::chrono::milliseconds blocking_queue_limit = std::chrono::seconds(60);
  };

  Runtime();
  explicit Runtime(Options options);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  asio::io_context& io() { return io_; }
  Executor executor() { return io_.get_executor(); }
  Clock& clock() { return *clock_; }

  // Stops the workers and the blocking pool and joins them; pending tasks are dropped.
  // Idempotent; the destructor calls it.
  void stop();
  bool stopped() {
    std::lock_guard l(stop_mutex_);
    return stopped_;
  }

  // Runs f() on the blocking pool; the awaiting coroutine resumes with its result (or its
  // exception). When every thread stays busy past Options::blocking_queue_limit, f never runs
  // and BlockingPoolBusy is thrown instead, so no caller waits without bound on stuck threads.
  template <class F>
  Task<std::invoke_result_t<F>> run_blocking(F f) {
    using R = std::invoke_result_t<F>;
    if constexpr (std::is_void_v<R>)
      return run_job(std::move_only_function<void()>(std::move(f)));
    else
      return run_blocking_value<R>(std::move_only_function<R()>(std::move(f)));
  }

  // The same for a job that can be abandoned: f(token) runs on the blocking pool with a token
  // that is stopped when `cancel` is (the caller gave up, say) or when the runtime stops, so
  // that a long job ends at its next step. stop() requests it before it waits for the pool.
  template <class F>
  Task<std::invoke_result_t<F, std::stop_token>> run_blocking_stoppable(F f, std::stop_token cancel = {}) {
    return run_blocking([f = std::move(f), cancel = std::move(cancel), stopping = stopping_.get_token()]() mutable {
      std::stop_source source;
      std::stop_callback by_caller(cancel, [&source] { source.request_stop(); });
      std::stop_callback by_runtime(stopping, [&source] { source.request_stop(); });
      return f(source.get_token());
    });
  }
  // Stopped when the runtime begins to stop.
  std::stop_token stopping() const { return stopping_.get_token(); }

  void spawn(Task<void> task, std::string tag) { spawn_detached(executor(), std::move(task), std::move(tag)); }

  // Runs the task on the runtime and blocks the calling thread until it ends; rethrows its
  // exception. Call from threads outside the runtime (main, tests), never from a worker.
  template <class T>
  T block_on(Task<T> task) {
    // A stopped runtime would never run the task; fail instead of blocking forever.
    if (stopped()) throw std::runtime_error("block_on on a stopped async runtime");
    auto out = std::make_shared<detail::Outcome<T>>();
    auto finished = std::make_shared<std::promise<void>>();
    auto fut = finished->get_future();
    asio::co_spawn(executor(), detail::store_outcome<T>(std::move(task), out), [out, finished](std::exception_ptr e) {
      if (e) {
        std::lock_guard l(out->mutex);
        out->error = e;
      }
      finished->set_value();
    });
    fut.get();
    return detail::take_outcome(*out);
  }

  Task<void> sleep(Duration d) { return base::sleep(*clock_, d); }

 private:
  // The pool round trip, compiled once: runs job on the blocking pool and resumes with its
  // end, rethrowing what escaped it (BlockingPoolBusy when it never started).
  Task<void> run_job(std::move_only_function<void()> job);

  // One instantiation per result type, not per call site. The value lives beside the job,
  // so a job still running when its caller is torn down writes into memory it owns.
  template <class R>
  Task<R> run_blocking_value(std::move_only_function<R()> f) {
    auto value = std::make_shared<std::optional<R>>();
    // Named, not a temporary of the co_await: g++ 12 destroys such temporaries twice.
    std::move_only_function<void()> job = [f = std::move(f), value]() mutable { value->emplace(f()); };
    co_await run_job(std::move(job));
    co_return std::move(**value);
  }

  Clock* clock_;
  std::chrono::milliseconds queue_limit_;
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  asio::thread_pool pool_;
  std::vector<std::thread> workers_;
  std::mutex stop_mutex_;
  bool stopped_ = false;
  std::stop_source stopping_;
};

}  // namespace base
