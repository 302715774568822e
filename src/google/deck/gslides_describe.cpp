/*
 * Describes a fetched Slides deck as JSON. gslides_element_json is the main entry: it adds
 * paragraphs and table data through the helpers here and calls itself for child elements. Most
 * optional facts are left out when absent, so a reader must treat a missing key as the default or
 * as unknown.
 */
#include "google/deck/gslides_describe.h"

#include <cmath>

#include "base/json.h"
#include "base/num.h"
#include "slides/slide_ops_geometry.h"

namespace pelnor::google::deck {

using base::json::Json;

namespace {

// At 96 pixels per inch: 914,400 EMU per inch / 96 = 9,525.
constexpr double kEmuPerPixel = 9525;
constexpr double kMinRotationDeg = 0.01;
constexpr const char* kMergedNote = "null cells are covered by a merged cell; write to the merge's top-left cell.";

// Cells covered by a merge are excluded, so a merge is reported from its anchor cell and not again
// for the cells under it.
bool anchors_merge(const GslidesTableCell& cell) { return !cell.merged && (cell.row_span >= 2 || cell.column_span >= 2); }

Json merges_json(const GslidesTable& table) {
  Json merges = Json::array();
  for (std::size_t i = 0; i < table.rows.size(); ++i) {
    for (std::size_t j = 0; j < table.rows[i].size(); ++j) {
      const GslidesTableCell& cell = table.rows[i][j];
      if (!anchors_merge(cell)) continue;
      // Row and column are zero-based. A span of 0 is raised to 1, so stored spans of 0 and 2 are
      // written as 1 and 2.
      merges.push_back(Json{{"row", i},
                            {"column", j},
                            {"row_span", std::max<std::uint64_t>(cell.row_span, 1)},
                            {"column_span", std::max<std::uint64_t>(cell.column_span, 1)}});
    }
  }
  return merges;
}

Json table_json(const GslidesTable& table) {
  Json out = Json::object();
  out["rows"] = table.row_count;
  out["columns"] = table.column_count;
  out["cells"] = gslides_table_cells_json(table);
  Json merges = merges_json(table);
  // The note explains the nulls in "cells", so it appears only together with the merge list.
  if (!merges.empty()) {
    out["merged"] = std::move(merges);
    out["merged_note"] = kMergedNote;
  }
  return out;
}

}  // namespace

Json gslides_paragraphs_json(const GslidesElement& element) {
  Json out = Json::array();
  for (const GslidesParagraph& p : element.paragraphs) {
    Json paragraph = Json::object();
    paragraph["text"] = p.text;
    // A missing level means the top level, 0.
    if (p.level > 0) paragraph["level"] = p.level;
    if (p.bullet) paragraph["bullet"] = *p.bullet;
    // The paragraph's own size wins over the element's inherited one; with neither, the key is
    // left out.
    if (const std::optional<double> size = p.size_pt ? p.size_pt : element.inherited_size_pt)
      paragraph["size_pt"] = *size;
    out.push_back(std::move(paragraph));
  }
  return out;
}

Json gslides_table_cells_json(const GslidesTable& table) {
  Json rows = Json::array();
  for (const auto& row : table.rows) {
    Json cells = Json::array();
    // Null marks a covered cell, while an empty string is a real cell without text. Covered cells
    // keep their place, so positions in the array still match the table's columns.
    for (const GslidesTableCell& cell : row) cells.push_back(cell.merged ? Json(nullptr) : Json(cell.text));
    rows.push_back(std::move(cells));
  }
  return rows;
}

Json gslides_element_json(const GslidesElement& element) {
  Json out = Json::object();
  out["shape_id"] = element.object_id;
  out["name"] = element.title.empty() ? element.object_id : element.title;
  out["kind"] = element.kind;
  if (element.shape_type) out["geometry"] = *element.shape_type;
  if (element.frame) {
    out["frame_px"] = slides::shape_frame_px_json(*element.frame);
    // Nested under the frame test, so the flag never appears without the "frame_px" it qualifies.
    if (element.frame_from_layout) out["frame_from_layout"] = true;
  }
  if (element.placeholder) out["placeholder"] = Json{{"type", element.placeholder->type}, {"idx", element.placeholder->index}};
  if (!element.paragraphs.empty()) out["paragraphs"] = gslides_paragraphs_json(element);
  if (!element.description.empty()) out["description"] = element.description;
  if (std::fabs(element.rotation_deg) > kMinRotationDeg) out["rotation"] = base::round_to(element.rotation_deg, 1);
  if (!element.children.empty()) {
    Json children = Json::array();
    // Recursion keeps nested groups as a tree, each child described with the same keys as a
    // top-level element.
    for (const GslidesElement& child : element.children) children.push_back(gslides_element_json(child));
    out["children"] = std::move(children);
  }
  if (element.table) out["table"] = table_json(*element.table);
  return out;
}

Json gslides_page_size_px_json(const GslidesDeck& deck) {
  // A width of 9,144,000 EMU gives 9,144,000 / 9,525 = 960 pixels. The cast to double keeps the
  // fraction, which integer division would drop before rounding.
  const auto px = [](std::int64_t emu) { return base::round_half_away(static_cast<double>(emu) / kEmuPerPixel); };
  return Json{{"width", px(deck.page_width_emu)}, {"height", px(deck.page_height_emu)}};
}

}  // namespace pelnor::google::deck
