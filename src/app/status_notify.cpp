/*
 * Passes status notices to one replaceable handler, guarded by a mutex.
 */
#include "app/status_notify.h"

#include <mutex>

namespace pelnor::app {

namespace {

std::mutex handler_mutex;
std::function<void(const platform::AppHandle&)>& handler() {
  static std::function<void(const platform::AppHandle&)> h;
  return h;
}

}  // namespace

void hub_status_changed(const platform::AppHandle& app) {
  std::function<void(const platform::AppHandle&)> h;
  {
    std::lock_guard lock(handler_mutex);
    // The call below uses a copy, made under the lock and run outside it, so a handler may replace
    // itself or send another notice without deadlock.
    h = handler();
  }
  if (h) h(app);
}

void set_hub_status_changed_handler(std::function<void(const platform::AppHandle&)> h) {
  std::lock_guard lock(handler_mutex);
  handler() = std::move(h);
}

}  // namespace pelnor::app
