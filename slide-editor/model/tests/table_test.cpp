/*
 * Checks the table model: fitting rows to the column grid, the defaults of cells and tables, style
 * part lookup, and the list of built-in styles. Two helpers turn strings into rows and rows back
 * into strings, so the fitting tests can compare plain text. The default table's style id links
 * the last parts, as it must be found among the built-in styles.
 */
#include "slide-editor/model/table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace quarvelin::model {
namespace {

// Each cell is a default one with the given text, so its spans start at 1 and a test sets only
// what it wants to differ.
TableRow row_of(std::vector<std::string> texts) {
  TableRow row;
  for (const std::string& t : texts) row.cells.push_back(table_cell_default(t));
  return row;
}

// Reduces a row to its text; spans and other cell properties are lost and need checks of their
// own.
std::vector<std::string> texts_of(const TableRow& row) {
  std::vector<std::string> out;
  for (const TableCell& c : row.cells) out.push_back(text_join_lines(c.text_body));
  return out;
}

// With two grid columns, the three-cell row loses its last cell, the one-cell and empty rows are
// padded at the end, and the full row keeps its cells.
TEST(TableFitRows, EveryRowMatchesTheGrid) {
  Table table = table_props_default();
  table.grid = {72, 72};
  table.rows = {row_of({"a", "b", "c"}), row_of({"d"}), row_of({}), row_of({"e", "f"})};
  // Spans of 0 are raised to 1. The larger ones stay as set, even though a column span of 2
  // starting in the last of two columns, and a row span of 7 in the last row, reach past the
  // table.
  table.rows[3].cells[0].grid_span = 0;
  table.rows[3].cells[0].row_span = 0;
  table.rows[3].cells[1].grid_span = 2;
  table.rows[3].cells[1].row_span = 7;
  table_fit_rows(table);

  const std::vector<std::vector<std::string>> expected = {{"a", "b"}, {"d", ""}, {"", ""}, {"e", "f"}};
  ASSERT_EQ(table.rows.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(texts_of(table.rows[i]), expected[i]) << i;
  // A padding cell must equal a default empty cell in full, not just have empty text.
  EXPECT_EQ(table.rows[1].cells[1], table_cell_default(""));
  EXPECT_EQ(table.rows[3].cells[0].grid_span, 1u);
  EXPECT_EQ(table.rows[3].cells[0].row_span, 1u);
  EXPECT_EQ(table.rows[3].cells[1].grid_span, 2u);
  EXPECT_EQ(table.rows[3].cells[1].row_span, 7u);
}

TEST(TableFitRows, EmptyTablesAndGrids) {
  Table no_rows = table_props_default();
  no_rows.grid = {10, 20};
  // A full copy taken beforehand lets one comparison cover every field the call might have
  // touched.
  const Table before = no_rows;
  table_fit_rows(no_rows);
  EXPECT_EQ(no_rows, before);

  // Without grid columns every row loses its cells (the reader adds columns first).
  Table no_grid = table_props_default();
  no_grid.rows = {row_of({"a", "b"}), row_of({"c"})};
  table_fit_rows(no_grid);
  // Only the cells go; the rows themselves remain.
  ASSERT_EQ(no_grid.rows.size(), 2u);
  EXPECT_TRUE(no_grid.rows[0].cells.empty());
  EXPECT_TRUE(no_grid.rows[1].cells.empty());
}

// A line break in the text starts a new paragraph, and joining the paragraphs gives the text back.
// Empty text still yields one paragraph, so a cell body is empty in content but not in structure.
TEST(TableDefaults, CellAndTable) {
  const TableCell two_lines = table_cell_default("first\nsecond");
  ASSERT_EQ(two_lines.text_body.paragraphs.size(), 2u);
  EXPECT_EQ(text_join_lines(two_lines.text_body), "first\nsecond");
  const TableCell empty = table_cell_default("");
  EXPECT_EQ(empty.text_body.paragraphs.size(), 1u);
  EXPECT_TRUE(text_body_is_empty(empty.text_body));
  EXPECT_FALSE(empty.margins);
  EXPECT_EQ(empty.borders, CellBorders{});
  EXPECT_FALSE(empty.fill);
  EXPECT_EQ(empty.grid_span, 1u);
  EXPECT_EQ(empty.row_span, 1u);
  EXPECT_FALSE(empty.h_merge || empty.v_merge);
  // Anchor and text direction start as explicitly unset codes, which keeps them distinct from a
  // chosen value.
  EXPECT_EQ(empty.anchor, kCodeUnset);
  EXPECT_EQ(empty.vertical, kCodeUnset);

  const Table t = table_props_default();
  EXPECT_FALSE(t.fill);
  EXPECT_TRUE(t.grid.empty() && t.rows.empty());
  EXPECT_EQ(t.props.style_id, "medium2-accent1");
  // A new table has its header row and row banding switched on, and the other four style flags
  // off.
  EXPECT_TRUE(t.props.first_row && t.props.band_row);
  EXPECT_FALSE(t.props.first_col || t.props.last_row || t.props.last_col || t.props.band_col);
}

TEST(TableStyleParts, NamesAndLookup) {
  struct Case {
    const char* name;
    int expected;
  };
  // Names match exactly, including case: firstRow is 8 but firstrow is 255, the result for a name
  // that is no part.
  const Case cases[] = {
      {"wholeTbl", 0}, {"band1H", 1},   {"band2V", 4},  {"lastCol", 5},   {"firstCol", 6},
      {"lastRow", 7},  {"firstRow", 8}, {"seCell", 9},  {"nwCell", 12},   {"WholeTbl", 255},
      {"tblBg", 255},  {"", 255},       {"firstrow", 255},
  };
  for (const Case& c : cases) EXPECT_EQ(table_style_part_index(c.name), c.expected) << c.name;

  TableStyle style;
  TableStylePart bold_first;
  bold_first.bold = true;
  TableStylePart italic_first;
  italic_first.italic = true;
  // Parts are stored by index in a list that may repeat one. Here 8 occurs twice, with different
  // formatting to tell which entry is returned.
  style.parts = {{table_style_part_index("wholeTbl"), {}},
                 {table_style_part_index("firstRow"), bold_first},
                 {table_style_part_index("firstRow"), italic_first}};
  const TableStylePart* found = table_style_find_part(style, 8);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(*found, bold_first);  // the first of two firstRow parts
  // Index 7, the last row, is valid but absent from this style, so the lookup gives null instead
  // of falling back to the whole-table part.
  EXPECT_EQ(table_style_find_part(style, 7), nullptr);
  EXPECT_EQ(table_style_find_part(style, kTableStylePartNone), nullptr);
}

// Positions are part of what is checked, so inserting or reordering a style breaks this test.
TEST(TableStyleCatalogue, ThirtySevenStylesInOrder) {
  const std::vector<TableStyleCatalogEntry> all = table_styles_builtin();
  // Guards the indexing below, which reaches entry 36.
  ASSERT_EQ(all.size(), 37u);
  struct Case {
    std::size_t index;
    const char* id;
    const char* name;
  };
  // After the two plain styles the sampled positions fit blocks of seven, text colour first and
  // then six accents. Medium Style 2 is the third block: 2 + 2 * 7 = 16, so its first accent is at
  // 17.
  const Case cases[] = {
      {0, "none", "No Style, No Grid"},
      {1, "grid", "No Style, Table Grid"},
      {2, "light1-tx1", "Light Style 1"},
      {3, "light1-accent1", "Light Style 1 - Accent 1"},
      {9, "light2-tx1", "Light Style 2"},
      {17, "medium2-accent1", "Medium Style 2 - Accent 1"},
      {29, "medium4-accent6", "Medium Style 4 - Accent 6"},
      {30, "dark1-tx1", "Dark Style 1"},
      {36, "dark1-accent6", "Dark Style 1 - Accent 6"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(all[c.index].id, c.id) << c.index;
    EXPECT_EQ(all[c.index].name, c.name) << c.index;
  }
  // A set drops repeats, so a size equal to the list's proves the ids are unique.
  std::set<std::string> ids;
  for (const auto& e : all) ids.insert(e.id);
  EXPECT_EQ(ids.size(), 37u);
  EXPECT_TRUE(ids.contains(table_props_default().props.style_id));
}

}  // namespace
}  // namespace quarvelin::model
