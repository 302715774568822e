// Files inside a project: listing them, reading a CSV, opening and showing files, creating
// documents and detaching Google files. The ones that walk or write the disk run as tasks.
#include "commands/wrapper.h"

namespace pelnor::commands {

const WrapperFamily& project_file_wrappers() {
  using enum ArgKind;
  using enum ReplyForm;
  constexpr CommandKind task = CommandKind::Async;
  static const WrapperFamily family{
      "Project file commands",
      {
          {.name = "list_workspace_files",
           .injected = {inject_app},
           .args = {{"workspaceId", Text}, {"query", OptionalText}, {"data", OptionalBoolean}, {"attachable", OptionalBoolean}},
           .reply = ValueOrMessage,
           .bound_as = task},
          {.name = "list_workspace_tree",
           .injected = {inject_app},
           .args = {{"workspaceId", Text}},
           .reply = ValueOrMessage,
           .bound_as = task},
          {.name = "read_workspace_csv",
           .injected = {inject_app},
           .args = {{"workspaceId", Text}, {"path", Text}},
           .reply = ValueOrMessage,
           .bound_as = task},
          {.name = "open_workspace_file",
           .injected = {inject_app},
           .args = {{"workspaceId", Text}, {"path", Text}},
           .reply = ValueOrMessage,
           .bound_as = task},
          {.name = "open_workspace_path",
           .injected = {inject_app},
           .args = {{"workspaceId", Text}, {"path", Text}},
           .reply = NullOrMessage,
           .bound_as = task},
          {.name = "reveal_workspace_path",
           .injected = {inject_app},
           .args = {{"workspaceId", Text}, {"path", Text}},
           .reply = NullOrMessage,
           .bound_as = task},
          {.name = "create_workspace_file",
           .injected = {inject_app},
           .args = {{"workspaceId", Text}, {"kind", Text}, {"name", Text}, {"templateId", OptionalText}},
           .reply = ValueOrMessage,
           .bound_as = task},
          {.name = "create_workspace_spreadsheet",
           .injected = {inject_app},
           .args = {{"workspaceId", Text}, {"path", Text}},
           .reply = ValueOrMessage,
           .bound_as = task},
          {.name = "create_workspace_presentation",
           .injected = {inject_app},
           .args = {{"workspaceId", Text}, {"path", Text}, {"template", OptionalText}},
           .reply = ValueOrMessage,
           .bound_as = task},
          {.name = "remove_workspace_google_file",
           .injected = {inject_app},
           .args = {{"workspaceId", Text}, {"previewRef", Text}},
           .reply = NullOrMessage},
      }};
  return family;
}

}  // namespace pelnor::commands
