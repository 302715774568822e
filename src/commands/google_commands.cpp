// Page commands about access to Google files and Google Docs previews. Each runs as a task: it
// talks to the account service and to Google.
#include "commands/table.h"
#include "google/deck/gslides_deck_preview.h"
#include "google/grant_commands.h"

namespace pelnor::commands {

void register_google_commands(CommandTable& table) {
  table.add("gslides_check_grant", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string id = BASE_TRY(call.args().text("presentationId"));
    return Json(google::gslides_check_grant(call.app(), id));
  });
  table.add("gslides_open_grant_page", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string id = BASE_TRY(call.args().text("presentationId"));
    return Json(BASE_TRY(google::gslides_open_grant_page(call.app(), id)));
  });
  table.add("gslides_preview_deck", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string ref = BASE_TRY(call.args().text("previewRef"));
    return BASE_TRY(google::deck::gslides_preview_deck(call.app(), ref));
  });
  table.add("gdocs_preview_html", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string ref = BASE_TRY(call.args().text("previewRef"));
    return Json(BASE_TRY(google::gdocs_preview_html(call.app(), ref)));
  });
  table.add("gdocs_preview_doc", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string ref = BASE_TRY(call.args().text("previewRef"));
    return BASE_TRY(google::gdocs_preview_doc(call.app(), ref));
  });
}

}  // namespace pelnor::commands
