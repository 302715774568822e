/*
 * Processes are listed from a /proc-style tree and asked to end with a signal, while a scripted
 * table plays the same part in tests. Listing is a chain of filters over the numeric folders:
 * owner, optional executable folder, then name. A process can vanish between any two of these
 * steps, so a failed lookup leaves out that entry and does not fail the list. The scripted table
 * keeps its state behind one mutex and ends lingering processes by the clock it was given.
 */
#include "platform/processes.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "base/fs.h"
#include "base/text.h"

namespace pelnor::platform {
namespace {

std::string last_component(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

class ProcTable final : public ProcessTable {
 public:
  ProcTable(std::string root, std::optional<std::filesystem::path> only_under)
      : root_(std::move(root)), only_under_(std::move(only_under)) {}

  base::Result<std::vector<ProcessEntry>> list() override {
    DIR* dir = ::opendir(root_.c_str());
    if (dir == nullptr) return base::fail("cannot list " + root_ + ": " + base::errno_text(errno));
    const uid_t me = ::getuid();
    std::vector<ProcessEntry> out;
    while (const dirent* e = ::readdir(dir)) {
      const std::string_view id = e->d_name;
      // Only all-digit names are processes; this skips entries such as "self" and "meminfo", and
      // keeps std::stol below from meeting anything but digits.
      if (id.empty() || !std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
      const std::string base = root_ + "/" + std::string(id);
      struct stat st {};
      if (::stat(base.c_str(), &st) != 0 || st.st_uid != me) continue;  // gone meanwhile, or another user's
      // Filtered before the name is looked up, and by the link alone: with a folder set, a process
      // whose link cannot be read is left out, although executable_name could still have named it
      // from its command line.
      if (only_under_ && !executable_under(base, *only_under_)) continue;
      auto name = executable_name(base);
      if (!name) continue;
      out.push_back(ProcessEntry{static_cast<pid_t>(std::stol(std::string(id))), std::move(*name)});
    }
    ::closedir(dir);
    return out;
  }

  base::Status terminate(pid_t pid) override {
    if (pid <= 0) return base::fail(base::errno_text(ESRCH));  // never a process group
    if (::kill(pid, SIGTERM) != 0) return base::fail(base::errno_text(errno));
    return {};
  }

 private:
  // Whether the executable of the process lies in `folder` or below it.
  static bool executable_under(const std::string& base, const std::filesystem::path& folder) {
    std::error_code ec;
    std::string target = std::filesystem::read_symlink(base + "/exe", ec).native();
    if (ec || target.empty()) return false;
    constexpr std::string_view deleted = " (deleted)";
    // Linux appends this marker once the file is unlinked or replaced, so a program updated while
    // running still counts as lying in its folder.
    if (target.ends_with(deleted)) target.resize(target.size() - deleted.size());
    return base::path_is_within(folder, target);
  }

  static std::optional<std::string> executable_name(const std::string& base) {
    char buf[4096];
    const ssize_t n = ::readlink((base + "/exe").c_str(), buf, sizeof buf);
    // readlink adds no NUL and cuts long targets silently. A full buffer may therefore hold a cut
    // path, and is passed over in favour of the command line.
    if (n > 0 && static_cast<size_t>(n) < sizeof buf) {
      std::string_view target(buf, static_cast<size_t>(n));
      constexpr std::string_view deleted = " (deleted)";
      if (target.ends_with(deleted)) target.remove_suffix(deleted.size());
      if (!target.empty()) return last_component(target);
    }
    // No readable link (another session's protected process): the first word of its command line.
    auto cmdline = base::read_file_bounded(base + "/cmdline", 64 * 1024);
    if (!cmdline || cmdline->empty()) return std::nullopt;  // kernel threads have none
    // Arguments in cmdline are separated by NULs, so c_str() stops after the first:
    // "/usr/bin/sleep", NUL, "60" gives "/usr/bin/sleep", and then "sleep".
    const std::string_view argv0(cmdline->c_str());
    if (argv0.empty()) return std::nullopt;
    return last_component(argv0);
  }

  std::string root_;
  std::optional<std::filesystem::path> only_under_;
};

}  // namespace

namespace {
// Drops one suffix in any letter case: "Chrome.EXE" gives "Chrome", and "a.exe.exe" gives "a.exe".
std::string_view without_exe(std::string_view name) {
  constexpr std::string_view exe = ".exe";
  if (name.size() >= exe.size() && base::ascii_lower(name.substr(name.size() - exe.size())) == exe)
    name.remove_suffix(exe.size());
  return name;
}
}  // namespace

bool process_name_matches(std::string_view name, std::string_view wanted) {
  return base::ascii_lower(without_exe(name)) == base::ascii_lower(without_exe(wanted));
}

bool process_running(ProcessTable& table, std::string_view wanted) {
  auto processes = table.list();
  if (!processes) return false;
  return std::any_of(processes->begin(), processes->end(),
                     [&](const ProcessEntry& p) { return process_name_matches(p.name, wanted); });
}

std::unique_ptr<ProcessTable> system_process_table(std::string proc_root, std::optional<std::filesystem::path> only_under) {
  if (only_under) {
    std::error_code ec;
    // The kernel's exe links have symlinks resolved, so the folder must be resolved as well to
    // compare equal. The weak form accepts a folder that does not exist yet; on an error the path
    // stays as given.
    std::filesystem::path canonical = std::filesystem::weakly_canonical(*only_under, ec);
    if (!ec) only_under = std::move(canonical);
  }
  return std::make_unique<ProcTable>(std::move(proc_root), std::move(only_under));
}

// ---- the scripted table ----

struct FakeProcessTable::State {
  struct Process {
    pid_t pid;
    std::string name;
    OnTerminate on_terminate;
    base::Duration linger;
    // Empty until a lingering process is first asked to end.
    std::optional<base::SteadyTime> gone_at;
  };
  mutable std::mutex mutex;
  std::vector<Process> processes;
  // Holds each request that found its process, repeated and refused ones included.
  std::vector<pid_t> terminated;
  // Counts up and is never reset, so a pid is not reused within one table.
  pid_t next_pid = 1000;
  bool unreadable = false;
  int list_count = 0;
};

FakeProcessTable::FakeProcessTable(base::Clock& clock) : state_(std::make_unique<State>()), clock_(clock) {}
FakeProcessTable::~FakeProcessTable() = default;

pid_t FakeProcessTable::start(std::string name, OnTerminate on_terminate, base::Duration linger) {
  std::lock_guard l(state_->mutex);
  const pid_t pid = state_->next_pid++;
  state_->processes.push_back(State::Process{pid, std::move(name), on_terminate, linger, std::nullopt});
  return pid;
}

void FakeProcessTable::exit(pid_t pid) {
  std::lock_guard l(state_->mutex);
  std::erase_if(state_->processes, [&](const State::Process& p) { return p.pid == pid; });
}

void FakeProcessTable::set_unreadable(bool unreadable) {
  std::lock_guard l(state_->mutex);
  state_->unreadable = unreadable;
}

std::vector<pid_t> FakeProcessTable::terminated() const {
  std::lock_guard l(state_->mutex);
  return state_->terminated;
}

int FakeProcessTable::list_count() const {
  std::lock_guard l(state_->mutex);
  return state_->list_count;
}

base::Result<std::vector<ProcessEntry>> FakeProcessTable::list() {
  const base::SteadyTime now = clock_.now();
  std::lock_guard l(state_->mutex);
  // Counted before the failure check, so unreadable attempts are included.
  ++state_->list_count;
  if (state_->unreadable) return base::fail("cannot list /proc: Permission denied");
  // Lingering processes leave the table here, when it is next listed at or after their time.
  std::erase_if(state_->processes, [&](const State::Process& p) { return p.gone_at && *p.gone_at <= now; });
  std::vector<ProcessEntry> out;
  for (const auto& p : state_->processes) out.push_back(ProcessEntry{p.pid, p.name});
  return out;
}

base::Status FakeProcessTable::terminate(pid_t pid) {
  const base::SteadyTime now = clock_.now();
  std::lock_guard l(state_->mutex);
  auto it = std::find_if(state_->processes.begin(), state_->processes.end(),
                         [&](const State::Process& p) { return p.pid == pid; });
  if (it == state_->processes.end()) return base::fail(base::errno_text(ESRCH));
  state_->terminated.push_back(pid);
  switch (it->on_terminate) {
    case OnTerminate::quit: state_->processes.erase(it); break;
    case OnTerminate::linger:
      // Only the first request sets the time. With a linger of 5 s, requests at 0 s and 3 s still
      // end the process at 5 s, not 8 s.
      if (!it->gone_at) it->gone_at = now + it->linger;
      break;
    case OnTerminate::ignore: break;
    case OnTerminate::refuse: return base::fail(base::errno_text(EPERM));
  }
  return {};
}

}  // namespace pelnor::platform
