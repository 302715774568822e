#pragma once
// A chart window's page and the native side: the boot payload the page takes once, and the
// page's reports (file and unsaved state, chart operations and exports done for an assistant,
// readiness, the chart document, the save asked before closing). Reports complete a reply that a
// waiting task registered, if it is still there; they never wait themselves.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/shell/fwd.h"
#include "windows/app_state.h"

namespace pelnor::windows {

// Now in UTC as RFC 3339 with "+00:00", on the Hub runtime's clock.
std::string document_created_at_now();
// {"documentCreatedAt","initialCd","initialFilePath":null,"useChartDefaults"}.
base::json::Json chart_boot_payload_new(base::json::Json chart_document, bool use_chart_defaults);
// The boot payload of a window opened from a chart picture: no "useChartDefaults".
base::json::Json chart_boot_payload_for_picture(base::json::Json chart_document, std::optional<std::string> file_path);

// "<name> – <product>", with "• " in front when unsaved; the name is the last component of the
// path (split on "/" and "\"), else the chart's title on one line, "Untitled" when there is none.
std::string chart_window_title(const std::optional<std::string>& file_path, bool dirty,
                               const std::optional<std::string>& chart_title = std::nullopt);

// The window's boot payload, handed out once; null afterwards.
// Error: "failed to lock pending boot payload".
base::Result<base::json::Json> get_window_boot(AppState& state, const std::string& label);
// Stores the window's file (none when blank) and unsaved flag, then sets its title.
// Errors: "failed to lock window states", "failed to set window title: ...".
// `chart_title` names a window that has no file yet.
base::Status patch_window_state(const platform::AppHandle& app, AppState& state, const std::string& label,
                                std::optional<std::string> file_path, bool dirty,
                                const std::optional<std::string>& chart_title = std::nullopt);
// Resizes when asked (ok, both sizes at least 1), then answers the operation's waiter. A failed
// resize leaves the operation unanswered. A request sent to another window counts as unknown.
// Errors: the resize's; "failed to lock pending mcp ops".
base::Status report_mcp_op_result(const platform::AppHandle& app, AppState& state, const std::string& label,
                                  const std::string& request_id, WindowOpResult result);
// Answers an export's waiter, when the report comes from the window the export was sent to.
// Error: "failed to lock pending mcp exports".
base::Status report_mcp_export_result(AppState& state, const std::string& label, const std::string& request_id,
                                      WindowExportResult result);
// Errors: "failed to lock mcp ready map".
base::Status report_mcp_chart_ready(AppState& state, const std::string& label, bool ready);
// Error: "failed to lock mcp chart data".
base::Status report_mcp_chart_data(AppState& state, const std::string& label, base::json::Json chart_document);
// Hands the page's save outcome to the close waiting for it; a saved chart's window then closes
// without the prompt. Error: "failed to lock pending close saves".
base::Status report_close_save_result(const platform::AppHandle& app, AppState& state, const std::string& label,
                                      bool saved);

}  // namespace pelnor::windows
