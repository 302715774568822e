#pragma once
// A lock for coroutines: a task that waits suspends instead of blocking its thread. Ownership
// passes to the longest waiter on unlock.
//
//   auto held = co_await lock.acquire();   // released when `held` goes
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

#include "base/async.h"

namespace pelnor::connectors {

class AsyncLock {
 public:
  class Held {
   public:
    explicit Held(AsyncLock* owner) : owner_(owner) {}
    Held(Held&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
    Held& operator=(Held&&) = delete;
    ~Held() { release(); }
    void release() {
      if (owner_ != nullptr) std::exchange(owner_, nullptr)->unlock();
    }

   private:
    AsyncLock* owner_;
  };

  base::Task<Held> acquire();
  // For code outside the runtime (tests, start-up): blocks the calling thread.
  Held acquire_blocking();

 private:
  std::shared_ptr<base::AsyncEvent> try_lock_or_wait();
  void unlock();
  std::mutex mutex_;
  bool locked_ = false;
  std::deque<std::shared_ptr<base::AsyncEvent>> waiters_;
};

}  // namespace pelnor::connectors
