#pragma once
// Reading members of replies built by others: a member reached through nested objects, and
// its text or count with a default.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/json.h"

namespace base::json {

// The value at keys[0]/keys[1]/... through objects only; nothing when a step is missing or the
// value on the way is not an object.
inline const Json* find(const Json& value, std::initializer_list<std::string_view> keys) {
  const Json* at = &value;
  for (std::string_view key : keys) {
    if (!at->is_object()) return nullptr;
    auto it = at->find(key);
    if (it == at->end()) return nullptr;
    at = &*it;
  }
  return at;
}

// The text at the keys; empty when it is missing or not a text.
inline std::string text_or_empty(const Json& value, std::initializer_list<std::string_view> keys) {
  const Json* at = find(value, keys);
  return at != nullptr && at->is_string() ? at->get<std::string>() : std::string();
}

// The non-negative integer at the keys (values built in code hold small ones as signed); else 0.
inline std::uint64_t unsigned_or_zero(const Json& value, std::initializer_list<std::string_view> keys) {
  const Json* at = find(value, keys);
  if (at == nullptr) return 0;
  if (at->is_number_unsigned()) return at->get<std::uint64_t>();
  if (at->is_number_integer() && at->get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(at->get<std::int64_t>());
  return 0;
}

}  // namespace base::json
