#include "office/part_name.h"

namespace pelnor::office {

std::pair<std::string, std::string> split_part_name(std::string_view part) {
  const std::size_t dot = part.rfind('.');
  std::string_view stem = dot == std::string_view::npos ? part : part.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view() : part.substr(dot);
  while (!stem.empty() && stem.back() >= '0' && stem.back() <= '9') stem.remove_suffix(1);
  return {std::string(stem), std::string(extension)};
}

}  // namespace pelnor::office
