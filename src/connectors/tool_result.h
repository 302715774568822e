#pragma once
// The result of one tool call made inside the Hub, as the connector call command answers it.
#include <string>
#include <vector>

#include "base/json.h"

namespace pelnor::connectors {

struct ToolImage {
  std::string mime;
  std::string data;  // as the tool delivered it (base64 for MCP image content)
  bool operator==(const ToolImage&) const = default;
};

struct McpToolResult {
  std::string text;
  std::vector<ToolImage> images;
  bool is_error = false;
  bool operator==(const McpToolResult&) const = default;
};

// A connector's "tools/call" result reduced to the Hub's form: its text, image and resource
// contents (the structured content as compact JSON when it gave no text), the text cut at
// 24000 characters, and its isError flag.
McpToolResult connector_tool_result(const base::json::Json& result);

// {"mime","data"}
base::json::OrderedJson tool_image_to_json(const ToolImage& image);
// {"text","images":[...],"is_error"}, all three always.
base::json::OrderedJson mcp_tool_result_to_json(const McpToolResult& result);

}  // namespace pelnor::connectors
