/*
 * Sends a request to the browser extension or to PowerPoint and suspends the calling task until an
 * answer, a cancellation or the deadline. A reply slot is entered under the request id before the
 * message goes out, so an answer that arrives before the wait begins still finds its place. For
 * PowerPoint the connection is also recorded as the request's route between those two steps.
 * bridge_rpc_complete takes the slot out of the shared state and fills it, while failures come
 * back as error texts.
 */
#include "bridge/bridge_rpc.h"

#include <limits>

#include "base/crypto.h"
#include "bridge/bridge_ops.h"
#include "bridge/request_routing.h"

namespace pelnor::bridge {

using base::json::Json;

namespace {

// Enters the waiter; a waiter already under the id is cancelled.
base::Result<windows::RpcWaiter> pending_enter(windows::BridgeState& state, const std::string& request_id) {
  auto slot = std::make_shared<base::ReplySlot<windows::BridgeRpcResult>>();
  windows::RpcWaiter older;
  {
    auto waiters = state.rpc_waiters.lock();
    if (!waiters) return std::unexpected(std::string("failed to lock pending bridge rpc"));
    auto& entry = (**waiters)[request_id];
    // For a new id the entry was just created empty, so `older` stays null.
    older = std::exchange(entry, slot);
  }
  // Done after the lock is released, since cancelling can wake the older caller, whose wait then
  // ends with an error.
  if (older) older->cancel();
  return slot;
}

// Waits until the slot is answered or cancelled, or the deadline passes; answers win over the
// deadline. A deadline past the clock's range never expires.
base::Task<BridgeReply> wait_reply(windows::BridgeState& state, const std::string& request_id,
                                   windows::RpcWaiter slot, std::uint64_t timeout_ms, const char* timeout_text) {
  base::Clock& clock = *state.clock;
  const base::SteadyTime start = clock.now();
  std::optional<base::SteadyTime> deadline;
  using Ms = std::chrono::milliseconds;
  // The comparison is made before the addition because start + timeout could overflow. A timeout
  // of the largest 64-bit value exceeds any room, so no deadline is set. Raising a negative room
  // to 0 keeps the cast from making it huge.
  const auto room = std::chrono::duration_cast<Ms>(base::SteadyTime::max() - start).count();
  if (timeout_ms <= static_cast<std::uint64_t>(std::max<std::int64_t>(room, 0))) {
    deadline = start + std::chrono::duration_cast<base::Duration>(Ms(static_cast<std::int64_t>(timeout_ms)));
  }
  auto ready = std::make_shared<base::AsyncEvent>();
  // The callback shares ownership of the event, so it may still fire after this task has ended.
  slot->on_ready([ready] { ready->set(); });
  while (true) {
    // The slot is looked at before the first wait, so an answer that came in during sending is
    // returned at once.
    auto taken = slot->take();
    if (taken) co_return std::move(*taken);
    // Cancelled, or answered and taken by a look that no longer waits.
    if (taken.error() != base::NoAnswer::pending) co_return std::unexpected(std::string("bridge rpc cancelled"));
    if (deadline && clock.now() >= *deadline) {
      // Withdrawing the request makes a later answer find no waiter, so it is dropped.
      bridge_rpc_forget(state, request_id);
      co_return std::unexpected(std::string(timeout_text));
    }
    if (deadline) {
      // The remaining time is worked out anew each round; a wake-up decides nothing itself but
      // leads back to take().
      co_await ready->wait_for(clock, *deadline - clock.now());
    } else {
      co_await ready->wait();
    }
  }
}

}  // namespace

// The payload must be an object or null, as setting a key on another JSON type throws. The id goes
// inside it: type "place_chart" and id "r1" give
// {"type":"place_chart","payload":{"requestId":"r1"}}.
Json bridge_request_message(std::string_view type, std::string_view request_id, Json payload) {
  payload["requestId"] = std::string(request_id);
  return Json{{"type", std::string(type)}, {"payload", std::move(payload)}};
}

base::Task<BridgeReply> browser_bridge_rpc(std::string request_id, Json message,
                                           std::shared_ptr<windows::BridgeState> state, std::string bridge_id,
                                           std::uint64_t timeout_ms) {
  auto slot = pending_enter(*state, request_id);
  if (!slot) co_return std::unexpected(std::move(slot).error());
  if (auto sent = browser_connection_send(*state, bridge_id, std::move(message), request_id); !sent) {
    co_return std::unexpected(std::move(sent).error());
  }
  // wait_reply holds references to the state and the id; awaiting it here keeps both alive in this
  // task's frame.
  co_return co_await wait_reply(*state, request_id, std::move(*slot), timeout_ms,
                                "bridge rpc timed out waiting for the extension");
}

base::Task<BridgeReply> pptx_bridge_rpc(std::string request_id, std::string connection_id, Json message,
                                        std::shared_ptr<windows::BridgeState> state, std::uint64_t timeout_ms) {
  auto slot = pending_enter(*state, request_id);
  if (!slot) co_return std::unexpected(std::move(slot).error());
  // The flag carries the outcome out of the if, because bridge_rpc_forget locks rpc_addins itself
  // and must run after this lock is released.
  bool routed = false;
  if (auto routes = state->rpc_addins.lock()) {
    (**routes)[request_id] = connection_id;
    routed = true;
  }
  if (!routed) {
    bridge_rpc_forget(*state, request_id);
    co_return std::unexpected(std::string("failed to lock PowerPoint RPC routing"));
  }
  if (auto sent = pptx_connection_send(*state, connection_id, std::move(message), request_id); !sent) {
    co_return std::unexpected(std::move(sent).error());
  }
  co_return co_await wait_reply(*state, request_id, std::move(*slot), timeout_ms,
                                "bridge rpc timed out waiting for PowerPoint");
}

// The checks run in turn before a waiter or route exists, so a failed one leaves nothing to
// withdraw.
base::Task<BridgeReply> pptx_bridge_request(std::shared_ptr<windows::BridgeState> state, std::string session_id) {
  if (auto required = pptx_addin_required(*state); !required) co_return std::unexpected(std::move(required).error());
  if (auto head = pptx_head_check(*state, session_id); !head) co_return std::unexpected(std::move(head).error());
  auto connection = pptx_session_connection(*state, session_id);
  if (!connection) co_return std::unexpected(std::move(connection).error());
  const std::string request_id = base::uuid_v4();
  Json message = bridge_request_message("place_chart", request_id, Json{{"sessionId", session_id}});
  co_return co_await pptx_bridge_rpc(request_id, std::move(*connection), std::move(message), std::move(state),
                                     kBridgeCreateTimeoutMs);
}

}  // namespace pelnor::bridge
