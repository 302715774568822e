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

struct AsyncEvent::Waiter {
  std::move_only_function<void(bool)> complete;
  std::optional<asio::steady_timer> timer;
  FakeClock* fake = nullptr;
  SteadyTime deadline{};
  SteadyTime real_start{};
  bool finished = false;
};

bool AsyncEvent::is_set() const {
  std::lock_guard l(mutex_);
  return set_;
}

void AsyncEvent::set() {
  std::vector<std::shared_ptr<Waiter>> waiters;
  std::lock_guard l(mutex_);
  if (set_) return;
  set_ = true;
  waiters.swap(waiters_);
  for (auto& w : waiters) finish(w, true);
}

// Called with mutex_ held. The completion only posts the awaiting coroutine's resumption.
void AsyncEvent::finish(const std::shared_ptr<Waiter>& w, bool was_set) {
  if (w->finished) return;
  w->finished = true;
  if (w->fake != nullptr) w->fake->end_wait();
  if (w->timer) w->timer->cancel();
  std::erase(waiters_, w);
  w->complete(was_set);
}

// Called with mutex_ held.
void AsyncEvent::arm_fake(const std::shared_ptr<Waiter>& w) {
  w->timer->expires_after(kFakePoll);
  w->timer->async_wait([self = shared_from_this(), w](const boost::system::error_code& ec) {
    std::lock_guard l(self->mutex_);
    if (ec || w->finished) return;
    if (w->fake->now() >= w->deadline) {
      self->finish(w, false);
    } else if (w->fake->auto_advance() && SteadyClock::now() - w->real_start >= w->fake->auto_advance_grace()) {
      w->fake->advance_to(w->deadline);
      self->finish(w, false);
    } else {
      self->arm_fake(w);
    }
  });
}

void AsyncEvent::start_wait(const Executor& ex, Clock* clock, std::optional<Duration> timeout,
                            std::move_only_function<void(bool)> complete) {
  std::lock_guard l(mutex_);
  if (set_) {
    complete(true);
    return;
  }
  auto w = std::make_shared<Waiter>();
  w->complete = std::move(complete);
  if (timeout && *timeout < kNoTimeout) {
    w->timer.emplace(ex);
    if (clock->is_fake()) w->fake = dynamic_cast<FakeClock*>(clock);
    if (w->fake != nullptr) {
      w->fake->begin_wait();
      w->deadline = w->fake->now() + *timeout;
      w->real_start = SteadyClock::now();
      arm_fake(w);
    } else {
      w->timer->expires_after(std::max(*timeout, Duration::zero()));
      w->timer->async_wait([self = shared_from_this(), w](const boost::system::error_code& ec) {
        std::lock_guard l(self->mutex_);
        if (!ec) self->finish(w, false);
      });
    }
  }
  waiters_.push_back(std::move(w));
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

Task<bool> AsyncEvent::wait_for(Clock& clock, Duration timeout) {
  auto ex = co_await asio::this_coro::executor;
  auto self = shared_from_this();
  co_return co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(bool)>(
      [self, ex, &clock, timeout](auto handler) {
        self->start_wait(ex, &clock, timeout, resume_later(std::move(handler), ex));
      },
      asio::use_awaitable);
}

Task<void> AsyncEvent::wait() {
  auto ex = co_await asio::this_coro::executor;
  auto self = shared_from_this();
  co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(bool)>(
      [self, ex](auto handler) { self->start_wait(ex, nullptr, std::nullopt, resume_later(std::move(handler), ex)); },
      asio::use_awaitable);
}

Task<void> sleep(Clock& clock, Duration d) {
  if (auto* fake = clock.is_fake() ? dynamic_cast<FakeClock*>(&clock) : nullptr; fake && fake->auto_advance()) {
    fake->advance_to(fake->now() + d);
    co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);  // still yield once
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
  std::lock_guard l(out->mutex);
  if (out->error) std::rethrow_exception(out->error);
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

Runtime::Runtime() : Runtime(Options{}) {}

Runtime::Runtime(Options options)
    : clock_(options.clock != nullptr ? options.clock : &real_clock()),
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

void Runtime::stop() {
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
