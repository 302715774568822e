// Team sharing through the real executable against the fake account service: a new project is
// given a Hub project and linked, follows a rename, survives a restart, and its removal deletes
// the Hub project of which the user is the only member.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "hub_process.h"
#include "testing/eventually.h"
#include "testing/fake_account_service.h"
#include "testing/fake_account_session.h"
#include "testing/fake_hub_projects.h"
#include "testing/shell/fake_page.h"
#include "testing/temp_home.h"

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::HubRun;
using testing::eventually;
using base::json::Json;

class SharingEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_.script("GET", "/api/document-templates", {.body = R"({"data":[]})"});
    fs::create_directories(home_.path() / "user");
  }
  e2e::Env env() const {
    e2e::Env env = e2e::eval_env(home_.path());
    env.insert({{"HOME", (home_.path() / "user").string()},
                {"HALVESTROM_URL", fake_.base_url()},
                {"HALVESTROM_SESSION_TOKEN", "fake-token-1"}});
    return env;
  }
  // The control panel as a page that calls commands, once the Hub is up.
  std::unique_ptr<testing::RemotePage> attach(HubRun& hub) {
    auto page = e2e::attach_page(home_.path() / "shell-driver.sock", {"popover-control-panel-*", ""}, 15s);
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
  EXPECT_EQ(testing::request_count(fake_, "DELETE", "/api/projects/" + hub_id), 1u);
  EXPECT_TRUE(eventually([&] { return call(*page, "sharing_state")["projects"].empty(); }, 15s));
  EXPECT_TRUE(call(*page, "list_workspaces")["workspaces"].empty());
  page.reset();
  EXPECT_EQ(hub.stop(), 0) << hub.stderr_text();
}

}  // namespace
}  // namespace pelnor
