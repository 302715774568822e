// The extension's and the add-in's routes of a running Hub: configuration, WebSocket, session
// lists, chart windows, picture uploads and placement.
#include "base/text.h"
#include "bridge/request_routing.h"
#include "testing/fake_bridge_peer.h"
#include "tests/app/api/handlers/handlers_fixture.h"

namespace pelnor::api::handlers {
namespace {

class BridgeRoutesHttp : public ChartHandlers {
 protected:
  // A request with exactly these headers (no local API token unless given).
  Answer bare(std::string method, std::string target, std::vector<std::pair<std::string, std::string>> headers,
              std::optional<std::string> body = std::nullopt) {
    const std::string text = api_test::request_text(method, target, headers, body);
    const std::uint16_t p = port();
    // The request is sent from a thread of its own while finish() waits for it here; port and text
    // are copied into the task, so it does not reach into the fixture.
    auto pending = std::async(std::launch::async, [p, text] { return api_test::send_request(p, text); });
    return finish(pending);
  }
  // The lock is a temporary that lives to the end of the return expression, so the string is
  // copied while it is held.
  std::string bridge_token() { return **state()->bridge.bridge_token.lock(); }
  // The order matters: a test below blanks the request id by its index 2. The two sizes are odd on
  // purpose: "+640" is read as 640, while "360px" is not taken as a number and leaves the height
  // unset.
  std::vector<std::pair<std::string, std::string>> upload_headers(const std::string& id) {
    return {{"x-halvestrom-bridge-token", bridge_token()},
            {"x-halvestrom-hub-epoch", state()->bridge.hub_epoch},
            {"x-halvestrom-request-id", id},
            {"x-halvestrom-width", "+640"},
            {"x-halvestrom-height", "360px"}};
  }
};

TEST_F(BridgeRoutesHttp, ConfigurationsShareTheTokenAndTheExtensionConnects) {
  // Neither configuration request carries a token: these routes are where a client gets it, and
  // the hello below uses it.
  const Json browser = json_of(bare("GET", "/mcp/browser/config", {}));
  const Json pptx = json_of(bare("GET", "/mcp/pptx/config", {}));
  EXPECT_EQ(browser, (Json{{"wsPath", "/mcp/browser/ws"}, {"token", bridge_token()}, {"protocolVersion", 4},
                           {"heartbeatIntervalMs", 25000}}));
  EXPECT_EQ(pptx["token"], browser["token"]);
  EXPECT_EQ(pptx["service"], "halvestrom-hub-pptx-bridge");
  EXPECT_FALSE(bridge_token().empty());

  auto peer = testing::FakeBridgePeer::connect(port(), {.path = "/mcp/browser/ws", .origin = std::nullopt});
  ASSERT_TRUE(peer);
  peer->send("hello", testing::FakeBridgePeer::extension_hello(bridge_token(), "profile-1"));
  EXPECT_TRUE(peer->expect("hello_ok"));
  EXPECT_EQ(bare("GET", "/mcp/browser/ws", {}).status, 400);  // no upgrade headers
}

TEST_F(BridgeRoutesHttp, SessionListsAndTheToolGateOfPresentations) {
  const Json sessions = json_of(get("/mcp/sessions"));
  EXPECT_EQ(sessions, (Json{{"connected", false}, {"syncing", true}, {"hubEpoch", state()->bridge.hub_epoch},
                            {"sessions", Json::array()}}));
  // The browser path gives the same list as /mcp/sessions, and without any header.
  EXPECT_EQ(json_of(bare("GET", "/mcp/browser/sessions", {})), sessions);
  const Answer presentations = get("/mcp/presentations");
  EXPECT_EQ(presentations.status, 404);
  EXPECT_EQ(presentations.body, "Unknown tool: list_open_presentations");

  windows::PptxConnection silent;
  silent.connection_id = "c1";
  silent.channel = "prod";
  // A connection last heard from at 0 is in the map but counts as gone: the list below shows
  // neither it nor a connected bridge.
  silent.last_seen_ms = 0;
  (**state()->bridge.pptx_connections.lock())["c1"] = silent;
  EXPECT_EQ(json_of(bare("GET", "/mcp/pptx/sessions", {})),
            (Json{{"connected", false}, {"connections", Json::array()}, {"sessions", Json::array()}}));
}

TEST_F(BridgeRoutesHttp, ChartRoutesNeedTheBridgeTokenAndAChartWindow) {
  // The second case sends the right token in upper case, which must fail because letter case
  // counts; it relies on the token having a lower-case letter.
  const std::pair<std::vector<std::pair<std::string, std::string>>, std::pair<int, const char*>> windows_cases[] = {
      {{}, {401, "invalid bridge token"}},
      {{{"x-halvestrom-bridge-token", base::ascii_upper(bridge_token())}}, {401, "invalid bridge token"}},
  };
  for (const auto& [headers, expected] : windows_cases) {
    const Answer a = bare("GET", "/mcp/pptx/windows", headers);
    EXPECT_EQ(a.status, expected.first);
    EXPECT_EQ(a.body, expected.second);
  }
  const auto token = std::vector<std::pair<std::string, std::string>>{{"x-halvestrom-bridge-token", bridge_token()}};
  EXPECT_EQ(bare("GET", "/mcp/browser/windows", token).body, get("/mcp/windows").body);
  EXPECT_EQ(bare("GET", "/mcp/browser/chart", {}).status, 400);  // the query first
  // A bare "chart", a capital letter and a bridge reference are all refused with a valid token;
  // chart-7 below is of the accepted form.
  for (const char* label : {"chart", "Chart-1", "ce:s1"}) {
    const Answer a = bare("GET", std::string("/mcp/pptx/chart?window_label=") + label, token);
    EXPECT_EQ(a.status, 400) << label;
    EXPECT_EQ(a.body, "window_label must be a chart window");
  }
  auto page = chart_page("chart-7");
  page->react({"halvestrom:mcp-op", "report_mcp_op_result",
               [](const Json& p) {
                 // The page reports success and echoes the requestId, but its chart_data is null,
                 // so the route has nothing to return and answers 500.
                 return Json{{"requestId", p.at("requestId")}, {"ok", true}, {"details", Json{{"chart_data", nullptr}}}};
               },
               0ms, true});
  const Answer missing = bare("GET", "/mcp/browser/chart?window_label=chart-7", token);
  EXPECT_EQ(missing.status, 500);
  EXPECT_EQ(missing.body, "chart data missing from op result");
}

TEST_F(BridgeRoutesHttp, UploadsAnswerOnlyTheirWaitingRequestOnce) {
  // The token is right but no hub epoch is sent, which gives the 409; with the epoch present, the
  // next request gets as far as the request id.
  EXPECT_EQ(bare("POST", "/mcp/pptx/export_upload", {{"x-halvestrom-bridge-token", bridge_token()}}, "x").status, 409);
  auto headers = upload_headers("r1");
  headers[2].second = "";
  EXPECT_EQ(bare("POST", "/mcp/browser/export_upload", headers, "x").body, "X-Halvestrom-Request-Id required");
  EXPECT_EQ(bare("POST", "/mcp/browser/export_upload", upload_headers("r1"), "x").body,
            "unknown or completed CE export request");

  // A waiter placed by hand under "r1" stands for an export in progress, so the upload can be
  // tested without a client.
  auto waiter = std::make_shared<base::ReplySlot<windows::BridgeRpcResult>>();
  (**state()->bridge.rpc_waiters.lock())["r1"] = waiter;
  // Seven bytes, one short of the PNG signature. The refusal leaves the waiter in place, since the
  // full eight bytes are accepted next, and through the other upload path.
  EXPECT_EQ(bare("POST", "/mcp/browser/export_upload", upload_headers("r1"), "\x89PNG\r\n\x1a").body,
            "body must be a PNG");
  const Answer stored = bare("POST", "/mcp/pptx/export_upload", upload_headers("r1"), std::string("\x89PNG\r\n\x1a\n"));
  ASSERT_EQ(stored.status, 200) << stored.body;
  const auto reply = waiter->try_take();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->picture_width, 640u);
  EXPECT_FALSE(reply->picture_height);
  EXPECT_EQ(json_of(stored)["png_path"], reply->file_path);
  // The first accepted upload used up the waiter, so the same request is now unknown.
  EXPECT_EQ(bare("POST", "/mcp/pptx/export_upload", upload_headers("r1"), std::string("\x89PNG\r\n\x1a\n")).status, 404);
}

TEST_F(BridgeRoutesHttp, PlacementServesOnlyTheBridgeSurfaces) {
  // Charts of other surfaces are turned away by the form of their reference, gslides with advice
  // of its own. The ce and pptx references pass that check and stop at the missing client, which
  // shows that they are served.
  const std::pair<const char*, const char*> cases[] = {
      {"chart-1", "place_chart only supports CE (ce:*) and PowerPoint (pptx:*) chart refs"},
      {"gdocs:d/o", "place_chart only supports CE (ce:*) and PowerPoint (pptx:*) chart refs"},
      {"gslides:p/s/i",
       "A chart in a presentation is already placed: use save_chart or update_presentation to write edits into the "
       "deck."},
      {"ce:s1", "Chrome extension is not connected"},
      {"pptx:s1", "PowerPoint add-in is not connected"},
  };
  for (const auto& [ref, message] : cases) {
    const Answer a = post("/mcp/place_chart", Json{{"window_label", ref}}.dump());
    EXPECT_EQ(a.body, message) << ref;
  }
}

}  // namespace
}  // namespace pelnor::api::handlers
