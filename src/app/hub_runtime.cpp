/*
 * Gives each spawned task a thread of its own and lets tasks pause on a shared clock until a stop
 * wakes and collects them. One mutex guards the worker list and the async runtime, and sleepers
 * wait with it. The process-wide instance goes through an atomic pointer that a scoped override
 * can replace.
 */
#include "app/hub_runtime.h"

#include <future>
#include <memory>

#include "base/async.h"

namespace pelnor::app {
namespace {

std::atomic<HubRuntime*> g_override{nullptr};

}  // namespace

HubRuntime::HubRuntime(base::Clock& clock) : clock_(clock) {}

HubRuntime::~HubRuntime() { stop(); }

void HubRuntime::spawn(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  // Finished threads are joined at the next spawn, so the list does not grow with every task ever
  // run.
  reap_locked();
  auto done = std::make_shared<std::atomic<bool>>(false);
  workers_.push_back(Worker{std::thread([task = std::move(task), done] {
                              task();
                              done->store(true);
                            }),
                            done});
}

// The caller holds mutex_. A set flag means the task has returned, so the join waits only for the
// thread to wind up.
void HubRuntime::reap_locked() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->done->load()) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

bool HubRuntime::sleep(base::Duration d) {
  std::unique_lock lock(mutex_);
  clock_.wait_for(lock, cv_, d, [this] { return stopping_.load(); });
  return !stopping_.load();
}

base::Runtime& HubRuntime::async() {
  std::lock_guard lock(mutex_);
  if (!async_) async_ = std::make_unique<base::Runtime>(base::Runtime::Options{.clock = &clock_});
  return *async_;
}

void HubRuntime::stop() {
  std::list<Worker> workers;
  std::unique_ptr<base::Runtime> async;
  {
    // Emptying both under the lock leaves a second stop nothing to join; the joins run unlocked
    // because woken sleepers need mutex_ to return.
    std::lock_guard lock(mutex_);
    stopping_ = true;
    workers.swap(workers_);
    async.swap(async_);
  }
  cv_.notify_all();
  if (async) async->stop();
  for (Worker& w : workers) {
    if (w.thread.get_id() == std::this_thread::get_id()) {
      w.thread.detach();  // a task that stops its own runtime
    } else {
      w.thread.join();
    }
  }
}

bool HubRuntime::stop_within(std::chrono::milliseconds limit) {
  // Shared, so the promise outlives this call when the limit passes first.
  auto stopped = std::make_shared<std::promise<void>>();
  std::future<void> done = stopped->get_future();
  std::thread stopping([this, stopped] {
    stop();
    stopped->set_value();
  });
  if (done.wait_for(limit) != std::future_status::ready) {
    stopping.detach();
    return false;
  }
  stopping.join();
  return true;
}

HubRuntime& hub_runtime() {
  if (HubRuntime* r = g_override.load()) return *r;
  // Never destroyed: background tasks live as long as the process.
  static HubRuntime* runtime = new HubRuntime();
  return *runtime;
}

// Keeping the replaced pointer lets nested overrides unwind in reverse order.
ScopedHubRuntime::ScopedHubRuntime(HubRuntime& runtime) : previous_(g_override.exchange(&runtime)) {}

ScopedHubRuntime::~ScopedHubRuntime() { g_override.store(previous_); }

}  // namespace pelnor::app
