// The Hub's own commands that the table binds here: the native menus' theme, which the headless
// desktop has no menus to apply to (the wrapper reads `choice` and answers null).
#include "commands/table.h"
#include "commands/wrapper.h"

namespace pelnor::commands {

void register_hub_commands(CommandTable& table) {
  bind_wrapper(table, "set_menu_theme", [](WrappedCall&) -> Outcome { return Answer(Json(nullptr)); });
}

}  // namespace pelnor::commands
