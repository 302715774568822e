#pragma once
// A reader for the paint graphs of a COLR version 1 table (base glyph list, layer list, clip
// list and the paint tables). Every read is bounds-checked against the table; a paint is named
// by its offset from the table start, so a walk can tell one it is already on.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quarvelin::render {

struct ColrStop {
  double offset = 0;             // position on the colour line
  std::uint16_t palette_index = 0;
  double alpha = 1;
};

struct ColrColorLine {
  std::uint8_t extend = 0;  // 0 pad, 1 repeat, 2 reflect
  std::vector<ColrStop> stops;
};

// One paint with the variation formats read at their default values; angles in half turns
// (1.0 = 180 degrees), lengths in font units.
struct ColrPaint {
  enum class Kind : std::uint8_t {
    layers, solid, linear, radial, sweep, glyph, colr_glyph, transform, translate, scale, rotate, skew, composite
  };
  Kind kind = Kind::solid;
  std::uint32_t child = 0;     // the paint below (glyph, transforms; composite source)
  std::uint32_t backdrop = 0;  // composite only
  std::uint8_t composite_mode = 0;
  std::uint32_t first_layer = 0, num_layers = 0;
  std::uint16_t palette_index = 0;
  double alpha = 1;
  std::uint16_t glyph = 0;
  ColrColorLine line;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0, r0 = 0, r1 = 0;
  double start_angle = 0, end_angle = 0;
  double xx = 1, yx = 0, xy = 0, yy = 1, dx = 0, dy = 0;  // transform, translate (dx, dy)
  double scale_x = 1, scale_y = 1, angle = 0, skew_x = 0, skew_y = 0, center_x = 0, center_y = 0;
};

struct ColrClipBox {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

class ColrV1Table {
 public:
  // Nothing when the bytes hold no version 1 table with a base glyph list.
  static std::optional<ColrV1Table> open(std::span<const std::uint8_t> table);

  std::optional<std::uint32_t> root_paint(std::uint32_t glyph) const;
  std::optional<ColrClipBox> clip_box(std::uint32_t glyph) const;
  std::optional<ColrPaint> paint(std::uint32_t offset) const;
  // The paint of layer `index` of the layer list.
  std::optional<std::uint32_t> layer(std::uint32_t index) const;
  std::uint32_t layer_count() const { return num_layers_; }

 private:
  std::span<const std::uint8_t> t_;
  std::uint32_t base_list_ = 0, num_base_ = 0;
  std::uint32_t layer_list_ = 0, num_layers_ = 0;
  std::uint32_t clip_list_ = 0;
};

}  // namespace quarvelin::render
