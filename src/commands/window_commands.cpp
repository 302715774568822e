// The commands of chart windows and of the window rules: a chart page's unsaved state, the
// outcome of a save asked before closing, and the count of unsaved charts.
#include "commands/table.h"
#include "desktop/window_events.h"
#include "windows/app_state.h"
#include "windows/chart_windows.h"

namespace pelnor::commands {

void register_chart_window_commands(CommandTable& table) {
  table.add("patch_window_state", CommandKind::Sync, [](Invocation& call) -> Outcome {
    auto window = BASE_TRY(call.window());
    auto file_path = BASE_TRY(call.args().optional_text("filePath"));
    auto dirty = BASE_TRY(call.args().boolean("isDirty"));
    auto state = BASE_TRY(call.state<windows::AppState>());
    BASE_TRY_VOID(windows::patch_window_state(*state, window.label(), std::move(file_path), dirty));
    return Answer(Json(nullptr));
  });
  table.add("report_close_save_result", CommandKind::Sync, [](Invocation& call) -> Outcome {
    auto window = BASE_TRY(call.window());
    const bool saved = BASE_TRY(call.args().boolean("saved"));
    auto state = BASE_TRY(call.state<windows::AppState>());
    BASE_TRY_VOID(windows::report_close_save_result(call.app(), *state, window.label(), saved));
    return Answer(Json(nullptr));
  });
}

void register_window_commands(CommandTable& table) {
  table.add("hub_unsaved_chart_count", CommandKind::Sync, [](Invocation& call) -> Outcome {
    return Answer(Json(static_cast<std::uint64_t>(desktop::unsaved_chart_windows(call.app()).size())));
  });
}

}  // namespace pelnor::commands
