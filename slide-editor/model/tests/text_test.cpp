/*
 * Pins the parsing, list-style, text-flattening and merge rules of the text model with literal
 * inputs and expected results. Tables of cases stream the offending name or text on failure, so
 * one bad row can be told from the rest. The merge tests build a target and a source with clashing
 * values, merge into the target in place, and then check which side each field came from. Two
 * small run builders supply the inputs of the flattening cases and the expected runs of the
 * from-string cases.
 */
#include "slide-editor/model/text.h"

#include <gtest/gtest.h>

namespace quarvelin::model {
namespace {

// The first member stays value-initialised, so a comparison with this run expects nothing beyond
// the kind and the text.
TextRun text_run(std::string text) { return TextRun{{}, run::Text{}, std::move(text)}; }
// Carries no text of its own; the "\v" expected in joined output therefore comes from the kind of
// the run.
TextRun line_break() { return TextRun{{}, run::LineBreak{}, {}}; }

TEST(TextParse, AlignAndVertNames) {
  struct AlignCase {
    std::string_view name;
    std::optional<TextAlign> want;
  };
  // Matching is exact and case-sensitive, so "CTR" and "left" give no value. Parsing is not
  // one-to-one: "just" and "thaiDist" both become kJustified, and the original name can't be
  // recovered from the enum.
  const AlignCase aligns[] = {
      {"l", TextAlign::kLeft},       {"ctr", TextAlign::kCenter},         {"r", TextAlign::kRight},
      {"just", TextAlign::kJustified}, {"thaiDist", TextAlign::kJustified}, {"justLow", TextAlign::kJustifiedLow},
      {"dist", TextAlign::kDistributed}, {"CTR", std::nullopt},            {"", std::nullopt},
      {"left", std::nullopt},
  };
  for (const auto& c : aligns) EXPECT_EQ(text_align_parse(c.name), c.want) << c.name;

  struct VertCase {
    std::string_view name;
    std::optional<TextVert> want;
  };
  const VertCase verts[] = {
      {"horz", TextVert::kHorizontal},
      {"vert", TextVert::kVertical},
      {"vert270", TextVert::kVertical270},
      {"wordArtVert", TextVert::kWordArtVertical},
      {"eaVert", TextVert::kEastAsianVertical},
      {"mongolianVert", TextVert::kMongolianVertical},
      {"wordArtVertRtl", TextVert::kWordArtVerticalRtl},
      {"Vert", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : verts) EXPECT_EQ(text_vert_parse(c.name), c.want) << c.name;
  // The codes are the readers' numbers.
  EXPECT_EQ(static_cast<int>(TextVert::kWordArtVerticalRtl), 6);
  // Inserting or reordering enumerators ahead of this one would shift its number and fail here.
  EXPECT_EQ(static_cast<int>(TextAlign::kDistributed), 5);
}

// A level index past the last is clamped, not rejected: 12 becomes 8, and the vector grows to nine
// entries to hold it.
TEST(TextListStyle, SetLevelClampsAndExtends) {
  ListStyle style;
  ParagraphProps props;
  props.indent = 4;
  list_style_set_level(style, 12, props);
  ASSERT_EQ(style.levels.size(), 9u);
  // The levels created only to reach index 8 stay absent and read as null, which keeps them
  // distinct from a level set to default properties.
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(style.level(i), nullptr) << i;
  // Fatal on failure because the next check dereferences the pointer.
  ASSERT_NE(style.level(8), nullptr);
  EXPECT_EQ(style.level(8)->indent, 4);
  EXPECT_EQ(style.level(9), nullptr);  // past the end is absent

  props.indent = 7;
  list_style_set_level(style, 2, props);  // replaces without shrinking
  EXPECT_EQ(style.levels.size(), 9u);
  EXPECT_EQ(style.level(2)->indent, 7);
  EXPECT_EQ(style.level(8)->indent, 4);
}

TEST(TextStructure, EmptinessAndJoinedText) {
  struct Case {
    const char* what;
    std::vector<std::vector<TextRun>> paragraphs;
    bool empty;
    std::string joined;
  };
  // "\n" goes between paragraphs, not after each, so two empty paragraphs join to one "\n". That
  // makes emptiness and joined text separate questions: zero-length runs leave a body empty even
  // when the join is "\n", while a lone line break counts as content.
  const Case cases[] = {
      {"no paragraphs", {}, true, ""},
      {"paragraph without runs", {{}}, true, ""},
      {"empty text runs", {{text_run(""), text_run("")}, {}}, true, "\n"},
      {"one line break", {{line_break()}}, false, "\v"},
      {"a / b break c", {{text_run("a")}, {text_run("b"), line_break(), text_run("c")}}, false, "a\nb\vc"},
      {"multi-byte text", {{text_run("\xC3\xA9")}}, false, "\xC3\xA9"},
      {"empty then text", {{}, {text_run("x")}}, false, "\nx"},
  };
  for (const auto& c : cases) {
    TextBody body;
    for (const auto& runs : c.paragraphs) {
      Paragraph p;
      p.runs = runs;
      body.paragraphs.push_back(p);
    }
    EXPECT_EQ(text_body_is_empty(body), c.empty) << c.what;
    EXPECT_EQ(text_join_lines(body), c.joined) << c.what;
  }
}

TEST(TextStructure, BodyFromString) {
  struct Case {
    std::string_view text;
    std::vector<std::string> paragraphs;  // "" = a paragraph without runs
  };
  // The split is at each "\n", so n newlines give n + 1 paragraphs: "\n\n" gives three. A "\r" is
  // ordinary text and stays at the end of its piece.
  const Case cases[] = {
      {"", {""}},
      {"one", {"one"}},
      {"a\nb", {"a", "b"}},
      {"a\n", {"a", ""}},
      {"\n\n", {"", "", ""}},
      {"a\r\nb", {"a\r", "b"}},
  };
  for (const auto& c : cases) {
    const TextBody body = text_body_from_str(c.text);
    EXPECT_EQ(body.body_props, BodyProps{});
    EXPECT_TRUE(body.list_style.levels.empty());
    // Must stop the test on a mismatch, since the loop below indexes the body by the expected
    // count.
    ASSERT_EQ(body.paragraphs.size(), c.paragraphs.size()) << c.text;
    for (std::size_t i = 0; i < c.paragraphs.size(); ++i) {
      const Paragraph& p = body.paragraphs[i];
      EXPECT_EQ(p.props, ParagraphProps{});
      EXPECT_EQ(p.end_run_props, RunProps{});
      EXPECT_EQ(p.level, 0);
      // An empty piece has to yield a paragraph with no runs at all; a single run with empty text
      // would fail.
      if (c.paragraphs[i].empty()) {
        EXPECT_TRUE(p.runs.empty()) << c.text << " #" << i;
      } else {
        ASSERT_EQ(p.runs.size(), 1u);
        EXPECT_EQ(p.runs[0], text_run(c.paragraphs[i]));
      }
    }
  }
}

// A merge fills only what the target lacks. A fill, outline or link is taken or kept as one value,
// so the target's accent fill survives untouched while the absent outline arrives complete.
TEST(TextMerge, NearestSourceWinsAndCompoundsMoveWhole) {
  RunProps target;
  target.bold = false;  // present false is not absent
  target.fill = fill_solid(Color::scheme(SchemeSlot::kAccent2));
  RunProps source;
  source.bold = true;
  source.italic = true;
  source.size = 24;
  source.fill = fill_solid(Color::srgb(kOpaqueWhite));
  LineProps line;
  line.width = 2;
  source.outline = line;
  Hyperlink link;
  link.target = link::Url{"https://example.com"};
  source.click_link = link;

  RunProps merged = target;
  run_props_merge(merged, source);
  EXPECT_EQ(merged.bold, false);
  EXPECT_EQ(merged.italic, true);
  EXPECT_EQ(merged.size, 24);
  EXPECT_EQ(merged.fill, target.fill);
  EXPECT_EQ(merged.outline, line);
  EXPECT_EQ(merged.click_link, link);
  RunProps twice = merged;
  run_props_merge(twice, source);  // merging the same source again changes nothing
  EXPECT_EQ(twice, merged);

  // Tab stops: an empty list is present; an absent list takes the source's.
  ParagraphProps p_source;
  p_source.tab_stops = std::vector<TabStop>{{"l", 36}, {"r", 72}};
  p_source.default_run_props.size = 10;
  p_source.default_run_props.latin = "Arial";
  ParagraphProps with_empty;
  with_empty.tab_stops = std::vector<TabStop>{};
  // Only size is set here, so the merge must keep 30 and still bring in the typeface. Keeping or
  // replacing the nested properties as one block would break one of the two checks below.
  with_empty.default_run_props.size = 30;
  paragraph_props_merge(with_empty, p_source);
  ASSERT_TRUE(with_empty.tab_stops.has_value());
  EXPECT_TRUE(with_empty.tab_stops->empty());
  // Default run properties complete field by field.
  EXPECT_EQ(with_empty.default_run_props.size, 30);
  EXPECT_EQ(with_empty.default_run_props.latin, "Arial");
  ParagraphProps absent;
  paragraph_props_merge(absent, p_source);
  EXPECT_EQ(absent.tab_stops, p_source.tab_stops);
}

// What a typeface element says of its face belongs to that element: a level that names its own
// typeface keeps its own hint (or none), and one that names none takes both from the source.
TEST(TextMerge, TypefaceHintsTravelWithTheirTypeface) {
  const TypefaceHint serif{std::nullopt, 0x12, 0};
  using Name = std::optional<std::string> RunProps::*;
  using Hint = std::optional<TypefaceHint> RunProps::*;
  // Pairs of member pointers run the same checks over each typeface and its hint; a crossed pair
  // in the merge would show up here.
  const std::pair<Name, Hint> slots[] = {{&RunProps::latin, &RunProps::latin_hint},
                                         {&RunProps::east_asian, &RunProps::east_asian_hint},
                                         {&RunProps::complex_script, &RunProps::complex_script_hint}};
  for (const auto& [name, hint] : slots) {
    RunProps source;
    source.*name = "Book Face";
    source.*hint = serif;
    RunProps own;
    own.*name = "Plain Face";
    run_props_merge(own, source);
    EXPECT_EQ(own.*name, "Plain Face");
    // The hint stays absent on purpose: the source's hint describes "Book Face", not the face this
    // run keeps.
    EXPECT_FALSE(own.*hint);
    RunProps none;
    run_props_merge(none, source);
    EXPECT_EQ(none.*name, "Book Face");
    EXPECT_EQ(none.*hint, serif);
  }
  // Bullet fonts follow the same rule, this time through the paragraph merge.
  ParagraphProps source;
  source.bullet_font = "Book Face";
  source.bullet_font_hint = serif;
  ParagraphProps own;
  own.bullet_font = "Wingdings";
  paragraph_props_merge(own, source);
  EXPECT_FALSE(own.bullet_font_hint);
  ParagraphProps none;
  paragraph_props_merge(none, source);
  EXPECT_EQ(none.bullet_font_hint, serif);
}

// Whichever side supplies the preset also supplies the adjust list, because the numbers mean
// nothing apart from their preset. The anchor merges independently, so a target can take the
// source's warp and keep its own anchor.
TEST(TextMerge, BodyWarpMovesWithItsPreset) {
  BodyProps source;
  source.warp_preset = "textArchUp";
  source.warp_adjust = {1.0, 2.0};
  source.anchor = TextAnchor::kBottom;

  BodyProps no_preset;  // adjust values without a preset are replaced
  no_preset.warp_adjust = {9.0};
  no_preset.anchor = TextAnchor::kTop;
  body_props_merge(no_preset, source);
  EXPECT_EQ(no_preset.warp_preset, "textArchUp");
  EXPECT_EQ(no_preset.warp_adjust, (std::vector<double>{1.0, 2.0}));
  EXPECT_EQ(no_preset.anchor, TextAnchor::kTop);

  BodyProps own;  // a preset keeps its own (even empty) list
  own.warp_preset = "textNoShape";
  body_props_merge(own, source);
  EXPECT_EQ(own.warp_preset, "textNoShape");
  EXPECT_TRUE(own.warp_adjust.empty());

  // With no preset on either side the source's list still wins, so {3.0} is replaced by an empty
  // list.
  BodyProps both_absent;
  both_absent.warp_adjust = {3.0};
  body_props_merge(both_absent, BodyProps{});
  EXPECT_FALSE(both_absent.warp_preset);
  EXPECT_TRUE(both_absent.warp_adjust.empty());
}

}  // namespace
}  // namespace quarvelin::model
