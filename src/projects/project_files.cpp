/*
 * Opens, reads and reveals files that a page names by workspace and path. The workspace id gives
 * the project root, the path is joined to it and resolved through its links, and only the resolved
 * place is compared with the project before the file is used. Reading a CSV gives a bounded piece
 * of its text; opening a file for preview records its path in the workspace store under the id
 * that the answer's preview reference carries. The lookup errors turn a system error number into a
 * sentence that tells the user what to do.
 */
#include "projects/project_files.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "base/fs.h"
#include "base/text.h"
#include "documents/document_kind.h"
#include "documents/file_reveal.h"
#include "google/google_refs.h"
#include "platform/opener.h"
#include "projects/project_google_files.h"
#include "projects/project_listing.h"
#include "projects/recent_files.h"
#include "projects/workspaces.h"

namespace pelnor::projects {
namespace {

namespace fs = std::filesystem;
using base::json::Json;


// Nothing for any failure: a missing file, a broken link and a folder that may not be searched
// look alike here. canonical_existing_path keeps the reason instead.
std::optional<fs::path> existing_canonical(const fs::path& path) {
  std::error_code ec;
  auto out = fs::canonical(path, ec);
  if (ec) return std::nullopt;
  return out;
}


// The first kCsvReadBytes of a file and its size from its metadata, or the system's error text.
// The canonical path has no links left; one swapped in since is refused rather than followed.
base::Result<std::pair<std::string, std::uint64_t>> read_csv_head(const fs::path& path) {
  // O_NONBLOCK keeps the open from waiting when the name is a pipe without a writer; the file type
  // is checked right after.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return base::fail(base::errno_text(errno));
  base::UniqueFd closer(fd);
  struct stat st {};
  // Asked of the descriptor, so type and size belong to the file being read, whatever its name
  // leads to by now.
  if (::fstat(fd, &st) != 0) return base::fail(base::errno_text(errno));
  if (!S_ISREG(st.st_mode)) return base::fail(base::errno_text(EINVAL));
  std::string bytes(kCsvReadBytes, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    // One read may give fewer bytes than asked for, so reading goes on until the buffer is full or
    // the file ends. An interrupted call is repeated.
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return base::fail(base::errno_text(errno));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  // The size is that of the whole file, so the caller can tell that the bytes are only its
  // beginning.
  return std::pair{std::move(bytes), static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0))};
}

std::uint64_t count_lines(std::string_view text) {
  if (text.empty()) return 0;
  std::uint64_t lines = 0;
  for (char c : text) lines += c == '\n';
  // A last line without a line break counts too: "a\nb" and "a\nb\n" both have 2 lines.
  return text.back() == '\n' ? lines : lines + 1;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

base::Result<Json> open_google_file(std::string_view workspace_id, std::string_view reference, WorkspaceStore& store,
                                    PresentationsState& presentations) {
  // Only a reference already listed for this workspace is opened, so the prefix alone is not
  // enough.
  for (auto& file : workspace_google_files(workspace_id, store)) {
    if (file.preview_ref != reference) continue;
    const bool document = reference.starts_with("gdocs:");
    // The prefix is cut off: 6 bytes for "gdocs:", otherwise 8 for "gslides:". "gdocs:abc" gives
    // "abc".
    const std::string_view id = reference.substr(document ? 6 : 8);
    // Built before the title is moved out of `file` on the next line.
    Json record = google_file_json(file);
    recent_presentations_add(id, std::move(file.title), document, presentations);
    return record;
  }
  return base::fail(fmt::format("{} is not one of this workspace's Google files. Open it by its link first.", reference));
}

}  // namespace

std::string path_to_string_lossy(const fs::path& path) { return base::utf8_lossy(path.native()); }

std::string file_missing_error(const fs::path& path) {
  return fmt::format("No file exists at {}.", base::escape_control_chars(path_to_string_lossy(path)));
}

namespace {

// The system's limits on a path and on one name in it, in bytes (the path's without its NUL).
constexpr std::size_t kPathMaxBytes = PATH_MAX - 1;
// Counted in bytes, so a name in a non-Latin script reaches the limit with fewer characters.
constexpr std::size_t kNameMaxBytes = NAME_MAX;
// A path too long to read whole is shown by this many bytes at each end.
constexpr std::size_t kShownEnd = 60;

std::string shown_path(std::string_view path) {
  const std::string text = base::utf8_lossy(path);
  // Up to 140 bytes (2 * 60 + 20) are shown whole. An ASCII path of 141 bytes shows 60 at each end
  // and hides 21.
  if (text.size() <= 2 * kShownEnd + 20) return base::escape_control_chars(text);
  // Cut on scalar boundaries, so the ends stay valid UTF-8.
  const std::string_view head = base::take_scalars(text, kShownEnd);
  // The cut may fall inside a character; the loop below drops its leftover continuation bytes,
  // which have the bits 10 at the top.
  std::string_view tail = std::string_view(text).substr(text.size() - kShownEnd);
  while (!tail.empty() && (static_cast<unsigned char>(tail.front()) & 0xC0) == 0x80) tail.remove_prefix(1);
  return base::escape_control_chars(head) + "\u2026" + base::escape_control_chars(tail);
}

// Looks at each name by itself, as one name can break its limit in a path that is short enough.
bool has_long_name(std::string_view path) {
  for (std::string_view part : base::path_components(path))
    if (part.size() > kNameMaxBytes) return true;
  return false;
}

}  // namespace

std::string file_lookup_error(std::string_view path, int err) {
  const std::string shown = shown_path(path);
  switch (err) {
    // ENOTDIR means that a file stands where the path needs a folder, so nothing can exist below
    // it.
    case ENOENT:
    case ENOTDIR:
      return fmt::format("No file exists at {}.", shown);
    case ENAMETOOLONG:
      // The system gives one error for both limits. The advice to rename is given only when the
      // whole path fits and a name does not; otherwise the message states both limits.
      if (path.size() <= kPathMaxBytes && has_long_name(path)) {
        return fmt::format("The path {} holds a name that is too long: this system takes names of at most {} bytes. "
                           "Rename the file or folder to a shorter name.",
                           shown, kNameMaxBytes);
      }
      return fmt::format("The path {} is too long: it is {} bytes, and this system takes paths of at most {} bytes "
                         "with names of at most {} bytes. Move or rename the file to a shorter path.",
                         shown, path.size(), kPathMaxBytes, kNameMaxBytes);
    case EACCES:
    case EPERM:
      return fmt::format("{} cannot be reached: a folder on its way does not let Hub look inside (permission "
                         "denied). Move the file to a folder Hub can read, or give Hub access.",
                         shown);
    case ELOOP:
      return fmt::format("{} cannot be followed: its links form a loop, or there are too many links on its way. "
                         "Name the file itself.",
                         shown);
    default:
      return fmt::format("Could not open {}: {}.", shown, base::errno_text(err));
  }
}

base::Result<std::string> canonical_existing_path(std::string_view path) {
  // Answered as not found without asking the system, like a path that fails the next test.
  if (path.empty()) return base::fail(file_lookup_error(path, ENOENT));
  if (!base::path_text_is_nameable(path)) return base::fail(file_lookup_error(path, ENOENT));
  const std::string text(path);
  // realpath(3) says why it failed, which the path's text then names.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(text.c_str(), nullptr), &std::free);
  // errno is read before another call can change it. The result was allocated by realpath, which
  // is why it is held with std::free.
  if (!resolved) return base::fail(file_lookup_error(path, errno));
  return std::string(resolved.get());
}

// Judges the text alone and touches no disk, so links are left to the callers, which resolve the
// path afterwards. Empty parts pass: "a//b" and "a/" are accepted.
bool is_plain_relative_path(std::string_view path) {
  if (path.empty() || is_separator(path.front())) return false;
  if (path.size() >= 2 && path[1] == ':' && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
    return false;
  std::size_t start = 0;
  // "<=" lets the part after a trailing separator be looked at too; it is empty and passes.
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !is_separator(path[end])) ++end;
    const std::string_view part = path.substr(start, end - start);
    // Refused wherever it stands, even in "a/../b", which would stay inside. A name that merely
    // begins with dots, like "..a", passes.
    if (part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

bool path_inside(std::string_view root, std::string_view path) { return project_holds_path(root, path); }

// Used before a file is handed to another program, so what it returns is the canonical path and
// not the text the page sent.
base::Result<fs::path> project_path_resolve(std::string_view root, std::string_view path) {
  const std::string_view trimmed = base::trim(path);
  if (!is_plain_relative_path(trimmed)) return base::fail(fmt::format("{} is not a path inside this project.", path));
  const auto target = existing_canonical(fs::path(root) / fs::path(trimmed));
  if (!target) return base::fail(fmt::format("{} is no longer in this project.", path));
  const auto folder = existing_canonical(fs::path(root));
  if (!folder) return base::fail("This project's folder is missing.");
  // Both sides are resolved: a link inside the project may lead out, and the project folder may
  // itself be reached through a link.
  if (!path_inside(folder->native(), target->native()))
    return base::fail(fmt::format("{} is not inside this project.", path));
  return *target;
}

base::Status open_with_default_app(std::string_view path) {
  // The opener passes the path as one argument, so no quoting or stripping is needed.
  BASE_TRY_CONTEXT(platform::opener()->open_path(path), "Could not open the file: ");
  return {};
}

base::Result<Json> read_workspace_csv(std::string_view workspace_id, std::string_view path, WorkspaceStore& store) {
  const std::string root = BASE_TRY(workspace_root(workspace_id, store));
  const std::string_view trimmed = base::trim(path);
  // Checked before the disk is touched. Messages quote `path` as sent, while lookup and answer use
  // the trimmed text.
  if (!is_plain_relative_path(trimmed))
    return base::fail(fmt::format("{}: give a path inside the workspace, as list_files shows it.", path));
  if (!is_csv_path(trimmed)) return base::fail(fmt::format("{}: read_csv reads .csv files only.", path));
  const auto file = existing_canonical(fs::path(root) / fs::path(trimmed));
  if (!file) return base::fail(fmt::format("{}: no such file in the workspace; list_files shows what is there.", path));
  std::error_code ec;
  const fs::path folder = fs::canonical(fs::path(root), ec);
  if (ec) return base::fail(ec.message());
  // The second test refuses a folder whose name ends in .csv.
  if (!path_inside(folder.native(), file->native()) || !fs::is_regular_file(*file, ec))
    return base::fail(fmt::format("{}: not a file inside the workspace.", path));

  const auto [bytes, size] = BASE_TRY_CONTEXT(read_csv_head(*file), "{}: ", path);
  // Bytes that are not valid UTF-8 are replaced instead of failing, which also covers a character
  // split by the read limit.
  const std::string decoded = base::utf8_lossy(bytes);
  const std::string_view kept = base::take_scalars(decoded, kCsvTextChars);
  // Two limits can shorten the text: the bytes read and the characters kept. Either one sets
  // "truncated", and "lines" counts only the text returned.
  const bool cut = size > bytes.size() || kept.size() < decoded.size();

  Json out = Json::object();
  out["lines"] = count_lines(kept);
  out["path"] = std::string(trimmed);
  out["text"] = std::string(kept);
  if (cut) out["truncated"] = fmt::format("cut at {} characters of a {}-byte file.", kCsvTextChars, size);
  return out;
}

base::Result<Json> open_workspace_file(std::string_view workspace_id, std::string_view path, WorkspaceStore& store,
                                       PresentationsState& presentations) {
  // These references name no local file, so they must be caught before the text is taken as a
  // path.
  if (path.starts_with("gslides:") || path.starts_with("gdocs:"))
    return open_google_file(workspace_id, path, store, presentations);

  const std::string root = BASE_TRY(workspace_root(workspace_id, store));
  const fs::path given(path);
  // An absolute path is accepted here, unlike in the CSV reader; the check on the resolved file
  // decides.
  const auto file = existing_canonical(given.is_absolute() ? given : fs::path(root) / given);
  if (!file) return base::fail(fmt::format("No file {} in this workspace.", path));
  const std::string file_text = path_to_string_lossy(*file);
  if (!path_inside(root, file_text)) return base::fail(fmt::format("{} is outside the workspace.", path));
  std::error_code ec;
  const std::string kind = documents::document_kind_for_path(file_text);
  if (!fs::is_regular_file(*file, ec) || kind == "chart")
    return base::fail(fmt::format("{} is not a presentation, spreadsheet, document or Markdown file.", path));

  const std::string id = sha256_hex(file_text);
  {
    // The block ends the lock right after the entry is stored. The same file gets the same id each
    // time, so opening it again rewrites its own entry.
    auto guard = BASE_TRY(store.lock());
    guard->project_opened_files[id] = file_text;
  }
  const auto relative = file->lexically_relative(fs::path(root));
  Json out = Json::object();
  out["file_name"] = path_to_string_lossy(file->filename());
  out["file_path"] = file_text;
  out["kind"] = kind;
  // lexically_relative gives an empty path when there is no relative form; the full path then
  // stands in.
  out["path"] = relative.empty() ? file_text : path_to_string_lossy(relative);
  out["preview_ref"] = "pptx-file:" + id;
  return out;
}

base::Status open_workspace_path(std::string_view workspace_id, std::string_view path, WorkspaceStore& store) {
  const std::string root = BASE_TRY(workspace_root(workspace_id, store));
  const fs::path target = BASE_TRY(project_path_resolve(root, path));
  // The program gets the resolved path, so it opens the file that was checked and not a link to
  // it.
  return open_with_default_app(target.native());
}

base::Status reveal_workspace_path(std::string_view workspace_id, std::string_view path, WorkspaceStore& store) {
  const std::string root = BASE_TRY(workspace_root(workspace_id, store));
  // Same check as for opening, so a path that leads out of the project is not shown in the file
  // manager either.
  const fs::path target = BASE_TRY(project_path_resolve(root, path));
  return documents::reveal_in_explorer(target.native());
}

}  // namespace pelnor::projects
