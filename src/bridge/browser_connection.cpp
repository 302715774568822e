#include "bridge/browser_connection.h"

#include <set>
#include <vector>

#include "base/crypto.h"
#include "base/text.h"
#include "bridge/bridge_ops.h"
#include "bridge/connection_loop.h"
#include "bridge/envelope.h"
#include "bridge/protocol.h"

namespace pelnor::bridge {

using base::json::Json;
using windows::BridgeState;

SnapshotOutcome browser_snapshot_apply(BridgeState& state, std::string_view bridge_id, std::string_view connection_id,
                                       const ReconcileSnapshotPayload& snapshot) {
  const std::string key(bridge_id);
  std::optional<std::string> expected;
  if (auto connections = state.browser_connections.lock()) {
    if (const auto it = (*connections)->find(key); it != (*connections)->end()) expected = it->second.nonce;
  }
  if (!snapshot.complete || snapshot.hub_epoch != state.hub_epoch || !expected || snapshot.nonce != *expected) {
    return SnapshotOutcome::rejected;
  }
  const std::uint64_t now = now_ms(state);
  {
    auto tabs = state.tabs.lock();
    if (!tabs) return SnapshotOutcome::stopped;
    const std::string prefix = key + ":";
    std::erase_if(**tabs, [&](const auto& entry) { return entry.first.starts_with(prefix); });
    for (const auto& tab : snapshot.tabs) {
      windows::BridgeTab out;
      out.bridge_id = key;
      out.presentation_id = tab.presentation_id;
      out.title = tab.title.value_or("");
      out.url = tab.url.value_or("");
      out.slide_id = tab.slide_id;
      out.tab_id = tab.tab_id;
      out.last_seen_ms = now;
      out.is_active = tab.is_active.value_or(false);
      (**tabs)[tab_key(key, tab.tab_id)] = std::move(out);
    }
  }
  std::vector<std::string> old;
  if (auto routes = state.session_bridges.lock()) {
    for (const auto& [session, owner] : **routes) {
      if (owner == key) old.push_back(session);
    }
  }
  std::vector<std::string> fresh;
  {
    auto sessions = state.browser_sessions.lock();
    if (!sessions) return SnapshotOutcome::stopped;
    for (const auto& id : old) (*sessions)->erase(id);
    for (const auto& s : snapshot.sessions) {
      if (!s.session_id || s.session_id->empty()) continue;
      windows::BrowserSession out;
      out.tab_id = s.tab_id;
      out.bridge_id = key;
      out.session_id = *s.session_id;
      out.title = s.title.value_or("CE chart");
      out.chart_type = s.chart_type;
      out.presentation_id = s.presentation_id;
      out.slide_id = s.slide_id;
      out.revision = s.revision;
      out.last_seen_ms = now;
      out.is_active = s.is_active.value_or(false);
      out.ready = s.ready.value_or(false);
      (**sessions)[*s.session_id] = std::move(out);
    }
    for (const auto& [id, s] : **sessions) {
      if (s.bridge_id == key) fresh.push_back(id);
    }
  }
  if (auto routes = state.session_bridges.lock()) {
    for (const auto& id : old) (*routes)->erase(id);
    for (const auto& id : fresh) (**routes)[id] = key;
  }
  if (auto connections = state.browser_connections.lock()) {
    if (const auto it = (*connections)->find(key); it != (*connections)->end() && it->second.connection_id == connection_id) {
      it->second.syncing = false;
      it->second.nonce.reset();
      it->second.updated_at_ms = now;
    }
  }
  if (snapshot.account) {
    profile_account_apply(state, key, snapshot.account->name, snapshot.account->email, snapshot.account->color);
  }
  bridge_flags_refresh(state);
  return SnapshotOutcome::applied;
}

void browser_rpc_deliver(BridgeState& state, std::string_view bridge_id, std::string_view request_id,
                         windows::BridgeRpcResult result) {
  // Only the profile the request was sent to may answer it (a newer socket of that profile too).
  bool routed_here = false;
  if (auto routes = state.rpc_bridges.lock()) {
    const auto it = (*routes)->find(std::string(request_id));
    routed_here = it != (*routes)->end() && it->second == bridge_id;
  }
  if (routed_here) bridge_rpc_complete(state, request_id, std::move(result));
}

namespace {

// Messages are built outside the coroutines (g++ 12 mishandles braced lists inside them).
Json probe_ok_message(const std::string& hub_epoch) {
  return envelope("bridge_probe_ok", Json{{"protocolVersion", kProtocolVersion}, {"hubEpoch", hub_epoch}});
}

Json reconcile_message(std::string_view type, const std::string& hub_epoch, const std::string& nonce,
                       std::optional<std::string_view> reason, std::optional<std::string_view> error) {
  Json payload{{"hubEpoch", hub_epoch}, {"nonce", nonce}};
  if (reason) payload["reason"] = std::string(*reason);
  if (error) payload["error"] = std::string(*error);
  return envelope(type, std::move(payload));
}

// The nack echoes the payload's `sessionId` whatever its kind, or null.
Json nack_message(const Json& payload) {
  Json session_id;
  if (payload.is_object()) {
    if (const auto it = payload.find("sessionId"); it != payload.end()) session_id = *it;
  }
  return envelope("session_register_nack", Json{{"sessionId", session_id}, {"error", kReconcilingError}});
}

struct BrowserTask {
  BridgeState& state;
  ConnectionLoop& loop;
  HelloWait& hello_wait;
  std::string connection_id = base::uuid_v4();
  std::string bridge_id = {};
  bool hello_accepted = false;
  bool registered = false;
  bool ended = false;

  base::Task<void> close() {
    co_await loop.socket().close();
    ended = true;
  }

  bool still_current() {
    auto connections = state.browser_connections.lock();
    if (!connections) return false;
    const auto it = (*connections)->find(bridge_id);
    return it != (*connections)->end() && it->second.connection_id == connection_id;
  }

  base::Task<void> hello(std::string_view text) {
    auto hello = payload_from_frame<HelloPayload>(text);
    if (!hello) co_return co_await close();
    if (!bridge_token_matches(state, hello->token)) co_return co_await close();
    if (hello->protocol_version < kProtocolVersion || base::trim(hello->bridge_id).empty()) {
      co_await loop.send_json(protocol_error_message(kBrowserProtocolError));
      co_return co_await close();
    }
    if (hello->client_kind == "probe") {
      const Json probe_ok = probe_ok_message(state.hub_epoch);
      co_await loop.send_json(probe_ok);
      co_return co_await close();
    }
    if (!hello_wait.said_hello()) {  // a newer connection took its place: the socket is closing
      ended = true;
      co_return;
    }
    const windows::ProfileStyle style = profile_style_for(state, hello->bridge_id);
    bridge_id = hello->bridge_id;
    hello_accepted = registered = true;
    const std::string nonce = base::uuid_v4();
    if (auto connections = state.browser_connections.lock()) {
      windows::BrowserConnection c;
      c.connection_id = connection_id;
      c.bridge_id = bridge_id;
      c.label = style.label;
      c.color = style.color;
      c.nonce = nonce;
      c.outbox = loop.outbox();
      c.updated_at_ms = now_ms(state);
      c.syncing = true;
      (**connections)[bridge_id] = std::move(c);
    }
    bridge_flags_refresh(state);
    co_await loop.send_json(hello_ok_message(state.hub_epoch, connection_id));
    const Json request = reconcile_message("reconcile_request", state.hub_epoch, nonce, "hello", std::nullopt);
    co_await loop.send_json(request);
  }

  base::Task<void> session_register(const WsEnvelope& env, std::string_view text) {
    if (!browser_message_accepted(state, bridge_id, env.payload)) {
      const Json nack = nack_message(env.payload);
      co_return co_await loop.send_json(nack);
    }
    auto session = payload_from_frame<SessionPayload>(text);
    if (!session) co_return;
    const auto id = browser_session_upsert(state, bridge_id, *session, true);
    if (!id) co_return;
    co_await loop.send_json(session_register_ack_message(*id, "ce:"));
  }

  base::Task<void> reconcile(std::string_view text) {
    auto snapshot = payload_from_frame<ReconcileSnapshotPayload>(text);
    if (!snapshot) co_return;
    const auto outcome = browser_snapshot_apply(state, bridge_id, connection_id, *snapshot);
    if (outcome == SnapshotOutcome::stopped) co_return;
    if (outcome == SnapshotOutcome::rejected) {
      const Json rejected =
          reconcile_message("reconcile_rejected", state.hub_epoch, snapshot->nonce, std::nullopt, kSnapshotRejected);
      co_return co_await loop.send_json(rejected);
    }
    const Json ack = reconcile_message("reconcile_ack", state.hub_epoch, snapshot->nonce, std::nullopt, std::nullopt);
    co_await loop.send_json(ack);
  }

  void insert_result(std::string_view text) {
    auto payload = payload_from_frame<InsertChartResultPayload>(text);
    if (!payload) return;
    if (payload->session_id) browser_session_set_ready(state, *payload->session_id, payload->ok);
    browser_rpc_deliver(state, bridge_id, payload->request_id, insert_chart_result(*payload));
  }

  void op_result_message(std::string_view type, std::string_view text) {
    auto payload = payload_from_frame<OpResultPayload>(text);
    if (!payload) return;
    if (payload->session_id && payload->ok && payload->ready != false) {
      browser_session_set_ready(state, *payload->session_id, true);
    }
    auto result = op_result(*payload, type == "export_png_result", ClientSide::extension);
    if (result) browser_rpc_deliver(state, bridge_id, payload->request_id, std::move(*result));
  }

  bool accepted(const WsEnvelope& env) { return browser_message_accepted(state, bridge_id, env.payload); }

  base::Task<void> dispatch(std::string_view text) {
    auto env = envelope_from_text(text);
    if (!env) co_return;
    if (hello_accepted && !still_current()) co_return co_await close();
    const std::string& type = env->type;
    if (type == "hello") co_return co_await hello(text);
    if (!hello_accepted) co_return;
    if (type == "tab_register" || type == "tab_update") {
      if (!accepted(*env)) co_return;
      auto tab = payload_from_frame<TabPayload>(text);
      if (!tab) co_return;
      profile_account_apply(state, bridge_id, tab->name, tab->email, tab->color);
      tab_upsert(state, bridge_id, *tab, type == "tab_register");
    } else if (type == "tab_unregister") {
      if (!accepted(*env)) co_return;
      if (auto tab = payload_from_frame<TabIdPayload>(text)) tab_remove(state, bridge_id, tab->tab_id);
    } else if (type == "profile_account") {
      if (auto account = payload_from_frame<ProfileAccountPayload>(text)) {
        profile_account_apply(state, bridge_id, account->name, account->email, account->color);
      }
    } else if (type == "session_register") {
      co_await session_register(*env, text);
    } else if (type == "session_update") {
      if (!accepted(*env)) co_return;
      if (auto session = payload_from_frame<SessionPayload>(text)) browser_session_upsert(state, bridge_id, *session, false);
    } else if (type == "session_unregister") {
      if (!accepted(*env)) co_return;
      if (auto session = payload_from_frame<SessionIdPayload>(text)) browser_session_remove(state, session->session_id);
    } else if (type == "reconcile_snapshot") {
      co_await reconcile(text);
    } else if (type == "open_chart_result" || type == "insert_chart_result" || type == "place_chart_result") {
      insert_result(text);
    } else if (type == "create_chart_result" || type == "close_chart_result" || type == "export_png_result" ||
               type == "op_result") {
      op_result_message(type, text);
    }
  }
};

}  // namespace

base::Task<void> browser_bridge_socket(std::shared_ptr<BridgeState> state, std::shared_ptr<BridgeSocket> socket,
                                       std::shared_ptr<HelloWait> hello_wait) {
  auto loop = std::make_shared<ConnectionLoop>(socket, *state->clock, /*heartbeat=*/false);
  loop->start();
  hello_wait->watch(socket, *state->clock);
  BrowserTask task{*state, *loop, *hello_wait};
  while (!task.ended) {
    auto event = co_await loop->next(task.hello_accepted);
    if (event.kind == ConnectionLoop::Event::Kind::outbox) {
      co_await loop->send_json(event.message);
      continue;
    }
    if (event.kind != ConnectionLoop::Event::Kind::frame) continue;
    if (event.frame.kind == BridgeFrame::Kind::ended) break;
    if (event.frame.kind != BridgeFrame::Kind::text) continue;
    co_await task.dispatch(event.frame.data);
  }
  if (task.registered) browser_connection_drop(*state, task.bridge_id, task.connection_id);
  loop->stop();
}

void browser_bridge_serve(std::shared_ptr<BridgeState> state, api::HandedSocket socket,
                          UpgradeRequest request, std::string leftover) {
  // The extension's route does not look at the Origin header.
  constexpr BridgeSocketTask kTask = [](std::shared_ptr<BridgeState> state, std::shared_ptr<BridgeSocket> socket,
                                        std::optional<std::string>, std::shared_ptr<HelloWait> hello_wait) {
    return browser_bridge_socket(std::move(state), std::move(socket), std::move(hello_wait));
  };
  bridge_route_serve(HelloRoute::browser, kTask, std::move(state), std::move(socket), std::move(request),
                     std::move(leftover));
}

}  // namespace pelnor::bridge
