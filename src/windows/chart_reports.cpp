/*
 * Builds the JSON a chart page starts from and takes in what the page reports afterwards. A boot
 * payload waits in AppState under the window's label until get_window_boot moves it out. Reports
 * either overwrite a per-label entry or complete a reply slot that is first taken out of its
 * pending map. The AppState maps used here have their own locks, and no function here holds two of
 * them at once.
 */
#include "windows/chart_reports.h"

#include <cmath>

#include "app/app_paths.h"
#include "app/hub_runtime.h"
#include "base/text.h"
#include "base/time_text.h"
#include "windows/chart_windows.h"

namespace pelnor::windows {

std::string document_created_at_now() {
  const std::int64_t ms = app::hub_runtime().clock().unix_ms();
  // Rounds down rather than toward zero, so the rest stays between 0 and 999 ms. For -1 ms this
  // gives second -1 and 999,000,000 ns; plain division would give second 0 and a negative rest.
  const std::int64_t secs = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
  const auto nanos = static_cast<std::uint32_t>((ms - secs * 1000) * 1'000'000);
  return base::rfc3339_utc(secs, nanos);
}

base::json::Json chart_boot_payload_new(base::json::Json chart_document, bool use_chart_defaults) {
  base::json::Json payload = base::json::Json::object();
  payload["initialCd"] = std::move(chart_document);
  payload["initialFilePath"] = nullptr;
  payload["documentCreatedAt"] = document_created_at_now();
  payload["useChartDefaults"] = use_chart_defaults;
  return payload;
}

base::json::Json chart_boot_payload_for_picture(base::json::Json chart_document, std::optional<std::string> file_path) {
  base::json::Json payload = base::json::Json::object();
  payload["initialCd"] = std::move(chart_document);
  payload["initialFilePath"] = file_path ? base::json::Json(std::move(*file_path)) : base::json::Json(nullptr);
  payload["documentCreatedAt"] = document_created_at_now();
  return payload;
}

std::string chart_window_title(const std::optional<std::string>& file_path, bool dirty,
                               const std::optional<std::string>& chart_title) {
  std::string name = "Untitled";
  bool named = false;
  if (file_path) {
    const std::string_view path = *file_path;
    const auto cut = path.find_last_of("/\\");
    // A path ending in a separator leaves an empty last component, and the chart title is tried
    // instead.
    const std::string_view last = cut == std::string_view::npos ? path : path.substr(cut + 1);
    if (!last.empty() && base::is_valid_utf8(last)) {
      name = std::string(last);
      named = true;
    }
  }
  if (!named && chart_title && base::is_valid_utf8(*chart_title)) {
    // One line: a title over several lines (a subtitle) is joined with blanks.
    std::string line;
    // Each line break or tab character becomes one blank, so "Sales\n2024" reads "Sales 2024" and
    // a "\r\n" leaves two blanks.
    for (char c : *chart_title) line += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
    line = std::string(base::trim(line));
    if (!line.empty()) name = std::move(line);
  }
  std::string title = name + " \u2013 " + app::product_display_name();
  return dirty ? "\u2022 " + title : title;
}

base::Result<base::json::Json> get_window_boot(AppState& state, const std::string& label) {
  auto guard = state.boot_payloads.lock();
  if (!guard) return base::fail("failed to lock pending boot payload");
  auto it = (*guard)->find(label);
  if (it == (*guard)->end()) return base::json::Json(nullptr);
  // Moved out and erased under one lock, so a second call for the label, like a call for an
  // unknown one, gets null instead of an error.
  base::json::Json payload = std::move(it->second);
  (*guard)->erase(it);
  return payload;
}

base::Status patch_window_state(const platform::AppHandle& app, AppState& state, const std::string& label,
                                std::optional<std::string> file_path, bool dirty,
                                const std::optional<std::string>& chart_title) {
  {
    // The lock ends with this block, before the window is looked up and titled. The state stays
    // stored when either of those fails.
    auto guard = state.window_states.lock();
    if (!guard) return base::fail("failed to lock window states");
    std::optional<std::string> stored;
    if (file_path && !base::trim(*file_path).empty()) stored = *file_path;
    (**guard)[label] = WindowState{std::move(stored), dirty};
  }
  auto window = app.window(label);
  if (!window) return base::fail("failed to set window title: window not found: " + label);
  if (auto set = window->set_title(chart_window_title(file_path, dirty, chart_title)); !set)
    return base::fail("failed to set window title: " + set.error());
  return {};
}

namespace {

// Removes and gives the waiter registered under the request id when it was sent to `label`.
template <class T>
base::Result<std::shared_ptr<base::ReplySlot<T>>> take_pending(
    base::Guarded<std::unordered_map<std::string, PendingWindowReply<T>>>& pending, const std::string& label,
    const std::string& request_id, std::string_view lock_text) {
  auto guard = pending.lock();
  if (!guard) return base::fail(std::string(lock_text));
  auto it = (*guard)->find(request_id);
  // A report from another window is treated as naming an unknown request.
  if (it == (*guard)->end() || it->second.label != label) return std::shared_ptr<base::ReplySlot<T>>();
  // Taking the entry out makes a repeated report with this id find nothing, and lets the caller
  // answer the waiter after the lock is released.
  auto reply = std::move(it->second.reply);
  (*guard)->erase(it);
  return reply;
}

}  // namespace

base::Status report_mcp_op_result(const platform::AppHandle& app, AppState& state, const std::string& label,
                                  const std::string& request_id, WindowOpResult result) {
  // The >= tests also fail for NaN. A size of 0.5 by 400 skips the resize, yet the result is still
  // delivered.
  const bool resize = result.ok && result.resize_width && result.resize_height && *result.resize_width >= 1.0 &&
                      *result.resize_height >= 1.0;
  if (resize) BASE_TRY_VOID(chart_window_resize(app, label, *result.resize_width, *result.resize_height));
  // Taken after the resize, so the waiter is woken once the window has been asked for its new
  // size.
  auto reply = BASE_TRY(take_pending(state.pending_mcp_ops, label, request_id, "failed to lock pending mcp ops"));
  if (reply) (void)reply->set(std::move(result));
  return {};
}

base::Status report_mcp_export_result(AppState& state, const std::string& label, const std::string& request_id,
                                      WindowExportResult result) {
  auto reply =
      BASE_TRY(take_pending(state.pending_mcp_exports, label, request_id, "failed to lock pending mcp exports"));
  // An empty reply means an unknown id or another window's request; the report still counts as
  // handled.
  if (reply) (void)reply->set(std::move(result));
  return {};
}

base::Status report_mcp_chart_ready(AppState& state, const std::string& label, bool ready) {
  {
    auto guard = state.mcp_ready.lock();
    if (!guard) return base::fail("failed to lock mcp ready map");
    (**guard)[label] = ready;
  }
  // Reports of false stop here: the flag above is cleared, but the count of ready reports is left
  // as it was.
  if (!ready) return {};
  // Readers take a missing count or a failed lock as 0.
  if (auto guard = state.mcp_ready_counts.lock()) ++(**guard)[label];
  return {};
}

base::Status report_mcp_chart_data(AppState& state, const std::string& label, base::json::Json chart_document) {
  auto guard = state.mcp_chart_data.lock();
  if (!guard) return base::fail("failed to lock mcp chart data");
  (**guard)[label] = std::move(chart_document);
  return {};
}

base::Status report_close_save_result(const platform::AppHandle& app, AppState& state, const std::string& label,
                                      bool saved) {
  auto slot = BASE_TRY(take_pending(state.pending_close_saves, label, "failed to lock pending close saves"));
  if (slot) (void)slot->set(saved);
  // The waiter has its answer before the window goes. A failure to close is ignored, so the report
  // still succeeds; when nothing was saved the window is left alone.
  if (saved) (void)chart_window_force_close(app, label);
  return {};
}

}  // namespace pelnor::windows
