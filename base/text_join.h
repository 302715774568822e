#pragma once
// Joining texts with a separator, the one form every report and listing uses.
#include <string>
#include <string_view>
#include <vector>

namespace base {

// The parts in order with the separator between each two: {"a", "b"} and ", " give "a, b"; no
// parts give the empty text.
inline std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

}  // namespace base
