/*
 * Requests to open a link or a path become either a spawned desktop program or a record for tests
 * to inspect. XdgOpener checks its argument, spawns the program and returns at once, leaving a
 * detached thread to collect the exit status. The recording openers accept any target and note it
 * in memory or in a file. One process-wide slot, guarded by its own mutex, holds the opener in
 * use.
 */
#include "platform/opener.h"
#include "platform/signals.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "base/fs.h"
#include "base/json.h"

extern char** environ;

namespace pelnor::platform {

XdgOpener::XdgOpener(std::string program) : program_(std::move(program)) {}

base::Status XdgOpener::spawn(std::string_view argument) {
  if (argument.empty()) return base::fail("nothing to open");
  std::string program = program_;
  std::string arg(argument);
  // posix_spawn takes mutable strings, hence the local copies. The argument is passed whole as one
  // argv entry, so spaces or quotes in it need no escaping.
  char* argv[] = {program.data(), arg.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The desktop's program gets the signals the Hub ignores back at their defaults.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Without this flag the signal set given below would be ignored.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  sigset_t defaults;
  sigemptyset(&defaults);
  add_write_signals(defaults);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  pid_t pid = 0;
  // The error number is the return value, not errno. Success means only that the program started:
  // its exit status is read later and dropped.
  const int err = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return base::fail(fmt::format("failed to start {}: {}", program_, base::errno_text(err)));
  // Reap the child without making the caller wait for the desktop's program.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

base::Status XdgOpener::open_url(std::string_view url) {
  // The program would read a leading "-" as an option.
  if (url.starts_with("-")) return base::fail(fmt::format("not a link: {}", url));
  return spawn(url);
}

base::Status XdgOpener::open_path(std::string_view path) {
  std::filesystem::path p(path);
  // An absolute path starts with "/", so it cannot be taken for an option, and it does not depend
  // on the working directory of either process.
  if (!p.is_absolute()) return base::fail(fmt::format("not an absolute path: {}", path));
  return spawn(p.string());
}

base::Status XdgOpener::reveal(std::string_view path) {
  std::filesystem::path p(path);
  if (!p.is_absolute()) return base::fail(fmt::format("not an absolute path: {}", path));
  std::error_code ec;
  // A folder is opened itself and anything else through its parent: /home/u/a.txt opens /home/u.
  // With `ec`, a missing path counts as not a folder and does not throw.
  const auto folder = std::filesystem::is_directory(p, ec) ? p : p.parent_path();
  return spawn(folder.string());
}

base::Status RecordingOpener::record(std::string kind, std::string_view target) {
  std::lock_guard lock(mutex_);
  // Recorded before the fault is looked at, so failed requests show up in calls() too.
  calls_.push_back({std::move(kind), std::string(target)});
  if (fault_) return base::fail(*fault_);
  return {};
}

base::Status RecordingOpener::open_url(std::string_view url) { return record("url", url); }
base::Status RecordingOpener::open_path(std::string_view path) { return record("path", path); }
base::Status RecordingOpener::reveal(std::string_view path) { return record("reveal", path); }

std::vector<RecordingOpener::Call> RecordingOpener::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void RecordingOpener::fail_with(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  fault_ = std::move(text);
}

FileRecordingOpener::FileRecordingOpener(std::string file) : file_(std::move(file)) {}

base::Status FileRecordingOpener::append(std::string_view kind, std::string_view target) {
  base::json::Json line = base::json::Json::object();
  line["kind"] = std::string(kind);
  line["target"] = std::string(target);
  const std::string text = base::json::write(line) + "\n";
  // Held over open and write, so lines from several threads do not mix. The file is reopened for
  // each request, and is created again if a test removed it.
  std::lock_guard lock(mutex_);
  base::UniqueFd fd(::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  if (!fd) return base::fail(fmt::format("failed to record {}: {}", target, base::errno_text(errno)));
  if (auto written = base::write_all(fd.get(), text); !written)
    return base::fail(fmt::format("failed to record {}: {}", target, base::errno_text(written.error())));
  return {};
}

base::Status FileRecordingOpener::open_url(std::string_view url) { return append("url", url); }
base::Status FileRecordingOpener::open_path(std::string_view path) { return append("path", path); }
base::Status FileRecordingOpener::reveal(std::string_view path) { return append("reveal", path); }

namespace {
std::mutex g_opener_mutex;
// Built on first use. Callers must hold g_opener_mutex while they use the reference.
std::shared_ptr<Opener>& opener_slot() {
  static std::shared_ptr<Opener> opener = std::make_shared<XdgOpener>();
  return opener;
}
}  // namespace

std::shared_ptr<Opener> opener() {
  std::lock_guard lock(g_opener_mutex);
  // Returns a copy of the pointer, so a caller's opener stays alive if set_opener replaces it
  // meanwhile.
  return opener_slot();
}

void set_opener(std::shared_ptr<Opener> opener) {
  std::lock_guard lock(g_opener_mutex);
  opener_slot() = std::move(opener);
}

}  // namespace pelnor::platform
