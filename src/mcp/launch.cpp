#include "mcp/launch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "app/app_paths.h"
#include "base/text.h"
#include "mcp/debug_log.h"
#include "mcp/diagnostics.h"

namespace pelnor::mcp {

namespace {

std::mutex g_seam_mutex;
std::optional<std::string> g_running_executable;

std::optional<std::string> running_executable() {
  {
    std::lock_guard l(g_seam_mutex);
    if (g_running_executable) return g_running_executable;
  }
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || path.empty()) return std::nullopt;
  return path.string();
}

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
    if (dir.empty() || dir.front() != '/') continue;
    const std::filesystem::path candidate = std::filesystem::path(dir) / "pelnor";
    if (executable_file(candidate)) return candidate.string();
  }
  return std::nullopt;
}

std::vector<std::string> launch_environment() {
  std::vector<std::string> env;
  for (auto& entry : platform::current_environment()) {
    if (entry.starts_with("HALVESTROM_MCP_MODE=") || entry.starts_with("HALVESTROM_SILENT_BOOT=")) continue;
    env.push_back(std::move(entry));
  }
  env.push_back("HALVESTROM_SILENT_BOOT=1");
  return env;
}

}  // namespace

void mcp_set_running_executable_for_tests(std::optional<std::string> path) {
  std::lock_guard l(g_seam_mutex);
  g_running_executable = std::move(path);
}

std::vector<std::string> hub_launch_candidates() {
  std::vector<std::string> out;
  if (auto self = running_executable()) out.push_back(*self);
  if (app::eval_home_override()) return out;
  for (auto& c : mcp_install_dirs()) out.push_back(std::move(c));
  if (auto home = app::user_home_dir()) out.push_back((*home / ".local" / "bin" / "pelnor").string());
  if (auto found = search_path()) out.push_back(*found);
  return out;
}

base::Result<platform::ChildProcess> hub_launch_app() {
  for (const std::string& path : hub_launch_candidates()) {
    std::error_code ec;
    if (std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::not_found || ec) continue;
    mcp_debug_log("launching hub: " + path);
    platform::SpawnOptions options;
    options.argv = {path, "--silent-boot"};
    options.env = launch_environment();
    options.new_session = true;
    auto child = platform::spawn_process(options);
    if (child) return std::move(*child);
  }
  std::string list;
  for (const auto& c : mcp_install_dirs()) {
    if (!list.empty()) list += ", ";
    list += c;
  }
  return base::fail("Halvestrom is not installed where this adapter can find it, so Hub could not be started. Searched: " +
                    list + ". Ask the user to install Halvestrom and open it once. ");
}

}  // namespace pelnor::mcp
