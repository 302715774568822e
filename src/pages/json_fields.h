#pragma once
// Typed reads of one member of a JSON object, for the page's documents and payloads: nothing when
// the value is not an object, the member is missing or has another type (numbers only when finite).
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace pelnor::pages {

inline const base::json::Json* json_field(const base::json::Json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  auto it = value.find(key);
  return it == value.end() ? nullptr : &*it;
}

inline std::optional<std::string> json_field_text(const base::json::Json& value, std::string_view key) {
  const base::json::Json* v = json_field(value, key);
  return v && v->is_string() ? std::optional(v->get<std::string>()) : std::nullopt;
}

inline std::optional<double> json_field_number(const base::json::Json& value, std::string_view key) {
  const base::json::Json* v = json_field(value, key);
  if (!v || !v->is_number()) return std::nullopt;
  const double d = v->get<double>();
  return std::isfinite(d) ? std::optional(d) : std::nullopt;
}

inline std::optional<bool> json_field_flag(const base::json::Json& value, std::string_view key) {
  const base::json::Json* v = json_field(value, key);
  return v && v->is_boolean() ? std::optional(v->get<bool>()) : std::nullopt;
}

}  // namespace pelnor::pages
