/*
 * Holds the sync flags, both initially false, and tallies background requests without starting a
 * run.
 */
#include "sharing_sync.h"

namespace pelnor {

std::atomic<bool> registration_unavailable{false};
std::atomic<bool> sync_failed{false};

namespace {
std::atomic<std::uint64_t> background_requests{0};
}

// Atomic increment, so concurrent callers lose no count.
void sharing_sync_in_background(const platform::AppHandle&) { ++background_requests; }

std::uint64_t sharing_sync_background_requests() { return background_requests.load(); }

}  // namespace pelnor
