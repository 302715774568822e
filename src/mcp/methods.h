#pragma once
// The MCP methods: one message text in, at most one JSON-RPC reply out. The tool list, the
// tool router and the names of the adapter's ancestors live in folders above this one; the
// composition root hands them in as hooks before the server starts.
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/async.h"
#include "base/json.h"
#include "mcp/hub_client.h"

namespace pelnor::mcp {

// The program's version, as the initialize reply and `pelnor --version` give it.
inline constexpr std::string_view kPelnorVersion = "0.1.0";

struct McpHooks {
  // The tools/list array, before the brand rewrite.
  std::function<base::json::Json()> tools_list;
  // The tools/call router: an MCP tool result, never a failure.
  std::function<base::Task<base::json::Json>(HubClient&, std::string, base::json::Json)> call_tool;
  // The adapter's process and its ancestors, by name.
  std::function<std::string()> client_parent_process;
};

// Installs the hooks (process-wide); missing hooks answer an empty list, an "Unknown tool"
// result and no ancestors.
void mcp_set_hooks(McpHooks hooks);

base::json::Json jsonrpc_result_reply(const base::json::Json& id, base::json::Json result);
base::json::Json jsonrpc_error_reply(const base::json::Json& id, std::int64_t code, std::string message);

// The initialize result's "instructions": the built-in text, two line feeds, and the project
// tools' own instructions when they are a text, after the brand rewrite.
std::string mcp_initialize_instructions();
std::string mcp_join_instructions(const base::json::Json& project_tools);

base::Task<std::optional<base::json::Json>> mcp_handle_message(std::string_view text, HubClient& hub);

// The two halves of mcp_handle_message, for a server that reads ahead: the message text as one
// JSON value, or the -32700 reply, whose message says what was wrong and where ("Parse error:
// <what> at offset <n>" in a one-line text, "... at line <l> column <c>" in one of several lines).
std::expected<base::json::Json, base::json::Json> mcp_parse_message(std::string_view text);
base::Task<std::optional<base::json::Json>> mcp_handle_parsed(base::json::Json message, HubClient& hub);

// The -32700 message for a text the JSON reader refused with `reader_error` ("<what> at line L
// column C", positions in the text with its surrounding whitespace removed).
std::string mcp_parse_error_message(std::string_view text, std::string_view reader_error);

// The client report is made once per process; tests start over with this.
void mcp_client_seen_reset_for_tests();

}  // namespace pelnor::mcp
