#pragma once
// The five file tools of the developer tool set: list_dir, read_file, search_files, write_file
// and edit_file. Each takes the path the path check resolved and the call's arguments, and gives
// the text an assistant reads or the failure message.
#include <filesystem>
#include <string>

#include "base/json_fwd.h"
#include "base/result.h"

namespace pelnor::dev {

inline constexpr std::size_t kListDirMaxEntries = 2000;
inline constexpr std::size_t kReadFileMaxLines = 2000;
inline constexpr std::size_t kSearchMaxMatches = 200;
// Files larger than this are neither read nor searched; a file with a NUL byte in its first
// kTextProbeBytes is not text.
inline constexpr std::uint64_t kTextFileMaxBytes = 8u << 20;
inline constexpr std::size_t kTextProbeBytes = 8192;

// Folders neither listed nor searched.
bool dev_tool_skipped_folder(std::string_view name);

// "<name>/" for folders, "<name> (<n> bytes)" for files, two spaces per level, sorted by name.
base::Result<std::string> dev_list_dir(const std::filesystem::path& folder, const base::json::Json& args);
// "<n>| <line>" for the lines from..to (1-based, inclusive), at most 2000.
base::Result<std::string> dev_read_file(const std::filesystem::path& file, const base::json::Json& args);
// "<path below the folder>:<line>: <text>" for lines that match the RE2 pattern, at most 200.
base::Result<std::string> dev_search_files(const std::filesystem::path& folder, const base::json::Json& args);
base::Result<std::string> dev_write_file(const std::filesystem::path& file, const base::json::Json& args);
base::Result<std::string> dev_edit_file(const std::filesystem::path& file, const base::json::Json& args);

}  // namespace pelnor::dev
