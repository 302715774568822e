/*
 * Works in a single pass over the input, so the ampersand of an entity just written is not escaped
 * again.
 */
#include "documents/xml_attr_escape.h"

namespace pelnor::documents {

std::string xml_attr_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace pelnor::documents
