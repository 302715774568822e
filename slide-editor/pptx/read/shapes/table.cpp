/*
 * Turns a tbl element into a model table in one downward pass: table properties, then grid widths,
 * then rows, cells and each cell's margins, borders, fill and text. What the file leaves out keeps
 * the value set beforehand, and counts of rows, cells per row and spans are capped. Rows are
 * gathered without regard to the grid, so the fitting step comes last, when both the widths and
 * the rows are complete.
 */
#include "slide-editor/pptx/read/shapes/table.h"

#include <algorithm>
#include <string>

#include "base/text.h"
#include "slide-editor/pptx/dml_fill.h"
#include "slide-editor/pptx/dml_outline.h"
#include "slide-editor/pptx/dml_text.h"
#include "slide-editor/pptx/read/table_styles.h"
#include "slide-editor/pptx/shape_lists.h"
#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {
namespace {

// An inch is 914,400 EMU or 72 points, hence 12,700 EMU to the point: a row height of 370840
// becomes 29.2.
constexpr double kTableEmuPerPoint = 12'700;
// In points; bounds row heights only.
constexpr double kMaxLength = 20'000;

bool flag(const PptxXmlElement& e, std::string_view name) { return pptx_xml_attr_bool(e, name) == kTrue; }

// A missing span counts as 1 and the rest is forced into 1..kMaxCellSpan, so 0 becomes 1 and 5000
// becomes 1000.
uint32_t span(const PptxXmlElement& tc, std::string_view name) {
  const auto v = pptx_xml_attr_i64(tc, name);
  if (!v) return 1;
  return std::clamp<uint32_t>(clamp_u32(*v), 1, kMaxCellSpan);
}

// The search in the context's id list is exact, so the ASCII letters are upper-cased first. An id
// found there is returned as it is unless table_style_id_match recognises it too; the remaining
// cases go through the normaliser with the trimmed text in its original case.
std::string style_id(const ReadContext& ctx, const PptxXmlElement& id_element) {
  std::string text;
  pptx_xml_collect_text(id_element, text);
  const std::string_view trimmed = base::trim(text);
  std::string upper(trimmed);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  const bool own = std::find(ctx.table_style_ids.begin(), ctx.table_style_ids.end(), upper) != ctx.table_style_ids.end();
  if (own && !table_style_id_match(upper)) return upper;
  return table_style_id_normalize(trimmed);
}

void read_table_props(ReadContext& ctx, const PartContext& part, const PptxXmlElement& pr, model::Table& table) {
  for (const PptxXmlNode& n : pr.children) {
    const PptxXmlElement* c = n.element();
    if (!c) continue;
    const std::string_view name = pptx_xml_local_name(*c);
    // Matches solidFill, gradFill and the like by suffix. noFill has the same suffix and needs its
    // own test; it leaves table.fill as it was.
    if (!name.ends_with("Fill") || name == "noFill") continue;
    table.fill = dml_read_fill_choice(ctx, part, *c);
    break;
  }
  model::TableProps& p = table.props;
  // An absent flag reads as false, so these lines replace all six, while the caller's style id
  // survives when there is no tableStyleId.
  p.first_row = flag(pr, "firstRow");
  p.first_col = flag(pr, "firstCol");
  p.last_row = flag(pr, "lastRow");
  p.last_col = flag(pr, "lastCol");
  p.band_row = flag(pr, "bandRow");
  p.band_col = flag(pr, "bandCol");
  if (const PptxXmlElement* id = pptx_xml_child(pr, "tableStyleId")) p.style_id = style_id(ctx, *id);
}

std::optional<uint8_t> cell_anchor(std::string_view v) {
  if (v == "t") return model::kCellAnchorTop;
  if (v == "ctr") return model::kCellAnchorCenter;
  if (v == "b") return model::kCellAnchorBottom;
  if (v == "just") return model::kCellAnchorJustified;
  if (v == "dist") return model::kCellAnchorDistributed;
  return std::nullopt;
}

void read_cell_props(ReadContext& ctx, const PartContext& part, const PptxXmlElement& pr, model::TableCell& cell) {
  const auto l = pptx_xml_attr_i64(pr, "marL");
  const auto r = pptx_xml_attr_i64(pr, "marR");
  const auto t = pptx_xml_attr_i64(pr, "marT");
  const auto b = pptx_xml_attr_i64(pr, "marB");
  // Margins stay unset unless the file gives at least one side; sides not given then keep the
  // CellMargins defaults. marL="91440" alone sets left to 7.2 points.
  if (l || r || t || b) {
    model::CellMargins m;
    if (l) m.left = static_cast<double>(*l) / kTableEmuPerPoint;
    if (r) m.right = static_cast<double>(*r) / kTableEmuPerPoint;
    if (t) m.top = static_cast<double>(*t) / kTableEmuPerPoint;
    if (b) m.bottom = static_cast<double>(*b) / kTableEmuPerPoint;
    cell.margins = m;
  }
  if (const auto a = pptx_xml_attr(pr, "anchor")) {
    if (const auto code = cell_anchor(*a)) cell.anchor = *code;
  }
  if (const auto v = pptx_xml_attr(pr, "vert")) {
    if (const auto vert = model::text_vert_parse(*v)) cell.vertical = static_cast<uint8_t>(*vert);
  }
  // A border with no element here is left unset, not turned into an empty line.
  auto line = [&](std::string_view name, std::optional<model::LineProps>& out) {
    if (const PptxXmlElement* ln = pptx_xml_child(pr, name)) out = dml_read_line(ctx, part, *ln);
  };
  line("lnL", cell.borders.left);
  line("lnR", cell.borders.right);
  line("lnT", cell.borders.top);
  line("lnB", cell.borders.bottom);
  line("lnTlToBr", cell.borders.tl_to_br);
  line("lnBlToTr", cell.borders.bl_to_tr);
  cell.fill = dml_read_fill_in(ctx, part, pr);
}

// A cell flagged as merged is read in full and kept, so a cell's place in the row is that of its
// tc element.
model::TableCell read_cell(ReadContext& ctx, const PartContext& part, const PptxXmlElement& tc) {
  model::TableCell cell;
  cell.grid_span = span(tc, "gridSpan");
  cell.row_span = span(tc, "rowSpan");
  cell.h_merge = flag(tc, "hMerge");
  cell.v_merge = flag(tc, "vMerge");
  if (const PptxXmlElement* tx = pptx_xml_child(tc, "txBody")) cell.text_body = dml_read_text_body(ctx, part, *tx);
  if (const PptxXmlElement* pr = pptx_xml_child(tc, "tcPr")) read_cell_props(ctx, part, *pr, cell);
  return cell;
}

}  // namespace

model::Table pptx_read_table(ReadContext& ctx, const PartContext& part, const PptxXmlElement& tbl) {
  model::Table table = model::table_props_default();
  table.props = model::TableProps{"grid", false, false, false, false, false, false};
  if (const PptxXmlElement* pr = pptx_xml_child(tbl, "tblPr")) read_table_props(ctx, part, *pr, table);
  if (const PptxXmlElement* grid = pptx_xml_child(tbl, "tblGrid")) table.grid = table_read_grid_widths(grid->children);
  size_t widest = 0;
  for (const PptxXmlNode& n : tbl.children) {
    const PptxXmlElement* tr = n.element();
    if (!tr || !pptx_xml_is_named(*tr, "tr")) continue;
    if (table.rows.size() >= kMaxTableRows) break;
    model::TableRow row;
    const auto h = pptx_xml_attr_i64(*tr, "h");
    row.height = h ? std::clamp(static_cast<double>(*h) / kTableEmuPerPoint, 0.0, kMaxLength) : 0.0;
    for (const PptxXmlNode& cn : tr->children) {
      const PptxXmlElement* tc = cn.element();
      if (!tc || !pptx_xml_is_named(*tc, "tc")) continue;
      if (row.cells.size() >= kMaxRowCells) break;
      row.cells.push_back(read_cell(ctx, part, *tc));
    }
    widest = std::max(widest, row.cells.size());
    table.rows.push_back(std::move(row));
  }
  // Without grid widths, the longest row decides the columns, counting cells and not their spans:
  // three cells give three columns of 72 points, one inch each. This must precede the fit, which
  // works against the grid.
  if (table.grid.empty()) table.grid.assign(widest, 72.0);
  model::table_fit_rows(table);
  return table;
}

}  // namespace quarvelin::pptx
