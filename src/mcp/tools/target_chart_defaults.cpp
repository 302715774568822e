/*
 * Asks the Hub which chart defaults apply to a target and reads the reply into two optionals, each
 * checked by itself, so one can be set while the other stays absent.
 */
#include "mcp/tools/target_chart_defaults.h"

namespace pelnor::mcp::tools {

namespace {

using base::json::Json;

}  // namespace

base::Task<TargetChartDefaults> tool_chart_defaults_for_target(HubClient& hub, std::uint16_t port,
                                                               const Json& arguments) {
  Json body = Json::object();
  for (std::string_view key : {"presentation_url", "preview_ref", "file_path", "document_url"}) {
    const Json* v = base::json::find(arguments, {key});
    body[std::string(key)] = v && v->is_string() ? *v : Json(nullptr);
  }
  auto request = hub_post_json(hub, port, "/mcp/chart_defaults/for_target", std::move(body));
  base::Result<Json> reply = co_await std::move(request);
  TargetChartDefaults defaults;
  // Returning here keeps the lines below from dereferencing a reply that holds an error.
  if (!reply) co_return defaults;
  // An empty id counts as no id, which keeps the field's promise in the header.
  if (const Json* id = base::json::find(*reply, {"chart_defaults_id"});
      id && id->is_string() && !id->get_ref<const std::string&>().empty()) {
    defaults.chart_defaults_id = id->get<std::string>();
  }
  if (const Json* style = base::json::find(*reply, {"brand_style"}); style && style->is_object()) {
    defaults.brand_style = *style;
  }
  co_return defaults;
}

}  // namespace pelnor::mcp::tools
