#pragma once
// Splitting a part name into the stem that numbered siblings share and its extension.
#include <string>
#include <string_view>

namespace pelnor::office {

struct PartNameParts {
  std::string stem;       // before the last ".", trailing ASCII digits removed
  std::string extension;  // from the last "." (included) to the end; empty without a dot
  bool operator==(const PartNameParts&) const = default;
};
// ppt/slides/slide12.xml gives ("ppt/slides/slide", ".xml"); a non-ASCII digit stops the removal.
PartNameParts part_name_split(std::string_view name);

}  // namespace pelnor::office
