#include "connectors/ai_clients.h"

#include <cstdlib>
#include <system_error>

#include "base/fs.h"
#include "base/text.h"

namespace pelnor::connectors {
namespace {

namespace fs = std::filesystem;

struct ProviderFacts {
  std::string_view id;
  std::string_view display_name;
  std::string_view restart_hint;
  McpConfigFormat format;
  std::span<const std::string_view> images;
  std::optional<std::string_view> status_image;
};

constexpr std::string_view kClaudeImages[] = {"Claude"};
constexpr std::string_view kCodexImages[] = {"ChatGPT", "ChatGPT Classic"};
constexpr std::string_view kCursorImages[] = {"Cursor"};
constexpr std::string_view kAntigravityImages[] = {"Antigravity"};

const ProviderFacts& facts(McpProvider p) {
  static const ProviderFacts table[] = {
      {"claude-desktop", "Claude Desktop", "Quit Claude Desktop fully and reopen it.", McpConfigFormat::Json,
       kClaudeImages, std::nullopt},
      {"claude-code", "Claude Code", "Restart Claude Code or run /reload-plugins", McpConfigFormat::Json, {},
       "claude"},
      {"codex", "ChatGPT/Codex", "Restart ChatGPT or Codex, then start a new Codex task.", McpConfigFormat::Toml,
       kCodexImages, std::nullopt},
      {"cursor", "Cursor", "Restart Cursor (or refresh MCP).", McpConfigFormat::Json, kCursorImages, std::nullopt},
      {"opencode", "OpenCode", "Restart OpenCode to load the new server.", McpConfigFormat::Json, {}, "opencode"},
      {"antigravity", "Antigravity", "Restart Antigravity or start a new conversation.", McpConfigFormat::Json,
       kAntigravityImages, std::nullopt},
  };
  return table[static_cast<int>(p)];
}

constexpr std::string_view kClaudeRelaunch[] = {"AnthropicClaude/claude.exe", "Programs/Claude/Claude.exe"};
constexpr std::string_view kChatGptRelaunch[] = {"Programs/ChatGPT/ChatGPT.exe"};
constexpr std::string_view kCursorRelaunch[] = {"Programs/cursor/Cursor.exe", "Programs/Cursor/Cursor.exe"};
constexpr std::string_view kAntigravityRelaunch[] = {"Programs/Antigravity/Antigravity.exe",
                                                      "Programs/antigravity/Antigravity.exe"};

bool client_path_exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

bool is_dir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

bool appdata_is_dir(std::initializer_list<std::string_view> components) {
  const auto path = appdata_path(components);
  return path && is_dir(*path);
}

}  // namespace

std::string_view mcp_provider_id(McpProvider p) { return facts(p).id; }
std::string_view mcp_provider_display_name(McpProvider p) { return facts(p).display_name; }
std::string_view mcp_provider_restart_hint(McpProvider p) { return facts(p).restart_hint; }
McpConfigFormat mcp_provider_format(McpProvider p) { return facts(p).format; }
std::span<const std::string_view> mcp_provider_image_names(McpProvider p) { return facts(p).images; }
std::optional<std::string_view> mcp_provider_status_image(McpProvider p) { return facts(p).status_image; }

std::span<const std::string_view> mcp_relaunch_locations(std::string_view image_base_name) {
  if (image_base_name == "Claude") return kClaudeRelaunch;
  if (image_base_name == "ChatGPT") return kChatGptRelaunch;
  if (image_base_name == "Cursor") return kCursorRelaunch;
  if (image_base_name == "Antigravity") return kAntigravityRelaunch;
  return {};
}

base::Result<McpProvider> mcp_provider_parse(std::string_view id) {
  for (McpProvider p : kMcpProviders) {
    if (facts(p).id == id) return p;
  }
  return base::fail("Unknown MCP provider: " + std::string(id));
}

std::optional<std::string> env_trimmed(const char* name) {
  const char* raw = std::getenv(name);
  if (raw == nullptr || !base::is_valid_utf8(raw)) return std::nullopt;
  const std::string_view trimmed = base::trim(raw);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::optional<fs::path> appdata_path(std::initializer_list<std::string_view> components) {
  auto appdata = env_trimmed("APPDATA");
  if (!appdata) return std::nullopt;
  fs::path out(*appdata);
  for (std::string_view c : components) out /= c;
  return out;
}

bool same_folder(const fs::path& a, const fs::path& b) {
  const auto ca = base::canonical_path_text(a.string());
  const auto cb = base::canonical_path_text(b.string());
  if (ca && cb) return *ca == *cb;
  const std::string sa = a.string(), sb = b.string();
  return sa.starts_with('/') == sb.starts_with('/') && base::path_components(sa) == base::path_components(sb);
}

fs::path mcp_client_config_paths(McpProvider p, const fs::path& home) {
  switch (p) {
    case McpProvider::ClaudeDesktop: {
      fs::path base;
      const auto profile = env_trimmed("USERPROFILE");
      const auto appdata = env_trimmed("APPDATA");
      if (profile && appdata && same_folder(fs::path(*profile), home)) {
        base = fs::path(*appdata) / "Claude";
      } else {
        base = home / "AppData" / "Roaming" / "Claude";
      }
      return base / "claude_desktop_config.json";
    }
    case McpProvider::ClaudeCode: return home / ".claude.json";
    case McpProvider::Codex: return home / ".codex" / "config.toml";
    case McpProvider::Cursor: return home / ".cursor" / "mcp.json";
    case McpProvider::OpenCode: {
      const auto xdg = env_trimmed("XDG_CONFIG_HOME");
      const fs::path folder = (xdg ? fs::path(*xdg) : home / ".config") / "opencode";
      if (client_path_exists(folder / "opencode.jsonc")) return folder / "opencode.jsonc";
      if (client_path_exists(folder / "opencode.json")) return folder / "opencode.json";
      return folder / "opencode.jsonc";
    }
    case McpProvider::Antigravity: return home / ".gemini" / "config" / "mcp_config.json";
  }
  return {};
}

bool command_names_product(std::string_view command) {
  return base::ascii_lower(command).find("pelnor") != std::string::npos;
}

bool mcp_client_detected(McpProvider p, const fs::path& home, const fs::path& config_path) {
  const fs::path folder = config_path.parent_path();
  switch (p) {
    case McpProvider::ClaudeDesktop: return client_path_exists(config_path) || is_dir(folder);
    case McpProvider::ClaudeCode: return is_dir(home / ".claude") || client_path_exists(config_path);
    case McpProvider::Codex: return is_dir(home / ".codex") || client_path_exists(config_path);
    case McpProvider::Cursor: return is_dir(home / ".cursor") || client_path_exists(config_path);
    case McpProvider::OpenCode:
      return client_path_exists(config_path) || is_dir(folder) || is_dir(home / ".opencode") || appdata_is_dir({"opencode"});
    case McpProvider::Antigravity:
      return client_path_exists(config_path) || is_dir(folder) || is_dir(home / ".gemini") || is_dir(home / ".antigravity") ||
             appdata_is_dir({"Antigravity"}) || appdata_is_dir({"Google", "Antigravity"});
  }
  return false;
}

}  // namespace pelnor::connectors
