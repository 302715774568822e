#pragma once
// What happens when a window is asked to close, is destroyed or, for a popover, loses the focus;
// and the close and quit confirmations that ask chart pages to save, so no unsaved chart is lost.
#include <optional>
#include <string>
#include <vector>

#include "platform/shell/fwd.h"

namespace pelnor::desktop {

inline constexpr const char* kRequestSaveEvent = "halvestrom:request-save-before-close";
inline constexpr const char* kPopoverDismissedEvent = "halvestrom:popover-dismissed";

void window_event_handler(const platform::AppHandle& app, const platform::Window& window,
                          const platform::WindowEvent& event);

// The close confirmation of one chart window with unsaved changes (runs on a worker).
void chart_window_close_prompt(const platform::AppHandle& app, std::string label);
// Starts the quit confirmation as a background task and returns at once.
void quit_request(const platform::AppHandle& app);
// The quit confirmation itself (runs on a worker).
void quit_prompt(const platform::AppHandle& app);
// Closes every window but the popovers without asking and exits with 0.
void quit_now(const platform::AppHandle& app);

// Ordinary windows whose recorded state is unsaved, sorted by label; empty when the states'
// lock is poisoned.
std::vector<std::string> unsaved_chart_windows(const platform::AppHandle& app);
std::optional<platform::Window> ordinary_window_first(const platform::AppHandle& app);
bool any_window_visible(const platform::AppHandle& app);


}  // namespace pelnor::desktop
