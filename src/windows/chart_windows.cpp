/*
 * Opens, sizes, finds, lists and closes chart windows, using labels as the key to what is kept
 * about them. Opening derives the size from the boot payload, registers the payload under a fresh
 * label and only then creates the window. Later resizes go through chart_window_fit_to_display,
 * which keeps the window inside a monitor's work area. Editor windows opened invisibly stay in a
 * shared set of hidden labels until chart_window_focus brings them up. An assistant gets either an
 * unused open window or a new one, chosen under a lock that covers the whole choice.
 */
#include "windows/chart_windows.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "app/app_paths.h"
#include "app/status_notify.h"
#include "base/fs.h"
#include "base/log.h"
#include "base/num.h"
#include "base/text.h"
#include "windows/app_state.h"
#include "windows/bridge_state.h"
#include "windows/chart_reports.h"

namespace pelnor::windows {

namespace {

constexpr platform::LogicalSize kDefaultChartWindow{1180, 703};
// Added to the canvas size, so an 800 by 600 canvas asks for a 1080 by 628 window.
constexpr double kChromeWidth = 280;
constexpr double kChromeHeight = 28;

// min and max where a NaN operand takes the other one's value.
double min_of(double a, double b) { return base::nan_min(a, b); }
double max_of(double a, double b) { return base::nan_max(a, b); }

platform::WindowConfig chart_window_config(std::string label, const base::json::Json& boot_payload) {
  platform::WindowConfig config;
  config.label = std::move(label);
  config.url = "index.html";
  // Reads the payload, so both callers build the config before moving the payload into the
  // registry.
  config.size = chart_window_size(boot_payload);
  config.decorations = false;
  return config;
}

}  // namespace

platform::LogicalSize chart_window_size(const base::json::Json& boot_payload) {
  if (boot_payload.is_object()) {
    if (auto cd = boot_payload.find("initialCd"); cd != boot_payload.end()) {
      if (auto canvas = chart_canvas_size(*cd)) return {canvas->first + kChromeWidth, canvas->second + kChromeHeight};
    }
  }
  return kDefaultChartWindow;
}

base::Result<std::string> chart_window_open(const platform::AppHandle& app, base::json::Json boot_payload, bool background,
                                            bool visible) {
  if (!background && visible) app::hub_status_changed(app);
  const std::string label = "chart-" + new_uuid();
  platform::WindowConfig config = chart_window_config(label, boot_payload);
  const platform::LogicalSize size = config.size;
  // Registered before the window exists, so that the payload is in place when the new page asks
  // for it.
  BASE_TRY_VOID(window_registry_add(app, label, std::move(boot_payload)));
  config.title = "Untitled \u2013 " + app::product_display_name();
  config.min_size = platform::LogicalSize{320, 240};
  config.visible = visible;
  config.skip_taskbar = !visible;
  config.focused = visible;
  // A failed build leaves the registry entries; nothing refers to the label again.
  auto window = app.create_window(std::move(config));
  if (!window) return base::fail("failed to create popup window: " + window.error());
  // A background window that is visible gets no show or focus call here, but it is still fitted to
  // the display below.
  if (visible && !background) {
    (void)window->show();
    (void)window->set_focus();
  }
  if (visible) {
    (void)chart_window_fit_to_display(app, *window, size.width, size.height);
  } else {
    // chart_window_focus relies on this entry to know that the window has yet to be fitted and put
    // in the taskbar.
    hidden_chart_windows().lock_ignoring_poison()->insert(label);
  }
  return label;
}

base::Result<std::string> chart_renderer_window_open(const platform::AppHandle& app, base::json::Json boot_payload) {
  const std::string label = "chart-file-" + new_uuid();
  platform::WindowConfig config = chart_window_config(label, boot_payload);
  BASE_TRY_VOID(window_registry_add(app, label, std::move(boot_payload)));
  config.title = "Halvestrom renderer";
  config.visible = false;
  config.focused = false;
  config.skip_taskbar = true;
  auto window = app.create_window(std::move(config));
  // The registry entry was made before the window, so it is taken back here when there is no
  // window to use it.
  if (!window) {
    (void)window_registry_forget(app, label);
    return base::fail("failed to create the chart renderer: " + window.error());
  }
  return label;
}

bool chart_window_is_hidden(std::string_view label) {
  return hidden_chart_windows().lock_ignoring_poison()->contains(std::string(label));
}

base::Status chart_window_focus(const platform::AppHandle& app, std::string_view label) {
  if (!is_chart_editor_label(label)) return base::fail("not a chart window");
  auto window = app.window(label);
  if (!window) return base::fail("chart window is not open");
  const bool was_hidden = hidden_chart_windows().lock_ignoring_poison()->erase(std::string(label)) > 0;
  if (was_hidden) {
    app::hub_status_changed(app);
    (void)window->set_skip_taskbar(false);
  }
  (void)window->unminimize();
  if (auto shown = window->show(); !shown) return base::fail("failed to show chart window: " + shown.error());
  if (auto focused = window->set_focus(); !focused) return base::fail("failed to focus chart window: " + focused.error());
  // Fitting was skipped when the window was opened hidden, so it is done on the first showing,
  // with the window's current size.
  if (was_hidden) {
    // The shell reports logical sizes; the scale factor would turn physical ones into logical.
    if (auto size = window->inner_size()) (void)chart_window_fit_to_display(app, *window, size->width, size->height);
  }
  return {};
}

std::vector<ChartWindowEntry> chart_windows_list(const platform::AppHandle& app) {
  std::vector<ChartWindowEntry> out;
  for (const platform::Window& w : app.windows()) {
    const std::string& label = w.label();
    if (!is_chart_editor_label(label)) continue;
    auto title = w.title();
    out.push_back({label, chart_title_from_window_title(title ? *title : std::string()), chart_window_is_hidden(label)});
  }
  std::vector<std::pair<std::string, std::size_t>> keys;
  keys.reserve(out.size());
  // Sorts lower-cased titles paired with their index, then moves the entries in that order.
  // "beta", "Alpha", "alpha" come out as "Alpha", "alpha", "beta", since the stable sort keeps
  // equal titles in window order.
  for (std::size_t i = 0; i < out.size(); ++i) keys.emplace_back(base::to_lower(out[i].title), i);
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<ChartWindowEntry> sorted;
  sorted.reserve(out.size());
  for (const auto& key : keys) sorted.push_back(std::move(out[key.second]));
  return sorted;
}

base::Status chart_window_force_close(const platform::AppHandle& app, std::string_view label) {
  auto window = app.window(label);
  if (!window) return base::fail("window not found: " + std::string(label));
  {
    // The label is marked before destroy, so code that handles the closing can find it, and the
    // lock is released first, so that code can take it. A failed lock leaves the window open.
    auto guard = app_state(app)->force_close_windows.lock();
    if (!guard) return base::fail("failed to lock force close windows");
    (*guard)->insert(std::string(label));
  }
  if (auto destroyed = window->destroy(); !destroyed) return base::fail("failed to destroy window: " + destroyed.error());
  return {};
}

std::optional<WorkArea> display_work_area(const platform::AppHandle& app, const platform::Window& window) {
  std::optional<platform::Monitor> monitor;
  // The first test is for a failed query and the second for no monitor; both cases fall through to
  // the primary one.
  if (auto current = window.current_monitor(); current && *current) monitor = **current;
  if (!monitor) monitor = app.primary_monitor();
  if (!monitor) return std::nullopt;
  // Monitors of the headless shell are given in logical pixels, so no scale factor applies.
  return WorkArea{monitor->work_position.x, monitor->work_position.y, monitor->work_size.width,
                  monitor->work_size.height};
}

base::Status chart_window_fit_to_display(const platform::AppHandle& app, const platform::Window& window, double width,
                                         double height) {
  double sw = width;
  double sh = height;
  std::optional<platform::LogicalPosition> target;
  if (auto area = display_work_area(app, window)) {
    platform::LogicalPosition current{area->x, area->y};
    if (auto pos = window.outer_position()) current = *pos;
    // A NaN takes the display's value, and nothing goes below 1. Without a work area the size
    // passes through unchanged.
    sw = max_of(min_of(width, area->width), 1);
    sh = max_of(min_of(height, area->height), 1);
    // The size is clamped first because the limits depend on it. On a 1920 wide area at 0, a 1080
    // wide window at x 1000 moves to min(1000, 840) = 840; the outer max keeps the left and top
    // edges inside.
    target = platform::LogicalPosition{max_of(min_of(current.x, area->x + area->width - sw), area->x),
                                       max_of(min_of(current.y, area->y + area->height - sh), area->y)};
    if (sw != width || sh != height) {
      base::log("popup", "clamped " + window.label() + " to the display: " + base::format_f64(width) + "x" +
                             base::format_f64(height) + " -> " + base::format_f64(sw) + "x" + base::format_f64(sh));
    }
  }
  if (auto sized = window.set_size({sw, sh}); !sized) return base::fail("failed to resize window: " + sized.error());
  if (target && display_work_area(app, window)) (void)window.set_position(*target);
  return {};
}

base::Status chart_window_resize(const platform::AppHandle& app, std::string_view label, double width, double height) {
  auto window = app.window(label);
  if (!window) return base::fail("window not found: " + std::string(label));
  return chart_window_fit_to_display(app, *window, width, height);
}

std::optional<std::string> chart_window_find_by_path(const platform::AppHandle& app, std::string_view path) {
  auto state = app_state(app);
  auto guard = state->window_states.lock();
  if (!guard) return std::nullopt;
  // A path that can't be resolved is compared as given, while a stored path that can't be resolved
  // is skipped below.
  const std::string given = base::canonical_path_text(path).value_or(std::string(path));
  for (const auto& [label, window_state] : **guard) {
    // A stored state alone isn't enough: the label must still have an open window.
    if (!window_state.file_path || !app.window(label)) continue;
    auto stored = base::canonical_path_text(*window_state.file_path);
    if (!stored) continue;
    if (*stored == given || base::path_components(*stored) == base::path_components(given)) return label;
  }
  return std::nullopt;
}

void assistant_chart_window_mark(const platform::AppHandle& app, const std::string& label) {
  if (auto guard = app_state(app)->mcp_windows.lock()) (*guard)->insert(label);
}

base::Result<std::string> assistant_chart_window_acquire(const platform::AppHandle& app) {
  auto state = app_state(app);
  // Held until return, so a second caller waits and then sees the first one's label already
  // marked, instead of picking the same window.
  auto create = state->mcp_create_lock.lock();
  if (!create) return base::fail("failed to lock mcp create");
  // The one nested use of the registry's locks, always in this order; a failed one skips to
  // opening a new window.
  if (auto windows = state->mcp_windows.lock()) {
    if (auto states = state->window_states.lock()) {
      if (auto results = state->mcp_results.lock()) {
        std::vector<std::string> candidates;
        for (const std::string& label : app.window_labels()) {
          if (!is_chart_editor_label(label) || (*windows)->contains(label)) continue;
          // A window with a file or unsaved changes isn't taken over; one without a stored state
          // passes this test.
          if (auto it = (*states)->find(label); it != (*states)->end() && (it->second.file_path || it->second.dirty))
            continue;
          if (auto it = (*results)->find(label); it != (*results)->end() && it->second.path && it->second.cancelled)
            continue;
          candidates.push_back(label);
        }
        if (!candidates.empty()) {
          // Taking the smallest label makes the choice independent of window order. It is marked
          // while the lock is still held.
          const std::string label = *std::min_element(candidates.begin(), candidates.end());
          (*windows)->insert(label);
          return label;
        }
      }
    }
  }
  // The three inner locks are released by now, which matters because assistant_chart_window_mark
  // below takes one of them again.
  base::json::Json payload = base::json::Json::object();
  payload["initialCd"] = nullptr;
  payload["initialFilePath"] = nullptr;
  payload["documentCreatedAt"] = document_created_at_now();
  const std::string label = BASE_TRY(chart_window_open(app, std::move(payload), true, true));
  assistant_chart_window_mark(app, label);
  return label;
}

}  // namespace pelnor::windows
