// Page commands of the projects folder, conversations and shared Hub projects.
#include "commands/table.h"
#include "commands/wrapper.h"
#include "projects/conversations.h"
#include "projects/hub_project_links.h"
#include "projects/projects_folder.h"

namespace pelnor::commands {

// Each name bound here needs a row in one of the wrapper families, because bind_wrapper aborts on
// an undeclared name as soon as this function runs. The keys the bodies read are checked later,
// during a call.
void register_workspace_commands(CommandTable& table) {
  bind_wrapper(table, "projects_folder_get", [](WrappedCall&) -> Outcome { return projects::projects_folder_get(); });
  // An absent path reaches projects_folder_set as nullopt, not as an empty text.
  bind_wrapper(table, "projects_folder_set",
               [](WrappedCall& call) -> Outcome { return projects::projects_folder_set(call.optional_text("path")); });
  bind_wrapper(table, "default_project_folder", [](WrappedCall& call) -> Outcome {
    // The folder is unwrapped first, so an error leaves the lambda and only a success is wrapped
    // as Json.
    return Json(BASE_TRY(projects::default_project_folder(call.text("name"))));
  });
  bind_wrapper(table, "create_conversation",
               [](WrappedCall& call) -> Outcome { return projects::create_conversation(call.text("workspaceId")); });
  bind_wrapper(table, "load_conversation",
               [](WrappedCall& call) -> Outcome { return projects::load_conversation(call.text("conversationId")); });
  bind_wrapper(table, "save_conversation", [](WrappedCall& call) -> Outcome {
    // The body is read as a JSON value, so its structure reaches save_conversation unconverted.
    BASE_TRY_VOID(projects::save_conversation(call.text("conversationId"), call.text("title"), call.value("body")));
    return Json(nullptr);
  });
  bind_wrapper(table, "delete_conversation", [](WrappedCall& call) -> Outcome {
    BASE_TRY_VOID(projects::delete_conversation(call.text("conversationId")));
    return Json(nullptr);
  });
  bind_wrapper(table, "set_conversation_merged", [](WrappedCall& call) -> Outcome {
    // "into" may be absent and is then passed as nullopt; the conversation id is required.
    BASE_TRY_VOID(projects::set_conversation_merged(call.text("conversationId"), call.optional_text("into")));
    return Json(nullptr);
  });
  bind_wrapper(table, "open_shared_project", [](WrappedCall& call) -> Outcome {
    return projects::open_shared_project(call.text("projectId"), call.text("name"), call.optional_text("root"));
  });
}

}  // namespace pelnor::commands
