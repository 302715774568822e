#pragma once
// The one handler of every native menu click: the id table that turns a menu item's id into its
// action, and the actions themselves.
#include <optional>
#include <string>
#include <string_view>

#include "platform/shell/app.h"

namespace pelnor {

void menu_event_handler(const platform::AppHandle& app, const platform::MenuEvent& event);

// The script that runs a menu action ("menu:zoom-in", ...) in a page: a text field's own undo or
// redo when one has the focus, else the page's menu-action hook.
std::string menu_action_script(std::string_view action);
// Runs the action in the focused window, else the first ordinary window; popovers count as focused
// windows. Nothing happens when there is no target.
void menu_action_dispatch(const platform::AppHandle& app, std::string_view action);
// The window a menu action or a close goes to.
std::optional<platform::Window> menu_action_target(const platform::AppHandle& app);
void window_close_focused(const platform::AppHandle& app);

// {"initialCd","initialFilePath":null,"documentCreatedAt","useChartDefaults"}.
platform::Json chart_boot_payload_new(platform::Json chart_data, bool use_chart_defaults);
// A chart editor window "chart-<uuid>" with its boot payload, shown and focused; its label.
base::Result<std::string> chart_window_open(const platform::AppHandle& app, platform::Json boot_payload);
// Lets the user pick a chart PNG and opens its chart in a new window; a picture without chart
// data opens nothing. The error text of reading the file or opening the window.
std::optional<std::string> chart_open_file_dialog(const platform::AppHandle& app);
// RFC 3339 UTC with "+00:00" and 0, 3, 6 or 9 fraction digits.
std::string rfc3339_utc(std::int64_t unix_seconds, std::uint32_t nanos);

// The running executable's path.
std::string mcp_locate_app_binary();
std::string agent_connection_help_text(std::string_view binary);

}  // namespace pelnor
