#pragma once
// A Hub assembled in evaluation mode on the headless shell, with its background tasks on a
// runtime driven by a fake clock. Tests pump the loop and move the clock by hand.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "app/hub_runtime.h"
#include "app_entry.h"
#include "bridge/probe_sources.h"
#include "platform/shell/script.h"
#include "testing/log_capture.h"
#include "testing/temp_home.h"
#include "windows/app_state.h"

using namespace pelnor::app;
using namespace pelnor::windows;

namespace pelnor::testing_hub {

class HubFixture : public ::testing::Test {
 protected:
  void start(std::vector<std::string> args = {"pelnor"}) {
    home_.env().unset("HALVESTROM_SILENT_BOOT");
    // The browser and add-in probes see an empty machine, whatever runs on this one.
    home_.env().set("XDG_CONFIG_HOME", (home_.home() / "config").string());
    home_.env().unset("LOCALAPPDATA");
    bridge::probe_sources_set({std::make_shared<platform::FakeProcessTable>(),
                               platform::managed_folder_policy_store(home_.home() / "chrome-policies"), nullptr});
    auto built = hub_build(args);
    ASSERT_TRUE(built.has_value()) << built.error();
    app_.emplace(std::move(*built));
    auto started = app_->start([](platform::AppHandle& h, const platform::RunEvent& e) { app_run_event_handler(h, e); });
    ASSERT_TRUE(started.has_value()) << started.error();
    app_->pump();
  }

  platform::AppHandle app() const { return app_->handle(); }
  // The user, the desktop and pages of the headless shell.
  platform::ShellScript script() const { return platform::ShellScript(app()); }
  std::shared_ptr<AppState> state() const { return app_state(app()); }

  // Moves the fake clock once `waiters` tasks wait on it, then lets the woken tasks and the
  // loop's queue run.
  void advance(std::chrono::milliseconds d, int waiters = 1) {
    ASSERT_TRUE(clock_.wait_for_waiters(waiters));
    clock_.advance(d);
    ASSERT_TRUE(clock_.wait_for_rearm(0));  // every wait the jump made due has woken
    settle();
  }
  // Gives woken background threads real time to act, then runs the loop's queue.
  void settle() {
    for (int i = 0; i < 10; ++i) app_->pump(std::chrono::milliseconds(10));
  }

  std::optional<platform::Window> window_with_prefix(std::string_view prefix) const {
    for (const platform::Window& w : app().windows()) {
      if (w.label().starts_with(prefix)) return w;
    }
    return std::nullopt;
  }

  platform::Window make_window(std::string label, bool visible = true) const {
    platform::WindowConfig config;
    config.label = std::move(label);
    config.visible = visible;
    config.focused = false;
    auto w = app().create_window(std::move(config));
    EXPECT_TRUE(w.has_value()) << (w ? "" : w.error());
    return *w;
  }

  platform::Reply invoke(std::string name, base::json::Json body, std::string window = "main") const {
    platform::InvokeRequest r;
    r.name = std::move(name);
    r.body = std::move(body);
    r.window_label = window;
    r.webview_label = window;
    return script().invoke_wait(std::move(r));
  }

  void TearDown() override {
    runtime_.stop();  // background tasks end before the app and the clock go away
    app_.reset();
    bridge::probe_sources_set({});
  }

  testing::TempHome home_;
  base::FakeClock clock_;
  HubRuntime runtime_{clock_};
  ScopedHubRuntime scoped_{runtime_};
  std::optional<platform::App> app_;
};

}  // namespace pelnor::testing_hub
