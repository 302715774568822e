// Area and stacked area series: each filled down to the axis or to the series below, their
// markers and data labels drawn once every area is.
#include <string>
#include <string_view>

#include "slide-editor/render/chart/chart_point_labels.h"
#include "slide-editor/render/chart/chart_scene.h"
#include "slide-editor/render/chart/chart_text.h"

namespace quarvelin::render::chart_draw {

namespace {

// An area down to the axis, or on a stacked area down to the series below, so that none hides another.
void fill_area_series(const ChartScene& sc, const Path& line, const SeriesPoints& p, bool stacked, Rgba color) {
  Path fill = line;
  std::vector<Point> outline = p.pts;
  const auto to = [&](Point q) {
    fill.push_back(geom::PathSegment::line_to(q));
    outline.push_back(q);
  };
  if (stacked) {
    for (auto it = p.floor.rbegin(); it != p.floor.rend(); ++it) to(*it);
  } else {
    to({p.pts.back().x, p.base});
    to({p.pts.front().x, p.base});
  }
  fill.push_back(geom::PathSegment::close());
  chart_fill_path(sc.canvas, sc.T, fill, chart_scale_alpha(color, 0.85));
  sc.cover->add_polygon(std::move(outline), chart_scale_alpha(color, 0.85));
}

}  // namespace

void AreaPass::draw(const ChartScene& sc, std::size_t index, const model::ChartSeries& ser, model::ChartKind k,
                    const SeriesPoints& p, const Path& path, Rgba color, bool markers, std::string_view symbol,
                    bool points_drawn, bool on_secondary) {
  fill_area_series(sc, path, p, k == ck::kStackedArea, color);
  points_drawn = points_drawn || p.pts.size() > 1;
  if (markers) draw_series_markers(sc, symbol, p, [&](std::size_t) { return color; }, &markers_);
  const std::vector<double> radii(p.pts.size(), 3.5);
  if (points_drawn) report_series_points(sc, p, radii, index, on_secondary, k == ck::kBubble);
  if (chart_point_labels_shown(sc.chart, ser)) labels_.push_back({index, p, chart_scale_alpha(color, 0.85)});
}

void AreaPass::draw_markers(const ChartScene& sc) {
  for (const AreaMarker& m : markers_) {
    chart_fill_path(sc.canvas, sc.T, m.path, m.color);
    sc.cover->add_path(m.path, m.color);
  }
  markers_.clear();
}

void AreaPass::draw_labels(const ChartScene& sc) const {
  for (const Labels& l : labels_) draw_labels(sc, l);
}

// An area's labels in the middle of its band at each point, between its top and the series
// below it (or the axis): in the colour the deck states, else one that reads on the area.
void AreaPass::draw_labels(const ChartScene& sc, const Labels& l) {
  const auto& chart = sc.chart;
  if (l.index >= chart.series.size()) return;
  const model::ChartSeries& ser = chart.series[l.index];
  const SeriesPoints& p = l.points;
  const Rgba under = chart_blend_over(l.fill, chart_backdrop_color(sc.colors, chart));
  const double unit = chart_data_label_unit(chart, sc.s);
  for (std::size_t n = 0; n < p.pts.size(); ++n) {
    const std::size_t i = p.at[n];
    const ChartTextRoleScope role(ChartBoxKind::data_label, ChartAxisId::none, l.index, i);
    const std::string label = chart_point_label(chart, ser, i, chart_render_value_at(ser, i).value_or(0), std::nullopt);
    if (label.empty()) continue;
    const double size = chart_point_label_size(ser, i, 0.9 * unit);
    const bool bold = chart_point_label_bold(chart, ser, i);
    const std::optional<Rgba> stated = chart_label_stated_color(sc.colors, chart, ser, i);
    const Point& pt = p.pts[n];
    const double floor = n < p.floor.size() ? p.floor[n].y : p.base;
    const double mid = (pt.y + floor) / 2;
    const double half = 0.7 * unit;
    const ChartLabelInk ink = stated           ? ChartLabelInk{*stated}
                              : chart.from_deck ? ChartLabelInk{sc.text, sc.cover}
                                                : ChartLabelInk{chart_text_color_on(under, sc.text)};
    chart_draw_data_label(sc.canvas, sc.colors, sc.T, label,
                          chart_point_label_moved(ser, i, {pt.x - 40, mid - half, pt.x + 40, mid + half}, sc.w, sc.h),
                          size, bold, ChartAlign::centre, ChartAnchor::middle, ink, sc.w, sc.h,
                          chart_point_label_angle(chart, ser, i));
  }
}

}  // namespace quarvelin::render::chart_draw
