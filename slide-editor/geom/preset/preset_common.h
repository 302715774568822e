#pragma once
// Small helpers shared by the preset builders (not part of the public interface).
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <vector>

#include "slide-editor/geom/shape_geometry.h"

namespace quarvelin::geom::detail {

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kDegToRad = std::numbers::pi / 180.0;
inline constexpr double kRadToDeg = 180.0 / std::numbers::pi;

// The standard's pin: min(max(x, lo), hi).
inline double pin(double lo, double x, double hi) { return std::min(std::max(x, lo), hi); }
// max(lo, min(v, hi)).
inline double clampv(double v, double lo, double hi) { return std::max(lo, std::min(v, hi)); }
// Bounds that divide by ss divide by this instead.
inline double floor_ss(double ss) { return std::max(ss, 1e-9); }

inline std::vector<PathSegment> polygon(std::initializer_list<Point> pts) {
  PathBuilder b;
  path_polygon(b, pts);
  return b.take();
}
inline std::vector<PathSegment> polygon(const std::vector<Point>& pts) {
  PathBuilder b;
  path_polygon(b, pts);
  return b.take();
}
inline void append(std::vector<PathSegment>& to, const std::vector<PathSegment>& more) {
  to.insert(to.end(), more.begin(), more.end());
}
inline std::vector<PathSegment> ellipse(double cx, double cy, double rx, double ry) {
  PathBuilder b;
  path_ellipse(b, cx, cy, rx, ry);
  return b.take();
}
// A visual angle (degrees) on an ellipse with half-axes (rx, ry) as a parametric angle (degrees).
inline double visual_to_parametric(double deg, double rx, double ry) {
  return std::atan2(rx * std::sin(deg * kDegToRad), ry * std::cos(deg * kDegToRad)) * kRadToDeg;
}
inline AdjustHandle handle(double px, double py, double ox, double oy, double sx, double sy, uint32_t index,
                           double lo, double hi) {
  return {px, py, ox, oy, sx, sy, index, lo, hi};
}
inline TextRect inset(double w, double h, double i) { return {i, i, w - i, h - i}; }

}  // namespace quarvelin::geom::detail
