#include "connectors/ai_client_config.h"

#include <sys/stat.h>

#include <cmath>
#include <system_error>

#include "app/app_paths.h"
#include "base/fs.h"
#include "base/json5.h"
#include "base/text.h"

namespace pelnor::connectors {
namespace {

namespace fs = std::filesystem;
using base::json::Json;

// Larger configuration files than this are not read (they would be no assistant's).
constexpr std::uint64_t kMaxConfigBytes = 64ull * 1024 * 1024;

std::string shown(const fs::path& path) { return base::path_text(path); }

// Whether the path's metadata can be read (a dangling link counts as missing).
bool path_exists(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// The file's bytes, or nothing when it does not exist.
base::Result<std::optional<std::string>> read_current(const fs::path& path) {
  if (!path_exists(path)) return std::nullopt;
  auto bytes = base::read_file_bounded(path, kMaxConfigBytes);
  if (!bytes) {
    const std::string reason = bytes.error() == 0 ? "the file is larger than 64 MiB" : base::file_read_error_text(bytes.error());
    return base::fail("Could not read " + shown(path) + ": " + reason);
  }
  if (!base::is_valid_utf8(*bytes)) return base::fail("Could not read " + shown(path) + ": the file is not UTF-8 text");
  return std::optional<std::string>(std::move(*bytes));
}

bool blank(const std::optional<std::string>& text) { return !text || base::trim(*text).empty(); }

base::Result<Json> parse_json_config(const fs::path& path, const std::optional<std::string>& text) {
  if (blank(text)) return Json::object();
  auto value = base::json::parse_json5(*text);
  if (!value) return base::fail("Existing " + shown(path) + " is not valid JSON/JSONC: " + value.error());
  if (!value->is_object()) return base::fail(shown(path) + " root must be an object.");
  return std::move(*value);
}

bool has_non_finite(const Json& value) {
  if (value.is_number_float()) return !std::isfinite(value.get<double>());
  if (value.is_array() || value.is_object()) {
    for (const auto& item : value) {
      if (has_non_finite(item)) return true;
    }
  }
  return false;
}

base::Result<std::string> render_json(const fs::path& path, const Json& root) {
  if (has_non_finite(root)) {
    return base::fail("Failed to serialize " + shown(path) + ": JSON has no NaN or Infinity, and the file holds one");
  }
  return base::json::write(root, base::json::Style::pretty) + "\n";
}

base::Result<std::string> toml_result(const fs::path& path, std::expected<std::string, TomlEditError> edited) {
  if (!edited) {
    switch (edited.error().kind) {
      case TomlEditError::Kind::parse:
        return base::fail("Existing " + shown(path) + " is not valid TOML: " + edited.error().text);
      case TomlEditError::Kind::refused: return base::fail(edited.error().text);
      case TomlEditError::Kind::unsupported:
        return base::fail("Failed to serialize " + shown(path) + ": " + edited.error().text);
    }
  }
  if (edited->empty() || edited->back() != '\n') edited->push_back('\n');
  return std::move(*edited);
}

// Gives the new content for the current one (nothing: the file is missing).
using Change = std::function<base::Result<std::string>(const std::optional<std::string>& current)>;

base::Status rewrite_config(const fs::path& path, const Change& change, const ConfigWriteHooks& hooks) {
  auto current = BASE_TRY(read_current(path));
  for (int attempt = 0;; ++attempt) {
    const std::string bytes = BASE_TRY(change(current));
    if (const fs::path folder = path.parent_path(); !folder.empty()) {
      std::error_code ec;
      fs::create_directories(folder, ec);
      if (ec) return base::fail("Could not create " + shown(folder) + ": " + base::errno_text(ec.value()));
    }
    if (hooks.before_replace) hooks.before_replace(path);
    auto now = BASE_TRY(read_current(path));
    if (now != current) {
      if (attempt > 0) return base::fail("Could not write " + shown(path) + ": the file changed while Hub was writing it");
      current = std::move(now);
      continue;
    }
    base::WriteOptions options;
    options.follow_link = true;
    if (current) {
      options.keep_mode = true;
    } else {
      options.owner_only = true;
    }
    if (auto written = base::write_file_atomic_errno(path, bytes, options); !written) {
      return base::fail("Could not write " + shown(path) + ": " + base::errno_text(written.error()));
    }
    return {};
  }
}

Json hub_entry(McpProvider p, const std::string& executable) {
  switch (p) {
    case McpProvider::ClaudeCode:
    case McpProvider::Cursor:
      return Json{{"type", "stdio"}, {"command", executable}, {"args", Json::array({"--mcp"})}};
    case McpProvider::OpenCode: return Json{{"type", "local"}, {"command", Json::array({executable, "--mcp"})}};
    default: return Json{{"command", executable}, {"args", Json::array({"--mcp"})}};
  }
}

// OpenCode's entry is the Hub's own when its command list starts with a text naming the product.
bool opencode_entry_is_own(const Json& entry) {
  const Json* command = base::json::find(entry, {"command"});
  return command != nullptr && command->is_array() && !command->empty() && (*command)[0].is_string() &&
         command_names_product((*command)[0].get<std::string>());
}

base::Result<std::string> connect_json(McpProvider p, const fs::path& path, const std::optional<std::string>& current,
                                       const std::string& executable) {
  Json root = BASE_TRY(parse_json_config(path, current));
  if (p == McpProvider::OpenCode) {
    auto mcp = root.find("mcp");
    if (mcp == root.end()) mcp = root.emplace("mcp", Json::object()).first;
    if (!mcp->is_object()) return base::fail("OpenCode mcp must be an object.");
    if (auto it = mcp->find("pelnor"); it != mcp->end() && opencode_entry_is_own(*it)) mcp->erase(it);
    auto servers = mcp->find("servers");
    if (servers == mcp->end()) servers = mcp->emplace("servers", Json::object()).first;
    if (!servers->is_object()) return base::fail("OpenCode mcp.servers must be an object.");
    (*servers)["pelnor"] = hub_entry(p, executable);
  } else {
    Json* servers = BASE_TRY(mcp_json_servers_map(root));
    (*servers)["pelnor"] = hub_entry(p, executable);
  }
  return render_json(path, root);
}

base::Result<std::string> disconnect_json(McpProvider p, const fs::path& path,
                                          const std::optional<std::string>& current) {
  Json root = BASE_TRY(parse_json_config(path, current));
  if (p == McpProvider::OpenCode) {
    if (auto mcp = root.find("mcp"); mcp != root.end() && mcp->is_object()) {
      if (auto it = mcp->find("pelnor"); it != mcp->end() && opencode_entry_is_own(*it)) mcp->erase(it);
      if (auto servers = mcp->find("servers"); servers != mcp->end() && servers->is_object()) {
        if (auto it = servers->find("pelnor"); it != servers->end() && opencode_entry_is_own(*it)) servers->erase(it);
      }
    }
  } else {
    Json* servers = BASE_TRY(mcp_json_servers_map(root));
    servers->erase("pelnor");
  }
  return render_json(path, root);
}

}  // namespace

base::Result<Json> mcp_config_read_json(const fs::path& path) {
  auto current = BASE_TRY(read_current(path));
  return parse_json_config(path, current);
}

base::Result<TomlEntryView> mcp_config_read_toml(const fs::path& path) {
  auto current = BASE_TRY(read_current(path));
  if (blank(current)) return TomlEntryView{};
  auto view = toml_entry_view(*current);
  if (!view) return base::fail("Existing " + shown(path) + " is not valid TOML: " + view.error().text);
  return *view;
}

base::Result<Json*> mcp_json_servers_map(Json& root) {
  auto it = root.find("mcpServers");
  if (it == root.end()) it = root.emplace("mcpServers", Json::object()).first;
  if (!it->is_object()) return base::fail("mcpServers must be an object.");
  return &*it;
}

base::json::OrderedJson mcp_connect_result_json(const McpConnectResult& result) {
  base::json::OrderedJson out = base::json::OrderedJson::object();
  out["id"] = result.id;
  out["connected"] = result.connected;
  out["message"] = result.message;
  out["restartHint"] = result.restart_hint;
  return out;
}

base::Result<McpConnectResult> mcp_connect(std::string_view provider_id, const std::string& executable,
                                           const ConfigWriteHooks& hooks) {
  const fs::path home = BASE_TRY(app::user_home_dir());
  const McpProvider p = BASE_TRY(mcp_provider_parse(provider_id));
  const fs::path path = mcp_client_config_paths(p, home);
  Change change;
  if (mcp_provider_format(p) == McpConfigFormat::Toml) {
    change = [&](const std::optional<std::string>& current) {
      return toml_result(path, toml_connect(blank(current) ? std::string_view() : *current, executable));
    };
  } else {
    change = [&](const std::optional<std::string>& current) { return connect_json(p, path, current, executable); };
  }
  BASE_TRY(rewrite_config(path, change, hooks));
  return McpConnectResult{std::string(mcp_provider_id(p)), true,
                          "Connected " + std::string(mcp_provider_display_name(p)) + " to " + shown(path),
                          std::string(mcp_provider_restart_hint(p))};
}

base::Result<McpConnectResult> mcp_disconnect(std::string_view provider_id, const ConfigWriteHooks& hooks) {
  const fs::path home = BASE_TRY(app::user_home_dir());
  const McpProvider p = BASE_TRY(mcp_provider_parse(provider_id));
  const fs::path path = mcp_client_config_paths(p, home);
  McpConnectResult result{std::string(mcp_provider_id(p)), false, {}, {}};
  if (!path_exists(path)) {
    result.message = std::string(mcp_provider_display_name(p)) + " was not connected (" + shown(path) + " missing).";
    return result;
  }
  Change change;
  if (mcp_provider_format(p) == McpConfigFormat::Toml) {
    change = [&](const std::optional<std::string>& current) {
      return toml_result(path, toml_disconnect(blank(current) ? std::string_view() : *current));
    };
  } else {
    change = [&](const std::optional<std::string>& current) { return disconnect_json(p, path, current); };
  }
  BASE_TRY(rewrite_config(path, change, hooks));
  result.message = "Removed Pelnor from " + shown(path);
  return result;
}

}  // namespace pelnor::connectors
