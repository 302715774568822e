/*
 * Draws small text layouts through geometric warps into a canvas log and checks the operations
 * recorded there. The drawing tests share one path: one_line puts a glyph run into a one-line
 * layout, draw_warped renders it on a 200 x 100 canvas, and the test counts or measures the logged
 * fills, strokes and paints. The other tests call the tolerance, line-box and path functions
 * directly and compare numbers.
 */
#include <gtest/gtest.h>

#include "slide-editor/render/tests/text/text_support.h"
#include "slide-editor/render/text/warped_text.h"

namespace quarvelin::render {
namespace {

using testing::box_run;
using testing::count_of;
using testing::ops_of;
using Kind = CanvasOp::Kind;

TEST(WarpTolerances, FollowTheDeviceScaleWithinTheirClamps) {
  struct Case {
    double l, k, segment, flatness;
  };
  // The expected values fit 2 / (l * k) and 0.1 / (l * k), then a clamp. The last case divides by
  // 10 and gives 0.2 and 0.01 unclamped. The second would give 0.0002 and 0.00001 and stops at the
  // lower limits; the third would give 200 and 10 and stops at the upper ones.
  for (const auto& c : {Case{1, 1, 2, 0.1}, Case{100, 100, 0.001, 0.0001}, Case{0.01, 1, 50, 2},
                        Case{2, 5, 0.2, 0.01}}) {
    const WarpTolerances t = warp_tolerances(c.l, c.k);
    EXPECT_DOUBLE_EQ(t.max_segment, c.segment) << c.l << " " << c.k;
    EXPECT_DOUBLE_EQ(t.flatness, c.flatness) << c.l << " " << c.k;
  }
}

TEST(WarpLineBoxes, ALineWithoutInkUsesEighteenPercentOfItsHeight) {
  fonts::TextLine a, b;
  a.top = 0, a.baseline = 16, a.bottom = 20, a.left = 5, a.right = 90;
  b.top = 20, b.baseline = 36, b.bottom = 40;
  std::vector<WarpLineInk> ink(2);
  ink[1].ink = Box{1, 22, 9, 36};
  ink[1].reference_offset = 3;
  const auto boxes = warp_line_boxes(std::vector<fonts::TextLine>{a, b}, ink);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_FALSE(boxes[0].has_ink);
  // The height is bottom minus top, 20, so the anchor sits 3.6 above the baseline, at 12.4.
  EXPECT_DOUBLE_EQ(boxes[0].anchor_y, 16 - 0.18 * 20);
  EXPECT_DOUBLE_EQ(boxes[0].line_left, 5);
  EXPECT_TRUE(boxes[1].has_ink);
  // With ink, the anchor is the baseline less the reference offset: 36 - 3.
  EXPECT_DOUBLE_EQ(boxes[1].anchor_y, 33);
  EXPECT_DOUBLE_EQ(boxes[1].ink_box.y0, 22);
}

struct WarpedDraw {
  CanvasLog log;
  fonts::TextLayout layout;
};

// The warp, the canvas and the text box all use the same 200 x 100 area. warp_name has to be one
// that text_warp_prepare accepts, since its result is dereferenced for the draw.
WarpedDraw draw_warped(fonts::TextLayout layout, std::string_view warp_name,
                       std::vector<TextAnimationState> states = {}) {
  WarpedDraw out{{}, std::move(layout)};
  const auto warp = geom::text_warp_prepare(warp_name, {}, 0, 0, 200, 100);
  EXPECT_TRUE(warp.has_value());
  RenderCanvas canvas(200, 100, &out.log);
  render_warped_text(canvas, out.layout, Box{0, 0, 200, 100}, Affine{}, states, *warp);
  return out;
}

fonts::TextLayout one_line(fonts::GlyphRun run) {
  fonts::TextLayout layout;
  fonts::TextLine line;
  // The tests place their runs to match this line: baseline 50, first glyph at x = 10.
  line.top = 30, line.baseline = 50, line.bottom = 60, line.left = 10, line.right = 60;
  line.caret_x = {10, 60};
  layout.lines = {line};
  layout.runs = {std::move(run)};
  layout.content_left = 0, layout.content_right = 200, layout.content_top = 0, layout.content_bottom = 100;
  return layout;
}

TEST(RenderWarpedText, WavyUnderlineBecomesAStraightBandBentWithTheText) {
  fonts::TextLayout layout = one_line(box_run(10, 50, 3));
  fonts::TextDecoration wavy;
  wavy.kind = 2, wavy.wave_length = 4, wavy.stroke_width = 1;
  wavy.x0 = 10, wavy.x1 = 40, wavy.y0 = 52, wavy.y1 = 56;
  wavy.color = 0xFF00FF00u;
  layout.decorations = {wavy};
  const WarpedDraw d = draw_warped(std::move(layout), "textWave1");
  // Taking the band as fills.back() relies on decorations being drawn after the glyphs.
  const auto fills = ops_of(d.log, Kind::fill_path);
  ASSERT_EQ(fills.size(), 4u);  // three glyphs, one band
  EXPECT_TRUE(ops_of(d.log, Kind::stroke_path).empty());
  // The band is a filled polygon with many points, not a zigzag stroke.
  EXPECT_GT(fills.back()->path.size(), 5u);
}

TEST(RenderWarpedText, GradientsAreNotAppliedAndHiddenParagraphsVanish) {
  auto run = box_run(10, 50, 2);
  model::GradientFill g;
  g.stops = {{0, model::Color::srgb(0xFF00FF00u)}, {1, model::Color::srgb(0xFFFF0000u)}};
  run.gradient = g;
  const WarpedDraw shown = draw_warped(one_line(run), "textArchUp");
  // The run keeps its solid red next to the gradient, so a gradient paint, or a colour taken from
  // its stops, fails here.
  for (const auto* p : ops_of(shown.log, Kind::set_paint)) {
    const auto* color = std::get_if<PaintColor>(&p->paint);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(*color, paint_color_with_opacity(0xFF0000FFu, 1));
  }
  EXPECT_EQ(ops_of(shown.log, Kind::fill_path).size(), 2u);
  // Same run and warp as above, so the animation state alone accounts for the missing fills.
  const WarpedDraw hidden = draw_warped(one_line(run), "textArchUp", {{0, 1, 0, 0, false}});
  EXPECT_TRUE(ops_of(hidden.log, Kind::fill_path).empty());
}

// Bold of a family with no bold face: the warp bends the same emboldened outline that plain
// text fills, with no stroke over it. A plain warp maps each line's ink box onto the band by
// a scale, which leaves how much of its bounds each glyph covers as it was.
TEST(RenderWarpedText, SyntheticBoldBendsTheOutlinePlainTextEmboldens) {
  fonts::GlyphRun bold = testing::stand_in_bold_run("Bag", 40, 10, 50);
  ASSERT_TRUE(bold.synthetic_bold);
  // Same face, glyphs and positions with just the flag cleared, so a difference in fullness can
  // come from emboldening alone.
  fonts::GlyphRun regular = bold;
  regular.synthetic_bold = false;
  const auto plain_bold = testing::plain_text_inks({bold});
  const auto plain_regular = testing::plain_text_inks({regular});
  const WarpedDraw warped = draw_warped(one_line(bold), "textPlain");
  EXPECT_EQ(count_of(warped.log, Kind::stroke_path), 0u);
  const auto inks = testing::fill_inks(warped.log);
  ASSERT_EQ(inks.size(), 3u);
  for (std::size_t i = 0; i < inks.size(); ++i) {
    // Emboldening fills the glyphs' bounds by a few percent more; the warp keeps that share.
    EXPECT_GT(plain_bold[i].fullness(), plain_regular[i].fullness() * 1.04) << i;
    EXPECT_NEAR(inks[i].fullness(), plain_bold[i].fullness(), 0.002) << i;
  }
}

TEST(WarpPath, KeepsWithinItsPointBudget) {
  const auto warp = geom::text_warp_prepare("textWave1", {}, 0, 0, 200, 100);
  ASSERT_TRUE(warp.has_value());
  std::vector<geom::LineBox> boxes(1);
  boxes[0].line_left = 0, boxes[0].line_right = 200, boxes[0].anchor_y = 50;
  const auto mapping = geom::text_warp_apply(*warp, boxes, geom::Box{0, 0, 200, 100});
  // 50 rectangles whose sides each need 512 pieces at this segment length.
  Path many;
  for (int i = 0; i < 50; ++i) {
    const Path r = rect_path(0, 0, 200, 100);
    many.insert(many.end(), r.begin(), r.end());
  }
  // A 200-unit side at 0.001 per segment would ask for 200,000 pieces, so the limit of 512 a side
  // applies. Even three sides per rectangle would then give 50 * 3 * 512 = 76,800 lines, well past
  // the budget, so the output has to stop at exactly 40,000.
  const Path out = warp_path(many, mapping, 0, WarpTolerances{0.001, 0.1});
  std::size_t lines = 0;
  for (const auto& s : out) lines += s.kind == geom::SegmentKind::line ? 1 : 0;
  EXPECT_EQ(lines, 40'000u);
}

}  // namespace
}  // namespace quarvelin::render
