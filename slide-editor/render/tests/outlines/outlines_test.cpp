/*
 * Checks how outlines are turned into strokes and fills, how line ends shorten and cap a line, and
 * how shape geometry becomes paths. Many tests draw on a small canvas with a log and compare the
 * recorded operations as settings or path text; others render a slide and read pixels. Paths
 * mostly run along the x axis from the origin, so lengths and offsets can be read straight from
 * the coordinates. A log belongs to its own test and is cleared before it is reused there.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/num.h"
#include "slide-editor/render/geometry_paths.h"
#include "slide-editor/render/outline.h"
#include "slide-editor/render/render.h"
#include "slide-editor/render/shape.h"
#include "slide-editor/render/tests/support/render_fixtures.h"

namespace quarvelin::render {
namespace {

using geom::PathSegment;
using model::rgba;
using testing::Pixel;
using testing::deck_with;
using testing::describe;
using testing::display_list;
using testing::path_text;
using testing::pixel_at;
using testing::rect_shape;

// The line is 2 points wide, so a dash length given in line widths doubles when measured in
// points.
model::LineProps dashed(const char* preset, std::uint8_t cap) {
  model::LineProps line = testing::solid_line(rgba(0, 0, 0), 2);
  line.dash = model::PresetDash{preset};
  line.cap = cap;
  return line;
}

// An open path of a single segment, whose end is also its total length.
Path straight(double length) { return {PathSegment::move_to({0, 0}), PathSegment::line_to({length, 0})}; }

// The stroke settings that drawing one line over a path records.
std::vector<StrokeSettings> strokes_of(const model::LineProps& line, const Path& path, const Affine& m, double width) {
  // The results are read from the log and not from pixels, so the path may run far outside the 4 x
  // 4 canvas.
  CanvasLog log;
  RenderCanvas canvas(4, 4, &log);
  model::ColorContext colors;
  draw_outline(canvas, colors, line, std::nullopt, path, nullptr, m, width, 1.0);
  std::vector<StrokeSettings> out;
  for (const auto& op : log) {
    if (op.kind == CanvasOp::Kind::set_stroke) out.push_back(op.stroke);
  }
  return out;
}

TEST(Outlines, WidthNeverFallsBelowHalfADevicePixel) {
  const model::LineProps thin = testing::solid_line(rgba(0, 0, 0), 0.1);
  // The minimum is half a device pixel converted to path units: 0.5 at scale 1, but 0.5 / 4 =
  // 0.125 at scale 4. Both are above the requested 0.1, so both replace it.
  EXPECT_DOUBLE_EQ(strokes_of(thin, straight(10), {1, 0, 0, 1, 0, 0}, 0.1).at(0).width, 0.5);
  EXPECT_DOUBLE_EQ(strokes_of(thin, straight(10), {4, 0, 0, 4, 0, 0}, 0.1).at(0).width, 0.125);
}

TEST(Outlines, DashLengthsFollowTheWidthTheCapsAndThePeriodCap) {
  struct Case {
    const char* name;
    model::LineProps line;
    double width;
    double length;
    std::vector<double> want;
  };
  // A dash is 4 widths on and 3 off, so width 2 gives 8 and 6. Round caps add one width to a drawn
  // dash, so it is shortened by 2 and the gap grows by 2, which keeps the period at 14. For sysDot
  // that leaves nothing of the dash, and a tiny 0.002 stands in for zero. On the longest path the
  // 1.5 period grows to 5, which lowers the count from about 66,667 to 20,000.
  const Case cases[] = {
      {"dash, flat caps", dashed("dash", model::kLineCapFlat), 2, 100, {8, 6}},
      {"dash, round caps", dashed("dash", model::kLineCapRound), 2, 100, {6, 8}},
      {"sysDot, round caps", dashed("sysDot", model::kLineCapRound), 2, 100, {0.002, 4}},
      {"dash at width 0.5 uses the 0.75 unit", dashed("dash", model::kLineCapFlat), 0.5, 100, {3, 2.25}},
      {"a 1,000-point path keeps its 667 periods", dashed("sysDot", model::kLineCapFlat), 0.01, 1000, {0.75, 0.75}},
      {"a 100,000-point path stretches the period to 5", dashed("sysDot", model::kLineCapFlat), 0.01, 100000,
       {2.5, 2.5}},
      {"solid", testing::solid_line(0, 2), 2, 100, {}},
  };
  for (const auto& c : cases) {
    const auto got = outline_dashes(c.line, c.width, std::max(c.width, 0.5), straight(c.length));
    // The sizes must agree before the loop indexes the wanted list. A solid line wants an empty
    // list.
    ASSERT_EQ(got.size(), c.want.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-9) << c.name;
  }
}

TEST(Outlines, SquareCapsOfDashedLinesBecomeFlatWithExtensionsAtOpenEnds) {
  model::LineProps line = dashed("dash", model::kLineCapSquare);
  CanvasLog log;
  RenderCanvas canvas(4, 4, &log);
  model::ColorContext colors;
  // 8 + 6 per period; 20 points end inside the second dash (14..22).
  draw_outline(canvas, colors, line, std::nullopt, straight(20), nullptr, {}, 2, 1.0);
  // The next check indexes three operations back from the end, which would wrap on a shorter log.
  ASSERT_GE(log.size(), 3u);
  // Square caps on the strokes themselves would lengthen every dash and eat into the gaps, so the
  // strokes are flat and the caps are filled separately.
  EXPECT_EQ(log[log.size() - 3].stroke.start_cap, LineCap::butt);
  // Each extension is half the line width long, 1 point, and as wide as the line: one from -1 to 0
  // before the start, one from 20 to 21 after the end.
  EXPECT_EQ(path_text(log.back().path), "M 0 -1 L -1 -1 L -1 1 L 0 1 Z M 20 1 L 21 1 L 21 -1 L 20 -1 Z");

  // A closed rectangle gets none.
  log.clear();
  draw_outline(canvas, colors, line, std::nullopt, rect_path(0, 0, 10, 10), nullptr, {}, 2, 1.0);
  // The log ends with the stroke, so no extension fill follows it.
  EXPECT_EQ(log.back().kind, CanvasOp::Kind::stroke_path);
}

TEST(Outlines, ThickThinBandsAreOffsetToEachSideOfThePath) {
  model::LineProps line = testing::solid_line(rgba(0, 0, 0), 6);
  line.compound = model::kCompoundThickThin;
  CanvasLog log;
  RenderCanvas canvas(4, 4, &log);
  model::ColorContext colors;
  // The 6 points are split as 3.6 thick, 1.2 gap and 1.2 thin. Measured across from -3, the thick
  // band reaches 0.6 and the thin one starts at 1.8, which puts their centres at -1.2 and 2.4.
  draw_outline(canvas, colors, line, std::nullopt, straight(10), nullptr, {}, 6, 1.0);
  std::vector<std::string> strokes;
  for (const auto& op : log) {
    // Rounding to six digits removes floating-point noise, so that 0.6 * 6 prints as 3.6.
    if (op.kind == CanvasOp::Kind::set_stroke) strokes.push_back("width " + base::format_f64(base::round_to(op.stroke.width, 6)));
    if (op.kind == CanvasOp::Kind::stroke_path) strokes.push_back(path_text(op.path));
  }
  // 3.6 wide centred 1.2 to the left (up on the page), 1.2 wide centred 2.4 to the right.
  EXPECT_EQ(strokes, (std::vector<std::string>{"width 3.6", "M 0 -1.2 L 10 -1.2", "width 1.2", "M 0 2.4 L 10 2.4"}));

  // At width 1 and one pixel per point the line is a single stroke.
  line.width = 1;
  EXPECT_EQ(strokes_of(line, straight(10), {}, 1).size(), 1u);
  // Zero-length segments offset to nothing.
  EXPECT_TRUE(path_offset({PathSegment::move_to({1, 1}), PathSegment::line_to({1, 1})}, 2, 0.1).empty());
}

TEST(Outlines, FlatteningClosesEveryPolyline) {
  geom::PathBuilder b;
  geom::path_ellipse(b, 0, 0, 100, 100);
  const auto circle = flatten_to_polylines(b.take());
  ASSERT_EQ(circle.size(), 1u);
  // The comparison is exact: the closing point must be a copy of the first, not one computed close
  // to it.
  EXPECT_EQ(circle[0].front(), circle[0].back());
  // A move with nothing drawn after it leaves no polyline.
  EXPECT_TRUE(flatten_to_polylines({PathSegment::move_to({1, 1})}).empty());
  const auto there_and_back = flatten_to_polylines(straight(5));
  ASSERT_EQ(there_and_back.size(), 1u);
  // An open line is closed by going back: (0, 0), (5, 0), (0, 0).
  EXPECT_EQ(there_and_back[0].size(), 3u);
}

TEST(LineEnds, ShorteningFollowsTheEndTypeAndSize) {
  const model::LineEnd triangle{"triangle", "med", "med"};
  const model::LineEnd stealth{"stealth", "lg", "lg"};
  const model::LineEnd oval{"oval", "med", "med"};
  const model::LineEnd diamond{"diamond", "med", "med"};
  EXPECT_DOUBLE_EQ(line_end_shortening(&triangle, 1, false), 6);
  // For a large stealth head the line gives up 3.4 times its width, and 3.4 * 4 = 13.6.
  EXPECT_NEAR(line_end_shortening(&stealth, 4, false), 13.6, 1e-12);
  // An oval or a diamond takes nothing off the line, which runs on to its end point beneath the
  // head.
  EXPECT_DOUBLE_EQ(line_end_shortening(&oval, 1, false), 0);
  EXPECT_DOUBLE_EQ(line_end_shortening(&diamond, 1, false), 0);
  EXPECT_DOUBLE_EQ(line_end_shortening(&triangle, 2, true), 7);
  // A null pointer stands for an end without a head and shortens nothing.
  EXPECT_DOUBLE_EQ(line_end_shortening(nullptr, 1, false), 0);
  // The first amount is cut from the start and the second from the end: 100 - 13.6 = 86.4.
  EXPECT_EQ(path_text(path_shorten(straight(100), 6, 13.6)), "M 6 0 L 86.4 0");
}

// Starts from a rectangle and replaces its kind, geometry and outline. A height of 0 gives a
// horizontal line from (x, y) to (x + cx, y).
model::Shape connector(double x, double y, double cx, double cy, model::LineProps line) {
  model::Shape s = rect_shape(2, x, y, cx, cy);
  s.kind = model::ConnectorShape{};
  s.geometry = model::PresetGeometry{"straightConnector1", {}};
  s.outline = std::move(line);
  return s;
}

TEST(LineEnds, AConnectorEndsInItsArrowheadAndAClosedRectangleDrawsNone) {
  model::LineProps line = testing::solid_line(rgba(0, 0, 0), 1);
  line.tail_end = model::LineEnd{"triangle", "med", "med"};
  // The line runs from (10, 50) to its tip at (90, 50), so the head's base is at x = 84. Row 51 is
  // still inside the head at x = 85, whereas row 53 starts 3 points off the axis, beyond the
  // head's greatest half width.
  const auto slide = render_slide_rgba(deck_with({connector(10, 50, 80, 0, line)}, 100, 100), 0, {.scale = 1});
  // The triangle is 6 wide at its base 6 before the tip: 1.5 points off the line inside it.
  EXPECT_EQ(pixel_at(slide, 85, 51), (Pixel{0, 0, 0, 255})) << describe(pixel_at(slide, 85, 51));
  EXPECT_EQ(pixel_at(slide, 85, 53), (Pixel{255, 255, 255, 255})) << describe(pixel_at(slide, 85, 53));
  EXPECT_EQ(pixel_at(slide, 50, 53), (Pixel{255, 255, 255, 255}));

  CanvasLog log;
  auto rect = rect_shape(2, 10, 10, 50, 50);
  rect.outline = line;
  testing::render_recorded(deck_with({rect}, 100, 100), {.scale = 1}, log);
  const auto list = display_list(log);
  // The corner is 10 + 50 = 60 both ways; a fill starting there would be a head on a path that has
  // no ends.
  EXPECT_EQ(list.find("fill M 60 60"), std::string::npos) << list;
}

TEST(LineEnds, ATransparentLineAndItsHeadBlendAsOneShape) {
  model::LineProps line = testing::solid_line(rgba(255, 0, 0, 128), 4);
  line.tail_end = model::LineEnd{"diamond", "med", "med"};
  const auto slide = render_slide_rgba(deck_with({connector(10, 50, 80, 0, line)}, 100, 100), 0, {.scale = 1});
  // Where the diamond overlaps the line the colour is no darker than the line alone.
  const Pixel overlap = pixel_at(slide, 88, 50), line_only = pixel_at(slide, 40, 50);
  // Red at alpha 128 over white leaves 127 in green and blue. Blending line and head one after the
  // other would halve that again, to about 63, where they overlap.
  EXPECT_EQ(overlap, line_only) << describe(overlap) << describe(line_only);
  EXPECT_TRUE(testing::near(line_only, {255, 127, 127, 255}, 2)) << describe(line_only);
}

TEST(Outlines, DashGapsShowTheGround) {
  auto rect = connector(0, 50, 100, 0, dashed("dash", model::kLineCapFlat));
  const auto slide = render_slide_rgba(deck_with({rect}, 100, 100), 0, {.scale = 1});
  // With 8 on and 6 off, the dashes cover 0 to 8 and 14 to 22, and the gap lies between 8 and 14.
  // The samples are near the middle of each.
  EXPECT_EQ(pixel_at(slide, 4, 50), (Pixel{0, 0, 0, 255}));
  EXPECT_EQ(pixel_at(slide, 11, 50), (Pixel{255, 255, 255, 255}));
  EXPECT_EQ(pixel_at(slide, 18, 50), (Pixel{0, 0, 0, 255}));
}

TEST(GeometryPaths, PathDataGrammar) {
  struct Case {
    const char* data;
    const char* want;
  };
  // A line without a current point becomes a move, while a curve without one is dropped. In the
  // fourth case the L is used up as the move's missing number, so nothing remains. Non-finite
  // numbers cancel their command but not the next one. Commas and Unicode spaces separate, z works
  // in either case, and a lower-case l is skipped.
  const Case cases[] = {
      {"M 0 0 L 100 0 L 100 100 Z", "M 0 0 L 100 0 L 100 100 Z"},
      {"L 5 5 L 10 10", "M 5 5 L 10 10"},
      {"Q 1 2 3 4 M 0 0", "M 0 0"},
      {"M 1 L 2 3", ""},
      {"M,10,20 l 5 5 L 30 40", "M 10 20 L 30 40"},
      {"M 1e1 -2.5 Z Z", "M 10 -2.5 Z Z"},
      {"M 10 NaN L 1 1", "M 1 1"},
      {"M 0 0 C 1 2 3 4 5 6 z", "M 0 0 C 1 2 3 4 5 6 Z"},
      {"M\u00a00\u20030 L\t1\n1", "M 0 0 L 1 1"},
      {"M 0 0 L inf 1 L 2 2", "M 0 0 L 2 2"},
  };
  for (const auto& c : cases) EXPECT_EQ(path_text(parse_path_data(c.data)), c.want) << c.data;
}

TEST(GeometryPaths, CustomPathsScaleIntoTheBoxAndPresetsFallBackToRect) {
  model::Shape shape;
  shape.geometry = model::CustomGeometry{{{"M 0 0 L 100 0 L 100 100 Z", 100, 100, true, model::PathFillMode::norm}}};
  auto geometry = shape_geometry_paths(shape, 200, 50);
  ASSERT_EQ(geometry.paths.size(), 1u);
  // The path's own 100 x 100 space is stretched to 200 x 50, so x doubles and y halves.
  EXPECT_EQ(path_text(geometry.paths[0].segments), "M 0 0 L 200 0 L 200 50 Z");
  EXPECT_TRUE(geometry.paths[0].even_odd);
  shape.geometry = model::CustomGeometry{{{"M 0 0 L 100 0 L 100 100 Z", 0, 0, false, model::PathFillMode::none}}};
  geometry = shape_geometry_paths(shape, 200, 50);
  // A path size of 0 gives no ratio to scale by, so the coordinates pass through unchanged.
  EXPECT_EQ(path_text(geometry.paths[0].segments), "M 0 0 L 100 0 L 100 100 Z");
  EXPECT_FALSE(geometry.paths[0].stroke);

  shape.geometry = model::PresetGeometry{"noSuchPreset", {}};
  geometry = shape_geometry_paths(shape, 20, 10);
  ASSERT_EQ(geometry.paths.size(), 1u);
  EXPECT_EQ(path_text(geometry.paths[0].segments), "M 0 0 L 20 0 L 20 10 L 0 10 L 0 0 Z");
  geometry = shape_geometry_paths(shape, std::nan(""), 10);
  // A NaN width yields no paths at all, not even the fallback rectangle.
  EXPECT_TRUE(geometry.paths.empty());
}

TEST(GeometryPaths, TextTransformUnmirrorsAndTurnsAboutTheCentre) {
  const Affine plain{2, 0, 0, 2, 5, 5};
  // With no mirroring and no rotation the transform must come back exactly as given, not rebuilt
  // with rounding.
  EXPECT_EQ(shape_transform_rotate(plain, 0, 0, 10, 10, 0), plain);
  // This maps x to 10 - x, a mirror about the box's middle, and has a negative determinant.
  const Affine flipped{-1, 0, 0, 1, 10, 0};
  const Affine text = shape_transform_rotate(flipped, 0, 0, 10, 10, 0);
  EXPECT_GT(text.a * text.d - text.b * text.c, 0);
  // The second mirror undoes the first, so x = 0 stays at 0; with the flipped transform alone it
  // would land at 10.
  EXPECT_DOUBLE_EQ(text.apply({0, 0}).x, 0);
  const Affine turned = shape_transform_rotate(Affine{}, 0, 0, 10, 10, 90);
  EXPECT_NEAR(turned.apply({5, 5}).x, 5, 1e-12);
  // The centre stays put, and the middle of the right edge moves to the middle of the bottom edge,
  // which is clockwise on the page.
  EXPECT_NEAR(turned.apply({10, 5}).y, 10, 1e-12);
}

}  // namespace
}  // namespace quarvelin::render
