/*
 * Builds default tables and cells, and squares rows up to the column grid.
 */
#include "slide-editor/model/table.h"

namespace quarvelin::model {

Table table_props_default() { return Table{}; }

TableCell table_cell_default(std::string_view text) {
  TableCell cell;
  cell.text_body = text_body_from_str(text);
  return cell;
}

void table_fit_rows(Table& table) {
  const std::size_t columns = table.grid.size();
  for (TableRow& row : table.rows) {
    if (row.cells.size() > columns) {
      // Surplus cells are lost with their text: three cells on a two-column grid drop the third,
      // and an empty grid empties the row.
      row.cells.resize(columns);
    } else {
      while (row.cells.size() < columns) row.cells.push_back(table_cell_default(""));
    }
    for (TableCell& cell : row.cells) {
      if (cell.grid_span == 0) cell.grid_span = 1;
      if (cell.row_span == 0) cell.row_span = 1;
    }
  }
}

}  // namespace quarvelin::model
