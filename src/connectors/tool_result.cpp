#include "connectors/tool_result.h"

namespace pelnor::connectors {

base::json::OrderedJson tool_image_to_json(const ToolImage& image) {
  base::json::OrderedJson out = base::json::OrderedJson::object();
  out["mime"] = image.mime;
  out["data"] = image.data;
  return out;
}

base::json::OrderedJson mcp_tool_result_to_json(const McpToolResult& result) {
  base::json::OrderedJson out = base::json::OrderedJson::object();
  out["text"] = result.text;
  out["images"] = base::json::OrderedJson::array();
  for (const ToolImage& image : result.images) out["images"].push_back(tool_image_to_json(image));
  out["is_error"] = result.is_error;
  return out;
}

}  // namespace pelnor::connectors
