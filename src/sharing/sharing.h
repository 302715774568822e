#pragma once
// Team sharing kept in step with the account service.
#include "platform/shell/app.h"

namespace pelnor {

// Runs until the runtime stops: without a session it looks again every 3 s; with one it
// synchronises, then waits 300 s after success and 30 s after a failure.
void sharing_sync_loop(platform::AppHandle app);

}  // namespace pelnor
