#pragma once
// Reading the account service's replies: a member reached through nested objects.
#include <initializer_list>
#include <string_view>

#include "base/json.h"

namespace pelnor {

// The value at keys[0]/keys[1]/... through objects only; nothing when a step is missing or the
// value on the way is not an object.
inline const base::json::Json* json_find(const base::json::Json& value, std::initializer_list<std::string_view> keys) {
  const base::json::Json* at = &value;
  for (std::string_view key : keys) {
    if (!at->is_object()) return nullptr;
    auto it = at->find(key);
    if (it == at->end()) return nullptr;
    at = &*it;
  }
  return at;
}

}  // namespace pelnor
