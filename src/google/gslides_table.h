#pragma once
// Tables of Google Slides decks: the grid of cells with the positions that merged cells cover,
// and the size that the column widths and row heights add up to.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_fwd.h"
#include "google/gslides_transform.h"

namespace pelnor::google {

struct GslidesTableCell {
  std::string text;                // the cell's paragraph texts joined by "\n"
  std::uint64_t row_span = 1;
  std::uint64_t column_span = 1;
  bool merged = false;             // this position is covered by another cell's span
  bool operator==(const GslidesTableCell&) const = default;
};

struct GslidesTable {
  std::vector<std::vector<GslidesTableCell>> rows;  // one cell per grid position once completed
  std::uint64_t row_count = 0;     // "rows", else the number of "tableRows"
  std::uint64_t column_count = 0;  // "columns", else the first row's length
  bool operator==(const GslidesTable&) const = default;
};

// Grids with more positions than this are kept as read (merges still marked): the API's own
// "rows" × "columns" must not size an allocation unchecked.
inline constexpr std::uint64_t kMaxTableGridPositions = 1'000'000;

// A table object ("rows", "columns", "tableRows"[{"tableCells"[...]}]). The API lists a cell
// that spans columns once, so short rows are completed to "columns" positions with merged
// fillers.
GslidesTable gslides_read_table(const base::json::Json& table);
// The sums of "tableColumns" "columnWidth" and of "tableRows" "rowHeight"; none unless both
// arrays exist and both sums are positive.
std::optional<EmuSize> gslides_table_size(const base::json::Json& table);

}  // namespace pelnor::google
