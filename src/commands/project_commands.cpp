// Page commands of projects: the project list and its changes, the projects' Google files, and
// the pickers through which the pages ask the user for a document or a project folder.
#include <cstdint>
#include <limits>
#include <vector>

#include "commands/table.h"
#include "projects/file_pickers.h"
#include "projects/project_google_files.h"
#include "sharing/project_actions.h"

namespace pelnor::commands {
namespace {

Answer optional_text_answer(std::optional<std::string> text) { return text ? Json(std::move(*text)) : Json(nullptr); }

}  // namespace

void register_project_commands(CommandTable& table) {
  table.add("list_workspaces", CommandKind::Sync, [](Invocation&) -> Outcome { return sharing::list_workspaces(); });
  // Async: it may wait for the user in the folder dialog.
  table.add("add_workspace", CommandKind::Async, [](Invocation& call) -> Outcome {
    auto name = BASE_TRY(call.args().optional_text("name"));
    auto root = BASE_TRY(call.args().optional_text("root"));
    const bool create = BASE_TRY(call.args().optional_boolean("create")).value_or(false);
    return sharing::add_workspace(call.app(), std::move(name), std::move(root), create);
  });
  table.add("rename_workspace", CommandKind::Sync, [](Invocation& call) -> Outcome {
    const std::string id = BASE_TRY(call.args().text("workspaceId"));
    const std::string name = BASE_TRY(call.args().text("name"));
    BASE_TRY_VOID(sharing::rename_workspace(call.app(), id, name));
    return Json(nullptr);
  });
  table.add("remove_workspace", CommandKind::Sync, [](Invocation& call) -> Outcome {
    const std::string id = BASE_TRY(call.args().text("workspaceId"));
    BASE_TRY_VOID(sharing::remove_workspace(call.app(), id));
    return Json(nullptr);
  });
  table.add("reveal_workspace", CommandKind::Sync, [](Invocation& call) -> Outcome {
    const std::string id = BASE_TRY(call.args().text("workspaceId"));
    BASE_TRY_VOID(sharing::reveal_workspace(id));
    return Json(nullptr);
  });

  table.add("remove_workspace_google_file", CommandKind::Sync, [](Invocation& call) -> Outcome {
    const std::string id = BASE_TRY(call.args().text("workspaceId"));
    const std::string ref = BASE_TRY(call.args().text("previewRef"));
    BASE_TRY_VOID(projects::remove_workspace_google_file(id, ref));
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
  table.add("pick_workspace_folder", CommandKind::Async, [](Invocation& call) -> Outcome {
    return optional_text_answer(projects::pick_workspace_folder(call.app()));
  });
}

}  // namespace pelnor::commands
