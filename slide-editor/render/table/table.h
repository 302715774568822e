#pragma once
// Tables of graphic frames: row heights from their text, cells placed on the grid with their
// spans, backgrounds, fills, borders and text, formatted by the cell first and then by the
// table's style (the presentation's own, or a built-in look keyed by family and accent).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "slide-editor/model/color_context.h"
#include "slide-editor/model/fill.h"
#include "slide-editor/model/table.h"
#include "slide-editor/render/canvas.h"
#include "slide-editor/render/compose.h"
#include "slide-editor/render/fills.h"
#include "slide-editor/render/state.h"

namespace quarvelin::render {

struct CellRect {
  std::size_t row = 0, col = 0;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct CellBorderLook {
  bool present = false;
  model::Rgba color = 0;
  double width = 0;
};

struct TableCellLook {
  CellBorderLook default_border;
  std::array<CellBorderLook, 4> sides;  // left, right, top, bottom
  std::optional<model::Fill> style_fill;
  std::optional<model::Rgba> style_fill_placeholder;
  std::optional<model::Rgba> solid_fill;
  std::optional<model::Rgba> text_color;
  bool bold = false;
};

std::vector<double> table_column_offsets(std::span<const double> widths);
std::vector<double> table_row_heights(const model::ColorContext& colors, const model::Table& table,
                                      const FieldContext& fields);
std::vector<CellRect> table_cell_rects(const model::Table& table, std::span<const double> row_heights);
TableCellLook table_cell_style(const model::ColorContext& colors, const model::Table& table, std::size_t row,
                               std::size_t col);
model::TextBody table_cell_text_body(const model::ColorContext& colors, const model::Table& table, std::size_t row,
                                     std::size_t col, const model::TableCell& cell);

// Draws the table; its drawn rectangle in table points, or none when it has no cell.
std::optional<Box> render_table(RenderState& state, RenderCanvas& canvas, const FieldContext& fields,
                                const model::ColorContext& colors, const model::Table& table, const Affine& transform,
                                double w, double h, bool editing);

}  // namespace quarvelin::render
