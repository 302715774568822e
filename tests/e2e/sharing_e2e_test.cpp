// Team sharing through the real executable against the fake account service: a new project is
// given a Hub project and linked, follows a rename, survives a restart, and its removal deletes
// the Hub project of which the user is the only member.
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

#include "testing/fake_account_service.h"
#include "testing/fake_hub_projects.h"
#include "testing/fake_page.h"
#include "testing/temp_home.h"

extern char** environ;

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Json;

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return done();
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The Hub in evaluation mode with the given environment; killed if still running at the end.
class HubRun {
 public:
  HubRun(const std::map<std::string, std::string>& changes, const fs::path& err) : err_(err) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      std::string entry(*e);
      if (auto eq = entry.find('='); eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const char* name : {"HALVESTROM_MCP_MODE", "HALVESTROM_SILENT_BOOT", "HALVESTROM_SHELL_DRIVER",
                             "HALVESTROM_INSTANCE", "HALVESTROM_HUB_URL", "HALVESTROM_ENV", "HALVESTROM_HUB_ENV",
                             "HALVESTROM_SESSION_STORE", "HALVESTROM_SESSION_EMAIL"})
      env.erase(name);
    for (const auto& [k, v] : changes) env[k] = v;
    std::vector<std::string> env_text;
    for (const auto& [k, v] : env) env_text.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& s : env_text) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string binary = PELNOR_BINARY;
    std::vector<char*> argv{binary.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, err_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (posix_spawn(&pid_, PELNOR_BINARY, &fa, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
  }
  ~HubRun() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  // SIGTERM, then the exit code.
  std::optional<int> stop() {
    ::kill(pid_, SIGTERM);
    std::optional<int> code;
    eventually(
        [&] {
          int status = 0;
          if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
          code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
          return true;
        },
        10s);
    ended_ = code.has_value();
    return code;
  }
  std::string stderr_text() const { return read_file(err_); }

 private:
  fs::path err_;
  pid_t pid_ = -1;
  bool ended_ = false;
};

class SharingEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_.script("GET", "/api/document-templates", {.body = R"({"data":[]})"});
    fs::create_directories(home_.path() / "user");
  }
  std::map<std::string, std::string> env() const {
    return {{"HALVESTROM_EVAL", "1"},
            {"HALVESTROM_HOME", home_.path().string()},
            {"HOME", (home_.path() / "user").string()},
            {"HALVESTROM_URL", fake_.base_url()},
            {"HALVESTROM_SESSION_TOKEN", "fake-token-1"}};
  }
  // The control panel as a page that calls commands, once the Hub is up.
  std::unique_ptr<testing::RemotePage> attach(HubRun& hub) {
    std::unique_ptr<testing::RemotePage> page;
    eventually(
        [&] {
          auto p = testing::RemotePage::attach(home_.path() / "shell-driver.sock", {"popover-control-panel-*", ""});
          if (p && (*p)->wait_attached(200ms)) page = std::move(*p);
          return page != nullptr;
        },
        15s);
    EXPECT_TRUE(page) << hub.stderr_text();
    return page;
  }
  Json call(testing::RemotePage& page, const std::string& command, Json args = Json::object()) {
    const platform::Reply reply = page.call(command, std::move(args));
    EXPECT_TRUE(reply.ok) << command << ": " << reply.json;
    return reply.value();
  }

  testing::TempDir home_;
  testing::FakeAccountService fake_;
  testing::FakeHubProjects hub_{fake_};
};

TEST_F(SharingEndToEnd, ProjectIsLinkedRenamedKeptAndRemoved) {
  const fs::path err = home_.path() / "hub-err.txt";
  std::string local_id;
  std::string hub_id;
  {
    HubRun hub(env(), err);
    ASSERT_TRUE(hub.started());
    auto page = attach(hub);
    ASSERT_TRUE(page);
    local_id = call(*page, "add_workspace", {{"name", "Plan"}, {"create", true}})["id"];
    ASSERT_TRUE(eventually(
        [&] {
          const Json state = call(*page, "sharing_state");
          return state["projects"].size() == 1 && state["projects"][0]["workspace_id"] == local_id;
        },
        15s))
        << hub.stderr_text();
    ASSERT_EQ(hub_.projects().size(), 1u);
    hub_id = hub_.projects()[0].id;
    EXPECT_EQ(hub_.projects()[0].name, "Plan");

    call(*page, "rename_workspace", {{"workspaceId", local_id}, {"name", "Plan B"}});
    ASSERT_TRUE(eventually([&] { return hub_.find(hub_id) && hub_.find(hub_id)->name == "Plan B"; }, 15s));
    ASSERT_TRUE(eventually([&] { return call(*page, "sharing_state")["projects"][0]["name"] == "Plan B"; }, 15s));
    page.reset();
    EXPECT_EQ(hub.stop(), 0) << hub.stderr_text();
  }

  // Restarted: the project, its link and the sharing state were kept.
  HubRun hub(env(), err);
  auto page = attach(hub);
  ASSERT_TRUE(page);
  const Json listed = call(*page, "list_workspaces")["workspaces"];
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["name"], "Plan B");
  EXPECT_EQ(listed[0]["project_id"], hub_id);
  const Json state = call(*page, "sharing_state");
  ASSERT_EQ(state["projects"].size(), 1u);
  EXPECT_EQ(state["projects"][0]["workspace_id"], local_id);
  EXPECT_EQ(state["signed_in"], true);

  // Removed: the only member may delete the Hub project, so it goes.
  call(*page, "remove_workspace", {{"workspaceId", local_id}});
  ASSERT_TRUE(eventually([&] { return hub_.projects().empty(); }, 15s)) << hub.stderr_text();
  std::size_t deletes = 0;
  for (const auto& r : fake_.requests()) deletes += r.method == "DELETE" && r.path == "/api/projects/" + hub_id;
  EXPECT_EQ(deletes, 1u);
  EXPECT_TRUE(eventually([&] { return call(*page, "sharing_state")["projects"].empty(); }, 15s));
  EXPECT_TRUE(call(*page, "list_workspaces")["workspaces"].empty());
  page.reset();
  EXPECT_EQ(hub.stop(), 0) << hub.stderr_text();
}

}  // namespace
}  // namespace pelnor
