// Page commands on a project's folder: the flat list and the tree, reading a CSV, opening a
// document, opening a file or folder with its program and showing it in the file manager. They
// touch the disk, so they run off the thread that delivered the call.
#include "commands/table.h"
#include "commands/wrapper.h"
#include "projects/project_files.h"
#include "projects/project_listing.h"

namespace pelnor::commands {

void register_project_file_commands(CommandTable& table) {
  bind_wrapper(table, "list_workspace_files", [](WrappedCall& call) -> Outcome {
    return projects::list_workspace_files(call.text("workspaceId"), call.optional_text("query").value_or(""),
                                          call.optional_boolean("data").value_or(false),
                                          call.optional_boolean("attachable").value_or(false));
  });
  bind_wrapper(table, "list_workspace_tree",
               [](WrappedCall& call) -> Outcome { return projects::list_workspace_tree(call.text("workspaceId")); });
  bind_wrapper(table, "read_workspace_csv", [](WrappedCall& call) -> Outcome {
    return projects::read_workspace_csv(call.text("workspaceId"), call.text("path"));
  });
  bind_wrapper(table, "open_workspace_file", [](WrappedCall& call) -> Outcome {
    return projects::open_workspace_file(call.text("workspaceId"), call.text("path"));
  });
  bind_wrapper(table, "open_workspace_path", [](WrappedCall& call) -> Outcome {
    BASE_TRY_VOID(projects::open_workspace_path(call.text("workspaceId"), call.text("path")));
    return Json(nullptr);
  });
  bind_wrapper(table, "reveal_workspace_path", [](WrappedCall& call) -> Outcome {
    BASE_TRY_VOID(projects::reveal_workspace_path(call.text("workspaceId"), call.text("path")));
    return Json(nullptr);
  });
}

}  // namespace pelnor::commands
