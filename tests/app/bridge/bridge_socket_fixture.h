/*
 * Gives socket tests a bridge whose two WebSocket paths lead to the serving code for the browser
 * extension and for PowerPoint. The token is put into the shared state before the acceptor exists,
 * so the first hello can already be checked against it. The helpers then open a peer, say hello
 * and, for an extension, go through the reconcile exchange until it is acknowledged. A waiting
 * request can also be planted straight into the state's tables, which lets a test watch its waiter
 * while the peer answers or leaves.
 */
#pragma once
// Bridge connections served on loopback through testing/'s acceptor, on a fake clock, with
// clients played by testing/'s fake peer.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/async.h"
#include "base/crypto.h"
#include "api/handed_socket.h"
#include "base/test/fake_clock.h"
#include "bridge/browser_connection.h"
#include "bridge/pptx_connection.h"
#include "testing/eventually.h"
#include "testing/fake_bridge_peer.h"
#include "testing/loopback_acceptor.h"
#include "windows/bridge_state.h"

namespace pelnor::bridge {

using base::json::Json;
using pelnor::testing::FakeBridgePeer;

class BridgeSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    **state_->bridge_token.lock() = token_;
    // Both handlers hold their own shared pointer to the state, so a connection that is still
    // being served keeps the state alive.
    acceptor_ = std::make_unique<pelnor::testing::LoopbackAcceptor>(
        runtime_, std::map<std::string, pelnor::testing::LoopbackAcceptor::Handler>{
                      {"/mcp/browser/ws",
                       [state = state_](auto socket, auto request, std::string leftover) {
                         browser_bridge_serve(state, api::hand_over(std::move(socket)), api::hand_over(std::move(request)),
                                              std::move(leftover));
                       }},
                      {"/mcp/pptx/ws", [state = state_](auto socket, auto request, std::string leftover) {
                         pptx_bridge_serve(state, api::hand_over(std::move(socket)), api::hand_over(std::move(request)),
                                           std::move(leftover));
                       }}});
  }
  void TearDown() override {
    // The acceptor was built on the runtime, so it goes first, while the runtime can still run its
    // work.
    acceptor_.reset();
    runtime_.stop();
  }

  std::unique_ptr<FakeBridgePeer> extension() {
    auto peer = FakeBridgePeer::connect(acceptor_->port(), {.path = "/mcp/browser/ws", .origin = std::nullopt});
    EXPECT_TRUE(peer);
    return peer;
  }
  std::unique_ptr<FakeBridgePeer> addin(std::optional<std::string> origin = std::nullopt) {
    auto peer = FakeBridgePeer::connect(acceptor_->port(), {.path = "/mcp/pptx/ws", .origin = std::move(origin)});
    EXPECT_TRUE(peer);
    return peer;
  }

  // An extension of `bridge_id` that said hello and had its (empty) snapshot applied.
  std::unique_ptr<FakeBridgePeer> synced_extension(const std::string& bridge_id) {
    auto peer = extension();
    peer->send("hello", FakeBridgePeer::extension_hello(token_, bridge_id));
    EXPECT_TRUE(peer->expect("hello_ok"));
    const auto request = peer->expect("reconcile_request");
    EXPECT_TRUE(request);
    // Without the request there is no nonce to send back, so the exchange can't go on. The failed
    // expectation has already been recorded.
    if (!request) return peer;
    // The snapshot must return the nonce of this very request, which ties it to the exchange now
    // under way.
    peer->send("reconcile_snapshot", snapshot((*request)["payload"]["nonce"]));
    // Waiting for the acknowledgement keeps a test from going on while the bridge is still working
    // on the snapshot.
    EXPECT_TRUE(peer->expect("reconcile_ack"));
    return peer;
  }
  // The snapshot names no tabs or sessions. Passing false for complete gives one that says it is
  // partial.
  Json snapshot(const Json& nonce, bool complete = true) {
    return Json{{"hubEpoch", state_->hub_epoch}, {"nonce", nonce}, {"complete", complete}};
  }
  // A payload stamped with the Hub's epoch.
  Json stamped(Json payload) {
    payload["hubEpoch"] = state_->hub_epoch;
    return payload;
  }

  std::unique_ptr<FakeBridgePeer> registered_addin(const std::string& bridge_id, Json extra = Json::object(),
                                                   std::optional<std::string> origin = std::nullopt) {
    auto peer = addin(std::move(origin));
    Json hello = FakeBridgePeer::addin_hello(token_, bridge_id);
    // The extra fields are merged after the usual ones, so a test can add a key or replace one of
    // the same name.
    hello.update(extra);
    peer->send("hello", hello);
    EXPECT_TRUE(peer->expect("hello_ok"));
    return peer;
  }

  // A request waiting on a client: its waiter and route, and the message queued on `outbox`.
  windows::RpcWaiter send_request(const std::string& request_id, const windows::OutboxSender& outbox,
                                  const std::string& route, bool addin) {
    // Waiter and route are entered before the message is queued. A peer may answer at once, and
    // its answer has to find both. For an extension the route is the bridge id.
    auto waiter = std::make_shared<base::ReplySlot<windows::BridgeRpcResult>>();
    (**state_->rpc_waiters.lock())[request_id] = waiter;
    (**(addin ? state_->rpc_addins : state_->rpc_bridges).lock())[request_id] = route;
    outbox->send(Json{{"type", "apply_op"}, {"payload", Json{{"requestId", request_id}, {"sessionId", "s"}}}});
    return waiter;
  }
  windows::OutboxSender extension_outbox(const std::string& bridge_id) {
    // The bridge must be connected, because at() throws for an unknown key. The sender is copied
    // out while the table is still locked.
    return state_->browser_connections.lock_ignoring_poison()->at(bridge_id).outbox;
  }
  std::string only_addin_connection() {
    auto map = state_->pptx_connections.lock_ignoring_poison();
    // Meant for tests with a single add-in: with several it gives the first in the map's order,
    // and with none an empty string.
    return map->empty() ? std::string() : map->begin()->first;
  }

  // The order of these members matters. The runtime and the state are built on the clock and the
  // acceptor on the runtime, and since members are destroyed in reverse, the clock outlives its
  // users.
  base::FakeClock clock_;
  base::Runtime runtime_{{.worker_threads = 2, .blocking_threads = 1, .clock = &clock_}};
  std::shared_ptr<windows::BridgeState> state_{new windows::BridgeState(windows::bridge_state_new(clock_))};
  std::string token_ = base::uuid_v4();
  std::unique_ptr<pelnor::testing::LoopbackAcceptor> acceptor_;
};

}  // namespace pelnor::bridge
