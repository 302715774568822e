/*
 * Starts the Hub as a detached process and keeps the tail of what it writes on standard error.
 * hub_launch_app goes through hub_launch_candidates in order, passes over paths that do not exist
 * or fail to spawn, and returns at the first start that succeeds. The pipe's read end goes to a
 * detached thread that shares the HubStartLog with the caller: the thread appends while the caller
 * may call lines(), and the log's mutex stands between them. Success means that the process was
 * spawned, not that it answers yet.
 */
#include "mcp/launch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <system_error>

#include "app/app_paths.h"
#include "base/fs.h"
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

std::vector<std::string> launch_environment() {
  std::vector<std::string> env;
  for (auto& entry : platform::current_environment()) {
    // An inherited HALVESTROM_STDERR_TO_LAUNCHER would speak of a pipe this start may not have, so
    // hub_launch_app adds it back only when its own pipe exists. Dropping HALVESTROM_SILENT_BOOT
    // leaves a single entry of it after the push below.
    if (entry.starts_with("HALVESTROM_MCP_MODE=") || entry.starts_with("HALVESTROM_SILENT_BOOT=") ||
        entry.starts_with("HALVESTROM_STDERR_TO_LAUNCHER="))
      continue;
    env.push_back(std::move(entry));
  }
  env.push_back("HALVESTROM_SILENT_BOOT=1");
  return env;
}

// Reads the pipe into the log until its end, then closes it.
void read_start_log(int fd, std::shared_ptr<HubStartLog> log) {
  char buffer[4096];
  for (;;) {
    // A return of 0 means that every write end is closed. Only EINTR repeats the read; another
    // error finishes the log just as the end of the pipe does.
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      log->append(std::string_view(buffer, static_cast<std::size_t>(n)));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(fd);
}

}  // namespace

void HubStartLog::append(std::string_view bytes) {
  std::lock_guard l(mutex_);
  // With larger pieces handled here, the erase below never asks for more than is kept: 4000 bytes
  // kept and 200 arriving erase 104, which leaves 3896 + 200 = 4096.
  if (bytes.size() >= kMaxBytes) {
    kept_.assign(bytes.substr(bytes.size() - kMaxBytes));
    return;
  }
  if (kept_.size() + bytes.size() > kMaxBytes) kept_.erase(0, kept_.size() + bytes.size() - kMaxBytes);
  kept_.append(bytes);
}

std::vector<std::string> HubStartLog::lines() const {
  std::string kept;
  {
    // Copied under the lock and split outside it, so the reader thread waits for the copy alone.
    std::lock_guard l(mutex_);
    kept = kept_;
  }
  std::vector<std::string> out;
  std::string_view rest(kept);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (base::trim(line).empty()) continue;
    out.emplace_back(line);
  }
  if (out.size() > kMaxLines) out.erase(out.begin(), out.end() - static_cast<std::ptrdiff_t>(kMaxLines));
  // The first line kept may start inside a character, or inside a line cut off by the bound.
  for (std::string& line : out) line = base::escape_control_chars(base::utf8_lossy(line));
  return out;
}

void mcp_set_running_executable_for_tests(std::optional<std::string> path) {
  std::lock_guard l(g_seam_mutex);
  g_running_executable = std::move(path);
}

std::vector<std::string> hub_launch_candidates() {
  std::vector<std::string> out;
  if (auto self = running_executable()) out.push_back(*self);
  if (app::eval_home_override()) return out;
  for (auto& c : mcp_install_candidates()) out.push_back(std::move(c));
  return out;
}

base::Result<LaunchedHub> hub_launch_app() {
  for (const std::string& path : hub_launch_candidates()) {
    std::error_code ec;
    if (std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::not_found || ec) continue;
    mcp_debug_log("launching hub: " + path);
    platform::SpawnOptions options;
    options.argv = {path, "--silent-boot"};
    options.env = launch_environment();
    options.new_session = true;
    int pipe_fds[2] = {-1, -1};
    const bool piped = ::pipe2(pipe_fds, O_CLOEXEC) == 0;
    base::UniqueFd read_end(piped ? pipe_fds[0] : -1);
    base::UniqueFd write_end(piped ? pipe_fds[1] : -1);
    if (piped) {
      options.stderr_fd = write_end.get();
      // Tells the Hub to let the pipe go once it serves (no one reads it after the start).
      options.env->push_back("HALVESTROM_STDERR_TO_LAUNCHER=1");
    }
    auto child = platform::spawn_process(options);
    // Both pipe ends close as this iteration ends, so the next candidate gets a pipe of its own.
    if (!child) continue;
    write_end.reset();  // the Hub holds the only writer now
    std::shared_ptr<HubStartLog> log;
    if (piped) {
      log = std::make_shared<HubStartLog>();
      try {
        // read_end gives up the descriptor only after the thread exists. If creating the thread
        // throws, read_end still closes it, and the started Hub is returned without a log.
        std::thread(read_start_log, read_end.get(), log).detach();
        (void)read_end.release();  // the thread closes it
      } catch (const std::system_error&) {
        log.reset();
      }
    }
    return LaunchedHub{std::move(*child), std::move(log)};
  }
  // What was looked for: in an evaluation run the running executable alone.
  std::string list;
  if (app::eval_home_override()) {
    for (const auto& c : hub_launch_candidates()) list += (list.empty() ? "" : ", ") + c;
    if (list.empty()) list = "the running executable (unknown)";
  } else {
    list = mcp_install_searched();
  }
  return base::fail("Halvestrom is not installed where this adapter can find it, so Hub could not be started. Searched: " +
                    list + ". Ask the user to install Halvestrom and open it once. ");
}

}  // namespace pelnor::mcp
