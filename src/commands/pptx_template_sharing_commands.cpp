// Page commands that share PowerPoint templates with a project: the upload, the slide keys a
// shared template's guide lost, and the templates that can still be shared.
#include "commands/table.h"
#include "commands/wrapper.h"
#include "templates/pptx_template_sharing.h"

namespace pelnor::commands {

void register_pptx_template_sharing_commands(CommandTable& table) {
  table.add("pptx_templates_upload", CommandKind::Async, [](Invocation& call) -> Outcome {
    templates::PptxShareRequest request;
    request.id = BASE_TRY(call.args().text("id"));
    request.project_id = BASE_TRY(call.args().text("projectId"));
    request.path = BASE_TRY(call.args().optional_text("path"));
    request.via_agent = BASE_TRY(call.args().optional_boolean("viaAgent")).value_or(false);
    return BASE_TRY(templates::pptx_templates_upload(call.app(), request));
  });
  table.add("pptx_template_orphans", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string id = BASE_TRY(call.args().text("id"));
    return BASE_TRY(templates::pptx_template_orphans(call.app(), id));
  });
  bind_wrapper(table, "pptx_templates_shareable", [](WrappedCall& call) -> Outcome {
    return OrderedAnswer{BASE_TRY(templates::pptx_templates_shareable(call.app()))};
  });
}

}  // namespace pelnor::commands
