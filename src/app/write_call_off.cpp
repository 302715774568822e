#include "app/write_call_off.h"

namespace pelnor::app {

bool WriteCallOff::begin() {
  std::lock_guard lock(mutex_);
  if (called_off_) return false;
  ++writing_;
  return true;
}

void WriteCallOff::end() {
  std::lock_guard lock(mutex_);
  if (writing_ > 0) --writing_;
  last_end_ = std::chrono::steady_clock::now();
}

void WriteCallOff::call_off() {
  {
    std::lock_guard lock(mutex_);
    called_off_ = true;
  }
  called_.notify_all();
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
  return last_end_ != std::chrono::steady_clock::time_point{} && std::chrono::steady_clock::now() - last_end_ < grace;
}

WriteCallOff& write_call_off() {
  static WriteCallOff calls;
  return calls;
}

}  // namespace pelnor::app
