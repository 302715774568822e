#pragma once
// Tables of graphic frames, the presentation's table styles and the built-in
// table-style catalogue.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "slide-editor/model/color.h"
#include "slide-editor/model/fill.h"
#include "slide-editor/model/text.h"

namespace quarvelin::model {

// Cell text anchors (255 unset).
inline constexpr std::uint8_t kCellAnchorTop = 0;
inline constexpr std::uint8_t kCellAnchorCenter = 1;
inline constexpr std::uint8_t kCellAnchorBottom = 2;
inline constexpr std::uint8_t kCellAnchorJustified = 3;
inline constexpr std::uint8_t kCellAnchorDistributed = 4;

// Cell margins in points, present as a whole when any of them is written.
struct CellMargins {
  double left = 7.2;
  double right = 7.2;
  double top = 3.6;
  double bottom = 3.6;
  bool operator==(const CellMargins&) const = default;
};

struct CellBorders {
  std::optional<LineProps> left;
  std::optional<LineProps> right;
  std::optional<LineProps> top;
  std::optional<LineProps> bottom;
  std::optional<LineProps> tl_to_br;  // diagonal from top left to bottom right
  std::optional<LineProps> bl_to_tr;  // diagonal from bottom left to top right
  bool operator==(const CellBorders&) const = default;
};

struct TableCell {
  TextBody text_body;
  std::optional<CellMargins> margins;
  CellBorders borders;
  std::optional<Fill> fill;
  std::uint32_t grid_span = 1;  // 1..1000
  std::uint32_t row_span = 1;   // 1..1000
  bool h_merge = false;         // continues a horizontal merge
  bool v_merge = false;         // continues a vertical merge
  std::uint8_t anchor = kCodeUnset;
  std::uint8_t vertical = kCodeUnset;  // TextVert code
  bool operator==(const TableCell&) const = default;
};

struct TableRow {
  std::vector<TableCell> cells;
  double height = 0;  // points
  bool operator==(const TableRow&) const = default;
};

// Which style applies and which of its special rows and columns are on.
struct TableProps {
  std::string style_id = "medium2-accent1";
  bool first_row = true;
  bool first_col = false;
  bool last_row = false;
  bool last_col = false;
  bool band_row = true;
  bool band_col = false;
  bool operator==(const TableProps&) const = default;
};

struct Table {
  std::optional<Fill> fill;
  std::vector<double> grid;  // column widths in points
  std::vector<TableRow> rows;
  TableProps props;
  bool operator==(const Table&) const = default;
};

// A reference into the theme's style lists with its colour.
struct TableStyleRef {
  std::uint32_t index = 0;
  Color color = Color::scheme(SchemeSlot::kAccent1);
  bool operator==(const TableStyleRef&) const = default;
};

// A border of a table-style part: a line or a reference to a theme line style.
using TableBorder = std::variant<LineProps, TableStyleRef>;

struct TableStyleBorders {
  std::optional<TableBorder> left;
  std::optional<TableBorder> right;
  std::optional<TableBorder> top;
  std::optional<TableBorder> bottom;
  std::optional<TableBorder> inside_h;
  std::optional<TableBorder> inside_v;
  bool operator==(const TableStyleBorders&) const = default;
};

struct TableStylePart {
  TableStyleBorders borders;
  std::optional<Fill> fill;
  std::optional<TableStyleRef> fill_ref;
  std::optional<Color> text_color;
  std::optional<bool> bold;
  std::optional<bool> italic;
  bool operator==(const TableStylePart&) const = default;
};

// Part indexes of a table style.
enum class TableStylePartIndex : std::uint8_t {
  kWholeTable = 0,
  kBand1H = 1,
  kBand2H = 2,
  kBand1V = 3,
  kBand2V = 4,
  kLastCol = 5,
  kFirstCol = 6,
  kLastRow = 7,
  kFirstRow = 8,
  kSeCell = 9,
  kSwCell = 10,
  kNeCell = 11,
  kNwCell = 12,
};
inline constexpr std::uint8_t kTableStylePartNone = 255;

struct TableStyleEntry {
  std::uint8_t part = kTableStylePartNone;
  TableStylePart format;
  bool operator==(const TableStyleEntry&) const = default;
};

struct TableStyle {
  std::string id;  // as the file gives it, ASCII letters upper-cased
  std::string name;
  std::optional<TableStylePart> background;  // only fill and fill_ref are set
  std::vector<TableStyleEntry> parts;        // document order
  std::string source_xml;
  bool operator==(const TableStyle&) const = default;
};

struct TableStyleCatalogEntry {
  std::string id;
  std::string name;
  bool operator==(const TableStyleCatalogEntry&) const = default;
};

// An empty table with the default properties.
Table table_props_default();

// A cell with one paragraph per line of text and every other field at its default.
TableCell table_cell_default(std::string_view text);

// Gives every row exactly one cell per grid column and spans of at least 1.
void table_fit_rows(Table& table);

// Part element name ("wholeTbl" .. "nwCell") to its index; 255 otherwise.
std::uint8_t table_style_part_index(std::string_view name);

const TableStylePart* table_style_find_part(const TableStyle& style, std::uint8_t part);

// The 37 built-in table styles, "none" and "grid" first.
std::vector<TableStyleCatalogEntry> table_styles_builtin();

// The two 64-bit FNV-1a offset bases of the derived table-style GUIDs. Whatever
// writes or recognises those GUIDs uses this pair (and the prime 0x100000001b3).
inline constexpr std::uint64_t kTableStyleGuidBasis1 = 0xcbf29ce484222325ull;
inline constexpr std::uint64_t kTableStyleGuidBasis2 = 0x84222325cbf29ce4ull;

// The GUID text ("{XXXXXXXX-XXXX-4XXX-8XXX-XXXXXXXXXXXX}", upper case) that stands
// for a built-in table style in files: derived from "quarvelin-table-style:<id>".
std::string table_style_builtin_guid(std::string_view builtin_id);

}  // namespace quarvelin::model
