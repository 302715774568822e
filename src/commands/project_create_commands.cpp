// Page commands that create documents in a project, store and read attachments, serve the
// pictures of a Markdown document and save edited documents.
#include "app/app_paths.h"
#include "base/fs.h"
#include "commands/table.h"
#include "commands/wrapper.h"
#include "documents/document_jobs.h"
#include "documents/document_save.h"
#include "office/office_saves.h"
#include "projects/attachments.h"
#include "projects/markdown_images.h"
#include "projects/project_create.h"

namespace pelnor::commands {
namespace {

platform::Bytes to_bytes(const std::string& text) { return platform::Bytes(text.begin(), text.end()); }

}  // namespace

void register_project_create_commands(CommandTable& table) {
  bind_wrapper(table, "create_workspace_file", [](WrappedCall& call) -> Outcome {
    return projects::create_workspace_file(call.app(), call.text("workspaceId"), call.text("kind"), call.text("name"),
                                           call.optional_text("templateId"));
  });
  bind_wrapper(table, "create_workspace_spreadsheet", [](WrappedCall& call) -> Outcome {
    return projects::create_workspace_spreadsheet(call.app(), call.text("workspaceId"), call.text("path"));
  });
  bind_wrapper(table, "create_workspace_presentation", [](WrappedCall& call) -> Outcome {
    return projects::create_workspace_presentation(call.app(), call.text("workspaceId"), call.text("path"),
                                                   call.optional_text("template"));
  });
  bind_wrapper(table, "add_workspace_attachment", [](WrappedCall& call) -> Outcome {
    return projects::add_workspace_attachment(call.request().body, call.request().headers);
  });
  bind_wrapper(table, "read_workspace_attachment", [](WrappedCall& call) -> Outcome {
    return to_bytes(BASE_TRY(projects::read_workspace_attachment(call.text("workspaceId"), call.text("path"))));
  });
  bind_wrapper(table, "read_markdown_image", [](WrappedCall& call) -> Outcome {
    return to_bytes(BASE_TRY(projects::read_markdown_image(call.text("previewRef"), call.text("src"))));
  });
}

}  // namespace pelnor::commands
