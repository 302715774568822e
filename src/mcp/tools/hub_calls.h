#pragma once
// Tools run inside the Hub for its own pages (the chat among them): the router without
// JSON-RPC, its result reduced to a flag and a text, and a chart picture built through a
// temporary file.
#include <string>

#include "base/async.h"
#include "base/json.h"
#include "base/result.h"

namespace pelnor::mcp::tools {

struct HubToolResult {
  bool is_error = false;
  std::string text;
};

// Runs one tool with a Hub client of its own. The text joins the result's text items with
// line feeds; is_error only for an "isError" that is the JSON value true.
base::Task<HubToolResult> mcp_call_tool_for_hub(base::Runtime& runtime, std::string name,
                                                base::json::Json arguments);

// The same reduction of a result the router gave.
HubToolResult hub_tool_result_of(const base::json::Json& result);

// Builds the chart as a PNG through create_and_export_chart_png and a temporary file, closes
// the chart window it made, and gives the picture as base64.
base::Task<base::Result<std::string>> mcp_create_and_export_chart_png(base::Runtime& runtime,
                                                                      base::json::Json chart);

}  // namespace pelnor::mcp::tools
