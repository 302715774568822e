/*
 * Keeps a dated copy of a file before it is overwritten. daily_backup first settles whether a copy
 * is due, then makes the folder, and create_new writes the file. The early existence check only
 * spares work: the creation itself decides a race between two savers, and the loser still reports
 * success.
 */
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
  // Division truncates towards zero, so a time before 1970 with a fraction needs one second less:
  // -1 ms gives 0 - 1 = -1, while -1000 ms stays at -1.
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

// Writes bytes (or the source file's content) as a new file in the folder, shown under
// `final_path` only once complete and only when that name is free. A name taken meanwhile
// counts as done.
base::Status create_new(const fs::path& final_path, const fs::path& source, std::optional<std::string_view> bytes) {
  base::UniqueFd dir(::open(final_path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return std::unexpected(base::errno_text(errno));
  const std::string name = final_path.filename().string();
  auto created =
      bytes ? base::create_new_file(dir.get(), name, *bytes) : base::create_new_copy(dir.get(), name, source);
  if (!created && created.error() != EEXIST) return std::unexpected(base::errno_text(created.error()));
  return {};
}

}  // namespace

base::Status daily_backup(const fs::path& target, const fs::path& backup_folder, std::string_view default_stem,
                          std::string_view ext, std::optional<std::string_view> bytes, base::Clock& clock) {
  std::error_code ec;
  // A target that does not exist yet has nothing to back up, which is success; a folder ends here
  // too.
  if (!fs::is_regular_file(target, ec)) return {};
  const fs::path backup = backup_folder / backup_file_name(target, default_stem, local_date(clock.unix_ms()), ext);
  // A failed look-up counts as not found.
  if (fs::exists(fs::symlink_status(backup, ec))) return {};
  ec.clear();
  fs::create_directories(backup_folder, ec);
  if (ec || !fs::is_directory(backup_folder)) {
    // The folder check can fail with no error recorded; the message still needs a reason.
    if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
    return std::unexpected(fmt::format("Could not create {}: {}", backup_folder.string(), ec.message()));
  }
  if (auto st = create_new(backup, target, bytes); !st)
    return std::unexpected(fmt::format("Could not back up {}: {}", target.string(), st.error()));
  return {};
}

}  // namespace pelnor::documents
