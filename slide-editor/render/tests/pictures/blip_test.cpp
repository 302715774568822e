/*
 * Checks how pictures reach the slide: placed, cropped, tiled, faded, animated, reduced in size,
 * or replaced by a grey box when they cannot be shown. Helpers build a one-slide deck from shapes
 * and encoded image bytes; tests then render it and look at pixels, at the recorded canvas
 * operations or at cache counters. Most images are red on the left and blue on the right, so one
 * pixel tells which part of the picture landed there. The picture and drawn-size caches outlive a
 * single test, so tests that depend on decoding or resizing clear them first or compare counters
 * before and after.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "slide-editor/render/blip.h"
#include "slide-editor/render/images/drawn_size_cache.h"
#include "slide-editor/render/images/picture_cache.h"
#include "slide-editor/render/render.h"
#include "slide-editor/render/tests/support/render_fixtures.h"
#include "testing/image_fixtures.h"

namespace quarvelin::render {
namespace {

using testing::near;
using testing::Pixel;
using testing::pixel_at;
namespace fx = pelnor::testing;

constexpr std::uint32_t kRedLeftBlueRight = 1;

// Keeps the rectangle's id, position and size and replaces its kind, so the picture is placed in
// that box.
model::Shape picture_shape(std::uint32_t id, double x, double y, double cx, double cy, model::BlipFill blip) {
  model::Shape s = testing::rect_shape(id, x, y, cx, cy);
  s.kind = model::PictureShape{std::move(blip)};
  return s;
}

// The page is 200 x 100 points. Shapes refer to media by id, so an id left out of the media list
// makes a missing picture.
model::Presentation deck(std::vector<model::Shape> shapes, std::vector<std::pair<std::uint32_t, fx::Bytes>> media) {
  auto d = testing::deck_with(std::move(shapes), 200, 100);
  // The pairs are bound by non-const reference so that the bytes can be moved into the item; they
  // were passed by value, so the caller's own copy is unaffected.
  for (auto& [id, bytes] : media) {
    model::MediaItem item;
    item.id = id;
    item.name = "image" + std::to_string(id);
    item.data = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    d.media.push_back(std::move(item));
  }
  return d;
}

fx::Bytes red_blue_png(std::uint32_t w = 100, std::uint32_t h = 50) {
  // In these packed colours red is the lowest byte and alpha the highest, so the first value is
  // opaque red for the left half and the second opaque blue.
  return fx::png_file(fx::two_colour_image(w, h, 0xFF0000FFu, 0xFFFF0000u));
}

SlideRenderOptions scale(double s) {
  SlideRenderOptions o;
  o.scale = s;
  return o;
}

model::BlipFill blip_of(std::uint32_t media) {
  model::BlipFill b;
  b.media = media;
  return b;
}

const Pixel kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};

TEST(MissingPicture, LightGreyBoxWithMidGreyDiagonals) {
  // Media id 77 is not in the deck, whose media list is empty.
  const auto d = deck({picture_shape(5, 0, 0, 100, 50, blip_of(77))}, {});
  const auto slide = render_slide_rgba(d, 0, scale(1));
  // At y = 5 the diagonals of the 100 x 50 box pass near x = 10 and x = 90, so this point shows
  // the plain ground.
  EXPECT_TRUE(near(pixel_at(slide, 50, 5), {230, 230, 230, 255})) << testing::describe(pixel_at(slide, 50, 5));
  EXPECT_TRUE(near(pixel_at(slide, 50, 25), {160, 160, 160, 255}, 40)) << "the diagonals cross at the centre";
}

TEST(StretchRect, CropAndInsetFractions) {
  const Box box{0, 0, 100, 100};
  struct Case {
    const char* name;
    model::RelativeRect fill, src;
    Box want;
  };
  // The result is where the whole picture would lie so that its uncropped part fills the box.
  // Cropping a quarter from each side leaves half, so the picture is 200 wide from -50. A margin
  // of -0.5 makes it 100 / 1.5 = 66.7 wide. Crops of 0.99 on both sides leave less than nothing,
  // and a floor of one millionth gives the width of 1e8. Single fractions are held between -10 and
  // 0.99.
  const Case cases[] = {
      {"middle half", {}, {0.25, 0, 0.25, 0}, {-50, 0, 150, 100}},
      {"left margin", {}, {-0.5, 0, 0, 0}, {100.0 / 3, 0, 100, 100}},
      {"0.99 both sides", {}, {0.99, 0, 0.99, 0}, {-0.99e8, 0, -0.99e8 + 1e8, 100}},
      {"50 as 0.99", {}, {50, 0, 0, 0}, {-9900, 0, 100, 100}},
      {"-50 as -10", {}, {-50, 0, 0, 0}, {100.0 / 11 * 10, 0, 100, 100}},
      {"NaN as 0", {}, {NAN, 0, 0, 0}, {0, 0, 100, 100}},
      {"fill rectangle 0.1", {0.1, 0.1, 0.1, 0.1}, {}, {10, 10, 90, 90}},
  };
  for (const auto& c : cases) {
    const Box got = blip_stretch_rect(c.fill, c.src, box);
    // The tolerance grows with the value because coordinates reach 1e8, where doubles cannot hold
    // 1e-9. The added constant keeps it above zero when the wanted edge is 0.
    EXPECT_NEAR(got.x0, c.want.x0, std::abs(c.want.x0) * 1e-9 + 1e-9) << c.name;
    EXPECT_NEAR(got.x1, c.want.x1, std::abs(c.want.x1) * 1e-9 + 1e-9) << c.name;
    EXPECT_NEAR(got.y0, c.want.y0, 1e-9) << c.name;
    EXPECT_NEAR(got.y1, c.want.y1, 1e-9) << c.name;
  }
}

TEST(PictureDrawing, TwoColourPngStretchedAndCropped) {
  picture_cache_clear();
  auto plain = blip_of(kRedLeftBlueRight);
  auto cropped = plain;
  cropped.source_rect = {0.5, 0, 0, 0};  // only the blue half
  auto margin = plain;
  margin.source_rect = {-0.5, 0, 0, 0};  // the picture in the right two thirds
  const auto d = deck({picture_shape(1, 0, 0, 60, 30, plain), picture_shape(2, 0, 40, 60, 30, cropped),
                       picture_shape(3, 100, 0, 90, 30, margin)},
                      {{kRedLeftBlueRight, red_blue_png()}});
  const auto slide = render_slide_rgba(d, 0, scale(1));
  EXPECT_TRUE(near(pixel_at(slide, 5, 15), kRed));
  EXPECT_TRUE(near(pixel_at(slide, 55, 15), kBlue));
  // With the left half cropped away, blue fills the box from its left edge.
  EXPECT_TRUE(near(pixel_at(slide, 5, 55), kBlue)) << testing::describe(pixel_at(slide, 5, 55));
  // The box starts at 100 and is 90 wide, so the picture begins at 130 and its colours meet at
  // 160.
  EXPECT_TRUE(near(pixel_at(slide, 110, 15), kWhite)) << "the empty left third";
  EXPECT_TRUE(near(pixel_at(slide, 140, 15), kRed));
  EXPECT_TRUE(near(pixel_at(slide, 185, 15), kBlue));
}

// A picture 2.7 times larger than its place on the device (kept at that size by its size
// class) is decoded once and reduced once to its drawn size for every slide that shows it; the
// reduced copy keeps its colours and its edge.
TEST(PictureDrawing, ALargePictureIsReducedOnceForEverySlideThatDrawsIt) {
  picture_cache_clear();
  drawn_size_cache_clear();
  auto d = deck({picture_shape(1, 0, 0, 200, 100, blip_of(kRedLeftBlueRight))},
                {{kRedLeftBlueRight, red_blue_png(1600, 800)}});
  // Both entries point to the same slide, so the two renders need the same picture at the same
  // size.
  d.slides.push_back(d.slides[0]);
  // The counters are running totals, so the test compares differences and does not expect them to
  // start at zero.
  const auto decodes = picture_cache_stats().decodes;
  const auto resizes = drawn_size_cache_stats().resizes;
  const auto first = render_slide_rgba(d, 0, scale(3));
  const auto second = render_slide_rgba(d, 1, scale(3));
  EXPECT_EQ(picture_cache_stats().decodes - decodes, 1u);
  EXPECT_EQ(drawn_size_cache_stats().resizes - resizes, 1u) << "one reduction, not one per slide";
  // The second render draws from the cached copy and must match the first byte for byte.
  EXPECT_EQ(first.pixels, second.pixels);
  for (const int x : {1, 150, 296}) EXPECT_TRUE(near(pixel_at(first, x, 30), kRed, 2)) << x;
  for (const int x : {303, 450, 598}) EXPECT_TRUE(near(pixel_at(first, x, 30), kBlue, 2)) << x;
  const Pixel left = pixel_at(first, 299, 30), right = pixel_at(first, 300, 30);
  // The box is 600 pixels wide, so the colours meet at x = 300. These two pixels lie on either
  // side of it, and each must hold some of both colours, with its own side's colour stronger.
  EXPECT_TRUE(left.r > left.b && left.b > 0) << "the edge is smoothed: " << testing::describe(left);
  EXPECT_TRUE(right.b > right.r && right.r > 0) << testing::describe(right);
}

// The pointers refer to entries of the caller's log, so the log must outlive the result and must
// not grow while it is in use.
std::vector<const CanvasOp*> ops_of(const CanvasLog& log, CanvasOp::Kind kind) {
  std::vector<const CanvasOp*> out;
  for (const auto& op : log) {
    if (op.kind == kind) out.push_back(&op);
  }
  return out;
}

TEST(PictureDrawing, OpacityBelow0999DrawsInsideALayer) {
  for (const auto& [alpha, layered] : {std::pair{0.9995, false}, std::pair{0.5, true}}) {
    auto blip = blip_of(kRedLeftBlueRight);
    blip.alpha = alpha;
    const auto d = deck({picture_shape(1, 0, 0, 60, 30, blip)}, {{kRedLeftBlueRight, red_blue_png()}});
    CanvasLog log;
    const auto slide = testing::render_recorded(d, scale(1), log);
    bool found = false;
    // The value 0.5 is exact as a float, so plain equality is reliable here.
    for (const auto* op : ops_of(log, CanvasOp::Kind::push_layer)) found |= op->opacity && *op->opacity == 0.5f;
    EXPECT_EQ(found, layered) << alpha;
    if (layered) {
      // Half-opaque red over the white page leaves about 128 in green and blue.
      EXPECT_TRUE(near(pixel_at(slide, 5, 15), {255, 128, 128, 255}, 3));
    }
  }
}

// The paint transform and extend modes of the tiled picture's image paint.
struct TileDraw {
  // Stays empty when no transform other than the identity was set after the image paint.
  std::optional<Affine> paint_transform;
  std::optional<ImagePaint> paint;
};
TileDraw tile_draw(const model::BlipTile& tile, fx::Bytes bytes, double s = 1) {
  auto blip = blip_of(9);
  blip.placement = tile;
  const auto d = deck({picture_shape(1, 0, 0, 100, 60, blip)}, {{9, std::move(bytes)}});
  CanvasLog log;
  testing::render_recorded(d, scale(s), log);
  TileDraw out;
  // The log is read in drawing order. The last image paint is kept, and with it the first
  // non-identity transform that follows an image paint, so transforms set earlier for other
  // drawing and resets to the identity are not picked up.
  for (const auto& op : log) {
    if (op.kind == CanvasOp::Kind::set_paint) {
      if (const auto* image = std::get_if<ImagePaint>(&op.paint)) out.paint = *image;
    }
    if (op.kind == CanvasOp::Kind::set_paint_transform && out.paint && !out.paint_transform && !(op.affine == Affine{})) {
      out.paint_transform = op.affine;
    }
  }
  return out;
}

TEST(PictureDrawing, TilesFollowScaleAlignmentAndFlip) {
  const fx::Bytes pic = red_blue_png(200, 100);  // 96 DPI: 150 x 75 points
  model::BlipTile t;
  t.scale_x = 0;
  EXPECT_FALSE(tile_draw(t, pic).paint) << "scale 0 draws nothing";
  t.scale_x = 1;
  t.scale_y = -1;
  // A negative scale draws nothing either; it does not mirror the tile.
  EXPECT_FALSE(tile_draw(t, pic).paint);

  t.scale_y = 1;
  t.alignment = "ctr";
  auto centred = tile_draw(t, pic);
  ASSERT_TRUE(centred.paint_transform);
  // Centring a 150 x 75 tile in the 100 x 60 box gives negative offsets, -25 and -7.5, so the
  // first tile starts outside the box.
  EXPECT_NEAR(centred.paint_transform->e, (100 - 150) / 2.0, 1e-9);
  EXPECT_NEAR(centred.paint_transform->f, (60 - 75) / 2.0, 1e-9);
  t.alignment = "center";
  auto unknown = tile_draw(t, pic);
  ASSERT_TRUE(unknown.paint_transform);
  // An alignment name that is not recognised leaves the first tile at the box's top left corner.
  EXPECT_EQ(unknown.paint_transform->e, 0);
  EXPECT_EQ(unknown.paint_transform->f, 0);

  t.alignment = "tl";
  t.flip = "xy";
  auto flipped = tile_draw(t, pic);
  ASSERT_TRUE(flipped.paint);
  // Flipping is done through the extend mode, where a reflected axis mirrors every second tile.
  // Each axis is set on its own, as the flip of x alone shows below.
  EXPECT_EQ(flipped.paint->extend_x, Extend::reflect);
  EXPECT_EQ(flipped.paint->extend_y, Extend::reflect);
  t.flip = "x";
  flipped = tile_draw(t, pic);
  EXPECT_EQ(flipped.paint->extend_x, Extend::reflect);
  EXPECT_EQ(flipped.paint->extend_y, Extend::repeat);

  // At 2 pixels per point each tile is 300 x 150 device pixels: 150 x 75 points.
  t.flip = "none";
  const auto at2 = tile_draw(t, pic, 2);
  ASSERT_TRUE(at2.paint && at2.paint_transform);
  // The transform's scale times the pixmap's width is the tile's width in points. Checking the
  // product keeps the test independent of the size at which the picture was decoded.
  EXPECT_NEAR(at2.paint_transform->a * at2.paint->pixmap->width, 150, 1e-9);
  EXPECT_NEAR(at2.paint_transform->d * at2.paint->pixmap->height, 75, 1e-9);
}

TEST(PictureDrawing, ATileLargerThanItsBoxIsDecodedToCoverTheTile) {
  picture_cache_clear();
  // 1600 x 800 pixels at 96 DPI: at half the scale, tiles of 600 x 300 points in a 100 x 60 box.
  model::BlipTile t;
  t.scale_x = t.scale_y = 0.5;
  const auto drawn = tile_draw(t, fx::jpeg_file(fx::solid_image(1600, 800, 30, 60, 90), 1, 96, 96));
  ASSERT_TRUE(drawn.paint);
  EXPECT_GE(drawn.paint->pixmap->width, 600u) << "not the box's 100 points";
  // The decoder's 3/8 gives the tile's 600 x 300 pixels exactly: then no paint transform is set.
  EXPECT_NEAR(drawn.paint_transform.value_or(Affine{}).a * drawn.paint->pixmap->width, 600, 1e-9);
}

TEST(PictureDrawing, RedBlueTilesRepeatAcrossTheBox) {
  auto blip = blip_of(9);
  model::BlipTile t;
  blip.placement = t;
  // 8 x 4 pixels at 96 DPI: tiles of 6 x 3 points.
  const auto d = deck({picture_shape(1, 0, 0, 60, 30, blip)}, {{9, red_blue_png(8, 4)}});
  const auto slide = render_slide_rgba(d, 0, scale(1));
  // Each tile is red for 3 points and then blue for 3. The generous tolerance allows for smoothing
  // between such narrow bands.
  EXPECT_TRUE(near(pixel_at(slide, 1, 1), kRed, 40)) << testing::describe(pixel_at(slide, 1, 1));
  EXPECT_TRUE(near(pixel_at(slide, 4, 1), kBlue, 40));
  EXPECT_TRUE(near(pixel_at(slide, 7, 1), kRed, 40)) << "the next tile";
  // The tenth tile starts at x = 54, so this pixel is again in its red half.
  EXPECT_TRUE(near(pixel_at(slide, 55, 25), kRed, 40)) << testing::describe(pixel_at(slide, 55, 25));
}

TEST(PictureDrawing, LargeTilesAreReducedToTheirDrawnSizeAndKeepTheirPeriod) {
  drawn_size_cache_clear();
  auto blip = blip_of(9);
  model::BlipTile t;
  t.scale_x = t.scale_y = 0.25;
  blip.placement = t;
  // 400 x 200 pixels at 96 DPI and a quarter of the scale: tiles of 75 x 37.5 points, drawn
  // from a 75 x 38 copy at scale 1.
  const auto d = deck({picture_shape(1, 0, 0, 200, 100, blip)}, {{9, red_blue_png(400, 200)}});
  const auto resizes = drawn_size_cache_stats().resizes;
  const auto slide = render_slide_rgba(d, 0, scale(1));
  EXPECT_EQ(drawn_size_cache_stats().resizes - resizes, 1u);
  // The samples sit 2 and 35 points into tiles that start at 0, 75 and 150. The colour changes at
  // 37.5, so 38 further on is blue. A period off by a point or more would show up in the last
  // tile.
  for (const int x : {2, 35, 77, 110, 152}) {
    EXPECT_TRUE(near(pixel_at(slide, x, 10), kRed, 8)) << x << ": " << testing::describe(pixel_at(slide, x, 10));
    EXPECT_TRUE(near(pixel_at(slide, x + 38, 10), kBlue, 8)) << x + 38;
  }
}

TEST(PictureDrawing, AnimatedGifShowsTheFrameAtItsMediaTime) {
  picture_cache_clear();
  // Each frame lasts 10 hundredths of a second, so one loop takes 0.2 seconds. Time 0.15 falls in
  // the second frame, and 0.25 is 0.05 into the next loop.
  const auto gif = fx::gif_file(4, 4, {{fx::solid_image(4, 4, 255, 0, 0), 0, 0, 10, 1},
                                       {fx::solid_image(4, 4, 0, 0, 255), 0, 0, 10, 1}});
  const auto d = deck({picture_shape(7, 0, 0, 40, 40, blip_of(3))}, {{3, gif}});
  EXPECT_TRUE(near(pixel_at(render_slide_rgba(d, 0, scale(1)), 20, 20), kRed)) << "no time: the still first frame";
  auto at = scale(1);
  // Media times are keyed by the shape's id, 7, and not by the media id, 3.
  at.media_times = {{7, 0.15}};
  EXPECT_TRUE(near(pixel_at(render_slide_rgba(d, 0, at), 20, 20), kBlue));
  at.media_times = {{7, 0.25}};
  EXPECT_TRUE(near(pixel_at(render_slide_rgba(d, 0, at), 20, 20), kRed)) << "looped";

  const auto one = deck({picture_shape(7, 0, 0, 40, 40, blip_of(3))},
                        {{3, fx::gif_file(4, 4, {{fx::solid_image(4, 4, 0, 255, 0), 0, 0, 10, 1}})}});
  at.media_times = {{7, 0.15}};
  EXPECT_TRUE(near(pixel_at(render_slide_rgba(one, 0, at), 20, 20), {0, 255, 0, 255})) << "a one-frame GIF";
}

TEST(PictureDrawing, LinkOnlyAndUndecodableMediaShowTheMissingBox) {
  model::MediaItem linked;
  linked.id = 4;
  linked.link = "https://example.invalid/picture.png";
  auto d = deck({picture_shape(1, 0, 0, 60, 30, blip_of(4)), picture_shape(2, 100, 0, 60, 30, blip_of(5))},
                {{5, fx::Bytes{'n', 'o', 'p', 'e'}}});
  // Added by hand because the deck helper gives each item data, and this one must have a link
  // alone.
  d.media.push_back(linked);
  const auto slide = render_slide_rgba(d, 0, scale(1));
  // Both samples are in the top middle of their boxes, clear of the diagonals.
  EXPECT_TRUE(near(pixel_at(slide, 30, 3), {230, 230, 230, 255}));
  EXPECT_TRUE(near(pixel_at(slide, 130, 3), {230, 230, 230, 255}));
}

// The renderer records what it gave up where it gives it up, on the slide, its layout and its
// master alike, each picture once per shape however often it is drawn, and the same again on a
// second render, when the failures come from the picture cache.
TEST(PictureDrawing, WhatIsGivenUpIsRecordedWithItsReasonOnEveryTree) {
  using What = NotDrawn::What;
  using Tree = NotDrawn::Tree;
  picture_cache_clear();
  const model::Presentation d = testing::deck_with_pictures_not_drawn();
  const std::string png = "image1.png (image/png, 10 bytes) could not be decoded";
  // The entries follow the drawing order: background, master, layout, then slide. A background has
  // no shape, so its shape id is 0 and its name empty, and the object frame has media id 0.
  const std::vector<NotDrawn> want{
      {What::background_picture, Tree::slide, 0, "", 21, png},
      {What::picture, Tree::master, 3, "Seal", 9, "its picture part is missing from the deck or could not be read from it"},
      {What::object_frame, Tree::layout, 7, "Object 2", 0, "Excel.Sheet.12"},
      {What::picture, Tree::slide, 4, "Logo", 21, png},
      {What::picture, Tree::slide, 5, "Scan", 22, "image2.bmp (image/bmp, 68157440 bytes) could not be decoded"},
  };
  // The cache is not cleared between the passes, so the second one must build the same list and
  // the same texts from remembered failures.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    const RenderedSlide slide = render_slide_rgba(d, 0, scale(1));
    ASSERT_FALSE(slide.failed);
    EXPECT_EQ(slide.not_drawn, want);
    EXPECT_EQ(slide.not_drawn_more, 0u);
    // The object frame is counted here as well as listed above.
    EXPECT_EQ(slide.objects_without_preview, 1u);
    EXPECT_TRUE(near(pixel_at(slide, 140, 12), {230, 230, 230, 255}));  // the stand-in, on the slide's picture
  }
  // A slide of many missing pictures keeps the first thousand and counts the rest.
  std::vector<model::Shape> many;
  // The ids run three past the limit, and none of the shapes finds media 99 in the empty list.
  for (std::uint32_t id = 1; id <= kNotDrawnKept + 3; ++id) many.push_back(picture_shape(id, 0, 0, 4, 4, blip_of(99)));
  const RenderedSlide crowded = render_slide_rgba(deck(std::move(many), {}), 0, scale(1));
  EXPECT_EQ(crowded.not_drawn.size(), kNotDrawnKept);
  EXPECT_EQ(crowded.not_drawn_more, 3u);
  // A slide that gives nothing up records nothing.
  EXPECT_TRUE(render_slide_rgba(deck({picture_shape(1, 0, 0, 60, 30, blip_of(1))}, {{1, red_blue_png()}}), 0, scale(1))
                  .not_drawn.empty());
}

}  // namespace
}  // namespace quarvelin::render
