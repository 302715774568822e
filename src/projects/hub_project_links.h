#pragma once
// Links between local projects and Hub projects (projects of the account service): the store
// operations the sharing sync uses, `open_shared_project`, and the project list with shared
// templates that the local API serves to the file tools.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_fwd.h"
#include "base/result.h"
#include "projects/presentations_state.h"
#include "projects/workspaces.h"
#include "templates/template_store.h"

namespace pelnor::projects {

base::Status workspace_set_project(std::string_view workspace_id, std::optional<std::string> project_id,
                                   WorkspaceStore& store = workspace_store());
// (project id, name) of every project without a Hub project, in store order.
std::vector<std::pair<std::string, std::string>> workspaces_unlinked(WorkspaceStore& store = workspace_store());
// Hub project id -> project id; the later project wins.
std::map<std::string, std::string> workspaces_by_project(WorkspaceStore& store = workspace_store());
void workspace_set_name_from_hub(std::string_view workspace_id, std::string_view hub_name,
                                 WorkspaceStore& store = workspace_store());
std::optional<std::string> workspace_project_id(std::string_view workspace_id,
                                                WorkspaceStore& store = workspace_store());

// {"id": the local project linked to the Hub project}, making or linking one when needed.
base::Result<base::json::Json> open_shared_project(std::string_view project_id, std::string_view name,
                                                   std::optional<std::string> root,
                                                   WorkspaceStore& store = workspace_store());

// {"projects": [{"exists", "folder", "name", "open", "templates"}]}, most active first.
base::json::Json projects_with_templates(templates::TemplateSource& source = templates::template_source(),
                                         PresentationsState& state = presentations_state(),
                                         WorkspaceStore& store = workspace_store());

}  // namespace pelnor::projects
