// Starting programs with an argument vector: exit codes, environment, captured output.
#include <gtest/gtest.h>

#include <csignal>

#include "base/clock.h"
#include "platform/child_process.h"

namespace pelnor::platform {
namespace {

// Both ways of starting a program are run against `/bin/sh`, and a missing program must fail at
// the start itself, not later as an exit code.
TEST(ChildProcess, ExitCodesEnvironmentAndCapture) {
  SpawnOptions options;
  options.argv = {"/bin/sh", "-c", "exit 3"};
  auto three = spawn_process(options);
  ASSERT_TRUE(three);
  EXPECT_EQ(three->wait(), 3);

  // The shell puts its own pid in place of `$$` and so dies by the signal; wait() reports that as
  // 128 plus the signal number, 128 + 15 = 143.
  options.argv = {"/bin/sh", "-c", "kill -TERM $$"};
  auto killed = spawn_process(options);
  ASSERT_TRUE(killed);
  EXPECT_EQ(killed->wait(), 128 + SIGTERM);

  auto run = run_and_capture({"/bin/sh", "-c", "printf '%s|%s' \"$0\" 'a b'"}, base::real_clock(), std::chrono::seconds(10));
  ASSERT_TRUE(run);
  EXPECT_EQ(run->exit_code, 0);
  EXPECT_EQ(run->out, "/bin/sh|a b");

  options.argv = {"/no/such/program"};
  EXPECT_FALSE(spawn_process(options));
  EXPECT_FALSE(run_and_capture({"/no/such/program"}, base::real_clock(), std::chrono::seconds(1)));
}

TEST(ChildProcess, ChosenEnvironmentAndPolling) {
  SpawnOptions options;
  // Exits 0 only if ONLY arrived and HOME did not, so `env` replaces the inherited environment.
  // The sleep keeps the child alive for the first poll.
  options.argv = {"/bin/sh", "-c", "[ \"$ONLY\" = yes ] && [ -z \"$HOME\" ] && sleep 0.2"};
  options.env = std::vector<std::string>{"ONLY=yes"};
  auto child = spawn_process(options);
  ASSERT_TRUE(child);
  auto first = child->try_wait();
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->has_value());
  EXPECT_EQ(child->wait(), 0);
  // The exit status stays readable after wait() has already collected the child.
  EXPECT_EQ(child->try_wait().value(), 0);
}

TEST(ChildProcess, RunPastItsLimitIsKilled) {
  const auto start = std::chrono::steady_clock::now();
  auto run = run_and_capture({"/bin/sleep", "30"}, base::real_clock(), std::chrono::milliseconds(200));
  ASSERT_TRUE(run);
  // A killed run is still a successful result, but one without an exit code.
  EXPECT_FALSE(run->exit_code);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
}  // namespace pelnor::platform
