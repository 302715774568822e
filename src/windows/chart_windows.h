#pragma once
// Chart editor windows and hidden chart renderers: building them sized to their chart and fitted
// to the display, revealing, listing, resizing, force-closing, finding one by its file, and
// handing an idle or new window to an assistant. Also the popovers' window records that the
// close rules rely on.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "platform/shell/app.h"
#include "windows/chart_canvas.h"

namespace pelnor::windows {

struct AppState;

// The inner size of a new chart window: its chart's canvas plus (280, 28), else 1180 x 703.
platform::LogicalSize chart_window_size(const base::json::Json& boot_payload);

// A chart editor window "chart-<uuid>" with its boot payload registered before it is built.
// User-initiated opens pass background false and visible true (status refreshed first, shown,
// focused and fitted); an assistant's window opens in the background, visible (fitted, not
// raised) or hidden (no taskbar button, unfocused, not fitted until revealed).
// Errors: the registry's lock texts; "failed to create popup window: <shell text>".
base::Result<std::string> chart_window_open(const platform::AppHandle& app, base::json::Json boot_payload,
                                            bool background = false, bool visible = true);
// A hidden renderer "chart-file-<uuid>" that runs the chart page only to make pictures; its
// registry entries are removed again when it cannot be built. Errors: the registry's lock texts;
// "failed to create the chart renderer: <shell text>".
base::Result<std::string> chart_renderer_window_open(const platform::AppHandle& app, base::json::Json boot_payload);
// Reveals (when built hidden) and raises a chart editor window. Errors: "not a chart window",
// "chart window is not open", "failed to show chart window: ...", "failed to focus chart window: ...".
base::Status chart_window_focus(const platform::AppHandle& app, std::string_view label);
bool chart_window_is_hidden(std::string_view label);
// Lets the window's next close request through unchecked and destroys it. Errors:
// "window not found: <label>", "failed to lock force close windows", "failed to destroy window: ...".
base::Status chart_window_force_close(const platform::AppHandle& app, std::string_view label);
// Resizes the window to a content size, kept inside its display's work area.
// Errors: "window not found: <label>", "failed to resize window: ...".
base::Status chart_window_resize(const platform::AppHandle& app, std::string_view label, double width, double height);
// Applies a logical inner size reduced to the work area of the window's display and moves the
// window inside it; a reduced size logs "[popup] clamped <label> to the display: WxH -> SWxSH".
base::Status chart_window_fit_to_display(const platform::AppHandle& app, const platform::Window& window, double width,
                                         double height);
struct WorkArea {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};
// The work area of the monitor holding the window, else of the primary monitor; none when no
// monitor is known. The headless shell reports monitors in logical pixels already.
std::optional<WorkArea> display_work_area(const platform::AppHandle& app, const platform::Window& window);
// The open window whose file is `path`: stored and given paths are both canonicalised (the given
// one as it stands when it cannot be), then compared as bytes or component by component.
std::optional<std::string> chart_window_find_by_path(const platform::AppHandle& app, std::string_view path);
// Marks a window as handed to an assistant (never handed out again); a failed lock does nothing.
void assistant_chart_window_mark(const platform::AppHandle& app, const std::string& label);
// An idle chart window (no file, no unsaved changes, not handed out, not closed unsaved), the
// smallest label first, or a new background window. Error: "failed to lock mcp create", or those
// of chart_window_open.
base::Result<std::string> assistant_chart_window_acquire(const platform::AppHandle& app);

// What a popover window is made with when its kind has none yet.
struct PopoverSettings {
  std::string title;
  double width = 0;
  double height = 0;
};
struct PopoverWindow {
  std::string label;
  bool created = false;
};
// The one window of a popover kind ("control-panel", "spreadsheet", "connections"; any other
// kind is "menu"): the existing one (created false), else a new window "popover-<kind>-<uuid>"
// on the kind's page, shown. Errors: "failed to create popover window: ...",
// "popover ensure lock poisoned!".
base::Result<PopoverWindow> popover_window_create(const platform::AppHandle& app, std::string_view kind,
                                                  const PopoverSettings& settings);

bool popover_is_persistent(const platform::AppHandle& app, std::string_view label);
std::vector<std::string> popovers_anchored_to(const platform::AppHandle& app, std::string_view parent);

}  // namespace pelnor::windows
