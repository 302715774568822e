// The real executable: modes, exit codes, the port file, the control panel, the hand-over of a
// second launch and the end on SIGTERM.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/driver.h"
#include "testing/temp_home.h"

extern char** environ;

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Json;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return done();
}

// One run of the executable with a chosen environment; stdout and stderr go to files.
class Process {
 public:
  Process(std::vector<std::string> args, const std::map<std::string, std::optional<std::string>>& env_changes,
          const fs::path& logs, bool stdin_null = false)
      : out_(logs / ("out-" + std::to_string(counter_) + ".txt")),
        err_(logs / ("err-" + std::to_string(counter_) + ".txt")) {
    ++counter_;
    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      std::string entry(*e);
      auto eq = entry.find('=');
      if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [k, v] : env_changes) {
      if (v) env[k] = *v;
      else env.erase(k);
    }
    std::vector<std::string> env_text;
    for (const auto& [k, v] : env) env_text.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& s : env_text) envp.push_back(s.data());
    envp.push_back(nullptr);
    args.insert(args.begin(), PELNOR_BINARY);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    (void)stdin_null;
    if (posix_spawn(&pid_, PELNOR_BINARY, &fa, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
  }
  ~Process() {
    if (pid_ > 0 && !code_) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }

  // The exit code once the process ended within `timeout`.
  std::optional<int> wait(std::chrono::milliseconds timeout) {
    if (code_) return code_;
    eventually([&] { return poll(); }, timeout);
    return code_;
  }
  bool running() { return !poll(); }
  void signal(int sig) const { ::kill(pid_, sig); }
  std::string stderr_text() const { return read_file(err_); }
  bool started() const { return pid_ > 0; }

 private:
  bool poll() {
    if (code_) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
  }

  static inline int counter_ = 0;
  fs::path out_, err_;
  pid_t pid_ = -1;
  std::optional<int> code_;
};

using Env = std::map<std::string, std::optional<std::string>>;

class HubProcess : public ::testing::Test {
 protected:
  // Evaluation mode in a fresh home; nothing of the caller's environment steers the Hub.
  Env eval_env() const {
    return {{"HALVESTROM_EVAL", "1"},        {"HALVESTROM_HOME", home_.path().string()},
            {"HALVESTROM_MCP_MODE", std::nullopt}, {"HALVESTROM_SILENT_BOOT", std::nullopt},
            {"HALVESTROM_SHELL_DRIVER", std::nullopt}, {"HALVESTROM_INSTANCE", std::nullopt}};
  }
  fs::path port_file() const { return home_.path() / "mcp-port"; }
  bool port_file_written() const { return read_file(port_file()).ends_with("\n"); }

  std::unique_ptr<platform::ShellDriverClient> driver(const fs::path& socket) const {
    std::unique_ptr<platform::ShellDriverClient> client;
    eventually(
        [&] {
          auto c = platform::ShellDriverClient::connect(socket);
          if (c) client = std::move(*c);
          return client != nullptr;
        },
        5s);
    return client;
  }
  static Json windows(platform::ShellDriverClient& d) {
    auto w = d.request(Json{{"op", "windows"}});
    return w ? *w : Json::array();
  }

  testing::TempDir home_;
  testing::TempDir logs_;
};

TEST_F(HubProcess, SilentEvaluationHubKeepsItsPortFileAndEndsOnSigterm) {
  Process hub({"--silent-boot"}, eval_env(), logs_.path());
  ASSERT_TRUE(hub.started());
  ASSERT_TRUE(eventually([&] { return port_file_written(); }, 10s)) << hub.stderr_text();
  const std::string ours = read_file(port_file());
  auto d = driver(home_.path() / "shell-driver.sock");
  ASSERT_TRUE(d) << hub.stderr_text();
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(windows(*d).empty());

  fs::remove(port_file());
  EXPECT_TRUE(eventually([&] { return read_file(port_file()) == ours; }, 7s)) << "deleted port file not rewritten";
  std::ofstream(port_file(), std::ios::trunc) << "1\n";
  EXPECT_TRUE(eventually([&] { return read_file(port_file()) == ours; }, 7s)) << "foreign port file not rewritten";

  hub.signal(SIGTERM);
  EXPECT_EQ(hub.wait(10s), 0) << hub.stderr_text();
  EXPECT_FALSE(fs::exists(port_file()));
}

TEST_F(HubProcess, NormalStartShowsTheControlPanelAndOutlivesItsWindows) {
  Process hub({}, eval_env(), logs_.path());
  ASSERT_TRUE(eventually([&] { return port_file_written(); }, 10s)) << hub.stderr_text();
  auto d = driver(home_.path() / "shell-driver.sock");
  ASSERT_TRUE(d);
  Json panel;
  ASSERT_TRUE(eventually(
      [&] {
        for (const Json& w : windows(*d)) {
          if (w["label"].get<std::string>().starts_with("popover-control-panel-")) panel = w;
        }
        return !panel.is_null();
      },
      5s));
  EXPECT_EQ(panel["page"], "control-panel.html");
  EXPECT_EQ(panel["status"], 200);
  EXPECT_EQ(panel["visible"], true);
  EXPECT_FALSE(windows(*d).empty());

  for (const Json& w : windows(*d)) ASSERT_TRUE(d->request(Json{{"op", "close"}, {"label", w["label"]}}));
  // Closing the control panel, a persistent popover, only hides it.
  EXPECT_TRUE(eventually(
      [&] {
        for (const Json& w : windows(*d)) {
          if (w["visible"] == true) return false;
        }
        return true;
      },
      5s));
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(hub.running()) << "closing every window must not end the Hub";

  // A port file that names another port stays when the Hub ends.
  std::ofstream(port_file(), std::ios::trunc) << "1\n";
  hub.signal(SIGTERM);
  EXPECT_EQ(hub.wait(10s), 0);
  EXPECT_EQ(read_file(port_file()), "1\n");
}

TEST_F(HubProcess, StatusReportAndAdapterNeverStartTheHub) {
  Process status({"--status"}, eval_env(), logs_.path());
  EXPECT_EQ(status.wait(10s), 1);
  Process adapter({"--mcp"}, eval_env(), logs_.path());
  EXPECT_EQ(adapter.wait(10s), 0) << adapter.stderr_text();
  Env env = eval_env();
  env["HALVESTROM_MCP_MODE"] = "YES";
  Process adapter_by_env({}, env, logs_.path());
  EXPECT_EQ(adapter_by_env.wait(10s), 0);
  EXPECT_FALSE(fs::exists(port_file()));
}

TEST_F(HubProcess, NoHomeFolderIsFatal) {
  Env env = eval_env();
  env["HALVESTROM_EVAL"] = std::nullopt;
  env["HOME"] = std::nullopt;
  env["USERPROFILE"] = std::nullopt;
  env["XDG_DATA_HOME"] = (home_.path() / "data").string();
  env["XDG_RUNTIME_DIR"] = (home_.path() / "run").string();
  fs::create_directories(home_.path() / "run");
  fs::permissions(home_.path() / "run", fs::perms::owner_all);
  Process hub({"--silent-boot"}, env, logs_.path());
  EXPECT_EQ(hub.wait(10s), 101);
  EXPECT_NE(hub.stderr_text().find("neither HOME nor USERPROFILE is set"), std::string::npos) << hub.stderr_text();
}

TEST_F(HubProcess, SecondLaunchHandsOverOutsideEvaluationMode) {
  const fs::path user = home_.path() / "user";
  fs::create_directories(user);
  fs::create_directories(home_.path() / "run");
  fs::permissions(home_.path() / "run", fs::perms::owner_all);
  const fs::path socket = home_.path() / "driver.sock";
  Env env = eval_env();
  env["HALVESTROM_EVAL"] = std::nullopt;
  env["HALVESTROM_HOME"] = std::nullopt;
  env["HOME"] = user.string();
  env["XDG_DATA_HOME"] = (home_.path() / "data").string();
  env["XDG_RUNTIME_DIR"] = (home_.path() / "run").string();
  const fs::path port = user / ".pelnor" / "mcp-port";

  Env first_env = env;
  first_env["HALVESTROM_SHELL_DRIVER"] = socket.string();
  Process first({"--silent-boot"}, first_env, logs_.path());
  ASSERT_TRUE(eventually([&] { return read_file(port).ends_with("\n"); }, 10s)) << first.stderr_text();
  auto d = driver(socket);
  ASSERT_TRUE(d);

  // A silent second launch refreshes the port file at once and shows nothing.
  fs::remove(port);
  Process silent({"--silent-boot"}, env, logs_.path());
  EXPECT_EQ(silent.wait(10s), 0) << silent.stderr_text();
  EXPECT_TRUE(fs::exists(port));
  EXPECT_TRUE(windows(*d).empty());

  Process second({}, env, logs_.path());
  EXPECT_EQ(second.wait(10s), 0) << second.stderr_text();
  EXPECT_TRUE(eventually(
      [&] {
        for (const Json& w : windows(*d)) {
          if (w["label"].get<std::string>().starts_with("popover-control-panel-") && w["visible"] == true) return true;
        }
        return false;
      },
      5s));
  EXPECT_TRUE(first.running());
  first.signal(SIGTERM);
  EXPECT_EQ(first.wait(10s), 0);
}

}  // namespace
}  // namespace pelnor
