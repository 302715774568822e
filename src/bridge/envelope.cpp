#include "bridge/envelope.h"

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
}  // namespace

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
