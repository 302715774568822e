/*
 * Starts programs through posix_spawn and owns each child until its exit status is collected.
 * spawn_process turns the options into file actions and attributes and hands back a ChildProcess;
 * try_wait and wait reap the child and keep its code in code_, which kill_now, detach and the
 * destructor test before they touch the pid. run_and_capture builds on these: it first reads the
 * child's output from a pipe, then polls for the exit, with one deadline over both stages.
 */
#include "platform/child_process.h"
#include "platform/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "base/fs.h"

extern char** environ;

namespace pelnor::platform {

int exit_code_of(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  // A child ended by SIGKILL (9) gives 137.
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return wait_status;
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !code_) detach();
}

base::Result<std::optional<int>> ChildProcess::try_wait() {
  if (code_) return code_;
  if (pid_ <= 0) return base::fail("no child");
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == 0) return std::optional<int>();
    if (r == pid_) {
      // The code is kept because a child can be reaped only once: a second waitpid on this pid
      // would fail.
      code_ = exit_code_of(status);
      return code_;
    }
    if (errno == EINTR) continue;
    return base::fail(base::errno_text(errno));
  }
}

int ChildProcess::wait() {
  if (code_) return *code_;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  code_ = exit_code_of(status);
  return *code_;
}

void ChildProcess::kill_now() {
  // Once the child is reaped the system may give its pid to another process, so a known code rules
  // out the signal.
  if (pid_ > 0 && !code_) ::kill(pid_, SIGKILL);
}

void ChildProcess::detach() {
  if (pid_ <= 0 || code_) return;
  const pid_t pid = pid_;
  // Clearing the pid first leaves the thread as the only one to wait for it; a later kill_now or
  // destructor does nothing.
  pid_ = -1;
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

std::vector<std::string> current_environment() {
  std::vector<std::string> out;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) out.emplace_back(*e);
  return out;
}

base::Result<ChildProcess> spawn_process(const SpawnOptions& options) {
  if (options.argv.empty()) return base::fail("no program");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Blocked and ignored signals survive an exec, so the child starts with an empty mask and the
  // default action for the signals listed below.
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (options.new_session) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&attr, flags);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  add_write_signals(defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigdefault(&attr, &defaults);

  const int fds[3] = {options.stdin_fd, options.stdout_fd, options.stderr_fd};
  for (int target = 0; target < 3; ++target) {
    if (fds[target] < 0) {
      // Without this action the child would inherit the caller's own stream.
      posix_spawn_file_actions_addopen(&actions, target, "/dev/null", target == 0 ? O_RDONLY : O_WRONLY, 0);
    } else if (fds[target] != target) {
      posix_spawn_file_actions_adddup2(&actions, fds[target], target);
    }
  }
  // Nothing else of ours reaches the child, inherited or not.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  std::vector<char*> argv;
  for (const auto& a : options.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  // An env that is set but empty gives the child no variables at all; only an unset one falls back
  // to environ.
  if (options.env) {
    for (const auto& e : *options.env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
  }
  pid_t pid = -1;
  const int err = ::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), options.env ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (err != 0) return base::fail(base::errno_text(err));
  return ChildProcess(pid);
}

base::Result<CapturedRun> run_and_capture(const std::vector<std::string>& argv, base::Clock& clock,
                                          base::Duration limit) {
  int pipe_fds[2];
  // Close-on-exec keeps a program started meanwhile by another thread from holding the write end;
  // the dup2 in the child clears the flag on its stdout.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return base::fail(base::errno_text(errno));
  base::UniqueFd read_end(pipe_fds[0]);
  base::UniqueFd write_end(pipe_fds[1]);
  SpawnOptions options;
  options.argv = argv;
  options.stdout_fd = write_end.get();
  // The bound counts from before the start, so nothing the program does comes before it.
  const base::SteadyTime deadline = clock.now() + limit;
  auto child = spawn_process(options);
  // The parent's copy must go before reading, or the pipe would never report its end.
  write_end.reset();
  if (!child) return base::fail(child.error());
  CapturedRun run;
  bool open = true;
  for (;;) {
    if (open) {
      pollfd p{read_end.get(), POLLIN, 0};
      // Waits in slices of 10 ms, so the deadline is checked even while the child is silent.
      const int ready = ::poll(&p, 1, 10);
      if (ready > 0) {
        char buf[4096];
        const ssize_t n = ::read(read_end.get(), buf, sizeof buf);
        if (n > 0) {
          run.out.append(buf, static_cast<std::size_t>(n));
          // Tested after the append, so the output can reach 1 MiB plus one 4096-byte read.
          if (run.out.size() > 1024 * 1024) open = false;
        } else if (n == 0 || errno != EINTR) {
          open = false;
        }
      }
    } else {
      auto done = child->try_wait();
      if (done && *done) {
        run.exit_code = **done;
        return run;
      }
      // Polling granularity only; the bound itself is on the clock.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (clock.now() >= deadline) {
      child->kill_now();
      child->wait();
      return CapturedRun{};
    }
  }
}

}  // namespace pelnor::platform
