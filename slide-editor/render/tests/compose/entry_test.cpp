/*
 * Checks what render_slide_rgba promises its caller: picture size, pixel values, content bounds,
 * and what comes back when a slide cannot be drawn. Failures are injected through the render test
 * hooks, and captured log lines show what was reported. The default deck measures 960 x 540
 * points, which the scale turns into pixels, while the content bounds stay in points.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "base/log.h"
#include "base/test/log_capture.h"
#include "slide-editor/render/render.h"
#include "slide-editor/render/state.h"
#include "slide-editor/render/tests/support/render_fixtures.h"

namespace quarvelin::render {
namespace entry_test {

using testing::HookScope;
using testing::Pixel;
using testing::deck_with;
using testing::describe;
using testing::near;
using testing::pixel_at;
using testing::rect_shape;
using testing::solid;

constexpr model::Rgba kRed = model::rgba(255, 0, 0);

SlideRenderOptions at_scale(double scale) {
  SlideRenderOptions options;
  options.scale = scale;
  return options;
}

TEST(Entry, ARedRectangleOnWhiteAtScaleTwo) {
  const auto deck = deck_with({rect_shape(2, 100, 50, 200, 100, solid(kRed))});
  // At scale 2 the rectangle covers pixels 200 to 600 across and 100 to 300 down. The probes sit
  // just inside its top left corner and just outside two opposite corners.
  const auto slide = render_slide_rgba(deck, 0, at_scale(2));
  ASSERT_EQ(slide.width, 1920u);
  ASSERT_EQ(slide.height, 1080u);
  EXPECT_FALSE(slide.failed);
  EXPECT_EQ(pixel_at(slide, 400, 200), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(pixel_at(slide, 201, 101), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(pixel_at(slide, 198, 98), (Pixel{255, 255, 255, 255}));
  EXPECT_EQ(pixel_at(slide, 601, 301), (Pixel{255, 255, 255, 255}));
  // Shapes inside the slide leave the content bounds at the slide.
  EXPECT_EQ(slide.content_min_x, 0);
  EXPECT_EQ(slide.content_max_x, 960);
  EXPECT_EQ(slide.content_max_y, 540);
}

TEST(Entry, AnIndexPastTheEndGivesAnEmptyResultWithoutALog) {
  base::LogCapture capture;
  const auto deck = deck_with({});
  // The deck has one slide, so index 1 is past the end. The picture is empty, but the bounds still
  // report the slide's size, and this does not count as a failure.
  const auto slide = render_slide_rgba(deck, 1, at_scale(1));
  EXPECT_EQ(slide.width, 0u);
  EXPECT_EQ(slide.height, 0u);
  EXPECT_TRUE(slide.pixels.empty());
  EXPECT_FALSE(slide.failed);
  EXPECT_EQ(slide.content_max_x, 960);
  EXPECT_TRUE(capture.lines().empty());
}

TEST(Entry, ShapesOutsideTheSlideWidenTheContentBounds) {
  const auto deck = deck_with({rect_shape(2, -50, 10, 100, 100, solid(kRed)), rect_shape(3, 900, 500, 100, 100, solid(kRed))});
  const auto slide = render_slide_rgba(deck, 0, at_scale(0.5));
  // The bounds are in points whatever the scale: 900 + 100 = 1000 and 500 + 100 = 600. The top
  // stays at 0, because bounds grow from the slide outwards and no shape starts above it.
  EXPECT_NEAR(slide.content_min_x, -50, 1e-9);
  EXPECT_NEAR(slide.content_max_x, 1000, 1e-9);
  EXPECT_NEAR(slide.content_max_y, 600, 1e-9);
  EXPECT_EQ(slide.content_min_y, 0);
}

TEST(Entry, AFailingSlideIsWhiteMarkedFailedAndLoggedAndTheNextRendersNormally) {
  model::Presentation deck = deck_with({rect_shape(2, 0, 0, 960, 540, solid(kRed))});
  // Makes five equal slides, so index 3 can fail and index 4 can show that the failure did not
  // carry over.
  for (int i = 0; i < 4; ++i) deck.slides.push_back(deck.slides[0]);
  base::LogCapture capture;
  {
    HookScope scope;
    scope.hooks().before_slide = [](std::uint64_t index) {
      if (index == 3) throw std::runtime_error("injected");
    };
    const auto failed = render_slide_rgba(deck, 3, at_scale(0.1));
    EXPECT_TRUE(failed.failed);
    EXPECT_EQ(failed.width, 96u);
    EXPECT_EQ(failed.height, 54u);
    EXPECT_EQ(pixel_at(failed, 10, 10), (Pixel{255, 255, 255, 255}));
    // A failed slide keeps its full size of 96 x 54 pixels with four bytes each, so callers can
    // show it like any other.
    EXPECT_EQ(failed.pixels.size(), 96u * 54 * 4);
    EXPECT_TRUE(capture.contains("[quarvelin_render] rendering slide 3 panicked; showing a blank slide"));

    const auto next = render_slide_rgba(deck, 4, at_scale(0.1));
    EXPECT_FALSE(next.failed);
    EXPECT_EQ(pixel_at(next, 10, 10), (Pixel{255, 0, 0, 255}));
  }
  {
    HookScope scope;
    // A layer left open at the end fails the slide, although nothing threw while the shapes were
    // drawn. The result is white, not the red drawn so far.
    scope.hooks().before_finish = [](RenderCanvas& canvas) { canvas_push_layer(canvas, {}); };
    const auto open = render_slide_rgba(deck, 0, at_scale(0.1));
    EXPECT_TRUE(open.failed);
    EXPECT_EQ(pixel_at(open, 10, 10), (Pixel{255, 255, 255, 255}));
  }
  {
    HookScope scope;
    // bad_alloc does not derive from runtime_error, so this checks that the failure handling also
    // takes in other exceptions.
    scope.hooks().before_slide = [](std::uint64_t) { throw std::bad_alloc(); };
    EXPECT_TRUE(render_slide_rgba(deck, 0, at_scale(0.1)).failed);
  }
}

TEST(Entry, OptionsBackgroundFillsTheCanvasBeforeAnything) {
  model::Presentation deck = deck_with({});
  deck.masters.clear();  // nothing is drawn without a master: only the options' colour
  SlideRenderOptions options = at_scale(0.01);
  // The pixels are premultiplied: red 255 at alpha 128 is stored as 128. At scale 0.01 the canvas
  // is about 10 x 5 pixels, which still holds (3, 3).
  options.background = model::rgba(255, 0, 0, 128);
  const auto slide = render_slide_rgba(deck, 0, options);
  EXPECT_TRUE(near(pixel_at(slide, 3, 3), {128, 0, 0, 128}, 1)) << describe(pixel_at(slide, 3, 3));
  // Without a background colour the canvas stays fully transparent, not white.
  options.background.reset();
  EXPECT_EQ(pixel_at(render_slide_rgba(deck, 0, options), 3, 3), (Pixel{0, 0, 0, 0}));
}

}  // namespace entry_test
}  // namespace quarvelin::render
