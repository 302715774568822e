#pragma once
// One member of a JSON object, for the readers of values whose shape is not guaranteed.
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

}  // namespace base::json
