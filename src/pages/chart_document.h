#pragma once
// The chart document of the built-in chart page: one JSON object per chart window that keeps what
// the chart tools send, in the form the Hub's readers of chart data expect. Its members:
//   "chartType"  one of the fourteen chart types (canonical spelling)
//   "title", "subtitle", "footnote"  texts
//   "seriesData" a table: a header row ("" then the categories) and one row per series (its name,
//                then one number or null per category); pie and donut charts keep the transposed
//                table (header "" and the series name, one row per category)
//   "canvas"     {"width","height"} in pixels
//   "colors"     the palette, "#rrggbb" texts
//   "series"     per-series styling by name: {"name","color","visible","categoryColors","lineWidth"}
//   "furniture"  {"dataLabels","legend","legendPosition","totals","dataLabelParts" (in order),
//                "dataLabelTexts" ([{"seriesIndex","categoryIndex","text"}], one per segment)}
//   "axes"       {"bottom"|"left"|"right": {"visible","title","min","max","tickInterval","gridlines"}}
//   "numberFormats" {"yAxis"|"dataLabels"|"totals": format_numbers fields}
//   "setup"      {"waterfall","combo","pie"} as setup_chart_type gives them
//   "recipe"     the id of the bridge recipe whose totals the waterfall marks, found again when its
//                data is given whole without marks to a window that holds no chart
//   "layout"     {"orientation","backgroundColor"}
//   "houseStyle" what apply_house_style gave
//   "annotations" lines at values and brackets, each with its "id" (manage_annotations)
//   "textBoxes"  free-text boxes, each with its "id" (manage_text_boxes)
//   "pointColors" scatter and bubble point colours by point label
// The operations of the chart tools change it; what the page cannot draw is refused or reported
// as not applied, never dropped without a word.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace pelnor::pages {

using base::json::Json;

inline constexpr std::uint32_t kDefaultCanvasWidth = 800;
inline constexpr std::uint32_t kDefaultCanvasHeight = 600;
// The largest canvas side the page draws, in pixels before the export's scale.
inline constexpr std::uint32_t kMaxCanvasSide = 4000;
inline constexpr std::size_t kMaxCategories = 10000;
inline constexpr std::size_t kMaxSeries = 500;

// The text every refusal carries.
inline constexpr std::string_view kPageName = "the Hub's built-in chart page";

// A chart's table: categories and series with one value (or none) per category.
struct ChartSeriesRow {
  std::string name;
  std::vector<std::optional<double>> values;
};
struct ChartTable {
  std::vector<std::string> categories;
  std::vector<ChartSeriesRow> series;
};

// The answer of one operation, as report_mcp_op_result carries it. A failure is a refusal (the
// operation cannot be done on this chart as asked: its text says why and what to do instead) or a
// fault of the page itself (its drawing failed); a refusal's details say {"refused": true}, so
// that the Hub answers it as the assistant's to fix rather than as its own fault.
struct OpOutcome {
  bool ok = true;
  std::string error;
  Json details = Json::object();
  bool changed = false;  // the document changed: the page draws again
  static OpOutcome failed(std::string text) {
    OpOutcome o = fault(std::move(text));
    o.details["refused"] = true;
    return o;
  }
  static OpOutcome fault(std::string text) {
    OpOutcome o;
    o.ok = false;
    o.error = std::move(text);
    return o;
  }
};

// Whether `type` is one of the fourteen chart types, in its canonical spelling.
bool chart_type_known(std::string_view type);
bool chart_type_is_pie(std::string_view type);

// The table of a document (empty when it has none).
ChartTable chart_table_of(const Json& document);
// Writes the table into the document's "seriesData", in the layout of its chart type.
void chart_table_store(Json& document, const ChartTable& table);

// A document checked for what the page needs: an object with a known "chartType" and a
// "seriesData" table of rows. Errors name what is missing; nothing is guessed.
base::Result<Json> chart_document_read(const Json& data);

// The canvas of a document, defaulted and bounded.
std::pair<std::uint32_t, std::uint32_t> chart_document_canvas(const Json& document);

// The bridge rule: which columns of a waterfall are totals once an edit has changed its data.
// After any edit (edit_chart, an edit step of apply_chart_ops, set_chart_data with the marks it
// was read with) a mark follows its column by name, the first column is the opening and never a
// total, a column the edit adds is a total when its cell holds the running total of the steps
// before it, and every other column keeps its role; a total whose cell holds another number
// stays a total, drawn at the running total, and the reply says both numbers.
struct BridgeTotals {
  Json marks;                     // the marks to store, the old ones first in their order
  std::vector<std::string> said;  // what moved, went or was found, in words
};
BridgeTotals bridge_totals_after_edit(const Json& marks, const ChartTable& before, const ChartTable& after);
// A column's cell as a waterfall draws it: the sum of its series' values (none when all are empty).
std::optional<double> bridge_cell(const ChartTable& table, std::size_t column);
// Whether a cell holds a running total, up to the noise of binary fractions.
bool bridge_same(double cell, double running);

// A bridge's column whose role its cells contradict: a total whose cell holds another number than
// the running total it is drawn at, or a step whose cell holds the running total before it (a
// subtotal or closing nobody marked, drawn as one more step to twice the total).
struct BridgeRoleFinding {
  std::size_t column = 0;
  bool total = false;     // a total off its cell; else a step holding a running total
  double cell = 0;        // the column's cell (a step: the value drawn)
  double drawn = 0;       // a total: the value it is drawn at; a step: where its bar reaches
  bool as_cells = false;  // a step: it matches the running total as the cells hold it, not as drawn
};
struct ChartWaterfallTotal;
// The walk check_chart and a data edit's reply share, over the values as drawn (`drawn`, the
// totals among them at `totals`, the drawn chart's subtotal points): the running total a step is
// compared with leaves out the columns found to hold one, and is also taken with each total
// counted at its own cell (a mark left on a driver); a column unmarked on purpose (`isTotal:
// false` among `marks`), the opening and a column with no step between it and the opening or the
// last total (it would repeat that total) are left be.
std::vector<BridgeRoleFinding> bridge_role_findings(const std::vector<std::optional<double>>& drawn,
                                                    const std::vector<std::uint64_t>& totals,
                                                    const std::vector<ChartWaterfallTotal>& marks, const ChartTable& table);
// A step found holding a running total, in the words that follow its column's name: what it holds
// and how to mark it.
std::string bridge_step_said(const BridgeRoleFinding& step);
// A waterfall document's columns whose role its cells contradict, in words: its totals drawn at
// a number other than their cell, and its steps whose cell holds the running total before them.
// Only a mark makes a total, so a waterfall without one is not drawn to find out.
struct BridgeRolesSaid {
  std::vector<std::string> off_totals, steps;
};
// `read`: the document's record where the caller has read it already.
struct ChartRecord;
BridgeRolesSaid bridge_roles_said(const Json& document, const ChartRecord* read = nullptr);

// Chart data given whole in place of a chart's `current` document, its totals read as an edit
// reads them: given with the marks it was read with (or none), they follow their columns by the
// bridge rule; given with other marks, those are the caller's, by number; given without marks
// where the chart was no waterfall, a recipe bridge's totals are found on the data. Rewrites
// `data`'s marks; gives what moved, in words.
std::optional<std::string> chart_data_totals_read(const Json& current, Json& data);

// Runs one write or refused operation on the document. Read operations are the page's.
OpOutcome chart_document_apply(Json& document, std::string_view op, const Json& args);

}  // namespace pelnor::pages
