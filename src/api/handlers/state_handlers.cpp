// Routes that read what the Hub knows: the window list, one chart's state, and the AI client
// sightings that the connections view shows.
#include "api/handlers/chart_handlers.h"
#include "api/handlers/client_identify.h"
#include "api/handlers/handler_frame.h"
#include "api/handlers/window_requests.h"
#include "api/replies.h"
#include "app/hub_runtime.h"
#include "base/text.h"
#include "documents/chart_png.h"
#include "windows/app_state.h"

namespace pelnor::api::handlers {
namespace {

using base::json::Json;

// ---- /mcp/windows ----

bool listed(std::string_view label) {
  // "chart-file-1" is left out although it also starts with "chart-", so the "chart" kind given by
  // windows_list goes only to the other chart labels.
  return !label.starts_with("popover-") && !label.starts_with("chart-file-") && label != "presenter";
}

Json windows_list(const platform::AppHandle& app) {
  // The paths are copied out under the lock first, so that the lock is not held while the shell is
  // asked about its windows.
  std::unordered_map<std::string, std::optional<std::string>> saved;
  {
    auto state = windows::app_state(app);
    // If the lock cannot be had, the list is still answered, with a null file_path for each
    // window.
    if (auto results = state->mcp_results.lock()) {
      for (const auto& [label, result] : **results) saved[label] = result.path;
    }
  }
  Json entries = Json::array();
  // As the desktop stacks them: the window opened or focused last first.
  for (const platform::Window& window : app.windows_front_to_back()) {
    const std::string& label = window.label();
    if (!listed(label)) continue;
    // A window whose state cannot be read stays in the list with an empty title.
    auto shown = window.state();
    const auto it = saved.find(label);
    // An entry without a path is usual: record_handed_window stores one for a chart not yet saved.
    // It reads the same as no entry.
    const bool has_path = it != saved.end() && it->second.has_value();
    entries.push_back(Json{{"window_label", label},
                           {"kind", label.starts_with("chart-") ? "chart" : "window"},
                           {"title", shown ? shown->title : std::string()},
                           {"file_path", has_path ? Json(*it->second) : Json(nullptr)}});
  }
  return Json{{"windows", std::move(entries)}};
}

// ---- /mcp/get ----

base::Task<ApiResult<std::optional<Json>>> picture_read(std::string path) {
  // The result has two levels: a failure is a file that could not be read (500), and an empty
  // value is a file read without finding chart data. The callers differ on the second: a query by
  // path answers 400, a query by window falls back to the data kept in memory.
  auto read_file = [path] { return documents::chart_png_read_file(path); };
  auto reading = app::hub_runtime().async().run_blocking(std::move(read_file));
  auto read = co_await std::move(reading);
  if (!read) co_return std::unexpected(ApiFailure{500, read.error()});
  co_return std::move(*read);
}

base::Task<Reply> chart_get(platform::AppHandle app, ChartGetQuery query) {
  if (!query.window_label) {
    if (!query.path) co_return failure_reply(400, "path is required");
    auto reading = picture_read(*query.path);
    auto read = co_await std::move(reading);
    if (!read) co_return failure_reply(read.error().status, read.error().message);
    if (!*read) co_return failure_reply(400, "no chart data found in png");
    co_return chart_get_reply(ChartGetReply{"saved", std::nullopt, std::nullopt, base::utf8_lossy(*query.path),
                                            std::move(**read)});
  }
  auto resolving = mcp_chart_target_resolve(app, *query.window_label);
  auto label = co_await std::move(resolving);
  if (!label) co_return failure_reply(label.error().status, label.error().message);
  // Each of the three maps is locked in its own block and its value copied out, so that no two
  // locks are held together and none is held across the co_await below. The three values may
  // therefore come from slightly different moments.
  auto state = windows::app_state(app);
  std::optional<windows::WindowSaveResult> saved;
  {
    auto results = state->mcp_results.lock();
    if (!results) co_return failure_reply(500, "failed to lock mcp results");
    if (auto it = (*results)->find(*label); it != (*results)->end()) saved = it->second;
  }
  Json chart_data = nullptr;
  {
    auto data = state->mcp_chart_data.lock();
    if (!data) co_return failure_reply(500, "failed to lock mcp chart data");
    if (auto it = (*data)->find(*label); it != (*data)->end()) chart_data = it->second;
  }
  bool dirty = false;
  {
    auto states = state->window_states.lock();
    if (!states) co_return failure_reply(500, "failed to lock window states");
    if (auto it = (*states)->find(*label); it != (*states)->end()) dirty = it->second.dirty;
  }
  // Without a saved path the dirty flag plays no part: the status is "cancelled" or "unsaved", and
  // the data is what the map holds, or null.
  if (!saved || !saved->path) {
    const bool cancelled = saved && saved->cancelled;
    co_return chart_get_reply(
        ChartGetReply{cancelled ? "cancelled" : "unsaved", *label, std::nullopt, std::nullopt, std::move(chart_data)});
  }
  // A cancelled result wins even over a known path, and the picture is then not read.
  if (saved->cancelled) {
    co_return chart_get_reply(ChartGetReply{"cancelled", *label, std::nullopt, std::nullopt, std::move(chart_data)});
  }
  auto reading = picture_read(*saved->path);
  auto read = co_await std::move(reading);
  if (!read) co_return failure_reply(read.error().status, read.error().message);
  // The dirty flag changes only the status word. The data comes from the picture whenever it
  // carries some, and from the map otherwise.
  co_return chart_get_reply(ChartGetReply{dirty ? "unsaved" : "saved", *label, std::nullopt, *saved->path,
                                          *read ? std::move(**read) : std::move(chart_data)});
}

// ---- /mcp/client_seen ----

Json client_seen(const platform::AppHandle& app, const Json& body) {
  const auto client = mcp_client_identify(base::json::text_or_empty(body, {"clientName"}),
                                          base::json::text_or_empty(body, {"ancestors"}));
  // A client that is not recognised gets the same reply as a known one, but nothing is recorded
  // and no event goes out.
  if (!client) return Json{{"ok", true}};
  auto state = windows::app_state(app);
  // A failed lock loses this sighting but not the event, which follows each recognised client, one
  // seen before included.
  if (auto seen = state->mcp_client_status.lock()) (*seen)->insert(std::string(*client));
  (void)app.emit("mcp-connections-changed", nullptr);
  return Json{{"ok", true}};
}

}  // namespace

void bind_state_handlers(HandlerTable& table) {
  table["handle_mcp_windows"] = [](ApiCall call) -> base::Task<Reply> { co_return json_response(windows_list(call.app)); };
  table["handle_mcp_get"] = [](ApiCall call) -> base::Task<Reply> {
    auto done = chart_get(call.app, std::get<ChartGetQuery>(call.query));
    co_return co_await std::move(done);
  };
  table["handle_mcp_client_seen"] = [](ApiCall call) -> base::Task<Reply> {
    co_return json_response(client_seen(call.app, call.body));
  };
}

}  // namespace pelnor::api::handlers
