/*
 * Turns a table model into drawn cells: row heights grow to hold their text, cell rectangles
 * follow from the column grid and those heights, and each rectangle is then painted. A cell's look
 * comes from the presentation's table style when its id matches, otherwise from a small set of
 * built-in looks chosen by the id's text. Measuring and drawing build the cell text through the
 * same function, so the style's bold counts in both. Painting goes in layers over the whole table
 * (backgrounds, cell fills, diagonals, sides, text), so no cell's fill covers a neighbour's border
 * or text. Coordinates stay in table space until the transform is applied at drawing.
 */
#include "slide-editor/render/table/table.h"

#include <algorithm>
#include <cmath>

#include "slide-editor/fonts/text/layout.h"
#include "slide-editor/model/presentation.h"
#include "slide-editor/model/shape.h"
#include "slide-editor/model/theme.h"
#include "slide-editor/model/vocabulary.h"
#include "slide-editor/render/outline.h"
#include "slide-editor/render/text/fields.h"
#include "slide-editor/render/text/prompts.h"
#include "slide-editor/render/text/text_draw.h"

namespace quarvelin::render {

namespace {

using model::Rgba;

// Caps what text may add to a row, so one runaway layout cannot push the rest of the table
// arbitrarily far down. A larger stored row height is still kept.
constexpr double kMaxRowTextHeight = 20000;
// Indexes into a look's sides. The local arrays of own borders and edge lines in render_table
// follow the same order, so all of them must change together.
constexpr std::size_t kLeft = 0, kRight = 1, kTop = 2, kBottom = 3;

// The grid alone decides the number of columns; cells of a row past it are neither measured nor
// drawn.
std::size_t column_count(const model::Table& t) { return t.grid.size(); }

// Folds only A to Z, so the result does not depend on the locale.
bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lo = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lo(a[i]) != lo(b[i])) return false;
  }
  return true;
}

// The first style with a matching id wins. Null sends table_cell_style to the built-in looks and
// leaves out the style's background.
const model::TableStyle* find_style(const model::ColorContext& colors, const model::Table& table) {
  if (colors.presentation == nullptr) return nullptr;
  for (const auto& s : colors.presentation->table_styles) {
    if (ascii_iequal(s.id, table.props.style_id)) return &s;
  }
  return nullptr;
}

// Null without a master; fills then fall back to the plain reference colour and borders to a width
// of 0.75.
const model::FormatScheme* format_scheme(const model::ColorContext& colors) {
  return colors.master != nullptr ? &colors.master->theme.format_scheme : nullptr;
}

// A fill reference: the theme fill style (1-based) with the reference colour standing in for
// phClr, a solid fill of that colour past the list, nothing at index 0.
std::optional<std::pair<model::Fill, Rgba>> fill_from_ref(const model::ColorContext& colors,
                                                          const model::TableStyleRef& ref) {
  // Index 0 is a deliberate "no fill", which table_cell_style uses to clear the fill left by an
  // earlier style part.
  if (ref.index == 0) return std::nullopt;
  const Rgba color = model::color_resolve(colors, ref.color);
  const auto* scheme = format_scheme(colors);
  if (scheme != nullptr && ref.index <= scheme->fill_styles.size()) return std::pair{scheme->fill_styles[ref.index - 1], color};
  return std::pair{model::fill_solid(model::Color::srgb(color)), color};
}

// Reduces a style border to one colour and one width. The result is marked present even when
// nothing is to be drawn: colour 0 then means "no line here", which replaces the border of an
// earlier style part and also keeps the default border from showing.
CellBorderLook border_look(const model::ColorContext& colors, const model::TableBorder& border) {
  if (const auto* ref = std::get_if<model::TableStyleRef>(&border)) {
    if (ref->index == 0) return {true, 0, 0};
    const Rgba color = model::color_resolve(colors, ref->color);
    double width = 0.75;
    const auto* scheme = format_scheme(colors);
    if (scheme != nullptr && ref->index <= scheme->line_styles.size()) {
      // References count from 1, so index 2 reads line_styles[1]. An index past the list keeps the
      // 0.75 set above.
      width = scheme->line_styles[ref->index - 1].width.value_or(0.75);
    }
    return {true, color, width};
  }
  const auto& line = std::get<model::LineProps>(border);
  const double width = line.width.value_or(0.75);
  if (line.fill) {
    if (const auto* solid = std::get_if<model::SolidFill>(&*line.fill)) {
      return {true, model::color_resolve(colors, solid->color), width};
    }
    if (const auto* g = std::get_if<model::GradientFill>(&*line.fill)) {
      // A gradient line is drawn flat in the colour of its first stop, or opaque black when it has
      // no stops.
      return {true, g->stops.empty() ? 0xFF000000u : model::color_resolve(colors, g->stops.front().color), width};
    }
  }
  // Reached by a line with no fill, an explicit no-fill, or a fill that is neither solid nor
  // gradient: present, but fully transparent.
  return {true, 0, 0};
}

Rgba transformed(Rgba c, model::ColorTransformKind kind, std::int32_t value) {
  const model::ColorTransform t{kind, value};
  return model::color_apply_transforms(c, std::span<const model::ColorTransform>(&t, 1));
}

// Look for a table whose style id matches no stored style. The id is read as a family before the
// first dash and a colour after the last one: "light2-accent3" gives family "light2" and the third
// accent. An empty id means "medium2", and an unknown family takes that same look in the last
// branch.
TableCellLook builtin_look(const model::ColorContext& colors, const model::Table& table, std::size_t r,
                           std::size_t c) {
  const std::string& id = table.props.style_id;
  std::string_view family = id.empty() ? std::string_view("medium2") : std::string_view(id);
  std::string_view accent = id;
  if (const auto dash = id.find('-'); dash != std::string::npos) {
    family = std::string_view(id).substr(0, dash);
    accent = std::string_view(id).substr(id.rfind('-') + 1);
  }
  const Rgba T1 = colors.scheme.at(model::SchemeSlot::kTx1);
  Rgba A = colors.scheme.at(model::SchemeSlot::kAccent1);
  if (accent == "tx1") {
    A = T1;
  } else if (accent.size() == 7 && accent.starts_with("accent") && accent[6] >= '1' && accent[6] <= '6') {
    // Relies on the six accent slots being consecutive in SchemeSlot: "accent4" adds 3 to
    // kAccent1. Any other suffix, such as "accent7", keeps the first accent.
    A = colors.scheme.at(static_cast<model::SchemeSlot>(static_cast<int>(model::SchemeSlot::kAccent1) + (accent[6] - '1')));
  }
  const auto& p = table.props;
  const std::size_t R = table.rows.size();
  const bool header = p.first_row && r == 0;
  const bool total = p.last_row && R > 0 && r + 1 == R;
  const bool first_col = p.first_col && c == 0;
  const bool last_col = p.last_col && column_count(table) > 0 && c + 1 == column_count(table);
  // The first body row is banded with or without a header: with one, row 1 gives (1 + 1) % 2 = 0;
  // without one, row 0 gives 0. Header and total rows take no row band.
  const bool banded_row = p.band_row && !header && !total && (r + (p.first_row ? 1 : 0)) % 2 == 0;
  // Column bands count from column 0 even when the first column is emphasised.
  const bool banded_col = p.band_col && c % 2 == 0;
  const bool banded = banded_row || banded_col;
  const bool special = header || total || first_col || last_col;
  constexpr Rgba kWhite = 0xFFFFFFFFu;
  using K = model::ColorTransformKind;
  TableCellLook look;
  // Returns the look as constructed, before any fill, border or text colour is set.
  if (family == "none") return look;
  if (family == "grid") {
    look.default_border = {true, T1, 0.75};
  } else if (family == "dark1") {
    look.default_border = {true, kWhite, 1};
    look.solid_fill = header ? 0xFF000000u : transformed(A, K::kShade, banded ? 60000 : 75000);
    look.text_color = kWhite;
    look.bold = header || total || first_col;
  } else if (family == "light1") {
    if (header) look.default_border = {true, A, 1};
    if (banded) look.solid_fill = transformed(A, K::kTint, 20000);
    look.bold = special;
  } else if (family == "light2") {
    look.default_border = {true, A, 1};
    if (header) look.solid_fill = A, look.text_color = kWhite;
    look.bold = header || total || first_col;
  } else if (family == "medium4") {
    look.default_border = {true, A, 0.75};
    look.solid_fill = transformed(A, K::kTint, header || banded ? 40000 : 20000);
    look.bold = special;
  } else {
    // The medium2 look, also used for any family not named above.
    look.default_border = {true, kWhite, 1};
    look.solid_fill = special ? A : transformed(A, K::kTint, banded ? 40000 : 20000);
    if (special) look.text_color = kWhite;
    look.bold = special;
  }
  return look;
}

// False for a line without a fill as well as for an explicit no-fill. In render_table such a cell
// border still counts as the cell's own and hides the style's.
bool line_drawn(const model::LineProps& line) {
  return line.fill.has_value() && !std::holds_alternative<model::NoFill>(*line.fill);
}

// The default shape that carries a cell's text body: its insets, anchor and direction are the
// cell's, where a bare default shape would put its own (centred, 3.6-point insets) in their place.
model::Shape cell_text_shape(model::TextBody body) {
  model::Shape shape = model::shape_new_default();
  shape.text = std::move(body);
  return shape;
}

void draw_cell_line(RenderCanvas& canvas, const model::ColorContext& colors, const model::LineProps& line, Point a,
                    Point b, const Affine& T) {
  const Path path{geom::PathSegment::move_to(a), geom::PathSegment::line_to(b)};
  // A stated width below 0.25, even 0, is raised to 0.25 so the line stays visible; an unset width
  // is 1.
  const double width = line.width ? std::max(*line.width, 0.25) : 1.0;
  draw_outline(canvas, colors, line, std::nullopt, path, nullptr, T, width, 1.0);
}

}  // namespace

// Gives one more offset than there are widths, so item i spans out[i] to out[i + 1]. Negative
// sizes count as 0: {100, -5, 50} gives {0, 100, 100, 150}. Serves for columns and rows alike.
std::vector<double> table_column_offsets(std::span<const double> widths) {
  std::vector<double> out{0};
  for (const double w : widths) out.push_back(out.back() + std::max(w, 0.0));
  return out;
}

std::vector<double> table_row_heights(const model::ColorContext& colors, const model::Table& table,
                                      const FieldContext& fields) {
  const std::vector<double> X = table_column_offsets(table.grid);
  const std::size_t C = column_count(table);
  const fonts::FieldProvider provider = field_provider(fields);
  std::vector<double> heights;
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    const auto& row = table.rows[r];
    // The stored height is a minimum; text can only make the row taller.
    double h = std::max(row.height, 0.0);
    for (std::size_t c = 0; c < row.cells.size() && c < C; ++c) {
      const auto& cell = row.cells[c];
      // Cells covered by a merge have no text of their own to place, and a cell spanning several
      // rows is left out because its text has more than this row to fill.
      if (cell.h_merge || cell.v_merge || cell.row_span >= 2) continue;
      // Only horizontal text stretches a row; a cell with another direction code is fitted into
      // the height the others produce.
      if (cell.vertical != model::kCodeUnset && cell.vertical != 0) continue;
      // A span of 0 counts as 1, and a span running past the grid is cut: column 2 with span 5 in
      // a 4-column table ends at 4.
      const std::size_t end = std::min<std::size_t>(c + std::max<std::uint32_t>(cell.grid_span, 1), C);
      const model::Shape shape = cell_text_shape(table_cell_text_body(colors, table, r, c, cell));
      const double th =
          fonts::text_body_height(colors, shape, *shape.text, {X[c], 0, X[end], std::max(h, 1.0)}, provider);
      // The row takes its tallest cell: with a stored height of 30, text of 48.5 makes it 48.5,
      // and text of 50000 makes it 20000. A non-finite measurement is ignored, as it would spoil
      // the offset of every later row.
      if (std::isfinite(th)) h = std::max(h, std::min(th, kMaxRowTextHeight));
    }
    heights.push_back(h);
  }
  return heights;
}

// Rectangles come out row by row, left to right, which is also the painting order in render_table.
// Cells covered by a merge get none, since the cell that owns the merge spans their area.
std::vector<CellRect> table_cell_rects(const model::Table& table, std::span<const double> row_heights) {
  const std::vector<double> X = table_column_offsets(table.grid);
  const std::vector<double> Y = table_column_offsets(row_heights);
  const std::size_t C = column_count(table), R = table.rows.size();
  std::vector<CellRect> out;
  for (std::size_t i = 0; i < R; ++i) {
    const auto& cells = table.rows[i].cells;
    for (std::size_t j = 0; j < cells.size() && j < C; ++j) {
      const auto& cell = cells[j];
      if (cell.h_merge || cell.v_merge) continue;
      const std::size_t ec = std::min<std::size_t>(j + std::max<std::uint32_t>(cell.grid_span, 1), C);
      const std::size_t er = std::min<std::size_t>(i + std::max<std::uint32_t>(cell.row_span, 1), R);
      // The bounds matter when row_heights has fewer entries than the table has rows: cells
      // reaching past the known offsets are dropped rather than read out of range.
      if (j < X.size() && ec < X.size() && i < Y.size() && er < Y.size()) out.push_back({i, j, X[j], Y[i], X[ec], Y[er]});
    }
  }
  return out;
}

// Lays the style's parts over one another from general to specific. Each part replaces just the
// properties it sets, so a header row can change the fill and still keep the whole table's text
// colour.
TableCellLook table_cell_style(const model::ColorContext& colors, const model::Table& table, std::size_t r,
                               std::size_t c) {
  const model::TableStyle* style = find_style(colors, table);
  if (style == nullptr) return builtin_look(colors, table, r, c);
  const auto& p = table.props;
  const std::size_t R = table.rows.size(), C = column_count(table);
  std::uint32_t row_span = 1, grid_span = 1;
  if (r < table.rows.size() && c < table.rows[r].cells.size()) {
    row_span = std::max<std::uint32_t>(table.rows[r].cells[c].row_span, 1);
    grid_span = std::max<std::uint32_t>(table.rows[r].cells[c].grid_span, 1);
  }
  // Last row and column the cell covers. A span may run past the table, hence the >= tests below
  // and the clipped cover_r and cover_c.
  const std::size_t last_r = r + row_span - 1, last_c = c + grid_span - 1;
  const bool first_row = p.first_row && r == 0;
  // A one-row table has no last row here, so its row can be styled as the first row but not as the
  // last. The same goes for a single column.
  const bool last_row = p.last_row && R > 1 && last_r >= R - 1;
  const bool first_col = p.first_col && c == 0;
  const bool last_col = p.last_col && C > 1 && last_c >= C - 1;
  // 0 is no band, 1 and 2 alternate. With a first row on, row 1 gives k = 0 and band 1, row 2
  // gives band 2. A cell spanning rows takes the band of its top row.
  int row_band = 0, col_band = 0;
  if (p.band_row && !first_row && !last_row) {
    const std::size_t off = p.first_row ? 1 : 0;
    const std::size_t k = r >= off ? r - off : r;
    row_band = k % 2 == 0 ? 1 : 2;
  }
  if (p.band_col && !first_col && !last_col) {
    const std::size_t off = p.first_col ? 1 : 0;
    const std::size_t k = c >= off ? c - off : c;
    col_band = k % 2 == 0 ? 1 : 2;
  }
  // Avoids wrapping below zero for a table with no rows or columns.
  const std::size_t R1 = R > 0 ? R - 1 : 0, C1 = C > 0 ? C - 1 : 0;
  // The inclusive block of cells a part covers. It decides whether a cell's side lies on the
  // part's rim, taking its outer border, or within it, taking its inside border.
  struct Region {
    std::size_t r0, r1, c0, c1;
  };
  using P = model::TableStylePartIndex;
  struct Applying {
    P part;
    bool applies;
    Region region;
  };
  const std::size_t cover_r = std::min(last_r, R1), cover_c = std::min(last_c, C1);
  // The order is the precedence, as later entries overwrite earlier ones: whole table, row bands,
  // column bands, outer columns, outer rows, then corners. Moving an entry changes which part wins
  // where two meet.
  const Applying parts[] = {
      {P::kWholeTable, true, {0, R1, 0, C1}},
      {P::kBand1H, row_band == 1, {r, cover_r, 0, C1}},
      {P::kBand2H, row_band == 2, {r, cover_r, 0, C1}},
      {P::kBand1V, col_band == 1, {0, R1, c, cover_c}},
      {P::kBand2V, col_band == 2, {0, R1, c, cover_c}},
      {P::kLastCol, last_col, {0, R1, c, C1}},
      {P::kFirstCol, first_col, {0, R1, 0, last_c}},
      {P::kLastRow, last_row, {r, R1, 0, C1}},
      {P::kFirstRow, first_row, {0, last_r, 0, C1}},
      {P::kSeCell, last_row && last_col, {r, last_r, c, last_c}},
      {P::kSwCell, last_row && first_col, {r, last_r, c, last_c}},
      {P::kNeCell, first_row && last_col, {r, last_r, c, last_c}},
      {P::kNwCell, first_row && first_col, {r, last_r, c, last_c}},
  };
  TableCellLook look;
  for (const auto& a : parts) {
    if (!a.applies) continue;
    const model::TableStylePart* part = model::table_style_find_part(*style, static_cast<std::uint8_t>(a.part));
    if (part == nullptr) continue;
    if (part->fill_ref) {
      if (auto f = fill_from_ref(colors, *part->fill_ref)) {
        look.style_fill = std::move(f->first);
        look.style_fill_placeholder = f->second;
      } else {
        // A reference to index 0 removes the fill of the broader parts instead of letting it show
        // through.
        look.style_fill.reset();
        look.style_fill_placeholder.reset();
      }
    } else if (part->fill) {
      look.style_fill = *part->fill;
      // Drops the placeholder colour of an earlier reference, which belonged to the fill being
      // replaced.
      look.style_fill_placeholder.reset();
    }
    if (part->text_color) look.text_color = model::color_resolve(colors, *part->text_color);
    // An explicit false also counts, so a later part can take back the bold of an earlier one.
    if (part->bold) look.bold = *part->bold;
    const auto& b = part->borders;
    const auto side = [&](std::size_t index, const std::optional<model::TableBorder>& outer,
                          const std::optional<model::TableBorder>& inside, bool at_edge) {
      // The two kinds do not stand in for each other: a rim side whose outer border is unset keeps
      // what earlier parts gave it, even if an inside border is set.
      const auto& chosen = at_edge ? outer : inside;
      if (chosen) look.sides[index] = border_look(colors, *chosen);
    };
    // For the middle row of a three-row table, the whole-table part has rows 0 to 2, so top and
    // bottom both use the inside horizontal border. A band over that row alone has it as first and
    // last row, so there they use the band's own top and bottom.
    side(kLeft, b.left, b.inside_v, c == a.region.c0);
    side(kRight, b.right, b.inside_v, last_c >= a.region.c1);
    side(kTop, b.top, b.inside_h, r == a.region.r0);
    side(kBottom, b.bottom, b.inside_h, last_r >= a.region.r1);
  }
  return look;
}

model::TextBody table_cell_text_body(const model::ColorContext& colors, const model::Table& table, std::size_t row,
                                     std::size_t col, const model::TableCell& cell) {
  const TableCellLook look = table_cell_style(colors, table, row, col);
  model::TextBody body = text_body_prepare(cell.text_body);
  const model::CellMargins m = cell.margins.value_or(model::CellMargins{});
  // The cell's margins replace the insets of the text body, and the defaults of CellMargins do so
  // when the cell sets none.
  body.body_props.left_inset = m.left;
  body.body_props.right_inset = m.right;
  body.body_props.top_inset = m.top;
  body.body_props.bottom_inset = m.bottom;
  body.body_props.anchor = cell.anchor == model::kCodeUnset ? model::TextAnchor::kTop
                                                             : static_cast<model::TextAnchor>(cell.anchor);
  if (cell.vertical != model::kCodeUnset) body.body_props.vert = static_cast<model::TextVert>(cell.vertical);
  for (auto& paragraph : body.paragraphs) {
    for (auto& run : paragraph.runs) {
      // The style's colour reaches only runs without a fill of their own. Likewise the style can
      // add bold but does not take it away from a run.
      if (look.text_color && !run.props.fill) run.props.fill = model::fill_solid(model::Color::srgb(*look.text_color));
      if (look.bold && !run.props.bold) run.props.bold = true;
    }
  }
  return body;
}

// Returns the union of the cell rectangles in table space, before the transform, or nothing when
// there is no cell to draw. The box can be taller than the stored row heights add up to, since
// text may have stretched the rows.
std::optional<Box> render_table(RenderState&, RenderCanvas& canvas, const FieldContext& fields,
                                const model::ColorContext& colors, const model::Table& table, const Affine& T,
                                double, double, bool editing) {
  const std::vector<double> heights = table_row_heights(colors, table, fields);
  const std::vector<CellRect> rects = table_cell_rects(table, heights);
  if (rects.empty()) return std::nullopt;
  // Starts from the first rectangle rather than from zeros, so the union holds nothing but cells.
  Box drawn{rects[0].x0, rects[0].y0, rects[0].x1, rects[0].y1};
  for (const auto& r : rects) {
    drawn.x0 = std::min(drawn.x0, r.x0), drawn.y0 = std::min(drawn.y0, r.y0);
    drawn.x1 = std::max(drawn.x1, r.x1), drawn.y1 = std::max(drawn.y1, r.y1);
  }
  static const model::Presentation kNoPresentation;
  const model::Presentation& presentation = fields.presentation ? *fields.presentation : kNoPresentation;
  // The same box serves as the outline and as the fill's reference box, so a background fill is
  // laid out over the whole table and a cell fill over its own cell.
  const auto fill_box = [&](const model::Fill& fill, std::optional<Rgba> placeholder, const Box& b) {
    fill_path_with_fill(canvas, colors, fill, placeholder, rect_path(b.x0, b.y0, b.x1, b.y1), b, T,
                        model::PathFillMode::norm, 1.0, presentation);
  };

  // Backgrounds: the style's, then the table's own.
  if (const model::TableStyle* style = find_style(colors, table); style != nullptr && style->background) {
    if (style->background->fill_ref) {
      if (const auto f = fill_from_ref(colors, *style->background->fill_ref)) fill_box(f->first, f->second, drawn);
    } else if (style->background->fill) {
      fill_box(*style->background->fill, std::nullopt, drawn);
    }
  }
  // Painted over the style's background, so both show where this fill is translucent.
  if (table.fill) fill_box(*table.fill, std::nullopt, drawn);

  const auto cell_of = [&](const CellRect& r) -> const model::TableCell& { return table.rows[r.row].cells[r.col]; };
  // Parallel to rects: looks[i] belongs to rects[i], so neither may be filtered or reordered
  // alone.
  std::vector<TableCellLook> looks;
  looks.reserve(rects.size());
  for (const auto& r : rects) looks.push_back(table_cell_style(colors, table, r.row, r.col));

  // Cell fills.
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const auto& r = rects[i];
    const Box b{r.x0, r.y0, r.x1, r.y1};
    const auto& cell = cell_of(r);
    // The cell's own fill of whatever kind comes first, then the style's, then the flat colour of
    // a built-in look. One is chosen; they are not stacked.
    if (cell.fill) {
      fill_box(*cell.fill, std::nullopt, b);
    } else if (looks[i].style_fill) {
      fill_box(*looks[i].style_fill, looks[i].style_fill_placeholder, b);
    } else if (looks[i].solid_fill && (*looks[i].solid_fill >> 24) != 0) {
      canvas_set_transform(canvas, T);
      canvas_set_solid_paint(canvas, paint_color_with_opacity(*looks[i].solid_fill, 1));
      canvas_fill_rect(canvas, r.x0, r.y0, r.x1, r.y1);
    }
  }
  // Diagonals.
  for (const auto& r : rects) {
    const auto& borders = cell_of(r).borders;
    if (borders.tl_to_br && line_drawn(*borders.tl_to_br)) {
      draw_cell_line(canvas, colors, *borders.tl_to_br, {r.x0, r.y0}, {r.x1, r.y1}, T);
    }
    if (borders.bl_to_tr && line_drawn(*borders.bl_to_tr)) {
      draw_cell_line(canvas, colors, *borders.bl_to_tr, {r.x0, r.y1}, {r.x1, r.y0}, T);
    }
  }
  // Sides.
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const auto& r = rects[i];
    const auto& borders = cell_of(r).borders;
    const std::optional<model::LineProps>* own[4] = {&borders.left, &borders.right, &borders.top, &borders.bottom};
    const std::pair<Point, Point> lines[4] = {{{r.x0, r.y0}, {r.x0, r.y1}},
                                              {{r.x1, r.y0}, {r.x1, r.y1}},
                                              {{r.x0, r.y0}, {r.x1, r.y0}},
                                              {{r.x0, r.y1}, {r.x1, r.y1}}};
    for (std::size_t s = 0; s < 4; ++s) {
      const auto& [a, b] = lines[s];
      if (*own[s]) {
        if (line_drawn(**own[s])) draw_cell_line(canvas, colors, **own[s], a, b, T);
        // Skips the style border even when the cell's own line is not drawn; this is how a cell
        // switches off a side.
        continue;
      }
      // A side set by the style, even one of colour 0, takes precedence over the default border.
      const CellBorderLook& look = looks[i].sides[s].present ? looks[i].sides[s] : looks[i].default_border;
      // Written as !(width > 0) so that a NaN width is skipped too.
      if (!look.present || (look.color >> 24) == 0 || !(look.width > 0)) continue;
      canvas_set_transform(canvas, T);
      canvas_set_solid_paint(canvas, paint_color_with_opacity(look.color, 1));
      canvas_set_stroke(canvas, StrokeSettings{.width = std::max(look.width, 0.25),
                                               .join = LineJoin::round,
                                               .miter_limit = 4,
                                               .start_cap = LineCap::round,
                                               .end_cap = LineCap::round});
      canvas_stroke_path(canvas, {geom::PathSegment::move_to(a), geom::PathSegment::line_to(b)});
    }
  }
  // Text.
  const fonts::FieldProvider provider = field_provider(fields);
  for (const auto& r : rects) {
    const auto& cell = cell_of(r);
    if (!editing && model::text_body_is_empty(cell.text_body)) continue;
    // Far off the canvas: no layout for a one-row horizontal cell of a sane height.
    const bool horizontal = cell.vertical == model::kCodeUnset || cell.vertical == 0;
    // Only these cells can be judged by their rectangle: their rows were stretched to hold the
    // text. Text spanning rows, turned text, or text in a row at the height cap may reach outside
    // its rectangle and into view.
    if (cell.row_span <= 1 && horizontal && r.y1 - r.y0 < kMaxRowTextHeight) {
      const Box b = bounding_box_of_mapped(Box{r.x0, r.y0, r.x1, r.y1}, T);
      // The cell must lie more than 64 units outside the canvas: at a width of 800, one starting
      // at 900 is skipped and one at 850 is laid out. A box that is not finite proves nothing, so
      // its cell is laid out as well.
      if (std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1) &&
          (b.x1 < -64 || b.y1 < -64 || b.x0 > canvas.width() + 64.0 || b.y0 > canvas.height() + 64.0)) {
        continue;
      }
    }
    // Builds the same text body that table_row_heights measured. Changing one without the other
    // would make rows too short or too tall for their text.
    const model::Shape shape = cell_text_shape(table_cell_text_body(colors, table, r.row, r.col, cell));
    fonts::TextLayoutOptions lo;
    lo.box = {r.x0, r.y0, r.x1, r.y1};
    lo.field_provider = provider;
    fonts::TextLayout layout = fonts::layout_text_body_autofit(colors, shape, *shape.text, lo);
    if (editing) recolor_runs_grey(layout);
    draw_text_layout(canvas, layout, Box{r.x0, r.y0, r.x1, r.y1}, T, {});
  }
  return drawn;
}

}  // namespace quarvelin::render
