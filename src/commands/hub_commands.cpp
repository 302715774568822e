// The Hub's own commands that the table binds here: the native menus' theme, which the headless
// desktop has no menus to apply to (the wrapper reads `choice` and answers null), and the decoding
// of a chart payload that a page found in a slide picture.
#include "commands/table.h"
#include "commands/wrapper.h"
#include "pptx_file/chart_read.h"

namespace pelnor::commands {

void register_hub_commands(CommandTable& table) {
  bind_wrapper(table, "set_menu_theme", [](WrappedCall&) -> Outcome { return Answer(Json(nullptr)); });
  bind_wrapper(table, "slide_chart_decode", [](WrappedCall& call) -> Outcome {
    return Answer(BASE_TRY(pptx_file::slide_chart_decode(call.text("payload"))));
  });
}

}  // namespace pelnor::commands
