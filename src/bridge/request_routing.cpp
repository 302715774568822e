#include "bridge/request_routing.h"

#include <algorithm>

#include "base/fs.h"
#include "base/text.h"
#include "bridge/bridge_ops.h"
#include "bridge/live_lists.h"

namespace pelnor::bridge {

using base::json::Json;

namespace {

template <class Session>
Json session_json(const Session& s, std::string_view head) {
  Json out{{"sessionId", s.session_id},
           {"chartRef", std::string(head) + s.session_id},
           {"title", s.title},
           {"isActive", s.is_active},
           {"ready", s.ready},
           {"revision", s.revision},
           {"lastSeenMs", s.last_seen_ms}};
  if (s.chart_type) out["chartType"] = *s.chart_type;
  if (s.presentation_id) out["presentationId"] = *s.presentation_id;
  if (s.slide_id) out["slideId"] = *s.slide_id;
  if (s.tab_id) out["tabId"] = *s.tab_id;
  return out;
}

std::unexpected<std::string> fail(std::string text) { return std::unexpected(std::move(text)); }

}  // namespace

Json chart_session_json(const windows::BrowserSession& session) { return session_json(session, "ce:"); }
Json chart_session_json(const windows::PptxSession& session) { return session_json(session, "pptx:"); }

std::vector<windows::BrowserSession> bridge_chart_session_records(windows::BridgeState& state) {
  {
    const std::uint64_t now = now_ms(state);
    if (auto sessions = state.browser_sessions.lock()) {
      std::erase_if(**sessions,
                    [&](const auto& entry) { return age_ms(now, entry.second.last_seen_ms) > kBridgeExpiryMs; });
    }
  }
  std::vector<windows::BrowserSession> out;
  if (!state.extension_connected.load()) return out;
  const auto live = bridge_live_bridge_ids(state);
  auto sessions = state.browser_sessions.lock();
  if (!sessions) return out;
  for (const auto& [id, s] : **sessions) {
    if (std::binary_search(live.begin(), live.end(), s.bridge_id)) out.push_back(s);
  }
  return out;
}

std::vector<Json> bridge_chart_sessions(windows::BridgeState& state) {
  std::vector<Json> out;
  for (const auto& s : bridge_chart_session_records(state)) out.push_back(chart_session_json(s));
  return out;
}

std::vector<Json> pptx_chart_sessions(windows::BridgeState& state) {
  std::vector<std::string> expired;
  {
    const std::uint64_t now = now_ms(state);
    if (auto sessions = state.pptx_sessions.lock()) {
      for (auto it = (*sessions)->begin(); it != (*sessions)->end();) {
        if (age_ms(now, it->second.last_seen_ms) > kBridgeExpiryMs) {
          expired.push_back(it->first);
          it = (*sessions)->erase(it);
        } else {
          ++it;
        }
      }
    }
  }
  if (auto routes = state.session_addins.lock()) {
    for (const auto& id : expired) (*routes)->erase(id);
  }
  std::vector<Json> out;
  if (!pptx_addin_connected(state)) return out;
  auto sessions = state.pptx_sessions.lock();
  if (!sessions) return out;
  for (const auto& [id, s] : **sessions) out.push_back(chart_session_json(s));
  return out;
}

bool pptx_addin_connected(windows::BridgeState& state) {
  auto connections = state.pptx_connections.lock();
  return connections && !(*connections)->empty();
}

base::Result<BrowserSessionRoute> browser_session_find(windows::BridgeState& state, std::string_view session_id) {
  BrowserSessionRoute route;
  {
    auto sessions = state.browser_sessions.lock();
    if (!sessions) return fail("CE head not found: ce:" + std::string(session_id));
    const auto it = (*sessions)->find(std::string(session_id));
    if (it == (*sessions)->end()) return fail("CE head not found: ce:" + std::string(session_id));
    route = {it->second.tab_id, it->second.bridge_id, it->second.presentation_id};
  }
  if (browser_bridge_syncing(state, route.bridge_id)) return fail("Chrome extension bridge is reconciling; retry shortly");
  return route;
}

base::Status pptx_head_check(windows::BridgeState& state, std::string_view session_id) {
  auto sessions = state.pptx_sessions.lock();
  if (sessions && (*sessions)->contains(std::string(session_id))) return {};
  return fail("PowerPoint head not found: pptx:" + std::string(session_id));
}

base::Status pptx_addin_required(windows::BridgeState& state) {
  if (pptx_addin_connected(state)) return {};
  return fail("PowerPoint add-in is not connected");
}

base::Result<std::string> pptx_session_connection(windows::BridgeState& state, std::string_view session_id) {
  auto routes = state.session_addins.lock();
  if (!routes) return fail("failed to lock PowerPoint session routing");
  const auto it = (*routes)->find(std::string(session_id));
  if (it == (*routes)->end()) return fail("PowerPoint head not found: pptx:" + std::string(session_id));
  return it->second;
}

base::Status browser_connection_send(windows::BridgeState& state, std::string_view bridge_id, Json message,
                                     std::string_view request_id) {
  windows::OutboxSender outbox;
  if (auto connections = state.browser_connections.lock()) {
    if (const auto it = (*connections)->find(std::string(bridge_id)); it != (*connections)->end()) {
      outbox = it->second.outbox;
    }
  }
  if (!outbox) {
    bridge_rpc_forget(state, request_id);
    return fail("Chrome extension WebSocket is not ready");
  }
  if (auto routes = state.rpc_bridges.lock()) (**routes)[std::string(request_id)] = std::string(bridge_id);
  if (!outbox->send(std::move(message))) {
    // Nothing will answer: the waiter and the route go now rather than at the time limit.
    bridge_rpc_forget(state, request_id);
    return fail("failed to send bridge message to extension");
  }
  return {};
}

base::Status pptx_connection_send(windows::BridgeState& state, std::string_view connection_id, Json message,
                                  std::string_view request_id) {
  windows::OutboxSender outbox;
  {
    auto connections = state.pptx_connections.lock();
    if (!connections) {
      bridge_rpc_forget(state, request_id);
      return fail("failed to lock PowerPoint connections");
    }
    if (const auto it = (*connections)->find(std::string(connection_id)); it != (*connections)->end()) {
      outbox = it->second.outbox;
    }
  }
  if (!outbox) {
    bridge_rpc_forget(state, request_id);
    return fail("The PowerPoint connection for this chart is no longer available");
  }
  if (!outbox->send(std::move(message))) {
    bridge_rpc_forget(state, request_id);
    return fail("failed to send bridge message to PowerPoint");
  }
  return {};
}

base::Result<std::string> pptx_target_resolve(windows::BridgeState& state,
                                              const std::optional<std::string>& connection_id,
                                              const std::optional<std::string>& presentation_id) {
  auto list = pptx_connection_statuses(state);
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
    const std::string_view ta = a.presentation_title ? std::string_view(*a.presentation_title) : "";
    const std::string_view tb = b.presentation_title ? std::string_view(*b.presentation_title) : "";
    if (ta != tb) return ta < tb;
    return a.connection_id < b.connection_id;
  });
  if (list.empty()) {
    return fail("No PowerPoint presentation is connected. Open the Halvestrom add-in in PowerPoint and retry.");
  }
  std::vector<const windows::PptxConnection*> matches;
  for (const auto& c : list) {
    const bool connection_ok = !connection_id || c.connection_id == *connection_id;
    const bool presentation_ok = !presentation_id || (c.presentation_id && *c.presentation_id == *presentation_id);
    if (connection_ok && presentation_ok) matches.push_back(&c);
  }
  if (matches.size() == 1) return matches.front()->connection_id;
  std::string lines;
  for (const auto& c : list) {
    if (!lines.empty()) lines += '\n';
    lines += "- title: " + c.presentation_title.value_or("Untitled presentation") + "; channel: " + c.channel +
             "; presentation_id: " + c.presentation_id.value_or("(unsaved)") +
             "; pptx_connection_id: " + c.connection_id;
  }
  if (!connection_id && !presentation_id) {
    return fail(
        "Multiple PowerPoint presentations are connected. Retry create_chart with pptx_connection_id or "
        "presentation_id from this list:\n" +
        lines);
  }
  return fail("The requested PowerPoint target did not resolve to exactly one connected presentation. Available targets:\n" +
              lines);
}

bool bridge_rpc_pending(windows::BridgeState& state, std::string_view request_id) {
  auto waiters = state.rpc_waiters.lock();
  return waiters && (*waiters)->contains(std::string(request_id));
}

base::Result<std::string> mcp_export_file_path(windows::BridgeState& state, const std::filesystem::path& folder,
                                               std::string_view request_id, std::string_view png,
                                               std::optional<std::uint32_t> width,
                                               std::optional<std::uint32_t> height) {
  if (auto made = base::create_dirs(folder); !made) return fail("failed to create mcp-exports dir: " + made.error());
  const std::filesystem::path file = folder / ("ce-export-" + std::string(request_id) + ".png");
  if (auto written = base::write_file_atomic(file, png); !written) return fail("failed to write png: " + written.error());
  windows::BridgeRpcResult result;
  result.ok = true;
  result.file_path = file.string();
  result.picture_width = width;
  result.picture_height = height;
  bridge_rpc_complete(state, request_id, std::move(result));
  return file.string();
}

}  // namespace pelnor::bridge
