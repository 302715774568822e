// Classic chart parts: chart kind, title, legend, chart groups and their series.
#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "base/text.h"
#include "slide-editor/pptx/chart_lists.h"
#include "slide-editor/pptx/dml_color.h"
#include "slide-editor/pptx/dml_fill.h"
#include "slide-editor/pptx/read/chart/chart_reader.h"
#include "slide-editor/pptx/read/markup.h"
#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {
namespace {

namespace kind = model::chart_kind;


// A point text trimmed and parsed; only finite numbers count.
std::optional<double> finite_number(std::string_view text) {
  const auto d = base::parse_decimal_f64(base::trim(text));
  if (!d || !std::isfinite(*d)) return std::nullopt;
  return d;
}

// Each text keeps its slot, so positions still line up with the categories: {"1", "x", "3"} gives
// 1, none, 3. Dropping the unreadable one would move 3 onto the second point.
std::vector<std::optional<double>> finite_numbers(const std::vector<std::string>& texts) {
  std::vector<std::optional<double>> out;
  out.reserve(texts.size());
  for (const std::string& t : texts) out.push_back(finite_number(t));
  return out;
}

// The kind code of a chart group element; none for other plot-area children.
std::optional<model::ChartKind> group_kind(const PptxXmlElement& group) {
  const std::string_view name = pptx_xml_local_name(group);
  // A group that states no grouping reads as clustered, so neither flag below is set.
  const std::string_view grouping = xml_child_val(group, "grouping").value_or("clustered");
  const bool stacked = grouping == "stacked";
  const bool percent = grouping == "percentStacked";
  if (name == "barChart" || name == "bar3DChart") {
    const auto dir = xml_child_val(group, "barDir");
    // Any direction but "bar", a missing one included, gives columns.
    const model::ChartKind base = dir && *dir == "bar" ? kind::kClusteredBar : kind::kClusteredColumn;
    // The sum relies on the stacked and percent kinds standing 1 and 2 after their clustered kind
    // in chart_kind; renumbering those codes breaks it.
    return static_cast<model::ChartKind>(base + (stacked ? 1 : percent ? 2 : 0));
  }
  if (name == "lineChart" || name == "line3DChart") {
    // Plain and percent stacking share one kind here, as they do for areas below. chart_read_part
    // keeps the difference in stacked_as_shares.
    if (stacked || percent) return kind::kStackedLine;
    const auto marker = xml_child_val(group, "marker");
    // Markers need the group's own flag to be on; without it the series are not looked at.
    if (!marker || (*marker != "true" && *marker != "1")) return kind::kLine;
    // One series whose symbol is "none" makes the whole group a plain line. Series that state no
    // symbol do not count against markers.
    for (const PptxXmlNode& n : group.children) {
      const PptxXmlElement* ser = n.element();
      if (!ser || !pptx_xml_is_named(*ser, "ser")) continue;
      const PptxXmlElement* symbol = pptx_xml_child_path(*ser, {"marker", "symbol"});
      const auto val = symbol ? pptx_xml_attr(*symbol, "val") : std::nullopt;
      if (val && *val == "none") return kind::kLine;
    }
    return kind::kLineMarkers;
  }
  if (name == "areaChart" || name == "area3DChart") return stacked || percent ? kind::kStackedArea : kind::kArea;
  if (name == "pieChart" || name == "pie3DChart" || name == "ofPieChart") return kind::kPie;
  if (name == "doughnutChart") return kind::kDoughnut;
  if (name == "scatterChart") return kind::kScatter;
  if (name == "bubbleChart") return kind::kBubble;
  if (name == "radarChart") {
    const auto style = xml_child_val(group, "radarStyle");
    return style && *style == "filled" ? kind::kFilledRadar : kind::kRadar;
  }
  if (name == "stockChart") return kind::kStock;
  if (name == "surfaceChart" || name == "surface3DChart") return kind::kSurface;
  // chart_read_part skips the elements that end here, such as axes and the plot area's own
  // properties.
  return std::nullopt;
}

// The first element named `name` in one of the extensions of holder (its extLst's ext
// children), where the newer markup keeps what the older has no element for.
const PptxXmlElement* extension_child(const PptxXmlElement& holder, std::string_view name) {
  const PptxXmlElement* list = pptx_xml_child(holder, "extLst");
  if (!list) return nullptr;
  for (const PptxXmlNode& n : list->children) {
    const PptxXmlElement* ext = n.element();
    if (!ext || !pptx_xml_is_named(*ext, "ext")) continue;
    // An ext without the element does not end the search; the next ext is tried. Only direct
    // children of an ext are looked at.
    if (const PptxXmlElement* found = pptx_xml_child(*ext, name)) return found;
  }
  return nullptr;
}

// What a dLbls or a dLbl says of what its labels show: nothing when it states no part; hidden
// when it is deleted or shows no part; else the parts it shows, in the office order (the text
// from the series' cells first, then series name, category name, value and percentage), and
// the separator it names.
struct LabelsSaid {
  // The default value means hidden. Silence is told apart by the empty optional around this type,
  // so a caller must test the optional before it reads this flag.
  bool shown = false;
  model::DataLabelContent content;
};
std::optional<LabelsSaid> content_said(const PptxXmlElement& labels) {
  // A true delete wins over any show flags beside it, which are then not read.
  if (chart_child_is_true(labels, "delete")) return LabelsSaid{};
  // The order of this table is the order in which the parts are stored, whatever the order in the
  // markup.
  static constexpr std::pair<std::string_view, model::DataLabelPart> kParts[] = {
      {"showDataLabelsRange", model::DataLabelPart::text},
      {"showSerName", model::DataLabelPart::series_name},
      {"showCatName", model::DataLabelPart::category_name},
      {"showVal", model::DataLabelPart::value},
      {"showPercent", model::DataLabelPart::percentage}};
  LabelsSaid said;
  bool stated = false;
  for (const auto& [name, part] : kParts) {
    // The cell text flag is looked up in the extension list, the other four among the direct
    // children.
    const PptxXmlElement* flag =
        part == model::DataLabelPart::text ? extension_child(labels, name) : pptx_xml_child(labels, name);
    if (!flag) continue;
    const uint8_t v = pptx_xml_attr_bool(*flag, "val");
    // A flag that reads as false still counts as stated. A lone showVal of 0 thus gives hidden
    // labels, while a dLbls with no readable flag gives none.
    stated = stated || v != kUnset;
    if (v == kTrue) said.content.parts.push_back(part);
  }
  if (!stated) return std::nullopt;
  said.shown = !said.content.parts.empty();
  // The separator is read after the check above, so one that stands without any show flag does not
  // make the labels stated.
  if (const PptxXmlElement* separator = pptx_xml_child(labels, "separator")) {
    said.content.separator = pptx_xml_text(*separator);
  }
  return said;
}
// The same of the dLbls of holder (a series or a chart group).
std::optional<LabelsSaid> labels_said(const PptxXmlElement& holder) {
  const PptxXmlElement* labels = pptx_xml_child(holder, "dLbls");
  return labels ? content_said(*labels) : std::nullopt;
}

// Where the labels of a dLbls or a dLbl stand (dLblPos).
std::optional<model::DataLabelPosition> position_said(const PptxXmlElement& labels) {
  using P = model::DataLabelPosition;
  static constexpr std::pair<std::string_view, P> kPlaces[] = {
      {"outEnd", P::outside_end}, {"inEnd", P::inside_end}, {"ctr", P::centre},  {"inBase", P::inside_base},
      {"bestFit", P::best_fit},   {"t", P::above},          {"b", P::below},     {"l", P::left},
      {"r", P::right}};
  const auto val = xml_child_val(labels, "dLblPos");
  if (!val) return std::nullopt;
  for (const auto& [name, place] : kPlaces) {
    if (name == *val) return place;
  }
  // A place that is not in the table counts as not stated.
  return std::nullopt;
}

// The colour a dLbls or a dLbl states for its text: its text properties', else its own rich
// text's.
std::optional<model::Color> color_said(const PptxXmlElement& labels) {
  if (const PptxXmlElement* tx_pr = pptx_xml_child(labels, "txPr")) {
    // A txPr without a colour does not end the search; the rich text is still tried.
    if (auto color = chart_find_text_color(*tx_pr, 0)) return color;
  }
  const PptxXmlElement* rich = pptx_xml_child_path(labels, {"tx", "rich"});
  return rich ? chart_find_text_color(*rich, 0) : std::nullopt;
}

// The format code of a dLbls or a dLbl's numFmt that does not follow its source, empty as it
// stands.
std::optional<std::string> format_code_in(const PptxXmlElement& labels) {
  // An empty code comes back as an empty string, not as none. read_series depends on that
  // difference, while point labels go through format_said, which removes it.
  const PptxXmlElement* num_fmt = pptx_xml_child(labels, "numFmt");
  if (!num_fmt) return std::nullopt;
  const auto linked = pptx_xml_attr(*num_fmt, "sourceLinked");
  if (linked && *linked == "1") return std::nullopt;
  const auto code = pptx_xml_attr(*num_fmt, "formatCode");
  if (!code) return std::nullopt;
  return std::string(*code);
}

// The same, none where it is empty.
std::optional<std::string> format_said(const PptxXmlElement& labels) {
  auto code = format_code_in(labels);
  return code && !code->empty() ? code : std::nullopt;
}

// A label's rich text as words and fields, paragraph by paragraph (a line feed between two, and
// for a line break): each field with its type and the text it was saved with.
std::vector<model::ChartLabelRun> label_runs(const PptxXmlElement& rich) {
  std::vector<model::ChartLabelRun> runs;
  const auto words = [&](std::string text) {
    if (text.empty()) return;
    // Words join the last run unless that run is a field, so words "Sales ", words "of ", a field
    // and words "!" give three runs: "Sales of ", the field, "!".
    if (!runs.empty() && !runs.back().field) runs.back().text += text;
    else runs.push_back({std::move(text), std::nullopt});
  };
  bool first = true;
  for (const PptxXmlNode& n : rich.children) {
    const PptxXmlElement* p = n.element();
    if (!p || !pptx_xml_is_named(*p, "p")) continue;
    // The line feed goes before each paragraph but the first, even an empty one, so blank lines
    // survive and no line feed is added at the end.
    if (!first) words("\n");
    first = false;
    for (const PptxXmlNode& r : p->children) {
      const PptxXmlElement* run = r.element();
      if (!run) continue;
      const PptxXmlElement* t = pptx_xml_child(*run, "t");
      if (pptx_xml_is_named(*run, "r")) {
        if (t) words(pptx_xml_text(*t));
      } else if (pptx_xml_is_named(*run, "br")) {
        words("\n");
      } else if (pptx_xml_is_named(*run, "fld")) {
        // A field is stored even when it has no saved text, and one without a type gets an empty
        // type rather than none. The type must be present, since `words` uses it to tell a field
        // from words it may append to.
        runs.push_back({t ? pptx_xml_text(*t) : std::string(), std::string(pptx_xml_attr(*run, "type").value_or(""))});
      }
    }
  }
  return runs;
}

// The labels of single points (the dLbl children of a series' dLbls), at most one per point
// index the series can have.
std::vector<model::ChartPointLabel> point_labels_said(const PptxXmlElement& ser) {
  std::vector<model::ChartPointLabel> out;
  const PptxXmlElement* labels = pptx_xml_child(ser, "dLbls");
  if (!labels) return out;
  for (const PptxXmlNode& n : labels->children) {
    const PptxXmlElement* label = n.element();
    if (!label || !pptx_xml_is_named(*label, "dLbl")) continue;
    // The cap counts the labels kept so far, so those skipped for want of a usable index do not
    // use it up.
    if (out.size() == kChartMaxPointLabels) break;
    const PptxXmlElement* idx = pptx_xml_child(*label, "idx");
    const auto index = idx ? pptx_xml_attr_i64(*idx, "val") : std::nullopt;
    // The sign is tested before clamp_u32, so a negative index drops the label instead of being
    // clamped onto some other point.
    if (!index || *index < 0) continue;
    model::ChartPointLabel point;
    point.index = clamp_u32(*index);
    // content_said answers with empty content both for a deleted label and for one whose flags are
    // all off; the delete flag is read again to tell the two apart. A label that states nothing
    // leaves both fields at their defaults.
    if (auto said = content_said(*label)) {
      point.deleted = chart_child_is_true(*label, "delete");
      point.content = std::move(said->content);
    }
    point.number_format = format_said(*label);
    point.position = position_said(*label);
    point.color = color_said(*label);
    // A label dragged from its place: offsets from it, in fractions of the chart's size.
    if (const PptxXmlElement* m = pptx_xml_child_path(*label, {"layout", "manualLayout"});
        m != nullptr && xml_child_val(*m, "xMode") != "edge" && xml_child_val(*m, "yMode") != "edge") {
      // A mode that is not stated counts as an offset, and "edge" on either axis leaves both
      // offsets untouched. A missing coordinate counts as 0, and a value of 1.7 is held at 1, one
      // full chart width.
      point.offset_x = std::clamp(chart_child_val_f64(*m, "x").value_or(0), -1.0, 1.0);
      point.offset_y = std::clamp(chart_child_val_f64(*m, "y").value_or(0), -1.0, 1.0);
    }
    point.angle = chart_text_angle(*label);
    // Size and weight come from txPr alone, while color_said above also looks into the label's
    // rich text.
    if (const PptxXmlElement* tx_pr = pptx_xml_child(*label, "txPr")) {
      point.text_size = chart_find_font_size(*tx_pr, 0);
      point.bold = chart_find_bold(*tx_pr, 0);
    }
    // Its own text where the author wrote one, as words and fields where it holds any.
    if (const PptxXmlElement* rich = pptx_xml_child_path(*label, {"tx", "rich"})) {
      // A label gets either runs or plain text, not both. Runs are built only when a field is
      // present, because plain text could not tell the field from the words around it.
      if (pptx_xml_find_descendant(*rich, "fld") != nullptr) {
        point.runs = label_runs(*rich);
      } else if (auto text = chart_read_title_text(*label)) {
        // chart_read_title_text is given the label itself, not its rich text.
        point.text = std::move(*text);
      }
    }
    out.push_back(std::move(point));
  }
  return out;
}

// The text size the data labels of holder (a series or a chart group) state.
std::optional<double> labels_size_in(const PptxXmlElement& holder) {
  const PptxXmlElement* tx_pr = pptx_xml_child_path(holder, {"dLbls", "txPr"});
  return tx_pr ? chart_find_font_size(*tx_pr, 0) : std::nullopt;
}

// Whether the data labels of holder (a series or a chart group) are said bold.
std::optional<bool> labels_bold_in(const PptxXmlElement& holder) {
  const PptxXmlElement* tx_pr = pptx_xml_child_path(holder, {"dLbls", "txPr"});
  return tx_pr ? chart_find_bold(*tx_pr, 0) : std::nullopt;
}

// Reads one trendline, or gives none when its type is missing or not in the table; read_series
// then leaves it out and goes on with the next.
std::optional<model::Trendline> read_trendline(const PptxXmlElement& e) {
  static constexpr std::pair<std::string_view, uint8_t> kTypes[] = {
      {"exp", 0}, {"linear", 1}, {"log", 2}, {"movingAvg", 3}, {"poly", 4}, {"power", 5}};
  const auto type = xml_child_val(e, "trendlineType");
  if (!type) return std::nullopt;
  const auto it = std::find_if(std::begin(kTypes), std::end(kTypes), [&](const auto& p) { return p.first == *type; });
  if (it == std::end(kTypes)) return std::nullopt;
  model::Trendline t;
  // The numbers in kTypes are cast straight to TrendlineKind, so they must stay equal to the
  // values of that enum. The tests for 4 and 3 below rely on them too.
  t.kind = static_cast<model::TrendlineKind>(it->second);
  if (const PptxXmlElement* name = pptx_xml_child(e, "name")) {
    const std::string text(base::trim(text_take_xml_chars(pptx_xml_text(*name), SIZE_MAX)));
    // A name that is blank after cleaning and trimming leaves the trendline unnamed.
    if (!text.empty()) t.name = text;
  }
  const auto int_val = [&](std::string_view child) -> std::optional<int64_t> {
    const PptxXmlElement* c = pptx_xml_child(e, child);
    return c ? pptx_xml_attr_i64(*c, "val") : std::nullopt;
  };
  // The order is read for "poly" only and the period for "movingAvg" only. Both are clamped, not
  // refused: an order of 9 becomes 6 and a period of 1 becomes 2. One that is not stated keeps the
  // model's default.
  if (it->second == 4) {
    if (const auto order = int_val("order")) t.order = static_cast<uint32_t>(std::clamp<int64_t>(*order, 2, 6));
  } else if (it->second == 3) {
    if (const auto period = int_val("period")) t.period = static_cast<uint32_t>(std::clamp<int64_t>(*period, 2, 255));
  }
  const auto bounded = [&](std::string_view child) -> std::optional<double> {
    const auto v = chart_child_val_f64(e, child);
    // A number beyond 1e12 either way is dropped as if it were not stated, unlike the order and
    // the period, which are clamped.
    if (!v || std::fabs(*v) > 1e12) return std::nullopt;
    return v;
  };
  t.forward = bounded("forward");
  t.backward = bounded("backward");
  t.intercept = bounded("intercept");
  t.display_equation = chart_child_is_true(e, "dispEq");
  t.display_r_squared = chart_child_is_true(e, "dispRSqr");
  return t;
}

// Starts from the model's default bars and overwrites what the markup states. The custom plus and
// minus values draw on the point budget shared by the whole chart.
model::ErrorBars read_error_bars(const PptxXmlElement& e, ChartPointBudget& budget) {
  model::ErrorBars bars = model::error_bars_default();
  if (const auto t = xml_child_val(e, "errBarType")) bars.bar_type = std::string(*t);
  if (const auto t = xml_child_val(e, "errValType")) bars.value_type = std::string(*t);
  // A missing or unreadable amount counts as 1.
  bars.value = chart_child_val_f64(e, "val").value_or(1.0);
  if (const PptxXmlElement* plus = pptx_xml_child(e, "plus")) bars.plus = finite_numbers(chart_read_point_texts(*plus, budget));
  if (const PptxXmlElement* minus = pptx_xml_child(e, "minus")) {
    bars.minus = finite_numbers(chart_read_point_texts(*minus, budget));
  }
  if (const PptxXmlElement* no_cap = pptx_xml_child(e, "noEndCap")) {
    const uint8_t v = pptx_xml_attr_bool(*no_cap, "val");
    bars.end_cap = v == kUnset ? true : v == kFalse;
  }
  return bars;
}

// What read_series needs to know of the chart group around a series. The element is a borrowed
// pointer into the parsed tree and must be set, since read_series dereferences it without a test.
struct GroupInfo {
  const PptxXmlElement* element = nullptr;
  model::ChartKind code = 0;
  bool secondary = false;
};

// Builds one series and also fills what the chart still lacks: its categories and its label text
// size. The first series that has them wins, so series must be read in document order. Each list
// of points is charged to the same budget, so the order of the reads below decides which data gets
// its share first.
model::ChartSeries read_series(const PptxXmlElement& ser, const GroupInfo& group, ChartPointBudget& budget,
                               model::Chart& chart) {
  model::ChartSeries s;
  if (const PptxXmlElement* tx = pptx_xml_child(ser, "tx")) {
    auto texts = chart_read_point_texts(*tx, budget);
    // Only the first text of the name's points is used; a name without points stays empty.
    if (!texts.empty()) s.name = std::move(texts.front());
  }
  const PptxXmlElement* sp_pr = pptx_xml_child(ser, "spPr");
  s.fill = chart_read_shape_fill(sp_pr);
  if (const PptxXmlElement* ln = sp_pr ? pptx_xml_child(*sp_pr, "ln") : nullptr) {
    model::LineProps line;
    // Widths are in EMU, 12700 to a point: 19050 gives 1.5.
    if (const auto w = pptx_xml_attr_i64(*ln, "w")) line.width = static_cast<double>(*w) / 12700.0;
    // The line element itself is passed, because its fill is its own child, as a shape's fill is a
    // child of spPr.
    line.fill = chart_read_shape_fill(ln);
    s.line = std::move(line);
  }
  s.smooth = chart_child_is_true(ser, "smooth");
  if (const PptxXmlElement* symbol = pptx_xml_child_path(ser, {"marker", "symbol"})) {
    const auto val = pptx_xml_attr(*symbol, "val");
    // A symbol of "none" leaves the field unset, the same as a series that states no marker.
    if (val && *val != "none") s.marker_symbol = std::string(*val);
  }
  // A series that says nothing leaves show_labels as it is, which differs from one that hides its
  // labels.
  if (auto said = labels_said(ser)) {
    s.show_labels = said->shown ? model::kShowLabelsShown : model::kShowLabelsHidden;
    if (said->shown) s.label_content = std::move(said->content);
  }
  s.labels_bold = labels_bold_in(ser);
  // This size is kept for the whole chart. chart_read_part tries the group's own size before it
  // reads the series, so a series' size counts only when nothing before it stated one.
  if (!chart.data_label_text_size) chart.data_label_text_size = labels_size_in(ser);
  if (const PptxXmlElement* labels = pptx_xml_child(ser, "dLbls")) {
    s.label_position = position_said(*labels);
    s.label_color = color_said(*labels);
    s.label_angle = chart_text_angle(*labels);
  }
  s.point_labels = point_labels_said(ser);
  size_t examined = 0;
  for (const PptxXmlNode& n : ser.children) {
    const PptxXmlElement* t = n.element();
    if (!t || !pptx_xml_is_named(*t, "trendline")) continue;
    // The count goes up before the trendline is read, so ones that turn out unreadable use up the
    // limit as well. This bounds the work, not just the result.
    if (examined++ == kChartMaxTrendlines) break;
    if (auto line = read_trendline(*t)) s.trendlines.push_back(std::move(*line));
  }
  const PptxXmlElement* values = pptx_xml_child(ser, "val");
  // Scatter and bubble series hold their values in yVal where other kinds have val.
  if (!values) values = pptx_xml_child(ser, "yVal");
  // An empty code of the series' labels stands: it keeps the group's and the values' codes out.
  const auto label_format_of = [](const PptxXmlElement& holder) -> std::optional<std::string> {
    const PptxXmlElement* labels = pptx_xml_child(holder, "dLbls");
    return labels ? format_code_in(*labels) : std::nullopt;
  };
  std::optional<std::string> format = label_format_of(ser);
  // The search goes from the series' labels to the group's labels to the code cached with the
  // values, and stops at the first code found, even an empty one.
  if (!format) format = label_format_of(*group.element);
  if (!format && values) {
    if (const PptxXmlElement* cache = pptx_xml_find_descendant(*values, "numCache")) {
      if (const PptxXmlElement* code = pptx_xml_child(*cache, "formatCode")) format = pptx_xml_text(*code);
    }
  }
  // An empty code that ended the search is dropped here. A series code of "" over a group code of
  // "0%" thus leaves the series without any format.
  if (format && !format->empty()) s.label_number_format = std::move(format);
  for (const PptxXmlNode& n : ser.children) {
    const PptxXmlElement* dpt = n.element();
    if (!dpt || !pptx_xml_is_named(*dpt, "dPt")) continue;
    const PptxXmlElement* idx = pptx_xml_child(*dpt, "idx");
    const auto index = idx ? pptx_xml_attr_i64(*idx, "val") : std::nullopt;
    const PptxXmlElement* dpt_sp = pptx_xml_child(*dpt, "spPr");
    // A point is kept for its fill alone, so one without an index or shape properties has nothing
    // to give.
    if (!index || !dpt_sp) continue;
    if (auto fill = chart_read_shape_fill(dpt_sp)) s.data_points.push_back({clamp_u32(*index), std::move(*fill)});
  }
  const bool scatter_like = model::chart_kind_is_scatter_like(group.code);
  const PptxXmlElement* cat = pptx_xml_child(ser, "cat");
  if (!cat) cat = pptx_xml_child(ser, "xVal");
  if (cat) {
    std::vector<std::string> texts = chart_read_point_texts(*cat, budget);
    if (scatter_like) {
      s.x_values.reserve(texts.size());
      // The x values are copied out before the next step, which may move the texts away. A text
      // that does not parse keeps an empty slot, so x and y stay paired by position.
      for (const std::string& t : texts) s.x_values.push_back(base::parse_decimal_f64(base::trim(t)));
    }
    // The first series with any categories provides them for the whole chart. Those of later
    // series are still read, and so still spend budget, but are not kept.
    if (chart.categories.empty()) chart.categories = std::move(texts);
  }
  if (values) s.values = finite_numbers(chart_read_point_texts(*values, budget));
  for (const PptxXmlNode& n : ser.children) {
    const PptxXmlElement* eb = n.element();
    if (!eb || !pptx_xml_is_named(*eb, "errBars")) continue;
    const auto dir = xml_child_val(*eb, "errDir");
    // Scatter-like series may hold bars for both directions, and only the y ones are read. Bars
    // without a direction count as y, and for other kinds the direction is not looked at.
    if (dir && *dir != "y" && scatter_like) continue;
    s.error_bars = read_error_bars(*eb, budget);
    // The model holds one set of error bars per series, so the first one accepted ends the search.
    break;
  }
  if (const PptxXmlElement* bubbles = pptx_xml_child(ser, "bubbleSize")) {
    s.bubble_sizes = finite_numbers(chart_read_point_texts(*bubbles, budget));
  }
  // The labels' text from cells of the sheet, as the cache of their range holds it: read last,
  // so that the series' data keeps the share of the point budget it had without it.
  if (const PptxXmlElement* range = extension_child(ser, "datalabelsRange")) {
    if (const PptxXmlElement* cache = pptx_xml_child(*range, "dlblRangeCache")) {
      for (std::string& text : chart_read_cache_texts(*cache, budget)) s.label_texts.emplace_back(std::move(text));
    }
  }
  // These two are provisional: chart_read_part clears them again when all groups turn out to be of
  // one kind.
  s.kind = group.code;
  s.secondary = group.secondary;
  return s;
}

// The manual layout below an element (its layout's manualLayout), when it states a place or
// a size. Fractions are kept within -1..2 of the chart's extent.
std::optional<model::ChartManualLayout> read_manual_layout(const PptxXmlElement* holder) {
  // A null holder is allowed and gives no layout, so callers can pass on the result of a lookup
  // untested.
  const PptxXmlElement* m = holder ? pptx_xml_child_path(*holder, {"layout", "manualLayout"}) : nullptr;
  if (!m) return std::nullopt;
  model::ChartManualLayout out;
  out.inner = xml_child_val(*m, "layoutTarget") == "inner";
  out.x_edge = xml_child_val(*m, "xMode") == "edge";
  out.y_edge = xml_child_val(*m, "yMode") == "edge";
  const auto fraction = [&](std::string_view name) -> std::optional<double> {
    const auto v = chart_child_val_f64(*m, name);
    return v ? std::optional<double>(std::clamp(*v, -1.0, 2.0)) : std::nullopt;
  };
  out.x = fraction("x");
  out.y = fraction("y");
  out.w = fraction("w");
  out.h = fraction("h");
  // In the edge mode w and h give the right and bottom edges.
  if (out.w && xml_child_val(*m, "wMode") == "edge") {
    // A right edge of 0.9 with x at 0.2 gives a width of 0.7. When x is missing or is only an
    // offset, the left edge is unknown and the width is dropped.
    out.w = out.x && out.x_edge ? std::optional<double>(*out.w - *out.x) : std::nullopt;
  }
  if (out.h && xml_child_val(*m, "hMode") == "edge") {
    out.h = out.y && out.y_edge ? std::optional<double>(*out.h - *out.y) : std::nullopt;
  }
  // This follows the edge arithmetic because the subtraction can go below zero: a right edge of
  // 0.2 with x at 0.5 gives -0.3, which is dropped. The test is written as "not above zero" so
  // that a NaN fails it too.
  if (out.w && !(*out.w > 0)) out.w.reset();
  if (out.h && !(*out.h > 0)) out.h.reset();
  // A layout whose numbers were all missing or dropped counts as none, even if it states modes or
  // a target.
  if (!out.x && !out.y && !out.w && !out.h) return std::nullopt;
  return out;
}

}  // namespace

// Reads a chart from its root element, whose alternate content should already be resolved. Gives
// none when there is no plot area or when it holds no chart group that group_kind knows; a known
// group without series is enough for a chart.
std::optional<model::Chart> chart_read_part(const PptxXmlElement& chart_space) {
  const PptxXmlElement* chart_elem = pptx_xml_child(chart_space, "chart");
  const PptxXmlElement* plot_area = chart_elem ? pptx_xml_child(*chart_elem, "plotArea") : nullptr;
  if (!plot_area) return std::nullopt;

  model::Chart chart = model::chart_new_default();
  // The default chart may bring content of its own. It is cleared so that an element absent from
  // the part stays absent in the model.
  chart.title.reset();
  chart.legend_position.reset();
  chart.series.clear();
  chart.categories.clear();
  chart.major_gridlines = false;
  chart.from_deck = true;

  chart.style = 2;
  if (const auto style = xml_child_val(chart_space, "style")) {
    std::string_view digits = *style;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    // Only plain digits after an optional plus are taken: "+7" gives 7, while "-7", an empty text
    // or a number too big for 32 bits leaves the style at 2.
    if (!digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      if (const auto v = base::parse_u64(digits); v && *v <= UINT32_MAX) chart.style = static_cast<uint32_t>(*v);
      // The newer markup writes the same style numbered from 101.
      if (chart.style >= 101 && chart.style <= 148) chart.style -= 100;
    }
  }
  const PptxXmlElement* title = pptx_xml_child(*chart_elem, "title");
  // A title element without text of its own still means a title is shown, so it gets this
  // placeholder.
  if (title) chart.title = chart_read_title_text(*title).value_or("Chart Title");
  // The deleted flag wins over a title element. It must be applied before the layout is read, so
  // that a removed title leaves no layout behind.
  if (chart_child_is_true(*chart_elem, "autoTitleDeleted")) chart.title.reset();
  if (chart.title) chart.title_layout = read_manual_layout(title);

  if (const PptxXmlElement* legend = pptx_xml_child(*chart_elem, "legend")) {
    // A legend that states no position stands at the right; without a legend element the position
    // stays unset.
    chart.legend_position = std::string(xml_child_val(*legend, "legendPos").value_or("r"));
    chart.legend_overlay = chart_child_is_true(*legend, "overlay");
    chart.legend_layout = read_manual_layout(legend);
  }
  // A fill left unset here, or for the plot area below, may still be filled with a picture by
  // chart_read_part_bytes.
  chart.chart_area_fill = chart_read_shape_fill(pptx_xml_child(chart_space, "spPr"));
  chart.plot_area_fill = chart_read_shape_fill(pptx_xml_child(*plot_area, "spPr"));
  chart.plot_area_layout = read_manual_layout(plot_area);

  const std::optional<std::string> primary_id = chart_primary_value_axis_id(*plot_area);
  const std::vector<AxisRef> axes = chart_read_axes(plot_area->children);
  std::vector<model::ChartKind> codes;
  // One budget serves all groups, so points read for an early group leave less for the later ones.
  ChartPointBudget budget;
  for (const PptxXmlNode& n : plot_area->children) {
    const PptxXmlElement* g = n.element();
    if (!g) continue;
    const auto code = group_kind(*g);
    if (!code) continue;
    const std::string_view name = pptx_xml_local_name(*g);
    const bool bar = name == "barChart" || name == "bar3DChart";
    const PptxXmlElement* vary = pptx_xml_child(*g, "varyColors");
    const auto vary_val = vary ? pptx_xml_attr(*vary, "val") : std::nullopt;
    // Set anew for each group, so the last one decides. A missing element or value counts as true.
    chart.vary_colors = !vary_val || *vary_val == "true" || *vary_val == "1";
    if (const auto gap = chart_child_val_f64(*g, "gapWidth")) {
      // Percent becomes a ratio: 150 gives 1.5, and anything over 500 is held at 5. A bar group
      // without the element falls back to 1.5, while other kinds leave what an earlier group set.
      chart.gap_width = std::clamp(*gap / 100.0, 0.0, 5.0);
    } else if (bar) {
      chart.gap_width = 1.5;
    }
    if (const auto overlap = chart_child_val_f64(*g, "overlap")) {
      // The same scaling, with the sign kept: -25 gives -0.25, bars set apart, and 100 gives 1, a
      // full overlap.
      chart.overlap = std::clamp(*overlap / 100.0, -1.0, 1.0);
    } else if (bar) {
      chart.overlap = 0;
    }
    // A hole of 75 gives 0.75; the ratio is held at 0.9 so that some ring remains.
    if (const auto hole = chart_child_val_f64(*g, "holeSize")) chart.hole_size = std::clamp(*hole / 100.0, 0.0, 0.9);
    // The first group that shows labels sets their content for the chart. Groups that hide theirs
    // do not switch the flag off.
    if (auto said = labels_said(*g); said && said->shown && !chart.data_labels) {
      chart.data_labels = true;
      chart.data_label_content = std::move(said->content);
    }
    // Once any group is bold this stays set; a later group that says not bold does not undo it.
    if (labels_bold_in(*g).value_or(false)) chart.data_labels_bold = true;
    if (const PptxXmlElement* labels = pptx_xml_child(*g, "dLbls")) {
      // Each of the three is filled on its own from the first group that states it, so position
      // and colour may come from different groups.
      if (!chart.data_label_position) chart.data_label_position = position_said(*labels);
      if (!chart.data_label_color) chart.data_label_color = color_said(*labels);
      if (!chart.data_label_angle) chart.data_label_angle = chart_text_angle(*labels);
    }
    const bool line_or_area = name == "lineChart" || name == "line3DChart" || name == "areaChart" || name == "area3DChart";
    // The stacked line and stacked area kinds do not tell percent stacking apart, so it is kept
    // here. Bars need no such flag, as they have a kind of their own for it.
    if (line_or_area && xml_child_val(*g, "grouping") == "percentStacked") chart.stacked_as_shares = true;
    if (name == "scatterChart") {
      // Every scatter style but markers alone joins the points of a series that states no line.
      const auto style = xml_child_val(*g, "scatterStyle");
      chart.scatter_lines = style && *style != "marker" && *style != "none";
    }
    // Must run before the series loop, so that the group's size comes ahead of the sizes its
    // series state.
    if (!chart.data_label_text_size) chart.data_label_text_size = labels_size_in(*g);
    if (name == "stockChart") chart.up_down_bars = pptx_xml_child(*g, "upDownBars") != nullptr;
    codes.push_back(*code);
    const std::optional<std::string> axis = chart_first_ax_id(axes, g->children);
    // A group is secondary when it has an axis other than the primary value axis. One without any
    // axis, such as a pie, is not.
    const GroupInfo info{g, *code, axis && axis != primary_id};
    size_t read = 0;
    for (const PptxXmlNode& c : g->children) {
      const PptxXmlElement* ser = c.element();
      if (!ser || !pptx_xml_is_named(*ser, "ser")) continue;
      // The limit applies to each group apart, and the series beyond it are left unread.
      if (read++ == kChartMaxSeriesPerGroup) break;
      chart.series.push_back(read_series(*ser, info, budget, chart));
    }
  }
  if (codes.empty()) return std::nullopt;

  // With no title element, a chart of one series in total takes that series' name as its title,
  // but only where the deleted flag is present and false. A missing flag gives no title.
  if (!title && chart.series.size() == 1) {
    if (const PptxXmlElement* deleted = pptx_xml_child(*chart_elem, "autoTitleDeleted");
        deleted && pptx_xml_attr_bool(*deleted, "val") == kFalse && !chart.series.front().name.empty()) {
      chart.title = chart.series.front().name;
    }
  }
  // With one kind throughout, the chart carries it and the series' own kind and axis flag are
  // cleared. In a mix such as columns with a line, the chart is a combo and each series keeps its
  // own.
  if (std::all_of(codes.begin(), codes.end(), [&](model::ChartKind c) { return c == codes.front(); })) {
    chart.kind = codes.front();
    for (model::ChartSeries& s : chart.series) {
      s.kind = kind::kNone;
      s.secondary = false;
    }
  } else {
    chart.kind = kind::kCombo;
  }
  if (const auto lang = xml_child_val(chart_space, "lang")) chart.language = std::string(*lang);
  // Comes last, so that it is handed the chart with its kind and series already set.
  chart_read_axes_and_text(chart_space, *chart_elem, *plot_area, primary_id, chart);
  return chart;
}

namespace {

// The spPr's picture fill, when a blipFill is its first fill element (where the plain fill
// reader finds no fill).
std::optional<model::Fill> chart_picture_fill(const PptxXmlElement* sp_pr, const ChartPictureFillReader& read) {
  if (!sp_pr) return std::nullopt;
  for (const PptxXmlNode& n : sp_pr->children) {
    const PptxXmlElement* c = n.element();
    if (!c) continue;
    const std::string_view name = pptx_xml_local_name(*c);
    // Elements that are not fills, such as a line or a transform, are passed over on the way here.
    if (name == "blipFill") return read(*c);
    // Another kind of fill standing first ends the search, so a blipFill after it is not used.
    if (name == "noFill" || name == "solidFill" || name == "gradFill" || name == "pattFill" || name == "grpFill") break;
  }
  return std::nullopt;
}

}  // namespace

// Reads a chart from the bytes of its part: parse, resolve alternate content, read, then add
// picture fills. Bytes that do not parse, a root other than chartSpace or a part without a
// readable chart give none.
std::optional<model::Chart> chart_read_part_bytes(std::span<const uint8_t> bytes,
                                                  const ChartPictureFillReader& picture_fill) {
  auto root = pptx_xml_parse(bytes);
  if (!root) return std::nullopt;
  // The readers look for children by name and do not look inside alternate content, so the tree is
  // resolved in place before any of them runs.
  mc_resolve_alternate_content(*root, 0, nullptr);
  if (pptx_xml_local_name(*root) != "chartSpace") return std::nullopt;
  auto chart = chart_read_part(*root);
  if (!chart) return std::nullopt;
  // The callback may be empty, in which case picture fills are left unread.
  if (picture_fill) {
    // Only a fill that the plain reader did not find is looked up as a picture.
    if (!chart->chart_area_fill) chart->chart_area_fill = chart_picture_fill(pptx_xml_child(*root, "spPr"), picture_fill);
    const PptxXmlElement* plot_area = pptx_xml_child_path(*root, {"chart", "plotArea"});
    if (!chart->plot_area_fill && plot_area) {
      chart->plot_area_fill = chart_picture_fill(pptx_xml_child(*plot_area, "spPr"), picture_fill);
    }
  }
  // Made from the bytes as they came in, not from the tree, which was changed above. It is set
  // only once the chart has been read.
  chart->source_xml = base::utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return chart;
}

}  // namespace quarvelin::pptx
