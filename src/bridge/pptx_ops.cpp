#include "bridge/pptx_ops.h"

#include <vector>

#include "base/crypto.h"
#include "base/text.h"
#include "bridge/bridge_ops.h"

namespace pelnor::bridge {

namespace {
std::vector<std::string> sessions_of(windows::BridgeState& state, std::string_view connection_id) {
  std::vector<std::string> out;
  if (auto routes = state.session_addins.lock()) {
    for (const auto& [session, owner] : **routes) {
      if (owner == connection_id) out.push_back(session);
    }
  }
  return out;
}

std::optional<std::string> present_not_blank(const std::optional<std::string>& value) {
  if (value && !base::trim(*value).empty()) return value;
  return std::nullopt;
}
}  // namespace

void pptx_connection_touch(windows::BridgeState& state, std::string_view connection_id) {
  const std::uint64_t now = now_ms(state);
  if (auto connections = state.pptx_connections.lock()) {
    if (const auto it = (*connections)->find(std::string(connection_id)); it != (*connections)->end()) {
      it->second.last_seen_ms = now;
    }
  }
  const auto sessions = sessions_of(state, connection_id);
  if (auto map = state.pptx_sessions.lock()) {
    for (const auto& id : sessions) {
      if (const auto it = (*map)->find(id); it != (*map)->end()) it->second.last_seen_ms = now;
    }
  }
}

void pptx_presentation_apply(windows::BridgeState& state, std::string_view connection_id,
                             const PptxPresentationPayload& payload) {
  const std::uint64_t now = now_ms(state);
  auto connections = state.pptx_connections.lock();
  if (!connections) return;
  const auto it = (*connections)->find(std::string(connection_id));
  if (it == (*connections)->end()) return;
  it->second.presentation_id = present_not_blank(payload.presentation_id);
  it->second.presentation_title = present_not_blank(payload.title);
  it->second.last_seen_ms = now;
}

std::optional<std::string> pptx_session_upsert(windows::BridgeState& state, std::string_view connection_id,
                                               const SessionPayload& payload, bool register_new) {
  const std::uint64_t now = now_ms(state);
  const std::string session_id =
      payload.session_id && !payload.session_id->empty() ? *payload.session_id : base::uuid_v4();
  if (auto routes = state.session_addins.lock()) {
    const auto it = (*routes)->find(session_id);
    if (it != (*routes)->end() && it->second != connection_id) return std::nullopt;
  }
  {
    auto map = state.pptx_sessions.lock();
    if (!map) return std::nullopt;
    const auto it = (*map)->find(session_id);
    const windows::PptxSession* stored = it != (*map)->end() ? &it->second : nullptr;
    if (stored != nullptr && payload.revision < stored->revision) return std::nullopt;
    if (stored == nullptr && !register_new) return std::nullopt;
    windows::PptxSession out;
    out.connection_id = std::string(connection_id);
    out.session_id = session_id;
    if (payload.title && !payload.title->empty()) {
      out.title = *payload.title;
    } else {
      out.title = stored != nullptr ? stored->title : "PowerPoint chart";
    }
    out.chart_type = payload.chart_type ? payload.chart_type : (stored ? stored->chart_type : std::nullopt);
    out.presentation_id =
        payload.presentation_id ? payload.presentation_id : (stored ? stored->presentation_id : std::nullopt);
    out.slide_id = payload.slide_id ? payload.slide_id : (stored ? stored->slide_id : std::nullopt);
    out.is_active = payload.is_active.value_or(stored ? stored->is_active : true);
    out.ready = payload.ready.value_or(stored ? stored->ready : false);
    out.revision = stored != nullptr ? std::max(payload.revision, stored->revision) : payload.revision;
    out.last_seen_ms = now;
    (**map)[session_id] = std::move(out);
  }
  if (auto routes = state.session_addins.lock()) (**routes)[session_id] = std::string(connection_id);
  if (payload.is_active == true) {
    auto others = sessions_of(state, connection_id);
    std::erase(others, session_id);
    if (auto map = state.pptx_sessions.lock()) {
      for (const auto& id : others) {
        if (const auto it = (*map)->find(id); it != (*map)->end()) it->second.is_active = false;
      }
    }
  }
  return session_id;
}

void pptx_session_remove(windows::BridgeState& state, std::string_view session_id) {
  const std::string id(session_id);
  if (auto map = state.pptx_sessions.lock()) (*map)->erase(id);
  if (auto routes = state.session_addins.lock()) (*routes)->erase(id);
}

void pptx_session_set_ready(windows::BridgeState& state, std::string_view session_id, bool ready) {
  const std::uint64_t now = now_ms(state);
  auto map = state.pptx_sessions.lock();
  if (!map) return;
  if (const auto it = (*map)->find(std::string(session_id)); it != (*map)->end()) {
    it->second.ready = ready;
    it->second.last_seen_ms = now;
  }
}

void pptx_rpc_deliver(windows::BridgeState& state, std::string_view connection_id, std::string_view request_id,
                      windows::BridgeRpcResult result) {
  bool routed_here = false;
  if (auto routes = state.rpc_addins.lock()) {
    const auto it = (*routes)->find(std::string(request_id));
    routed_here = it != (*routes)->end() && it->second == connection_id;
  }
  if (routed_here) bridge_rpc_complete(state, request_id, std::move(result));
}

void pptx_connection_fail_requests(windows::BridgeState& state, std::string_view connection_id) {
  std::vector<std::string> requests;
  if (auto routes = state.rpc_addins.lock()) {
    for (const auto& [request, owner] : **routes) {
      if (owner == connection_id) requests.push_back(request);
    }
  }
  for (const auto& request : requests) {
    windows::BridgeRpcResult result;
    result.error = "PowerPoint disconnected while the operation was running";
    bridge_rpc_complete(state, request, std::move(result));
  }
}

void pptx_connection_remove(windows::BridgeState& state, std::string_view connection_id) {
  if (auto connections = state.pptx_connections.lock()) (*connections)->erase(std::string(connection_id));
  std::vector<std::string> sessions;
  if (auto routes = state.session_addins.lock()) {
    for (const auto& [session, owner] : **routes) {
      if (owner == connection_id) sessions.push_back(session);
    }
    for (const auto& s : sessions) (*routes)->erase(s);
  }
  if (auto map = state.pptx_sessions.lock()) {
    for (const auto& s : sessions) (*map)->erase(s);
  }
}

}  // namespace pelnor::bridge
