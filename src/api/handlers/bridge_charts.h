#pragma once
// Charts held by the browser extension ("ce:") and the PowerPoint add-in ("pptx:"): starting,
// waiting for readiness, operating, placing, exporting and closing them over the bridge, each
// with its time limit and its failure texts.
#include <memory>

#include "api/handlers/surfaces.h"
#include "windows/bridge_state.h"

namespace pelnor::api::handlers {

// The bridge surface that serves the Hub's own bridge state.
std::shared_ptr<BridgeCharts> bridge_charts_live();

// The application's bridge state, kept alive with the application's state.
std::shared_ptr<windows::BridgeState> app_bridge_state(const platform::AppHandle& app);

// POST /mcp/place_chart for a classified bridge reference; `as_sent` is the reference untrimmed.
base::Task<ApiResult<base::json::Json>> bridge_place_chart(std::shared_ptr<windows::BridgeState> state,
                                                           app::ChartRefKind kind, std::string id,
                                                           std::string as_sent);

}  // namespace pelnor::api::handlers
