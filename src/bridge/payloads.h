#pragma once
// The records the Hub reads out of the payloads that the browser extension and the PowerPoint
// add-in send, and the small reply of the send-to-Slides command.
//
// Every record is read from an object (keys exact, unknown keys skipped with any value, a
// known key twice refused) or from an array of its values in field order (missing trailing
// values take their default or none; more values than fields refused). Optional fields read
// null as none; required fields and fields with a default refuse null. Integers are exact:
// 4.0 or "7" is no integer, and the ranges are checked. `placement`, `details` and `resize`
// are kept as JSON values, null counting as absent. Messages are the JSON reader's:
// "missing field `token`", "invalid type: string \"x\", expected struct TabPayload", ...
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json.h"
#include "base/json_record.h"
#include "base/result.h"

namespace pelnor::bridge {

using base::json::Json;

struct HelloPayload {
  std::optional<std::string> extension_version;
  std::string token;
  std::string bridge_id;
  std::uint32_t protocol_version = 0;
  std::optional<std::string> client_kind;
  std::optional<std::string> runtime_id;
  std::optional<std::string> addin_id;
  std::optional<std::string> channel;
  std::optional<std::string> origin;
  bool operator==(const HelloPayload&) const = default;
};

struct PptxPresentationPayload {
  std::optional<std::string> presentation_id;
  std::optional<std::string> title;
  bool operator==(const PptxPresentationPayload&) const = default;
};

struct ProfileAccountPayload {
  std::optional<std::string> email;
  std::optional<std::string> name;
  std::optional<std::string> color;
  bool operator==(const ProfileAccountPayload&) const = default;
};

struct TabPayload {
  std::int64_t tab_id = 0;
  std::string presentation_id;
  std::optional<std::string> slide_id;
  std::optional<std::string> title;
  std::optional<std::string> url;
  std::optional<bool> is_active;
  std::optional<std::string> email;
  std::optional<std::string> name;
  std::optional<std::string> color;
  bool operator==(const TabPayload&) const = default;
};

struct TabIdPayload {
  std::int64_t tab_id = 0;
  bool operator==(const TabIdPayload&) const = default;
};

struct SessionPayload {
  std::optional<std::string> session_id;
  std::optional<std::string> title;
  std::optional<std::string> chart_type;
  std::optional<std::string> presentation_id;
  std::optional<std::string> slide_id;
  std::optional<std::int64_t> tab_id;
  std::optional<bool> is_active;
  std::optional<bool> ready;
  std::uint64_t revision = 0;
  bool operator==(const SessionPayload&) const = default;
};

struct SessionIdPayload {
  std::string session_id;
  bool operator==(const SessionIdPayload&) const = default;
};

struct ReconcileSnapshotPayload {
  std::string hub_epoch;
  std::string nonce;
  std::vector<TabPayload> tabs;
  std::vector<SessionPayload> sessions;
  bool complete = false;
  std::optional<ProfileAccountPayload> account;
  bool operator==(const ReconcileSnapshotPayload&) const = default;
};

struct InsertChartResultPayload {
  std::string request_id;
  bool ok = false;
  std::optional<std::string> error;
  std::optional<std::string> object_id;
  std::optional<Json> placement;
  std::optional<std::string> presentation_id;
  std::optional<std::string> slide_id;
  std::optional<std::string> session_id;
  bool operator==(const InsertChartResultPayload&) const = default;
};

struct OpResultPayload {
  std::string request_id;
  bool ok = false;
  std::optional<std::string> error;
  std::optional<Json> details;
  std::optional<Json> resize;
  std::optional<bool> ready;
  std::optional<std::string> session_id;
  bool operator==(const OpResultPayload&) const = default;
};

base::Result<HelloPayload> json_read(base::json::Source& in, base::json::Tag<HelloPayload>);
base::Result<PptxPresentationPayload> json_read(base::json::Source& in, base::json::Tag<PptxPresentationPayload>);
base::Result<ProfileAccountPayload> json_read(base::json::Source& in, base::json::Tag<ProfileAccountPayload>);
base::Result<TabPayload> json_read(base::json::Source& in, base::json::Tag<TabPayload>);
base::Result<TabIdPayload> json_read(base::json::Source& in, base::json::Tag<TabIdPayload>);
base::Result<SessionPayload> json_read(base::json::Source& in, base::json::Tag<SessionPayload>);
base::Result<SessionIdPayload> json_read(base::json::Source& in, base::json::Tag<SessionIdPayload>);
base::Result<ReconcileSnapshotPayload> json_read(base::json::Source& in, base::json::Tag<ReconcileSnapshotPayload>);
base::Result<InsertChartResultPayload> json_read(base::json::Source& in, base::json::Tag<InsertChartResultPayload>);
base::Result<OpResultPayload> json_read(base::json::Source& in, base::json::Tag<OpResultPayload>);

// The ten records, for callers that pick one by the message type.
enum class PayloadKind {
  hello,
  pptx_presentation,
  reconcile_snapshot,
  profile_account,
  tab,
  tab_id,
  insert_chart_result,
  session,
  session_id,
  op_result,
};
inline constexpr PayloadKind kAllPayloadKinds[] = {
    PayloadKind::hello,       PayloadKind::pptx_presentation,   PayloadKind::reconcile_snapshot,
    PayloadKind::profile_account, PayloadKind::tab,             PayloadKind::tab_id,
    PayloadKind::insert_chart_result, PayloadKind::session,     PayloadKind::session_id,
    PayloadKind::op_result};

using Payload = std::variant<HelloPayload, PptxPresentationPayload, ReconcileSnapshotPayload, ProfileAccountPayload,
                             TabPayload, TabIdPayload, InsertChartResultPayload, SessionPayload, SessionIdPayload,
                             OpResultPayload>;

// Reads a payload value as the record of `kind` (messages without a position).
base::Result<Payload> payload_from_json(PayloadKind kind, const Json& payload);

// Reads one record from a parsed payload value.
template <class R>
base::Result<R> read_payload(const Json& payload) {
  return base::json::read_value<R>(payload);
}

// The answer of the send-to-Slides command: compact JSON, keys `ok`, `error`, `objectId` in
// that order, the absent ones left out.
struct SendToSlidesReply {
  bool ok = false;
  std::optional<std::string> error;
  std::optional<std::string> object_id;
};
std::string send_to_slides_reply_json(const SendToSlidesReply& reply);

}  // namespace pelnor::bridge
