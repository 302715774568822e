#pragma once
#include <string>
#include <string_view>

namespace pelnor::documents {

// Escapes text for a double-quoted XML attribute: & < > and " become entities; the
// apostrophe and everything else is copied unchanged.
std::string xml_attr_escape(std::string_view text);

}  // namespace pelnor::documents
