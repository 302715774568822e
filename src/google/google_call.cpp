/*
 * Holds one process-wide callback behind a mutex.
 */
#include "google/google_call.h"

#include <mutex>

namespace pelnor::google {
namespace {

struct RaiseHook {
  std::mutex mutex;
  ControlPanelRaise raise;
};
RaiseHook& hook() {
  static RaiseHook h;
  return h;
}

}  // namespace

void set_control_panel_raise(ControlPanelRaise raise) {
  std::lock_guard lock(hook().mutex);
  hook().raise = std::move(raise);
}

void control_panel_raise(const platform::AppHandle& app) {
  ControlPanelRaise raise;
  {
    // Copied under the lock and run after it is released, so the callback may itself set a new
    // hook without deadlock.
    std::lock_guard lock(hook().mutex);
    raise = hook().raise;
  }
  if (raise) raise(app);
}

}  // namespace pelnor::google
