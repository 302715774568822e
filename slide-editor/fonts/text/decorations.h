#pragma once
// Text decorations: underline, strikethrough and highlight rectangles made character by
// character with neighbours merged, and the geometry the drawer asks of them.
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "slide-editor/fonts/text/types.h"

namespace quarvelin::fonts {

struct DashSegments {
  std::vector<std::pair<double, double>> points;
  double stroke_width = 0;
};
// Wavy decorations only: the zig-zag's points and its stroke width.
std::optional<DashSegments> dash_segments(const TextDecoration& decoration);
// The rectangles (x0, y0, x1, y1) to fill for a solid or dashed decoration.
std::vector<std::array<double, 4>> dash_pattern_segments(const TextDecoration& decoration);
// The point an upright glyph of vertical text turns about; none for other runs.
std::optional<std::pair<double, double>> char_anchor_point(const GlyphRun& run, std::uint32_t glyph, double x,
                                                            double y);

// The geometry of one character that decorations read.
struct DecoratedChar {
  double left = 0;
  double right = 0;
  double baseline = 0;
  double line_top = 0;
  double line_bottom = 0;
  std::uint64_t paragraph = 0;
  bool white_space = false;
};
// Appends the character's decorations, merging with the most recent records.
void add_char_decorations(std::vector<TextDecoration>& out, const ShapedRun& run, const DecoratedChar& c);

}  // namespace quarvelin::fonts
