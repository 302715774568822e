#pragma once
// The turns that writers of one deck take, so that two writes never both replace it: the later
// one waits, then reads the other's write.
//
// Writes of one deck from this Hub wait for each other in a queue of the Hub's own, in order of
// arrival, whatever each of them takes: no write of this Hub waits on the deck's file for
// another write of this Hub. The queue is the file's (its device and inode), so that two names
// of one deck (a hard link, a bind mount) are one queue; a write that puts its new file at the
// path hands the queue on to that file.
//
// Other writers (another Hub, another home, a program that locks the files it saves) meet the
// lock a write holds from its reading of the deck to its rename: an advisory lock (flock) on the
// deck's file as it stands at its path, taken on the one descriptor the write reads the deck
// through (so that a file system that enforces the lock never refuses the write's own reads).
// That descriptor is opened once for the wait and for reading only, so that a wait makes no
// "written" event of the file for the programs that watch it; only where the file system
// emulates the lock with record locks, which take an exclusive lock only on a descriptor open
// for writing, is it opened for writing, where the file allows it. Readers of the deck never meet
// the lock, no file is made for it, and it ends with the descriptor of its holder, also when the
// holder is killed. A write replaces the file, so a lock is on the file that was at the path when
// it was taken; the taker checks that it still is, and takes it on the new one otherwise.
//
// Each write may be kept waiting by another writer's hold for a bound of its own, counted from
// when it joined the queue: the hold counts against every write of the queue at once, the one
// whose turn it is and those behind it, so that a write behind others answers within its own
// bound and not theirs added up. Waiting for this Hub's own writes is not bounded.
//
// Neither wait holds a thread or another lock: a deck another writer holds keeps only the writes
// of that deck waiting.
#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "base/async.h"
#include "base/clock.h"
#include "base/fs.h"

namespace pelnor::pptx_file::target {

// Why the deck could not be opened and held: it cannot be opened (`err`, the errno of its
// opening), another writer held it past the wait, or the wait was given up.
struct DeckLockFailure {
  enum class Kind { unreadable, held, given_up } kind = Kind::held;
  int err = 0;
};

// ---- the Hub's own queue of a deck's writes ----

// A write's turn at its deck among this Hub's writes of it; the next write in the queue has its
// turn once this one ends.
class DeckWriteTurn {
 public:
  struct Place;
  DeckWriteTurn() = default;
  explicit DeckWriteTurn(std::shared_ptr<Place> place) : place_(std::move(place)) {}
  DeckWriteTurn(DeckWriteTurn&& other) noexcept = default;
  DeckWriteTurn& operator=(DeckWriteTurn&& other) noexcept;
  ~DeckWriteTurn() { release(); }
  void release();
  // After this write put its new file at `deck`: the writes of that file queue behind this one.
  void moved_to(const std::filesystem::path& deck);
  const std::shared_ptr<Place>& place() const { return place_; }

 private:
  std::shared_ptr<Place> place_;
};

// Waits for the turn of a write of the file at `deck` among this Hub's writes of that file, in
// order of arrival. Another writer's hold of the deck may keep it waiting `hold_wait` at most,
// counted from now, behind other writes and at its own turn alike. Fails with `given_up` once
// `stop` is stopped first, and with `held` once another writer's hold took its bound while it
// waited behind others (the write then leaves the queue).
base::Task<std::expected<DeckWriteTurn, DeckLockFailure>> deck_write_turn_take(base::Clock& clock,
                                                                                std::filesystem::path deck,
                                                                                std::chrono::milliseconds hold_wait,
                                                                                std::stop_token stop);

// What this Hub's writes of the file at `deck` do now: none; one is under way (its turn came and
// no other writer keeps it waiting); or they wait (`waiting` of them) for another writer's hold.
struct DeckWritesNow {
  enum class State { none, writing, waiting_for_other } state = State::none;
  std::size_t waiting = 0;
};
DeckWritesNow deck_writes_now(const std::filesystem::path& deck);

// ---- the lock other writers meet ----

// The deck opened for its write: the package is read through `fd`, and the lock is on it.
struct DeckOpening {
  base::UniqueFd fd;
  // False where the deck's file system has no such locks (nothing to hold then: the write goes on
  // and its looks at the deck decide). For a look, whether the lock was free.
  bool locked = false;
};

// At the turn of `turn`: opens `deck` and takes its write lock, trying every few milliseconds of
// `clock` for what is left of the turn's bound while `stop` is not stopped. The deck is opened
// once for the wait, and again only when another file was put at its path meanwhile. A lock
// this Hub's own write of the file holds (a write of another queue of it, while a new file took
// the place of the one a queue was of) is waited for unbounded, and never taken for another
// writer's.
base::Task<std::expected<DeckOpening, DeckLockFailure>> deck_write_lock_take(base::Clock& clock, DeckWriteTurn& turn,
                                                                             std::filesystem::path deck,
                                                                             std::stop_token stop);

// For a dry run, never waiting: the deck opened as its write would open it, and `locked` true
// when its lock is free now (taken and let go at once) or the file system has none, false when
// another writer holds it.
std::expected<DeckOpening, DeckLockFailure> deck_write_lock_look(const std::filesystem::path& deck);

}  // namespace pelnor::pptx_file::target
