// Lines, connectors, rectangles, basic shapes, block arrows, flowchart shapes,
// banners, callouts and action buttons of the main builder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "slide-editor/geom/tests/geom_test_util.h"

namespace quarvelin::geom {
namespace {

using testing::build;
using testing::expect_handle;
using testing::expect_point;
using testing::expect_points;
using testing::expect_rect;
using testing::kinds;
using testing::vertices;

// An elbow's vertical run sits at width x adjustment / 100000, so 25000 on a width of 200 gives x
// = 50. Negative values are kept, and -50000 puts the run at -100, left of the start.
TEST(Connectors, ElbowsAndCurves) {
  struct Case {
    const char* name;
    std::initializer_list<double> adj;
    double x1;
  };
  // bentConnector4 has no catalogue row: its default is 0, not 50000.
  for (const Case& c : {Case{"bentConnector3", {}, 100}, Case{"bentConnector4", {}, 0},
                        Case{"bentConnector5", {25000, 1, 2}, 50}, Case{"bentConnector3", {-50000}, -100}}) {
    const auto g = build(c.name, 200, 100, c.adj);
    ASSERT_TRUE(g) << c.name;
    // The kind strings hold one letter per segment: M move, L line, C cubic, Q quadratic, Z close.
    // Comparing them first pins the layout that the later fixed indexes rely on.
    EXPECT_EQ(kinds(g->paths[0].segments), "MLLL") << c.name;
    expect_points(vertices(g->paths[0].segments), {{0, 0}, {c.x1, 0}, {c.x1, 100}, {200, 100}}, 1e-9);
    ASSERT_EQ(g->handles.size(), 1u);
    // The handle numbers fit position = base + value x step. The step is 200 / 100000 = 0.002
    // along x, so the default 50000 lands on 100. The wide limits let the run leave the box on
    // either side.
    expect_handle(g->handles[0], {c.x1, 50}, {0, 50}, {0.002, 0}, 0, -1000000, 1000000);
    EXPECT_EQ(g->paths[0].fill, PathFillMode::none);
    EXPECT_EQ(g->connection_sites, (std::vector<Point>{{0, 0}, {200, 100}}));
  }
  const auto curved2 = build("curvedConnector2", 200, 100);
  EXPECT_EQ(kinds(curved2->paths[0].segments), "MCC");
  // A cubic's p[2] is its end point, so this is where the two curves join: halfway down the right
  // edge here, and at the centre of the box for curvedConnector3.
  expect_point(curved2->paths[0].segments[1].p[2], {200, 50}, 1e-9);
  const auto curved3 = build("curvedConnector3", 200, 100);
  expect_point(curved3->paths[0].segments[1].p[2], {100, 50}, 1e-9);
  EXPECT_TRUE(curved3->handles.empty());
  const auto line = build("line", 30, 40);
  EXPECT_EQ(kinds(line->paths[0].segments), "ML");
}

// 60000 is cut to 50000, half of the shorter side 60, giving a radius of 30. The handle reports
// the pinned position and not the raw input. The text inset is 30 x 0.29289 = 8.79, the gap
// between a corner and its arc at 45 degrees.
TEST(Rectangles, RoundRectPinsAndDefaults) {
  const auto pinned = build("roundRect", 100, 60, {60000});
  const auto& segs = pinned->paths[0].segments;
  EXPECT_EQ(kinds(segs), "MLCLCLCLCZ");
  expect_point(segs[0].p[0], {30, 0}, 1e-9);
  expect_rect(pinned->text_rect, {8.79, 8.79, 91.21, 51.21}, 0.005);
  expect_handle(pinned->handles[0], {30, 0}, {0, 0}, {0.0006, 0}, 0, 0, 50000);
  const auto dflt = build("roundRect", 100, 60);
  EXPECT_NEAR(dflt->paths[0].segments[0].p[0].x, 60 * 0.16667, 1e-9);
  // Calls the builder directly with a NaN adjustment. A value that is present but not a number is
  // treated differently from a missing one, which would give the 0.16667 radius checked above.
  const std::vector<double> nan_adj = {std::nan("")};
  const auto plain = preset_geometry_build("roundRect", 100, 60, nan_adj);
  EXPECT_EQ(kinds(plain->paths[0].segments), "MLLLLZ");  // 0, not the default
}

TEST(Rectangles, SnipsAndRoundings) {
  const auto diag = build("snip2DiagRect", 100, 60);  // defaults (0, 16667): top-right and bottom-left
  const auto v = vertices(diag->paths[0].segments);
  // Corners with a zero snip still emit both of their vertices, so (100, 60) and (0, 0) appear
  // twice. The vertex count therefore does not depend on the adjustments. The tolerance is 0.001
  // because 60 x 0.16667 is 10.0002, not 10.
  expect_points(v, {{0, 0}, {90, 0}, {100, 10}, {100, 60}, {100, 60}, {10, 60}, {0, 50}, {0, 0}, {0, 0}}, 0.001);
  const auto snip1 = build("snip1Rect", 200, 100);
  // The snip is 100 x 0.16667 = 16.667, and the text moves in by half of it, 8.3335, on the two
  // sides that meet at the cut corner. The other two sides stay at the box edge.
  expect_rect(snip1->text_rect, {0, 8.3335, 191.6665, 100}, 1e-9);
  expect_handle(snip1->handles[0], {183.333, 0}, {200, 0}, {-0.001, 0}, 0, 0, 50000);
  const auto same = build("round2SameRect", 200, 100, {10000, 30000});
  // The corner sizes are 10 and 30; the larger one sets the inset on all four sides. The
  // snipRoundRect case below follows the same rule with half of 30, which is 15.
  expect_rect(same->text_rect, {0.29289 * 30, 0.29289 * 30, 200 - 0.29289 * 30, 100 - 0.29289 * 30}, 1e-9);
  EXPECT_TRUE(same->handles.empty());
  const auto snip_round = build("snipRoundRect", 200, 100, {10000, 30000});
  EXPECT_EQ(kinds(snip_round->paths[0].segments), "MLLLLLCZ");
  expect_rect(snip_round->text_rect, {15, 15, 185, 85}, 1e-9);
}

TEST(BasicShapes, TrianglePieArcAndBlockArc) {
  const auto tri = build("triangle", 200, 100);
  // The six sites go round the outline from the apex: left side middle, bottom left, bottom
  // middle, bottom right, right side middle.
  expect_points(tri->connection_sites, {{100, 0}, {50, 50}, {0, 100}, {100, 100}, {200, 100}, {150, 50}}, 1e-9);
  expect_rect(tri->text_rect, {50, 50, 150, 100}, 1e-9);

  // Angles are in 60000ths of a degree and run clockwise on screen, so 16200000 is 270 degrees.
  // One cubic covers each quarter turn, which is why ps[1] ends at the bottom and ps[3] at the
  // top.
  const auto pie = build("pie", 200, 100, {0, 16200000});
  const auto& ps = pie->paths[0].segments;
  EXPECT_EQ(kinds(ps), "MCCCLZ");  // three quarters, clockwise from the right point to the top
  expect_point(ps[0].p[0], {200, 50}, 1e-9);
  expect_point(ps[1].p[2], {100, 100}, 1e-9);
  expect_point(ps[3].p[2], {100, 0}, 1e-9);
  // Equal start and end angles mean a whole turn, not an empty slice: four cubics instead of none.
  const auto full = build("pie", 200, 100, {5400000, 5400000});
  EXPECT_EQ(kinds(full->paths[0].segments), "MCCCCLZ");

  // The arc is split in two. The first path closes through a line and takes the fill without a
  // stroke; the second is the bare curve with no fill. Stroking the first would draw the straight
  // edges as well.
  const auto arc = build("arc", 200, 100);
  ASSERT_EQ(arc->paths.size(), 2u);
  EXPECT_FALSE(arc->paths[0].stroke);
  EXPECT_EQ(arc->paths[1].fill, PathFillMode::none);
  EXPECT_EQ(kinds(arc->paths[0].segments), "MCLZ");
  EXPECT_EQ(kinds(arc->paths[1].segments), "MC");

  const auto block = build("blockArc", 100, 100, {10800000, 0, 50000});
  const auto& bs = block->paths[0].segments;
  // From 180 degrees clockwise to 0 is half a turn, so two cubics come before the line to the
  // inner arc. A thickness of 50000 is half of 100, the full outer radius.
  EXPECT_EQ(kinds(bs).substr(0, 4), "MCCL");
  expect_point(bs[3].p[0], {50, 50}, 1e-9);  // inner radii 0: the inner arc collapses to the centre
  const auto chord = build("chord", 200, 100);
  EXPECT_EQ(kinds(chord->paths[0].segments).back(), 'Z');
}

TEST(BasicShapes, FramesAndRings) {
  // Outer and inner rectangles start at the same corner and run in the same order, so vertex i
  // pairs with vertex i + 4. With thickness 0 they coincide, and the even-odd rule counts two
  // crossings for points inside.
  const auto frame0 = build("frame", 200, 100, {0});
  ASSERT_TRUE(frame0->paths[0].even_odd);
  const auto f = vertices(frame0->paths[0].segments);
  for (std::size_t i = 0; i < 4; ++i) expect_point(f[i], f[i + 4], 1e-12);  // coincident: nothing filled

  const auto half = build("halfFrame", 200, 100, {50000, 50000});
  // Both thicknesses are 50, half the shorter side. The cuts at the two tips run at 45 degrees,
  // (200, 0) to (150, 50) and (50, 50) to (0, 100), so the inner corner is emitted twice with a
  // zero-length edge between.
  expect_points(vertices(half->paths[0].segments), {{0, 0}, {200, 0}, {150, 50}, {50, 50}, {50, 50}, {0, 100}},
                1e-9);

  const auto donut = build("donut", 200, 100);
  EXPECT_TRUE(donut->paths[0].even_odd);
  EXPECT_EQ(kinds(donut->paths[0].segments), "MCCCCZMCCCCZ");
  // Index 6 is the second move, after M, four C and Z. The hole starts at its right-hand point,
  // 200 - 25 = 175. The ring is 25 thick in both directions because it is measured on the shorter
  // side.
  expect_point(donut->paths[0].segments[6].p[0], {175, 50}, 1e-9);
  expect_handle(donut->handles[0], {25, 50}, {0, 50}, {0.001, 0}, 0, 0, 50000);
  EXPECT_EQ(donut->connection_sites.size(), 8u);

  const auto ns = build("noSmoking", 100, 100);
  ASSERT_EQ(ns->paths.size(), 2u);
  const auto bar = vertices(ns->paths[1].segments);
  ASSERT_EQ(bar.size(), 4u);
  // Along the diagonal, reaching the inner circle (radius 31.25); half-thickness 9.375.
  const double L = 31.25, t = 18.75 / 2, k = std::sqrt(0.5);
  // The bar's ends are flat, and their middle touches the inner circle. The corners lie at
  // sqrt(31.25² + 9.375²), about 32.6 from the centre, which is inside the ring between 31.25 and
  // 50. The term in t moves each corner off the diagonal at right angles.
  expect_point(bar[0], {50 - L * k + t * k, 50 - L * k - t * k}, 1e-9);
  expect_point(bar[2], {50 + L * k - t * k, 50 + L * k + t * k}, 1e-9);
}

TEST(BasicShapes, SolidsAndFaces) {
  const auto cube = build("cube", 200, 100);
  ASSERT_EQ(cube->paths.size(), 3u);
  EXPECT_EQ(cube->paths[1].fill, PathFillMode::lightenLess);
  EXPECT_EQ(cube->paths[2].fill, PathFillMode::darkenLess);
  // The depth is a quarter of the shorter side, 25, so the text fills the front face: down 25 from
  // the top and in 25 from the right.
  expect_rect(cube->text_rect, {0, 25, 175, 100}, 1e-9);
  const auto bevel = build("bevel", 200, 100);
  ASSERT_EQ(bevel->paths.size(), 5u);
  const PathFillMode fills[] = {PathFillMode::norm, PathFillMode::lightenLess, PathFillMode::lighten,
                                PathFillMode::darkenLess, PathFillMode::darken};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(bevel->paths[i].fill, fills[i]);
    EXPECT_TRUE(bevel->paths[i].stroke);
  }
  const auto can = build("can", 200, 100);
  ASSERT_EQ(can->paths.size(), 2u);
  EXPECT_EQ(can->paths[1].fill, PathFillMode::lighten);
  // The lid is 25 high. Text starts below it at 25 and stops at 100 - 12.5 = 87.5, half a lid
  // height above the bottom, to stay clear of the curved base.
  expect_rect(can->text_rect, {0, 25, 200, 87.5}, 1e-9);
  expect_handle(can->handles[0], {100, 25}, {100, 0}, {0, 0.001}, 0, 0, 50000);
  const auto smile = build("smileyFace", 200, 100);
  ASSERT_EQ(smile->paths.size(), 3u);
  // The mouth is a path of its own, one open quadratic without a close, drawn after the other two
  // paths.
  EXPECT_EQ(kinds(smile->paths[2].segments), "MQ");
  expect_point(smile->paths[2].segments[0].p[0], {44, (0.72 - 0.04653) * 100}, 1e-9);
  const auto folded = build("foldedCorner", 200, 100);
  expect_rect(folded->text_rect, {0, 0, 200, 83.333}, 0.001);
}

TEST(BasicShapes, MoonClosesAtItsLargestValue) {
  const auto g = build("moon", 100, 100, {87500});
  const auto& segs = g->paths[0].segments;
  EXPECT_EQ(segs.back().kind, SegmentKind::close);
  expect_point(segs[0].p[0], {100, 0}, 1e-9);
  const auto default_moon = build("moon", 200, 100);
  // The inner arc runs from the bottom-right corner round its left side (x = 100) back to the top-right one.
  const auto& d = default_moon->paths[0].segments;
  // Accepts the outline with or without a trailing close by stepping back one segment when there
  // is one. Reading p[2] assumes that the segment found is a cubic, whose end must be the starting
  // corner.
  expect_point(d.back().kind == SegmentKind::close ? d[d.size() - 2].p[2] : d.back().p[2], {200, 0}, 1e-9);
  expect_rect(default_moon->text_rect, {29.29, 23.95, 100, 76.05}, 0.005);
}

TEST(BasicShapes, BracketsAndBraces) {
  const auto brace = build("leftBrace", 100, 40, {40000, 70000});
  // Path 0 is the unstroked body and path 1 the visible line. The line runs from the bottom end
  // upwards, so b[2] reaches the tip curve from below and the last cubic ends at the top right.
  const auto& b = brace->paths[1].segments;
  ASSERT_EQ(brace->paths.size(), 2u);
  EXPECT_FALSE(brace->paths[0].stroke);
  EXPECT_EQ(b.front().kind, SegmentKind::move);
  // y1 pinned to 25000 of 40/40: 10 = h/4; the tip sits at h * 0.7.
  expect_point(b[2].p[0], {50, 28 + 10}, 1e-9);
  expect_point(b.back().p[2], {100, 0}, 1e-9);
  const auto right = build("rightBracket", 100, 40);
  expect_point(right->paths[1].segments[0].p[0], {0, 40}, 1e-9);
  const auto pair = build("bracketPair", 200, 100);
  // Two separate open strokes, each with a curve, a line and a curve. There is no Z, since a close
  // would draw a line across the open side.
  EXPECT_EQ(kinds(pair->paths[1].segments), "MCLCMCLC");
  EXPECT_EQ(pair->paths[1].fill, PathFillMode::none);
}

TEST(BlockArrows, ArrowsBuiltHere) {
  const auto quad = build("quadArrow", 200, 100, {50000, 10000});
  // The first adjustment makes the shaft 50 wide, so the text is the 25 on either side of the
  // centre (100, 50). The second gives heads of 10, and the shaft is not narrowed to fit them.
  expect_rect(quad->text_rect, {75, 25, 125, 75}, 1e-9);  // the cross is wider than the heads
  const auto bent = build("bentArrow", 200, 100, {25000, 25000, 25000, 0});
  EXPECT_EQ(kinds(bent->paths[0].segments), "MLCLLLLLLLZ");  // no inner arc: bd2 = 0
  expect_point(bent->paths[0].segments[2].p[2], {25, 12.5}, 1e-9);  // outer corner radius th = 25

  const auto callout = build("rightArrowCallout", 100, 50, {25000, 25000, 25000, 100000});
  // The box asks for 100000, the full width, but has to leave room for the head. The head is 25000
  // of the shorter side 50, or 12.5, so the box ends at 100 - 12.5 = 87.5.
  EXPECT_NEAR(vertices(callout->paths[0].segments)[1].x, 87.5, 1e-9);
  const auto up = build("upArrowCallout", 200, 100);
  expect_point(vertices(up->paths[0].segments)[5], {100, 0}, 1e-9);
  // For the upward arrow the box is measured from the bottom: it is 64.977 high, so the text
  // starts at 100 - 64.977 = 35.023 and the tip stays at the top middle.
  const double x2 = 100 * 0.64977;
  expect_rect(up->text_rect, {0, 100 - x2, 200, 100}, 1e-9);

  const auto notched = build("notchedRightArrow", 200, 100, {0, 50000});
  const auto nv = vertices(notched->paths[0].segments);
  expect_point(nv[7], {0, 50}, 1e-9);  // notch depth 0
  const auto chevron = build("chevron", 100, 100);
  EXPECT_EQ(chevron->text_rect, (TextRect{0, 0, 100, 100}));
  const auto striped = build("stripedRightArrow", 200, 100);
  ASSERT_EQ(striped->paths.size(), 2u);
  // The two stripes are separate closed rectangles in one path, with the arrow itself in the
  // second path.
  EXPECT_EQ(kinds(striped->paths[0].segments), "MLLLZMLLLZ");
  EXPECT_EQ(striped->handles.size(), 2u);
  const auto uturn = build("uturnArrow", 200, 100);
  // The four C letters are the two outer and the two inner corners of the bend, with the
  // arrowhead's straight lines between the pairs.
  EXPECT_EQ(kinds(uturn->paths[0].segments), "MLCLCLLLLLLCLCLZ");
}

TEST(Flowchart, ShapesOfTheirOwn) {
  const auto term = build("flowChartTerminator", 200, 100);
  // The insets are fractions of the box, 0.048 of the width and 0.15 of the height. The delay
  // shape uses 0.15 of each, but keeps its left side at 0 because that side is straight.
  expect_rect(term->text_rect, {9.6, 15, 190.4, 85}, 1e-9);
  const auto delay = build("flowChartDelay", 200, 100);
  expect_rect(delay->text_rect, {0, 15, 170, 85}, 1e-9);
  const auto tape = build("flowChartMagneticTape", 200, 100);
  const auto& ts = tape->paths[0].segments;
  // Counted from the end so that the number of cubics in the arc does not matter. The segment
  // after the last cubic must be level, reaching the right edge at the arc's own y.
  const Point arc_end = ts[ts.size() - 4].p[2];
  expect_point(ts[ts.size() - 3].p[0], {200, arc_end.y}, 1e-12);
  const auto disk = build("flowChartMagneticDisk", 200, 90);
  // Shaped like the can, but the lid is filled normally and there is no handle. The lid is a third
  // of the height, 30, and the text ends half a lid above the bottom, at 90 - 15 = 75.
  EXPECT_EQ(disk->paths[1].fill, PathFillMode::norm);
  expect_rect(disk->text_rect, {0, 30, 200, 75}, 1e-9);
  EXPECT_TRUE(disk->handles.empty());
  const auto extract = build("flowChartExtract", 200, 100);
  EXPECT_EQ(extract->connection_sites.size(), 6u);
  const auto sum = build("flowChartSummingJunction", 200, 100);
  ASSERT_EQ(sum->paths.size(), 2u);
  // The cross is two unclosed strokes in a second path, laid over the outline.
  EXPECT_EQ(kinds(sum->paths[1].segments), "MLML");
  EXPECT_EQ(sum->connection_sites.size(), 8u);
  const auto alt = build("flowChartAlternateProcess", 120, 60);
  expect_rect(alt->text_rect, {0.29289 * 10, 0.29289 * 10, 120 - 0.29289 * 10, 60 - 0.29289 * 10}, 1e-9);
}

TEST(Banners, WavesAndSeals) {
  const auto wave = build("wave", 200, 100, {12500, -10000});
  const auto& w = wave->paths[0].segments;
  EXPECT_EQ(kinds(w), "MCLCZ");
  // The shift of -10000 moves the edges by 40 in opposite directions: the top runs from 40 to 200
  // and the bottom from 160 back to 0. Both stay 160 wide and inside the box.
  expect_point(w[0].p[0], {40, 12.5}, 1e-9);
  expect_point(w[1].p[2], {200, 12.5}, 1e-9);
  expect_point(w[2].p[0], {160, 87.5}, 1e-9);
  expect_point(w[3].p[2], {0, 87.5}, 1e-9);
  const auto seal = build("irregularSeal1", 21600, 21600);
  EXPECT_EQ(vertices(seal->paths[0].segments).size(), 24u);
  expect_rect(seal->text_rect, {4627, 6320, 16702, 13937}, 1e-9);
  EXPECT_EQ(vertices(build("irregularSeal2", 10, 10)->paths[0].segments).size(), 28u);
}

TEST(Callouts, EllipseWedgeAndBorderLine) {
  const auto centre = build("wedgeEllipseCallout", 200, 100, {0, 0});
  const auto& cs = centre->paths[0].segments;
  // The adjustments are the tip's offset from the centre, so zeros put it exactly there. The line
  // to the tip is the segment just before the close.
  expect_point(cs[cs.size() - 2].p[0], {100, 50}, 1e-9);  // the tip at the centre
  // 0.174533 is 10 degrees in radians. An ellipse's parameter is not the angle seen from its
  // centre, so atan2 with the radii swapped converts one to the other. The looser tolerance allows
  // for the rounded constant.
  expect_point(cs[0].p[0], {100 + 100 * std::cos(std::atan2(100 * std::sin(0.174533), 50 * std::cos(0.174533))),
                            50 + 50 * std::sin(std::atan2(100 * std::sin(0.174533), 50 * std::cos(0.174533)))},
               1e-5);
  const auto border = build("borderCallout1", 200, 100);
  ASSERT_EQ(border->paths.size(), 2u);
  // The pointer line is its own open path and may leave the box: both x values are negative, and
  // 112.5 is below the bottom edge.
  expect_points(vertices(border->paths[1].segments), {{-0.08333 * 200, 18.75}, {-0.38333 * 200, 112.5}}, 1e-9);
}

TEST(ActionButtons, FrameAndIcon) {
  const auto blank = build("actionButtonBlank", 200, 100);
  ASSERT_EQ(blank->paths.size(), 2u);
  // The blank button still has its second path, merely empty, so code that indexes paths[1] for
  // the icon works for it too.
  EXPECT_TRUE(blank->paths[1].segments.empty());
  const auto home = build("actionButtonHome", 200, 100);
  EXPECT_EQ(home->paths[1].fill, PathFillMode::darkenLess);
  expect_point(home->paths[1].segments[0].p[0], {100, 20}, 1e-9);
  const auto end = build("actionButtonEnd", 200, 100);
  EXPECT_EQ(kinds(end->paths[1].segments), "MLLZMLLLZ");
  const auto help = build("actionButtonHelp", 200, 100);
  EXPECT_EQ(kinds(help->paths[1].segments), "MCCCCZ");
  const auto ret = build("actionButtonReturn", 200, 100);
  EXPECT_EQ(kinds(ret->paths[1].segments), "MLQLLLLLLLZ");
}

// Transcribed from the standard's preset definitions; points worked out from
// its guide formulas at 200 x 100 with the defaults.
TEST(StandardOutlines, QuadArrowPlusOctagonParallelogramTrapezoid) {
  // Starts at the left tip and goes clockwise. Sizes come from the shorter side, so heads are 22.5
  // deep on both axes although the box is 200 wide. A half shaft of 11.25 gives 50 - 11.25 =
  // 38.75, and a half head of 22.5 gives 27.5.
  expect_points(vertices(build("quadArrow", 200, 100)->paths[0].segments),
                {{0, 50},        {22.5, 27.5},   {22.5, 38.75},  {88.75, 38.75}, {88.75, 22.5},  {77.5, 22.5},
                 {100, 0},       {122.5, 22.5},  {111.25, 22.5}, {111.25, 38.75}, {177.5, 38.75}, {177.5, 27.5},
                 {200, 50},      {177.5, 72.5},  {177.5, 61.25}, {111.25, 61.25}, {111.25, 77.5}, {122.5, 77.5},
                 {100, 100},     {77.5, 77.5},   {88.75, 77.5},  {88.75, 61.25}, {22.5, 61.25},  {22.5, 72.5}},
                1e-9);
  const auto plus = build("plus", 200, 100);
  expect_points(vertices(plus->paths[0].segments),
                {{0, 25}, {25, 25}, {25, 0}, {175, 0}, {175, 25}, {200, 25}, {200, 75}, {175, 75}, {175, 100},
                 {25, 100}, {25, 75}, {0, 75}},
                1e-9);
  // The text takes the full-width horizontal bar of the plus, between the arms at 25 and 75.
  expect_rect(plus->text_rect, {0, 25, 200, 75}, 1e-9);
  const auto oct = build("octagon", 200, 100);
  expect_points(vertices(oct->paths[0].segments),
                {{0, 29.289}, {29.289, 0}, {170.711, 0}, {200, 29.289}, {200, 70.711}, {170.711, 100},
                 {29.289, 100}, {0, 70.711}},
                1e-9);
  // The inset is half of the corner cut, 29.289 / 2 = 14.6445.
  expect_rect(oct->text_rect, {14.6445, 14.6445, 185.3555, 85.3555}, 1e-9);
  const auto para = build("parallelogram", 200, 100);
  expect_points(vertices(para->paths[0].segments), {{0, 100}, {25, 0}, {200, 0}, {175, 100}}, 1e-9);
  expect_rect(para->text_rect, {17.5, 8, 182.5, 92}, 1e-9);
  // The upper limit depends on the box: 100000 x 200 / 100 = 200000. At 0.001 per unit that lets
  // the slant grow to the full width of 200.
  expect_handle(para->handles[0], {25, 0}, {0, 0}, {0.001, 0}, 0, 0, 200000);
  const auto trap = build("trapezoid", 200, 100);
  expect_points(vertices(trap->paths[0].segments), {{0, 100}, {25, 0}, {175, 0}, {200, 100}}, 1e-9);
  expect_rect(trap->text_rect, {16.5, 20, 183.5, 100}, 1e-9);
}

TEST(StandardOutlines, TeardropPlaqueHeartBracePair) {
  const auto tear = build("teardrop", 200, 100);
  const auto& t = tear->paths[0].segments;
  // One quarter of the ellipse is replaced by two quadratics that meet in the tip, which at the
  // default lies on the box corner (200, 0). The three cubics are the remaining quarters, and t[5]
  // comes back to the left point.
  EXPECT_EQ(kinds(t), "MCQQCCZ");
  expect_point(t[1].p[2], {100, 0}, 1e-9);
  expect_point(t[2].p[0], {150, 0}, 1e-9);
  expect_point(t[2].p[1], {200, 0}, 1e-9);
  expect_point(t[3].p[0], {200, 25}, 1e-9);
  expect_point(t[3].p[1], {200, 50}, 1e-9);
  expect_point(t[5].p[2], {0, 50}, 1e-9);

  const auto plaque = build("plaque", 200, 100);
  const auto& p = plaque->paths[0].segments;
  EXPECT_EQ(kinds(p), "MCLCLCLCZ");
  const double x1 = 16.667;
  // The corners curve inwards, with each arc joining two edges at 16.667 from the corner. The odd
  // indexes are the arcs and the even ones the straight edges.
  expect_point(p[1].p[2], {x1, 0}, 1e-9);
  expect_point(p[3].p[2], {200, x1}, 1e-9);
  expect_point(p[5].p[2], {200 - x1, 100}, 1e-9);
  expect_point(p[7].p[2], {0, 100 - x1}, 1e-9);
  expect_rect(plaque->text_rect, {0.7 * x1, 0.7 * x1, 200 - 0.7 * x1, 100 - 0.7 * x1}, 1e-9);

  const auto heart = build("heart", 200, 100);
  const auto& h = heart->paths[0].segments;
  EXPECT_EQ(kinds(h), "MCCZ");
  expect_point(h[0].p[0], {100, 25}, 1e-9);
  // Control points may lie outside the box, here above the top and beyond the right edge. The
  // second curve is the mirror image drawn upwards, so its controls come in swapped order: 200 -
  // 304.1667 = -104.1667 first, then 200 - 141.6667 = 58.3333.
  expect_point(h[1].p[0], {141.6667, -33.3333}, 1e-4);
  expect_point(h[1].p[1], {304.1667, 25}, 1e-4);
  expect_point(h[1].p[2], {100, 100}, 1e-9);
  expect_point(h[2].p[0], {-104.1667, 25}, 1e-4);
  expect_point(h[2].p[1], {58.3333, -33.3333}, 1e-4);
  expect_rect(heart->text_rect, {40, 25, 160, 70}, 1e-9);

  const auto braces = build("bracePair", 200, 100);
  const auto& b = braces->paths[1].segments;
  EXPECT_EQ(kinds(b), "MCLCCLCMCLCCLC");
  const double r = 8.333;
  // The left brace runs upwards from the bottom and the right one downwards from the top, each
  // with its tip at half height. The ends sit 2r in from the side because two curves of width r
  // lie between end and tip.
  expect_point(b[0].p[0], {2 * r, 100}, 1e-9);
  expect_point(b[3].p[2], {0, 50}, 1e-9);
  expect_point(b[6].p[2], {2 * r, 0}, 1e-9);
  expect_point(b[7].p[0], {200 - 2 * r, 0}, 1e-9);
  expect_point(b[10].p[2], {200, 50}, 1e-9);
  expect_point(b[13].p[2], {200 - 2 * r, 100}, 1e-9);
  expect_rect(braces->text_rect, {1.2 * r, 1.2 * r, 200 - 1.2 * r, 100 - 1.2 * r}, 1e-9);
  EXPECT_FALSE(braces->paths[0].stroke);
}

TEST(StandardOutlines, SunMoonDoubleWave) {
  const auto sun = build("sun", 200, 100);
  const auto& s = sun->paths[0].segments;
  // Each ray is a closed triangle of four segments, so rays begin at 0, 4 and 8 and the disc
  // follows eight rays at index 32. The first ray points right, the second up and to the right,
  // the third straight up.
  expect_points({s[0].p[0], s[1].p[0], s[2].p[0]}, {{200, 50}, {159.6458, 57.1754}, {159.6458, 42.8246}}, 1e-4);
  expect_points({s[4].p[0], s[5].p[0], s[6].p[0]}, {{170.7037, 14.6435}, {152.3218, 33.9866}, {132.0269, 23.8391}},
                1e-4);
  expect_points({s[8].p[0], s[9].p[0], s[10].p[0]}, {{100, 0}, {114.3509, 20.1771}, {85.6491, 20.1771}}, 1e-4);
  expect_point(s[32].p[0], {50, 50}, 1e-9);  // the disc starts on its left, radii (50, 25)
  EXPECT_EQ(kinds(s).substr(32), "MCCCCZ");
  // The corners are the disc's points at 45 degrees: 100 - 50 x 0.70711 = 64.6454 and 50 - 25 x
  // 0.70711 = 32.3227.
  expect_rect(sun->text_rect, {64.6454, 32.3227, 135.3546, 67.6773}, 1e-4);
  expect_handle(sun->handles[0], {50, 50}, {0, 50}, {0.002, 0}, 0, 12500, 46875);

  const auto moon = build("moon", 200, 100);
  const auto& m = moon->paths[0].segments;
  expect_point(m[0].p[0], {200, 0}, 1e-9);
  // Outer half ellipse to (200, 100) through (0, 50); inner arc about (350, 50), radii (250, 62.5).
  const auto ends = [&] {
    std::vector<Point> out;
    for (const auto& seg : m)
      if (seg.kind == SegmentKind::cubic) out.push_back(seg.p[2]);
    return out;
  }();
  // Looks for a point among the cubic ends in any position, so the test does not fix how many
  // cubics each arc is split into.
  auto has_end = [&](Point want) {
    return std::any_of(ends.begin(), ends.end(), [&](Point e) {
      return std::fabs(e.x - want.x) < 1e-9 && std::fabs(e.y - want.y) < 1e-9;
    });
  };
  EXPECT_TRUE(has_end({200, 100}));
  EXPECT_TRUE(has_end({100, 50}));  // the inner arc's leftmost point
  expect_point(ends.back(), {200, 0}, 1e-9);

  const auto wave = build("doubleWave", 200, 100);
  const auto& w = wave->paths[0].segments;
  EXPECT_EQ(kinds(w), "MCCLCCZ");
  // The controls overshoot the edge line by 20.83, so they reach above the box at 6.25 - 20.83 =
  // -14.58. The bottom edge is drawn from right to left, which is why its first control at 5/6 of
  // the width adds dy2: it follows the same wave as the top.
  const double dy2 = 6.25 * 10 / 3;
  expect_point(w[0].p[0], {0, 6.25}, 1e-9);
  expect_point(w[1].p[0], {200.0 / 6, 6.25 - dy2}, 1e-9);
  expect_point(w[1].p[1], {200.0 / 3, 6.25 + dy2}, 1e-9);
  expect_point(w[1].p[2], {100, 6.25}, 1e-9);
  expect_point(w[2].p[2], {200, 6.25}, 1e-9);
  expect_point(w[3].p[0], {200, 93.75}, 1e-9);
  expect_point(w[4].p[0], {200.0 * 5 / 6, 93.75 + dy2}, 1e-9);
  expect_point(w[5].p[2], {0, 93.75}, 1e-9);
  expect_rect(wave->text_rect, {0, 12.5, 200, 87.5}, 1e-9);
}

}  // namespace
}  // namespace quarvelin::geom
