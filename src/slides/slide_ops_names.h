#pragma once
// The names of the slide operations and shape operations, in the order the refusal texts list
// them (resize, the other name of move, is accepted but not listed).
#include <array>
#include <string>
#include <optional>
#include <string_view>

#include "slides/slide_ops.h"

namespace pelnor::slides {

inline constexpr std::array<std::string_view, 4> kSlideOpNames = {"add_slide", "duplicate_slide", "delete_slide",
                                                                   "move_slide"};
inline constexpr std::array<std::string_view, 14> kShapeOpNames = {
    "set_text", "move",   "align",  "add_text_box", "add_shape", "add_picture", "insert_chart",
    "delete",   "z_order", "rename", "set_fill",     "rotate",    "set_cell",    "set_notes"};

// The names joined with ", ".
std::string slide_op_names_list();
std::string shape_op_names_list();

// The words of an align op's choices joined by one space, a missing one left out: "center
// middle", "left", "".
std::string align_keywords_text(std::optional<HorizontalAlign> horizontal, std::optional<VerticalAlign> vertical);

}  // namespace pelnor::slides
