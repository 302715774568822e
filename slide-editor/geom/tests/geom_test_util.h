/*
 * Builds presets by name and reduces the resulting geometry to forms that are easy to compare: a
 * letter string for the segment kinds and a list of corner points. The expect helpers then check
 * points, rectangles and handles field by field within a tolerance. The helpers hold no state, and
 * as inline functions in a header they can be included by several test files.
 */
#pragma once
// Helpers shared by the geometry tests.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "slide-editor/geom/preset/preset_geometry.h"
#include "slide-editor/geom/shape_geometry.h"

namespace quarvelin::geom::testing {

inline std::optional<ShapeGeometry> build(std::string_view name, double w, double h,
                                          std::initializer_list<double> adj = {}) {
  // The vector keeps the values alive while the builder reads them. An empty list leaves the
  // catalogue defaults in force, and an unknown name gives an empty optional, so callers that
  // dereference must pass a known one.
  const std::vector<double> v(adj);
  return preset_geometry_build(name, w, h, v);
}

// The end points of every move and line, in order (arcs and curves skipped).
inline std::vector<Point> vertices(const std::vector<PathSegment>& segs) {
  std::vector<Point> out;
  for (const auto& s : segs)
    if (s.kind == SegmentKind::move || s.kind == SegmentKind::line) out.push_back(s.p[0]);
  return out;
}

inline std::string kinds(const std::vector<PathSegment>& segs) {
  std::string out;
  // The letters are indexed by the enum's value, so their order must follow SegmentKind: move 0 is
  // M, cubic 3 is C, close 4 is Z.
  for (const auto& s : segs) out += "MLQCZ"[static_cast<int>(s.kind)];
  return out;
}

// Compares to the given number of printed decimals: |a - b| <= half a unit of the last digit.
inline void expect_point(Point got, Point want, double tol, const char* what = "") {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
}

inline void expect_points(const std::vector<Point>& got, std::initializer_list<Point> want, double tol) {
  // The size must match before got[i] is read. A failure here leaves only this helper; the calling
  // test goes on.
  ASSERT_EQ(got.size(), want.size());
  std::size_t i = 0;
  for (const auto& p : want) {
    EXPECT_NEAR(got[i].x, p.x, tol) << "vertex " << i;
    EXPECT_NEAR(got[i].y, p.y, tol) << "vertex " << i;
    ++i;
  }
}

inline void expect_rect(const TextRect& got, TextRect want, double tol) {
  EXPECT_NEAR(got.left, want.left, tol);
  EXPECT_NEAR(got.top, want.top, tol);
  EXPECT_NEAR(got.right, want.right, tol);
  EXPECT_NEAR(got.bottom, want.bottom, tol);
}

inline void expect_handle(const AdjustHandle& h, Point pos, Point origin, Point scale, uint32_t index, double lo,
                          double hi, double tol = 1e-9) {
  EXPECT_NEAR(h.pos_x, pos.x, tol);
  EXPECT_NEAR(h.pos_y, pos.y, tol);
  EXPECT_NEAR(h.origin_x, origin.x, tol);
  EXPECT_NEAR(h.origin_y, origin.y, tol);
  // Scales get a tighter bound because they are multiplied by values up to 100000 and more: an
  // error of 1e-12 then moves a handle by about 1e-7.
  EXPECT_NEAR(h.scale_x, scale.x, 1e-12);
  EXPECT_NEAR(h.scale_y, scale.y, 1e-12);
  EXPECT_EQ(h.adjust_index, index);
  EXPECT_NEAR(h.min, lo, 1e-6);
  EXPECT_NEAR(h.max, hi, 1e-6);
}

// Largest distance of a cubic's sampled points from an ellipse (centre, radii), in the radial sense.
inline double cubic_max_error(Point p0, const PathSegment& c, Point centre, double rx, double ry) {
  double worst = 0;
  // Samples t from 0.05 to 0.95; the two ends are not measured.
  for (int i = 1; i < 20; ++i) {
    const double t = i / 20.0, u = 1 - t;
    const double x = u * u * u * p0.x + 3 * u * u * t * c.p[0].x + 3 * u * t * t * c.p[1].x + t * t * t * c.p[2].x;
    const double y = u * u * u * p0.y + 3 * u * u * t * c.p[0].y + 3 * u * t * t * c.p[1].y + t * t * t * c.p[2].y;
    // Dividing by the radii turns the ellipse into a unit circle, so the point computed next lies
    // on the same ray from the centre. Both radii must be non-zero.
    const double ang = std::atan2((y - centre.y) / ry, (x - centre.x) / rx);
    const double ex = centre.x + rx * std::cos(ang), ey = centre.y + ry * std::sin(ang);
    worst = std::max(worst, std::hypot(x - ex, y - ey));
  }
  return worst;
}

}  // namespace quarvelin::geom::testing
