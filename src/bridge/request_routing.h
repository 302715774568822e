#pragma once
// Where a request for a bridge chart goes: the live chart sessions of the extension ("ce:") and
// of the add-in ("pptx:"), the connection that owns a session, the PowerPoint presentation a
// new chart goes to, handing a message to a connection's outbox, and storing a picture that a
// client uploaded for an export. The texts of the failures reach the assistant unchanged.
// One lock at a time; listing removes sessions silent for more than 90000 ms.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "windows/bridge_state.h"

namespace pelnor::bridge {

// {sessionId, chartRef, title, chartType?, presentationId?, slideId?, tabId?, isActive, ready,
// revision, lastSeenMs}: the optional keys are left out when absent.
base::json::Json chart_session_json(const windows::BrowserSession& session);
base::json::Json chart_session_json(const windows::PptxSession& session);

// The extension's sessions of live profiles (empty while no extension is connected), as
// records and in their listed form.
std::vector<windows::BrowserSession> bridge_chart_session_records(windows::BridgeState& state);
std::vector<base::json::Json> bridge_chart_sessions(windows::BridgeState& state);
// The add-in's sessions (empty while no add-in is connected); expired ones lose their route.
std::vector<base::json::Json> pptx_chart_sessions(windows::BridgeState& state);
bool pptx_addin_connected(windows::BridgeState& state);

struct BrowserSessionRoute {
  std::optional<std::int64_t> tab_id;
  std::string bridge_id;
  std::optional<std::string> presentation_id;
};
// "CE head not found: ce:<id>", or "Chrome extension bridge is reconciling; retry shortly".
base::Result<BrowserSessionRoute> browser_session_find(windows::BridgeState& state, std::string_view session_id);
// "PowerPoint head not found: pptx:<id>".
base::Status pptx_head_check(windows::BridgeState& state, std::string_view session_id);
// "PowerPoint add-in is not connected".
base::Status pptx_addin_required(windows::BridgeState& state);
// "failed to lock PowerPoint session routing", "PowerPoint head not found: pptx:<id>".
base::Result<std::string> pptx_session_connection(windows::BridgeState& state, std::string_view session_id);

// Queues the message for the profile's extension and routes the request to it, so that the
// end of that connection fails the request. Every failure forgets the request first:
// "Chrome extension WebSocket is not ready", "failed to send bridge message to extension".
base::Status browser_connection_send(windows::BridgeState& state, std::string_view bridge_id,
                                     base::json::Json message, std::string_view request_id);
// The same for an add-in connection (the routing entry is the caller's): "failed to lock
// PowerPoint connections", "The PowerPoint connection for this chart is no longer
// available", "failed to send bridge message to PowerPoint".
base::Status pptx_connection_send(windows::BridgeState& state, std::string_view connection_id,
                                  base::json::Json message, std::string_view request_id);

// The add-in connection a new chart goes to, chosen by an optional connection id and
// presentation id (exact comparisons); the failures list every connected presentation.
base::Result<std::string> pptx_target_resolve(windows::BridgeState& state,
                                              const std::optional<std::string>& connection_id,
                                              const std::optional<std::string>& presentation_id);

// Whether a caller still waits on the request.
bool bridge_rpc_pending(windows::BridgeState& state, std::string_view request_id);

// Stores an uploaded picture as "ce-export-<request id>.png" in `folder` (made when missing)
// and completes the request with its path and the declared sizes; the path. Failures: "failed
// to create mcp-exports dir: <error>", "failed to write png: <error>" (the request stays
// pending). The write is atomic: a failed one leaves no half picture.
base::Result<std::string> mcp_export_file_path(windows::BridgeState& state, const std::filesystem::path& folder,
                                               std::string_view request_id, std::string_view png,
                                               std::optional<std::uint32_t> width,
                                               std::optional<std::uint32_t> height);

}  // namespace pelnor::bridge
