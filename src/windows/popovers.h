#pragma once
// Popover and panel windows: one reused window per kind, created hidden on its kind's page and
// revealed by its page's resize request (or, for a panel that exists, by the opening call); the
// placement of a popover next to a point of its parent inside a monitor's work area.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "base/sync.h"
#include "platform/shell/app.h"
#include "windows/chart_windows.h"

namespace pelnor::windows {

struct AppState;
struct PopoverAnchor;

// "control-panel", "spreadsheet" and "connections" stay as they are (bytewise); every other
// kind, the empty one included, is "menu".
std::string_view popover_kind_normalize(std::string_view kind);
// The page of a (normalised) kind: "popover.html", "control-panel.html", "spreadsheet.html",
// "connections.html".
std::string_view popover_page(std::string_view kind);

// How a popover or panel window is made when its kind has none yet (ignored otherwise). The
// defaults are those of a panel; a PopoverSettings (title and size) makes a panel.
struct PopoverOptions {
  std::string title;
  double width = 0;   // inner size, logical pixels
  double height = 0;
  bool framed = true;  // taskbar entry and shadow; unframed: borderless with rounded corners
  bool resizable = true;
  bool always_on_top = false;
};

// The options of an anchored popover (and of a prewarmed one): 184 x 120, borderless, fixed
// size, above other windows.
PopoverOptions popover_anchored_options();

// Serialises popover_window_create, so that one kind never gets two windows.
base::Guarded<std::monostate>& popover_create_lock();

// The recorded window of a kind (normalised first); nothing when none is recorded or the lock is
// poisoned. Whether the window still exists is not checked.
std::optional<std::string> popover_find_window(AppState& state, std::string_view kind);

// The one window of a kind: the existing one (created false), else a new hidden, unfocused window
// "popover-<kind>-<uuid>" on the kind's page (created true). Errors: "popover ensure lock
// poisoned!", "failed to create popover window: <shell text>".
base::Result<PopoverWindow> popover_window_create(const platform::AppHandle& app, std::string_view kind,
                                                  const PopoverOptions& options);

// popover_is_persistent (false when the lock is poisoned) and popovers_anchored_to (no order;
// empty when the lock is poisoned) are declared with the chart windows.

// Where a popover of a logical size goes: a position and size in the desktop's (physical) pixels.
struct PopoverPlacement {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
// Places the popover at its anchor (scaled by the parent's factor from the parent's client area),
// on the smallest work area that holds the anchor (else the parent's monitor, else the primary),
// sized by that monitor's own factor, flipped left or up when it would cross the 8-pixel margin
// and clamped inside it. Errors: "popover parent not found: <label>", "no monitor available for
// popover placement", the shell's text of a failed question.
base::Result<PopoverPlacement> popover_place(const platform::AppHandle& app, const PopoverAnchor& anchor, double width,
                                             double height);

// Asks the desktop for rounded corners; failures are ignored.
void window_round_corners(const platform::Window& window);

}  // namespace pelnor::windows
