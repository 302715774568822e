#pragma once
// The text form of a JSON value that the presentation-file code shows.
#include <string>
#include <string_view>

#include "base/json_fwd.h"

namespace pelnor::documents {

// A string as it is; null or no value as ""; anything else as its compact JSON text.
std::string json_value_as_string(const base::json::Json* value);
inline std::string json_value_as_string(const base::json::Json& value) { return json_value_as_string(&value); }

}  // namespace pelnor::documents
