#pragma once
// Logical-to-device mapping of playback (window, viewport, map modes, world transform) and
// the shape records as paths of lines and cubic curves in logical units.
#include <optional>
#include <span>

#include "slide-editor/metafile/drawing.h"

namespace quarvelin::metafile {

// Pixels per millimetre of the reference device unless a header says otherwise (96 / 25.4).
inline constexpr double kDefaultPxPerMm = 96.0 / 25.4;

enum MapMode : std::uint32_t {
  kMmText = 1, kMmLoMetric = 2, kMmHiMetric = 3, kMmLoEnglish = 4, kMmHiEnglish = 5, kMmTwips = 6,
  kMmIsotropic = 7, kMmAnisotropic = 8,
};
enum WorldTransformMode : std::uint32_t { kMwtIdentity = 1, kMwtLeftMultiply = 2, kMwtRightMultiply = 3, kMwtSet = 4 };

// Row-vector convention: (x, y) -> (x m11 + y m21 + dx, x m12 + y m22 + dy).
struct WorldTransform {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
  friend bool operator==(const WorldTransform&, const WorldTransform&) = default;
};

struct MappingState {
  PointD window_org{0, 0};
  PointD window_ext{1, 1};
  PointD viewport_org{0, 0};
  PointD viewport_ext{1, 1};
  WorldTransform world;
  PointD px_per_mm{kDefaultPxPerMm, kDefaultPxPerMm};
  std::uint32_t map_mode = kMmText;
};

// The scale (sx, sy) of the map mode.
PointD map_scale(const MappingState& m);
PointD map_point(const MappingState& m, double x, double y);
PathElement map_path_element(const MappingState& m, const PathElement& e);
// The bounding box of the four mapped corners when finite with both sides above 1e-6.
std::optional<ClipRect> map_rect(const MappingState& m, double x0, double y0, double x1, double y1);
std::optional<ClipRect> rect_from_corners(PointD a, PointD b);
void modify_world_transform(MappingState& m, const WorldTransform& x, std::uint32_t mode);

// Figures of `counts` points each, taken in order; closed when `close`.
Path poly_polygon_path(std::span<const PointD> points, std::span<const std::uint32_t> counts, bool close);
// One curve per complete group of three points; a remainder of one or two is ignored.
Path bezier_triples(std::span<const PointD> points);
// Curves of an elliptical arc from angle `start` sweeping `sweep` radians, in at most 8 steps.
Path arc_curves(double cx, double cy, double rx, double ry, double start, double sweep);
Path box_ellipse_path(double left, double top, double right, double bottom);
Path box_round_rect_path(double left, double top, double right, double bottom, double corner_w, double corner_h);
enum class ArcKind : std::uint8_t { arc = 0, chord = 1, pie = 2 };
Path box_arc_path(double left, double top, double right, double bottom, PointD start, PointD end, ArcKind kind);

}  // namespace quarvelin::metafile
