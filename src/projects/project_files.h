#pragma once
// Acting on one file of a project for the pages: reading a CSV, preparing a document or an
// attached Google file for viewing, opening a file or folder with its default program and
// showing it in the file manager. Every path a page gives is confined to the project folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "base/result.h"
#include "projects/presentations_state.h"
#include "projects/workspaces.h"

namespace pelnor::projects {

// read_workspace_csv reads at most this many bytes and answers at most this many characters.
inline constexpr std::uint64_t kCsvReadBytes = 800'000;
inline constexpr std::size_t kCsvTextChars = 200'000;

// A path as text, with U+FFFD for bytes that are not UTF-8.
std::string path_to_string_lossy(const std::filesystem::path& path);
// "No file exists at {}." (the reason the file could not be read is dropped).
std::string file_missing_error(const std::filesystem::path& path);
// Why `path` names nothing that can be opened, by the errno of its look-up, with the path shown
// on one line (control characters escaped; a path too long to read whole shown by its two ends):
//   ENOENT, ENOTDIR   "No file exists at {}."
//   ENAMETOOLONG      "The path {} is too long: it is N bytes, and this system takes paths of at
//                     most 4095 bytes with names of at most 255 bytes. Move or rename the file to a
//                     shorter path."
//   EACCES, EPERM     "{} cannot be reached: a folder on its way does not let Hub look inside
//                     (permission denied). Move the file to a folder Hub can read, or give Hub access."
//   ELOOP             "{} cannot be followed: its links form a loop, or there are too many links on
//                     its way. Name the file itself."
//   others            "Could not open {}: <system text>."
std::string file_lookup_error(std::string_view path, int err);
// The canonical form of an existing path (links resolved), or file_lookup_error's text.
base::Result<std::string> canonical_existing_path(std::string_view path);

// A non-empty relative path whose components are all plain names: no leading separator, no
// drive prefix ("C:"), no "." or "..". A backslash counts as a separator too, so that a path
// written for another system is judged the same way.
bool is_plain_relative_path(std::string_view path);
// Whether `path` lies inside `root` (or is it), both canonical, by whole components.
bool path_inside(std::string_view root, std::string_view path);

// The canonical path of an existing file or folder inside the project, or one of
// "{} is not a path inside this project.", "{} is no longer in this project.",
// "This project's folder is missing.", "{} is not inside this project." ({}: the path as given).
base::Result<std::filesystem::path> project_path_resolve(std::string_view root, std::string_view path);

// Starts the default program for a file or folder without waiting; "Could not open the file: {}".
base::Status open_with_default_app(std::string_view path);

// {"lines", "path", "text"[, "truncated"]}: the first 200000 characters of a project's .csv file.
base::Result<base::json::Json> read_workspace_csv(std::string_view workspace_id, std::string_view path,
                                                  WorkspaceStore& store = workspace_store());
// A project document ({"file_name", "file_path", "kind", "path", "preview_ref"}, remembered in
// the store's opened files) or an attached Google file (its record, made the newest recent file).
base::Result<base::json::Json> open_workspace_file(std::string_view workspace_id, std::string_view path,
                                                   WorkspaceStore& store = workspace_store(),
                                                   PresentationsState& presentations = presentations_state());
base::Status open_workspace_path(std::string_view workspace_id, std::string_view path,
                                 WorkspaceStore& store = workspace_store());
base::Status reveal_workspace_path(std::string_view workspace_id, std::string_view path,
                                   WorkspaceStore& store = workspace_store());

}  // namespace pelnor::projects
