// Routes of the browser extension and the PowerPoint add-in: their configuration, the session
// and presentation lists, the Hub's chart windows as they read them, pictures in both
// directions, the placement of their charts, and their WebSockets, whose connections are handed
// to the bridge once the server has checked the upgrade.
#include <filesystem>

#include "api/bridge_access.h"
#include "api/handlers/bridge_charts.h"
#include "api/handlers/chart_handlers.h"
#include "api/handlers/handler_frame.h"
#include "api/replies.h"
#include "api/socket_handoff.h"
#include "app/chart_ref.h"
#include "base/crypto.h"
#include "base/fs.h"
#include "base/text.h"
#include "bridge/browser_connection.h"
#include "bridge/live_lists.h"
#include "bridge/pptx_connection.h"
#include "bridge/request_routing.h"
#include "mcp/catalogue/tool_table.h"
#include "windows/app_state.h"

namespace pelnor::api::handlers {
namespace {

namespace fs = std::filesystem;
using base::json::Json;

constexpr int kProtocolVersion = 4;
constexpr int kHeartbeatIntervalMs = 25000;
constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";

Json config_reply(const platform::AppHandle& app, std::string_view ws_path) {
  auto state = windows::app_state(app);
  std::string token;
  if (auto stored = state->bridge.bridge_token.lock()) token = **stored;
  return Json{{"wsPath", std::string(ws_path)},
              {"token", std::move(token)},
              {"protocolVersion", kProtocolVersion},
              {"heartbeatIntervalMs", kHeartbeatIntervalMs}};
}

std::optional<Reply> token_refusal(const ApiCall& call) {
  auto refused = bridge_token_check(*windows::app_state(call.app), *call.request);
  if (!refused) return std::nullopt;
  return failure_reply(refused->status, refused->message);
}

bool is_chart_window_label(std::string_view label) { return label.size() >= 6 && label.starts_with("chart-"); }

// A header number: decimal digits with an optional leading "+", within 32 bits.
std::optional<std::uint32_t> header_u32(const Request& request, std::string_view name) {
  const auto text = request.header_text(name);
  if (!text) return std::nullopt;
  std::string_view digits = *text;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || digits.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

base::Task<Reply> sessions(ApiCall call) {
  auto state = app_bridge_state(call.app);
  Json list = Json::array();
  for (auto& s : bridge::bridge_chart_sessions(*state)) list.push_back(std::move(s));
  co_return json_response(Json{{"connected", state->extension_connected.load()},
                               {"syncing", state->bridge_syncing.load()},
                               {"hubEpoch", state->hub_epoch},
                               {"sessions", std::move(list)}});
}

base::Task<Reply> pptx_sessions(ApiCall call) {
  auto state = app_bridge_state(call.app);
  bridge::pptx_connections_prune(*state);
  Json list = Json::array();
  for (auto& s : bridge::pptx_chart_sessions(*state)) list.push_back(std::move(s));
  Json connections = Json::array();
  for (const auto& c : bridge::pptx_connection_statuses(*state)) connections.push_back(bridge::pptx_connection_json(c));
  const bool connected = !connections.empty();
  co_return json_response(Json{{"connected", connected}, {"connections", std::move(connections)}, {"sessions", std::move(list)}});
}

base::Task<Reply> presentations(ApiCall call) {
  constexpr std::string_view kTool = "list_open_presentations";
  if (!mcp::catalogue::mcp_tool_offered(kTool)) co_return failure_reply(404, "Unknown tool: " + std::string(kTool));
  auto state = app_bridge_state(call.app);
  const bridge::LiveTabs live = bridge::bridge_live_tabs(*state);
  Json tabs = Json::array();
  for (const auto& t : live.tabs) tabs.push_back(bridge::live_tab_json(t));
  co_return json_response(Json{{"connected", live.connected},
                               {"syncing", state->bridge_syncing.load()},
                               {"hubEpoch", state->hub_epoch},
                               {"presentations", std::move(tabs)}});
}

base::Task<Reply> bridge_chart(ApiCall call) {
  if (auto refused = token_refusal(call)) co_return *refused;
  const auto& query = std::get<BridgeChartQuery>(call.query);
  if (!is_chart_window_label(query.window_label)) co_return failure_reply(400, "window_label must be a chart window");
  auto report = co_await chart_window_op_send(call.app, query.window_label, "get_chart_data", Json::object());
  if (!report) co_return failure_reply(report.error().status, report.error().message);
  if (!report->ok) co_return failure_reply(500, report->error.value_or("failed to read chart data"));
  const Json* data = nullptr;
  if (report->details && report->details->is_object()) {
    if (const auto it = report->details->find("chart_data"); it != report->details->end() && !it->is_null()) data = &*it;
  }
  if (data == nullptr) co_return failure_reply(500, "chart data missing from op result");
  co_return json_response(Json{{"ok", true}, {"window_label", query.window_label}, {"chart_data", *data}});
}

base::Task<Reply> browser_export_png(ApiCall call) {
  if (auto refused = token_refusal(call)) co_return *refused;
  const auto& query = std::get<BrowserExportPngQuery>(call.query);
  if (!is_chart_window_label(query.window_label)) co_return failure_reply(400, "window_label must be a chart window");
  const std::string asked =
      base::utf8_lossy((fs::temp_directory_path() / ("halvestrom-bridge-" + base::uuid_v4() + ".png")).string());
  const std::uint32_t scale = std::clamp<std::uint32_t>(query.scale_factor.value_or(4), 1, 8);
  auto report = co_await chart_window_png_export(call.app, query.window_label, asked, static_cast<double>(scale),
                                                 std::nullopt, std::nullopt);
  if (!report) co_return failure_reply(report.error().status, report.error().message);
  // Only the file this route asked for is read and deleted: the page cannot name another.
  auto bytes = base::read_file(asked, kBodyCap * 64);
  if (!bytes) co_return failure_reply(500, "failed to read exported png: " + bytes.error());
  std::error_code ignored;
  fs::remove(asked, ignored);
  Reply reply;
  reply.set_header("Content-Type", "image/png");
  const auto put = [&](std::string_view name, const std::optional<std::uint32_t>& v) {
    if (v) reply.set_header(name, std::to_string(*v));
  };
  put("x-halvestrom-width", report->width);
  put("x-halvestrom-height", report->height);
  put("x-halvestrom-canvas-width", report->canvas_width);
  put("x-halvestrom-canvas-height", report->canvas_height);
  reply.body = std::move(*bytes);
  co_return reply;
}

base::Task<Reply> export_upload(ApiCall call) {
  if (auto refused = token_refusal(call)) co_return *refused;
  auto state = app_bridge_state(call.app);
  const Request& request = *call.request;
  if (request.header_text("x-halvestrom-hub-epoch").value_or("") != state->hub_epoch) {
    co_return failure_reply(409, "stale or missing X-Halvestrom-Hub-Epoch");
  }
  const auto request_id = request.header_text("x-halvestrom-request-id");
  if (!request_id || request_id->empty()) co_return failure_reply(400, "X-Halvestrom-Request-Id required");
  if (!bridge::bridge_rpc_pending(*state, *request_id)) {
    co_return failure_reply(404, "unknown or completed CE export request");
  }
  if (!call.raw_body.starts_with(kPngSignature)) co_return failure_reply(400, "body must be a PNG");
  auto home = product_home_ensure();
  if (!home) co_return failure_reply(500, home.error());
  auto stored = bridge::mcp_export_file_path(*state, *home / "mcp-exports", *request_id, call.raw_body,
                                             header_u32(request, "x-halvestrom-width"),
                                             header_u32(request, "x-halvestrom-height"));
  if (!stored) co_return failure_reply(500, stored.error());
  co_return json_response(Json{{"ok", true}, {"png_path", *stored}});
}

base::Task<Reply> place_chart(ApiCall call) {
  const auto& body = record_of<PlaceChartBody>(call);
  if (auto refused = co_await session_refusal(call.app)) co_return failure_reply(refused->status, refused->message);
  const app::ClassifiedChartRef ref = app::chart_ref_classify(body.window_label);
  if (ref.kind == app::ChartRefKind::pptx_file || ref.kind == app::ChartRefKind::gslides) {
    co_return failure_reply(400,
                            "A chart in a presentation is already placed: use save_chart or update_presentation to "
                            "write edits into the deck.");
  }
  if (ref.kind != app::ChartRefKind::ce && ref.kind != app::ChartRefKind::pptx) {
    co_return failure_reply(400, "place_chart only supports CE (ce:*) and PowerPoint (pptx:*) chart refs");
  }
  auto placed = co_await bridge_place_chart(app_bridge_state(call.app), ref.kind, ref.rest, body.window_label);
  co_return reply_of(placed);
}

// Hands the upgraded connection to the bridge's socket task; it answers the handshake.
Reply socket_handoff(const platform::AppHandle& app, bool addin) {
  Reply reply = Reply::bare(101);
  reply.handoff = std::make_shared<SocketHandoff>();
  reply.handoff->take = [state = app_bridge_state(app), addin](HandedSocket socket, bridge::UpgradeRequest request,
                                                                std::string leftover) {
    if (addin) {
      bridge::pptx_bridge_serve(state, std::move(socket), std::move(request), std::move(leftover));
    } else {
      bridge::browser_bridge_serve(state, std::move(socket), std::move(request), std::move(leftover));
    }
  };
  return reply;
}

}  // namespace

void bind_bridge_handlers(HandlerTable& table) {
  table["handle_mcp_browser_config"] = [](ApiCall call) -> base::Task<Reply> {
    co_return json_response(config_reply(call.app, "/mcp/browser/ws"));
  };
  table["handle_mcp_pptx_config"] = [](ApiCall call) -> base::Task<Reply> {
    Json reply = config_reply(call.app, "/mcp/pptx/ws");
    reply["service"] = "halvestrom-hub-pptx-bridge";
    co_return json_response(reply);
  };
  table["handle_mcp_browser_ws"] = [](ApiCall call) -> base::Task<Reply> { co_return socket_handoff(call.app, false); };
  table["handle_mcp_pptx_ws"] = [](ApiCall call) -> base::Task<Reply> { co_return socket_handoff(call.app, true); };
  table["handle_mcp_sessions"] = sessions;
  table["handle_mcp_pptx_sessions"] = pptx_sessions;
  table["handle_mcp_presentations"] = presentations;
  if (const auto it = table.find("handle_mcp_windows"); it != table.end()) {
    table["handle_mcp_bridge_windows"] = [windows = it->second](ApiCall call) -> base::Task<Reply> {
      if (auto refused = token_refusal(call)) co_return *refused;
      co_return co_await windows(std::move(call));
    };
  }
  table["handle_mcp_bridge_chart"] = bridge_chart;
  table["handle_mcp_browser_export_png"] = browser_export_png;
  table["handle_mcp_bridge_export_upload"] = export_upload;
  table["handle_mcp_place_chart"] = place_chart;
}

}  // namespace pelnor::api::handlers
