#pragma once
// Which AI client an MCP adapter serves, from the client name the assistant gave it and the
// description of the adapter's ancestor processes.
#include <optional>
#include <string_view>

namespace pelnor::api::handlers {

// "claude-desktop", "claude-code", "codex", "cursor", "opencode" or "antigravity", by ordered
// substring rules on ASCII-lowered text: the trimmed name first, then the ancestors.
std::optional<std::string_view> mcp_client_identify(std::string_view client_name, std::string_view ancestors);

}  // namespace pelnor::api::handlers
