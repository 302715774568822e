#include "connectors/ai_client_status.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <system_error>

#include "app/app_paths.h"
#include "base/fs.h"
#include "base/text.h"
#include "connectors/ai_client_config.h"
#include "platform/child_process.h"

namespace pelnor::connectors {
namespace {

namespace fs = std::filesystem;
using base::json::Json;

bool status_path_exists(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool is_file(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::path(path), ec);
}

std::optional<std::string> text_at(const Json& value, std::initializer_list<std::string_view> keys) {
  const Json* at = base::json::find(value, keys);
  if (at == nullptr || !at->is_string()) return std::nullopt;
  return at->get<std::string>();
}

// Nothing when the command passes, else why it does not.
std::optional<std::string> command_problem(const std::optional<std::string>& command) {
  if (!command || base::trim(*command).empty()) return "Halvestrom command is missing.";
  if (!is_file(*command)) return "Halvestrom binary was not found at " + *command + ".";
  return std::nullopt;
}

bool args_exactly_mcp(const Json& entry) {
  const Json* args = base::json::find(entry, {"args"});
  return args != nullptr && args->is_array() && args->size() == 1 && (*args)[0].is_string() &&
         (*args)[0].get<std::string>() == "--mcp";
}

// The repair rule that fails first, for an assistant with a JSON file; nothing when it passes.
std::optional<std::string> json_repair_problem(McpProvider p, const Json& root) {
  if (p == McpProvider::OpenCode) {
    const Json* mcp = base::json::find(root, {"mcp"});
    if (mcp == nullptr || !mcp->is_object()) return std::nullopt;
    const Json* entry = nullptr;
    if (const Json* servers = base::json::find(*mcp, {"servers"}); servers != nullptr && servers->is_object() &&
                                                                     servers->contains("pelnor")) {
      entry = &(*servers)["pelnor"];
    } else if (mcp->contains("pelnor")) {
      entry = &(*mcp)["pelnor"];
    }
    if (entry == nullptr) return std::nullopt;
    if (text_at(*entry, {"type"}) != "local") return "OpenCode server type must be local.";
    const Json* command = base::json::find(*entry, {"command"});
    if (command == nullptr || !command->is_array()) return "OpenCode command must contain the Halvestrom binary and --mcp.";
    if (command->size() != 2 || !(*command)[1].is_string() || (*command)[1].get<std::string>() != "--mcp") {
      return "OpenCode command must end with --mcp.";
    }
    return command_problem((*command)[0].is_string() ? std::optional((*command)[0].get<std::string>()) : std::nullopt);
  }
  const Json* servers = base::json::find(root, {"mcpServers"});
  if (servers == nullptr || !servers->is_object() || !servers->contains("pelnor")) return std::nullopt;
  const Json& entry = (*servers)["pelnor"];
  if ((p == McpProvider::ClaudeCode || p == McpProvider::Cursor) && text_at(entry, {"type"}) != "stdio") {
    return "Halvestrom server type must be stdio.";
  }
  if (!args_exactly_mcp(entry)) return "Halvestrom arguments must be --mcp.";
  return command_problem(text_at(entry, {"command"}));
}

bool json_connected(McpProvider p, const Json& root) {
  if (p == McpProvider::OpenCode) {
    auto own = [](const Json* entry) {
      if (entry == nullptr) return false;
      const Json* command = base::json::find(*entry, {"command"});
      return command != nullptr && command->is_array() && !command->empty() && (*command)[0].is_string() &&
             command_names_product((*command)[0].get<std::string>());
    };
    const Json* servers = base::json::find(root, {"mcp", "servers"});
    const Json* in_servers = servers != nullptr && servers->is_object() ? base::json::find(*servers, {"pelnor"}) : nullptr;
    return own(in_servers) || own(base::json::find(root, {"mcp", "pelnor"}));
  }
  const auto command = text_at(root, {"mcpServers", "pelnor", "command"});
  return command && command_names_product(*command);
}

}  // namespace

McpConnectionCheck mcp_connection_check(const fs::path& home, McpProvider p) {
  McpConnectionCheck out;
  const fs::path path = mcp_client_config_paths(p, home);
  out.config_path = base::path_text(path);
  out.detected = mcp_client_detected(p, home, path);
  const bool file_exists = status_path_exists(path);
  std::optional<std::string> problem;
  bool connected = false;
  if (mcp_provider_format(p) == McpConfigFormat::Toml) {
    auto view = mcp_config_read_toml(path);
    if (!view) {
      out.error = view.error();
      out.needs_repair = file_exists;
      return out;
    }
    if (view->present) {
      if (!view->args_exactly_mcp) {
        problem = "Halvestrom arguments must be --mcp.";
      } else {
        problem = command_problem(view->command);
      }
    }
    connected = view->command && command_names_product(*view->command);
  } else {
    auto root = mcp_config_read_json(path);
    if (!root) {
      out.error = root.error();
      out.needs_repair = file_exists;
      return out;
    }
    problem = json_repair_problem(p, *root);
    connected = json_connected(p, *root);
  }
  if (problem) {
    out.error = std::move(problem);
    out.needs_repair = true;
    return out;
  }
  out.connected = file_exists && connected;
  return out;
}

base::json::OrderedJson mcp_client_status_json(const McpClientStatus& s) {
  base::json::OrderedJson out = base::json::OrderedJson::object();
  out["id"] = std::string(mcp_provider_id(s.provider));
  out["displayName"] = std::string(mcp_provider_display_name(s.provider));
  out["detected"] = s.check.detected;
  out["connected"] = s.check.connected;
  out["needsRepair"] = s.check.needs_repair;
  out["configPath"] = s.check.config_path;
  out["restartHint"] = std::string(mcp_provider_restart_hint(s.provider));
  out["appRunning"] = s.app_running;
  out["clientReached"] = s.client_reached;
  out["error"] = s.check.error ? base::json::OrderedJson(*s.check.error) : base::json::OrderedJson(nullptr);
  return out;
}

bool process_image_running(platform::ProcessTable& table, std::string_view image_name) {
  auto processes = table.list();
  if (!processes) return false;
  std::string_view bare = image_name;
  if (bare.ends_with(".exe")) bare.remove_suffix(4);
  for (const auto& p : *processes) {
    if (p.name == image_name || p.name == bare) return true;
  }
  return false;
}

std::optional<std::string_view> mcp_client_running_image(platform::ProcessTable& table, McpProvider p) {
  for (std::string_view base_name : mcp_provider_image_names(p)) {
    if (process_image_running(table, std::string(base_name) + ".exe")) return base_name;
  }
  return std::nullopt;
}

bool mcp_client_app_running(platform::ProcessTable& table, McpProvider p) {
  if (mcp_client_running_image(table, p)) return true;
  const auto extra = mcp_provider_status_image(p);
  return extra && process_image_running(table, std::string(*extra) + ".exe");
}

void ai_clients_mark_reached(std::vector<McpClientStatus>& rows, std::set<std::string>& reached) {
  for (auto& row : rows) {
    const std::string id(mcp_provider_id(row.provider));
    if (!row.app_running) {
      reached.erase(id);
      row.client_reached = false;
    } else {
      row.client_reached = reached.contains(id);
    }
  }
}

base::Result<std::vector<McpClientStatus>> mcp_list_connections(base::Guarded<std::set<std::string>>& reached,
                                                                platform::ProcessTable& table) {
  auto seen = reached.lock();
  if (!seen) return base::fail("failed to lock MCP client status");
  const fs::path home = BASE_TRY(app::user_home_dir());
  std::vector<McpClientStatus> rows;
  for (McpProvider p : kMcpProviders) {
    rows.push_back(McpClientStatus{p, mcp_connection_check(home, p), mcp_client_app_running(table, p), false});
  }
  ai_clients_mark_reached(rows, **seen);
  return rows;
}

base::json::OrderedJson restart_offer_json(const RestartOffer& offer) {
  base::json::OrderedJson out = base::json::OrderedJson::object();
  out["running"] = offer.running;
  out["relaunchable"] = offer.relaunchable;
  out["appName"] = offer.app_name;
  return out;
}

base::Result<RestartOffer> mcp_restart_offer(std::string_view provider_id, platform::ProcessTable& table) {
  const McpProvider p = BASE_TRY(mcp_provider_parse(provider_id));
  const auto images = mcp_provider_image_names(p);
  if (images.empty()) return RestartOffer{};
  if (const auto running = mcp_client_running_image(table, p)) return RestartOffer{true, true, std::string(*running)};
  return RestartOffer{false, true, std::string(images.front())};
}

base::Status relaunch_detached(const fs::path& program) {
  platform::SpawnOptions options;
  options.argv = {program.string()};
  options.new_session = true;
  std::vector<std::string> env;
  for (auto& entry : platform::current_environment()) {
    // The Hub's account session stays with the Hub.
    if (entry.starts_with("HALVESTROM_SESSION_TOKEN=") || entry.starts_with("HALVESTROM_SESSION_EMAIL=")) continue;
    env.push_back(std::move(entry));
  }
  options.env = std::move(env);
  auto child = BASE_TRY(platform::spawn_process(options));
  child.detach();
  return {};
}

base::Status mcp_restart_client(std::string_view provider_id, platform::ProcessTable& table, base::Clock& clock,
                                const Relauncher& relaunch) {
  const McpProvider p = BASE_TRY(mcp_provider_parse(provider_id));
  const auto running = mcp_client_running_image(table, p);
  if (!running) return base::fail(std::string(mcp_provider_display_name(p)) + " is not open.");
  const std::string name(*running);
  const std::string image = name + ".exe";
  const std::string did_not_quit = name + " did not quit. Save any open work, then try again.";

  auto processes = table.list();
  if (!processes) return base::fail("could not quit " + name + ": " + processes.error());
  bool signalled = false;
  for (const auto& process : *processes) {
    if (process.name == image || process.name == name) signalled = table.terminate(process.pid).has_value() || signalled;
  }
  if (!signalled) return base::fail(did_not_quit);

  for (int i = 0; i < 20 && process_image_running(table, image); ++i) clock.sleep_for(std::chrono::milliseconds(200));
  if (process_image_running(table, image)) return base::fail(did_not_quit);

  const std::string not_found = name + " quit, but Hub could not find it to open again.";
  const char* local = std::getenv("LOCALAPPDATA");
  if (local == nullptr) return base::fail(not_found);
  for (std::string_view location : mcp_relaunch_locations(name)) {
    fs::path program(local);
    for (std::string_view part : base::path_components(location)) program /= part;
    if (!is_file(program.string())) continue;
    if (auto started = relaunch(program); !started) return base::fail("could not reopen " + name + ": " + started.error());
    return {};
  }
  return base::fail(not_found);
}

}  // namespace pelnor::connectors
