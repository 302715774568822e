// The route table served whole: every method-path pair reaches its handler with its input, and
// the router's own answers (404, 405 with Allow, HEAD, the WebSocket checks, 501) come only
// after the guards.
#include <gtest/gtest.h>

#include <set>

#include "api_fixture.h"

namespace pelnor::api_test {
namespace {

using base::json::Json;

class ApiRouting : public ApiFixture {};

const std::vector<std::pair<std::string, std::string>> kWebSocketHeaders = {
    {"Connection", "keep-alive, Upgrade"},
    {"Upgrade", "websocket"},
    {"Sec-WebSocket-Version", "13"},
    {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="},
};

TEST_F(ApiRouting, EveryMethodAndPathReachesItsHandlerWithItsInput) {
  const auto& table = api::route_table();
  ASSERT_EQ(table.size(), 54u);
  std::set<std::string_view> paths;
  for (const api::Route& r : table) paths.insert(r.path);
  EXPECT_EQ(paths.size(), 53u);

  for (const api::Route& r : table) {
    std::string target(r.path);
    std::optional<std::string> body;
    std::vector<std::pair<std::string, std::string>> headers;
    switch (r.input) {
      case api::Input::record:
      case api::Input::json_value: body = R"({"k":[1,"two"]})"; break;
      case api::Input::raw: body = "\x89PNG"; break;
      case api::Input::query: target += "?window_label=chart-1"; break;
      case api::Input::websocket: headers = kWebSocketHeaders; break;
      case api::Input::none: break;
    }
    // Bridge routes need no token; sending it anyway is harmless.
    const Answer a = call(r.method, target, body, headers);
    SCOPED_TRACE(std::string(r.method) + " " + std::string(r.path));
    // A record route reads its request record, which this body may not fit: refused with 422.
    if (r.input == api::Input::record && a.status == 422) continue;
    ASSERT_EQ(a.status, 200) << a.body;
    EXPECT_EQ(a.header("Content-Type"), "application/json");
    const Json echo = Json::parse(a.body);
    EXPECT_EQ(echo["handler"], r.handler);
    if (r.input == api::Input::json_value) {
      EXPECT_EQ(echo["body"], Json::parse(R"({"k":[1,"two"]})"));
    } else {
      EXPECT_TRUE(echo["body"].is_null());
    }
    EXPECT_EQ(echo["record"].is_string(), r.input == api::Input::record);
    EXPECT_EQ(echo["raw_size"], r.input == api::Input::raw ? 4 : 0);
    if (r.input == api::Input::query) {
      EXPECT_EQ(echo["query"]["window_label"], "chart-1");
    } else {
      EXPECT_TRUE(echo["query"].is_null());
    }
  }
}

// A record route's handler receives the finished record; a body that does not read never reaches
// it and is answered with the reader's status and text.
TEST_F(ApiRouting, RecordRoutesHandTheirHandlerTheRecordOrRefuseTheBody) {
  const std::string kParse = "Failed to parse the request body as JSON: ";
  const std::string kFit = "Failed to deserialize the JSON body into the target type: ";
  struct Case {
    std::string path;
    std::string body;
    int status;
    std::string answer;  // the record's text, or the refusal
  } cases[] = {
      {"/mcp/op", R"({"window_label":"chart-1","op":"setTitle","args":{"t":1}} )", 200,
       R"({"window_label":"chart-1","op":"setTitle","args":{"t":1},"defer_place":false})"},
      {"/mcp/op", R"({"window_label":"chart-1","op":"setTitle"} trailing)", 400,
       kParse + "trailing characters at line 1 column 44"},
      {"/mcp/op", R"(["chart-1","setTitle"])", 200, R"({"window_label":"chart-1","op":"setTitle","args":null,"defer_place":false})"},
      {"/mcp/op", R"({"window_label":"a","window_label":"b","op":"x"})", 422,
       kFit + "duplicate field `window_label` at line 1 column 35"},
      {"/mcp/screenshot", R"("x")", 422, kFit + R"(invalid type: string "x", expected struct ScreenshotBody at line 1 column 3)"},
      {"/mcp/file/load", "[]", 422, kFit + "invalid length 0, expected struct FileLoadBody with 2 elements at line 1 column 2"},
      {"/mcp/op", "", 400, kParse + "EOF while parsing a value at line 1 column 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + c.body);
    const Answer a = call("POST", c.path, c.body);
    ASSERT_EQ(a.status, c.status) << a.body;
    if (c.status == 200) {
      EXPECT_EQ(Json::parse(a.body)["record"], c.answer);
    } else {
      EXPECT_EQ(a.body, c.answer);
      EXPECT_EQ(a.header("Content-Type"), "text/plain; charset=utf-8");
    }
  }
}

TEST_F(ApiRouting, UnknownPathsAndMethodsAreAnsweredOnlyPastTheGuards) {
  struct Case {
    std::string method;
    std::string target;
    bool token;
    int status;
    std::optional<std::string> allow;
  };
  const Case cases[] = {
      {"GET", "/mcp/port/", true, 404, std::nullopt},  // no trailing-slash variant
      {"GET", "/mcp/nothing", true, 404, std::nullopt},
      {"GET", "/mcp/nothing", false, 401, std::nullopt},  // the token guard stands in front
      {"GET", "/", true, 404, std::nullopt},
      {"GET", "/mcp/create", true, 405, "POST"},
      {"GET", "/mcp/create", false, 401, std::nullopt},
      {"POST", "/mcp/port", true, 405, "GET, HEAD"},
      {"DELETE", "/mcp/eval_result", true, 405, "POST, GET, HEAD"},
      {"OPTIONS", "/mcp/windows", true, 405, "GET, HEAD"},
      {"GET", "/mcp/port?x=1", true, 200, std::nullopt},  // the query plays no part in matching
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + " " + c.target);
    std::vector<std::pair<std::string, std::string>> headers;
    if (c.token) headers.emplace_back("x-halvestrom-token", token_);
    const Answer a = send_request(echo_port_, request_text(c.method, c.target, headers));
    EXPECT_EQ(a.status, c.status);
    EXPECT_EQ(a.header("Allow"), c.allow);
    if (c.status != 200) {
      EXPECT_EQ(a.body, "");
      EXPECT_FALSE(a.has_header("Content-Type"));
    }
  }
}

TEST_F(ApiRouting, HeadOnAGetRouteKeepsStatusAndHeadersWithoutTheBody) {
  const Answer get = call("GET", "/mcp/port");
  const Answer head = call("HEAD", "/mcp/port");
  ASSERT_EQ(get.status, 200);
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.header("Content-Type"), "application/json");
  EXPECT_EQ(head.header("Content-Length"), std::to_string(get.body.size()));
  EXPECT_EQ(head.body, "");
  // The connection stays usable: nothing of a body follows the head.
  const auto both = exchange_all(echo_port_, {request_text("HEAD", "/mcp/port"), request_text("GET", "/mcp/port")});
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[1].body, get.body);
}

TEST_F(ApiRouting, WebSocketRoutesCheckTheUpgradeBeforeTheirHandler) {
  const auto without = [](std::string_view name) {
    auto h = kWebSocketHeaders;
    std::erase_if(h, [&](const auto& p) { return p.first == name; });
    return h;
  };
  auto bad_version = kWebSocketHeaders;
  bad_version[2].second = "12";
  auto bad_upgrade = kWebSocketHeaders;
  bad_upgrade[1].second = "h2c";
  struct Case {
    std::vector<std::pair<std::string, std::string>> headers;
    std::string method;
    int status;
    std::string body;
  };
  const Case cases[] = {
      {without("Connection"), "GET", 400, "Connection header did not include 'upgrade'"},
      {without("Upgrade"), "GET", 400, "`Upgrade` header did not include 'websocket'"},
      {bad_upgrade, "GET", 400, "`Upgrade` header did not include 'websocket'"},
      {bad_version, "GET", 400, "`Sec-WebSocket-Version` header did not include '13'"},
      {without("Sec-WebSocket-Key"), "GET", 400, "`Sec-WebSocket-Key` header missing"},
      // A HEAD request cannot be upgraded.
      {kWebSocketHeaders, "HEAD", 426, ""},
  };
  for (std::string_view path : {"/mcp/browser/ws", "/mcp/pptx/ws"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(path) + " " + c.body);
      const Answer a = send_request(echo_port_, request_text(c.method, path, c.headers), c.method == "HEAD");
      EXPECT_EQ(a.status, c.status);
      if (c.method != "HEAD") {
        EXPECT_EQ(a.body, c.body);
      }
      EXPECT_EQ(a.header("Content-Type"), "text/plain; charset=utf-8");
    }
  }
  // Nor can an HTTP/1.0 request.
  std::string old = request_text("GET", "/mcp/browser/ws", kWebSocketHeaders);
  old.replace(old.find("HTTP/1.1"), 8, "HTTP/1.0");
  const Answer a = send_request(echo_port_, old);
  EXPECT_EQ(a.status, 426);
  EXPECT_EQ(a.body, "WebSocket request couldn't be upgraded since no upgrade state was present");
}

class ApiBuiltinRoutes : public ApiFixture {};

TEST_F(ApiBuiltinRoutes, PortDevRefusalsAndUnbuiltHandlers) {
  home_.env().set("HALVESTROM_DEV_TOOLS", "1");  // never read: the refusals stand
  const auto hub = [&](std::string_view method, std::string_view path, std::optional<std::string_view> body) {
    std::vector<std::pair<std::string, std::string>> headers = {{"x-halvestrom-token", token_}};
    if (body) headers.emplace_back("Content-Type", "application/json");
    return send_request(hub_port(), request_text(method, path, headers, body));
  };
  const Answer port = hub("GET", "/mcp/port", std::nullopt);
  EXPECT_EQ(port.status, 200);
  EXPECT_EQ(port.body, R"({"port":)" + std::to_string(hub_port()) + "}");

  struct Case {
    std::string method, path;
    std::optional<std::string> body;
    std::string text;
  };
  const Case refusals[] = {
      {"GET", "/mcp/eval_result", std::nullopt, "eval_result is dev-only; launch with HALVESTROM_DEV_TOOLS=1"},
      {"POST", "/mcp/eval_result", "{}", "eval_result is dev-only; launch with HALVESTROM_DEV_TOOLS=1"},
      {"POST", "/mcp/screenshot", "[]", "screenshot is dev-only; launch with HALVESTROM_DEV_TOOLS=1"},
      {"POST", "/mcp/eval", R"({"window_label":"a","script":"1"})", "eval is dev-only; launch with HALVESTROM_DEV_TOOLS=1"},
      {"GET", "/mcp/dev/hub_session", std::nullopt, "hub_session is dev-only; launch with HALVESTROM_DEV_TOOLS=1"},
      {"POST", "/mcp/dev/tool", "{}", "dev tools are dev-only; launch with HALVESTROM_DEV_TOOLS=1"},
      {"POST", "/mcp/dev/invoke", "{}", "dev commands are dev-only; launch with HALVESTROM_DEV_TOOLS=1"},
  };
  for (const Case& c : refusals) {
    SCOPED_TRACE(c.path);
    const Answer a = hub(c.method, c.path, c.body);
    EXPECT_EQ(a.status, 403);
    EXPECT_EQ(a.body, c.text);
    EXPECT_EQ(a.header("Content-Type"), "text/plain; charset=utf-8");
  }
  // A route whose handler a Hub lacks answers 501 once guards and body reading passed.
  api::HandlerTable partial = echo_handlers();
  partial.erase("handle_mcp_file_sessions");
  auto partial_port = api::api_listen_loopback(std::make_shared<const api::Router>(app(), std::move(partial)));
  ASSERT_TRUE(partial_port.has_value()) << partial_port.error();
  const Answer sessions =
      send_request(*partial_port, request_text("GET", "/mcp/file/sessions", {{"x-halvestrom-token", token_}}, std::nullopt));
  EXPECT_EQ(sessions.status, 501);
  EXPECT_EQ(sessions.body, "handle_mcp_file_sessions is not built yet");
  EXPECT_EQ(hub("POST", "/mcp/client_seen", "{").status, 400);
}

}  // namespace
}  // namespace pelnor::api_test
