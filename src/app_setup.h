#pragma once
// The Hub's set-up once its event loop is ready, the hand-over from a second launch, and the
// routines that bring the Hub's windows to the front.
#include <span>
#include <string>
#include <vector>

#include "api/router.h"
#include "base/async.h"
#include "base/json.h"
#include "base/result.h"
#include "platform/shell/fwd.h"

namespace pelnor {

// HALVESTROM_SILENT_BOOT trimmed and lower-cased is "1", "true" or "yes", or an argument (the
// program path included) is exactly "--silent-boot".
bool silent_boot_requested(std::span<const std::string> args);

// The set-up hook: tray, local API (waited for), port-file task, hub status, the start-up sync
// task and, unless `silent`, the control panel 100 ms later. Fails only on the tray or the API.
base::Status app_setup(const platform::AppHandle& app, bool silent);

// Connects the lower layers to the work of the higher ones: the account's sign-in and sign-out
// hooks (after a sign-in the chart defaults on the Hub runtime, the registration flag, the
// background sharing sync and the raising of windows; after a sign-out the Google token cache),
// and the status notice (the hub status is rebuilt and broadcast).
void layer_hooks_install();

// A later launch handed over its arguments: refresh the port file, then show the Hub unless
// an argument is exactly "--silent-boot". The working folder is not used.
void second_instance_handler(const platform::AppHandle& app, const std::vector<std::string>& args,
                             const std::string& cwd);

// Developer build only (no-ops in the product): with HALVESTROM_DEV_TOOLS exactly "1" at
// start-up, the adapter forwards the developer tools to the Hub, and the Hub turns its developer
// switch on and serves POST /mcp/dev/tool and /mcp/dev/invoke.
void dev_tools_adapter_install();
// Runs a page command's body through the command table, as a page would call it from the main
// window, and hands back its JSON answer or its error text (the developer dispatcher's bodies).
base::Task<base::Result<base::json::Json>> dev_page_command_run(platform::AppHandle app, std::string name,
                                                                base::json::Json args);
void dev_tools_hub_install(api::HandlerTable& handlers);

}  // namespace pelnor
