// Flattening, measuring, walking and offsetting guide polylines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "slide-editor/geom/measure.h"

namespace quarvelin::geom {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

void expect_at(const MeasuredPolyline& p, double d, Point point, Point tangent, double tol = 1e-9) {
  const auto got = polyline_point_at(p, d);
  EXPECT_NEAR(got.point.x, point.x, tol) << "distance " << d;
  EXPECT_NEAR(got.point.y, point.y, tol) << "distance " << d;
  EXPECT_NEAR(got.tangent.x, tangent.x, tol) << "distance " << d;
  EXPECT_NEAR(got.tangent.y, tangent.y, tol) << "distance " << d;
}

TEST(PolylineMeasure, SkipsNonFiniteAndCollapsesRepeatedPoints) {
  auto p = polyline_measure({{0, 0}, {kNaN, 1}, {0, 0}, {0, 5e-10}, {kInf, 0}, {3, 4}}, false);
  ASSERT_EQ(p.points.size(), 2u);
  EXPECT_EQ(p.lengths, (std::vector<double>{0, 5}));
  EXPECT_EQ(polyline_total_length(p), 5);

  const auto empty = polyline_measure({{kNaN, 0}, {0, kInf}}, true);
  EXPECT_TRUE(empty.points.empty());
  EXPECT_TRUE(empty.closed);
  EXPECT_EQ(polyline_total_length(empty), 0);
  expect_at(empty, 3, {0, 0}, {1, 0});
  expect_at(polyline_measure({{2, 3}}, false), 7, {2, 3}, {1, 0});
}

TEST(PolylineMeasure, KeepsAtMostTheCap) {
  std::vector<Point> pts(kPolylineMaxPoints + 50);
  for (std::size_t i = 0; i < pts.size(); ++i) pts[i] = {static_cast<double>(i), 0};
  const auto p = polyline_measure(std::move(pts), false);
  EXPECT_EQ(p.points.size(), kPolylineMaxPoints);
  EXPECT_EQ(polyline_total_length(p), static_cast<double>(kPolylineMaxPoints - 1));
}

TEST(PolylinePointAt, OpenContinuesAndClosedWraps) {
  const auto open = polyline_measure({{0, 0}, {10, 0}}, false);
  expect_at(open, -2, {-2, 0}, {1, 0});
  expect_at(open, 13, {13, 0}, {1, 0});
  expect_at(open, kNaN, {0, 0}, {1, 0});

  // A 25 x 25 square: total length 100.
  const auto square = polyline_measure({{0, 0}, {25, 0}, {25, 25}, {0, 25}, {0, 0}}, true);
  ASSERT_EQ(polyline_total_length(square), 100);
  const struct {
    double d;
    Point point, tangent;
  } cases[] = {
      {-10, {0, 10}, {0, -1}},   // the point at 90
      {250, {25, 25}, {-1, 0}},  // the point at 50
      {90, {0, 10}, {0, -1}},
      {25, {25, 0}, {0, 1}},     // a vertex starts the next segment
      {100, {0, 0}, {1, 0}},     // wraps to the start
      {37.5, {25, 12.5}, {0, 1}},
  };
  for (const auto& c : cases) expect_at(square, c.d, c.point, c.tangent);
}

TEST(PolylineOffset, MovesLeftOfTravelAndCopiesWhenNothingToDo) {
  const auto base = polyline_measure({{0, 0}, {10, 0}}, false);
  const auto up = polyline_offset(base, 2);
  ASSERT_EQ(up.points.size(), 2u);
  EXPECT_EQ(up.points[0], (Point{0, -2}));
  EXPECT_EQ(up.points[1], (Point{10, -2}));

  for (double d : {0.0, kNaN, kInf}) {
    const auto same = polyline_offset(base, d);
    EXPECT_EQ(same.points, base.points);
    EXPECT_EQ(same.lengths, base.lengths);
  }

  // Corners of a closed square move along the bisector, the seam included.
  const auto square = polyline_measure({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, true);
  const auto out = polyline_offset(square, 1);
  const double k = 1 / std::sqrt(2.0);
  EXPECT_NEAR(out.points[0].x, -k, 1e-12);
  EXPECT_NEAR(out.points[0].y, -k, 1e-12);
  EXPECT_NEAR(out.points[2].x, 10 + k, 1e-12);
  EXPECT_NEAR(out.points[2].y, 10 + k, 1e-12);
  EXPECT_TRUE(out.closed);
}

TEST(WarpPathMeasure, StartsAndDropsSegmentsLikeAPath) {
  using S = WarpSegment;
  // A curve with no current point is dropped; a line before any move starts the chain.
  const std::vector<S> segs{S::quad(0.5, 0.5, 1, 1), S::cubic(0, 0, 1, 1, 1, 0), S::line(0, 0), S::line(1, 0)};
  const auto p = warp_path_measure(segs, 0, 0, 10, 10);
  ASSERT_EQ(p.points.size(), 2u);
  EXPECT_EQ(p.points[0], (Point{0, 0}));
  EXPECT_EQ(p.points[1], (Point{10, 0}));
  EXPECT_FALSE(p.closed);

  EXPECT_TRUE(warp_path_measure({}, 0, 0, 1, 1).points.empty());

  // Sub-paths are joined into one chain; a zero-width rectangle collapses onto one line.
  const auto joined = warp_path_measure(std::vector<S>{S::move(0, 0), S::line(1, 0), S::move(0, 1), S::line(1, 1)},
                                        5, 0, 5, 10);
  ASSERT_EQ(joined.points.size(), 2u);
  EXPECT_EQ(joined.points[1], (Point{5, 10}));
}

TEST(WarpPathMeasure, CurvesStayWithinToleranceAndKeepTheirEnds) {
  using S = WarpSegment;
  // A quadratic and a cubic in a 400 x 300 block: every vertex on the true curve,
  // every chord midpoint within the flattening tolerance, the end points exact.
  const std::vector<S> segs{S::move(0, 0.5), S::quad(0.5, -0.5, 1, 0.5), S::cubic(0.7, 1.3, 0.1, 1.1, 0.2, 0.3)};
  const auto p = warp_path_measure(segs, 100, 50, 500, 350);
  auto quad = [](double t) {
    const double u = 1 - t;
    return Point{100 + 400 * (2 * u * t * 0.5 + t * t), 50 + 300 * (u * u * 0.5 - 2 * u * t * 0.5 + t * t * 0.5)};
  };
  auto cubic = [](double t) {
    const double u = 1 - t;
    const double x = u * u * u * 1 + 3 * u * u * t * 0.7 + 3 * u * t * t * 0.1 + t * t * t * 0.2;
    const double y = u * u * u * 0.5 + 3 * u * u * t * 1.3 + 3 * u * t * t * 1.1 + t * t * t * 0.3;
    return Point{100 + 400 * x, 50 + 300 * y};
  };
  // Distance to a fine polyline through the curve.
  auto distance_to = [](auto curve, Point q) {
    double best = 1e300;
    Point a = curve(0);
    for (int i = 1; i <= 20000; ++i) {
      const Point b = curve(i / 20000.0);
      const double vx = b.x - a.x, vy = b.y - a.y;
      const double t = std::clamp(((q.x - a.x) * vx + (q.y - a.y) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
      best = std::min(best, std::hypot(a.x + t * vx - q.x, a.y + t * vy - q.y));
      a = b;
    }
    return best;
  };
  ASSERT_GT(p.points.size(), 10u);
  EXPECT_EQ(p.points.front(), (Point{100, 200}));
  EXPECT_EQ(p.points.back(), (Point{180, 140}));
  const auto quad_end = std::find(p.points.begin(), p.points.end(), Point{500, 200});
  ASSERT_NE(quad_end, p.points.end());
  const std::size_t q = static_cast<std::size_t>(quad_end - p.points.begin());
  for (std::size_t i = 0; i + 1 < p.points.size(); ++i) {
    const Point mid{(p.points[i].x + p.points[i + 1].x) / 2, (p.points[i].y + p.points[i + 1].y) / 2};
    const double err = i < q ? distance_to(quad, mid) : distance_to(cubic, mid);
    EXPECT_LE(err, kFlattenTolerance + 1e-6) << "chord " << i;
  }
}

TEST(WarpPathMeasure, ArcsCloseOnAFullTurnAndTheLastArcDecides) {
  using S = WarpSegment;
  const struct {
    std::vector<S> segs;
    bool closed;
  } cases[] = {
      {{S::arc(0.5, 0.5, 0.5, 0.5, 180, 360)}, true},
      {{S::arc(0.5, 0.5, 0.5, 0.5, 180, -360)}, true},
      {{S::arc(0.5, 0.5, 0.5, 0.5, 0, 359.998)}, false},
      {{S::arc(0.5, 0.5, 0.5, 0.5, 0, 360), S::arc(0.5, 0.5, 0.2, 0.2, 0, 90)}, false},
      {{S::arc(0.5, 0.5, 0.5, 0.5, 0, 90), S::line(0, 0), S::arc(0.5, 0.5, 0.2, 0.2, 0, 360)}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(warp_path_measure(c.segs, 0, 0, 100, 100).closed, c.closed);

  // A full circle of radius 50 measures its circumference within the tolerances and ends on its start.
  const auto circle = warp_path_measure(std::vector<S>{S::arc(0.5, 0.5, 0.5, 0.5, 180, 360)}, 0, 0, 100, 100);
  EXPECT_NEAR(polyline_total_length(circle), 100 * std::numbers::pi, 0.05);
  EXPECT_NEAR(circle.points.front().x, 0, 1e-12);
  EXPECT_NEAR(circle.points.back().x, circle.points.front().x, 1e-9);
  EXPECT_NEAR(circle.points.back().y, circle.points.front().y, 1e-9);
  // Positive sweeps run clockwise on screen: from the left point up over the top.
  expect_at(circle, polyline_total_length(circle) / 4, {50, 0}, {1, 0}, 0.05);
}

TEST(WarpPathMeasure, HugeBlocksShareTheCapOverTheWholePath) {
  using S = WarpSegment;
  // The largest slide's frame stays well inside the cap; a frame too large to draw fills it
  // with longer chords, and still goes the whole way round.
  const auto slide = warp_path_measure(std::vector<S>{S::arc(0.5, 0.5, 0.5, 0.5, 0, 360)}, 0, 0, 4032, 4032);
  EXPECT_LT(slide.points.size(), kWarpGuideMaxPoints / 4);
  const auto p = warp_path_measure(std::vector<S>{S::arc(0.5, 0.5, 0.5, 0.5, 0, 360)}, 0, 0, 1e14, 1e14);
  EXPECT_LE(p.points.size(), kWarpGuideMaxPoints);
  EXPECT_GT(p.points.size(), kWarpGuideMaxPoints / 2);
  EXPECT_TRUE(p.closed);
  for (const Point q : p.points) ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
  EXPECT_NEAR(p.points.back().x, p.points.front().x, 1);
  EXPECT_NEAR(p.points.back().y, p.points.front().y, 1);
  EXPECT_NEAR(polyline_total_length(p), 1e14 * std::numbers::pi, 1e14 * 1e-4);
}

}  // namespace
}  // namespace quarvelin::geom
