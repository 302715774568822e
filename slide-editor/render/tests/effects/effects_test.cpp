/*
 * Draws slides holding a single shape with one effect and checks the outcome in two ways: by the
 * colour of pixels placed from the shape's geometry, and by the recorded canvas operations where
 * the layering itself matters. A test sets its effect on a shape, wraps the shape in a deck and
 * renders it, either straight to pixels or through a canvas log. Several tests then change the
 * same shape and draw it again, so their later checks inherit the earlier settings. The blur width
 * calculation is checked directly, without drawing.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "slide-editor/render/effects.h"
#include "slide-editor/render/images/picture_cache.h"
#include "slide-editor/render/render.h"
#include "slide-editor/render/tests/support/render_fixtures.h"
#include "testing/image_fixtures.h"

namespace quarvelin::render {
namespace {

using model::rgba;
using testing::describe;
using testing::near;
using testing::Pixel;
using testing::pixel_at;
namespace fx = pelnor::testing;

const Pixel kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255}, kRed{255, 0, 0, 255};

// At the scale of 1 used here a point is one pixel, so shape coordinates can be used directly as
// probe coordinates.
SlideRenderOptions at_scale(double s) {
  SlideRenderOptions o;
  o.scale = s;
  return o;
}

// With no blur the edge stays sharp, so a probe a few pixels inside or outside it gives a definite
// colour.
model::Shadow hard_shadow(double distance, double direction, model::Rgba color = rgba(0, 0, 0)) {
  model::Shadow s;
  s.color = model::Color::srgb(color);
  s.distance = distance;
  s.direction = direction;
  s.blur_radius = 0;
  s.alignment = "tl";
  return s;
}

// The effect list must be present, even if empty, because the tests assign through it.
model::Shape red_box(double x, double y, double w, double h) {
  model::Shape s = testing::rect_shape(1, x, y, w, h, testing::solid(rgba(255, 0, 0)));
  s.effects = model::EffectList{};
  return s;
}

// The pointers refer into the log, which must outlive them and stay unchanged while they are used.
std::vector<const CanvasOp*> layers(const CanvasLog& log) {
  std::vector<const CanvasOp*> out;
  for (const auto& op : log) {
    if (op.kind == CanvasOp::Kind::push_layer) out.push_back(&op);
  }
  return out;
}

// The box covers 20 to 60, so a shadow moved 10 to the right reaches 70: x 65 shows only shadow
// and x 15 is bare slide.
TEST(OuterShadow, FallsAtItsOffsetAndKeepsItsSlideDirectionWhenAsked) {
  model::Shape box = red_box(20, 20, 40, 40);
  box.effects->outer_shadow = hard_shadow(10, 0);
  auto slide = render_slide_rgba(testing::deck_with({box}, 120, 100), 0, at_scale(1));
  EXPECT_TRUE(near(pixel_at(slide, 65, 40), kBlack)) << describe(pixel_at(slide, 65, 40));
  EXPECT_TRUE(near(pixel_at(slide, 40, 40), kRed));
  EXPECT_TRUE(near(pixel_at(slide, 15, 40), kWhite));

  // Turned 90 degrees: with rotate-with-shape the 45-degree offset turns to the bottom left;
  // without it the shadow still falls to the slide's bottom right.
  box.frame->rotation = 90;
  // A distance of 10√2 at 45 degrees is 10 right and 10 down. The square covers the same area
  // after its quarter turn, so only the shadow's place can change.
  box.effects->outer_shadow = hard_shadow(14.142135623730951, 45);
  box.effects->outer_shadow->rotate_with_shape = false;
  slide = render_slide_rgba(testing::deck_with({box}, 120, 100), 0, at_scale(1));
  EXPECT_TRUE(near(pixel_at(slide, 65, 65), kBlack)) << describe(pixel_at(slide, 65, 65));
  EXPECT_TRUE(near(pixel_at(slide, 15, 65), kWhite)) << describe(pixel_at(slide, 15, 65));
  // The direction becomes 45 + 90 = 135 degrees, an offset of 10 left and 10 down, so the shadow
  // covers x 10 to 50 and y 30 to 70.
  box.effects->outer_shadow->rotate_with_shape = true;
  slide = render_slide_rgba(testing::deck_with({box}, 120, 100), 0, at_scale(1));
  EXPECT_TRUE(near(pixel_at(slide, 15, 65), kBlack)) << describe(pixel_at(slide, 15, 65));
}

TEST(OuterShadow, SemiTransparentColourIsTheLayerOpacity) {
  model::Shape box = red_box(20, 20, 40, 40);
  box.effects->outer_shadow = hard_shadow(10, 0, rgba(0, 0, 0, 128));
  CanvasLog log;
  testing::render_recorded(testing::deck_with({box}, 120, 100), at_scale(1), log);
  const auto pushed = layers(log);
  ASSERT_FALSE(pushed.empty());
  EXPECT_FLOAT_EQ(*pushed.front()->opacity, 128 / 255.0f);
  bool opaque_fill = false;
  // Alpha must be applied once, by the layer. A half-transparent paint inside it would leave the
  // shadow at about a quarter strength.
  for (const auto& op : log) {
    const auto* color = std::get_if<PaintColor>(&op.paint);
    if (op.kind == CanvasOp::Kind::set_paint && color != nullptr) opaque_fill |= *color == PaintColor{0, 0, 0, 1};
  }
  EXPECT_TRUE(opaque_fill) << "the silhouette is painted opaque inside the layer";
}

TEST(OuterShadow, APictureCastsTheShapeOfItsAlpha) {
  picture_cache_clear();
  // Left half opaque red, right half transparent.
  model::Shape pic = testing::rect_shape(2, 20, 20, 40, 40);
  model::BlipFill blip;
  blip.media = 1;
  pic.kind = model::PictureShape{blip};
  pic.effects = model::EffectList{};
  pic.effects->outer_shadow = hard_shadow(10, 90);  // straight down
  auto deck = testing::deck_with({pic}, 140, 80);
  model::MediaItem item;
  item.id = 1;
  item.data = std::make_shared<const std::vector<std::uint8_t>>(
      fx::png_file(fx::two_colour_image(40, 40, 0xFF0000FFu, 0x00000000u)));
  deck.media.push_back(item);
  const auto slide = render_slide_rgba(deck, 0, at_scale(1));
  // The shadow reaches y 70 while the picture ends at 60, so row 65 shows the shadow alone.
  EXPECT_TRUE(near(pixel_at(slide, 30, 65), kBlack)) << "under the opaque half";
  EXPECT_TRUE(near(pixel_at(slide, 50, 65), kWhite)) << "under the transparent half: " << describe(pixel_at(slide, 50, 65));
}

TEST(Glow, ABlurredBandAroundTheShape) {
  model::Shape box = red_box(40, 40, 40, 40);
  box.fill = testing::solid(rgba(0, 0, 255));
  box.effects->glow = model::Glow{model::Color::srgb(rgba(255, 0, 0)), 10};
  const auto slide = render_slide_rgba(testing::deck_with({box}, 160, 120), 0, at_scale(1));
  // The box ends at x 80: the first probe is 3 pixels outside it, the second 30, three times the
  // radius. Red over white keeps the red channel full and lowers green, whereas the blue fill
  // would lower red.
  const Pixel near_edge = pixel_at(slide, 83, 60), far_away = pixel_at(slide, 110, 60);
  EXPECT_EQ(near_edge.r, 255);
  EXPECT_LT(near_edge.g, 200) << describe(near_edge);
  EXPECT_TRUE(near(far_away, kWhite)) << describe(far_away);
}

TEST(Reflection, DrawnAtSixTenthsOfItsStartAlpha) {
  model::Shape box = red_box(20, 10, 40, 30);
  box.effects->reflection = model::Reflection{0, 1, 0, 0.5, 0};
  CanvasLog log;
  const auto slide = testing::render_recorded(testing::deck_with({box}, 100, 100), at_scale(1), log);
  const auto pushed = layers(log);
  ASSERT_FALSE(pushed.empty());
  EXPECT_FLOAT_EQ(*pushed.front()->opacity, 0.6f);
  // Just below the shape: 60 % red over white; at half the height below it: faded out.
  EXPECT_TRUE(near(pixel_at(slide, 40, 41), {255, 102, 102, 255}, 20)) << describe(pixel_at(slide, 40, 41));
  EXPECT_TRUE(near(pixel_at(slide, 40, 58), kWhite, 6)) << describe(pixel_at(slide, 40, 58));
}

TEST(SoftEdge, FadesTheRimAndRadiusZeroChangesNothing) {
  model::Shape box = red_box(20, 20, 60, 60);
  box.effects->soft_edge = 8.0;
  const auto slide = render_slide_rgba(testing::deck_with({box}, 100, 100), 0, at_scale(1));
  // The probes lie 30, 6 and 1 pixels inside the left edge. As the red fades over white, green
  // rises, so it measures the fading.
  const Pixel centre = pixel_at(slide, 50, 50), inner = pixel_at(slide, 26, 50), rim = pixel_at(slide, 21, 50);
  EXPECT_TRUE(near(centre, kRed)) << describe(centre);
  EXPECT_GT(rim.g, inner.g) << "lighter towards the edge";
  EXPECT_GT(rim.g, 100) << describe(rim);

  box.effects->soft_edge = 0.0;
  CanvasLog log;
  testing::render_recorded(testing::deck_with({box}, 100, 100), at_scale(1), log);
  EXPECT_TRUE(layers(log).empty());
}

// The direction names the side that darkens: the band is about 6 deep at the bottom edge, y 74 to
// 80, and row 77 is its middle.
TEST(InnerShadow, DirectionNinetyDarkensTheBottomRim) {
  model::Shape box = red_box(20, 20, 60, 60);
  model::Shadow inner = hard_shadow(6, 90);
  inner.blur_radius = 3;
  box.effects->inner_shadow = inner;
  const auto slide = render_slide_rgba(testing::deck_with({box}, 100, 100), 0, at_scale(1));
  const Pixel bottom = pixel_at(slide, 50, 77), top = pixel_at(slide, 50, 22), centre = pixel_at(slide, 50, 50);
  EXPECT_LT(bottom.r, 150) << describe(bottom);
  EXPECT_TRUE(near(top, kRed, 8)) << describe(top);
  EXPECT_TRUE(near(centre, kRed)) << describe(centre);

  // Without an offset only the blur darkens the rim, so the probes sit on the box's outermost
  // pixels, 20 and 79, and the limit is looser.
  box.effects->inner_shadow->distance = 0;
  const auto even = render_slide_rgba(testing::deck_with({box}, 100, 100), 0, at_scale(1));
  EXPECT_LT(pixel_at(even, 50, 20).r, 220) << "distance 0 darkens every side";
  EXPECT_LT(pixel_at(even, 20, 50).r, 220);
  EXPECT_LT(pixel_at(even, 79, 50).r, 220);
  EXPECT_LT(pixel_at(even, 50, 79).r, 220);
}

TEST(EffectBlur, SigmaIsClampedAndNegativeRadiiGiveNone) {
  EXPECT_EQ(effect_blur_sigma(-4, 1.0 / 3, 2), 0);
  EXPECT_EQ(effect_blur_sigma(NAN, 1, 1), 0);
  EXPECT_EQ(effect_blur_sigma(1e9, 1, 1), 500);
  // Radius, factor and scale multiply: 9 × 1/3 × 2 = 6.
  EXPECT_DOUBLE_EQ(effect_blur_sigma(9, 1.0 / 3, 2), 6);
}

}  // namespace
}  // namespace quarvelin::render
