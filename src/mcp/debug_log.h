#pragma once
// Debug lines of the MCP side: "[mcp-adapter] <text>" on standard error, only while
// HALVESTROM_MCP_DEBUG is "1" or "true" in any letter case (read on every call).
#include <string_view>

namespace pelnor::mcp {

bool mcp_debug_enabled();
void mcp_debug_log(std::string_view text);

}  // namespace pelnor::mcp
