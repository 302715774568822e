// The Hub's own commands that the table binds here: the native menus' theme, which the headless
// desktop has no menus to apply to.
#include "commands/table.h"

namespace pelnor::commands {

void register_hub_commands(CommandTable& table) {
  table.add("set_menu_theme", CommandKind::Sync, [](Invocation& call) -> Outcome {
    (void)BASE_TRY(call.args().text("choice"));
    return Answer(Json(nullptr));
  });
}

}  // namespace pelnor::commands
