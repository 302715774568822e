#pragma once
// One member of a JSON object, for the readers of values whose shape is not guaranteed: as a
// text, a flag or compact JSON. The text or empty form is base::json::text_or_empty (base/json.h).
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace base::json {

// find with one key: the object's member, or nothing (also when the value is no object).
inline const Json* member(const Json& object, std::string_view key) { return find(object, {key}); }

// The member's text when it is a string; nothing when it is missing or of another type.
inline std::optional<std::string> string_member(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// The member's text in place when it is a string, else the empty text: for readers that treat a
// missing text as an empty one and keep no copy.
inline std::string_view string_view_member(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  if (value == nullptr || !value->is_string()) return {};
  return value->get_ref<const std::string&>();
}

// Whether the member is the JSON value true: a missing member, or one of another type, is not.
inline bool is_true(const Json* value) { return value != nullptr && value->is_boolean() && value->get<bool>(); }
inline bool is_true(const Json& object, std::string_view key) { return is_true(member(object, key)); }

// The member as compact JSON text (a string in quotes); "null" when it is missing.
inline std::string json_of(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  return value != nullptr ? write(*value) : std::string("null");
}

}  // namespace base::json
