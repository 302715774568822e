#pragma once
// The constants and the messages the Hub writes on both bridge connections, and the building
// of a waiting caller's result out of a client's result message.
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "bridge/payloads.h"
#include "windows/bridge_state.h"

namespace pelnor::bridge {

inline constexpr std::uint32_t kProtocolVersion = 4;
inline constexpr const char* kServerVersion = "0.1.0";
inline constexpr int kHeartbeatIntervalMs = 25000;
inline constexpr const char* kBrowserProtocolError = "Halvestrom browser bridge protocol v4 is required";
inline constexpr const char* kPptxProtocolError = "Halvestrom pptx bridge protocol v4 is required";
inline constexpr const char* kReconcilingError = "Chrome extension bridge is reconciling; retry shortly";
inline constexpr const char* kSnapshotRejected = "stale or incomplete reconciliation snapshot";
inline constexpr const char* kExtensionDisconnected = "extension disconnected";
inline constexpr const char* kPptxDisconnected = "PowerPoint disconnected while the operation was running";

base::json::Json hello_ok_message(std::string_view hub_epoch, std::string_view connection_id);
base::json::Json protocol_error_message(std::string_view error,
                                        std::optional<std::string_view> expected_channel = std::nullopt);
base::json::Json session_register_ack_message(std::string_view session_id, std::string_view chart_ref_prefix);

// An `OpResultPayload`'s result. Nothing when the message delivers nothing: an
// "export_png_result" without `details` that succeeded waits for the picture's upload. The
// extension fails such a result only when it carries an error; the add-in fails it unless it
// succeeded without one ("export failed" when no text is given).
enum class ClientSide { extension, addin };
std::optional<windows::BridgeRpcResult> op_result(const OpResultPayload& payload, bool is_export, ClientSide side);
windows::BridgeRpcResult insert_chart_result(const InsertChartResultPayload& payload);

}  // namespace pelnor::bridge
