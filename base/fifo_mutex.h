#pragma once
// A mutex that serves its holders in the order they arrived (a ticket lock over a condition
// variable). For long sections where a later caller must never overtake an earlier one.
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace base {

class FifoMutex {
 public:
  void lock() {
    std::unique_lock l(mutex_);
    const std::uint64_t ticket = next_++;
    cv_.wait(l, [&] { return serving_ == ticket; });
  }
  void unlock() {
    {
      std::lock_guard l(mutex_);
      ++serving_;
    }
    cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::uint64_t next_ = 0;
  std::uint64_t serving_ = 0;
};

}  // namespace base
