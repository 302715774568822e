// Page commands of projects: the project list and its changes, the projects' Google files, and
// the pickers through which the pages ask the user for a document or a project folder.
#include <cstdint>
#include <limits>
#include <vector>

#include "commands/table.h"
#include "commands/wrapper.h"
#include "projects/file_pickers.h"
#include "projects/project_google_files.h"
#include "sharing/project_actions.h"

namespace pelnor::commands {
namespace {

Answer optional_text_answer(std::optional<std::string> text) { return text ? Json(std::move(*text)) : Json(nullptr); }

}  // namespace

void register_project_commands(CommandTable& table) {
  bind_wrapper(table, "list_workspaces", [](WrappedCall&) -> Outcome { return sharing::list_workspaces(); });
  // Runs as a task: it may wait for the user in the folder dialog.
  bind_wrapper(table, "add_workspace", [](WrappedCall& call) -> Outcome {
    return sharing::add_workspace(call.app(), call.optional_text("name"), call.optional_text("root"),
                                  call.optional_boolean("create").value_or(false));
  });
  bind_wrapper(table, "rename_workspace", [](WrappedCall& call) -> Outcome {
    BASE_TRY_VOID(sharing::rename_workspace(call.app(), call.text("workspaceId"), call.text("name")));
    return Json(nullptr);
  });
  bind_wrapper(table, "remove_workspace", [](WrappedCall& call) -> Outcome {
    BASE_TRY_VOID(sharing::remove_workspace(call.app(), call.text("workspaceId")));
    return Json(nullptr);
  });
  bind_wrapper(table, "reveal_workspace", [](WrappedCall& call) -> Outcome {
    BASE_TRY_VOID(sharing::reveal_workspace(call.text("workspaceId")));
    return Json(nullptr);
  });

  bind_wrapper(table, "remove_workspace_google_file", [](WrappedCall& call) -> Outcome {
    BASE_TRY_VOID(projects::remove_workspace_google_file(call.text("workspaceId"), call.text("previewRef")));
    return Json(nullptr);
  });
  table.add("add_workspace_google_file", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string id = BASE_TRY(call.args().text("workspaceId"));
    const std::string link = BASE_TRY(call.args().text("link"));
    return projects::add_workspace_google_file(id, link);
  });
  table.add("create_workspace_google_file", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string id = BASE_TRY(call.args().text("workspaceId"));
    const std::string kind = BASE_TRY(call.args().text("kind"));
    auto title = BASE_TRY(call.args().optional_text("title"));
    auto template_name = BASE_TRY(call.args().optional_text("template"));
    return projects::create_workspace_google_file(id, kind, std::move(title), std::move(template_name));
  });
  table.add("copy_workspace_google_deck", CommandKind::Async, [](Invocation& call) -> Outcome {
    // Read in the row's order, so that the first bad argument is the one reported.
    const std::string id = BASE_TRY(call.args().text("workspaceId"));
    const std::string source = BASE_TRY(call.args().text("source"));
    const std::string title = BASE_TRY(call.args().text("title"));
    const std::vector<uint32_t> keep = BASE_TRY(call.args().u32_list("keep"));
    return projects::copy_workspace_google_deck(id, source, title, keep);
  });

  // The pickers wait for the user on a worker, never on the event loop.
  table.add("pick_project_file", CommandKind::Async, [](Invocation& call) -> Outcome {
    auto directory = BASE_TRY(call.args().optional_text("directory"));
    return optional_text_answer(projects::pick_project_file(call.app(), std::move(directory)));
  });
  bind_wrapper(table, "pick_workspace_folder", [](WrappedCall& call) -> Outcome {
    return optional_text_answer(projects::pick_workspace_folder(call.app()));
  });
}

}  // namespace pelnor::commands
