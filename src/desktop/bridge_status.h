#pragma once
// The hub connection status record. The bridges are not built yet: this form reports them idle,
// with the local API's readiness, the secure listener's failure and the open chart windows.
#include <nlohmann/json.hpp>

#include <vector>

#include "windows/app_state.h"

namespace pelnor::desktop {

// The record with its 23 keys in their fixed order; "mcpLive" is true exactly when the local
// API's port is recorded, "pptxError" the secure listener's failure text (or null), shown in
// "pptxStatusText" as "PowerPoint unavailable · <text>"; "hubCharts" is `charts` as given.
nlohmann::ordered_json bridge_status_build(const windows::AppState& state, const std::vector<windows::ChartWindowEntry>& charts);

}  // namespace pelnor::desktop
