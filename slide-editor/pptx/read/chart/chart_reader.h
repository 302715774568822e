#pragma once
// Chart parts: the classic reader (chart groups, series, axes, text sizes), the
// extended reader (statistical kinds over a data table), the closure of parts a
// chart depends on, and the chart branch of a graphic frame. Warnings go to the
// "quarvelin_pptx::read::chart" tag; the readers themselves never log.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "slide-editor/model/chart.h"
#include "slide-editor/model/fill.h"
#include "slide-editor/pptx/opc/package.h"
#include "slide-editor/pptx/part_context.h"
#include "slide-editor/pptx/read_entry.h"
#include "slide-editor/pptx/xml_tree.h"

namespace quarvelin::pptx {

inline constexpr std::string_view kChartLogTag = "quarvelin_pptx::read::chart";

// ---- Limits -------------------------------------------------------------------------------
inline constexpr uint64_t kChartPointBudget = 1'000'000;  // points of one chart part, all references
inline constexpr size_t kChartPointsPerReference = 100'000;
inline constexpr size_t kChartMaxSeriesPerGroup = 1000;
inline constexpr size_t kChartMaxTrendlines = 16;
// Point labels read from one series: as many as a data reference has points.
inline constexpr size_t kChartMaxPointLabels = 100000;
inline constexpr unsigned kChartTextSearchDepth = 8;        // font size and colour searches
inline constexpr size_t kChartPartMaxBytes = 96u << 20;     // a chart part larger is not read
inline constexpr size_t kChartRelTextMaxBytes = 4096;       // Id, Type and Target of a closure relationship
inline constexpr unsigned kChartClosureMaxDepth = 8;
inline constexpr size_t kChartClosureMaxParts = 256;
inline constexpr size_t kChartexMaxPoints = 100'000;        // entries of one extended point list
inline constexpr size_t kChartexMaxSubtotals = 100'000;

// Points that the data references of one chart part may still read.
struct ChartPointBudget {
  uint64_t left = kChartPointBudget;
};

// ---- Classic chart parts --------------------------------------------------------------------
// Reads a `blipFill` of the chart part as a fill (its picture resolved through the chart
// part's own relationships); none when the picture does not resolve.
using ChartPictureFillReader = std::function<std::optional<model::Fill>(const PptxXmlElement& blip_fill)>;
// The chart of a classic chart part, or nothing when the bytes do not parse, the
// root is not `chartSpace` or the plot area holds no known chart group. With a picture
// reader, a chart-area or plot-area `spPr` whose fill is a `blipFill` gets that picture.
std::optional<model::Chart> chart_read_part_bytes(std::span<const uint8_t> bytes,
                                                  const ChartPictureFillReader& picture_fill = {});
// The chart of a `chartSpace` element (markup compatibility already resolved).
std::optional<model::Chart> chart_read_part(const PptxXmlElement& chart_space);

// ---- Axes, texts, references and fills of classic charts ------------------------------------
// The primary value-axis id of a plot area, from its value axes and groups.
// The `val` of the first child `name`, parsed as a finite decimal number; whether the first
// child `name` has a true `val`.
std::optional<double> chart_child_val_f64(const PptxXmlElement& e, std::string_view name);
bool chart_child_is_true(const PptxXmlElement& e, std::string_view name);

std::optional<std::string> chart_primary_value_axis_id(const PptxXmlElement& plot_area);
// Reads the primary, secondary and category axes, the body and title font sizes
// and the text colour into the chart (after its kind and series are known).
void chart_read_axes_and_text(const PptxXmlElement& chart_space, const PptxXmlElement& chart_elem,
                              const PptxXmlElement& plot_area, const std::optional<std::string>& primary_id,
                              model::Chart& chart);
// Paragraph texts of a title's rich body joined by line feeds, else the first
// `v` below `tx`; none without either (or without `tx`).
std::optional<std::string> chart_read_title_text(const PptxXmlElement& title);
// The point texts of a data reference (`tx`, `cat`, `val`, ...), charged to the budget.
std::vector<std::string> chart_read_point_texts(const PptxXmlElement& reference, ChartPointBudget& budget);
// The point texts of one cache (its ptCount and pt children), charged to the budget.
std::vector<std::string> chart_read_cache_texts(const PptxXmlElement& cache, ChartPointBudget& budget);
// The first noFill, solidFill or gradFill child as a fill (a solid fill without
// a colour gives none); none without an element or any of the three.
std::optional<model::Fill> chart_read_shape_fill(const PptxXmlElement* element);
std::optional<double> chart_find_font_size(const PptxXmlElement& element, unsigned depth);
std::optional<model::Color> chart_find_text_color(const PptxXmlElement& element, unsigned depth);
// The bold flag of the first run properties (or defaults) below element that say one.
std::optional<bool> chart_find_bold(const PptxXmlElement& element, unsigned depth);
// The angle the text of a holder's text properties (txPr) is turned by (its bodyPr's rot, else
// its vertical text), in degrees clockwise within -90..90; none where it states none.
std::optional<double> chart_text_angle(const PptxXmlElement& holder);
// An axis's own number format, or the format of the first series drawn on it
// when the axis has none or follows its source.
std::optional<std::string> chart_axis_number_format(const PptxXmlElement& plot_area, const PptxXmlElement& axis);
// The format code of the cache below a series' `val` (else `yVal`).
std::optional<std::string> chart_series_format_code(const PptxXmlElement& series);

// ---- Extended chart parts -------------------------------------------------------------------
// One `data` element of the data table.
struct ChartexDimension {
  std::vector<std::optional<double>> values;
  std::optional<std::string> format_code;
  bool operator==(const ChartexDimension&) const = default;
};
struct ChartexData {
  std::vector<std::string> categories;
  std::vector<std::vector<std::string>> category_levels;
  // Numeric dimensions by type, in the order their types first appeared.
  std::vector<std::pair<std::string, ChartexDimension>> numeric;
  bool operator==(const ChartexData&) const = default;
};
using ChartexDataMap = std::unordered_map<std::string, ChartexData>;

std::optional<model::Chart> chartex_read_part_bytes(std::span<const uint8_t> bytes);
std::optional<model::Chart> chartex_read_part(const PptxXmlElement& root);
void chartex_read_data(std::span<const PptxXmlNode> chart_data_children, ChartexDataMap& map);
ChartexData chartex_read_data_dims(const PptxXmlElement& data);
// Each text trimmed and parsed; a number only when finite.
std::vector<std::optional<double>> collect_parsed_numbers(std::span<const std::string> texts);
// The ChartKind of a series' layoutId, none for anything unknown.
std::optional<model::ChartKind> chartex_layout_kind(std::string_view layout_id);

// ---- Part closure ---------------------------------------------------------------------------
// Part key -> true (in the closure, or the chart part itself) or false (refused).
using ClosureVisitMap = std::unordered_map<std::string, bool>;
ClosureVisitMap part_closure_new(std::string_view chart_part);
// The relationships of a chart part and the package parts they reach in the
// chart, embedding, drawing and media folders. Never fails; refusals are logged.
model::PartClosure chart_build_part_closure(const OpcPackage& package, std::string_view chart_part);
bool chart_collect_part_closure(const OpcPackage& package, std::string_view target,
                                std::vector<model::ClosurePart>& parts, ClosureVisitMap& visited, unsigned depth);
// Whether a part may enter a closure: ppt/{charts,embeddings,drawings,media}/…,
// no "." or ".." segment, and not another chart part.
bool chart_closure_keeps_part(std::string_view name);

// ---- Graphic-frame branch -------------------------------------------------------------------
// The chart a `graphicData` element refers to, with its closure; nothing when it
// names no chart or the chart part does not read. Each chart part is read and
// closed once per read and reader kind (ctx.chart_cache); later frames get a copy
// that shares its bytes and text.
std::optional<model::Chart> pptx_read_chart_frame(ReadContext& ctx, const PartContext& part,
                                                  const PptxXmlElement& graphic_data);

}  // namespace quarvelin::pptx
