#pragma once
// Presenting: the calling window goes fullscreen on its display and, with a second display, a
// presenter view opens maximized there; the two can swap displays, and ending puts the show
// window back where it was. One presenter state for the whole process.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/clock.h"
#include "base/json.h"
#include "base/result.h"
#include "base/sync.h"
#include "platform/shell/app.h"

namespace pelnor::windows {

inline constexpr std::string_view kPresenterLabel = "presenter";

struct PresenterState {
  bool presenter_active = false;
  std::size_t show_display = 0;  // positions in the monitor list
  std::string show_label;
  std::int32_t show_x = 0;  // the show window's outer bounds before presenting
  std::int32_t show_y = 0;
  std::uint32_t show_width = 0;
  std::uint32_t show_height = 0;
  std::size_t presenter_display = 0;
  bool was_fullscreen = false;
  bool was_maximized = false;
};

// The process's presenter state; never held across a wait or a window operation.
base::Guarded<std::optional<PresenterState>>& presenter_state();

// Waits (at most about 2.5 s) until the window's fullscreen state is `fullscreen`, then lets it
// settle: 150 ms into fullscreen, 700 ms out of it. A question that fails counts as arrived.
void presenter_wait_fullscreen(const platform::AppHandle& app, const platform::Window& window, bool fullscreen,
                               base::Clock& clock);

// {"presenter": a presenter view was opened, "displays": the displays listed}, in that order.
// Errors: "The show window is gone.", "failed to open the presenter view: <shell text>", or the
// shell's text of a refused window operation.
base::Result<base::json::OrderedJson> present_start(const platform::AppHandle& app, const std::string& caller,
                                                     base::Clock& clock);
// Errors: "presenter state poisoned", "A display was disconnected.", "The show window is gone.",
// those of opening the presenter view, or the shell's text.
base::Status present_swap(const platform::AppHandle& app, base::Clock& clock);
// Closes the presenter view and restores the show window; never fails.
void present_end(const platform::AppHandle& app, base::Clock& clock);

}  // namespace pelnor::windows
