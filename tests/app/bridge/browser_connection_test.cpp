// Records are built with designated initializers that leave their optional fields out.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>

#include "bridge_socket_fixture.h"

namespace pelnor::bridge {
namespace {

using namespace std::chrono_literals;
using pelnor::testing::eventually;

struct RefusedHello {
  const char* name;
  Json payload;
  std::optional<std::string> protocol_error;
};

TEST_F(BridgeSocketTest, ExtensionHelloRefusals) {
  const std::vector<RefusedHello> cases = {
      {"no payload", nullptr, std::nullopt},
      {"wrong token", FakeBridgePeer::extension_hello("wrong", "b"), std::nullopt},
      {"empty token", FakeBridgePeer::extension_hello("", "b"), std::nullopt},
      {"old protocol", Json{{"token", token_}, {"bridgeId", "b"}, {"protocolVersion", 3}},
       "Halvestrom browser bridge protocol v4 is required"},
      {"blank bridge", Json{{"token", token_}, {"bridgeId", "   "}, {"protocolVersion", 5}},
       "Halvestrom browser bridge protocol v4 is required"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto peer = extension();
    if (c.payload.is_null()) {
      peer->send_text(R"({"type":"hello"})");
    } else {
      peer->send("hello", c.payload);
    }
    const auto first = peer->next(2s);
    if (c.protocol_error) {
      ASSERT_TRUE(first);
      EXPECT_EQ(*first, (Json{{"type", "protocol_error"}, {"payload", {{"error", *c.protocol_error}}}}));
      EXPECT_FALSE(peer->next(2s));
    } else {
      EXPECT_FALSE(first);
    }
    EXPECT_TRUE(peer->wait_closed());
    EXPECT_TRUE(peer->close_frame_seen());
  }
  EXPECT_FALSE(state_->extension_connected.load());
  EXPECT_TRUE(state_->browser_connections.lock_ignoring_poison()->empty());

  // While the Hub holds no token even an empty token is refused.
  state_->bridge_token.lock_ignoring_poison()->clear();
  auto peer = extension();
  peer->send("hello", FakeBridgePeer::extension_hello("", "b"));
  EXPECT_FALSE(peer->next(1s));
  EXPECT_TRUE(peer->wait_closed());
}

TEST_F(BridgeSocketTest, ProbeIsAnsweredAndClosedWithoutRegistering) {
  auto probe = extension();
  Json hello = FakeBridgePeer::extension_hello(token_, "b");
  hello["clientKind"] = "probe";
  probe->send("hello", hello);
  EXPECT_EQ(probe->next(), (Json{{"type", "bridge_probe_ok"},
                                 {"payload", {{"protocolVersion", 4}, {"hubEpoch", state_->hub_epoch}}}}));
  EXPECT_TRUE(probe->wait_closed());
  EXPECT_FALSE(state_->extension_connected.load());
  EXPECT_TRUE(state_->profile_styles.lock_ignoring_poison()->empty());

  auto ordinary = extension();
  hello["clientKind"] = "Probe";
  hello["protocolVersion"] = 5;
  ordinary->send("hello", hello);
  const auto ok = ordinary->next();
  ASSERT_TRUE(ok);
  EXPECT_EQ((*ok)["type"], "hello_ok");
  EXPECT_EQ((*ok)["payload"]["protocolVersion"], 4);
  EXPECT_EQ((*ok)["payload"]["serverVersion"], "0.1.0");
  EXPECT_EQ((*ok)["payload"]["heartbeatIntervalMs"], 25000);
  EXPECT_EQ((*ok)["payload"]["hubEpoch"], state_->hub_epoch);
  EXPECT_EQ((*ok)["payload"]["connectionId"].get<std::string>().size(), 36u);
  const auto request = ordinary->next();
  ASSERT_TRUE(request);
  EXPECT_EQ((*request)["type"], "reconcile_request");
  EXPECT_EQ((*request)["payload"]["reason"], "hello");
  EXPECT_TRUE(state_->extension_connected.load());
  EXPECT_TRUE(state_->bridge_syncing.load());
}

TEST_F(BridgeSocketTest, BeforeHelloOnlyPingsAreAnswered) {
  auto peer = extension();
  peer->ping("abc");
  peer->send("session_update", stamped(Json{{"sessionId", "s"}}));
  peer->send("tab_register", stamped(Json{{"tabId", 1}, {"presentationId", "p"}}));
  EXPECT_FALSE(peer->next(300ms));
  EXPECT_EQ(peer->pongs(), std::vector<std::string>{"abc"});
  EXPECT_FALSE(peer->closed());
  EXPECT_TRUE(state_->tabs.lock_ignoring_poison()->empty());
}

TEST_F(BridgeSocketTest, ReconcilingProfilesNackSessionsAndDropTabs) {
  auto peer = extension();
  peer->send("hello", FakeBridgePeer::extension_hello(token_, "b"));
  ASSERT_TRUE(peer->expect("hello_ok"));
  const auto request = peer->expect("reconcile_request");
  ASSERT_TRUE(request);
  const Json nonce = (*request)["payload"]["nonce"];

  for (const Json& session_id : {Json("s1"), Json(17), Json()}) {
    Json payload = stamped(Json::object());
    if (!session_id.is_null()) payload["sessionId"] = session_id;
    peer->send("session_register", payload);
    EXPECT_EQ(peer->next(), (Json{{"type", "session_register_nack"},
                                  {"payload",
                                   {{"sessionId", session_id},
                                    {"error", "Chrome extension bridge is reconciling; retry shortly"}}}}));
  }
  peer->send("tab_register", stamped(Json{{"tabId", 1}, {"presentationId", "p"}}));

  // Refused snapshots: incomplete, stale epoch, wrong nonce.
  Json stale = snapshot(nonce);
  stale["hubEpoch"] = "old";
  for (const Json& s : {snapshot(nonce, false), stale, snapshot("other")}) {
    peer->send("reconcile_snapshot", s);
    const auto rejected = peer->next();
    ASSERT_TRUE(rejected);
    EXPECT_EQ(*rejected, (Json{{"type", "reconcile_rejected"},
                               {"payload",
                                {{"hubEpoch", state_->hub_epoch},
                                 {"nonce", s["nonce"]},
                                 {"error", "stale or incomplete reconciliation snapshot"}}}}));
  }
  EXPECT_TRUE(state_->tabs.lock_ignoring_poison()->empty());

  Json full = snapshot(nonce);
  full["tabs"] = Json::array({Json{{"tabId", 4}, {"presentationId", "p"}}});
  full["sessions"] = Json::array({Json{{"sessionId", "s9"}}, Json{{"title", "nameless"}}});
  full["account"] = Json{{"email", "Ann@Example.org"}};
  peer->send("reconcile_snapshot", full);
  EXPECT_EQ(peer->next(), (Json{{"type", "reconcile_ack"}, {"payload", {{"hubEpoch", state_->hub_epoch}, {"nonce", nonce}}}}));
  EXPECT_FALSE(state_->bridge_syncing.load());
  {
    auto tabs = state_->tabs.lock_ignoring_poison();
    ASSERT_EQ(tabs->size(), 1u);
    EXPECT_FALSE(tabs->at("b:4").is_active);
  }
  EXPECT_FALSE(state_->browser_sessions.lock_ignoring_poison()->at("s9").is_active);
  EXPECT_EQ(state_->browser_sessions.lock_ignoring_poison()->size(), 1u);
  EXPECT_EQ(state_->browser_connections.lock_ignoring_poison()->at("b").label, "A");
  EXPECT_EQ(state_->browser_connections.lock_ignoring_poison()->at("b").account_email, "ann@example.org");

  // The nonce was used up.
  peer->send("reconcile_snapshot", full);
  EXPECT_EQ((*peer->next())["type"], "reconcile_rejected");

  // Accepted now: a tab without the epoch is still dropped, one with it registered.
  peer->send("tab_register", Json{{"tabId", 5}, {"presentationId", "p"}});
  peer->send("tab_register", stamped(Json{{"tabId", 6}, {"presentationId", "p"}}));
  peer->send("session_register", stamped(Json{{"sessionId", "s10"}}));
  EXPECT_EQ(peer->next(), (Json{{"type", "session_register_ack"}, {"payload", {{"sessionId", "s10"}, {"chartRef", "ce:s10"}}}}));
  EXPECT_FALSE(state_->tabs.lock_ignoring_poison()->contains("b:5"));
  EXPECT_TRUE(state_->tabs.lock_ignoring_poison()->contains("b:6"));
  EXPECT_TRUE(state_->browser_sessions.lock_ignoring_poison()->at("s10").is_active);

  // An empty snapshot after a second hello removes everything of the profile.
  peer->send("hello", FakeBridgePeer::extension_hello(token_, "b"));
  ASSERT_TRUE(peer->expect("hello_ok"));
  const auto again = peer->expect("reconcile_request");
  ASSERT_TRUE(again);
  EXPECT_NE((*again)["payload"]["nonce"], nonce);
  peer->send("reconcile_snapshot", snapshot(nonce));
  EXPECT_EQ((*peer->next())["type"], "reconcile_rejected");
  peer->send("reconcile_snapshot", snapshot((*again)["payload"]["nonce"]));
  EXPECT_EQ((*peer->next())["type"], "reconcile_ack");
  EXPECT_TRUE(state_->tabs.lock_ignoring_poison()->empty());
  EXPECT_TRUE(state_->browser_sessions.lock_ignoring_poison()->empty());
}

TEST_F(BridgeSocketTest, MalformedFramesChangeNothingWhileOtherPeersCarryOn) {
  auto bad = synced_extension("bad");
  auto one = synced_extension("one");
  auto two = registered_addin("two");
  const auto before = state_->tabs.lock_ignoring_poison()->size();
  bad->send_text("{\"type\":\"tab_register\",\"payload\":{\"tabId\":1,\"presentationId\":\"\xff\xfe\"}}");
  bad->send_text(R"({"type":"tab_register","payload":{}} trailing)");
  bad->send_text(R"({"type":"tab_register","type":"tab_update","payload":{}})");
  bad->send_binary(R"({"type":"tab_register","payload":{"tabId":2,"presentationId":"p"}})");
  bad->send("no_such_type", stamped(Json{{"tabId", 3}}));
  bad->send_text("[\"tab_register\"," + base::json::write(stamped(Json{{"tabId", 4}, {"presentationId", "p"}})) + "]");
  one->send("session_register", stamped(Json{{"sessionId", "one-s"}}));
  two->send("session_register", Json{{"sessionId", "two-s"}});
  EXPECT_TRUE(one->expect("session_register_ack"));
  EXPECT_TRUE(two->expect("session_register_ack"));
  // The valid message after the bad ones is served: only the array-form tab is stored.
  ASSERT_TRUE(eventually([&] { return state_->tabs.lock_ignoring_poison()->contains("bad:4"); }));
  EXPECT_EQ(state_->tabs.lock_ignoring_poison()->size(), before + 1);
  EXPECT_FALSE(bad->closed());
}

TEST_F(BridgeSocketTest, ASecondSocketOfTheProfileReplacesTheFirst) {
  auto first = synced_extension("b");
  auto waiter = send_request("r1", extension_outbox("b"), "b", false);
  ASSERT_TRUE(first->expect("apply_op"));
  auto second = synced_extension("b");
  first->send("tab_register", stamped(Json{{"tabId", 1}, {"presentationId", "p"}}));
  EXPECT_TRUE(first->wait_closed());
  EXPECT_FALSE(state_->tabs.lock_ignoring_poison()->contains("b:1"));
  // Its end removes nothing of the profile and fails nothing.
  second->send("tab_register", stamped(Json{{"tabId", 2}, {"presentationId", "p"}}));
  ASSERT_TRUE(eventually([&] { return state_->tabs.lock_ignoring_poison()->contains("b:2"); }));
  EXPECT_TRUE(state_->browser_connections.lock_ignoring_poison()->contains("b"));
  EXPECT_FALSE(waiter->is_set());
  // The newer socket may still answer its predecessor's request.
  second->send("op_result", Json{{"requestId", "r1"}, {"ok", true}});
  ASSERT_TRUE(eventually([&] { return waiter->is_set(); }));
  EXPECT_TRUE(waiter->try_take()->ok);
}

TEST_F(BridgeSocketTest, ResultsReachOnlyTheirCallerAndADisconnectFailsTheRest) {
  auto peer = synced_extension("b");
  auto other = synced_extension("other");
  peer->send("session_register", stamped(Json{{"sessionId", "s"}}));
  ASSERT_TRUE(peer->expect("session_register_ack"));

  auto op = send_request("op", extension_outbox("b"), "b", false);
  auto exported = send_request("export", extension_outbox("b"), "b", false);
  auto foreign = send_request("foreign", extension_outbox("other"), "other", false);
  auto addin_request = send_request("addin", windows::OutboxSender(std::make_shared<windows::BridgeOutbox>()), "conn", true);
  auto pending = send_request("pending", extension_outbox("b"), "b", false);

  // A result for another profile's or an add-in's request is dropped, after marking readiness.
  peer->send("op_result", Json{{"requestId", "foreign"}, {"ok", true}, {"sessionId", "s"}});
  peer->send("op_result", Json{{"requestId", "addin"}, {"ok", true}});
  // An export that succeeded without details waits for its upload.
  peer->send("export_png_result", Json{{"requestId", "export"}, {"ok", true}});
  peer->send("op_result",
             Json{{"requestId", "op"}, {"ok", true}, {"details", {{"n", 1}}}, {"resize", {{"width", 640}, {"height", 480.5}}}});
  ASSERT_TRUE(eventually([&] { return op->is_set(); }));
  const auto result = op->try_take();
  EXPECT_EQ(result->details, (Json{{"n", 1}}));
  EXPECT_EQ(result->width, 640.0);
  EXPECT_EQ(result->height, 480.5);
  EXPECT_FALSE(foreign->is_set());
  EXPECT_FALSE(addin_request->is_set());
  EXPECT_FALSE(exported->is_set());
  EXPECT_TRUE(state_->browser_sessions.lock_ignoring_poison()->at("s").ready);

  peer->send("export_png_result", Json{{"requestId", "export"}, {"ok", true}, {"error", "too big"}});
  ASSERT_TRUE(eventually([&] { return exported->is_set(); }));
  EXPECT_EQ(*exported->try_take(), (windows::BridgeRpcResult{.ok = false, .error = "too big"}));

  // The socket ends: the request still routed to the profile fails at once.
  peer->drop();
  ASSERT_TRUE(eventually([&] { return pending->is_set(); }, 5s));
  EXPECT_EQ(*pending->try_take(), (windows::BridgeRpcResult{.ok = false, .error = "extension disconnected"}));
  EXPECT_FALSE(state_->browser_sessions.lock_ignoring_poison()->contains("s"));
  EXPECT_FALSE(foreign->is_set());
  other->send("op_result", Json{{"requestId", "foreign"}, {"ok", false}, {"error", "nope"}});
  ASSERT_TRUE(eventually([&] { return foreign->is_set(); }));
  EXPECT_EQ(foreign->try_take()->error, "nope");
}

TEST_F(BridgeSocketTest, PoisonedLocksOnTheExtensionSide) {
  // Token lock: every hello is refused.
  state_->bridge_token.poison();
  auto refused = extension();
  refused->send("hello", FakeBridgePeer::extension_hello(token_, "b"));
  EXPECT_FALSE(refused->next(1s));
  EXPECT_TRUE(refused->wait_closed());
  state_->bridge_token.clear_poison();

  // Connections lock: hello_ok still goes out, the next message ends the socket.
  auto peer = extension();
  state_->browser_connections.poison();
  peer->send("hello", FakeBridgePeer::extension_hello(token_, "b"));
  EXPECT_TRUE(peer->expect("hello_ok"));
  EXPECT_TRUE(peer->expect("reconcile_request"));
  peer->send("pong", nullptr);
  EXPECT_TRUE(peer->wait_closed());
  state_->browser_connections.clear_poison();

  // Tabs lock during a snapshot: no answer, the profile stays reconciling.
  auto syncing = extension();
  syncing->send("hello", FakeBridgePeer::extension_hello(token_, "c"));
  ASSERT_TRUE(syncing->expect("hello_ok"));
  const auto request = syncing->expect("reconcile_request");
  ASSERT_TRUE(request);
  state_->tabs.poison();
  syncing->send("reconcile_snapshot", snapshot((*request)["payload"]["nonce"]));
  EXPECT_FALSE(syncing->next(500ms));
  EXPECT_TRUE(state_->browser_connections.lock_ignoring_poison()->at("c").syncing);
}

}  // namespace
}  // namespace pelnor::bridge
