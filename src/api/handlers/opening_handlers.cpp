// Routes that put a chart in a new or blank Hub window: create_async (or a bridge chart),
// create and edit (waiting for the person's save), open_async and edit_async.
#include <filesystem>
#include <string_view>
#include <utility>

#include "api/handlers/chart_handlers.h"
#include "api/handlers/handler_frame.h"
#include "api/handlers/surfaces.h"
#include "app/chart_surface.h"
#include "app/hub_runtime.h"
#include "base/text.h"
#include "documents/chart_png.h"
#include "windows/app_state.h"
#include "windows/chart_reports.h"
#include "windows/chart_windows.h"

namespace pelnor::api::handlers {
namespace {

using base::json::Json;

// chart_data, else chartData, else the body's other keys as one object.
Json chosen_chart_data(const CreateBody& body) {
  if (body.chart_data) return *body.chart_data;
  if (body.chartData) return *body.chartData;
  Json rest = Json::object();
  for (const auto& [key, value] : body.rest) rest[key] = value;
  return rest;
}

// A new window opened for the local API; marked so that no blank take hands it out again.
ApiResult<std::string> open_window(const platform::AppHandle& app, Json boot_payload, bool background, bool visible) {
  auto label = windows::chart_window_open(app, std::move(boot_payload), background, visible);
  if (!label) return api_failure(500, label.error());
  windows::assistant_chart_window_mark(app, *label);
  return *label;
}

base::Task<ApiResult<Json>> create_async(platform::AppHandle app, CreateBody body) {
  auto checking = session_refusal(app);
  if (auto refused = co_await std::move(checking)) co_return std::unexpected(*refused);
  const std::string surface = base::ascii_lower(body.surface.value_or(std::string(app::HUB_SURFACE)));
  if (surface == "ce" || surface == "pptx") {
    auto bridge = chart_surfaces().bridge;
    auto created = bridge->create(app, surface == "ce" ? app::ChartRefKind::ce : app::ChartRefKind::pptx,
                                  std::move(body));
    co_return co_await std::move(created);
  }
  Json chart = chosen_chart_data(body);
  if (chart.is_object() && chart.empty()) chart = nullptr;
  ApiResult<std::string> label;
  if (!body.show) {
    label = open_window(app, windows::chart_boot_payload_for_picture(chart, std::nullopt), true, false);
  } else if (chart.is_null()) {
    auto taken = windows::assistant_chart_window_acquire(app);
    label = taken ? ApiResult<std::string>(*taken) : api_failure(500, taken.error());
  } else {
    label = open_window(app, windows::chart_boot_payload_for_picture(chart, std::nullopt), true, true);
  }
  if (!label) co_return std::unexpected(label.error());
  if (auto recorded = record_handed_window(app, *label, std::nullopt, chart); !recorded) {
    co_return std::unexpected(recorded.error());
  }
  co_return Json{{"chart_ref", *label}, {"status", "unsaved"}, {"surface", app::HUB_SURFACE}, {"window_label", *label}};
}

// Opens a shown window and waits, without a limit, until it saves (the saved path) or goes
// away (cancelled).
base::Task<ApiResult<Json>> create_or_edit(platform::AppHandle app, Json boot_payload) {
  auto slot = std::make_shared<base::ReplySlot<windows::WindowSaveResult>>();
  auto label = open_window(app, std::move(boot_payload), false, true);
  if (!label) co_return std::unexpected(label.error());
  auto state = windows::app_state(app);
  std::shared_ptr<base::ReplySlot<windows::WindowSaveResult>> replaced;
  {
    auto pending = state->pending_mcp_requests.lock();
    if (!pending) co_return api_failure(500, "failed to lock pending mcp requests");
    replaced = std::exchange((**pending)[*label], slot);
  }
  if (replaced) replaced->cancel();
  auto woken = std::make_shared<base::AsyncEvent>();
  slot->on_ready([woken] { woken->set(); });
  co_await woken->wait();
  auto saved = slot->try_take();
  if (!saved || saved->cancelled) co_return Json{{"cancelled", true}};
  co_return Json{{"json_path", nullptr}, {"png_path", saved->path ? Json(*saved->path) : Json(nullptr)}};
}

// Whether a picture that could not be read is the request's fault: a path to nothing, to a
// folder or to no regular file, a file too large to be a chart picture, or one that is no PNG or
// carries damaged chart data. A read that the system fails on a file that is there is the Hub's.
bool picture_refusal_is_the_requests(const std::string& path, std::string_view error) {
  constexpr std::string_view kReadFailure = "failed to read png file: ";
  if (!error.starts_with(kReadFailure) || error.substr(kReadFailure.size()).starts_with("larger than ")) return true;
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  return ec || !std::filesystem::is_regular_file(status);
}

// The chart data of a chart picture: (400 or 500, the reader's text) or (400, "no chart data
// found in png").
base::Task<ApiResult<Json>> picture_chart_data(std::string path) {
  auto read_file = [path] {
    auto read = documents::chart_png_read_file(path);
    const int status = !read && !picture_refusal_is_the_requests(path, read.error()) ? 500 : 400;
    return std::make_pair(std::move(read), status);
  };
  auto reading = app::hub_runtime().async().run_blocking(std::move(read_file));
  auto [read, failure_status] = co_await std::move(reading);
  if (!read) co_return api_failure(failure_status, read.error());
  if (!*read) co_return api_failure(400, "no chart data found in png");
  co_return std::move(**read);
}

base::Task<ApiResult<Json>> create(platform::AppHandle app, CreateBody body) {
  auto checking = session_refusal(app);
  if (auto refused = co_await std::move(checking)) co_return std::unexpected(*refused);
  auto waited = create_or_edit(app, windows::chart_boot_payload_for_picture(chosen_chart_data(body), std::nullopt));
  co_return co_await std::move(waited);
}

base::Task<ApiResult<Json>> edit(platform::AppHandle app, EditBody body) {
  auto checking = session_refusal(app);
  if (auto refused = co_await std::move(checking)) co_return std::unexpected(*refused);
  auto reading = picture_chart_data(body.file_path);
  auto chart = co_await std::move(reading);
  if (!chart) co_return std::unexpected(chart.error());
  auto waited = create_or_edit(app, windows::chart_boot_payload_for_picture(std::move(*chart), body.file_path));
  co_return co_await std::move(waited);
}

// A picture in a new shown window, recorded as the window's saved picture.
base::Task<ApiResult<std::string>> open_picture(platform::AppHandle app, std::string path) {
  auto reading = picture_chart_data(path);
  auto chart = co_await std::move(reading);
  if (!chart) co_return std::unexpected(chart.error());
  const std::string path_text = base::utf8_lossy(path);
  auto label = open_window(app, windows::chart_boot_payload_for_picture(*chart, path_text), true, true);
  if (!label) co_return std::unexpected(label.error());
  if (auto recorded = record_handed_window(app, *label, path_text, std::move(*chart)); !recorded) {
    co_return std::unexpected(recorded.error());
  }
  co_return *label;
}

base::Task<ApiResult<Json>> open_async(platform::AppHandle app, OpenBody body) {
  auto checking = session_refusal(app);
  if (auto refused = co_await std::move(checking)) co_return std::unexpected(*refused);
  std::string path;
  if (body.file_path) {
    path = *body.file_path;
  } else {
    auto ask = [app] {
      platform::FileDialog dialog;
      dialog.kind = platform::DialogKind::OpenFile;
      dialog.filters = {{"Halvestrom PNG", {"png"}}};
      return app.file_dialog_blocking(std::move(dialog));
    };
    auto asking = app::hub_runtime().async().run_blocking(std::move(ask));
    auto picked = co_await std::move(asking);
    if (!picked || picked->empty()) co_return Json{{"cancelled", true}};
    path = picked->front();
  }
  auto opening = open_picture(app, path);
  auto label = co_await std::move(opening);
  if (!label) co_return std::unexpected(label.error());
  co_return Json{{"file_path", base::utf8_lossy(path)}, {"status", "saved"}, {"window_label", *label}};
}

base::Task<ApiResult<Json>> edit_async(platform::AppHandle app, EditBody body) {
  auto opening = open_picture(app, body.file_path);
  auto label = co_await std::move(opening);
  if (!label) co_return std::unexpected(label.error());
  co_return Json{{"status", "unsaved"}, {"window_label", *label}};
}

}  // namespace

void bind_opening_handlers(HandlerTable& table) {
  table["handle_mcp_create_async"] = route<CreateBody>(&create_async);
  table["handle_mcp_create"] = route<CreateBody>(&create);
  table["handle_mcp_edit"] = route<EditBody>(&edit);
  table["handle_mcp_open_async"] = route<OpenBody>(&open_async);
  table["handle_mcp_edit_async"] = route<EditBody>(&edit_async);
}

}  // namespace pelnor::api::handlers
