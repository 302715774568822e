// run_shell against real processes: time-out readings, joined output, exit codes, the group
// killed at the time-out, the session left out of the environment, and the result text.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "base/async.h"
#include "base/clock.h"
#include "base/fs.h"
#include "base/json.h"
#include "dev/dev_run_shell.h"
#include "dev/dev_switch.h"
#include "dev/dev_tool_run.h"
#include "testing/temp_home.h"

namespace pelnor::dev {
namespace {

namespace fs = std::filesystem;
using base::json::Json;
using namespace std::chrono_literals;

class RunShell : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_);
    dev_tools_switch_set(true);
  }
  void TearDown() override {
    dev_tools_switch_set(false);
    runtime_.stop();
  }
  ShellRun run(const std::string& command, std::int64_t timeout_s = 20) {
    auto done = run_shell_blocking(command, root_, timeout_s, base::real_clock(), nullptr);
    EXPECT_TRUE(done.has_value()) << done.error();
    return done.value_or(ShellRun{});
  }
  base::Result<std::string> tool(Json args) {
    return runtime_.block_on(dev_tool_dispatch(runtime_, "run_shell", std::move(args), {root_}));
  }

  testing::TempHome home_;
  fs::path root_ = fs::canonical(home_.home()) / "proj";
  base::Runtime runtime_{base::Runtime::Options{.worker_threads = 1}};
};

TEST(RunShellTimeout, ArgumentReadings) {
  struct Case {
    std::string json;  // the timeout_s value, or "" for missing
    std::int64_t want;
  };
  const Case cases[] = {{"0", 1},    {"1", 1},     {"600", 600}, {"601", 600},  {"18446744073709551615", 600},
                        {"\"30\"", 120}, {"-5", 120}, {"2.5", 120}, {"null", 120}, {"", 120}};
  for (const Case& c : cases) {
    if (c.json.empty()) {
      EXPECT_EQ(run_shell_timeout_seconds(nullptr), c.want);
      continue;
    }
    const Json value = *base::json::parse(c.json);
    EXPECT_EQ(run_shell_timeout_seconds(&value), c.want) << c.json;
  }
}

TEST_F(RunShell, OutputExitCodesAndFolder) {
  ShellRun only_err = run("echo oops >&2");
  EXPECT_EQ(only_err.output, "oops\n");
  EXPECT_EQ(only_err.exit_code, 0);
  EXPECT_FALSE(only_err.timed_out);

  ShellRun mixed = run("echo out; echo err >&2; exit 3");
  EXPECT_EQ(mixed.output, "out\nerr\n");
  EXPECT_EQ(mixed.exit_code, 3);

  EXPECT_EQ(run("kill -9 $$").exit_code, 128 + SIGKILL);
  EXPECT_EQ(run("pwd").output, root_.string() + "\n");
  EXPECT_EQ(run("cat").output, "");  // standard input is empty
  EXPECT_EQ(run("printf 'a\\377b'").output, "a\uFFFDb");
  EXPECT_EQ(run("").exit_code, 0);
}

TEST_F(RunShell, SessionVariablesAreNotPassedOn) {
  home_.env().set("HALVESTROM_SESSION_TOKEN", "secret-token");
  home_.env().set("HALVESTROM_SESSION_EMAIL", "someone@example.com");
  home_.env().set("HALVESTROM_OTHER", "kept");
  EXPECT_EQ(run("echo \"[$HALVESTROM_SESSION_TOKEN][$HALVESTROM_SESSION_EMAIL][$HALVESTROM_OTHER]\"").output,
            "[][][kept]\n");
}

TEST_F(RunShell, TimeOutKillsTheWholeGroup) {
  const fs::path pid_file = root_ / "grandchild.pid";
  const auto started = std::chrono::steady_clock::now();
  ShellRun stopped = run("(sleep 30 & echo $! > grandchild.pid; wait) ; echo never", 1);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  EXPECT_TRUE(stopped.timed_out);
  EXPECT_EQ(stopped.exit_code, std::nullopt);
  EXPECT_EQ(stopped.output, "Stopped after 1 s.");
  EXPECT_GE(stopped.duration_ms, 1000u);

  const int grandchild = std::stoi(base::read_file(pid_file, 64).value_or("0"));
  ASSERT_GT(grandchild, 0);
  bool gone = false;
  for (int i = 0; i < 200 && !gone; ++i) {
    gone = ::kill(grandchild, 0) != 0 || fs::exists("/proc/" + std::to_string(grandchild)) == false;
    // A killed child waits for its new parent to reap it; a zombie counts as ended.
    if (!gone) {
      const std::string stat = base::read_file("/proc/" + std::to_string(grandchild) + "/stat", 4096).value_or("");
      gone = stat.find(") Z ") != std::string::npos;
    }
    if (!gone) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(gone) << "the background grandchild outlived the time-out";
}

TEST_F(RunShell, AnAbandonedCallEndsTheCommand) {
  auto abandoned = std::make_shared<std::atomic<bool>>(false);
  std::thread caller_gone([abandoned] {
    std::this_thread::sleep_for(200ms);
    abandoned->store(true);
  });
  const auto started = std::chrono::steady_clock::now();
  const auto run = run_shell_blocking("sleep 30", root_, 60, base::real_clock(), abandoned);
  caller_gone.join();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  ASSERT_FALSE(run.has_value());
  EXPECT_EQ(run.error(), "The command failed to run: the call was abandoned");
}

TEST_F(RunShell, LongOutputKeepsItsStartAndEnd) {
  EXPECT_EQ(run("head -c 24000 /dev/zero | tr '\\0' x").output, std::string(24000, 'x'));
  const std::string cut = run("printf a; head -c 24000 /dev/zero | tr '\\0' x").output;
  EXPECT_EQ(cut, "a" + std::string(7999, 'x') + "\n\u2026 1 characters cut \u2026\n" + std::string(16000, 'x'));
  // Output past what is kept in memory is counted, not stored.
  const std::string big = run("printf S; head -c 5000000 /dev/zero | tr '\\0' y; printf E").output;
  EXPECT_EQ(big, "S" + std::string(7999, 'y') + "\n\u2026 " + std::to_string(5000002 - 24000) + " characters cut \u2026\n" +
                     std::string(15999, 'y') + "E");
}

TEST_F(RunShell, ToolChecksItsArgumentsAndWritesTheResultInOrder) {
  EXPECT_EQ(tool(Json{{"cwd", root_.string()}}).error(), "command is required.");
  EXPECT_EQ(tool(Json{{"command", nullptr}, {"cwd", root_.string()}}).error(), "command is required.");
  EXPECT_EQ(tool(Json{{"command", "true"}}).error(), "cwd is required.");
  EXPECT_EQ(tool(Json{{"command", "true"}, {"cwd", "proj"}}).error(), "proj: give an absolute path inside a Hub workspace.");
  EXPECT_EQ(tool(Json{{"command", "true"}, {"cwd", (root_ / "sub" / ".." / "x").string()}}).error(),
            (root_ / "sub" / ".." / "x").string() + R"(: ".." is not allowed; give the path itself.)");
  EXPECT_EQ(tool(Json{{"command", "true"}, {"cwd", (root_ / "a" / "b").string()}}).error(),
            (root_ / "a" / "b").string() + " is not a folder.");

  const auto text = tool(Json{{"command", "echo hi; exit 3"}, {"cwd", root_.string()}, {"timeout_s", "30"}});
  ASSERT_TRUE(text.has_value()) << text.error();
  const std::size_t ms_end = text->find(",\n");
  ASSERT_NE(ms_end, std::string::npos);
  EXPECT_TRUE(text->starts_with("{\n  \"duration_ms\": ")) << *text;
  EXPECT_EQ(text->substr(ms_end), ",\n  \"exit_code\": 3,\n  \"output\": \"hi\\n\",\n  \"timed_out\": false\n}");

  const auto stopped = tool(Json{{"command", "sleep 5"}, {"cwd", root_.string()}, {"timeout_s", 0}});
  ASSERT_TRUE(stopped.has_value());
  EXPECT_NE(stopped->find("\"exit_code\": null,\n  \"output\": \"Stopped after 1 s.\",\n  \"timed_out\": true"),
            std::string::npos)
      << *stopped;

  dev_tools_switch_set(false);
  EXPECT_EQ(tool(Json::object()).error(), "The dev toolset is off. Launch Hub with HALVESTROM_DEV_TOOLS=1.");
}

}  // namespace
}  // namespace pelnor::dev
