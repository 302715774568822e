#pragma once
// The envelope of every bridge message, one per text frame: an object with `type` (a string)
// and `payload` (any value, null when absent), or an array of one or two elements, the type
// first. White space may stand around it; anything else after it, bytes that are not UTF-8,
// `type` or `payload` given twice, or any other shape make the text no envelope.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/json_record.h"
#include "base/result.h"

namespace pelnor::bridge {

struct WsEnvelope {
  std::string type;
  base::json::Json payload;
};

// The envelope of a frame's text, or nothing when the text is none.
std::optional<WsEnvelope> envelope_from_text(std::string_view text);

namespace detail {
// Reads the envelope of `text` as a record of `type` and `payload`, up to its end. A payload
// given and not null is read in place, from the text, by `read_payload`. Whether it was.
base::Result<bool> read_framed_payload(std::string_view text,
                                       const std::function<base::Status(base::json::Source&)>& read_payload);
}  // namespace detail

// Reads the payload of an envelope text as R. Read from the text itself, so that a key given
// twice inside the payload is refused (a parsed value would have kept only the later one).
template <class R>
base::Result<R> payload_from_frame(std::string_view text) {
  std::optional<R> payload;
  const bool given = BASE_TRY(detail::read_framed_payload(text, [&payload](base::json::Source& in) -> base::Status {
    payload = BASE_TRY(json_read(in, base::json::Tag<R>{}));
    return {};
  }));
  if (given) return std::move(*payload);
  // Absent or null: the record's own refusal of null.
  return base::json::read_value<R>(base::json::Json());
}

// The envelope the Hub writes: {"payload": ..., "type": ...}.
base::json::Json envelope(std::string_view type, base::json::Json payload);

}  // namespace pelnor::bridge
