#pragma once
// Model content made from nothing: the default slide master with its eleven
// layouts, a blank presentation around it, and new slides from a layout.
// Frames are designed on a 960 x 540 grid and scaled to the slide size.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "slide-editor/model/presentation.h"
#include "slide-editor/model/shape.h"
#include "slide-editor/model/text.h"
#include "slide-editor/model/theme.h"

namespace quarvelin::model {

// A frame on the 960 x 540 design grid.
struct GridFrame {
  double x = 0;
  double y = 0;
  double cx = 0;
  double cy = 0;
};

struct MasterBuild {
  SlideMaster master;
  std::uint32_t next_id = 0;  // the caller's counter plus 76 (saturating)
};

struct MasterTextStyles {
  ListStyle title;
  ListStyle body;
  ListStyle other;
};

// The default master and its layouts. counter is the last id already in use;
// the 75 ids of the master follow it and stop at the top of the u32 range.
MasterBuild master_default_build(double width, double height, Theme theme, std::uint32_t counter);

// A blank presentation around the default master; with_first_slide adds one
// slide made from the "Title Slide" layout.
Presentation presentation_default(double width, double height, Theme theme, bool with_first_slide);

// A slide holding the layout's placeholders (not date, footer, slide number or
// header), frames and text inherited. Draws ids from presentation.last_id,
// which keeps them even when no slide comes back (the counter is exhausted).
// A layout id that matches nothing gives a slide without shapes.
std::optional<Slide> slide_new_from_layout(Presentation& presentation, std::uint32_t layout_id);

// The builders; counter is the last id in use, sx = W/960 and sy = H/540.
Shape placeholder_shape_new(std::uint32_t& counter, std::string_view name, PlaceholderType kind,
                            std::uint32_t idx, GridFrame grid, double sx, double sy);
Shape title_placeholder_new(std::uint32_t& counter, double sx, double sy);
Shape body_placeholder_new(std::uint32_t& counter, double sx, double sy, std::string_view name,
                           std::uint32_t idx, GridFrame grid);
Shape comparison_heading_new(std::uint32_t& counter, double sx, double sy, std::string_view name,
                             std::uint32_t idx, double grid_x);
// Date, footer and slide-number placeholders, in that order.
std::array<Shape, 3> footer_placeholders_new(std::uint32_t& counter, double sx, double sy);
MasterTextStyles master_text_styles_default();
ListStyle default_text_style_new();

}  // namespace quarvelin::model
