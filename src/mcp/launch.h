#pragma once
// Starting the Hub from the MCP side: the candidate executables and the detached start.
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/child_process.h"

namespace pelnor::mcp {

// The executables to try, in order: the running executable; unless the evaluation home is in
// force, the install candidates, ~/.local/bin/pelnor and the first executable "pelnor" on PATH.
std::vector<std::string> hub_launch_candidates();

// What a Hub this adapter started wrote on its standard error, so that a Hub that cannot start
// is reported with its reason. A thread of its own reads the pipe until every writer has let it
// go (the Hub does once it serves, or by ending) and keeps only the last few lines.
class HubStartLog {
 public:
  static constexpr std::size_t kMaxLines = 5;
  static constexpr std::size_t kMaxBytes = 4096;
  // The kept lines, oldest first, without their line ends; empty lines left out.
  std::vector<std::string> lines() const;
  void append(std::string_view bytes);

 private:
  mutable std::mutex mutex_;
  std::string kept_;  // the last kMaxBytes bytes read
};

struct LaunchedHub {
  platform::ChildProcess child;
  std::shared_ptr<const HubStartLog> start_log;  // none when no pipe could be made
};

// Starts the first candidate that exists as `<path> --silent-boot` in a new session, with
// /dev/null on its standard input and output, a pipe to a HubStartLog on its standard error
// and nothing else of ours, and the environment without HALVESTROM_MCP_MODE and with
// HALVESTROM_SILENT_BOOT=1. The failure text names the searched install candidates (the
// diagnostics block is the caller's).
base::Result<LaunchedHub> hub_launch_app();

// Test seam: the path taken for the running executable (nothing restores /proc/self/exe).
void mcp_set_running_executable_for_tests(std::optional<std::string> path);

}  // namespace pelnor::mcp
