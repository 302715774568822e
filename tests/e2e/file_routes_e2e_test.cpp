// The file, deck and chart-template routes of the real executable, signed in against the fake
// account service: nothing open lists the empty sessions report, a stored chart template answers
// its style by a name in other letter case, a project added in the control panel is listed, and
// a Markdown file is refused by the preview.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "base/json.h"
#include "hub_process.h"
#include "templates/chart_templates_store.h"
#include "testing/fake_account_service.h"
#include "testing/shell/fake_page.h"
#include "testing/temp_home.h"

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using base::json::Json;

class FileRoutesE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_.script("GET", "/api/document-templates", {.body = R"({"data":[]})"});
    templates::ChartTemplatesStore store = templates::chart_templates_store_empty();
    templates::ChartTemplate brand;
    brand.id = "brand-1";
    brand.name = "Brand";
    brand.style = Json{{"title.size", 20}};
    store.templates.push_back(brand);
    fs::create_directories(home_.path() / "app-data");
    ASSERT_TRUE(templates::chart_templates_store_write(home_.path() / "app-data" / "chart-templates.json", store));
    auto api = e2e::start_hub(hub_, e2e::signed_in_env(home_.path(), fake_.base_url()), home_.path(),
                              logs_.path() / "hub.err", 20s);
    ASSERT_TRUE(api) << (hub_ ? hub_->stderr_text() : "");
    api_ = *api;
  }
  void TearDown() override {
    if (hub_) hub_->stop();
  }

  testing::TempDir home_, logs_;
  testing::FakeAccountService fake_;
  std::optional<e2e::HubRun> hub_;
  e2e::LocalApi api_;
};

TEST_F(FileRoutesE2e, SessionsTemplatesProjectsAndTheMarkdownRefusal) {
  const e2e::HttpAnswer sessions = api_.call("GET", "/mcp/file/sessions");
  EXPECT_EQ(sessions.status, 200) << hub_->stderr_text();
  // No page hosts the Hub's editor here: the assistant's tools take the native routes for local decks.
  EXPECT_EQ(sessions.body, R"({"active_presentation":null,"editor_page":false,"google_slides":{"open_in_chrome":[],"sessions":[]},"sessions":[]})");

  const e2e::HttpAnswer resolved = api_.call("POST", "/mcp/chart_templates/resolve", R"({"name":" BRAND "})");
  EXPECT_EQ(resolved.status, 200);
  EXPECT_EQ(resolved.body, R"({"ok":true,"style":{"title.size":20}})") << hub_->stderr_text();

  // A project added in the control panel is listed with its folder.
  const fs::path folder = home_.path() / "plans";
  fs::create_directories(folder);
  auto panel = e2e::attach_page(home_.path() / "shell-driver.sock", {"", "control-panel.html"}, 10s);
  ASSERT_TRUE(panel) << hub_->stderr_text();
  const platform::Reply added = panel->call("add_workspace", Json{{"name", "Plans"}, {"root", folder.string()}});
  ASSERT_TRUE(added.ok) << added.json;
  const e2e::HttpAnswer projects = api_.call("POST", "/mcp/file/projects", "{}");
  EXPECT_EQ(projects.status, 200);
  const Json listed = Json::parse(projects.body).at("projects");
  ASSERT_EQ(listed.size(), 1u) << projects.body;
  EXPECT_EQ(listed[0].at("name"), "Plans");
  EXPECT_EQ(listed[0].at("folder"), folder.string());
  EXPECT_EQ(listed[0].at("exists"), true);
  EXPECT_EQ(listed[0].at("open"), false);

  const e2e::HttpAnswer markdown = api_.call("POST", "/mcp/presentation_preview", R"({"file_path":"notes.md"})");
  EXPECT_EQ(markdown.status, 400);
  EXPECT_TRUE(markdown.body.starts_with("Hub's file tools don't work on Markdown files.")) << markdown.body;
}

}  // namespace
}  // namespace pelnor
