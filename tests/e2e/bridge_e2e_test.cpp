// A chart in a Google Slides tab driven over the local API of the real executable: a fake
// browser extension fetches the bridge configuration, connects to the bridge socket, reports a
// tab and answers the Hub's requests (creating, operating on, placing, exporting and closing the
// chart, its picture uploaded as the extension uploads it), while the test calls the routes an
// assistant calls, and the Hub's page sends a chart to the tab. An extension that goes away
// during an operation fails that operation. A fake PowerPoint add-in from a channel's origin
// shows its presentation and places its chart.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "documents/builtin_docs.h"
#include "hub_process.h"
#include "testing/eventually.h"
#include "testing/fake_account_service.h"
#include "testing/fake_bridge_peer.h"
#include "testing/shell/fake_page.h"
#include "testing/temp_home.h"

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using base::json::Json;
using testing::eventually;
using testing::read_bytes;

const std::string kUpload = std::string("\x89PNG\r\n\x1a\n", 8) + "the extension's picture";

// The extension's side: answers each request the Hub sends as the extension would. The peer is
// used by this thread alone once it runs.
class FakeExtension {
 public:
  FakeExtension(std::unique_ptr<testing::FakeBridgePeer> peer, std::uint16_t port, std::string bridge_token,
                std::string hub_epoch)
      : peer_(std::move(peer)), port_(port), bridge_token_(std::move(bridge_token)), hub_epoch_(std::move(hub_epoch)) {
    thread_ = std::thread([this] { run(); });
  }
  ~FakeExtension() {
    stop_ = true;
    thread_.join();
  }
  std::vector<std::string> requests() {
    std::lock_guard l(mutex_);
    return requests_;
  }

 private:
  void answer(std::string_view type, Json payload, const Json& request) {
    payload["requestId"] = request["payload"]["requestId"];
    peer_->send(type, payload);
  }
  void run() {
    int sessions = 0;
    while (!stop_ && !peer_->closed()) {
      auto message = peer_->next(50ms);
      if (!message) continue;
      const std::string type = message->value("type", "");
      const Json& payload = (*message)["payload"];
      {
        std::lock_guard l(mutex_);
        requests_.push_back(type);
      }
      if (type == "create_chart") {
        const std::string id = "s" + std::to_string(++sessions);
        peer_->send("session_register", Json{{"hubEpoch", hub_epoch_}, {"sessionId", id}, {"tabId", payload["tabId"]},
                                             {"presentationId", "deck-1"}, {"ready", true}, {"revision", 1}});
        answer("create_chart_result", Json{{"ok", true}, {"sessionId", id}}, *message);
      } else if (type == "apply_op") {
        if (payload["args"].value("text", "") == "go away") {
          peer_->drop();
          return;
        }
        answer("op_result", Json{{"ok", true}, {"details", {{"applied", payload["op"]}}}}, *message);
      } else if (type == "place_chart") {
        answer("place_chart_result", Json{{"ok", true}, {"objectId", "img1"}, {"presentationId", "deck-1"}}, *message);
      } else if (type == "export_png") {
        const e2e::HttpAnswer uploaded = e2e::http_request(
            port_, "POST", "/mcp/browser/export_upload",
            {{"X-Halvestrom-Bridge-Token", bridge_token_},
             {"X-Halvestrom-Hub-Epoch", hub_epoch_},
             {"X-Halvestrom-Request-Id", payload["requestId"].get<std::string>()},
             {"X-Halvestrom-Width", "1200"},
             {"X-Halvestrom-Height", "700"},
             {"Content-Type", "image/png"}},
            kUpload);
        EXPECT_EQ(uploaded.status, 200) << uploaded.body;
      } else if (type == "open_chart") {  // a Hub chart sent to the active tab
        answer("open_chart_result", Json{{"ok", true}, {"objectId", "img1"}}, *message);
      } else if (type == "close_chart") {
        answer("close_chart_result", Json{{"ok", true}}, *message);
      }
    }
  }

  std::unique_ptr<testing::FakeBridgePeer> peer_;
  std::uint16_t port_;
  std::string bridge_token_, hub_epoch_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

class BridgeE2e : public ::testing::Test {
 protected:
  // The Hub in evaluation mode, signed in against the fake account service.
  void start_hub() {
    fake_.script("GET", "/api/document-templates", {.body = R"({"data":[]})"});
    const auto api = e2e::start_hub(hub_, e2e::signed_in_env(home_.path(), fake_.base_url()), home_.path(),
                                    logs_.path() / "hub-stderr.txt");
    ASSERT_TRUE(api) << hub_->stderr_text();
    api_ = *api;
  }
  e2e::HttpAnswer call(std::string_view method, std::string_view target, std::optional<Json> body = std::nullopt) {
    if (!body) return api_.call(method, target);
    return api_.call(method, target, body->dump());
  }

  testing::TempDir home_, logs_, files_;
  testing::FakeAccountService fake_;
  std::optional<e2e::HubRun> hub_;
  e2e::LocalApi api_;
};

TEST_F(BridgeE2e, AChartInASlidesTabIsDrivenThroughTheExtension) {
  ASSERT_NO_FATAL_FAILURE(start_hub());
  const std::uint16_t port = api_.port;
  e2e::Child& hub = *hub_;
  testing::TempDir& files = files_;

  // The extension: its configuration, its socket, its hello and its first snapshot with one tab.
  const e2e::HttpAnswer config = e2e::http_request(port, "GET", "/mcp/browser/config");
  ASSERT_EQ(config.status, 200) << config.body;
  const std::string bridge_token = Json::parse(config.body).at("token");
  auto peer = testing::FakeBridgePeer::connect(port, {.path = "/mcp/browser/ws", .origin = std::nullopt});
  ASSERT_TRUE(peer);
  peer->send("hello", testing::FakeBridgePeer::extension_hello(bridge_token, "profile-1"));
  const auto hello = peer->expect("hello_ok");
  ASSERT_TRUE(hello) << hub.stderr_text();
  const std::string epoch = (*hello)["payload"]["hubEpoch"];
  const auto reconcile = peer->expect("reconcile_request");
  ASSERT_TRUE(reconcile);
  const Json tab{{"tabId", 42}, {"presentationId", "deck-1"}, {"title", "Board - Google Slides"},
                 {"url", "https://docs.google.com/presentation/d/deck-1/edit"}, {"isActive", true}};
  peer->send("reconcile_snapshot", Json{{"hubEpoch", epoch},
                                        {"nonce", (*reconcile)["payload"]["nonce"]},
                                        {"tabs", Json::array({tab})},
                                        {"sessions", Json::array()},
                                        {"complete", true}});
  ASSERT_TRUE(peer->expect("reconcile_ack"));
  auto extension = std::make_unique<FakeExtension>(std::move(peer), port, bridge_token, epoch);

  // The Hub's own pages see the tab and send a chart window's chart to it.
  auto panel = testing::RemotePage::attach(home_.path() / "shell-driver.sock", {"", "control-panel.html"});
  ASSERT_TRUE(panel.has_value()) << panel.error();
  ASSERT_TRUE((*panel)->wait_attached(10s)) << hub.stderr_text();
  // The command answers with bytes, which reach a remote page as a list of numbers.
  const std::string reply = (*panel)->call("hub_send_chart_to_slides", Json{{"windowLabel", "chart-1"}}).json;
  const Json bytes = Json::parse(reply);
  ASSERT_TRUE(bytes.is_array()) << reply;
  std::string sent;
  for (const Json& byte : bytes) sent += static_cast<char>(byte.get<int>());
  EXPECT_EQ(sent, R"({"ok":true,"objectId":"img1"})");
  EXPECT_EQ(Json::parse((*panel)->call("hub_connection_status").json).at("slidesStatusText"), "1 connected presentation");

  // Start, wait, list, operate, place, export and close.
  const e2e::HttpAnswer created =
      api_.call_when_ready("POST", "/mcp/create_async", Json{{"surface", "ce"}, {"title", "Sales"}}.dump());
  ASSERT_EQ(created.status, 200) << created.body;
  EXPECT_EQ(Json::parse(created.body),
            (Json{{"chart_ref", "ce:s1"}, {"status", "unsaved"}, {"surface", "ce"}, {"window_label", "ce:s1"}}));
  const e2e::HttpAnswer ready = call("GET", "/mcp/wait_ready?window_label=ce:s1");
  ASSERT_EQ(ready.status, 200) << ready.body;
  EXPECT_EQ(Json::parse(ready.body).at("status"), "ready");
  const Json sessions = Json::parse(call("GET", "/mcp/sessions").body);
  ASSERT_EQ(sessions.at("sessions").size(), 1u) << sessions.dump();
  EXPECT_EQ(sessions.at("sessions")[0].at("chartRef"), "ce:s1") << sessions.dump();
  const e2e::HttpAnswer op =
      call("POST", "/mcp/op", Json{{"window_label", "ce:s1"}, {"op", "set_title"}, {"args", {{"text", "Q3"}}}});
  ASSERT_EQ(op.status, 200) << op.body;
  EXPECT_EQ(Json::parse(op.body).at("status"), "unsaved");
  EXPECT_EQ(Json::parse(op.body).at("details"), (Json{{"applied", "set_title"}}));
  const e2e::HttpAnswer placed = call("POST", "/mcp/place_chart", Json{{"window_label", "ce:s1"}});
  ASSERT_EQ(placed.status, 200) << placed.body;
  EXPECT_EQ(Json::parse(placed.body).at("object_id"), "img1");
  const fs::path picture = fs::canonical(files.path()) / "sales.png";
  const e2e::HttpAnswer exported =
      call("POST", "/mcp/export_png", Json{{"window_label", "ce:s1"}, {"file_path", picture.string()}});
  ASSERT_EQ(exported.status, 200) << exported.body;
  const Json export_answer = Json::parse(exported.body);
  EXPECT_EQ(export_answer.at("png_path"), picture.string());
  EXPECT_EQ(export_answer.at("width"), 1200);
  EXPECT_EQ(export_answer.at("surface"), "ce");
  EXPECT_EQ(read_bytes(picture), kUpload);
  const e2e::HttpAnswer closed = call("POST", "/mcp/close", Json{{"window_label", "ce:s1"}});
  ASSERT_EQ(closed.status, 200) << closed.body;
  EXPECT_EQ(Json::parse(closed.body), (Json{{"ok", true}, {"surface", "ce"}}));

  // A second chart whose extension goes away while it operates.
  ASSERT_EQ(call("POST", "/mcp/create_async", Json{{"surface", "ce"}}).status, 200);
  const e2e::HttpAnswer gone =
      call("POST", "/mcp/op", Json{{"window_label", "ce:s2"}, {"op", "set_title"}, {"args", {{"text", "go away"}}}});
  EXPECT_EQ(gone.body, "extension disconnected");
  // The Hub hears of the closed socket on its own thread: wait until it has.
  extension.reset();
  EXPECT_TRUE(eventually([&] { return Json::parse(call("GET", "/mcp/sessions").body).at("connected") == false; }))
      << call("GET", "/mcp/sessions").body;
  EXPECT_EQ(hub.stop(), 0) << hub.stderr_text();
}

TEST_F(BridgeE2e, AnAddInFromAChannelShowsItsPresentationAndPlacesItsChart) {
  ASSERT_NO_FATAL_FAILURE(start_hub());
  const std::string bridge_token = Json::parse(e2e::http_request(api_.port, "GET", "/mcp/pptx/config").body).at("token");
  const std::string origin = documents::builtin_pptx_channels().at("production").origin;
  auto addin = testing::FakeBridgePeer::connect(api_.port, {.path = "/mcp/pptx/ws", .origin = origin});
  ASSERT_TRUE(addin);
  addin->send("hello", testing::FakeBridgePeer::addin_hello(bridge_token, "addin-1"));
  ASSERT_TRUE(addin->expect("hello_ok")) << hub_->stderr_text();
  addin->send("presentation_register", Json{{"presentationId", "p1"}, {"title", "Board"}});
  addin->send("session_register", Json{{"sessionId", "x1"}, {"presentationId", "p1"}, {"ready", true}, {"revision", 1}});
  ASSERT_TRUE(addin->expect("session_register_ack"));
  const Json sessions = Json::parse(e2e::http_request(api_.port, "GET", "/mcp/pptx/sessions").body);
  EXPECT_EQ(sessions.at("connected"), true) << sessions.dump();
  ASSERT_EQ(sessions.at("sessions").size(), 1u) << sessions.dump();
  EXPECT_EQ(sessions.at("sessions")[0].at("chartRef"), "pptx:x1");

  // The operation, then its placement, each answered by the add-in.
  std::thread answering([&] {
    for (const char* expected : {"apply_op", "place_chart"}) {
      auto request = addin->expect(expected, 10s);
      if (!request) return;
      const Json id = (*request)["payload"]["requestId"];
      if (std::string_view(expected) == "apply_op") {
        addin->send("op_result", Json{{"requestId", id}, {"ok", true}, {"details", Json::object()}});
      } else {
        addin->send("place_chart_result", Json{{"requestId", id}, {"ok", true}, {"objectId", "shape-7"}});
      }
    }
  });
  const e2e::HttpAnswer op =
      call("POST", "/mcp/op", Json{{"window_label", "pptx:x1"}, {"op", "set_title"}, {"args", {{"text", "Q3"}}}});
  answering.join();
  ASSERT_EQ(op.status, 200) << op.body;
  EXPECT_EQ(Json::parse(op.body).at("status"), "placed");
  EXPECT_EQ(hub_->stop(), 0) << hub_->stderr_text();
}

}  // namespace
}  // namespace pelnor
