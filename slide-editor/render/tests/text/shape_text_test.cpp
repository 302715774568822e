/*
 * Renders one-shape decks through the whole slide renderer and checks how their text is drawn.
 * render_recorded gives both the finished slide, read for pixels, and a log of canvas ops, read
 * for the number and complexity of filled paths.
 */
#include <gtest/gtest.h>

#include "slide-editor/render/tests/support/render_fixtures.h"
#include "slide-editor/render/tests/text/text_support.h"

namespace quarvelin::render {
namespace {

using testing::near;
using testing::pixel_at;
using Kind = CanvasOp::Kind;

// A 200 x 100 pt text box at (100, 100) holding "AAAA" in the layout test font, 20 pt, no insets.
model::Shape text_shape(std::uint32_t id, model::BodyProps props = fonts::testing::no_insets()) {
  model::Shape shape = fonts::testing::shape_with(
      {fonts::testing::paragraph_of({fonts::testing::text_run("AAAA", fonts::testing::sized(20, "Layout Test"))})},
      std::move(props));
  shape.id = id;
  // The frame is optional, so it must hold a value before its fields can be set.
  shape.frame = model::Xfrm{};
  shape.frame->x = 100, shape.frame->y = 100, shape.frame->cx = 200, shape.frame->cy = 100;
  return shape;
}

// Counts every filled path on the slide, not just glyphs, so only the difference between two logs
// of the same deck tells how many glyphs were drawn.
std::size_t glyph_fills(const CanvasLog& log) {
  std::size_t n = 0;
  for (const auto& op : log) n += op.kind == Kind::fill_path ? 1 : 0;
  return n;
}

TEST(ShapeText, TextIsDrawnInsideItsBoxUnlessItIsBeingEdited) {
  const model::Presentation deck = testing::deck_with({text_shape(5)});
  SlideRenderOptions options;
  CanvasLog log;
  const RenderedSlide slide = testing::render_recorded(deck, options, log);
  ASSERT_FALSE(slide.failed);
  // First glyph: x 101..109, y 100 + (ascent 16 - 14)..116 at 20 pt.
  EXPECT_TRUE(near(pixel_at(slide, 105, 110), {0, 0, 0, 255}, 8)) << testing::describe(pixel_at(slide, 105, 110));
  // y 130 is still inside the box but below the baseline at 116, so the white background shows.
  EXPECT_TRUE(near(pixel_at(slide, 105, 130), {255, 255, 255, 255}, 8));

  options.editing_text_shape = 5;
  CanvasLog edited;
  testing::render_recorded(deck, options, edited);
  EXPECT_EQ(glyph_fills(log) - glyph_fills(edited), 4u);  // the four glyphs
}

TEST(ShapeText, AWarpOnRotatedTextIsDrawnUnwarped) {
  model::BodyProps props = fonts::testing::no_insets();
  props.warp_preset = "textArchUp";
  // Copied after the warp is set, so both cases ask for the same warp and differ only in text
  // direction.
  model::BodyProps vertical = props;
  vertical.vert = model::TextVert::kVertical;
  for (const bool rotated : {false, true}) {
    const model::Presentation deck = testing::deck_with({text_shape(5, rotated ? vertical : props)});
    CanvasLog log;
    testing::render_recorded(deck, {}, log);
    // Warped glyphs are flattened to lines; plain ones keep the font's own outline (4 lines).
    std::size_t longest = 0;
    for (const auto& op : log) {
      if (op.kind == Kind::fill_path) longest = std::max(longest, op.path.size());
    }
    if (rotated) {
      // Six leaves room for a move, the four lines of the plain outline and a close.
      EXPECT_LE(longest, 6u);
    } else {
      EXPECT_GT(longest, 6u);
    }
  }
}

}  // namespace
}  // namespace quarvelin::render
