/*
 * Draws small scenes through the canvas helpers, calls finish for the pixel buffer and compares
 * single pixels, or whole buffers, with values worked out by hand or with a second drawing of the
 * same scene by a plainer road. Pixels come back premultiplied, four bytes each, row by row from
 * the top. Paint, transform and stroke stay current until they are set again, and a pushed layer
 * needs its pop before finish. Further tests cover the rounding of the canvas size, path boxes in
 * device space and the PNG encoder, whose output is decoded again and compared as straight alpha.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "base/image.h"
#include "base/log.h"
#include "base/test/log_capture.h"
#include "slide-editor/render/canvas.h"
#include "slide-editor/render/fills.h"
#include "slide-editor/render/render.h"
#include "slide-editor/render/tests/support/render_fixtures.h"

namespace quarvelin::render {
namespace {

using testing::Pixel;
using testing::describe;
using testing::near;
using testing::pixel_at;

// The sides are capped one by one, so the aspect ratio can change: 2000 x 1000 at scale 10 asks
// for 20000 x 10000 and gets 16000 x 10000. Rounding comes before the floor of 1: 960 x 0.0005 is
// 0.48, which rounds to 0 and is then raised. A scale that is zero, negative or no number ends at
// 1 x 1 as well, so a canvas has at least one pixel.
TEST(CanvasSize, FollowsTheScaleRoundsAndCapsEachSide) {
  struct Case {
    const char* name;
    double w, h, scale;
    // When set, it replaces the scale altogether but still goes through the limits: {0, 20000}
    // gives 1 x 16000 although the scale of that case is 7.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> pixel_size;
    std::uint32_t want_w, want_h;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"960 x 540 at scale 2", 960, 540, 2, {}, 1920, 1080},
      {"each side rounds to 0, raised to 1", 960, 540, 0.0005, {}, 1, 1},
      {"scale 0", 960, 540, 0, {}, 1, 1},
      {"negative scale", 960, 540, -3, {}, 1, 1},
      {"NaN scale", 960, 540, nan, {}, 1, 1},
      {"pixel size wins, 0 -> 1 and capped", 960, 540, 7, std::pair<std::uint32_t, std::uint32_t>{0, 20000}, 1, 16000},
      {"2000 x 1000 at scale 10", 2000, 1000, 10, {}, 16000, 10000},
      {"halves round away from zero", 10.25, 10.75, 2, {}, 21, 22},
      {"huge scale saturates then caps", 960, 540, 1e300, {}, 16000, 16000},
  };
  for (const auto& c : cases) {
    SlideRenderOptions options;
    options.scale = c.scale;
    options.pixel_size = c.pixel_size;
    // The case name is streamed into the message because the cases share this one assertion;
    // without it a failure would not tell which row broke.
    EXPECT_EQ(canvas_size(c.w, c.h, options), std::pair(c.want_w, c.want_h)) << c.name;
  }
}

TEST(Canvas, StartsTransparentAndFillsWithTheCurrentPaint) {
  RenderCanvas canvas(4, 3);
  canvas_set_solid_paint(canvas, paint_color_with_opacity(model::rgba(255, 0, 0, 128), 1));
  canvas_fill_rect(canvas, 0, 0, 2, 3);
  const auto pixels = canvas.finish();
  ASSERT_EQ(pixels.rgba.size(), 4u * 3 * 4);
  // The buffer is premultiplied: red 255 at alpha 128 is stored as 128, not 255. The tolerance of
  // 1 leaves room for the rounding of that product.
  EXPECT_TRUE(near(pixel_at(pixels, 0, 1), {128, 0, 0, 128}, 1)) << describe(pixel_at(pixels, 0, 1));
  EXPECT_EQ(pixel_at(pixels, 3, 2), (Pixel{0, 0, 0, 0}));
}

// The opacity scales the alpha alone and the result is rounded to a whole level before it becomes
// a float: 255 x 0.5 is 127.5, stored as 128 / 255. Red stays at 10 / 255, so the colour is not
// premultiplied here. Factors outside 0 to 1 are clamped, so 2 keeps alpha 200 and -1 gives 0. The
// constant 0.003921569 is 1 / 255 as a float.
TEST(Canvas, PaintColourWithOpacityRoundsAndClampsTheFactor) {
  const auto half = paint_color_with_opacity(model::rgba(10, 20, 30, 200), 0.5);
  EXPECT_FLOAT_EQ(half.a, 100 * 0.003921569f);
  EXPECT_FLOAT_EQ(half.r, 10 * 0.003921569f);
  EXPECT_FLOAT_EQ(paint_color_with_opacity(model::rgba(0, 0, 0, 200), 2).a, 200 * 0.003921569f);
  EXPECT_FLOAT_EQ(paint_color_with_opacity(model::rgba(0, 0, 0, 200), -1).a, 0);
  EXPECT_FLOAT_EQ(paint_color_with_opacity(model::rgba(0, 0, 0, 255), 0.5).a, 128 * 0.003921569f);
}

TEST(Canvas, BrokenTransformsDrawNothingAndLeaveTheCanvasUsable) {
  RenderCanvas canvas(8, 8);
  canvas_set_solid_paint(canvas, {0, 0, 1, 1});
  const double inf = std::numeric_limits<double>::infinity();
  // Three kinds of unusable matrix: an infinite entry, one that is no number, and a linear part of
  // zeros, which squashes every shape to a point and has no inverse.
  for (const Affine& m : {Affine{inf, 0, 0, 1, 0, 0}, Affine{std::nan(""), 0, 0, 1, 0, 0}, Affine{0, 0, 0, 0, 1, 1}}) {
    canvas_set_transform(canvas, m);
    canvas_fill_rect(canvas, 0, 0, 8, 8);
    canvas_set_stroke(canvas, {.width = 4});
    canvas_stroke_path(canvas, rect_path(1, 1, 7, 7));
    // The clip goes through the broken transform too and ends up empty, yet the push still opens a
    // layer. The pop below must therefore find one, or the layers would be out of balance for the
    // next round.
    canvas_push_clip_layer(canvas, rect_path(0, 0, 8, 8));
    canvas_fill_rect(canvas, 0, 0, 8, 8);  // clipped away entirely
    canvas_pop_layer(canvas);
  }
  // Huge coordinates are clamped, not overflowed.
  canvas_set_transform(canvas, Affine{});
  // The paint set before the loop is still current, so this also shows that neither the failed
  // drawing nor the layers lost it. The path covers x up to 4 over the full height: column 1 turns
  // blue and column 6 stays clear.
  canvas_fill_path(canvas, rect_path(-1e300, -1e300, 4, 1e300));
  const auto pixels = canvas.finish();
  EXPECT_TRUE(near(pixel_at(pixels, 1, 4), {0, 0, 255, 255}, 0));
  EXPECT_EQ(pixel_at(pixels, 6, 4), (Pixel{0, 0, 0, 0}));
}

TEST(Canvas, PensFarWiderThanTheCanvasDrawAtOnce) {
  // Pens reaching millions of pixels overflow the rasteriser's fixed point (drawing nothing or
  // crashing) or cost it minutes, and so do dashes far shorter than a very wide pen. Each is
  // drawn along a zigzag inside a 64 x 48 canvas.
  struct Case {
    const char* name;
    Affine transform;
    StrokeSettings stroke;
    // The pen is vastly wider than the canvas across, so a row is inked from side to side once the
    // stroke touches it, and only the height of the pen matters. A pen 4 high reaches 2 past the
    // zigzag's lowest row of 30, which gives 32 rows; one of 4e-290 adds nothing and leaves 30.
    int inked_rows;  // rows from the top wholly inked; the rest stay clear
  };
  const Case cases[] = {
      {"round, uniform scale of 3e12", {3e12, 0, 0, 3e12, 0, 0},
       {.width = 3.75, .join = LineJoin::round, .start_cap = LineCap::round}, 48},
      {"round, 1e8 wide", {}, {.width = 1e8, .join = LineJoin::round, .start_cap = LineCap::round}, 48},
      {"mitred at limit 10, 8e5 wide", {}, {.width = 8e5, .join = LineJoin::miter, .miter_limit = 10}, 48},
      {"bevel, 1e9 wide", {}, {.width = 1e9, .join = LineJoin::bevel}, 48},
      {"square caps and round joins, 1e9 wide", {},
       {.width = 1e9, .join = LineJoin::round, .start_cap = LineCap::square}, 48},
      {"squashed 1e12 across, 4 high", {1e12, 0, 0, 1, 0, 0}, {.width = 4, .join = LineJoin::round}, 32},
      {"1e300 across and 1e-290 high", {1e300, 0, 0, 1e-290, 0, 0}, {.width = 4, .join = LineJoin::round}, 30},
      {"dashes of 0.3 and 0.2 along a pen 1e4 wide", {},
       {.width = 1e4, .join = LineJoin::round, .dashes = {0.3, 0.2}}, 48},
  };
  for (const auto& c : cases) {
    // A fresh canvas for each case, so that a pen which upset the drawing context could not spoil
    // the cases after it.
    RenderCanvas canvas(64, 48);
    canvas_set_solid_paint(canvas, {0, 0, 1, 1});
    canvas_set_transform(canvas, c.transform);
    canvas_set_stroke(canvas, c.stroke);
    // 4,000 turns between device rows 0 and 30, spread over the canvas's width.
    Path zigzag{geom::PathSegment::move_to({0, 0})};
    for (int i = 1; i <= 4000; ++i) {
      // Dividing by the scale cancels the transform, so that the turns land on the same device
      // pixels in every case: the last one is at 4000 x 0.015 = 60 pixels across, whether the
      // scale is 1 or 1e300. The pen width is not divided, so there the scale does count.
      zigzag.push_back(geom::PathSegment::line_to({i * 0.015 / c.transform.a, (i % 2) * 30.0 / c.transform.d}));
    }
    canvas_stroke_path(canvas, zigzag);
    const auto pixels = canvas.finish();
    // The first and the last row that should be inked are read, in the middle of the canvas and
    // with no tolerance: partial coverage at either end would fail.
    for (int y : {0, c.inked_rows - 1}) {
      EXPECT_TRUE(near(pixel_at(pixels, 32, y), {0, 0, 255, 255}, 0)) << c.name << ", row " << y;
    }
    if (c.inked_rows < 48) {
      // Row inked_rows itself is skipped, since an antialiased edge may leave a trace in it; the
      // row after that must be wholly clear.
      EXPECT_EQ(pixel_at(pixels, 32, c.inked_rows + 1), (Pixel{0, 0, 0, 0})) << c.name;
    }
  }
}

TEST(Canvas, PaintsSquashedPastTheRasterisersRangeLeaveTheCanvasUsable) {
  // A paint squashed 1e-5 across: one device pixel spans 1e5 paint units, more than the
  // rasteriser's pattern matrix holds. Before, the fill failed the context for good.
  auto picture = std::make_shared<Pixmap>(Pixmap{2, 2, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu}});
  const auto gradient = [](GradientPaint::Kind kind, Point start, Point end, float end_radius, float end_angle) {
    GradientPaint g;
    g.kind = kind;
    g.start = start;
    g.end = end;
    g.end_radius = end_radius;
    g.end_angle = end_angle;
    g.stops = {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}};  // red to blue
    return g;
  };
  struct Case {
    const char* name;
    Paint paint;
    // Whether the paint still shows under the squash. Where it does not, the test asks that the
    // canvas goes on drawing afterwards.
    bool drawn;
  };
  const Case cases[] = {
      {"linear, down the canvas", gradient(GradientPaint::Kind::linear, {0, 0}, {0, 8}, 0, 0), true},
      {"radial", gradient(GradientPaint::Kind::radial, {0, 4}, {0, 4}, 4, 0), false},
      {"sweep", gradient(GradientPaint::Kind::sweep, {0, 4}, {0, 0}, 0, 6.28f), true},
      {"picture", ImagePaint{.pixmap = picture}, false},
  };
  for (const auto& c : cases) {
    RenderCanvas canvas(8, 8);
    // A device x is 1e-5 times the paint's x, plus 4. The rectangle from -1e6 to 1e6 thus covers
    // device columns -6 to 14, more than the 8 the canvas has, and no edge of the shape can be
    // mistaken for a missing paint.
    canvas_set_transform(canvas, Affine{1e-5, 0, 0, 1, 4, 0});
    canvas.set_paint(c.paint);
    canvas_fill_rect(canvas, -1e6, 0, 1e6, 8);
    if (!c.drawn) {
      // The transform has to be reset as well as the paint: under the squash a rectangle 8 wide
      // would cover next to nothing.
      canvas_set_transform(canvas, Affine{});
      canvas_set_solid_paint(canvas, {0, 1, 0, 1});  // nothing was drawn; the canvas still draws
      canvas_fill_rect(canvas, 0, 0, 8, 8);
    }
    const auto pixels = canvas.finish();
    const Pixel top = pixel_at(pixels, 4, 0), bottom = pixel_at(pixels, 4, 7);
    if (!c.drawn) {
      EXPECT_TRUE(near(top, {0, 255, 0, 255}, 0)) << c.name << ": " << describe(top);
    } else if (std::holds_alternative<GradientPaint>(c.paint) &&
               std::get<GradientPaint>(c.paint).kind == GradientPaint::Kind::linear) {
      // The gradient runs down y, which is not squashed, so its colours can still be checked. The
      // centre of row 0 lies at 0.5 / 8 of the way, about 239 red and 16 blue, and row 7 mirrors
      // that.
      EXPECT_TRUE(top.r > 200 && top.b < 40 && top.a == 255) << c.name << ": " << describe(top);
      EXPECT_TRUE(bottom.b > 200 && bottom.r < 40 && bottom.a == 255) << c.name << ": " << describe(bottom);
    } else {
      // For the sweep only full coverage is asked for, not a colour.
      EXPECT_EQ(top.a, 255) << c.name << ": " << describe(top);
    }
  }
}

TEST(Canvas, LayersApplyOpacityClipBlendAndBlurAtPop) {
  // The three layers draw in separate parts of one opaque white canvas, so each effect can be read
  // from its own pixels. What a layer does to the canvas happens when it is popped, with the
  // parameters given at its push.
  RenderCanvas canvas(40, 20);
  canvas_set_solid_paint(canvas, {1, 1, 1, 1});
  canvas_fill_rect(canvas, 0, 0, 40, 20);
  // Opacity and a clip to the left half.
  canvas_push_layer(canvas, {.clip = rect_path(0, 0, 20, 20), .opacity = 0.5f});
  canvas_set_solid_paint(canvas, {0, 0, 0, 1});
  canvas_fill_rect(canvas, 0, 0, 40, 10);
  canvas_pop_layer(canvas);
  // Multiply: white times red is red.
  canvas_push_blend_layer(canvas, {Mix::multiply, Compose::source_over});
  canvas_set_solid_paint(canvas, {1, 0, 0, 1});
  canvas_fill_rect(canvas, 0, 10, 10, 20);
  canvas_pop_layer(canvas);
  // A blurred square spreads beyond its edge.
  canvas_push_layer(canvas, {.filter = blur_filter_new(2)});
  canvas_set_solid_paint(canvas, {0, 0, 1, 1});
  canvas_fill_rect(canvas, 30, 10, 36, 16);
  canvas_pop_layer(canvas);
  const auto pixels = canvas.finish();
  // Black at half opacity over white gives 127.5, hence 128 with alpha still full. Column 25 was
  // covered by the same fill but lies outside the clip, so it stays white.
  EXPECT_TRUE(near(pixel_at(pixels, 5, 5), {128, 128, 128, 255})) << describe(pixel_at(pixels, 5, 5));
  EXPECT_EQ(pixel_at(pixels, 25, 5), (Pixel{255, 255, 255, 255}));
  EXPECT_EQ(pixel_at(pixels, 5, 15), (Pixel{255, 0, 0, 255}));
  // The centre of column 28 is 1.5 pixels left of the square, inside the reach of a sigma of 2. A
  // Gaussian puts roughly a fifth of the blue there, which lowers red from 255 to about 205. The
  // wide limits accept an approximated blur but neither a sharp edge nor full ink.
  const Pixel edge = pixel_at(pixels, 28, 13);
  EXPECT_LT(edge.r, 250) << describe(edge);
  EXPECT_GT(edge.r, 100) << describe(edge);
}

TEST(Canvas, ALayerActsBeyondItsClipWhereItsOperatorOrItsBlurReaches) {
  RenderCanvas canvas(40, 20);
  canvas_set_solid_paint(canvas, {1, 1, 1, 1});
  canvas_fill_rect(canvas, 0, 0, 40, 20);
  // Destination-in keeps the canvas only where the layer is opaque: cleared outside the clip.
  canvas_push_layer(canvas, {.clip = rect_path(0, 0, 10, 20), .blend = BlendMode{Mix::normal, Compose::destination_in}});
  canvas_set_solid_paint(canvas, {0, 0, 0, 1});
  canvas_fill_rect(canvas, 0, 0, 40, 20);
  canvas_pop_layer(canvas);
  // A blurred layer is clipped before its blur, which spreads beyond the clip.
  canvas_push_layer(canvas, {.clip = rect_path(30, 0, 36, 20), .filter = blur_filter_new(2)});
  canvas_set_solid_paint(canvas, {0, 0, 1, 1});
  canvas_fill_rect(canvas, 0, 0, 40, 20);
  canvas_pop_layer(canvas);
  const auto pixels = canvas.finish();
  // Column 5 is under the opaque part of the mask and keeps its white. Column 15 is outside the
  // clip, where the layer is empty, and an empty layer under destination-in erases. A pop that
  // touched only the clip's own area would leave it white.
  EXPECT_EQ(pixel_at(pixels, 5, 5), (Pixel{255, 255, 255, 255}));
  EXPECT_EQ(pixel_at(pixels, 15, 5), (Pixel{0, 0, 0, 0}));
  // The erased ground is transparent here, so any alpha at column 28 comes from the blur of the
  // strip that starts at 30. Column 20 is five sigmas away from the strip and must stay at zero.
  const Pixel spread = pixel_at(pixels, 28, 10);
  EXPECT_GT(spread.a, 0) << describe(spread);
  EXPECT_EQ(pixel_at(pixels, 20, 10), (Pixel{0, 0, 0, 0}));
}

// A blurred layer has to know how far its contents reach. Two things make that easy to
// underestimate: a mitred join sticks out beyond the points of its path, and a nested layer brings
// ink that the outer layer did not draw itself.
TEST(Canvas, ABlurReachesAMiterTipBeyondThePathAndANestedLayer) {
  RenderCanvas miter(80, 60);
  miter.push_layer({.filter = blur_filter_new(1.5)});
  // The apex's miter sticks out about 13.8 pixels above the path's top at y = 25.
  canvas_set_solid_paint(miter, {0, 0, 0, 1});
  // The arms meet at a sharp angle: half the width over the sine of the half angle is 4 / 0.29 =
  // 13.8. The ratio of about 3.4 is under the limit of 10, so the join is not bevelled. The tip
  // then lies near y = 11.2, and row 9 can be inked by the blur alone.
  canvas_set_stroke(miter, {.width = 8, .join = LineJoin::miter, .miter_limit = 10});
  canvas_stroke_path(miter, Path{geom::PathSegment::move_to({30, 58}), geom::PathSegment::line_to({40, 25}),
                                 geom::PathSegment::line_to({50, 58})});
  miter.pop_layer();
  EXPECT_GT(pixel_at(miter.finish(), 40, 9).a, 0) << "spread above the tip";

  RenderCanvas nested(80, 60);
  nested.push_layer({.filter = blur_filter_new(1.5)});
  canvas_set_solid_paint(nested, {0, 0, 0, 1});
  canvas_fill_rect(nested, 10, 40, 20, 50);
  // The outer layer itself inks only the square at the lower left. The nested square at the upper
  // right widens the area to blur, and if it were not counted its spread at column 68 would be cut
  // off.
  nested.push_layer({.clip = rect_path(70, 0, 80, 10)});
  canvas_fill_rect(nested, 0, 0, 80, 60);
  nested.pop_layer();
  nested.pop_layer();
  const auto pixels = nested.finish();
  EXPECT_GT(pixel_at(pixels, 68, 5).a, 0) << "spread left of the nested layer's square";
  // This pixel is in the corner of the canvas, fully covered before the blur. It loses alpha
  // because the blur mixes in the emptiness beyond the canvas's edge.
  EXPECT_LT(pixel_at(pixels, 79, 0).a, 255) << "the square's corner blurred";
}

// The bounds are a hint that lets a layer work on less than the whole canvas, and must not show in
// the result. The cases pick spots where trimming to the bounds would show: ink spreading out of
// them, ink outside them that blurs inwards, and an operator that erases everywhere else.
TEST(Canvas, ALayerBoundedToWhatCountsKeepsEveryPixel) {
  // Each scene is drawn twice, its layer bounded and not: the pixels must be the same.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::optional<Path> outer_clip;  // a clip layer around the layer
    // Bounds are in the order left, top, right, bottom. Bounds holding a value that is no number,
    // or with left beyond right as in {5, 5, 4, 4}, count as not given, so the layer must come out
    // whole instead of vanishing.
    LayerParams layer;
    Path drawn;
  };
  const Case cases[] = {
      {"a blur spreads beyond its bounds (a shadow)", std::nullopt,
       {.opacity = 0.5f, .filter = blur_filter_new(3), .bounds = std::array<double, 4>{20, 10, 36, 26}},
       rect_path(20, 10, 36, 26)},
      {"a blur at the canvas's edge", std::nullopt,
       {.filter = blur_filter_new(4), .bounds = std::array<double, 4>{-5, -5, 8, 8}}, rect_path(-5, -5, 8, 8)},
      {"what is drawn beyond the bounds blurs into them (an inner shadow)", rect_path(10, 10, 30, 30),
       {.filter = blur_filter_new(2.5), .bounds = std::array<double, 4>{10, 10, 30, 30}}, rect_path(-50, -50, 22, 200)},
      {"a blurred mask clears all outside it", std::nullopt,
       {.blend = BlendMode{Mix::normal, Compose::destination_in}, .filter = blur_filter_new(2),
        .bounds = std::array<double, 4>{30, 5, 50, 20}},
       rect_path(30, 5, 50, 20)},
      {"an unblurred mask clears all outside it", std::nullopt,
       {.blend = BlendMode{Mix::normal, Compose::destination_in}, .bounds = std::array<double, 4>{30, 5, 50, 20}},
       rect_path(30.5, 5.25, 50, 20)},
      {"bounds that are not numbers are ignored", std::nullopt,
       {.filter = blur_filter_new(2), .bounds = std::array<double, 4>{nan, 0, 1, 1}}, rect_path(20, 20, 30, 30)},
      {"empty bounds are ignored", std::nullopt,
       {.filter = blur_filter_new(2), .bounds = std::array<double, 4>{5, 5, 4, 4}}, rect_path(20, 20, 30, 30)},
  };
  for (const auto& c : cases) {
    auto draw = [&](bool bounded) {
      RenderCanvas canvas(64, 48);
      // An opaque ground in a third colour, so that a region wrongly erased, or wrongly left alone
      // by destination-in, changes the bytes.
      canvas_set_solid_paint(canvas, {0.2f, 0.6f, 0.4f, 1});
      canvas_fill_rect(canvas, 0, 0, 64, 48);
      if (c.outer_clip) canvas_push_clip_layer(canvas, *c.outer_clip);
      LayerParams params = c.layer;
      // The same layer without its bounds is the reference; nothing else differs between the two
      // drawings.
      if (!bounded) params.bounds.reset();
      canvas_push_layer(canvas, params);
      canvas_set_solid_paint(canvas, {0.9f, 0.1f, 0.3f, 1});
      canvas_fill_path(canvas, c.drawn);
      canvas_pop_layer(canvas);
      if (c.outer_clip) canvas_pop_layer(canvas);
      return canvas.finish().rgba;
    };
    // Exact equality, without tolerance: even a blur tail cut off one level too early counts as a
    // difference.
    EXPECT_EQ(draw(true), draw(false)) << c.name;
  }
}

// The filter can carry a colour of its own. The layer's ink then counts as coverage only, and the
// colour is put in after the blur, which is why black ink gives an orange result.
TEST(Canvas, AOneColourBlurTakesItsColourAtTheBlurredCoverage) {
  // Drawn in black, blurred as coverage in orange: as if drawn in orange and blurred whole,
  // within rounding.
  auto draw = [](PaintColor ink, std::optional<PaintColor> color) {
    RenderCanvas canvas(40, 30);
    canvas_push_layer(canvas, {.opacity = 0.75f, .filter = blur_filter_new(2.5, color)});
    canvas_set_solid_paint(canvas, ink);
    // The right edge at 26.5 leaves a column half covered, so partial coverage goes through both
    // roads too.
    canvas_fill_rect(canvas, 10, 8, 26.5, 21);
    canvas_pop_layer(canvas);
    return canvas.finish().rgba;
  };
  const PaintColor orange{1, 0.5f, 0.1f, 1};
  const auto whole = draw(orange, std::nullopt), coverage = draw({0, 0, 0, 1}, orange);
  ASSERT_EQ(whole.size(), coverage.size());
  int largest = 0;
  for (std::size_t i = 0; i < whole.size(); ++i) largest = std::max(largest, std::abs(whole[i] - coverage[i]));
  EXPECT_LE(largest, 1);
  // Two blank pictures would pass the comparison above, so one pixel must show real ink: column 18
  // of row 15, where orange at opacity 0.75 gives about 191 red.
  EXPECT_GT(coverage[(15 * 40 + 18) * 4], 100);  // red, in the middle
}

TEST(Canvas, ABlurredLayerStartsTransparentAfterAnotherOne) {
  // Blurred layers reuse one surface: what an earlier one drew must not show again in a later
  // one, far from it, whether it was blurred (sigma 3), left as it is (sigma 0.2) or nested.
  for (const double sigma : {3.0, 0.2}) {
    for (const bool nested : {false, true}) {
      auto draw = [&](bool second) {
        RenderCanvas canvas(60, 20);
        auto blurred_square = [&](double x) {
          canvas_push_layer(canvas, {.opacity = 0.5f, .filter = blur_filter_new(sigma)});
          canvas_set_solid_paint(canvas, {0, 0, 1, 1});
          canvas_fill_rect(canvas, x, 5, x + 10, 15);
          canvas_pop_layer(canvas);
        };
        // The outer layer is blurred as well, so the squares become layers inside a blurred layer
        // and a surface in use must not be handed out twice.
        if (nested) canvas_push_layer(canvas, {.filter = blur_filter_new(sigma)});
        blurred_square(2);
        // If the first square were still on the shared surface, this pop would put it on the
        // canvas a second time and make the left half denser than in the drawing without a second
        // square.
        if (second) blurred_square(50);
        if (nested) canvas_pop_layer(canvas);
        const auto rgba = canvas.finish().rgba;
        std::vector<std::uint8_t> left;  // the half the square at the right never reaches
        // A row is 60 x 4 = 240 bytes, and its first 120 are columns 0 to 29. The second square
        // starts at column 50, more than six sigmas of 3 away, so the left half should be the same
        // with or without it.
        for (int y = 0; y < 20; ++y) left.insert(left.end(), rgba.begin() + y * 240, rgba.begin() + y * 240 + 120);
        return left;
      };
      EXPECT_EQ(draw(true), draw(false)) << "sigma " << sigma << (nested ? ", nested" : "");
    }
  }
}

// The box is taken from the mapped points, control points included, so it can be larger than the
// curve but not smaller. An empty path gives a box whose left is beyond its right, which callers
// can test for, even with a margin of 3.
TEST(Canvas, PathDeviceBoxHoldsTheMappedPointsAndTheMargin) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  using geom::PathSegment;
  const Path curve = {PathSegment::move_to({0, 0}), PathSegment::cubic_to({10, -5}, {20, 5}, {4, 8}),
                      PathSegment::close()};
  // Worked through: x runs from 0 x 2 + 1 - 0.5 = 0.5 to 20 x 2 + 1 + 0.5 = 41.5, and y from -5 x
  // 2 + 1 - 0.5 = -9.5 to 8 x 2 + 1 + 0.5 = 17.5. The margin is added in device pixels, after the
  // scaling.
  EXPECT_EQ(path_device_box(curve, Affine{2, 0, 0, 2, 1, 1}, 0.5), (std::array<double, 4>{0.5, -9.5, 41.5, 17.5}));
  // A point that is not a number is left out; an infinite one is clamped as drawing clamps it,
  // or gives the whole range where the transform makes it no number.
  const Path odd = {PathSegment::move_to({nan, 3}), PathSegment::line_to({1, 2}), PathSegment::line_to({inf, 2})};
  // The point (1, 2) maps to (1, 2.5), which sets the lower limits, and the infinite one is
  // clamped to 4,000,000 on both axes. Under the identity below, y becomes 0 times infinity, which
  // is no number, so the whole range is returned.
  EXPECT_EQ(path_device_box(odd, Affine{1, 0.5, 0, 1, 0, 0}), (std::array<double, 4>{1, 2.5, 4'000'000, 4'000'000}));
  EXPECT_EQ(path_device_box(odd, Affine{}), (std::array<double, 4>{-4'000'000, -4'000'000, 4'000'000, 4'000'000}));
  const auto empty = path_device_box({}, Affine{}, 3);
  EXPECT_GT(empty[0], empty[2]);
}

TEST(Canvas, BlurSigmaIsClampedAndAMaskOfAnotherSizeIsIgnored) {
  // Sigma is held between 0 and 500, and a value that is no number becomes 0, which means no blur.
  EXPECT_EQ(blur_filter_new(-3).sigma, 0);
  EXPECT_EQ(blur_filter_new(900).sigma, 500);
  EXPECT_EQ(blur_filter_new(std::nan("")).sigma, 0);

  RenderCanvas canvas(4, 4);
  // All zeros, so applying it in any form would hide the green fill. That the bottom rows are
  // still green at the end shows it was left aside.
  auto wrong = std::make_shared<Mask>(Mask{2, 2, std::vector<std::uint8_t>(4, 0)});
  canvas_push_layer(canvas, {.mask = wrong});
  canvas_set_solid_paint(canvas, {0, 1, 0, 1});
  canvas_fill_rect(canvas, 0, 0, 4, 4);
  canvas_pop_layer(canvas);
  auto half = std::make_shared<Mask>(Mask{4, 4, std::vector<std::uint8_t>(16, 0)});
  // Mask bytes go row by row, so the first 8 of a 4 x 4 mask are its top two rows. The red fill
  // covers the whole canvas but reaches only these.
  for (int i = 0; i < 8; ++i) half->alpha[i] = 255;  // top two rows
  canvas_push_layer(canvas, {.mask = half});
  canvas_set_solid_paint(canvas, {1, 0, 0, 1});
  canvas_fill_rect(canvas, 0, 0, 4, 4);
  canvas_pop_layer(canvas);
  const auto pixels = canvas.finish();
  EXPECT_EQ(pixel_at(pixels, 1, 0), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(pixel_at(pixels, 1, 3), (Pixel{0, 255, 0, 255}));
}

TEST(Canvas, FinishingWithAnOpenLayerFailsAndLayerMemoryIsBounded) {
  RenderCanvas open(4, 4);
  canvas_push_layer(open, {});
  canvas_push_layer(open, {.filter = blur_filter_new(1)});  // drawn through a context of its own
  EXPECT_THROW(open.finish(), RenderFailure);

  // The budget is exactly three canvases of 16 x 16 x 4 = 1024 bytes. The middle one is a blurred
  // layer, which must fit in the same budget as the plain ones.
  RenderCanvas bounded(16, 16, nullptr, {.max_layer_bytes = 3 * 16 * 16 * 4});
  for (int i = 0; i < 3; ++i) canvas_push_layer(bounded, i == 1 ? LayerParams{.filter = blur_filter_new(1)} : LayerParams{});
  EXPECT_THROW(canvas_push_layer(bounded, {}), RenderLimitExceeded);
  // A push that fails must not open a layer: exactly three pops succeed, and the fourth finds
  // nothing to close.
  for (int i = 0; i < 3; ++i) canvas_pop_layer(bounded);
  EXPECT_THROW(canvas_pop_layer(bounded), RenderFailure);
}

TEST(Canvas, ImagePaintsRepeatAndMirrorPerAxis) {
  // A 2 x 1 tile: red then blue.
  const auto tile = pixmap_from_premultiplied_rgba(2, 1, {255, 0, 0, 255, 0, 0, 255, 255});
  ASSERT_TRUE(tile);
  // A picture without a column gives a null pointer instead of an empty pixmap.
  EXPECT_FALSE(pixmap_from_premultiplied_rgba(0, 1, {}));
  RenderCanvas canvas(8, 2);
  // Nearest sampling keeps neighbouring tile pixels from mixing, so red is either 255 or 0 and can
  // be compared exactly.
  canvas_set_image_paint(canvas, {.pixmap = tile, .extend_x = Extend::reflect, .extend_y = Extend::repeat,
                                  .quality = Sampling::nearest});
  canvas_fill_rect(canvas, 0, 0, 8, 2);
  const auto pixels = canvas.finish();
  // Mirrored along x: red blue | blue red | red blue ...
  const int want[] = {255, 0, 0, 255, 255, 0, 0, 255};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(pixel_at(pixels, x, 1).r, want[x]) << x;
}

// A picture of w x h pixels whose colour and alpha vary from pixel to pixel.
PixmapPtr canvas_varied_picture(std::uint32_t w, std::uint32_t h, int seed) {
  std::vector<std::uint8_t> rgba;
  for (std::uint32_t i = 0; i < w * h; ++i) {
    // Every third pixel is opaque and the others have an alpha from 60 to 249, so both kinds occur
    // side by side.
    const auto a = static_cast<std::uint8_t>(i % 3 == 0 ? 255 : 60 + (i * 7 + seed) % 190);
    // The remainder by a + 1 keeps each colour at or below its alpha, as premultiplied pixels
    // require.
    for (int c = 0; c < 3; ++c) rgba.push_back(static_cast<std::uint8_t>((i * (c + 3) + seed * 11) % (a + 1)));
    rgba.push_back(a);
  }
  return pixmap_from_premultiplied_rgba(w, h, rgba);
}

// A recycled buffer still holds old pixels, and a first fill that is opaque over the whole canvas
// could make clearing it needless. The cases stand on both sides of that line: nothing drawn, a
// translucent ground, a fill that half covers the last row and a fill inside a half opaque layer
// would all let the old red through if the clearing were skipped.
TEST(Canvas, ARecycledBufferDrawsAsAFreshOne) {
  // Slide-sized, so that the buffer is kept; the old pixels are opaque red.
  constexpr std::uint32_t kW = 640, kH = 480;
  struct Case {
    const char* name;
    std::function<void(RenderCanvas&)> draw;
  };
  const auto small = [](RenderCanvas& c) {
    canvas_set_solid_paint(c, {0, 0, 1, 0.5f});
    canvas_fill_rect(c, 10.5, 10, 200, 100);
  };
  const GradientPaint opaque_ramp{.start = {0, 0}, .end = {kW, 0},
                                  .stops = {{0, {0, 1, 0, 1}}, {1, {0, 0, 1, 1}}}};
  const Case cases[] = {
      {"nothing drawn", [](RenderCanvas&) {}},
      {"opaque ground, then a translucent shape",
       [&](RenderCanvas& c) {
         canvas_set_solid_paint(c, {1, 1, 1, 1});
         canvas_fill_rect(c, 0, 0, kW, kH);
         small(c);
       }},
      {"white under an opaque gradient ground",
       [&](RenderCanvas& c) {
         canvas_set_solid_paint(c, {1, 1, 1, 1});
         canvas_fill_rect(c, 0, 0, kW, kH);
         canvas_set_gradient_paint(c, opaque_ramp);
         // One pixel past every side, so that the edges are fully covered and no old pixel shines
         // through an antialiased border.
         canvas_fill_rect(c, -1, -1, kW + 1, kH + 1);
         small(c);
       }},
      {"translucent ground", [&](RenderCanvas& c) {
         canvas_set_solid_paint(c, {0, 1, 0, 0.5f});
         canvas_fill_rect(c, 0, 0, kW, kH);
       }},
      {"opaque fill half a pixel short of the bottom", [&](RenderCanvas& c) {
         canvas_set_solid_paint(c, {0, 1, 0, 1});
         canvas_fill_rect(c, 0, 0, kW, kH - 0.5);
       }},
      {"opaque fill inside a layer", [&](RenderCanvas& c) {
         canvas_push_layer(c, {.opacity = 0.5f});
         canvas_set_solid_paint(c, {0, 1, 0, 1});
         canvas_fill_rect(c, 0, 0, kW, kH);
         canvas_pop_layer(c);
       }},
      {"opaque ground, then a stroke", [&](RenderCanvas& c) {
         canvas_set_solid_paint(c, {0, 1, 0, 1});
         canvas_fill_rect(c, 0, 0, kW, kH);
         canvas_set_solid_paint(c, {0, 0, 0, 1});
         canvas_set_stroke(c, {.width = 3});
         canvas_stroke_path(c, rect_path(20, 20, 300, 200));
       }},
  };
  for (const auto& c : cases) {
    // Whatever buffer is kept is used up first, so that the reference draws in fresh memory.
    { RenderCanvas(kW, kH).finish(); }
    RenderCanvas fresh(kW, kH);
    c.draw(fresh);
    const auto want = fresh.finish().rgba;
    RenderCanvas old(kW, kH);
    canvas_set_solid_paint(old, {1, 0, 0, 1});
    canvas_fill_rect(old, 0, 0, kW, kH);
    // The buffer is handed over here, and the canvas built next, of the same size, is the one that
    // may pick it up. Another canvas in between would take it first.
    canvas_pixels_recycle(old.finish().rgba);
    RenderCanvas reused(kW, kH);
    c.draw(reused);
    EXPECT_TRUE(reused.finish().rgba == want) << c.name;
  }
}

TEST(Canvas, AGroundDrawnByTheSameStepsIsCopiedAndAnotherIsDrawn) {
  constexpr std::uint32_t kW = 96, kH = 72;
  // Same size, different seed: the two grounds differ in the picture's pixels alone, so a kept
  // ground matched by its size or its steps without the picture would be found out.
  const auto first = canvas_varied_picture(40, 30, 1), second = canvas_varied_picture(40, 30, 2);
  // A white ground, a picture over it through a clip, then a shape that is no ground.
  const auto draw = [&](const PixmapPtr& picture, bool held, bool stroke_in_ground) {
    RenderCanvas canvas(kW, kH);
    // Everything up to ground_end is the ground that may be kept and copied. The translucent shape
    // comes after it and is drawn each time; if it were part of the kept pixels, it would be
    // blended in twice.
    if (held) canvas.ground_begin();
    canvas_set_solid_paint(canvas, {1, 1, 1, 1});
    canvas_fill_rect(canvas, 0, 0, kW, kH);
    canvas_set_transform(canvas, Affine{2.1, 0, 0, 2.1, 3.3, 1.7});
    canvas_push_layer(canvas, {.clip = rect_path(1, 1, 38, 29), .direct = true});
    canvas_set_image_paint(canvas, {.pixmap = picture, .quality = Sampling::medium});
    canvas_fill_rect(canvas, 0, 0, 40, 30);
    canvas_pop_layer(canvas);
    // The stroke makes the ground more than fills and clips. Whether such a ground is kept or not,
    // the pixels must match the plain drawing.
    if (stroke_in_ground) {
      canvas_set_solid_paint(canvas, {0, 0, 0, 1});
      canvas_stroke_path(canvas, rect_path(5, 5, 20, 20));
    }
    if (held) canvas.ground_end();
    canvas_set_transform(canvas, Affine{});
    canvas_set_solid_paint(canvas, {0, 0, 1, 0.5f});
    canvas_fill_rect(canvas, 30, 20, 70, 50);
    return canvas.finish().rgba;
  };
  for (const bool stroke : {false, true}) {
    const auto want_first = draw(first, false, stroke), want_second = draw(second, false, stroke);
    // Guards the test itself: if both pictures gave the same pixels, a stale copy could not be
    // noticed below.
    ASSERT_NE(want_first, want_second);
    // Drawn and kept, copied, then another picture, then the first again.
    EXPECT_EQ(draw(first, true, stroke), want_first) << stroke;
    EXPECT_EQ(draw(first, true, stroke), want_first) << stroke;
    EXPECT_EQ(draw(second, true, stroke), want_second) << stroke;
    EXPECT_EQ(draw(first, true, stroke), want_first) << stroke;
  }
}

// A direct layer cuts what is drawn instead of collecting it on a surface of its own, so its
// antialiased edges may round differently by one level. The rotation makes all four edges of the
// clip antialiased.
TEST(Canvas, ADirectClipCutsAsAClipLayerDoes) {
  // A picture through a rotated clip, with and without an opacity layer inside: within a
  // level of the layer's pixels, and nothing outside the clip.
  const auto picture = canvas_varied_picture(30, 20, 3);
  for (const bool inner_opacity : {false, true}) {
    const auto draw = [&](bool direct) {
      RenderCanvas canvas(80, 60);
      canvas_set_solid_paint(canvas, {0.2f, 0.4f, 0.6f, 1});
      canvas_fill_rect(canvas, 0, 30, 80, 60);
      canvas_set_transform(canvas, Affine{1.9, 0.4, -0.4, 1.9, 12.25, 4.5});
      canvas_push_layer(canvas, {.clip = rect_path(2.3, 1.6, 27.1, 18.2), .direct = direct});
      // A layer opened inside the direct clip must still be cut by it when it is popped onto the
      // canvas.
      if (inner_opacity) canvas_push_layer(canvas, {.opacity = 0.6f});
      canvas_set_image_paint(canvas, {.pixmap = picture, .quality = Sampling::medium});
      canvas_fill_rect(canvas, 0, 0, 30, 20);
      if (inner_opacity) canvas_pop_layer(canvas);
      canvas_pop_layer(canvas);
      // A direct clip is closed by the same pop as any other layer, so none may remain open here.
      EXPECT_EQ(canvas.open_layers(), 0u);
      return canvas.finish();
    };
    const auto layer = draw(false), direct = draw(true);
    int worst = 0;
    for (std::size_t i = 0; i < layer.rgba.size(); ++i) worst = std::max(worst, std::abs(layer.rgba[i] - direct.rgba[i]));
    EXPECT_LE(worst, 1) << inner_opacity;
    // This pixel lies above the ground, which starts at row 30, and outside the rotated clip,
    // whose leftmost corner is near column 9, so nothing may have reached it.
    EXPECT_EQ(pixel_at(direct, 2, 2), (Pixel{0, 0, 0, 0}));
  }
}

TEST(EncodePng, UnpremultipliesExactlyAndPadsMissingPixels) {
  RenderedSlide slide;
  slide.width = 4;
  slide.height = 1;
  // Dividing by alpha rounds to the nearest level: 64 x 255 / 128 = 127.5 gives 128. The colour
  // under alpha 0 is kept, as there is nothing to divide by. A colour above its alpha is capped:
  // 200 x 255 / 100 = 510 becomes 255. The missing pixel is filled with zeros.
  slide.pixels = {64, 32, 16, 128, 10, 10, 10, 0, 200, 0, 0, 100};  // the fourth pixel is missing
  const auto png = encode_rgba_png(slide);
  ASSERT_FALSE(png.empty());
  const auto decoded = base::decode_png(png);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->rgba, (std::vector<std::uint8_t>{128, 64, 32, 128, 10, 10, 10, 0, 255, 0, 0, 100, 0, 0, 0, 0}));

  // Opaque and complete, as most slides are: written as it stands; one translucent pixel at
  // the very end still takes the unpremultiplying road.
  slide.pixels = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255};
  EXPECT_EQ(base::decode_png(encode_rgba_png(slide))->rgba, slide.pixels);
  // Now the last pixel is translucent, and 10, 11, 12 at alpha 128 become 20, 22, 24, while the
  // opaque pixels before it are unchanged.
  slide.pixels.back() = 128;
  EXPECT_EQ(base::decode_png(encode_rgba_png(slide))->rgba,
            (std::vector<std::uint8_t>{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 20, 22, 24, 128}));

  // A wide row: the one translucent pixel lies far past the first thousand.
  slide.width = 1500;
  slide.pixels.assign(std::size_t{1500} * 4, 255);
  const std::size_t at = 1400 * 4;
  // One translucent pixel at column 1400 in a white row. If the search for translucency stopped
  // early, its 64 would be written as it stands instead of 128.
  slide.pixels[at] = slide.pixels[at + 1] = slide.pixels[at + 2] = 64;
  slide.pixels[at + 3] = 128;
  const auto wide = base::decode_png(encode_rgba_png(slide));
  ASSERT_TRUE(wide) << wide.error();
  EXPECT_EQ(wide->rgba[at], 128);
  EXPECT_EQ(wide->rgba[at + 3], 128);
  EXPECT_EQ(wide->rgba[at - 4], 255);
}

// A slide drawn for the PNG writer alone stays in the canvas's byte order: the same pixels with
// red and blue in each other's place, and the same PNG bytes. A translucent shape over a
// transparent background takes the unpremultiplying road too.
TEST(EncodePng, PixelsInTheCanvasOrderGiveTheSamePng) {
  model::Shape box = testing::rect_shape(2, 10, 10, 50, 30, testing::solid(model::rgba(200, 40, 10)));
  model::Shape glass = testing::rect_shape(3, 30, 20, 60, 40, testing::solid(model::rgba(20, 90, 240, 120)));
  const model::Presentation deck = testing::deck_with({box, glass}, 120, 80);
  SlideRenderOptions options;
  options.scale = 1;
  // Leaves the ground transparent, so that the second shape's alpha of 120 survives into the
  // pixels and has to be divided out.
  options.skip_background = true;
  const RenderedSlide rgba = render_slide_rgba(deck, 0, options);
  options.native_order = true;
  const RenderedSlide bgra = render_slide_rgba(deck, 0, options);
  ASSERT_FALSE(rgba.bgra);
  ASSERT_TRUE(bgra.bgra);
  ASSERT_EQ(rgba.pixels.size(), bgra.pixels.size());
  std::vector<std::uint8_t> swapped = bgra.pixels;
  for (std::size_t i = 0; i < swapped.size(); i += 4) std::swap(swapped[i], swapped[i + 2]);
  EXPECT_TRUE(swapped == rgba.pixels);
  // Ties the order to real colours, since two buffers that were both swapped would pass the
  // comparison above. The pixel lies in the opaque box, left of and above the translucent one.
  EXPECT_TRUE(near(pixel_at(rgba, 20, 15), {200, 40, 10, 255})) << describe(pixel_at(rgba, 20, 15));
  const auto png = encode_rgba_png(rgba);
  // Two failed encodes would be equal as well, both being empty.
  ASSERT_FALSE(png.empty());
  EXPECT_TRUE(encode_rgba_png(bgra) == png);
}

TEST(EncodePng, AFailedEncodeIsLoggedAndEmpty) {
  // The capture has to exist before the encode, whose message it collects. The encoder reports the
  // failure through the log and an empty result, not by throwing.
  base::LogCapture capture;
  RenderedSlide empty;
  EXPECT_TRUE(encode_rgba_png(empty).empty());
  EXPECT_TRUE(capture.contains("[quarvelin_render] PNG encode: picture of 0 x 0 pixels cannot be a PNG"));
}

}  // namespace
}  // namespace quarvelin::render
