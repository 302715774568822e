// Page commands on the user's sets of chart defaults: list, save, remove, reorder, duplicate and
// the first set. Every one answers the whole list with its declared key order.
#include "commands/table.h"
#include "templates/chart_templates_commands.h"

namespace pelnor::commands {

namespace {

// Shared ending of the handlers below: a failed list operation passes its message on unchanged,
// and a successful one is turned into JSON in one place, so the commands cannot drift apart in
// their reply.
Outcome answer(base::Result<templates::ChartTemplatesList> list) {
  if (!list) return base::fail(std::move(list).error());
  return OrderedAnswer{templates::chart_templates_list_to_json(*list)};
}

}  // namespace

void register_chart_template_commands(CommandTable& table) {
  table.add("chart_templates_list", CommandKind::Sync,
            [](Invocation& call) -> Outcome { return answer(templates::chart_templates_list(call.app())); });
  table.add("chart_templates_save", CommandKind::Sync, [](Invocation& call) -> Outcome {
    // Arguments are read one after the other and the first bad one ends the handler, so nothing is
    // saved from a partly valid call. If both id and name are of the wrong kind, the page is told
    // about id.
    std::optional<std::string> id = BASE_TRY(call.args().optional_text("id"));
    std::string name = BASE_TRY(call.args().text("name"));
    // json() checks presence only; a null style gets through to chart_templates_save.
    Json style = BASE_TRY(call.args().json("style"));
    std::optional<std::string> thumbnail = BASE_TRY(call.args().optional_text("thumbnail"));
    return answer(templates::chart_templates_save(call.app(), std::move(id), name, style, thumbnail));
  });
  table.add("chart_templates_remove", CommandKind::Sync, [](Invocation& call) -> Outcome {
    std::string id = BASE_TRY(call.args().text("id"));
    return answer(templates::chart_templates_remove(call.app(), id));
  });
  table.add("chart_templates_reorder", CommandKind::Sync, [](Invocation& call) -> Outcome {
    // A list such as ["a", 3] is refused here, before any reordering starts.
    std::vector<std::string> ids = BASE_TRY(call.args().texts("ids"));
    return answer(templates::chart_templates_reorder(call.app(), ids));
  });
  table.add("chart_templates_duplicate", CommandKind::Sync, [](Invocation& call) -> Outcome {
    std::string id = BASE_TRY(call.args().text("id"));
    return answer(templates::chart_templates_duplicate(call.app(), id));
  });
  table.add("chart_templates_ensure_first", CommandKind::Sync, [](Invocation& call) -> Outcome {
    Json style = BASE_TRY(call.args().json("style"));
    // A null thumbnail is handled like a missing one, while style must be present.
    std::optional<std::string> thumbnail = BASE_TRY(call.args().optional_text("thumbnail"));
    return answer(templates::chart_templates_ensure_first(call.app(), style, thumbnail));
  });
}

}  // namespace pelnor::commands
