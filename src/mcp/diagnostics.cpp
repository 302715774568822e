/*
 * Gathers clues about why the Hub cannot be reached and formats them as one text block.
 * mcp_port_file_status puts the block together from the port file, the token's presence and the
 * autolaunch switch, and walks mcp_install_candidates until a path exists. The tests for a sandbox
 * and for refusal texts stand apart from the block, for callers to use. No state is kept here: the
 * environment is read again on each call.
 */
#include "mcp/diagnostics.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/app_paths.h"
#include "app/mcp_token.h"
#include "base/text.h"
#include "mcp/hub_client.h"

namespace pelnor::mcp {

namespace {

// A value that is not valid UTF-8 is treated as if the variable were unset.
std::optional<std::string> env_text(const char* name) {
  const char* raw = std::getenv(name);
  if (raw == nullptr || !base::is_valid_utf8(raw)) return std::nullopt;
  return std::string(raw);
}

// Looks at the entry itself and not at a link's target, so a dangling link still counts as an
// installed copy. An error while looking counts as absent.
bool entry_exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found && !ec;
}

// stat follows links, so a link to an executable qualifies. The regular-file test is needed
// because folders usually carry the execute bit too.
bool executable_file(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The first executable regular file "pelnor" in a PATH folder (absolute folders only).
std::optional<std::string> search_path() {
  const char* raw = std::getenv("PATH");
  if (raw == nullptr) return std::nullopt;
  std::string_view rest(raw);
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    // Empty and relative folders depend on the working directory, so they are passed over: of
    // "/usr/bin::bin:/opt/x" only "/usr/bin" and "/opt/x" are tried.
    if (dir.empty() || dir.front() != '/') continue;
    const std::filesystem::path candidate = std::filesystem::path(dir) / "pelnor";
    if (executable_file(candidate)) return candidate.string();
  }
  return std::nullopt;
}

std::optional<std::string> user_local_bin() {
  auto home = app::user_home_dir();
  if (!home) return std::nullopt;
  return (*home / ".local" / "bin" / "pelnor").string();
}

}  // namespace

std::vector<std::string> mcp_install_candidates() {
  std::vector<std::string> out = mcp_install_dirs();
  if (auto local = user_local_bin()) out.push_back(*local);
  // May repeat the entry before it when ~/.local/bin is itself in PATH. That does no harm to
  // mcp_port_file_status, which stops at the first path that exists.
  if (auto found = search_path()) out.push_back(*found);
  return out;
}

std::string mcp_install_searched() {
  std::string out;
  for (const auto& c : mcp_install_dirs()) out += c + ", ";
  if (auto local = user_local_bin()) out += *local + ", ";
  return out + "\"pelnor\" in each folder of PATH";
}

std::vector<std::string> mcp_install_dirs() {
  constexpr std::string_view kFolder = "Pelnor";
  constexpr std::string_view kFile = "pelnor";
  std::vector<std::string> out;
  auto add = [&](const std::filesystem::path& base) { out.push_back((base / kFolder / kFile).string()); };
  if (auto local = env_text("LOCALAPPDATA")) {
    add(*local);
    add(std::filesystem::path(*local) / "Programs");
  }
  if (auto pf = env_text("PROGRAMFILES")) add(*pf);
  if (auto pf86 = env_text("ProgramFiles(x86)")) add(*pf86);
  return out;
}

bool mcp_detect_sandbox() {
  for (const char* name : {"CODEX_SANDBOX", "CODEX_THREAD_ID", "CHATGPT_LOCAL_WORKSPACE", "CURSOR_SANDBOX", "SANDBOX",
                           "APP_SANDBOX_CONTAINER_ID"}) {
    if (std::getenv(name) != nullptr) return true;
  }
  return false;
}

// Goes by the wording alone, so a plain "connection refused" gives false.
bool mcp_classify_network_error(std::string_view error) {
  const std::string lower = base::ascii_lower(error);
  for (std::string_view phrase :
       {"operation not permitted", "permission denied", "not permitted", "network is unreachable", "blocked"}) {
    if (lower.find(phrase) != std::string::npos) return true;
  }
  return false;
}

// Stricter than mcp_debug_enabled: "TRUE" does not count here.
bool mcp_autolaunch_disabled() {
  const char* raw = std::getenv("HALVESTROM_MCP_NO_AUTOLAUNCH");
  if (raw == nullptr) return false;
  const std::string_view v(raw);
  return v == "1" || v == "true";
}

std::string mcp_port_file_status() {
  std::string out = "\ndiagnostics:";
  const auto port_file = mcp_port_file_path();
  out += "\n  port_file: " + (port_file ? port_file->string() : std::string("<unresolvable>"));
  const auto port = mcp_read_port_file();
  out += "\n  port: " + (port ? std::to_string(*port) : std::string("absent/empty (Hub has not published a port)"));
  out += std::string("\n  mcp_token: ") + (app::mcp_token_read() ? "present" : "absent");
  out += "\n  install: ";
  std::string installed;
  for (const auto& c : mcp_install_candidates()) {
    // Existence is enough at this point; only the PATH candidate was also tested for being
    // executable.
    if (entry_exists(c)) {
      installed = c;
      break;
    }
  }
  out += installed.empty() ? "not found — searched " + mcp_install_searched() : installed;
  out += "\n  autolaunch: ";
  out += mcp_autolaunch_disabled() ? "disabled (HALVESTROM_MCP_NO_AUTOLAUNCH=1)"
                                   : "enabled — the adapter starts Hub itself on the first call that needs it";
  out += "\n  note: no manual launch or file hunting needed — report this block instead.";
  return out;
}

}  // namespace pelnor::mcp
