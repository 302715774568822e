#pragma once
// Requests the Hub sends to the browser extension or the PowerPoint add-in and waits on: the
// request is entered in the pending table under its id (a reused id cancels the older waiter),
// routed, queued on its connection, and answered by the client's result, by the end of the
// connection, or by its time limit, counted from the moment the message was queued. At each
// wake the answer is looked at before the deadline, so an answer that is there in time counts.
// No thread is blocked while waiting and no lock is held across the wait.
#include <cstdint>
#include <memory>
#include <string>

#include "base/async.h"
#include "base/json.h"
#include "base/result.h"
#include "windows/bridge_state.h"

namespace pelnor::bridge {

inline constexpr std::uint64_t kBridgeOpTimeoutMs = 45000;     // apply_op, close_chart, export_png
inline constexpr std::uint64_t kBridgeCreateTimeoutMs = 90000;  // create_chart, place_chart, open_chart

using BridgeReply = base::Result<windows::BridgeRpcResult>;

// A request message {type, payload: {requestId, ...}}; `payload` must be an object.
base::json::Json bridge_request_message(std::string_view type, std::string_view request_id, base::json::Json payload);

// To the extension of profile `bridge_id`. Failures: "failed to lock pending bridge rpc", the
// send's text, "bridge rpc cancelled", "bridge rpc timed out waiting for the extension".
base::Task<BridgeReply> browser_bridge_rpc(std::string request_id, base::json::Json message,
                                           std::shared_ptr<windows::BridgeState> state, std::string bridge_id,
                                           std::uint64_t timeout_ms);
// To an add-in connection. Failures: as above, "failed to lock PowerPoint RPC routing", and
// "bridge rpc timed out waiting for PowerPoint".
base::Task<BridgeReply> pptx_bridge_rpc(std::string request_id, std::string connection_id, base::json::Json message,
                                        std::shared_ptr<windows::BridgeState> state, std::uint64_t timeout_ms);
// Places an add-in chart session on its slide ("place_chart" with requestId and sessionId);
// waits up to 90000 ms. Checks first: "PowerPoint add-in is not connected", "PowerPoint head
// not found: pptx:<id>".
base::Task<BridgeReply> pptx_bridge_request(std::shared_ptr<windows::BridgeState> state, std::string session_id);

}  // namespace pelnor::bridge
