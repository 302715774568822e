/*
 * Helpers that build tag markup, split a part name and test a picture file; they share no state
 * and call none of each other.
 */
#include "documents/package_helpers.h"

#include <filesystem>
#include <system_error>

#include "base/json.h"
#include "documents/chart_png.h"
#include "documents/value_text.h"

namespace pelnor::documents {

std::string concat_item_texts(const std::vector<std::pair<std::string, std::string>>& items) {
  std::string out;
  for (const auto& [name, value] : items) out += pptx_tag_element(name, value);
  return out;
}

// "ppt/slides/slide12.xml" gives "ppt/slides/slide" and ".xml", so a new number fits between the
// two.
PartNameParts part_name_split(std::string_view name) {
  const auto dot = name.rfind('.');
  std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot);
  while (!stem.empty() && stem.back() >= '0' && stem.back() <= '9') stem.remove_suffix(1);
  return PartNameParts{std::string(stem), std::string(extension)};
}

std::optional<std::string> chart_png_candidate(std::string path) {
  std::error_code ec;
  // The error_code overload reports a failed file query through ec instead of throwing.
  if (!std::filesystem::is_regular_file(path, ec) || ec) return std::nullopt;
  auto data = chart_png_read_file(path);
  // The first test catches a failed read, the second a picture that holds no chart data.
  if (!data || !data->has_value()) return std::nullopt;
  return path;
}

}  // namespace pelnor::documents
