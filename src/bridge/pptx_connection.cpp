#include "bridge/pptx_connection.h"

#include <vector>

#include "api/bridge_access.h"
#include "base/crypto.h"
#include "base/text.h"
#include "bridge/bridge_ops.h"
#include "bridge/connection_loop.h"
#include "bridge/envelope.h"
#include "bridge/pptx_ops.h"
#include "bridge/protocol.h"

namespace pelnor::bridge {

using base::json::Json;
using windows::BridgeState;

namespace {

struct PptxTask {
  BridgeState& state;
  ConnectionLoop& loop;
  HelloWait& hello_wait;
  std::optional<std::string> origin;
  std::string connection_id = base::uuid_v4();
  bool registered = false;
  bool ended = false;

  base::Task<void> close() {
    co_await loop.socket().close();
    ended = true;
  }
  base::Task<void> refuse(std::string_view error, std::optional<std::string_view> expected_channel = std::nullopt) {
    co_await loop.send_json(protocol_error_message(error, expected_channel));
    co_await close();
  }

  bool still_registered() {
    auto connections = state.pptx_connections.lock();
    return connections && (*connections)->contains(connection_id);
  }

  base::Task<void> hello(std::string_view text) {
    auto hello = payload_from_frame<HelloPayload>(text);
    if (!hello) co_return co_await close();
    if (!bridge_token_matches(state, hello->token)) co_return co_await close();
    if (hello->protocol_version < kProtocolVersion || base::trim(hello->bridge_id).empty()) {
      co_return co_await refuse(kPptxProtocolError);
    }
    if (hello->client_kind != kPptxClientKind) co_return co_await refuse("PowerPoint coordinator clientKind is required");
    if (origin) {
      if (hello->origin && !base::equals_ignore_ascii_case(*hello->origin, *origin)) {
        co_return co_await refuse("PowerPoint add-in origin did not match the connection");
      }
      if (const auto channel = api::pptx_channel_for_origin(*origin)) {
        const bool neither = !hello->channel && !hello->addin_id;
        const bool both_match = hello->channel == channel->name && hello->addin_id == channel->addin_id;
        if (!neither && !both_match) {
          co_return co_await refuse("PowerPoint add-in identity did not match its origin", channel->name);
        }
      }
    }
    if (!hello_wait.said_hello()) {  // a newer connection took its place: the socket is closing
      ended = true;
      co_return;
    }
    const std::string runtime_key =
        hello->runtime_id && !base::trim(*hello->runtime_id).empty() ? *hello->runtime_id : hello->bridge_id;
    std::vector<std::string> replaced;
    if (auto connections = state.pptx_connections.lock()) {
      for (const auto& [id, c] : **connections) {
        if (c.runtime_id == runtime_key) replaced.push_back(id);
      }
    }
    for (const auto& id : replaced) pptx_connection_remove(state, id);
    windows::PptxConnection record;
    record.connection_id = connection_id;
    record.bridge_id = hello->bridge_id;
    record.runtime_id = runtime_key;
    record.channel = hello->channel.value_or("unknown");
    record.addin_id = hello->addin_id.value_or("unknown");
    record.origin = origin ? *origin : hello->origin.value_or("unknown");
    record.version = hello->extension_version;
    record.outbox = loop.outbox();
    record.last_seen_ms = now_ms(state);
    if (auto connections = state.pptx_connections.lock()) (**connections)[connection_id] = std::move(record);
    registered = true;
    co_await loop.send_json(hello_ok_message(state.hub_epoch, connection_id));
  }

  base::Task<void> dispatch(std::string_view text) {
    auto env = envelope_from_text(text);
    if (!env) co_return;
    if (registered && !still_registered()) co_return co_await close();
    const std::string& type = env->type;
    if (type == "hello") co_return co_await hello(text);
    if (!registered) co_return;
    if (type == "pong") {
      pptx_connection_touch(state, connection_id);
    } else if (type == "presentation_register" || type == "presentation_update") {
      if (auto p = payload_from_frame<PptxPresentationPayload>(text)) pptx_presentation_apply(state, connection_id, *p);
    } else if (type == "session_register") {
      auto session = payload_from_frame<SessionPayload>(text);
      if (!session) co_return;
      if (const auto id = pptx_session_upsert(state, connection_id, *session, true)) {
        co_await loop.send_json(session_register_ack_message(*id, "pptx:"));
      }
    } else if (type == "session_update") {
      if (auto session = payload_from_frame<SessionPayload>(text)) pptx_session_upsert(state, connection_id, *session, false);
    } else if (type == "session_unregister") {
      auto session = payload_from_frame<SessionIdPayload>(text);
      if (!session) co_return;
      bool owned = false;
      if (auto routes = state.session_addins.lock()) {
        const auto it = (*routes)->find(session->session_id);
        owned = it != (*routes)->end() && it->second == connection_id;
      }
      if (owned) pptx_session_remove(state, session->session_id);
    } else if (type == "op_result" || type == "export_png_result" || type == "close_chart_result") {
      auto payload = payload_from_frame<OpResultPayload>(text);
      if (!payload) co_return;
      if (payload->session_id && payload->ok && payload->ready != false) {
        pptx_session_set_ready(state, *payload->session_id, true);
      }
      if (auto result = op_result(*payload, type == "export_png_result", ClientSide::addin)) {
        pptx_rpc_deliver(state, connection_id, payload->request_id, std::move(*result));
      }
    } else if (type == "create_chart_result" || type == "insert_chart_result" || type == "place_chart_result") {
      auto payload = payload_from_frame<InsertChartResultPayload>(text);
      if (!payload) co_return;
      if (payload->session_id) pptx_session_set_ready(state, *payload->session_id, payload->ok);
      pptx_rpc_deliver(state, connection_id, payload->request_id, insert_chart_result(*payload));
    }
  }
};

}  // namespace

base::Task<void> pptx_bridge_socket(std::shared_ptr<BridgeState> state, std::shared_ptr<BridgeSocket> socket,
                                    std::optional<std::string> origin, std::shared_ptr<HelloWait> hello_wait) {
  auto loop = std::make_shared<ConnectionLoop>(socket, *state->clock, /*heartbeat=*/true,
                                               std::chrono::milliseconds(kHeartbeatIntervalMs));
  loop->start();
  hello_wait->watch(socket, *state->clock);
  PptxTask task{*state, *loop, *hello_wait, std::move(origin)};
  while (!task.ended) {
    auto event = co_await loop->next(task.registered);
    if (event.kind == ConnectionLoop::Event::Kind::tick) {
      co_await loop->socket().ping();
      continue;
    }
    if (event.kind == ConnectionLoop::Event::Kind::outbox) {
      co_await loop->send_json(event.message);
      continue;
    }
    const auto kind = event.frame.kind;
    if (kind == BridgeFrame::Kind::ended) break;
    if (kind == BridgeFrame::Kind::pong) {
      if (task.registered) pptx_connection_touch(*state, task.connection_id);
      continue;
    }
    if (kind != BridgeFrame::Kind::text) continue;
    co_await task.dispatch(event.frame.data);
  }
  pptx_connection_fail_requests(*state, task.connection_id);
  pptx_connection_remove(*state, task.connection_id);
  loop->stop();
}

void pptx_bridge_serve(std::shared_ptr<BridgeState> state, api::HandedSocket socket,
                       UpgradeRequest request, std::string leftover) {
  bridge_route_serve(HelloRoute::pptx, &pptx_bridge_socket, std::move(state), std::move(socket), std::move(request),
                     std::move(leftover));
}

}  // namespace pelnor::bridge
