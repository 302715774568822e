/*
 * Cuts a part name at its last dot and strips trailing digits from the stem:
 * "ppt/media/image7.png" gives "ppt/media/image" and ".png".
 */
#include "office/part_name.h"

namespace pelnor::office {

PartNameParts part_name_split(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot);
  while (!stem.empty() && stem.back() >= '0' && stem.back() <= '9') stem.remove_suffix(1);
  return PartNameParts{std::string(stem), std::string(extension)};
}

}  // namespace pelnor::office
