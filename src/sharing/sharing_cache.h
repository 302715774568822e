#pragma once
// The sharing cache: `sharing.json` in the app data folder holds what the last good sharing sync
// fetched (the Hub projects, their chart-defaults sets and the spaces templates can be shared
// into). Readers never fail: a missing or unreadable file is the empty cache. Only the sync
// writes it, whole and atomically.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "base/result.h"
#include "platform/shell/fwd.h"

namespace pelnor::sharing {

// The chart-defaults sets of one Hub project.
struct ProjectSets {
  std::string project_id;
  std::optional<std::string> default_id;
  bool can_edit = false;
  std::vector<base::json::Json> sets;
  std::vector<base::json::Json> organization_sets;
  bool operator==(const ProjectSets&) const = default;
};

// The whole content of `sharing.json`.
struct Cache {
  std::vector<base::json::Json> projects;
  std::vector<ProjectSets> project_sets;
  std::vector<base::json::Json> spaces;
  bool operator==(const Cache&) const = default;
};

// The stored text: 2-space pretty, keys in declared order, keys of the service's objects sorted.
std::string sharing_cache_to_text(const Cache& cache);
// The stored text read back; any fault of form (a repeated key, a wrong kind, trailing text)
// is one message.
base::Result<Cache> sharing_cache_from_text(std::string_view text);

// The app data folder (created when missing) joined with "sharing.json".
base::Result<std::filesystem::path> sharing_cache_path();
// Never fails: the empty cache when the file is missing or unreadable.
Cache sharing_cache_read();
// Replaces the file atomically; "Could not store shared projects: {}" on failure.
base::Status sharing_cache_write(const Cache& cache);

// Spaces of type "project" that the user may share into, in file order.
std::vector<base::json::Json> sharing_spaces_list();
// The "style" of the first chart-defaults set with that id (a project's own sets before its
// organization's), null when it has none; nothing when no set has the id.
std::optional<base::json::Json> sharing_find_remote_set(std::string_view set_id);

// Body of the command `sharing_state`: the sign-in and sync status and the Hub projects with
// their local projects and chart-defaults sets.
base::json::Json sharing_state(const platform::AppHandle& app);

}  // namespace pelnor::sharing
