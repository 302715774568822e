/*
 * Checks how a table is styled, laid out and painted: the look a cell takes from its table style,
 * where spans put cells, how far rows grow for their text, and what reaches the canvas. Tables
 * come from grid_table and text_cell; a test then asks for computed looks, rectangles or heights,
 * or renders the whole table through the fixture. A render is judged in two ways: ink() looks at
 * finished pixels, draw() at the log of canvas operations. The fixture's field context is built in
 * SetUp, so it is ready before a test body measures or renders text.
 */
#include <gtest/gtest.h>

#include "slide-editor/fonts/text/layout.h"
#include "slide-editor/fonts/text/tests/text_fixtures.h"
#include "slide-editor/model/vocabulary.h"
#include "slide-editor/render/table/table.h"
#include "slide-editor/render/text/fields.h"

namespace quarvelin::render {
namespace {

using Kind = CanvasOp::Kind;
using model::Rgba;

// Columns are 100 wide and rows 20 high, so grid_table(3, 2) is 200 by 60 until a row grows. The
// coordinates expected below follow from these sizes.
model::Table grid_table(std::size_t rows, std::size_t cols, std::string_view style = "medium2-accent1") {
  model::Table t;
  t.grid.assign(cols, 100);
  t.props.style_id = std::string(style);
  for (std::size_t r = 0; r < rows; ++r) {
    model::TableRow row;
    row.height = 20;
    for (std::size_t c = 0; c < cols; ++c) row.cells.push_back(model::table_cell_default(""));
    t.rows.push_back(row);
  }
  return t;
}

struct TableFixture : ::testing::Test {
  fonts::testing::Deck deck;
  // Refers into deck, so it must stay declared after it. A table style added through this name is
  // added to the deck's own presentation.
  model::Presentation& presentation = deck.presentation;
  SlideRenderOptions options;
  FieldContext fields;
  void SetUp() override {
    // A fixed date keeps date fields from following the clock. It is set before the context is
    // made, because the context takes its date from the options.
    options.date_time = LocalDateTime{2024, 1, 2, 3, 4, 5};
    fields = field_context_new(presentation, options, 0);
  }
  Rgba scheme(model::SchemeSlot slot) const { return deck.context.scheme.at(slot); }
  Rgba tint(Rgba c, std::int32_t v) const {
    const model::ColorTransform t{model::ColorTransformKind::kTint, v};
    // Expected band colours come from the model's own transform code rather than from literals, so
    // they follow the deck's theme. The span views the local t, which outlives the call.
    return model::color_apply_transforms(c, std::span<const model::ColorTransform>(&t, 1));
  }
  // The box of every drawn pixel of a table rendered at 2 pixels per point, in points.
  std::optional<Box> ink(const model::Table& table) {
    // At 2 pixels per point this canvas shows 200 by 300 points, enough for the tallest table
    // passed in: a 200-point row above a 100-point one.
    RenderCanvas canvas(400, 600);
    RenderState state;
    render_table(state, canvas, fields, deck.context, table, Affine{2, 0, 0, 2, 0, 0}, 0, 0, false);
    const CanvasPixels pixels = canvas.finish();
    std::optional<Box> box;
    for (std::uint32_t y = 0; y < pixels.height; ++y) {
      for (std::uint32_t x = 0; x < pixels.width; ++x) {
        // The fourth byte of a pixel is its alpha. Pixels less than half covered are left out, so
        // faint antialiased edges do not widen the box.
        if (pixels.rgba[(std::size_t{y} * pixels.width + x) * 4 + 3] < 128) continue;
        // A pixel covers half a point each way: column 10 spans 5 to 5.5.
        const Box px{x / 2.0, y / 2.0, (x + 1) / 2.0, (y + 1) / 2.0};
        // The first inked pixel seeds the box, so a blank render returns no box instead of one at
        // the origin.
        if (!box) box = px;
        box->x0 = std::min(box->x0, px.x0), box->y0 = std::min(box->y0, px.y0);
        box->x1 = std::max(box->x1, px.x1), box->y1 = std::max(box->y1, px.y1);
      }
    }
    return box;
  }
  CanvasLog draw(const model::Table& table, bool editing = false, std::optional<Box>* drawn = nullptr,
                 const Affine& transform = {}) {
    CanvasLog log;
    RenderCanvas canvas(400, 300, &log);
    RenderState state;
    const auto box = render_table(state, canvas, fields, deck.context, table, transform, 0, 0, editing);
    if (drawn != nullptr) *drawn = box;
    // Each layer pushed while drawing the table has to be popped again before render_table
    // returns, whatever the table holds.
    EXPECT_EQ(canvas.open_layers(), 0u);
    return log;
  }
};

TEST_F(TableFixture, BuiltInLooksByFamilyAndAccent) {
  const model::Table t = grid_table(4, 2, "medium2-accent3");
  const Rgba a3 = scheme(model::SchemeSlot::kAccent3);
  const TableCellLook header = table_cell_style(deck.context, t, 0, 0);
  EXPECT_EQ(header.solid_fill, a3);
  EXPECT_EQ(header.text_color, 0xFFFFFFFFu);
  EXPECT_TRUE(header.bold);
  EXPECT_EQ(header.default_border.color, 0xFFFFFFFFu);
  EXPECT_EQ(header.default_border.width, 1);
  // Bands count from the row below the header: row 1 takes the 40000 tint, row 2 the 20000 one.
  EXPECT_EQ(table_cell_style(deck.context, t, 1, 0).solid_fill, tint(a3, 40000));  // banded
  EXPECT_EQ(table_cell_style(deck.context, t, 2, 0).solid_fill, tint(a3, 20000));
  EXPECT_FALSE(table_cell_style(deck.context, t, 2, 0).bold);

  const TableCellLook grid = table_cell_style(deck.context, grid_table(2, 2, "grid"), 0, 0);
  EXPECT_EQ(grid.default_border.color, scheme(model::SchemeSlot::kTx1));
  EXPECT_EQ(grid.default_border.width, 0.75);
  EXPECT_FALSE(grid.solid_fill.has_value());
  const TableCellLook none = table_cell_style(deck.context, grid_table(2, 2, "none"), 0, 0);
  EXPECT_FALSE(none.default_border.present);
  EXPECT_FALSE(none.solid_fill.has_value());
  const CanvasLog log = draw(grid_table(2, 2, "none"));
  // With no border in the look, nothing at all may be stroked, not even a hairline.
  for (const auto& op : log) EXPECT_NE(op.kind, Kind::stroke_path);
}

TEST_F(TableFixture, AFirstRowBottomBorderOnlyReachesFirstRowCells) {
  model::TableStyle style;
  style.id = "{CUSTOM}";
  model::TableStyleEntry first;
  first.part = static_cast<std::uint8_t>(model::TableStylePartIndex::kFirstRow);
  model::LineProps line;
  line.width = 2;
  line.fill = model::fill_solid(model::Color::srgb(0xFF0000FFu));
  first.format.borders.bottom = line;
  style.parts.push_back(first);
  presentation.table_styles.push_back(style);
  // The custom style lives in the presentation, so the context must point there for it to be
  // found. The table names it in lower case while the style's id is in upper case, so ids have to
  // match without regard to case.
  deck.context.presentation = &presentation;
  model::Table t = grid_table(3, 2, "{custom}");
  for (std::size_t c = 0; c < 2; ++c) {
    const TableCellLook head = table_cell_style(deck.context, t, 0, c);
    // Side 3 is the bottom edge, the one the style sets. Row 1 must report neither this side nor
    // side 2, so the line is not repeated by the row below it.
    EXPECT_TRUE(head.sides[3].present);
    EXPECT_EQ(head.sides[3].color, 0xFF0000FFu);
    EXPECT_EQ(head.sides[3].width, 2);
    EXPECT_FALSE(head.sides[2].present);
    EXPECT_FALSE(table_cell_style(deck.context, t, 1, c).sides[3].present);
    EXPECT_FALSE(table_cell_style(deck.context, t, 1, c).sides[2].present);
  }
}

TEST_F(TableFixture, SpansAndMergesPlaceCellsOnTheGrid) {
  model::Table t = grid_table(3, 2);
  t.rows[0].cells[0].grid_span = 3;
  t.rows[0].cells[1].h_merge = true;
  t.rows[1].cells[0].row_span = 2;
  t.rows[2].cells[0].v_merge = true;
  const std::vector<double> heights = {20, 20, 20};
  // Six cells less two continuations leave (0,0), (1,0), (1,1) and (2,1), in that order. The
  // heights are passed in, so the rectangles do not depend on measuring text.
  const auto rects = table_cell_rects(t, heights);
  ASSERT_EQ(rects.size(), 4u);  // the merged continuations are not drawn
  EXPECT_EQ(rects[0].x1, 200);  // gridSpan 3 stops at the grid's last column
  EXPECT_EQ(rects[1].y1, 60);   // two rows
  EXPECT_EQ(rects[2].row, 1u);
  EXPECT_EQ(rects[2].col, 1u);
  EXPECT_EQ(rects[3].row, 2u);
  EXPECT_EQ(rects[3].col, 1u);
  // Each offset is the sum of the widths before it, with a negative width counted as zero: 10,
  // then 10 + 0, then 10 + 3. Offsets therefore never run backwards.
  EXPECT_EQ(table_column_offsets(std::vector<double>{10, -5, 3}), (std::vector<double>{0, 10, 10, 13}));
}

model::TableCell text_cell(std::string_view text, double size) {
  model::TableCell cell = model::table_cell_default(text);
  for (auto& p : cell.text_body.paragraphs) {
    // Size and face are set on the runs themselves, so measured heights come from the fixture font
    // and not from a style.
    for (auto& r : p.runs) r.props.size = size, r.props.latin = "Layout Test";
  }
  return cell;
}

TEST_F(TableFixture, RowsGrowToTheirTextButNotForTwoRowSpans) {
  model::Table t = grid_table(3, 2);
  t.rows[0].height = 10;
  t.rows[0].cells[0] = text_cell("Tall", 18);
  t.rows[1].height = t.rows[2].height = 40;
  // Three lines at 18 points need over 54 points, more than row 1's own 40. Charging the spanning
  // cell to its first row would make that row grow.
  t.rows[1].cells[0] = text_cell("Spanning\nthree\nlines", 18);
  t.rows[1].cells[0].row_span = 2;
  t.rows[2].cells[0].v_merge = true;
  const auto heights = table_row_heights(deck.context, t, fields);
  // The expected height measures the same resolved text in a box as wide as the column, 100, since
  // the width decides where lines wrap.
  const model::TextBody body = table_cell_text_body(deck.context, t, 0, 0, t.rows[0].cells[0]);
  const double expected =
      fonts::text_body_height(deck.context, model::shape_new_default(), body, {0, 0, 100, 10}, field_provider(fields));
  ASSERT_EQ(heights.size(), 3u);
  EXPECT_GT(heights[0], 10);
  EXPECT_DOUBLE_EQ(heights[0], expected);
  EXPECT_GT(expected, 18 + 3.6 + 3.6 - 1e-9);  // the text plus both insets
  EXPECT_EQ(heights[1], 40);
  EXPECT_EQ(heights[2], 40);
}

TEST_F(TableFixture, RowHeightsTakeTheCellsOwnMargins) {
  // One 11-point line in a row the file makes 14.4 points tall: with no top and bottom
  // margins it fits, with the default margins (3.6 each) the row grows by their sum.
  model::Table t = grid_table(2, 1, "none");
  for (auto& row : t.rows) row.height = 14.4, row.cells[0] = text_cell("Line", 11);
  t.rows[0].cells[0].margins = model::CellMargins{2.8, 2.8, 0, 0};
  const auto heights = table_row_heights(deck.context, t, fields);
  ASSERT_EQ(heights.size(), 2u);
  EXPECT_DOUBLE_EQ(heights[0], 14.4);
  // At a height of 1 both rows are sized by their content alone, so they differ by just the
  // default margins: 3.6 + 3.6 = 7.2.
  t.rows[0].height = t.rows[1].height = 1;
  const auto grown = table_row_heights(deck.context, t, fields);
  EXPECT_GT(grown[0], 11);
  EXPECT_LT(grown[0], 14.4);
  EXPECT_NEAR(grown[1] - grown[0], 7.2, 1e-6);
}

TEST_F(TableFixture, CellTextFollowsTheCellsAnchorAndDirection) {
  // A 200-point cell (or two 100-point rows spanned); the text's drawn pixels show where it went.
  struct Case {
    const char* name;
    std::uint8_t anchor;
    std::uint8_t vertical;
    bool spanned;
    double top_min, top_max;  // of the ink's top, in points
    bool turned;
  };
  constexpr std::uint8_t kUnset = model::kCodeUnset;
  const auto vert270 = static_cast<std::uint8_t>(model::TextVert::kVertical270);
  const auto vert = static_cast<std::uint8_t>(model::TextVert::kVertical);
  // Centred ink starts a little above the middle at 100, and bottom ink within the last 30 points.
  // The turned cases accept nearly any top, because the shape of their ink is what tells.
  const Case cases[] = {
      {"unset anchor is top", kUnset, kUnset, false, 0, 12, false},
      {"top", model::kCellAnchorTop, kUnset, false, 0, 12, false},
      {"centre", model::kCellAnchorCenter, kUnset, false, 85, 100, false},
      {"bottom", model::kCellAnchorBottom, kUnset, false, 170, 200, false},
      {"a row-spanning cell with no anchor is top", kUnset, kUnset, true, 0, 12, false},
      {"vert270 is drawn turned", kUnset, vert270, false, 0, 200, true},
      {"vert is drawn turned", kUnset, vert, false, 0, 200, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model::Table t = grid_table(2, 1, "none");
    // Either way the cell is 200 points tall, as one row or as 100 + 100, so the same ranges serve
    // both.
    t.rows[0].height = c.spanned ? 100 : 200;
    t.rows[1].height = 100;
    t.rows[0].cells[0] = text_cell("Turned words", 12);
    t.rows[0].cells[0].anchor = c.anchor;
    t.rows[0].cells[0].vertical = c.vertical;
    if (c.spanned) t.rows[0].cells[0].row_span = 2, t.rows[1].cells[0].v_merge = true;
    const auto box = ink(t);
    ASSERT_TRUE(box.has_value());
    EXPECT_GE(box->y0, c.top_min);
    EXPECT_LE(box->y0, c.top_max);
    const double w = box->x1 - box->x0, h = box->y1 - box->y0;
    if (c.turned) {
      EXPECT_GT(h, 2 * w) << "a turned line runs down the cell";
    } else {
      EXPECT_GT(w, 2 * h) << "a horizontal line runs across the cell";
    }
  }
}

TEST_F(TableFixture, EmptyCellsShowTextOnlyWhileEditing) {
  model::Table t = grid_table(1, 1, "none");
  t.rows[0].cells[0] = text_cell("", 18);
  // The bullet gives the empty paragraph something that could be drawn; without it both renders
  // might be blank for the wrong reason.
  t.rows[0].cells[0].text_body.paragraphs[0].props.bullet = model::bullet::Character{"\xE2\x80\xA2"};
  const auto fills = [](const CanvasLog& log) {
    std::size_t n = 0;
    for (const auto& op : log) n += op.kind == Kind::fill_path ? 1 : 0;
    return n;
  };
  EXPECT_EQ(fills(draw(t, false)), 0u);
  const CanvasLog edited = draw(t, true);
  bool grey = false;
  for (const auto& op : edited) {
    if (op.kind != Kind::set_paint) continue;
    // The log holds paints in the canvas's own colour form, so the expected grey is converted
    // before comparing. Other kinds of paint are passed over.
    if (const auto* c = std::get_if<PaintColor>(&op.paint)) grey |= *c == paint_color_with_opacity(0xFFB3B3B3u, 1);
  }
  EXPECT_TRUE(grey) << "the empty paragraph's bullet is drawn grey";
}

TEST_F(TableFixture, CellBorderWidths) {
  struct Case {
    std::optional<double> width;
    double drawn;
  };
  // A width below the floor is raised, 0.1 to 0.25; an unset one becomes 1; 3 is kept.
  for (const auto& c : {Case{0.1, 0.25}, Case{std::nullopt, 1.0}, Case{3, 3}}) {
    model::Table t = grid_table(1, 1, "none");
    model::LineProps line;
    line.width = c.width;
    line.fill = model::fill_solid(model::Color::srgb(0xFF000000u));
    t.rows[0].cells[0].borders.left = line;
    std::optional<Box> drawn;
    // At 4 pixels per point the thinnest border is a pixel wide, above the outline's own floor.
    const CanvasLog log = draw(t, false, &drawn, Affine{4, 0, 0, 4, 0, 0});
    ASSERT_TRUE(drawn.has_value());
    // The returned box is in the table's own units: 100, not the 400 pixels it covers at this
    // scale.
    EXPECT_EQ(drawn->x1, 100);
    std::vector<double> widths;
    for (const auto& op : log) {
      if (op.kind == Kind::set_stroke) widths.push_back(op.stroke.width);
    }
    ASSERT_FALSE(widths.empty());
    // The border's stroke is the last one set. The -1 only labels the unset case in a failure
    // message.
    EXPECT_DOUBLE_EQ(widths.back(), c.drawn) << c.width.value_or(-1);
  }
  // A table with no rows or columns reports no box, rather than an empty one.
  std::optional<Box> none;
  model::Table empty;
  draw(empty, false, &none);
  EXPECT_FALSE(none.has_value());
}

}  // namespace
}  // namespace quarvelin::render
