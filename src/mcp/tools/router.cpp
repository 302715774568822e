#include "mcp/tools/router.h"

#include <map>
#include <mutex>

#include "mcp/arg_schema.h"
#include "mcp/catalogue/chart_types.h"
#include "mcp/catalogue/edit_checks.h"
#include "mcp/catalogue/tool_list.h"
#include "mcp/catalogue/tool_table.h"
#include "mcp/tools/chart_dispatch.h"
#include "mcp/tools/chart_preview.h"
#include "mcp/tools/tool_result.h"

namespace pelnor::mcp::tools {

namespace {

using base::json::Json;

std::mutex g_bodies_mutex;
std::map<std::string, ToolBody, std::less<>> g_bodies;

ToolBody body_of(std::string_view name) {
  std::lock_guard l(g_bodies_mutex);
  auto it = g_bodies.find(name);
  return it == g_bodies.end() ? ToolBody() : it->second;
}

}  // namespace

void mcp_register_tool_body(std::string name, ToolBody body) {
  std::lock_guard l(g_bodies_mutex);
  if (body) {
    g_bodies[std::move(name)] = std::move(body);
  } else {
    g_bodies.erase(name);
  }
}

Json tool_text_result(std::string text, bool is_error) {
  Json item = Json::object();
  item["type"] = "text";
  item["text"] = std::move(text);
  Json out = Json::object();
  out["content"] = Json::array({std::move(item)});
  out["isError"] = is_error;
  return out;
}

base::Task<Json> mcp_call_tool(HubClient& hub, std::string name, Json arguments) {
  catalogue::chart_type_canonicalize(arguments);
  if (name == "update_presentation") catalogue::presentation_edits_nest_ops(arguments);
  if (!catalogue::mcp_tool_offered(name)) co_return tool_text_result("Unknown tool: " + name, true);
  const std::optional<Json> schema = catalogue::mcp_tool_input_schema(name);
  if (auto refused = arg_schema_validate(schema ? &*schema : nullptr, name, arguments)) {
    co_return tool_text_result(*refused, true);
  }
  if (auto refused = catalogue::mcp_check_chart_ref_capability(name, arguments)) {
    co_return tool_text_result(*refused, true);
  }
  if (ToolBody body = body_of(name)) co_return co_await body(hub, arguments);
  if (name == "render_chart_preview") {
    base::Result<Json> preview = co_await tool_render_chart_preview(hub, std::move(arguments));
    if (preview) co_return std::move(*preview);
    co_return tool_text_result(preview.error(), true);
  }
  co_return mcp_outcome_result(co_await mcp_dispatch_chart_tool(hub, std::move(name), std::move(arguments)));
}

}  // namespace pelnor::mcp::tools
