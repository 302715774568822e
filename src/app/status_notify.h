#pragma once
// Lower layers tell the Hub that something its connection status reports has changed (a chart
// window opened, ...); the layer that owns the status (desktop/) rebuilds and broadcasts it.
// The composition root sets the handler at start-up; until then a notice does nothing.
#include <functional>

#include "platform/shell/fwd.h"

namespace pelnor::app {

void hub_status_changed(const platform::AppHandle& app);
void set_hub_status_changed_handler(std::function<void(const platform::AppHandle&)> handler);

}  // namespace pelnor::app
