/*
 * Guards locked_ and waiters_ with a mutex held only for short steps; tasks queue an event, while
 * acquire_blocking polls and never joins the queue.
 */
#include "connectors/async_lock.h"

#include <thread>

namespace pelnor::connectors {

base::Task<AsyncLock::Held> AsyncLock::acquire() {
  auto wait = try_lock_or_wait();
  // No recheck after waking: unlock left locked_ true, so this task already owns the lock.
  if (wait) co_await wait->wait();
  co_return Held(this);
}

AsyncLock::Held AsyncLock::acquire_blocking() {
  for (;;) {
    {
      std::lock_guard l(mutex_);
      if (!locked_) {
        locked_ = true;
        return Held(this);
      }
    }
    std::this_thread::yield();
  }
}

std::shared_ptr<base::AsyncEvent> AsyncLock::try_lock_or_wait() {
  std::lock_guard l(mutex_);
  if (!locked_) {
    locked_ = true;
    return nullptr;
  }
  auto ev = std::make_shared<base::AsyncEvent>();
  waiters_.push_back(ev);
  return ev;
}

void AsyncLock::unlock() {
  std::shared_ptr<base::AsyncEvent> next;
  {
    std::lock_guard l(mutex_);
    if (waiters_.empty()) {
      locked_ = false;
      return;
    }
    next = waiters_.front();
    waiters_.pop_front();
  }
  // Set after mutex_ is released, so the woken task never contends with this thread for it.
  next->set();  // ownership passes to the next waiter
}

}  // namespace pelnor::connectors
