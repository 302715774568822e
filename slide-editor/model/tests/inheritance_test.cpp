/*
 * Checks how a shape's properties are found when it leaves them unset. A small deck gives the
 * master, its layouts and the presentation defaults different values, so a resolved value reveals
 * its source. Tests build a colour context for a slide, layout or master, then ask the resolvers
 * for placeholders, text, fills, lines, effects, frames or backgrounds. The nearest setting wins,
 * and built-in defaults close the gaps for most text properties. Contexts are made from the deck,
 * so a test that alters it builds a new one afterwards.
 */
#include "slide-editor/model/inheritance.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "slide-editor/model/theme.h"

namespace quarvelin::model {
namespace inheritance_test {

// Text is always present, though empty, so callers can write to its list style and body properties
// without a check. Without a frame argument the shape has to inherit its position.
Shape placeholder(std::string name, PlaceholderType kind, std::uint32_t idx, std::optional<Xfrm> frame = {}) {
  Shape shape;
  shape.name = std::move(name);
  shape.placeholder = Placeholder{kind, idx, std::nullopt, false, false};
  shape.frame = frame;
  shape.text = TextBody{};
  return shape;
}

// Takes a plain function pointer, so the lambdas passed to it must not capture anything.
ParagraphProps level_with(void (*set)(ParagraphProps&)) {
  ParagraphProps props;
  set(props);
  return props;
}

// A master with title, body and date placeholders; a layout with title, obj
// (idx 1) and body (idx 2) placeholders; a second layout without a title.
struct Fixture {
  // The presentation shares ownership of the master, while the raw pointer beside it only
  // observes. Whoever replaces masters[0] must reset that pointer before using it again.
  Presentation presentation;
  const SlideMaster* master = nullptr;

  Fixture() {
    auto m = std::make_shared<SlideMaster>();
    m->theme = theme_default();
    m->id = 100;
    m->shapes.push_back(placeholder("master title", PlaceholderType::kTitle, 0, Xfrm{1, 1, 10, 10}));
    // Size 32 and 6 points after are set on the master's placeholder itself; the master's body
    // style below has 28. The two values tell these levels apart.
    Shape body = placeholder("master body", PlaceholderType::kBody, 1, Xfrm{2, 2, 20, 20});
    list_style_set_level(body.text->list_style, 0, level_with([](ParagraphProps& p) {
                           p.default_run_props.size = 32;
                           p.space_after = Spacing::points(6);
                         }));
    body.text->body_props.left_inset = 1;
    body.text->body_props.anchor = TextAnchor::kBottom;
    m->shapes.push_back(body);
    m->shapes.push_back(placeholder("master date", PlaceholderType::kDt, 10));
    list_style_set_level(m->title_style, 0, level_with([](ParagraphProps& p) {
                           p.default_run_props.size = 44;
                           p.default_run_props.latin = "+mj-lt";
                         }));
    list_style_set_level(m->body_style, 0, level_with([](ParagraphProps& p) {
                           p.default_run_props.size = 28;
                           p.indent = -18;
                         }));
    list_style_set_level(m->other_style, 0, level_with([](ParagraphProps& p) { p.default_run_props.size = 11; }));

    SlideLayout layout;
    layout.id = 10;
    layout.shapes.push_back(placeholder("layout title", PlaceholderType::kTitle, 0, Xfrm{3, 3, 30, 30}));
    // This placeholder has no frame, so a slide shape that matches it must look further, to the
    // master's body at 2, 2.
    Shape obj = placeholder("layout obj", PlaceholderType::kObj, 1);
    list_style_set_level(obj.text->list_style, 0, level_with([](ParagraphProps& p) {
                           p.default_run_props.bold = true;
                           p.space_after = Spacing::points(2);
                         }));
    obj.text->body_props.top_inset = 9;
    layout.shapes.push_back(obj);
    layout.shapes.push_back(placeholder("layout body", PlaceholderType::kBody, 2));
    m->layouts.push_back(layout);

    SlideLayout no_title;
    no_title.id = 11;
    no_title.shapes.push_back(placeholder("other obj", PlaceholderType::kObj, 1));
    m->layouts.push_back(no_title);

    // Taken while m still owns the object; the presentation's share keeps it alive once the
    // constructor ends.
    master = m.get();
    presentation.masters.push_back(m);
    list_style_set_level(presentation.default_text_style, 0, level_with([](ParagraphProps& p) {
                           p.default_run_props.size = 14;
                           p.margin_left = 5;
                         }));
  }

  // Only the layout id is set on the slide. An id that no layout has, such as 99, still gives a
  // context, because the lookup falls back to the first layout; that makes the dereference
  // possible in these tests.
  ColorContext slide_context(std::uint32_t layout_id = 10) const {
    Slide slide;
    slide.layout_id = layout_id;
    return *color_context_for_slide(presentation, slide);
  }
  const Shape& layout_shape(std::size_t layout, std::size_t i) const { return master->layouts[layout].shapes[i]; }
};

TEST(Inheritance, PlaceholderLookup) {
  const Fixture f;
  struct Case {
    const char* what;
    PlaceholderType kind;
    std::uint32_t idx;
    std::uint32_t layout_id;
    const char* layout;  // nullptr: none
    const char* master;
  };
  // An equal idx can join different kinds: body 1 finds the layout's obj 1. The idx alone is not
  // enough, though, since picture 0 does not take the title that also has idx 0. With idx 7 the
  // kind decides and leads to the layout's body of idx 2. The master is searched even when the
  // layout has no match, as the date shows.
  const Case cases[] = {
      {"body idx 1 takes the obj of idx 1", PlaceholderType::kBody, 1, 10, "layout obj", "master body"},
      {"title idx 0", PlaceholderType::kTitle, 0, 10, "layout title", "master title"},
      {"ctrTitle takes the title kind", PlaceholderType::kCtrTitle, 0, 10, "layout title", "master title"},
      {"ctrTitle without a layout title", PlaceholderType::kCtrTitle, 0, 11, nullptr, "master title"},
      {"unknown idx, type found elsewhere", PlaceholderType::kBody, 7, 10, "layout body", "master body"},
      {"pic idx 0 falls back to the category", PlaceholderType::kPic, 0, 10, "layout obj", "master body"},
      {"date not on the layout", PlaceholderType::kDt, 10, 10, nullptr, "master date"},
      {"footer nowhere", PlaceholderType::kFtr, 11, 10, nullptr, nullptr},
      {"no layout matches: first layout", PlaceholderType::kTitle, 0, 99, "layout title", "master title"},
  };
  for (const auto& c : cases) {
    const ColorContext context = f.slide_context(c.layout_id);
    const InheritedPlaceholders found = placeholder_find_inherited(context, placeholder("s", c.kind, c.idx));
    if (c.layout == nullptr) {
      EXPECT_EQ(found.layout, nullptr) << c.what;
    } else {
      // Asserted and not merely expected, because the next line dereferences the pointer.
      ASSERT_NE(found.layout, nullptr) << c.what;
      EXPECT_EQ(found.layout->name, c.layout) << c.what;
    }
    if (c.master == nullptr) {
      EXPECT_EQ(found.master, nullptr) << c.what;
    } else {
      ASSERT_NE(found.master, nullptr) << c.what;
      EXPECT_EQ(found.master->name, c.master) << c.what;
    }
  }

  // Layout context: only a master ancestor; master context: none.
  const Shape& layout_obj = f.layout_shape(0, 1);
  // A layout shape must not find itself as its own ancestor, so the search starts one level up. On
  // the master there is no level left and both results are null.
  const ColorContext layout_context = color_context_for_layout(f.presentation, *f.master, f.master->layouts[0]);
  const InheritedPlaceholders on_layout = placeholder_find_inherited(layout_context, layout_obj);
  EXPECT_EQ(on_layout.layout, nullptr);
  ASSERT_NE(on_layout.master, nullptr);
  EXPECT_EQ(on_layout.master->name, "master body");
  const ColorContext master_context = color_context_for_master(f.presentation, *f.master);
  const InheritedPlaceholders on_master = placeholder_find_inherited(master_context, f.master->shapes[1]);
  EXPECT_EQ(on_master.layout, nullptr);
  EXPECT_EQ(on_master.master, nullptr);
  // A shape that is not a placeholder has no ancestors.
  const InheritedPlaceholders plain = placeholder_find_inherited(f.slide_context(), Shape{});
  EXPECT_EQ(plain.layout, nullptr);
  EXPECT_EQ(plain.master, nullptr);
}

TEST(Inheritance, TextStyleChain) {
  Fixture f;
  const ColorContext context = f.slide_context();

  // A body placeholder: own, layout, master placeholder, master body style, defaults.
  Shape body = placeholder("s", PlaceholderType::kBody, 1);
  // Alignment is the only property the shape sets itself; the checks below then walk outward one
  // level at a time.
  list_style_set_level(body.text->list_style, 0, level_with([](ParagraphProps& p) { p.alignment = TextAlign::kRight; }));
  const ParagraphProps chain = text_style_chain(context, body, 0);
  EXPECT_EQ(chain.alignment, TextAlign::kRight);
  EXPECT_EQ(chain.default_run_props.bold, true);    // layout obj
  EXPECT_EQ(chain.space_after, Spacing::points(2));  // layout wins over master placeholder
  // Three farther sources also set a size: the layout sets none, the master placeholder has 32,
  // the body style 28 and the presentation 14. The first one met on the way out supplies the
  // value.
  EXPECT_EQ(chain.default_run_props.size, 32);      // master placeholder wins over body style
  EXPECT_EQ(chain.indent, -18);                      // master body style
  EXPECT_EQ(chain.margin_left, 5);                   // presentation default text style
  EXPECT_EQ(chain.default_run_props.italic, false);  // built-in
  EXPECT_EQ(chain.default_run_props.latin, "+mn-lt");

  // A shape that is not a placeholder: own list style, font reference, default
  // text style; never the master's text styles.
  Shape plain;
  plain.text = TextBody{};
  plain.style = ShapeStyle{};
  // The font reference supplies two things: major becomes the theme font token +mj-lt, and its
  // colour becomes the text fill.
  plain.style->font_ref = FontRef{"major", Color::scheme(SchemeSlot::kAccent2)};
  const ParagraphProps plain_chain = text_style_chain(context, plain, 0);
  EXPECT_EQ(plain_chain.default_run_props.size, 14);
  EXPECT_EQ(plain_chain.default_run_props.latin, "+mj-lt");
  EXPECT_EQ(plain_chain.default_run_props.fill, fill_solid(Color::scheme(SchemeSlot::kAccent2)));
  // Passes whether the indent is unset or has another value; it only rules out the -18 of the
  // master's body style.
  EXPECT_FALSE(plain_chain.indent.has_value() && *plain_chain.indent == -18);

  // Date placeholder: other style.
  EXPECT_EQ(text_style_chain(context, placeholder("d", PlaceholderType::kDt, 10), 0).default_run_props.size, 11);

  // A chain that sets nothing ends in the built-in defaults.
  f.presentation.default_text_style = ListStyle{};
  const ColorContext bare = f.slide_context();
  const ParagraphProps empty_chain = text_style_chain(bare, Shape{}, 3);
  EXPECT_EQ(empty_chain.default_run_props.size, 18);
  EXPECT_EQ(empty_chain.default_run_props.bold, false);
  EXPECT_EQ(empty_chain.default_run_props.italic, false);
  EXPECT_EQ(empty_chain.default_run_props.latin, "+mn-lt");
  EXPECT_EQ(empty_chain.alignment, TextAlign::kLeft);
  EXPECT_EQ(empty_chain.margin_left, 0);
  EXPECT_EQ(empty_chain.indent, 0);
  // These three have no built-in value and stay unset, so callers have to handle their absence.
  EXPECT_FALSE(empty_chain.space_after || empty_chain.bullet || empty_chain.default_run_props.fill);
}

TEST(Inheritance, ParagraphRunAndHyperlinkProps) {
  const Fixture f;
  const ColorContext context = f.slide_context();
  const Shape body = placeholder("s", PlaceholderType::kBody, 1);
  Hyperlink link;
  link.target = link::Url{"https://example.com"};

  Paragraph paragraph;
  // The paragraph overrides the chain field by field: 40 replaces the default margin of 5, while
  // the indent of -18 still comes from the master's body style.
  paragraph.props.margin_left = 40;
  paragraph.props.default_run_props.italic = true;
  const ParagraphProps resolved = text_resolve_paragraph_props(context, body, paragraph);
  EXPECT_EQ(resolved.margin_left, 40);
  EXPECT_EQ(resolved.indent, -18);
  // Run defaults are cleared from the paragraph result, even the italic set above. Run formatting
  // has to be asked for through text_resolve_run_props.
  EXPECT_EQ(resolved.default_run_props, RunProps{});

  struct Case {
    const char* what;
    bool run_link, run_fill, run_underline, paragraph_link, paragraph_fill;
    bool want_hlink_fill, want_sng;
  };
  // A link brings its own fill and a single underline, which rank just behind explicit settings of
  // the level that holds the link. A run's link therefore beats a paragraph fill, while a fill
  // beside the link on the same level wins. The two are decided separately: with a double
  // underline the link's colour still applies.
  const Case cases[] = {
      {"no link", false, false, false, false, false, false, false},
      {"own link", true, false, false, false, false, true, true},
      {"own link and fill", true, true, false, false, false, false, true},
      {"own link, underline", true, false, true, false, false, true, false},
      {"own link over a paragraph fill", true, false, false, false, true, true, true},
      {"paragraph link", false, false, false, true, false, true, true},
      {"paragraph link and fill", false, false, false, true, true, false, true},
  };
  for (const auto& c : cases) {
    Paragraph p;
    TextRun run;
    if (c.run_link) run.props.click_link = link;
    if (c.run_fill) run.props.fill = fill_solid(Color::srgb(rgba(1, 2, 3)));
    if (c.run_underline) run.props.underline = "dbl";
    if (c.paragraph_link) p.props.default_run_props.click_link = link;
    if (c.paragraph_fill) p.props.default_run_props.fill = fill_solid(Color::srgb(rgba(4, 5, 6)));
    const RunProps r = text_resolve_run_props(context, body, p, run);
    EXPECT_EQ(r.fill == fill_solid(Color::scheme(SchemeSlot::kHlink)), c.want_hlink_fill) << c.what;
    EXPECT_EQ(r.underline == "sng", c.want_sng) << c.what;
    // Size and bold come from the master placeholder and the layout, so a link must not cut off
    // the rest of the chain.
    EXPECT_EQ(r.size, 32) << c.what;
    EXPECT_EQ(r.bold, true) << c.what;
  }
}

TEST(Inheritance, RunColourAndLatinFont) {
  const Fixture f;
  ColorContext context = f.slide_context();
  const ColorScheme& scheme = f.master->theme.color_scheme;
  GradientFill gradient;
  gradient.stops.push_back(GradientStop{0, Color::scheme(SchemeSlot::kAccent3)});
  struct Case {
    const char* what;
    std::optional<Fill> fill;
    Rgba want;
  };
  // Only a solid or gradient fill supplies a colour of its own. No fill yields 0, fully
  // transparent, and a gradient is reduced to its stop. A gradient without stops gives black,
  // whereas an absent fill or a pattern gives tx1.
  const Case cases[] = {
      {"absent: tx1", std::nullopt, scheme.at(SchemeSlot::kDk1)},
      {"no fill", Fill{NoFill{}}, 0u},
      {"solid", fill_solid(Color::scheme(SchemeSlot::kAccent1)), scheme.at(SchemeSlot::kAccent1)},
      {"gradient", Fill{gradient}, scheme.at(SchemeSlot::kAccent3)},
      {"stopless gradient", Fill{GradientFill{}}, kOpaqueBlack},
      {"pattern: tx1", Fill{PatternFill{}}, scheme.at(SchemeSlot::kDk1)},
  };
  for (const auto& c : cases) {
    RunProps props;
    props.fill = c.fill;
    EXPECT_EQ(text_run_color(context, props), c.want) << c.what;
  }
  // tx1 goes through the colour map in force.
  context.color_map.entries.push_back({"tx1", "accent6"});
  EXPECT_EQ(text_run_color(context, RunProps{}), scheme.at(SchemeSlot::kAccent6));

  Theme theme = theme_default();
  theme.font_scheme.major.latin = "Major Face";
  theme.font_scheme.minor.latin = "Minor Face";
  // The master is copied so that its theme can be replaced without touching the fixture.
  SlideMaster master = *f.master;
  master.theme = theme;
  const ColorContext fonts = color_context_for_master(f.presentation, master);
  struct FontCase {
    std::optional<std::string> latin;
    std::string want;
  };
  // Font tokens are case-sensitive, so +MJ-LT passes through as if it were a font name. An absent
  // font resolves like the minor latin one.
  const FontCase font_cases[] = {
      {std::nullopt, "Minor Face"},
      {"+mj-lt", "Major Face"},
      {"+mn-ea", "Minor Face"},  // empty theme typeface: the minor latin one
      {"Courier", "Courier"},
      {"+MJ-LT", "+MJ-LT"},
  };
  for (const auto& c : font_cases) {
    RunProps props;
    props.latin = c.latin;
    EXPECT_EQ(text_resolve_latin_font(fonts, props), c.want) << c.latin.value_or("(absent)");
  }
}

TEST(Inheritance, BodyProps) {
  const Fixture f;
  const ColorContext context = f.slide_context();
  Shape body = placeholder("s", PlaceholderType::kBody, 1);
  body.text->body_props.right_inset = 4;
  const BodyProps props = text_resolve_body_props(context, body);
  // The four insets come from four different sources: 4 from the shape, 9 from the layout, 1 from
  // the master and 3.6 built in.
  EXPECT_EQ(props.right_inset, 4);
  EXPECT_EQ(props.top_inset, 9);                    // layout
  EXPECT_EQ(props.left_inset, 1);                   // master
  EXPECT_EQ(props.anchor, TextAnchor::kBottom);     // master
  EXPECT_EQ(props.bottom_inset, 3.6);               // built-in
  EXPECT_EQ(props.column_count, 1u);
  EXPECT_EQ(props.wrap, TextWrap::kSquare);
  EXPECT_EQ(props.vert, TextVert::kHorizontal);
  EXPECT_EQ(props.autofit, Autofit::none());
  EXPECT_FALSE(props.warp_preset);

  struct Case {
    const char* what;
    bool text_box;
    bool table;
    TextAnchor anchor;
    Autofit autofit;
  };
  // With nothing to inherit, the kind of shape chooses the defaults. Ordinary shapes centre their
  // text, while text boxes and tables start at the top, and only a text box grows to fit its text.
  const Case cases[] = {
      {"plain shape", false, false, TextAnchor::kCenter, Autofit::none()},
      {"text box", true, false, TextAnchor::kTop, Autofit::shape()},
      {"table", false, true, TextAnchor::kTop, Autofit::none()},
  };
  for (const auto& c : cases) {
    Shape shape;
    shape.text_box = c.text_box;
    if (c.table) shape.kind = TableShape{};
    const BodyProps p = text_resolve_body_props(context, shape);
    EXPECT_EQ(p.anchor, c.anchor) << c.what;
    EXPECT_EQ(p.autofit, c.autofit) << c.what;
    EXPECT_EQ(p.left_inset, 7.2) << c.what;
  }
}

TEST(Inheritance, EffectiveFillLineAndEffects) {
  const Fixture f;
  const ColorContext context = f.slide_context();
  const FormatScheme& format = f.master->theme.format_scheme;
  const Rgba accent1 = f.master->theme.color_scheme.at(SchemeSlot::kAccent1);
  const Rgba accent2 = f.master->theme.color_scheme.at(SchemeSlot::kAccent2);

  // The arguments run fill, line, effect, but the style's members run line, fill, effect. The
  // initialiser swaps the first two, so keep its order when editing it. The references share
  // accent2, which makes the reported style colour easy to recognise.
  auto styled = [](std::uint32_t fill, std::uint32_t line, std::uint32_t effect) {
    Shape shape;
    shape.style = ShapeStyle{StyleRef{line, Color::scheme(SchemeSlot::kAccent2)},
                             StyleRef{fill, Color::scheme(SchemeSlot::kAccent2)},
                             StyleRef{effect, Color::scheme(SchemeSlot::kAccent2)}, FontRef{}};
    return shape;
  };

  // Fills.
  EXPECT_EQ(shape_effective_fill(context, styled(0, 0, 0)).fill, Fill{NoFill{}});
  // Index 0 switches the fill off, yet the reference's colour is still reported.
  EXPECT_EQ(shape_effective_fill(context, styled(0, 0, 0)).style_color, accent2);
  // Indices count from 1, so 2 selects element 1. From 1001 on they count through the background
  // fills in the same way.
  EXPECT_EQ(shape_effective_fill(context, styled(2, 0, 0)).fill, format.fill_styles[1]);
  EXPECT_EQ(shape_effective_fill(context, styled(1001, 0, 0)).fill, format.background_fill_styles[0]);
  // Index 4 lies past the theme's fills: the fill stays unset and is not replaced by no fill,
  // while the colour is kept.
  const EffectiveFill past_end = shape_effective_fill(context, styled(4, 0, 0));
  EXPECT_FALSE(past_end.fill);
  EXPECT_EQ(past_end.style_color, accent2);
  Shape text_box;
  text_box.text_box = true;
  // A text box without a fill or style is explicitly empty, whereas an ordinary shape leaves the
  // answer open.
  EXPECT_EQ(shape_effective_fill(context, text_box).fill, Fill{NoFill{}});
  EXPECT_FALSE(shape_effective_fill(context, Shape{}).fill);
  Shape own = styled(2, 0, 0);
  own.fill = fill_solid(Color::srgb(rgba(9, 9, 9)));
  EXPECT_EQ(shape_effective_fill(context, own).fill, own.fill);
  // With its own fill the shape no longer depends on the style, so no style colour is reported.
  EXPECT_FALSE(shape_effective_fill(context, own).style_color);

  // A stopless gradient takes the theme gradient's stops, keeping its own shade.
  ASSERT_TRUE(std::holds_alternative<GradientFill>(format.fill_styles[1]));
  ASSERT_TRUE(std::holds_alternative<SolidFill>(format.fill_styles[0]));
  GradientFill stopless;
  stopless.shade = PathShade{"rect", {}};
  Shape gradient_shape = styled(2, 0, 0);
  gradient_shape.fill = Fill{stopless};
  const EffectiveFill merged = shape_effective_fill(context, gradient_shape);
  ASSERT_TRUE(merged.fill && std::holds_alternative<GradientFill>(*merged.fill));
  EXPECT_EQ(std::get<GradientFill>(*merged.fill).stops, std::get<GradientFill>(format.fill_styles[1]).stops);
  EXPECT_EQ(std::get<GradientFill>(*merged.fill).shade, stopless.shade);
  EXPECT_EQ(merged.style_color, accent2);
  // Entry 1 of the theme's fills, counted from 1, is solid and has no stops to lend, so the
  // gradient stays as it is.
  gradient_shape.style->fill_ref.index = 1;
  EXPECT_EQ(shape_effective_fill(context, gradient_shape).fill, Fill{stopless});
  EXPECT_FALSE(shape_effective_fill(context, gradient_shape).style_color);

  // Lines: own outline fields first, then the style's line.
  EXPECT_EQ(shape_effective_line(context, styled(0, 0, 0)).line.fill, Fill{NoFill{}});
  // The style refers to the theme's second line, which supplies the width of 1. The shape's own
  // outline sets only the cap, and the two are merged into one result.
  Shape lined = styled(0, 2, 0);
  lined.outline = LineProps{};
  lined.outline->cap = kLineCapRound;
  const EffectiveLine line = shape_effective_line(context, lined);
  EXPECT_EQ(line.line.width, 1.0);
  EXPECT_EQ(line.line.cap, kLineCapRound);
  EXPECT_EQ(line.style_color, accent2);
  // Without outline and style no field is filled in; this differs from index 0, which sets an
  // explicit empty fill.
  const EffectiveLine unset = shape_effective_line(context, Shape{});
  EXPECT_EQ(unset.line, LineProps{});
  EXPECT_FALSE(unset.style_color);

  // Effects: effectRef 0 gives none even when an ancestor has effects.
  Fixture g;
  auto master = std::make_shared<SlideMaster>(*g.master);
  EffectList glow;
  glow.glow = Glow{Color::scheme(SchemeSlot::kAccent1), 4};
  // This is the layout's obj placeholder with idx 1, the one that the body shape with idx 1 finds
  // below.
  master->layouts[0].shapes[1].effects = glow;
  g.presentation.masters[0] = master;
  // The raw pointer must follow the new master because it does not keep the old one alive.
  g.master = master.get();
  const ColorContext with_effects = g.slide_context();
  Shape ref0 = styled(0, 0, 0);
  ref0.placeholder = Placeholder{PlaceholderType::kBody, 1, std::nullopt, false, false};
  EXPECT_FALSE(shape_effective_effects(with_effects, ref0).effects);
  // Without a style there is no index 0 to switch effects off, so the search reaches the layout's
  // glow.
  ref0.style.reset();
  EXPECT_EQ(shape_effective_effects(with_effects, ref0).effects, glow);
  const EffectiveEffects third = shape_effective_effects(context, styled(0, 0, 3));
  EXPECT_EQ(third.effects, format.effect_styles[2]);
  EXPECT_EQ(third.style_color, accent2);
  (void)accent1;
}

TEST(Inheritance, FrameAndBackground) {
  Fixture f;
  const ColorContext context = f.slide_context();
  // Without a frame or an ancestor the shape still gets a built-in position and size.
  EXPECT_EQ(shape_effective_xfrm(context, Shape{}), (Xfrm{96, 54, 768, 108}));
  // The layout's title frame comes before the master's. The body on the next line passes a layout
  // shape without a frame and ends at the master.
  EXPECT_EQ(shape_effective_xfrm(context, placeholder("s", PlaceholderType::kTitle, 0)), (Xfrm{3, 3, 30, 30}));
  EXPECT_EQ(shape_effective_xfrm(context, placeholder("s", PlaceholderType::kBody, 1)), (Xfrm{2, 2, 20, 20}));

  const FormatScheme& format = f.master->theme.format_scheme;
  const Rgba accent2 = f.master->theme.color_scheme.at(SchemeSlot::kAccent2);
  struct Case {
    const char* what;
    Background background;
    Fill want;
    std::optional<Rgba> style_color;
  };
  // The fixture's layout and master have no background, so none ends in the bg1 colour. A
  // reference past the end becomes a solid fill of its own colour, already resolved to accent2's
  // channels, and index 0 behaves like 1.
  const Case cases[] = {
      {"none", NoBackground{}, fill_solid(Color::scheme(SchemeSlot::kBg1)), std::nullopt},
      {"own", BackgroundFill{fill_solid(Color::srgb(rgba(1, 1, 1)))}, fill_solid(Color::srgb(rgba(1, 1, 1))),
       std::nullopt},
      {"ref 0 like 1", BackgroundRef{0, Color::scheme(SchemeSlot::kAccent2)}, format.fill_styles[0], accent2},
      {"ref 1", BackgroundRef{1, Color::scheme(SchemeSlot::kAccent2)}, format.fill_styles[0], accent2},
      {"ref 1001", BackgroundRef{1001, Color::scheme(SchemeSlot::kAccent2)}, format.background_fill_styles[0],
       accent2},
      {"ref past the end", BackgroundRef{1009, Color::scheme(SchemeSlot::kAccent2)},
       fill_solid(Color::srgb(accent2)), accent2},
  };
  for (const auto& c : cases) {
    Slide slide;
    slide.background = c.background;
    // The context is the same in each row; the slide passed here supplies the background under
    // test.
    const EffectiveBackground bg = slide_effective_background(context, &slide);
    EXPECT_EQ(bg.fill, c.want) << c.what;
    EXPECT_EQ(bg.style_color, c.style_color) << c.what;
  }
  // Without its own, a slide takes the layout's, then the master's.
  auto master = std::make_shared<SlideMaster>(*f.master);
  // No fill counts as a background that has been set, so it must stop the search before the bg1
  // default.
  master->background = BackgroundFill{Fill{NoFill{}}};
  f.presentation.masters[0] = master;
  // A null slide starts the search at the layout, which has no background here, so the master's
  // applies. The context is taken from the changed presentation, not from the one built at the
  // top.
  EXPECT_EQ(slide_effective_background(f.slide_context(), nullptr).fill, Fill{NoFill{}});
}

}  // namespace inheritance_test
}  // namespace quarvelin::model
