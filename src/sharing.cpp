#include "sharing.h"

#include <chrono>

#include "hub_runtime.h"
#include "session.h"

namespace pelnor {
namespace {

// One synchronisation and its notice to the pages; true on success. The sharing cache arrives
// with the account subsystem; until then a run has nothing to exchange.
bool sharing_sync_and_notify(const platform::AppHandle& /*app*/) { return true; }

}  // namespace

void sharing_sync_loop(platform::AppHandle app) {
  using namespace std::chrono_literals;
  HubRuntime& runtime = hub_runtime();
  for (;;) {
    if (!session_current(app)) {
      if (!runtime.sleep(3s)) return;
      continue;
    }
    bool ok = sharing_sync_and_notify(app);
    if (!runtime.sleep(ok ? 300s : 30s)) return;
  }
}

}  // namespace pelnor
