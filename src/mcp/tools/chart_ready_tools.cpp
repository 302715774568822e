// list_open_presentations and wait_for_chart_ready: the Google Slides tabs the browser
// extension reports, and a wait until a chart has finished rendering.
#include "base/json_member.h"
#include "base/text.h"
#include "mcp/tools/tool_args.h"
#include "mcp/tools/tool_bodies.h"

namespace pelnor::mcp::tools {

namespace {

using base::json::Json;

// In milliseconds, so 20 seconds.
constexpr std::uint64_t kDefaultReadyTimeoutMs = 20000;

using base::json::member;

// The member under its camelCase name, else under its snake_case one.
const Json* either(const Json& record, std::string_view camel, std::string_view snake) {
  // The camelCase member wins when a record carries both spellings.
  if (const Json* v = member(record, camel)) return v;
  return member(record, snake);
}

// "timeout_ms" as sent: a non-negative integer token unchanged, else the default.
std::uint64_t ready_timeout(const Json& arguments) {
  // A timeout of 0 is passed on as 0, while -5, the string "5000" and a missing member all give
  // 20000. The unsigned test comes first so that values above 2^63-1 are not read as signed.
  const Json* v = member(arguments, "timeout_ms");
  if (v && v->is_number_unsigned()) return v->get<std::uint64_t>();
  if (v && v->is_number_integer() && v->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v->get<std::int64_t>());
  return kDefaultReadyTimeoutMs;
}

}  // namespace

// Takes no input from the caller, which is why the arguments are left unnamed. The Hub's reply is
// read leniently: a missing or mistyped member counts as not connected, or as no presentations,
// and does not cause an error.
base::Task<ChartToolOutcome> tool_list_open_presentations(HubClient& hub, Json) {
  auto ensure = hub_ensure_running(hub);
  base::Result<std::uint16_t> port = co_await std::move(ensure);
  if (!port) co_return ChartToolOutcome{port.error(), true, {}};
  auto request = hub_get_json(hub, *port, "/mcp/presentations");
  base::Result<Json> reply = co_await std::move(request);
  if (!reply) co_return ChartToolOutcome{reply.error(), true, {}};

  const Json* connected_value = member(*reply, "connected");
  // Only a JSON true counts; a 1 or the string "true" reads as not connected.
  const bool connected = connected_value && connected_value->is_boolean() && connected_value->get<bool>();
  std::vector<Json> presentations;
  if (const Json* list = member(*reply, "presentations"); list && list->is_array()) {
    presentations.assign(list->begin(), list->end());
  }
  // Both conditions are needed for the short answer. If the Hub lists presentations while
  // reporting no connection, the list is still printed, under "browser_connected: false".
  if (!connected && presentations.empty()) {
    co_return ChartToolOutcome{"browser_connected: false\npresentations: 0\nNo Chrome extension bridge connected.", false, {}};
  }
  // The std::string is needed because a literal and the pointer from the conditional cannot be
  // added to each other.
  std::string text = std::string("browser_connected: ") + (connected ? "true" : "false");
  text += "\n\npresentations: " + std::to_string(presentations.size());
  for (std::size_t i = 0; i < presentations.size(); ++i) {
    const Json& record = presentations[i];
    // The number is only the place in this reply, counted from 1; tab_id and presentation_id are
    // what identify an entry.
    text += "\n\n#" + std::to_string(i + 1);
    // Ids go through json_value_text and so are not tied to one JSON type, while a title is
    // printed only when it is a string.
    if (const Json* tab = either(record, "tabId", "tab_id")) text += "\ntab_id: " + json_value_text(*tab);
    if (const Json* id = either(record, "presentationId", "presentation_id")) {
      text += "\npresentation_id: " + json_value_text(*id);
    }
    if (const Json* title = member(record, "title"); title && title->is_string()) {
      text += "\ntitle: " + title->get<std::string>();
    }
  }
  co_return ChartToolOutcome{std::move(text), false, {}};
}

// The waiting is left to the Hub: a single request carries the time limit, nothing is polled here,
// and the coroutine stays suspended until the answer comes. The success of that request is what
// gives "status: ready"; an error is returned with its own text.
base::Task<ChartToolOutcome> tool_wait_for_chart_ready(HubClient& hub, Json arguments) {
  base::Result<std::string> chart_ref = tool_require_chart_ref(arguments);
  if (!chart_ref) co_return ChartToolOutcome{chart_ref.error(), true, {}};
  const std::uint64_t timeout_ms = ready_timeout(arguments);
  auto ensure = hub_ensure_running(hub);
  base::Result<std::uint16_t> port = co_await std::move(ensure);
  if (!port) co_return ChartToolOutcome{port.error(), true, {}};
  auto request = hub_get_json(hub, *port,
                              "/mcp/wait_ready?window_label=" + base::percent_encode(*chart_ref) +
                                  "&timeout_ms=" + std::to_string(timeout_ms));
  base::Result<Json> reply = co_await std::move(request);
  if (!reply) co_return ChartToolOutcome{reply.error(), true, {}};
  std::string text = "chart_ref: " + *chart_ref + "\nstatus: ready";
  // The keys fix the order of the extra lines, whatever the order in the reply. A missing or null
  // one is left out, so a reply with only waited_ms at 350 adds the single line "waited_ms: 350".
  for (std::string_view key : {"reason", "revision", "waited_ms"}) {
    const Json* v = member(*reply, key);
    if (v && !v->is_null()) text += "\n" + std::string(key) + ": " + json_value_text(*v);
  }
  co_return ChartToolOutcome{std::move(text), false, {}};
}

}  // namespace pelnor::mcp::tools
