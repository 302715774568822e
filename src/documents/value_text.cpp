/*
 * Strings bypass the JSON writer, so they come out without quotes or escapes.
 */
#include "documents/value_text.h"

#include "base/json.h"

namespace pelnor::documents {

std::string json_value_as_string(const base::json::Json* value) {
  if (value == nullptr || value->is_null()) return {};
  if (value->is_string()) return value->get<std::string>();
  return base::json::write(*value);
}

}  // namespace pelnor::documents
