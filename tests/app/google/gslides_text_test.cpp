// The text readers of Slides API objects: paragraphs with bullets, levels and sizes, whether an
// element holds text, and the BLANK layout.
#include <gtest/gtest.h>

#include "base/json.h"
#include "google/gslides_table.h"
#include "google/gslides_text.h"
#include "testing/gslides_deck_builder.h"

namespace pelnor {
namespace {

using base::json::Json;
using google::GslidesParagraph;

// Level, bullet and size keep their defaults. Since the tests compare whole paragraphs, a bullet
// or size that the reader sets by mistake makes them fail.
GslidesParagraph plain(std::string text) {
  GslidesParagraph p;
  p.text = std::move(text);
  return p;
}

TEST(GslidesModelText, ParagraphTextsAndBlankTests) {
  // Slides text is a flat list in which a paragraph marker opens a paragraph and the runs after it
  // belong to it. These helpers build that list piece by piece, so the tests can leave a marker
  // out or put it in an odd place.
  auto text = [](std::vector<Json> elements) { return Json{{"textElements", elements}}; };
  const Json marker = {{"paragraphMarker", Json::object()}};
  auto run = [](std::string content) { return Json{{"textRun", {{"content", content}}}}; };

  EXPECT_TRUE(google::gslides_read_text(nullptr).empty());
  const Json one = text({marker, run("Hello\n")});
  EXPECT_EQ(google::gslides_read_text(&one), (std::vector<GslidesParagraph>{plain("Hello")}));
  // The run before the first marker becomes a paragraph of its own. After the marker, the
  // auto-text "7" and the line feed join into one paragraph, whose trailing line feed is then cut.
  const Json before = text({run("pre"), marker, Json{{"autoText", {{"content", "7"}}}}, run("\n")});
  EXPECT_EQ(google::gslides_read_text(&before), (std::vector<GslidesParagraph>{plain("pre"), plain("7")}));
  const Json lone = text({marker, run("\n")});
  EXPECT_TRUE(google::gslides_read_text(&lone).empty());
  // The textRun is used because it is there, although its content is not a string; the "x" of the
  // autoText beside it is not read. That leaves a single empty paragraph, which is dropped.
  const Json numeric = text({marker, Json{{"textRun", {{"content", 5}}}, {"autoText", {{"content", "x"}}}}});
  EXPECT_TRUE(google::gslides_read_text(&numeric).empty());

  struct ShapeCase {
    Json element;
    bool has_text;
  };
  // A no-break space counts as blank like an ordinary one, so the second shape holds no text. In
  // the third the first paragraph is empty and the second is not, so the check must look past the
  // first paragraph.
  const ShapeCase shapes[] = {
      {Json{{"image", Json::object()}}, false},
      {Json{{"shape", {{"text", text({marker, run(" \n"), marker, run("\u00a0\n")})}}}}, false},
      {Json{{"shape", {{"text", text({marker, run("\n"), marker, run(" Note\n")})}}}}, true},
      {Json("shape"), false},
  };
  for (const ShapeCase& c : shapes) EXPECT_EQ(google::gslides_shape_has_text(c.element), c.has_text) << c.element;

  struct LayoutCase {
    Json layout;
    std::optional<std::string> id;
  };
  // The name is compared without regard to case but as a whole, so "BLANK 1" does not match. The
  // last layout has a matching name, but its id is a number and therefore gives none.
  const LayoutCase layouts[] = {
      {Json{{"objectId", "L1"}, {"layoutProperties", {{"name", "Blank"}}}}, "L1"},
      {Json{{"objectId", "L2"}, {"layoutProperties", {{"name", "BLANK"}}}}, "L2"},
      {Json{{"objectId", "L3"}, {"layoutProperties", {{"name", "BLANK 1"}}}}, std::nullopt},
      {Json{{"objectId", "L4"}}, std::nullopt},
      {Json{{"objectId", 4}, {"layoutProperties", {{"name", "blank"}}}}, std::nullopt},
  };
  for (const LayoutCase& c : layouts) EXPECT_EQ(google::gslides_blank_layout_id(c.layout), c.id) << c.layout;
}

Json text_of(std::vector<Json> elements) { return Json{{"textElements", std::move(elements)}}; }
Json marker_with(Json bullet) { return Json{{"paragraphMarker", {{"bullet", std::move(bullet)}}}}; }
Json plain_marker() { return Json{{"paragraphMarker", Json::object()}}; }
// The default style is an empty object, so such a run states no font size and the paragraph's size
// stays unset.
Json run_of(std::string content, Json style = Json::object()) {
  return Json{{"textRun", {{"content", std::move(content)}, {"style", std::move(style)}}}};
}
// Returns a whole style object, not just the size, so it fits both run_of and the style of an
// auto-text.
Json font_size(double magnitude, const char* unit) { return Json{{"fontSize", {{"magnitude", magnitude}, {"unit", unit}}}}; }

TEST(GslidesModelText, BulletsLevelsAndSizes) {
  struct Case {
    const char* name;
    Json text;
    std::vector<GslidesParagraph> expected;
  };
  // The expected bullet is the bare glyph: the spaces around it in the input must be trimmed.
  GslidesParagraph circle = plain("Point");
  circle.level = 1;
  circle.bullet = "\u25cf";
  // A bullet object without a glyph gives U+2022. The level keeps its default, so the same value
  // also serves the case where a level of -2 counts as 0.
  GslidesParagraph dotted = plain("Plain dot");
  dotted.bullet = "\u2022";
  // The runs are joined before trailing line feeds are cut, so the one that ends the blank first
  // run stays inside the text. The size is 30, from the first run with visible text, and not 24.
  GslidesParagraph sized = plain("  \nWord");
  sized.size_pt = 30;
  // 254000 / 12700 = 20 points.
  GslidesParagraph emu_sized = plain("Small");
  emu_sized.size_pt = 20;
  GslidesParagraph autotext_sized = plain("7");
  autotext_sized.size_pt = 11;
  // One empty paragraph alone counts as no text, but two of them are kept, and so is a single one
  // that has a bullet. Line feeds are cut only at the end of a paragraph, so "a\vb" followed by
  // three of them keeps its vertical tab.
  const Case cases[] = {
      {"a word and a line feed", text_of({plain_marker(), run_of("Word\n")}), {plain("Word")}},
      {"a glyph with spaces around it, level 1",
       text_of({marker_with({{"nestingLevel", 1}, {"glyph", " \u25cf "}}), run_of("Point\n")}),
       {circle}},
      {"an empty bullet object", text_of({marker_with(Json::object()), run_of("Plain dot\n")}), {dotted}},
      {"a negative level counts as 0",
       text_of({marker_with({{"nestingLevel", -2}}), run_of("Plain dot\n")}),
       {dotted}},
      {"a blank run's size does not count",
       text_of({plain_marker(), run_of("  \n", font_size(24, "PT")), run_of("Word\n", font_size(30, "PT"))}),
       {sized}},
      {"EMU sizes are divided by 12700", text_of({plain_marker(), run_of("Small\n", font_size(254000, "EMU"))}),
       {emu_sized}},
      {"auto-text states its own size",
       text_of({plain_marker(), Json{{"autoText", {{"content", "7"}, {"style", font_size(11, "PT")}}}}}),
       {autotext_sized}},
      {"a lone line feed is no paragraph", text_of({plain_marker(), run_of("\n")}), {}},
      {"two empty paragraphs stay", text_of({plain_marker(), run_of("\n"), plain_marker(), run_of("\n")}),
       {plain(""), plain("")}},
      {"a lone empty bullet paragraph stays",
       text_of({marker_with(Json::object()), run_of("\n")}),
       {[] {
         // Empty text with the default bullet, built in a lambda that is called on the spot so
         // that the expected value can stand inside the table.
         GslidesParagraph p;
         p.bullet = "\u2022";
         return p;
       }()}},
      {"vertical tabs and inner line feeds stay, trailing ones go",
       text_of({plain_marker(), run_of("a\vb\n\n\n")}),
       {plain("a\vb")}},
      {"no textElements array", Json{{"textElements", "x"}}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(google::gslides_read_text(&c.text), c.expected) << c.name;
}

TEST(GslidesModelText, BuilderTextReadsBack) {
  testing::GslidesParagraphSpec first{"Emoji \U0001F600 here", 0, "\u25cf", {}};
  first.style.size_pt = 12;
  // The second paragraph leaves level, bullet and style empty, so comparing it with a plain
  // paragraph below shows that nothing carries over from the first.
  const Json text = testing::gslides_text({first, testing::GslidesParagraphSpec{"Next", {}, {}, {}}});
  const std::vector<GslidesParagraph> read = google::gslides_read_text(&text);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].text, "Emoji \U0001F600 here");
  EXPECT_EQ(read[0].bullet, "\u25cf");
  EXPECT_EQ(read[0].size_pt, 12.0);
  EXPECT_EQ(read[1], plain("Next"));
  // The API's indexes count UTF-16 units: "Emoji ", the emoji's two, " here" and the line feed.
  EXPECT_EQ(text["textElements"][1]["endIndex"], 14);
}

using google::GslidesTableCell;

// The last flag marks a position that another cell's span covers or that has no cell of its own.
GslidesTableCell cell(std::string text, std::uint64_t row_span = 1, std::uint64_t column_span = 1, bool merged = false) {
  return GslidesTableCell{std::move(text), row_span, column_span, merged};
}
// This is what the reader puts into a position it has to add: no text, spans of 1 and the merged
// flag set.
GslidesTableCell filler() { return cell("", 1, 1, true); }

// The column count is written only when given, since a table without "columns" is read
// differently. There is no "rows" member, so the row count has to come from the rows listed.
Json raw_table(std::optional<std::uint64_t> columns, std::vector<std::vector<Json>> rows) {
  Json table_rows = Json::array();
  for (auto& row : rows) table_rows.push_back(Json{{"tableCells", std::move(row)}});
  Json table = Json{{"tableRows", std::move(table_rows)}};
  if (columns) table["columns"] = *columns;
  return table;
}
Json raw_cell(const std::string& text, std::uint64_t row_span = 1, std::uint64_t column_span = 1) {
  return Json{{"rowSpan", row_span}, {"columnSpan", column_span}, {"text", testing::gslides_text(std::vector<std::string>{text})}};
}

TEST(GslidesModelTable, GridsAreCompletedAndMergesMarked) {
  struct Case {
    const char* name;
    Json table;
    std::vector<std::vector<GslidesTableCell>> rows;
    std::uint64_t row_count, column_count;
  };
  // Cells take the next free position in their row. "A" spans two rows, so column 0 of row 1 is
  // covered and "D" and "E" move to columns 1 and 2. A row that already has as many cells as
  // columns is not moved: "C" stays in place and is only marked merged. Positions left over get
  // fillers. With spans near 2^64 the end of a span must be limited to the grid before anything is
  // added to it, or the sum would wrap round; "A" then covers all four positions and "x" is
  // dropped.
  const Case cases[] = {
      {"a cell spanning both columns of row 0",
       raw_table(2, {{raw_cell("Top", 1, 2)}, {raw_cell("a"), raw_cell("b")}}),
       {{cell("Top", 1, 2), filler()}, {cell("a"), cell("b")}},
       2, 2},
      {"a cell spanning two rows pushes the next row's cells right",
       raw_table(3, {{raw_cell("A", 2, 1), raw_cell("B"), raw_cell("C")}, {raw_cell("D"), raw_cell("E")}}),
       {{cell("A", 2, 1), cell("B"), cell("C")}, {filler(), cell("D"), cell("E")}},
       2, 3},
      {"without columns the rows are kept as read",
       raw_table(std::nullopt, {{raw_cell("A", 1, 2)}, {raw_cell("x"), raw_cell("y")}}),
       {{cell("A", 1, 2)}, {cell("x"), cell("y")}},
       2, 1},
      {"cells beyond the columns are dropped",
       raw_table(2, {{raw_cell("A", 1, 2), raw_cell("lost")}, {raw_cell("x")}}),
       {{cell("A", 1, 2), filler()}, {cell("x"), filler()}},
       2, 2},
      {"a span of 0 counts as 1 for placing and is kept",
       raw_table(2, {{raw_cell("A", 0, 0)}, {raw_cell("x"), raw_cell("y")}}),
       {{cell("A", 0, 0), filler()}, {cell("x"), cell("y")}},
       2, 2},
      {"spans near 2^64 stay within the grid",
       raw_table(2, {{raw_cell("A", UINT64_MAX, UINT64_MAX)}, {raw_cell("x")}}),
       {{cell("A", UINT64_MAX, UINT64_MAX), filler()}, {filler(), filler()}},
       2, 2},
      {"full rows with a span are only marked",
       raw_table(2, {{raw_cell("A", 2, 1), raw_cell("B")}, {raw_cell("C"), raw_cell("D")}}),
       {{cell("A", 2, 1), cell("B")}, {cell("C", 1, 1, true), cell("D")}},
       2, 2},
  };
  // Row and column counts are checked apart from the cells, because they need not agree with the
  // lists: the case without columns reports 1 column although its second row has two cells.
  for (const Case& c : cases) {
    const google::GslidesTable table = google::gslides_read_table(c.table);
    EXPECT_EQ(table.rows, c.rows) << c.name;
    EXPECT_EQ(table.row_count, c.row_count) << c.name;
    EXPECT_EQ(table.column_count, c.column_count) << c.name;
  }
}

TEST(GslidesModelTable, CountsAndCellTexts) {
  Json table = raw_table(2, {{raw_cell("a"), raw_cell("b")}});
  // The table claims five rows but lists one.
  table["rows"] = 5;
  table["tableRows"][0]["tableCells"][0]["text"] = testing::gslides_text(std::vector<std::string>{"one", "two"});
  const google::GslidesTable read = google::gslides_read_table(table);
  EXPECT_EQ(read.row_count, 5u);  // the table's own count wins over the rows listed
  // The paragraphs of a cell are joined with a line feed into a single text.
  EXPECT_EQ(read.rows[0][0].text, "one\ntwo");
  // An object without members and a value that is not an object both give the empty table instead
  // of an error.
  EXPECT_EQ(google::gslides_read_table(Json::object()), google::GslidesTable{});
  EXPECT_EQ(google::gslides_read_table(Json("table")), google::GslidesTable{});
}

TEST(GslidesModelTable, HugeGridsAreNotCompleted) {
  // 2 rows × a column count from the reply that would need billions of positions.
  const Json table = raw_table(4'000'000'000ULL, {{raw_cell("A", 2, 1)}, {raw_cell("x")}});
  const google::GslidesTable read = google::gslides_read_table(table);
  EXPECT_EQ(read.column_count, 4'000'000'000ULL);
  // Each row keeps its one cell and gets no fillers, yet "x" is still marked merged, because the
  // two-row span of "A" covers column 0 of row 1.
  EXPECT_EQ(read.rows, (std::vector<std::vector<GslidesTableCell>>{{cell("A", 2, 1)}, {cell("x", 1, 1, true)}}));
  // Exactly at the cap the grid is still completed.
  const Json at_cap = raw_table(500'000, {{raw_cell("A")}, {raw_cell("x")}});
  EXPECT_EQ(google::gslides_read_table(at_cap).rows[1].size(), 500'000u);
}

TEST(GslidesModelTable, SizeSumsColumnsAndRows) {
  auto columns = [](int n) {
    Json out = Json::array();
    for (int i = 0; i < n; ++i) out.push_back(Json{{"columnWidth", {{"magnitude", 1000000}, {"unit", "EMU"}}}});
    return out;
  };
  Json rows = Json::array({Json{{"rowHeight", {{"magnitude", 500000}, {"unit", "EMU"}}}},
                           Json{{"rowHeight", {{"magnitude", 500000}, {"unit", "EMU"}}}}});
  // Three columns of 1,000,000 and two rows of 500,000 give 3,000,000 by 1,000,000 EMU.
  EXPECT_EQ(google::gslides_table_size(Json{{"tableColumns", columns(3)}, {"tableRows", rows}}),
            (google::EmuSize{3000000, 1000000}));
  // Each dimension is converted by its own unit before the sum: the columns are in EMU and the row
  // of 10 points adds 10 * 12700 = 127000.
  Json points = Json::array({Json{{"rowHeight", {{"magnitude", 10}, {"unit", "PT"}}}}});
  EXPECT_EQ(google::gslides_table_size(Json{{"tableColumns", columns(1)}, {"tableRows", points}}),
            (google::EmuSize{1000000, 127000}));
  // A row without a height makes the whole size unknown; it does not count as 0. Missing columns
  // do the same.
  const Json no_heights = Json::array({Json{{"tableCells", Json::array()}}});
  EXPECT_EQ(google::gslides_table_size(Json{{"tableColumns", columns(3)}, {"tableRows", no_heights}}), std::nullopt);
  EXPECT_EQ(google::gslides_table_size(Json{{"tableRows", rows}}), std::nullopt);
}

}  // namespace
}  // namespace pelnor
