#pragma once
// The chart tool dispatcher: every tool call the router does not serve itself comes here by
// its exact name, runs its body (most of them talk to the Hub's local API) and ends in one
// outcome, a success text or an error text.
#include <string>
#include <string_view>

#include "base/async.h"
#include "base/json.h"
#include "mcp/hub_client.h"
#include "mcp/tools/tool_result.h"

namespace pelnor::mcp::tools {

// A name outside the table, or a tool offered only in the acceptance environment when the
// environment is not that, gives "Unknown tool: <name>". Requests run one at a time and
// nothing is retried.
base::Task<ChartToolOutcome> mcp_dispatch_chart_tool(HubClient& hub, std::string name, base::json::Json arguments);

// The fixed answer of describe_chart_types (19 lines).
std::string_view describe_chart_types_text();

// The text, a blank line, "How to work with these projects:" and the built-in project
// instructions with this build's paragraphs (build_texts.h).
std::string tool_projects_with_instructions(std::string_view text);

}  // namespace pelnor::mcp::tools
