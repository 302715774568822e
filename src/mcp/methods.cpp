/*
 * Turns one JSON-RPC message text into at most one reply. The text is trimmed and parsed; a
 * refused text becomes a finished -32700 reply, while a parsed value goes through a chain of
 * method-name comparisons. Tool listing, tool calls and process names come from the installed
 * hooks, which are copied once per message under a mutex. The first message that has a method is
 * also reported to the Hub, and its own reply waits for that report.
 */
#include "mcp/methods.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <mutex>

#include "base/text.h"
#include "documents/builtin_docs.h"
#include "mcp/arg_schema.h"
#include "mcp/brand.h"
#include "mcp/build_texts.h"
#include "mcp/debug_log.h"
#include "mcp/guides.h"
#include "mcp/transport.h"

namespace pelnor::mcp {

namespace {

using base::json::Json;

// Set with an exchange, so of several messages handled at once just one makes the report.
std::atomic<bool> g_client_seen_reported{false};
// Guards g_hooks; held only for the copy in or out, never while a hook runs.
std::mutex g_hooks_mutex;
McpHooks g_hooks;

// Returns a copy, so no lock is held across a co_await and a later mcp_set_hooks leaves a message
// already under way with the hooks it began with.
McpHooks hooks() {
  std::lock_guard l(g_hooks_mutex);
  return g_hooks;
}

// An unknown tool is a normal result marked isError, not a JSON-RPC error: that is how MCP hands a
// tool failure to the model.
Json unknown_tool_result(const std::string& name) {
  return Json{{"content", Json::array({Json{{"type", "text"}, {"text", unknown_tool_text(name)}}})}, {"isError", true}};
}

// The protocol version is fixed, whatever the client asked for. An empty object under a capability
// still announces it; leaving the key out would tell clients there are no tools or resources.
Json initialize_result() {
  return Json{{"protocolVersion", "2024-11-05"},
              {"capabilities", Json{{"tools", Json::object()}, {"resources", Json::object()}}},
              {"serverInfo", Json{{"name", "pelnor"}, {"version", kPelnorVersion}}},
              {"instructions", mcp_initialize_instructions()}};
}

// Takes its arguments by reference, so the caller must await it while the message and the hooks
// copy are alive. A client that gives no name is reported with an empty one.
base::Task<void> report_client(const Json& message, HubClient& hub, const McpHooks& h) {
  std::string client_name;
  if (const Json* name = base::json::find(message, {"params", "clientInfo", "name"}); name && name->is_string()) {
    client_name = name->get<std::string>();
  }
  std::string ancestors;
  if (h.client_parent_process) {
    // The lambda refers to `h`; awaiting the result here keeps that reference valid for as long as
    // the hook runs.
    ancestors = co_await hub.runtime().run_blocking([&h] { return h.client_parent_process(); });
  }
  // Without a port file there is no Hub to tell. The once-only flag is already set by then, so
  // later messages do not try again.
  const auto port = mcp_read_port_file();
  if (!port) co_return;
  // The answer and any failure are of no interest: the report is a courtesy to the Hub.
  Json body = Json::object();
  body["clientName"] = client_name;
  body["ancestors"] = ancestors;
  (void)co_await hub_post_json(hub, *port, "/mcp/client_seen", std::move(body));
}

}  // namespace

void mcp_set_hooks(McpHooks h) {
  std::lock_guard l(g_hooks_mutex);
  g_hooks = std::move(h);
}

void mcp_client_seen_reset_for_tests() { g_client_seen_reported.store(false); }

Json jsonrpc_result_reply(const Json& id, Json result) {
  Json out = Json::object();
  out["jsonrpc"] = "2.0";
  out["id"] = id;
  out["result"] = std::move(result);
  return out;
}

Json jsonrpc_error_reply(const Json& id, std::int64_t code, std::string message) {
  return Json{{"jsonrpc", "2.0"}, {"id", id}, {"error", Json{{"code", code}, {"message", std::move(message)}}}};
}

std::string mcp_initialize_instructions() { return mcp_join_instructions(documents::builtin_project_tools()); }

// The brand rewrite comes last so that it also covers the project tools' text. The two line feeds
// are added even when no such text follows.
std::string mcp_join_instructions(const Json& project_tools) {
  std::string text(mcp_instructions());
  text += "\n\n";
  if (const Json* extra = base::json::find(project_tools, {"instructions"}); extra && extra->is_string()) {
    text += extra->get<std::string>();
  }
  return mcp_brand_text(build_instructions_apply(std::move(text)));
}

std::string mcp_parse_error_message(std::string_view text, std::string_view reader_error) {
  constexpr std::string_view kAtLine = " at line ";
  constexpr std::string_view kColumn = " column ";
  std::string what(reader_error);
  std::size_t line = 0;
  std::size_t column = 0;
  // Searching from the end finds the reader's own position even if the words before it contain the
  // same phrase.
  if (const std::size_t at = reader_error.rfind(kAtLine); at != std::string_view::npos) {
    const std::string_view place = reader_error.substr(at + kAtLine.size());
    const std::size_t gap = place.find(kColumn);
    if (gap != std::string_view::npos) {
      const std::string_view line_text = place.substr(0, gap);
      const std::string_view column_text = place.substr(gap + kColumn.size());
      const auto l = std::from_chars(line_text.data(), line_text.data() + line_text.size(), line);
      const auto c = std::from_chars(column_text.data(), column_text.data() + column_text.size(), column);
      // Both numbers must use up their whole text. Otherwise the reader's message is kept uncut
      // and no position is added.
      if (l.ec == std::errc() && l.ptr == line_text.data() + line_text.size() && c.ec == std::errc() &&
          c.ptr == column_text.data() + column_text.size()) {
        what = std::string(reader_error.substr(0, at));
      } else {
        line = column = 0;
      }
    }
  }
  // The reader's own texts name no limit; the two that refuse a size say which one.
  if (what == "recursion limit exceeded") {
    what += " (arrays and objects nest at most " + std::to_string(base::json::kMaxDepth) + " levels deep)";
  } else if (what == "number out of range") {
    what += " (a number must lie between -1.7976931348623157e308 and 1.7976931348623157e308)";
  }
  std::string out = "Parse error: " + what;
  if (line == 0) return out;
  // The reader counted in the trimmed text; the position is given in the text as it came.
  const std::string_view trimmed = base::trim(text);
  // Subtracting the pointers is valid only because trim gives a view into the same buffer as
  // `text`.
  const std::size_t lead = static_cast<std::size_t>(trimmed.data() - text.data());
  std::size_t line_start = 0;
  // Passes line - 1 line feeds to reach the start of the reader's line, or stops at the last line
  // there is.
  for (std::size_t l = 1; l < line && line_start < trimmed.size(); ++l) {
    const std::size_t lf = trimmed.find('\n', line_start);
    if (lf == std::string_view::npos) break;
    line_start = lf + 1;
  }
  // The byte at fault, or the length of the text where it ended too soon.
  std::size_t at = what.starts_with("EOF while") || column == 0 ? trimmed.size() : line_start + column - 1;
  // The reader names a number's last byte; its first one is where to look.
  if (reader_error.starts_with("number out of range")) {
    while (at > 0 && std::string_view("0123456789+-.eE").find(trimmed[at - 1]) != std::string_view::npos) --at;
  }
  // Clamped before the shift, since a reported column may lie past the end of the trimmed text.
  at = std::min(at, trimmed.size()) + lead;
  // The trimmed text decides the form: a one-line message that merely ends in a line feed still
  // gets an offset.
  if (trimmed.find('\n') == std::string_view::npos) return out + " at offset " + std::to_string(at);
  const std::string_view before = text.substr(0, at);
  const std::size_t last_lf = before.rfind('\n');
  const std::size_t shown_line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t shown_column = at - (last_lf == std::string_view::npos ? 0 : last_lf + 1) + 1;
  return out + " at line " + std::to_string(shown_line) + " column " + std::to_string(shown_column);
}

std::expected<Json, Json> mcp_parse_message(std::string_view text) {
  auto parsed = base::json::parse(base::trim(text));
  if (parsed) return std::move(*parsed);
  mcp_debug_log("parse error: " + parsed.error());
  // Half a surrogate pair (the reader's two texts for it) is a fault of the text alone: the
  // request's id is read despite it.
  const bool text_fault = parsed.error().starts_with("lone leading surrogate in hex escape") ||
                          parsed.error().starts_with("invalid unicode code point");
  // JSON-RPC asks for a null id when the request's own cannot be read.
  const Json id = text_fault ? mcp_message_id_despite_text_fault(text) : Json(nullptr);
  return std::unexpected(jsonrpc_error_reply(id, -32700, mcp_parse_error_message(text, parsed.error())));
}

base::Task<std::optional<Json>> mcp_handle_message(std::string_view text, HubClient& hub) {
  auto parsed = mcp_parse_message(text);
  if (!parsed) co_return std::move(parsed.error());
  co_return co_await mcp_handle_parsed(std::move(*parsed), hub);
}

// Owns `message`, so the value lives across every co_await. Names are compared exactly, and the
// first match answers.
base::Task<std::optional<Json>> mcp_handle_parsed(Json message, HubClient& hub) {
  const McpHooks h = hooks();
  const bool is_object = message.is_object();
  // The exchange stands last, so a message without a method does not use up the single report.
  if (is_object && message.contains("method") && !g_client_seen_reported.exchange(true)) {
    co_await report_client(message, hub, h);
  }
  // An id that is present but null still counts as an id, so such a request is answered.
  const bool has_id = is_object && message.contains("id");
  const Json id = has_id ? message.at("id") : Json(nullptr);
  // A method that is not a string stays empty, matches no name and ends as "Method not found" when
  // there is an id.
  std::string method;
  if (is_object) {
    if (auto it = message.find("method"); it != message.end() && it->is_string()) method = it->get<std::string>();
  }
  Json params = nullptr;
  if (is_object) {
    if (auto it = message.find("params"); it != message.end()) params = *it;
  }

  if (method == "initialize") co_return jsonrpc_result_reply(id, initialize_result());
  if (method == "notifications/initialized" || method == "initialized") co_return std::nullopt;
  // A message without an id is a notification, which JSON-RPC leaves unanswered. A tools/call
  // without one therefore never reaches the router.
  if (!has_id) co_return std::nullopt;
  if (method == "ping") co_return jsonrpc_result_reply(id, Json::object());
  if (method == "tools/list") {
    Json tools = h.tools_list ? h.tools_list() : Json::array();
    co_return jsonrpc_result_reply(id, Json{{"tools", mcp_brand_json(tools)}});
  }
  if (method == "tools/call") {
    std::string name;
    // Missing arguments become an empty object; given ones are passed on whatever their type, for
    // the router to judge.
    Json arguments = Json::object();
    if (params.is_object()) {
      if (auto it = params.find("name"); it != params.end() && it->is_string()) name = it->get<std::string>();
      if (auto it = params.find("arguments"); it != params.end()) arguments = *it;
    }
    Json result;
    if (h.call_tool) {
      result = co_await h.call_tool(hub, name, std::move(arguments));
    } else {
      result = unknown_tool_result(name);
    }
    co_return jsonrpc_result_reply(id, std::move(result));
  }
  if (method == "resources/list") {
    co_return jsonrpc_result_reply(id, Json{{"resources", mcp_brand_json(mcp_guide_resources())}});
  }
  if (method == "resources/read") {
    std::string uri;
    if (params.is_object()) {
      if (auto it = params.find("uri"); it != params.end() && it->is_string()) uri = it->get<std::string>();
    }
    auto guide = mcp_read_guide_resource(uri);
    if (!guide) co_return jsonrpc_error_reply(id, -32602, "Unknown resource: " + arg_echo(uri));
    Json content{{"uri", uri}, {"mimeType", "text/markdown"}, {"text", mcp_brand_text(*guide)}};
    co_return jsonrpc_result_reply(id, Json{{"contents", Json::array({std::move(content)})}});
  }
  co_return jsonrpc_error_reply(id, -32601, "Method not found: " + arg_echo(method));
}

}  // namespace pelnor::mcp
