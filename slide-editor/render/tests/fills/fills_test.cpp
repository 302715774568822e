/*
 * Checks how path fill modes, gradients, patterns, group fills and background fills become
 * colours, from the arithmetic up to finished pixels. The earlier tests mostly call the fill
 * functions directly and compare numbers; the later ones build a small deck, render it and read
 * single pixels back. Where smoothing or blending makes an exact value uncertain, a threshold or
 * tolerance takes the place of equality. The tests share constants and small builders but no
 * changing state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "slide-editor/render/fills.h"
#include "slide-editor/render/outline.h"
#include "slide-editor/render/render.h"
#include "slide-editor/render/tests/support/render_fixtures.h"

namespace quarvelin::render {
namespace {

using model::rgba;
using testing::Pixel;
using testing::deck_with;
using testing::describe;
using testing::near;
using testing::pixel_at;
using testing::rect_shape;
using testing::solid;

constexpr model::Rgba kRed = rgba(255, 0, 0);
constexpr model::Rgba kBlue = rgba(0, 0, 255);

// The stops sit at exactly 0 and 1, the arrangement that gradient expansion acts on. With the
// default shade of angle 0 the first colour is at the left edge and the second at the right.
model::GradientFill two_stop(model::Rgba a, model::Rgba b, model::GradientShade shade = model::LinearShade{0}) {
  model::GradientFill g;
  g.stops = {{0, model::Color::srgb(a)}, {1, model::Color::srgb(b)}};
  g.shade = std::move(shade);
  return g;
}

SlideRenderOptions at_scale(double scale) {
  SlideRenderOptions options;
  options.scale = scale;
  return options;
}

TEST(FillModes, LightenAndDarkenMixTheStoredChannelsAndKeepAlpha) {
  const model::Rgba c = rgba(200, 100, 0, 128);
  // Lighten keeps 60% of a channel and adds 40% of 255: 200 becomes 120 + 102 = 222 and 0 becomes
  // 102. The lesser form splits 80 to 20, so 200 becomes 160 + 51 = 211.
  EXPECT_EQ(apply_fill_mode(c, model::PathFillMode::lighten), rgba(222, 162, 102, 128));
  EXPECT_EQ(apply_fill_mode(c, model::PathFillMode::lightenLess), rgba(211, 131, 51, 128));
  // Darkening is a plain multiplication, by 0.6 here and by 0.8 for the lesser form, so 200 gives
  // 120 and 160 while a zero channel stays zero.
  EXPECT_EQ(apply_fill_mode(c, model::PathFillMode::darken), rgba(120, 60, 0, 128));
  EXPECT_EQ(apply_fill_mode(c, model::PathFillMode::darkenLess), rgba(160, 80, 0, 128));
  EXPECT_EQ(apply_fill_mode(c, model::PathFillMode::norm), c);
  EXPECT_EQ(apply_fill_mode(c, model::PathFillMode::none), c);
}

TEST(GradientStops, TwoEndStopsBecomeSeventeenMixedInLinearLight) {
  const auto expanded = gradient_stops_expand({{0, model::kOpaqueBlack}, {1, model::kOpaqueWhite}});
  ASSERT_EQ(expanded.size(), 17u);
  // Seventeen stops make sixteen equal steps, so index 8 is the midpoint.
  EXPECT_DOUBLE_EQ(expanded[8].position, 0.5);
  // Half of full linear light encodes to about 188 in sRGB. Averaging the stored bytes would give
  // 127 or 128, so this value tells the two ways of mixing apart.
  EXPECT_EQ(expanded[8].color, rgba(188, 188, 188));
  EXPECT_EQ(expanded[0].color, model::kOpaqueBlack);
  EXPECT_EQ(expanded[16].color, model::kOpaqueWhite);

  struct Case {
    const char* name;
    std::vector<ResolvedStop> stops;
  };
  // Expansion applies to two different colours placed at exactly 0 and 1. Each case breaks one of
  // those conditions and must come back with its stop count unchanged.
  const Case unchanged[] = {
      {"identical colours", {{0, kRed}, {1, kRed}}},
      {"three stops", {{0, kRed}, {0.5, kBlue}, {1, kRed}}},
      {"first stop at 0.1", {{0.1, kRed}, {1, kBlue}}},
  };
  for (const auto& c : unchanged) EXPECT_EQ(gradient_stops_expand(c.stops).size(), c.stops.size()) << c.name;
  // Out-of-range positions are clamped first, so they expand.
  EXPECT_EQ(gradient_paint(model::LinearShade{0}, {{-0.2, kRed}, {1.3, kBlue}}, {0, 0, 10, 10}, 1).stops.size(), 17u);
}

TEST(GradientGeometry, LinearEndPointsFollowTheAngleAcrossTheBox) {
  const Box box{0, 0, 200, 100};
  // At angle 0 the line runs through the middle of the box from (0, 50) to (200, 50). At 90 it
  // runs from (100, 0) down to (100, 100), because y grows down the page.
  const auto at0 = gradient_paint(model::LinearShade{0}, {{0, kRed}, {1, kBlue}}, box, 1);
  EXPECT_NEAR(at0.start.x, 0, 1e-9);
  EXPECT_NEAR(at0.start.y, 50, 1e-9);
  EXPECT_NEAR(at0.end.x, 200, 1e-9);
  const auto at90 = gradient_paint(model::LinearShade{90}, {{0, kRed}, {1, kBlue}}, box, 1);
  EXPECT_NEAR(at90.start.x, 100, 1e-9);
  EXPECT_NEAR(at90.start.y, 0, 1e-9);
  EXPECT_NEAR(at90.end.y, 100, 1e-9);
  const auto at45 = gradient_paint(model::LinearShade{45}, {{0, kRed}, {1, kBlue}}, box, 1);
  // The full length is width times cosine plus height times sine; at 45 degrees both factors are
  // equal, hence (200 + 100) times 0.7071, about 212.1. Half of it is the distance from the box
  // centre (100, 50) to an end point.
  const double half = 300 * std::cos(std::numbers::pi / 4) / 2;
  EXPECT_NEAR(std::hypot(at45.end.x - 100, at45.end.y - 50), half, 1e-9);

  EXPECT_DOUBLE_EQ(inset_rect_fractions(box, {0.25, 0, 0.25, 0}).x1, 150);
  EXPECT_DOUBLE_EQ(inset_rect_fractions(box, {0.25, 0, 0.25, 0}).x0, 50);
  // Insets of 0.6 from both sides would cross, with the left edge at 120 and the right at 80, so
  // the right edge goes back to the box's own 200.
  EXPECT_DOUBLE_EQ(inset_rect_fractions(box, {0.6, 0, 0.6, 0}).x1, 200);
  // A NaN on the left also cancels the valid 0.25 on the right, which alone would put this edge at
  // 150.
  EXPECT_DOUBLE_EQ(inset_rect_fractions(box, {std::nan(""), 0, 0.25, 0}).x1, 200);
}

TEST(GradientGeometry, ACircleFocusInTheCornerIsPulledInsideTheRadius) {
  model::PathShade shade;
  // The fractions are left, top, right and bottom insets, so this rectangle shrinks to the bottom
  // right corner (200, 100). That corner lies exactly one radius, about 111.8, from the centre.
  shade.fill_to_rect = {1, 1, 0, 0};
  const auto paint = gradient_paint(shade, {{0, kRed}, {1, kBlue}}, {0, 0, 200, 100}, 1);
  ASSERT_EQ(paint.kind, GradientPaint::Kind::radial);
  const double radius = std::hypot(200, 100) / 2;
  EXPECT_NEAR(paint.end_radius, radius, 1e-3);
  // The focus stops at 0.999 of the radius, just inside the circle. The check on start.x below
  // confirms that it was pulled along its own direction and not to the opposite side.
  EXPECT_NEAR(std::hypot(paint.start.x - 100, paint.start.y - 50), 0.999 * radius, 1e-9);
  EXPECT_GT(paint.start.x, 100);
}

TEST(PathGradient, ResolutionAndThinningStayWithinTheirBounds) {
  // At scale 2 the box is 2000 x 1000 device pixels; the longer side is capped at 384 and the
  // shorter follows the ratio to 192. At scale 0.1 the 100 x 50 result is under the cap and stays
  // as it is.
  EXPECT_EQ(path_gradient_resolution({0, 0, 1000, 500}, {2, 0, 0, 2, 0, 0}), std::pair(384, 192));
  EXPECT_EQ(path_gradient_resolution({0, 0, 1000, 500}, {0.1, 0, 0, 0.1, 0, 0}), std::pair(100, 50));

  // 300,000 segments on a 384 x 384 image: the budget is 64,000,000 / 147,456 = 434.
  std::vector<Polyline> polylines(3);
  for (int k = 0; k < 3; ++k) {
    // The inclusive bound adds a last point at the full turn, so 100,001 points give 100,000
    // segments per circle. The radii are 40, 41 and 42.
    for (int i = 0; i <= 100000; ++i) {
      const double t = 2 * std::numbers::pi * i / 100000;
      polylines[k].push_back({100 + (40 + k) * std::cos(t), 100 + (40 + k) * std::sin(t)});
    }
  }
  const std::uint64_t budget = 64'000'000 / (384 * 384);
  EXPECT_EQ(budget, 434u);
  // The middle argument is 200 units spread over 384 pixels, about 0.52 units for one pixel.
  path_gradient_thin(polylines, 200.0 / 384, budget);
  std::uint64_t total = 0;
  // A polyline has one segment fewer than it has points. The size is unsigned, so the sum relies
  // on no polyline coming back empty.
  for (const auto& p : polylines) total += p.size() - 1;
  EXPECT_LE(total, budget);
  EXPECT_GT(total, 0u);
}

TEST(PathGradient, RectGradientIsFirstStopAtTheFocusAndLastAtTheEdge) {
  // Insets of 0.5 on all sides shrink the focus rectangle to the single point (50, 50), where the
  // first stop belongs.
  model::GradientFill g = two_stop(kRed, kBlue, model::PathShade{"rect", {0.5, 0.5, 0.5, 0.5}});
  const auto deck = deck_with({rect_shape(2, 0, 0, 100, 100, model::Fill{g})}, 100, 100);
  const auto slide = render_slide_rgba(deck, 0, at_scale(1));
  const Pixel centre = pixel_at(slide, 50, 50), edge = pixel_at(slide, 1, 50);
  EXPECT_GT(centre.r, 200) << describe(centre);
  EXPECT_GT(edge.b, 200) << describe(edge);
}

TEST(Patterns, TilesComeFromTheMaskWithPremultipliedColours) {
  const auto tile = pattern_tile("horz", kRed, kBlue, 0.5);
  auto px = [&](int x, int y) {
    // Rows hold 8 pixels of 4 bytes, so pixel (3, 1) starts at byte (8 + 3) * 4 = 44.
    const std::uint8_t* p = &tile[(y * 8 + x) * 4];
    return Pixel{p[0], p[1], p[2], p[3]};
  };
  // Opacity 0.5 gives alpha 127.5, rounded to 128, and premultiplying brings the full red channel
  // down to the same 128. Row 0 is foreground and row 1 background.
  EXPECT_EQ(px(3, 0), (Pixel{128, 0, 0, 128}));
  EXPECT_EQ(px(3, 1), (Pixel{0, 0, 128, 128}));
  const auto vert = pattern_tile("vert", kRed, kBlue, 1);
  EXPECT_EQ(vert[0], 255);
  EXPECT_EQ(vert[4 * 1 + 2], 255);  // column 1 is background
  const auto diag = pattern_tile("dnDiag", kRed, kBlue, 1);
  EXPECT_EQ(diag[(0 * 8 + 0) * 4], 255);
  EXPECT_EQ(diag[(7 * 8 + 7) * 4], 255);
  // Pixel (7, 0) is off the falling diagonal, so it has the blue background and no red.
  EXPECT_EQ(diag[(0 * 8 + 7) * 4], 0);
  // A name that differs in case, or is unknown, paints pct50.
  EXPECT_EQ(pattern_tile("HORZ", kRed, kBlue, 1), pattern_tile("pct50", kRed, kBlue, 1));
  EXPECT_EQ(pattern_tile("nonsense", kRed, kBlue, 1), pattern_tile("pct50", kRed, kBlue, 1));
}

TEST(Patterns, TheTileRepeatsEveryTwelveDevicePixelsAtScaleTwoAcrossShapes) {
  model::PatternFill pattern;
  pattern.preset = "vert";
  pattern.foreground = model::Color::srgb(kRed);
  pattern.background = model::Color::srgb(kBlue);
  const auto deck = deck_with({rect_shape(2, 0, 0, 30, 20, model::Fill{pattern}),
                               rect_shape(3, 30, 0, 30, 20, model::Fill{pattern})},
                              60, 20);
  const auto slide = render_slide_rgba(deck, 0, at_scale(2));
  // From 60 on, the samples lie in the second shape, which starts at 30 points. A threshold is
  // enough here because a pattern column is 12 / 8 = 1.5 device pixels wide and mixes with its
  // neighbour.
  for (int x : {0, 12, 24, 60, 72, 108}) {
    EXPECT_GT(pixel_at(slide, x, 10).r, 150) << x << " " << describe(pixel_at(slide, x, 10));
  }
  // These positions are half a period past a multiple of 12, well inside the background columns,
  // so the colour is exact.
  for (int x : {6, 18, 66, 114}) EXPECT_EQ(pixel_at(slide, x, 10), (Pixel{0, 0, 255, 255})) << x;
}

TEST(Fills, LinearGradientEndsAndAnUprightGradientOnATurnedShape) {
  auto horizontal = rect_shape(2, 100, 100, 200, 200, model::Fill{two_stop(kRed, kBlue)});
  const auto deck = deck_with({horizontal});
  const auto slide = render_slide_rgba(deck, 0, at_scale(1));
  EXPECT_TRUE(near(pixel_at(slide, 101, 200), {255, 0, 0, 255}, 6)) << describe(pixel_at(slide, 101, 200));
  EXPECT_TRUE(near(pixel_at(slide, 298, 200), {0, 0, 255, 255}, 6)) << describe(pixel_at(slide, 298, 200));

  // Turned by 90 degrees: with rotWithShape the gradient runs down the page; without, across.
  for (const bool with_shape : {true, false}) {
    auto g = two_stop(kRed, kBlue);
    g.rotate_with_shape = with_shape;
    auto turned = rect_shape(2, 100, 100, 200, 200, model::Fill{g});
    turned.frame->rotation = 90;
    const auto s = render_slide_rgba(deck_with({turned}), 0, at_scale(1));
    // The square turns about its centre (200, 200) and keeps its outline, so the same sample
    // points serve both cases.
    const Pixel left = pixel_at(s, 110, 200), right = pixel_at(s, 290, 200), top = pixel_at(s, 200, 110);
    if (with_shape) {
      // Turned with the shape, the gradient starts at the top edge; left and right are then both
      // halfway along it and must match.
      EXPECT_TRUE(near(left, right, 4)) << describe(left) << describe(right);
      EXPECT_GT(top.r, 200) << describe(top);
    } else {
      EXPECT_GT(left.r, 200) << describe(left);
      EXPECT_GT(right.b, 200) << describe(right);
    }
  }
}

TEST(Fills, OneGroupFillRunsAcrossTwoChildren) {
  model::Shape left = rect_shape(3, 0, 0, 100, 100, model::Fill{model::GroupFill{}});
  model::Shape right = rect_shape(4, 100, 0, 100, 100, model::Fill{model::GroupFill{}});
  model::Shape group = testing::group_shape(2, 0, 0, 200, 100, {left, right});
  group.fill = model::Fill{two_stop(kRed, kBlue)};
  const auto slide = render_slide_rgba(deck_with({group}, 200, 100), 0, at_scale(1));
  EXPECT_GT(pixel_at(slide, 2, 50).r, 220) << describe(pixel_at(slide, 2, 50));
  EXPECT_GT(pixel_at(slide, 197, 50).b, 220) << describe(pixel_at(slide, 197, 50));
  // Continuous at the seam: both sides show the middle of the gradient.
  EXPECT_TRUE(near(pixel_at(slide, 98, 50), pixel_at(slide, 101, 50), 12));
  // Outside any group a group fill draws nothing.
  const auto alone = render_slide_rgba(deck_with({left}, 200, 100), 0, at_scale(1));
  EXPECT_EQ(pixel_at(alone, 50, 50), (Pixel{255, 255, 255, 255}));
}

TEST(Fills, ABackgroundFilledShapeShowsTheBackgroundAlsoWhenItIsNotPainted) {
  auto deck = deck_with({rect_shape(2, 10, 10, 50, 50, model::Fill{model::SlideBackgroundFill{}})}, 100, 100);
  // The deck holds its slides by shared pointer, so the test changes a copy and puts that in the
  // deck.
  auto slide = std::make_shared<model::Slide>(*deck.slides[0]);
  slide->background = model::BackgroundFill{solid(rgba(0, 128, 0))};
  deck.slides[0] = slide;
  SlideRenderOptions options = at_scale(1);
  options.skip_background = true;
  const auto out = render_slide_rgba(deck, 0, options);
  // The shape paints the slide's background colour itself, while the page outside it stays fully
  // transparent because the background pass is skipped.
  EXPECT_EQ(pixel_at(out, 30, 30), (Pixel{0, 128, 0, 255}));
  EXPECT_EQ(pixel_at(out, 80, 80), (Pixel{0, 0, 0, 0}));
}

}  // namespace
}  // namespace quarvelin::render
