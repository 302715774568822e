#pragma once
// Small deck-model slides for the op tests: elements placed by frame, groups and tables.
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "google/deck/gslides_element_requests.h"
#include "google/deck/gslides_compile_output.h"
#include "google/gslides_deck.h"
#include "slides/slide_ops.h"

namespace pelnor::google::deck::testing {

using base::json::Json;

inline GslidesElement element(std::string id, std::string kind, EmuFrame frame, std::string title = "") {
  GslidesElement e = gslides_new_element(std::move(id), std::move(kind), frame);
  e.title = std::move(title);
  return e;
}

inline GslidesElement placeholder(std::string id, std::string type, EmuFrame frame) {
  GslidesElement e = element(std::move(id), "placeholder", frame);
  e.placeholder = GslidesPlaceholderRef{std::move(type), 0};
  return e;
}

inline GslidesElement group(std::string id, std::vector<GslidesElement> children, std::string title = "") {
  GslidesElement e;
  e.object_id = std::move(id);
  e.kind = "group";
  e.title = std::move(title);
  e.children = std::move(children);
  return e;
}

// A table titled T: row 0 holds a cell spanning two columns, then a covered position; row 1
// two plain cells, the first holding "x".
inline GslidesElement spanned_table(std::string id) {
  GslidesElement e = element(std::move(id), "table", EmuFrame{0, 0, 2000, 1000}, "T");
  GslidesTable table;
  GslidesTableCell anchor;
  anchor.text = "head";
  anchor.column_span = 2;
  GslidesTableCell covered;
  covered.merged = true;
  GslidesTableCell x;
  x.text = "x";
  table.rows = {{anchor, covered}, {x, GslidesTableCell{}}};
  table.row_count = 2;
  table.column_count = 2;
  e.table = std::move(table);
  return e;
}

inline Json op_json(std::string_view text) { return base::json::parse(text).value(); }

// The op an edit list would carry, read as the slide-edit reader reads it.
template <class Op>
Op parse_op(std::string_view text) {
  auto op = slides::shape_op_parse(op_json(text));
  if (!op) throw std::runtime_error(op.error());
  return std::get<Op>(std::move(*op));
}

}  // namespace pelnor::google::deck::testing
