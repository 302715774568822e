#pragma once
// A timer on a base::Clock that fires once `delay` after the last restart: a burst of restarts
// gives one firing. It runs on a thread of its own; destroying it cancels a pending firing and
// waits for one in progress.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "base/clock.h"

namespace pelnor::slides {

class RestartableTimer {
 public:
  RestartableTimer(base::Clock& clock, base::Duration delay, std::function<void()> fire);
  ~RestartableTimer();
  RestartableTimer(const RestartableTimer&) = delete;
  RestartableTimer& operator=(const RestartableTimer&) = delete;

  // Arms the timer, or moves a pending firing to `delay` from now.
  void restart();

 private:
  void run();

  base::Clock& clock_;
  const base::Duration delay_;
  std::function<void()> fire_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool armed_ = false;
  bool stopping_ = false;
  base::SteadyTime deadline_{};
  std::thread thread_;  // last: started once everything above is set
};

}  // namespace pelnor::slides
