#pragma once
// The dated backup a saver makes before the first overwrite of a file on a given day.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/result.h"

namespace pelnor::documents {

// The local date of a wall-clock time, "%Y-%m-%d".
std::string local_date(int64_t unix_ms);

// "<stem> <date>.<ext>"; `default_stem` when the target has no stem (lossy text).
std::string backup_file_name(const std::filesystem::path& target, std::string_view default_stem,
                             std::string_view date, std::string_view ext);

// Makes the day's backup of `target` in `backup_folder` when one is due: the target exists as
// a file and nothing of the backup's name is in the folder. The folder is made with its
// parents. The backup holds `bytes` when given (what the saver already read), else a copy of
// the target. It is written to a temporary file and linked to its name only when no entry of
// that name exists, so a backup is never replaced and a failed write leaves nothing behind.
// Errors: "Could not create <folder>: <reason>", "Could not back up <target>: <reason>".
base::Status daily_backup(const std::filesystem::path& target, const std::filesystem::path& backup_folder,
                          std::string_view default_stem, std::string_view ext,
                          std::optional<std::string_view> bytes = std::nullopt,
                          base::Clock& clock = base::real_clock());

}  // namespace pelnor::documents
