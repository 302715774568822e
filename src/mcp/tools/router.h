#pragma once
// The tools/call router: canonical chart type, the environment gate, the argument check
// against the tool's full input schema, the chart-reference capability check, then the tool's
// body. Tool bodies register here; every other tool goes to the chart tool dispatcher, and
// render_chart_preview to its own body.
#include <functional>
#include <string>
#include <string_view>

#include "base/async.h"
#include "base/json.h"
#include "mcp/hub_client.h"

namespace pelnor::mcp::tools {

using ToolBody = std::function<base::Task<base::json::Json>(HubClient&, const base::json::Json& arguments)>;

// Registers (or replaces) the body of one tool; an empty body removes it.
void mcp_register_tool_body(std::string name, ToolBody body);

// {"content": [{"type": "text", "text": ...}], "isError": ...}
base::json::Json tool_text_result(std::string text, bool is_error);

// Never fails: every refusal and failure comes back inside the result with "isError" true.
base::Task<base::json::Json> mcp_call_tool(HubClient& hub, std::string name, base::json::Json arguments);

}  // namespace pelnor::mcp::tools
