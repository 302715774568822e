// Live presentation commands bound here: raising one of the Hub's chart windows.
#include "commands/table.h"
#include "commands/wrapper.h"
#include "windows/chart_windows.h"

namespace pelnor::commands {

void register_live_presentation_commands(CommandTable& table) {
  bind_wrapper(table, "focus_hub_chart", [](WrappedCall& call) -> Outcome {
    BASE_TRY_VOID(windows::chart_window_focus(call.app(), call.text("windowLabel")));
    return Answer(Json(nullptr));
  });
}

}  // namespace pelnor::commands
