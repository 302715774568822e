#include "pptx_file/target/deck_write_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>

namespace pelnor::pptx_file::target {

namespace {

// Whether the descriptor is of the file at `path` now.
bool still_at(int fd, const std::filesystem::path& path) {
  struct stat held {};
  struct stat there {};
  if (::fstat(fd, &held) != 0 || ::stat(path.c_str(), &there) != 0) return false;
  return held.st_ino == there.st_ino && held.st_dev == there.st_dev;
}

// One try: the deck opened and locked (or without a lock where its file system has none),
// nothing when another writer holds it.
std::expected<std::optional<DeckOpening>, DeckLockFailure> lock_tried(const std::filesystem::path& deck) {
  for (;;) {
    auto opened = base::open_regular_file_writable(deck);
    if (!opened) return std::unexpected(DeckLockFailure{DeckLockFailure::Kind::unreadable, opened.error()});
    base::UniqueFd fd = std::move(*opened);
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
      // A writer that renamed its file over the deck meanwhile holds the old file's lock: the
      // lock that counts is the new file's.
      if (still_at(fd.get(), deck)) return DeckOpening{std::move(fd), true};
      continue;
    }
    if (errno == EWOULDBLOCK || errno == EINTR) return std::nullopt;
    return DeckOpening{std::move(fd), false};
  }
}

}  // namespace

base::Task<std::expected<DeckOpening, DeckLockFailure>> deck_write_lock_take(base::Clock& clock,
                                                                             std::filesystem::path deck,
                                                                             std::chrono::milliseconds wait,
                                                                             std::function<bool()> give_up) {
  using namespace std::chrono_literals;
  const auto until = clock.now() + wait;
  for (;;) {
    auto tried = lock_tried(deck);
    if (!tried) co_return std::unexpected(tried.error());
    if (*tried) co_return std::move(**tried);
    if (give_up()) co_return std::unexpected(DeckLockFailure{DeckLockFailure::Kind::given_up});
    if (clock.now() >= until) co_return std::unexpected(DeckLockFailure{DeckLockFailure::Kind::held});
    co_await base::sleep(clock, 10ms);
  }
}

std::expected<DeckOpening, DeckLockFailure> deck_write_lock_look(const std::filesystem::path& deck) {
  auto tried = lock_tried(deck);
  if (!tried) return std::unexpected(tried.error());
  if (*tried) {
    DeckOpening free = std::move(**tried);
    if (free.locked) ::flock(free.fd.get(), LOCK_UN);
    free.locked = true;
    return free;
  }
  auto opened = base::open_regular_file(deck);
  if (!opened) return std::unexpected(DeckLockFailure{DeckLockFailure::Kind::unreadable, opened.error()});
  return DeckOpening{std::move(*opened), false};
}

}  // namespace pelnor::pptx_file::target
