#include "bridge/payloads.h"

namespace pelnor::bridge {

namespace json = base::json;
using json::Presence;
using json::Record;
using json::Source;
using json::Tag;

namespace {
// Every field that is not required may end the positional form early.
constexpr Presence kOpt = Presence::optional_trailing;
}  // namespace

base::Result<HelloPayload> json_read(Source& in, Tag<HelloPayload>) {
  static const auto record = Record<HelloPayload>("HelloPayload")
                                 .optional("extensionVersion", &HelloPayload::extension_version, kOpt)
                                 .required("token", &HelloPayload::token)
                                 .required("bridgeId", &HelloPayload::bridge_id)
                                 .optional("protocolVersion", &HelloPayload::protocol_version, kOpt)
                                 .optional("clientKind", &HelloPayload::client_kind, kOpt)
                                 .optional("runtimeId", &HelloPayload::runtime_id, kOpt)
                                 .optional("addinId", &HelloPayload::addin_id, kOpt)
                                 .optional("channel", &HelloPayload::channel, kOpt)
                                 .optional("origin", &HelloPayload::origin, kOpt);
  return record.read(in);
}

base::Result<PptxPresentationPayload> json_read(Source& in, Tag<PptxPresentationPayload>) {
  static const auto record = Record<PptxPresentationPayload>("PptxPresentationPayload")
                                 .optional("presentationId", &PptxPresentationPayload::presentation_id, kOpt)
                                 .optional("title", &PptxPresentationPayload::title, kOpt);
  return record.read(in);
}

base::Result<ProfileAccountPayload> json_read(Source& in, Tag<ProfileAccountPayload>) {
  static const auto record = Record<ProfileAccountPayload>("ProfileAccountPayload")
                                 .optional("email", &ProfileAccountPayload::email, kOpt)
                                 .optional("name", &ProfileAccountPayload::name, kOpt)
                                 .optional("color", &ProfileAccountPayload::color, kOpt);
  return record.read(in);
}

base::Result<TabPayload> json_read(Source& in, Tag<TabPayload>) {
  static const auto record = Record<TabPayload>("TabPayload")
                                 .required("tabId", &TabPayload::tab_id)
                                 .required("presentationId", &TabPayload::presentation_id)
                                 .optional("slideId", &TabPayload::slide_id, kOpt)
                                 .optional("title", &TabPayload::title, kOpt)
                                 .optional("url", &TabPayload::url, kOpt)
                                 .optional("isActive", &TabPayload::is_active, kOpt)
                                 .optional("email", &TabPayload::email, kOpt)
                                 .optional("name", &TabPayload::name, kOpt)
                                 .optional("color", &TabPayload::color, kOpt);
  return record.read(in);
}

base::Result<TabIdPayload> json_read(Source& in, Tag<TabIdPayload>) {
  static const auto record = Record<TabIdPayload>("TabIdPayload").required("tabId", &TabIdPayload::tab_id);
  return record.read(in);
}

base::Result<SessionPayload> json_read(Source& in, Tag<SessionPayload>) {
  static const auto record = Record<SessionPayload>("SessionPayload")
                                 .optional("sessionId", &SessionPayload::session_id, kOpt)
                                 .optional("title", &SessionPayload::title, kOpt)
                                 .optional("chartType", &SessionPayload::chart_type, kOpt)
                                 .optional("presentationId", &SessionPayload::presentation_id, kOpt)
                                 .optional("slideId", &SessionPayload::slide_id, kOpt)
                                 .optional("tabId", &SessionPayload::tab_id, kOpt)
                                 .optional("isActive", &SessionPayload::is_active, kOpt)
                                 .optional("ready", &SessionPayload::ready, kOpt)
                                 .optional("revision", &SessionPayload::revision, kOpt);
  return record.read(in);
}

base::Result<SessionIdPayload> json_read(Source& in, Tag<SessionIdPayload>) {
  static const auto record =
      Record<SessionIdPayload>("SessionIdPayload").required("sessionId", &SessionIdPayload::session_id);
  return record.read(in);
}

base::Result<ReconcileSnapshotPayload> json_read(Source& in, Tag<ReconcileSnapshotPayload>) {
  static const auto record = Record<ReconcileSnapshotPayload>("ReconcileSnapshotPayload")
                                 .required("hubEpoch", &ReconcileSnapshotPayload::hub_epoch)
                                 .required("nonce", &ReconcileSnapshotPayload::nonce)
                                 .optional("tabs", &ReconcileSnapshotPayload::tabs, kOpt)
                                 .optional("sessions", &ReconcileSnapshotPayload::sessions, kOpt)
                                 .optional("complete", &ReconcileSnapshotPayload::complete, kOpt)
                                 .optional("account", &ReconcileSnapshotPayload::account, kOpt);
  return record.read(in);
}

// std::optional<Json> reads null as none, so `placement`, `details` and `resize` count null as absent.

base::Result<InsertChartResultPayload> json_read(Source& in, Tag<InsertChartResultPayload>) {
  static const auto record = Record<InsertChartResultPayload>("InsertChartResultPayload")
                                 .required("requestId", &InsertChartResultPayload::request_id)
                                 .required("ok", &InsertChartResultPayload::ok)
                                 .optional("error", &InsertChartResultPayload::error, kOpt)
                                 .optional("objectId", &InsertChartResultPayload::object_id, kOpt)
                                 .optional("placement", &InsertChartResultPayload::placement, kOpt)
                                 .optional("presentationId", &InsertChartResultPayload::presentation_id, kOpt)
                                 .optional("slideId", &InsertChartResultPayload::slide_id, kOpt)
                                 .optional("sessionId", &InsertChartResultPayload::session_id, kOpt);
  return record.read(in);
}

base::Result<OpResultPayload> json_read(Source& in, Tag<OpResultPayload>) {
  static const auto record = Record<OpResultPayload>("OpResultPayload")
                                 .required("requestId", &OpResultPayload::request_id)
                                 .required("ok", &OpResultPayload::ok)
                                 .optional("error", &OpResultPayload::error, kOpt)
                                 .optional("details", &OpResultPayload::details, kOpt)
                                 .optional("resize", &OpResultPayload::resize, kOpt)
                                 .optional("ready", &OpResultPayload::ready, kOpt)
                                 .optional("sessionId", &OpResultPayload::session_id, kOpt);
  return record.read(in);
}

namespace {
template <class R>
base::Result<Payload> read_as(const Json& payload) {
  return Payload(BASE_TRY(read_payload<R>(payload)));
}
}  // namespace

base::Result<Payload> payload_from_json(PayloadKind kind, const Json& payload) {
  switch (kind) {
    case PayloadKind::hello: return read_as<HelloPayload>(payload);
    case PayloadKind::pptx_presentation: return read_as<PptxPresentationPayload>(payload);
    case PayloadKind::reconcile_snapshot: return read_as<ReconcileSnapshotPayload>(payload);
    case PayloadKind::profile_account: return read_as<ProfileAccountPayload>(payload);
    case PayloadKind::tab: return read_as<TabPayload>(payload);
    case PayloadKind::tab_id: return read_as<TabIdPayload>(payload);
    case PayloadKind::insert_chart_result: return read_as<InsertChartResultPayload>(payload);
    case PayloadKind::session: return read_as<SessionPayload>(payload);
    case PayloadKind::session_id: return read_as<SessionIdPayload>(payload);
    case PayloadKind::op_result: return read_as<OpResultPayload>(payload);
  }
  return base::fail("unknown payload kind");
}

std::string send_to_slides_reply_json(const SendToSlidesReply& reply) {
  std::string out = reply.ok ? "{\"ok\":true" : "{\"ok\":false";
  if (reply.error) {
    out += ",\"error\":";
    json::append_quoted(out, *reply.error);
  }
  if (reply.object_id) {
    out += ",\"objectId\":";
    json::append_quoted(out, *reply.object_id);
  }
  out += '}';
  return out;
}

}  // namespace pelnor::bridge
