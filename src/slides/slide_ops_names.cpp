#include "slides/slide_ops_names.h"

namespace pelnor::slides {

namespace {
template <std::size_t N>
std::string joined(const std::array<std::string_view, N>& names) {
  std::string out;
  for (const auto name : names) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}
}  // namespace

std::string slide_op_names_list() { return joined(kSlideOpNames); }
std::string shape_op_names_list() { return joined(kShapeOpNames); }

}  // namespace pelnor::slides
