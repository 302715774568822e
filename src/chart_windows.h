#pragma once
// Chart window records the close and quit rules rely on: force-closing, forgetting a window's
// records, the popovers' persistence and anchors, and the two page commands through which a chart
// page reports its unsaved state and the outcome of a save asked before closing.
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/shell/app.h"

namespace pelnor {

// Lets the window's next close request through unchecked and destroys it.
base::Status chart_window_force_close(const platform::AppHandle& app, std::string_view label);
// Removes every record kept for the label; the texts of skipped (poisoned) records.
base::Status chart_window_forget(const platform::AppHandle& app, std::string_view label);
bool popover_is_persistent(const platform::AppHandle& app, std::string_view label);
std::vector<std::string> popovers_anchored_to(const platform::AppHandle& app, std::string_view parent);

namespace commands {
class CommandTable;
// patch_window_state, report_close_save_result.
void register_chart_window_commands(CommandTable& table);
}  // namespace commands

}  // namespace pelnor
