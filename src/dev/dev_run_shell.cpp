#include "dev/dev_run_shell.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "base/fs.h"
#include "base/json.h"
#include "base/text.h"
#include "dev/dev_output_clip.h"
#include "platform/child_process.h"

extern char** environ;

namespace pelnor::dev {

namespace {

using base::json::Json;

constexpr int kPollSliceMs = 20;
constexpr std::size_t kClipHead = 8000;
constexpr std::size_t kClipTail = 16000;
constexpr std::size_t kClipLimit = 24000;

// What a command sees of the Hub's environment: everything but the signed-in session.
std::vector<std::string> command_environment() {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (entry.starts_with("HALVESTROM_SESSION_TOKEN=") || entry.starts_with("HALVESTROM_SESSION_EMAIL=")) continue;
    env.emplace_back(entry);
  }
  return env;
}

// Keeps the first and the last kShellKeepBytes of a stream and counts the scalar values
// between them, so a command that prints without end cannot exhaust the Hub's memory.
class OutputKeeper {
 public:
  void add(std::string_view bytes) {
    if (head_.size() < kShellKeepBytes) {
      const std::size_t take = std::min(bytes.size(), kShellKeepBytes - head_.size());
      head_.append(bytes.substr(0, take));
      bytes.remove_prefix(take);
    }
    tail_.append(bytes);
    if (tail_.size() > 2 * kShellKeepBytes) {
      const std::size_t drop = tail_.size() - kShellKeepBytes;
      for (std::size_t i = 0; i < drop; ++i) {
        // Lead bytes and ASCII start a scalar value; continuation bytes do not.
        if ((static_cast<unsigned char>(tail_[i]) & 0xC0) != 0x80) ++dropped_scalars_;
      }
      tail_.erase(0, drop);
      dropped_ = true;
    }
  }

  std::string text() const {
    if (!dropped_) return clip_long_text(base::utf8_lossy(head_ + tail_));
    const std::string head = base::utf8_lossy(head_);
    const std::string tail = base::utf8_lossy(tail_);
    const std::size_t tail_count = base::scalar_count(tail);
    const std::size_t total = base::scalar_count(head) + dropped_scalars_ + tail_count;
    const std::size_t skip = tail_count > kClipTail ? tail_count - kClipTail : 0;
    std::string out(base::take_scalars(head, kClipHead));
    out += "\n\u2026 " + std::to_string(total - kClipLimit) + " characters cut \u2026\n";
    out += std::string_view(tail).substr(base::scalar_byte_offset(tail, skip));
    return out;
  }

 private:
  std::string head_;
  std::string tail_;
  std::size_t dropped_scalars_ = 0;
  bool dropped_ = false;
};

std::uint64_t ms_between(base::SteadyTime from, base::SteadyTime to) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
  return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

// Kills the command's whole group and reaps the command itself.
void kill_group(pid_t pid) {
  ::killpg(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

std::int64_t run_shell_timeout_seconds(const Json* timeout_s) {
  if (timeout_s == nullptr) return kRunShellDefaultTimeout.count();
  if (timeout_s->is_number_unsigned()) {
    const auto v = timeout_s->get<std::uint64_t>();
    if (v == 0) return 1;
    return v > static_cast<std::uint64_t>(kRunShellMaxTimeout.count()) ? kRunShellMaxTimeout.count()
                                                                        : static_cast<std::int64_t>(v);
  }
  if (timeout_s->is_number_integer()) {
    const auto v = timeout_s->get<std::int64_t>();
    if (v >= 0) return v == 0 ? 1 : std::min<std::int64_t>(v, kRunShellMaxTimeout.count());
  }
  return kRunShellDefaultTimeout.count();
}

base::Result<ShellRun> run_shell_blocking(const std::string& command, const std::filesystem::path& folder,
                                          std::int64_t timeout_s, base::Clock& clock, ShellAbandoned abandoned) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return base::fail("Could not start the command: " + base::errno_text(errno));
  base::UniqueFd read_end(pipe_fds[0]);
  base::UniqueFd write_end(pipe_fds[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, write_end.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, write_end.get(), 2);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  const std::string cwd = folder.string();
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGQUIT, SIGHUP}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigdefault(&attr, &defaults);

  std::vector<std::string> args = {"/bin/sh", "-c", command};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = command_environment();
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const base::SteadyTime start = clock.now();
  pid_t pid = -1;
  const int err = ::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  write_end.reset();
  if (err != 0) return base::fail("Could not start the command: " + base::errno_text(err));

  const base::SteadyTime deadline = start + std::chrono::seconds(timeout_s);
  OutputKeeper output;
  bool open = true;
  std::optional<int> status;
  for (;;) {
    if (abandoned && abandoned->load()) {
      kill_group(pid);
      return base::fail("The command failed to run: the call was abandoned");
    }
    if (clock.now() >= deadline) {
      kill_group(pid);
      ShellRun run;
      run.duration_ms = ms_between(start, clock.now());
      run.timed_out = true;
      run.output = "Stopped after " + std::to_string(timeout_s) + " s.";
      return run;
    }
    if (open) {
      pollfd p{read_end.get(), POLLIN, 0};
      const int ready = ::poll(&p, 1, kPollSliceMs);
      if (ready < 0 && errno != EINTR) {
        const int e = errno;
        kill_group(pid);
        return base::fail("The command failed to run: " + base::errno_text(e));
      }
      if (ready > 0) {
        char buf[16384];
        const ssize_t n = ::read(read_end.get(), buf, sizeof buf);
        if (n > 0) {
          output.add(std::string_view(buf, static_cast<std::size_t>(n)));
        } else if (n == 0) {
          open = false;
        } else if (errno != EINTR && errno != EAGAIN) {
          const int e = errno;
          kill_group(pid);
          return base::fail("The command failed to run: " + base::errno_text(e));
        }
      }
    } else {
      ::usleep(1000);  // the output has ended; the exit follows at once
    }
    if (!status) {
      int raw = 0;
      const pid_t done = ::waitpid(pid, &raw, WNOHANG);
      if (done == pid) status = raw;
      if (done < 0 && errno != EINTR) {
        const int e = errno;
        ::killpg(pid, SIGKILL);
        return base::fail("The command failed to run: " + base::errno_text(e));
      }
    }
    if (status && !open) break;
  }
  ShellRun run;
  run.duration_ms = ms_between(start, clock.now());
  run.exit_code = platform::exit_code_of(*status);
  run.output = output.text();
  return run;
}

std::string shell_run_text(const ShellRun& run) {
  base::json::OrderedJson out = base::json::OrderedJson::object();
  out["duration_ms"] = run.duration_ms;
  out["exit_code"] = run.exit_code ? base::json::OrderedJson(*run.exit_code) : base::json::OrderedJson(nullptr);
  out["output"] = run.output;
  out["timed_out"] = run.timed_out;
  return base::json::write(out, base::json::Style::pretty);
}

}  // namespace pelnor::dev
