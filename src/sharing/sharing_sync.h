#pragma once
// The sharing sync: one run links local projects to Hub projects and follows their names,
// uploads the local Google templates, merges the shared ones, syncs the shared PowerPoint
// templates, stores the sharing cache and refreshes the template guides. Runs happen one at a
// time, in the order they were asked for, under one process-wide lock; no other lock is held
// across a request.
#include <atomic>
#include <cstdint>

#include "base/json_fwd.h"
#include "base/result.h"
#include "platform/shell/fwd.h"

namespace pelnor::sharing {

// Set when the account service refuses to create Hub projects (403 or 422); a sign-in clears it.
extern std::atomic<bool> registration_unavailable;
// Whether the last sync run failed.
extern std::atomic<bool> sync_failed;

// One run, without the lock, the session check or the notice; its first failing step's text.
base::Status sharing_sync(const platform::AppHandle& app);

// Waits its turn, then runs the sync when someone is signed in and tells the pages
// ("sharing-changed" or "sharing-sync-failed"). True when a run was made and succeeded.
bool sharing_sync_and_notify(const platform::AppHandle& app);

// Starts sharing_sync_and_notify as a background task and returns at once.
void sharing_sync_in_background(const platform::AppHandle& app);
// How many background runs were asked for in this process.
std::uint64_t sharing_sync_background_requests();

// Body of the command `sharing_refresh`: one run to its end, then the sharing state.
base::json::Json sharing_refresh(const platform::AppHandle& app);

// Runs until the runtime stops: without a session it looks again every 3 s; with one it
// synchronises, then waits 300 s after success and 30 s after a failure.
void sharing_sync_loop(platform::AppHandle app);

}  // namespace pelnor::sharing
