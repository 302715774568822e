#pragma once
// Typed reads of one member of a JSON object, for the page's documents and payloads: nothing when
// the value is not an object, the member is missing or has another type (numbers only when finite).
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_member.h"

namespace pelnor::pages {

inline std::optional<double> json_field_number(const base::json::Json& value, std::string_view key) {
  const base::json::Json* v = base::json::member(value, key);
  if (!v || !v->is_number()) return std::nullopt;
  const double d = v->get<double>();
  return std::isfinite(d) ? std::optional(d) : std::nullopt;
}

inline std::optional<bool> json_field_flag(const base::json::Json& value, std::string_view key) {
  const base::json::Json* v = base::json::member(value, key);
  return v && v->is_boolean() ? std::optional(v->get<bool>()) : std::nullopt;
}

}  // namespace pelnor::pages
