#pragma once
// The tool bodies the chart tool dispatcher hands calls to. Each takes the Hub client and the
// call's arguments and gives one outcome; none retries.
#include "base/async.h"
#include "base/json.h"
#include "mcp/hub_client.h"
#include "mcp/tools/tool_result.h"

namespace pelnor::mcp::tools {

// Listing and the active chart (chart_listing_tools.cpp).
base::Task<ChartToolOutcome> tool_list_charts(HubClient& hub, base::json::Json arguments);
base::Task<ChartToolOutcome> tool_get_active_chart(HubClient& hub, base::json::Json arguments);

// Open presentations and readiness (chart_ready_tools.cpp).
base::Task<ChartToolOutcome> tool_list_open_presentations(HubClient& hub, base::json::Json arguments);
base::Task<ChartToolOutcome> tool_wait_for_chart_ready(HubClient& hub, base::json::Json arguments);

// Export, save and close (chart_file_tools.cpp, export_png.cpp).
base::Task<ChartToolOutcome> tool_export_png(HubClient& hub, base::json::Json arguments);
base::Task<ChartToolOutcome> tool_export_svg(HubClient& hub, base::json::Json arguments);
base::Task<ChartToolOutcome> tool_save_chart(HubClient& hub, base::json::Json arguments);
base::Task<ChartToolOutcome> tool_save_chart_as(HubClient& hub, base::json::Json arguments);
base::Task<ChartToolOutcome> tool_close_chart(HubClient& hub, base::json::Json arguments);

// Batches and chart data (chart_op_tools.cpp).
base::Task<ChartToolOutcome> tool_apply_chart_ops(HubClient& hub, base::json::Json arguments);
base::Task<ChartToolOutcome> tool_set_chart_data(HubClient& hub, base::json::Json arguments);

// create_chart (create_chart.cpp). The same for a chart that an edit inserts: its caller only
// reads it and closes it, so a failure once its window is open closes the window and answers the
// failure alone, where create_chart's own chart stays open and its answer says how to finish it.
base::Task<ChartToolOutcome> tool_create_chart(HubClient& hub, base::json::Json arguments);
// An insertion's chart: the outcome, and what its building warned of (what the chart keeps but
// does not draw, a total drawn otherwise than its cell), each once, for the insertion's reply.
struct ChartBuilt {
  ChartToolOutcome outcome;
  std::vector<std::string> warnings;
};
base::Task<ChartBuilt> tool_create_chart_for_insertion(HubClient& hub, base::json::Json arguments);

// update_presentation on a file or a Google Slides deck, a Google Docs document handed on
// (presentation_update.cpp).
base::Task<ChartToolOutcome> tool_edit_presentation(HubClient& hub, base::json::Json arguments);

// Inspection and preview (presentation_tools.cpp). The inspection's outcome lists the picture
// files its answer named.
base::Task<ChartToolOutcome> tool_inspect_presentation(HubClient& hub, base::json::Json arguments);
base::Task<ChartToolOutcome> tool_open_presentation_preview(HubClient& hub, base::json::Json arguments);

// Placement and creation (placement_tools.cpp).
base::Task<ChartToolOutcome> tool_place_chart(HubClient& hub, base::json::Json arguments);
base::Task<ChartToolOutcome> tool_create_and_export_chart_png(HubClient& hub, base::json::Json arguments);
base::Task<ChartToolOutcome> tool_create_presentation(HubClient& hub, base::json::Json arguments);
base::Task<ChartToolOutcome> tool_list_projects(HubClient& hub, base::json::Json arguments);

}  // namespace pelnor::mcp::tools
