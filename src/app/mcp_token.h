#pragma once
// The local API's token as the Hub publishes it in the product home ("mcp-token"), for the
// callers of the API on this machine (the MCP adapter, the status report).
#include <optional>
#include <string>

namespace pelnor::app {

// The file's content, trimmed; nothing when the home cannot be resolved, the file is missing,
// unreadable or not UTF-8, or the content is blank. Read anew on every call.
std::optional<std::string> mcp_token_read();

}  // namespace pelnor::app
