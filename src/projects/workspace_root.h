#pragma once
// The folder of a project, looked up by project id under the workspace store's lock.
#include <string>
#include <string_view>

#include "base/result.h"
#include "projects/workspaces.h"

namespace pelnor {

inline constexpr std::string_view kWorkspaceGone = "That workspace is no longer in Hub.";

// A copy of the project's folder, or "That workspace is no longer in Hub.".
base::Result<std::string> workspace_root(std::string_view workspace_id, WorkspaceStore& store = workspace_store());

}  // namespace pelnor
