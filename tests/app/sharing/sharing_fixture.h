#pragma once
// An application signed in (through the evaluation session) against the fake account service
// with its Hub projects, a template store over a temporary folder, a main window whose events are
// recorded, the process-wide project store emptied, and the Hub's waits on a fake clock.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "account/hub_login.h"
#include "account/session.h"
#include "app/hub_runtime.h"
#include "base/fs.h"
#include "platform/shell/app.h"
#include "platform/shell/script.h"
#include "projects/hub_project_links.h"
#include "projects/workspaces.h"
#include "sharing/sharing_cache.h"
#include "sharing/sharing_sync.h"
#include "templates/template_store.h"
#include "testing/fake_account_service.h"
#include "testing/fake_account_session.h"
#include "testing/fake_hub_projects.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"
#include "testing/temp_home.h"

using namespace pelnor::account;
using namespace pelnor::app;
using namespace pelnor::projects;
using namespace pelnor::sharing;
using namespace pelnor::templates;

namespace pelnor::sharing_test {

using base::json::Json;
// Background work is waited for in real time (bounded).
using testing::eventually;

// Records the events that reach the windows.
class EventLog : public platform::PageObserver {
 public:
  void on_event(const std::string&, const std::string& event, const Json&) override {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
  }
  void on_eval(const std::string&, const std::string&) override {}
  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::size_t count(std::string_view name) const {
    std::lock_guard lock(mutex_);
    return std::count(events_.begin(), events_.end(), name);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
};

class SharingFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::sign_in_to(home_, fake_);
    // A fresh home: the process-wide project store reads its file again.
    {
      auto guard = workspace_store().lock();
      ASSERT_TRUE(guard.has_value());
      (*guard)->loaded = false;
    }
    registration_unavailable = false;
    sync_failed = false;
    fake_.script("GET", "/api/document-templates", {.body = R"({"data":[]})"});
    make_app();
  }
  void TearDown() override {
    runtime_.stop();
    app_.reset();
  }

  void make_app() {
    app_.reset();
    templates_ = std::make_shared<templates::TemplateStore>(home_.home() / "templates");
    auto built = platform::Builder()
                     .manage(std::make_shared<SessionState>())
                     .manage(std::make_shared<HubLoginState>())
                     .manage(templates_)
                     .build(platform::AppContext{});
    ASSERT_TRUE(built.has_value()) << built.error();
    app_.emplace(std::move(*built));
    platform::WindowConfig main;
    main.label = "main";
    ASSERT_TRUE(app().create_window(main).has_value());
    events_ = std::make_shared<EventLog>();
    script().observe("*", events_);
  }

  platform::AppHandle app() const { return app_->handle(); }
  // The user, the desktop and pages of the headless shell.
  platform::ShellScript script() const { return platform::ShellScript(app()); }

  // A local project in the process-wide store, with a folder of its own.
  std::string add_local(std::string name, std::optional<std::string> hub_id = std::nullopt) {
    auto guard = workspace_store().lock();
    EXPECT_TRUE(guard.has_value());
    Index& index = (*guard)->index;
    std::string id = workspace_new_id(&index);
    const auto folder = home_.home() / "projects" / id;
    std::filesystem::create_directories(folder);
    index.workspaces.push_back({id, std::move(name), folder.string(), 0, {}, std::move(hub_id)});
    EXPECT_TRUE(workspace_store().save(index).has_value());
    return id;
  }
  std::optional<Workspace> local(std::string_view id) {
    auto guard = workspace_store().lock();
    for (const Workspace& w : (*guard)->index.workspaces)
      if (w.id == id) return w;
    return std::nullopt;
  }
  std::size_t requests(std::string_view method, std::string_view path) const {
    return testing::request_count(fake_, method, path);
  }
  testing::TempHome home_;
  testing::FakeAccountService fake_;
  testing::FakeHubProjects hub_{fake_};
  base::FakeClock clock_;
  HubRuntime runtime_{clock_};
  ScopedHubRuntime scoped_{runtime_};
  std::shared_ptr<templates::TemplateStore> templates_;
  std::shared_ptr<EventLog> events_;
  std::optional<platform::App> app_;
};

}  // namespace pelnor::sharing_test
