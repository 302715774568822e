#pragma once
// The lock a deck write holds from its reading of the deck to its rename, so that two Hubs (two
// homes, two processes) writing one deck never both replace it: the later one waits, then reads
// the other's write.
//
// An advisory lock (flock) on the deck's file as it stands at its path, taken on the one
// descriptor the write reads the deck through (so that a file system that enforces the lock
// never refuses the write's own reads), opened for writing where the file allows it (a file
// system that emulates the lock with record locks takes an exclusive one only on such a
// descriptor). Readers of the deck never meet it, no file is made for it, and it ends with the
// descriptor of its holder, also when the holder is killed. A write replaces the file, so a lock
// is on the file that was at the path when it was taken; the taker checks that it still is, and
// takes it again on the new one otherwise.
//
// The wait holds no thread and no other lock: a deck another program holds keeps only the writes
// of that deck waiting.
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>

#include "base/async.h"
#include "base/clock.h"
#include "base/fs.h"

namespace pelnor::pptx_file::target {

// The deck opened for its write: the package is read through `fd`, and the lock is on it.
struct DeckOpening {
  base::UniqueFd fd;
  // False where the deck's file system has no such locks (nothing to hold then: the write goes on
  // and its looks at the deck decide). For a look, whether the lock was free.
  bool locked = false;
};

// Why the deck could not be opened and held: it cannot be opened (`err`, the errno of its
// opening), another writer held it past the wait, or the wait was given up.
struct DeckLockFailure {
  enum class Kind { unreadable, held, given_up } kind = Kind::held;
  int err = 0;
};

// Opens `deck` and takes its write lock, trying every few milliseconds of `clock` for at most
// `wait` while `give_up` says no.
base::Task<std::expected<DeckOpening, DeckLockFailure>> deck_write_lock_take(base::Clock& clock,
                                                                             std::filesystem::path deck,
                                                                             std::chrono::milliseconds wait,
                                                                             std::function<bool()> give_up);

// For a dry run, never waiting: the deck opened as its write would open it, and `locked` true
// when its lock is free now (taken and let go at once) or the file system has none, false when
// another writer holds it.
std::expected<DeckOpening, DeckLockFailure> deck_write_lock_look(const std::filesystem::path& deck);

}  // namespace pelnor::pptx_file::target
