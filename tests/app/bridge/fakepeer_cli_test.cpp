#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bridge_socket_fixture.h"
#include "testing/files.h"
#include "testing/temp_home.h"

extern char** environ;

namespace pelnor::bridge {
namespace {

// Runs the CLI with its output on a pipe; reads lines until one holds `needle` or time is up.
struct CliRun {
  pid_t pid = -1;
  int out = -1;
  std::string seen;

  bool start(std::vector<std::string> args) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    out = fds[0];
    return rc == 0;
  }
  bool read_until(std::string_view needle, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (seen.find(needle) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{out, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(out, buf, sizeof buf);
      if (n <= 0) return false;
      seen.append(buf, static_cast<size_t>(n));
    }
    return true;
  }
  ~CliRun() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (out >= 0) close(out);
  }
};

TEST_F(BridgeSocketTest, FakePeerCliSaysHelloAndPrintsWhatItReceives) {
  pelnor::testing::TempDir dir;
  const auto token_file = dir.path() / "browser-bridge-token";
  pelnor::testing::write_bytes(token_file, token_ + "\n");
  for (const char* kind : {"ext", "addin"}) {
    SCOPED_TRACE(kind);
    CliRun run;
    ASSERT_TRUE(run.start({PELNOR_FAKEPEER, kind, "--port", std::to_string(acceptor_->port()), "--token-file",
                           token_file.string()}));
    ASSERT_TRUE(run.read_until("\"type\":\"hello_ok\"", std::chrono::seconds(10))) << run.seen;
    if (std::string_view(kind) == "ext") {
      ASSERT_TRUE(run.read_until("\"type\":\"reconcile_ack\"", std::chrono::seconds(10))) << run.seen;
      ASSERT_TRUE(pelnor::testing::eventually([&] { return !state_->bridge_syncing.load(); }));
    }
  }
}

}  // namespace
}  // namespace pelnor::bridge
