// Page commands that read template guides: the list of templates with their guides, one
// template's guide, the template a document came from, and a template's editions.
#include "commands/table.h"
#include "commands/wrapper.h"
#include "templates/template_guide_queries.h"

namespace pelnor::commands {

void register_template_guide_query_commands(CommandTable& table) {
  bind_wrapper(table, "template_guides_list",
               [](WrappedCall& call) -> Outcome { return templates::template_guides_list(call.app()); });
  table.add("template_guide_get", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string reference = BASE_TRY(call.args().text("template"));
    const bool fresh = BASE_TRY(call.args().optional_boolean("fresh")).value_or(false);
    return BASE_TRY(templates::template_guide_get(call.app(), reference, fresh));
  });
  table.add("template_guide_for_file", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string reference = BASE_TRY(call.args().text("reference"));
    return BASE_TRY(templates::template_guide_for_file(call.app(), reference));
  });
  table.add("template_editions", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string reference = BASE_TRY(call.args().text("template"));
    return BASE_TRY(templates::template_editions(call.app(), reference));
  });
}

}  // namespace pelnor::commands
