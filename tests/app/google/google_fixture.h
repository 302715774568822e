#pragma once
// A signed-in application against one loopback fake that plays both the account service and
// Google, a fake clock that moves on its own through the Hub's waits, and a log of the events
// that reach the windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "account/hub_login.h"
#include "account/session.h"
#include "app/hub_runtime.h"
#include "base/json.h"
#include "base/test/fake_clock.h"
#include "google/google_call.h"
#include "google/google_tokens.h"
#include "platform/opener.h"
#include "platform/shell/app.h"
#include "platform/shell/script.h"
#include "projects/workspaces.h"
#include "testing/fake_account_service.h"
#include "testing/fake_account_session.h"
#include "testing/fake_google.h"
#include "testing/temp_home.h"

namespace pelnor::google_test {

using base::json::Json;
using namespace std::chrono_literals;

struct SeenEvent {
  std::string name;
  Json payload;
};

class GoogleEventLog : public platform::PageObserver {
 public:
  void on_event(const std::string&, const std::string& event, const Json& payload) override {
    std::lock_guard lock(mutex_);
    events_.push_back({event, payload});
  }
  void on_eval(const std::string&, const std::string&) override {}
  std::vector<SeenEvent> named(std::string_view name) const {
    std::lock_guard lock(mutex_);
    std::vector<SeenEvent> out;
    for (const auto& e : events_)
      if (e.name == name) out.push_back(e);
    return out;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<SeenEvent> events_;
};

// Signs `home` in to `fake`, which also answers for Google, with no Google access kept from before.
inline void sign_in_with_google(testing::TempHome& home, const testing::FakeAccountService& fake) {
  testing::sign_in_to(home, fake);
  home.env().set("HALVESTROM_TEST_GOOGLE_URL", fake.base_url());
  google::google_access_state_reset();
}

// A project named "Project" with its own folder under `home`/projects, added to the workspace
// store (which then counts as loaded); its id.
inline std::string add_project(const std::filesystem::path& home) {
  auto guard = projects::workspace_store().lock().value();
  guard->loaded = true;
  std::string id = projects::workspace_new_id(&guard->index);
  const auto folder = home / "projects" / id;
  std::filesystem::create_directories(folder);
  guard->index.workspaces.push_back({id, "Project", folder.string(), 0, {}, std::nullopt});
  return id;
}
// Takes project `id` out of the workspace store again; nothing for an empty id.
inline void remove_project(const std::string& id) {
  if (id.empty()) return;
  auto guard = projects::workspace_store().lock().value();
  std::erase_if(guard->index.workspaces, [&](const projects::Workspace& w) { return w.id == id; });
}

class GoogleFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    sign_in_with_google(home_, fake_);
    clock_.set_auto_advance(true, 1ms);
    opener_ = std::make_shared<platform::RecordingOpener>();
    platform::set_opener(opener_);
    google::set_control_panel_raise([this](const platform::AppHandle&) {
      std::lock_guard lock(raise_mutex_);
      ++raises_;
    });
    auto built = platform::Builder()
                     .manage(std::make_shared<account::SessionState>())
                     .manage(std::make_shared<account::HubLoginState>())
                     .build(platform::AppContext{});
    ASSERT_TRUE(built.has_value()) << built.error();
    app_.emplace(std::move(*built));
    platform::WindowConfig main;
    main.label = "main";
    ASSERT_TRUE(app().create_window(main).has_value());
    events_ = std::make_shared<GoogleEventLog>();
    platform::ShellScript(app()).observe("*", events_);
  }
  void TearDown() override {
    google::set_control_panel_raise(nullptr);
    runtime_.stop();
    app_.reset();
    platform::set_opener(nullptr);
    google::google_access_state_reset();
  }

  platform::AppHandle app() const { return app_->handle(); }
  google::GoogleCall plain() const { return {app(), google::GoogleCallMode::plain}; }
  google::GoogleCall scoped() const { return {app(), google::GoogleCallMode::scoped}; }
  google::GoogleCall muted() const { return {app(), google::GoogleCallMode::muted}; }
  int raises() {
    std::lock_guard lock(raise_mutex_);
    return raises_;
  }
  // The token requests the fake received, as their JSON bodies.
  std::vector<Json> token_requests() const {
    std::vector<Json> out;
    for (const auto& r : fake_.requests())
      if (r.path == "/api/google/access-token") out.push_back(r.json.value_or(Json(nullptr)));
    return out;
  }
  std::vector<testing::FakeAccountService::Request> requests_to(std::string_view path) const {
    std::vector<testing::FakeAccountService::Request> out;
    for (const auto& r : fake_.requests())
      if (r.path == path) out.push_back(r);
    return out;
  }
  std::string base() const { return fake_.base_url(); }

  testing::TempHome home_;  // evaluation mode
  testing::FakeAccountService fake_;
  testing::FakeGoogle google_{fake_};
  base::FakeClock clock_;
  app::HubRuntime runtime_{clock_};
  app::ScopedHubRuntime scoped_{runtime_};
  std::shared_ptr<platform::RecordingOpener> opener_;
  std::shared_ptr<GoogleEventLog> events_;
  std::optional<platform::App> app_;
  std::mutex raise_mutex_;
  int raises_ = 0;
};

}  // namespace pelnor::google_test
