#pragma once
// The chart of a chart shape: its kind, series and points, category labels,
// value-axis settings, legend, titles, labels and the few numbers only the
// statistical kinds use. The chart readers start from chart_new_default and
// overwrite what the chart part states. Held behind a Boxed handle by the
// shape, so copying the shape copies the chart.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "slide-editor/model/color.h"
#include "slide-editor/model/fill.h"
#include "slide-editor/model/trendline.h"

namespace quarvelin::model {

// One-byte chart kind code.
using ChartKind = std::uint8_t;

namespace chart_kind {
inline constexpr ChartKind kClusteredColumn = 0;
inline constexpr ChartKind kStackedColumn = 1;
inline constexpr ChartKind kPercentStackedColumn = 2;
inline constexpr ChartKind kClusteredBar = 3;
inline constexpr ChartKind kStackedBar = 4;
inline constexpr ChartKind kPercentStackedBar = 5;
inline constexpr ChartKind kLine = 6;
inline constexpr ChartKind kLineMarkers = 7;
inline constexpr ChartKind kStackedLine = 8;
inline constexpr ChartKind kArea = 9;
inline constexpr ChartKind kStackedArea = 10;
inline constexpr ChartKind kPie = 11;
inline constexpr ChartKind kDoughnut = 12;
inline constexpr ChartKind kScatter = 13;
inline constexpr ChartKind kBubble = 14;
inline constexpr ChartKind kRadar = 15;
inline constexpr ChartKind kFilledRadar = 16;
inline constexpr ChartKind kStock = 17;
inline constexpr ChartKind kSurface = 18;
inline constexpr ChartKind kHistogram = 19;
inline constexpr ChartKind kPareto = 20;
inline constexpr ChartKind kBoxWhisker = 21;
inline constexpr ChartKind kWaterfall = 22;
inline constexpr ChartKind kFunnel = 23;
inline constexpr ChartKind kTreemap = 24;
inline constexpr ChartKind kSunburst = 25;
inline constexpr ChartKind kRegionMap = 26;
inline constexpr ChartKind kCombo = 27;
// Only in a series: it follows the chart's kind.
inline constexpr ChartKind kNone = 255;
}  // namespace chart_kind

constexpr bool chart_kind_is_stacked(ChartKind k) {
  using namespace chart_kind;
  return k == kStackedColumn || k == kStackedBar || k == kStackedLine || k == kStackedArea;
}
constexpr bool chart_kind_is_percent_stacked(ChartKind k) {
  return k == chart_kind::kPercentStackedColumn || k == chart_kind::kPercentStackedBar;
}
constexpr bool chart_kind_is_stacking(ChartKind k) {
  return chart_kind_is_stacked(k) || chart_kind_is_percent_stacked(k);
}
constexpr bool chart_kind_is_scatter_like(ChartKind k) { return k == chart_kind::kScatter || k == chart_kind::kBubble; }
constexpr bool chart_kind_is_extended(ChartKind k) {
  return k >= chart_kind::kHistogram && k <= chart_kind::kRegionMap;
}
// Columns and bars of every stacking.
constexpr bool chart_kind_is_column_or_bar(ChartKind k) { return k <= chart_kind::kPercentStackedBar; }
// Bars that run across from the category axis on the left.
constexpr bool chart_kind_is_horizontal_bar(ChartKind k) {
  return k >= chart_kind::kClusteredBar && k <= chart_kind::kPercentStackedBar;
}
// The kinds whose marks are bars: columns and bars, histograms, Pareto charts and waterfalls.
constexpr bool chart_kind_draws_bars(ChartKind k) {
  using namespace chart_kind;
  return chart_kind_is_column_or_bar(k) || k == kHistogram || k == kPareto || k == kWaterfall;
}
// The kinds that fill the area below their line.
constexpr bool chart_kind_is_area(ChartKind k) {
  return k == chart_kind::kArea || k == chart_kind::kStackedArea || k == chart_kind::kFilledRadar;
}

// Fixed settings of one value axis; each present only when finite.
struct ValueAxisSettings {
  std::optional<double> min;
  std::optional<double> max;
  std::optional<double> major_unit;
  bool operator==(const ValueAxisSettings&) const = default;
};

struct ErrorBars {
  std::string bar_type;    // "both", "plus" or "minus", as written
  std::string value_type;  // "fixedVal", "percentage", "stdDev", "stdErr" or "cust", as written
  std::vector<std::optional<double>> plus;
  std::vector<std::optional<double>> minus;
  double value = 0;
  bool end_cap = false;
  bool operator==(const ErrorBars&) const = default;
};

// Where a data label stands against its mark, as the chart part places it (dLblPos): past a
// bar's or a slice's end, inside its end, at its centre, inside its base, where it fits best
// (a pie's own choice), or above, below, left or right of a point.
enum class DataLabelPosition : std::uint8_t {
  outside_end,
  inside_end,
  centre,
  inside_base,
  best_fit,
  above,
  below,
  left,
  right,
};

struct ChartDataPoint {
  std::uint32_t index = 0;
  Fill fill;
  bool operator==(const ChartDataPoint&) const = default;
};

inline constexpr std::uint8_t kShowLabelsHidden = 0;
inline constexpr std::uint8_t kShowLabelsShown = 1;
inline constexpr std::uint8_t kShowLabelsNotStated = 2;
inline constexpr std::size_t kSeriesMaxTrendlines = 16;

// One thing a data label shows.
enum class DataLabelPart : std::uint8_t {
  series_name,
  category_name,
  value,
  percentage,  // the point's share of its category's or its pie's total
  text,        // the point's own text (ChartSeries::label_texts)
};

// What data labels show: their parts in the order drawn, and the text between two parts. No
// parts shows the point's own text where it has one, else its value. A deck's labels keep the
// office order: the text from cells, series name, category name, value, percentage.
struct DataLabelContent {
  std::vector<DataLabelPart> parts;
  // Unsaid: a new line on pies and doughnuts, else ", ".
  std::optional<std::string> separator;
  bool operator==(const DataLabelContent&) const = default;
};

// A piece of a data label's own text: the author's words, or a field (its type, "VALUE",
// "CATEGORYNAME", ...) that stands for what the point gives, with the text it was saved with.
struct ChartLabelRun {
  std::string text;
  std::optional<std::string> field;
  bool operator==(const ChartLabelRun&) const = default;
};

// One point's own data label (a dLbl), in place of its series' labels for that point: deleted,
// or shown with what it says (the parts, format, place, text and colour it states; what it
// leaves unsaid follows the series).
struct ChartPointLabel {
  std::uint32_t index = 0;
  bool deleted = false;
  // The parts it shows; none stated: the series' (an empty list hides the label).
  std::optional<DataLabelContent> content;
  std::optional<std::string> number_format;
  std::optional<DataLabelPosition> position;
  std::optional<std::string> text;  // its own text, shown in place of every part
  // Its own text where that holds fields, filled in where drawn (in place of every part).
  std::vector<ChartLabelRun> runs;
  std::optional<Color> color;
  std::optional<double> text_size;  // points
  // The angle its text is turned by, in degrees clockwise (negative reads upwards).
  std::optional<double> angle;
  std::optional<bool> bold;
  // Moved from its place by fractions of the chart's width and height (its manual layout).
  double offset_x = 0, offset_y = 0;
  bool operator==(const ChartPointLabel&) const = default;
};

// Number text a host writes itself in place of a format code (formats of its own, with
// separators and scales no format code names). Charts read from a file have none.
class ChartNumberWriter {
 public:
  virtual ~ChartNumberWriter() = default;
  virtual std::string text(double value) const = 0;
};

struct ChartSeries {
  std::string name;
  std::vector<std::optional<double>> values;
  std::vector<std::optional<double>> x_values;
  std::vector<std::optional<double>> bubble_sizes;
  // A data label's own text per point, shown in place of the formatted value where present
  // (a scatter point's name, a label the author wrote; on a deck, the text of the cells its
  // labels take their text from).
  std::vector<std::optional<std::string>> label_texts;
  std::optional<LineProps> line;
  std::optional<Fill> fill;
  std::vector<ChartDataPoint> data_points;
  std::vector<Trendline> trendlines;  // at most kSeriesMaxTrendlines
  std::optional<std::string> marker_symbol;
  std::optional<std::string> label_number_format;
  std::shared_ptr<const ChartNumberWriter> label_writer;  // over label_number_format
  std::optional<ErrorBars> error_bars;
  bool smooth = false;
  bool secondary = false;
  std::uint8_t show_labels = kShowLabelsNotStated;
  // What the series' labels show; unsaid, what the chart's do.
  std::optional<DataLabelContent> label_content;
  // Whether the series' own data labels are bold; unsaid, as the chart's data labels are.
  std::optional<bool> labels_bold;
  // Where the series' labels stand and their colour; unsaid, as the chart's data labels.
  std::optional<DataLabelPosition> label_position;
  std::optional<Color> label_color;
  // The angle the series' label text is turned by, in degrees clockwise; unsaid, the chart's.
  std::optional<double> label_angle;
  // Labels of single points, in the order the chart part gives them.
  std::vector<ChartPointLabel> point_labels;
  ChartKind kind = chart_kind::kNone;
  bool operator==(const ChartSeries&) const = default;
};

// A relationship of the chart part, kept unparsed for round trip.
struct RawRelationship {
  std::string id;
  std::string rel_type;
  std::string target;
  std::string resolved;  // the part name it resolves to; empty for an external target
  bool external = false;
  bool operator==(const RawRelationship&) const = default;
};

// The bytes of a package part, shared by every holder and never changed (the
// same type as a media item's bytes).
using MediaBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// Whether two shared buffers hold the same bytes (no buffer equals only no buffer).
bool media_bytes_equal(const MediaBytes& a, const MediaBytes& b);

// An immutable text shared by every copy of its holder; compared by content.
// Reads like an optional text.
class SharedText {
 public:
  SharedText() = default;
  SharedText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}  // NOLINT: implicit
  SharedText(const char* text) : SharedText(std::string(text)) {}                                 // NOLINT: implicit
  explicit operator bool() const { return text_ != nullptr; }
  bool has_value() const { return text_ != nullptr; }
  const std::string& operator*() const { return *text_; }
  const std::string* operator->() const { return text_.get(); }
  const std::string& value() const { return *text_; }
  void reset() { text_.reset(); }
  // Whether two holders share one buffer (not only equal texts).
  bool shares_with(const SharedText& other) const { return text_ && text_ == other.text_; }
  bool operator==(const SharedText& other) const {
    if (!text_ || !other.text_) return text_ == other.text_;
    return text_ == other.text_ || *text_ == *other.text_;
  }

 private:
  std::shared_ptr<const std::string> text_;
};

// A package part that the chart depends on (an embedded workbook, a drawing,
// an image). Its bytes are the package's own buffer, shared with every chart
// that depends on the same part.
struct ClosurePart {
  std::string name;
  std::string content_type;
  MediaBytes data;
  std::optional<std::string> text;
  bool operator==(const ClosurePart& o) const {
    return name == o.name && content_type == o.content_type && text == o.text && media_bytes_equal(data, o.data);
  }
};

struct PartClosure {
  std::vector<RawRelationship> relationships;
  std::vector<ClosurePart> parts;
  bool operator==(const PartClosure&) const = default;
};

inline constexpr std::size_t kChartMaxCategoryLevels = 16;

// How category tick labels that do not fit their bands are fitted. Charts read from decks keep
// `deck`: the label rotation and skip the chart part states, else the renderer's own rule. The
// chart page sets the others from the domain axis's overflow strategy.
// Where the category axis crosses the value axis: at zero (at the scale's nearer end where zero
// lies outside it), at the scale's minimum or maximum, or at a stated value.
enum class AxisCrossing : std::uint8_t { automatic, minimum, maximum, value };

enum class CategoryLabelFit : std::uint8_t {
  deck,
  wrap,       // break labels onto lines within their bands
  rotate,     // turn them 45 degrees, or 90 when 45 still collides
  stagger,    // alternate them on two rows
  whole,      // draw them whole on one line, whatever they overlap
  automatic,  // wrap, then rotate, then show every n-th label (the smallest n that fits)
};

// Where the chart part places an element, in fractions of the chart's width and height. With
// the edge mode x and y are the element's left and top edges; otherwise they move it from
// where it would be laid out. w and h are its width and height.
struct ChartManualLayout {
  bool inner = false;  // the plot area: the box inside the axis labels (else around them)
  bool x_edge = false, y_edge = false;
  std::optional<double> x, y, w, h;
  bool operator==(const ChartManualLayout&) const = default;
};

struct Chart {
  ChartKind kind = chart_kind::kClusteredColumn;
  std::optional<std::string> title;
  std::optional<double> title_text_size;
  std::optional<double> axis_text_size;
  // The data labels' text size, where their text properties state one.
  std::optional<double> data_label_text_size;
  // The chart's text colour: the one its value axis, category axis, legend or own text
  // properties state, the first found.
  std::optional<Color> text_color;
  // The colour the chart's own text properties (the chart space's) state, which its data
  // labels inherit; an axis's or the legend's is theirs alone.
  std::optional<Color> space_text_color;
  // Text the chart says is bold: the title, the labels of the category and the value axes, the
  // legend's entries and the data labels (a series may say otherwise for its own). Axis titles
  // are bold unless the chart says they are not.
  bool title_bold = false;
  bool category_labels_bold = false;
  bool value_labels_bold = false;
  bool legend_bold = false;
  bool data_labels_bold = false;
  std::optional<bool> category_axis_title_bold;
  std::optional<bool> value_axis_title_bold;
  std::vector<ChartSeries> series;
  std::vector<std::string> categories;
  // Outer label levels, the level nearest the categories first.
  std::vector<std::vector<std::string>> category_levels;
  std::vector<std::uint64_t> subtotal_points;
  // Relative widths of the category bands, one per category (variable-width stacked bars,
  // whose bars then fill their bands without gaps); empty, or any width not positive and
  // finite, gives bands of equal width.
  std::vector<double> category_widths;
  CategoryLabelFit category_label_fit = CategoryLabelFit::deck;
  // What the chart part says of its category labels: the angle they are turned by, in degrees
  // within -90..90 (negative reads upwards), and that only every n-th is labelled (0: unsaid).
  std::optional<double> category_label_angle;
  std::uint32_t category_label_skip = 0;
  std::optional<ChartManualLayout> plot_area_layout;
  std::optional<ChartManualLayout> title_layout;
  std::optional<ChartManualLayout> legend_layout;
  ValueAxisSettings primary_axis;
  std::optional<double> log_base;
  ValueAxisSettings secondary_axis;
  std::optional<std::string> primary_number_format;
  std::optional<std::string> secondary_number_format;
  // Tick texts of the value axes, over their format codes, and of a scatter chart's x axis.
  std::shared_ptr<const ChartNumberWriter> primary_number_writer, secondary_number_writer, x_number_writer;
  std::optional<std::string> language;
  std::optional<std::string> legend_position;
  bool legend_overlay = false;
  std::optional<std::string> category_axis_title;
  std::optional<std::string> value_axis_title;
  bool data_labels = false;
  // What data labels show where a series does not say.
  DataLabelContent data_label_content;
  // Where data labels stand and their colour where a series does not say (unsaid: each kind's
  // own place, the chart's text colour).
  std::optional<DataLabelPosition> data_label_position;
  std::optional<Color> data_label_color;
  // The angle data label text is turned by where a series does not say, in degrees clockwise.
  std::optional<double> data_label_angle;
  // Read from a deck's chart part: its numbers round as the office programs round them (a
  // tie away from zero), its labels stand in the colour the deck states or the chart's text
  // colour, and percentages show only on pies and doughnuts, as the programs that wrote it show them.
  bool from_deck = false;
  // Stacked lines and areas stand as shares of their category's total (a 100 % stack).
  bool stacked_as_shares = false;
  // Scatter series are joined by a line where they state none (every scatter style but
  // markers alone).
  bool scatter_lines = false;
  bool major_gridlines = false;
  bool minor_gridlines = false;
  bool value_axis_deleted = false;
  bool secondary_axis_deleted = false;
  bool category_axis_reversed = false;
  // The primary value axis runs from its maximum (its scale's orientation is maxMin).
  bool value_axis_reversed = false;
  // The secondary value axis runs from its maximum.
  bool secondary_axis_reversed = false;
  // Where the category axis crosses the primary value axis (the value for AxisCrossing::value).
  AxisCrossing category_axis_crosses = AxisCrossing::automatic;
  double category_axis_crosses_at = 0;
  bool vary_colors = false;
  bool up_down_bars = false;
  double gap_width = 0;  // fraction of a bar's width, 0..5
  double overlap = 0;    // -1..1
  double hole_size = 0;  // 0..0.9
  // The legacy style number (1-48; 2 colourful) of the office programs' style gallery: eight
  // columns of colours (grey, colourful, one accent each) in six rows.
  std::uint32_t style = 0;
  std::string color_style;
  std::optional<Fill> plot_area_fill;
  std::optional<Fill> chart_area_fill;
  std::optional<double> bin_size;
  std::optional<std::uint32_t> bin_count;
  bool quartile_inclusive = false;
  PartClosure parts;
  SharedText source_xml;  // the chart part's text, shared by the copies of one read
  bool operator==(const Chart&) const = default;
};

// The chart every reader starts from.
Chart chart_new_default();

// What a series' data labels show: its own content where it states one, else the chart's.
inline const DataLabelContent& series_label_content(const Chart& chart, const ChartSeries& series) {
  return series.label_content ? *series.label_content : chart.data_label_content;
}
// Whether a series' data labels show its value and nothing else (no parts named: the value).
inline bool series_labels_show_value_only(const Chart& chart, const ChartSeries& series) {
  const std::vector<DataLabelPart>& parts = series_label_content(chart, series).parts;
  return parts.empty() || (parts.size() == 1 && parts[0] == DataLabelPart::value);
}
// The point's own label (the last one the series gives for it), or none.
const ChartPointLabel* series_point_label(const ChartSeries& series, std::size_t index);
// Whether the chart's values stand as shares of their category's total on a kind of series:
// 100 % stacked bars and columns, and the stacked lines and areas of a 100 % stack.
bool chart_kind_stands_as_shares(const Chart& chart, ChartKind kind);
// The text between two parts of a label on a chart of this kind.
std::string data_label_separator(const DataLabelContent& content, ChartKind kind);
// The error bars every errBars element starts from.
ErrorBars error_bars_default();

}  // namespace quarvelin::model
