/*
 * Reduces a tool call's JSON result to one text, a list of images and an error flag, and writes
 * that form out as JSON. The content array is walked once: text parts and images are gathered
 * separately, and the parts are joined only after the walk, so that an empty list can still
 * trigger the fallback. Elements with no string type, or with a type not handled here, are skipped
 * and do not fail the call.
 */
#include "connectors/tool_result.h"

#include <nlohmann/json.hpp>

#include "connectors/connector_views.h"

#include "base/json_member.h"

namespace pelnor::connectors {

using base::json::Json;

namespace {

}  // namespace

McpToolResult connector_tool_result(const Json& result) {
  McpToolResult out;
  std::vector<std::string> parts;
  const Json* content = result.is_object() ? base::json::find(result, {"content"}) : nullptr;
  if (content != nullptr && content->is_array()) {
    for (const Json& element : *content) {
      const auto type = base::json::string_member(element, "type");
      if (!type) continue;
      if (*type == "text") {
        // A text element without a string "text" still adds an empty part, which is enough to keep
        // the structured content out.
        parts.push_back(base::json::string_member(element, "text").value_or(""));
      } else if (*type == "image") {
        auto data = base::json::string_member(element, "data");
        auto mime = base::json::string_member(element, "mimeType");
        // An image needs both its data and its type; with either missing it is dropped.
        if (data && mime) out.images.push_back({std::move(*mime), std::move(*data)});
      } else if (*type == "resource") {
        const Json* resource = base::json::find(element, {"resource"});
        if (resource != nullptr)
          if (auto text = base::json::string_member(*resource, "text")) parts.push_back(std::move(*text));
      } else if (*type == "resource_link") {
        parts.push_back("[resource] " + base::json::string_member(element, "uri").value_or(""));
      }
    }
  }
  // The test is on parts, not images: a result holding only images still gets its structured
  // content as text.
  if (parts.empty() && result.is_object())
    if (const Json* structured = base::json::find(result, {"structuredContent"}); structured != nullptr)
      parts.push_back(base::json::write(*structured));
  std::string text;
  // The newline goes before each part but the first, so "a" and "b" give "a\nb" with none at the
  // end.
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? "" : "\n") + parts[i];
  out.text = connector_tool_text_limit(std::move(text));
  const Json* is_error = result.is_object() ? base::json::find(result, {"isError"}) : nullptr;
  // Only a JSON true counts; a string "true" or a number reads as no error.
  out.is_error = is_error != nullptr && is_error->is_boolean() && is_error->get<bool>();
  return out;
}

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
