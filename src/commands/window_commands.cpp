// The window rules' own command: the count of unsaved charts.
#include "commands/table.h"
#include "desktop/window_events.h"

namespace pelnor::commands {

void register_window_commands(CommandTable& table) {
  table.add("hub_unsaved_chart_count", CommandKind::Sync, [](Invocation& call) -> Outcome {
    return Answer(Json(static_cast<std::uint64_t>(desktop::unsaved_chart_windows(call.app()).size())));
  });
}

}  // namespace pelnor::commands
