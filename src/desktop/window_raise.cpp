/*
 * Brings windows to the front by showing them first and focusing one afterwards. hub_show tries
 * the cheapest choice first and opens a new control panel only when there is nothing to raise,
 * while the sign-in path collects its windows and acts on them on the main thread.
 */
#include "desktop/window_raise.h"

#include <vector>

#include "desktop/hub_status.h"
#include "windows/app_state.h"

namespace pelnor::desktop {

void hub_show(const platform::AppHandle& app) {
  hub_status_refresh_in_background(app);
  if (windows::control_panel_focus_existing(app)) return;
  std::vector<platform::Window> ordinary;
  for (platform::Window& w : app.windows()) {
    if (windows::is_ordinary_window_label(w.label())) ordinary.push_back(w);
  }
  if (ordinary.empty()) {
    (void)windows::control_panel_open(app, true);
    return;
  }
  // Focus is set after the loop, so it goes to the first window and not to the last one shown.
  for (const platform::Window& w : ordinary) (void)w.show();
  (void)ordinary.front().set_focus();
}

base::Status hub_show_current_window(const platform::Window& window) {
  BASE_TRY_CONTEXT(window.show(), "failed to show window: ");
  BASE_TRY_CONTEXT(window.set_focus(), "failed to focus window: ");
  return {};
}

bool is_raised_after_sign_in(std::string_view label) {
  return !windows::is_popover_label(label) && !windows::is_chart_renderer_label(label);
}

void raise_windows_after_sign_in(const platform::AppHandle& app) {
  // The handle is captured by value because the work may run after this function has returned.
  app.run_on_main_thread([app] {
    std::vector<platform::Window> raised;
    for (platform::Window& w : app.windows()) {
      if (is_raised_after_sign_in(w.label())) raised.push_back(w);
    }
    for (const platform::Window& w : raised) {
      (void)w.unminimize();
      (void)w.show();
    }
    // front() needs at least one element.
    if (raised.empty()) return;
    (void)raised.front().set_focus();
    (void)raised.front().request_user_attention(platform::AttentionKind::Critical);
  });
}

}  // namespace pelnor::desktop
