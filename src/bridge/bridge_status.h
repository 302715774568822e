#pragma once
// The connection status the pages and the tray show: whether the local API is up, the Google
// Slides tabs and Chrome profiles of the browser extension, the presentations of the
// PowerPoint add-in, what Chrome and PowerPoint detection report, and one line per side.
// Building it expires silent tabs and add-in connections. Never fails: a poisoned lock leaves
// its part empty.
#include <nlohmann/json.hpp>

#include <vector>

#include "windows/app_state.h"

namespace pelnor::bridge {

// The record with its 23 keys in their fixed order (nested records in theirs); "hubCharts" is
// `charts` as given.
nlohmann::ordered_json bridge_status_build(windows::AppState& state,
                                           const std::vector<windows::ChartWindowEntry>& charts);

// The small status the pages ask for: {activePresentation (the active tab or null),
// extensionConnected (any connection, syncing or not), hubEpoch, syncing}.
base::json::Json hub_bridge_status(windows::BridgeState& state);

}  // namespace pelnor::bridge
