// Records are built with designated initializers that leave their optional fields out.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>

#include "bridge_socket_fixture.h"

namespace pelnor::bridge {
namespace {

using namespace std::chrono_literals;
using pelnor::testing::eventually;

constexpr const char* kLocalOrigin = "https://localhost:3000";
constexpr const char* kLocalAddin = "aa03bd6d-b1cb-4260-b2d3-7946c154ff9f";

struct HelloCase {
  const char* name;
  std::optional<std::string> header_origin;
  Json extra;  // merged into the hello
  std::optional<std::string> error;  // none: accepted
  std::optional<std::string> expected_channel;
  std::string stored_origin = {};
  std::string stored_channel = "unknown";
};

TEST_F(BridgeSocketTest, AddinHelloChecks) {
  const std::vector<HelloCase> cases = {
      {"no client kind", std::nullopt, Json{{"clientKind", nullptr}}, "PowerPoint coordinator clientKind is required"},
      {"client kind case", std::nullopt, Json{{"clientKind", "PPTX-coordinator"}},
       "PowerPoint coordinator clientKind is required"},
      {"old protocol", std::nullopt, Json{{"protocolVersion", 3}}, "Halvestrom pptx bridge protocol v4 is required"},
      {"origin differs", kLocalOrigin, Json{{"origin", "https://elsewhere"}},
       "PowerPoint add-in origin did not match the connection"},
      {"channel without id", kLocalOrigin, Json{{"channel", "local"}}, "PowerPoint add-in identity did not match its origin",
       "local"},
      {"id without channel", kLocalOrigin, Json{{"addinId", kLocalAddin}},
       "PowerPoint add-in identity did not match its origin", "local"},
      {"channel case", kLocalOrigin, Json{{"channel", "Local"}, {"addinId", kLocalAddin}},
       "PowerPoint add-in identity did not match its origin", "local"},
      {"no header, anything goes", std::nullopt,
       Json{{"origin", "https://x"}, {"channel", "local"}, {"addinId", "other"}}, std::nullopt, std::nullopt,
       "https://x", "local"},
      {"origin in other case", kLocalOrigin, Json{{"origin", "HTTPS://LOCALHOST:3000"}}, std::nullopt, std::nullopt,
       kLocalOrigin},
      {"matching identity", kLocalOrigin, Json{{"channel", "local"}, {"addinId", kLocalAddin}}, std::nullopt,
       std::nullopt, kLocalOrigin, "local"},
      {"unknown origin", "https://unknown.example", Json{{"channel", "x"}, {"addinId", "y"}}, std::nullopt,
       std::nullopt, "https://unknown.example", "x"},
      {"nothing known", std::nullopt, Json::object(), std::nullopt, std::nullopt, "unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto peer = addin(c.header_origin);
    Json hello = FakeBridgePeer::addin_hello(token_, "b");
    for (const auto& [k, v] : c.extra.items()) {
      if (v.is_null()) {
        hello.erase(k);
      } else {
        hello[k] = v;
      }
    }
    peer->send("hello", hello);
    const auto answer = peer->next();
    ASSERT_TRUE(answer);
    if (c.error) {
      Json payload{{"error", *c.error}};
      if (c.expected_channel) payload["expectedChannel"] = *c.expected_channel;
      EXPECT_EQ(*answer, (Json{{"type", "protocol_error"}, {"payload", payload}}));
      EXPECT_TRUE(peer->wait_closed());
      EXPECT_TRUE(peer->close_frame_seen());
      continue;
    }
    EXPECT_EQ((*answer)["type"], "hello_ok");
    const auto id = (*answer)["payload"]["connectionId"].get<std::string>();
    const auto record = state_->pptx_connections.lock_ignoring_poison()->at(id);
    EXPECT_EQ(record.origin, c.stored_origin);
    EXPECT_EQ(record.channel, c.stored_channel);
    peer.reset();
    ASSERT_TRUE(eventually([&] { return !state_->pptx_connections.lock_ignoring_poison()->contains(id); }));
  }
}

TEST_F(BridgeSocketTest, AddinHelloWithoutPayloadOrRightTokenClosesSilently) {
  for (const Json& payload : {Json(nullptr), FakeBridgePeer::addin_hello("wrong", "b"), Json::array({"v", "t"})}) {
    SCOPED_TRACE(payload.dump());
    auto peer = addin(kLocalOrigin);
    peer->send("hello", payload);
    EXPECT_FALSE(peer->next(1s));
    EXPECT_TRUE(peer->wait_closed());
    EXPECT_TRUE(peer->close_frame_seen());
  }
  EXPECT_TRUE(state_->pptx_connections.lock_ignoring_poison()->empty());
}

TEST_F(BridgeSocketTest, AddinPingsOnTheHeartbeatFromSocketStart) {
  auto peer = addin();
  ASSERT_TRUE(clock_.wait_for_waiters(1));  // the heartbeat waits for its second tick
  peer->pump(200ms);
  EXPECT_TRUE(peer->pings().empty());  // none before hello
  peer->send("pong", nullptr);  // changes nothing before hello
  clock_.advance(4s);  // (within the time a socket has to say hello)
  Json hello = FakeBridgePeer::addin_hello(token_, "b");
  peer->send("hello", hello);
  ASSERT_TRUE(peer->expect("hello_ok"));
  ASSERT_TRUE(eventually([&] {
    peer->pump(10ms);
    return peer->pings().size() == 1;
  }));
  EXPECT_EQ(peer->pings()[0], "");
  const std::string id = only_addin_connection();
  // The next tick falls due 25 s after the socket started, not after the hello.
  clock_.advance(20s);
  peer->pump(200ms);
  EXPECT_EQ(peer->pings().size(), 1u);
  clock_.advance(1s);
  ASSERT_TRUE(eventually([&] {
    peer->pump(10ms);
    return peer->pings().size() == 2;
  }));
  // A Pong frame refreshes the connection and its sessions.
  peer->send("session_register", Json{{"sessionId", "s"}});
  ASSERT_TRUE(peer->expect("session_register_ack"));
  clock_.advance(5s);
  peer->pong("");
  ASSERT_TRUE(eventually([&] {
    return state_->pptx_connections.lock_ignoring_poison()->at(id).last_seen_ms == 1'700'000'030'000u;
  }));
  EXPECT_EQ(state_->pptx_sessions.lock_ignoring_poison()->at("s").last_seen_ms, 1'700'000'030'000u);
}

TEST_F(BridgeSocketTest, AddinSessionsPresentationsAndResults) {
  auto peer = registered_addin("b");
  const std::string id = only_addin_connection();
  peer->send("tab_register", Json{{"tabId", 1}, {"presentationId", "p"}});
  peer->send("presentation_register", Json{{"presentationId", "deck"}, {"title", "Q3"}});
  peer->send("session_register", Json::object());
  const auto ack = peer->expect("session_register_ack");
  ASSERT_TRUE(ack);
  const std::string session = (*ack)["payload"]["sessionId"];
  EXPECT_EQ(session.size(), 36u);
  EXPECT_EQ((*ack)["payload"]["chartRef"], "pptx:" + session);
  EXPECT_TRUE(state_->tabs.lock_ignoring_poison()->empty());
  EXPECT_EQ(state_->pptx_connections.lock_ignoring_poison()->at(id).presentation_title, "Q3");

  auto outbox = state_->pptx_connections.lock_ignoring_poison()->at(id).outbox;
  auto placed = send_request("place", outbox, id, true);
  auto exported = send_request("export", outbox, id, true);
  auto elsewhere = send_request("elsewhere", outbox, "another-connection", true);
  ASSERT_TRUE(peer->expect("apply_op"));
  peer->send("insert_chart_result", Json{{"requestId", "place"}, {"ok", false}, {"error", "no room"}, {"sessionId", session}});
  peer->send("export_png_result", Json{{"requestId", "export"}, {"ok", false}});
  peer->send("op_result", Json{{"requestId", "elsewhere"}, {"ok", true}});
  ASSERT_TRUE(eventually([&] { return placed->is_set() && exported->is_set(); }));
  EXPECT_EQ(*placed->try_take(), (windows::BridgeRpcResult{.ok = false, .error = "no room", .session_id = session}));
  EXPECT_EQ(*exported->try_take(), (windows::BridgeRpcResult{.ok = false, .error = "export failed"}));
  EXPECT_FALSE(elsewhere->is_set());
  EXPECT_FALSE(state_->pptx_sessions.lock_ignoring_poison()->at(session).ready);

  // Another add-in may not unregister the session.
  auto other = registered_addin("c");
  other->send("session_unregister", Json{{"sessionId", session}});
  other->send("session_register", Json{{"sessionId", "mine"}});
  ASSERT_TRUE(other->expect("session_register_ack"));
  EXPECT_TRUE(state_->pptx_sessions.lock_ignoring_poison()->contains(session));
  peer->send("session_unregister", Json{{"sessionId", session}});
  ASSERT_TRUE(eventually([&] { return !state_->pptx_sessions.lock_ignoring_poison()->contains(session); }));
}

TEST_F(BridgeSocketTest, AddinReplacedByRuntimeKeyClosesAtItsNextFrame) {
  auto first = registered_addin("b", Json{{"runtimeId", "   "}});
  const std::string first_id = only_addin_connection();
  first->send("session_register", Json{{"sessionId", "s"}});
  ASSERT_TRUE(first->expect("session_register_ack"));
  auto outbox = state_->pptx_connections.lock_ignoring_poison()->at(first_id).outbox;
  // The runtime key of blank runtimeId is the bridgeId.
  auto second = registered_addin("b", Json{{"runtimeId", "b"}});
  EXPECT_FALSE(state_->pptx_connections.lock_ignoring_poison()->contains(first_id));
  EXPECT_FALSE(state_->pptx_sessions.lock_ignoring_poison()->contains("s"));
  auto waiter = send_request("r", outbox, first_id, true);
  ASSERT_TRUE(first->expect("apply_op"));
  first->send("op_result", Json{{"requestId", "r"}, {"ok", true}});
  EXPECT_TRUE(first->wait_closed());
  ASSERT_TRUE(eventually([&] { return waiter->is_set(); }));
  EXPECT_EQ(waiter->try_take()->error, "PowerPoint disconnected while the operation was running");
  EXPECT_EQ(state_->pptx_connections.lock_ignoring_poison()->size(), 1u);

  // A repeated hello with another runtime key keeps the sessions; with the same key drops them.
  second->send("session_register", Json{{"sessionId", "t"}});
  ASSERT_TRUE(second->expect("session_register_ack"));
  Json hello = FakeBridgePeer::addin_hello(token_, "b");
  hello["runtimeId"] = "other";
  second->send("hello", hello);
  ASSERT_TRUE(second->expect("hello_ok"));
  EXPECT_TRUE(state_->pptx_sessions.lock_ignoring_poison()->contains("t"));
  second->send("hello", hello);
  ASSERT_TRUE(second->expect("hello_ok"));
  EXPECT_FALSE(state_->pptx_sessions.lock_ignoring_poison()->contains("t"));
}

TEST_F(BridgeSocketTest, AddinPoisonedLocksAndAbruptClose) {
  auto peer = addin();
  state_->pptx_connections.poison();
  peer->send("hello", FakeBridgePeer::addin_hello(token_, "b"));
  EXPECT_TRUE(peer->expect("hello_ok"));
  peer->send("pong", nullptr);
  EXPECT_TRUE(peer->wait_closed());
  state_->pptx_connections.clear_poison();

  auto live = registered_addin("c");
  const std::string id = only_addin_connection();
  auto outbox = state_->pptx_connections.lock_ignoring_poison()->at(id).outbox;
  auto one = send_request("one", outbox, id, true);
  auto two = send_request("two", outbox, id, true);
  state_->session_addins.poison();
  live->send("session_unregister", Json{{"sessionId", "x"}});  // nothing happens
  live->drop();
  ASSERT_TRUE(eventually([&] { return one->is_set() && two->is_set(); }));
  EXPECT_EQ(one->try_take()->error, "PowerPoint disconnected while the operation was running");
  EXPECT_EQ(two->try_take()->error, "PowerPoint disconnected while the operation was running");
  ASSERT_TRUE(eventually([&] { return state_->pptx_connections.lock_ignoring_poison()->empty(); }));
}

}  // namespace
}  // namespace pelnor::bridge
