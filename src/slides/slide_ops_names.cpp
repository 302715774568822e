/*
 * Joins the header's name tables into the lists that slide_edit_parse quotes when it refuses an
 * unknown op, and puts an align op's choices into words.
 */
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

std::string align_keywords_text(std::optional<HorizontalAlign> horizontal, std::optional<VerticalAlign> vertical) {
  // Both arrays are indexed by enum value, so their order must follow the enums:
  // HorizontalAlign::center is 1 and picks "center".
  static constexpr std::string_view kHorizontal[] = {"left", "center", "right"};
  static constexpr std::string_view kVertical[] = {"top", "middle", "bottom"};
  std::string words;
  if (horizontal) words += kHorizontal[static_cast<int>(*horizontal)];
  if (vertical) {
    if (!words.empty()) words += ' ';
    words += kVertical[static_cast<int>(*vertical)];
  }
  return words;
}

}  // namespace pelnor::slides
