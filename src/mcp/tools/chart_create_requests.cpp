#include "mcp/tools/chart_create_requests.h"

#include "base/json_member.h"
#include "base/text.h"

namespace pelnor::mcp::tools {

namespace {

using base::json::Json;

constexpr std::uint64_t kNewWindowReadyMs = 20000;

using base::json::member;

}  // namespace

base::Task<bool> tool_wait_ready(HubClient& hub, std::uint16_t port, std::string chart_ref, std::uint64_t timeout_ms) {
  auto request = hub_get_json(hub, port,
                              "/mcp/wait_ready?window_label=" + base::percent_encode(chart_ref) +
                                  "&timeout_ms=" + std::to_string(timeout_ms));
  base::Result<Json> reply = co_await std::move(request);
  co_return reply.has_value();
}

base::Task<base::Status> tool_resolve_chart_template(HubClient& hub, std::uint16_t port, Json& working, bool from_spec) {
  const Json* ignore = member(working, "ignore_template");
  const bool ignored = ignore && ignore->is_boolean() && ignore->get<bool>();
  Json name = nullptr;
  if (const Json* t = member(working, "chart_template"); t && t->is_string()) name = *t;
  if (working.is_object()) {
    working.erase("chart_template");
    working.erase("ignore_template");
  }
  if (ignored || !from_spec) co_return base::Status();

  Json body = Json::object();
  body["name"] = std::move(name);
  auto request = hub_post_json(hub, port, "/mcp/chart_templates/resolve", std::move(body));
  base::Result<Json> reply = co_await std::move(request);
  if (!reply) co_return base::Status(base::fail(reply.error()));
  if (const Json* ok = member(*reply, "ok"); ok && ok->is_boolean() && !ok->get<bool>()) {
    const Json* error = member(*reply, "error");
    co_return base::Status(base::fail(error && error->is_string() ? error->get<std::string>()
                                                                   : std::string("Chart template lookup failed.")));
  }
  if (const Json* style = member(*reply, "style"); style && style->is_object() && !style->empty() && working.is_object()) {
    working["user_style"] = *style;
  }
  co_return base::Status();
}

base::Task<base::Result<Json>> tool_post_chart_create(HubClient& hub, std::uint16_t port, Json body) {
  auto request = hub_post_write(hub, port, "/mcp/create_async", std::move(body), kHubRequestTimeout);
  base::Result<Json> reply = co_await std::move(request);
  if (!reply) co_return base::fail(hub_write_failure_text("/mcp/create_async", reply.error(), kNewChartLookFirst));
  co_return reply;
}

base::Task<base::Result<std::string>> tool_create_async(HubClient& hub, std::uint16_t port, bool show) {
  Json body = Json::object();
  body["show"] = show;
  auto request = tool_post_chart_create(hub, port, std::move(body));
  base::Result<Json> reply = co_await std::move(request);
  if (!reply) co_return base::Result<std::string>(base::fail(reply.error()));
  const Json* label = member(*reply, "window_label");
  if (!label || !label->is_string()) {
    co_return base::Result<std::string>(base::fail("create_async did not return a window_label."));
  }
  std::string window_label = label->get<std::string>();
  (void)co_await tool_wait_ready(hub, port, window_label, kNewWindowReadyMs);
  co_return window_label;
}

}  // namespace pelnor::mcp::tools
