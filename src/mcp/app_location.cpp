/*
 * Finds the program's path from the running process, then from the install places, and builds help
 * text around the path it is given.
 */
#include "mcp/app_location.h"

#include <filesystem>
#include <system_error>

#include "mcp/diagnostics.h"

namespace pelnor::mcp {

std::string mcp_locate_app_binary() {
  std::error_code ec;
  // On Linux this link names the running executable; where it cannot be read, ec is set and the
  // install places are tried.
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && !path.empty()) return path.string();
  for (const std::string& candidate : mcp_install_dirs()) {
    // Links are not followed, so a candidate that is itself a link counts as found.
    if (std::filesystem::symlink_status(candidate, ec).type() != std::filesystem::file_type::not_found && !ec) {
      return candidate;
    }
  }
  return "pelnor";
}

std::string agent_connection_help_text(std::string_view binary) {
  return "Run this in Terminal to check whether an agent can reach Hub (does not launch Hub):\n\n" +
         std::string(binary) +
         " --mcp-status\n\n"
         "Alias: --mcp-doctor. Reports the binary path, the Hub bridge, open charts, and client config snippets.\n"
         "To launch Hub, open Pelnor from Applications (or let pelnor --mcp auto-launch on first tool call).";
}

}  // namespace pelnor::mcp
