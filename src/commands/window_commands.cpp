// The window rules' own command: the count of unsaved charts.
#include "commands/table.h"
#include "commands/wrapper.h"
#include "desktop/window_events.h"

namespace pelnor::commands {

void register_window_commands(CommandTable& table) {
  bind_wrapper(table, "hub_unsaved_chart_count", [](WrappedCall& call) -> Outcome {
    return Answer(Json(static_cast<std::uint64_t>(desktop::unsaved_chart_windows(call.app()).size())));
  });
}

}  // namespace pelnor::commands
