#include "pages/chart_drawing.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "base/image.h"
#include "base/num.h"
#include "base/text.h"
#include "documents/chart_png.h"
#include "pages/chart_document.h"
#include "pages/chart_label_parts.h"
#include "pages/chart_marks.h"
#include "pages/chart_number_text.h"
#include "pages/chart_record.h"
#include "slide-editor/model/chart_axis.h"
#include "slide-editor/model/theme.h"
#include "slide-editor/render/canvas.h"
#include "slide-editor/render/chart/chart.h"

namespace pelnor::pages {

namespace {

namespace model = quarvelin::model;
namespace render = quarvelin::render;
namespace ck = quarvelin::model::chart_kind;

std::optional<model::Fill> color_fill(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  auto rgba = css_color_rgba(*value);
  if (!rgba) return std::nullopt;
  return model::fill_solid(model::Color::srgb(*rgba));
}

// The page's own number text (chart_number_text.h) for the renderer to draw.
class FormatWriter final : public model::ChartNumberWriter {
 public:
  explicit FormatWriter(ChartNumberFormat format) : format_(std::move(format)) {}
  std::string text(double value) const override { return chart_number_text(format_, value); }

 private:
  ChartNumberFormat format_;
};

std::shared_ptr<const model::ChartNumberWriter> writer_of(const ChartNumberFormat& format) {
  return std::make_shared<const FormatWriter>(format);
}

model::ChartKind bar_kind(std::string_view type, bool horizontal) {
  model::ChartKind k = ck::kClusteredColumn;
  if (type == "stackedBar" || type == "barMekko") k = ck::kStackedColumn;
  if (type == "stackedBar100" || type == "mekko") k = ck::kPercentStackedColumn;
  return horizontal ? static_cast<model::ChartKind>(k + 3) : k;
}

void style_series(const ChartRecord& doc, const std::vector<std::size_t>& drawn, model::Chart& chart) {
  const ChartTable& table = doc.table;
  const auto& palette = doc.palette;
  const bool by_point = chart.vary_colors;
  for (std::size_t i = 0; i < chart.series.size() && i < drawn.size(); ++i) {
    model::ChartSeries& s = chart.series[i];
    // Pie slices take the palette one per category, other series one per series.
    if (palette && by_point) {
      for (std::size_t c = 0; c < palette->size() && c < table.categories.size(); ++c)
        if (auto fill = color_fill((*palette)[c])) s.data_points.push_back({static_cast<std::uint32_t>(c), *fill});
    } else if (palette && drawn[i] < palette->size()) {
      if (auto fill = color_fill((*palette)[drawn[i]])) s.fill = *fill;
    }
    const ChartSeriesStyle* style = doc.style_of(table.series[drawn[i]].name);
    if (!style) continue;
    if (auto fill = color_fill(style->color)) s.fill = *fill;
    for (const ChartCategoryColor& entry : style->category_colors) {
      std::optional<std::size_t> index = entry.index;
      if (entry.category) {
        for (std::size_t c = 0; c < table.categories.size(); ++c)
          if (table.categories[c] == *entry.category) index = c;
      }
      auto fill = color_fill(entry.color);
      if (index && fill && *index < table.categories.size()) {
        std::erase_if(s.data_points, [&](const model::ChartDataPoint& p) { return p.index == *index; });
        s.data_points.push_back({static_cast<std::uint32_t>(*index), *fill});
      }
    }
    if (auto width = style->line_width; width && *width >= 0) {
      model::LineProps line = s.line.value_or(model::LineProps{});
      line.width = base::clamp_f64(*width, 0, 2000);
      s.line = line;
    }
    if (style->draw_points == true) s.marker_symbol = "circle";
  }
  // A line takes its colour from its outline.
  for (model::ChartSeries& s : chart.series) {
    const bool lined = chart.kind == ck::kLine || s.kind == ck::kLine || chart.kind == ck::kScatter;
    if (lined && s.fill) {
      model::LineProps line = s.line.value_or(model::LineProps{});
      line.fill = s.fill;
      s.line = line;
    }
  }
}

// Series that are drawn: all but those styled invisible.
std::vector<std::size_t> visible_series(const ChartRecord& doc) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < doc.table.series.size(); ++i) {
    const ChartSeriesStyle* style = doc.style_of(doc.table.series[i].name);
    if (style && style->visible == false) continue;
    out.push_back(i);
  }
  return out;
}

// Names or 0-based indices of series in a setup list.
bool listed(const std::vector<ChartSeriesPick>& list, const ChartTable& table, std::size_t index) {
  for (const ChartSeriesPick& item : list) {
    if (item.index == static_cast<std::int64_t>(index)) return true;
    if (item.name == table.series[index].name) return true;
  }
  return false;
}

void axes_settings(const ChartRecord& doc, model::Chart& chart) {
  const ChartAxisRecord& left = doc.left;
  const ChartAxisRecord& bottom = doc.bottom;
  const ChartAxisRecord& right = doc.right;
  chart.primary_axis.min = left.min;
  chart.primary_axis.max = left.max;
  if (auto unit = left.tick_interval; unit && *unit > 0) chart.primary_axis.major_unit = unit;
  chart.secondary_axis.min = right.min;
  chart.secondary_axis.max = right.max;
  if (auto unit = right.tick_interval; unit && *unit > 0) chart.secondary_axis.major_unit = unit;
  chart.major_gridlines = left.gridlines.value_or(true);
  // The domain axis's overflow strategy; without one the labels are fitted automatically.
  const std::string fit = bottom.overflow_strategy.value_or("");
  chart.category_label_fit = fit == "rotation"      ? model::CategoryLabelFit::rotate
                             : fit == "alternating" ? model::CategoryLabelFit::stagger
                             : fit == "wrap"        ? model::CategoryLabelFit::wrap
                             : fit == "none"        ? model::CategoryLabelFit::whole
                                                    : model::CategoryLabelFit::automatic;
  chart.value_axis_deleted = left.visible == false;
  chart.secondary_axis_deleted = right.visible == false;
  if (bottom.title_visible != false) chart.category_axis_title = bottom.title;
  if (left.title_visible != false) chart.value_axis_title = left.title;
}

// A fixed end of a value axis that would cut off a value the chart draws (a bar's top, a
// waterfall step, a point) gives way to the automatic end, so that every bar and point is
// drawn whole and to scale; the note says which setting was set aside. Percent stacks, whose
// axis is a share, and scatter charts, whose points are placed on two value axes, keep their
// settings as given.
// A fixed tick interval the axis cannot draw (more ticks than an axis draws for the data it now
// holds) gives way to the automatic one, where the renderer would tick only the axis's start;
// the reply of the change that made it so says it.
void drop_too_dense_intervals(model::Chart& chart) {
  for (const bool secondary : {false, true}) {
    model::ValueAxisSettings& axis = secondary ? chart.secondary_axis : chart.primary_axis;
    if (!axis.major_unit || !(*axis.major_unit > 0) || chart.log_base) continue;
    const double unit = *axis.major_unit;
    const auto scale = model::chart_value_axis_scale(chart, secondary, 12);
    if (!scale || !(scale->max > scale->min)) continue;
    const double most = static_cast<double>(render::kChartAxisMostTicks - 1);
    if ((scale->max - scale->min) / unit > most * (1 + 1e-9) || std::fabs(scale->major_unit - unit) > 1e-9 * unit)
      axis.major_unit.reset();
  }
}

std::optional<std::string> keep_values_on_scale(model::Chart& chart) {
  if (model::chart_kind_is_percent_stacked(chart.kind) || chart.kind == ck::kScatter || chart.kind == ck::kBubble ||
      chart.kind == ck::kPie || chart.kind == ck::kDoughnut || chart.log_base)
    return std::nullopt;
  std::vector<std::string> set_aside;
  for (const bool secondary : {false, true}) {
    const model::ValueRange range = model::chart_value_range(chart, secondary);
    if (!range || !std::isfinite(range->first) || !std::isfinite(range->second)) continue;
    model::ValueAxisSettings& axis = secondary ? chart.secondary_axis : chart.primary_axis;
    const std::string which = secondary ? "secondary value axis" : "value axis";
    const auto said = [](double v) { return chart_value_said(v); };
    // Sums that only rounding puts past an end (shares adding up to 100.000000000001) stay on it.
    const double slack = 1e-9 * std::max({1.0, std::fabs(range->first), std::fabs(range->second)});
    if (axis.max && std::isfinite(*axis.max) && *axis.max < range->second - slack) {
      set_aside.push_back("the " + which + "'s max " + said(*axis.max) + " lies below the highest value drawn (" +
                          said(range->second) + ")");
      axis.max.reset();
    }
    if (axis.min && std::isfinite(*axis.min) && *axis.min > range->first + slack) {
      set_aside.push_back("the " + which + "'s min " + said(*axis.min) + " lies above the lowest value drawn (" +
                          said(range->first) + ")");
      axis.min.reset();
    }
  }
  if (set_aside.empty()) return std::nullopt;
  std::string note;
  for (const std::string& s : set_aside) note += (note.empty() ? "" : "; ") + s;
  return note + "; the axis takes its automatic end there instead, so every bar and point is drawn whole";
}

void furniture_settings(const ChartRecord& doc, model::Chart& chart) {
  const ChartFurniture& furniture = doc.furniture;
  // Asking what labels show, and not whether, shows them.
  chart.data_labels = furniture.data_labels.value_or(!furniture.data_label_parts.empty());
  const std::string side = furniture.legend_position.value_or("bottom");
  chart.legend_position = side == "top" ? "t" : side == "left" ? "l" : side == "right" ? "r" : "b";
  if (furniture.legend == false) chart.legend_position.reset();
  chart.primary_number_writer = writer_of(chart_axis_number_format(doc, false));
  chart.secondary_number_writer = writer_of(chart_axis_number_format(doc, true));
  // A scatter chart's x axis takes no format (format_numbers keeps an xAxis one undrawn): its
  // ticks are written as unformatted numbers are.
  chart.x_number_writer = writer_of(chart_default_number_format());
  for (auto& s : chart.series) {
    s.label_writer = writer_of(chart_label_number_format(doc, s));
    // The renderer writes a label's percentage part; it takes the labels' decimals.
    const std::optional<ChartNumberFormat>& own = chart_label_format(doc, s);
    if (own && own->decimals && *own->decimals > 0)
      s.label_number_format = "0." + std::string(static_cast<std::size_t>(*own->decimals), '0') + "%";
  }
  const ChartHouseStyle& house = doc.house;
  if (house.title_visible == false) chart.title.reset();
  if (auto size = house.title_font_size; size && *size > 0) chart.title_text_size = size;
  if (auto size = house.axis_font_size; size && *size > 0) chart.axis_text_size = size;
  // The title's colour wins over the axis labels'.
  for (const auto& color : {house.axis_font_color, house.title_font_color}) {
    if (color) {
      if (auto rgba = css_color_rgba(*color)) chart.text_color = model::Color::srgb(*rgba);
    }
  }
  if (auto fill = color_fill(doc.background_color)) chart.chart_area_fill = *fill;
}

void add_value_series(const ChartTable& table, const std::vector<std::size_t>& drawn, model::Chart& chart) {
  for (std::size_t i : drawn) {
    model::ChartSeries s;
    s.name = table.series[i].name;
    s.values = table.series[i].values;
    chart.series.push_back(std::move(s));
  }
}

// A 100 % stacked area is drawn from its shares: its value labels still read the values the
// chart holds (as the data labels' format writes them), not the shares.
void label_shares_with_values(const ChartRecord& doc, const ChartTable& table, const std::vector<std::size_t>& drawn,
                              model::Chart& chart) {
  for (std::size_t i = 0; i < chart.series.size() && i < drawn.size(); ++i) {
    model::ChartSeries& s = chart.series[i];
    if (!model::series_labels_show_value_only(chart, s)) continue;
    const auto& values = table.series[drawn[i]].values;
    const ChartNumberFormat format = chart_label_number_format(doc, s);
    s.label_texts.resize(std::max(s.label_texts.size(), values.size()));
    for (std::size_t c = 0; c < values.size(); ++c)
      if (values[c] && !s.label_texts[c]) s.label_texts[c] = chart_number_text(format, *values[c]);
  }
}

// A pie draws a negative value as a slice of its size, labelled with the value itself: say
// which values are drawn so (the first few, and how many in all).
std::optional<std::string> pie_negative_note(const std::string& type, const std::vector<std::string>& categories,
                                             const std::vector<model::ChartSeries>& series) {
  if (series.empty()) return std::nullopt;
  constexpr std::size_t kNamed = 5;
  std::string names;
  std::size_t count = 0;
  const auto& values = series.front().values;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!values[i] || !(*values[i] < 0)) continue;
    if (++count > kNamed) continue;
    const std::string category = i < categories.size() ? categories[i] : "category " + std::to_string(i + 1);
    names += (count > 1 ? ", " : "") + ("\"" + category + "\" (" + chart_value_said(*values[i]) + ")");
  }
  if (count == 0) return std::nullopt;
  if (count > kNamed) names += " and " + std::to_string(count - kNamed) + " more";
  return "a " + type + " chart draws a negative value as a slice of its size, labelled with the value: " + names;
}

// The grey of the chart's texts, and of footnotes (a source line under the chart).
constexpr model::Rgba kTextColor = 0xFF595959u;
constexpr model::Rgba kFootnoteColor = 0xFF595959u;

// A text on one line: line breaks as blanks, trimmed.
std::string one_line(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return std::string(base::trim(text));
}

// What the data labels show as the document asks (dataLabelParts, dataLabelTexts), on the
// series `drawn` names. Scatter and bubble charts keep their point names, and parts a chart
// type cannot show are left out (label_parts_note says which).
void label_content_settings(const ChartRecord& doc, const std::vector<std::size_t>& drawn, model::Chart& chart) {
  const ChartFurniture& furniture = doc.furniture;
  if (draws_no_parts(doc.type)) return;
  for (const std::string& part : furniture.data_label_parts) {
    if (part == "absolute") chart.data_label_content.parts.push_back(model::DataLabelPart::value);
    else if (part == "percentage" && draws_shares(doc.type))
      chart.data_label_content.parts.push_back(model::DataLabelPart::percentage);
    else if (part == "text") chart.data_label_content.parts.push_back(model::DataLabelPart::text);
  }
  for (const ChartLabelText& t : furniture.data_label_texts) {
    for (std::size_t m = 0; m < drawn.size() && m < chart.series.size(); ++m) {
      if (drawn[m] != t.series) continue;
      auto& texts = chart.series[m].label_texts;
      if (texts.size() <= t.category) texts.resize(t.category + 1);
      texts[t.category] = t.text;
    }
  }
}

// A waterfall's total columns stand at the running total before them, whatever their cell
// holds; what is said of the cells that hold another number (a total of 0, or last year's).
std::optional<std::string> running_totals(const ChartTable& table, model::Chart& chart) {
  if (chart.series.empty()) return std::nullopt;
  auto& values = chart.series[0].values;
  std::vector<std::string> differing;
  std::vector<bool> totals(values.size());
  for (std::size_t c : chart.subtotal_points)
    if (c < totals.size()) totals[c] = true;
  double running = 0;
  for (std::size_t c = 0; c < values.size(); ++c) {
    const bool total = totals[c];
    if (!total) {
      running += values[c].value_or(0.0);
      continue;
    }
    const double slack = 1e-9 * std::max(1.0, std::fabs(running));
    if (values[c] && std::fabs(*values[c] - running) > slack) {
      const std::string name = c < table.categories.size() ? table.categories[c] : std::to_string(c);
      differing.push_back("\"" + name + "\" holds " + chart_value_said(*values[c]) + ", drawn at " +
                          chart_value_said(running));
    }
    values[c] = running;
  }
  if (differing.empty()) return std::nullopt;
  std::string note = "a waterfall total stands at the running total before it, not at its own cell: ";
  for (std::size_t i = 0; i < differing.size() && i < 5; ++i) note += (i ? "; " : "") + differing[i];
  if (differing.size() > 5) note += "; and " + std::to_string(differing.size() - 5) + " more";
  return note;
}

model::ColorContext default_colors() {
  model::ColorContext colors;
  colors.scheme = model::theme_default().color_scheme;
  return colors;
}

}  // namespace

std::optional<std::uint32_t> css_color_rgba(std::string_view text) {
  const std::string t = base::ascii_lower(base::trim(text));
  if (t == "transparent") return model::kTransparent;
  if (t == "white") return model::kOpaqueWhite;
  if (t == "black") return model::kOpaqueBlack;
  if (t.empty() || t[0] != '#') return std::nullopt;
  std::string hex = t.substr(1);
  if (hex.size() == 3) hex = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
  if (hex.size() == 6) hex += "ff";
  if (hex.size() != 8) return std::nullopt;
  std::uint32_t v = 0;
  for (char c : hex) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return std::nullopt;
    v = (v << 4) | static_cast<std::uint32_t>(d);
  }
  const std::uint32_t r = v >> 24, g = (v >> 16) & 0xff, b = (v >> 8) & 0xff, a = v & 0xff;
  return r | g << 8 | b << 16 | a << 24;
}

const std::optional<ChartNumberFormat>& chart_label_format(const ChartRecord& record, const model::ChartSeries& series) {
  const bool bar = record.type == "clusteredBar" || (record.type == "combo" && series.kind != ck::kLine);
  return bar && record.totals_format ? record.totals_format : record.data_label_format;
}

ChartNumberFormat chart_label_number_format(const ChartRecord& record, const model::ChartSeries& series) {
  return chart_label_format(record, series).value_or(chart_default_number_format());
}

std::optional<bool> chart_axis_holds_fractions(std::string_view type) {
  if (type == "stackedBar100" || type == "mekko") return true;
  if (type == "stackedArea100") return false;
  return std::nullopt;
}

ChartNumberFormat chart_axis_number_format(const ChartRecord& record, bool secondary) {
  const std::optional<ChartNumberFormat>& given = secondary ? record.secondary_axis_format : record.y_axis_format;
  if (!secondary) {
    if (auto fractions = chart_axis_holds_fractions(record.type)) return chart_share_format(given, *fractions);
  }
  return given.value_or(chart_default_number_format());
}

ModelChart chart_model_of(const Json& doc) { return chart_model_of(chart_record_of(doc)); }


ModelChart chart_model_of(const ChartRecord& doc) {
  ModelChart out;
  model::Chart& chart = out.chart;
  chart = model::chart_new_default();
  // A document without a type draws as clustered bars (the last branch below).
  const std::string& type = doc.type;
  const ChartTable& table = doc.table;
  if (doc.title.empty()) chart.title.reset(); else chart.title = doc.title;
  chart.categories = table.categories;
  std::vector<std::size_t> drawn = visible_series(doc);
  const bool horizontal = doc.horizontal;
  const ChartSetup& setup = doc.setup;

  if (type == "pie" || type == "donut") {
    chart.kind = type == "pie" ? ck::kPie : ck::kDoughnut;
    chart.vary_colors = true;
    if (auto hole = setup.pie_inner_radius_ratio.value_or(setup.pie_hole_size.value_or(0.5)); hole >= 0)
      chart.hole_size = base::clamp_f64(hole, 0.1, 0.9);
    if (drawn.size() > 1) {
      // A pie shows one series: say which are kept but not drawn.
      std::string names;
      for (std::size_t i = 1; i < drawn.size(); ++i)
        names += (i > 1 ? ", " : "") + ("\"" + table.series[drawn[i]].name + "\"");
      out.note = "a " + type + " chart draws one series (\"" + table.series[drawn[0]].name + "\"); " + names +
                 (drawn.size() > 2 ? " are" : " is") + " kept in the chart data but not drawn";
      drawn.resize(1);
    }
    add_value_series(table, drawn, chart);
    if (auto negative = pie_negative_note(type, table.categories, chart.series))
      out.note = out.note ? *out.note + "; " + *negative : *negative;
  } else if (type == "scatter" || type == "bubble") {
    // One point per category: series[0] on x, series[1] on y, series[2] the bubble sizes.
    chart.kind = type == "bubble" && table.series.size() >= 3 ? ck::kBubble : ck::kScatter;
    chart.legend_position.reset();
    if (table.series.size() >= 2) {
      model::ChartSeries s;
      s.name = table.series[1].name;
      s.x_values = table.series[0].values;
      s.values = table.series[1].values;
      if (chart.kind == ck::kBubble) s.bubble_sizes = table.series[2].values;
      s.marker_symbol = "circle";
      model::LineProps none;
      none.width = 0;
      s.line = none;
      chart.series.push_back(std::move(s));
    } else if (!table.series.empty()) {
      model::ChartSeries s;
      s.name = table.series[0].name;
      s.values = table.series[0].values;
      chart.series.push_back(std::move(s));
    }
    drawn = {table.series.size() >= 2 ? std::size_t{1} : std::size_t{0}};
  } else if (type == "line") {
    chart.kind = ck::kLine;
    add_value_series(table, drawn, chart);
  } else if (type == "stackedArea") {
    chart.kind = ck::kStackedArea;
    add_value_series(table, drawn, chart);
  } else if (type == "stackedArea100") {
    // Shares of each category's total in percent, stacked, on a 0..100 axis.
    chart.kind = ck::kStackedArea;
    add_value_series(table, drawn, chart);
    for (std::size_t c = 0; c < chart.categories.size(); ++c) {
      double total = 0;
      for (const auto& s : chart.series)
        if (c < s.values.size() && s.values[c]) total += std::abs(*s.values[c]);
      for (auto& s : chart.series)
        if (c < s.values.size() && s.values[c]) s.values[c] = total > 0 ? 100 * std::abs(*s.values[c]) / total : 0.0;
    }
  } else if (type == "waterfall") {
    chart.kind = ck::kWaterfall;
    add_value_series(table, drawn, chart);
    if (chart.series.size() > 1) {
      // The renderer's waterfall runs one series: several are drawn as one of their sums.
      for (std::size_t i = 1; i < chart.series.size(); ++i)
        for (std::size_t c = 0; c < chart.series[0].values.size(); ++c)
          if (chart.series[i].values[c])
            chart.series[0].values[c] = chart.series[0].values[c].value_or(0.0) + *chart.series[i].values[c];
      chart.series.resize(1);
      drawn.resize(1);
      out.note = "a waterfall of several series is drawn as one series of their sums";
    }
    // The renderer colours waterfall bars by their step (increase, decrease, total).
    bool coloured = doc.colors_given;
    for (const ChartSeriesStyle& st : doc.series_styles) coloured = coloured || st.color_given;
    if (coloured) {
      const std::string colours =
          "waterfall bars are coloured by their step (increase, decrease, total); the series "
          "and palette colours are kept but not drawn";
      out.note = out.note ? *out.note + "; " + colours : colours;
    }
    // A column's last mark holds: a later `isTotal: false` unmarks an earlier mark. The totals
    // are listed in the order of their last marks.
    std::set<std::uint64_t> seen;
    for (auto t = setup.waterfall_totals.rbegin(); t != setup.waterfall_totals.rend(); ++t) {
      if (!t->column_index || !(*t->column_index >= 0)) continue;
      const auto column = base::saturating_cast<std::uint64_t>(*t->column_index);
      if (seen.insert(column).second && t->is_total != false) chart.subtotal_points.push_back(column);
    }
    std::reverse(chart.subtotal_points.begin(), chart.subtotal_points.end());
    if (auto cells = running_totals(table, chart)) out.note = out.note ? *out.note + "; " + *cells : *cells;
  } else if (type == "combo") {
    chart.kind = ck::kCombo;
    const bool clustered = setup.combo_bar_layout == "clustered";
    add_value_series(table, drawn, chart);
    for (std::size_t i = 0; i < chart.series.size(); ++i) {
      // By default the last series is the line, the others bars.
      bool line = drawn.size() > 1 && i + 1 == drawn.size();
      for (const ChartSeriesType& t : setup.combo_series_types) {
        const bool named = t.name == table.series[drawn[i]].name;
        if (named || (t.index && static_cast<std::size_t>(*t.index) == drawn[i])) line = t.type == "line";
      }
      chart.series[i].kind = line ? ck::kLine : clustered ? ck::kClusteredColumn : ck::kStackedColumn;
      chart.series[i].secondary = listed(setup.combo_right_axis_series, table, drawn[i]);
    }
  } else {
    if (type == "barMekko") {
      // series[0] gives the bar widths; the other series stack to the bar heights.
      if (!table.series.empty()) {
        for (const auto& v : table.series[0].values) chart.category_widths.push_back(v.value_or(0.0));
      }
      if (!drawn.empty() && drawn.front() == 0) drawn.erase(drawn.begin());
    } else if (type == "mekko") {
      // Each column is as wide as its category's total.
      chart.category_widths.assign(table.categories.size(), 0.0);
      for (const auto& series : table.series)
        for (std::size_t c = 0; c < series.values.size() && c < chart.category_widths.size(); ++c)
          chart.category_widths[c] += std::abs(series.values[c].value_or(0.0));
    }
    chart.kind = bar_kind(type, horizontal);
    add_value_series(table, drawn, chart);
  }
  if (chart.kind == ck::kLine && horizontal) out.note = "line charts are drawn vertically";
  out.drawn = drawn;
  out.drawn.resize(std::min(drawn.size(), chart.series.size()));
  style_series(doc, drawn, chart);
  axes_settings(doc, chart);
  if (type == "stackedArea100") {
    chart.primary_axis.min = 0.0;
    chart.primary_axis.max = 100.0;
  }
  furniture_settings(doc, chart);
  label_content_settings(doc, out.drawn, chart);
  if (type == "stackedArea100") label_shares_with_values(doc, table, out.drawn, chart);
  out.label_note = label_parts_note(doc);
  if (auto kept = keep_values_on_scale(chart)) out.note = out.note ? *out.note + "; " + *kept : *kept;
  drop_too_dense_intervals(chart);
  if (type == "scatter" || type == "bubble") {
    if (doc.furniture.legend != true) chart.legend_position.reset();
    // Each point is labelled with its name (its category) unless data labels are turned off;
    // a point styled by its name takes its own colour.
    if (!chart.series.empty() && table.series.size() >= 2) {
      for (std::size_t c = 0; c < table.categories.size(); ++c) {
        const auto point = doc.point_colors.find(table.categories[c]);
        if (point == doc.point_colors.end()) continue;
        if (auto fill = color_fill(point->second)) chart.series[0].data_points.push_back({static_cast<std::uint32_t>(c), *fill});
      }
      for (const auto& name : table.categories) chart.series[0].label_texts.emplace_back(name);
      chart.data_labels = doc.furniture.data_labels != false;
    }
  }
  return out;
}

namespace {

struct DrawSize {
  std::uint32_t canvas_width = 0, canvas_height = 0;
  std::uint32_t width = 0, height = 0;  // device pixels
  double scale = 1;
};

// The canvas of the drawing, its size in device pixels (rounded, unbounded) and its scale.
DrawSize asked_size(std::uint32_t canvas_width, std::uint32_t canvas_height, const DrawRequest& request) {
  std::uint32_t cw = canvas_width, ch = canvas_height;
  if (request.width && *request.width >= 1) cw = std::min(*request.width, kMaxCanvasSide);
  if (request.height && *request.height >= 1) ch = std::min(*request.height, kMaxCanvasSide);
  const double scale = std::isfinite(request.scale) && request.scale > 0 ? request.scale : 1.0;
  const double dw = std::round(cw * scale), dh = std::round(ch * scale);
  const auto side = [](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 4e9)); };
  return DrawSize{cw, ch, side(dw), side(dh), scale};
}

base::Result<DrawSize> draw_size(const ChartRecord& document, const DrawRequest& request) {
  if (auto why = chart_draw_too_large(document.canvas_width, document.canvas_height, request)) return base::fail(*why);
  return asked_size(document.canvas_width, document.canvas_height, request);
}

}  // namespace

std::optional<std::string> chart_draw_too_large(std::uint32_t canvas_width, std::uint32_t canvas_height,
                                                const DrawRequest& request) {
  const DrawSize size = asked_size(canvas_width, canvas_height, request);
  const std::uint64_t pixels = std::uint64_t{size.width} * size.height;
  const std::string drawing =
      "the drawing of " + std::to_string(size.width) + " x " + std::to_string(size.height) + " pixels";
  if (size.width < 1 || size.height < 1) return drawing + " is too small to draw";
  if (size.width <= kMaxDrawingSide && size.height <= kMaxDrawingSide && pixels <= kMaxDrawingPixels) {
    return std::nullopt;
  }
  return drawing + " is past the largest the Hub draws (" + std::to_string(kMaxDrawingSide) + " pixels a side and " +
         std::to_string(kMaxDrawingPixels / 1'000'000) +
         " million in all); ask for a smaller scale_factor or smaller dimensions";
}

namespace {

// The smallest step of 1, 2 or 5 times a power of ten that is at least `least`.
double nice_step_at_least(double least) {
  const double power = std::pow(10.0, std::floor(std::log10(least)));
  for (const double m : {1.0, 2.0, 5.0, 10.0})
    if (m * power >= least * (1 - 1e-9)) return m * power;
  return 10 * power;
}

}  // namespace

bool ticks_can_widen(const model::Chart& chart, bool secondary, double step) {
  const model::ValueRange range = model::chart_value_range(chart, secondary);
  if (!range) return false;
  return std::max(std::fabs(range->first), std::fabs(range->second)) >= step / 4;
}

namespace {

// Decimals asked of an axis that cannot tell its automatic ticks apart ("0, 0, 1, 1" at no
// decimals from 0.3 to 0.65) widen its step to the next that reads apart, where the axis has
// no tick interval of its own and its values reach a quarter of that step (format_numbers says
// when it cannot). A small drawing says
// which step the renderer picks; it is made only when the densest step could read alike.
// An axis whose ticks reach the magnitudes its format groups groups every tick of a thousand or
// more, so that one axis never reads "8000" beside "10,000".
void group_ticks_alike(const ChartRecord& doc, model::Chart& chart) {
  if (chart.log_base) return;
  for (const bool secondary : {false, true}) {
    ChartNumberFormat f = chart_axis_number_format(doc, secondary);
    if (f.thousand_separator.empty() || !(f.group_from > 1000) || !f.exponent.empty()) continue;
    const auto scale = model::chart_value_axis_scale(chart, secondary, 12);
    if (!scale) continue;
    const double reach = std::max(std::fabs(scale->min), std::fabs(scale->max)) * std::fabs(f.factor);
    if (!(reach >= f.group_from)) continue;
    f.group_from = 1000;
    (secondary ? chart.secondary_number_writer : chart.primary_number_writer) = writer_of(f);
  }
}

void widen_alike_ticks(const ChartRecord& doc, model::Chart& chart, double width, double height) {
  struct Axis {
    bool secondary;
    double unit;
  };
  std::vector<Axis> axes;
  for (const bool secondary : {false, true}) {
    const auto& given = secondary ? doc.secondary_axis_format : doc.y_axis_format;
    if (!given || !given->decimals) continue;
    const ChartNumberFormat f = chart_axis_number_format(doc, secondary);
    const double unit = f.decimals && f.factor != 0 && f.exponent.empty() ? std::pow(10.0, -*f.decimals) / std::fabs(f.factor) : 0;
    const model::ValueAxisSettings& settings = secondary ? chart.secondary_axis : chart.primary_axis;
    if (!(unit > 0) || !std::isfinite(unit) || settings.major_unit || chart.log_base) continue;
    const auto densest = model::chart_value_axis_scale(chart, secondary, 12);
    if (!densest || densest->major_unit >= unit * (1 - 1e-9)) continue;
    axes.push_back({secondary, unit});
  }
  if (axes.empty()) return;
  // The step depends on the axes and the plot, not on the data labels, which are most of the
  // cost of a chart of many points: the small drawing goes without them. A plain line's range
  // is that of its lowest and highest values, so it keeps only those two points of each series.
  model::Chart unlabelled = chart;
  unlabelled.data_labels = false;
  for (model::ChartSeries& s : unlabelled.series) {
    s.show_labels = model::kShowLabelsHidden;
    s.point_labels.clear();
    if (unlabelled.kind != ck::kLine || !s.trendlines.empty() || s.error_bars) continue;
    std::optional<std::size_t> low, high;
    for (std::size_t i = 0; i < s.values.size(); ++i) {
      if (!s.values[i] || !std::isfinite(*s.values[i])) continue;
      if (!low || *s.values[i] < *s.values[*low]) low = i;
      if (!high || *s.values[i] > *s.values[*high]) high = i;
    }
    for (std::size_t i = 0; i < s.values.size(); ++i)
      if (i != low && i != high) s.values[i].reset();
  }
  constexpr double kScratch = 0.125;
  render::RenderCanvas scratch(static_cast<std::uint32_t>(std::max(1.0, std::ceil(width * kScratch))),
                               static_cast<std::uint32_t>(std::max(1.0, std::ceil(height * kScratch))));
  render::ChartLayout layout;
  render::render_chart_frame(scratch, default_colors(), unlabelled, render::Affine{kScratch, 0, 0, kScratch, 0, 0},
                             width, height, layout);
  for (const Axis& a : axes) {
    const auto* drawn = layout.value_axis(a.secondary ? render::ChartAxisId::secondary : render::ChartAxisId::value);
    if (!drawn || drawn->log || drawn->major_unit >= a.unit * (1 - 1e-9)) continue;
    const double step = nice_step_at_least(std::max(drawn->major_unit, a.unit));
    if (ticks_can_widen(chart, a.secondary, step)) (a.secondary ? chart.secondary_axis : chart.primary_axis).major_unit = step;
  }
}

// The background, the chart and the page's own texts and marks over it; everything drawn goes
// into the layout (device pixels): the renderer's boxes, and the page's title strip, footnote,
// annotations and text boxes, each measured from its text layout's lines.
void draw_into(render::RenderCanvas& canvas, const ChartRecord& document, const DrawRequest& request,
               const DrawSize& size, render::ChartLayout& layout) {
  model::Rgba background = model::kOpaqueWhite;
  if (request.background) {
    if (auto rgba = css_color_rgba(*request.background)) background = *rgba;
  }
  const ModelChart built = chart_model_of(document);
  const model::ColorContext colors = default_colors();
  const auto channel = [&](int shift) { return static_cast<float>((background >> shift) & 0xff) / 255.0f; };
  if ((background >> 24) != 0) {
    canvas.set_transform(render::Affine{});
    canvas.set_paint(render::PaintColor{channel(0), channel(8), channel(16), channel(24)});
    canvas.fill_rect(0, 0, size.width, size.height);
  }
  // What the page draws itself, reported beside the renderer's boxes.
  render::ChartLayout page;
  page.width = size.width;
  page.height = size.height;
  // A subtitle goes under the title: the page draws both in a strip along the top and the
  // renderer draws the rest of the chart below it.
  model::Chart chart = built.chart;
  const std::string subtitle = one_line(document.subtitle);
  const double s = render::chart_base_text_size(built.chart, size.canvas_width, size.canvas_height);
  const render::Affine canvas_transform{size.scale, 0, 0, size.scale, 0, 0};
  double header = 0;
  if (!subtitle.empty()) {
    render::ChartLayoutRecorder recorder(page);
    const double top = 0.04 * size.canvas_height;
    const double ts = built.chart.title_text_size.value_or(1.4 * s), ss = 0.95 * s;
    const model::Rgba ink = built.chart.text_color ? model::color_resolve(colors, *built.chart.text_color) : kTextColor;
    double y = top;
    const auto header_text = [&](render::ChartBoxKind kind, const std::string& text, double text_size) {
      const render::Box room{0, y, static_cast<double>(size.canvas_width), y + 1.3 * text_size};
      recorder.texts_as(kind);
      render::render_chart_text(canvas, colors, canvas_transform, text, room, text_size, render::ChartAlign::centre,
                                render::ChartAnchor::top, ink, false);
      y += 1.5 * text_size;
    };
    if (chart.title) {
      // Wrapped as the renderer wraps a title alone.
      recorder.texts_as(render::ChartBoxKind::title);
      y += 1.5 * ts + render::render_chart_title_lines(canvas, colors, canvas_transform, *chart.title, ts,
                                                       size.canvas_width, y, ink);
    }
    header_text(render::ChartBoxKind::subtitle, subtitle, ss);
    chart.title.reset();
    header = y - 0.02 * size.canvas_height;
  }
  const render::Affine transform{size.scale, 0, 0, size.scale, 0, header * size.scale};
  // A footnote takes a strip along the bottom; the chart is drawn above it.
  const double width = size.canvas_width, height = size.canvas_height - header;
  const std::string footnote = one_line(document.footnote);
  const double note_size = 0.8 * s;
  const double frame_height = footnote.empty() ? height : std::max(height / 2, height - 1.8 * note_size);
  widen_alike_ticks(document, chart, width, frame_height);
  group_ticks_alike(document, chart);
  render::render_chart_frame(canvas, colors, chart, transform, width, frame_height, layout);
  layout.height = size.height;
  draw_chart_marks(canvas, colors, document, built, layout, size.scale, page);
  if (!footnote.empty()) {
    render::ChartLayoutRecorder recorder(page);
    recorder.texts_as(render::ChartBoxKind::footnote);
    const double inset = std::min(12.0, width / 40);
    render::render_chart_text(canvas, colors, transform, footnote, {inset, frame_height, width - inset, height},
                              note_size, render::ChartAlign::left, render::ChartAnchor::middle, kFootnoteColor, false);
  }
  // The title strip first, then the chart, then what lies over it, in drawing order.
  std::vector<render::ChartLayoutBox> boxes = std::move(page.boxes);
  const auto header_end = std::stable_partition(boxes.begin(), boxes.end(), [](const render::ChartLayoutBox& b) {
    return b.kind == render::ChartBoxKind::title || b.kind == render::ChartBoxKind::subtitle;
  });
  layout.boxes.insert(layout.boxes.begin(), std::make_move_iterator(boxes.begin()),
                      std::make_move_iterator(header_end));
  layout.boxes.insert(layout.boxes.end(), std::make_move_iterator(header_end), std::make_move_iterator(boxes.end()));
}

render::ChartRect scaled(const render::ChartRect& r, double f) { return {r.x0 * f, r.y0 * f, r.x1 * f, r.y1 * f}; }

// The layout from device pixels to canvas pixels.
void to_canvas_pixels(render::ChartLayout& layout, double scale) {
  if (scale == 1) return;
  const double f = 1 / scale;
  layout.width *= f;
  layout.height *= f;
  for (auto& b : layout.boxes) {
    b.box = scaled(b.box, f);
    b.room = scaled(b.room, f);
    if (b.level) *b.level *= f;
  }
  for (auto& a : layout.value_axes) {
    a.pixel_at_minimum *= f, a.pixel_at_maximum *= f;
    a.across_start *= f, a.across_end *= f;
  }
  if (layout.category_axis) {
    layout.category_axis->across_start *= f, layout.category_axis->across_end *= f;
    for (auto& band : layout.category_axis->bands) band.start *= f, band.end *= f;
  }
}

}  // namespace

base::Result<Drawing> chart_draw(const Json& document, const DrawRequest& request) {
  return chart_draw(chart_record_of(document), request);
}

base::Result<Drawing> chart_draw(const ChartRecord& document, const DrawRequest& request) {
  const DrawSize size = BASE_TRY(draw_size(document, request));
  Drawing drawing;
  drawing.width = size.width;
  drawing.height = size.height;
  drawing.canvas_width = size.canvas_width;
  drawing.canvas_height = size.canvas_height;
  try {
    render::RenderCanvas canvas(drawing.width, drawing.height);
    draw_into(canvas, document, request, size, drawing.layout);
    render::CanvasPixels pixels = canvas.finish();
    drawing.rgba = std::move(pixels.rgba);
  } catch (const std::exception& e) {
    return base::fail(std::string("the chart renderer failed: ") + e.what());
  }
  to_canvas_pixels(drawing.layout, size.scale);
  return drawing;
}

base::Result<std::string> chart_draw_svg(const Json& json, const DrawRequest& request) {
  const ChartRecord document = chart_record_of(json);
  const DrawSize size = BASE_TRY(draw_size(document, request));
  try {
    render::RenderCanvas canvas(render::SvgDocument{}, size.width, size.height);
    render::ChartLayout layout;
    draw_into(canvas, document, request, size, layout);
    return canvas.finish_svg();
  } catch (const std::exception& e) { return base::fail(std::string("the chart renderer failed: ") + e.what()); }
}

std::vector<std::string> chart_axes_shown(const Json& document) {
  // Where things lie does not depend on the device scale: a small drawing is laid out as the
  // picture is, at a fraction of the pixels.
  const auto drawn = chart_draw(document, DrawRequest{.scale = 0.125});
  if (!drawn) return {};
  const auto& boxes = drawn->layout.boxes;
  const auto plot = std::find_if(boxes.begin(), boxes.end(), [](const render::ChartLayoutBox& b) {
    return b.kind == render::ChartBoxKind::plot_area;
  });
  if (plot == boxes.end()) return {};
  const render::ChartRect& p = plot->box;
  bool left = false, bottom = false, right = false, top = false;
  constexpr double kSlack = 0.5;  // canvas pixels
  for (const render::ChartLayoutBox& b : boxes) {
    if (b.kind != render::ChartBoxKind::axis) continue;
    const render::ChartRect& r = b.box;
    if (r.x1 <= p.x0 + kSlack) left = true;
    else if (r.x0 >= p.x1 - kSlack) right = true;
    else if (r.y0 >= p.y1 - kSlack) bottom = true;
    else if (r.y1 <= p.y0 + kSlack) top = true;
  }
  std::vector<std::string> sides;
  if (left) sides.emplace_back("left");
  if (bottom) sides.emplace_back("bottom");
  if (right) sides.emplace_back("right");
  if (top) sides.emplace_back("top");
  return sides;
}

base::Result<std::string> chart_picture_png(const Drawing& drawing, const Json& document) {
  auto png = documents::chart_png_write(drawing.width, drawing.height, drawing.rgba,
                                        documents::PixelAlpha::premultiplied, document);
  if (!png) return base::fail("could not encode the picture: " + png.error());
  return std::move(*png);
}

}  // namespace pelnor::pages
