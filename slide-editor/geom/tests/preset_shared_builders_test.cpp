// Arrows, stars, polygons, equation shapes, wedge callouts, clouds, ribbons,
// scrolls and the multidocument pages.
#include <gtest/gtest.h>

#include "slide-editor/geom/preset/shared_builders.h"
#include "slide-editor/geom/tests/geom_test_util.h"

namespace quarvelin::geom {
namespace {

using testing::build;
using testing::expect_handle;
using testing::expect_point;
using testing::expect_points;
using testing::expect_rect;
using testing::vertices;

// Both adjusts default to 50000: the shaft takes half the height, y 25 to 75, and the head is half
// the shorter side, 50 long, so its base sits at x 150.
TEST(BlockArrows, RightArrowWithDefaults) {
  const auto g = build("rightArrow", 200, 100);
  ASSERT_TRUE(g);
  ASSERT_EQ(g->paths.size(), 1u);
  EXPECT_EQ(testing::kinds(g->paths[0].segments), "MLLLLLLZ");
  expect_points(vertices(g->paths[0].segments),
                {{0, 25}, {150, 25}, {150, 0}, {200, 50}, {150, 100}, {150, 75}, {0, 75}}, 1e-9);
  // The text box runs on into the head until the slanted edges close to the shaft's height,
  // halfway along it here: 150 + 25 = 175.
  expect_rect(g->text_rect, {0, 25, 175, 75}, 1e-9);
  ASSERT_EQ(g->handles.size(), 2u);
  // A handle sits at its origin plus scale times the adjust value: 50 - 0.0005 * 50000 = 25 here,
  // 200 - 0.001 * 50000 = 150 for the next. The head length may go to 200000 because it is
  // measured against the height and the frame is twice as long.
  expect_handle(g->handles[0], {150, 25}, {150, 50}, {0, -0.0005}, 0, 0, 100000);
  expect_handle(g->handles[1], {150, 50}, {200, 50}, {-0.001, 0}, 1, 0, 200000);
  EXPECT_EQ(g->connection_sites.size(), 4u);
}

// A head of no length has one handle instead of two, so the count must be checked before
// handles[1] is read. 300000 is pinned to 200000, which puts the head base at 200 - 0.001 * 200000
// = 0 and leaves no shaft.
TEST(BlockArrows, HeadLengthZeroAndClamped) {
  const auto flat = build("rightArrow", 200, 100, {50000, 0});
  ASSERT_EQ(flat->handles.size(), 1u);
  const auto long_head = build("rightArrow", 200, 100, {50000, 300000});
  ASSERT_EQ(long_head->handles.size(), 2u);
  expect_point({long_head->handles[1].pos_x, long_head->handles[1].pos_y}, {0, 50}, 1e-9);
  expect_point(vertices(long_head->paths[0].segments)[1], {0, 25}, 1e-9);
}

// Upright arrows measure the shaft across the width and the head along the height. In a 200 by 100
// frame the length is the shorter side, so the head's limit is 100000 here and not 200000.
TEST(BlockArrows, OtherOrientations) {
  const auto up = build("upArrow", 200, 100);
  expect_points(vertices(up->paths[0].segments),
                {{50, 100}, {50, 50}, {0, 50}, {100, 0}, {200, 50}, {150, 50}, {150, 100}}, 1e-9);
  expect_rect(up->text_rect, {50, 25, 150, 100}, 1e-9);
  expect_handle(up->handles[0], {50, 50}, {100, 50}, {-0.001, 0}, 0, 0, 100000);
  expect_handle(up->handles[1], {100, 50}, {100, 0}, {0, 0.001}, 1, 0, 100000);
  const auto left = build("leftArrow", 200, 100);
  expect_point(vertices(left->paths[0].segments)[3], {0, 50}, 1e-9);
  expect_rect(left->text_rect, {25, 25, 200, 75}, 1e-9);
  const auto down = build("downArrow", 100, 200);
  expect_point(vertices(down->paths[0].segments)[3], {50, 200}, 1e-9);
  expect_rect(down->text_rect, {25, 0, 75, 175}, 1e-9);
}

// Two heads share the length, so each may take half at most. Where their bases meet, the
// coincident vertices are both kept.
TEST(DoubleArrows, HeadsStopAtHalfTheLength) {
  const auto ud = build("upDownArrow", 200, 100, {50000, 50000});
  const auto v = vertices(ud->paths[0].segments);
  expect_point(v[2], {50, 50}, 1e-9);  // head base at h/2: zero-length shaft
  expect_point(v[3], {50, 50}, 1e-9);
  expect_rect(ud->text_rect, {50, 50, 150, 50}, 1e-9);
  const auto lr = build("leftRightArrow", 200, 100);
  expect_points(vertices(lr->paths[0].segments),
                {{0, 50}, {50, 0}, {50, 25}, {150, 25}, {150, 0}, {200, 50}, {150, 100}, {150, 75}, {50, 75},
                 {50, 100}},
                1e-9);
  EXPECT_TRUE(lr->handles.empty());
}

// Vertices alternate between outer tips and inner corners from the top tip on. The inner ratio is
// the adjust over 50000, so 19098 gives 0.38196, and the text box's top edge is level with the
// inner corner v[1].
TEST(Stars, FiveAndSixPoints) {
  const auto s5 = build("star5", 200, 100, {19098});
  const auto v = vertices(s5->paths[0].segments);
  ASSERT_EQ(v.size(), 10u);
  expect_point(v[0], {100, 0}, 1e-9);
  expect_point(v[1], {123.6, 38.2}, 0.05);
  expect_point(v[2], {200, 38.2}, 0.05);
  expect_rect(s5->text_rect, {61.8, 38.2, 138.2, 76.39}, 0.05);
  expect_handle(s5->handles[0], {100, 30.902}, {100, 50}, {0, -0.001}, 0, 0, 50000);
  // No overrides: the catalogue default, ratio 0.38196.
  const auto d5 = build("star5", 200, 100);
  EXPECT_NEAR(d5->handles[0].pos_y, 50 - 0.19098 * 100, 1e-9);

  const auto s6 = build("star6", 200, 100, {28868});
  expect_rect(s6->text_rect, {10.57, 10.57, 189.43, 89.43}, 0.005);
}

// 80000 is pinned to 50000, ratio 1, and must match the points computed for that ratio. A negative
// value is pinned to 0, which drops every odd vertex onto the star's centre. That centre is at y
// 55.28 and not 50, because the star is stretched to reach the bottom edge.
TEST(Stars, RatioPinnedAtBothEnds) {
  const auto wide = build("star5", 200, 100, {80000});
  const auto v = vertices(wide->paths[0].segments);
  const auto outer = preset_star_points(5, 200, 100, 1.0);
  for (std::size_t i = 0; i < 10; ++i) expect_point(v[i], outer[i], 1e-9);
  const auto collapsed = build("star5", 200, 100, {-10});
  const auto c = vertices(collapsed->paths[0].segments);
  for (std::size_t i = 1; i < 10; i += 2) expect_point(c[i], {100, 1.10557 * 50}, 1e-9);
  const auto seven = build("star7", 200, 100, {200000});
  EXPECT_NEAR(seven->handles[0].pos_y, 0, 1e-9);  // pinned to 50000
}

// A regular pentagon inscribed in the frame's ellipse would stop short of the left, right and
// bottom sides; these vertices reach x 0 and 200 and y 0 and 100.
TEST(Polygons, PentagonTouchesEverySide) {
  const auto g = build("pentagon", 200, 100);
  expect_points(vertices(g->paths[0].segments), {{100, 0}, {200, 38.2}, {161.8, 100}, {38.2, 100}, {0, 38.2}},
                0.05);
  expect_rect(g->text_rect, {40, 27, 160, 90}, 1e-9);
  const auto d = build("dodecagon", 120, 120);
  ASSERT_EQ(vertices(d->paths[0].segments).size(), 12u);
}

TEST(EquationShapes, DivideAndNotEqual) {
  const auto div = build("mathDivide", 200, 100);
  ASSERT_TRUE(div);
  const auto& segs = div->paths[0].segments;
  // Two dots of four cubics each, then the bar, all in one path. Segment 6 is therefore the second
  // dot's move, and the second cubic of a dot ends half a turn on, at its left edge.
  EXPECT_EQ(testing::kinds(segs), "MCCCCZMCCCCZMLLLZ");
  expect_point(segs[0].p[0], {100 + 11.76, 23.55}, 0.005);  // upper dot, radius 11.76 about (100, 23.55)
  expect_point(segs[6].p[0], {100 + 11.76, 76.45}, 0.005);
  expect_point(segs[2].p[2], {100 - 11.76, 23.55}, 0.005);

  const auto ne = build("mathNotEqual", 200, 100);
  const auto v = vertices(ne->paths[0].segments);
  ASSERT_EQ(v.size(), 20u);
  // The outline follows the upper bar's top edge, then turns up the slash to the top of the frame.
  // The bar's top is 50 - 5.88 - 23.52 = 20.6, as in the equals sign.
  expect_point(v[0], {26.51, 20.6}, 0.005);
  expect_point(v[1], {98.19, 20.6}, 0.005);
  expect_point(v[2], {105.7, 0}, 0.05);
  expect_point(v[3], {127.8, 8.044}, 0.05);
}

TEST(EquationShapes, PlusMinusEqualAndMultiply) {
  const auto plus = build("mathPlus", 200, 100);
  const auto p = vertices(plus->paths[0].segments);
  ASSERT_EQ(p.size(), 12u);
  // The arms reach the same share of each side, 73.49 of 200 and 36.745 of 100, but their half
  // thickness of 11.76 is equal both ways, so a stretched frame does not distort the strokes.
  expect_point(p[0], {100 - 73.49, 50 - 11.76}, 1e-9);
  expect_point(p[2], {100 - 11.76, 50 - 36.745}, 1e-9);
  const auto minus = build("mathMinus", 200, 100);
  expect_rect(minus->text_rect, {26.51, 38.24, 173.49, 61.76}, 1e-9);
  const auto eq = build("mathEqual", 200, 100);
  EXPECT_EQ(testing::kinds(eq->paths[0].segments), "MLLLZMLLLZ");
  expect_rect(eq->text_rect, {26.51, 50 - 5.88 - 23.52, 173.49, 50 + 5.88 + 23.52}, 1e-9);
  const auto mul = build("mathMultiply", 200, 100);
  const auto m = vertices(mul->paths[0].segments);
  ASSERT_EQ(m.size(), 12u);
  // Symmetric about both centre lines.
  expect_point(m[0], {200 - m[4].x, m[4].y}, 1e-9);
  expect_point(m[6], {m[4].x, 100 - m[4].y}, 1e-9);
  EXPECT_NEAR(m[2].x, 100, 1e-12);
}

TEST(WedgeCallouts, TailSides) {
  const auto g = build("wedgeRoundRectCallout", 200, 100);
  const auto v = vertices(g->paths[0].segments);
  // move, top line, right line, bottom: tail base, tip, base, line ...
  ASSERT_EQ(v.size(), 8u);
  expect_point(v[3], {83.33, 100}, 0.005);
  expect_point(v[4], {58.33, 112.5}, 0.005);
  expect_point(v[5], {33.33, 100}, 0.005);
  // The inset is the corner radius times 1 - cos 45°, 16.667 * 0.2929 = 4.882, which puts the
  // box's corners on the rounded corners.
  expect_rect(g->text_rect, {4.882, 4.882, 195.1, 95.12}, 0.05);
  EXPECT_NEAR(g->text_rect.left, 4.882, 0.0005);
  EXPECT_NEAR(g->text_rect.bottom, 95.12, 0.005);
  expect_handle(g->handles[0], {58.33, 112.5}, {100, 50}, {0.002, 0.001}, 0, -1000000, 1000000, 0.005);

  struct Case {
    double a1, a2;
    std::vector<Point> tail;  // base, tip, base; empty when inside
  };
  // The first tip lands at (120, 60), inside the frame, so no tail is drawn. In the second the
  // offsets tie as shares of width and height, and the tail goes to the bottom edge. In the third
  // the sideways share is larger, so it leaves from the right.
  const Case cases[] = {
      {10000, 10000, {}},
      {60000, 60000, {{150, 100}, {220, 110}, {83.333, 100}}},
      {70000, -20000, {{200, 16.667}, {240, 30}, {200, 41.667}}},
  };
  for (const auto& c : cases) {
    const auto r = build("wedgeRoundRectCallout", 200, 100, {c.a1, c.a2, 16667});
    const auto rv = vertices(r->paths[0].segments);
    // A move and four side lines make five; base, tip and base add three.
    EXPECT_EQ(rv.size(), c.tail.empty() ? 5u : 8u);
    if (!c.tail.empty()) {
      // A tail on the right comes one line earlier in the clockwise outline than one on the
      // bottom. The sign of a2 can tell them apart only because the table's one negative a2 is the
      // right-hand case.
      const std::size_t at = c.a2 < 0 ? 2 : 3;
      for (std::size_t i = 0; i < 3; ++i) expect_point(rv[at + i], c.tail[i], 0.001);
    }
    // The handle follows the tip even when no tail is drawn, so it can still be dragged out again.
    expect_point({r->handles[0].pos_x, r->handles[0].pos_y},
                 {100 + 200 * c.a1 / 100000, 50 + 100 * c.a2 / 100000}, 1e-9);
  }
  const auto sharp = build("wedgeRectCallout", 200, 100);
  EXPECT_EQ(testing::kinds(sharp->paths[0].segments).find('C'), std::string::npos);
  EXPECT_EQ(sharp->text_rect, (TextRect{0, 0, 200, 100}));
}

TEST(Clouds, OutlineBubblesAndText) {
  const auto cloud = build("cloud", 432, 216);
  ASSERT_EQ(cloud->paths.size(), 2u);
  expect_point(cloud->paths[0].segments[0].p[0], {39, 71.85}, 1e-9);
  expect_rect(cloud->text_rect, {59.54, 32.62, 341.74, 173.37}, 0.005);
  EXPECT_EQ(cloud->paths[1].fill, PathFillMode::none);
  EXPECT_EQ(std::count_if(cloud->paths[1].segments.begin(), cloud->paths[1].segments.end(),
                          [](const PathSegment& s) { return s.kind == SegmentKind::move; }),
            11);

  const auto callout = build("cloudCallout", 432, 216);
  ASSERT_EQ(callout->paths.size(), 2u);
  const auto& bubbles = callout->paths[1].segments;
  EXPECT_EQ(testing::kinds(bubbles), "MCCCCZMCCCCZ");  // the 0.55 bubble is left out
  // Bubbles lie on the line from the frame's centre (216, 108) to the tip (126, 243), at 0.75 and
  // 0.95 of the way: 216 - 0.75 * 90 = 148.5 and 216 - 0.95 * 90 = 130.5.
  expect_point(bubbles[0].p[0], {148.5 + 19.44, 209.25}, 0.005);
  expect_point(bubbles[2].p[2], {148.5 - 19.44, 209.25}, 0.005);
  expect_point(bubbles[6].p[0], {130.5 + 12.96, 236.25}, 0.005);
  expect_point(bubbles[7].p[2], {130.5, 236.25 + 6.48}, 0.005);
  expect_point({callout->handles[0].pos_x, callout->handles[0].pos_y}, {126, 243}, 0.01);

  // With the tip on the centre the line has no length, and a single bubble of the smaller size
  // remains.
  const auto centred = build("cloudCallout", 432, 216, {0, 0});
  EXPECT_EQ(testing::kinds(centred->paths[1].segments), "MCCCCZ");
  expect_point(centred->paths[1].segments[0].p[0], {216 + 0.03 * 432, 108}, 1e-9);
}

TEST(Ribbons, BandEndsAndFolds) {
  const auto r = build("ribbon", 200, 100);
  ASSERT_EQ(r->paths.size(), 3u);
  EXPECT_EQ(r->paths[1].fill, PathFillMode::darkenLess);
  // The band covers the middle half of the width. It starts 16.667 down in ribbon and ends 16.667
  // short of the bottom in ribbon2, which is the same figure turned upside down.
  expect_rect(r->text_rect, {50, 16.667, 150, 100}, 0.001);
  expect_point(vertices(r->paths[0].segments)[4], {25, 41.667}, 0.001);
  const auto r2 = build("ribbon2", 200, 100);
  expect_rect(r2->text_rect, {50, 0, 150, 83.333}, 0.001);
}

TEST(Scrolls, BodyRollAndCurls) {
  const auto s = build("horizontalScroll", 200, 100, {12500});
  ASSERT_EQ(s->paths.size(), 2u);
  const auto& body = s->paths[0].segments;
  // 12500 of the shorter side gives a roll 12.5 wide. The body is inset by half of that, 6.25, and
  // starts at x 12.5, where the roll's ellipse ends.
  EXPECT_EQ(testing::kinds(body), "MLLLZMCCCCZ");
  expect_point(body[0].p[0], {12.5, 6.25}, 1e-9);
  expect_point(body[2].p[0], {193.75, 93.75}, 1e-9);
  expect_point(body[5].p[0], {12.5, 50}, 1e-9);  // roll centred (6.25, 50), radii (6.25, 50)
  expect_point(body[6].p[2], {6.25, 100}, 1e-9);
  EXPECT_EQ(s->paths[1].fill, PathFillMode::darkenLess);
  expect_rect(s->text_rect, {12.5, 6.25, 193.75, 93.75}, 1e-9);
  // The roll now lies along the top, so the 12.5 moves from the left edge to the top one.
  const auto v = build("verticalScroll", 200, 100, {12500});
  expect_rect(v->text_rect, {6.25, 12.5, 193.75, 93.75}, 1e-9);
}

TEST(Multidocument, PagesAndText) {
  const auto g = build("flowChartMultidocument", 200, 100);
  ASSERT_EQ(g->paths.size(), 2u);
  EXPECT_FALSE(g->paths[0].stroke);
  EXPECT_EQ(g->paths[1].fill, PathFillMode::none);
  // The fill path closes all three pages. The outline path closes just the first and leaves the
  // other two open, so part of their edges is not stroked.
  EXPECT_EQ(testing::kinds(g->paths[0].segments), "MCLLZMLLLCLZMLLLCLZ");
  EXPECT_EQ(testing::kinds(g->paths[1].segments), "MLLCZMLLLCMLLLC");
  expect_rect(g->text_rect, {0, 17.01, 172.2, 80.19}, 0.05);
  // The loose tolerance above allows for the rounded 172.2; top and bottom are known more closely
  // and are checked again.
  EXPECT_NEAR(g->text_rect.top, 17.01, 0.005);
  EXPECT_NEAR(g->text_rect.bottom, 80.19, 0.005);
}

}  // namespace
}  // namespace quarvelin::geom
