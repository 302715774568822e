#pragma once
// Small readers of Slides API members whose shape is not guaranteed: a member that counts only
// when it has the expected JSON type, else it is absent.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace pelnor::google {

// A non-negative JSON integer (signed or unsigned); none for negatives, floats and the rest.
inline std::optional<std::uint64_t> json_non_negative_integer(const base::json::Json* value) {
  if (value == nullptr) return std::nullopt;
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  if (value->is_number_integer()) {
    const std::int64_t v = value->get<std::int64_t>();
    if (v >= 0) return static_cast<std::uint64_t>(v);
  }
  return std::nullopt;
}

// The string at the keys (through objects only), or none.
inline const std::string* json_text_at(const base::json::Json& value, std::initializer_list<std::string_view> keys) {
  const base::json::Json* found = base::json::find(value, keys);
  return found != nullptr && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
}

inline std::optional<std::string> json_optional_text(const base::json::Json& value,
                                                     std::initializer_list<std::string_view> keys) {
  const std::string* text = json_text_at(value, keys);
  if (text == nullptr) return std::nullopt;
  return *text;
}

// The array at the keys, or none.
inline const base::json::Json* json_array_at(const base::json::Json& value,
                                             std::initializer_list<std::string_view> keys) {
  const base::json::Json* found = base::json::find(value, keys);
  return found != nullptr && found->is_array() ? found : nullptr;
}

}  // namespace pelnor::google
