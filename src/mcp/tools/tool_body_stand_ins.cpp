// The bodies whose tools are not built yet. Each answers as the dispatcher does for a name it
// does not know, so an assistant sees one text for every tool it cannot use.
#include "mcp/tools/tool_bodies.h"

namespace pelnor::mcp::tools {

namespace {

ChartToolOutcome unknown(std::string_view name) { return ChartToolOutcome{"Unknown tool: " + std::string(name), true, {}}; }

}  // namespace

base::Task<ChartToolOutcome> tool_edit_presentation(HubClient&, base::json::Json) {
  co_return unknown("update_presentation");
}

}  // namespace pelnor::mcp::tools
