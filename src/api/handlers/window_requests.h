#pragma once
// Requests to a Hub chart window's page beyond chart operations and PNG renders: the ready wait
// with its answer, the SVG export and the save (both answered through the export report), and
// the data hand-over of an apply (sent, never awaited). Every request reaches the page twice,
// as an event and as a script that waits for the page function; outside values enter a script
// only as JSON text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api/chart_ops.h"
#include "base/async.h"
#include "base/json.h"
#include "platform/shell/app.h"

namespace pelnor::api::handlers {

// Why a window counted as ready: "already_ready", "settled" or "chart_data_present".
struct ReadyAnswer {
  std::string reason;
  std::uint64_t revision = 0;   // the window's ready reports so far
  std::uint64_t waited_ms = 0;  // since the wait began
};

// Polls every 50 ms until the page reports ready, within `limit_ms` (15000 when absent, 0
// counting as 1). Elapsed time is compared with the limit, never added to a start time, so any
// limit up to 2^64-1 ms waits as asked. Failures: (500, "failed to lock mcp ready map"),
// (404, "chart <label> is not open"), (404, "chart <label> closed while waiting"),
// (500, "failed to lock mcp chart data"), (408, "chart <label> is still rendering after
// <limit> ms; retry wait_for_chart_ready with a longer timeout_ms").
base::Task<ApiResult<ReadyAnswer>> mcp_chart_ready_state(platform::AppHandle app, std::string label,
                                                         std::optional<std::uint64_t> limit_ms);

// Has the page write its chart as SVG (to `file_path`, or where it chooses); the path it wrote.
// Failures: (404, "window not found"), the ready wait's, (500, "failed to lock pending mcp
// exports"), (500, "svg export failed"), (408, "svg export timed out").
base::Task<ApiResult<std::string>> chart_window_svg_export(platform::AppHandle app, std::string label,
                                                           std::optional<std::string> file_path);

// Has the page save its chart as a chart picture at `file_path`; the path it reports. The window
// must exist and be ready. Failures: (500, "failed to lock pending mcp exports"),
// (500, "png save failed"), (408, "png save timed out").
base::Task<ApiResult<std::string>> chart_window_save_png(platform::AppHandle app, std::string label,
                                                         std::string file_path);

// The label of the window that holds a chart: a "pptx-file:" or "gslides:" reference opens (or
// finds) its editing session's hidden window; any other text is a window label exactly as sent.
// Failures: (400, the parser's text), the session opener's.
base::Task<ApiResult<std::string>> mcp_chart_target_resolve(platform::AppHandle app, std::string reference);

// Payloads and scripts as the page receives them.
base::json::Json svg_export_payload(std::string_view request_id, const std::optional<std::string>& file_path);
std::string svg_export_script(const base::json::Json& payload);
base::json::Json save_png_payload(std::string_view request_id, std::string_view file_path);
std::string save_png_script(const base::json::Json& payload);
// The event's payload {"chartData","chartPatch","requestId"}; the script carries the first two
// as `p` and the request id as `r`.
base::json::Json apply_payload(const base::json::Json& chart_data, const base::json::Json& chart_patch,
                               std::string_view request_id);
std::string apply_script(const base::json::Json& chart_data, const base::json::Json& chart_patch,
                         std::string_view request_id);
inline constexpr std::string_view kSaveAsScript =
    "window.__halvestromMenuAction && window.__halvestromMenuAction('menu:save-as');";

// The fixed text in front of every payload in a delivery script.
inline constexpr std::string_view kScriptHead = "(function(){const p=";

}  // namespace pelnor::api::handlers
