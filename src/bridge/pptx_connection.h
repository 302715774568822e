#pragma once
// The task that serves one WebSocket of the PowerPoint add-in: the hello with its client kind,
// origin and identity checks, registration (replacing older connections of the same runtime),
// a Ping every 25 s once registered, the presentation and chart sessions it reports, and the
// results of the Hub's requests.
#include <memory>
#include <optional>
#include <string>

#include "base/async.h"
#include "bridge/bridge_socket.h"
#include "windows/bridge_state.h"

namespace pelnor::bridge {

inline constexpr const char* kPptxClientKind = "pptx-coordinator";

class HelloWait;

// `origin`: the Origin header of the upgrade request (upgrade_request_origin); `hello_wait`:
// the connection's place among those that have not said hello yet.
base::Task<void> pptx_bridge_socket(std::shared_ptr<windows::BridgeState> state, std::shared_ptr<BridgeSocket> socket,
                                    std::optional<std::string> origin, std::shared_ptr<HelloWait> hello_wait);

// Completes the handshake of an upgrade request to the add-in's route and starts the task, with
// the hello places of its own route (see browser_bridge_serve).
void pptx_bridge_serve(std::shared_ptr<windows::BridgeState> state, api::HandedSocket socket,
                       UpgradeRequest request, std::string leftover);

}  // namespace pelnor::bridge
