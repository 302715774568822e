// Presets of several families: markers, tabs, gears, funnel, line callouts,
// curved, swoosh and circular arrows, arrow callouts and ribbons.
#include <gtest/gtest.h>

#include <cmath>

#include "slide-editor/geom/preset/preset_geometry.h"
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

TEST(ExtraDispatch, NamesAreExactAndCaseSensitive) {
  EXPECT_TRUE(preset_geometry_build("lineInv", 10, 10, {}));
  for (const char* name : {"Gear6", "gear7", "LineInv", ""})
    EXPECT_FALSE(preset_geometry_build(name, 10, 10, {})) << name;
}

TEST(ExtraSimple, LineWedgeMarkersAndStorage) {
  const auto inv = build("lineInv", 30, 20);
  EXPECT_EQ(kinds(inv->paths[0].segments), "ML");
  EXPECT_EQ(inv->connection_sites, (std::vector<Point>{{0, 20}, {30, 0}}));
  const auto wedge = build("pieWedge", 100, 50);
  EXPECT_EQ(kinds(wedge->paths[0].segments), "MCLZ");
  // The curve ends at the top right corner. The text box starts at 1 - 0.70711 = 0.29289 of each
  // side: 29.289 of 100 and 14.6445 of 50.
  expect_point(wedge->paths[0].segments[1].p[2], {100, 0}, 1e-9);
  expect_rect(wedge->text_rect, {29.289, 14.6445, 100, 50}, 1e-9);
  const auto star = build("chartStar", 10, 10);
  // The first path carries the background box without an outline, and the second holds three
  // separate strokes, each a move and a line.
  ASSERT_EQ(star->paths.size(), 2u);
  EXPECT_FALSE(star->paths[0].stroke);
  EXPECT_EQ(kinds(star->paths[0].segments), "MLLLLZ");
  EXPECT_EQ(kinds(star->paths[1].segments), "MLMLML");
  const auto store = build("flowChartOfflineStorage", 200, 100);
  expect_points(store->connection_sites, {{100, 0}, {50, 50}, {100, 100}, {150, 50}}, 1e-12);
  expect_rect(store->text_rect, {50, 0, 150, 80}, 1e-9);
}

TEST(ExtraSimple, NonIsoscelesTrapezoidHandles) {
  const auto g = build("nonIsoscelesTrapezoid", 200, 100, {60000, 0});
  expect_points(vertices(g->paths[0].segments), {{0, 100}, {60, 0}, {200, 0}, {200, 100}}, 1e-9);
  EXPECT_NEAR(g->text_rect.left, 39.6, 1e-9);
  ASSERT_EQ(g->handles.size(), 2u);
  // The handles follow origin + value * scale: 0 + 60000 * 0.001 = 60 for the first and 200 - 0 =
  // 200 for the second, whose negative scale moves it left as its value grows. At the maximum of
  // 100000 both stand at x = 100, so they meet but do not cross.
  expect_handle(g->handles[0], {60, 0}, {0, 0}, {0.001, 0}, 0, 0, 100000);
  expect_handle(g->handles[1], {200, 0}, {200, 0}, {-0.001, 0}, 1, 0, 100000);
}

TEST(ExtraSimple, CornerTabs) {
  const auto tabs = build("cornerTabs", 100, 10);
  EXPECT_EQ(kinds(tabs->paths[0].segments), "MLLZMLLZMLLZMLLZ");
  // hypot(100, 10) / 20 would be about 5.025, but the tab is expected to be 5, half the height, so
  // tabs on the same side meet without overlapping. The text box then has top and bottom both at 5
  // and no height.
  expect_point(tabs->paths[0].segments[1].p[0], {5, 0}, 1e-9);
  expect_rect(tabs->text_rect, {5, 5, 95, 5}, 1e-9);
  const auto squares = build("squareTabs", 100, 10);
  EXPECT_EQ(kinds(squares->paths[0].segments), "MLLLZMLLLZMLLLZMLLLZ");
  // Without width the four pieces collapse to one move and close at the origin, so the path is
  // still not empty.
  const auto flat = build("plaqueTabs", 0, 50);
  EXPECT_EQ(kinds(flat->paths[0].segments), "MZ");
  expect_point(flat->paths[0].segments[0].p[0], {0, 0}, 0);
  const auto quarters = build("plaqueTabs", 200, 100);
  EXPECT_EQ(kinds(quarters->paths[0].segments), "MLCZMLCZMLCZMLCZ");
  // Segment 2 is the cubic of the first corner piece. It ends on the left edge, one tab size down,
  // and here that size is the diagonal divided by 20, about 11.18.
  expect_point(quarters->paths[0].segments[2].p[2], {0, std::hypot(200, 100) / 20}, 1e-9);
}

TEST(ExtraSimple, LineCallouts) {
  struct Case {
    const char* name;
    std::size_t paths;
    bool box_stroked;
    std::size_t leader_points;
  };
  // The box is the first path and the leader the last; the accent variants put their bar between
  // them. The digit in the name gives the leader's lines, so it has one point more.
  for (const Case& c : {Case{"callout1", 2, false, 2}, Case{"callout2", 2, false, 3},
                        Case{"accentCallout3", 3, false, 4}, Case{"borderCallout2", 2, true, 3},
                        Case{"accentBorderCallout2", 3, true, 3}}) {
    const auto g = build(c.name, 200, 100);
    ASSERT_EQ(g->paths.size(), c.paths) << c.name;
    EXPECT_EQ(g->paths[0].stroke, c.box_stroked) << c.name;
    EXPECT_EQ(vertices(g->paths.back().segments).size(), c.leader_points) << c.name;
    EXPECT_TRUE(g->handles.empty());
  }
  const auto bar = build("accentBorderCallout2", 200, 100);
  // The bar runs the full height at the x of the leader's start, whose default is -8333: -0.08333
  // * 200 = -16.666, left of the box.
  expect_points(vertices(bar->paths[1].segments), {{-0.08333 * 200, 0}, {-0.08333 * 200, 100}}, 1e-9);
  // The adjust values come as y before x. The first asks for y = 200 * 3 = 600 and is held to 100
  // * 3 = 300; the second asks for x = -300 * 2 = -600 and is held to -200.
  const auto far = build("callout1", 2, 3, {20000000, -30000000, 0, 0});
  expect_point(vertices(far->paths[1].segments)[0], {-200, 300}, 1e-9);  // held to 100 frames
}

TEST(ExtraSimple, FunnelAndGears) {
  const auto funnel = build("funnel", 10, 10);
  const auto& f = funnel->paths[0].segments;
  EXPECT_TRUE(funnel->paths[0].even_odd);
  // The search begins at 1 to pass the move that opens the outline, so it lands on the move that
  // starts the opening.
  std::size_t opening = 0;
  for (std::size_t i = 1; i < f.size(); ++i)
    if (f[i].kind == SegmentKind::move) opening = i;
  // The opening starts at its rightmost point and its first cubic ends at the bottom, a clockwise
  // quarter. The rim is 1/20 of the shorter side: 0.5 here, giving radii 5 - 0.5 and 2.5 - 0.5,
  // and 0.05 on the 1 x 20 funnel, giving 5 - 0.05 = 4.95 down.
  expect_point(f[opening].p[0], {5 + 4.5, 2.5}, 1e-9);  // radii (4.5, 2)
  expect_point(f[opening + 1].p[2], {5, 2.5 + 2}, 1e-9);
  const auto tall = build("funnel", 1, 20);
  const auto& t = tall->paths[0].segments;
  for (std::size_t i = 1; i < t.size(); ++i)
    if (t[i].kind == SegmentKind::move) expect_point(t[i + 1].p[2], {0.5, 5 + 4.95}, 1e-9);
  expect_rect(funnel->text_rect, {2.5, 5, 7.5, 10 - 10.0 / 15}, 1e-9);

  // gear9 caps the narrowing at 2730: the tip points stand closer than 2 * lFD at 2730.
  const auto gear = build("gear9", 200, 200, {20000, 30000});
  const auto v = gear->paths[0].segments;
  EXPECT_EQ(v[0].kind, SegmentKind::move);
  const Point b1 = v[0].p[0], t1 = v[1].p[0];
  const double th = 40, lfd = 200 * 2730 / 100000.0;
  // The first line is one flank of a tooth, th along the radius and lfd across it. Uncapped, 30000
  // would make lfd 60 instead of 5.46.
  EXPECT_NEAR(std::hypot(t1.x - b1.x, t1.y - b1.y), std::hypot(th, lfd), 1e-9);
  // A zero frame must collapse to the origin; a division by its size would yield NaN, which fails
  // the comparison.
  const auto zero = build("gear6", 0, 0);
  for (const auto& s : zero->paths[0].segments)
    if (s.kind != SegmentKind::close) expect_point(s.end(), {0, 0}, 1e-12);
  const double k = 0.7071067811865476;
  const auto g6 = build("gear6", 200, 100);
  // The text box is inscribed at 45 degrees in the ellipse inside the teeth, with radii 100 - 15
  // and 50 - 15.
  expect_rect(g6->text_rect, {100 - k * 85, 50 - k * 35, 100 + k * 85, 50 + k * 35}, 1e-9);
}

TEST(CurvedArrows, RightAndTurnedDesigns) {
  const auto right = build("curvedRightArrow", 200, 100);
  ASSERT_EQ(right->paths.size(), 2u);
  EXPECT_EQ(right->paths[0].fill, PathFillMode::darkenLess);
  // Arcs are skipped, so v[1] to v[4] are the four lines of the head. The tip touches the right
  // edge, and the other three share x = 200 - 25, the back of the head.
  const auto v = vertices(right->paths[1].segments);
  ASSERT_EQ(v.size(), 5u);  // move, four lines
  expect_point(v[2], {200, 75}, 1e-9);  // the tip
  EXPECT_NEAR(v[1].x, 175, 1e-9);
  EXPECT_NEAR(v[3].x, 175, 1e-9);
  EXPECT_NEAR(v[4].x, 175, 1e-9);

  const auto flat = build("curvedRightArrow", 0, 100);
  for (const auto& p : flat->paths)
    for (const auto& s : p.segments)
      if (s.kind != SegmentKind::close) {
        EXPECT_NEAR(s.end().x, 0, 1e-12);
      }

  // curvedUpArrow on 200 x 100 is curvedRightArrow on 100 x 200 turned: (x, y) -> (y, 100 - x).
  const auto up = build("curvedUpArrow", 200, 100);
  // The design is built with width and height exchanged, then turned. Its tip at x = 100 lands at
  // y = 0, the top edge. Only segment ends are compared here, not the control points.
  const auto canon = build("curvedRightArrow", 100, 200);
  for (std::size_t p = 0; p < 2; ++p) {
    ASSERT_EQ(up->paths[p].segments.size(), canon->paths[p].segments.size());
    for (std::size_t i = 0; i < up->paths[p].segments.size(); ++i) {
      const auto& a = up->paths[p].segments[i];
      const auto& b = canon->paths[p].segments[i];
      ASSERT_EQ(a.kind, b.kind);
      if (a.kind != SegmentKind::close) expect_point(a.end(), {b.end().y, 100 - b.end().x}, 1e-9);
    }
  }
  const auto left = build("curvedLeftArrow", 200, 100);
  // The left arrow mirrors the right one: the tip moves from (200, 75) to (0, 75).
  expect_point(vertices(left->paths[1].segments)[2], {0, 75}, 1e-9);
}

TEST(ExtraArrows, SwooshAndArrowCallouts) {
  const auto swoosh = build("swooshArrow", 100, 100, {25000, 16667});
  const auto v = vertices(swoosh->paths[0].segments);
  EXPECT_EQ(kinds(swoosh->paths[0].segments), "MQLLLLQZ");
  expect_point(v[2], {100, 19.9}, 1e-9);
  // The first curve ends one head length short of the right edge, set by the second adjust value:
  // 16.667 of 100.
  EXPECT_NEAR(swoosh->paths[0].segments[1].p[1].x, 100 - 16.667, 1e-9);

  // The last value asks for a box as wide as the frame, but two heads of 25 each leave 200 - 50 =
  // 150, so the box runs from 25 to 175.
  const auto lr = build("leftRightArrowCallout", 200, 100, {25000, 25000, 25000, 100000});
  EXPECT_EQ(vertices(lr->paths[0].segments).size(), 18u);
  expect_rect(lr->text_rect, {25, 0, 175, 100}, 1e-9);  // bw = 150
  const auto ud = build("upDownArrowCallout", 100, 200);
  const auto uv = vertices(ud->paths[0].segments);
  expect_point(uv[0], {50, 0}, 1e-9);  // the top tip
  expect_rect(ud->text_rect, {0, 100 - 0.48123 * 100, 100, 100 + 0.48123 * 100}, 1e-9);

  const auto quad = build("quadArrowCallout", 300, 100);
  EXPECT_EQ(vertices(quad->paths[0].segments).size(), 32u);
  const double ah = 18.515;
  expect_rect(quad->text_rect, {150 - 0.48123 * 150, 50 - 48.123 / 2, 150 + 0.48123 * 150, 50 + 48.123 / 2}, 1e-9);
  // The heads leave 300 - 2 * 18.515 = 262.97 across, more than the box's 144.369, so the default
  // box size applies uncapped.
  EXPECT_LT(0.48123 * 300, 300 - 2 * ah);
}

TEST(CircularArrows, DefaultsOnASquare) {
  // Angles are in 60000ths of a degree. The start is 10800000 / 60000 = 180. The end is 340.96,
  // and the head adds 19.04, which puts the tip at 360, that is at 0 degrees.
  const auto g = build("circularArrow", 100, 100);
  const auto& s = g->paths[0].segments;
  // The vertices are the start, outer wing, tip, inner wing and the corner where the inner edge
  // begins. Head half-width 12.5 puts the centre line at radius 37.5, so the tip is at 87.5; band
  // thickness 12.5 puts the edges at radii 43.75 and 31.25, starting at 6.25 and ending at 18.75.
  const auto v = vertices(s);
  ASSERT_EQ(v.size(), 5u);
  expect_point(v[0], {6.25, 50}, 1e-9);
  expect_point(v[1], {97.95, 37.77}, 0.005);
  expect_point(v[2], {87.5, 50}, 1e-9);
  expect_point(v[3], {72.95, 37.77}, 0.005);
  expect_point(v[4], {78.76, 37.77}, 0.005);
  // The outer edge reaches B before the wing.
  expect_point(s[std::size_t(std::find_if(s.begin(), s.end(), [](const PathSegment& x) {
                                return x.kind == SegmentKind::line;
                              }) - s.begin()) - 1].p[2],
               {92.01, 37.77}, 0.005);
  expect_point(s[s.size() - 2].p[2], {18.75, 50}, 1e-9);  // the inner edge ends at the start angle
}

TEST(CircularArrows, TwoHeadsAndPins) {
  const auto g = build("leftRightCircularArrow", 100, 100);
  // The number of cubics per arc depends on the flattening tolerance, so the checks below accept
  // any run of C and fix only what stands around it.
  const std::string k = kinds(g->paths[0].segments);
  // move, outer arc, four lines, inner arc, three lines, close.
  EXPECT_TRUE(k.starts_with("MC")) << k;
  const auto first_l = k.find('L');
  EXPECT_EQ(k.substr(first_l, 4), "LLLL") << k;
  const auto second_c = k.find('C', first_l);
  EXPECT_EQ(k.find_first_not_of('C', second_c), k.size() - 4) << k;
  EXPECT_TRUE(k.ends_with("LLLZ")) << k;
  EXPECT_EQ(k.find_first_not_of('C', 1), first_l) << k;
  const auto gv = vertices(g->paths[0].segments);
  ASSERT_EQ(gv.size(), 8u);
  // The default start is 11942319 / 60000 = 199.04 degrees, and the start head reaches back 19.04
  // to 180, which on radius 37.5 is x = 12.5. Index 6 is the middle of the last three lines.
  expect_point(gv[6], {12.5, 50}, 1e-9);  // the start head's tip

  // adj[4] above 25000 counts as 25000; adj[0] above 2 * a5 counts as 2 * a5.
  const auto capped = build("circularArrow", 100, 100, {90000, 1142319, 20457681, 10800000, 40000});
  const auto same = build("circularArrow", 100, 100, {50000, 1142319, 20457681, 10800000, 25000});
  ASSERT_EQ(capped->paths[0].segments.size(), same->paths[0].segments.size());
  for (std::size_t i = 0; i < same->paths[0].segments.size(); ++i)
    if (same->paths[0].segments[i].kind != SegmentKind::close)
      expect_point(capped->paths[0].segments[i].end(), same->paths[0].segments[i].end(), 1e-12);

  // A negative end angle is kept, not pinned: the tip sits at -19.04 + 19.04 = 0 degrees.
  const auto neg = build("circularArrow", 100, 100, {12500, 1142319, -1142319, 10800000, 12500});
  expect_point(vertices(neg->paths[0].segments)[2], {87.5, 50}, 1e-9);

  // Without width both arcs add no segments, leaving the move, the four lines and the close.
  const auto thin = build("circularArrow", 0, 100);
  EXPECT_EQ(kinds(thin->paths[0].segments), "MLLLLZ");
  const auto left = build("leftCircularArrow", 100, 100);
  EXPECT_EQ(vertices(left->paths[0].segments).size(), 5u);
}

TEST(ExtraRibbons, CurvedRibbons) {
  const auto r = build("ellipseRibbon", 200, 100);
  ASSERT_EQ(r->paths.size(), 3u);
  EXPECT_EQ(r->paths[1].fill, PathFillMode::darkenLess);
  expect_rect(r->text_rect, {50, 25, 150, 96.875}, 1e-9);
  EXPECT_EQ(kinds(r->paths[0].segments), "MQLLLQLZMLLQLLLQZ");
  const auto r2 = build("ellipseRibbon2", 200, 100);
  // ellipseRibbon2 is the first ribbon turned upside down: top 100 - 96.875 = 3.125 and bottom 100
  // - 25 = 75.
  expect_rect(r2->text_rect, {50, 3.125, 150, 75}, 1e-9);
  expect_point(r2->paths[0].segments[0].p[0], {0, 100}, 1e-9);

  // The band width is held between 25000 and 75000. 10000 gives 50 of 200, so the left side is at
  // 75; 90000 gives 150, so it is at 25.
  const auto narrow = build("ellipseRibbon", 200, 100, {25000, 10000, 12500});
  EXPECT_NEAR(narrow->text_rect.left, 75, 1e-9);
  const auto wide = build("ellipseRibbon", 200, 100, {25000, 90000, 12500});
  EXPECT_NEAR(wide->text_rect.left, 25, 1e-9);
  const auto full = build("ellipseRibbon", 200, 100, {100000, 50000, 0});
  EXPECT_NEAR(full->text_rect.top, 100, 1e-9);  // dy1 = h = q1, rh = 0
  EXPECT_NEAR(full->text_rect.bottom, 100 + 0.75 * 100 - 100, 1e-9);
  // This also visits the point slots a segment does not use; they stay zero and pass as finite.
  const auto zero = build("ellipseRibbon", 0, 100);
  for (const auto& p : zero->paths)
    for (const auto& s : p.segments)
      for (const auto& q : s.p) ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
}

TEST(ExtraRibbons, LeftRightRibbon) {
  const auto g = build("leftRightRibbon", 240, 100, {50000, 50000, 50000});
  ASSERT_EQ(g->paths.size(), 4u);
  EXPECT_FALSE(g->paths[0].stroke);
  EXPECT_EQ(g->paths[1].fill, PathFillMode::none);
  EXPECT_EQ(g->paths[2].fill, PathFillMode::darkenLess);
  // The third value, 50000, is held to 33333, so the two halves are offset by f = 33.333 rather
  // than 50. That gives ly2 = 33.333 and ry = 66.667.
  const double f = 100 * 33333 / 100000.0, bh = 50, x1 = 50, hr = std::min(f / 4, 10.0);
  const double ly2 = (100 - f) / 2, ry = ly2 + f;
  expect_points(g->connection_sites, {{0, ly2}, {120, ry - bh / 2}, {240, ry}, {120, ly2 + bh / 2}}, 1e-9);
  expect_rect(g->text_rect, {x1, ry - bh / 2, 190, std::max(ly2 + bh / 2, ry - bh / 2)}, 1e-9);
  EXPECT_NEAR(hr, 8.33325, 1e-9);
  const auto dflt = build("leftRightRibbon", 240, 100);
  // The difference is f - bh / 2 with the default offset of 16.667, so the upper middle site lies
  // 8.333 above the left tip.
  EXPECT_NEAR(dflt->connection_sites[1].y - dflt->connection_sites[0].y, 16.667 - 25, 1e-9);
}

}  // namespace
}  // namespace quarvelin::geom
