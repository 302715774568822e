// Page commands of the projects folder, conversations and shared Hub projects.
#include "commands/table.h"
#include "projects/conversations.h"
#include "projects/hub_project_links.h"
#include "projects/projects_folder.h"

namespace pelnor::commands {

void register_workspace_commands(CommandTable& table) {
  table.add("projects_folder_get", CommandKind::Sync, [](Invocation&) -> Outcome { return projects::projects_folder_get(); });
  table.add("projects_folder_set", CommandKind::Sync, [](Invocation& call) -> Outcome {
    auto path = BASE_TRY(call.args().optional_text("path"));
    return projects::projects_folder_set(std::move(path));
  });
  table.add("default_project_folder", CommandKind::Sync, [](Invocation& call) -> Outcome {
    const std::string name = BASE_TRY(call.args().text("name"));
    return Json(BASE_TRY(projects::default_project_folder(name)));
  });
  table.add("create_conversation", CommandKind::Sync, [](Invocation& call) -> Outcome {
    const std::string workspace_id = BASE_TRY(call.args().text("workspaceId"));
    return projects::create_conversation(workspace_id);
  });
  table.add("load_conversation", CommandKind::Sync, [](Invocation& call) -> Outcome {
    const std::string id = BASE_TRY(call.args().text("conversationId"));
    return projects::load_conversation(id);
  });
  table.add("save_conversation", CommandKind::Sync, [](Invocation& call) -> Outcome {
    const std::string id = BASE_TRY(call.args().text("conversationId"));
    const std::string title = BASE_TRY(call.args().text("title"));
    Json body = BASE_TRY(call.args().json("body"));
    BASE_TRY_VOID(projects::save_conversation(id, title, std::move(body)));
    return Json(nullptr);
  });
  table.add("delete_conversation", CommandKind::Sync, [](Invocation& call) -> Outcome {
    const std::string id = BASE_TRY(call.args().text("conversationId"));
    BASE_TRY_VOID(projects::delete_conversation(id));
    return Json(nullptr);
  });
  table.add("set_conversation_merged", CommandKind::Sync, [](Invocation& call) -> Outcome {
    const std::string id = BASE_TRY(call.args().text("conversationId"));
    auto into = BASE_TRY(call.args().optional_text("into"));
    BASE_TRY_VOID(projects::set_conversation_merged(id, std::move(into)));
    return Json(nullptr);
  });
  table.add("open_shared_project", CommandKind::Sync, [](Invocation& call) -> Outcome {
    const std::string project_id = BASE_TRY(call.args().text("projectId"));
    const std::string name = BASE_TRY(call.args().text("name"));
    auto root = BASE_TRY(call.args().optional_text("root"));
    return projects::open_shared_project(project_id, name, std::move(root));
  });
}

}  // namespace pelnor::commands
