#pragma once
// Lifecycle state: the pending hub command and the flags behind the tray's agent status.
// Only the registration exists so far; hub commands and the connection status come with the
// tray and menus.
#include <cstdint>

#include "platform/shell/app.h"

namespace pelnor {

struct LifecycleState {
  std::uint64_t command_counter = 0;
  bool commands_taken = false;
};

// Rebuilds the hub connection status and brings it to the pages and the tray. For now the
// status is not built; nothing is sent.
void hub_status_refresh(const platform::AppHandle& app);

}  // namespace pelnor
