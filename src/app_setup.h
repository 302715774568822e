#pragma once
// The Hub's set-up once its event loop is ready, the hand-over from a second launch, and the
// routines that bring the Hub's windows to the front.
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/shell/app.h"

namespace pelnor {

// HALVESTROM_SILENT_BOOT trimmed and lower-cased is "1", "true" or "yes", or an argument (the
// program path included) is exactly "--silent-boot".
bool silent_boot_requested(std::span<const std::string> args);

// The set-up hook: tray, local API (waited for), port-file task, hub status, the start-up sync
// task and, unless `silent`, the control panel 100 ms later. Fails only on the tray or the API.
base::Status app_setup(const platform::AppHandle& app, bool silent);

// A later launch handed over its arguments: refresh the port file, then show the Hub unless
// an argument is exactly "--silent-boot". The working folder is not used.
void second_instance_handler(const platform::AppHandle& app, const std::vector<std::string>& args,
                             const std::string& cwd);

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

}  // namespace pelnor
