/*
 * Checks the geometry primitives that shapes are built from: frame transforms, elliptical arcs,
 * closed outlines, connection sites and adjust lookup. The arc tests go through two routes,
 * PathBuilder, which tracks a current point and takes degrees, and path_arc_append, which takes a
 * centre and radians and fills a plain segment list. Exact comparisons mark results that must
 * carry no rounding error; the others allow a tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "slide-editor/geom/shape_geometry.h"
#include "slide-editor/geom/tests/geom_test_util.h"

namespace quarvelin::geom {
namespace {

using testing::expect_point;

constexpr double kPi = std::numbers::pi;

TEST(Frames, AffineOfPlainFlippedAndTurnedFrames) {
  const Affine plain = xfrm_to_affine({.x = 10, .y = 20, .cx = 30, .cy = 40});
  EXPECT_NEAR(plain.a, 1, 1e-15);
  EXPECT_NEAR(plain.b, 0, 1e-15);
  EXPECT_NEAR(plain.c, 0, 1e-15);
  EXPECT_NEAR(plain.d, 1, 1e-15);
  EXPECT_NEAR(plain.e, 10, 1e-12);
  EXPECT_NEAR(plain.f, 20, 1e-12);

  // Mirrored inside its own frame, which does not move.
  const Affine flipped = xfrm_to_affine({.x = 10, .y = 20, .cx = 30, .cy = 40, .flip_h = true});
  // x 0 mirrors to 30 within the frame's width, then the offset makes it 40; y is just 7 + 20.
  expect_point(flipped.apply({0, 7}), {40, 27}, 1e-12);

  const Affine turned = xfrm_to_affine({.x = 0, .y = 0, .cx = 2, .cy = 1, .rotation = 90});
  // The turn is about the frame's centre (1, 0.5), clockwise with y pointing down: the corner's
  // offset (-1, -0.5) becomes (0.5, -1).
  expect_point(turned.apply({0, 0}), {1.5, -0.5}, 1e-12);
}

TEST(Frames, FitAffineMapsChildRectangleAndKeepsDegenerateAxis) {
  const Xfrm frame{.x = 100, .y = 50, .cx = 20, .cy = 10};
  const Affine fit = xfrm_fit_affine(frame, 0, 0, 200, 100);
  expect_point(fit.apply({0, 0}), {100, 50}, 1e-12);
  expect_point(fit.apply({200, 100}), {120, 60}, 1e-12);
  // The last four arguments are two corners, so 5 to 5 is a child rectangle without width.
  // Dividing by it would fail; that axis keeps scale 1 instead, and x 6 maps to 100 + (6 - 5) =
  // 101.
  const Affine thin = xfrm_fit_affine(frame, 5, 0, 5, 100);
  expect_point(thin.apply({6, 100}), {101, 60}, 1e-12);
}

TEST(Frames, AffineInverseUndoesATurnedFrameAndFailsVisiblyWhenSingular) {
  const Affine frame = xfrm_to_affine({.x = 10, .y = 20, .cx = 30, .cy = 40, .rotation = 30, .flip_h = true});
  const Affine inverse = affine_inverse(frame);
  for (const Point p : {Point{0, 0}, Point{30, 40}, Point{-7, 12.5}}) expect_point(inverse.apply(frame.apply(p)), p, 1e-12);
  // Undoing x * 2 + 6 gives x * 0.5 - 3. Powers of two keep this exact, so equality holds.
  const Affine scaled = affine_inverse({2, 0, 0, 4, 6, 8});
  EXPECT_EQ(scaled, (Affine{0.5, 0, 0, 0.25, -3, -2}));

  // A frame squashed to a line has no inverse: every number comes out non-finite.
  const Affine singular = affine_inverse({1, 2, 2, 4, 5, 6});
  for (const double v : {singular.a, singular.b, singular.c, singular.d, singular.e, singular.f}) {
    EXPECT_FALSE(std::isfinite(v));
  }
}

TEST(Frames, FiniteCheckLooksAtOffsetsExtentsAndRotation) {
  EXPECT_TRUE(xfrm_is_finite({.cx = 1, .cy = 1}));
  EXPECT_FALSE(xfrm_is_finite({.cx = 1, .cy = 1, .rotation = std::nan("")}));
  EXPECT_FALSE(xfrm_is_finite({.x = INFINITY}));
}

TEST(Arcs, ZeroSweepAppendsNothingAndKeepsTheCurrentPoint) {
  PathBuilder b;
  b.move_to({3, 4});
  path_arc_to(b, 10, 5, 30, 0);
  EXPECT_EQ(b.segments.size(), 1u);
  expect_point(b.current, {3, 4}, 1e-12);
}

TEST(Arcs, NonFiniteInputAppendsNothing) {
  std::vector<PathSegment> segs;
  path_arc_append(segs, {0, 0}, std::nan(""), 1, 0, 1);
  path_arc_append(segs, {0, 0}, 1, 1, INFINITY, 1);
  path_arc_append(segs, {INFINITY, 0}, 1, 1, 0, 1);
  EXPECT_TRUE(segs.empty());
}

// A cubic's error grows with the radius and with the sixth power of its angle, so the count rises
// only with the sixth root of the radius: 12 steps at 1e5 against 4 at 183. The cap of 10000
// bounds the memory a huge radius can take.
TEST(Arcs, StepCountFollowsRadiusAndSweepAndIsCapped) {
  struct Case {
    double r, sweep;
    std::size_t n;
  };
  // Up to a radius of about 183 pt four segments make a full turn.
  for (const Case& c : {Case{1, 2 * kPi, 4}, Case{100, kPi / 2, 1}, Case{100, kPi, 2}, Case{100, -2 * kPi, 4},
                        Case{1e5, 2 * kPi, 12}, Case{200, 2 * kPi, 5}, Case{1e300, 2 * kPi, 10000}}) {
    std::vector<PathSegment> segs;
    path_arc_append(segs, {0, 0}, c.r, c.r, 0, c.sweep);
    EXPECT_EQ(segs.size(), c.n) << c.r << " " << c.sweep;
  }
}

TEST(Arcs, CubicsStayWithinTolerance) {
  for (const double r : {1.0, 50.0, 500.0, 5000.0}) {
    std::vector<PathSegment> segs;
    const Point centre{10, 20};
    path_arc_append(segs, centre, r, r / 2, 0.3, 2 * kPi);
    // A cubic stores two control points and its end but not its start, so each end is carried over
    // as the next start.
    Point p0{centre.x + r * std::cos(0.3), centre.y + r / 2 * std::sin(0.3)};
    for (const auto& s : segs) {
      EXPECT_LE(testing::cubic_max_error(p0, s, centre, r, r / 2), 0.05) << r;
      p0 = s.p[2];
    }
  }
}

TEST(Arcs, FullTurnEndsExactlyWhereItBegan) {
  PathBuilder b;
  b.move_to({7.3, 1.1});
  path_arc_to(b, 13.7, 4.9, 33, 360);
  // Equality is exact on purpose: an end computed through sine and cosine could miss the start by
  // a rounding error and leave a gap.
  EXPECT_EQ(b.current, (Point{7.3, 1.1}));
  EXPECT_EQ(b.segments.back().p[2], (Point{7.3, 1.1}));
}

TEST(Arcs, VisualArcOfMoreThanATurnDrawsOneTurn) {
  PathBuilder b;
  b.move_to({10, 0});
  // 400 degrees is cut to 360, not wrapped to 40, which would give one cubic in place of four.
  path_arc_to_visual(b, 10, 5, 0, 400);
  ASSERT_EQ(b.segments.size(), 5u);  // move + four quarter cubics
  expect_point(b.current, {10, 0}, 1e-12);
  // Equal radii: the visual and parametric forms agree.
  PathBuilder p, v;
  p.move_to({0, 0});
  v.move_to({0, 0});
  path_arc_to(p, 8, 8, 30, 100);
  path_arc_to_visual(v, 8, 8, 30, 100);
  expect_point(p.current, v.current, 1e-9);
}

TEST(Arcs, ParametricArcEndsOnTheEllipse) {
  PathBuilder b;
  b.move_to({20, 10});  // (cx + wR, cy) with centre (10, 10)
  path_arc_to(b, 10, 5, 0, 90);
  expect_point(b.current, {10, 15}, 1e-12);
}

TEST(Paths, PolygonEllipseAndCornerRectangles) {
  PathBuilder empty;
  path_polygon(empty, std::initializer_list<Point>{});
  // Without points there is no move, just the close.
  EXPECT_EQ(testing::kinds(empty.segments), "Z");

  PathBuilder e;
  path_ellipse(e, 50, 25, 50, 25);
  EXPECT_EQ(testing::kinds(e.segments), "MCCCCZ");
  expect_point(e.segments[0].p[0], {100, 25}, 1e-12);
  EXPECT_GT(e.segments[1].p[2].y, 25);  // runs through the bottom first
  EXPECT_EQ(e.segments[4].p[2], (Point{100, 25}));

  // Corners run clockwise from the top left. The square corner ignores its size of 99, and the
  // negative radius is treated as square too, so the one curve is the top left corner, which ends
  // the outline where it began.
  const Corner mixed[4] = {{CornerKind::rounded, 10}, {CornerKind::snipped, 5}, {CornerKind::square, 99},
                           {CornerKind::rounded, -3}};
  const auto segs = corner_rect_path(100, 50, mixed);
  EXPECT_EQ(testing::kinds(segs), "MLLLLLCZ");
  expect_point(segs[0].p[0], {10, 0}, 1e-12);
  expect_point(segs[2].p[0], {100, 5}, 1e-12);
  expect_point(segs[3].p[0], {100, 50}, 1e-12);
  expect_point(segs[6].p[2], {10, 0}, 1e-9);
  EXPECT_EQ(testing::kinds(rect_path(4, 3)), "MLLLLZ");
}

TEST(Results, QueriesSitesAndReorientation) {
  std::vector<GeomPath> paths;
  // An empty list counts as unfilled.
  EXPECT_TRUE(geometry_all_paths_unfilled(paths));
  paths.push_back(make_path({PathSegment::move_to({0, 0})}, PathFillMode::none));
  EXPECT_TRUE(geometry_all_paths_unfilled(paths));
  paths.push_back(make_path({PathSegment::line_to({1, 1}), PathSegment::close()}, PathFillMode::lighten));
  EXPECT_FALSE(geometry_all_paths_unfilled(paths));
  EXPECT_EQ(testing::kinds(path_concat_segments(paths)), "MLZ");

  const auto sites = connection_sites_ellipse(100, 50, 0, 8);
  ASSERT_EQ(sites.size(), 8u);
  // Sites start at the top and go counter-clockwise on screen; the second is at 50 - 50 * cos 45°
  // = 14.64.
  expect_point(sites[0], {50, 0}, 1e-9);
  expect_point(sites[1], {14.64, 7.32}, 0.005);
  expect_point(sites[2], {0, 25}, 1e-9);
  const auto rect = connection_sites_rect(10, 4);
  ASSERT_EQ(rect.size(), 4u);
  expect_point(rect[3], {10, 2}, 0);

  Point pts[4] = {{1, 2}, {1, 2}, {1, 2}, {1, 2}};
  // Each point gets its own code in a 10 by 20 frame: 0 keeps it, 1 mirrors x (10 - 1 = 9), 2
  // gives (y, 20 - x) and 3 swaps x and y.
  for (int code = 0; code < 4; ++code) points_reorient(std::span(&pts[code], 1), code, 10, 20);
  EXPECT_EQ(pts[0], (Point{1, 2}));
  EXPECT_EQ(pts[1], (Point{9, 2}));
  EXPECT_EQ(pts[2], (Point{2, 19}));
  EXPECT_EQ(pts[3], (Point{2, 1}));
}

// The default is used only when the override list is too short. An entry that is present but not
// finite yields 0, and so does a default that is not finite.
TEST(AdjustValues, OverrideThenDefaultThenZero) {
  const double defaults[] = {16667, 5};
  const double shorter[] = {42};
  const double nan_first[] = {std::nan("")};
  EXPECT_EQ(adjust_value(shorter, defaults, 0), 42);
  EXPECT_EQ(adjust_value(shorter, defaults, 1), 5);
  EXPECT_EQ(adjust_value(shorter, defaults, 2), 0);
  EXPECT_EQ(adjust_value(nan_first, defaults, 0), 0);  // not the default
  const double inf_default[] = {INFINITY};
  EXPECT_EQ(adjust_value({}, inf_default, 0), 0);
}

}  // namespace
}  // namespace quarvelin::geom
