#include "bridge/envelope.h"

#include <utility>

#include "base/text.h"

namespace pelnor::bridge {

namespace json = base::json;

namespace {
base::Result<WsEnvelope> json_read(json::Source& in, json::Tag<WsEnvelope>) {
  static const auto record = json::Record<WsEnvelope>("WsEnvelope")
                                 .required("type", &WsEnvelope::type)
                                 .optional("payload", &WsEnvelope::payload, json::Presence::optional_trailing);
  return record.read(in);
}

// The payload of a framed record: read, in place, by the reader of the read under way (records
// are read synchronously, on the calling thread), so that one record serves every payload type.
struct FramedSlot {};
struct Framed {
  std::string type;
  std::optional<FramedSlot> payload;
};
thread_local const std::function<base::Status(json::Source&)>* framed_reader = nullptr;

base::Result<FramedSlot> json_read(json::Source& in, json::Tag<FramedSlot>) {
  BASE_TRY_VOID((*framed_reader)(in));
  return FramedSlot{};
}

}  // namespace

namespace detail {

base::Result<bool> read_framed_payload(std::string_view text,
                                       const std::function<base::Status(json::Source&)>& read_payload) {
  static const auto record = json::Record<Framed>("WsEnvelope")
                                 .required("type", &Framed::type)
                                 .optional("payload", &Framed::payload, json::Presence::optional_trailing);
  struct Scope {
    const std::function<base::Status(json::Source&)>* outer;
    ~Scope() { framed_reader = outer; }
  } scope{std::exchange(framed_reader, &read_payload)};
  auto in = json::text_source(text);
  const Framed framed = BASE_TRY(record.read(*in));
  BASE_TRY_VOID(in->finish());
  return framed.payload.has_value();
}

}  // namespace detail

std::optional<WsEnvelope> envelope_from_text(std::string_view text) {
  if (!base::is_valid_utf8(text)) return std::nullopt;
  auto in = json::text_source(text);
  auto read = json_read(*in, json::Tag<WsEnvelope>{});
  if (!read || !in->finish()) return std::nullopt;
  return std::move(*read);
}

json::Json envelope(std::string_view type, json::Json payload) {
  json::Json out = json::Json::object();
  out["type"] = std::string(type);
  out["payload"] = std::move(payload);
  return out;
}

}  // namespace pelnor::bridge
