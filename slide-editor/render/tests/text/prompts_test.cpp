/*
 * Checks the drawing of placeholder icons, frames, prompts, media icons and greyed runs through
 * the ops that a RenderCanvas records in a CanvasLog, without comparing pixels. Each drawing case
 * uses a fresh log and canvas, calls one draw function and then picks ops by kind. Order matters,
 * because index 0 stands for the first thing drawn. The prompt and recolouring tests inspect
 * returned or changed data instead.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "slide-editor/model/text.h"
#include "slide-editor/render/tests/text/text_support.h"
#include "slide-editor/render/text/prompts.h"

namespace quarvelin::render {
namespace {

using model::PlaceholderType;
using testing::count_of;
using testing::ops_of;
using Kind = CanvasOp::Kind;

// Only segment end points count, so the bulge of a curve between its ends is not measured. The box
// starts inside out, and a path without end points returns it that way.
Box bounds_of(const Path& path) {
  Box b{1e300, 1e300, -1e300, -1e300};
  for (const auto& s : path) {
    if (s.kind == geom::SegmentKind::close) continue;
    const Point p = s.end();
    b.x0 = std::min(b.x0, p.x), b.y0 = std::min(b.y0, p.y), b.x1 = std::max(b.x1, p.x), b.y1 = std::max(b.y1, p.y);
  }
  return b;
}

TEST(PlaceholderIcon, SizeIsAFifthOfTheSmallerSideWithinTenAndFortyEight) {
  struct Case {
    Box box;
    double size;
  };
  // A smaller side of 20 is held up to the lower limit of 10 and one of 1000 down to the upper
  // limit of 48; the 100 x 200 box lands between them at 18.
  for (const auto& c : {Case{{0, 0, 400, 20}, 10}, Case{{0, 0, 1000, 1000}, 48}, Case{{0, 0, 100, 200}, 18}}) {
    CanvasLog log;
    RenderCanvas canvas(10, 10, &log);
    draw_placeholder_icon(canvas, PlaceholderType::kTbl, c.box);
    ASSERT_FALSE(ops_of(log, Kind::set_stroke).empty());
    EXPECT_NEAR(ops_of(log, Kind::set_stroke)[0]->stroke.width, 0.06 * c.size, 1e-9);
    const Box square = bounds_of(ops_of(log, Kind::stroke_path)[0]->path);
    EXPECT_NEAR(square.x1 - square.x0, c.size, 1e-9);
    // The first stroked path is centred above the middle of the box by 0.3 of the size: 100 - 5.4
    // = 94.6 for the last case.
    EXPECT_NEAR((square.y0 + square.y1) / 2, (c.box.y0 + c.box.y1) / 2 - 0.3 * c.size, 1e-9);
  }
}

TEST(PlaceholderFrame, IsOneDevicePixelWithIconsOnlyForContentTypes) {
  struct Case {
    PlaceholderType type;
    bool icon;
  };
  for (const auto& c : {Case{PlaceholderType::kFtr, false}, Case{PlaceholderType::kDt, false},
                        Case{PlaceholderType::kClipArt, false}, Case{PlaceholderType::kPic, true},
                        Case{PlaceholderType::kChart, true}}) {
    CanvasLog log;
    RenderCanvas canvas(10, 10, &log);
    draw_placeholder_frame(canvas, c.type, Affine{2, 0, 0, 2, 0, 0}, 100, 50);
    const auto strokes = ops_of(log, Kind::set_stroke);
    ASSERT_FALSE(strokes.empty());
    // Stroke widths are scaled by the transform, so at a scale of 2 one device pixel is 0.5, and
    // the dashes come out 3 and 2 pixels long.
    EXPECT_DOUBLE_EQ(strokes[0]->stroke.width, 0.5);
    EXPECT_EQ(strokes[0]->stroke.dashes, (std::vector<double>{1.5, 1.0}));
    // The first stroke is the frame's own; a further set_stroke is taken as the sign of an icon.
    EXPECT_EQ(strokes.size() > 1, c.icon) << int(c.type);
  }
}

TEST(PlaceholderPrompt, TextsByTypeWithIconPromptsCentredAtTheBottom) {
  struct Case {
    PlaceholderType type;
    std::optional<std::string_view> text;
  };
  for (const auto& c : {Case{PlaceholderType::kCtrTitle, "Click to add title"},
                        Case{PlaceholderType::kClipArt, "Click icon to add picture"},
                        Case{PlaceholderType::kDgm, "Click icon to add SmartArt graphic"},
                        Case{PlaceholderType::kSldNum, std::nullopt}}) {
    EXPECT_EQ(placeholder_prompt_text(c.type), c.text);
  }
  model::Shape shape = model::shape_new_default();
  shape.placeholder = model::Placeholder{};
  shape.placeholder->kind = PlaceholderType::kClipArt;
  const model::ColorContext slide_context;
  const model::TextBody body = placeholder_prompt_body(slide_context, shape);
  ASSERT_EQ(body.paragraphs.size(), 1u);
  EXPECT_EQ(body.body_props.anchor, model::TextAnchor::kBottom);
  EXPECT_EQ(body.paragraphs[0].props.alignment, model::TextAlign::kCenter);
  EXPECT_EQ(body.paragraphs[0].runs.at(0).props.size, 14.0);
  EXPECT_EQ(body.paragraphs[0].runs.at(0).text, "Click icon to add picture");
  model::ColorContext layout_context;
  layout_context.kind = model::ColorContextKind::kLayout;
  EXPECT_TRUE(placeholder_prompt_body(layout_context, shape).paragraphs.empty());
}

TEST(MediaIcon, PlayCircleIsAQuarterOfTheSmallerSide) {
  CanvasLog log;
  RenderCanvas canvas(10, 10, &log);
  draw_media_icon(canvas, true, Box{0, 0, 100, 50});
  ASSERT_EQ(count_of(log, Kind::fill_path), 2u);
  const Box circle = bounds_of(ops_of(log, Kind::fill_path)[0]->path);
  // For a smaller side of 50 the radius is 12.6, just over an exact quarter, and the tolerance
  // tells the two apart.
  EXPECT_NEAR((circle.x1 - circle.x0) / 2, 12.6, 1e-6);
  EXPECT_NEAR((circle.x0 + circle.x1) / 2, 50, 1e-6);
  const auto* white = std::get_if<PaintColor>(&ops_of(log, Kind::set_paint)[0]->paint);
  ASSERT_NE(white, nullptr);
  EXPECT_NEAR(white->a, 220 / 255.0, 1e-6);
}

TEST(RecolorRunsGrey, MovesEmptyParagraphRunsIntoTheDrawnList) {
  fonts::TextLayout layout;
  layout.runs.push_back(testing::box_run(0, 10));
  auto empty = testing::box_run(0, 40);
  empty.fill_alpha = 0.2;
  layout.empty_paragraph_runs = {empty, empty};
  recolor_runs_grey(layout);
  ASSERT_EQ(layout.runs.size(), 3u);
  EXPECT_TRUE(layout.empty_paragraph_runs.empty());
  EXPECT_EQ(layout.runs[0].color, 0xFF0000FFu);
  EXPECT_EQ(layout.runs[2].color, 0xFFB3B3B3u);
  EXPECT_EQ(layout.runs[2].fill_alpha, 1.0);
}

}  // namespace
}  // namespace quarvelin::render
