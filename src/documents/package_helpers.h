#pragma once
// Small helpers of the presentation-file code: the tag list of a tags part, splitting a part
// name for a numbered copy, and testing a chart picture candidate.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelnor::documents {

// One <p:tag name="..." val="..."/> per pair, in order, joined without separator.
std::string concat_item_texts(const std::vector<std::pair<std::string, std::string>>& items);

struct PartNameParts {
  std::string stem;       // before the last ".", trailing ASCII digits removed
  std::string extension;  // from the last "." (included) to the end; empty without a dot
  bool operator==(const PartNameParts&) const = default;
};
PartNameParts part_name_split(std::string_view name);

// The path when it names a regular file whose picture carries chart data; none otherwise
// (a folder, a missing or unreadable file, a picture without chart data).
std::optional<std::string> chart_png_candidate(std::string path);

}  // namespace pelnor::documents
