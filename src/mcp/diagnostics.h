#pragma once
// What the MCP side says about its connection to the Hub: where an installed copy of the app
// may live, signs of an assistant's sandbox, whether a failed loopback request looks like a
// sandbox's refusal, and the diagnostics block that ends every failure to reach the Hub.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelnor::mcp {

// Candidate paths of an installed executable ("pelnor" in a "Pelnor" folder below
// LOCALAPPDATA, LOCALAPPDATA/Programs, PROGRAMFILES, ProgramFiles(x86)); nothing is checked.
std::vector<std::string> mcp_install_dirs();

// Where an installed executable is looked for, in order: mcp_install_dirs(), ~/.local/bin/pelnor,
// and the first executable "pelnor" in an absolute folder of PATH (only when there is one).
std::vector<std::string> mcp_install_candidates();

// The places mcp_install_candidates looks in, as one text: its paths, then "\"pelnor\" in each
// folder of PATH".
std::string mcp_install_searched();

// True when a sandbox's environment variable is present (any value, the empty one included).
bool mcp_detect_sandbox();

// True when the error text holds a refusal phrase ("permission denied", "blocked", ...),
// ignoring ASCII case.
bool mcp_classify_network_error(std::string_view error);

// True when HALVESTROM_MCP_NO_AUTOLAUNCH is exactly "1" or "true".
bool mcp_autolaunch_disabled();

// The block appended to failures: a line feed, "diagnostics:" and six indented lines; no line
// feed at its end. The token is only ever said to be present or absent.
std::string mcp_port_file_status();

}  // namespace pelnor::mcp
