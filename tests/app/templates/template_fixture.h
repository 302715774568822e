/*
 * Gives each test a complete headless application whose outside world is fake: the home folder,
 * the account service and the clock. Setup signs in, puts a template store over the temporary
 * folder and registers it with the application, so code under test that is given `app()` reaches
 * the same store that the test inspects through `store_`. Tests can prepare the store directly,
 * make its loading fail, and afterwards compare files, requests and window events. The runtime has
 * to be stopped before the application is released, which the teardown does in that order.
 */
#pragma once
// A signed-in application (the evaluation session) against the fake account service with its
// document-template spaces, a template store over a temporary folder and a main window whose
// events are kept.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "account/hub_login.h"
#include "account/hub_request.h"
#include "account/session.h"
#include "app/hub_runtime.h"
#include "base/fs.h"
#include "base/json.h"
#include "platform/shell/app.h"
#include "platform/shell/script.h"
#include "templates/template_store.h"
#include "testing/fake_account_service.h"
#include "testing/fake_account_session.h"
#include "testing/fake_hub_templates.h"
#include "testing/log_capture.h"
#include "testing/temp_home.h"

using namespace pelnor::account;
using namespace pelnor::app;
using namespace pelnor::templates;

namespace pelnor::template_test {

using base::json::Json;

// A template store whose loading can be made to fail, counting its writes.
class ScriptedTemplateStore : public templates::TemplateStore {
 public:
  using TemplateStore::TemplateStore;
  // A set `load_error` wins over everything: neither `on_load` nor the real loading runs while it
  // is there.
  base::Result<templates::TemplateLists> load() override {
    if (load_error) return base::fail(*load_error);
    if (on_load) on_load();
    return TemplateStore::load();
  }
  // The count goes up before writing, so a save that fails is counted too.
  base::Status save(const templates::TemplateLists& lists) override {
    ++saves;
    return TemplateStore::save(lists);
  }
  std::optional<std::string> load_error;
  std::function<void()> on_load;  // runs before each load
  // Atomic, so that saves from several threads can be counted.
  std::atomic<int> saves = 0;
};

// A one-slide deck template named `name` (file "<name>.pptx"), shared as `shared` when given.
inline templates::PptxTemplate pptx_template(std::string id, std::string name,
                                             std::optional<templates::SharedFile> shared = std::nullopt) {
  templates::PptxTemplate t;
  t.id = std::move(id);
  t.name = std::move(name);
  // Built from `t.name`, because `name` has already been moved from.
  t.file_name = t.name + ".pptx";
  t.slides = 1;
  t.colors = {"#112233"};
  t.shared_file = std::move(shared);
  return t;
}

class TemplateFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::sign_in_to(home_, fake_);
    store_ = std::make_shared<ScriptedTemplateStore>(folder());
    // The store is registered under its base type, the one that code unaware of the scripted
    // variant would ask for. `store_` keeps the derived type for the tests.
    auto built = platform::Builder()
                     .manage(std::make_shared<SessionState>())
                     .manage(std::make_shared<HubLoginState>())
                     .manage(std::static_pointer_cast<templates::TemplateStore>(store_))
                     .build(platform::AppContext{});
    ASSERT_TRUE(built.has_value()) << built.error();
    app_.emplace(std::move(*built));
    platform::WindowConfig main;
    main.label = "main";
    ASSERT_TRUE(app().create_window(main).has_value());
  }
  void TearDown() override {
    runtime_.stop();
    app_.reset();
  }

  platform::AppHandle app() const { return app_->handle(); }
  // The user, the desktop and pages of the headless shell.
  platform::ShellScript script() const { return platform::ShellScript(app()); }
  std::filesystem::path folder() const { return home_.home() / "templates"; }
  std::filesystem::path file_of(const std::string& id) const { return folder() / (id + ".pptx"); }

  // A missing file and one that cannot be read, or exceeds the limit of 1 << 20 (1048576) bytes,
  // both give nullopt.
  std::optional<std::string> read(const std::filesystem::path& path) const {
    auto bytes = base::read_file_if_exists(path, 1 << 20);
    return bytes ? *bytes : std::nullopt;
  }
  // ASSERT leaves only this helper when writing fails; the test itself goes on with the failure
  // recorded.
  void write(const std::filesystem::path& path, std::string_view bytes) const {
    ASSERT_TRUE(base::write_file_atomic(path, bytes, {.create_parents = true}).has_value());
  }
  // Loads through the scripted store, so `on_load` runs here as well, and there is no value to
  // return while `load_error` is set.
  templates::TemplateLists lists() const { return store_->load().value(); }
  std::optional<templates::PptxTemplate> stored(const std::string& id) const {
    for (const auto& t : lists().pptx)
      if (t.id == id) return t;
    return std::nullopt;
  }
  // Reads all lists, adds one template and saves them, which also raises the store's `saves` by
  // one.
  void put_local(templates::PptxTemplate t) {
    auto all = lists();
    all.pptx.push_back(std::move(t));
    ASSERT_TRUE(store_->save(all).has_value());
  }
  std::size_t requests(std::string_view method, std::string_view path) const {
    return testing::request_count(fake_, method, path);
  }
  std::vector<std::pair<std::string, Json>> events(std::string_view name) const {
    std::vector<std::pair<std::string, Json>> out;
    for (auto& e : script().event_log("main"))
      if (e.first == name) out.push_back(e);
    return out;
  }

  // The order of these members matters: `hub_` is built on `fake_`, `runtime_` on `clock_` and
  // `scoped_` on `runtime_`, and destruction runs the other way round.
  testing::TempHome home_;
  testing::FakeAccountService fake_;
  testing::FakeHubTemplates hub_{fake_};
  base::FakeClock clock_;
  HubRuntime runtime_{clock_};
  ScopedHubRuntime scoped_{runtime_};
  std::shared_ptr<ScriptedTemplateStore> store_;
  std::optional<platform::App> app_;
};

}  // namespace pelnor::template_test
