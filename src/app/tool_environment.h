#pragma once
// Which account-service environment the tools and the Hub talk to.
namespace pelnor::app {

enum class ToolEnvironment { production, acceptance };

// HALVESTROM_ENV when set and valid Unicode, else HALVESTROM_HUB_ENV; trimmed and lower-cased
// (ASCII). "acceptance" gives acceptance; anything else, or nothing, production.
ToolEnvironment mcp_tool_environment();

}  // namespace pelnor::app
