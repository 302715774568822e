#pragma once
// The bodies of the commands through which pages open chart editor windows: a new chart, a chart
// document the page has, a chart picture picked in a dialog, dropped as a path or as its bytes.
// Every window opens in the foreground.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/shell/app.h"

namespace pelnor::windows {

// The picture picked in the "Halvestrom PNG" dialog: its window's label, or nothing when the
// dialog was cancelled or the picture holds no chart.
base::Result<std::optional<std::string>> open_chart_in_new_window(const platform::AppHandle& app);
// A window on `chart_data` as it stands; an absent use-defaults flag counts as false.
base::Result<std::string> create_chart_window(const platform::AppHandle& app, base::json::Json chart_data,
                                              std::optional<bool> use_chart_defaults);
// A window on an empty chart with the chart defaults.
base::Result<std::string> create_new_chart_window(const platform::AppHandle& app);
// True when a window opened, false when the picture holds no chart.
base::Result<bool> open_chart_dropped_path(const platform::AppHandle& app, const std::string& path);
base::Result<bool> open_chart_from_bytes(const platform::AppHandle& app, std::string_view bytes);

// The native menu's "open chart": the same as open_chart_in_new_window, its error text given
// back instead of shown.
std::optional<std::string> chart_open_file_dialog(const platform::AppHandle& app);

}  // namespace pelnor::windows
