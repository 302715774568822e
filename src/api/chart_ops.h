#pragma once
// Chart operations and picture exports that the native side asks of a chart window's page.
// Each request goes to the window twice, as an event addressed to its label and as an injected
// script that hands the request to a page function once it exists; the page answers through
// report_mcp_op_result / report_mcp_export_result naming the request id, and one answer per id
// counts. A request waits in AppState's pending maps, remembering its window, only while its
// waiter does: a time-out, or dropping the waiting task, takes it out again.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "api/chart_window_records.h"
#include "base/async.h"
#include "base/json.h"
#include "platform/shell/app.h"
#include "windows/app_state.h"

namespace pelnor::api {

// A failure in the local API's form: the HTTP status and the message. A refusal (the request
// cannot be done as asked, and the message says why and what to do) is answered as 422 with the
// JSON body {"refused": message}, which the MCP side shows as the tool's refusal, never as a fault.
struct ApiFailure {
  int status = 500;
  std::string message;
  bool refused = false;
  bool operator==(const ApiFailure&) const = default;
};
template <class T>
using ApiResult = std::expected<T, ApiFailure>;

inline std::unexpected<ApiFailure> api_failure(int status, std::string message) {
  return std::unexpected(ApiFailure{status, std::move(message)});
}

// Whether a window of that label is open.
bool chart_window_is_open(const platform::AppHandle& app, const std::string& label);
// The ready flag last reported; a label without one is not ready. (500, "failed to lock mcp
// ready map") when the map is poisoned.
ApiResult<bool> chart_ready_flag(windows::AppState& state, const std::string& label);

inline constexpr std::uint64_t kReadyLimitDefaultMs = 15000;
inline constexpr std::uint64_t kReadyLimitForRequestMs = 20000;
inline constexpr std::chrono::milliseconds kReadyPoll{50};
inline constexpr std::chrono::seconds kAnswerLimit{45};

// Waits until the window's page reported ready; at the limit (default 15,000 ms, 0 counting as
// 1) chart data that is present and not null counts as ready. Failures: (500, "failed to lock
// mcp ready map"), (404, "chart <label> is not open"), (404, "chart <label> closed while
// waiting"), (500, "failed to lock mcp chart data"), (408, "chart <label> is still rendering
// after <limit> ms; retry wait_for_chart_ready with a longer timeout_ms").
base::Task<ApiResult<void>> chart_window_wait_ready(platform::AppHandle app, std::string label,
                                                    std::optional<std::uint64_t> limit_ms);

// Runs one named operation in the page and gives its answer unchanged (ok false included); a
// slot closed unanswered gives {ok: false, error: "chart op channel closed"}. Failures: (404,
// "window not found"), also when the window closes while the request waits, those of the ready
// wait, (500, "failed to lock pending mcp ops"), (408, "chart op timed out").
base::Task<ApiResult<windows::WindowOpResult>> chart_window_op_send(platform::AppHandle app, std::string label,
                                                                    std::string op, base::json::Json args);

// Hands chart data to a window through `send` and waits up to `limit` for its page's word on it
// (report_mcp_op_result under `request_id`): nothing when the page gave none, which a page that
// takes applied data without a word never does.
base::Task<std::optional<windows::WindowOpResult>> chart_window_apply_answer(platform::AppHandle app, std::string label,
                                                                             std::string request_id,
                                                                             std::function<void()> send,
                                                                             std::chrono::milliseconds limit);

// The widest and tallest canvas a chart page draws on; export dimensions past it are drawn at it.
inline constexpr std::uint32_t kExportCanvasSideMax = 4000;

// Has the page write its chart as a PNG to `file_path` (handed on unchanged; none is null, and the
// page picks the place). Failures: (404, "window not found"), also when the window closes while
// the request waits, those of the ready wait, (500, "failed to lock pending mcp exports"),
// (500, "png export failed") for an answer without a path or a closed slot, (408, "png export
// timed out").
base::Task<ApiResult<windows::WindowExportResult>> chart_window_png_export(
    platform::AppHandle app, std::string label, std::optional<std::string> file_path,
    std::optional<double> scale_factor, std::optional<std::string> background_color,
    std::optional<ExportDimensionsBody> dimensions);

// The payloads and scripts, as the page receives them.
base::json::Json chart_op_payload(std::string_view op, const base::json::Json& args, std::string_view request_id);
base::json::Json chart_export_payload(std::string_view request_id, const std::optional<std::string>& file_path,
                                      std::optional<double> scale_factor,
                                      const std::optional<std::string>& background_color,
                                      const std::optional<ExportDimensionsBody>& dimensions);
std::string chart_op_script(const base::json::Json& payload);
std::string chart_export_script(const base::json::Json& payload);

}  // namespace pelnor::api
