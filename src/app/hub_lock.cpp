/*
 * Uses an exclusive advisory lock on one file to mark a single process as its holder.
 * hub_lock_path picks the file, hub_lock_take creates and locks it without waiting, and
 * hub_lock_held looks it up in the kernel's lock list. The returned descriptor is the lock:
 * closing it gives the lock up.
 */
#include "app/hub_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/app_paths.h"

namespace pelnor::app {

namespace fs = std::filesystem;

base::Result<fs::path> hub_lock_path() {
  if (auto home = eval_home_override()) return *home / "hub.lock";
  auto data = app_data_dir();
  if (!data) return base::fail(data.error());
  return *data / "single-instance.lock";
}

base::Result<base::UniqueFd> hub_lock_take(const fs::path& path) {
  // The folder's own failure says what is wrong: the open after it would only find no folder.
  const fs::path folder = path.parent_path();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return base::fail("cannot create the folder " + folder.string() + ": " + base::errno_text(ec.value()));
  // O_CLOEXEC keeps a started program from inheriting the descriptor and holding the lock after
  // this process ends. O_NOFOLLOW makes a symbolic link at this path an error instead of locking
  // its target.
  base::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd && errno == EROFS) {
    return base::fail("cannot create " + path.string() + ": the folder " + folder.string() +
                      " is on a read-only file system");
  }
  if (!fd) return base::fail("cannot open " + path.string() + ": " + base::errno_text(errno));
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return fd;
  // Someone else holding the lock is not an error: the result succeeds with an empty descriptor,
  // so callers must test both.
  if (errno == EWOULDBLOCK) return base::UniqueFd();
  return base::fail("cannot lock " + path.string() + ": " + base::errno_text(errno));
}

bool hub_lock_held(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  // Each line: "<n>: FLOCK  ADVISORY  WRITE <pid> <major>:<minor>:<inode> <start> <end>"; the
  // device is written in hexadecimal. Lines of waiters ("->") name no holder.
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    if (line.find("->") != std::string::npos) continue;
    std::istringstream fields(line);
    std::string number, kind, mode, access, pid, id;
    if (!(fields >> number >> kind >> mode >> access >> pid >> id)) continue;
    unsigned major = 0, minor = 0;
    unsigned long long inode = 0;
    if (std::sscanf(id.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3) continue;
    // Inode numbers repeat across file systems, so the device must match too: "08:02:1234" means
    // major 8, minor 2, inode 1234.
    if (inode == st.st_ino && major == ::major(st.st_dev) && minor == ::minor(st.st_dev)) return true;
  }
  return false;
}

}  // namespace pelnor::app
