// Text warp mapping: lines shared out over guides, bands and paths, and glyph points mapped through them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "slide-editor/geom/warp/text_warp.h"

namespace quarvelin::geom {
namespace warp_mapping_test {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

LineBox inked(double x0, double y0, double x1, double y1, double anchor) {
  return {true, {x0, y0, x1, y1}, x0, x1, anchor};
}

double radius_from(Point p, Point centre) { return std::hypot(p.x - centre.x, p.y - centre.y); }

TEST(TextWarpPrepare, NoWarpForBadBoundsOrNames) {
  const std::vector<double> none;
  EXPECT_FALSE(text_warp_prepare("textPlain", none, 0, kNaN, 10, 10));
  EXPECT_FALSE(text_warp_prepare("textPlain", none, 0, 0, std::numeric_limits<double>::infinity(), 10));
  EXPECT_FALSE(text_warp_prepare("textNoShape", none, 0, 0, 10, 10));
  EXPECT_FALSE(text_warp_prepare("TextPlain", none, 0, 0, 10, 10));

  // Corners are ordered before measuring.
  const auto warp = text_warp_prepare("textPlain", none, 100, 50, 0, 0);
  ASSERT_TRUE(warp);
  ASSERT_EQ(warp->guides.size(), 1u);
  const auto& pair = std::get<MeasuredPairGuide>(warp->guides[0]);
  EXPECT_EQ(pair.upper.points.front(), (Point{0, 0}));
  EXPECT_EQ(pair.lower.points.back(), (Point{100, 50}));
}

TEST(TextWarpApply, LinesFillGuidesInOrder) {
  const struct {
    std::size_t lines, guides;
    std::vector<std::size_t> want;
  } cases[] = {
      {1, 3, {0}},
      {2, 3, {0, 1}},
      {4, 3, {0, 0, 1, 2}},
      {6, 3, {0, 0, 1, 1, 2, 2}},
      {3, 1, {0, 0, 0}},
      {2, 0, {0, 0}},
  };
  for (const auto& c : cases) {
    std::vector<std::size_t> got;
    for (std::size_t i = 0; i < c.lines; ++i) got.push_back(warp_line_guide(i, c.lines, c.guides));
    EXPECT_EQ(got, c.want) << c.lines << " lines on " << c.guides << " guides";
  }
  // Huge counts stay exact.
  const std::size_t huge = std::numeric_limits<std::size_t>::max();
  EXPECT_EQ(warp_line_guide(huge - 1, huge, 3), 2u);
  EXPECT_EQ(warp_line_guide(huge / 3, huge, 3), 1u);
}

TEST(TextWarpApply, ArchPutsTheLastLineOnTheArcAndEarlierLinesOutside) {
  const std::vector<double> adjust{10800000};
  const auto warp = text_warp_prepare("textArchUp", adjust, 0, 0, 100, 100);
  ASSERT_TRUE(warp);
  const std::vector<LineBox> lines{inked(30, 10, 70, 20, 20), inked(30, 30, 70, 40, 40), inked(30, 50, 70, 60, 60)};
  const auto mapping = text_warp_apply(*warp, lines, {0, 0, 100, 100});
  ASSERT_EQ(mapping.placements.size(), 3u);
  EXPECT_EQ(mapping.offsets.size(), 2u);
  const Point centre{50, 50};
  // The arc is 50 pi long, longer than every line: sizes are kept.
  const double radius[] = {90, 70, 50};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& placed = std::get<OnPathPlacement>(mapping.placements[i]);
    EXPECT_EQ(placed.path_scale, 1);
    EXPECT_EQ(placed.uses_offset, i < 2);
    for (double x : {30.0, 50.0, 70.0}) {
      EXPECT_NEAR(radius_from(text_warp_map_point(mapping, i, x, lines[i].anchor_y), centre), radius[i], 0.03);
      // Above the anchor moves outward.
      EXPECT_NEAR(radius_from(text_warp_map_point(mapping, i, x, lines[i].anchor_y - 5), centre), radius[i] + 5,
                  0.03);
    }
  }
  // The centred middle of the last line lands on the top of the arc.
  const Point top = text_warp_map_point(mapping, 2, 50, 60);
  EXPECT_NEAR(top.x, 50, 0.03);
  EXPECT_NEAR(top.y, 0, 0.03);
  // No placement: the point stays.
  EXPECT_EQ(text_warp_map_point(mapping, 3, 12, 34), (Point{12, 34}));
}

TEST(TextWarpApply, LongLinesShrinkOntoShortPaths) {
  // textButton's middle guide runs (0, 100)-(200, 100) in a 200 x 200 block.
  const std::vector<double> adjust;
  const auto warp = text_warp_prepare("textButton", adjust, 0, 0, 200, 200);
  ASSERT_TRUE(warp);
  const Box area{0, 0, 200, 200};
  for (const auto& [left, right, scale, start] :
       {std::tuple{-50.0, 250.0, 2.0 / 3.0, 0.0}, std::tuple{50.0, 150.0, 1.0, 50.0}, std::tuple{0.0, 100.0, 1.0, 0.0}}) {
    const std::vector<LineBox> lines{inked(80, 0, 120, 10, 10), {true, {left, 20, right, 30}, left, right, 30}};
    const auto mapping = text_warp_apply(*warp, lines, area);
    const auto& placed = std::get<OnPathPlacement>(mapping.placements[1]);
    EXPECT_EQ(placed.guide, 1u);
    EXPECT_FALSE(placed.uses_offset);
    EXPECT_NEAR(placed.path_scale, scale, 1e-12);
    EXPECT_NEAR(placed.start_distance, start, 1e-9);
    const Point p = text_warp_map_point(mapping, 1, left + 30, 30);
    EXPECT_NEAR(p.x, start + 30 * scale, 1e-9);
    EXPECT_NEAR(p.y, 100, 1e-9);
  }
}

TEST(TextWarpApply, BandLinesStretchBetweenTheGuides) {
  const std::vector<double> adjust;
  const auto warp = text_warp_prepare("textPlain", adjust, 0, 0, 100, 100);
  ASSERT_TRUE(warp);
  const std::vector<LineBox> lines{inked(10, 20, 90, 40, 36)};
  const auto mapping = text_warp_apply(*warp, lines, {0, 0, 100, 100});
  const auto& band = std::get<BandPlacement>(mapping.placements[0]);
  EXPECT_EQ(band.centre_x, 50);
  EXPECT_EQ(band.band_top, 20);
  EXPECT_EQ(band.band_bottom, 40);
  EXPECT_EQ(band.h_scale, 1.25);   // the widest ink spans the guides
  EXPECT_EQ(mapping.scale, 5);     // 100 between the guides over a band of 20
  const struct {
    double x, y;
    Point want;
  } cases[] = {
      {50, 20, {50, 0}}, {50, 40, {50, 100}}, {50, 30, {50, 50}}, {90, 30, {100, 50}}, {10, 20, {0, 0}},
  };
  for (const auto& c : cases) {
    const Point got = text_warp_map_point(mapping, 0, c.x, c.y);
    EXPECT_NEAR(got.x, c.want.x, 1e-9) << c.x << ", " << c.y;
    EXPECT_NEAR(got.y, c.want.y, 1e-9) << c.x << ", " << c.y;
  }
  // A result that is not finite leaves the point where it was.
  EXPECT_EQ(text_warp_map_point(mapping, 0, 50, 1e308), (Point{50, 1e308}));

  // Without ink: centre 0, band (0, 1), no stretch, scale 1.
  const std::vector<LineBox> blank{{false, {}, 0, 50, 10}, {false, {}, 0, 50, 20}};
  const auto plain = text_warp_apply(*warp, blank, {0, 0, 100, 100});
  for (const auto& placement : plain.placements) {
    const auto& b = std::get<BandPlacement>(placement);
    EXPECT_EQ(b.centre_x, 0);
    EXPECT_EQ(b.band_top, 0);
    EXPECT_EQ(b.band_bottom, 1);
    EXPECT_EQ(b.h_scale, 1);
  }
  EXPECT_EQ(plain.scale, 1);
}

TEST(TextWarpApply, OffsetsStayWithinTheirCountAndPointBudget) {
  // A huge circle fills its guide's points: the offset that would pass the point budget, and
  // every later one, sits on the path itself like the last line.
  const std::vector<double> adjust;
  const auto circle = text_warp_prepare("textCircle", adjust, 0, 0, 1e14, 1e14);
  ASSERT_TRUE(circle);
  const std::size_t per_line = std::get<MeasuredSingleGuide>(circle->guides[0]).path.points.size();
  ASSERT_GT(per_line, kWarpGuideMaxPoints / 2);
  const std::size_t fit = kMaxWarpOffsetPoints / per_line;
  std::vector<LineBox> lines;
  for (std::size_t i = 0; i < fit + 3; ++i) lines.push_back(inked(0, i * 1e9, 1e9, i * 1e9 + 5e8, i * 1e9 + 5e8));
  const auto mapping = text_warp_apply(*circle, lines, {0, 0, 1e14, 1e14});
  EXPECT_EQ(mapping.offsets.size(), fit);
  std::size_t points = 0;
  for (const auto& o : mapping.offsets) points += o.points.size();
  EXPECT_LE(points, kMaxWarpOffsetPoints);
  EXPECT_TRUE(std::get<OnPathPlacement>(mapping.placements[fit - 1]).uses_offset);
  EXPECT_FALSE(std::get<OnPathPlacement>(mapping.placements[fit]).uses_offset);
  EXPECT_FALSE(std::get<OnPathPlacement>(mapping.placements[fit + 2]).uses_offset);

  // Past 4096 offsets further lines go on the path.
  const auto arch = text_warp_prepare("textArchUp", adjust, 0, 0, 10, 10);
  ASSERT_TRUE(arch);
  std::vector<LineBox> many;
  for (int i = 0; i < 4100; ++i) many.push_back(inked(2, i, 8, i + 1, i + 1));
  const auto capped = text_warp_apply(*arch, many, {0, 0, 10, 10});
  EXPECT_EQ(capped.offsets.size(), kMaxWarpOffsets);
  EXPECT_TRUE(std::get<OnPathPlacement>(capped.placements[4095]).uses_offset);
  EXPECT_FALSE(std::get<OnPathPlacement>(capped.placements[4096]).uses_offset);
}

TEST(TextWarpApply, HugeFramesCostBoundedWork) {
  // An arch over a frame 1e14 tall with extreme adjust values, 44 lines off the path: the guide
  // and all its offsets together stay a few MB of points, however finely the frame could be cut.
  const std::vector<double> adjust{-5400000};
  const auto arch = text_warp_prepare("textArchDown", adjust, 100, 500, 0, 1e14);
  ASSERT_TRUE(arch);
  const auto& path = std::get<MeasuredSingleGuide>(arch->guides[0]).path;
  std::vector<LineBox> lines(44);
  lines[0] = {true, {1e4, 1e9, 0, -std::numeric_limits<double>::infinity()}, -1, 0, 0.5};
  lines[1].has_ink = true;
  const auto mapping = text_warp_apply(*arch, lines, {0, 0, 0, 0});
  std::size_t points = path.points.size();
  for (const auto& o : mapping.offsets) points += o.points.size();
  EXPECT_LE(points, 200'000u);  // under 5 MB
  // The lines still follow the arch: a point of the first line lands on it, off the frame's corner.
  const Point p = text_warp_map_point(mapping, 0, 0, 0.5);
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  EXPECT_GT(p.y, 1e12);
}

}  // namespace warp_mapping_test
}  // namespace quarvelin::geom
