// Tables of graphic frames: properties, style ids, grid, rows, cells, spans and margins.
#include <gtest/gtest.h>

#include <string>

#include <fstream>
#include <iterator>

#include "slide-editor/pptx/read/shapes/table.h"
#include "slide-editor/pptx/read_entry.h"
#include "slide-editor/pptx/tests/corpus_decks.h"
#include "slide-editor/pptx/tools/presentation_dump.h"
#include "slide-editor/pptx/read/table_styles.h"
#include "slide-editor/pptx/tests/package_fixture.h"

namespace quarvelin::pptx {
namespace tables_test {

// Takes the context from the caller so that a test can fill in table_style_ids first. The part has
// no relationships, so content that refers to another part cannot be resolved here.
model::Table read(const std::string& inner, ReadContext& ctx) {
  auto tbl = pptx_xml_parse("<a:tbl xmlns:a=\"urn:a\">" + inner + "</a:tbl>");
  EXPECT_TRUE(tbl);
  PartContext part("ppt/slides/slide1.xml", {});
  return pptx_read_table(ctx, part, *tbl);
}
// Starts from a fresh context, so no style of the presentation is known to the read.
model::Table read(const std::string& inner) {
  ReadContext ctx;
  return read(inner, ctx);
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(Tables, PropertiesAndStyleIds) {
  const model::Table bare = read("");
  // The six flags after the style id start with firstRow, as the next case shows. A table with no
  // tblPr at all gets the "grid" style and every flag off.
  EXPECT_EQ(bare.props, (model::TableProps{"grid", false, false, false, false, false, false}));
  EXPECT_FALSE(bare.fill);

  const model::Table first = read("<a:tblPr firstRow=\"1\"/>");
  EXPECT_EQ(first.props, (model::TableProps{"grid", true, false, false, false, false, false}));

  const model::Table filled =
      read("<a:tblPr bandRow=\"true\" lastCol=\"on\"><a:noFill/><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>"
           "<a:tableStyleId> {5c22544a-7ee6-4342-b048-85bdc9fd1c3a} </a:tableStyleId></a:tblPr>");
  EXPECT_TRUE(filled.props.band_row && filled.props.last_col);
  // The spaces around the GUID are trimmed before it is looked up, and its lower-case letters do
  // not matter.
  EXPECT_EQ(filled.props.style_id, "medium2-accent1");
  ASSERT_TRUE(filled.fill);
  // noFill stands first in tblPr, yet the solidFill after it becomes the table's fill.
  EXPECT_TRUE(std::holds_alternative<model::SolidFill>(*filled.fill));

  // The presentation's own style keeps its upper-cased id, unless it is a built-in's derived GUID.
  const std::string derived = model::table_style_builtin_guid("dark1-accent2");
  ReadContext ctx;
  // The ids are listed upper-cased, the form in which table_styles_read returns them.
  ctx.table_style_ids = {"{ABCD-1}", derived};
  // {abcd-1} is matched without regard to case and takes the listed spelling.
  EXPECT_EQ(read("<a:tblPr><a:tableStyleId>{abcd-1}</a:tableStyleId></a:tblPr>", ctx).props.style_id, "{ABCD-1}");
  EXPECT_EQ(read("<a:tblPr><a:tableStyleId>" + derived + "</a:tableStyleId></a:tblPr>", ctx).props.style_id,
            "dark1-accent2");
  // This id is neither listed nor built-in, so it keeps the table's own spelling.
  EXPECT_EQ(read("<a:tblPr><a:tableStyleId>{abcd-2}</a:tableStyleId></a:tblPr>", ctx).props.style_id, "{abcd-2}");
  // An empty tableStyleId means "none", unlike a missing one, which means "grid".
  EXPECT_EQ(read("<a:tblPr><a:tableStyleId/></a:tblPr>", ctx).props.style_id, "none");
}

TEST(Tables, GridRowsAndCells) {
  const model::Table grid = read(
      "<a:tblGrid><a:gridCol/><a:gridCol w=\"-5\"/><a:gridCol w=\"300000000\"/></a:tblGrid>"
      "<a:tr h=\"-1\"><a:tc gridSpan=\"0\" rowSpan=\"2.9\"/><a:tc gridSpan=\"5000\" hMerge=\"1\"/>"
      "<a:tc gridSpan=\"-3\" vMerge=\"true\"/></a:tr>");
  // Lengths are divided by 12,700 to get points. A missing width becomes 72, a negative one 0, and
  // 300000000, about 23,622 points, is capped at 20,000.
  EXPECT_EQ(grid.grid, (std::vector<double>{72, 0, 20'000}));
  ASSERT_EQ(grid.rows.size(), 1u);
  EXPECT_EQ(grid.rows[0].height, 0);
  const auto& cells = grid.rows[0].cells;
  ASSERT_EQ(cells.size(), 3u);
  // Spans are held between 1 and 1,000 and lose their fraction: 0 and -3 become 1, 2.9 becomes 2
  // and 5000 becomes 1,000.
  EXPECT_EQ(cells[0].grid_span, 1u);
  EXPECT_EQ(cells[0].row_span, 2u);
  EXPECT_EQ(cells[1].grid_span, 1'000u);
  EXPECT_TRUE(cells[1].h_merge);
  EXPECT_EQ(cells[2].grid_span, 1u);
  EXPECT_TRUE(cells[2].v_merge);

  // No grid: one 72-point column per cell of the longest row; shorter rows padded.
  const model::Table derived = read("<a:tr h=\"254000\"><a:tc/><a:tc/></a:tr><a:tr><a:tc/><a:tc/><a:tc/></a:tr>");
  EXPECT_EQ(derived.grid, (std::vector<double>{72, 72, 72}));
  // 254000 / 12700 = 20 points.
  EXPECT_EQ(derived.rows[0].height, 20);
  // The row has two cells in the source; the third is the padding that brings it to the grid's
  // width.
  EXPECT_EQ(derived.rows[0].cells.size(), 3u);

  const model::Table many = read(repeat("<a:tr/>", 1'200));
  EXPECT_EQ(many.rows.size(), kMaxTableRows);
  // Rows without cells give no columns to derive, so the grid stays empty however many rows there
  // are.
  EXPECT_TRUE(many.grid.empty());
  const model::Table wide = read("<a:tr>" + repeat("<a:tc/>", 1'001) + "</a:tr>");
  // The derived grid is bound by the same limit as the cells of a row.
  EXPECT_EQ(wide.grid.size(), kMaxRowCells);
}

TEST(Tables, CellProperties) {
  const model::Table t = read(
      "<a:tblGrid><a:gridCol w=\"12700\"/><a:gridCol/><a:gridCol/><a:gridCol/></a:tblGrid><a:tr>"
      "<a:tc><a:txBody><a:bodyPr/><a:p><a:r><a:t>x</a:t></a:r></a:p></a:txBody>"
      "<a:tcPr marL=\"91440\" anchor=\"ctr\" vert=\"vert270\"><a:lnL w=\"12700\"/><a:lnTlToBr/><a:noFill/></a:tcPr></a:tc>"
      "<a:tc><a:tcPr anchor=\"CTR\" vert=\"sideways\"><a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill></a:tcPr></a:tc>"
      "<a:tc><a:tcPr marB=\"-12700\"/></a:tc><a:tc/></a:tr>");
  const auto& cells = t.rows.at(0).cells;
  ASSERT_EQ(cells.size(), 4u);
  // One margin attribute is enough to fill in the whole set: marL is 91440 / 12700 = 7.2, and the
  // three that are missing take 7.2, 3.6 and 3.6.
  EXPECT_EQ(cells[0].margins, (model::CellMargins{7.2, 7.2, 3.6, 3.6}));
  EXPECT_EQ(cells[0].anchor, model::kCellAnchorCenter);
  EXPECT_EQ(cells[0].vertical, static_cast<uint8_t>(model::TextVert::kVertical270));
  EXPECT_TRUE(cells[0].borders.left && cells[0].borders.tl_to_br);
  EXPECT_FALSE(cells[0].borders.right || cells[0].borders.bl_to_tr);
  // noFill is a value of its own. It must stay distinct from an unset fill, which the last cell
  // has.
  EXPECT_EQ(cells[0].fill, model::Fill(model::NoFill{}));
  EXPECT_EQ(cells[0].text_body.paragraphs.size(), 1u);
  // A tcPr without margin attributes leaves the margins unset instead of filling in the defaults.
  EXPECT_FALSE(cells[1].margins);
  // Codes are compared with case, so "CTR" is as unknown as "sideways", and both leave the field
  // unset.
  EXPECT_EQ(cells[1].anchor, model::kCodeUnset);
  EXPECT_EQ(cells[1].vertical, model::kCodeUnset);
  EXPECT_TRUE(cells[1].fill && std::holds_alternative<model::SolidFill>(*cells[1].fill));
  // A negative margin is kept, -12700 / 12700 = -1, whereas negative column widths and row heights
  // become 0.
  EXPECT_EQ(cells[2].margins, (model::CellMargins{7.2, 7.2, 3.6, -1}));
  EXPECT_FALSE(cells[3].fill);
}

// The public decks with tables, through the dump.
TEST(Tables, PublicDecks) {
  const auto decks = public_decks();
  if (!decks) GTEST_SKIP() << "shared corpus folder pptx-public is absent; nothing to read";
  // A deck that is missing or fails to read yields a short text without the expected line, so the
  // check fails in the normal way.
  auto dump_of = [&](std::string_view name) -> std::string {
    for (const auto& path : *decks) {
      if (path.filename() != name) continue;
      std::ifstream in(path, std::ios::binary);
      const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      auto p = pptx_read_presentation(bytes);
      return p ? pptx_dump(*p) : "error: " + p.error().display();
    }
    return "missing deck";
  };
  EXPECT_NE(dump_of("table_test.pptx")
                .find("table 6 rows 3 columns style \"{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}\" firstRow bandRow\n"),
            std::string::npos);
  // The search text begins after the column count, so this checks the style whatever the size of
  // the table.
  EXPECT_NE(dump_of("table-with-no-theme.pptx").find(" columns style \"grid\""), std::string::npos);
}

}  // namespace tables_test
}  // namespace quarvelin::pptx
