// Chart defaults through the real executable against the fake account service: a page creates the
// first set, the file appears and the service receives it a second later; after a restart the
// page lists the adopted set; a garbage store file reads as an empty list and is kept aside by the
// next save.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hub_process.h"
#include "testing/eventually.h"
#include "testing/fake_account_service.h"
#include "testing/fake_account_session.h"
#include "testing/shell/fake_page.h"
#include "testing/temp_home.h"

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::HubRun;
using testing::eventually;
using base::json::Json;
using Steady = std::chrono::steady_clock;

// The service's chart-defaults routes: user 7, the list, and a sync that stores every sent set with
// version 1 and notes when it came.
class ChartDefaultsService {
 public:
  explicit ChartDefaultsService(testing::FakeAccountService& fake) {
    fake.add_handler([this](const testing::FakeAccountService::Request& r) -> std::optional<testing::FakeAccountService::Reply> {
      std::lock_guard lock(mutex_);
      if (r.method == "GET" && r.path == "/api/user") return testing::FakeAccountService::Reply(200, R"({"id":7})");
      if (r.method == "GET" && r.path == "/api/chart-defaults") return list();
      if (r.method != "POST" || r.path != "/api/chart-defaults/sync" || !r.json) return std::nullopt;
      posts_.emplace_back(Steady::now(), *r.json);
      for (Json set : (*r.json)["sets"]) {
        set["version"] = 1;
        sets_.push_back(set);
      }
      return list();
    });
  }
  std::vector<std::pair<Steady::time_point, Json>> posts() const {
    std::lock_guard lock(mutex_);
    return posts_;
  }

 private:
  testing::FakeAccountService::Reply list() const { return {200, Json{{"data", sets_}}.dump()}; }
  mutable std::mutex mutex_;
  Json sets_ = Json::array();
  std::vector<std::pair<Steady::time_point, Json>> posts_;
};

class ChartDefaultsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_.script("GET", "/api/document-templates", {.body = R"({"data":[]})"});
    fs::create_directories(home_.path() / "user");
  }
  e2e::Env env(bool signed_in = true) const {
    e2e::Env env = e2e::eval_env(home_.path());
    env.insert({{"HOME", (home_.path() / "user").string()}, {"HALVESTROM_URL", fake_.base_url()}});
    if (signed_in) env.insert({"HALVESTROM_SESSION_TOKEN", "fake-token-1"});
    return env;
  }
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
  fs::path store() const { return home_.path() / "app-data" / "chart-templates.json"; }

  testing::TempDir home_;
  testing::FakeAccountService fake_;
  ChartDefaultsService service_{fake_};
};

TEST_F(ChartDefaultsEndToEnd, FirstSetIsSyncedKeptAndAGarbageFileIsSetAside) {
  const fs::path err = home_.path() / "hub-err.txt";
  {
    HubRun hub(env(), err);
    ASSERT_TRUE(hub.started());
    auto page = attach(hub);
    ASSERT_TRUE(page);
    // The start-up sync has nothing to send: it asks for the (empty) list.
    ASSERT_TRUE(eventually([&] { return testing::request_count(fake_, "GET", "/api/chart-defaults") >= 1; }, 15s))
        << hub.stderr_text();
    const Json first = call(*page, "chart_templates_ensure_first", {{"style", {{"title.size", "20"}}}});
    const auto answered = Steady::now();
    ASSERT_EQ(first["templates"].size(), 1u);
    EXPECT_EQ(first["templates"][0]["name"], "Default 1");
    EXPECT_EQ(first["default_id"], first["templates"][0]["id"]);
    EXPECT_TRUE(fs::exists(store()));

    ASSERT_TRUE(eventually([&] { return service_.posts().size() == 1; }, 15s)) << hub.stderr_text();
    const auto [at, body] = service_.posts()[0];
    // Sent one second after the change (the wait is measured from the reply, which comes after it).
    EXPECT_GE(at - answered, 900ms);
    EXPECT_EQ(body["sets"][0]["name"], "Default 1");
    EXPECT_EQ(body["sets"][0]["style"], (Json{{"title.size", 20}}));
    EXPECT_EQ(body["sets"][0]["position"], 0);
    page.reset();
    EXPECT_EQ(hub.stop(), 0) << hub.stderr_text();
  }
  {
    HubRun hub(env(), err);
    auto page = attach(hub);
    ASSERT_TRUE(page);
    const Json listed = call(*page, "chart_templates_list");
    ASSERT_EQ(listed["templates"].size(), 1u);
    EXPECT_EQ(listed["templates"][0]["name"], "Default 1");
    EXPECT_EQ(listed["templates"][0]["version"], 1);
    page.reset();
    EXPECT_EQ(hub.stop(), 0) << hub.stderr_text();
  }
  // Signed out, so no sync touches the file: the page sees an empty list, and the save keeps the
  // garbage aside.
  testing::write_bytes(store(), "{garbage");
  HubRun hub(env(false), err);
  auto page = attach(hub);
  ASSERT_TRUE(page);
  const platform::Reply listed = page->call("chart_templates_list", Json::object());
  ASSERT_TRUE(listed.ok) << listed.json;
  EXPECT_EQ(listed.value(), (Json{{"default_id", ""}, {"templates", Json::array()}}));
  const Json saved = call(*page, "chart_templates_save", {{"name", "Brand"}, {"style", nullptr}});
  ASSERT_EQ(saved["templates"].size(), 1u);
  bool kept = false;
  for (const auto& entry : fs::directory_iterator(store().parent_path())) {
    if (entry.path().filename().string().starts_with("chart-templates.json.unreadable-")) {
      kept = true;
      EXPECT_EQ(testing::read_bytes(entry.path()), "{garbage");
    }
  }
  EXPECT_TRUE(kept);
  page.reset();
  EXPECT_EQ(hub.stop(), 0) << hub.stderr_text();
}

}  // namespace
}  // namespace pelnor
