// The bridge: reading envelopes and their payloads (10,000 messages of the kinds clients send
// most), and a request's round trip to a fake add-in on loopback, from queuing the message to
// the waiting caller holding the result.
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "api/handed_socket.h"
#include "base/async.h"
#include "base/crypto.h"
#include "bridge/envelope.h"
#include "bridge/payloads.h"
#include "bridge/pptx_connection.h"
#include "testing/fake_bridge_peer.h"
#include "testing/loopback_acceptor.h"
#include "windows/bridge_state.h"

namespace bridge_bench {
namespace {

using base::json::Json;
using namespace pelnor;

// Builds the 10,000 texts that BM_EnvelopesRead parses. The list is made once, before timing
// starts, so building strings is not part of the measured cost.
std::vector<std::string> sample_messages() {
  const std::vector<std::string> kinds = {
      R"({"type":"tab_update","payload":{"tabId":17,"presentationId":"1AbCdEfGhIjKlMnOpQrStUvWxYz","slideId":"g2","title":"Quarterly review - Google Slides","url":"https://docs.example/presentation/d/1AbC/edit","isActive":true,"hubEpoch":"5f1f7a4e-55b1-4f7c-9f8e-0a4d3c2b1a00"}})",
      R"({"type":"session_update","payload":{"sessionId":"8c3d","title":"Revenue","chartType":"bar","presentationId":"1AbC","slideId":"g2","tabId":17,"isActive":true,"ready":true,"revision":42,"hubEpoch":"5f1f"}})",
      R"({"type":"op_result","payload":{"requestId":"0b8e2f1c-4a5d-4e6f-8a9b-0c1d2e3f4a5b","ok":true,"details":{"series":[1,2,3],"applied":"setTitle"},"resize":{"width":640,"height":480},"sessionId":"8c3d"}})",
      R"(["pong"])",
  };
  std::vector<std::string> out;
  // The remainder walks the kinds in turn, so with four kinds message 5 is a session_update (5 % 4
  // = 1) and each kind appears 2,500 times.
  for (int i = 0; i < 10000; ++i) out.push_back(kinds[static_cast<size_t>(i) % kinds.size()]);
  return out;
}

// Each text is read first for its envelope, then a second time by the payload reader that matches
// the type. The pong matches no branch, so only its envelope is read.
void BM_EnvelopesRead(benchmark::State& st) {
  const auto messages = sample_messages();
  for (auto _ : st) {
    for (const auto& text : messages) {
      // The result is dereferenced without a check, so any sample added to the list must be a
      // readable envelope.
      auto envelope = bridge::envelope_from_text(text);
      if (envelope->type == "tab_update") {
        benchmark::DoNotOptimize(bridge::payload_from_frame<bridge::TabPayload>(text));
      } else if (envelope->type == "session_update") {
        benchmark::DoNotOptimize(bridge::payload_from_frame<bridge::SessionPayload>(text));
      } else if (envelope->type == "op_result") {
        benchmark::DoNotOptimize(bridge::payload_from_frame<bridge::OpResultPayload>(text));
      }
      benchmark::DoNotOptimize(envelope);
    }
  }
  // Counts messages rather than passes: 3 iterations report 30,000 items.
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(messages.size()));
}
BENCHMARK(BM_EnvelopesRead)->Unit(benchmark::kMillisecond);

// Three parties take part: this thread queues requests and waits, the runtime serves the socket,
// and a responder thread plays the add-in. They meet in the shared state, where the waiter for
// each request is stored under its id.
void BM_AddinRoundTrip(benchmark::State& st) {
  base::Runtime runtime({.worker_threads = 2});
  // Shared ownership, because the acceptor's handler captures the state as well and must keep it
  // alive while it may still be called.
  std::shared_ptr<windows::BridgeState> state(new windows::BridgeState(windows::bridge_state_new()));
  // The token goes into the state before the peer connects, since the peer's hello carries the
  // same value.
  const std::string token = base::uuid_v4();
  **state->bridge_token.lock() = token;
  pelnor::testing::LoopbackAcceptor acceptor(
      runtime, {{"/mcp/pptx/ws", [state](auto socket, auto request, std::string leftover) {
                   bridge::pptx_bridge_serve(state, api::hand_over(std::move(socket)), api::hand_over(std::move(request)),
                                             std::move(leftover));
                 }}});
  auto peer = pelnor::testing::FakeBridgePeer::connect(acceptor.port(), {.path = "/mcp/pptx/ws", .origin = std::nullopt});
  peer->send("hello", pelnor::testing::FakeBridgePeer::addin_hello(token, "bench"));
  // The connection map is read only after this reply; the lookup below takes the first entry
  // without testing for an empty map.
  if (!peer->expect("hello_ok")) {
    st.SkipWithError("no hello_ok");
    return;
  }
  std::string connection;
  windows::OutboxSender outbox;
  {
    // The id and outbox are copied out in a small scope, so the map's lock is released before the
    // timed loop. This peer is the only one connected, so the first entry is its own.
    auto map = state->pptx_connections.lock_ignoring_poison();
    connection = map->begin()->first;
    outbox = map->begin()->second.outbox;
  }
  // The add-in answers every request at once.
  std::atomic<bool> stop{false};
  // Captures peer and stop by reference, so it has to be joined before either goes out of scope.
  std::thread responder([&] {
    while (!stop.load()) {
      // The 50 ms limit lets the loop look at stop again even when no message arrives.
      auto message = peer->next(std::chrono::milliseconds(50));
      if (!message || message->value("type", "") != "apply_op") continue;
      peer->send("op_result", Json{{"requestId", (*message)["payload"]["requestId"]}, {"ok", true}});
    }
  });
  int n = 0;
  for (auto _ : st) {
    const std::string id = "r" + std::to_string(n++);
    // The waiter and the connection id are registered before the message is queued. The responder
    // answers at once, and a result arriving before its waiter was stored would have nobody to go
    // to.
    auto waiter = std::make_shared<base::ReplySlot<windows::BridgeRpcResult>>();
    (**state->rpc_waiters.lock())[id] = waiter;
    (**state->rpc_addins.lock())[id] = connection;
    outbox->send(Json{{"type", "apply_op"}, {"payload", {{"requestId", id}, {"sessionId", "s"}}}});
    // A lost answer ends the run after 5 seconds instead of hanging it.
    auto result = waiter->wait_for(base::real_clock(), std::chrono::seconds(5));
    if (!result || !result->ok) {
      st.SkipWithError("no result");
      break;
    }
  }
  // The flag must be set before the join, or the responder would never leave its loop. The runtime
  // is stopped last, once nothing uses the peer any more.
  stop = true;
  responder.join();
  runtime.stop();
}
// Wall-clock time is used because most of the trip happens on other threads while this one sleeps
// in wait_for, which its CPU time would not show.
BENCHMARK(BM_AddinRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace bridge_bench
