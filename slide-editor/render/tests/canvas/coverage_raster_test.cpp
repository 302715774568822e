#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "slide-editor/render/coverage_raster.h"

namespace quarvelin::render {
namespace coverage_raster_test {

using geom::PathSegment;

Path box_path(double x0, double y0, double x1, double y1, bool clockwise = true) {
  Path p = rect_path(x0, y0, x1, y1);
  if (!clockwise) p = {PathSegment::move_to({x0, y0}), PathSegment::line_to({x0, y1}), PathSegment::line_to({x1, y1}),
                       PathSegment::line_to({x1, y0}), PathSegment::close()};
  return p;
}

Path joined(Path a, const Path& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A circle of radius r about (cx, cy) from four quarter-turn cubics, turning the other way
// round for a negative turn.
Path circle_path(double cx, double cy, double r, double turn = 1) {
  const double k = 0.5522847498 * r, s = turn * r, t = turn * k;
  return {PathSegment::move_to({cx + r, cy}),
          PathSegment::cubic_to({cx + r, cy + t}, {cx + k, cy + s}, {cx, cy + s}),
          PathSegment::cubic_to({cx - k, cy + s}, {cx - r, cy + t}, {cx - r, cy}),
          PathSegment::cubic_to({cx - r, cy - t}, {cx - k, cy - s}, {cx, cy - s}),
          PathSegment::cubic_to({cx + k, cy - s}, {cx + r, cy - t}, {cx + r, cy}),
          PathSegment::close()};
}

double ink(const std::vector<std::uint8_t>& coverage) {
  return std::accumulate(coverage.begin(), coverage.end(), 0.0) / 255.0;
}

TEST(CoverageRaster, GivesEachPixelTheAreaThePathCoversThere) {
  struct Case {
    const char* name;
    Path path;
    double area;  // of the path inside the 8 x 6 grid
    double tolerance = 0.02;  // curves lose a little to their chords
  };
  const double pi = 3.141592653589793;
  const Case cases[] = {
      {"a box on fractional edges", box_path(1.25, 1.5, 3.75, 2.5), 2.5},
      {"a triangle", {PathSegment::move_to({1, 1}), PathSegment::line_to({7, 1.5}), PathSegment::line_to({2.2, 5.3})},
       0.5 * std::abs((7 - 1) * (5.3 - 1) - (2.2 - 1) * (1.5 - 1))},
      {"a ring from cubics", joined(circle_path(4, 3, 2.6), circle_path(4, 3, 1.2, -1)), pi * (2.6 * 2.6 - 1.2 * 1.2), 0.3},
      {"a quadratic bump", {PathSegment::move_to({1, 5}), PathSegment::quad_to({4, -1}, {7, 5}), PathSegment::close()},
       2.0 / 3.0 * 6 * 3, 0.2},
      {"two boxes overlapping the same way round count once", joined(box_path(1, 1, 5, 4), box_path(3, 2, 7, 5)),
       12 + 12 - 4},
      {"a box turning the other way cuts a hole", joined(box_path(1, 1, 7, 5), box_path(2, 2, 4, 4, false)), 24 - 4},
      {"a box past the grid's edges keeps only what lies inside", box_path(-5, -2, 3.5, 4), 3.5 * 4},
  };
  for (const auto& c : cases) {
    const auto coverage = coverage_raster(c.path, Affine{}, 8, 6);
    ASSERT_EQ(coverage.size(), 48u) << c.name;
    EXPECT_NEAR(ink(coverage), c.area, c.tolerance) << c.name;
  }
  // Exact per pixel for the box: a quarter, a half, three quarters of each edge pixel's rows.
  const auto box = coverage_raster(box_path(1.25, 1.5, 3.75, 2.5), Affine{}, 8, 6);
  const auto at = [&](int x, int y) { return int{box[static_cast<std::size_t>(y * 8 + x)]}; };
  EXPECT_EQ(at(1, 1), 96);   // 0.75 x 0.5
  EXPECT_EQ(at(2, 1), 128);  // 1 x 0.5
  EXPECT_EQ(at(3, 2), 96);
  EXPECT_EQ(at(0, 1), 0);
  EXPECT_EQ(at(4, 1), 0);
  // Where contours overlap the pixel is covered once; inside a hole not at all.
  const auto overlap = coverage_raster(joined(box_path(1, 1, 5, 4), box_path(3, 2, 7, 5)), Affine{}, 8, 6);
  EXPECT_EQ(overlap[2 * 8 + 3], 255);
  const auto holed = coverage_raster(joined(box_path(1, 1, 7, 5), box_path(2, 2, 4, 4, false)), Affine{}, 8, 6);
  EXPECT_EQ(holed[2 * 8 + 2], 0);
  EXPECT_EQ(holed[2 * 8 + 5], 255);
}

}  // namespace coverage_raster_test
}  // namespace quarvelin::render
