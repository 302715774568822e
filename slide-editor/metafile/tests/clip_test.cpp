/*
 * Fixes the results of the clip geometry: rectangle lists, the regions combined from them, and
 * convex polygons that cut whole draw commands. Lists are compared exactly, order included, so a
 * change in how a rectangle is split shows up here even when the covered area is the same. A
 * region is either unbounded, which clips nothing, or a list, and an empty list clips everything;
 * many cases turn on that difference. A list holds at most 64 rectangles, and several cases check
 * what happens at that limit.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "slide-editor/metafile/clip.h"

namespace quarvelin::metafile {
namespace {

using Rects = std::vector<ClipRect>;

Rects list(const ClipRegion& r) { return Rects(r.rects().begin(), r.rects().end()); }

TEST(ClipRects, SubtractionPiecesAndOrder) {
  const ClipRect q{0, 0, 100, 100}, mid{40, 40, 60, 60};
  // A hole leaves up to four pieces in a fixed order: the full-width bands at lower and at higher
  // y, then the parts to the left and right of the hole.
  EXPECT_EQ(clip_rect_minus_rects(q, Rects{mid}),
            (Rects{{0, 0, 100, 40}, {0, 60, 100, 100}, {0, 40, 40, 60}, {60, 40, 100, 60}}));
  EXPECT_TRUE(clip_rect_minus_rects(q, Rects{{-1, -1, 101, 101}}).empty());
  // Overlap of 1e-7 is no intersection: the rectangle stays whole.
  EXPECT_EQ(clip_rect_minus_rects(q, Rects{{100 - 1e-7, 0, 200, 100}}), Rects{q});
  EXPECT_FALSE(clip_rect_intersection({0, 0, 1, 1}, {1 - 1e-7, 0, 2, 1}));
  // NaN sides of the other rectangle are ignored.
  EXPECT_EQ(clip_rect_intersection({0, 0, 10, 10}, {NAN, 2, 5, NAN}), (ClipRect{0, 2, 5, 10}));
}

TEST(ClipRects, SubtractionStopsAtSixtyFour) {
  // Each hole in a row of 40 strips cuts two pieces from the strip it hits.
  Rects strips;
  for (int i = 0; i < 40; ++i) strips.push_back({0, i * 10.0, 100, i * 10.0 + 10});
  const Rects cutter{{-1, -1, 50, 1000}};
  const auto out = clip_rects_subtract(strips, Rects{{40, -1, 60, 1000}});
  ASSERT_EQ(out.size(), 64u);  // 32 strips cut in two, then the list is full
  EXPECT_EQ(out[0], (ClipRect{0, 0, 40, 10}));
  EXPECT_EQ(out[1], (ClipRect{60, 0, 100, 10}));
  // This is the right half of strip 31, the last to get in. The eight strips from y = 320 on are
  // lost, not kept uncut.
  EXPECT_EQ(out[63], (ClipRect{60, 310, 100, 320}));
  // The cutter covers everything left of x = 50, so the 32 left halves vanish and the 32 right
  // halves stay whole.
  EXPECT_EQ(clip_rects_subtract(out, cutter).size(), 32u);
}

TEST(ClipRegion, CombineModes) {
  const auto unbounded = ClipRegion::unbounded();
  const Rects n{{0, 0, 10, 10}};
  const auto c = ClipRegion::of({{5, 5, 20, 20}});
  const std::optional<ClipRect> bounds = ClipRect{0, 0, 100, 100};
  struct Case {
    const char* name;
    ClipRegion current;
    std::uint32_t mode;
    std::optional<ClipRect> bounds;
    std::optional<Rects> want;  // none: unbounded
  };
  // Or appends without merging overlaps. Xor is the current list minus the new one, followed by
  // the new one minus the current. Diff on an unbounded region needs bounds to cut from: 20 x 10
  // less the left 10 leaves {10, 0, 20, 10}, and without bounds the region stays unbounded. An
  // unknown mode changes nothing.
  const std::vector<Case> cases = {
      {"and unbounded", unbounded, kRgnAnd, {}, n},
      {"or unbounded", unbounded, kRgnOr, {}, std::nullopt},
      {"xor unbounded", unbounded, kRgnXor, {}, std::nullopt},
      {"diff unbounded no bounds", unbounded, kRgnDiff, {}, std::nullopt},
      {"diff unbounded bounds", unbounded, kRgnDiff, ClipRect{0, 0, 20, 10}, Rects{{10, 0, 20, 10}}},
      {"copy unbounded", unbounded, kRgnCopy, {}, n},
      {"and list", c, kRgnAnd, {}, Rects{{5, 5, 10, 10}}},
      {"or list", c, kRgnOr, {}, Rects{{5, 5, 20, 20}, {0, 0, 10, 10}}},
      {"xor list", c, kRgnXor, {},
       Rects{{5, 10, 20, 20}, {10, 5, 20, 10}, {0, 0, 10, 5}, {0, 5, 5, 10}}},
      {"diff list", c, kRgnDiff, bounds, Rects{{5, 10, 20, 20}, {10, 5, 20, 10}}},
      {"mode 0", c, 0, {}, Rects{{5, 5, 20, 20}}},
      {"mode 6", unbounded, 6, {}, std::nullopt},
  };
  for (const auto& k : cases) {
    const auto got = clip_region_combine(k.current, n, k.mode, k.bounds);
    if (!k.want) {
      EXPECT_TRUE(got.is_unbounded()) << k.name;
    } else {
      ASSERT_FALSE(got.is_unbounded()) << k.name;
      EXPECT_EQ(list(got), *k.want) << k.name;
    }
  }
  // Invalid incoming rectangles are dropped and only the first 64 valid ones count.
  Rects many{{0, 0, 0, 5}, {NAN, 0, 1, 1}};
  // Two invalid rectangles come before 70 valid ones. The result is still a full 64 starting at
  // (0, 0, 1, 1), so the invalid ones use up no places.
  for (int i = 0; i < 70; ++i) many.push_back({i * 2.0, 0, i * 2.0 + 1, 1});
  const auto copied = clip_region_combine(c, many, kRgnCopy, {});
  ASSERT_EQ(copied.rects().size(), 64u);
  EXPECT_EQ(copied.rects()[0], (ClipRect{0, 0, 1, 1}));
  // Or on a list that is already full cannot grow it past 64.
  EXPECT_EQ(clip_region_combine(ClipRegion::of(Rects(64, {0, 0, 1, 1})), Rects{{0, 0, 2, 2}}, kRgnOr, {})
                .rects()
                .size(),
            64u);
}

TEST(ClipRegion, ExcludeAndIntersect) {
  const std::optional<ClipRect> bounds = ClipRect{0, 0, 100, 100};
  const auto excluded = clip_region_exclude_rect(ClipRegion::unbounded(), {40, 40, 60, 60}, bounds);
  EXPECT_EQ(list(excluded), (Rects{{0, 0, 100, 40}, {0, 60, 100, 100}, {0, 40, 40, 60}, {60, 40, 100, 60}}));
  EXPECT_TRUE(clip_region_exclude_rect(ClipRegion::unbounded(), {40, 40, 60, 60}, std::nullopt).is_unbounded());
  const auto some = ClipRegion::of({{0, 0, 10, 10}});
  // A rectangle without width excludes nothing, yet intersecting with it leaves an empty list that
  // hides everything.
  EXPECT_EQ(clip_region_exclude_rect(some, {5, 0, 5, 10}, bounds), some);
  EXPECT_TRUE(clip_region_intersect_rect(some, {5, 0, 5, 10}).is_empty_list());
  // Corners given in reverse are put in order first, so (10, 10, 0, 0) acts as (0, 0, 10, 10).
  EXPECT_EQ(list(clip_region_intersect_rect(ClipRegion::unbounded(), {10, 10, 0, 0})), (Rects{{0, 0, 10, 10}}));
  EXPECT_EQ(list(clip_region_intersect_rect(some, {5, 5, 50, 50})), (Rects{{5, 5, 10, 10}}));
}

TEST(ClipPolygon, ConvexNormalisation) {
  const std::vector<PointD> cw{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  const auto ccw = convex_polygon_from_points(cw);
  ASSERT_TRUE(ccw);
  // The winding is turned by reversing the list, so the result begins with the last input point.
  EXPECT_EQ(*ccw, (ClipPolygon{{1, 0}, {1, 1}, {0, 1}, {0, 0}}));
  // The inner corner at (1, 1) turns the other way, which makes the shape not convex.
  const std::vector<PointD> l_shape{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  EXPECT_FALSE(convex_polygon_from_points(l_shape));
  // The point (1, 0) lies on a straight side and is dropped, as is a last point that repeats the
  // first; both shapes end with 4 corners.
  const std::vector<PointD> side_point{{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}};
  EXPECT_EQ(convex_polygon_from_points(side_point)->size(), 4u);
  const std::vector<PointD> repeat{{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};
  EXPECT_EQ(convex_polygon_from_points(repeat)->size(), 4u);
  const std::vector<PointD> flat{{0, 0}, {1, 1}, {2, 2}};
  EXPECT_FALSE(convex_polygon_from_points(flat));
  const std::vector<PointD> inf{{0, 0}, {1, 0}, {INFINITY, 1}};
  EXPECT_FALSE(convex_polygon_from_points(inf));
}

TEST(ClipPolygon, FlattenAndBounds) {
  // There is no leading move, so the path starts at its first line's end, (1, 1). The last move
  // draws nothing and forms no subpath, but it does stretch the bounds to (9, 9).
  const Path p{PathElement::line(1, 1), PathElement::line(2, 1), PathElement::close_path(),
               PathElement::curve({5, 5}, {6, 6}, {7, 1}), PathElement::move(9, 9)};
  const auto subs = flatten_path(p);
  ASSERT_EQ(subs.size(), 2u);
  EXPECT_TRUE(subs[0].closed);
  EXPECT_EQ(subs[1].points.size(), 17u);  // the close's restart point and 16 curve points
  EXPECT_EQ(subs[1].points.back(), (PointD{7, 1}));
  EXPECT_EQ(*path_bounds(p), (ClipRect{1, 1, 9, 9}));
  EXPECT_FALSE(path_bounds(Path{PathElement::close_path()}));
}

draw::Path square_path(double x0, double y0, double x1, double y1, bool fill, bool stroke) {
  draw::Path p;
  p.path = {PathElement::move(x0, y0), PathElement::line(x1, y0), PathElement::line(x1, y1), PathElement::line(x0, y1),
            PathElement::close_path()};
  if (fill) p.fill = Color{1, 2, 3, 255};
  if (stroke) p.stroke = std::pair{Color{4, 5, 6, 255}, 2.0};
  return p;
}

draw::Text text_a() {
  draw::Text t;
  t.text.text = "a";
  return t;
}

TEST(ClipPolygon, CommandsCutToPolygon) {
  const auto square = rect_to_polygon(0, 0, 10, 10);
  // Inside: one unchanged command.
  auto inside = clip_command_to_polygon(square_path(1, 1, 9, 9, true, true), square);
  ASSERT_EQ(inside.size(), 1u);
  EXPECT_TRUE(std::get<draw::Path>(inside[0]).fill && std::get<draw::Path>(inside[0]).stroke);
  // Crossing: the fill, then the stroke.
  auto crossing = clip_command_to_polygon(square_path(5, 5, 15, 15, true, true), square);
  // The 5 to 15 square meets the 0 to 10 one in 5 to 10. The fill comes first so that the stroke
  // is painted over it.
  ASSERT_EQ(crossing.size(), 2u);
  const auto& fill = std::get<draw::Path>(crossing[0]);
  EXPECT_TRUE(fill.fill && !fill.stroke);
  EXPECT_EQ(*path_bounds(fill.path), (ClipRect{5, 5, 10, 10}));
  const auto& stroke = std::get<draw::Path>(crossing[1]);
  EXPECT_TRUE(!stroke.fill && stroke.stroke);
  EXPECT_EQ(*path_bounds(stroke.path), (ClipRect{5, 5, 10, 10}));
  EXPECT_TRUE(clip_command_to_polygon(square_path(20, 20, 30, 30, true, true), square).empty());
  // Fewer than 3 points drops everything, text included.
  const ClipPolygon two{{0, 0}, {1, 1}};
  EXPECT_TRUE(clip_command_to_polygon(text_a(), two).empty());
  // Text is kept, its rectangle narrowed to the polygon's box.
  draw::Text text = text_a();
  text.text.rect = ClipRectF{-5, 2, 5, 20};
  auto kept = clip_command_to_polygon(text, square);
  ASSERT_EQ(kept.size(), 1u);
  const auto r = *std::get<draw::Text>(kept[0]).text.rect;
  // Each side is narrowed on its own: x from -5..5 to 0..5, and y from 2..20 to 2..10.
  EXPECT_EQ((std::array<float, 4>{r.min_x, r.min_y, r.max_x, r.max_y}), (std::array<float, 4>{0, 2, 5, 10}));
}

TEST(ClipPolygon, BitmapsCutToPixelWindow) {
  DecodedBitmap bmp{10, 10, std::vector<std::uint8_t>(400, 255), false};
  // Under an axis-aligned square the window is cut and no alpha changes.
  auto cut = clip_command_to_polygon(draw::Bitmap{bmp, 0, 0, 10, 10, {}}, rect_to_polygon(0, 0, 5, 10));
  ASSERT_EQ(cut.size(), 1u);
  const auto& b = std::get<draw::Bitmap>(cut[0]);
  EXPECT_EQ(b.bitmap.width, 5u);
  EXPECT_EQ(b.w, 5);
  for (std::size_t i = 3; i < b.bitmap.pixels.size(); i += 4) EXPECT_EQ(b.bitmap.pixels[i], 255);
  // A rotated square (a diamond) over half the bitmap: its box's window, corners cleared.
  const auto diamond = *convex_polygon_from_points(std::vector<PointD>{{5, 0}, {10, 5}, {5, 10}, {0, 5}});
  // Drawn at 20 x 20, each pixel covers 2 units, so the diamond's 10 x 10 box takes a window of 5
  // x 5 pixels.
  auto half = clip_command_to_polygon(draw::Bitmap{bmp, 0, 0, 20, 20, {}}, diamond);
  ASSERT_EQ(half.size(), 1u);
  const auto& h = std::get<draw::Bitmap>(half[0]);
  EXPECT_EQ(h.bitmap.width, 5u);
  EXPECT_EQ(h.bitmap.height, 5u);
  // Pixel (0, 0) has its centre at (1, 1), 4 + 4 = 8 from the diamond's centre along the axes,
  // where the diamond reaches 5. Pixel (2, 2) is centred on (5, 5) itself.
  EXPECT_EQ(h.bitmap.pixels[3], 0);                        // corner (0, 0) outside
  EXPECT_EQ(h.bitmap.pixels[(2 * 5 + 2) * 4 + 3], 255);    // centre inside
  EXPECT_TRUE(clip_command_to_polygon(draw::Bitmap{bmp, 50, 50, 10, 10, {}}, diamond).empty());
}

}  // namespace
}  // namespace quarvelin::metafile
