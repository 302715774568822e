#include "windows/app_state.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/app_paths.h"
#include "base/crypto.h"
#include "base/text.h"

namespace pelnor::windows {

AppState::AppState() = default;

std::shared_ptr<AppState> app_state_new() { return std::make_shared<AppState>(); }

std::shared_ptr<AppState> app_state(const platform::AppHandle& app) {
  auto state = app.try_state<AppState>();
  if (!state) {
    // Registered at start-up before any window or command exists.
    std::fputs("AppState is not managed: the Hub was not assembled\n", stderr);
    std::abort();
  }
  return state;
}

std::string new_uuid() { return base::uuid_v4(); }

bool is_popover_label(std::string_view label) { return label.starts_with("popover-"); }
bool is_chart_renderer_label(std::string_view label) { return label.starts_with("chart-file-"); }
bool is_ordinary_window_label(std::string_view label) {
  return !is_popover_label(label) && !is_chart_renderer_label(label) && label != "presenter";
}

namespace {

std::optional<std::string> existing_popover(const platform::AppHandle& app, AppState& state, std::string_view kind) {
  auto windows = state.popover_windows.lock();
  if (!windows) return std::nullopt;  // a poisoned lock reads as absent
  auto it = (*windows)->find(std::string(kind));
  if (it == (*windows)->end()) return std::nullopt;
  if (!app.window(it->second)) {
    (*windows)->erase(it);  // its window is gone
    return std::nullopt;
  }
  return it->second;
}

}  // namespace

base::Status control_panel_open(const platform::AppHandle& app, bool show) {
  auto state = app_state(app);
  std::optional<std::string> label = existing_popover(app, *state, kControlPanelKind);
  if (!label) {
    std::string new_label = "popover-" + std::string(kControlPanelKind) + "-" + new_uuid();
    platform::WindowConfig config;
    config.label = new_label;
    config.url = "control-panel.html";
    config.title = app::product_display_name();
    config.size = {420, 640};
    config.visible = false;
    config.focused = false;
    auto created = app.create_window(std::move(config));
    if (!created) return base::fail("failed to create popover window: " + created.error());
    if (auto guard = state->popover_windows.lock()) (**guard)[std::string(kControlPanelKind)] = new_label;
    if (auto guard = state->persistent_popovers.lock()) (*guard)->insert(new_label);
    label = new_label;
  }
  if (!show) return {};
  auto window = app.window(*label);
  if (!window) return base::fail("window not found: " + *label);
  if (auto shown = window->show(); !shown) return base::fail("failed to show panel: " + shown.error());
  if (auto focused = window->set_focus(); !focused) return base::fail("failed to focus panel: " + focused.error());
  return {};
}

bool control_panel_focus_existing(const platform::AppHandle& app) {
  auto state = app_state(app);
  std::optional<std::string> label = existing_popover(app, *state, kControlPanelKind);
  if (!label) return false;
  auto window = app.window(*label);
  if (!window) return false;
  (void)window->show();
  (void)window->set_focus();
  return true;
}

std::vector<ChartWindowEntry> chart_windows_list(const platform::AppHandle& app) {
  std::vector<ChartWindowEntry> out;
  for (const platform::Window& w : app.windows()) {
    const std::string& label = w.label();
    if (!label.starts_with("chart-") || is_chart_renderer_label(label)) continue;
    auto st = w.state();
    out.push_back({label, st ? st->title : std::string(), false});
  }
  std::stable_sort(out.begin(), out.end(), [](const ChartWindowEntry& a, const ChartWindowEntry& b) {
    return base::to_lower(a.title) < base::to_lower(b.title);
  });
  return out;
}

}  // namespace pelnor::windows
