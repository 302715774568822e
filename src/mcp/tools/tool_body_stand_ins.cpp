// The bodies whose tools are not built yet. Each answers as the dispatcher does for a name it
// does not know, so an assistant sees one text for every tool it cannot use.
#include "mcp/tools/tool_bodies.h"

namespace pelnor::mcp::tools {

namespace {

ChartToolOutcome unknown(std::string_view name) { return ChartToolOutcome{"Unknown tool: " + std::string(name), true, {}}; }

}  // namespace

base::Task<ChartToolOutcome> tool_inspect_presentation(HubClient&, base::json::Json) {
  co_return unknown("inspect_presentation");
}
base::Task<ChartToolOutcome> tool_open_presentation_preview(HubClient&, base::json::Json) {
  co_return unknown("open_presentation_preview");
}
base::Task<ChartToolOutcome> tool_place_chart(HubClient&, base::json::Json) { co_return unknown("place_chart"); }
base::Task<ChartToolOutcome> tool_create_and_export_chart_png(HubClient&, base::json::Json) {
  co_return unknown("create_and_export_chart_png");
}
base::Task<ChartToolOutcome> tool_create_presentation(HubClient&, base::json::Json) {
  co_return unknown("create_presentation");
}
base::Task<ChartToolOutcome> tool_list_projects(HubClient&, base::json::Json) { co_return unknown("list_projects"); }

}  // namespace pelnor::mcp::tools
