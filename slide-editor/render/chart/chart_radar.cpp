// Radar charts: the web of rings and spokes, the category labels around it and the value labels
// up its first spoke, each series as a closed polygon (stroked with markers, or filled
// translucent), and the series' data labels over them all.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/num.h"
#include "base/text.h"
#include "slide-editor/model/chart_axis.h"
#include "slide-editor/render/chart/chart.h"
#include "slide-editor/render/chart/chart_point_labels.h"
#include "slide-editor/render/chart/chart_scene.h"
#include "slide-editor/render/chart/chart_text.h"

namespace quarvelin::render::chart_draw {

namespace {

Path line_path(Point a, Point b) { return {geom::PathSegment::move_to(a), geom::PathSegment::line_to(b)}; }

// A series' label at a point, drawn once every series is.
struct RadarLabel {
  // `series` and `point` are indices into the chart's series and that series' values, so an entry
  // is only meaningful for the chart it was collected from.
  std::size_t series = 0, point = 0;
  double value = 0;
  Point at;
};

void draw_radar_labels(const ChartScene& sc, const std::vector<RadarLabel>& labels) {
  const auto& chart = sc.chart;
  // One unit serves every series: it is the chart's stated label size where there is one, else it
  // follows the scene's text size.
  const double unit = chart_data_label_unit(chart, sc.s);
  for (const RadarLabel& l : labels) {
    const model::ChartSeries& ser = chart.series[l.series];
    // Held as a named local so that it is still in force when the label is drawn further down; it
    // ties that text to its series and point.
    const ChartTextRoleScope role(ChartBoxKind::data_label, ChartAxisId::none, l.series, l.point);
    // A radar point has no whole to be a share of, so a percentage asked for here is counted as
    // left out. The text is empty where the point's own setting hides it.
    const std::string label = chart_point_label(chart, ser, l.point, l.value, std::nullopt);
    if (label.empty()) continue;
    // The colour the deck states, else on a deck's chart one that reads over all the label covers.
    const std::optional<Rgba> stated = chart.from_deck ? chart_label_stated_color(sc.colors, chart, ser, l.point)
                                                       : chart_point_label_color(sc.colors, chart, ser, l.point);
    const ChartLabelInk ink{stated.value_or(sc.text), !stated && chart.from_deck ? sc.cover : nullptr};
    const Point p = l.at;
    // The room is 80 wide, centred on the point, and ends just above it: with a unit of 10 and a
    // point at y = 100 it runs from 86 to 98, the text sitting at its bottom.
    chart_draw_data_label(sc.canvas, sc.colors, sc.T, label, {p.x - 40, p.y - 1.4 * unit, p.x + 40, p.y - 0.2 * unit},
                          chart_point_label_size(ser, l.point, 0.9 * unit), chart_point_label_bold(chart, ser, l.point),
                          ChartAlign::centre, ChartAnchor::bottom, ink, sc.w, sc.h);
  }
}

}  // namespace

// Paints back to front: web, category and value labels, series in order, then data labels.
// `sc.cover` must not be null, since each series records its marks there.
void draw_radar(const ChartScene& sc, const Box& plot) {
  const auto& chart = sc.chart;
  const double s = sc.s;
  const Affine& T = sc.T;
  RenderCanvas& canvas = sc.canvas;
  // The spoke count is the larger of the category count and the longest series: 3 categories with
  // a series of 5 values give 5 spokes, the last two unnamed.
  std::size_t n = chart.categories.size();
  for (const auto& ser : chart.series) n = std::max(n, ser.values.size());
  // Fewer than three spokes enclose no area, so nothing at all is drawn.
  if (n < 3) return;
  const Point c{(plot.x0 + plot.x1) / 2, (plot.y0 + plot.y1) / 2};
  // The margin of 1.9 text sizes leaves room for category labels: a 200 by 160 plot with s = 10
  // gives 80 - 19 = 61. In a tiny plot the radius stays at s rather than turning negative.
  const double R = std::max(0.5 * std::min(plot.x1 - plot.x0, plot.y1 - plot.y0) - 1.9 * s, s);
  const double nd = static_cast<double>(n);
  // Spoke 0 points straight up and, as y grows downwards, the rest follow clockwise: with 4
  // spokes, spoke 1 points right and spoke 2 down.
  const auto angle = [&](double i) { return i * 2 * M_PI / nd - M_PI / 2; };
  const auto at = [&](double r, double t) { return Point{c.x + r * std::cos(t), c.y + r * std::sin(t)}; };
  model::ChartAxisScale scale{0, 1, 0.2};
  if (const auto axis = model::chart_value_axis_scale(chart, false, 5)) scale = *axis;
  // Kept above zero so that a flat axis cannot lead to a division by zero.
  const double range = std::max(scale.max - scale.min, 1e-9);
  // One ring per major unit: 0 to 1 in steps of 0.2 gives 5. The floor on the unit and the
  // saturating cast keep a zero or minute step from overflowing, and the clamp bounds the drawing
  // work.
  const std::int64_t rings = std::clamp(
      base::saturating_cast<std::int64_t>(std::round((scale.max - scale.min) / std::max(scale.major_unit, 1e-12))),
      std::int64_t{1}, std::int64_t{20});
  const double rd = static_cast<double>(rings);
  const StrokeSettings grid = chart_stroke(0.75);
  if (chart.major_gridlines) {
    // Starts at 1 because ring 0 would collapse into the centre.
    for (std::int64_t k = 1; k <= rings; ++k) {
      Path ring;
      for (std::size_t i = 0; i < n; ++i) {
        const Point p = at(R * static_cast<double>(k) / rd, angle(static_cast<double>(i)));
        ring.push_back(i == 0 ? geom::PathSegment::move_to(p) : geom::PathSegment::line_to(p));
      }
      ring.push_back(geom::PathSegment::close());
      chart_stroke_path(canvas, T, ring, kChartGridGrey, grid);
    }
  }
  // Spokes are drawn even where the gridlines are off; only the rings depend on that setting.
  for (std::size_t i = 0; i < n; ++i) {
    const double t = angle(static_cast<double>(i));
    chart_stroke_path(canvas, T, line_path(c, at(R, t)), kChartGridGrey, grid);
    if (i >= chart.categories.size()) continue;
    const Point p = at(R + 1.3 * s, t);
    // An estimated width, not a measured one: 5 characters at s = 10 give 27.5 + 10 = 37.5.
    const double W = static_cast<double>(base::scalar_count(chart.categories[i])) * 0.55 * s + s;
    double x = 0;
    ChartAlign align = ChartAlign::centre;
    // Labels near the vertical through the centre are centred on their spoke; the others grow away
    // from the web, so that long names do not run back over it.
    if (std::abs(p.x - c.x) < s) {
      x = p.x - W / 2;
    } else if (p.x > c.x) {
      x = p.x - 0.3 * s, align = ChartAlign::left;
    } else {
      x = p.x - W + 0.3 * s, align = ChartAlign::right;
    }
    const ChartTextRoleScope role(ChartBoxKind::tick_label, ChartAxisId::category, std::nullopt, i);
    draw_furniture_text(sc, chart.categories[i], {x, p.y - 0.7 * s, x + W, p.y + 0.7 * s}, s, align,
                        ChartAnchor::middle, false);
  }
  if (!chart.value_axis_deleted) {
    // Starts at 0, unlike the rings, so that the axis minimum is labelled at the centre.
    for (std::int64_t k = 0; k <= rings; ++k) {
      const double v = scale.min + scale.major_unit * static_cast<double>(k);
      const Point p = at(R * static_cast<double>(k) / rd, -M_PI / 2);
      const std::string label = chart_axis_text(chart, false, v);
      const double W = static_cast<double>(base::scalar_count(label)) * 0.55 * s + 0.4 * s;
      const ChartTextRoleScope role(ChartBoxKind::tick_label, ChartAxisId::value);
      draw_furniture_text(sc, label, {p.x - W - 0.3 * s, p.y - 0.6 * s, p.x - 0.3 * s, p.y + 0.6 * s}, 0.9 * s,
                          ChartAlign::right, ChartAnchor::middle, false);
    }
  }
  std::vector<RadarLabel> labels;
  for (std::size_t j = 0; j < chart.series.size(); ++j) {
    const auto& ser = chart.series[j];
    const auto pts = radar_collect_points(ser, scale.min, c, R, n, range, 0, n);
    Path poly;
    for (std::size_t i = 0; i < pts.size(); ++i)
      poly.push_back(i == 0 ? geom::PathSegment::move_to(pts[i]) : geom::PathSegment::line_to(pts[i]));
    poly.push_back(geom::PathSegment::close());
    if (chart.kind == ck::kFilledRadar) {
      const Rgba fill = chart_scale_alpha(chart_fill_color(sc.colors, chart, ser, j), 0.75);
      chart_fill_path(canvas, T, poly, fill);
      // The cover gets the same translucent fill as the canvas, so that label colours are judged
      // on what was painted.
      sc.cover->add_polygon(pts, fill);
    } else {
      const Rgba color = chart_line_color(sc.colors, chart, ser, j);
      // A missing, non-finite or non-positive width falls back to 2.25; a stated one is held
      // within 0.25 to 20, so 30 draws as 20.
      const bool stated = ser.line && ser.line->width && std::isfinite(*ser.line->width) && *ser.line->width > 0;
      const double width = base::clamp_f64(stated ? *ser.line->width : 2.25, 0.25, 20);
      chart_stroke_path(canvas, T, poly, color, chart_stroke(width));
      // The first point is repeated to record the closing edge too. Only deck charts need the
      // stroke, as only their labels are judged against the cover.
      if (chart.from_deck && !pts.empty()) {
        std::vector<Point> closed = pts;
        closed.push_back(pts.front());
        sc.cover->add_stroke(closed, width, color);
      }
      // Any symbol other than "none" is drawn as a circle; a series that states no symbol gets no
      // markers.
      if (ser.marker_symbol && *ser.marker_symbol != "none") {
        for (const Point& p : pts) {
          const Path marker = chart_circle_path(p, 3.5);
          chart_fill_path(canvas, T, marker, color);
          sc.cover->add_path(marker, color);
        }
      }
    }
    if (!chart_point_labels_shown(chart, ser)) continue;
    for (std::size_t i = 0; i < n && i < pts.size(); ++i) {
      // A point without a value to render gets no label.
      if (const auto v = chart_render_value_at(ser, i)) labels.push_back({j, i, *v, pts[i]});
    }
  }
  // Must follow the loop: a later series would otherwise paint over earlier labels, and their
  // colours would be judged on an incomplete cover.
  draw_radar_labels(sc, labels);
}

}  // namespace quarvelin::render::chart_draw

namespace quarvelin::render {

void render_radar_chart(RenderCanvas& canvas, const model::ColorContext& colors, const model::Chart& chart,
                        const Affine& transform, const Box& plot, double s, model::Rgba text_color) {
  // Drawn alone: in a frame from the origin to the plot box's far corner.
  const double w = std::max(plot.x1, 0.0), h = std::max(plot.y1, 0.0);
  // The scene only points to this cover, so it has to outlive the drawing call.
  ChartCover cover(colors, chart, {0, 0, w, h});
  const chart_draw::ChartScene sc{canvas, colors, chart, transform, s, text_color, w, h, &cover};
  chart_draw::draw_radar(sc, plot);
}

}  // namespace quarvelin::render
