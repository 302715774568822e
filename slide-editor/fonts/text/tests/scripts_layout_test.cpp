// Relations on real fonts: Arabic joining and kashida, Hebrew caret order, the East Asian
// break rules, symbol faces and bullet fallbacks, items and continuation.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "base/test/cost_samples.h"
#include "base/text.h"
#include "slide-editor/fonts/fontdb/database.h"
#include "slide-editor/fonts/fontdb/queries.h"
#include "slide-editor/fonts/fontdb/resolve.h"
#include "slide-editor/fonts/text/lines.h"
#include "slide-editor/fonts/text/paragraph.h"
#include "slide-editor/fonts/text/shaping.h"
#include "slide-editor/fonts/text/symbols.h"
#include "slide-editor/fonts/text/tests/text_fixtures.h"
#include "slide-editor/fonts/text/unicode.h"
#include "testing/files.h"

namespace quarvelin::fonts {
namespace {

using testing::box_options;
using testing::Deck;
using testing::lay_out;
using testing::no_insets;
using testing::paragraph_of;
using testing::shape_with;
using testing::sized;
using testing::text_run;

model::RunProps arabic(double size = 20, std::string_view cs = "Noto Naskh Arabic") {
  model::RunProps p = sized(size, "Carlito");
  p.complex_script = std::string(cs);
  p.language = "ar-SA";
  return p;
}

ShapedParagraph shaped(const Deck& deck, const model::Shape& shape, VerticalMode mode = VerticalMode::None) {
  return shape_paragraph_runs(deck.context, shape, shape.text->paragraphs, 0, 1, box_options(0, 0, 500, 500),
                              std::nullopt, mode);
}

FaceHandle face_of(const ShapedParagraph& p, std::size_t i) { return p.faces[p.chars[i].face]; }

TEST(ArabicText, JoiningAcrossARunBoundaryAndThroughContext) {
  Deck deck;
  model::RunProps red = arabic();
  red.fill = model::fill_solid(model::Color::srgb(model::rgba(255, 0, 0)));
  // One run and two runs of different colours shape the same glyphs: one item.
  const auto one = shaped(deck, shape_with({paragraph_of({text_run("\u0628\u0628\u0628", arabic())})}));
  const auto two = shaped(deck, shape_with({paragraph_of({text_run("\u0628", arabic()), text_run("\u0628\u0628", red)})}));
  ASSERT_EQ(one.chars.size(), 3U);
  EXPECT_EQ(face_of(one, 0)->family, "Noto Naskh Arabic");
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_FALSE(one.chars[i].glyphs.empty());
    EXPECT_EQ(one.chars[i].glyphs[0].glyph_id, two.chars[i].glyphs[0].glyph_id) << i;
  }
  const auto alone = shaped(deck, shape_with({paragraph_of({text_run("\u0628", arabic())})}));
  EXPECT_NE(one.chars[0].glyphs[0].glyph_id, alone.chars[0].glyphs[0].glyph_id);  // initial, not isolated
  // The first letter shaped alone as an item still sees the next through the post-context.
  const FaceHandle naskh = face_of(one, 0);
  const std::string text = "\u0628\u0628";
  ShapingParams params;
  params.script = make_tag("Arab");
  params.right_to_left = true;
  const auto first_only = shape_text_item(*naskh, text, 0, 2, params, false);
  ASSERT_EQ(first_only.size(), 1U);
  EXPECT_EQ(first_only[0].glyph_id, one.chars[0].glyphs[0].glyph_id);
  // Out-of-range and mid-character ranges give nothing.
  EXPECT_TRUE(shape_text_item(*naskh, text, 1, 2, params, false).empty());
  EXPECT_TRUE(shape_text_item(*naskh, text, 0, 9, params, false).empty());
  EXPECT_EQ(script_default_language(make_tag("Arab")), "ar");
  EXPECT_EQ(script_default_language(make_tag("Latn")), std::nullopt);
  EXPECT_EQ(script_default_language(make_tag("arab")), std::nullopt);
}

TEST(ArabicText, APersianLanguageTagTakesThePersianForms) {
  // Noto Naskh Arabic draws the Arabic decimal separator in a Persian form of its own.
  const FaceHandle naskh = font_query_with_defaults(font_database(), "Noto Naskh Arabic", "Regular");
  ASSERT_EQ(naskh->family, "Noto Naskh Arabic");
  const std::string text = "\u0639\u062F\u062F \u066B";
  ShapingParams params;
  params.script = make_tag("Arab");
  params.right_to_left = true;
  const auto arabic = shape_text_item(*naskh, text, 0, text.size(), params, false);  // language "ar"
  params.language = "fa-IR";
  const auto persian = shape_text_item(*naskh, text, 0, text.size(), params, false);
  ASSERT_EQ(arabic.size(), persian.size());
  ASSERT_FALSE(persian.empty());
  EXPECT_EQ(persian.front().cluster, 7U);  // visual order: the separator first
  EXPECT_NE(persian.front().glyph_id, arabic.front().glyph_id);
  for (std::size_t i = 1; i < persian.size(); ++i) EXPECT_EQ(persian[i].glyph_id, arabic[i].glyph_id) << i;
}

TEST(ArabicText, LamAlefSplitsItsAdvanceRightToLeft) {
  Deck deck;
  // Noto Sans Arabic draws lam-alef as one glyph over two grapheme clusters.
  const model::RunProps sans = arabic(20, "Noto Sans Arabic");
  const auto p = shaped(deck, shape_with({paragraph_of({text_run("\u0644\u0627", sans)})}));
  ASSERT_EQ(p.chars.size(), 2U);
  EXPECT_EQ(p.chars[1].cluster_start, 0U);
  ASSERT_EQ(p.chars[0].glyphs.size(), 1U);
  EXPECT_GT(p.chars[0].advance, 0);
  EXPECT_GT(p.chars[1].advance, 0);
  const auto layout = lay_out(deck, shape_with({paragraph_of({text_run("\u0644\u0627", sans)})}, no_insets()),
                              box_options(0, 0, 500, 100));
  const auto& boxes = layout.lines[0].char_boxes;
  EXPECT_GT(boxes[0].first, boxes[1].first);  // the first logical character takes the right-hand part
}

TEST(ArabicText, KashidaOnlyWhereTheSetsAllow) {
  Deck deck;
  model::ParagraphProps props;
  props.alignment = model::TextAlign::kJustifiedLow;
  props.rtl = true;
  // Beh-beh words take kashida; a line of alef-dal words (no joining point) spreads its spaces.
  const std::string joined = "\u0628\u0628\u0628 \u0628\u0628\u0628 \u0628\u0628\u0628 \u0628\u0628\u0628 \u0628\u0628\u0628";
  const std::string unjoined = "\u0627\u062F\u0627 \u0627\u062F\u0627 \u0627\u062F\u0627 \u0627\u062F\u0627 \u0627\u062F\u0627";
  for (const auto& [text, expect_kashida] : {std::pair{joined, true}, std::pair{unjoined, false}}) {
    const auto shape = shape_with({paragraph_of({text_run(text, arabic())}, props)}, no_insets());
    const auto probe = lay_out(deck, shape, box_options(0, 0, 1000, 100));
    const double width = probe.lines[0].right - probe.lines[0].left;
    const auto layout = lay_out(deck, shape, box_options(0, 0, width * 0.8, 100));
    ASSERT_GE(layout.lines.size(), 2U);
    EXPECT_NEAR(layout.lines[0].right - layout.lines[0].left, width * 0.8, 1e-6);  // justified
    const FaceHandle naskh = layout.runs[0].face;
    const std::uint32_t tatweel = font_face_glyph_for_char(*naskh, 0x640);
    bool found = false;
    for (const auto& run : layout.runs) {
      for (const auto& g : run.glyphs) found = found || g.glyph_id == tatweel;
    }
    EXPECT_EQ(found, expect_kashida) << (expect_kashida ? "joined" : "unjoined");
  }
}

TEST(ArabicText, ContinuationKeepsTheFaceOnlyWithinARun) {
  Deck deck;
  const auto same = shaped(deck, shape_with({paragraph_of({text_run("\u0628 \u0628", arabic())})}));
  EXPECT_EQ(face_of(same, 1)->family, "Noto Naskh Arabic");
  const auto split = shaped(deck, shape_with({paragraph_of(
                                      {text_run("\u0628", arabic()), text_run(" \u0628", arabic(20, "Noto Sans Arabic"))})}));
  EXPECT_EQ(face_of(split, 1)->family, "Noto Sans Arabic");
}

TEST(Clusters, OneLetterUnderAHundredThousandMarksLaysOutInLinearTime) {
  // Ten times the marks must cost about ten times as long, not a hundred: the two sizes are timed
  // in turn and each one's time is the best of five runs, so that a loaded machine (or a sanitizer
  // build) slows both alike. The larger text costs some 30 times the smaller one even on an idle
  // core (its marks outgrow the caches), so the bound is 50 times, half way to what a quadratic
  // layout costs.
  Deck deck;
  const auto lay_out_marks = [&deck](int marks) {
    std::string text = "a";
    for (int i = 0; i < marks; ++i) text += "\u0301";
    const auto shape = shape_with({paragraph_of({text_run(text, sized(20, "Carlito"))})}, no_insets());
    return [&deck, shape] {
      const auto layout = lay_out(deck, shape, box_options(0, 0, 400, 100));
      EXPECT_FALSE(layout.lines.empty());
      EXPECT_FALSE(layout.runs.empty());
    };
  };
  const auto [small, large] = base::best_seconds_in_turn(5, lay_out_marks(10000), lay_out_marks(100000));
  EXPECT_LT(large, 50 * std::max(small, 0.002)) << small << " s for 10,000 marks, " << large << " s for 100,000";
}

TEST(HebrewText, RightToLeftCaretOrder) {
  Deck deck;
  model::ParagraphProps props;
  props.rtl = true;
  model::RunProps hebrew = sized(20, "Carlito");
  hebrew.complex_script = "Noto Sans Hebrew";
  const auto shape = shape_with({paragraph_of({text_run("\u05D0\u05D1\u05D2", hebrew)}, props)}, no_insets());
  const auto layout = lay_out(deck, shape, box_options(0, 0, 200, 100));
  const auto& line = layout.lines[0];
  ASSERT_EQ(line.caret_x.size(), 4U);
  EXPECT_GT(line.caret_x[0], line.caret_x[1]);
  EXPECT_GT(line.caret_x[1], line.caret_x[2]);
  EXPECT_GT(line.caret_x[2], line.caret_x[3]);
  EXPECT_NEAR(line.caret_x[0], line.right, 1e-9);
  EXPECT_NEAR(line.left, 0, 1e-9);  // a left-aligned right-to-left line starts at L = marR'
  EXPECT_EQ(line.levels, (std::vector<std::uint8_t>{1, 1, 1}));
  EXPECT_TRUE(line.rtl);
}

// A year inside a right-to-left title keeps one space on each side: both spaces take the
// paragraph's direction, neither joins the number's run.
TEST(HebrewText, ANumberInsideRightToLeftTextKeepsASpaceOnEachSide) {
  Deck deck;
  model::ParagraphProps props;
  props.rtl = true;
  model::RunProps hebrew = sized(20, "Carlito");
  hebrew.complex_script = "Noto Sans Hebrew";
  const auto shape =
      shape_with({paragraph_of({text_run("\u05D0\u05D1 2025 \u05D2\u05D3", hebrew)}, props)}, no_insets());
  const auto layout = lay_out(deck, shape, box_options(0, 0, 400, 100));
  ASSERT_EQ(layout.lines.size(), 1U);
  EXPECT_EQ(layout.lines[0].levels, (std::vector<std::uint8_t>{1, 1, 1, 2, 2, 2, 2, 1, 1, 1}));
}

TEST(HebrewText, TabsTakeTheBaseLevelInRightToLeftLines) {
  Deck deck;
  model::ParagraphProps props;
  props.rtl = true;
  const auto shape = shape_with({paragraph_of({text_run("ab \tc", sized(10))}, props)}, no_insets());
  const auto layout = lay_out(deck, shape, box_options(0, 0, 400, 100));
  EXPECT_EQ(layout.lines[0].levels, (std::vector<std::uint8_t>{2, 2, 1, 1, 2}));
}

// A paragraph of characters that each begin a grapheme and a shaping cluster.
ShapedParagraph plain_chars(std::u32string_view text, bool latin_break = false) {
  ShapedParagraph p;
  p.props.latin_line_break = latin_break;
  for (std::size_t i = 0; i < text.size(); ++i) {
    ShapedChar c;
    c.ch = text[i];
    c.cluster_start = i;
    c.grapheme_start = 1;
    c.advance = 5;
    p.chars.push_back(c);
  }
  return p;
}

TEST(BreakRules, TailoredOpportunities) {
  struct Case {
    const char* name;
    std::u32string text;
    bool latin_break;
    std::vector<std::size_t> breaks;
  };
  const Case cases[] = {
      {"a slash between letters", U"ab/cd", false, {}},
      {"a slash with latinLnBrk", U"ab/cd", true, {3}},
      {"a slash before a space", U"ab/ cd", false, {4}},
      {"a backslash between letters", U"ab\\cd", false, {}},
      {"Hangul syllables", U"\uAC00\uB098\uB2E4", false, {}},
      {"Hangul after a space", U"\uAC00 \uB098", false, {2}},
      {"after a zero-width space", U"ab\u200Bcd", false, {}},
      {"before an em dash", U"ab\u2014cd", false, {3}},
      {"small kana never begin a line", U"\u3042\u30C3\u3042", false, {2}},
      {"the prolonged sound mark", U"\u30A2\u30FC\u30A2", false, {2}},
      {"ideographs", U"\u4E00\u4E01\u4E2D", false, {1, 2}},
      {"words", U"ab cd", false, {3}},
  };
  for (const auto& c : cases) {
    const auto p = plain_chars(c.text, c.latin_break);
    const auto usable = usable_breaks(p);
    std::vector<std::size_t> got;
    for (std::size_t i = 0; i < usable.size(); ++i) {
      if (usable[i]) got.push_back(i);
    }
    EXPECT_EQ(got, c.breaks) << c.name;
  }
}

TEST(BreakRules, HangingPunctuationEndsTheLineAfterIt) {
  auto p = plain_chars(U"\u4E00\u4E01\u3002\u4E2D");
  ParagraphMetrics m;
  // Without hanging punctuation the full stop may not begin the line: the break goes before
  // the ideograph ahead of it.
  const auto plain = break_lines(p, m, 12, true);
  EXPECT_EQ(plain[0].next, 1U);
  p.props.hanging_punctuation = true;
  const auto hanging = break_lines(p, m, 12, true);
  EXPECT_EQ(hanging[0].next, 3U);
}

TEST(SymbolFaces, SymbolTypefaceAndBulletFallbacks) {
  Deck deck;
  model::RunProps sym = sized(10);
  sym.symbol = "Wingdings";
  const auto p = shaped(deck, shape_with({paragraph_of({text_run("A\uF0A7", sym)})}));
  EXPECT_EQ(face_of(p, 0)->family, "Layout Test");
  EXPECT_EQ(face_of(p, 1)->family, "Wingdings");

  struct Case {
    const char* name;
    model::Bullet bullet;
    std::optional<std::string> font;
    std::u32string label;
    const char* family;
    double ink;  // the look-alike's ink height in ems of the label size; 0: drawn at the label size
  };
  const Case cases[] = {
      // The label face must cover the look-alike first, which the fixture Wingdings does not;
      // look-alikes of the symbol fonts' filled marks are drawn as tall as those marks.
      {"Wingdings: the look-alike", model::bullet::Character{"\u00A7"}, "Wingdings", U"\u25AA", nullptr, 0.42},
      {"Wingdings 3 missing: a look-alike", model::bullet::Character{"p"}, "Wingdings 3", U"\u25B2", nullptr, 0.7},
      {"Webdings missing: its large filled circle", model::bullet::Character{"n"}, "Webdings", U"\u25CF", nullptr,
       0.875},
      {"Wingdings 3's pointer at the label size", model::bullet::Character{"}"}, "Wingdings 3", U"\u25BA", nullptr, 0},
      {"an arrow keeps its size", model::bullet::Character{"\u00C6"}, "Wingdings 3", U"\u2794", nullptr, 0},
      {"an unmappable bullet is drawn in Inter", model::bullet::Character{"\uE000"}, std::nullopt, U"\uE000", "Inter",
       0},
      {"start value 0 numbers like 1", model::bullet::AutoNumber{"arabicPeriod", 0}, std::nullopt, U"1.", nullptr, 0},
      {"a plain bullet in the run's face", model::bullet::Character{"\u2022"}, std::nullopt, U"\u2022", "Layout Test",
       0},
  };
  for (const auto& c : cases) {
    model::ParagraphProps props;
    props.bullet = c.bullet;
    props.bullet_font = c.font;
    props.bullet_size = 0.5;
    const auto q = shaped(deck, shape_with({paragraph_of({text_run("A", sized(10))}, props)}));
    ASSERT_TRUE(q.bullet_run.has_value()) << c.name;
    EXPECT_EQ(base::to_utf32(q.bullet_text), c.label) << c.name;
    if (c.family) {
      EXPECT_EQ(q.bullet_run->face->family, c.family) << c.name;
    }
    if (c.ink == 0) {
      EXPECT_EQ(q.bullet_run->size, 5) << c.name;
      continue;
    }
    const FontFace& face = *q.bullet_run->face;
    const auto outline = font_glyph_outline(font_database(), face, font_face_glyph_for_char(face, c.label[0]));
    double top = 1e9;
    double bottom = -1e9;
    for (const auto& e : *outline) {
      const int points = e.kind == PathElement::Kind::kCubicTo ? 3 : e.kind == PathElement::Kind::kQuadTo ? 2
                         : e.kind == PathElement::Kind::kClose ? 0 : 1;
      for (int i = 0; i < points; ++i) top = std::min(top, e.p[i].y), bottom = std::max(bottom, e.p[i].y);
    }
    ASSERT_LT(top, bottom) << c.name;
    const double ink = (bottom - top) / face.units_per_em * q.bullet_run->size;
    EXPECT_NEAR(ink, c.ink * 5, 0.01) << c.name;
  }
}

// A missing East Asian or complex-script typeface that says what kind of face it is stands in
// by an installed face of that kind for the script; without a word on the kind, or with no
// such face, the run's other faces and the fallback search serve as before.
TEST(FaceKinds, MissingEastAsianAndComplexScriptTypefaces) {
  const model::TypefaceHint mincho{"02020609040205080304", 0x31, 128};  // serif, full-width
  const model::TypefaceHint times{"02020603050405020304", 0x12, 0};
  const model::TypefaceHint swiss{std::nullopt, 0x22, 0};
  struct Case {
    const char* name;
    const char* text;
    std::optional<std::string> ea, cs;
    std::optional<model::TypefaceHint> hint;  // of the run's own ea or cs element
    std::optional<model::TypefaceHint> theme_ea_hint;  // of the theme's minor ea element, named "MS Mincho"
    const char* family;
  };
  const Case cases[] = {
      {"no word on the kind", "\u3044", "MS Mincho", std::nullopt, std::nullopt, std::nullopt, "Noto Sans CJK SC"},
      {"a Mincho face", "\u3044", "MS Mincho", std::nullopt, mincho, std::nullopt, "Noto Serif CJK JP"},
      {"the theme's East Asian typeface", "\u3044", std::nullopt, std::nullopt, std::nullopt, mincho,
       "Noto Serif CJK JP"},
      {"a kind with no face for the script", "\u3044", "Some Brush", std::nullopt,
       model::TypefaceHint{"03010101010101010101", std::nullopt, std::nullopt}, std::nullopt, "Noto Sans CJK SC"},
      {"a serif Hebrew face", "\u05D0\u05D1", std::nullopt, "Hebrew Book", times, std::nullopt,
       "Liberation Serif"},
      {"a sans Arabic face", "\u0628\u0628", std::nullopt, "Arabic Sans", swiss, std::nullopt, "Noto Sans Arabic"},
      {"a serif Arabic face", "\u0628\u0628", std::nullopt, "Arabic Book", times, std::nullopt,
       "Noto Naskh Arabic"},
      {"an installed typeface as named", "\u05D0", std::nullopt, "Noto Sans Hebrew", times, std::nullopt,
       "Noto Sans Hebrew"},
      {"latin text keeps its face", "ab", std::nullopt, "Hebrew Book", times, std::nullopt, "Carlito"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Deck deck;
    if (c.theme_ea_hint) {
      deck.master->theme.font_scheme.minor.east_asian = "MS Mincho";
      deck.master->theme.font_scheme.minor.east_asian_hint = c.theme_ea_hint;
    }
    model::RunProps props = sized(10, "Carlito");
    props.east_asian = c.ea;
    props.complex_script = c.cs;
    (c.ea ? props.east_asian_hint : props.complex_script_hint) = c.hint;
    const auto p = shaped(deck, shape_with({paragraph_of({text_run(c.text, props)})}));
    ASSERT_FALSE(p.chars.empty());
    EXPECT_EQ(face_of(p, 0)->family, c.family);
  }
}

// A bullet's font says what kind of face it is as a run's latin typeface does.
TEST(FaceKinds, MissingBulletFonts) {
  Deck deck;
  struct Case {
    const char* name;
    std::string font;
    std::optional<model::TypefaceHint> hint;
    const char* family;
  };
  const Case cases[] = {
      {"a serif bullet font", "Book Face", model::TypefaceHint{"02020603050405020304", std::nullopt, 0},
       "Liberation Serif"},
      {"no word on the kind: the default", "Book Face", std::nullopt, "Carlito"},
      // A symbol font whose byte names a roman face is still no text face of that kind.
      {"a symbol font", "Dingbat Face", model::TypefaceHint{std::nullopt, 0x12, 2}, "Carlito"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    model::ParagraphProps props;
    props.bullet = model::bullet::Character{"\u2022"};
    props.bullet_font = c.font;
    props.bullet_font_hint = c.hint;
    const auto q = shaped(deck, shape_with({paragraph_of({text_run("A", sized(10))}, props)}));
    ASSERT_TRUE(q.bullet_run.has_value());
    EXPECT_EQ(q.bullet_run->face->family, c.family);
  }
}

// Text in a symbol font: where the font is installed its own glyphs draw the byte codes; where
// it is not, they become the characters its table means and an ordinary face draws them.
TEST(SymbolFaces, SymbolFontTextWithoutTheFont) {
  Deck deck;
  struct Case {
    const char* name;
    std::optional<std::string> latin;
    std::optional<std::string> symbol;
    std::optional<std::uint8_t> charset;
    std::string text;
    std::u32string chars;
    const char* family;  // of the face drawing the first character; null: any but the symbol font
  };
  const Case cases[] = {
      {"a private-use arrow, the symbol typeface missing", std::nullopt, "Webdings", std::nullopt, "\uF034x",
       U"\u25B6x", nullptr},
      {"letters in a missing symbol latin font", "Webdings", std::nullopt, std::nullopt, "an", U"\u2713\u25CF",
       nullptr},
      {"a symbol character set marks the latin font", "Webdings Extra", std::nullopt, 2, "a", U"\u2713", nullptr},
      {"an unlisted code stays", "Webdings", std::nullopt, std::nullopt, "z", U"z", nullptr},
      {"ordinary text beside a symbol typeface stays", std::nullopt, "Webdings", std::nullopt, "x+z", U"x+z",
       "Layout Test"},
      {"an installed symbol font draws its own", std::nullopt, "Symbol", std::nullopt, "\uF0DE", U"\uF0DE", "Symbol"},
      {"an installed symbol latin font, under its private-use code", "Wingdings", std::nullopt, std::nullopt, "l",
       U"\uF06C", "Wingdings"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    model::RunProps props = sized(10, c.latin);
    props.symbol = c.symbol;
    if (c.charset) props.latin_hint = model::TypefaceHint{std::nullopt, std::nullopt, c.charset};
    const auto p = shaped(deck, shape_with({paragraph_of({text_run(c.text, props)})}));
    std::u32string chars;
    for (const auto& ch : p.chars) chars.push_back(ch.ch);
    EXPECT_EQ(chars, c.chars);
    ASSERT_FALSE(p.chars.empty());
    const FaceHandle face = face_of(p, 0);
    EXPECT_TRUE(font_face_has_char(*face, p.chars[0].ch)) << face->family;
    if (c.family) {
      EXPECT_EQ(face->family, c.family);
    }
  }
  // The whole tables of Symbol and Wingdings.
  EXPECT_EQ(symbol_code_to_unicode("Symbol", 0xF0DE), U'\u21D2');
  EXPECT_EQ(symbol_code_to_unicode("SYMBOL", 'a'), U'\u03B1');
  EXPECT_EQ(symbol_code_to_unicode("Symbol", 0x80), std::nullopt);
  EXPECT_EQ(symbol_code_to_unicode("Wingdings", 0xF0FC), U'\u2713');
  EXPECT_EQ(symbol_code_to_unicode("Wingdings", 0x4E00), std::nullopt);
  EXPECT_EQ(symbol_code_to_unicode("Arial", 'a'), std::nullopt);
}

TEST(RunShaping, ScriptsAndItems) {
  Deck deck;
  model::RunProps mixed = sized(10, "Carlito");
  mixed.east_asian = "Noto Sans CJK SC";
  const auto p = shaped(deck, shape_with({paragraph_of({text_run("ab \u4E00\u4E01", mixed)})}));
  EXPECT_EQ(face_of(p, 0)->family, "Carlito");
  EXPECT_EQ(face_of(p, 3)->family, "Noto Sans CJK SC");
  EXPECT_EQ(p.chars[4].glyphs.size(), 1U);
  // A line-break run is one U+000B without glyphs or advance; a tab keeps advance 0 here.
  model::Paragraph with_break = paragraph_of({text_run("a\t", sized(10)), text_run("b", sized(10))});
  model::TextRun br;
  br.kind = model::run::LineBreak{};
  with_break.runs.insert(with_break.runs.begin() + 1, br);
  const auto q = shaped(deck, shape_with({with_break}));
  ASSERT_EQ(q.chars.size(), 4U);
  EXPECT_EQ(q.chars[2].ch, 0x0BU);
  EXPECT_TRUE(q.chars[2].glyphs.empty());
  EXPECT_EQ(q.chars[2].advance, 0);
  EXPECT_EQ(q.chars[1].advance, 0);
  // Out of range: the defaults.
  const auto none = shape_paragraph_runs(deck.context, shape_with({}), {}, 3, 1, {}, std::nullopt, VerticalMode::None);
  EXPECT_TRUE(none.chars.empty());
  EXPECT_EQ(none.size, 18);
  EXPECT_EQ(none.face->family, "Inter");
}

TEST(RunShaping, VerticalModes) {
  Deck deck;
  const auto shape = shape_with({paragraph_of({text_run("a \u4E00", sized(10))})});
  const auto ea = shaped(deck, shape, VerticalMode::EastAsian);
  EXPECT_EQ(ea.chars[0].upright, 0);
  EXPECT_EQ(ea.chars[2].upright, 1);
  const auto stacked = shaped(deck, shape, VerticalMode::Stacked);
  EXPECT_EQ(stacked.chars[0].upright, 1);
  EXPECT_EQ(stacked.chars[1].upright, 0);
  EXPECT_EQ(stacked.chars[0].advance, 10);  // an upright cluster takes the size
}

TEST(Fields, ProviderTextReplacesTheStoredText) {
  Deck deck;
  model::TextRun field;
  field.kind = model::run::Field{"slidenum"};
  field.text = "‹#›";
  field.props.language = "de-DE";
  model::TextRun other = field;
  other.kind = model::run::Field{"footer"};
  other.text = "kept";
  std::vector<std::pair<std::string, std::optional<std::string>>> asked;
  TextLayoutOptions options = box_options(0, 0, 100, 100);
  options.field_provider = [&](std::string_view type, std::optional<std::string_view> lang) -> std::optional<std::string> {
    asked.emplace_back(std::string(type), lang ? std::optional<std::string>(*lang) : std::nullopt);
    if (type == "slidenum") return "7";
    return std::nullopt;
  };
  const auto shape = shape_with({paragraph_of({field, other})});
  const auto p = shape_paragraph_runs(deck.context, shape, shape.text->paragraphs, 0, 1, options, std::nullopt,
                                      VerticalMode::None);
  std::u32string text;
  for (const auto& c : p.chars) text.push_back(c.ch);
  EXPECT_EQ(text, U"7kept");
  ASSERT_EQ(asked.size(), 2U);
  EXPECT_EQ(asked[0].second, "de-DE");
}

// A face whose glyphs the shaping engine does not see (its maxp counts none) is admitted and
// shaped, measured and drawn through its own character map, metrics and outlines.
TEST(CharacterMapRoad, ShapesMeasuresAndDrawsAFaceTheEngineSeesNoGlyphsIn) {
  const auto bytes = pelnor::testing::read_bytes(std::filesystem::path(FONTS_FIXTURE_DIR) / "made/cmap_only.ttf");
  const auto made = font_face_from_data(FontData::from_buffer(bytes), 0, "Cmap Only", "Regular", {});
  ASSERT_TRUE(made.has_value());
  const FontFace& face = **made;
  EXPECT_FALSE(font_face_shaper_ref(face).has_value());
  EXPECT_TRUE(font_face_has_char(face, 0x41));
  EXPECT_TRUE(font_face_has_char(face, 0x6CC));
  EXPECT_FALSE(font_face_has_char(face, 0x42));
  const std::uint32_t e_acute_capital = font_face_glyph_for_char(face, 0xC9);
  ASSERT_NE(e_acute_capital, 0U);
  EXPECT_EQ(font_face_glyph_advance(face, e_acute_capital), 640);

  // Caps: the sharp s stays (its capital is two characters), the small e acute becomes its capital.
  const std::string latin = "\u00DF\u00E9B";
  const auto caps = shape_text_item(face, latin, 0, latin.size(), ShapingParams{}, true);
  ASSERT_EQ(caps.size(), 3U);
  EXPECT_EQ(caps[0].glyph_id, font_face_glyph_for_char(face, 0xDF));
  EXPECT_EQ(caps[0].x_advance, 550);
  EXPECT_EQ(caps[1].glyph_id, e_acute_capital);
  EXPECT_EQ(caps[1].x_advance, 640);
  EXPECT_EQ(caps[1].cluster, 2U);
  EXPECT_EQ(caps[2].glyph_id, 0U);  // unmapped: glyph 0 with its own advance
  EXPECT_EQ(caps[2].x_advance, 600);
  const auto plain = shape_text_item(face, latin, 0, 2, ShapingParams{}, false);
  ASSERT_EQ(plain.size(), 1U);
  EXPECT_EQ(plain[0].x_advance, 550);

  // A Persian run comes out right to left, one glyph per letter with the font's advances.
  const std::string persian = "\u0641\u0627\u0631\u0633\u06CC";
  ShapingParams rtl;
  rtl.language = "fa-IR";
  rtl.script = make_tag("Arab");
  rtl.right_to_left = true;
  const auto glyphs = shape_text_item(face, persian, 0, persian.size(), rtl, false);
  ASSERT_EQ(glyphs.size(), 5U);
  const std::pair<std::size_t, std::int32_t> expected[] = {{8, 760}, {6, 810}, {4, 420}, {2, 300}, {0, 520}};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(glyphs[i].cluster, expected[i].first) << i;
    EXPECT_EQ(glyphs[i].x_advance, expected[i].second) << i;
    EXPECT_NE(glyphs[i].glyph_id, 0U) << i;
  }

  // Outlines: the composite capital is the A square moved by (10, 50), y pointing down.
  auto& db = font_database();
  const auto outline = font_glyph_outline(db, face, e_acute_capital);
  ASSERT_FALSE(outline->empty());
  EXPECT_EQ((*outline)[0].kind, PathElement::Kind::kMoveTo);
  bool corner = false;
  for (const auto& e : *outline) corner = corner || (e.p[0] == PathPoint{110, -750});
  EXPECT_TRUE(corner);
  EXPECT_TRUE(font_glyph_outline(db, face, font_face_glyph_for_char(face, 0x20))->empty());
}

}  // namespace
}  // namespace quarvelin::fonts
