// The painters of the chart kinds that draw their own marks: pie and doughnut, stock marks and
// box-and-whisker series, and the preparation of box-and-whisker charts.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/num.h"
#include "base/text.h"
#include "slide-editor/render/chart/chart.h"
#include "slide-editor/render/chart/chart_layout_sink.h"
#include "slide-editor/render/chart/chart_helpers.h"
#include "slide-editor/render/chart/chart_label_color.h"
#include "slide-editor/render/chart/chart_paint.h"
#include "slide-editor/render/chart/chart_point_labels.h"

namespace quarvelin::render {

namespace {

namespace ck = model::chart_kind;
using model::Rgba;

Path line_path(Point a, Point b) { return {geom::PathSegment::move_to(a), geom::PathSegment::line_to(b)}; }

std::optional<double> value_at(const model::ChartSeries& s, std::size_t i) {
  return i < s.values.size() ? s.values[i] : std::nullopt;
}

}  // namespace

// ---- Pie and doughnut ----------------------------------------------------------------------

namespace {

// Whether a pie's label stands past its slice's arc: where its chart part says so; where it
// fits best, on a deck's pie, unless its width and height fit the slice's chord at two thirds
// of the way out, as the office programs place a small slice's label.
bool pie_label_outside(const model::ColorContext& colors, const model::Chart& chart, model::DataLabelPosition place,
                       const std::string& label, double sweep, double ro, double size, bool bold) {
  using P = model::DataLabelPosition;
  if (place == P::outside_end) return true;
  if (!chart.from_deck || place != P::best_fit) return false;
  const ChartTextSize m = chart_text_size(colors, label, size, bold);
  const double chord = sweep >= M_PI ? 2 * 0.65 * ro : 2 * 0.65 * ro * std::sin(sweep / 2);
  return std::max(m.width, m.height) > chord || m.height > 0.6 * ro;
}

// The text size of a pie's or a doughnut's labels: the chart's unit, or the size it states.
double pie_label_size(const model::Chart& chart, double s) {
  return chart.data_label_text_size ? 0.9 * chart_data_label_unit(chart, s) : s;
}

// A slice's label, drawn once every slice, ring and hole is painted, so that none covers it.
struct PieLabel {
  std::size_t series = 0, point = 0;
  std::string text;
  Box room;
  double size = 0;
  ChartAlign align = ChartAlign::centre;
  ChartAnchor anchor = ChartAnchor::middle;
  Rgba color = 0;  // as drawn, or (judged) the text colour where the label lies on the backdrop alone
  bool bold = false;
  bool judged = false;  // a deck's label that states no colour: judged on all it covers
  double angle = 0;     // its text turned by, in degrees clockwise
};

void draw_pie_labels(RenderCanvas& canvas, const model::ColorContext& colors, const Affine& T,
                     const std::vector<PieLabel>& labels, const ChartCover& cover, double w, double h) {
  for (const PieLabel& l : labels) {
    const ChartTextRoleScope role(ChartBoxKind::data_label, ChartAxisId::none, l.series, l.point);
    chart_draw_data_label(canvas, colors, T, l.text, l.room, l.size, l.bold, l.align, l.anchor,
                          {l.color, l.judged ? &cover : nullptr}, w, h, l.angle);
  }
}

// One ring of a doughnut, or the whole of a pie: the series' slices between radii ri and ro,
// each with its label where shown (added to `labels`).
void draw_pie_series(RenderCanvas& canvas, const model::ColorContext& colors, const model::Chart& chart,
                     const Affine& T, const model::ChartSeries& ser, std::size_t index, Point c, double ri, double ro,
                     double s, model::Rgba text_color, double w, double h, std::vector<PieLabel>& labels,
                     ChartCover& cover) {
  using P = model::DataLabelPosition;
  // A negative value takes a slice of its size, labelled with its own value, as office
  // programs draw it; absent and non-finite values take none.
  std::vector<double> values, shown;
  double total = 0;
  for (const auto& v : ser.values) {
    const bool usable = v && std::isfinite(*v);
    values.push_back(usable ? std::abs(*v) : 0);
    shown.push_back(usable ? *v : 0);
    total += values.back();
  }
  if (!(total > 0)) return;
  const bool labelled = chart_point_labels_shown(chart, ser);
  const bool doughnut = chart.kind == ck::kDoughnut;
  const double label_size = pie_label_size(chart, s);
  double a = -M_PI / 2;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double sweep = values[i] / total * 2 * M_PI;
    const Path path = chart_sector_path(c, ri, ro, a, sweep);
    const Rgba slice = chart_slice_color(colors, chart, ser, index, i);
    chart_fill_path(canvas, T, path, slice);
    // The border is at most a twentieth of the slice's arc, so that a pie of many thin slices keeps
    // its colours (borders of full width would cover it in white); one too thin to see is left out.
    const double border = std::min(1.0, 0.05 * ro * sweep);
    if (border >= 0.1) chart_stroke_path(canvas, T, path, kChartWhite, chart_stroke(border));
    cover.add_sector(c, ri, ro, a, sweep, slice, border >= 0.1 ? std::optional<Rgba>(kChartWhite) : std::nullopt);
    if (labelled) {
      const ChartTextRoleScope role(ChartBoxKind::data_label, ChartAxisId::none, index, i);
      std::string label = chart_point_label(chart, ser, i, shown[i], values[i] / total);
      if (!label.empty()) {
        const double size = chart_point_label_size(ser, i, label_size);
        // Where the label's own layout moves it from its place.
        const auto at = [&](Box room) { return chart_point_label_moved(ser, i, room, w, h); };
        const double mid = a + sweep / 2;
        const double chars = static_cast<double>(text_longest_line_chars(label, 0));
        const double lines = static_cast<double>(std::count(label.begin(), label.end(), '\n') + 1);
        // One line of a plain value keeps the box it always had; longer labels get room for
        // their widest line and every line.
        const double half_w = std::max(30.0, 0.31 * size * chars + 0.5 * size);
        const double half_h = std::max(10.0, 0.65 * size * lines);
        // Where on the slice the label stands: a doughnut's in the middle of its ring; a pie's
        // past its arc, inside its end, at its centre, or (where it fits best, and unsaid) two
        // thirds of the way out where it fits there.
        const P place = doughnut ? P::best_fit : chart_point_label_position(chart, ser, i).value_or(P::best_fit);
        const std::optional<Rgba> stated = chart_label_stated_color(colors, chart, ser, i);
        const bool bold = chart_point_label_bold(chart, ser, i);
        const bool outside = !doughnut && pie_label_outside(colors, chart, place, label, sweep, ro, size, bold);
        // The colour the deck states, else (judged once placed) one that reads over all it
        // covers; on a chart not read from a deck, white inside a slice and the text colour
        // past it.
        const bool judged = !stated && chart.from_deck;
        const Rgba label_color = stated ? *stated : outside || judged ? text_color : kChartWhite;
        const double cx = std::cos(mid), cy = std::sin(mid);
        if (outside) {
          // Beside the arc, on the side away from the centre.
          const double gap = 0.3 * size;
          const Point p{c.x + (ro + gap) * cx, c.y + (ro + gap) * cy};
          const double bw = 2 * half_w - 0.5 * size, bh = 2 * half_h;
          const double x0 = cx > 0.2 ? p.x : cx < -0.2 ? p.x - bw : p.x - bw / 2;
          const double y0 = cy > 0.2 ? p.y : cy < -0.2 ? p.y - bh : p.y - bh / 2;
          const ChartAlign align = cx > 0.2 ? ChartAlign::left : cx < -0.2 ? ChartAlign::right : ChartAlign::centre;
          const ChartAnchor anchor = cy > 0.2 ? ChartAnchor::top : cy < -0.2 ? ChartAnchor::bottom : ChartAnchor::middle;
          labels.push_back({index, i, std::move(label), at({x0, y0, x0 + bw, y0 + bh}), size, align, anchor,
                            label_color, bold, judged});
        } else {
          const double k = doughnut ? 0.5 : place == P::inside_end ? 0.8 : place == P::centre ? 0.5 : 0.65;
          const double radius = doughnut ? (ri + ro) / 2 : k * ro;
          const Point p{c.x + radius * cx, c.y + radius * cy};
          labels.push_back({index, i, std::move(label), at({p.x - half_w, p.y - half_h, p.x + half_w, p.y + half_h}),
                            size, ChartAlign::centre, ChartAnchor::middle, label_color, bold, judged});
        }
        labels.back().angle = chart_point_label_angle(chart, ser, i);
      }
    }
    a += sweep;
  }
}

}  // namespace

void render_pie_chart(RenderCanvas& canvas, const model::ColorContext& colors, const model::Chart& chart,
                      const Affine& T, const Box& plot, double s, model::Rgba text_color, double w, double h) {
  if (chart.series.empty()) return;
  const Point c{(plot.x0 + plot.x1) / 2, (plot.y0 + plot.y1) / 2};
  const double r = std::min(plot.x1 - plot.x0, plot.y1 - plot.y0) * 0.5 * 0.95;
  if (chart.kind != ck::kDoughnut) {
    // A pie shows its first series, as office programs draw it; the labels of the others are
    // counted as left out. Where the plot is laid out by the chart itself, labels past the arc
    // take their room from the pie, which shrinks (to half its size at most) to keep them inside
    // the plot.
    double radius = r;
    const model::ChartSeries& first = chart.series[0];
    if (!chart.plot_area_layout && chart_point_labels_shown(chart, first)) {
      using P = model::DataLabelPosition;
      const double size = pie_label_size(chart, s);
      double total = 0;
      for (const auto& v : first.values) total += v && std::isfinite(*v) ? std::abs(*v) : 0;
      double wide = 0, tall = 0;
      for (std::size_t i = 0; total > 0 && i < first.values.size(); ++i) {
        const auto& v = first.values[i];
        const double value = v && std::isfinite(*v) ? *v : 0;
        const double sweep = std::abs(value) / total * 2 * M_PI;
        const P place = chart_point_label_position(chart, first, i).value_or(P::best_fit);
        if (place != P::outside_end && place != P::best_fit) continue;
        const std::string label = chart_point_label_text_only(chart, first, i, value, std::abs(value) / total);
        const double own = chart_point_label_size(first, i, size);
        const bool own_bold = chart_point_label_bold(chart, first, i);
        if (label.empty() || !pie_label_outside(colors, chart, place, label, sweep, r, own, own_bold)) continue;
        const ChartTextSize m = chart_text_size(colors, label, own, own_bold);
        wide = std::max(wide, m.width + 0.3 * own);
        tall = std::max(tall, m.height + 0.3 * own);
      }
      if (wide > 0) {
        const double room = std::min(0.5 * (plot.x1 - plot.x0) - wide, 0.5 * (plot.y1 - plot.y0) - tall);
        radius = std::max(0.5 * r, std::min(r, room));
      }
    }
    std::vector<PieLabel> labels;
    ChartCover cover(colors, chart, {0, 0, w, h});
    draw_pie_series(canvas, colors, chart, T, first, 0, c, 0, radius, s, text_color, w, h, labels, cover);
    draw_pie_labels(canvas, colors, T, labels, cover, w, h);
    for (std::size_t j = 1; j < chart.series.size(); ++j) chart_count_one_series_labels_left_out(chart, chart.series[j]);
    return;
  }
  // A doughnut draws one ring a series, the first innermost, between its hole and its rim.
  const double hole = r * base::clamp_f64(chart.hole_size, 0.1, 0.9);
  const double ring = (r - hole) / static_cast<double>(chart.series.size());
  // The hole is left unpainted: what lies under the chart shows through it.
  std::vector<PieLabel> labels;
  ChartCover cover(colors, chart, {0, 0, w, h});
  for (std::size_t j = 0; j < chart.series.size(); ++j) {
    const double ri = hole + static_cast<double>(j) * ring;
    draw_pie_series(canvas, colors, chart, T, chart.series[j], j, c, ri, ri + ring, s, text_color, w, h, labels, cover);
  }
  draw_pie_labels(canvas, colors, T, labels, cover, w, h);
}

// ---- Stock marks ----------------------------------------------------------------------------

void render_stock_category_marks(RenderCanvas& canvas, const model::ColorContext& colors, const model::Chart& chart,
                                 const Affine& T, double centre, double width, std::size_t index,
                                 const ValueToPosition& to_position) {
  const auto values = chart_collect_category_values(chart.series, index);
  if (values.size() < 2) return;
  double high = std::numeric_limits<double>::lowest(), low = std::numeric_limits<double>::max();
  for (const double v : values) {
    if (std::isnan(v)) continue;
    high = std::max(high, v);
    low = std::min(low, v);
  }
  const StrokeSettings thin = chart_stroke(1.0);
  chart_stroke_path(canvas, T, line_path({centre, to_position(high)}, {centre, to_position(low)}), kChartDarkGrey, thin);
  const auto open = value_at(chart.series.front(), index);
  const auto close = value_at(chart.series.back(), index);
  if (!close) return;
  if (chart.up_down_bars && chart.series.size() >= 4) {
    if (!open) return;
    const double top = to_position(std::max(*open, *close));
    const double bottom0 = to_position(std::min(*open, *close));
    const double half = width * 0.4 * 0.5;
    const double x0 = centre - half, x1 = centre + half, y1 = std::max(bottom0, top + 1.0);
    chart_fill_rect(canvas, T, x0, top, x1, y1, *close >= *open ? kChartWhite : kChartDarkGrey);
    chart_stroke_path(canvas, T, rect_path(x0, top, x1, y1), kChartDarkGrey, thin);
    return;
  }
  const std::size_t last = chart.series.size() - 1;
  const Rgba color = chart_line_color(colors, chart, chart.series.back(), last);
  const double y = to_position(*close);
  chart_stroke_path(canvas, T, line_path({centre - 0.12 * width, y}, {centre + 0.12 * width, y}), color,
                    chart_stroke(2.5));
}

// ---- Box and whisker ------------------------------------------------------------------------

void render_box_whisker_series(RenderCanvas& canvas, const model::ColorContext& colors, const model::Chart& chart,
                               const BoxWhiskerInput& input, const Affine& T, const Box& plot, double w,
                               bool horizontal, const ValueToPosition& to_position) {
  const double gap = base::clamp_f64(chart.gap_width, 0, 5);
  const double group = w / (gap + 1);
  const double lead = (w - group) * 0.5;
  const double slot = group / static_cast<double>(std::max<std::size_t>(input.size(), 1));
  const double cap = 0.2 * slot;
  const double e = base::clamp_f64(0.08 * slot, 1.5, 5);
  const auto pt = [&](double a, double b) { return horizontal ? Point{b, a} : Point{a, b}; };
  const double origin = horizontal ? plot.y0 : plot.x0;
  const StrokeSettings stroke = chart_stroke(1.25);
  for (std::size_t j = 0; j < input.size(); ++j) {
    const Rgba color = chart_auto_color(colors, chart, j);
    for (std::size_t m = 0; m < input[j].size(); ++m) {
      if (!input[j][m]) continue;
      const auto& st = *input[j][m];
      const double start = origin + static_cast<double>(m) * w + lead + static_cast<double>(j) * slot;
      const double left = start + 0.1 * slot, right = start + 0.9 * slot, mid = (left + right) / 2;
      const double q1 = to_position(st.q1), q3 = to_position(st.q3);
      const Point b0 = pt(left, std::min(q1, q3)), b1 = pt(right, std::max(q1, q3));
      const Box box{std::min(b0.x, b1.x), std::min(b0.y, b1.y), std::max(b0.x, b1.x), std::max(b0.y, b1.y)};
      chart_fill_rect(canvas, T, box.x0, box.y0, box.x1, box.y1, color);
      const double hy = to_position(st.whisker_high), ly = to_position(st.whisker_low), my = to_position(st.median);
      Path whiskers;
      const auto seg = [&](Point a, Point b) {
        whiskers.push_back(geom::PathSegment::move_to(a));
        whiskers.push_back(geom::PathSegment::line_to(b));
      };
      seg(pt(mid, q3), pt(mid, hy));
      seg(pt(mid - cap, hy), pt(mid + cap, hy));
      seg(pt(mid, q1), pt(mid, ly));
      seg(pt(mid - cap, ly), pt(mid + cap, ly));
      seg(pt(left, my), pt(right, my));
      chart_stroke_path(canvas, T, whiskers, kChartDarkGrey, stroke);
      chart_stroke_path(canvas, T, rect_path(box.x0, box.y0, box.x1, box.y1), kChartDarkGrey, stroke);
      const double cy = to_position(st.mean);
      Path cross;
      cross.push_back(geom::PathSegment::move_to(pt(mid - e, cy - e)));
      cross.push_back(geom::PathSegment::line_to(pt(mid + e, cy + e)));
      cross.push_back(geom::PathSegment::move_to(pt(mid - e, cy + e)));
      cross.push_back(geom::PathSegment::line_to(pt(mid + e, cy - e)));
      chart_stroke_path(canvas, T, cross, kChartDarkGrey, stroke);
      for (const double o : st.outliers) {
        const Path circle = chart_circle_path(pt(mid, to_position(o)), e);
        chart_fill_path(canvas, T, circle, color);
        chart_stroke_path(canvas, T, circle, kChartDarkGrey, stroke);
      }
    }
  }
}

BoxWhiskerPrepared boxwhisker_prepare(const model::Chart& chart) {
  model::BoxPlotData data = model::chart_distinct_categories(chart);
  BoxWhiskerPrepared out{chart, std::move(data.series)};
  model::Chart& drawn = out.chart;
  drawn.categories = data.labels;
  drawn.kind = ck::kClusteredColumn;
  const std::size_t count = std::min(drawn.series.size(), out.stats.size());
  for (std::size_t i = 0; i < count; ++i) {
    std::vector<std::optional<double>> values;
    for (std::size_t l = 0; l < data.labels.size(); ++l) {
      const auto& st = l < out.stats[i].size() ? out.stats[i][l] : std::nullopt;
      if (!st) {
        values.push_back(std::nullopt);
        continue;
      }
      double top = st->whisker_high;
      for (const double o : st->outliers) top = std::max(top, o);
      values.push_back(top);
    }
    drawn.series[i].values = std::move(values);
  }
  double lowest = std::numeric_limits<double>::infinity();
  for (const auto& series : out.stats) {
    for (const auto& st : series) {
      if (!st) continue;
      lowest = base::nan_min(lowest, st->whisker_low);
      for (const double o : st->outliers) lowest = base::nan_min(lowest, o);
    }
  }
  if (std::isfinite(lowest) && lowest < 0 && !drawn.primary_axis.min) {
    // p is 0 for a subnormal lowest value (its power of ten underflows): no minimum then.
    const double p = std::pow(10.0, std::floor(std::log10(std::abs(lowest))));
    const double minimum = std::floor(lowest / p) * p;
    if (p > 0 && std::isfinite(minimum)) drawn.primary_axis.min = minimum;
  }
  return out;
}

}  // namespace quarvelin::render
