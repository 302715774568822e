#pragma once
// The routines that bring the Hub's windows to the front: on a second launch, for the calling
// window, and after a sign-in through the browser.
#include <string_view>

#include "base/result.h"
#include "platform/shell/fwd.h"

namespace pelnor::desktop {

// Brings the Hub forward: the control panel if it exists, else every ordinary window (the
// first takes the focus), else a new control panel. Never fails.
void hub_show(const platform::AppHandle& app);

// Command `hub_show_current_window`: shows and focuses the calling window.
base::Status hub_show_current_window(const platform::Window& window);

// Windows raised after a sign-in through the browser: every window but popovers and chart
// renderers (the presenter included).
bool is_raised_after_sign_in(std::string_view label);

// Asks each such window, in registry order, to leave the minimised state and to show itself,
// then the first of them to take the focus and ask for attention (critical). Failures are
// dropped. Hands the work to the event-loop thread; the sign-in flow calls it.
void raise_windows_after_sign_in(const platform::AppHandle& app);

}  // namespace pelnor::desktop
