/*
 * Lists a project's files for the pages, either as one flat filtered list or as a nested tree.
 * Both commands copy the root and the Google files out of the store under its lock, then walk the
 * disk with the lock released. The root is opened by path, and each level below is opened from its
 * parent's descriptor while the relative path is built up alongside. One total bounds a whole
 * walk: the size of the node array for the flat list, a counter passed by reference for the tree.
 * A folder that cannot be opened adds no contents but does not fail the listing.
 */
#include "projects/project_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <numeric>

#include "base/fs.h"
#include "base/num.h"
#include "base/text.h"
#include "documents/document_kind.h"
#include "google/google_refs.h"
#include "projects/workspaces.h"

namespace pelnor::projects {
namespace {

using base::json::Json;

// Build output and dependency folders that nobody wants listed (exact case: "Build" is listed).
constexpr std::array<std::string_view, 7> kSkippedFolders = {"dist",    "build",       "target",      "vendor",
                                                             "Library", "__pycache__", "node_modules"};

// The "~$" prefix marks the small owner files that Office keeps beside a document while it is
// open.
bool hidden_or_lock_file(std::string_view name) { return name.starts_with('.') || name.starts_with("~$"); }

bool skipped_folder(std::string_view name) {
  return std::find(kSkippedFolders.begin(), kSkippedFolders.end(), name) != kSkippedFolders.end();
}

enum class EntryType { File, Folder, Other };  // Other: links, sockets, devices

// Both forms are needed: the stored name is what system calls must be given, while the text is
// what is shown, matched and put in JSON. They differ when the name is not valid UTF-8.
struct Entry {
  std::string name;  // as stored
  std::string text;  // lossy UTF-8 of the name
  EntryType type;
};

EntryType type_of_mode(mode_t mode) {
  if (S_ISREG(mode)) return EntryType::File;
  if (S_ISDIR(mode)) return EntryType::Folder;
  return EntryType::Other;
}

// One open folder. Everything below it is reached relative to its descriptor and without
// following links, so a link swapped in during the walk is never entered.
class Folder {
 public:
  // No O_NOFOLLOW here, so a project folder that is itself a link can still be opened; only the
  // levels below refuse links.
  static std::unique_ptr<Folder> open(const std::filesystem::path& path) {
    return adopt(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  // Null when the entry is gone, is no longer a real folder or may not be read. During a walk
  // every level on the current branch holds one open descriptor.
  std::unique_ptr<Folder> open_child(const std::string& name) const {
    return adopt(::openat(::dirfd(dir_), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }
  // closedir also closes the descriptor the stream was made from, so it must run once per stream;
  // that is why copying is deleted.
  ~Folder() { ::closedir(dir_); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // The folder's entries in listing order; an entry whose type cannot be read is left out.
  std::vector<Entry> entries() const {
    // Rewinding first lets the same Folder be listed more than once. The order is whatever readdir
    // gives, so callers do their own sorting.
    std::vector<Entry> out;
    ::rewinddir(dir_);
    while (const dirent* d = ::readdir(dir_)) {
      const std::string_view name = d->d_name;
      if (name == "." || name == "..") continue;
      EntryType type;
      switch (d->d_type) {
        case DT_REG: type = EntryType::File; break;
        case DT_DIR: type = EntryType::Folder; break;
        // Some file systems do not report a type with the entry, so it is looked up. An entry that
        // vanished in the meantime is skipped.
        case DT_UNKNOWN: {
          const auto st = stat(d->d_name);
          if (!st) continue;
          type = type_of_mode(st->st_mode);
          break;
        }
        // Symbolic links land here, and both walks pass over Other, so a link is neither listed
        // nor followed.
        default: type = EntryType::Other;
      }
      out.push_back({std::string(name), base::utf8_lossy(name), type});
    }
    return out;
  }

  // The entry's own metadata (a link is not followed), without opening it.
  std::optional<struct stat> stat(const char* name) const {
    // The word struct is required, because inside this class plain stat names the method.
    struct stat st {};
    if (::fstatat(::dirfd(dir_), name, &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return st;
  }

 private:
  explicit Folder(DIR* dir) : dir_(dir) {}
  // Takes over the descriptor: it is closed here if no stream can be made, and belongs to the
  // stream otherwise.
  static std::unique_ptr<Folder> adopt(int fd) {
    if (fd < 0) return nullptr;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
      ::close(fd);
      return nullptr;
    }
    // make_unique could not reach the private constructor.
    return std::unique_ptr<Folder>(new Folder(dir));
  }
  DIR* dir_;
};

std::string join_relative(const std::string& parent, std::string_view name) {
  // An empty parent stands for the project folder, so paths directly in it get no leading slash.
  if (parent.empty()) return std::string(name);
  std::string out;
  out.reserve(parent.size() + 1 + name.size());
  out.append(parent).push_back('/');
  out.append(name);
  return out;
}

// The folder's path relative to the project folder ("" for the project folder itself), or its
// full path when the project folder is not a leading part of it.
std::string relative_prefix(const std::filesystem::path& folder, const std::filesystem::path& root) {
  const std::string f = base::path_text(folder);
  const std::string r = base::path_text(root);
  // Drops as many leading components as the root has: folder /p/work/a/b under root /p/work gives
  // "a/b". Outside the root the full path is kept without trailing slashes, though a lone "/"
  // stays.
  if (!project_holds_path(r, f)) {
    std::string_view full = f;
    while (full.size() > 1 && full.ends_with('/')) full.remove_suffix(1);
    return std::string(full);
  }
  const auto fc = base::path_components(f);
  const auto rc = base::path_components(r);
  std::string out;
  for (std::size_t i = rc.size(); i < fc.size(); ++i) out = join_relative(out, fc[i]);
  return out;
}

// Whole milliseconds since 1970; null before 1970 or when out of range.
Json modified_ms(const struct stat& st) {
  if (st.st_mtim.tv_sec < 0) return nullptr;
  // Both steps are checked for overflow, since the seconds come from the file system and may be
  // extreme. 2 s and 345678901 ns give 2345; the rest of the nanoseconds is cut off, not rounded.
  const auto ms = base::checked_mul<int64_t>(st.st_mtim.tv_sec, 1000);
  if (!ms) return nullptr;
  const auto total = base::checked_add<int64_t>(*ms, st.st_mtim.tv_nsec / 1'000'000);
  if (!total) return nullptr;
  return *total;
}

std::optional<std::string> document_kind(std::string_view name) {
  std::string kind = documents::document_kind_for_path(name);
  // Turning "chart" into none lets the callers go on to try the other kinds.
  if (kind == "chart") return std::nullopt;
  return kind;
}

// The kind a flat-list file is listed with, or none when it is not listed.
std::optional<std::string> flat_list_kind(std::string_view name, const FilesWalkFilter& filter) {
  // The order decides the label: with both flags set, a .csv that is not a document kind is "csv",
  // not the "table" that file_kind_of would give. With neither flag only document kinds are
  // listed.
  if (auto kind = document_kind(name)) return kind;
  if (filter.data && is_csv_path(name)) return "csv";
  if (filter.attachable) return file_kind_of(name);
  return std::nullopt;
}

Json file_node(std::string path, std::string kind, const struct stat& st) {
  Json node = Json::object();
  // A negative size is raised to 0 first, because the cast to unsigned would turn it into a huge
  // number.
  node["bytes"] = static_cast<uint64_t>(std::max<off_t>(st.st_size, 0));
  node["kind"] = std::move(kind);
  node["modified_ms"] = modified_ms(st);
  node["path"] = std::move(path);
  return node;
}

void files_walk(const Folder& folder, const std::string& relative, int depth, const FilesWalkFilter& filter,
                Json& nodes) {
  if (depth > kListingMaxDepth || nodes.size() >= kFlatListCap) return;
  auto entries = folder.entries();
  // Sorts by the stored bytes, so "Zeta" comes before "alpha". Subfolders are walked where they
  // fall in this order, so their files appear between those of the parent.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  for (const Entry& entry : entries) {
    // Tested again on each round, because a subfolder's walk adds to the same array and may have
    // filled it.
    if (nodes.size() >= kFlatListCap) return;
    if (hidden_or_lock_file(entry.text) || entry.type == EntryType::Other) continue;
    if (entry.type == EntryType::Folder) {
      // The depth is tested before the child is opened, since its walk would return at once.
      if (skipped_folder(entry.text) || depth + 1 > kListingMaxDepth) continue;
      if (auto child = folder.open_child(entry.name))
        files_walk(*child, join_relative(relative, entry.text), depth + 1, filter, nodes);
      continue;
    }
    auto kind = flat_list_kind(entry.text, filter);
    if (!kind) continue;
    std::string path = join_relative(relative, entry.text);
    // The whole relative path is searched, so a folder's name also finds the files below it. The
    // search text must already be lower case, as listing_search_text makes it.
    if (!filter.search.empty() && base::to_lower(path).find(filter.search) == std::string::npos) continue;
    // Left until the name tests have passed, to save a system call per rejected file. The type is
    // checked again because the entry may have been replaced since the folder was read.
    const auto st = folder.stat(entry.name.c_str());
    if (!st || !S_ISREG(st->st_mode)) continue;
    nodes.push_back(file_node(std::move(path), std::move(*kind), *st));
  }
}

Json tree_walk(const Folder& folder, const std::string& relative, int depth, std::size_t& counter) {
  const auto entries = folder.entries();
  std::vector<std::string> keys;
  keys.reserve(entries.size());
  for (const Entry& e : entries) keys.push_back(base::to_lower(e.text));
  // Indexes are sorted instead of entries, so each lower-case key is computed once and stays
  // matched to its entry. Names that differ only in case keep their readdir order.
  std::vector<std::size_t> order(entries.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });

  Json folders = Json::array();
  Json files = Json::array();
  for (std::size_t i : order) {
    // Leaves the loop without returning, so the nodes gathered so far are still joined and
    // answered.
    if (counter >= kTreeNodeCap) break;
    const Entry& entry = entries[i];
    if (hidden_or_lock_file(entry.text) || entry.type == EntryType::Other) continue;
    if (entry.type == EntryType::Folder) {
      if (skipped_folder(entry.text)) continue;
      // The folder is counted before its children, so it takes its place under the cap even if it
      // turns out empty.
      ++counter;
      std::string path = join_relative(relative, entry.text);
      Json children = Json::array();
      // A folder at the depth limit, or one that cannot be opened, still appears, with no
      // children.
      if (depth < kListingMaxDepth) {
        if (auto child = folder.open_child(entry.name)) children = tree_walk(*child, path, depth + 1, counter);
      }
      Json node = Json::object();
      node["children"] = std::move(children);
      node["folder"] = true;
      node["name"] = entry.text;
      node["path"] = std::move(path);
      folders.push_back(std::move(node));
      continue;
    }
    const auto st = folder.stat(entry.name.c_str());
    if (!st || !S_ISREG(st->st_mode)) continue;
    ++counter;
    // Unlike the flat list, the tree drops no file for its kind: what neither test recognises is
    // "other".
    std::string kind = document_kind(entry.text).or_else([&] { return file_kind_of(entry.text); }).value_or("other");
    Json node = file_node(join_relative(relative, entry.text), std::move(kind), *st);
    node["name"] = entry.text;
    files.push_back(std::move(node));
  }
  // Folders come before files at every level, each group in name order.
  for (auto& f : files) folders.push_back(std::move(f));
  return folders;
}

struct ProjectSnapshot {
  std::string root;
  std::vector<GoogleFile> google_files;
};

// The project's folder and Google files, read under one hold of the store's lock.
base::Result<ProjectSnapshot> project_snapshot(std::string_view workspace_id, WorkspaceStore& store) {
  auto guard = BASE_TRY(store.lock());
  // Copies the values out, since the pointer into the index must not be used once the guard is
  // gone.
  if (const Workspace* w = workspace_find(guard->index, workspace_id)) return ProjectSnapshot{w->root, w->google_files};
  return base::fail(std::string(kWorkspaceGone));
}

}  // namespace

// Only the extension decides; the file is not opened. None makes the flat list leave the file out.
std::optional<std::string> file_kind_of(std::string_view path) {
  const auto ext = documents::path_extension(path);
  if (!ext) return std::nullopt;
  if (*ext == "png" || *ext == "jpg" || *ext == "gif" || *ext == "jpeg" || *ext == "webp") return "image";
  if (*ext == "pdf") return "pdf";
  if (*ext == "csv" || *ext == "tsv") return "table";
  if (*ext == "txt" || *ext == "json") return "text";
  return std::nullopt;
}

// A path without an extension compares unequal and gives false. A .tsv is not included, although
// file_kind_of calls both a "table".
bool is_csv_path(std::string_view path) { return documents::path_extension(path) == "csv"; }

// A query of blanks becomes empty, which both google_file_matches and the flat walk take as no
// filter.
std::string listing_search_text(std::string_view query) { return std::string(base::trim(base::to_lower(query))); }

bool google_file_matches(const GoogleFile& file, std::string_view search) {
  return search.empty() || base::to_lower(file.title).find(search) != std::string::npos;
}

Json google_file_listing_node(const GoogleFile& file) {
  Json node = Json::object();
  node["google"] = true;
  node["kind"] = file.preview_ref.starts_with("gdocs:") ? "document" : "presentation";
  node["name"] = file.title;
  node["path"] = file.preview_ref;
  node["url"] = google::google_ref_url(file.preview_ref);
  return node;
}

// Any failure gives an empty list, so the caller cannot tell a missing project from one without
// Google files.
std::vector<GoogleFile> workspace_google_files(std::string_view workspace_id, WorkspaceStore& store) {
  auto snapshot = project_snapshot(workspace_id, store);
  if (!snapshot) return {};
  return std::move(snapshot->google_files);
}

void project_files_walk(const std::filesystem::path& folder, const std::filesystem::path& root, int depth,
                        const FilesWalkFilter& filter, Json& nodes) {
  // Repeats the test in files_walk so that a full list does not even open the folder.
  if (depth > kListingMaxDepth || nodes.size() >= kFlatListCap) return;
  if (auto open = Folder::open(folder)) files_walk(*open, relative_prefix(folder, root), depth, filter, nodes);
}

// The counter is added to and not reset, so the caller must start it at 0 and can read afterwards
// whether the cap was reached.
Json project_tree_walk(const std::filesystem::path& folder, const std::filesystem::path& root, int depth,
                       std::size_t& counter) {
  auto open = Folder::open(folder);
  if (!open) return Json::array();
  return tree_walk(*open, relative_prefix(folder, root), depth, counter);
}

base::Result<Json> list_workspace_files(std::string_view workspace_id, std::string_view query, bool data,
                                        bool attachable, WorkspaceStore& store) {
  auto project = BASE_TRY(project_snapshot(workspace_id, store));
  const std::string search = listing_search_text(query);
  Json files = Json::array();
  // Google files go in first and use up part of the cap; if they fill it alone, the disk is not
  // walked.
  for (const auto& g : project.google_files)
    if (google_file_matches(g, search)) files.push_back(google_file_listing_node(g));
  project_files_walk(project.root, project.root, 0, FilesWalkFilter{search, data, attachable}, files);
  Json out = Json::object();
  // Read before the array is moved away. It tells that the cap was reached, so it is also true
  // when the last file lands exactly on it.
  const bool truncated = files.size() >= kFlatListCap;
  out["files"] = std::move(files);
  out["root"] = std::move(project.root);
  out["truncated"] = truncated;
  return out;
}

base::Result<Json> list_workspace_tree(std::string_view workspace_id, WorkspaceStore& store) {
  auto project = BASE_TRY(project_snapshot(workspace_id, store));
  Json google = Json::array();
  for (const auto& g : project.google_files) google.push_back(google_file_listing_node(g));
  // Google files are kept in their own array and do not count towards the tree's cap.
  std::size_t counter = 0;
  Json entries = project_tree_walk(project.root, project.root, 0, counter);
  Json out = Json::object();
  out["entries"] = std::move(entries);
  out["google"] = std::move(google);
  out["root"] = std::move(project.root);
  out["truncated"] = counter >= kTreeNodeCap;
  return out;
}

}  // namespace pelnor::projects
