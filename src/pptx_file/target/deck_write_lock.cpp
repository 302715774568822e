#include "pptx_file/target/deck_write_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <set>
#include <vector>
#include <utility>

#include "base/log.h"

namespace pelnor::pptx_file::target {

// ---- the Hub's own queue ----

namespace {

// A deck as its queue knows it: the file (device and inode), or the path where it has none.
struct DeckKey {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::string path;  // only where the file could not be looked at
  auto operator<=>(const DeckKey&) const = default;
};

DeckKey key_of(const struct stat& st) {
  return DeckKey{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), {}};
}

DeckKey key_of(const std::filesystem::path& deck) {
  struct stat st {};
  if (::stat(deck.c_str(), &st) == 0) return key_of(st);
  return DeckKey{0, 0, base::path_text(deck)};
}

std::optional<DeckKey> key_of(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return key_of(st);
}

struct DeckQueue;

}  // namespace

struct DeckWriteTurn::Place {
  // Set, and replaced by a new one, when something the write waits for may have changed: its
  // turn, another writer's hold of the deck, its stop.
  std::shared_ptr<base::AsyncEvent> woken = std::make_shared<base::AsyncEvent>();
  // The rest is guarded by the queues' mutex.
  std::shared_ptr<DeckQueue> queue;
  bool granted = false;
  // The file whose lock this write holds, once it has it, and a descriptor of the lock's opening,
  // to let it go before the next write's turn (the package read keeps descriptors of its own).
  std::optional<DeckKey> locked;
  base::UniqueFd lock;
  base::Clock* clock = nullptr;
  base::SteadyTime joined{};
  std::chrono::milliseconds hold_wait{};
  // Time another writer's holds kept this write waiting, before the hold under way.
  base::Duration held_before{};
};

namespace {

// The writes of one file, the one whose turn it is first.
struct DeckQueue {
  DeckKey key;
  std::deque<std::shared_ptr<DeckWriteTurn::Place>> places;
  // Since when another writer holds the deck while the write whose turn it is waits for it.
  std::optional<base::SteadyTime> held_since;
};

struct DeckQueues {
  std::mutex mutex;
  std::map<DeckKey, std::shared_ptr<DeckQueue>> decks;
  // The files whose lock a write of this Hub holds.
  std::multiset<DeckKey> locked;
};
DeckQueues& deck_queues() {
  static DeckQueues queues;
  return queues;
}

// With the mutex held: the event `place` waits on, replaced, to be set once the mutex is let go.
std::shared_ptr<base::AsyncEvent> take_woken(DeckWriteTurn::Place& place) {
  return std::exchange(place.woken, std::make_shared<base::AsyncEvent>());
}

void wake(const std::shared_ptr<DeckWriteTurn::Place>& place) {
  std::shared_ptr<base::AsyncEvent> woken;
  {
    std::lock_guard lock(deck_queues().mutex);
    woken = take_woken(*place);
  }
  woken->set();
}

// With the mutex held: how long another writer's holds kept `place` waiting until `now`.
base::Duration held_for(const DeckWriteTurn::Place& place, base::SteadyTime now) {
  base::Duration held = place.held_before;
  if (place.queue && place.queue->held_since) held += now - std::max(*place.queue->held_since, place.joined);
  return std::max(held, base::Duration::zero());
}

// With the mutex held: the hold under way ends at `now` for every write of the queue; the events
// to set once the mutex is let go join `woken`.
void hold_ends(DeckQueue& queue, base::SteadyTime now, std::vector<std::shared_ptr<base::AsyncEvent>>& woken) {
  if (!queue.held_since) return;
  for (const auto& place : queue.places) {
    place->held_before = held_for(*place, now);
    woken.push_back(take_woken(*place));
  }
  queue.held_since.reset();
}

void set_all(const std::vector<std::shared_ptr<base::AsyncEvent>>& woken) {
  for (const auto& event : woken) event->set();
}

// Takes `place` out of its queue; when it had the turn, the next write has it. The hold under way,
// if any, ends for the writes left when `place` was the one waiting for it.
void leave(const std::shared_ptr<DeckWriteTurn::Place>& place) {
  const base::SteadyTime now = place->clock->now();
  DeckQueues& queues = deck_queues();
  std::vector<std::shared_ptr<base::AsyncEvent>> woken;
  base::UniqueFd held;
  // (Let go before the next write has its turn, so that it never meets this write's lock.)
  struct LetGo {
    base::UniqueFd& fd;
    std::vector<std::shared_ptr<base::AsyncEvent>>& woken;
    ~LetGo() {
      if (fd) ::flock(fd.get(), LOCK_UN);
      fd.reset();
      set_all(woken);
    }
  } let_go{held, woken};
  {
    std::lock_guard lock(queues.mutex);
    held = std::move(place->lock);
    if (place->locked) {
      if (auto at = queues.locked.find(*place->locked); at != queues.locked.end()) queues.locked.erase(at);
      place->locked.reset();
    }
    const std::shared_ptr<DeckQueue> queue = std::exchange(place->queue, nullptr);
    if (!queue) return;
    auto& waiting = queue->places;
    const auto at = std::find(waiting.begin(), waiting.end(), place);
    if (at == waiting.end()) return;
    const bool had_turn = at == waiting.begin();
    if (had_turn) hold_ends(*queue, now, woken);
    waiting.erase(at);
    if (waiting.empty()) {
      if (auto it = queues.decks.find(queue->key); it != queues.decks.end() && it->second == queue) queues.decks.erase(it);
    } else if (had_turn) {
      waiting.front()->granted = true;
      woken.push_back(take_woken(*waiting.front()));
    }
  }
}

}  // namespace

DeckWriteTurn& DeckWriteTurn::operator=(DeckWriteTurn&& other) noexcept {
  if (this != &other) {
    release();
    place_ = std::move(other.place_);
  }
  return *this;
}

void DeckWriteTurn::release() {
  // (Only the write whose turn it is ends a hold, and it ends it before it lets its turn go.)
  if (auto place = std::exchange(place_, nullptr)) leave(place);
}

void DeckWriteTurn::moved_to(const std::filesystem::path& deck) {
  if (!place_) return;
  const DeckKey key = key_of(deck);
  DeckQueues& queues = deck_queues();
  std::lock_guard lock(queues.mutex);
  const std::shared_ptr<DeckQueue>& queue = place_->queue;
  if (!queue || queue->key == key) return;
  // A write sent in the moment since the rename queued at the new file already: the two queues
  // then take their turns side by side, and the locks keep their writes apart.
  if (queues.decks.contains(key)) return;
  if (auto it = queues.decks.find(queue->key); it != queues.decks.end() && it->second == queue) queues.decks.erase(it);
  queue->key = key;
  queues.decks.emplace(key, queue);
}

base::Task<std::expected<DeckWriteTurn, DeckLockFailure>> deck_write_turn_take(base::Clock& clock,
                                                                                std::filesystem::path deck,
                                                                                std::chrono::milliseconds hold_wait,
                                                                                std::stop_token stop) {
  auto place = std::make_shared<DeckWriteTurn::Place>();
  place->clock = &clock;
  place->joined = clock.now();
  place->hold_wait = hold_wait;
  {
    const DeckKey key = key_of(deck);
    DeckQueues& queues = deck_queues();
    std::lock_guard lock(queues.mutex);
    auto& queue = queues.decks[key];
    if (!queue) queue = std::make_shared<DeckQueue>(DeckQueue{key, {}, std::nullopt});
    queue->places.push_back(place);
    place->queue = queue;
    place->granted = queue->places.size() == 1;
  }
  // Woken by its turn, by a change of another writer's hold, or by the stop.
  std::stop_callback on_stop(stop, [place] { wake(place); });
  for (;;) {
    std::shared_ptr<base::AsyncEvent> woken;
    std::optional<base::Duration> left;
    {
      std::lock_guard lock(deck_queues().mutex);
      if (!stop.stop_requested() && place->granted) break;
      if (!stop.stop_requested() && place->queue && place->queue->held_since) {
        left = place->hold_wait - held_for(*place, clock.now());
      }
      woken = place->woken;
    }
    if (stop.stop_requested()) {
      leave(place);
      co_return std::unexpected(DeckLockFailure{DeckLockFailure::Kind::given_up});
    }
    if (left && *left <= base::Duration::zero()) {
      base::log("mcp-editor", fmt::format("{} is held by another writer; a write of it waiting behind this Hub's others "
                                          "gives up after {} s of its hold",
                                          base::path_text(deck),
                                          std::chrono::duration_cast<std::chrono::seconds>(hold_wait).count()));
      leave(place);
      co_return std::unexpected(DeckLockFailure{DeckLockFailure::Kind::held});
    }
    if (left) {
      (void)co_await woken->wait_for(clock, *left);
    } else {
      co_await woken->wait();
    }
  }
  co_return DeckWriteTurn(std::move(place));
}

DeckWritesNow deck_writes_now(const std::filesystem::path& deck) {
  const DeckKey key = key_of(deck);
  DeckQueues& queues = deck_queues();
  std::lock_guard lock(queues.mutex);
  const auto it = queues.decks.find(key);
  if (queues.locked.contains(key)) {
    return DeckWritesNow{DeckWritesNow::State::writing, it == queues.decks.end() ? 0 : it->second->places.size()};
  }
  if (it == queues.decks.end()) return {};
  const DeckQueue& queue = *it->second;
  if (queue.held_since) return DeckWritesNow{DeckWritesNow::State::waiting_for_other, queue.places.size()};
  return DeckWritesNow{DeckWritesNow::State::writing, queue.places.size()};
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
  int fd() const { return fd_.get(); }

 private:
  std::filesystem::path deck_;
  base::UniqueFd fd_;
  bool writable_ = false;
};

}  // namespace

namespace {

// The hold of another writer, as the write whose turn it is meets it: begun at its first sight,
// ended (for every write of the queue) when the wait ends, whatever its end.
class HoldSeen {
 public:
  HoldSeen(base::Clock& clock, std::shared_ptr<DeckWriteTurn::Place> place) : clock_(clock), place_(std::move(place)) {}
  ~HoldSeen() { end(); }
  HoldSeen(const HoldSeen&) = delete;
  HoldSeen& operator=(const HoldSeen&) = delete;

  // Another writer holds the deck now: the writes behind learn of it, to count it too.
  void begins() {
    std::vector<std::shared_ptr<base::AsyncEvent>> woken;
    {
      std::lock_guard lock(deck_queues().mutex);
      DeckQueue* queue = place_->queue.get();
      if (!queue || queue->held_since) return;
      queue->held_since = clock_.now();
      for (const auto& place : queue->places) {
        if (place != place_) woken.push_back(take_woken(*place));
      }
    }
    set_all(woken);
  }
  void end() {
    std::vector<std::shared_ptr<base::AsyncEvent>> woken;
    {
      std::lock_guard lock(deck_queues().mutex);
      if (place_->queue) hold_ends(*place_->queue, clock_.now(), woken);
    }
    set_all(woken);
  }
  // What is left of the write's bound; its event, set by its stop.
  base::Duration left() const {
    std::lock_guard lock(deck_queues().mutex);
    return place_->hold_wait - held_for(*place_, clock_.now());
  }
  std::shared_ptr<base::AsyncEvent> woken() const {
    std::lock_guard lock(deck_queues().mutex);
    return place_->woken;
  }
  // The lock is the write's: the file is known as held by this Hub, for the looks of others.
  void locked(int fd) {
    const std::optional<DeckKey> key = key_of(fd);
    base::UniqueFd copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    std::lock_guard lock(deck_queues().mutex);
    if (place_->locked || !key) return;
    place_->locked = *key;
    place_->lock = std::move(copy);
    deck_queues().locked.insert(*key);
  }

 private:
  base::Clock& clock_;
  std::shared_ptr<DeckWriteTurn::Place> place_;
};

// Whether a write of this Hub holds the lock of the file `fd` is open on.
bool held_by_this_hub(int fd) {
  const std::optional<DeckKey> key = key_of(fd);
  if (!key) return false;
  std::lock_guard lock(deck_queues().mutex);
  return deck_queues().locked.contains(*key);
}

}  // namespace

base::Task<std::expected<DeckOpening, DeckLockFailure>> deck_write_lock_take(base::Clock& clock, DeckWriteTurn& turn,
                                                                             std::filesystem::path deck,
                                                                             std::stop_token stop) {
  using namespace std::chrono_literals;
  const std::string text = base::path_text(deck);
  HoldSeen hold(clock, turn.place());
  std::stop_callback on_stop(stop, [place = turn.place()] { wake(place); });
  LockTries tries(std::move(deck));
  bool said = false;
  bool moved = false;
  for (;;) {
    auto tried = tries.once();
    if (!tried) co_return std::unexpected(tried.error());
    if (*tried == LockTries::Tried::locked) {
      DeckOpening opened{tries.take(), true};
      hold.locked(opened.fd.get());
      co_return opened;
    }
    if (*tried == LockTries::Tried::no_locks) co_return DeckOpening{tries.take(), false};
    // (A write of this Hub that holds the file is one of its own turns, however long it takes.)
    const bool ours = *tried == LockTries::Tried::held && held_by_this_hub(tries.fd());
    if (*tried == LockTries::Tried::moved && !std::exchange(moved, true)) continue;
    moved = false;
    if (!ours) {
      hold.begins();
      if (!std::exchange(said, true)) {
        base::log("mcp-editor", fmt::format("{} is held by another writer; its write waits for it (at most {} s)", text,
                                            std::chrono::ceil<std::chrono::seconds>(hold.left()).count()));
      }
    }
    if (stop.stop_requested()) co_return std::unexpected(DeckLockFailure{DeckLockFailure::Kind::given_up});
    const base::Duration left = hold.left();
    if (!ours && left <= base::Duration::zero()) co_return std::unexpected(DeckLockFailure{DeckLockFailure::Kind::held});
    // On the clock's waits, which a stop ends at once: the tries never run faster than the clock
    // goes, however a test drives it.
    const base::Duration step = 10ms;
    (void)co_await hold.woken()->wait_for(clock, ours ? step : std::min<base::Duration>(step, left));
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
