#pragma once
// Operations on the bridge state for the PowerPoint add-in: its connections, the chart
// sessions it hosts and the requests routed to it. One lock at a time; a poisoned lock makes
// the step that needs it do nothing.
#include <optional>
#include <string>
#include <string_view>

#include "bridge/payloads.h"
#include "windows/bridge_state.h"

namespace pelnor::bridge {

void pptx_connection_touch(windows::BridgeState& state, std::string_view connection_id);
void pptx_presentation_apply(windows::BridgeState& state, std::string_view connection_id,
                             const PptxPresentationPayload& payload);
// The session id, or none when refused (owned by another connection, an update of an unknown
// session, an older revision, or the sessions lock unavailable).
std::optional<std::string> pptx_session_upsert(windows::BridgeState& state, std::string_view connection_id,
                                               const SessionPayload& payload, bool register_new);
void pptx_session_remove(windows::BridgeState& state, std::string_view session_id);
void pptx_session_set_ready(windows::BridgeState& state, std::string_view session_id, bool ready);
// Completes the request only when it was routed to this very connection.
void pptx_rpc_deliver(windows::BridgeState& state, std::string_view connection_id, std::string_view request_id,
                      windows::BridgeRpcResult result);
void pptx_connection_fail_requests(windows::BridgeState& state, std::string_view connection_id);
void pptx_connection_remove(windows::BridgeState& state, std::string_view connection_id);

}  // namespace pelnor::bridge
