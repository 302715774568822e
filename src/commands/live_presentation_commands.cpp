// Live presentation commands bound here: raising one of the Hub's chart windows.
#include "commands/table.h"
#include "windows/chart_windows.h"

namespace pelnor::commands {

void register_live_presentation_commands(CommandTable& table) {
  table.add("focus_hub_chart", CommandKind::Sync, [](Invocation& call) -> Outcome {
    const std::string label = BASE_TRY(call.args().text("windowLabel"));
    BASE_TRY_VOID(windows::chart_window_focus(call.app(), label));
    return Answer(Json(nullptr));
  });
}

}  // namespace pelnor::commands
