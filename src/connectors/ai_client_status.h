#pragma once
// The AI assistants' status list (installed, connected, in need of repair, running, reached),
// the reach marks, and the restart of a running assistant so that it loads the Hub's entry.
//
// Running: a process of the current user whose executable's file name equals the image name
// ("Cursor.exe") or the image name without ".exe", with letter case as written (on Linux
// "claude" and "Claude" are different programs). A process table that cannot be read counts
// as nothing running. Quitting asks every such process to end (SIGTERM).
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/json.h"
#include "base/result.h"
#include "base/sync.h"
#include "connectors/ai_clients.h"
#include "platform/processes.h"

namespace pelnor::connectors {

// The file-based part of a status record.
struct McpConnectionCheck {
  std::string config_path;
  std::optional<std::string> error;
  bool detected = false;
  bool connected = false;
  bool needs_repair = false;
};
McpConnectionCheck mcp_connection_check(const std::filesystem::path& home, McpProvider p);

struct McpClientStatus {
  McpProvider provider;
  McpConnectionCheck check;
  bool app_running = false;
  bool client_reached = false;
};
// {id, displayName, detected, connected, needsRepair, configPath, restartHint, appRunning,
// clientReached, error} in that order.
base::json::OrderedJson mcp_client_status_json(const McpClientStatus& status);

bool process_image_running(platform::ProcessTable& table, std::string_view image_name);
// The first of the assistant's image base names whose process runs.
std::optional<std::string_view> mcp_client_running_image(platform::ProcessTable& table, McpProvider p);
bool mcp_client_app_running(platform::ProcessTable& table, McpProvider p);

// A running row is reached when its id is in the set; a row not running leaves the set.
void ai_clients_mark_reached(std::vector<McpClientStatus>& rows, std::set<std::string>& reached);

// Six records in catalogue order; the set's lock is held for the whole listing. Errors:
// "failed to lock MCP client status", the home folder's error.
base::Result<std::vector<McpClientStatus>> mcp_list_connections(base::Guarded<std::set<std::string>>& reached,
                                                                platform::ProcessTable& table);

struct RestartOffer {
  bool running = false;
  bool relaunchable = false;
  std::string app_name;
};
base::json::OrderedJson restart_offer_json(const RestartOffer& offer);
base::Result<RestartOffer> mcp_restart_offer(std::string_view provider_id, platform::ProcessTable& table);

// Starts a program with no arguments and does not wait for it; the error is the system's text.
using Relauncher = std::function<base::Status(const std::filesystem::path& program)>;
// The Hub's way: posix_spawn in a session of its own, standard streams on /dev/null, without
// the Hub's session variables in its environment.
base::Status relaunch_detached(const std::filesystem::path& program);

// Quits the running application, waits up to 20 x 200 ms on the clock for it to be gone, and
// starts it again from below LOCALAPPDATA.
base::Status mcp_restart_client(std::string_view provider_id, platform::ProcessTable& table, base::Clock& clock,
                                const Relauncher& relaunch = relaunch_detached);

}  // namespace pelnor::connectors
