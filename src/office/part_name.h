#pragma once
// Splitting a part name into the stem that numbered siblings share and its extension.
#include <string>
#include <string_view>
#include <utility>

namespace pelnor::office {

// ppt/slides/slide12.xml gives ("ppt/slides/slide", ".xml"): the name before its last "." with
// trailing ASCII digits removed, and the extension with its dot (empty without a dot).
std::pair<std::string, std::string> split_part_name(std::string_view part);

}  // namespace pelnor::office
