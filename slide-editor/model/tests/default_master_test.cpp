/*
 * Checks the built-in master with its eleven layouts, the presentation made from it, and slides
 * created from a layout. Much of it concerns ids: one counter runs through the master's shapes,
 * the layouts and the master itself, and a presentation continues from its own last_id for slides
 * and their shapes. Fixed ids such as 12 for the title layout follow from that order, so adding or
 * moving a placeholder in the builder shifts the numbers here. The remaining tests cover frames,
 * text styles and what a new slide inherits.
 */
#include "slide-editor/model/default_master.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "slide-editor/model/ids.h"
#include "slide-editor/model/inheritance.h"
#include "slide-editor/model/vocabulary.h"

namespace quarvelin::model {
namespace {

std::vector<std::string> names(const std::vector<Shape>& shapes) {
  std::vector<std::string> out;
  for (const Shape& s : shapes) out.push_back(s.name);
  return out;
}

// Collects ids in the order in which the builder draws them: master shapes first, then for each
// layout its shapes before the layout itself, and the master last. The callers compare position
// with value, so this order must match the builder's.
std::vector<std::uint32_t> all_ids(const SlideMaster& master) {
  std::vector<std::uint32_t> ids;
  for (const Shape& s : master.shapes) ids.push_back(s.id);
  for (const SlideLayout& layout : master.layouts) {
    for (const Shape& s : layout.shapes) ids.push_back(s.id);
    ids.push_back(layout.id);
  }
  ids.push_back(master.id);
  return ids;
}

TEST(DefaultMaster, IdsFollowTheCounter) {
  struct Case {
    std::uint32_t counter;
    std::uint32_t next;
  };
  // The counter is the last id taken, so 1 yields ids from 2 on. The build uses 75 ids, 2 to 76,
  // and next_id is one past them: 77, or 1076 when starting from 1000.
  const Case cases[] = {{1, 77}, {1000, 1076}, {0, 77}};
  for (const auto& c : cases) {
    const MasterBuild built = master_default_build(960, 540, theme_default(), c.counter);
    const std::uint32_t shift = c.counter == 0 ? 0 : c.counter - 1;  // 0 yields 2 like 1 does
    EXPECT_EQ(built.next_id, c.next);
    std::vector<std::uint32_t> master_shape_ids;
    for (const Shape& s : built.master.shapes) master_shape_ids.push_back(s.id - shift);
    EXPECT_EQ(master_shape_ids, (std::vector<std::uint32_t>{2, 3, 4, 5, 6}));
    std::vector<std::uint32_t> layout_ids;
    for (const SlideLayout& l : built.master.layouts) layout_ids.push_back(l.id - shift);
    // A layout's id follows those of its shapes. The first layout has two placeholders and three
    // footers, ids 7 to 11, so it gets 12; the next uses 13 to 17 and gets 18.
    EXPECT_EQ(layout_ids, (std::vector<std::uint32_t>{12, 18, 24, 31, 40, 45, 49, 56, 63, 69, 75}));
    EXPECT_EQ(built.master.id - shift, 76u);
    const std::vector<std::uint32_t> ids = all_ids(built.master);
    // Five master shapes, 58 layout shapes, 11 layouts and the master make 75. The count is
    // asserted first because the loop below would pass on an empty list.
    ASSERT_EQ(ids.size(), 75u);
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i] - shift, 2 + i);
  }
}

TEST(DefaultMaster, IdsSaturateAtTheTopOfTheRange) {
  const std::uint32_t counter = 4'294'967'250u;
  const MasterBuild built = master_default_build(960, 540, theme_default(), counter);
  const std::vector<std::uint32_t> ids = all_ids(built.master);
  ASSERT_EQ(ids.size(), 75u);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // The sum is formed in 64 bits because it leaves the 32-bit range at i = 45, where 4294967250
    // + 1 + 45 is 2^32. Past the limit the ids repeat kMaxId instead of wrapping to small numbers
    // already in use.
    const std::uint64_t want = std::min<std::uint64_t>(std::uint64_t{counter} + 1 + i, kMaxId);
    EXPECT_EQ(ids[i], want) << i;
  }
  EXPECT_EQ(built.master.id, kMaxId);
  EXPECT_EQ(built.next_id, kMaxId);
}

TEST(DefaultMaster, MasterShapesPromptsAndStyles) {
  const SlideMaster master = master_default_build(960, 540, theme_default(), 1).master;
  EXPECT_EQ(master.name, "Slide editor");
  EXPECT_EQ(master.theme, theme_default());
  // Style index 1001 selects the first of the theme's background fills, not one of its ordinary
  // shape fills.
  EXPECT_EQ(master.background, (Background{BackgroundRef{1001, Color::scheme(SchemeSlot::kBg1)}}));
  EXPECT_TRUE(master.color_map.entries.empty());
  EXPECT_FALSE(master.preserve);
  EXPECT_EQ(names(master.shapes), (std::vector<std::string>{"Title 1", "Text Placeholder 2", "Date Placeholder",
                                                            "Footer Placeholder", "Slide Number Placeholder"}));
  EXPECT_EQ(text_join_lines(*master.shapes[0].text), "Click to edit Master title style");
  EXPECT_EQ(text_join_lines(*master.shapes[1].text), "Click to edit Master text styles");
  EXPECT_TRUE(master.shapes[2].text->paragraphs.empty());
  EXPECT_TRUE(master.shapes[3].text->paragraphs.empty());
  // The slide number is a field whose stored text is only a placeholder for the number. Its run
  // has no properties of its own, so its look comes from the list style checked below.
  const TextBody& number = *master.shapes[4].text;
  ASSERT_EQ(number.paragraphs.size(), 1u);
  ASSERT_EQ(number.paragraphs[0].runs.size(), 1u);
  EXPECT_EQ(number.paragraphs[0].runs[0].kind, TextRunKind{run::Field{"slidenum"}});
  EXPECT_EQ(number.paragraphs[0].runs[0].text, "\u2039#\u203A");
  EXPECT_EQ(number.paragraphs[0].runs[0].props, RunProps{});

  // Index 4 is the slide number placeholder, the last of the three footer shapes. The pointer is
  // asserted before use because level returns null for a level that is not set.
  const ParagraphProps* footer_level = master.shapes[4].text->list_style.level(0);
  ASSERT_NE(footer_level, nullptr);
  EXPECT_EQ(footer_level->alignment, TextAlign::kRight);
  Color tint = Color::scheme(SchemeSlot::kTx1);
  tint.transforms.push_back({ColorTransformKind::kTint, 75000});
  EXPECT_EQ(footer_level->default_run_props.fill, fill_solid(tint));
  EXPECT_EQ(master.shapes[4].text->body_props.anchor, TextAnchor::kCenter);
  EXPECT_FALSE(master.shapes[4].text->body_props.autofit);

  // Text styles: title has one level; body levels 1 and 2..9 differ in space before.
  ASSERT_EQ(master.title_style.levels.size(), 1u);
  EXPECT_EQ(master.title_style.level(0)->default_run_props.latin, "+mj-lt");
  EXPECT_EQ(master.title_style.level(0)->line_spacing, Spacing::percent(0.9));
  ASSERT_EQ(master.body_style.levels.size(), 9u);
  ASSERT_EQ(master.other_style.levels.size(), 9u);
  const double body_sizes[9] = {28, 24, 20, 18, 18, 18, 18, 18, 18};
  for (std::uint8_t n = 0; n < 9; ++n) {
    const ParagraphProps& body = *master.body_style.level(n);
    // Text hangs behind its bullet: the indent of -18 puts the bullet at 36 * n while the text
    // starts at 18 + 36 * n. For n = 2 that is 72 and 90. The other style has the same 36-point
    // steps but no hanging offset.
    EXPECT_EQ(body.space_before, Spacing::points(n == 0 ? 10 : 5)) << int(n);
    EXPECT_EQ(body.margin_left, 18 + 36 * n);
    EXPECT_EQ(body.indent, -18);
    EXPECT_EQ(body.bullet, Bullet{bullet::Character{"\u2022"}});
    EXPECT_EQ(body.bullet_font, "Arial");
    EXPECT_EQ(body.default_run_props.size, body_sizes[n]);
    EXPECT_FALSE(body.space_after || body.bullet_color || body.default_run_props.bold);
    EXPECT_EQ(master.other_style.level(n)->margin_left, 36 * n);
    EXPECT_EQ(master.other_style.level(n)->default_run_props.size, 18);
  }
  EXPECT_EQ(default_text_style_new(), master.other_style);
}

TEST(DefaultMaster, Layouts) {
  const SlideMaster master = master_default_build(960, 540, theme_default(), 1).master;
  ASSERT_EQ(master.layouts.size(), 11u);
  struct Case {
    const char* name;
    LayoutType kind;
    std::vector<std::string> shapes;  // before the footer placeholders
  };
  // Rows are in layout order, since the loop pairs them with the layouts by index. The number in a
  // shape name is its position on the layout, counted from 1.
  const Case cases[] = {
      {"Title Slide", LayoutType::kTitle, {"Title 1", "Subtitle 2"}},
      {"Title and Content", LayoutType::kObj, {"Title 1", "Content Placeholder 2"}},
      {"Section Header", LayoutType::kSecHead, {"Title 1", "Text Placeholder 2"}},
      {"Two Content", LayoutType::kTwoObj, {"Title 1", "Content Placeholder 2", "Content Placeholder 3"}},
      {"Comparison",
       LayoutType::kTwoTxTwoObj,
       {"Title 1", "Text Placeholder 2", "Content Placeholder 3", "Text Placeholder 4", "Content Placeholder 5"}},
      {"Title Only", LayoutType::kTitleOnly, {"Title 1"}},
      {"Blank", LayoutType::kBlank, {}},
      {"Content with Caption", LayoutType::kObjTx, {"Title 1", "Content Placeholder 2", "Text Placeholder 3"}},
      {"Picture with Caption", LayoutType::kPicTx, {"Title 1", "Picture Placeholder 2", "Text Placeholder 3"}},
      {"Title and Vertical Text", LayoutType::kVertTx, {"Title 1", "Vertical Text Placeholder 2"}},
      {"Vertical Title and Text", LayoutType::kVertTitleAndTx, {"Vertical Title 1", "Vertical Text Placeholder 2"}},
  };
  for (std::size_t i = 0; i < 11; ++i) {
    const SlideLayout& layout = master.layouts[i];
    const Case& c = cases[i];
    EXPECT_EQ(layout.name, c.name);
    EXPECT_EQ(layout.kind, c.kind) << c.name;
    EXPECT_TRUE(layout.show_master_shapes && layout.preserve);
    // A layout leaves its background and colour map unset so that those of the master apply.
    EXPECT_FALSE(background_is_set(layout.background) || layout.color_map_override || layout.extension_xml);
    std::vector<std::string> want = c.shapes;
    for (const char* footer : {"Date Placeholder", "Footer Placeholder", "Slide Number Placeholder"}) {
      want.push_back(footer);
    }
    EXPECT_EQ(names(layout.shapes), want) << c.name;
    for (const Shape& shape : layout.shapes) {
      // The slide number keeps its field; the other layout placeholders hold no paragraphs, unlike
      // the master's title and body with their prompts.
      if (shape.placeholder->kind != PlaceholderType::kSldNum) {
        EXPECT_TRUE(shape.text->paragraphs.empty());
      }
      // Layouts have footer shapes of their own, which must not reuse the id of the master's date
      // placeholder.
      EXPECT_NE(shape.id, master.shapes[2].id);
    }
  }

  const auto& content = master.layouts[1].shapes[1];  // built as body, then obj
  EXPECT_EQ(content.placeholder->kind, PlaceholderType::kObj);
  EXPECT_EQ(content.text->body_props.anchor, TextAnchor::kTop);
  EXPECT_EQ(content.text->body_props.autofit, Autofit::normal(1.0, 0.0));
  // The kind stays body for these two, so the change to obj concerns content placeholders and not
  // each text placeholder.
  EXPECT_EQ(master.layouts[2].shapes[1].placeholder->kind, PlaceholderType::kBody);
  EXPECT_EQ(master.layouts[7].shapes[2].placeholder->kind, PlaceholderType::kBody);
  const auto& heading = master.layouts[4].shapes[1];
  EXPECT_EQ(heading.frame, (Xfrm{60, 133, 412, 62}));
  EXPECT_EQ(heading.text->body_props.anchor, TextAnchor::kBottom);
  EXPECT_FALSE(heading.text->body_props.autofit);
  EXPECT_EQ(heading.text->list_style.level(0)->default_run_props.bold, true);
  const auto& vertical_title = master.layouts[10].shapes[0];
  EXPECT_EQ(vertical_title.text->body_props.vert, TextVert::kEastAsianVertical);
  EXPECT_FALSE(vertical_title.text->body_props.anchor || vertical_title.text->body_props.autofit);
  EXPECT_TRUE(vertical_title.placeholder->vertical);
  Color tint = Color::scheme(SchemeSlot::kTx1);
  // The section header's text is tinted with 82000, while the master's footers use 75000.
  tint.transforms.push_back({ColorTransformKind::kTint, 82000});
  EXPECT_EQ(master.layouts[2].shapes[1].text->list_style.level(0)->default_run_props.fill, fill_solid(tint));
}

TEST(DefaultMaster, FramesScaleWithTheSlide) {
  struct Case {
    double w, h;
    Xfrm want;
  };
  // Frames are laid out for 960 by 540, and each axis scales by itself. A width of 720 gives 60 *
  // 0.75 = 45 and 840 * 0.75 = 630 and leaves y and height alone; 1280 by 720 multiplies both axes
  // by 4/3.
  const Case cases[] = {
      {960, 540, {60, 29, 840, 104}},
      {720, 540, {45, 29, 630, 104}},
      {1280, 720, {80, 29 * (720.0 / 540.0), 1120, 104 * (720.0 / 540.0)}},
  };
  for (const auto& c : cases) {
    const SlideMaster master = master_default_build(c.w, c.h, theme_default(), 1).master;
    EXPECT_EQ(master.shapes[0].frame, c.want) << c.w;
  }
  const SlideMaster big = master_default_build(1280, 720, theme_default(), 1).master;
  EXPECT_NEAR(big.shapes[0].frame->y, 38.6666666, 1e-6);
  EXPECT_NEAR(big.shapes[0].frame->cy, 138.6666666, 1e-6);
}

TEST(DefaultPresentation, DeckWithFirstSlide) {
  const Presentation p = presentation_default(960, 540, theme_default(), true);
  ASSERT_EQ(p.masters.size(), 1u);
  // Slide ids start above 256: the slide takes 257 and its two shapes 258 and 259.
  EXPECT_EQ(p.last_id, 259u);
  EXPECT_EQ(p.notes_width, 540);
  EXPECT_EQ(p.notes_height, 720);
  EXPECT_EQ(p.first_slide_number, 1u);
  EXPECT_EQ(p.show_settings, show_settings_default());
  EXPECT_EQ(p.default_text_style, default_text_style_new());
  EXPECT_FALSE(p.notes_master || p.handout_master || p.extension_xml);
  ASSERT_EQ(p.slides.size(), 1u);
  const Slide& slide = *p.slides[0];
  EXPECT_EQ(slide.id, 257u);
  EXPECT_EQ(slide.layout_id, 12u);
  EXPECT_EQ(slide.number, 0u);
  EXPECT_TRUE(slide.show_master_shapes);
  EXPECT_TRUE(text_body_is_empty(slide.notes));
  ASSERT_EQ(slide.shapes.size(), 2u);
  EXPECT_EQ(slide.shapes[0].name, "Title 1");
  EXPECT_EQ(slide.shapes[0].id, 258u);
  EXPECT_EQ(slide.shapes[0].placeholder->kind, PlaceholderType::kCtrTitle);
  EXPECT_EQ(slide.shapes[1].name, "Subtitle 2");
  EXPECT_EQ(slide.shapes[1].id, 259u);
  EXPECT_EQ(slide.shapes[1].placeholder->idx, 1u);
  for (const Shape& shape : slide.shapes) {
    // New slide shapes have neither a frame nor text, so position and formatting come from the
    // layout and master until the user sets them.
    EXPECT_FALSE(shape.frame);
    ASSERT_TRUE(shape.text);
    EXPECT_EQ(*shape.text, TextBody{});
  }

  // The title inherits from the layout and the master.
  const ColorContext context = *color_context_for_slide(p, slide);
  const Shape& title = slide.shapes[0];
  const ParagraphProps chain = text_style_chain(context, title, 0);
  EXPECT_EQ(chain.alignment, TextAlign::kCenter);
  EXPECT_EQ(chain.default_run_props.size, 60);
  EXPECT_EQ(chain.default_run_props.latin, "+mj-lt");
  EXPECT_EQ(text_resolve_latin_font(context, chain.default_run_props), p.masters[0]->theme.font_scheme.major.latin);
  EXPECT_EQ(text_run_color(context, chain.default_run_props), rgba(0, 0, 0));
  // This is the title layout's frame; the master's title sits at 60, 29 with a size of 840 by 104,
  // so the nearer ancestor wins.
  EXPECT_EQ(shape_effective_xfrm(context, title), (Xfrm{120, 88, 720, 188}));

  Presentation without = presentation_default(960, 540, theme_default(), false);
  EXPECT_TRUE(without.slides.empty());
  EXPECT_EQ(without.last_id, 256u);
  EXPECT_EQ(presentation_max_shape_id(without), 256u);
}

TEST(DefaultPresentation, SlideFromLayoutIds) {
  struct Case {
    std::uint32_t last_id;
    std::uint32_t layout;
    std::optional<std::uint32_t> slide_id;
    std::uint32_t last_after;
    std::size_t shapes;
  };
  // One id goes to the slide and one to each shape, so from 300 the slide is 301 and the shapes
  // end at 303. A last_id of 0 counts as 1. From kMaxId - 3 the three ids just fit. If they run
  // out the result is empty, yet last_id keeps the ids already drawn: from kMaxId - 1 it ends at
  // kMaxId.
  const Case cases[] = {
      {300, 12, 301, 303, 2},
      {0, 12, 2, 4, 2},
      {kMaxId, 12, std::nullopt, kMaxId, 0},
      {kMaxId - 1, 12, std::nullopt, kMaxId, 0},  // the slide's id is drawn, its shapes cannot be
      {kMaxId - 3, 12, kMaxId - 2, kMaxId, 2},
      {300, 9999, 301, 301, 0},  // no such layout: a slide without shapes
      {300, 49, 301, 301, 0},    // "Blank": only footer placeholders, which are skipped
  };
  for (const auto& c : cases) {
    // Each case needs a new presentation because creating a slide advances last_id.
    Presentation p = presentation_default(960, 540, theme_default(), false);
    p.last_id = c.last_id;
    const std::optional<Slide> slide = slide_new_from_layout(p, c.layout);
    // Checked ahead of the result, since last_id matters for a failed call too.
    EXPECT_EQ(p.last_id, c.last_after) << c.last_id;
    ASSERT_EQ(slide.has_value(), c.slide_id.has_value()) << c.last_id;
    if (!slide) continue;
    EXPECT_EQ(slide->id, *c.slide_id);
    // The requested id is stored even when no layout has it, as with 9999.
    EXPECT_EQ(slide->layout_id, c.layout);
    EXPECT_EQ(slide->shapes.size(), c.shapes);
  }

  Presentation p = presentation_default(960, 540, theme_default(), false);
  const std::optional<Slide> vertical = slide_new_from_layout(p, 69);  // "Title and Vertical Text"
  ASSERT_TRUE(vertical);
  ASSERT_EQ(names(vertical->shapes), (std::vector<std::string>{"Title 1", "Vertical Text Placeholder 2"}));
  // The vertical flag is copied along with the placeholder, while frame and text are left to
  // inheritance.
  EXPECT_TRUE(vertical->shapes[1].placeholder->vertical);
  EXPECT_FALSE(vertical->shapes[1].frame);
  EXPECT_TRUE(text_body_is_empty(*vertical->shapes[1].text));
}

}  // namespace
}  // namespace quarvelin::model
