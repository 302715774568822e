/*
 * Keeps one reusable window for each popover kind and works out where a popover belongs on screen.
 * Creation runs under a single lock: it looks up the kind's recorded label, drops it if the window
 * is gone, and otherwise builds a hidden window and records it. The anchor and persistence queries
 * read records in the shared app state that the opening code fills in. Placement turns a point in
 * the parent window into a screen position inside one monitor's work area.
 */
#include "windows/popovers.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "platform/shell/window_queries.h"
#include "windows/app_state.h"

namespace pelnor::windows {

namespace {

// The margin kept between a popover and the edges of its work area, in logical pixels.
constexpr double kPopoverMargin = 8;

// Near edges count and far edges do not, so a point on the border of two adjoining areas belongs
// to just one.
bool work_area_holds(const platform::Monitor& m, double x, double y) {
  return m.work_position.x <= x && x < m.work_position.x + m.work_size.width && m.work_position.y <= y &&
         y < m.work_position.y + m.work_size.height;
}

// Both sides are limited to 32 bits and multiplied as 64-bit values, so the product cannot
// overflow.
std::uint64_t work_area_pixels(const platform::Monitor& m) {
  return std::uint64_t{base::saturating_cast<std::uint32_t>(m.work_size.width)} *
         base::saturating_cast<std::uint32_t>(m.work_size.height);
}

// Keeps v inside [lo, max(hi, lo)]; a value that is not a number leaves v as it is.
double clamp_axis(double v, double lo, double hi) {
  if (std::isnan(v) || std::isnan(lo) || std::isnan(hi)) return v;
  // When the popover is larger than the area, hi falls below lo and lo wins: with lo 8 and hi -100
  // the result is 8, which keeps the top left corner in view.
  return std::min(std::max(v, lo), std::max(hi, lo));
}

}  // namespace

// The result may point into the caller's text, so it must not outlive `kind`. All unknown kinds
// share the menu's window.
std::string_view popover_kind_normalize(std::string_view kind) {
  if (kind == "control-panel" || kind == "spreadsheet" || kind == "connections") return kind;
  return "menu";
}

std::string_view popover_page(std::string_view kind) {
  if (kind == "control-panel") return "control-panel.html";
  if (kind == "spreadsheet") return "spreadsheet.html";
  if (kind == "connections") return "connections.html";
  return "popover.html";
}

PopoverOptions popover_anchored_options() {
  PopoverOptions options;
  options.width = 184;
  options.height = 120;
  options.framed = false;
  options.resizable = false;
  options.always_on_top = true;
  return options;
}

// Held across both the lookup and the build, so two simultaneous requests for a kind cannot each
// make a window. It is taken before the state's own locks.
base::Guarded<std::monostate>& popover_create_lock() {
  static base::Guarded<std::monostate> lock{"popover create"};
  return lock;
}

// Reads the record only; callers must still check that the window exists. A failed lock looks the
// same as no record.
std::optional<std::string> popover_find_window(AppState& state, std::string_view kind) {
  auto guard = state.popover_windows.lock();
  if (!guard) return std::nullopt;
  auto it = (*guard)->find(std::string(popover_kind_normalize(kind)));
  if (it == (*guard)->end()) return std::nullopt;
  return it->second;
}

// The options apply only to a window built here; an existing one is returned as it stands.
base::Result<PopoverWindow> popover_window_create(const platform::AppHandle& app, std::string_view requested_kind,
                                                  const PopoverOptions& options) {
  auto create_guard = popover_create_lock().lock();
  if (!create_guard) return base::fail("popover ensure lock poisoned!");
  const std::string kind(popover_kind_normalize(requested_kind));
  auto state = app_state(app);
  if (auto label = popover_find_window(*state, kind)) {
    if (app.window(*label)) return PopoverWindow{*label, false};
    if (auto guard = state->popover_windows.lock()) {  // its window is gone
      // The lookup has already released its lock, so the entry is erased only if it still names
      // the missing window.
      if (auto it = (*guard)->find(kind); it != (*guard)->end() && it->second == *label) (*guard)->erase(it);
    }
  }

  platform::WindowConfig config;
  config.label = "popover-" + kind + "-" + new_uuid();
  config.url = std::string(popover_page(kind));
  config.title = options.title;
  config.size = {options.width, options.height};
  // The control panel draws its own title bar.
  config.decorations = options.framed && kind != "control-panel";
  config.skip_taskbar = !options.framed;
  config.shadow = options.framed;
  config.always_on_top = options.always_on_top;
  config.resizable = options.resizable;
  if (options.resizable) {
    config.min_size = kind == "control-panel" ? platform::LogicalSize{960, 560} : platform::LogicalSize{320, 200};
  }
  if (kind == "menu" || kind == "spreadsheet") config.theme = platform::Theme::Light;
  // Built hidden and unfocused: the page asks to be shown once it knows its size.
  config.visible = false;
  config.focused = false;
  auto created = app.create_window(config);
  // Returning before the label is recorded means a failed build leaves no entry behind, and the
  // next request tries again.
  if (!created) return base::fail("failed to create popover window: " + created.error());
  if (!options.framed) {
    if (auto w = app.window(config.label)) window_round_corners(*w);
  }
  if (auto guard = state->popover_windows.lock()) (**guard)[kind] = config.label;
  return PopoverWindow{config.label, true};
}

// Options without a counterpart in the settings keep their defaults.
base::Result<PopoverWindow> popover_window_create(const platform::AppHandle& app, std::string_view kind,
                                                  const PopoverSettings& settings) {
  PopoverOptions options;
  options.title = settings.title;
  options.width = settings.width;
  options.height = settings.height;
  return popover_window_create(app, kind, options);
}

// A failed lock answers false, as for an unmarked label.
bool popover_is_persistent(const platform::AppHandle& app, std::string_view label) {
  auto guard = app_state(app)->persistent_popovers.lock();
  return guard && (*guard)->contains(std::string(label));
}

std::vector<std::string> popovers_anchored_to(const platform::AppHandle& app, std::string_view parent) {
  std::vector<std::string> out;
  auto guard = app_state(app)->popover_anchors.lock();
  if (!guard) return out;
  for (const auto& [label, anchor] : **guard) {
    if (anchor.parent == parent) out.push_back(label);
  }
  return out;
}

// With the parent's inner corner at (100, 50) and scale 2, anchor (300, 200) becomes (700, 450).
// The parent's scale converts the anchor, but the chosen monitor's scale converts the popover's
// size and margin, as the two can differ.
base::Result<PopoverPlacement> popover_place(const platform::AppHandle& app, const PopoverAnchor& anchor, double width,
                                             double height) {
  auto parent = app.window(anchor.parent);
  if (!parent) return base::fail("popover parent not found: " + anchor.parent);
  const double s = BASE_TRY(parent->scale_factor());
  const platform::LogicalPosition inner = BASE_TRY(platform::window_inner_position(app, anchor.parent));
  const double ax = inner.x + s * anchor.x;
  const double ay = inner.y + s * anchor.y;

  std::optional<platform::Monitor> chosen;
  for (const platform::Monitor& m : app.monitors()) {
    if (!work_area_holds(m, ax, ay)) continue;
    // Where work areas overlap, the smallest one holding the point wins; on a tie the first listed
    // stays.
    if (!chosen || work_area_pixels(m) < work_area_pixels(*chosen)) chosen = m;
  }
  if (!chosen) {
    // Both are asked, as a desktop that cannot answer one of them cannot place the popover.
    std::optional<platform::Monitor> current = BASE_TRY(parent->current_monitor());
    std::optional<platform::Monitor> primary = app.primary_monitor();
    chosen = current ? current : primary;
  }
  if (!chosen) return base::fail("no monitor available for popover placement");

  const double wx = chosen->work_position.x;
  const double wy = chosen->work_position.y;
  const double m = chosen->scale_factor;
  const double w = m * width;
  const double h = m * height;
  const double margin = kPopoverMargin * m;
  const double right = wx + chosen->work_size.width - margin;
  const double bottom = wy + chosen->work_size.height - margin;
  double x = ax;
  double y = ay;
  // A popover that would cross the right or bottom limit flips to the other side of the anchor. In
  // a 2880-wide area at scale 2, the limit is 2864: a 368-wide popover at 2800 would reach 3168,
  // so it starts at 2432. Clamping comes afterwards, since a flip can overshoot the opposite edge.
  if (ax + w > right) x = ax - w;
  if (ay + h > bottom) y = ay - h;
  x = clamp_axis(x, wx + margin, right - w);
  y = clamp_axis(y, wy + margin, bottom - h);
  // Rounding is left until last, and the size is kept to at least one pixel each way.
  return PopoverPlacement{
      base::saturating_cast<std::int32_t>(base::round_half_away(x)),
      base::saturating_cast<std::int32_t>(base::round_half_away(y)),
      base::saturating_cast<std::uint32_t>(base::nan_max(base::round_half_away(w), 1)),
      base::saturating_cast<std::uint32_t>(base::nan_max(base::round_half_away(h), 1)),
  };
}

void window_round_corners(const platform::Window& window) { (void)window.set_rounded_corners(true); }

}  // namespace pelnor::windows
