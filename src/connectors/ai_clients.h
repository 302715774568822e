#pragma once
// The six AI assistants the Hub can register with as an MCP server: ids, names, configuration
// files and their formats, installation signs, restart hints, and the process facts that the
// restart needs. Every list built from the catalogue follows the order of `kMcpProviders`.
#include <array>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace pelnor::connectors {

enum class McpProvider { ClaudeDesktop, ClaudeCode, Codex, Cursor, OpenCode, Antigravity };

inline constexpr std::array<McpProvider, 6> kMcpProviders = {
    McpProvider::ClaudeDesktop, McpProvider::ClaudeCode, McpProvider::Codex,
    McpProvider::Cursor,        McpProvider::OpenCode,   McpProvider::Antigravity};

enum class McpConfigFormat { Json, Toml };

std::string_view mcp_provider_id(McpProvider p);            // "claude-desktop", ...
std::string_view mcp_provider_display_name(McpProvider p);  // "Claude Desktop", ...
std::string_view mcp_provider_restart_hint(McpProvider p);
McpConfigFormat mcp_provider_format(McpProvider p);
// The base names of the desktop application's processes, in order of trial ("ChatGPT",
// "ChatGPT Classic"); empty for Claude Code and OpenCode. The image name appends ".exe".
std::span<const std::string_view> mcp_provider_image_names(McpProvider p);
// The base name that counts as running for the status only ("claude", "opencode").
std::optional<std::string_view> mcp_provider_status_image(McpProvider p);
// Where a quit application is started again: "/"-separated paths below LOCALAPPDATA, by the
// base name found running; empty for "ChatGPT Classic" and unknown names.
std::span<const std::string_view> mcp_relaunch_locations(std::string_view image_base_name);

// The provider whose id equals the text exactly, or "Unknown MCP provider: <text>".
base::Result<McpProvider> mcp_provider_parse(std::string_view id);

// An environment variable as the assistants' paths read it: unset when missing, not UTF-8, or
// white space only; otherwise trimmed of white space.
std::optional<std::string> env_trimmed(const char* name);

// APPDATA with the components appended, or nothing when APPDATA is unset.
std::optional<std::filesystem::path> appdata_path(std::initializer_list<std::string_view> components);

// Whether two paths name one folder: their canonical forms when both resolve, else their
// components as given (a trailing separator makes no difference; letter case does).
bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b);

// Whether an entry's command is the Hub's own: lower-cased in ASCII, it contains "pelnor".
bool command_names_product(std::string_view command);

// The assistant's configuration file below the home folder. Never fails and creates nothing;
// the only disk access is the existence tests of OpenCode's two names and the folder identity
// test of Claude Desktop's.
std::filesystem::path mcp_client_config_paths(McpProvider p, const std::filesystem::path& home);

// Whether one of the assistant's installation signs holds (tried in order).
bool mcp_client_detected(McpProvider p, const std::filesystem::path& home, const std::filesystem::path& config_path);

}  // namespace pelnor::connectors
