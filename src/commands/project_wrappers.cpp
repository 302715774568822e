// Projects: listing, adding, renaming, removing and showing them, opening a shared one, and the
// folder new projects go into.
#include "commands/wrapper.h"

namespace pelnor::commands {

const WrapperFamily& project_wrappers() {
  using enum ArgKind;
  using enum ReplyForm;
  static const WrapperFamily family{
      "Project commands",
      {
          {.name = "list_workspaces", .injected = {inject_app}, .reply = Value},
          // A task: it may wait for the user in the folder dialog.
          {.name = "add_workspace",
           .injected = {inject_app},
           .args = {{"name", OptionalText}, {"root", OptionalText}, {"create", OptionalBoolean}},
           .reply = OptionalOrMessage,
           .bound_as = CommandKind::Async},
          {.name = "rename_workspace",
           .injected = {inject_app},
           .args = {{"workspaceId", Text}, {"name", Text}},
           .reply = NullOrMessage},
          {.name = "remove_workspace", .injected = {inject_app}, .args = {{"workspaceId", Text}}, .reply = NullOrMessage},
          {.name = "reveal_workspace", .injected = {inject_app}, .args = {{"workspaceId", Text}}, .reply = NullOrMessage},
          {.name = "open_shared_project",
           .injected = {inject_app},
           .args = {{"projectId", Text}, {"name", Text}, {"root", OptionalText}},
           .reply = ValueOrMessage},
          {.name = "projects_folder_get", .injected = {inject_app}, .reply = ValueOrMessage},
          {.name = "projects_folder_set", .injected = {inject_app}, .args = {{"path", OptionalText}}, .reply = ValueOrMessage},
          {.name = "default_project_folder", .injected = {inject_app}, .args = {{"name", Text}}, .reply = ValueOrMessage},
          // The dialog waits for the user on a task of its own.
          {.name = "pick_workspace_folder", .reply = Optional, .bound_as = CommandKind::Async},
      }};
  return family;
}

}  // namespace pelnor::commands
