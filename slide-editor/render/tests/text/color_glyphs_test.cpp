/*
 * Draws single colour glyphs from small test fonts onto a 64-pixel canvas, then checks both the
 * logged operations and the resulting pixels. color_face loads a font from disk and draw paints
 * one of its glyphs at a fixed scale, so font units can be turned into pixels by hand. The cases
 * run from flat layers through clip boxes, nested clips, sweeps, blending and moves to the
 * fallback to a plain outline. The last test paints a sweep straight onto a canvas, with no font
 * involved.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "slide-editor/fonts/fontdb/queries.h"
#include "slide-editor/render/tests/support/render_fixtures.h"
#include "slide-editor/render/tests/text/text_support.h"
#include "slide-editor/render/text/color_glyphs.h"
#include "slide-editor/render/text/text_draw.h"

namespace quarvelin::render {
namespace {

using testing::count_of;
using testing::ops_of;
using Kind = CanvasOp::Kind;

fonts::FaceHandle color_face(const char* file) {
  // Binary mode matters: text mode could alter line-ending bytes inside the font on some
  // platforms.
  std::ifstream in(std::filesystem::path(RENDER_COLOR_FONTS) / file, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto face = fonts::font_face_from_data(fonts::FontData::from_buffer(std::move(bytes)), 0, "Color Test", "Regular", {});
  // A font that does not load marks the test as failed, with the file's name, and gives back a
  // null handle.
  EXPECT_TRUE(face.has_value()) << file;
  return face.value_or(nullptr);
}

std::uint32_t glyph_of(const fonts::FaceHandle& face, char32_t c) { return fonts::font_face_glyph_for_char(*face, c); }

// The glyph drawn at (8, 56) on a 64 x 64 canvas, one font unit = 0.064 px (1000 units = 64 px).
struct ColorDraw {
  CanvasLog log;
  CanvasPixels pixels;
  bool drawn = false;
};
ColorDraw draw(const fonts::FaceHandle& face, char32_t c, model::Rgba foreground = 0xFF808080u, double opacity = 1) {
  ColorDraw out;
  RenderCanvas canvas(64, 64, &out.log);
  // The transform only moves down by 64, which puts the glyph's origin at the bottom left corner.
  // Font y points up, so 500 units above the baseline lands at row 64 - 32 = 32.
  out.drawn = draw_color_glyph(canvas, *face, glyph_of(face, c), Affine{1, 0, 0, 1, 0, 64}, 0.064, foreground,
                               opacity);
  EXPECT_EQ(canvas.open_layers(), 0u);
  out.pixels = canvas.finish();
  return out;
}

testing::Pixel px(const ColorDraw& d, int x, int y) { return testing::pixel_at(d.pixels, x, y); }

TEST(ColorGlyphs, VersionZeroLayersPaintInOneGroupWithTheTextColourFor0xFFFF) {
  const auto face = color_face("ColorTest0.ttf");
  ASSERT_TRUE(face);
  EXPECT_TRUE(fonts::font_face_has_color_glyphs(*face));
  // The low byte of a colour is red, so 0xFF00FFFF is yellow. Pixels hold colours already
  // multiplied by alpha, so at half opacity it reads {128, 128, 0, 128}.
  const ColorDraw d = draw(face, U'A', 0xFF00FFFFu, 0.5);
  ASSERT_TRUE(d.drawn);
  const auto pushes = ops_of(d.log, Kind::push_layer);
  ASSERT_EQ(pushes.size(), 4u);  // the group, then one clip per layer
  // The opacity sits on the group, not on each layer; otherwise overlapping layers would show
  // through one another.
  EXPECT_FLOAT_EQ(*pushes[0]->opacity, 0.5f);
  // Each layer is a rectangle filled under the glyph's clip, so the log shows three fill_rect
  // operations and no filled outline.
  EXPECT_EQ(count_of(d.log, Kind::fill_rect), 3u);
  // Layer boxes (font units, y up): red lower left, green lower right, text colour upper left.
  EXPECT_TRUE(testing::near(px(d, 10, 54), {128, 0, 0, 128}, 3)) << testing::describe(px(d, 10, 54));
  EXPECT_TRUE(testing::near(px(d, 50, 54), {0, 128, 0, 128}, 3)) << testing::describe(px(d, 50, 54));
  EXPECT_TRUE(testing::near(px(d, 10, 10), {128, 128, 0, 128}, 3)) << testing::describe(px(d, 10, 10));
  EXPECT_TRUE(testing::near(px(d, 50, 10), {0, 0, 0, 0}, 3));
  EXPECT_FALSE(draw(face, U'B').drawn) << "no colour record";
}

TEST(ColorGlyphs, FacesWithoutColourRecordsReportNothingDrawn) {
  const ColorDraw d = draw(testing::layout_test_face(), U'A');
  EXPECT_FALSE(d.drawn);
  // Not even a layer may be pushed before the draw is declined, so the caller can go on to draw
  // the outline on the same canvas.
  EXPECT_TRUE(d.log.empty());
}

TEST(ColorGlyphs, VersionOneClipBoxesBoundThePaint) {
  const auto face = color_face("ColorTest1.ttf");
  ASSERT_TRUE(face);
  const ColorDraw d = draw(face, U'A');
  ASSERT_TRUE(d.drawn);
  EXPECT_TRUE(testing::near(px(d, 10, 54), {255, 0, 0, 255}, 3)) << "inside the clip box";
  // Columns 10 and 50 begin near 156 and 781 font units (x / 0.064), so the right edge of the clip
  // box lies between them.
  EXPECT_TRUE(testing::near(px(d, 50, 54), {0, 0, 0, 0}, 3)) << "the glyph clip reaches here, the clip box not";
}

TEST(ColorGlyphs, SeventyNestedClipsPushSixtyFour) {
  const auto face = color_face("ColorTest1.ttf");
  const ColorDraw d = draw(face, U'B');
  ASSERT_TRUE(d.drawn);
  std::size_t clips = 0;
  for (const auto* p : ops_of(d.log, Kind::push_layer)) clips += p->has_clip ? 1 : 0;
  // Clips nested deeper than 64 push no layer, yet the paint inside them is still drawn, as the
  // green centre pixel shows. Pops must match the pushes made, not the seventy clips in the font.
  EXPECT_EQ(clips, 64u);
  EXPECT_EQ(count_of(d.log, Kind::pop_layer), count_of(d.log, Kind::push_layer));
  EXPECT_TRUE(testing::near(px(d, 32, 32), {0, 255, 0, 255}, 3));
}

TEST(ColorGlyphs, AFullTurnSweepCoversEveryAngle) {
  const auto face = color_face("ColorTest1.ttf");
  const ColorDraw d = draw(face, U'C');
  ASSERT_TRUE(d.drawn);
  const auto paints = ops_of(d.log, Kind::set_paint);
  ASSERT_FALSE(paints.empty());
  const auto* sweep = std::get_if<GradientPaint>(&paints.back()->paint);
  ASSERT_NE(sweep, nullptr);
  EXPECT_EQ(sweep->kind, GradientPaint::Kind::sweep);
  // Angles are in radians, and 0.017453292 is one degree. A full turn must stay 360 degrees apart:
  // wrapped to zero, the sweep would have no extent.
  EXPECT_FLOAT_EQ(sweep->end_angle - sweep->start_angle, 360.0f * 0.017453292f);
  // Counter-clockwise from +x in font space: right of the centre red, above it (a quarter
  // turn) between red and green, left of it green, below it between green and blue. The
  // centre sits on the line between rows 31 and 32: row 32 right of it is at 359 degrees.
  const testing::Pixel right = px(d, 60, 31), left = px(d, 4, 32);
  // A quarter turn is halfway from the red stop to the green one at half a turn, hence equal red
  // and green.
  EXPECT_TRUE(testing::near(px(d, 32, 4), {128, 128, 0, 255}, 4)) << testing::describe(px(d, 32, 4));
  EXPECT_TRUE(testing::near(px(d, 60, 32), {0, 0, 255, 255}, 4)) << testing::describe(px(d, 60, 32));
  EXPECT_GT(right.r, 200) << testing::describe(right);
  EXPECT_GT(left.g, 200) << testing::describe(left);
  // A coarse grid of 100 pixels looks for gaps: a wedge left unpainted would show as alpha below
  // 255.
  for (int y = 2; y < 62; y += 6) {
    for (int x = 2; x < 62; x += 6) EXPECT_EQ(px(d, x, y).a, 255) << x << "," << y;
  }
}

TEST(ColorGlyphs, CompositeModesBecomeBlendLayers) {
  const auto face = color_face("ColorTest1.ttf");
  const ColorDraw d = draw(face, U'D');
  ASSERT_TRUE(d.drawn);
  bool multiply = false;
  // The log shows that the mode reached the canvas as a layer's blend; the pixels below show its
  // effect.
  for (const auto* p : ops_of(d.log, Kind::push_layer)) {
    multiply |= p->blend.has_value() && p->blend->mix == Mix::multiply;
  }
  EXPECT_TRUE(multiply);
  // Blue multiplied over red is black on the left half; red alone on the right.
  EXPECT_TRUE(testing::near(px(d, 10, 32), {0, 0, 0, 255}, 3)) << testing::describe(px(d, 10, 32));
  EXPECT_TRUE(testing::near(px(d, 50, 32), {255, 0, 0, 255}, 3)) << testing::describe(px(d, 50, 32));
}

TEST(ColorGlyphs, VersionOneTranslatesInFontUnitsAndPaintsTheTextColourFor0xFFFF) {
  const auto face = color_face("ColorTest1.ttf");
  const ColorDraw d = draw(face, U'E');
  ASSERT_TRUE(d.drawn);
  // The half-width box moved 100 units right: x from 6.4 to 38.4 px.
  EXPECT_TRUE(testing::near(px(d, 20, 32), {128, 128, 128, 255}, 3)) << testing::describe(px(d, 20, 32));
  // Column 3 would be inked if the move were lost, and a move of 100 pixels instead of 6.4 would
  // leave the canvas blank.
  EXPECT_EQ(px(d, 3, 32).a, 0);
  EXPECT_EQ(px(d, 50, 32).a, 0);
}

TEST(ColorGlyphs, DrawGlyphFallsBackToTheOutlineWithoutARecord) {
  auto run = testing::box_run(0, 0);
  run.face = color_face("ColorTest0.ttf");
  CanvasLog log;
  RenderCanvas canvas(64, 64, &log);
  draw_glyph(canvas, run, glyph_of(run.face, U'B'), Affine{}, 1, nullptr);
  EXPECT_EQ(count_of(log, Kind::fill_path), 1u);
  CanvasLog colored;
  RenderCanvas canvas2(64, 64, &colored);
  draw_glyph(canvas2, run, glyph_of(run.face, U'A'), Affine{}, 1, nullptr);
  // A coloured glyph must not have its outline filled as well, which would paint over or under the
  // layers.
  EXPECT_EQ(count_of(colored, Kind::fill_path), 0u);
  EXPECT_EQ(count_of(colored, Kind::fill_rect), 3u);
}

}  // namespace
}  // namespace quarvelin::render

namespace quarvelin::render {
namespace {

TEST(SweepGradientPaint, AFullTurnCoversEveryAngleWithItsStops) {
  RenderCanvas canvas(64, 64);
  GradientPaint sweep;
  sweep.kind = GradientPaint::Kind::sweep;
  sweep.start = {32, 32};
  sweep.start_angle = 0;
  // The end stays a whole turn past the start. The first and last stops then meet along +x, where
  // red changes abruptly to blue.
  sweep.end_angle = 360.0f * 0.017453292f;
  sweep.stops = {{0, {1, 0, 0, 1}}, {0.5f, {0, 1, 0, 1}}, {1, {0, 0, 1, 1}}};
  canvas_set_gradient_paint(canvas, sweep);
  canvas_fill_rect(canvas, 0, 0, 64, 64);
  const CanvasPixels px = canvas.finish();
  // y down: angles run clockwise on screen from +x.
  EXPECT_GT(testing::pixel_at(px, 62, 33).r, 200) << "just past the start";
  EXPECT_GT(testing::pixel_at(px, 2, 32).g, 200) << "half a turn";
  EXPECT_GT(testing::pixel_at(px, 62, 30).b, 200) << "just before the full turn";
  // Only alpha is checked here, to prove that every sampled direction is painted, corners
  // included.
  for (std::uint32_t y = 0; y < 64; y += 7) {
    for (std::uint32_t x = 0; x < 64; x += 7) EXPECT_EQ(testing::pixel_at(px, x, y).a, 255) << x << "," << y;
  }
}

}  // namespace
}  // namespace quarvelin::render
