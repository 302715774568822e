#include "base/async.h"

#include <algorithm>

#include "base/log.h"

namespace base {

namespace {

// Fake-clock waits re-check the clock at this real interval.
constexpr auto kFakePoll = std::chrono::milliseconds(1);
// Timeouts beyond this count as none (and would overflow the timer's time point).
constexpr auto kNoTimeout = std::chrono::hours(24 * 365 * 100);

}  // namespace

// A wait in progress. Its pending timer operation owns it (the event keeps only a weak
// reference), so a runtime that stops with waits pending frees them with its queue instead
// of leaking a cycle through the awaiting coroutine.
struct AsyncEvent::Waiter {
  ~Waiter() {
    if (!finished && manual != nullptr) manual->end_wait(deadline);
  }
  std::move_only_function<void(bool)> complete;
  std::optional<asio::steady_timer> timer;
  Clock* clock = nullptr;
  ManualTime* manual = nullptr;  // set when the clock's time moves only when a test says so
  SteadyTime deadline{};
  SteadyTime real_start{};
  bool finished = false;
};

bool AsyncEvent::is_set() const {
  std::lock_guard l(mutex_);
  return set_;
}

void AsyncEvent::set() {
  std::lock_guard l(mutex_);
  if (set_) return;
  set_ = true;
  auto waiters = std::move(waiters_);
  waiters_.clear();
  for (auto& weak : waiters) {
    if (auto w = weak.lock()) finish(w, true);
  }
}

// Called with mutex_ held. The completion only posts the awaiting coroutine's resumption.
void AsyncEvent::finish(const std::shared_ptr<Waiter>& w, bool was_set) {
  if (w->finished) return;
  w->finished = true;
  if (w->manual != nullptr) w->manual->end_wait(w->deadline);
  w->timer->cancel();
  std::erase_if(waiters_, [&](const std::weak_ptr<Waiter>& x) { return x.expired() || x.lock() == w; });
  w->complete(was_set);
}

// Called with mutex_ held.
void AsyncEvent::arm_fake(const std::shared_ptr<Waiter>& w) {
  w->timer->expires_after(kFakePoll);
  w->timer->async_wait([self = shared_from_this(), w](const boost::system::error_code& ec) {
    std::lock_guard l(self->mutex_);
    if (ec || w->finished) return;
    if (w->clock->now() >= w->deadline) {
      self->finish(w, false);
    } else if (w->manual->auto_advance() && SteadyClock::now() - w->real_start >= w->manual->auto_advance_grace()) {
      w->manual->advance_toward(w->deadline);
      if (w->clock->now() >= w->deadline) {
        self->finish(w, false);
      } else {
        self->arm_fake(w);  // an earlier wait is due first
      }
    } else {
      self->arm_fake(w);
    }
  });
}

void AsyncEvent::start_wait(const Executor& ex, Clock* clock, std::optional<Duration> timeout,
                            std::move_only_function<void(bool)> complete) {
  // Once the waiter is armed another thread may resume the awaiting coroutine and drop the
  // last outside reference before this function has released the mutex.
  const auto keep_alive = shared_from_this();
  std::lock_guard l(mutex_);
  if (set_) {
    complete(true);
    return;
  }
  auto w = std::make_shared<Waiter>();
  w->complete = std::move(complete);
  w->timer.emplace(ex);
  if (timeout && *timeout < kNoTimeout) {
    w->clock = clock;
    w->manual = clock->manual_time();
  }
  if (w->manual != nullptr) {
    w->deadline = clock->now() + *timeout;
    w->manual->begin_wait(w->deadline);
    w->real_start = SteadyClock::now();
    arm_fake(w);
  } else {
    if (timeout && *timeout < kNoTimeout) {
      w->timer->expires_after(std::max(*timeout, Duration::zero()));
    } else {
      w->timer->expires_at(SteadyTime::max());  // only set() or the runtime's end finishes it
    }
    w->timer->async_wait([self = shared_from_this(), w](const boost::system::error_code& ec) {
      std::lock_guard l(self->mutex_);
      if (!ec) self->finish(w, false);
    });
  }
  waiters_.push_back(w);
}

namespace {

template <class Handler>
std::move_only_function<void(bool)> resume_later(Handler handler, const Executor& fallback) {
  auto hex = asio::get_associated_executor(handler, fallback);
  return [h = std::move(handler), hex](bool result) mutable {
    asio::post(hex, [h = std::move(h), result]() mutable { std::move(h)(result); });
  };
}

}  // namespace

// The initiations below capture only pointers: g++ 12 may destroy temporaries of a co_await
// expression twice, which is harmless only for trivially destructible ones.
Task<bool> AsyncEvent::wait_for(Clock& clock, Duration timeout) {
  const Executor ex = co_await asio::this_coro::executor;
  const auto self = shared_from_this();  // keeps the event alive until resumed
  const bool was_set = co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(bool)>(
      [event = this, exp = &ex, clockp = &clock, timeout](auto handler) {
        event->start_wait(*exp, clockp, timeout, resume_later(std::move(handler), *exp));
      },
      asio::use_awaitable);
  co_return was_set;
}

Task<void> AsyncEvent::wait() {
  const Executor ex = co_await asio::this_coro::executor;
  const auto self = shared_from_this();
  co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(bool)>(
      [event = this, exp = &ex](auto handler) {
        event->start_wait(*exp, nullptr, std::nullopt, resume_later(std::move(handler), *exp));
      },
      asio::use_awaitable);
}

Task<void> sleep(Clock& clock, Duration d) {
  if (auto* manual = clock.manual_time(); manual != nullptr && manual->auto_advance()) {
    manual->advance_to(clock.now() + d);
    const Executor ex = co_await asio::this_coro::executor;
    co_await asio::post(ex, asio::use_awaitable);  // still yield once
    co_return;
  }
  auto never = std::make_shared<AsyncEvent>();
  co_await never->wait_for(clock, d);
}

Task<bool> with_timeout(Clock& clock, Task<void> task, Duration timeout) {
  auto ex = co_await asio::this_coro::executor;
  auto out = std::make_shared<detail::Outcome<void>>();
  auto done = std::make_shared<AsyncEvent>();
  detail::spawn_with_outcome<void>(ex, std::move(task), out, done);
  if (!co_await done->wait_for(clock, timeout)) co_return false;
  detail::take_outcome(*out);
  co_return true;
}

void spawn_detached(const Executor& ex, Task<void> task, std::string tag) {
  asio::co_spawn(ex, std::move(task), [tag = std::move(tag)](std::exception_ptr e) {
    if (!e) return;
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& err) {
      logf(tag, "task failed: {}", err.what());
    } catch (...) {
      log(tag, "task failed");
    }
  });
}

BlockingPoolBusy::BlockingPoolBusy(std::chrono::milliseconds waited)
    : std::runtime_error("the Hub is busy: a background job found no free thread within " +
                         std::to_string(waited.count()) + " ms") {}

Runtime::Runtime() : Runtime(Options{}) {}

Runtime::Runtime(Options options)
    : clock_(options.clock != nullptr ? options.clock : &real_clock()),
      queue_limit_(options.blocking_queue_limit),
      work_(asio::make_work_guard(io_)),
      pool_(std::max(1u, options.blocking_threads)) {
  const unsigned n = options.worker_threads != 0 ? options.worker_threads
                                                 : std::max(2u, std::thread::hardware_concurrency());
  workers_.reserve(n);
  for (unsigned i = 0; i < n; ++i) {
    workers_.emplace_back([this] {
      for (;;) {
        try {
          io_.run();
          return;
        } catch (const std::exception& e) {
          logf("runtime", "handler failed: {}", e.what());
        } catch (...) {
          log("runtime", "handler failed");
        }
      }
    });
  }
}

Runtime::~Runtime() { stop(); }

Task<void> Runtime::run_job(std::move_only_function<void()> job) {
  auto out = std::make_shared<detail::Outcome<void>>();
  auto done = std::make_shared<AsyncEvent>();
  auto phase = std::make_shared<std::atomic<detail::JobPhase>>(detail::JobPhase::queued);
  asio::post(pool_, [job = std::move(job), out, done, phase]() mutable {
    auto queued = detail::JobPhase::queued;
    if (!phase->compare_exchange_strong(queued, detail::JobPhase::started)) return;  // given up
    try {
      job();
      std::lock_guard l(out->mutex);
      out->done = true;
    } catch (...) {
      std::lock_guard l(out->mutex);
      out->error = std::current_exception();
    }
    done->set();
  });
  if (!co_await done->wait_for(real_clock(), queue_limit_)) {
    auto queued = detail::JobPhase::queued;
    if (phase->compare_exchange_strong(queued, detail::JobPhase::abandoned)) throw BlockingPoolBusy(queue_limit_);
    co_await done->wait();
  }
  detail::take_outcome(*out);
}

void Runtime::stop() {
  stopping_.request_stop();  // jobs that can be abandoned end at their next step
  std::lock_guard l(stop_mutex_);
  if (stopped_) return;
  stopped_ = true;
  work_.reset();
  io_.stop();
  for (auto& t : workers_) {
    if (t.joinable()) t.join();
  }
  pool_.stop();
  pool_.join();
}

}  // namespace base
