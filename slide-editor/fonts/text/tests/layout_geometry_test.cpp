// Exact geometry on the layout test font: 1000 units per em, ascent 800 and descent 200,
// glyphs 500 wide, so a 10 pt run has 5 pt advances, a 12 pt natural line and its baseline
// at 9.6 pt.
#include <gtest/gtest.h>

#include "slide-editor/fonts/fontdb/queries.h"
#include "slide-editor/fonts/text/decorations.h"
#include "slide-editor/fonts/text/lines.h"
#include "slide-editor/fonts/text/tests/text_fixtures.h"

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

// In points: wide enough for rounding in sums of advances, far too narrow to hide a real shift.
constexpr double kEps = 1e-9;

// One paragraph with one run in the layout test font, so widths can be counted as half the size
// per character.
model::Paragraph plain(std::string_view text, double size = 10) { return paragraph_of({text_run(text, sized(size))}); }

// Five visible characters of 5 pt make a 25 pt line. The two trailing spaces are outside the line
// but still belong to the paragraph, which is why line arrays and paragraph arrays differ in
// length below.
TEST(LaidOutText, OneLineGeometryIsExact) {
  Deck deck;
  const auto shape = shape_with({plain("AB CD  ")}, no_insets());
  const TextLayout layout = lay_out(deck, shape, box_options(0, 0, 100, 100));
  ASSERT_EQ(layout.lines.size(), 1U);
  const TextLine& line = layout.lines[0];
  EXPECT_EQ(line.start, 0U);
  EXPECT_EQ(line.end, 5U);  // trailing spaces excluded
  EXPECT_NEAR(line.top, 0, kEps);
  EXPECT_NEAR(line.baseline, 9.6, kEps);
  EXPECT_NEAR(line.bottom, 12, kEps);
  EXPECT_NEAR(line.left, 0, kEps);
  EXPECT_NEAR(line.right, 25, kEps);
  // Caret positions sit between characters, so a line has one more of them than it has characters.
  const std::vector<double> carets{0, 5, 10, 15, 20, 25};
  ASSERT_EQ(line.caret_x.size(), carets.size());
  for (std::size_t i = 0; i < carets.size(); ++i) EXPECT_NEAR(line.caret_x[i], carets[i], kEps);
  ASSERT_EQ(line.char_boxes.size(), 5U);
  EXPECT_NEAR(line.char_boxes[3].first, 15, kEps);
  EXPECT_NEAR(line.char_boxes[3].second, 20, kEps);
  EXPECT_EQ(line.boundaries, (std::vector<std::uint8_t>(5, 1)));
  EXPECT_NEAR(layout.text_height, 12, kEps);
  EXPECT_FALSE(layout.overflow);
  EXPECT_EQ(layout.paragraph_lines, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 1}}));
  ASSERT_EQ(layout.caret_stops.size(), 1U);
  // Seven characters, trailing spaces included, and one entry for the end of the paragraph.
  EXPECT_EQ(layout.caret_stops[0].size(), 8U);
  ASSERT_EQ(layout.runs.size(), 1U);
  const GlyphRun& run = layout.runs[0];
  EXPECT_EQ(run.face->family, "Layout Test");
  EXPECT_NEAR(run.size, 10, kEps);
  ASSERT_EQ(run.glyphs.size(), 5U);
  // The fifth glyph starts after four advances of 5 pt, and its y is the baseline, not the top of
  // the line.
  EXPECT_NEAR(run.glyphs[4].x, 20, kEps);
  EXPECT_NEAR(run.glyphs[4].y, 9.6, kEps);
  EXPECT_EQ(run.first_char, 0U);
  EXPECT_EQ(run.end_char, 5U);
}

// A body without paragraphs has no lines at all, but a paragraph without text still takes one line
// with one caret position, so that a caret can be placed in it.
TEST(LaidOutText, EmptyBodiesAndParagraphs) {
  Deck deck;
  const auto none = shape_with({}, no_insets());
  const TextLayout empty = lay_out(deck, none, box_options(0, 0, 100, 100));
  EXPECT_TRUE(empty.lines.empty());
  EXPECT_TRUE(empty.runs.empty());
  EXPECT_EQ(empty.text_height, 0);
  EXPECT_FALSE(empty.overflow);

  model::Paragraph blank;
  blank.end_run_props = sized(20);
  const auto shape = shape_with({blank}, no_insets());
  const TextLayout layout = lay_out(deck, shape, box_options(0, 0, 100, 100));
  ASSERT_EQ(layout.lines.size(), 1U);
  // 20 pt times the natural line factor of 1.2.
  EXPECT_NEAR(layout.lines[0].bottom, 24, kEps);  // the end-of-paragraph size
  EXPECT_EQ(layout.lines[0].caret_x.size(), 1U);
  EXPECT_EQ(layout.paragraph_lines[0].second, 1U);
  EXPECT_EQ(layout.caret_stops[0], (std::vector<std::uint8_t>{1}));
}

TEST(LaidOutText, CaretStopsFollowGraphemeClusters) {
  Deck deck;
  // A combining mark first: entry 0 stays 1; the mark after e is no stop.
  const auto shape = shape_with({plain("\u0301e\u0301A")}, no_insets());
  const TextLayout layout = lay_out(deck, shape, box_options(0, 0, 100, 100));
  EXPECT_EQ(layout.caret_stops[0], (std::vector<std::uint8_t>{1, 1, 0, 1, 1}));
  // The line's list has an entry per character and leaves out the end entry that the paragraph's
  // list carries.
  EXPECT_EQ(layout.lines[0].boundaries, (std::vector<std::uint8_t>{1, 1, 0, 1}));
  // The zero-width mark after e takes no room.
  EXPECT_NEAR(layout.lines[0].char_boxes[2].second - layout.lines[0].char_boxes[2].first, 0, kEps);
}

// With the line's top at 0, its bottom is its height. A reduction is subtracted from a percentage,
// (0.5 - 0.2) x 12 = 3.6, but scales a spacing in points, 20 x (1 - 0.2) = 16. In each case the
// baseline lies at 80 % of the height. The floor is a tenth of the spacing itself: 0.5 x 0.1 x 12
// = 0.6, where 0.5 - 0.48 would leave only 0.24.
TEST(LineSpacing, HeightsAndBaselines) {
  Deck deck;
  struct Case {
    const char* name;
    // Absent means single spacing, which is the font's natural line of 12 pt.
    std::optional<model::Spacing> spacing;
    double reduction;
    double bottom;
    double baseline;
  };
  const Case cases[] = {
      {"single", std::nullopt, 0, 12, 9.6},
      {"single less 10 %", std::nullopt, 0.1, 10.8, 8.64},
      {"points sit at 80 %", model::Spacing::points(20), 0, 20, 16},
      {"points with reduction", model::Spacing::points(20), 0.2, 16, 12.8},
      {"50 % less 20 %", model::Spacing::percent(0.5), 0.2, 3.6, 2.88},
      {"50 % less 48 % floors at a tenth", model::Spacing::percent(0.5), 0.48, 0.6, 0.48},
      {"150 %", model::Spacing::percent(1.5), 0, 18, 14.4},
  };
  for (const auto& c : cases) {
    model::ParagraphProps props;
    props.line_spacing = c.spacing;
    const auto shape = shape_with({paragraph_of({text_run("A", sized(10))}, props)}, no_insets());
    const auto options = box_options(0, 0, 100, 100);
    // Calls the inner layout step directly, with scale 1, because the reduction normally comes
    // from the body's autofit and could not be chosen freely through lay_out.
    const TextLayout layout =
        layout_paragraphs(deck.context, shape, shape.text->paragraphs, shape.text->body_props, options, 1, c.reduction);
    ASSERT_EQ(layout.lines.size(), 1U) << c.name;
    EXPECT_NEAR(layout.lines[0].bottom, c.bottom, kEps) << c.name;
    EXPECT_NEAR(layout.lines[0].baseline, c.baseline, kEps) << c.name;
  }
}

// The space before the first paragraph and after the last counts only when the body asks for it.
// Between paragraphs the two distances add up rather than the larger one winning.
TEST(LineSpacing, FirstAndLastParagraphSpacing) {
  Deck deck;
  model::ParagraphProps props;
  props.space_before = model::Spacing::points(10);
  props.space_after = model::Spacing::points(6);
  for (bool first_last : {false, true}) {
    model::BodyProps body = no_insets();
    body.space_first_last_para = first_last;
    const auto shape =
        shape_with({paragraph_of({text_run("A", sized(10))}, props), paragraph_of({text_run("B", sized(10))}, props)},
                   body);
    const TextLayout layout = lay_out(deck, shape, box_options(0, 0, 100, 100));
    ASSERT_EQ(layout.lines.size(), 2U);
    EXPECT_NEAR(layout.lines[0].top, first_last ? 10 : 0, kEps);
    EXPECT_NEAR(layout.lines[1].top - layout.lines[0].bottom, 16, kEps);  // after 6 + before 10
    // With the flag 10 + 12 + 6 + 10 + 12 + 6 = 56; without it the outer 10 and 6 drop out and 40
    // remains.
    EXPECT_NEAR(layout.text_height, first_last ? 56 : 40, kEps);
  }
  // A percentage is of the paragraph's size times 1.2.
  model::ParagraphProps percent;
  percent.space_before = model::Spacing::percent(0.5);
  const auto shape = shape_with({plain("A"), paragraph_of({text_run("B", sized(10))}, percent)}, no_insets());
  const TextLayout layout = lay_out(deck, shape, box_options(0, 0, 100, 100));
  // Half of 10 x 1.2 is 6 pt, added below the first line's 12.
  EXPECT_NEAR(layout.lines[1].top, 18, kEps);
}

// In 42 pt three words of the four fit: eight characters make 40 pt, and the remaining 2 pt go to
// the two spaces, 1 each. The fourth word forms the last line and keeps its 10 pt, except that
// distributed text stretches that line as well. A single distributed character has no gap to
// stretch, so it is centred at (40 - 5) / 2 = 17.5.
TEST(Justification, AlignmentAndJustifiedLines) {
  Deck deck;
  struct Case {
    const char* name;
    model::TextAlign align;
    std::string text;
    double width;
    // The length of this list is also the number of lines expected.
    std::vector<double> lefts;   // left of each line
    std::vector<double> rights;  // right of each line
  };
  const Case cases[] = {
      {"left", model::TextAlign::kLeft, "AA", 40, {0}, {10}},
      {"centre", model::TextAlign::kCenter, "AA", 40, {15}, {25}},
      {"right", model::TextAlign::kRight, "AA", 40, {30}, {40}},
      {"just spreads spaces, not on the last line", model::TextAlign::kJustified, "AA AA AA AA", 42, {0, 0},
       {42, 10}},
      {"justLow without kashida spreads spaces", model::TextAlign::kJustifiedLow, "AA AA AA AA", 42, {0, 0},
       {42, 10}},
      {"dist stretches the last line too", model::TextAlign::kDistributed, "AAA", 40, {0}, {40}},
      {"dist with one character centres it", model::TextAlign::kDistributed, "A", 40, {17.5}, {22.5}},
  };
  for (const auto& c : cases) {
    model::ParagraphProps props;
    props.alignment = c.align;
    const auto shape = shape_with({paragraph_of({text_run(c.text, sized(10))}, props)}, no_insets());
    const TextLayout layout = lay_out(deck, shape, box_options(0, 0, c.width, 100));
    // Has to stop the test on a mismatch, because the loop below indexes the lines by the expected
    // count.
    ASSERT_EQ(layout.lines.size(), c.lefts.size()) << c.name;
    for (std::size_t i = 0; i < c.lefts.size(); ++i) {
      EXPECT_NEAR(layout.lines[i].left, c.lefts[i], kEps) << c.name << " line " << i;
      EXPECT_NEAR(layout.lines[i].right, c.rights[i], kEps) << c.name << " line " << i;
    }
  }
}

// The character after a tab shows where the tab ended. For a right stop at 60 the 10 pt of BB
// start at 50, and for a centre stop at 55. With a decimal stop the left edge of the point lands
// on the stop, and without a point the end of the number does, so the 5 of 125 starts at 95.
TEST(LineBreaking, TabsAndStops) {
  Deck deck;
  struct Case {
    const char* name;
    std::string text;
    std::vector<model::TabStop> stops;
    // Counted in characters with the tab included: 21 is the B after twenty letters and the tab.
    std::size_t probe;  // character whose left edge is checked
    double left;
  };
  // The text ends at 100, so the stop at 100.4 is too near to use, and the tab goes on to 144, the
  // second of the default stops 72 pt apart.
  const std::string twenty(20, 'A');  // 100 pt
  const Case cases[] = {
      {"a stop within half a point is passed over", twenty + "\tB", {{"l", 50}, {"l", 100.4}}, 21, 144},
      {"the next default stop", "A\tB", {}, 2, 72},
      {"a left stop", "A\tB", {{"l", 30}}, 2, 30},
      {"a right stop", "\tBB", {{"r", 60}}, 1, 50},
      {"a centre stop", "\tBB", {{"ctr", 60}}, 1, 55},
      {"a decimal stop aligns the point", "\t12.5", {{"dec", 100}}, 3, 100},
      {"a decimal stop without a point aligns right", "\t125", {{"dec", 100}}, 3, 95},
  };
  for (const auto& c : cases) {
    model::ParagraphProps props;
    props.tab_stops = c.stops;
    const auto shape = shape_with({paragraph_of({text_run(c.text, sized(10))}, props)}, no_insets());
    // 400 pt is wide enough that no tab can push the text onto a second line, which would spoil
    // the left edges.
    const TextLayout layout = lay_out(deck, shape, box_options(0, 0, 400, 100));
    ASSERT_EQ(layout.lines.size(), 1U) << c.name;
    EXPECT_NEAR(layout.lines[0].char_boxes[c.probe].first, c.left, kEps) << c.name;
  }
}

TEST(LineBreaking, TabsFarOutStayFinite) {
  // A position past 2^63 tab units saturates instead of overflowing the stop count.
  const ShapedParagraph p;
  const ParagraphMetrics m;
  // These positions cannot be counted in whole tab steps by a 64-bit integer: too large in either
  // direction, infinite, or not a number.
  for (double at : {1e300, -1e300, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    const double advance = tab_advance(p, m, 0, at);
    // Written as a comparison because it is false for NaN, so a NaN advance fails too. An advance
    // of at least 1 means the tab still moves forward.
    EXPECT_TRUE(advance >= 1) << at;
  }
}

// The ranges are half-open, and a gap between one end and the next start is what the break
// swallowed: the space at 5 in "AA AA AA", five spaces in the second case, or the break character
// itself. Lines that split a word have no gap. Even in a 1 pt column a line takes one visible
// character, otherwise the breaking would never get to the end.
TEST(LineBreaking, WrappingRules) {
  Deck deck;
  struct Case {
    const char* name;
    std::string text;
    double width;
    bool wrap;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> lines;  // (start, end)
  };
  const Case cases[] = {
      {"words", "AA AA AA", 27, true, {{0, 5}, {6, 8}}},
      {"spaces may run past the margin", "AA     AA", 12, true, {{0, 2}, {7, 9}}},
      {"a word wider than the line keeps a cluster per line", "AAAAAA", 12, true, {{0, 2}, {2, 4}, {4, 6}}},
      {"a column narrower than one character", "AAA", 1, true, {{0, 1}, {1, 2}, {2, 3}}},
      {"no wrap ends lines only at breaks", "AA AA AA AA AA", 12, false, {{0, 14}}},
      {"a line break ends the line, wrapped or not", "AA\vAA", 100, false, {{0, 2}, {3, 5}}},
      {"a final line break adds an empty line", "AA\v", 100, true, {{0, 2}, {3, 3}}},
      {"a final tab", "AA\t", 12, true, {{0, 2}, {2, 3}}},
      {"zero-width characters only", "\u200B\u200B\u200B", 1, true, {{0, 3}}},
  };
  for (const auto& c : cases) {
    model::BodyProps body = no_insets();
    // Without wrapping the width plays no part, so 14 characters stay on one line in 12 pt.
    body.wrap = c.wrap ? model::TextWrap::kSquare : model::TextWrap::kNone;
    const auto shape = shape_with({plain(c.text)}, body);
    const TextLayout layout = lay_out(deck, shape, box_options(0, 0, c.width, 100));
    std::vector<std::pair<std::uint64_t, std::uint64_t>> got;
    for (const auto& line : layout.lines) got.emplace_back(line.start, line.end);
    EXPECT_EQ(got, c.lines) << c.name;
  }
}

// The soft hyphen is a character of the text, so the first line ends at 4, after it. Three letters
// and the visible hyphen fill the 20 pt exactly; a hyphen left out of the width would let the line
// run over.
TEST(LineBreaking, SoftHyphenShowsOnlyAtALineEnd) {
  Deck deck;
  const auto shape = shape_with({plain("AAA\u00ADBBB")}, no_insets());
  const TextLayout layout = lay_out(deck, shape, box_options(0, 0, 20, 100));
  ASSERT_EQ(layout.lines.size(), 2U);
  EXPECT_EQ(layout.lines[0].end, 4U);
  EXPECT_NEAR(layout.lines[0].right, 20, kEps);  // the hyphen takes the width of "-"
  const FaceHandle face = layout.runs[0].face;
  const std::uint32_t hyphen = font_face_glyph_for_char(*face, '-');
  // Counted over all runs, since the test must show that the hyphen is drawn exactly once and not
  // again at the start of the second line.
  int hyphens = 0;
  for (const auto& run : layout.runs) {
    for (const auto& g : run.glyphs) {
      if (g.glyph_id == hyphen) {
        ++hyphens;
        EXPECT_NEAR(g.x, 15, kEps);
      }
    }
  }
  EXPECT_EQ(hyphens, 1);
  // On one line the soft hyphen adds nothing.
  const TextLayout wide = lay_out(deck, shape, box_options(0, 0, 100, 100));
  ASSERT_EQ(wide.lines.size(), 1U);
  // Six letters of 5 pt; the unused break point has no width.
  EXPECT_NEAR(wide.lines[0].right, 30, kEps);
}

// An empty paragraph is given the number that comes next but does not use it up, so two empty ones
// and the b after them all get 2. The deeper paragraph counts on its own from 1 and leaves the
// outer count alone, so c gets 3. A paragraph without numbering ends the sequence, and d starts
// again at 1.
TEST(LineBreaking, NumberCountersRestart) {
  Deck deck;
  model::ParagraphProps numbered;
  numbered.bullet = model::bullet::AutoNumber{"arabicPeriod", 1};
  model::ParagraphProps unnumbered;
  unnumbered.bullet = model::bullet::None{};
  model::Paragraph empty_numbered;
  empty_numbered.props = numbered;
  model::Paragraph deeper = paragraph_of({text_run("x")}, numbered);
  deeper.level = 1;
  const std::vector<model::Paragraph> paragraphs{
      paragraph_of({text_run("a")}, numbered), empty_numbered, empty_numbered, paragraph_of({text_run("b")}, numbered),
      deeper, paragraph_of({text_run("c")}, numbered), paragraph_of({text_run("plain")}, unnumbered),
      paragraph_of({text_run("d")}, numbered)};
  const auto shape = shape_with(paragraphs);
  const auto numbers = number_paragraphs(deck.context, shape, paragraphs);
  const std::vector<std::optional<std::uint32_t>> expected{1, 2, 2, 2, 1, 3, std::nullopt, 1};
  EXPECT_EQ(numbers, expected);
}

// Bullets come as a run of their own ahead of the text, so run 0 is the bullet and run 1 the
// letters. The three layouts move the bullet by hanging indent, by positive indent and by
// alignment.
TEST(Bullets, CharacterBulletAndNumberLabels) {
  Deck deck;
  model::ParagraphProps props;
  props.bullet = model::bullet::Character{"\u2022"};
  props.margin_left = 20;
  props.indent = -20;
  const auto shape = shape_with({paragraph_of({text_run("AB", sized(10))}, props)}, no_insets());
  const TextLayout layout = lay_out(deck, shape, box_options(0, 0, 100, 100));
  ASSERT_EQ(layout.runs.size(), 2U);
  EXPECT_EQ(layout.runs[0].first_char, 0U);
  // The bullet is not part of the paragraph's characters, so it has no clusters that map glyphs
  // back to text.
  EXPECT_TRUE(layout.runs[0].clusters.empty());
  EXPECT_NEAR(layout.runs[0].glyphs[0].x, 0, kEps);       // bullet start max(20 - 20, 0)
  EXPECT_NEAR(layout.lines[0].char_boxes[0].first, 20, kEps);  // hanging at marL
  EXPECT_NEAR(layout.lines[0].indent, 20, kEps);

  // A positive indent puts the text right after the bullet.
  props.margin_left = 0;
  props.indent = 10;
  const auto indented = shape_with({paragraph_of({text_run("AB", sized(10))}, props)}, no_insets());
  const TextLayout second = lay_out(deck, indented, box_options(0, 0, 100, 100));
  EXPECT_NEAR(second.runs[0].glyphs[0].x, 10, kEps);
  // The bullet starts at 10 and is 5 pt wide, so the text follows at 15.
  EXPECT_NEAR(second.lines[0].char_boxes[0].first, 15, kEps);

  // Centred lines carry the bullet with them.
  props.indent = 0;
  props.alignment = model::TextAlign::kCenter;
  const auto centred = shape_with({paragraph_of({text_run("AB", sized(10))}, props)}, no_insets());
  const TextLayout third = lay_out(deck, centred, box_options(0, 0, 100, 100));
  // The line's left edge is that of the text; the bullet stands its own 5 pt width before it,
  // wherever centring has moved the line.
  const double shift = third.lines[0].left - 5;
  EXPECT_NEAR(third.runs[0].glyphs[0].x, shift, kEps);
}

// The bullet of an empty paragraph is shaped in both cases, but the colour override decides which
// list receives it: the separate one without an override, the ordinary runs with it. The other
// list must stay empty, or the bullet would be there twice.
TEST(Bullets, EmptyParagraphBulletsNeedTheOverride) {
  Deck deck;
  model::ParagraphProps props;
  props.bullet = model::bullet::Character{"\u2022"};
  model::Paragraph empty;
  empty.props = props;
  const auto shape = shape_with({empty}, no_insets());
  TextLayoutOptions options = box_options(0, 0, 100, 100);
  const TextLayout plain_layout = lay_out(deck, shape, options);
  EXPECT_TRUE(plain_layout.runs.empty());
  ASSERT_EQ(plain_layout.empty_paragraph_runs.size(), 1U);
  options.color_override = model::rgba(0x59, 0x59, 0x59);
  const TextLayout prompt = lay_out(deck, shape, options);
  ASSERT_EQ(prompt.runs.size(), 1U);
  EXPECT_EQ(prompt.runs[0].color, model::rgba(0x59, 0x59, 0x59));
  EXPECT_TRUE(prompt.empty_paragraph_runs.empty());
}

// Neighbouring pieces of the same line and colour join into one rectangle, so the count of
// decorations is tested as strictly as their place. A strike alone breaks at the space (5 to 10
// stays free), while together with an underline it runs from 0 to 15.
TEST(Decorations, UnderlinesStrikesAndMerging) {
  Deck deck;
  model::RunProps underlined = sized(10);
  underlined.underline = "sng";
  // Copied from the first set so that only the colour differs and nothing else can cause the
  // split.
  model::RunProps red = underlined;
  red.fill = model::fill_solid(model::Color::srgb(model::rgba(255, 0, 0)));
  model::RunProps struck = sized(10);
  struck.strike = model::TextStrike::kSingle;
  model::RunProps both = struck;
  both.underline = "sng";
  struct Case {
    const char* name;
    std::vector<model::TextRun> runs;
    // Each is x0, y0, x1, y1 in points, in the order the layout lists them: the underline before
    // the strike.
    std::vector<std::array<double, 4>> rects;
  };
  // c = 0.01: underline at 9.6 + 1, 0.5 thick; strikeout at 9.6 - 3, 0.5 thick.
  const Case cases[] = {
      {"an underlined word is one rectangle", {text_run("ABC", underlined)}, {{0, 10.6, 15, 11.1}}},
      {"another colour starts another", {text_run("AB", underlined), text_run("C", red)},
       {{0, 10.6, 10, 11.1}, {10, 10.6, 15, 11.1}}},
      {"a strike has gaps at spaces", {text_run("A B", struck)}, {{0, 6.6, 5, 7.1}, {10, 6.6, 15, 7.1}}},
      {"with an underline the strike runs through",
       {text_run("A B", both)},
       {{0, 10.6, 15, 11.1}, {0, 6.6, 15, 7.1}}},
  };
  for (const auto& c : cases) {
    const auto shape = shape_with({paragraph_of(c.runs)}, no_insets());
    const TextLayout layout = lay_out(deck, shape, box_options(0, 0, 100, 100));
    ASSERT_EQ(layout.decorations.size(), c.rects.size()) << c.name;
    for (std::size_t i = 0; i < c.rects.size(); ++i) {
      const auto& d = layout.decorations[i];
      EXPECT_NEAR(d.x0, c.rects[i][0], kEps) << c.name << " " << i;
      EXPECT_NEAR(d.y0, c.rects[i][1], kEps) << c.name << " " << i;
      EXPECT_NEAR(d.x1, c.rects[i][2], kEps) << c.name << " " << i;
      EXPECT_NEAR(d.y1, c.rects[i][3], kEps) << c.name << " " << i;
    }
  }
}

// Kind 0 is a plain rectangle, 1 a dashed one and 2 a wave. The heavy forms are thicker, 10.1 to
// 10.875 against 10.6 to 11.1 for the normal line, and a double line is the one here that needs
// two pieces.
TEST(Decorations, KindsOfUnderline) {
  Deck deck;
  struct Case {
    const char* token;
    std::uint8_t kind;
    std::size_t pieces;
    double y0, y1;  // of the first piece, below the 9.6 baseline
  };
  const Case cases[] = {
      {"dbl", 0, 2, 10.1, 10.375},   {"heavy", 0, 1, 10.1, 10.875},  {"dotted", 1, 1, 10.6, 11.1},
      {"dashHeavy", 1, 1, 10.1, 10.875}, {"wavy", 2, 1, 10.3, 11.15}, {"words", 0, 1, 10.6, 11.1},
  };
  for (const auto& c : cases) {
    model::RunProps props = sized(10);
    props.underline = c.token;
    const auto shape = shape_with({paragraph_of({text_run("AB", props)})}, no_insets());
    const TextLayout layout = lay_out(deck, shape, box_options(0, 0, 100, 100));
    ASSERT_EQ(layout.decorations.size(), c.pieces) << c.token;
    EXPECT_EQ(layout.decorations[0].kind, c.kind) << c.token;
    EXPECT_NEAR(layout.decorations[0].y0, c.y0, kEps) << c.token;
    EXPECT_NEAR(layout.decorations[0].y1, c.y1, kEps) << c.token;
    // The first piece has to reach the end of both letters, also when it is dashed or wavy.
    EXPECT_NEAR(layout.decorations[0].x1, 10, kEps) << c.token;
  }
}

// Unlike a strike, the highlight does not break at the space: one rectangle covers all 15 pt and
// the full 12 pt height of the line. It must be marked as behind, or it would be painted over the
// letters.
TEST(Decorations, HighlightsSitBehindTheText) {
  Deck deck;
  model::RunProps props = sized(10);
  props.highlight = model::Color::srgb(model::rgba(255, 255, 0));
  const auto shape = shape_with({paragraph_of({text_run("A B", props)})}, no_insets());
  const TextLayout layout = lay_out(deck, shape, box_options(0, 0, 100, 100));
  ASSERT_EQ(layout.decorations.size(), 1U);
  EXPECT_TRUE(layout.decorations[0].behind_text);
  EXPECT_NEAR(layout.decorations[0].x1, 15, kEps);
  EXPECT_NEAR(layout.decorations[0].y1, 12, kEps);
}

// Works on hand-made decorations without a layout. A wave of length 4 has a point every 2 pt, so 0
// to 10 gives six, the last on the lower edge.
TEST(Decorations, DashAndWaveGeometry) {
  TextDecoration wave;
  wave.kind = 2;
  wave.wave_length = 4;
  wave.stroke_width = 0.001;
  wave.x0 = 0;
  wave.x1 = 10;
  wave.y0 = 1;
  wave.y1 = 2;
  const auto segments = dash_segments(wave);
  ASSERT_TRUE(segments.has_value());
  EXPECT_EQ(segments->points.size(), 6U);
  EXPECT_EQ(segments->points[5], (std::pair<double, double>{10, 2}));
  // A stroke of 0.001 is raised to a minimum of 0.01.
  EXPECT_EQ(segments->stroke_width, 0.01);
  TextDecoration solid;
  EXPECT_FALSE(dash_segments(solid).has_value());
  TextDecoration dots;
  dots.kind = 1;
  dots.dash = 0;
  dots.x0 = 0;
  dots.x1 = 0.9;
  const auto rects = dash_pattern_segments(dots);
  // The dots start at 0, 0.2, 0.4, 0.6 and 0.8.
  ASSERT_EQ(rects.size(), 5U);  // 0.1 pt dots and gaps over 0.9 pt of a rectangle 0 pt high
  EXPECT_NEAR(rects[1][0], 0.2, kEps);
  EXPECT_NEAR(rects[1][2], 0.3, kEps);
  TextDecoration huge = dots;
  // The number of pieces is capped, so an absurd width cannot use up the memory: at most 10,000
  // dashes, and for a wave 10,000 full lengths of two points each plus the starting point.
  huge.x1 = 1e12;
  EXPECT_EQ(dash_pattern_segments(huge).size(), 10'000U);
  huge.kind = 2;
  EXPECT_EQ(dash_segments(huge)->points.size(), 20'001U);
}

TEST(Decorations, UprightGlyphsTurnAboutTheirCentre) {
  Deck deck;
  const auto shape = shape_with({plain("A")}, [] {
    auto p = no_insets();
    p.vert = model::TextVert::kWordArtVertical;
    return p;
  }());
  const TextLayout layout = lay_out(deck, shape, box_options(0, 0, 100, 100));
  ASSERT_EQ(layout.runs.size(), 1U);
  // A copy, so that clearing the upright flag further down leaves the layout as it was.
  GlyphRun run = layout.runs[0];
  ASSERT_TRUE(run.upright);
  const auto point = char_anchor_point(run, run.glyphs[0].glyph_id, 10, 20);
  ASSERT_TRUE(point.has_value());
  EXPECT_NEAR(point->first, 12.5, kEps);  // half of the 5 pt advance
  EXPECT_NEAR(point->second, 16.2, kEps);
  run.upright = false;
  EXPECT_FALSE(char_anchor_point(run, run.glyphs[0].glyph_id, 10, 20).has_value());
  // Stacked text centres each upright cluster in a cell as wide as the size.
  EXPECT_NEAR(layout.lines[0].right - layout.lines[0].left, 10, kEps);
  EXPECT_NEAR(run.glyphs[0].x - layout.lines[0].left, 2.5, kEps);
}

// Compares the width of each character's box, so a ligature or kerning shows even where the total
// would hide it. The symbol keeps the ligature, and its 10 pt are split 4 and 6 at the caret
// position rather than in the middle. Kerning takes 2 pt from the A, not from the V.
TEST(RunShaping, LigaturesKerningAndCarets) {
  Deck deck;
  model::RunProps kerned = sized(10);
  kerned.kern = 1;
  // Differs only in colour: two runs that need separate drawing must still be shaped together, or
  // the pair would lose its kerning.
  model::RunProps kerned_red = kerned;
  kerned_red.fill = model::fill_solid(model::Color::srgb(model::rgba(255, 0, 0)));
  struct Case {
    const char* name;
    std::vector<model::TextRun> runs;
    std::vector<double> advances;
  };
  const Case cases[] = {
      {"Latin ligatures are off", {text_run("fi", sized(10))}, {5, 5}},
      {"a symbol keeps them; the caret splits the ligature", {text_run("fi\u263A", sized(10))}, {4, 6, 5}},
      {"kerning off without the attribute", {text_run("AV", sized(10))}, {5, 5}},
      {"kerning on with it", {text_run("AV", kerned)}, {3, 5}},
      {"kerning across runs of one item", {text_run("A", kerned), text_run("V", kerned_red)}, {3, 5}},
      {"a zero-width mark", {text_run("e\u0301", sized(10))}, {5, 0}},
      {"letter spacing after each cluster", {text_run("A\u0301B", [] {
                                                 auto p = sized(10);
                                                 p.spacing = 2;
                                                 return p;
                                               }())},
       {7, 0, 7}},
  };
  for (const auto& c : cases) {
    const auto shape = shape_with({paragraph_of(c.runs)}, no_insets());
    const TextLayout layout = lay_out(deck, shape, box_options(0, 0, 200, 100));
    ASSERT_EQ(layout.lines.size(), 1U) << c.name;
    const auto& boxes = layout.lines[0].char_boxes;
    ASSERT_EQ(boxes.size(), c.advances.size()) << c.name;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_NEAR(boxes[i].second - boxes[i].first, c.advances[i], kEps) << c.name << " " << i;
    }
  }
}

// Small capitals change both the glyph and the size, so "Ab" becomes two runs: A at 10 pt and a
// capital B at 8 pt, 4 pt wide.
TEST(RunShaping, CapsSizesAndShifts) {
  Deck deck;
  model::RunProps small = sized(10);
  small.caps = model::TextCaps::kSmall;
  const auto shape = shape_with({paragraph_of({text_run("Ab", small)})}, no_insets());
  const TextLayout layout = lay_out(deck, shape, box_options(0, 0, 200, 100));
  ASSERT_EQ(layout.runs.size(), 2U);
  EXPECT_NEAR(layout.runs[0].size, 10, kEps);
  EXPECT_NEAR(layout.runs[1].size, 8, kEps);
  const FaceHandle face = layout.runs[0].face;
  EXPECT_EQ(layout.runs[1].glyphs[0].glyph_id, font_face_glyph_for_char(*face, 'B'));
  EXPECT_NEAR(layout.lines[0].char_boxes[1].second - layout.lines[0].char_boxes[1].first, 4, kEps);

  model::RunProps all = sized(10);
  all.caps = model::TextCaps::kAll;
  const auto caps = shape_with({paragraph_of({text_run("\u00DF\u00E9", all)})}, no_insets());
  const TextLayout upper = lay_out(deck, caps, box_options(0, 0, 200, 100));
  ASSERT_EQ(upper.runs.size(), 1U);
  // A character whose capital form is two letters keeps its own glyph, so the count of characters
  // and their positions does not change.
  EXPECT_EQ(upper.runs[0].glyphs[0].glyph_id, font_face_glyph_for_char(*face, U'\u00DF'));  // two letters upper
  EXPECT_EQ(upper.runs[0].glyphs[1].glyph_id, font_face_glyph_for_char(*face, U'\u00C9'));

  model::RunProps super = sized(10);
  super.baseline = 0.3;
  const auto raised = shape_with({paragraph_of({text_run("A", super)})}, no_insets());
  const TextLayout sup = lay_out(deck, raised, box_options(0, 0, 200, 100));
  EXPECT_NEAR(sup.runs[0].size, 6.6, kEps);
  // y grows downwards, so raising by 0.3 x 10 pt lowers the value by 3. The shift uses the full
  // size, the glyph is drawn at 0.66 of it.
  EXPECT_NEAR(sup.runs[0].glyphs[0].y, 9.6 - 3, kEps);
  EXPECT_NEAR(sup.lines[0].right, 3.3, kEps);
}

// The 200 x 100 box has its centre at (100, 50). Turned text is laid out in a 100 x 200 box about
// the same centre, which begins at 50 and -50, and the rotation then brings it back over the
// shape. With an extra turn of 5 the box is not swapped. One 12 pt line anchored at the bottom
// starts at 100 - 12 = 88, and in the centre at 44.
TEST(BodyLayout, TurningAnchoringAndColumns) {
  Deck deck;
  struct Case {
    const char* name;
    model::BodyProps props;
    double rotation;
    double content_left;
    double first_top;
  };
  const auto with = [](auto set) {
    model::BodyProps p = no_insets();
    set(p);
    return p;
  };
  const Case cases[] = {
      {"vert with rot 0 swaps the box", with([](auto& p) { p.vert = model::TextVert::kVertical; }), 90, 50, -50},
      {"vert270 swaps the box", with([](auto& p) { p.vert = model::TextVert::kVertical270; }), 270, 50, -50},
      {"vert with rot 5 does not", with([](auto& p) {
         p.vert = model::TextVert::kVertical;
         p.rotation = 5;
       }), 95, 0, 0},
      {"bottom", with([](auto& p) { p.anchor = model::TextAnchor::kBottom; }), 0, 0, 88},
      {"just anchors like bottom", with([](auto& p) { p.anchor = model::TextAnchor::kJustified; }), 0, 0, 88},
      {"dist anchors like bottom", with([](auto& p) { p.anchor = model::TextAnchor::kDistributed; }), 0, 0, 88},
      {"centre", with([](auto& p) { p.anchor = model::TextAnchor::kCenter; }), 0, 0, 44},
      {"default insets", model::BodyProps{}, 0, 7.2, 3.6},
      {"insets larger than the box", with([](auto& p) {
         p.left_inset = 500;
         p.top_inset = 500;
       }), 0, 500, 500},
  };
  for (const auto& c : cases) {
    const auto shape = shape_with({plain("A")}, c.props);
    const TextLayout layout = lay_out(deck, shape, box_options(0, 0, 200, 100));
    EXPECT_NEAR(layout.rotation, c.rotation, kEps) << c.name;
    EXPECT_NEAR(layout.content_left, c.content_left, kEps) << c.name;
    ASSERT_EQ(layout.lines.size(), 1U) << c.name;
    EXPECT_NEAR(layout.lines[0].top, c.first_top, kEps) << c.name;
  }
}

TEST(BodyLayout, ColumnCountsAndCentring) {
  Deck deck;
  // Twenty one-line paragraphs in a box one line high: each column takes a single line, so the
  // column of the last line shows how many columns there are.
  std::vector<model::Paragraph> many(20, plain("A"));
  for (auto [count, expected_last] : {std::pair<std::uint32_t, std::uint64_t>{0, 0}, {1, 0}, {3, 2}, {20, 15}}) {
    model::BodyProps props = no_insets();
    props.column_count = count;
    const auto shape = shape_with(many, props);
    const TextLayout layout = lay_out(deck, shape, box_options(0, 0, 160, 12));
    // Counts 0 and 1 both give one column, text that does not fit stays in the last column, and 20
    // is cut to 16, whose last index is 15.
    EXPECT_EQ(layout.lines.back().column, expected_last) << count;
    if (count >= 2) {
      EXPECT_NEAR(layout.lines[1].top, 0, kEps) << count;
      EXPECT_NEAR(layout.lines[1].left, 160.0 / std::min(count, 16U), kEps) << count;
    }
  }
  // Right-to-left columns start at the right.
  model::BodyProps rtl = no_insets();
  rtl.column_count = 2;
  // The columns are 50 pt wide; only their order is mirrored, not the alignment inside them.
  rtl.rtl_columns = true;
  const TextLayout mirrored = lay_out(deck, shape_with({plain("A"), plain("B")}, rtl), box_options(0, 0, 100, 12));
  EXPECT_NEAR(mirrored.lines[0].left, 50, kEps);
  EXPECT_NEAR(mirrored.lines[1].left, 0, kEps);

  model::BodyProps centred = no_insets();
  centred.anchor_center = true;
  const TextLayout block = lay_out(deck, shape_with({plain("AA"), plain("AAAA")}, centred), box_options(0, 0, 100, 100));
  // The widest line, 20 pt, decides where the block goes: (100 - 20) / 2 = 40. The shorter line
  // starts at the same 40 instead of being centred by itself.
  EXPECT_NEAR(block.lines[0].left, 40, kEps);
  EXPECT_NEAR(block.lines[1].left, 40, kEps);
  centred.column_count = 2;
  const TextLayout ignored = lay_out(deck, shape_with({plain("AA")}, centred), box_options(0, 0, 100, 100));
  // Centring of the block does not apply with two columns, nor to the East Asian vertical text
  // below.
  EXPECT_NEAR(ignored.lines[0].left, 0, kEps);
  centred.column_count = 1;
  centred.vert = model::TextVert::kEastAsianVertical;
  const TextLayout vertical = lay_out(deck, shape_with({plain("AA")}, centred), box_options(0, 0, 100, 100));
  EXPECT_NEAR(vertical.lines[0].left, vertical.content_left, kEps);
}

TEST(LaidOutText, ANarrowerFamilyTakesItsShareOfTheStandInsWidths) {
  Deck deck;
  const auto width = [&](const char* family) {
    const TextLayout layout = lay_out(
        deck, shape_with({paragraph_of({text_run("Foundations of Geometry", sized(48, family))})}, no_insets()),
        box_options(0, 0, 2000, 100));
    // EXPECT, because ASSERT cannot be used in a function that returns a value; the at() calls
    // then throw on an empty layout instead of reading past its end.
    EXPECT_EQ(layout.runs.size(), 1U) << family;
    return std::pair{layout.lines.at(0).right - layout.lines.at(0).left, layout.runs.at(0).width_scale};
  };
  const auto [stand_in, one] = width("DejaVu Sans");
  const auto [lucida, share] = width("Lucida Sans Unicode");
  EXPECT_EQ(one, 1);
  EXPECT_EQ(share, 0.96);
  EXPECT_NEAR(lucida, stand_in * 0.96, 1e-9);
}

// Only a scale that is absent or 100 %, with no stored reduction, starts the search for a smaller
// size. Other stored values are used as they are within limits, even if the text then overflows:
// 80 % gives 48 pt of lines in 30. The size found is 0.63525390625 of 10 pt, and 60 x
// 0.63525390625 x 0.8 = 30.49 is just inside the limit.
TEST(AutoFit, ShrinksOnlyAFullScaleThatOverflows) {
  Deck deck;
  // Five lines of 12 s (1 - r) pt in a 30 pt box: the bisection settles on the largest of its
  // 12 scales with 60 s (1 - r) <= 30.5.
  std::vector<model::Paragraph> five(5, plain("A"));
  struct Case {
    const char* name;
    std::optional<model::Autofit> autofit;
    bool no_autofit;
    double size;
    bool overflow;
  };
  const Case cases[] = {
      {"normAutofit without a scale shrinks", model::Autofit::normal(std::nullopt, 0), false, 10 * 0.63525390625,
       false},
      {"a stored 100 % shrinks", model::Autofit::normal(1.0, 0), false, 10 * 0.63525390625, false},
      {"a stored reduction is used as stored", model::Autofit::normal(std::nullopt, 0.1), false, 10, true},
      {"no_autofit keeps 100 %", model::Autofit::normal(1.0, 0), true, 10, true},
      {"a stored 5 % is used as 10 %", model::Autofit::normal(0.05, 0.5), false, 1, false},
      {"a stored 80 % is used as stored", model::Autofit::normal(0.8, 0), false, 8, true},
      {"spAutoFit lays out once", model::Autofit::shape(), false, 10, true},
  };
  for (const auto& c : cases) {
    model::BodyProps props = no_insets();
    props.autofit = c.autofit;
    const auto shape = shape_with(five, props);
    TextLayoutOptions options = box_options(0, 0, 100, 30);
    options.no_autofit = c.no_autofit;
    const TextLayout layout = lay_out(deck, shape, options);
    ASSERT_FALSE(layout.runs.empty()) << c.name;
    EXPECT_NEAR(layout.runs[0].size, c.size, kEps) << c.name;
    EXPECT_EQ(layout.overflow, c.overflow) << c.name;
  }
  // Without a stored scale, empty paragraphs past the box do not make it shrink; text does.
  std::vector<model::Paragraph> trailing = {plain("A"), plain("A")};
  // Two lines of text end at 24, inside the box, and the four empty ones carry the body on to 72.
  trailing.resize(6, plain(""));
  model::BodyProps unscaled = no_insets();
  unscaled.autofit = model::Autofit::normal(std::nullopt, 0);
  const TextLayout kept = lay_out(deck, shape_with(trailing, unscaled), box_options(0, 0, 100, 30));
  EXPECT_NEAR(kept.runs[0].size, 10, kEps);
  EXPECT_TRUE(kept.overflow);
  // The third line now has text and would end at 36, so the body has to shrink until that line
  // fits, whatever the empty ones after it do.
  trailing[2] = plain("A");
  const TextLayout shrunk = lay_out(deck, shape_with(trailing, unscaled), box_options(0, 0, 100, 30));
  EXPECT_LT(shrunk.runs[0].size, 10);
  EXPECT_LE(shrunk.lines[2].bottom, shrunk.content_bottom + 0.5);
  // The reduction rides with the scale: 5 % and 50 % give (0.1, 0.2), lines of 0.96 pt.
  model::BodyProps tiny = no_insets();
  tiny.autofit = model::Autofit::normal(0.05, 0.5);
  const TextLayout small = lay_out(deck, shape_with(five, tiny), box_options(0, 0, 100, 30));
  // 12 x 0.1 x (1 - 0.2): the scale is raised to 10 % and the reduction cut to 20 %.
  EXPECT_NEAR(small.lines[0].bottom, 0.96, kEps);
  // Even (0.1, 0.2) overflows: that layout is returned.
  std::vector<model::Paragraph> lots(500, plain("A"));
  model::BodyProps full = no_insets();
  full.autofit = model::Autofit::normal(1.0, 0);
  const TextLayout crowded = lay_out(deck, shape_with(lots, full), box_options(0, 0, 100, 30));
  EXPECT_TRUE(crowded.overflow);
  EXPECT_NEAR(crowded.runs[0].size, 1, kEps);
}

TEST(BodyLayout, TextBodyHeight) {
  Deck deck;
  model::Shape shape = shape_with({});
  // Without paragraphs just the default top and bottom insets remain, 3.6 each.
  EXPECT_NEAR(text_body_height(deck.context, shape, *shape.text, {0, 0, 100, 100}, {}), 7.2, kEps);
  model::BodyProps props = no_insets();
  props.top_inset = 1;
  props.autofit = model::Autofit::normal(1.0, 0);
  shape = shape_with({plain("A"), plain("B")}, props);
  // 1 + 12 + 12: the text is measured at full size although the box is 5 pt high and autofit is
  // on, so the result does not depend on that height.
  EXPECT_NEAR(text_body_height(deck.context, shape, *shape.text, {0, 0, 100, 5}, {}), 25, kEps);
}

TEST(BodyLayout, DegenerateBoxesGiveALayout) {
  Deck deck;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Not a number, infinite, turned inside out, tiny and empty. The test asks only that layout ends
  // and returns some lines, not where they are.
  const std::array<double, 4> boxes[] = {
      {nan, nan, nan, nan}, {0, 0, inf, inf}, {-inf, -inf, inf, inf}, {100, 100, 0, 0}, {0, 0, 1, 1}, {0, 0, 0, 0}};
  model::ParagraphProps props;
  props.alignment = model::TextAlign::kJustified;
  // A decimal stop that no text can reach, combined with justification, three columns, autofit, a
  // soft hyphen and a final break, so that each box passes through many of the width calculations
  // at once.
  props.tab_stops = std::vector<model::TabStop>{{"dec", 1e300}};
  for (const auto& box : boxes) {
    model::BodyProps body;
    body.column_count = 3;
    body.autofit = model::Autofit::normal(1.0, 0);
    const auto shape = shape_with({paragraph_of({text_run("AB\tCD EF\u00AD GH\v", sized(10))}, props)}, body);
    TextLayoutOptions options;
    options.box = box;
    const TextLayout layout = lay_out(deck, shape, options);
    EXPECT_FALSE(layout.lines.empty());
  }
}

}  // namespace
}  // namespace quarvelin::fonts
