#pragma once
// One Hub per home. Outside evaluation mode the single-instance guard keeps one Hub per user;
// in evaluation mode, where none is installed, each Hub holds a lock on a file in its
// evaluation home for its whole life, so that a second Hub of the same home ends at once while
// Hubs of other homes run side by side. A starting adapter asks whether the lock is held (without
// taking it) before it starts a Hub.
#include <filesystem>
#include <optional>

#include "base/fs.h"
#include "base/result.h"

namespace pelnor::app {

// The file whose lock the Hub of this home holds while it runs: "hub.lock" in the evaluation
// home, else the single-instance guard's "single-instance.lock" in the app data folder.
base::Result<std::filesystem::path> hub_lock_path();

// Takes the lock of `path` (made when missing, mode 0600) for as long as the descriptor stays
// open; an empty descriptor when another holds it. Failures name the file.
base::Result<base::UniqueFd> hub_lock_take(const std::filesystem::path& path);

// Whether some open file holds a lock on `path`, read from the system's table of locks without
// taking one (taking it even for a moment could turn away a Hub that starts meanwhile). False
// for a missing file.
bool hub_lock_held(const std::filesystem::path& path);

}  // namespace pelnor::app
