#pragma once
// Shape frames and geometry as the model stores them: a preset name with its
// adjust values, or custom paths in their own coordinate spaces.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quarvelin::model {

// A shape's frame in points; rotation in degrees.
struct Xfrm {
  double x = 0;
  double y = 0;
  double cx = 0;  // a non-positive extent is stored as 0
  double cy = 0;
  double rotation = 0;  // 0 when not finite
  bool flip_h = false;
  bool flip_v = false;

  bool operator==(const Xfrm&) const = default;
};

// How a geometry path is filled; the numbers are those the readers write.
enum class PathFillMode : uint8_t {
  norm = 0,  // filled with the shape's fill
  none = 1,  // not filled
  lighten = 2,
  lightenLess = 3,
  darken = 4,
  darkenLess = 5,
};

// One path of a custom geometry: absolute commands M, L, Q, C and Z with their
// coordinates, separated by single blanks, in a width x height space.
struct CustomPath {
  std::string data;
  double width = 0;
  double height = 0;
  bool stroke = true;
  PathFillMode fill_mode = PathFillMode::norm;

  bool operator==(const CustomPath&) const = default;
};

struct PresetGeometry {
  std::string preset = "rect";       // shape type name as written
  std::vector<double> adjust_values;  // adjust values in file units, document order

  bool operator==(const PresetGeometry&) const = default;
};

// An empty path list marks a placeholder without geometry of its own: the
// inherited geometry applies.
struct CustomGeometry {
  std::vector<CustomPath> paths;

  bool operator==(const CustomGeometry&) const = default;
};

// Default-constructed: the preset "rect" with no adjust values.
using Geometry = std::variant<PresetGeometry, CustomGeometry>;

// True for a custom geometry without paths (inherit the geometry).
bool geometry_is_inherited(const Geometry& geometry);

// Presets drawn as open lines: "arc", "line", "straightConnector1" and every
// bent or curved connector. Exact, case-sensitive.
bool preset_is_line_like(std::string_view preset);

}  // namespace quarvelin::model
