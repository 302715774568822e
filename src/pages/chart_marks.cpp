#include "pages/chart_marks.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/num.h"
#include "base/text.h"
#include "pages/chart_document.h"
#include "pages/chart_drawing.h"
#include "pages/json_fields.h"
#include "slide-editor/render/chart/chart.h"
#include "slide-editor/render/chart/chart_paint.h"

namespace pelnor::pages {

namespace {

namespace model = quarvelin::model;
namespace render = quarvelin::render;
using render::ChartAxisId;
using render::ChartLayout;

constexpr std::string_view kBarBrackets[] = {"clusteredBar", "stackedBar", "stackedBar100",
                                             "waterfall",    "combo",      "barMekko"};
constexpr std::string_view kLevelTypes[] = {"line",         "stackedArea", "stackedArea100", "combo",
                                            "clusteredBar", "stackedBar",  "stackedBar100"};

bool one_of(std::string_view type, std::span<const std::string_view> list) {
  return std::find(list.begin(), list.end(), type) != list.end();
}

std::string type_of(const Json& document) { return base::json::string_member(document, "chartType").value_or(""); }

// A category by name or 0-based index.
std::optional<std::size_t> category_of(const ChartTable& table, const Json* value) {
  if (!value) return std::nullopt;
  if (value->is_number_integer()) {
    const auto i = value->get<std::int64_t>();
    if (i >= 0 && static_cast<std::size_t>(i) < table.categories.size()) return static_cast<std::size_t>(i);
    return std::nullopt;
  }
  if (value->is_string()) {
    for (std::size_t i = 0; i < table.categories.size(); ++i)
      if (table.categories[i] == value->get<std::string>()) return i;
  }
  return std::nullopt;
}

// A series by `<prefix>Name` or `<prefix>Index`; `fallback` when neither is given; an error text
// when one is given and names no series.
base::Result<std::size_t> series_of(const ChartTable& table, const Json& a, std::string_view prefix,
                                    std::size_t fallback) {
  const std::string name_key = prefix.empty() ? "seriesName" : std::string(prefix) + "SeriesName";
  const std::string index_key = prefix.empty() ? "seriesIndex" : std::string(prefix) + "SeriesIndex";
  if (auto name = base::json::string_member(a, name_key)) {
    for (std::size_t i = 0; i < table.series.size(); ++i)
      if (table.series[i].name == *name) return i;
    return base::fail("no series named \"" + *name + "\"");
  }
  if (const Json* index = base::json::member(a, index_key); index && !index->is_null()) {
    if (index->is_number_integer() && index->get<std::int64_t>() >= 0 &&
        static_cast<std::size_t>(index->get<std::int64_t>()) < table.series.size()) {
      return static_cast<std::size_t>(index->get<std::int64_t>());
    }
    return base::fail(index_key + " " + base::json::write(*index) + " is out of range (the chart has " +
                      std::to_string(table.series.size()) + " series)");
  }
  return fallback;
}

struct Endpoints {
  std::size_t c1 = 0, c2 = 0, s1 = 0, s2 = 0;
};

base::Result<Endpoints> endpoints_of(const Json& document, const Json& a) {
  const ChartTable table = chart_table_of(document);
  Endpoints e;
  const auto c1 = category_of(table, base::json::member(a, "startCategory"));
  const auto c2 = category_of(table, base::json::member(a, "endCategory"));
  if (!base::json::member(a, "startCategory") || !base::json::member(a, "endCategory")) {
    return base::fail("needs startCategory and endCategory (a category name or its 0-based index)");
  }
  if (!c1)
    return base::fail("startCategory " + base::json::write(*base::json::member(a, "startCategory")) +
                      " names no category");
  if (!c2)
    return base::fail("endCategory " + base::json::write(*base::json::member(a, "endCategory")) + " names no category");
  const std::size_t first = type_of(document) == "barMekko" && table.series.size() > 1 ? 1 : 0;
  const std::size_t series = BASE_TRY(series_of(table, a, "", first));
  e.c1 = *c1, e.c2 = *c2;
  e.s1 = BASE_TRY(series_of(table, a, "start", series));
  e.s2 = BASE_TRY(series_of(table, a, "end", series));
  if (e.c1 == e.c2 && e.s1 == e.s2) {
    return base::fail(
        "startCategory and endCategory are the same point; a bracket needs two bars (or, on a combo, two series)");
  }
  return e;
}

// The value a series stands at in a category as the chart draws it, in the axis's units
// (`percent_scale` is what a whole stack spans: 1 or 100).
std::optional<double> drawn_value(const Json& document, std::size_t s, std::size_t c, double percent_scale) {
  const ChartTable table = chart_table_of(document);
  if (s >= table.series.size() || c >= table.categories.size()) return std::nullopt;
  const std::string type = type_of(document);
  const auto v = [&](std::size_t i) { return table.series[i].values[c].value_or(0.0); };
  if (!table.series[s].values[c]) return std::nullopt;
  const std::size_t first = type == "barMekko" ? 1 : 0;
  if (type == "stackedBar" || type == "stackedArea" || type == "barMekko") {
    double sum = 0;
    for (std::size_t i = first; i <= s; ++i) sum += v(i);
    return sum;
  }
  if (type == "stackedBar100" || type == "stackedArea100" || type == "mekko") {
    double sum = 0, total = 0;
    for (std::size_t i = 0; i < table.series.size(); ++i) total += std::abs(v(i));
    for (std::size_t i = 0; i <= s; ++i) sum += std::abs(v(i));
    return total > 0 ? percent_scale * sum / total : 0.0;
  }
  if (type == "waterfall") {
    // The running total after the column; a total column stands at its own value.
    const Json* setup = base::json::member(document, "setup");
    const Json* waterfall = setup ? base::json::member(*setup, "waterfall") : nullptr;
    const Json* totals = waterfall ? base::json::member(*waterfall, "totals") : nullptr;
    const auto is_total = [&](std::size_t col) {
      if (!totals || !totals->is_array()) return false;
      for (const Json& t : *totals)
        if (json_field_number(t, "columnIndex") == static_cast<double>(col) && json_field_flag(t, "isTotal") != false)
          return true;
      return false;
    };
    double running = 0;
    for (std::size_t col = 0; col <= c; ++col) {
      double here = 0;
      for (std::size_t i = 0; i < table.series.size(); ++i) here += table.series[i].values[col].value_or(0.0);
      running = is_total(col) ? here : running + here;
    }
    return running;
  }
  return v(s);
}

std::string number_text(double v) {
  const double r = std::round(v * 10) / 10;
  std::string t = base::format_f64_shortest_fixed(std::abs(r) < 1e-12 ? 0.0 : r);
  return t;
}

std::string signed_text(double v) { return (v > 0 ? "+" : v < 0 ? "\u2212" : "") + number_text(std::abs(v)); }

std::optional<model::Rgba> color_of(const Json& a, model::Rgba fallback) {
  if (auto text = base::json::string_member(a, "color")) {
    if (auto rgba = css_color_rgba(*text)) return *rgba;
  }
  return fallback;
}

render::StrokeSettings stroke_of(const Json& a, double scale, double default_width) {
  const double w = base::clamp_f64(json_field_number(a, "width").value_or(default_width), 0.25, 12) * scale;
  const std::string dash = base::json::string_member(a, "dashStyle").value_or("solid");
  std::vector<double> dashes;
  if (dash == "dashed") dashes = {4 * w, 3 * w};
  if (dash == "dotted") dashes = {0.01, 2 * w};
  return render::chart_stroke(w, std::move(dashes));
}

render::Path polyline(std::initializer_list<render::Point> points) {
  render::Path path;
  bool first = true;
  for (const auto& p : points) {
    path.push_back(first ? quarvelin::geom::PathSegment::move_to(p) : quarvelin::geom::PathSegment::line_to(p));
    first = false;
  }
  return path;
}

// Where a category's bar of one series stands along the category axis (its sub-band centre in
// a clustered chart, the band centre otherwise).
double along_of(const render::ChartCategoryBand& band, const std::string& type, std::size_t series, std::size_t count) {
  if ((type == "clusteredBar" || type == "combo") && count > 1) {
    // Bars fill the band but for a gap of 150 % of one bar's width.
    const double slot = (band.end - band.start) / (static_cast<double>(count) + 1.5);
    return band.start + 0.75 * slot + (static_cast<double>(series) + 0.5) * slot;
  }
  return band.centre();
}

struct Axes {
  const render::ChartValueAxis* value = nullptr;
  const render::ChartCategoryAxis* categories = nullptr;
};

// A point from its position along the category axis and across it (the value axis).
render::Point point_at(const Axes& axes, double along, double value_px) {
  return axes.categories->horizontal ? render::Point{along, value_px} : render::Point{value_px, along};
}

void draw_label(render::RenderCanvas& canvas, const model::ColorContext& colors, std::string_view text,
                render::Point anchor, double size, model::Rgba color, render::ChartAlign align, bool above) {
  const double half = std::max<double>(60 * size / 10, static_cast<double>(text.size()) * size * 0.35 + size);
  render::Box box{anchor.x - half, anchor.y - 1.4 * size, anchor.x + half, anchor.y};
  if (align == render::ChartAlign::right) box = {anchor.x - 2 * half, anchor.y - 1.4 * size, anchor.x, anchor.y};
  if (align == render::ChartAlign::left) box = {anchor.x, anchor.y - 1.4 * size, anchor.x + 2 * half, anchor.y};
  if (!above) box = {box.x0, anchor.y, box.x1, anchor.y + 1.4 * size};
  render::render_chart_text(canvas, colors, render::Affine{}, text, box, size, align,
                            above ? render::ChartAnchor::bottom : render::ChartAnchor::top, color, false);
}

void draw_annotation(render::RenderCanvas& canvas, const model::ColorContext& colors, const Json& document,
                     const Json& a, const ChartLayout& layout, double scale, double text_size) {
  const std::string kind = base::json::string_member(a, "kind").value_or("");
  const std::string type = type_of(document);
  const model::Rgba ink = *color_of(a, render::kChartDarkGrey);
  const std::string label = annotation_label(document, a);
  if (kind == "horizontalLine") {
    const bool secondary = base::json::string_member(a, "rangeAxis") == "secondaryRange";
    const render::ChartValueAxis* axis = layout.value_axis(secondary ? ChartAxisId::secondary : ChartAxisId::value);
    const auto value = json_field_number(a, "value");
    if (!axis || !value) return;
    const auto px = axis->pixel(*value);
    if (!px) return;
    const render::StrokeSettings stroke = stroke_of(a, scale, 1.5);
    if (axis->horizontal) {
      canvas.set_transform(render::Affine{});
      render::chart_stroke_path(canvas, render::Affine{},
                                polyline({{*px, axis->across_start}, {*px, axis->across_end}}), ink, stroke);
      draw_label(canvas, colors, label, {*px + 3 * scale, axis->across_start + 1.4 * text_size}, text_size, ink,
                 render::ChartAlign::left, true);
    } else {
      render::chart_stroke_path(canvas, render::Affine{},
                                polyline({{axis->across_start, *px}, {axis->across_end, *px}}), ink, stroke);
      draw_label(canvas, colors, label, {axis->across_end - 3 * scale, *px - 2 * scale}, text_size, ink,
                 render::ChartAlign::right, true);
    }
    return;
  }
  Axes axes{layout.value_axis(ChartAxisId::value), layout.category_axis ? &*layout.category_axis : nullptr};
  if (!axes.value || !axes.categories) return;
  auto ends = endpoints_of(document, a);
  if (!ends) return;
  const double percent_scale = axes.value->maximum <= 1.0 + 1e-9 ? 1.0 : 100.0;
  const auto v1 = drawn_value(document, ends->s1, ends->c1, percent_scale);
  const auto v2 = drawn_value(document, ends->s2, ends->c2, percent_scale);
  if (!v1 || !v2 || ends->c1 >= axes.categories->bands.size() || ends->c2 >= axes.categories->bands.size()) return;
  const auto p1 = axes.value->pixel(*v1);
  const auto p2 = axes.value->pixel(*v2);
  if (!p1 || !p2) return;
  const std::size_t count = chart_table_of(document).series.size();
  const auto& b1 = axes.categories->bands[ends->c1];
  const auto& b2 = axes.categories->bands[ends->c2];
  // Pixels grow towards larger values in this direction across the category axis.
  const double dir = axes.value->pixel_at_maximum > axes.value->pixel_at_minimum ? 1.0 : -1.0;
  const render::StrokeSettings stroke = stroke_of(a, scale, 1.25);
  const double gap = 4 * scale, rise = 16 * scale, head = 4 * scale;
  if (kind == "levelArrow") {
    const double along = std::max(b1.end, b2.end) - 0.15 * (b2.end - b2.start);
    const render::Point from = point_at(axes, along, *p1), to = point_at(axes, along, *p2);
    render::chart_stroke_path(canvas, render::Affine{}, polyline({from, to}), ink, stroke);
    const double tick = 5 * scale;
    render::chart_stroke_path(canvas, render::Affine{},
                              polyline({point_at(axes, along - tick, *p1), point_at(axes, along + tick, *p1)}), ink,
                              stroke);
    const double back = *p2 > *p1 ? -head : head;
    render::chart_fill_path(
        canvas, render::Affine{},
        polyline({to, point_at(axes, along - head, *p2 + back), point_at(axes, along + head, *p2 + back)}), ink);
    const render::Point mid = point_at(axes, along + 6 * scale, (*p1 + *p2) / 2);
    draw_label(canvas, colors, label, {mid.x, mid.y + 0.7 * text_size}, text_size, ink, render::ChartAlign::left, true);
    return;
  }
  // A bracket from one bar top to the other, above the taller of the two.
  const double a1 = along_of(b1, type, ends->s1, type == "clusteredBar" || type == "combo" ? count : 1);
  const double a2 = along_of(b2, type, ends->s2, type == "clusteredBar" || type == "combo" ? count : 1);
  const double outer = (dir > 0 ? std::max(*p1, *p2) : std::min(*p1, *p2)) + dir * rise;
  const double s1 = *p1 + dir * gap, s2 = *p2 + dir * gap;
  render::chart_stroke_path(canvas, render::Affine{},
                            polyline({point_at(axes, a1, s1), point_at(axes, a1, outer), point_at(axes, a2, outer),
                                      point_at(axes, a2, s2 + dir * head)}),
                            ink, stroke);
  render::chart_fill_path(canvas, render::Affine{},
                          polyline({point_at(axes, a2, s2), point_at(axes, a2 - head, s2 + 2 * dir * head),
                                    point_at(axes, a2 + head, s2 + 2 * dir * head)}),
                          ink);
  const render::Point top = point_at(axes, (a1 + a2) / 2, outer);
  if (axes.categories->horizontal) {
    draw_label(canvas, colors, label, {top.x, top.y - 2 * scale}, text_size, ink, render::ChartAlign::centre, dir < 0);
  } else {
    draw_label(canvas, colors, label, {top.x + 3 * scale, top.y + 0.7 * text_size}, text_size, ink,
               render::ChartAlign::left, true);
  }
}

std::vector<std::string> split_at(const std::string& text, char sep) {
  std::vector<std::string> out(1);
  for (char c : text) {
    if (c == sep)
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

// Greedy word wrap by an estimate of glyph widths.
std::vector<std::string> wrap_lines(const std::string& text, double width, double size) {
  const std::size_t per_line = std::max<std::size_t>(1, static_cast<std::size_t>(width / (0.52 * size)));
  std::vector<std::string> out;
  for (const std::string& paragraph : split_at(text, '\n')) {
    std::string line;
    for (const std::string& word : split_at(paragraph, ' ')) {
      if (word.empty()) continue;
      if (!line.empty() && line.size() + 1 + word.size() > per_line) {
        out.push_back(std::move(line));
        line.clear();
      }
      line += (line.empty() ? "" : " ") + word;
    }
    out.push_back(std::move(line));
  }
  return out;
}

void draw_text_box(render::RenderCanvas& canvas, const model::ColorContext& colors, const Json& box,
                   const ChartLayout& layout, double scale, double text_size) {
  if (json_field_flag(box, "visible") == false) return;
  const std::string text = text_box_plain_text(base::json::string_member(box, "text").value_or(""));
  if (text.empty()) return;
  render::ChartRect area{0, 0, layout.width, layout.height};
  if (base::json::string_member(box, "positionRelativeTo").value_or("drawableChartArea") != "fullChart") {
    if (const auto* plot = layout.find(render::ChartBoxKind::plot_area)) area = plot->box;
  }
  const double left =
      area.x0 + base::clamp_f64(json_field_number(box, "leftXPercentage").value_or(0.62), 0, 1) * area.width();
  const double top =
      area.y0 + base::clamp_f64(json_field_number(box, "topYPercentage").value_or(0.12), 0, 1) * area.height();
  const double width = base::clamp_f64(json_field_number(box, "width").value_or(160), 8, 4000) * scale;
  const double size = json_field_number(box, "fontSize").value_or(0) > 0
                          ? base::clamp_f64(*json_field_number(box, "fontSize"), 4, 200) * scale
                          : text_size;
  const double pad = 6 * scale;
  const std::vector<std::string> lines = wrap_lines(text, width - 2 * pad, size);
  const double line_height = 1.25 * size;
  const double height = static_cast<double>(lines.size()) * line_height + 2 * pad;
  const std::string background = base::json::string_member(box, "backgroundColor").value_or("#E8E8E8");
  if (auto fill = css_color_rgba(background); fill && (*fill >> 24) != 0) {
    render::chart_fill_rect(canvas, render::Affine{}, left, top, left + width, top + height, *fill);
  }
  const model::Rgba ink =
      css_color_rgba(base::json::string_member(box, "fontColor").value_or("#262626")).value_or(render::kChartDarkGrey);
  const std::string align_text = base::json::string_member(box, "textAlign").value_or("left");
  const render::ChartAlign align = align_text == "center"  ? render::ChartAlign::centre
                                   : align_text == "right" ? render::ChartAlign::right
                                                           : render::ChartAlign::left;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const double y = top + pad + static_cast<double>(i) * line_height;
    render::render_chart_text(canvas, colors, render::Affine{}, lines[i],
                              {left + pad, y, left + width - pad, y + line_height}, size, align,
                              render::ChartAnchor::middle, ink, false);
  }
}

}  // namespace

std::optional<std::string> annotation_refusal(const Json& document, const Json& a) {
  const std::string kind = base::json::string_member(a, "kind").value_or("");
  const std::string type = type_of(document);
  if (kind == "horizontalLine") {
    if (chart_type_is_pie(type)) return "a " + type + " chart has no value axis for a horizontalLine";
    if (!json_field_number(a, "value")) return "a horizontalLine needs value (the level on the value axis)";
    if (base::json::string_member(a, "rangeAxis") == "secondaryRange" && type != "combo") {
      return "only a combo chart has a secondaryRange axis";
    }
    return std::nullopt;
  }
  if (kind == "cagr" || kind == "differenceArrow") {
    if (!one_of(type, kBarBrackets)) {
      return kind +
             " brackets stand on bar charts (clusteredBar, stackedBar, stackedBar100, waterfall, combo, "
             "barMekko), not on " +
             type + "; use levelArrow or horizontalLine instead";
    }
  } else if (kind == "levelArrow") {
    if (!one_of(type, kLevelTypes)) return "levelArrow stands on line, area, combo and bar charts, not on " + type;
  } else {
    return "unknown kind \"" + kind + "\" (cagr, levelArrow, differenceArrow or horizontalLine)";
  }
  auto ends = endpoints_of(document, a);
  if (!ends) return ends.error();
  if (kind == "cagr") {
    const auto v1 = drawn_value(document, ends->s1, ends->c1, 100);
    const auto v2 = drawn_value(document, ends->s2, ends->c2, 100);
    if (!v1 || !v2) return "cagr needs values at both ends";
    if (ends->c1 == ends->c2) return "cagr needs two different categories (the periods of the growth)";
  }
  return std::nullopt;
}

std::string annotation_label(const Json& document, const Json& a) {
  if (auto label = base::json::string_member(a, "label"); label && !base::trim(*label).empty()) return *label;
  const std::string kind = base::json::string_member(a, "kind").value_or("");
  if (kind == "horizontalLine") return number_text(json_field_number(a, "value").value_or(0));
  auto ends = endpoints_of(document, a);
  if (!ends) return {};
  const auto v1 = drawn_value(document, ends->s1, ends->c1, 100);
  const auto v2 = drawn_value(document, ends->s2, ends->c2, 100);
  if (!v1 || !v2) return {};
  if (kind == "cagr") {
    const double periods = std::abs(static_cast<double>(ends->c2) - static_cast<double>(ends->c1));
    if (periods == 0 || *v1 <= 0 || *v2 <= 0) return "CAGR n/a";
    return "CAGR " + signed_text(100 * (std::pow(*v2 / *v1, 1 / periods) - 1)) + "%";
  }
  std::string text = signed_text(*v2 - *v1);
  if (*v1 != 0) text += " (" + signed_text(100 * (*v2 - *v1) / std::abs(*v1)) + "%)";
  return text;
}

std::string text_box_plain_text(std::string_view html) {
  std::string out;
  for (std::size_t i = 0; i < html.size();) {
    if (html[i] == '<') {
      const auto end = html.find('>', i);
      if (end == std::string_view::npos) break;
      const std::string tag = base::ascii_lower(html.substr(i + 1, end - i - 1));
      if (tag.starts_with("br") || tag == "/p" || tag == "/div") out += '\n';
      i = end + 1;
      continue;
    }
    if (html[i] == '&') {
      static constexpr std::pair<std::string_view, char> kEntities[] = {
          {"&amp;", '&'},  {"&lt;", '<'},    {"&gt;", '>'},  {"&quot;", '"'},
          {"&#39;", '\''}, {"&apos;", '\''}, {"&nbsp;", ' '}};
      bool matched = false;
      for (const auto& [name, c] : kEntities) {
        if (html.substr(i).starts_with(name)) {
          out += c;
          i += name.size();
          matched = true;
          break;
        }
      }
      if (matched) continue;
    }
    out += html[i++];
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

void draw_chart_marks(render::RenderCanvas& canvas, const model::ColorContext& colors, const Json& document,
                      const model::Chart& chart, const ChartLayout& layout, double scale) {
  const double text_size = render::chart_base_text_size(chart, layout.width / scale, layout.height / scale) * scale;
  if (const Json* list = base::json::member(document, "annotations"); list && list->is_array()) {
    for (const Json& a : *list)
      if (!annotation_refusal(document, a)) draw_annotation(canvas, colors, document, a, layout, scale, text_size);
  }
  if (const Json* boxes = base::json::member(document, "textBoxes"); boxes && boxes->is_array()) {
    for (const Json& box : *boxes) draw_text_box(canvas, colors, box, layout, scale, text_size);
  }
}

}  // namespace pelnor::pages
