#pragma once
// The tools/call router, the one door of every tool call (the adapter's tools/call, the Hub's
// own chat, the file tools on a Google deck): it refuses the developer tools, normalises the
// arguments (chart type spelling, flat slide edits), checks that the tool is offered, that the
// arguments fit its input schema and that the chart reference's kind supports it, routes the
// call (the Hub's editor, the chart preview, the retired file references, the chart tool
// dispatcher), stamps the call's duration and attaches the pictures the tool named.
#include <string>

#include "base/async.h"
#include "base/json.h"
#include "mcp/hub_client.h"

namespace pelnor::mcp::tools {

// The pictures of at most this many changed slides are fetched after a written update.
inline constexpr std::size_t kWrittenSlidePictures = 3;

// Never fails: every refusal and failure comes back inside the result with "isError" true.
// Re-entrant: a file call on a Google deck runs it again inside a running call.
base::Task<base::json::Json> mcp_call_tool(HubClient& hub, std::string name, base::json::Json arguments);

}  // namespace pelnor::mcp::tools
