#pragma once
// The preset text warps: each name gives its default adjust values and, for
// resolved values, the guide paths (unit coordinates) the text lines follow.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "slide-editor/geom/measure.h"

namespace quarvelin::geom {

// How the lines of a single guide sit on its path.
enum class GuidePlacement : uint8_t {
  last_line,    // the last line on the path, earlier lines on parallel paths
  first_line,   // the first line on the path, later lines on parallel paths
  middle_line,  // the middle between first and last line on the path
};

// Text fills the band between the two paths, from their starts towards their ends.
struct WarpPairGuide {
  std::vector<WarpSegment> upper;
  std::vector<WarpSegment> lower;
};

// Text lines follow the path.
struct WarpSingleGuide {
  std::vector<WarpSegment> path;
  GuidePlacement placement = GuidePlacement::last_line;
};

using WarpGuide = std::variant<WarpPairGuide, WarpSingleGuide>;

// The default adjust values of a warp (one or two); empty for any name not in
// the table, "textNoShape" included. Names compare byte for byte.
std::span<const double> text_warp_lookup(std::string_view name);

// Every name of the table, in table order.
std::vector<std::string_view> text_warp_preset_names();

// One to three guides, top to bottom; none for a name not in the table. Value i
// is the finite override i, else default i, else 0.
std::optional<std::vector<WarpGuide>> text_warp_build(std::string_view name, std::span<const double> overrides,
                                                      std::span<const double> defaults);

// The resolved adjust values of one build.
struct WarpAdjust {
  std::span<const double> overrides;
  std::span<const double> defaults;

  double value(std::size_t i) const;
  // Value i / 100000 clamped to [lo, hi].
  double warp_adjust(std::size_t i, double lo, double hi) const;
  // Value 0 / 60000 reduced into [0, 360).
  double warp_adjust_angle() const;
};

}  // namespace quarvelin::geom
