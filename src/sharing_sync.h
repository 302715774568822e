#pragma once
// Team-sharing sync runs started from outside the loop. For now a background run is only
// recorded; the sync itself comes with team sharing.
#include <atomic>
#include <cstdint>

#include "platform/shell/app.h"

namespace pelnor {

// Set when the account service refuses to create Hub projects (403 or 422); a sign-in clears it.
extern std::atomic<bool> registration_unavailable;
// Whether the last sync run failed.
extern std::atomic<bool> sync_failed;

// Starts a sync run in the background and returns at once.
void sharing_sync_in_background(const platform::AppHandle& app);
// How many background runs were asked for in this process.
std::uint64_t sharing_sync_background_requests();

}  // namespace pelnor
