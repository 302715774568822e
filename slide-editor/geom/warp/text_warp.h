#pragma once
// Bending laid-out text along a text warp: the warp's guides are measured once
// per text block, every line is given a guide and a placement, and glyph
// outline points are mapped through the placement of their line.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "slide-editor/geom/measure.h"
#include "slide-editor/geom/warp/text_warp_presets.h"

namespace quarvelin::geom {

struct MeasuredPairGuide {
  MeasuredPolyline upper;
  MeasuredPolyline lower;
};

struct MeasuredSingleGuide {
  MeasuredPolyline path;
  GuidePlacement placement = GuidePlacement::last_line;
};

using MeasuredGuide = std::variant<MeasuredPairGuide, MeasuredSingleGuide>;

// The guides of one warp measured in a text block, top to bottom.
struct PreparedTextWarp {
  std::vector<MeasuredGuide> guides;
};

struct Box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// One laid-out line, as the text layout reports it.
struct LineBox {
  bool has_ink = false;
  Box ink_box;  // union of the glyph outline bounds; only with has_ink
  double line_left = 0;
  double line_right = 0;
  double anchor_y = 0;  // the y that lands on a single guide's path
};

// A line stretched into the band between a pair guide's paths.
struct BandPlacement {
  std::size_t guide = 0;
  double centre_x = 0;
  double h_scale = 1;
  double mean_length = 0;
  double band_top = 0;
  double band_bottom = 1;
};

// A line bent along a single guide's path, or along a path parallel to it.
struct OnPathPlacement {
  bool uses_offset = false;
  std::size_t offset_index = 0;  // into TextWarpMapping::offsets, with uses_offset
  std::size_t guide = 0;
  double line_left = 0;
  double start_distance = 0;
  double path_scale = 1;
  double anchor_y = 0;
};

using LinePlacement = std::variant<BandPlacement, OnPathPlacement>;

inline constexpr std::size_t kMaxWarpOffsets = 4096;
// Points of all offset polylines of one mapping together (about 6 MB).
inline constexpr std::size_t kMaxWarpOffsetPoints = 262'144;

// Borrows the prepared warp, which must outlive it.
struct TextWarpMapping {
  std::vector<LinePlacement> placements;  // one per line box
  std::vector<MeasuredPolyline> offsets;
  const PreparedTextWarp* warp = nullptr;
  double scale = 1;  // largest magnification of the text, in [1, 10000]
};

// None for a rectangle that is not finite or a name with no warp: the text is then drawn unwarped.
std::optional<PreparedTextWarp> text_warp_prepare(std::string_view name, std::span<const double> overrides,
                                                  double x0, double y0, double x1, double y1);
// Of the area only x0 and x1 are read.
TextWarpMapping text_warp_apply(const PreparedTextWarp& warp, std::span<const LineBox> lines, const Box& area);
// The guide of line `line` among `line_count` lines shared out over `guide_count` guides.
std::size_t warp_line_guide(std::size_t line, std::size_t line_count, std::size_t guide_count);
// A point of a glyph outline on line `line`; points that cannot be mapped stay where they were.
Point text_warp_map_point(const TextWarpMapping& mapping, std::size_t line, double x, double y);

}  // namespace quarvelin::geom
