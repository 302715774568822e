/*
 * Opens the control panel as the one persistent popover of its kind, sized to the display that
 * holds the screen origin. Geometry is worked out first, then the shared popover code finds or
 * builds the window. Only afterwards are the payload and persistence recorded under its label, in
 * the shared app state.
 */
#include "windows/control_panel.h"

#include <algorithm>

#include "app/app_paths.h"
#include "base/num.h"
#include "windows/app_state.h"
#include "windows/popovers.h"

namespace pelnor::windows {

namespace {

// 1180 / 1512: a 1512-pixel-wide work area gives the panel its usual width of 1180.
constexpr double kWidthShare = 0.7804232804232805;

}  // namespace

std::optional<platform::Monitor> control_panel_display(const platform::AppHandle& app) {
  for (const platform::Monitor& m : app.monitors()) {
    // The far edges are excluded, so a monitor at x -1920 that is 1920 wide ends at 0 and does not
    // hold the origin.
    if (m.position.x <= 0 && 0 < m.position.x + m.size.width && m.position.y <= 0 && 0 < m.position.y + m.size.height)
      return m;
  }
  return app.primary_monitor();
}

// A 3024 x 1888 area at scale 2 becomes 1512 x 944, giving a width of 1180 and a left offset of
// 166. An 800-wide area is first raised to 960, then cut back to 800 with offset 0.
ControlPanelGeometry control_panel_geometry(const std::optional<platform::Monitor>& primary) {
  if (!primary) return {80, 40, 1180, 900};
  const double s = base::nan_max(primary->scale_factor, 1);
  const double w = primary->work_size.width / s;
  const double h = primary->work_size.height / s;
  const double x = primary->work_position.x / s;
  const double y = primary->work_position.y / s;
  const double width = base::nan_min(base::clamp_f64(kWidthShare * w, 960, 1400), base::nan_max(w, 1));
  const double height = base::nan_max(h, 560);
  return {x + base::nan_max((w - width) / 2, 0), y, width, height};
}

base::Status control_panel_open(const platform::AppHandle& app, bool show) {
  const ControlPanelGeometry geometry = control_panel_geometry(control_panel_display(app));
  PopoverOptions options;
  options.title = app::product_display_name();
  options.width = geometry.width;
  options.height = geometry.height;
  const PopoverWindow panel = BASE_TRY(popover_window_create(app, kControlPanelKind, options));
  auto window = app.window(panel.label);
  // An existing panel keeps its current size and place.
  if (panel.created && window) {
    (void)window->set_size({geometry.width, geometry.height});
    (void)window->set_position({geometry.x, geometry.y});
  }
  auto state = app_state(app);
  if (auto guard = state->popover_payloads.lock()) (**guard)[panel.label] = base::json::Json{{"kind", "control-panel"}};
  if (auto guard = state->persistent_popovers.lock()) (*guard)->insert(panel.label);
  if (!window || !window->exists()) return {};
  if (show && !panel.created) {
    (void)window->show();
    (void)window->set_focus();
  } else if (!show && panel.created) {
    // Made ahead of use: its page's first resize leaves it hidden.
    if (auto guard = hidden_popovers().lock()) (*guard)->insert(panel.label);
  }
  // A new panel asked for with `show` appears when its page asks to be shown.
  return {};
}

// The recorded label can outlive its window, so both lookups must succeed; nothing is created
// here.
bool control_panel_focus_existing(const platform::AppHandle& app) {
  auto label = popover_find_window(*app_state(app), kControlPanelKind);
  if (!label) return false;
  auto window = app.window(*label);
  if (!window) return false;
  (void)window->show();
  (void)window->set_focus();
  return true;
}

}  // namespace pelnor::windows
