/*
 * Runs the sync on the calling thread until a sleep of the runtime returns false, the loop's only
 * exit, so a run under way is finished first.
 */
#include "sharing/sharing.h"

#include <chrono>

#include "app/hub_runtime.h"
#include "account/session.h"
#include "sharing/sharing_sync.h"

namespace pelnor {

void sharing_sync_loop(platform::AppHandle app) {
  using namespace std::chrono_literals;
  HubRuntime& runtime = hub_runtime();
  for (;;) {
    if (!session_current(app)) {
      if (!runtime.sleep(3s)) return;
      continue;
    }
    // Runs started elsewhere do not move this schedule.
    const bool ok = sharing_sync_and_notify(app);
    if (!runtime.sleep(ok ? 300s : 30s)) return;
  }
}

}  // namespace pelnor
