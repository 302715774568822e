#pragma once
// Where a file that the file tools work on stands among the projects: the project holding it
// (made for its folder when none does) and that project's MCP tool-call conversation.
#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "base/result.h"
#include "projects/workspaces.h"

namespace pelnor::projects {

// The folder of the innermost project holding `path`, or none.
std::optional<std::string> workspace_of_path(std::string_view path, WorkspaceStore& store = workspace_store());

// {"conversation_id", "created_workspace", "path", "workspace_id", "workspace_root"} for a
// presentation, spreadsheet or Word document at the canonical absolute `path`.
base::Result<base::json::Json> file_tool_project_ensure(std::string_view path,
                                                        WorkspaceStore& store = workspace_store());

}  // namespace pelnor::projects
