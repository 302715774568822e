#pragma once
// Starting the Hub from the MCP side: the candidate executables and the detached start.
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/child_process.h"

namespace pelnor::mcp {

// The executables to try, in order: the running executable; unless the evaluation home is in
// force, the install candidates, ~/.local/bin/pelnor and the first executable "pelnor" on PATH.
std::vector<std::string> hub_launch_candidates();

// Starts the first candidate that exists as `<path> --silent-boot` in a new session, with
// /dev/null on its standard streams and nothing else of ours, and the environment without
// HALVESTROM_MCP_MODE and with HALVESTROM_SILENT_BOOT=1. The failure text names the searched
// install candidates (the diagnostics block is the caller's).
base::Result<platform::ChildProcess> hub_launch_app();

// Test seam: the path taken for the running executable (nothing restores /proc/self/exe).
void mcp_set_running_executable_for_tests(std::optional<std::string> path);

}  // namespace pelnor::mcp
