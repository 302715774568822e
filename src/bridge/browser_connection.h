#pragma once
// The task that serves one WebSocket of the browser extension (one per Chrome profile, keyed
// by its bridgeId): the hello, the profile's tabs, chart sessions and account, the reconcile
// handshake after every hello, and the results of the Hub's requests.
#include <memory>
#include <string>
#include <string_view>

#include "base/async.h"
#include "bridge/bridge_socket.h"
#include "bridge/payloads.h"
#include "windows/bridge_state.h"

namespace pelnor::bridge {

class HelloWait;

// Serves one extension connection until it ends; `hello_wait` is its place among the
// connections that have not said hello yet.
base::Task<void> browser_bridge_socket(std::shared_ptr<windows::BridgeState> state,
                                       std::shared_ptr<BridgeSocket> socket, std::shared_ptr<HelloWait> hello_wait);

// Completes the handshake of an upgrade request to the extension's route and starts the task;
// when HelloWait::kMaxWaiting connections of the route wait for their hello already, the one
// that has waited longest is closed.
void browser_bridge_serve(std::shared_ptr<windows::BridgeState> state, api::HandedSocket socket,
                          UpgradeRequest request, std::string leftover);

// Applies a snapshot of the extension's state for (bridgeId, connectionId).
enum class SnapshotOutcome { applied, rejected, stopped };
SnapshotOutcome browser_snapshot_apply(windows::BridgeState& state, std::string_view bridge_id,
                                       std::string_view connection_id, const ReconcileSnapshotPayload& snapshot);

// Hands a result to its waiting caller when the request was sent to this profile.
void browser_rpc_deliver(windows::BridgeState& state, std::string_view bridge_id, std::string_view request_id,
                         windows::BridgeRpcResult result);

}  // namespace pelnor::bridge
