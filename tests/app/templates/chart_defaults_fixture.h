#pragma once
// Chart defaults against the fake account service: a model of its chart-defaults routes (the
// signed-in user, the list, the sync with versions, a 409 for a stale shared set and a 422 for a
// new set whose id it already holds), an application signed in against it with a main window
// whose events are kept, the Hub projects of the sharing model beside it, and the Hub's waits on a
// fake clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "account/hub_login.h"
#include "account/session.h"
#include "app/hub_runtime.h"
#include "base/fs.h"
#include "base/json.h"
#include "platform/shell/app.h"
#include "platform/shell/script.h"
#include "templates/chart_defaults.h"
#include "templates/chart_defaults_refs.h"
#include "templates/chart_templates_commands.h"
#include "templates/chart_templates_store.h"
#include "testing/eventually.h"
#include "testing/fake_account_service.h"
#include "testing/fake_account_session.h"
#include "testing/fake_hub_projects.h"
#include "testing/log_capture.h"
#include "testing/temp_home.h"

namespace pelnor::chart_defaults_test {

using base::json::Json;
using namespace pelnor::templates;
using testing::FakeAccountService;

// The account service's chart-defaults sets: GET /api/user, GET /api/chart-defaults and
// POST /api/chart-defaults/sync. A sync removes the deleted ids, then takes each set: a shared
// set sent with another version than the service's is refused with 409; a set sent with version
// 0 whose id the service already holds with a version is refused with 422 "Set Already Exists";
// any other is stored with the next version. Replies list every set in the service's order.
class FakeChartDefaults {
 public:
  explicit FakeChartDefaults(FakeAccountService& service) {
    service.add_handler([this](const FakeAccountService::Request& r) { return handle(r); });
  }
  void set_user(Json user) {
    std::lock_guard lock(mutex_);
    user_ = std::move(user);
  }
  void put(Json set) {
    std::lock_guard lock(mutex_);
    sets_.push_back(std::move(set));
  }
  Json sets() const {
    std::lock_guard lock(mutex_);
    return sets_;
  }
  std::vector<Json> sync_bodies() const {
    std::lock_guard lock(mutex_);
    return bodies_;
  }
  // Runs (on the service's thread) before a sync is answered, while the Hub waits for it.
  void on_sync(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
  }

 private:
  static FakeAccountService::Reply list_reply(const Json& sets) { return {200, Json{{"data", sets}}.dump()}; }

  std::optional<FakeAccountService::Reply> handle(const FakeAccountService::Request& r) {
    if (r.method == "GET" && r.path == "/api/user") {
      std::lock_guard lock(mutex_);
      return FakeAccountService::Reply(200, user_.dump());
    }
    if (r.method == "GET" && r.path == "/api/chart-defaults") {
      std::lock_guard lock(mutex_);
      return list_reply(sets_);
    }
    if (r.method != "POST" || r.path != "/api/chart-defaults/sync") return std::nullopt;
    std::function<void()> hook;
    {
      std::lock_guard lock(mutex_);
      bodies_.push_back(r.json.value_or(Json()));
      hook = std::exchange(hook_, nullptr);
    }
    if (hook) hook();
    std::lock_guard lock(mutex_);
    if (!r.json || !r.json->is_object()) return FakeAccountService::Reply(400, R"({"message":"bad body"})");
    Json next = sets_;
    for (const Json& id : (*r.json)["deleted_ids"])
      next.erase(std::remove_if(next.begin(), next.end(), [&](const Json& s) { return s["id"] == id; }), next.end());
    for (const Json& sent : (*r.json)["sets"]) {
      auto it = std::find_if(next.begin(), next.end(), [&](const Json& s) { return s["id"] == sent["id"]; });
      if (it == next.end()) {
        Json stored = sent;
        stored["version"] = 1;
        stored["shared"] = false;
        next.push_back(stored);
        continue;
      }
      if ((*it)["shared"] == true && sent["version"] != (*it)["version"])
        return FakeAccountService::Reply(409, R"({"message":"stale version"})");
      if (sent["version"] == 0 && (*it)["version"] != 0)
        return FakeAccountService::Reply(422, R"({"message":"Set Already Exists"})");
      for (const char* key : {"name", "style", "position"}) (*it)[key] = sent[key];
      if (sent.contains("thumbnail")) (*it)["thumbnail"] = sent["thumbnail"];
      (*it)["version"] = (*it)["version"].get<int64_t>() + 1;
    }
    sets_ = std::move(next);
    return list_reply(sets_);
  }

  mutable std::mutex mutex_;
  Json user_ = Json{{"id", 7}, {"email", "ada@example.com"}};
  Json sets_ = Json::array();
  std::vector<Json> bodies_;
  std::function<void()> hook_;
};

// A set record as the service lists it.
inline Json remote_set(std::string id, std::string name, int64_t position, int64_t version = 1, bool shared = false,
                       Json style = Json::object()) {
  return Json{{"id", std::move(id)}, {"name", std::move(name)}, {"position", position},
              {"version", version},  {"shared", shared},         {"style", std::move(style)}};
}

class ChartDefaultsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::sign_in_to(home_, fake_);
    make_app();
  }
  void TearDown() override {
    runtime_.stop();
    app_.reset();
  }
  void make_app() {
    app_.reset();
    auto built = platform::Builder()
                     .manage(std::make_shared<account::SessionState>())
                     .manage(std::make_shared<account::HubLoginState>())
                     .build(platform::AppContext{});
    ASSERT_TRUE(built.has_value()) << built.error();
    app_.emplace(std::move(*built));
    platform::WindowConfig main;
    main.label = "main";
    ASSERT_TRUE(app().create_window(main).has_value());
  }

  platform::AppHandle app() const { return app_->handle(); }
  platform::ShellScript script() const { return platform::ShellScript(app()); }

  std::filesystem::path store_path() const { return home_.app_data() / "chart-templates.json"; }
  std::filesystem::path stash_path(uint64_t user) const {
    return home_.app_data() / ("chart-templates-" + std::to_string(user) + ".json");
  }
  std::optional<std::string> read(const std::filesystem::path& path) const {
    auto bytes = base::read_file_if_exists(path, 64 << 20);
    return bytes ? *bytes : std::nullopt;
  }
  void write(const std::filesystem::path& path, std::string_view bytes) const {
    ASSERT_TRUE(base::write_file_atomic(path, bytes, {.create_parents = true}).has_value());
  }
  ChartTemplatesStore stored() const { return chart_templates_store_read(store_path()); }
  void put_store(ChartTemplatesStore store) const {
    std::filesystem::create_directories(home_.app_data());
    ASSERT_TRUE(chart_templates_store_write(store_path(), store).has_value());
  }
  // A set of this machine's store.
  static ChartTemplate set(std::string id, std::string name, Json style = Json::object()) {
    ChartTemplate t;
    t.id = std::move(id);
    t.name = std::move(name);
    t.style = std::move(style);
    return t;
  }

  std::size_t events(std::string_view name) const {
    std::size_t n = 0;
    for (const auto& e : script().event_log("main")) n += e.first == name;
    return n;
  }
  std::vector<Json> payloads(std::string_view name) const {
    std::vector<Json> out;
    for (const auto& e : script().event_log("main"))
      if (e.first == name) out.push_back(e.second);
    return out;
  }
  std::size_t requests(std::string_view method, std::string_view path) const {
    return testing::request_count(fake_, method, path);
  }

  testing::TempHome home_;
  FakeAccountService fake_;
  FakeChartDefaults service_{fake_};
  // The Hub projects with their sets answer beside the chart-defaults routes.
  testing::FakeHubProjects hub_{fake_};
  base::FakeClock clock_;
  app::HubRuntime runtime_{clock_};
  app::ScopedHubRuntime scoped_{runtime_};
  std::optional<platform::App> app_;
};

}  // namespace pelnor::chart_defaults_test
