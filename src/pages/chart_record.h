#pragma once
// The chart document (chart_document.h) read once into plain structs: what the drawing, the marks
// and the checks take, so that none of them reads the JSON by its member names. The document
// stays the stored form; chart_record_of is its one reader. A member that is missing or has
// another type reads as not given (an empty optional, an empty list); numbers only when finite.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "pages/chart_document.h"

namespace pelnor::pages {

// How the numbers of one surface read: format_numbers' fields, or the toolbar pattern that
// replaces them (chart_number_text.h writes and reads both).
// What a pattern writes for the values of one sign when it gives them a section of their own
// ("0.0;(0.0);\"-\""): its text around the number, or its text alone (an empty section writes
// nothing). The number keeps the format's separators and scale.
struct ChartNumberSection {
  bool number = true;                  // the section writes the number (else only `before`)
  std::string before, after;           // its own text around the format's prefix and postfix
  bool with_prefix = true, with_postfix = true;  // whether it writes the format's prefix, postfix
  std::optional<int> decimals;
  bool general = false;                // the section writes the number as "General" does
  bool operator==(const ChartNumberSection&) const = default;
};

struct ChartNumberFormat {
  std::string prefix;
  std::string thousand_separator;      // between groups of three digits; empty: none
  double group_from = 0;               // smaller magnitudes are written without groups
  bool general = false;                // no format given, or "General": magnitudes past digits alone written 2.1E+13
  int significant = 10;                // the most significant digits of a number without decimals ("General": 11)
  std::string decimal_separator = ".";
  std::optional<int> decimals;         // none: as many as the value needs
  double factor = 1;                   // the value is multiplied by it (1e-6 for millions, 100 for percent)
  std::string postfix;                 // after the number, a scale's letter or a pattern's % first
  // The bytes at the front of postfix that write the scale ("M", " M") or a pattern's % with what
  // stands between the number and it ("%", " %"), and at the end of prefix that write a % before
  // the number ("%0"): a postfix or prefix field replaces the text around them.
  std::size_t scale_length = 0;
  std::size_t percent_in_prefix = 0;
  int blank_decimals = 0;              // trailing decimal places a pattern's ? writes as a blank for a 0
  int whole_places = 0;                // whole-number places a pattern's ? fills with blanks ("??0.0")
  bool percent = false;                // a pattern's "%" (factor holds its 100); a postfix "%" is text
  std::string exponent;                // scientific ("0.00E+00"): "E+", "E-", "e+" or "e-"; empty: none
  int exponent_digits = 0;             // the exponent's least digits
  std::optional<ChartNumberSection> negative, zero;  // a pattern's sections for values below zero, and zero
  bool operator==(const ChartNumberFormat&) const = default;
};

// A category colour of a series: at a category given by index or by name.
struct ChartCategoryColor {
  std::optional<std::size_t> index;   // "categoryIndex", or an integer "category"
  std::optional<std::string> category;  // a "category" name
  std::optional<std::string> color;
};

// The styling entry of a series, by its name.
struct ChartSeriesStyle {
  std::optional<std::string> name;
  std::optional<std::string> color;
  bool color_given = false;  // "color" or "categoryColors" is present, whatever its value
  std::optional<bool> visible;
  std::vector<ChartCategoryColor> category_colors;
  std::optional<double> line_width;
  std::optional<bool> draw_points;  // line.drawPoints, else area.drawPoints
};

struct ChartAxisRecord {
  std::optional<bool> visible;
  std::optional<std::string> title;
  std::optional<bool> title_visible;
  std::optional<double> min, max, tick_interval;
  std::optional<bool> gridlines;
  std::optional<std::string> overflow_strategy;  // the domain axis's: rotation, alternating, wrap, none
};

// One segment's own data label text (dataLabelTexts): the series and the category by index.
struct ChartLabelText {
  std::size_t series = 0, category = 0;
  std::string text;
};

struct ChartFurniture {
  std::optional<bool> data_labels;
  std::optional<bool> legend;
  std::optional<std::string> legend_position;
  // What a data label shows, in order: "absolute", "percentage", "text"; none says the value.
  std::vector<std::string> data_label_parts;
  std::vector<ChartLabelText> data_label_texts;
};

struct ChartHouseStyle {
  std::optional<bool> title_visible;
  std::optional<double> title_font_size;
  std::optional<std::string> title_font_color;
  std::optional<double> axis_font_size;
  std::optional<std::string> axis_font_color;
};

// A series named in a setup list: by name or by 0-based index.
struct ChartSeriesPick {
  std::optional<std::int64_t> index;
  std::optional<std::string> name;
};
struct ChartSeriesType {
  std::optional<std::string> name;
  std::optional<double> index;
  std::optional<std::string> type;  // "line" or a bar
};
struct ChartWaterfallTotal {
  std::optional<double> column_index;
  std::optional<bool> is_total;
};
struct ChartSetup {
  std::optional<double> pie_inner_radius_ratio, pie_hole_size;
  std::vector<ChartWaterfallTotal> waterfall_totals;
  std::optional<std::string> combo_bar_layout;
  std::vector<ChartSeriesType> combo_series_types;
  std::vector<ChartSeriesPick> combo_right_axis_series;
};

// A category an annotation names: its index (an integer) or its name, and the value as written.
struct ChartCategoryRef {
  bool given = false;
  std::optional<std::int64_t> index;
  std::optional<std::string> name;
  std::string written;  // the JSON text of the value, for messages
};
// A series an annotation names: by name, or by an index member that is present and not null.
struct ChartSeriesRef {
  std::optional<std::string> name;
  bool index_given = false;
  std::optional<std::int64_t> index;  // an integer index
  std::string index_written;
};

// manage_annotations entries.
struct ChartAnnotation {
  std::string id;
  std::string kind;  // horizontalLine, cagr, differenceArrow, levelArrow
  std::optional<std::string> label;
  std::optional<double> value;
  bool secondary_range = false;  // "rangeAxis" is "secondaryRange"
  ChartCategoryRef start_category, end_category;
  ChartSeriesRef series, start_series, end_series;
  std::optional<std::string> color;
  std::optional<double> width;
  std::string dash_style = "solid";
};

// manage_text_boxes entries.
struct ChartTextBox {
  std::string id;
  std::string text;  // as given (HTML allowed)
  std::optional<bool> visible;
  bool full_chart = false;  // "positionRelativeTo" is "fullChart"
  std::optional<double> left, top, width, font_size;
  std::optional<std::string> font_color, background_color;
  std::string text_align = "left";
};

struct ChartRecord {
  std::string type;  // the chart type; empty when the document names none
  std::string title, subtitle, footnote;
  ChartTable table;
  std::uint32_t canvas_width = kDefaultCanvasWidth, canvas_height = kDefaultCanvasHeight;
  bool colors_given = false;  // a "colors" member, whatever its value
  std::optional<std::vector<std::optional<std::string>>> palette;
  std::vector<ChartSeriesStyle> series_styles;
  ChartAxisRecord bottom, left, right;
  ChartFurniture furniture;
  // Each as given, or as the surface its "link" names; a "format" pattern in place of the fields.
  std::optional<ChartNumberFormat> y_axis_format, secondary_axis_format, data_label_format, totals_format;
  ChartSetup setup;
  bool horizontal = false;  // layout orientation
  std::optional<std::string> background_color;
  ChartHouseStyle house;
  std::vector<ChartAnnotation> annotations;
  std::vector<ChartTextBox> text_boxes;
  std::map<std::string, std::string> point_colors;  // by point label

  // The styling entry of a series name (the first), or none.
  const ChartSeriesStyle* style_of(const std::string& name) const;
};

ChartRecord chart_record_of(const base::json::Json& document);
ChartAnnotation chart_annotation_of(const base::json::Json& annotation);

}  // namespace pelnor::pages
