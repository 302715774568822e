#pragma once
// The lock a deck write holds from its last look at the deck to its rename, so that two Hubs
// (two homes, two processes) writing one deck never both replace it: the later one sees the
// other's write and answers a conflict.
//
// An advisory lock (flock) on the deck's file as it stands at its path. Readers of the deck
// never meet it, no file is made for it, and it ends with the descriptor of its holder, also
// when the holder is killed. A write replaces the file, so a lock is on the file that was at the
// path when it was taken; the taker checks that it still is, and takes it again on the new one
// otherwise.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "base/clock.h"
#include "base/fs.h"

namespace pelnor::pptx_file::target {

// Takes the write lock on `deck`, trying every few milliseconds of `clock` for at most `wait` while
// `give_up` says no. Gives the locked descriptor (the lock goes with it), or an empty one where
// the deck cannot be opened or its file system has no such locks (nothing to hold then: the
// write goes on and its looks at the deck decide). Nothing when the wait ran out or was given
// up: another writer holds the deck.
std::optional<base::UniqueFd> deck_write_lock_take(base::Clock& clock, const std::filesystem::path& deck,
                                                   std::chrono::milliseconds wait,
                                                   const std::function<bool()>& give_up);

}  // namespace pelnor::pptx_file::target
