#pragma once
// Chart window records the close and quit rules rely on: force-closing, forgetting a window's
// records, the popovers' persistence and anchors, and the two page commands through which a chart
// page reports its unsaved state and the outcome of a save asked before closing.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/shell/app.h"

namespace pelnor::windows {

struct AppState;

// {"initialCd","initialFilePath":null,"documentCreatedAt","useChartDefaults"}.
base::json::Json chart_boot_payload_new(base::json::Json chart_data, bool use_chart_defaults);
// A chart editor window "chart-<uuid>" with its boot payload, shown and focused; its label.
base::Result<std::string> chart_window_open(const platform::AppHandle& app, base::json::Json boot_payload);
// Lets the user pick a chart PNG and opens its chart in a new window; a picture without chart
// data opens nothing. The error text of reading the file or opening the window.
std::optional<std::string> chart_open_file_dialog(const platform::AppHandle& app);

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

// Command `patch_window_state`: the calling window's file and whether it has unsaved changes.
base::Status patch_window_state(AppState& state, const std::string& label, std::optional<std::string> file_path,
                                bool dirty);
// Command `report_close_save_result`: hands the page's save outcome to the close waiting for it;
// a saved chart's window then closes. Error: "failed to lock pending close saves".
base::Status report_close_save_result(const platform::AppHandle& app, AppState& state, const std::string& label,
                                      bool saved);

bool popover_is_persistent(const platform::AppHandle& app, std::string_view label);
std::vector<std::string> popovers_anchored_to(const platform::AppHandle& app, std::string_view parent);


}  // namespace pelnor::windows
