#pragma once
// What a project holds, as the pages list it: a flat list of its documents (optionally with data
// and attachable files, narrowed by a search text) and the folder as a tree, each with the
// project's Google files beside it. Both walk the disk at the moment of the call, leave out
// hidden names, Office lock files, links and build and dependency folders, and stop at a fixed
// depth and count.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "base/result.h"
#include "projects/workspaces.h"

namespace pelnor::projects {

// The flat list takes nothing more once it holds this many nodes; the tree stops counting here.
inline constexpr std::size_t kFlatListCap = 400;
inline constexpr std::size_t kTreeNodeCap = 5000;
// The project folder is depth 0; folders down to this depth are read.
inline constexpr int kListingMaxDepth = 8;

// "image", "pdf", "table" or "text" by the extension of the last component (ASCII case
// ignored); none for other extensions, no extension or an empty one.
std::optional<std::string> file_kind_of(std::string_view path);
// The extension is "csv" in any ASCII case.
bool is_csv_path(std::string_view path);

// The search text of the flat list: fully lower-cased, then trimmed; empty means no search.
std::string listing_search_text(std::string_view query);
// Whether a Google file is listed for a search text made by listing_search_text.
bool google_file_matches(const GoogleFile& file, std::string_view search);
// {"google": true, "kind", "name", "path", "url"}. Never fails.
base::json::Json google_file_listing_node(const GoogleFile& file);

// A copy of the project's Google files in the project's order; empty for an unknown project.
std::vector<GoogleFile> workspace_google_files(std::string_view workspace_id, WorkspaceStore& store = workspace_store());

struct FilesWalkFilter {
  std::string_view search;  // from listing_search_text
  bool data = false;        // .csv files, as kind "csv"
  bool attachable = false;  // files with a file kind
};

// Appends the flat-list nodes of `folder` and its subfolders (pre-order, raw name byte order) to
// the JSON array `nodes`, while it holds fewer than kFlatListCap. Paths are relative to `root`.
void project_files_walk(const std::filesystem::path& folder, const std::filesystem::path& root, int depth,
                        const FilesWalkFilter& filter, base::json::Json& nodes);
// The tree nodes of `folder` (folders first, then files, each by lower-cased name); `counter`
// counts the nodes of the whole walk, which stops past kTreeNodeCap.
base::json::Json project_tree_walk(const std::filesystem::path& folder, const std::filesystem::path& root, int depth,
                                   std::size_t& counter);

// {"files", "root", "truncated"}, or "That workspace is no longer in Hub.".
base::Result<base::json::Json> list_workspace_files(std::string_view workspace_id, std::string_view query, bool data,
                                                    bool attachable, WorkspaceStore& store = workspace_store());
// {"entries", "google", "root", "truncated"}, or "That workspace is no longer in Hub.".
base::Result<base::json::Json> list_workspace_tree(std::string_view workspace_id,
                                                   WorkspaceStore& store = workspace_store());

}  // namespace pelnor::projects
