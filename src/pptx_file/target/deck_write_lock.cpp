#include "pptx_file/target/deck_write_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

#include "base/log.h"

namespace pelnor::pptx_file::target {

// ---- the Hub's own queue ----

struct DeckWriteTurn::Place {
  std::shared_ptr<base::AsyncEvent> woken = std::make_shared<base::AsyncEvent>();
  bool granted = false;  // guarded by the queues' mutex
};

namespace {

// The writes of each deck, the one whose turn it is first; a deck without writes has no entry.
struct DeckQueues {
  std::mutex mutex;
  std::map<std::string, std::deque<std::shared_ptr<DeckWriteTurn::Place>>, std::less<>> decks;
};
DeckQueues& deck_queues() {
  static DeckQueues queues;
  return queues;
}

// Takes `place` out of its deck's queue; when it had the turn, the next write has it.
void leave(const std::string& deck, const std::shared_ptr<DeckWriteTurn::Place>& place) {
  DeckQueues& queues = deck_queues();
  std::shared_ptr<base::AsyncEvent> next;
  {
    std::lock_guard lock(queues.mutex);
    auto it = queues.decks.find(deck);
    if (it == queues.decks.end()) return;
    auto& queue = it->second;
    const auto at = std::find(queue.begin(), queue.end(), place);
    if (at == queue.end()) return;
    const bool had_turn = at == queue.begin();
    queue.erase(at);
    if (queue.empty()) {
      queues.decks.erase(it);
    } else if (had_turn) {
      queue.front()->granted = true;
      next = queue.front()->woken;
    }
  }
  if (next) next->set();
}

bool granted(const std::shared_ptr<DeckWriteTurn::Place>& place) {
  std::lock_guard lock(deck_queues().mutex);
  return place->granted;
}

}  // namespace

DeckWriteTurn& DeckWriteTurn::operator=(DeckWriteTurn&& other) noexcept {
  if (this != &other) {
    release();
    deck_ = std::move(other.deck_);
    place_ = std::move(other.place_);
  }
  return *this;
}

void DeckWriteTurn::release() {
  if (auto place = std::exchange(place_, nullptr)) leave(deck_, place);
}

base::Task<std::optional<DeckWriteTurn>> deck_write_turn_take(std::string deck, std::stop_token stop) {
  auto place = std::make_shared<DeckWriteTurn::Place>();
  {
    DeckQueues& queues = deck_queues();
    std::lock_guard lock(queues.mutex);
    auto& queue = queues.decks[deck];
    queue.push_back(place);
    place->granted = queue.size() == 1;
  }
  // Woken by its turn or by the stop, whichever comes first.
  std::stop_callback on_stop(stop, [woken = place->woken] { woken->set(); });
  if (!granted(place)) co_await place->woken->wait();
  if (stop.stop_requested() || !granted(place)) {
    leave(deck, place);
    co_return std::nullopt;
  }
  co_return DeckWriteTurn(std::move(deck), std::move(place));
}

bool deck_write_turn_busy(const std::string& deck) {
  DeckQueues& queues = deck_queues();
  std::lock_guard lock(queues.mutex);
  return queues.decks.contains(deck);
}

// ---- the lock other writers meet ----

namespace {

// Whether the descriptor is of the file at `path` now.
bool still_at(int fd, const std::filesystem::path& path) {
  struct stat held {};
  struct stat there {};
  if (::fstat(fd, &held) != 0 || ::stat(path.c_str(), &there) != 0) return false;
  return held.st_ino == there.st_ino && held.st_dev == there.st_dev;
}

// The deck as one write's tries of its lock see it: one descriptor, kept from try to try.
class LockTries {
 public:
  explicit LockTries(std::filesystem::path deck) : deck_(std::move(deck)) {}

  enum class Tried { locked, held, moved, no_locks };

  // One try: the lock taken on the file at the path, held by another writer, taken or met on a
  // file that another was put in place of (the next try opens that one), or none to take.
  std::expected<Tried, DeckLockFailure> once() {
    if (!fd_) {
      auto opened = writable_ ? base::open_regular_file_writable(deck_) : base::open_regular_file(deck_);
      if (!opened) return std::unexpected(DeckLockFailure{DeckLockFailure::Kind::unreadable, opened.error()});
      fd_ = std::move(*opened);
    }
    if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) {
      // A writer that renamed its file over the deck meanwhile held the old file's lock: the
      // lock that counts is the new file's.
      if (still_at(fd_.get(), deck_)) return Tried::locked;
      fd_.reset();
      return Tried::moved;
    }
    const int err = errno;
    if (err == EWOULDBLOCK || err == EINTR) {
      if (still_at(fd_.get(), deck_)) return Tried::held;
      fd_.reset();
      return Tried::moved;
    }
    // A lock emulated by record locks (NFS) is exclusive only on a descriptor open for writing.
    if (err == EBADF && !writable_) {
      writable_ = true;
      fd_.reset();
      return once();
    }
    return Tried::no_locks;
  }

  base::UniqueFd take() { return std::move(fd_); }

 private:
  std::filesystem::path deck_;
  base::UniqueFd fd_;
  bool writable_ = false;
};

}  // namespace

base::Task<std::expected<DeckOpening, DeckLockFailure>> deck_write_lock_take(base::Clock& clock,
                                                                             std::filesystem::path deck,
                                                                             std::chrono::milliseconds wait,
                                                                             std::function<bool()> give_up) {
  using namespace std::chrono_literals;
  const auto until = clock.now() + wait;
  const std::string text = base::path_text(deck);
  LockTries tries(std::move(deck));
  bool said = false;
  bool moved = false;
  for (;;) {
    auto tried = tries.once();
    if (!tried) co_return std::unexpected(tried.error());
    if (*tried == LockTries::Tried::locked) co_return DeckOpening{tries.take(), true};
    if (*tried == LockTries::Tried::no_locks) co_return DeckOpening{tries.take(), false};
    if (*tried == LockTries::Tried::held && !std::exchange(said, true)) {
      base::log("mcp-editor", fmt::format("{} is held by another writer; its write waits for it (at most {} s)", text,
                                          std::chrono::duration_cast<std::chrono::seconds>(wait).count()));
    }
    // Another file put at the path (the other writer's, renamed over the deck) is tried at once,
    // once; a path that files keep being put at, and a held deck, are tried again on the clock.
    if (*tried == LockTries::Tried::moved && !std::exchange(moved, true)) continue;
    moved = false;
    if (give_up()) co_return std::unexpected(DeckLockFailure{DeckLockFailure::Kind::given_up});
    if (clock.now() >= until) co_return std::unexpected(DeckLockFailure{DeckLockFailure::Kind::held});
    co_await base::sleep(clock, 10ms);
  }
}

std::expected<DeckOpening, DeckLockFailure> deck_write_lock_look(const std::filesystem::path& deck) {
  // A path that other files keep being put at is looked at a few times, then taken as free: no
  // writer holds what stands there long enough to keep a write waiting.
  constexpr int kLooks = 3;
  LockTries tries(deck);
  for (int look = 1;; ++look) {
    auto tried = tries.once();
    if (!tried) return std::unexpected(tried.error());
    switch (*tried) {
      case LockTries::Tried::locked: {
        DeckOpening free{tries.take(), true};
        ::flock(free.fd.get(), LOCK_UN);
        return free;
      }
      case LockTries::Tried::no_locks:
        return DeckOpening{tries.take(), true};
      case LockTries::Tried::held:
        return DeckOpening{tries.take(), false};
      case LockTries::Tried::moved:
        if (look < kLooks) continue;
        break;
    }
    auto opened = base::open_regular_file(deck);
    if (!opened) return std::unexpected(DeckLockFailure{DeckLockFailure::Kind::unreadable, opened.error()});
    return DeckOpening{std::move(*opened), true};
  }
}

}  // namespace pelnor::pptx_file::target
