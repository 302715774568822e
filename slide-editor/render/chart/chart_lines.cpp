// Line and scatter series, and the pass over every series not drawn as bars: where each
// series' points land (stacked, on the x scale, on the secondary axis), its line, markers and
// bubbles, its error bars for the trendline pass and its data labels; areas are handed to the
// area pass.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <variant>

#include "base/num.h"
#include "slide-editor/model/chart_axis.h"
#include "slide-editor/render/chart/chart_point_labels.h"
#include "slide-editor/render/chart/chart_scene.h"
#include "slide-editor/render/chart/chart_text.h"

namespace quarvelin::render::chart_draw {

namespace {

// Where a series' values land: stacked kinds add to `sums`, scatter series stand at their x
// values (or their order) on the x scale; each point's error bar goes to `marks`. An area grows
// from where the category axis crosses its value axis, a stacked area's lowest layer at each
// point too (`layered` says where a stacked area already lies), the layers above it from the
// layer below.
SeriesPoints series_points(const ChartScene& sc, const AxisFrame& f, const model::ChartSeries& ser, model::ChartKind k,
                           bool on_secondary, bool has_x, std::vector<double>& sums, std::vector<bool>& layered,
                           std::vector<ErrorBarMark>& marks) {
  const bool scatter = model::chart_kind_is_scatter_like(k);
  SeriesPoints out;
  const double origin = on_secondary ? f.map(0, true) : f.axis_position;
  out.base = on_secondary ? f.base_position : origin;
  for (std::size_t i = 0; i < f.n; ++i) {
    const auto value = chart_render_value_at(ser, i);
    if (!value) continue;
    double v = *value;
    const double below = sums[i];
    if (model::chart_kind_stands_as_shares(sc.chart, k)) {
      // A 100 % stack: the value's share of its category's total over the series stacked with it.
      double total = 0;
      for (const auto& other : sc.chart.series) {
        const bool with = sc.chart.kind != ck::kCombo || other.kind == k;
        if (with) total += std::abs(chart_render_value_at(other, i).value_or(0));
      }
      v /= std::max(total, 1e-9);
    }
    if (k == ck::kStackedLine || k == ck::kStackedArea) {
      v += sums[i];
      sums[i] = v;
    }
    double x = 0;
    if (scatter && f.xscale) {
      if (has_x) {
        const auto xv = i < ser.x_values.size() ? ser.x_values[i] : std::nullopt;
        if (!xv) continue;
        x = f.x_position(*xv);
      } else {
        x = f.x_position(static_cast<double>(i + 1));
      }
    } else {
      x = f.category_centre(i);
    }
    const double y = f.map(v, on_secondary);
    if (ser.error_bars) {
      if (const auto e = model::error_bars_for_series(*ser.error_bars, ser.values, i, v)) {
        marks.push_back({x, f.map(e->first, on_secondary), f.map(e->second, on_secondary), 0.4 * sc.s,
                         ser.error_bars->end_cap});
      }
    }
    out.pts.push_back({x, y});
    out.at.push_back(i);
    out.levels.push_back(v);
    if (k == ck::kStackedArea) {
      out.floor.push_back({x, layered[i] ? f.map(below, on_secondary) : origin});
      layered[i] = true;
    }
  }
  return out;
}

// The line through the points: straight segments, or curves through each when smoothed (and
// there are more than two).
Path series_path(const std::vector<Point>& pts, bool smooth) {
  Path path{geom::PathSegment::move_to(pts[0])};
  const std::size_t m = pts.size();
  if (smooth && m > 2) {
    for (std::size_t i = 0; i + 1 < m; ++i) {
      const Point prev = pts[i == 0 ? 0 : i - 1], a = pts[i], b = pts[i + 1], next = pts[std::min(i + 2, m - 1)];
      const Point c1{a.x + (b.x - prev.x) / 6, a.y + (b.y - prev.y) / 6};
      const Point c2{b.x - (next.x - a.x) / 6, b.y - (next.y - a.y) / 6};
      path.push_back(geom::PathSegment::cubic_to(c1, c2, b));
    }
  } else {
    for (std::size_t i = 1; i < m; ++i) path.push_back(geom::PathSegment::line_to(pts[i]));
  }
  return path;
}

// The series' line, unless its outline has no fill (a line series of markers only); whether it was drawn.
bool stroke_series_line(const ChartScene& sc, const model::ChartSeries& ser, const Path& path, Rgba color) {
  const bool no_line = ser.line && ser.line->fill && std::holds_alternative<model::NoFill>(*ser.line->fill);
  if (no_line) return false;
  double width = 2.25;
  if (ser.line && ser.line->width && std::isfinite(*ser.line->width) && *ser.line->width > 0) width = *ser.line->width;
  chart_stroke_path(sc.canvas, sc.T, path, color, chart_stroke(base::clamp_f64(width, 0.25, 20)));
  return true;
}

// A deck's line, for the labels that lie on it (the points of a smoothed line stand for its curve).
void cover_series_line(const ChartScene& sc, const model::ChartSeries& ser, const std::vector<Point>& pts, Rgba color) {
  if (!sc.chart.from_deck) return;
  double width = 2.25;
  if (ser.line && ser.line->width && std::isfinite(*ser.line->width) && *ser.line->width > 0) width = *ser.line->width;
  sc.cover->add_stroke(pts, base::clamp_f64(width, 0.25, 20), color);
}

// The series' data labels where their chart part places them (above, below, left or right of
// the point, or on it); unsaid, above each point of a line and beside each marker or bubble of
// a scatter series (to its right, or to its left where the right runs past the plot). Each in
// the colour its deck states, else on a deck's chart one that reads over all it covers (its
// marker or bubble, a combo's bars), else the chart's text colour.
void render_series_point_labels(const ChartScene& sc, const AxisFrame& f, const model::ChartSeries& ser,
                                std::size_t index, model::ChartKind k, const SeriesPoints& p,
                                const std::vector<double>& radii) {
  using P = model::DataLabelPosition;
  const auto& chart = sc.chart;
  const bool scatter = model::chart_kind_is_scatter_like(k);
  for (std::size_t n = 0; n < p.pts.size(); ++n) {
    const std::size_t i = p.at[n];
    const Point& pt = p.pts[n];
    const ChartTextRoleScope role(ChartBoxKind::data_label, ChartAxisId::none, index, i);
    const std::string label = chart_point_label(chart, ser, i, chart_render_value_at(ser, i).value_or(0), std::nullopt);
    if (label.empty()) continue;
    const double unit = chart_data_label_unit(chart, sc.s);
    const double size = chart_point_label_size(ser, i, 0.9 * unit);
    // The colour the deck states, else on a deck's chart one that reads over all the label covers.
    const std::optional<Rgba> stated = chart.from_deck ? chart_label_stated_color(sc.colors, chart, ser, i)
                                                       : chart_point_label_color(sc.colors, chart, ser, i);
    const ChartLabelInk color{stated.value_or(sc.text), !stated && chart.from_deck ? sc.cover : nullptr};
    const bool bold = chart_point_label_bold(chart, ser, i);
    // Where the label's own layout moves it from its place.
    const auto at = [&](Box room) { return chart_point_label_moved(ser, i, room, sc.w, sc.h); };
    const auto put = [&](Box room, ChartAlign align, ChartAnchor anchor) {
      chart_draw_data_label(sc.canvas, sc.colors, sc.T, label, room, size, bold, align, anchor, color, sc.w, sc.h,
                            chart_point_label_angle(chart, ser, i));
    };
    if (k == ck::kBubble && !(radii[n] > 0)) continue;
    const double gap = (scatter ? radii[n] : 3.5) + 0.3 * unit;
    const double width = 0.62 * size * static_cast<double>(text_longest_line_chars(label, 0)) + size;
    P place = chart_point_label_position(chart, ser, i).value_or(P::best_fit);
    if (place != P::above && place != P::below && place != P::left && place != P::right && place != P::centre) {
      const bool left = pt.x + gap + width > f.x1 && pt.x - gap - width >= f.x0;
      place = !scatter ? P::above : left ? P::left : P::right;
    }
    switch (place) {
      case P::left:
        put(at({pt.x - gap - width, pt.y - 0.8 * size, pt.x - gap, pt.y + 0.8 * size}), ChartAlign::right, ChartAnchor::middle);
        break;
      case P::right:
        put(at({pt.x + gap, pt.y - 0.8 * size, pt.x + gap + width, pt.y + 0.8 * size}), ChartAlign::left, ChartAnchor::middle);
        break;
      case P::below:
        put(at({pt.x - 40, pt.y + 0.2 * unit, pt.x + 40, pt.y + 1.4 * unit}), ChartAlign::centre, ChartAnchor::top);
        break;
      case P::centre:
        put(at({pt.x - 40, pt.y - 0.7 * unit, pt.x + 40, pt.y + 0.7 * unit}), ChartAlign::centre, ChartAnchor::middle);
        break;
      default:
        put(at({pt.x - 40, pt.y - 1.4 * unit, pt.x + 40, pt.y - 0.2 * unit}), ChartAlign::centre, ChartAnchor::bottom);
        break;
    }
  }
}

}  // namespace

// The points as reported: a marker's (or a bubble's) box, at the value it stands at.
void report_series_points(const ChartScene& sc, const SeriesPoints& p, const std::vector<double>& radii,
                          std::size_t index, bool on_secondary, bool bubbles) {
  if (chart_layout_sink() == nullptr) return;
  for (std::size_t i = 0; i < p.pts.size(); ++i) {
    if (bubbles && !(radii[i] > 0)) continue;
    const double r = std::max(radii[i], 1.0);
    const Point& pt = p.pts[i];
    chart_layout_add_mark(ChartBoxKind::point, on_secondary ? ChartAxisId::secondary : ChartAxisId::value, sc.T,
                          {pt.x - r, pt.y - r, pt.x + r, pt.y + r}, index, p.at[i], pt, false, p.levels[i]);
  }
}

// A point's own fill, which wins over the series colour.
Rgba point_fill_or(const ChartScene& sc, const model::ChartSeries& ser, std::size_t i, Rgba fallback) {
  for (const auto& dp : ser.data_points) {
    if (dp.index != i) continue;
    if (const auto own = chart_solid_color(sc.colors, dp.fill)) return *own;
  }
  return fallback;
}

LinePass::LinePass(const ChartScene& sc, const AxisFrame& f, std::vector<ErrorBarMark>& marks)
    : sc(sc), f(f), marks(marks), sums(f.n, 0.0), layered(f.n, false) {}

void LinePass::draw(std::size_t index) {
  const auto& chart = sc.chart;
  const bool combo = chart.kind == ck::kCombo;
  if (index >= chart.series.size()) return;
  const auto& ser = chart.series[index];
  const model::ChartKind k = combo ? ser.kind : chart.kind;
  if (combo && (k == ck::kCombo || k == ck::kNone)) return;
  if (model::chart_kind_draws_bars(k) || k == ck::kStock) return;
  const bool on_secondary = combo && ser.secondary && f.secondary;
  const bool area = model::chart_kind_is_area(k);
  const Rgba color = area ? chart_fill_color(sc.colors, chart, ser, index) : chart_line_color(sc.colors, chart, ser, index);
  const bool scatter = model::chart_kind_is_scatter_like(k);
  const bool has_x = std::any_of(ser.x_values.begin(), ser.x_values.end(), [](const auto& x) { return x.has_value(); });
  // A scatter series with x values in a chart without an x scale has nowhere to go.
  if (scatter && has_x && !f.xscale) return;
  SeriesPoints p = series_points(sc, f, ser, k, on_secondary, has_x, sums, layered, marks);
  if (p.pts.empty()) return;
  chart_note_if_hidden(sc.colors, chart, index, color);
  const Path path = series_path(p.pts, ser.smooth && !area);
  const std::size_t m = p.pts.size();
  // Markers: on lines with markers and scatter series, on any line or area series that names
  // its symbol, and on a lone point, which no line or area would show.
  const bool lone = m == 1 && !scatter;
  const bool named_symbol = ser.marker_symbol && *ser.marker_symbol != "none";
  const bool markers = k == ck::kLineMarkers || k == ck::kScatter || named_symbol || lone;
  const std::string_view symbol = named_symbol ? std::string_view(*ser.marker_symbol)
                                  : ser.marker_symbol && !lone ? std::string_view(*ser.marker_symbol)
                                                               : std::string_view("circle");
  // Only points that are in the picture are reported: as a marker or on a line or area drawn
  // through them.
  std::vector<double> radii(m, 3.5);
  bool points_drawn = markers && symbol != "none";
  if (area) {
    areas.draw(sc, index, ser, k, p, path, color, markers, symbol, points_drawn, on_secondary);
    return;
  }
  // A deck's scatter series is joined by a line where it states one, or where its chart's
  // style has lines and it states none.
  const bool no_line = ser.line && ser.line->fill && std::holds_alternative<model::NoFill>(*ser.line->fill);
  const bool line_stated = ser.line && ser.line->fill && !no_line;
  const bool joined =
      !scatter || (k == ck::kScatter && chart.from_deck && !no_line && (line_stated || chart.scatter_lines));
  if (joined && stroke_series_line(sc, ser, path, color)) {
    points_drawn = points_drawn || m > 1;
    cover_series_line(sc, ser, p.pts, color);
  }
  if (k == ck::kBubble) {
    draw_bubbles(sc, f, ser, index, p, radii);
    points_drawn = true;
  } else if (markers) {
    draw_series_markers(sc, symbol, p, [&](std::size_t i) { return point_fill_or(sc, ser, i, color); }, nullptr);
  }
  if (points_drawn) report_series_points(sc, p, radii, index, on_secondary, k == ck::kBubble);
  if (chart_point_labels_shown(chart, ser)) labels.push_back({index, k, std::move(p), std::move(radii)});
}

void LinePass::end_areas() { areas.draw_markers(sc); }

void LinePass::draw_labels() const {
  for (const Labels& l : labels)
    render_series_point_labels(sc, f, sc.chart.series[l.index], l.index, l.k, l.points, l.radii);
  areas.draw_labels(sc);
}

}  // namespace quarvelin::render::chart_draw
