#pragma once
// Operations on the bridge state for the browser extension's side and for requests waiting on
// a client. Each takes the locks it needs one after another, never two at once; a poisoned
// lock makes the step that needs it do nothing (see each operation for what it then gives).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/payloads.h"
#include "windows/bridge_state.h"

namespace pelnor::bridge {

using windows::BridgeRpcResult;
using windows::BridgeState;

inline constexpr const char* kProfileColors[] = {"#2563eb", "#d97706", "#059669", "#7c3aed", "#db2777", "#0891b2"};

// Milliseconds since 1970 on the state's clock; 0 before 1970.
std::uint64_t now_ms(const BridgeState& state);
// now - then, 0 when `then` lies in the future.
std::uint64_t age_ms(std::uint64_t now, std::uint64_t then);

std::string tab_key(std::string_view bridge_id, std::int64_t tab_id);
void tab_upsert(BridgeState& state, std::string_view bridge_id, const TabPayload& tab, bool register_new);
void tab_remove(BridgeState& state, std::string_view bridge_id, std::int64_t tab_id);

// The session's id, or none (an older revision, an update of an unknown session, or the
// sessions lock unavailable).
std::optional<std::string> browser_session_upsert(BridgeState& state, std::string_view bridge_id,
                                                  const SessionPayload& session, bool register_new);
void browser_session_remove(BridgeState& state, std::string_view session_id);
void browser_session_set_ready(BridgeState& state, std::string_view session_id, bool ready);

// The profile's letter and colour, made on first use; ("A", "#2563eb") without storing
// when the lock is unavailable.
windows::ProfileStyle profile_style_for(BridgeState& state, std::string_view bridge_id);
void profile_account_apply(BridgeState& state, std::string_view bridge_id, std::optional<std::string_view> name,
                           std::optional<std::string_view> email, std::optional<std::string_view> color);

bool browser_bridge_syncing(BridgeState& state, std::string_view bridge_id);
bool browser_message_accepted(BridgeState& state, std::string_view bridge_id, const base::json::Json& payload);
void bridge_flags_refresh(BridgeState& state);
// The extension socket (bridgeId, connectionId) has ended: removes the profile's connection,
// tabs and sessions and fails its requests, unless a newer socket has taken its place.
void browser_connection_drop(BridgeState& state, std::string_view bridge_id, std::string_view connection_id);

// Hands the result to the caller waiting under `request_id` (dropped when none waits).
void bridge_rpc_complete(BridgeState& state, std::string_view request_id, BridgeRpcResult result);
// Withdraws a request: its waiter is cancelled and its routes removed.
void bridge_rpc_forget(BridgeState& state, std::string_view request_id);

}  // namespace pelnor::bridge
