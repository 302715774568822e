#include <optional>
#include <string>
#include <utility>

#include "api/handlers/file_routes.h"
#include "api/replies.h"
#include "templates/chart_defaults_lookup.h"

namespace pelnor::api::handlers {
namespace {

using base::json::Json;

// A member of an object body when it is text; anything else counts as absent.
std::optional<std::string> text_member(const Json& body, const char* key) {
  if (!body.is_object()) return std::nullopt;
  const auto it = body.find(key);
  if (it == body.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Never an error status: a failed lookup is {"ok": false, "error"}.
base::Task<Reply> chart_templates_resolve(ApiCall call) {
  const std::optional<std::string> name = text_member(call.body, "name");
  auto style = templates::chart_defaults_lookup(call.app, name ? std::optional<std::string_view>(*name) : std::nullopt);
  if (!style) co_return json_response(Json{{"error", style.error()}, {"ok", false}});
  co_return json_response(Json{{"ok", true}, {"style", std::move(*style)}});
}

}  // namespace

void bind_chart_template_routes(HandlerTable& table) {
  table["handle_mcp_chart_templates_resolve"] = chart_templates_resolve;
}

void bind_file_routes(HandlerTable& table) {
  bind_file_sessions_route(table);
  bind_file_charts_route(table);
  bind_file_load_route(table);
  bind_file_commit_route(table);
  bind_editor_routes(table);
  bind_chart_template_routes(table);
}

}  // namespace pelnor::api::handlers
