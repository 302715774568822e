#pragma once
// Where the Hub's background tasks and asynchronous command bodies run: workers of their own
// for tasks that wait in steps, and an async runtime for coroutine tasks. Every wait goes through
// the runtime's clock, so tests drive a FakeClock; a runtime that stops wakes its sleepers and
// joins its threads, so nothing outlives it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "base/clock.h"

namespace base {
class Runtime;
}

namespace pelnor::app {

class HubRuntime {
 public:
  explicit HubRuntime(base::Clock& clock = base::real_clock());
  ~HubRuntime();
  HubRuntime(const HubRuntime&) = delete;
  HubRuntime& operator=(const HubRuntime&) = delete;

  base::Clock& clock() const { return clock_; }

  // The multi-threaded async runtime (timers and I/O) on the same clock, for coroutine tasks;
  // created on first use and stopped with this runtime.
  base::Runtime& async();

  // Runs `task` on a worker of its own. Detached from the caller: nobody waits for it.
  void spawn(std::function<void()> task);

  // Waits `d` on the runtime's clock; false when the runtime is stopping (the task should end).
  bool sleep(base::Duration d);

  bool stopping() const { return stopping_.load(); }
  // Wakes every sleeper with false and joins every worker. Called by the destructor.
  void stop();
  // The same, waiting at most `limit` for the workers: false when some still ran then (work a
  // stop called off, on a thread it could not take back), which are left to the process's end.
  bool stop_within(std::chrono::milliseconds limit);

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void reap_locked();

  base::Clock& clock_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable cv_;
  std::list<Worker> workers_;
  std::unique_ptr<base::Runtime> async_;  // guarded by mutex_
};

// The process's runtime (real clock), created on first use.
HubRuntime& hub_runtime();

// Tests: makes `runtime` the process's runtime until the returned guard goes away.
class ScopedHubRuntime {
 public:
  explicit ScopedHubRuntime(HubRuntime& runtime);
  ~ScopedHubRuntime();
  ScopedHubRuntime(const ScopedHubRuntime&) = delete;
  ScopedHubRuntime& operator=(const ScopedHubRuntime&) = delete;

 private:
  HubRuntime* previous_;
};

}  // namespace pelnor::app
