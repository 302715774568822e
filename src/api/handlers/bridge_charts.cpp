/*
 * Carries out chart operations (create, wait, op, place, close, export) on charts that live in the
 * Chrome extension ("ce") or in the PowerPoint add-in ("pptx"). Each operation that talks to a
 * client checks the connection, builds a message with a fresh request id, awaits the bridge's
 * reply and turns it into the route's JSON. A bridge that cannot be reached or used ends in 502,
 * while a client that answers with ok false ends in 500. LiveBridge puts these functions behind
 * the BridgeCharts interface and takes the shared BridgeState out of the app handle.
 */
#include "api/handlers/bridge_charts.h"

#include "api/handlers/handler_frame.h"
#include "api/lookups.h"
#include "base/crypto.h"
#include "base/fs.h"
#include "bridge/bridge_ops.h"
#include "bridge/bridge_rpc.h"
#include "bridge/live_lists.h"
#include "bridge/pptx_ops.h"
#include "bridge/request_routing.h"
#include "windows/app_state.h"

namespace pelnor::api::handlers {
namespace {

using app::ChartRefKind;
using base::json::Json;
using windows::BridgeRpcResult;
using windows::BridgeState;

constexpr auto kReadyPoll = std::chrono::milliseconds(100);

// Makes an absent value an explicit null, so the key stays in the message or answer instead of
// vanishing.
template <class T>
Json or_null(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

// The session's tab and presentation as the extension's messages carry them.
Json with_route(Json payload, const bridge::BrowserSessionRoute& route) {
  payload["tabId"] = or_null(route.tab_id);
  payload["presentationId"] = or_null(route.presentation_id);
  return payload;
}

// {"canvas_width", "canvas_height", "note"} when both resize numbers are at least 1.
std::optional<Json> resized_canvas(const BridgeRpcResult& r, std::string_view note) {
  // Written as !(x >= 1) rather than x < 1 so that a NaN is turned away as well.
  if (!r.width || !r.height || !(*r.width >= 1) || !(*r.height >= 1)) return std::nullopt;
  return Json{{"canvas_width", *r.width}, {"canvas_height", *r.height}, {"note", std::string(note)}};
}

// Sends a request to the extension session's profile; 502 with the bridge's text when it fails.
// The session's tab and presentation go along unless the request names the session alone.
base::Task<ApiResult<BridgeRpcResult>> browser_request(std::shared_ptr<BridgeState> state, std::string id,
                                                       std::string type, Json payload, std::uint64_t timeout_ms) {
  // export_png is the one type sent with the session id alone; the other types also carry tabId
  // and presentationId.
  const bool session_only = type == "export_png";
  if (!state->extension_connected.load()) co_return api_failure(502, "Chrome extension is not connected");
  auto route = bridge::browser_session_find(*state, id);
  if (!route) co_return api_failure(502, route.error());
  // Written after the caller's payload is built, so a sessionId already in it would be replaced by
  // the one that was looked up.
  payload["sessionId"] = id;
  // The same id goes into the message and into the RPC call, which is what ties the client's
  // answer to this request.
  const std::string request_id = base::uuid_v4();
  if (!session_only) payload = with_route(std::move(payload), *route);
  Json message = bridge::bridge_request_message(type, request_id, std::move(payload));
  auto reply = co_await bridge::browser_bridge_rpc(request_id, std::move(message), state, route->bridge_id, timeout_ms);
  if (!reply) co_return api_failure(502, reply.error());
  // Success here means only that an answer came. Its ok flag may still be false, and each caller
  // tests it to give its own error text.
  co_return std::move(*reply);
}

// The same for an add-in session: the add-in, the session and its connection are checked first.
base::Task<ApiResult<BridgeRpcResult>> pptx_request(std::shared_ptr<BridgeState> state, std::string id,
                                                    std::string type, Json payload, std::uint64_t timeout_ms) {
  // The order decides which text the caller sees: a missing add-in is reported before a problem
  // with the session, and that before a missing connection.
  if (auto required = bridge::pptx_addin_required(*state); !required) co_return api_failure(502, required.error());
  if (auto head = bridge::pptx_head_check(*state, id); !head) co_return api_failure(502, head.error());
  auto connection = bridge::pptx_session_connection(*state, id);
  if (!connection) co_return api_failure(502, connection.error());
  payload["sessionId"] = id;
  const std::string request_id = base::uuid_v4();
  Json message = bridge::bridge_request_message(type, request_id, std::move(payload));
  auto reply = co_await bridge::pptx_bridge_rpc(request_id, *connection, std::move(message), state, timeout_ms);
  if (!reply) co_return api_failure(502, reply.error());
  co_return std::move(*reply);
}

// The parameters are taken by value because a coroutine may be suspended long after its caller's
// temporaries are gone.
base::Task<ApiResult<BridgeRpcResult>> bridge_request(std::shared_ptr<BridgeState> state, ChartRefKind kind,
                                                      std::string id, std::string type, Json payload,
                                                      std::uint64_t timeout_ms) {
  if (kind == ChartRefKind::ce) {
    co_return co_await browser_request(std::move(state), std::move(id), std::move(type), std::move(payload), timeout_ms);
  }
  co_return co_await pptx_request(std::move(state), std::move(id), std::move(type), std::move(payload), timeout_ms);
}

// Chart data and semantic create as the bridges receive them.
std::pair<Json, Json> bridge_create_values(const CreateBody& body) {
  // chart_data wins over chartData when a body has both; with neither, the client receives null.
  Json chart = body.chart_data ? *body.chart_data : body.chartData ? *body.chartData : Json(nullptr);
  Json semantic(nullptr);
  if (body.semanticCreate) {
    // An explicit semanticCreate is used whole and the loose keys in `rest` are then ignored.
    // Without it, the loose keys are gathered into one object: a rest of a = 1 and b = 2 becomes
    // {"a": 1, "b": 2}. With neither, semantic stays null.
    semantic = *body.semanticCreate;
  } else if (!body.rest.empty()) {
    semantic = Json::object();
    for (const auto& [key, value] : body.rest) semantic[key] = value;
  }
  return {std::move(chart), std::move(semantic)};
}

// Creates a chart in the active Google Slides tab. The checks run from the general to the
// particular: extension connected, exactly one profile to address, that profile not reconciling,
// no chart open in it, a tab to create in. Only then is a message sent, so a refusal up to that
// point has changed nothing in the browser.
base::Task<ApiResult<Json>> create_in_tab(std::shared_ptr<BridgeState> state, CreateBody body) {
  auto [chart, semantic] = bridge_create_values(body);
  if (!state->extension_connected.load()) co_return api_failure(502, "Chrome extension is not connected");
  auto profile = bridge::single_bridge_id(*state);
  if (!profile) co_return api_failure(502, profile.error());
  // Has to come before the search for open sessions: while the profile reconciles, the session
  // list may not yet show a chart that is open.
  if (bridge::browser_bridge_syncing(*state, *profile)) {
    co_return api_failure(502, "Chrome extension bridge is reconciling; retry shortly");
  }
  for (const auto& session : bridge::bridge_chart_session_records(*state)) {
    // Charts of other profiles do not stand in the way; only one in the profile that will receive
    // the message does.
    if (session.bridge_id != *profile) continue;
    co_return api_failure(502, "Chrome extension already has an open chart (ce:" + session.session_id +
                                   "). close_chart that ce:* ref first \u2014 CE can only edit one chart at a time.");
  }
  const auto tab = bridge::active_slides_tab(*state);
  if (!tab) co_return api_failure(502, "No active Google Slides tab reported by the extension");
  const std::string request_id = base::uuid_v4();
  Json message = bridge::bridge_request_message(
      "create_chart", request_id,
      Json{{"presentationId", tab->tab.presentation_id},
           {"slideId", or_null(tab->tab.slide_id)},
           {"tabId", tab->tab.tab_id},
           {"chartData", std::move(chart)},
           {"semanticCreate", std::move(semantic)}});
  auto reply = co_await bridge::browser_bridge_rpc(request_id, std::move(message), state, *profile,
                                                   bridge::kBridgeCreateTimeoutMs);
  if (!reply) co_return api_failure(502, reply.error());
  // From here on the extension has answered, so failures are its own and are reported as 500
  // instead of 502.
  if (!reply->ok) co_return api_failure(500, reply->error.value_or("CE create_chart failed"));
  // The session id is the only handle on the new chart. Without it no reference can be formed, so
  // even an ok answer counts as a failure.
  if (!reply->session_id) co_return api_failure(500, "CE create did not return sessionId");
  const std::string ref = "ce:" + *reply->session_id;
  co_return Json{{"chart_ref", ref}, {"status", "unsaved"}, {"surface", "ce"}, {"window_label", ref}};
}

// The add-in's counterpart of create_in_tab. The target is resolved from the connection id and
// presentation id in the body, and there is no limit of one open chart here.
base::Task<ApiResult<Json>> create_in_presentation(std::shared_ptr<BridgeState> state, CreateBody body) {
  auto [chart, semantic] = bridge_create_values(body);
  if (auto required = bridge::pptx_addin_required(*state); !required) co_return api_failure(502, required.error());
  // The body is still whole at this point because bridge_create_values copies out of it.
  auto connection = bridge::pptx_target_resolve(*state, body.pptx_connection_id, body.presentation_id);
  if (!connection) co_return api_failure(502, connection.error());
  const std::string request_id = base::uuid_v4();
  Json message = bridge::bridge_request_message(
      "create_chart", request_id, Json{{"chartData", std::move(chart)}, {"semanticCreate", std::move(semantic)}});
  auto reply = co_await bridge::pptx_bridge_rpc(request_id, *connection, std::move(message), state,
                                                bridge::kBridgeCreateTimeoutMs);
  if (!reply) co_return api_failure(502, reply.error());
  if (!reply->ok) co_return api_failure(500, reply->error.value_or("PowerPoint create_chart failed"));
  if (!reply->session_id) co_return api_failure(500, "PowerPoint create did not return sessionId");
  const std::string ref = "pptx:" + *reply->session_id;
  // The chart exists in the add-in but has not been placed yet, hence "staging" where the browser
  // route says "unsaved".
  co_return Json{{"chart_ref", ref}, {"status", "staging"}, {"surface", "pptx"}, {"window_label", ref}};
}

// The add-in's placement of its session, with the route's texts.
base::Task<ApiResult<BridgeRpcResult>> pptx_place(std::shared_ptr<BridgeState> state, std::string id) {
  // Shared by an op that places its result and by the place route, so both report a failed
  // placement with the same status and text.
  auto reply = co_await bridge::pptx_bridge_request(std::move(state), std::move(id));
  if (!reply) co_return api_failure(502, reply.error());
  if (!reply->ok) co_return api_failure(500, reply->error.value_or("PowerPoint place_chart failed"));
  co_return std::move(*reply);
}

}  // namespace

base::Task<ApiResult<Json>> bridge_chart_create(std::shared_ptr<BridgeState> state, ChartRefKind kind,
                                                CreateBody body) {
  if (kind == ChartRefKind::ce) co_return co_await create_in_tab(std::move(state), std::move(body));
  co_return co_await create_in_presentation(std::move(state), std::move(body));
}

// Polls the session lists until the chart is ready, its session is gone, its bridge is offline or
// the limit has passed. The lists are read again on each round, so a session that closes while
// this waits is noticed at the next poll.
base::Task<ApiResult<Json>> bridge_chart_wait_ready(std::shared_ptr<BridgeState> state, ChartRefKind kind,
                                                    std::string reference, std::string id,
                                                    std::uint64_t limit_ms) {
  // The reference stays valid across the waits because this coroutine holds its own shared_ptr to
  // the state.
  base::Clock& clock = *state->clock;
  const bool ce = kind == ChartRefKind::ce;
  const base::SteadyTime start = clock.now();
  while (true) {
    const bool connected = ce ? state->extension_connected.load() : bridge::pptx_addin_connected(*state);
    if (!connected) co_return api_failure(502, ce ? "Chrome extension bridge is offline" : "PowerPoint bridge is offline");
    // Has three states: empty when no session has this id, false when it exists but is not ready,
    // true when it is ready.
    std::optional<bool> ready;
    if (ce) {
      for (const auto& s : bridge::bridge_chart_session_records(*state)) {
        if (s.session_id == id) {
          ready = s.ready;
          break;
        }
      }
    } else {
      for (const auto& s : bridge::pptx_chart_sessions(*state)) {
        if (s.value("sessionId", "") == id) {
          ready = s.value("ready", false);
          break;
        }
      }
    }
    if (ready == true) {
      co_return Json{{"ok", true}, {"window_label", reference}, {"chart_ref", reference},
                     {"surface", std::string(ce ? "ce" : "pptx")}, {"status", "ready"}};
    }
    // A missing ce session is not yet an error while the bridges are syncing, since it may still
    // come back into the list; the loop then goes on until the time limit. A missing pptx session
    // fails at once.
    if (!ready && (!ce || !state->bridge_syncing.load())) {
      co_return api_failure(404, (ce ? "CE session not found: " : "PowerPoint session not found: ") + reference);
    }
    // Tested after readiness, so a limit of 0 still gets one look. With a limit of 250 ms the
    // rounds fall at about 0, 100, 200 and 300 ms, and the last one answers 408.
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start).count();
    // The clamp to 0 comes before the cast, because a negative difference would turn into a huge
    // unsigned number and end the wait at once.
    if (static_cast<std::uint64_t>(std::max<std::int64_t>(elapsed, 0)) >= limit_ms) {
      co_return api_failure(408, ce ? "CE chart did not become ready in time"
                                    : "PowerPoint chart did not become ready in time");
    }
    co_await base::sleep(clock, kReadyPoll);
  }
}

// Runs one op on the client's chart. For the add-in, a change is followed by a placement unless
// the caller defers it, the client skipped the op or the op only reads. The browser extension gets
// no such second request, and its chart stays "unsaved".
base::Task<ApiResult<Json>> bridge_chart_op(std::shared_ptr<BridgeState> state, ChartRefKind kind, std::string id,
                                            OpBody body) {
  const bool ce = kind == ChartRefKind::ce;
  const bool read = mcp_op_is_read_only(body.op);
  Json payload{{"op", body.op}, {"args", body.args}};
  // The state is copied into the call, not moved, because the placement below needs it again.
  auto reply = co_await bridge_request(state, kind, id, std::string("apply_op"), std::move(payload),
                                       bridge::kBridgeOpTimeoutMs);
  // The error already carries its status and text, so it is passed on as it is.
  if (!reply) co_return std::unexpected(reply.error());
  if (!reply->ok) co_return api_failure(500, reply->error.value_or("chart op failed"));
  Json details = reply->details ? *reply->details : Json(nullptr);
  if (ce) {
    Json resized(nullptr);
    // The reply's own size comes first. If both numbers are there but one is below 1, resized is
    // null and the details are not consulted; they are used only when a number is missing.
    if (reply->width && reply->height) {
      resized = or_null(resized_canvas(*reply, "ce_surface"));
    } else if (details.is_object() && details.value("note", Json()) == "ce_surface") {
      resized = Json{{"note", "ce_surface"}, {"canvas", details.value("canvas", Json(nullptr))}};
    }
    co_return Json{{"ok", true}, {"status", "unsaved"}, {"surface", "ce"}, {"resized", resized}, {"details", details}};
  }
  const bool skipped = mcp_op_result_skipped(reply->details);
  // A failed placement fails the whole call although the op itself has already been applied in the
  // add-in, so sending the same op again would apply it a second time. With defer_place the caller
  // places later, once for several ops.
  if (!body.defer_place && !skipped && !read) {
    auto placed = co_await pptx_place(state, id);
    if (!placed) co_return std::unexpected(placed.error());
  }
  // A read changes nothing to place, so it reports what the Hub's own windows report.
  const std::string status = skipped ? "unchanged" : body.defer_place ? "staging" : read ? "unchanged" : "placed";
  co_return Json{{"ok", true},
                 {"status", status},
                 {"surface", "pptx"},
                 {"resized", or_null(resized_canvas(*reply, "pptx_surface"))},
                 {"details", details}};
}

base::Task<ApiResult<Json>> bridge_chart_close(std::shared_ptr<BridgeState> state, ChartRefKind kind,
                                               std::string id) {
  const bool ce = kind == ChartRefKind::ce;
  auto reply = co_await bridge_request(state, kind, id, std::string("close_chart"), Json::object(), bridge::kBridgeOpTimeoutMs);
  // When no answer came at all, the session is kept, so the close can be tried again.
  if (!reply) co_return std::unexpected(reply.error());
  // Whatever the answer says, the client has let go of the session.
  if (ce) {
    bridge::browser_session_remove(*state, id);
  } else {
    bridge::pptx_session_remove(*state, id);
  }
  // Tested after the removal on purpose: a close the client answers with ok false still reports
  // 500, but the session is gone from the Hub's lists either way.
  if (!reply->ok) {
    co_return api_failure(500, reply->error.value_or(ce ? "close CE chart failed" : "close PowerPoint chart failed"));
  }
  co_return Json{{"ok", true}, {"surface", std::string(ce ? "ce" : "pptx")}};
}

// Asks the client for a picture and answers with its path on this machine. Without file_path that
// is the file the bridge reports; with it, the picture is copied there and the answer names the
// copy.
base::Task<ApiResult<Json>> bridge_chart_export_png(std::shared_ptr<BridgeState> state, ChartRefKind kind,
                                                    std::string id, ExportBody body,
                                                    std::optional<std::string> file_path) {
  const bool ce = kind == ChartRefKind::ce;
  Json payload{{"scaleFactor", or_null(body.scale_factor)}, {"backgroundColor", or_null(body.background_color)}};
  auto reply = co_await bridge_request(state, kind, id, std::string("export_png"), std::move(payload),
                                       bridge::kBridgeOpTimeoutMs);
  if (!reply) co_return std::unexpected(reply.error());
  if (!reply->ok) co_return api_failure(500, reply->error.value_or("png export failed"));
  // An ok answer without a path is still a failure, as there would be no picture to name or copy.
  if (!reply->file_path) co_return api_failure(500, "png export failed");
  std::string png_path = *reply->file_path;
  if (file_path) {
    // Written whole beside the target and renamed: a link placed at the name meanwhile is
    // replaced, not followed, a failed copy leaves no half picture, and a file Hub may not
    // replace (read-only, say) is left as it is.
    auto bytes = base::read_file(*reply->file_path, std::uint64_t{1} << 31);
    base::WriteReport report;
    base::Status copied = bytes ? base::write_file_atomic(*file_path, *bytes, {.refuse_protected = true, .report = &report})
                                : base::Status(std::unexpected(bytes.error()));
    // Only a write that was turned down fills report.refused. A failed read never reaches the
    // writer, so it falls through to the 500 below.
    if (!copied && report.refused) co_return api_refusal(*report.refused + "; nothing was written.");
    if (!copied) co_return api_failure(500, "failed to copy png to file_path: " + copied.error());
    png_path = *file_path;
  }
  // These are the picture's own dimensions, not the width and height that resized_canvas reads.
  // They are null when the client did not send them, and the canvas keys below repeat the same two
  // values.
  const Json width = or_null(reply->picture_width);
  const Json height = or_null(reply->picture_height);
  co_return Json{{"ok", true},
                 {"png_path", png_path},
                 {"width", width},
                 {"height", height},
                 {"canvas_width", width},
                 {"canvas_height", height},
                 {"surface", std::string(ce ? "ce" : "pptx")},
                 {"note", std::string(ce ? "png_path is on the Hub/MCP machine, not in the browser"
                                         : "png_path is on the Hub/MCP machine, not in PowerPoint")}};
}


namespace {

// Holds no state of its own: each call takes the BridgeState from the app handle afresh and passes
// the task on, so one instance can serve every route.
class LiveBridge final : public BridgeCharts {
 public:
  base::Task<ApiResult<Json>> create(platform::AppHandle app, ChartRefKind kind, CreateBody body) override {
    return bridge_chart_create(app_bridge_state(app), kind, std::move(body));
  }
  base::Task<ApiResult<Json>> wait_ready(platform::AppHandle app, ChartRefKind kind, std::string reference,
                                         std::string id, std::uint64_t limit_ms) override {
    return bridge_chart_wait_ready(app_bridge_state(app), kind, std::move(reference), std::move(id), limit_ms);
  }
  base::Task<ApiResult<Json>> op(platform::AppHandle app, ChartRefKind kind, std::string id, OpBody body) override {
    return bridge_chart_op(app_bridge_state(app), kind, std::move(id), std::move(body));
  }
  base::Task<ApiResult<Json>> close(platform::AppHandle app, ChartRefKind kind, std::string id) override {
    return bridge_chart_close(app_bridge_state(app), kind, std::move(id));
  }
  base::Task<ApiResult<Json>> export_png(platform::AppHandle app, ChartRefKind kind, std::string id, ExportBody body,
                                         std::optional<std::string> file_path) override {
    return bridge_chart_export_png(app_bridge_state(app), kind, std::move(id), std::move(body), std::move(file_path));
  }
};

}  // namespace

std::shared_ptr<windows::BridgeState> app_bridge_state(const platform::AppHandle& app) {
  auto state = windows::app_state(app);
  // The aliasing constructor gives a pointer to the bridge member that shares ownership of the
  // whole app state, so a request still waiting on a reply keeps both alive.
  return std::shared_ptr<windows::BridgeState>(state, &state->bridge);
}

std::shared_ptr<BridgeCharts> bridge_charts_live() { return std::make_shared<LiveBridge>(); }

// Puts the chart into its presentation and reports where it went. The two clients are reached by
// different calls, but both branches leave a reply with ok true, so the answer is built once for
// both. chart_ref repeats the reference exactly as the caller sent it, and the ids and placement
// are null where the client gave none.
base::Task<ApiResult<Json>> bridge_place_chart(std::shared_ptr<BridgeState> state, ChartRefKind kind, std::string id,
                                               std::string as_sent) {
  std::optional<BridgeRpcResult> reply;
  if (kind == ChartRefKind::ce) {
    auto answered = co_await browser_request(state, id, std::string("place_chart"), Json::object(), bridge::kBridgeCreateTimeoutMs);
    if (!answered) co_return std::unexpected(answered.error());
    if (!answered->ok) co_return api_failure(500, answered->error.value_or("CE place_chart failed"));
    reply = std::move(*answered);
  } else {
    auto answered = co_await pptx_place(state, id);
    if (!answered) co_return std::unexpected(answered.error());
    reply = std::move(*answered);
  }
  co_return Json{{"ok", true},
                 {"surface", std::string(kind == ChartRefKind::ce ? "ce" : "pptx")},
                 {"chart_ref", as_sent},
                 {"object_id", or_null(reply->object_id)},
                 {"presentation_id", or_null(reply->presentation_id)},
                 {"slide_id", or_null(reply->slide_id)},
                 {"placement", or_null(reply->placement)}};
}

}  // namespace pelnor::api::handlers
