#include "documents/value_text.h"

#include "base/json.h"
#include "documents/xml_attr_escape.h"

namespace pelnor::documents {

std::string json_value_as_string(const base::json::Json* value) {
  if (value == nullptr || value->is_null()) return {};
  if (value->is_string()) return value->get<std::string>();
  return base::json::write(*value);
}

std::string pptx_tag_element(std::string_view name, std::string_view value) {
  return "<p:tag name=\"" + xml_attr_escape(name) + "\" val=\"" + xml_attr_escape(value) + "\"/>";
}

}  // namespace pelnor::documents
