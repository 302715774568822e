#include "api/handlers/window_requests.h"

#include <fmt/format.h>

#include <algorithm>

#include "api/lookups.h"

#include "app/hub_runtime.h"
#include "windows/app_state.h"

namespace pelnor::api::handlers {
namespace {

using base::json::Json;
using windows::WindowExportResult;

constexpr std::string_view kSvgTail =
    ";let n=0;const max=120;const t=setInterval(function(){try{if(typeof window.__halvestromExportSvg==='function')"
    "{window.__halvestromExportSvg(p);clearInterval(t);return;}}catch(_e){}n++;if(n>=max)clearInterval(t);},100);})();";
constexpr std::string_view kSaveTail =
    ";let n=0;const max=120;const t=setInterval(function(){try{if(typeof window.__halvestromSavePng==='function')"
    "{window.__halvestromSavePng(p);clearInterval(t);return;}}catch(_e){}n++;if(n>=max)clearInterval(t);},100);})();";
constexpr std::string_view kApplyMiddle = ";const r=";
constexpr std::string_view kApplyTail =
    ";let n=0;const max=80;const t=setInterval(function(){try{if(typeof window.__halvestromApplyMcpPayload==='function')"
    "{const ok=window.__halvestromApplyMcpPayload(p,r); if(ok){clearInterval(t); return;}}else if(p.chartData&&typeof "
    "window.__halvestromApplyChartData==='function'){const ok=window.__halvestromApplyChartData(p.chartData,r); "
    "if(ok){clearInterval(t); return;}}}catch(_e){} n++; if(n>=max) clearInterval(t);}, 100);})();";

std::unexpected<ApiFailure> window_failure(int status, std::string message) { return api_failure(status, std::move(message)); }
bool window_open(const platform::AppHandle& app, const std::string& label) { return chart_window_is_open(app, label); }
ApiResult<bool> ready_flag(windows::AppState& state, const std::string& label) { return chart_ready_flag(state, label); }

std::uint64_t elapsed_ms(base::Clock& clock, base::SteadyTime start) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start).count();
  return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

// An export-map entry that lives exactly as long as its waiter: whatever ends the wait, the
// entry goes with it (if it is still this request's).
class PendingExport {
 public:
  PendingExport(windows::AppState& state, std::string request_id)
      : state_(state), request_id_(std::move(request_id)),
        slot_(std::make_shared<base::ReplySlot<WindowExportResult>>()) {}
  PendingExport(const PendingExport&) = delete;
  PendingExport& operator=(const PendingExport&) = delete;
  ~PendingExport() {
    if (!inserted_) return;
    if (auto guard = state_.pending_mcp_exports.lock()) {
      auto it = (*guard)->find(request_id_);
      if (it != (*guard)->end() && it->second.reply == slot_) (*guard)->erase(it);
    }
  }

  bool insert(const std::string& label) {
    std::shared_ptr<base::ReplySlot<WindowExportResult>> replaced;
    {
      auto guard = state_.pending_mcp_exports.lock();
      if (!guard) return false;
      auto& entry = (**guard)[request_id_];
      replaced = std::move(entry.reply);
      entry = windows::PendingWindowReply<WindowExportResult>{label, slot_};
    }
    inserted_ = true;
    if (replaced) replaced->cancel();
    return true;
  }

  const std::shared_ptr<base::ReplySlot<WindowExportResult>>& slot() const { return slot_; }

 private:
  windows::AppState& state_;
  std::string request_id_;
  std::shared_ptr<base::ReplySlot<WindowExportResult>> slot_;
  bool inserted_ = false;
};

enum class ExportEnd { answered_with_path, failed, timed_out, lock_failed };
struct ExportWait {
  ExportEnd end;
  std::string path;
  std::optional<std::string> error;  // the page's reason for a failed export
};

// "<what> failed", with the page's reason when it gave one.
std::string failed_text(std::string_view what, const std::optional<std::string>& reason) {
  std::string text = std::string(what) + " failed";
  if (reason && !reason->empty()) text += ": " + *reason;
  return text;
}

// Registers, sends the event and the script, waits 45 s for the page's export report.
base::Task<ExportWait> export_request(platform::AppHandle app, std::string label, std::string request_id,
                                      std::string_view event, Json payload, std::string script) {
  auto state = windows::app_state(app);
  PendingExport pending(*state, request_id);
  if (!pending.insert(label)) co_return ExportWait{ExportEnd::lock_failed, {}, std::nullopt};
  (void)app.emit_to(label, event, payload);
  if (auto w = app.window(label)) (void)w->eval(std::move(script));

  auto woken = std::make_shared<base::AsyncEvent>();
  pending.slot()->on_ready([woken] { woken->set(); });
  const bool answered_or_closed = co_await woken->wait_for(app::hub_runtime().clock(), kAnswerLimit);
  if (auto answer = pending.slot()->try_take()) {
    if (answer->png_path)
      co_return ExportWait{ExportEnd::answered_with_path, std::move(*answer->png_path), std::nullopt};
    co_return ExportWait{ExportEnd::failed, {}, std::move(answer->error)};
  }
  co_return ExportWait{answered_or_closed ? ExportEnd::failed : ExportEnd::timed_out, {}, std::nullopt};
}

}  // namespace

base::Task<ApiResult<ReadyAnswer>> mcp_chart_ready_state(platform::AppHandle app, std::string label,
                                                         std::optional<std::uint64_t> limit_ms) {
  base::Clock& clock = app::hub_runtime().clock();
  const auto start = clock.now();
  auto state = windows::app_state(app);
  const auto answer = [&](std::string reason) {
    return ReadyAnswer{std::move(reason), chart_window_ready_count(app, label), elapsed_ms(clock, start)};
  };
  auto ready = ready_flag(*state, label);
  if (!ready) co_return std::unexpected(ready.error());
  if (*ready) co_return answer("already_ready");
  if (!window_open(app, label)) co_return window_failure(404, fmt::format("chart {} is not open", label));
  const std::uint64_t limit = limit_ms ? std::max<std::uint64_t>(*limit_ms, 1) : kReadyLimitDefaultMs;
  while (true) {
    if (elapsed_ms(clock, start) >= limit) {
      bool drawn = false;
      {
        auto guard = state->mcp_chart_data.lock();
        if (!guard) co_return window_failure(500, "failed to lock mcp chart data");
        auto it = (*guard)->find(label);
        drawn = it != (*guard)->end() && !it->second.is_null();
      }
      if (drawn) co_return answer("chart_data_present");
      co_return window_failure(408, fmt::format("chart {} is still rendering after {} ms; retry wait_for_chart_ready with a "
                                         "longer timeout_ms",
                                         label, limit));
    }
    ready = ready_flag(*state, label);
    if (!ready) co_return std::unexpected(ready.error());
    if (*ready) co_return answer("settled");
    if (!window_open(app, label)) co_return window_failure(404, fmt::format("chart {} closed while waiting", label));
    co_await base::sleep(clock, kReadyPoll);
  }
}

Json svg_export_payload(std::string_view request_id, const std::optional<std::string>& file_path) {
  Json payload = Json::object();
  payload["requestId"] = std::string(request_id);
  payload["filePath"] = file_path ? Json(*file_path) : Json(nullptr);
  return payload;
}

std::string svg_export_script(const Json& payload) {
  return std::string(kScriptHead) + base::json::write(payload) + std::string(kSvgTail);
}

Json save_png_payload(std::string_view request_id, std::string_view file_path) {
  Json payload = Json::object();
  payload["requestId"] = std::string(request_id);
  payload["filePath"] = std::string(file_path);
  return payload;
}

std::string save_png_script(const Json& payload) {
  return std::string(kScriptHead) + base::json::write(payload) + std::string(kSaveTail);
}

Json apply_payload(const Json& chart_data, const Json& chart_patch, std::string_view request_id) {
  Json payload = Json::object();
  payload["chartData"] = chart_data;
  payload["chartPatch"] = chart_patch;
  payload["requestId"] = std::string(request_id);
  return payload;
}

std::string apply_script(const Json& chart_data, const Json& chart_patch, std::string_view request_id) {
  Json p = Json::object();
  p["chartData"] = chart_data;
  p["chartPatch"] = chart_patch;
  return std::string(kScriptHead) + base::json::write(p) + std::string(kApplyMiddle) +
         base::json::write(Json(std::string(request_id))) + std::string(kApplyTail);
}

base::Task<ApiResult<std::string>> chart_window_svg_export(platform::AppHandle app, std::string label,
                                                           std::optional<std::string> file_path) {
  if (!window_open(app, label)) co_return window_failure(404, "window not found");
  auto waiting = mcp_chart_ready_state(app, label, kReadyLimitForRequestMs);
  auto ready = co_await std::move(waiting);
  if (!ready) co_return std::unexpected(ready.error());
  const std::string request_id = windows::new_uuid();
  Json payload = svg_export_payload(request_id, file_path);
  std::string script = svg_export_script(payload);
  auto exporting = export_request(app, label, request_id, "halvestrom:mcp-export-svg", std::move(payload),
                                  std::move(script));
  auto waited = co_await std::move(exporting);
  switch (waited.end) {
    case ExportEnd::answered_with_path: co_return std::move(waited.path);
    case ExportEnd::lock_failed: co_return window_failure(500, "failed to lock pending mcp exports");
    case ExportEnd::timed_out: co_return window_failure(408, "svg export timed out");
    case ExportEnd::failed: break;
  }
  co_return window_failure(500, failed_text("svg export", waited.error));
}

base::Task<ApiResult<std::string>> chart_window_save_png(platform::AppHandle app, std::string label,
                                                         std::string file_path) {
  const std::string request_id = windows::new_uuid();
  Json payload = save_png_payload(request_id, file_path);
  std::string script = save_png_script(payload);
  auto saving = export_request(app, label, request_id, "halvestrom:mcp-save-png", std::move(payload),
                               std::move(script));
  auto waited = co_await std::move(saving);
  switch (waited.end) {
    case ExportEnd::answered_with_path: co_return std::move(waited.path);
    case ExportEnd::lock_failed: co_return window_failure(500, "failed to lock pending mcp exports");
    case ExportEnd::timed_out: co_return window_failure(408, "png save timed out");
    case ExportEnd::failed: break;
  }
  co_return window_failure(500, failed_text("png save", waited.error));
}

}  // namespace pelnor::api::handlers
