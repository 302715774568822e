#pragma once
// Getting the product's extension into the user's Chrome, the way the situation allows: nothing
// when it is there, the web store page when somebody else manages Chrome, a test browser with
// the unpacked extension in the acceptance environment, else the per-user force-install policy
// (which falls back to the web store page when it cannot be written, as on Linux).
#include "base/clock.h"
#include "base/result.h"
#include "bridge/extension_install_result.h"

namespace pelnor::bridge {

// Errors: "failed to write Chrome policy: {}", "Chrome extension build not found. Run npm run
// build-dev.", "failed to create {}: {}", "Chrome for Testing was not found. Install it with npx
// playwright install chromium.", "failed to launch Chrome for Testing: {}", and the texts of
// opening the store page and of finding the product home.
base::Result<ExtensionInstallResult> install_chrome_extension(base::Clock& clock);

}  // namespace pelnor::bridge
