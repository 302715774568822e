#pragma once
// Locks for shared state.
//
// Guarded<T> holds a value behind a mutex. When an exception escapes a critical section the
// lock is marked poisoned, and later lock() calls fail with "<name> lock poisoned" so that the
// "... lock poisoned" paths exist and can be tested:
//
//   base::Guarded<TrayState> tray_{"background tray state"};
//   auto state = BASE_TRY(tray_.lock());   // error: "background tray state lock poisoned"
//   state->visible = true;
//
// ReplySlot<T> is a one-shot slot for an answer that another thread (or a page) delivers,
// with a bounded wait on a base::Clock.
#include <condition_variable>
#include <exception>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/result.h"

namespace base {

template <class T>
class Guarded {
 public:
  template <class... Args>
  explicit Guarded(std::string name, Args&&... args) : name_(std::move(name)), value_(std::forward<Args>(args)...) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  // Access while the lock is held. Poisons the lock when destroyed by an escaping exception.
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)), lock_(std::move(other.lock_)), exceptions_(other.exceptions_) {}
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (owner_ != nullptr && lock_.owns_lock() && std::uncaught_exceptions() > exceptions_) owner_->poisoned_ = true;
    }
    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }
    T& get() const { return owner_->value_; }

    // Waits (releasing the lock meanwhile) until done(value) holds or the deadline passes;
    // woken by Guarded::notify_all(). Returns done(value) as last seen.
    template <class Pred>
    bool wait_until(Clock& clock, SteadyTime deadline, Pred&& done) {
      return clock.wait_until(lock_, owner_->cv_, deadline, [&] { return done(owner_->value_); });
    }
    template <class Pred>
    bool wait_for(Clock& clock, Duration timeout, Pred&& done) {
      return wait_until(clock, clock.now() + timeout, std::forward<Pred>(done));
    }

   private:
    friend class Guarded;
    explicit Guard(Guarded* owner)
        : owner_(owner), lock_(owner->mutex_), exceptions_(std::uncaught_exceptions()) {}
    Guarded* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  // The guard, or "<name> lock poisoned".
  Result<Guard> lock() {
    Guard guard(this);
    if (poisoned_) return fail(poisoned_message());
    return guard;
  }
  // The guard even when poisoned, for callers that treat a poisoned value as usable.
  Guard lock_ignoring_poison() { return Guard(this); }

  // Runs f(value) under the lock and gives its result, or the poisoned message.
  template <class F>
  auto with(F&& f) -> Result<std::invoke_result_t<F, T&>> {
    auto guard = BASE_TRY(lock());
    if constexpr (std::is_void_v<std::invoke_result_t<F, T&>>) {
      std::forward<F>(f)(*guard);
      return {};
    } else {
      return std::forward<F>(f)(*guard);
    }
  }

  // Wakes Guard::wait_until callers; call after changing the value.
  void notify_all() { cv_.notify_all(); }

  bool is_poisoned() const {
    std::lock_guard l(mutex_);
    return poisoned_;
  }
  // Marks the lock poisoned as an escaping exception would (for tests and fatal paths).
  void poison() {
    std::lock_guard l(mutex_);
    poisoned_ = true;
  }
  void clear_poison() {
    std::lock_guard l(mutex_);
    poisoned_ = false;
  }
  const std::string& name() const { return name_; }
  std::string poisoned_message() const { return name_ + " lock poisoned"; }

 private:
  const std::string name_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool poisoned_ = false;  // guarded by mutex_
  T value_;
};

// Why a ReplySlot's take() gives no answer: none yet, the slot was cancelled, or its answer was
// taken before.
enum class NoAnswer { pending, cancelled, taken };

// A one-shot slot for an answer. The first set() wins; later ones are refused. Waits are
// bounded and end early when the slot is cancelled (for example when the window that was to
// answer closes).
template <class T>
class ReplySlot {
 public:
  // Stores the answer; false when the slot was answered (even if taken since) or cancelled.
  bool set(T value) {
    std::vector<std::function<void()>> callbacks;
    {
      std::lock_guard l(mutex_);
      if (answered_ || cancelled_) return false;
      answered_ = true;
      value_ = std::move(value);
      callbacks.swap(callbacks_);
      // Notified under the lock: a woken waiter may destroy the slot right after.
      cv_.notify_all();
    }
    for (auto& cb : callbacks) cb();
    return true;
  }

  // Ends waits without an answer; later set() calls are refused.
  void cancel() {
    std::vector<std::function<void()>> callbacks;
    {
      std::lock_guard l(mutex_);
      if (answered_ || cancelled_) return;
      cancelled_ = true;
      callbacks.swap(callbacks_);
      cv_.notify_all();
    }
    for (auto& cb : callbacks) cb();
  }

  // Waits at most `timeout` on `clock`; takes the answer out. Nothing on timeout or cancel.
  std::optional<T> wait_for(Clock& clock, Duration timeout) {
    std::unique_lock l(mutex_);
    clock.wait_for(l, cv_, timeout, [&] { return value_.has_value() || cancelled_; });
    return take_locked();
  }

  std::optional<T> try_take() {
    std::lock_guard l(mutex_);
    return take_locked();
  }

  // Takes the answer, or says why there is none, in one look: an answer that lands between a
  // take and a look at the state cannot be mistaken for a cancel.
  std::expected<T, NoAnswer> take() {
    std::lock_guard l(mutex_);
    if (value_) return *take_locked();
    if (cancelled_) return std::unexpected(NoAnswer::cancelled);
    return std::unexpected(answered_ ? NoAnswer::taken : NoAnswer::pending);
  }

  bool is_set() const {
    std::lock_guard l(mutex_);
    return answered_;
  }
  bool is_cancelled() const {
    std::lock_guard l(mutex_);
    return cancelled_;
  }

  // Calls `cb` once when the slot is answered or cancelled (at once when it already is).
  // The callback runs on the thread that answers; keep it short (post work elsewhere).
  void on_ready(std::function<void()> cb) {
    {
      std::lock_guard l(mutex_);
      if (!answered_ && !cancelled_) {
        callbacks_.push_back(std::move(cb));
        return;
      }
    }
    cb();
  }

 private:
  std::optional<T> take_locked() {
    std::optional<T> out = std::move(value_);
    value_.reset();
    return out;
  }

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::optional<T> value_;
  bool answered_ = false;
  bool cancelled_ = false;
  std::vector<std::function<void()>> callbacks_;
};

}  // namespace base
