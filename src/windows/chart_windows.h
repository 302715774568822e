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
// What a popover window is made with when its kind has none yet.
struct PopoverSettings {
  std::string title;
  double width = 0;
  double height = 0;
};
struct PopoverWindow {
  std::string label;
  bool created = false;
};
// The one window of a popover kind ("control-panel", "spreadsheet", "connections"; any other
// kind is "menu"): the existing one (created false), else a new window "popover-<kind>-<uuid>"
// on the kind's page, shown. Errors: "failed to create popover window: ...",
// "popover ensure lock poisoned!".
base::Result<PopoverWindow> popover_window_create(const platform::AppHandle& app, std::string_view kind,
                                                  const PopoverSettings& settings);

bool popover_is_persistent(const platform::AppHandle& app, std::string_view label);
std::vector<std::string> popovers_anchored_to(const platform::AppHandle& app, std::string_view parent);

namespace commands {
class CommandTable;
// patch_window_state, report_close_save_result.
void register_chart_window_commands(CommandTable& table);
}  // namespace commands

}  // namespace pelnor
