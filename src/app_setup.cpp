#include "app_setup.h"

#include <chrono>
#include <cstdlib>

#include "windows/app_state.h"
#include "base/text.h"
#include "templates/chart_defaults.h"
#include "app/hub_runtime.h"
#include "desktop/hub_status.h"
#include "api/mcp_http.h"
#include "sharing/sharing.h"
#include "desktop/tray.h"

namespace pelnor {

using namespace std::chrono_literals;

bool silent_boot_requested(std::span<const std::string> args) {
  if (const char* raw = std::getenv("HALVESTROM_SILENT_BOOT"); raw != nullptr && base::is_valid_utf8(raw)) {
    std::string v = base::ascii_lower(base::trim(raw));
    if (v == "1" || v == "true" || v == "yes") return true;
  }
  for (const std::string& arg : args) {
    if (arg == "--silent-boot") return true;
  }
  return false;
}

base::Status app_setup(const platform::AppHandle& app, bool silent) {
  BASE_TRY_VOID(tray_build(app));
  BASE_TRY_VOID(mcp_http_serve(app));
  HubRuntime& runtime = hub_runtime();
  runtime.spawn([app] { mcp_port_file_task(app); });
  hub_status_refresh(app);
  runtime.spawn([app, &runtime] {
    if (!runtime.sleep(100ms)) return;
    runtime.spawn([app] { chart_defaults_sync(app); });
    runtime.spawn([app] { sharing_sync_loop(app); });
  });
  if (silent) return {};
  runtime.spawn([app, &runtime] {
    if (!runtime.sleep(100ms)) return;
    // Windows are made on the loop's thread; an error is dropped.
    app.run_on_main_thread([app] { (void)control_panel_open(app, true); });
  });
  return {};
}

void second_instance_handler(const platform::AppHandle& app, const std::vector<std::string>& args,
                             const std::string& /*cwd*/) {
  (void)mcp_port_file_refresh(app);
  for (const std::string& arg : args) {
    if (arg == "--silent-boot") return;
  }
  hub_show(app);
}

void hub_show(const platform::AppHandle& app) {
  hub_status_refresh(app);
  if (control_panel_focus_existing(app)) return;
  std::vector<platform::Window> ordinary;
  for (platform::Window& w : app.windows()) {
    if (is_ordinary_window_label(w.label())) ordinary.push_back(w);
  }
  if (ordinary.empty()) {
    (void)control_panel_open(app, true);
    return;
  }
  for (const platform::Window& w : ordinary) (void)w.show();
  (void)ordinary.front().set_focus();
}

base::Status hub_show_current_window(const platform::Window& window) {
  if (auto shown = window.show(); !shown) return base::fail("failed to show window: " + shown.error());
  if (auto focused = window.set_focus(); !focused) return base::fail("failed to focus window: " + focused.error());
  return {};
}

bool is_raised_after_sign_in(std::string_view label) {
  return !is_popover_label(label) && !is_chart_renderer_label(label);
}

void raise_windows_after_sign_in(const platform::AppHandle& app) {
  app.run_on_main_thread([app] {
    std::vector<platform::Window> raised;
    for (platform::Window& w : app.windows()) {
      if (is_raised_after_sign_in(w.label())) raised.push_back(w);
    }
    for (const platform::Window& w : raised) {
      (void)w.unminimize();
      (void)w.show();
    }
    if (raised.empty()) return;
    (void)raised.front().set_focus();
    (void)raised.front().request_user_attention(platform::AttentionKind::Critical);
  });
}

}  // namespace pelnor
