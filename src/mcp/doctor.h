#pragma once
// The read-only status report: can an assistant started on this machine reach the Hub, and if
// not, what is the next step. It never starts the Hub, takes the launch lock or writes a file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/async.h"
#include "mcp/hub_client.h"

namespace pelnor::mcp {

struct McpStatusReport {
  std::string recommended_command;
  std::string applications_binary;  // "found" or "missing"
  std::optional<std::string> this_process;
  std::string local_bin_link;
  std::string mcp_port_file;
  std::optional<std::uint16_t> port;
  bool hub_ok = false;
  std::optional<std::string> bridge_error;
  std::vector<std::string> chart_labels;
  std::optional<std::string> windows_error;
  std::vector<std::string> providers;
};

// What an AI client's configuration says of the Hub's entry.
struct ClientConfigStatus {
  std::optional<std::string> path;
  std::optional<std::string> error;
  bool found = false;
  bool connected = false;
  int kind = 0;
};
// Until the AI-client set-up reads configuration files, every client is reported as not found.
ClientConfigStatus mcp_client_config_status(const std::string& home, int kind);

base::Task<McpStatusReport> mcp_gather_status(HubClient& hub);

std::string mcp_status_verdict(const McpStatusReport& report);
std::string mcp_suggested_next_step(const McpStatusReport& report);
std::string mcp_setup_snippet(std::string_view executable);
std::string mcp_status_text(const McpStatusReport& report, bool setup);
std::string mcp_status_json(const McpStatusReport& report, bool setup);

// Gathers, prints the chosen form on standard output and gives whether the Hub answered.
base::Task<bool> mcp_doctor_report(base::Runtime& runtime, bool json, bool setup);

}  // namespace pelnor::mcp
