/*
 * One thread sleeps until the timer is armed, then until its deadline, and calls `fire_`; restart
 * moves the deadline under the same mutex.
 */
#include "slides/restartable_timer.h"

namespace pelnor::slides {

RestartableTimer::RestartableTimer(base::Clock& clock, base::Duration delay, std::function<void()> fire)
    : clock_(clock), delay_(delay), fire_(std::move(fire)), thread_([this] { run(); }) {}

RestartableTimer::~RestartableTimer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void RestartableTimer::restart() {
  {
    std::lock_guard lock(mutex_);
    armed_ = true;
    deadline_ = clock_.now() + delay_;
  }
  cv_.notify_all();
}

void RestartableTimer::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (!armed_) {
      cv_.wait(lock, [this] { return stopping_ || armed_; });
      continue;
    }
    // The copy lets the wait notice a restart, which changes `deadline_` and sends the loop round
    // again.
    const base::SteadyTime deadline = deadline_;
    // Wakes early when stopped or restarted; else when the deadline has passed.
    const bool woken = clock_.wait_until(lock, cv_, deadline, [&] { return stopping_ || deadline_ != deadline; });
    if (woken || !armed_) continue;
    // Cleared before firing and with the lock then released, so a restart made during `fire_`,
    // even by it, arms the timer anew.
    armed_ = false;
    lock.unlock();
    fire_();
    lock.lock();
  }
}

}  // namespace pelnor::slides
