#include "documents/daily_backup.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <system_error>

#include "base/crypto.h"
#include "base/fs.h"
#include "base/text.h"

namespace pelnor::documents {
namespace fs = std::filesystem;

std::string local_date(int64_t unix_ms) {
  const std::time_t secs = static_cast<std::time_t>(unix_ms / 1000 - (unix_ms % 1000 < 0 ? 1 : 0));
  std::tm tm{};
  localtime_r(&secs, &tm);
  char buf[32];
  const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return std::string(buf, n);
}

std::string backup_file_name(const fs::path& target, std::string_view default_stem, std::string_view date,
                             std::string_view ext) {
  std::string stem = base::utf8_lossy(target.stem().string());
  if (stem.empty()) stem = default_stem;
  return fmt::format("{} {}.{}", stem, date, ext);
}

namespace {


bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Writes bytes (or the source file's content) to a temporary file in the folder and links it
// to `final_path` only when that name is free. A name taken meanwhile counts as done.
base::Status create_new(const fs::path& final_path, const fs::path& source, std::optional<std::string_view> bytes) {
  const fs::path tmp = final_path.parent_path() / ("." + base::random_hex(8) + ".backup-tmp");
  const int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) return std::unexpected(base::errno_text(errno));
  bool ok = true;
  int err = 0;
  if (bytes) {
    ok = write_all(out, *bytes);
    if (!ok) err = errno;
  } else {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
      ok = false;
      err = errno;
    } else {
      char buf[1 << 16];
      for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
          ok = false;
          err = errno;
          break;
        }
        if (n == 0) break;
        if (!write_all(out, std::string_view(buf, static_cast<std::size_t>(n)))) {
          ok = false;
          err = errno;
          break;
        }
      }
      ::close(in);
    }
  }
  if (ok && ::fsync(out) != 0) {
    ok = false;
    err = errno;
  }
  if (::close(out) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::link(tmp.c_str(), final_path.c_str()) != 0 && errno != EEXIST) {
    ok = false;
    err = errno;
  }
  ::unlink(tmp.c_str());
  if (!ok) return std::unexpected(base::errno_text(err));
  return {};
}

}  // namespace

base::Status daily_backup(const fs::path& target, const fs::path& backup_folder, std::string_view default_stem,
                          std::string_view ext, std::optional<std::string_view> bytes, base::Clock& clock) {
  std::error_code ec;
  if (!fs::is_regular_file(target, ec)) return {};
  const fs::path backup = backup_folder / backup_file_name(target, default_stem, local_date(clock.unix_ms()), ext);
  // A failed look-up counts as not found.
  if (fs::exists(fs::symlink_status(backup, ec))) return {};
  ec.clear();
  fs::create_directories(backup_folder, ec);
  if (ec || !fs::is_directory(backup_folder)) {
    if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
    return std::unexpected(fmt::format("Could not create {}: {}", backup_folder.string(), ec.message()));
  }
  if (auto st = create_new(backup, target, bytes); !st)
    return std::unexpected(fmt::format("Could not back up {}: {}", target.string(), st.error()));
  return {};
}

}  // namespace pelnor::documents
