#pragma once
// The pages' project commands: list, add (an existing folder, a new one under the projects
// folder, or one the user picks), rename, remove and show in the file manager. Adding, renaming
// and removing a project also tell the account service, through background sharing tasks.
#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "base/result.h"
#include "platform/shell/fwd.h"
#include "projects/workspaces.h"

namespace pelnor::sharing {

// The last component of a folder path; the whole path when it has none ("/").
std::string folder_display_name(std::string_view folder);

// {"conversations": [summaries in store order], "workspaces": [{"exists", "id", "name",
// "project_id", "root"}]}.
base::Result<base::json::Json> list_workspaces(projects::WorkspaceStore& store = projects::workspace_store());

// {"id"} of the added (or found) project; null when the user cancels the folder dialog.
base::Result<base::json::Json> add_workspace(const platform::AppHandle& app, std::optional<std::string> name,
                                             std::optional<std::string> root, bool create,
                                             projects::WorkspaceStore& store = projects::workspace_store());
base::Status rename_workspace(const platform::AppHandle& app, std::string_view workspace_id, std::string_view name,
                              projects::WorkspaceStore& store = projects::workspace_store());
// Removes the project and its conversations (their files too); the folder stays on disk.
base::Status remove_workspace(const platform::AppHandle& app, std::string_view workspace_id,
                              projects::WorkspaceStore& store = projects::workspace_store());
base::Status reveal_workspace(std::string_view workspace_id, projects::WorkspaceStore& store = projects::workspace_store());

}  // namespace pelnor::sharing
