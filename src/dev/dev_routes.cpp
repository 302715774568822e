#include "dev/dev_routes.h"

#include "api/replies.h"
#include "dev/dev_invoke.h"
#include "dev/dev_switch.h"
#include "dev/dev_tool_run.h"

namespace pelnor::dev {

namespace {

using base::json::Json;

constexpr std::string_view kToolRefusal = "dev tools are dev-only; launch with HALVESTROM_DEV_TOOLS=1";
constexpr std::string_view kInvokeRefusal = "dev commands are dev-only; launch with HALVESTROM_DEV_TOOLS=1";

}  // namespace

base::Task<Json> dev_invoke_reply(platform::AppHandle app, Json body) {
  const Json* command = body.is_object() ? base::json::find(body, {"command"}) : nullptr;
  std::string name = command && command->is_string() ? command->get<std::string>() : std::string();
  const Json* args_member = body.is_object() ? base::json::find(body, {"args"}) : nullptr;
  Json args = args_member ? *args_member : Json(nullptr);
  auto run = dev_invoke_run(std::move(app), std::move(name), std::move(args));
  base::Result<Json> outcome = co_await std::move(run);
  Json reply = Json::object();
  reply["ok"] = outcome.has_value();
  if (outcome) {
    reply["value"] = std::move(*outcome);
  } else {
    reply["error"] = std::move(outcome.error());
  }
  co_return reply;
}

void bind_dev_handlers(api::HandlerTable& table, base::Runtime& runtime) {
  table["handle_mcp_dev_tool"] = [&runtime](api::ApiCall call) -> base::Task<api::Reply> {
    if (!dev_tools_switch_on()) co_return api::failure_reply(403, std::string(kToolRefusal));
    auto run = dev_tool_run(call.app, runtime, std::move(call.body));
    Json reply = co_await std::move(run);
    co_return api::json_response(reply);
  };
  table["handle_mcp_dev_invoke"] = [](api::ApiCall call) -> base::Task<api::Reply> {
    if (!dev_tools_switch_on()) co_return api::failure_reply(403, std::string(kInvokeRefusal));
    auto run = dev_invoke_reply(call.app, std::move(call.body));
    Json reply = co_await std::move(run);
    co_return api::json_response(reply);
  };
}

}  // namespace pelnor::dev
