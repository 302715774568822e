/*
 * Counts writes in progress and lets a single, final call-off refuse new ones, wake waiters and
 * run the registered listeners. One mutex covers the flag, the count and the listeners; each begin
 * that returns true needs a matching end.
 */
#include "app/write_call_off.h"

#include <vector>

namespace pelnor::app {

bool WriteCallOff::begin(std::atomic<bool>* began) {
  std::lock_guard lock(mutex_);
  if (called_off_) return false;
  ++writing_;
  // Set under the lock, so the flag is raised only for a write that was admitted before any
  // call-off.
  if (began != nullptr) began->store(true);
  return true;
}

void WriteCallOff::end() {
  std::lock_guard lock(mutex_);
  if (writing_ > 0) --writing_;
  last_end_ = std::chrono::steady_clock::now();
}

void WriteCallOff::call_off() {
  std::map<std::uint64_t, std::function<void()>> listeners;
  {
    std::lock_guard lock(mutex_);
    if (called_off_) return;
    called_off_ = true;
    // The listeners are moved out and run unlocked, once each, so they may call back into this
    // object.
    listeners.swap(listeners_);
  }
  called_.notify_all();
  for (auto& [id, called] : listeners) called();
}

bool WriteCallOff::called_off() const {
  std::lock_guard lock(mutex_);
  return called_off_;
}

void WriteCallOff::wait(std::chrono::milliseconds time) {
  std::unique_lock lock(mutex_);
  called_.wait_for(lock, time, [this] { return called_off_; });
}

bool WriteCallOff::busy(std::chrono::milliseconds grace) const {
  std::lock_guard lock(mutex_);
  if (writing_ > 0) return true;
  // A default time point means no write has ended yet, so the grace period does not apply.
  return last_end_ != std::chrono::steady_clock::time_point{} && std::chrono::steady_clock::now() - last_end_ < grace;
}

WriteCallOff::Listening WriteCallOff::listen(std::function<void()> called) {
  {
    std::lock_guard lock(mutex_);
    if (!called_off_) {
      const std::uint64_t id = next_listener_++;
      listeners_.emplace(id, std::move(called));
      return Listening(this, id);
    }
  }
  // Already called off: the callback runs at once on the caller's thread.
  called();
  return {};
}

WriteCallOff::Listening::~Listening() {
  if (calls_ == nullptr) return;
  std::lock_guard lock(calls_->mutex_);
  calls_->listeners_.erase(id_);
}

WriteCallOff& write_call_off() {
  static WriteCallOff calls;
  return calls;
}

}  // namespace pelnor::app
