/*
 * Relays a developer tool call to the Hub, using a schema lookup held in one mutex-guarded slot.
 * Filling the slot turns forwarding on; while it is empty, a call ends with the unknown-tool text.
 * Arguments are checked against the schema before the Hub is sought, and a refusal or a failed
 * request becomes an error result.
 */
#include "mcp/tools/dev_tool_forward.h"

#include <mutex>

#include "mcp/arg_schema.h"
#include "mcp/tools/tool_result.h"

namespace pelnor::mcp::tools {

namespace {

using base::json::Json;

std::mutex g_forward_mutex;
DevToolSchemaLookup g_lookup;

DevToolSchemaLookup current_lookup() {
  // Hands out a copy, so the lock is released before the caller runs the function or suspends, and
  // a later replacement does not touch a call under way.
  std::lock_guard l(g_forward_mutex);
  return g_lookup;
}

}  // namespace

void dev_tool_forwarding_set(DevToolSchemaLookup lookup) {
  std::lock_guard l(g_forward_mutex);
  g_lookup = std::move(lookup);
}

bool dev_tool_forwarding_on() { return static_cast<bool>(current_lookup()); }

std::chrono::seconds dev_tool_forward_timeout(const Json& arguments) {
  const Json* t = arguments.is_object() ? base::json::find(arguments, {"timeout_s"}) : nullptr;
  // The cap comes before the added 30, so a huge value cannot overflow: 45 gives 75 s, 900 gives
  // 630 s. Negative, fractional or text values end at 150 s.
  if (t != nullptr && t->is_number_unsigned()) return std::chrono::seconds(std::min<std::uint64_t>(t->get<std::uint64_t>(), 600) + 30);
  if (t != nullptr && t->is_number_integer() && t->get<std::int64_t>() >= 0) {
    return std::chrono::seconds(std::min<std::int64_t>(t->get<std::int64_t>(), 600) + 30);
  }
  return std::chrono::seconds(150);
}

base::Task<Json> dev_tool_forward(HubClient& hub, std::string name, Json arguments) {
  const DevToolSchemaLookup lookup = current_lookup();
  if (!lookup) co_return mcp_text_result(unknown_tool_text(name), true);
  const std::optional<Json> schema = lookup(name);
  if (auto refused = arg_schema_validate(schema ? &*schema : nullptr, name, arguments)) {
    co_return mcp_text_result(*refused, true);
  }
  auto running = hub_ensure_running(hub);
  base::Result<std::uint16_t> port = co_await std::move(running);
  if (!port) co_return mcp_text_result(port.error(), true);
  // Worked out before `arguments` is moved into the body below.
  const auto timeout = dev_tool_forward_timeout(arguments);
  Json body = Json::object();
  body["tool"] = name;
  body["args"] = arguments.is_null() ? Json::object() : std::move(arguments);
  auto post = hub_post_json_within(hub, *port, "/mcp/dev/tool", std::move(body), timeout);
  base::Result<Json> reply = co_await std::move(post);
  if (!reply) co_return mcp_text_result(reply.error(), true);
  const Json* ok = base::json::find(*reply, {"ok"});
  // A reply without a boolean true `ok` counts as a failure.
  if (ok != nullptr && ok->is_boolean() && ok->get<bool>()) {
    co_return mcp_text_result(base::json::text_or_empty(*reply, {"text"}), false);
  }
  const Json* error = base::json::find(*reply, {"error"});
  co_return mcp_text_result(error && error->is_string() ? error->get<std::string>() : std::string("The dev tool failed."),
                            true);
}

}  // namespace pelnor::mcp::tools
