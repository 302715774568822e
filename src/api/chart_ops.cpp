#include "api/chart_ops.h"

#include <fmt/format.h>

#include "app/hub_runtime.h"
#include "mcp/hub_terms.h"

namespace pelnor::api {

namespace {

using base::json::Json;

constexpr std::string_view kScriptHead = "(function(){const p=";
constexpr std::string_view kOpTail =
    ";let n=0;const max=120;const t=setInterval(function(){try{if(typeof window.__halvestromChartOp==='function')"
    "{window.__halvestromChartOp(p.op,p.args,p.requestId);clearInterval(t);return;}}catch(_e){}n++;if(n>=max)"
    "clearInterval(t);},100);})();";
constexpr std::string_view kExportTail =
    ";let n=0;const max=120;const t=setInterval(function(){try{if(typeof window.__halvestromExportPng==='function')"
    "{window.__halvestromExportPng(p);clearInterval(t);return;}}catch(_e){}n++;if(n>=max)clearInterval(t);},100);})();";

std::unexpected<ApiFailure> failure(int status, std::string message) { return api_failure(status, std::move(message)); }
bool window_open(const platform::AppHandle& app, const std::string& label) { return chart_window_is_open(app, label); }
ApiResult<bool> ready_flag(windows::AppState& state, const std::string& label) { return chart_ready_flag(state, label); }

// Keeps one request in its pending map for as long as its waiter lives: whatever way the wait
// ends (answer, time-out, closed slot, the task dropped), the entry goes, if it is still ours.
template <class T>
class PendingEntry {
 public:
  using Map = std::unordered_map<std::string, windows::PendingWindowReply<T>>;
  PendingEntry(base::Guarded<Map>& map, std::string request_id, std::shared_ptr<base::ReplySlot<T>> slot)
      : map_(map), request_id_(std::move(request_id)), slot_(std::move(slot)) {}
  PendingEntry(const PendingEntry&) = delete;
  PendingEntry& operator=(const PendingEntry&) = delete;
  ~PendingEntry() {
    if (!inserted_) return;
    if (auto guard = map_.lock()) {
      auto it = (*guard)->find(request_id_);
      if (it != (*guard)->end() && it->second.reply == slot_) (*guard)->erase(it);
    }
  }

  // Registers the request; a slot stored under the same id is closed, waking its waiter.
  bool insert(const std::string& label) {
    std::shared_ptr<base::ReplySlot<T>> replaced;
    {
      auto guard = map_.lock();
      if (!guard) return false;
      auto& entry = (**guard)[request_id_];
      replaced = std::move(entry.reply);
      entry = windows::PendingWindowReply<T>{label, slot_};
    }
    inserted_ = true;
    if (replaced) replaced->cancel();
    return true;
  }

 private:
  base::Guarded<Map>& map_;
  std::string request_id_;
  std::shared_ptr<base::ReplySlot<T>> slot_;
  bool inserted_ = false;
};

}  // namespace

bool chart_window_is_open(const platform::AppHandle& app, const std::string& label) {
  auto w = app.window(label);
  return w && w->exists();
}

ApiResult<bool> chart_ready_flag(windows::AppState& state, const std::string& label) {
  auto guard = state.mcp_ready.lock();
  if (!guard) return api_failure(500, "failed to lock mcp ready map");
  auto it = (*guard)->find(label);
  return it != (*guard)->end() && it->second;
}

Json chart_op_payload(std::string_view op, const Json& args, std::string_view request_id) {
  Json payload = Json::object();
  payload["op"] = std::string(op);
  payload["args"] = args;
  payload["requestId"] = std::string(request_id);
  return payload;
}

Json chart_export_payload(std::string_view request_id, const std::optional<std::string>& file_path,
                          std::optional<double> scale_factor,
                          const std::optional<std::string>& background_color,
                          const std::optional<ExportDimensionsBody>& dimensions) {
  Json payload = Json::object();
  payload["requestId"] = std::string(request_id);
  payload["filePath"] = file_path ? Json(*file_path) : Json(nullptr);
  payload["scaleFactor"] = scale_factor ? Json(*scale_factor) : Json(nullptr);
  payload["backgroundColor"] = background_color ? Json(*background_color) : Json(nullptr);
  if (dimensions) {
    payload["dimensions"] = Json{{"width", dimensions->width ? Json(*dimensions->width) : Json(nullptr)},
                                 {"height", dimensions->height ? Json(*dimensions->height) : Json(nullptr)}};
  } else {
    payload["dimensions"] = nullptr;
  }
  return payload;
}

std::string chart_op_script(const Json& payload) {
  return std::string(kScriptHead) + base::json::write(payload) + std::string(kOpTail);
}

std::string chart_export_script(const Json& payload) {
  return std::string(kScriptHead) + base::json::write(payload) + std::string(kExportTail);
}

base::Task<ApiResult<void>> chart_window_wait_ready(platform::AppHandle app, std::string label,
                                                    std::optional<std::uint64_t> limit_ms) {
  base::Clock& clock = app::hub_runtime().clock();
  const auto start = clock.now();
  auto state = windows::app_state(app);
  auto ready = ready_flag(*state, label);
  if (!ready) co_return std::unexpected(ready.error());
  if (*ready) co_return ApiResult<void>{};
  if (!window_open(app, label)) co_return failure(404, fmt::format("chart {} is not open", label));
  const std::uint64_t limit = limit_ms ? std::max<std::uint64_t>(*limit_ms, 1) : kReadyLimitDefaultMs;
  // Clamped for the clock's arithmetic only (a century); the message names the limit asked.
  const auto span = std::chrono::milliseconds(std::min<std::uint64_t>(limit, 3'155'760'000'000ull));
  while (clock.now() - start < span) {
    ready = ready_flag(*state, label);
    if (!ready) co_return std::unexpected(ready.error());
    if (*ready) co_return ApiResult<void>{};
    if (!window_open(app, label)) co_return failure(404, fmt::format("chart {} closed while waiting", label));
    co_await base::sleep(clock, kReadyPoll);
  }
  // At the limit only the chart data decides: a page that drew its chart but never said so.
  {
    auto guard = state->mcp_chart_data.lock();
    if (!guard) co_return failure(500, "failed to lock mcp chart data");
    auto it = (*guard)->find(label);
    if (it != (*guard)->end() && !it->second.is_null()) co_return ApiResult<void>{};
  }
  co_return failure(408, fmt::format("chart {} is still rendering after {} ms; retry wait_for_chart_ready with a longer "
                                     "timeout_ms",
                                     label, limit));
}

base::Task<ApiResult<windows::WindowOpResult>> chart_window_op_send(platform::AppHandle app, std::string label,
                                                                    std::string op, Json args) {
  if (!window_open(app, label)) co_return failure(404, "window not found");
  auto ready = co_await chart_window_wait_ready(app, label, kReadyLimitForRequestMs);
  if (!ready) co_return std::unexpected(ready.error());

  auto state = windows::app_state(app);
  const std::string request_id = windows::new_uuid();
  auto slot = std::make_shared<base::ReplySlot<windows::WindowOpResult>>();
  PendingEntry<windows::WindowOpResult> pending(state->pending_mcp_ops, request_id, slot);
  if (!pending.insert(label)) co_return failure(500, "failed to lock pending mcp ops");
  // A window closed since it was looked up has had its requests ended already, before this one.
  if (!window_open(app, label)) co_return failure(404, "window not found");

  const Json payload = chart_op_payload(op, args, request_id);
  (void)app.emit_to(label, "halvestrom:mcp-op", payload);
  if (auto w = app.window(label)) (void)w->eval(chart_op_script(payload));

  auto woken = std::make_shared<base::AsyncEvent>();
  slot->on_ready([woken] { woken->set(); });
  const bool answered_or_closed = co_await woken->wait_for(app::hub_runtime().clock(), kAnswerLimit);
  if (auto answer = slot->try_take()) co_return std::move(*answer);
  if (!answered_or_closed) co_return failure(408, "chart op timed out");
  // The window closed while its page held the request.
  if (!window_open(app, label)) co_return failure(404, "window not found");
  windows::WindowOpResult closed;
  closed.ok = false;
  closed.error = "chart op channel closed";
  co_return closed;
}

base::Task<std::optional<windows::WindowOpResult>> chart_window_apply_answer(platform::AppHandle app, std::string label,
                                                                             std::string request_id,
                                                                             std::function<void()> send,
                                                                             std::chrono::milliseconds limit) {
  auto state = windows::app_state(app);
  auto slot = std::make_shared<base::ReplySlot<windows::WindowOpResult>>();
  PendingEntry<windows::WindowOpResult> pending(state->pending_mcp_ops, request_id, slot);
  const bool waiting = pending.insert(label);
  send();
  if (!waiting) co_return std::nullopt;
  auto woken = std::make_shared<base::AsyncEvent>();
  slot->on_ready([woken] { woken->set(); });
  (void)co_await woken->wait_for(app::hub_runtime().clock(), limit);
  co_return slot->try_take();
}

base::Task<ApiResult<windows::WindowExportResult>> chart_window_png_export(
    platform::AppHandle app, std::string label, std::optional<std::string> file_path,
    std::optional<double> scale_factor, std::optional<std::string> background_color,
    std::optional<ExportDimensionsBody> dimensions) {
  if (!window_open(app, label)) co_return failure(404, "window not found");
  auto ready = co_await chart_window_wait_ready(app, label, kReadyLimitForRequestMs);
  if (!ready) co_return std::unexpected(ready.error());

  auto state = windows::app_state(app);
  const std::string request_id = windows::new_uuid();
  auto slot = std::make_shared<base::ReplySlot<windows::WindowExportResult>>();
  PendingEntry<windows::WindowExportResult> pending(state->pending_mcp_exports, request_id, slot);
  if (!pending.insert(label)) co_return failure(500, "failed to lock pending mcp exports");
  if (!window_open(app, label)) co_return failure(404, "window not found");

  const Json payload = chart_export_payload(request_id, file_path, scale_factor, background_color, dimensions);
  (void)app.emit_to(label, "halvestrom:mcp-export-png", payload);
  if (auto w = app.window(label)) (void)w->eval(chart_export_script(payload));

  auto woken = std::make_shared<base::AsyncEvent>();
  slot->on_ready([woken] { woken->set(); });
  const bool answered_or_closed = co_await woken->wait_for(app::hub_runtime().clock(), kAnswerLimit);
  if (auto answer = slot->try_take()) {
    if (answer->png_path) co_return std::move(*answer);
    if (answer->refused) co_return std::unexpected(ApiFailure{mcp::kRefusalStatus, *answer->refused, true});
    // The page's reason, when it gave one, follows the Hub's words.
    if (answer->error && !answer->error->empty()) co_return failure(500, "png export failed: " + *answer->error);
    co_return failure(500, "png export failed");
  }
  if (!answered_or_closed) co_return failure(408, "png export timed out");
  if (!window_open(app, label)) co_return failure(404, "window not found");
  co_return failure(500, "png export failed");
}

}  // namespace pelnor::api
