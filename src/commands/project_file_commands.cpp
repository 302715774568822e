// Page commands on a project's folder: the flat list and the tree, reading a CSV, opening a
// document, opening a file or folder with its program and showing it in the file manager. They
// touch the disk, so they run off the thread that delivered the call.
#include "commands/table.h"
#include "projects/project_files.h"
#include "projects/project_listing.h"

namespace pelnor::commands {

void register_project_file_commands(CommandTable& table) {
  table.add("list_workspace_files", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string workspace_id = BASE_TRY(call.args().text("workspaceId"));
    const auto query = BASE_TRY(call.args().optional_text("query"));
    const auto data = BASE_TRY(call.args().optional_boolean("data"));
    const auto attachable = BASE_TRY(call.args().optional_boolean("attachable"));
    return projects::list_workspace_files(workspace_id, query.value_or(""), data.value_or(false), attachable.value_or(false));
  });
  table.add("list_workspace_tree", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string workspace_id = BASE_TRY(call.args().text("workspaceId"));
    return projects::list_workspace_tree(workspace_id);
  });
  table.add("read_workspace_csv", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string workspace_id = BASE_TRY(call.args().text("workspaceId"));
    const std::string path = BASE_TRY(call.args().text("path"));
    return projects::read_workspace_csv(workspace_id, path);
  });
  table.add("open_workspace_file", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string workspace_id = BASE_TRY(call.args().text("workspaceId"));
    const std::string path = BASE_TRY(call.args().text("path"));
    return projects::open_workspace_file(workspace_id, path);
  });
  table.add("open_workspace_path", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string workspace_id = BASE_TRY(call.args().text("workspaceId"));
    const std::string path = BASE_TRY(call.args().text("path"));
    BASE_TRY_VOID(projects::open_workspace_path(workspace_id, path));
    return Json(nullptr);
  });
  table.add("reveal_workspace_path", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string workspace_id = BASE_TRY(call.args().text("workspaceId"));
    const std::string path = BASE_TRY(call.args().text("path"));
    BASE_TRY_VOID(projects::reveal_workspace_path(workspace_id, path));
    return Json(nullptr);
  });
}

}  // namespace pelnor::commands
