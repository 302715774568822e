// The real executable driven like a user: tray clicks become hub commands for the control panel,
// a new chart is marked unsaved by its page, and quitting asks the page to save before the Hub ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/fake_page.h"
#include "testing/temp_home.h"

extern char** environ;

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Json;

std::string slurp(const fs::path& p) {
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

// The Hub in evaluation mode in `home`, its output in `logs`; killed if the test leaves it running.
class EvalHub {
 public:
  EvalHub(const fs::path& home, const fs::path& logs) : err_(logs / "hub-stderr.txt") {
    std::vector<std::string> env_text;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry(*e);
      const std::string key = entry.substr(0, entry.find('='));
      if (key.starts_with("HALVESTROM_")) continue;  // nothing of the caller's steers this Hub
      env_text.push_back(entry);
    }
    env_text.push_back("HALVESTROM_EVAL=1");
    env_text.push_back("HALVESTROM_HOME=" + home.string());
    std::vector<char*> envp;
    for (auto& s : env_text) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string binary = PELNOR_BINARY;
    char* argv[] = {binary.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, PELNOR_BINARY, &fa, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
  }
  ~EvalHub() {
    if (pid_ > 0 && !code_) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  std::optional<int> wait(std::chrono::milliseconds timeout) {
    eventually(
        [&] {
          int status = 0;
          if (code_ || ::waitpid(pid_, &status, WNOHANG) != pid_) return code_.has_value();
          code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
          return true;
        },
        timeout);
    return code_;
  }
  std::string stderr_text() const { return slurp(err_); }

 private:
  fs::path err_;
  pid_t pid_ = -1;
  std::optional<int> code_;
};

TEST(HubMenusProcess, TrayCommandsReachThePanelAndQuitSavesTheUnsavedChart) {
  testing::TempDir home, logs;
  EvalHub hub(home.path(), logs.path());
  ASSERT_TRUE(hub.started());
  const fs::path port_file = home.path() / "mcp-port";
  ASSERT_TRUE(eventually([&] { return slurp(port_file).ends_with("\n"); }, 15s)) << hub.stderr_text();
  const fs::path socket = home.path() / "shell-driver.sock";

  auto panel = testing::RemotePage::attach(socket, {"", "control-panel.html"});
  ASSERT_TRUE(panel.has_value()) << panel.error();
  ASSERT_TRUE((*panel)->wait_attached(10s)) << hub.stderr_text();
  auto charts = testing::RemotePage::attach(socket, {"chart-*", ""});
  ASSERT_TRUE(charts.has_value()) << charts.error();
  // The chart page saves when asked before the quit.
  (*charts)->react({"halvestrom:request-save-before-close", "report_close_save_result",
                    [](const Json&) { return Json{{"saved", true}}; }});

  auto driver = [&](Json request) {
    auto answer = (*panel)->request(std::move(request));
    EXPECT_TRUE(answer.has_value()) << (answer ? "" : answer.error());
  };
  driver(Json{{"op", "menu_click"}, {"id", "tray_new_chat"}});
  driver(Json{{"op", "menu_click"}, {"id", "tray_new_chat"}});
  const platform::Reply taken = (*panel)->call("take_hub_command");
  ASSERT_TRUE(taken.ok) << taken.json;
  EXPECT_EQ(taken.json, R"({"id":2,"action":"new-chat","theme":null})");  // keys in their declared order

  driver(Json{{"op", "menu_click"}, {"id", "new_chart"}});
  ASSERT_TRUE((*charts)->wait_attached(10s)) << hub.stderr_text();
  const platform::Reply marked = (*charts)->call("patch_window_state", Json{{"filePath", nullptr}, {"isDirty", true}});
  ASSERT_TRUE(marked.ok) << marked.json;
  EXPECT_EQ((*charts)->call("hub_unsaved_chart_count").value(), 1);

  driver(Json{{"op", "dialog_answer"}, {"kind", "message"}, {"answer", "yes"}});
  driver(Json{{"op", "menu_click"}, {"id", "quit_app"}});
  EXPECT_EQ(hub.wait(20s), 0) << hub.stderr_text();
  EXPECT_TRUE((*charts)->wait_for_event("halvestrom:request-save-before-close", 1s).has_value());
  EXPECT_FALSE(fs::exists(port_file));
}

}  // namespace
}  // namespace pelnor
