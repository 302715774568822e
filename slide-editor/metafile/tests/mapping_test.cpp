/*
 * Checks the coordinate mapping and the path builders against values worked out by hand. The
 * Mapping tests set fields of a MappingState directly and then look at the scale, point, rectangle
 * or world matrix that results; the ShapePaths tests check the number, order and end points of
 * path elements. Much of the input is degenerate on purpose: zero extents, NaN, oversized counts
 * and flat boxes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "slide-editor/metafile/mapping.h"

namespace quarvelin::metafile {
namespace {

void expect_near(PointD got, PointD want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-9) << what;
  EXPECT_NEAR(got.y, want.y, 1e-9) << what;
}

TEST(Mapping, MapModeScales) {
  MappingState m;
  expect_near(map_point(m, 10, 20), {10, 20}, "fresh");
  m.map_mode = kMmLoMetric;
  const PointD lo = map_point(m, 100, 100);
  // One unit is 0.1 mm, so 100 units are 10 mm, or 37.795 px at 96 pixels per 25.4 mm. The y
  // result is negative because this mode's y axis points up.
  EXPECT_DOUBLE_EQ(lo.x, 37.795275590551185);
  EXPECT_DOUBLE_EQ(lo.y, -37.795275590551185);
  m.map_mode = kMmTwips;
  // A twip is 1/1440 inch: 25.4 / 1440 = 0.0176388... mm.
  EXPECT_DOUBLE_EQ(map_scale(m).x, 0.017638888888888888 * kDefaultPxPerMm);
  m.viewport_org = {5, 5};
  m.map_mode = kMmText;
  expect_near(map_point(m, 1, 1), {6, 6}, "origin applies to fixed modes");
  struct Case {
    const char* name;
    std::uint32_t mode;
    PointD window, viewport, scale;
  };
  // Isotropic starts from the same {2, -6} as anisotropic, then takes the smaller magnitude for
  // both axes and keeps each sign, giving {2, -2}. A zero window extent falls back to a scale of
  // 1, and mode 42 scales like anisotropic.
  const std::vector<Case> cases = {
      {"anisotropic", kMmAnisotropic, {100, 50}, {200, -300}, {2, -6}},
      {"isotropic", kMmIsotropic, {100, 50}, {200, -300}, {2, -2}},
      {"zero window x", kMmAnisotropic, {0, 50}, {200, 100}, {1, 2}},
      {"unknown mode", 42, {2, 2}, {4, 8}, {2, 4}},
      {"isotropic NaN", kMmIsotropic, {1, 1}, {NAN, -3}, {NAN, -3}},
  };
  for (const auto& c : cases) {
    MappingState k;
    k.map_mode = c.mode, k.window_ext = c.window, k.viewport_ext = c.viewport;
    const PointD s = map_scale(k);
    // NaN never compares equal, even to itself, so this case checks only the magnitude of y.
    if (std::isnan(c.scale.x)) {
      EXPECT_EQ(std::fabs(s.y), 3) << c.name;
    } else {
      EXPECT_EQ(s, c.scale) << c.name;
    }
  }
}

TEST(Mapping, WorldTransformOrders) {
  MappingState m;
  const WorldTransform scale2{2, 0, 0, 2, 0, 0}, shift{1, 0, 0, 1, 10, 0};
  modify_world_transform(m, scale2, kMwtSet);
  modify_world_transform(m, shift, kMwtLeftMultiply);
  // Left multiplication applies the shift before the scale: 10 * 2 = 20. Below, right
  // multiplication shifts after scaling, so dx stays 10.
  EXPECT_EQ(m.world.dx, 20);
  modify_world_transform(m, scale2, kMwtSet);
  modify_world_transform(m, shift, kMwtRightMultiply);
  EXPECT_EQ(m.world.dx, 10);
  // Mode 9 is unknown and must leave the matrix alone.
  modify_world_transform(m, shift, 9);
  EXPECT_EQ(m.world.dx, 10);
  modify_world_transform(m, shift, kMwtIdentity);
  EXPECT_EQ(m.world, WorldTransform{});
}

TEST(Mapping, Rectangles) {
  MappingState m;
  EXPECT_EQ(*map_rect(m, 10, 10, 0, 0), (ClipRect{0, 0, 10, 10}));
  m.viewport_ext = {1e-7, 1};
  m.map_mode = kMmAnisotropic;
  // The tiny extent isn't zero, yet the result must still count as empty.
  EXPECT_FALSE(map_rect(m, 0, 0, 1, 1));
  EXPECT_FALSE(map_rect(MappingState{}, 0, 0, INFINITY, 1));
  EXPECT_EQ(*rect_from_corners({5, 1}, {1, 5}), (ClipRect{1, 1, 5, 5}));
  EXPECT_FALSE(rect_from_corners({1, 1}, {1, 5}));
  EXPECT_FALSE(rect_from_corners({NAN, 1}, {3, 5}));
}

TEST(ShapePaths, PolyPolygonAndBezierTriples) {
  std::vector<PointD> pts;
  for (int i = 0; i < 6; ++i) pts.push_back({static_cast<double>(i), 0});
  const std::vector<std::uint32_t> counts{3, 0, 5};
  const Path p = poly_polygon_path(pts, counts, true);
  // The count 3 gives a move, two lines and a close; 0 adds nothing; 5 is cut to the three points
  // left and gives four more, 8 in all.
  ASSERT_EQ(p.size(), 8u);
  EXPECT_EQ(p[0], PathElement::move(0, 0));
  EXPECT_EQ(p[3], PathElement::close_path());
  EXPECT_EQ(p[4], PathElement::move(3, 0));
  EXPECT_EQ(p[7], PathElement::close_path());
  const std::vector<std::uint32_t> huge{0xFFFFFFFF, 0xFFFFFFFF};
  // The first count takes all six points and the second finds none. The sum of the two would
  // overflow 32 bits.
  EXPECT_EQ(poly_polygon_path(pts, huge, false).size(), 6u);
  // Five points hold one full triple; the two left over are dropped.
  const Path curves = bezier_triples(std::span(pts).first(5));
  ASSERT_EQ(curves.size(), 1u);
  EXPECT_EQ(curves[0], PathElement::curve({0, 0}, {1, 0}, {2, 0}));
}

TEST(ShapePaths, EllipseArcsAndCorners) {
  const Path e = box_ellipse_path(0, 0, 100, 50);
  ASSERT_EQ(e.size(), 6u);
  EXPECT_EQ(e[0], PathElement::move(100, 25));
  const PointD ends[4] = {{50, 50}, {0, 25}, {50, 0}, {100, 25}};
  // points[2] is a curve's end point. The ends run right, bottom, left, top, which is clockwise
  // with y pointing down.
  for (int i = 0; i < 4; ++i) expect_near(e[i + 1].points[2], ends[i], "ellipse end");
  // k of a quarter turn: the first handle lies k * ry below the start.
  EXPECT_NEAR((e[1].points[0].y - 25) / 25, 0.5522847498307933, 1e-15);
  EXPECT_EQ(e[5], PathElement::close_path());
  // A very long sweep is held to eight curves, and an empty one still yields one.
  EXPECT_EQ(arc_curves(0, 0, 1, 1, 0, 100).size(), 8u);
  EXPECT_EQ(arc_curves(0, 0, 1, 1, 0, 0).size(), 1u);
  // Corners larger than the box become half the box: an ellipse-like shape.
  const Path rr = box_round_rect_path(0, 0, 100, 50, 500, 500);
  EXPECT_EQ(rr[0], PathElement::move(50, 0));
  expect_near(rr[2].points[2], {100, 25}, "first corner ends at the side's middle");
  // Same start and end direction: the whole ellipse, counter-clockwise on the page.
  const Path full = box_arc_path(0, 0, 100, 100, {100, 50}, {200, 50}, ArcKind::arc);
  ASSERT_EQ(full.size(), 5u);
  expect_near(full[1].points[2], {50, 0}, "counter-clockwise: up first");
  // A flat box gives finite numbers, no division by zero.
  const Path pie = box_arc_path(10, 0, 10, 50, {20, 0}, {0, 50}, ArcKind::pie);
  for (const auto& el : pie) {
    for (const auto& pt : el.points) EXPECT_TRUE(std::isfinite(pt.x) && std::isfinite(pt.y));
  }
  // A pie starts at the centre of the box, here (10, 25) as the width is zero.
  EXPECT_EQ(pie.front(), PathElement::move(10, 25));
  EXPECT_EQ(pie.back(), PathElement::close_path());
  const Path chord = box_arc_path(0, 0, 100, 100, {100, 50}, {50, 0}, ArcKind::chord);
  EXPECT_EQ(chord.back(), PathElement::close_path());
  EXPECT_EQ(chord.size(), 3u);  // a quarter turn up from the right: one curve
}

}  // namespace
}  // namespace quarvelin::metafile
