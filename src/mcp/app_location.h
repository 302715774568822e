#pragma once
// Where the running program lives, and the help text that tells a user how to check that an
// assistant can reach the Hub.
#include <string>
#include <string_view>

namespace pelnor::mcp {

// The running executable's path; else the first installed copy that exists; else "pelnor",
// which relies on the search path.
std::string mcp_locate_app_binary();
std::string agent_connection_help_text(std::string_view binary);

}  // namespace pelnor::mcp
