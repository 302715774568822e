// Text frames of diagram drawings: folded into the shape's insets when they lie inside its
// text rectangle, else split off into a text shape of their own.
#include <gtest/gtest.h>

#include <string>

#include "slide-editor/model/vocabulary.h"
#include "slide-editor/pptx/read/smartart/text_frames.h"
#include "slide-editor/pptx/tests/package_fixture.h"

namespace quarvelin::pptx {
namespace smartart_text_frames_test {

// The body properties stay unset, so the default insets apply. body("") still holds a paragraph
// with one run, which is what the empty-text case needs: text that is present but blank.
model::TextBody body(const std::string& text) {
  model::TextBody b;
  model::Paragraph p;
  model::TextRun run;
  run.text = text;
  p.runs.push_back(run);
  b.paragraphs.push_back(p);
  return b;
}

// A 100 x 40 pt rectangle at (10, 20) holding text.
model::Shape boxed(const std::string& text = "x") {
  // Fill, outline width and style are set so that the split test can tell what stays with the
  // shape and what the new text shape takes over.
  model::Shape s = model::shape_new_default();
  s.id = 9;
  s.name = "box";
  s.frame = model::Xfrm{10, 20, 100, 40, 0, false, false};
  s.fill = model::fill_solid(model::Color::scheme(model::SchemeSlot::kAccent1));
  s.outline = model::LineProps{};
  s.outline->width = 2;
  s.style = model::ShapeStyle{};
  s.text = body(text);
  return s;
}

struct Insets {
  double l, t, r, b;
};
void expect_insets(const model::Shape& s, Insets want, const char* what) {
  ASSERT_TRUE(s.text) << what;
  const model::BodyProps& p = s.text->body_props;
  // All four insets must be written, even where a margin is 0. A failed ASSERT leaves only this
  // helper, not the test that called it.
  ASSERT_TRUE(p.left_inset && p.top_inset && p.right_inset && p.bottom_inset) << what;
  EXPECT_NEAR(*p.left_inset, want.l, 1e-9) << what;
  EXPECT_NEAR(*p.top_inset, want.t, 1e-9) << what;
  EXPECT_NEAR(*p.right_inset, want.r, 1e-9) << what;
  EXPECT_NEAR(*p.bottom_inset, want.b, 1e-9) << what;
}

TEST(SmartArtTextFrames, FoldedIntoInsets) {
  struct Case {
    const char* what;
    model::Xfrm frame;  // of the shape
    model::Xfrm text;
    Insets want;
  };
  // Each inset is the default, 7.2 pt at the sides and 3.6 pt at top and bottom, plus the margin
  // between shape and text frame: 10 + 7.2 = 17.2. With x at 9.995 the left margin is -0.005 and
  // counts as 0, while the right one is 110 - 109.995 = 0.005 and gives 7.205.
  const Case cases[] = {
      {"the shape's own frame", {10, 20, 100, 40, 0}, {10, 20, 100, 40, 0}, {7.2, 3.6, 7.2, 3.6}},
      {"10 pt inside each side", {10, 20, 100, 40, 0}, {20, 30, 80, 20, 0}, {17.2, 13.6, 17.2, 13.6}},
      {"359.995 degrees counts as unrotated", {10, 20, 100, 40, 0}, {10, 20, 100, 40, 359.995}, {7.2, 3.6, 7.2, 3.6}},
      {"margins just over -0.01 count as 0", {10, 20, 100, 40, 0}, {9.995, 20, 100, 40, 0}, {7.2, 3.6, 7.205, 3.6}},
      // The text frame's centre is mapped back through the rotated shape's transform.
      {"a rotated shape, its own frame", {10, 20, 100, 40, 30}, {10, 20, 100, 40, 0}, {7.2, 3.6, 7.2, 3.6}},
      {"a rotated shape, off-centre frame", {0, 0, 100, 40, 90}, {40, 0, 20, 10, 0}, {32.2, 18.6, 62.2, 18.6}},
  };
  for (const Case& c : cases) {
    ReadContext ctx;
    ShapeTreeState state;
    model::Shape s = boxed();
    s.frame = c.frame;
    EXPECT_FALSE(smartart_split_text_frame(ctx, state, s, c.text)) << c.what;
    // In the 90-degree case the text frame's centre (50, 5) lies 15 above the shape's centre (50,
    // 20), and turning it back gives (35, 20). The 20 x 10 frame then spans 25 to 45 across and 15
    // to 25 down. That leaves margins of 25, 15, 55 and 15, to which the defaults are added.
    expect_insets(s, c.want, c.what);
  }
  // Stated insets are added to.
  ReadContext ctx;
  ShapeTreeState state;
  model::Shape s = boxed();
  // A stated 0 is a value, not a missing inset: the bottom becomes 0 + 10 = 10 and the left 1 + 10
  // = 11, while top and right start from the defaults.
  s.text->body_props.left_inset = 1;
  s.text->body_props.bottom_inset = 0;
  EXPECT_FALSE(smartart_split_text_frame(ctx, state, s, model::Xfrm{20, 30, 80, 20, 0}));
  expect_insets(s, {11, 13.6, 17.2, 10}, "stated insets");
}

TEST(SmartArtTextFrames, SplitIntoTextShape) {
  struct Case {
    const char* what;
    std::function<void(model::Shape&)> edit;
    model::Xfrm text;
    double rotation;  // of the new text shape
  };
  // The last four cases use the shape's own frame, which would otherwise fold, so the flip or the
  // body property alone forces the split. The new shape's rotation is the sum of both frames, 300
  // + 90 = 390, which wraps to 30; a body rotation stays in the text.
  const Case cases[] = {
      {"a text frame 5 pt below the shape", [](model::Shape&) {}, {10, 25, 100, 40, 0}, 0},
      {"a text frame turned 90 degrees", [](model::Shape& s) { s.frame->rotation = 300; }, {10, 20, 100, 40, 90}, 30},
      {"a flipped shape", [](model::Shape& s) { s.frame->flip_h = true; }, {10, 20, 100, 40, 0}, 0},
      {"vertical text", [](model::Shape& s) { s.text->body_props.vert = model::TextVert::kVertical; },
       {10, 20, 100, 40, 0}, 0},
      {"upright text", [](model::Shape& s) { s.text->body_props.upright = true; }, {10, 20, 100, 40, 0}, 0},
      {"a rotated body", [](model::Shape& s) { s.text->body_props.rotation = 45; }, {10, 20, 100, 40, 0}, 0},
  };
  for (const Case& c : cases) {
    ReadContext ctx;
    ctx.next_id = 70;
    ShapeTreeState state;
    model::Shape s = boxed();
    c.edit(s);
    const model::Shape before = s;
    const auto split = smartart_split_text_frame(ctx, state, s, c.text);
    ASSERT_TRUE(split) << c.what;
    // The id counter is advanced before use, so 70 yields 71.
    EXPECT_EQ(split->id, 71u) << c.what;
    EXPECT_TRUE(state.used_ids.contains(71u)) << c.what;
    EXPECT_EQ(state.shape_count, 1u) << c.what;
    EXPECT_EQ(split->name, "box") << c.what;
    EXPECT_EQ(split->text, before.text) << c.what;
    EXPECT_EQ(split->style, before.style) << c.what;
    // The copied style could bring its own fill and outline, so both are set to none explicitly.
    EXPECT_EQ(split->fill, model::Fill(model::NoFill{})) << c.what;
    ASSERT_TRUE(split->outline) << c.what;
    EXPECT_EQ(split->outline->fill, model::Fill(model::NoFill{})) << c.what;
    EXPECT_FALSE(split->outline->width) << c.what;
    EXPECT_EQ(split->frame, (model::Xfrm{c.text.x, c.text.y, c.text.cx, c.text.cy, c.rotation, false, false})) << c.what;
    EXPECT_TRUE(std::holds_alternative<model::PlainShape>(split->kind)) << c.what;
    EXPECT_FALSE(s.text) << c.what;  // the shape keeps everything but its text
    EXPECT_EQ(s.fill, before.fill) << c.what;
    EXPECT_EQ(s.outline, before.outline) << c.what;
  }
}

TEST(SmartArtTextFrames, LeftAlone) {
  struct Case {
    const char* what;
    std::function<void(model::Shape&)> edit;
    model::Xfrm text;
  };
  // A text frame at y 25 splits an unedited box in the test above, so here it is the missing text,
  // the tiny width or the missing frame that prevents it.
  const Case cases[] = {
      {"no text", [](model::Shape& s) { s.text.reset(); }, {10, 25, 100, 40, 0}},
      {"empty text", [](model::Shape& s) { s.text = body(""); }, {10, 25, 100, 40, 0}},
      {"a text frame 0.01 pt wide", [](model::Shape&) {}, {10, 25, 0.01, 40, 0}},
      {"no frame", [](model::Shape& s) { s.frame.reset(); }, {10, 25, 100, 40, 0}},
  };
  for (const Case& c : cases) {
    ReadContext ctx;
    ShapeTreeState state;
    model::Shape s = boxed();
    c.edit(s);
    const model::Shape before = s;
    EXPECT_FALSE(smartart_split_text_frame(ctx, state, s, c.text)) << c.what;
    EXPECT_EQ(s, before) << c.what;
  }
  // A part already holding 20,000 shapes makes no text shape; the text stays.
  ReadContext ctx;
  ShapeTreeState full;
  full.shape_count = kMaxTreeShapes;
  model::Shape s = boxed();
  EXPECT_FALSE(smartart_split_text_frame(ctx, full, s, model::Xfrm{10, 25, 100, 40, 0}));
  EXPECT_TRUE(s.text);
  EXPECT_EQ(ctx.next_id, 1u);
}

TEST(SmartArtTextFrames, TreeWalkAndTextRects) {
  // Shapes pair with the tree's shape elements in order; groups are walked; a text shape
  // follows the shape it came from.
  auto tree = pptx_xml_parse(std::string("<p:spTree") + fixture::kNs +
                             "><p:nvGrpSpPr/><p:sp/><p:grpSp><p:sp><p:txXfrm><a:off x=\"127000\" y=\"127000\"/>"
                             "<a:ext cx=\"1270000\" cy=\"1270000\"/></p:txXfrm></p:sp></p:grpSp>"
                             "<p:sp><p:txXfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1270000\" cy=\"508000\"/></p:txXfrm>"
                             "</p:sp></p:spTree>");
  ASSERT_TRUE(tree);
  model::Shape group = model::shape_new_default();
  group.kind = model::GroupShape{{boxed("in group")}, model::Xfrm{}};
  model::Shape last = boxed("last");
  last.frame = model::Xfrm{0, 0, 100, 40, 0};
  // The tree has three shape elements, since nvGrpSpPr does not count as one, so "unpaired" has no
  // partner.
  const std::vector<model::Shape> shapes{boxed("first"), group, last, boxed("unpaired")};
  ReadContext ctx;
  ShapeTreeState state;
  const auto out = smartart_apply_text_frames(ctx, state, *tree, shapes, 0);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], shapes[0]);  // no txXfrm
  const auto* g = model::shape_group(out[1]);
  ASSERT_TRUE(g);
  // The text frame is 100 x 100 pt at (10, 10) and sticks out above and below the box, so it
  // splits. The new shape joins the group's children, and the top level keeps its four shapes.
  ASSERT_EQ(g->children.size(), 2u);  // the group's shape and its split-off text
  EXPECT_EQ(model::text_join_lines(*g->children[1].text), "in group");
  expect_insets(out[2], {7.2, 3.6, 7.2, 3.6}, "last");
  EXPECT_EQ(out[3], shapes[3]);
  // Deeper than the nesting limit: unchanged.
  EXPECT_EQ(smartart_apply_text_frames(ctx, state, *tree, shapes, kMaxGroupDepth + 1), shapes);

  EXPECT_EQ(geometry_text_rect(model::CustomGeometry{}, 50, 20), (geom::TextRect{0, 0, 50, 20}));
  EXPECT_EQ(geometry_text_rect(model::PresetGeometry{"noSuchShape", {}}, 50, 20), (geom::TextRect{0, 0, 50, 20}));
  // An ellipse's text rectangle is the inscribed one: the left edge is 50 - 50 x cos 45 degrees,
  // about 14.6, and the right about 85.4.
  const geom::TextRect ellipse = geometry_text_rect(model::PresetGeometry{"ellipse", {}}, 100, 100);
  EXPECT_GT(ellipse.left, 10);
  EXPECT_LT(ellipse.right, 90);
}

}  // namespace smartart_text_frames_test
}  // namespace quarvelin::pptx
