#pragma once
// Starting programs with an argument vector (never a shell string): chosen standard streams and
// environment, an optional new session, a poll for the exit without waiting, and a run that
// captures standard output within a time bound on a base::Clock.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/result.h"

namespace pelnor::platform {

struct SpawnOptions {
  // argv[0] is the program's path; it is run as given, without a search of PATH.
  std::vector<std::string> argv;
  // "NAME=value" entries; nothing means the caller's environment.
  std::optional<std::vector<std::string>> env;
  // Detach from the caller's session and terminal (setsid).
  bool new_session = false;
  // The child's standard streams; -1 connects /dev/null. Every other descriptor of the caller
  // is closed in the child, so it holds no pipe of the caller's.
  int stdin_fd = -1;
  int stdout_fd = -1;
  int stderr_fd = -1;
};

// The exit code of a wait status: the code, or 128 + the signal's number.
int exit_code_of(int wait_status);

class ChildProcess {
 public:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
  ChildProcess& operator=(ChildProcess&&) = delete;
  // A child that is still owned is left running and reaped by a background thread.
  ~ChildProcess();

  pid_t pid() const { return pid_; }
  // The exit code once it ended; nothing while it runs; the error text when the question fails.
  base::Result<std::optional<int>> try_wait();
  // Blocks until it ends.
  int wait();
  void kill_now();
  // Gives the child up: a background thread reaps it when it ends.
  void detach();

 private:
  pid_t pid_;
  std::optional<int> code_;
};

base::Result<ChildProcess> spawn_process(const SpawnOptions& options);

struct CapturedRun {
  // Nothing when the program was killed for running past the limit.
  std::optional<int> exit_code;
  std::string out;
};

// Runs the program with stdin and stderr on /dev/null and captures its standard output. When
// it runs past `limit` on `clock`, it is killed, reaped, and its output is dropped.
base::Result<CapturedRun> run_and_capture(const std::vector<std::string>& argv, base::Clock& clock,
                                          base::Duration limit);

// The caller's environment as "NAME=value" entries.
std::vector<std::string> current_environment();

}  // namespace pelnor::platform
