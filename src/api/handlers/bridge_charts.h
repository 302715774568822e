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

// The bridge branches of the chart routes, on a bridge state: create_async ("ce" or "pptx"),
// wait_ready (`reference` as sent, polled every 100 ms), op (with the add-in's placement),
// close (the session is forgotten once the client answers) and export_png (`file_path` the
// checked target, written atomically).
base::Task<ApiResult<base::json::Json>> bridge_chart_create(std::shared_ptr<windows::BridgeState> state,
                                                            app::ChartRefKind kind, CreateBody body);
base::Task<ApiResult<base::json::Json>> bridge_chart_wait_ready(std::shared_ptr<windows::BridgeState> state,
                                                                app::ChartRefKind kind, std::string reference,
                                                                std::string id, std::uint64_t limit_ms);
base::Task<ApiResult<base::json::Json>> bridge_chart_op(std::shared_ptr<windows::BridgeState> state,
                                                        app::ChartRefKind kind, std::string id, OpBody body);
base::Task<ApiResult<base::json::Json>> bridge_chart_close(std::shared_ptr<windows::BridgeState> state,
                                                           app::ChartRefKind kind, std::string id);
base::Task<ApiResult<base::json::Json>> bridge_chart_export_png(std::shared_ptr<windows::BridgeState> state,
                                                                app::ChartRefKind kind, std::string id,
                                                                ExportBody body, std::optional<std::string> file_path);

// POST /mcp/place_chart for a classified bridge reference; `as_sent` is the reference untrimmed.
base::Task<ApiResult<base::json::Json>> bridge_place_chart(std::shared_ptr<windows::BridgeState> state,
                                                           app::ChartRefKind kind, std::string id,
                                                           std::string as_sent);

}  // namespace pelnor::api::handlers
