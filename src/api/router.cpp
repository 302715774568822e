#include "api/router.h"

#include "api/guards.h"
#include "api/replies.h"
#include "base/text.h"
#include "windows/app_state.h"

namespace pelnor::api {
namespace {

constexpr std::string_view kDevOnly = "; launch with HALVESTROM_DEV_TOOLS=1";

bool header_has_token(const Request& request, std::string_view name, std::string_view token) {
  auto value = request.header_text(name);
  if (!value) return false;
  std::string_view rest = *value;
  while (true) {
    const auto comma = rest.find(',');
    if (base::equals_ignore_ascii_case(base::trim(rest.substr(0, comma)), token)) return true;
    if (comma == std::string_view::npos) return false;
    rest.remove_prefix(comma + 1);
  }
}

// The refusals of the WebSocket routes, in the order the checks run; nothing when the request
// may be upgraded.
std::optional<Reply> websocket_refusal(const Request& request) {
  if (!header_has_token(request, "connection", "upgrade")) return failure_reply(400, "Connection header did not include 'upgrade'");
  if (!header_has_token(request, "upgrade", "websocket")) return failure_reply(400, "`Upgrade` header did not include 'websocket'");
  if (request.header_text("sec-websocket-version") != "13") {
    return failure_reply(400, "`Sec-WebSocket-Version` header did not include '13'");
  }
  if (!request.header("sec-websocket-key")) return failure_reply(400, "`Sec-WebSocket-Key` header missing");
  if (!request.upgradable) {
    return failure_reply(426, "WebSocket request couldn't be upgraded since no upgrade state was present");
  }
  return std::nullopt;
}

std::string allow_header(std::string_view path) {
  std::string allow;
  for (const Route& r : route_table()) {
    if (r.path != path) continue;
    if (!allow.empty()) allow += ", ";
    allow += r.method;
    if (r.method == "GET") allow += ", HEAD";
  }
  return allow;
}

// The developer routes' refusal: "<what> dev-only; launch with HALVESTROM_DEV_TOOLS=1". The Hub
// never reads that variable; its name lives only in the message.
Handler dev_only(std::string what) {
  return [message = what + " dev-only" + std::string(kDevOnly)](ApiCall) -> base::Task<Reply> {
    co_return failure_reply(403, message);
  };
}

}  // namespace

const std::vector<Route>& route_table() {
  using enum Input;
  static const std::vector<Route> kRoutes = {
      {"POST", "/mcp/create", record, "CreateBody", "handle_mcp_create"},
      {"POST", "/mcp/edit", record, "EditBody", "handle_mcp_edit"},
      {"POST", "/mcp/create_async", record, "CreateBody", "handle_mcp_create_async"},
      {"POST", "/mcp/edit_async", record, "EditBody", "handle_mcp_edit_async"},
      {"POST", "/mcp/open_async", record, "OpenBody", "handle_mcp_open_async"},
      {"POST", "/mcp/presentation_preview", record, "PresentationPreviewBody", "handle_mcp_presentation_preview"},
      {"POST", "/mcp/file/editor", record, "EditorCallBody", "handle_mcp_file_editor"},
      {"POST", "/mcp/apply", record, "ApplyBody", "handle_mcp_apply"},
      {"POST", "/mcp/op", record, "OpBody", "handle_mcp_op"},
      {"POST", "/mcp/export_png", record, "ExportBody", "handle_mcp_export_png"},
      {"POST", "/mcp/export_svg", record, "ExportSvgBody", "handle_mcp_export_svg"},
      {"GET", "/mcp/wait_ready", query, "WaitReadyQuery", "handle_mcp_wait_ready"},
      {"POST", "/mcp/place_chart", record, "PlaceChartBody", "handle_mcp_place_chart"},
      {"POST", "/mcp/save", record, "WindowActionBody", "handle_mcp_save"},
      {"POST", "/mcp/save_as", record, "WindowActionBody", "handle_mcp_save_as"},
      {"POST", "/mcp/close", record, "WindowActionBody", "handle_mcp_close"},
      {"GET", "/mcp/windows", none, "", "handle_mcp_windows"},
      {"POST", "/mcp/screenshot", record, "ScreenshotBody", "handle_mcp_screenshot"},
      {"POST", "/mcp/eval", record, "EvalBody", "handle_mcp_eval"},
      {"POST", "/mcp/eval_result", json_value, "", "handle_mcp_eval_result"},
      {"GET", "/mcp/eval_result", none, "", "handle_mcp_eval_result_get"},
      {"GET", "/mcp/dev/hub_session", none, "", "handle_mcp_dev_hub_session"},
      {"POST", "/mcp/dev/tool", json_value, "", "handle_mcp_dev_tool"},
      {"POST", "/mcp/dev/invoke", json_value, "", "handle_mcp_dev_invoke"},
      {"GET", "/mcp/get", query, "ChartGetQuery", "handle_mcp_get"},
      {"POST", "/mcp/file/charts", record, "FileTargetBody", "handle_mcp_file_charts"},
      {"POST", "/mcp/file/load", record, "FileLoadBody", "handle_mcp_file_load"},
      {"POST", "/mcp/file/commit", record, "FileCommitBody", "handle_mcp_file_commit"},
      {"POST", "/mcp/file/inspect", record, "FileInspectBody", "handle_mcp_file_inspect"},
      {"GET", "/mcp/file/sessions", none, "", "handle_mcp_file_sessions"},
      {"POST", "/mcp/file/projects", none, "", "handle_mcp_file_projects"},
      {"POST", "/mcp/gslides/thumbnail", record, "SlideThumbnailBody", "handle_mcp_gslides_thumbnail"},
      {"POST", "/mcp/gslides/create", record, "GSlidesCreateBody", "handle_mcp_gslides_create"},
      {"POST", "/mcp/gdocs/inspect", record, "GDocsInspectBody", "handle_mcp_gdocs_inspect"},
      {"POST", "/mcp/gdocs/commit", record, "GDocsCommitBody", "handle_mcp_gdocs_commit"},
      {"POST", "/mcp/chart_templates/resolve", json_value, "", "handle_mcp_chart_templates_resolve"},
      {"POST", "/mcp/chart_defaults/for_target", json_value, "", "handle_mcp_chart_defaults_for_target"},
      {"GET", "/mcp/port", none, "", "handle_mcp_port"},
      {"POST", "/mcp/client_seen", json_value, "", "handle_mcp_client_seen"},
      {"GET", "/mcp/browser/config", none, "", "handle_mcp_browser_config"},
      {"GET", "/mcp/browser/ws", websocket, "", "handle_mcp_browser_ws"},
      {"GET", "/mcp/browser/windows", none, "", "handle_mcp_bridge_windows"},
      {"GET", "/mcp/browser/export_png", query, "BrowserExportPngQuery", "handle_mcp_browser_export_png"},
      {"GET", "/mcp/browser/chart", query, "BridgeChartQuery", "handle_mcp_bridge_chart"},
      {"POST", "/mcp/browser/export_upload", raw, "", "handle_mcp_bridge_export_upload"},
      {"GET", "/mcp/browser/sessions", none, "", "handle_mcp_sessions"},
      {"GET", "/mcp/sessions", none, "", "handle_mcp_sessions"},
      {"GET", "/mcp/presentations", none, "", "handle_mcp_presentations"},
      {"GET", "/mcp/pptx/config", none, "", "handle_mcp_pptx_config"},
      {"GET", "/mcp/pptx/ws", websocket, "", "handle_mcp_pptx_ws"},
      {"GET", "/mcp/pptx/sessions", none, "", "handle_mcp_pptx_sessions"},
      {"POST", "/mcp/pptx/export_upload", raw, "", "handle_mcp_bridge_export_upload"},
      {"GET", "/mcp/pptx/windows", none, "", "handle_mcp_bridge_windows"},
      {"GET", "/mcp/pptx/chart", query, "BridgeChartQuery", "handle_mcp_bridge_chart"},
  };
  return kRoutes;
}

HandlerTable builtin_handlers() {
  HandlerTable table;
  table["handle_mcp_port"] = [](ApiCall call) -> base::Task<Reply> {
    co_return json_response(base::json::Json{{"port", windows::app_state(call.app)->mcp_port.load()}});
  };
  table["handle_mcp_screenshot"] = dev_only("screenshot is");
  table["handle_mcp_eval"] = dev_only("eval is");
  table["handle_mcp_eval_result"] = dev_only("eval_result is");
  table["handle_mcp_eval_result_get"] = dev_only("eval_result is");
  table["handle_mcp_dev_hub_session"] = dev_only("hub_session is");
  table["handle_mcp_dev_tool"] = dev_only("dev tools are");
  table["handle_mcp_dev_invoke"] = dev_only("dev commands are");
  return table;
}

bool is_json_content_type(std::optional<std::string_view> value) {
  if (!value || !is_header_text(*value)) return false;
  const std::string_view essence = base::trim(value->substr(0, value->find(';')));
  const auto slash = essence.find('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view type = essence.substr(0, slash);
  const std::string subtype = base::ascii_lower(essence.substr(slash + 1));
  const auto is_token = [](std::string_view t) {
    return !t.empty() && t.find_first_of(" \t\"(),/:<=>?@[\\]{}") == std::string_view::npos;
  };
  if (!is_token(type) || !is_token(subtype)) return false;
  return base::equals_ignore_ascii_case(type, "application") && (subtype == "json" || subtype.ends_with("+json"));
}

base::Status route_body_argument(const Route& route, std::string_view body, ApiCall& call, Reply& refusal) {
  if (route.input == Input::record) {
    auto record = read_request_record(route.record, body);
    if (!record) {
      refusal = failure_reply(record.error().status, std::move(record.error().text));
      return base::fail("refused");
    }
    call.record = std::move(*record);
    return {};
  }
  auto value = base::json::parse(body, {.max_depth = kBodyMaxDepth});
  if (!value) {
    refusal = failure_reply(400, "Failed to parse the request body as JSON: " + value.error());
    return base::fail("refused");
  }
  call.body = std::move(*value);
  return {};
}

Router::Router(platform::AppHandle app, HandlerTable handlers) : app_(std::move(app)), handlers_(std::move(handlers)) {}

base::Task<Reply> Router::handle(const Request& request, BodyReader read_body) const {
  Next route = [this, read_body = std::move(read_body)](const Request& r) { return this->route(r, read_body); };
  // Tasks with arguments are made before they are awaited: g++ 12 may destroy the temporaries
  // of a co_await expression twice.
  auto guarded = api_guarded(request, std::move(route));
  co_return co_await std::move(guarded);
}

base::Task<Reply> Router::route(const Request& request, const BodyReader& read_body) const {
  const std::string_view path = request.path();
  const bool head = request.method == "HEAD";
  const Route* found = nullptr;
  bool known_path = false;
  for (const Route& r : route_table()) {
    if (r.path != path) continue;
    known_path = true;
    if (r.method == request.method || (head && r.method == "GET")) {
      found = &r;
      break;
    }
  }
  if (!known_path) co_return Reply::bare(404);
  if (found == nullptr) {
    Reply reply = Reply::bare(405);
    reply.set_header("Allow", allow_header(path));
    co_return reply;
  }

  ApiCall call{app_, &request, found, {}, {}, {}, {}};
  switch (found->input) {
    case Input::websocket:
      if (auto refusal = websocket_refusal(request)) co_return *refusal;
      break;
    case Input::query: {
      auto record = read_query_record(found->record, request.query());
      if (!record) co_return query_refusal(record.error());
      call.query = std::move(*record);
      break;
    }
    case Input::record:
    case Input::json_value: {
      if (!is_json_content_type(request.header("content-type"))) {
        co_return failure_reply(415, "Expected request with `Content-Type: application/json`");
      }
      auto body = co_await read_body();
      if (!body) co_return failure_reply(body.error().status, std::move(body.error().message));
      Reply refusal;
      if (!route_body_argument(*found, *body, call, refusal)) co_return refusal;
      break;
    }
    case Input::raw: {
      auto body = co_await read_body();
      if (!body) co_return failure_reply(body.error().status, std::move(body.error().message));
      call.raw_body = std::move(*body);
      break;
    }
    case Input::none:
      break;
  }
  auto handled = run_handler(*found, std::move(call));
  Reply reply = co_await std::move(handled);
  if (head) reply.omit_body = true;
  co_return reply;
}

base::Task<Reply> Router::run_handler(const Route& route, ApiCall call) const {
  const auto it = handlers_.find(route.handler);
  if (it == handlers_.end()) co_return failure_reply(501, std::string(route.handler) + " is not built yet");
  auto handled = it->second(std::move(call));
  co_return co_await std::move(handled);
}

}  // namespace pelnor::api
