#include "bridge/protocol.h"

#include "bridge/envelope.h"

namespace pelnor::bridge {

using base::json::Json;

Json hello_ok_message(std::string_view hub_epoch, std::string_view connection_id) {
  return envelope("hello_ok", Json{{"serverVersion", kServerVersion},
                                   {"heartbeatIntervalMs", kHeartbeatIntervalMs},
                                   {"protocolVersion", kProtocolVersion},
                                   {"hubEpoch", std::string(hub_epoch)},
                                   {"connectionId", std::string(connection_id)}});
}

Json protocol_error_message(std::string_view error, std::optional<std::string_view> expected_channel) {
  Json payload{{"error", std::string(error)}};
  if (expected_channel) payload["expectedChannel"] = std::string(*expected_channel);
  return envelope("protocol_error", std::move(payload));
}

Json session_register_ack_message(std::string_view session_id, std::string_view chart_ref_prefix) {
  return envelope("session_register_ack", Json{{"sessionId", std::string(session_id)},
                                               {"chartRef", std::string(chart_ref_prefix) + std::string(session_id)}});
}

std::optional<windows::BridgeRpcResult> op_result(const OpResultPayload& payload, bool is_export, ClientSide side) {
  windows::BridgeRpcResult out;
  if (is_export && !payload.details) {
    if (side == ClientSide::extension) {
      if (payload.ok && !payload.error) return std::nullopt;
      if (payload.ok) {
        out.error = payload.error;
        return out;
      }
      // A failed export without details is an ordinary result.
    } else {
      if (payload.ok && !payload.error) return std::nullopt;
      out.error = payload.error ? *payload.error : "export failed";
      return out;
    }
  }
  out.ok = payload.ok;
  out.error = payload.error;
  out.details = payload.details;
  out.session_id = payload.session_id;
  if (payload.resize && payload.resize->is_object()) {
    auto number = [&](const char* key) -> std::optional<double> {
      const auto it = payload.resize->find(key);
      if (it == payload.resize->end() || !it->is_number()) return std::nullopt;
      return it->get<double>();
    };
    out.width = number("width");
    out.height = number("height");
  }
  return out;
}

windows::BridgeRpcResult insert_chart_result(const InsertChartResultPayload& payload) {
  windows::BridgeRpcResult out;
  out.ok = payload.ok;
  out.error = payload.error;
  out.object_id = payload.object_id;
  out.placement = payload.placement;
  out.presentation_id = payload.presentation_id;
  out.slide_id = payload.slide_id;
  out.session_id = payload.session_id;
  return out;
}

}  // namespace pelnor::bridge
