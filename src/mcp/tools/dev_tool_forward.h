#pragma once
// The router's forwarding of developer tool calls to the Hub's POST /mcp/dev/tool. Only a
// developer build with its switch on installs the schema lookup; without it the router keeps
// answering "Unknown tool: <name>".
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/async.h"
#include "base/json.h"
#include "mcp/hub_client.h"

namespace pelnor::mcp::tools {

// The input schema of a developer tool by name, or nothing.
using DevToolSchemaLookup = std::function<std::optional<base::json::Json>(std::string_view)>;
void dev_tool_forwarding_set(DevToolSchemaLookup lookup);
bool dev_tool_forwarding_on();

// 150 s, or a non-negative integer `timeout_s` (at most 600) plus 30 s.
std::chrono::seconds dev_tool_forward_timeout(const base::json::Json& arguments);

// Checks the arguments against the tool's schema, finds or starts the Hub and posts
// {"tool", "args"}; the reply's text, or its error ("The dev tool failed." when it has none).
base::Task<base::json::Json> dev_tool_forward(HubClient& hub, std::string name, base::json::Json arguments);

}  // namespace pelnor::mcp::tools
