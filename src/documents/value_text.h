#pragma once
// Small text helpers of the presentation-file code.
#include <string>
#include <string_view>

#include "base/json_fwd.h"

namespace pelnor::documents {

// A string as it is; null or no value as ""; anything else as its compact JSON text.
std::string json_value_as_string(const base::json::Json* value);
inline std::string json_value_as_string(const base::json::Json& value) { return json_value_as_string(&value); }

// One tag element of a tags part: <p:tag name="..." val="..."/> with both attributes escaped.
std::string pptx_tag_element(std::string_view name, std::string_view value);

}  // namespace pelnor::documents
