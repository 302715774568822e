#include "google/gslides_table.h"

#include <algorithm>

#include "base/json.h"
#include "google/gslides_json_read.h"
#include "google/gslides_text.h"

namespace pelnor::google {

using base::json::Json;

namespace {

GslidesTableCell read_cell(const Json& cell) {
  GslidesTableCell out;
  bool first = true;
  for (const GslidesParagraph& p : gslides_read_text(base::json::find(cell, {"text"}))) {
    if (!first) out.text += '\n';
    out.text += p.text;
    first = false;
  }
  out.row_span = json_non_negative_integer(base::json::find(cell, {"rowSpan"})).value_or(1);
  out.column_span = json_non_negative_integer(base::json::find(cell, {"columnSpan"})).value_or(1);
  return out;
}

std::uint64_t span_of(std::uint64_t span) { return std::max<std::uint64_t>(span, 1); }

// min(start + span, limit) without wrapping: spans come from outside and may be near 2^64.
std::size_t span_end(std::size_t start, std::uint64_t span, std::size_t limit) {
  return span >= limit - std::min(start, limit) ? limit : static_cast<std::size_t>(start + span);
}

// Places the cells of short rows on a rows × columns grid, skipping positions that spans above
// already cover; positions left over stay merged fillers.
std::vector<std::vector<GslidesTableCell>> complete_grid(const std::vector<std::vector<GslidesTableCell>>& rows,
                                                         std::uint64_t columns) {
  const std::size_t row_total = rows.size();
  const std::size_t width = static_cast<std::size_t>(columns);
  GslidesTableCell filler;
  filler.merged = true;
  std::vector<std::vector<GslidesTableCell>> grid(row_total, std::vector<GslidesTableCell>(width, filler));
  std::vector<std::vector<bool>> taken(row_total, std::vector<bool>(width, false));
  for (std::size_t i = 0; i < row_total; ++i) {
    std::uint64_t u = 0;
    for (const GslidesTableCell& cell : rows[i]) {
      if (u >= columns) break;
      std::size_t k = static_cast<std::size_t>(u);
      while (k < width && taken[i][k]) ++k;
      if (k >= width) break;
      const std::uint64_t row_span = span_of(cell.row_span);
      const std::uint64_t column_span = span_of(cell.column_span);
      const std::size_t end_row = span_end(i, row_span, row_total);
      const std::size_t end_column = span_end(k, column_span, width);
      for (std::size_t r = i; r < end_row; ++r)
        for (std::size_t c = k; c < end_column; ++c) taken[r][c] = true;
      grid[i][k] = cell;
      grid[i][k].merged = false;
      u = span_end(k, column_span, width);  // reaching the last column ends the row either way
    }
  }
  return grid;
}

void mark_merges(std::vector<std::vector<GslidesTableCell>>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (std::size_t j = 0; j < rows[i].size(); ++j) {
      const GslidesTableCell& anchor = rows[i][j];
      if (anchor.merged || (anchor.row_span < 2 && anchor.column_span < 2)) continue;
      const std::uint64_t row_span = span_of(anchor.row_span);
      const std::uint64_t column_span = span_of(anchor.column_span);
      const std::size_t end_row = span_end(i, row_span, rows.size());
      for (std::size_t r = i; r < end_row; ++r) {
        const std::size_t end = span_end(j, column_span, rows[r].size());
        for (std::size_t c = j; c < end; ++c) {
          if (r == i && c == j) continue;
          rows[r][c].merged = true;
        }
      }
    }
  }
}

double dimension_sum(const Json* entries, std::string_view key) {
  double sum = 0;
  for (const Json& entry : *entries) {
    if (auto v = gslides_dimension_emu(base::json::find(entry, {key}))) sum += *v;
  }
  return sum;
}

}  // namespace

GslidesTable gslides_read_table(const Json& table) {
  GslidesTable out;
  const Json* table_rows = json_array_at(table, {"tableRows"});
  std::vector<std::vector<GslidesTableCell>> rows;
  if (table_rows != nullptr) {
    rows.reserve(table_rows->size());
    for (const Json& row : *table_rows) {
      std::vector<GslidesTableCell>& cells = rows.emplace_back();
      if (const Json* row_cells = json_array_at(row, {"tableCells"})) {
        for (const Json& cell : *row_cells) cells.push_back(read_cell(cell));
      }
    }
  }
  out.row_count = json_non_negative_integer(base::json::find(table, {"rows"})).value_or(rows.size());
  const std::uint64_t columns = json_non_negative_integer(base::json::find(table, {"columns"})).value_or(0);
  const bool short_row = std::any_of(rows.begin(), rows.end(), [&](const auto& r) { return r.size() < columns; });
  // rows.size() is bounded by the input; the cap keeps the product from sizing an allocation.
  const bool fits = columns > 0 && columns <= kMaxTableGridPositions &&
                    rows.size() <= kMaxTableGridPositions / columns;
  if (columns > 0 && short_row && fits) rows = complete_grid(rows, columns);
  mark_merges(rows);
  out.column_count = columns > 0 ? columns : (rows.empty() ? 0 : rows.front().size());
  out.rows = std::move(rows);
  return out;
}

std::optional<EmuSize> gslides_table_size(const Json& table) {
  const Json* columns = json_array_at(table, {"tableColumns"});
  const Json* rows = json_array_at(table, {"tableRows"});
  if (columns == nullptr || rows == nullptr) return std::nullopt;
  const double width = dimension_sum(columns, "columnWidth");
  const double height = dimension_sum(rows, "rowHeight");
  if (!(width > 0) || !(height > 0)) return std::nullopt;
  return EmuSize{width, height};
}

}  // namespace pelnor::google
