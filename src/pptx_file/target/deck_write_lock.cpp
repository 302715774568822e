#include "pptx_file/target/deck_write_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

namespace pelnor::pptx_file::target {

namespace {

// Whether the descriptor is of the file at `path` now.
bool still_at(int fd, const std::filesystem::path& path) {
  struct stat held {};
  struct stat there {};
  if (::fstat(fd, &held) != 0 || ::stat(path.c_str(), &there) != 0) return false;
  return held.st_ino == there.st_ino && held.st_dev == there.st_dev;
}

}  // namespace

std::optional<base::UniqueFd> deck_write_lock_take(base::Clock& clock, const std::filesystem::path& deck,
                                                   std::chrono::milliseconds wait,
                                                   const std::function<bool()>& give_up) {
  using namespace std::chrono_literals;
  const auto until = clock.now() + wait;
  for (;;) {
    // Read-only: a lock needs no right to write the deck, and the deck is never changed in place.
    auto opened = base::open_regular_file(deck);
    if (!opened) return base::UniqueFd();
    base::UniqueFd fd = std::move(*opened);
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
      // A writer that renamed its file over the deck meanwhile holds the old file's lock: the
      // lock that counts is the new file's.
      if (still_at(fd.get(), deck)) return fd;
      continue;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) return base::UniqueFd();
    fd.reset();
    if (give_up() || clock.now() >= until) return std::nullopt;
    clock.sleep_for(10ms);
  }
}

}  // namespace pelnor::pptx_file::target
