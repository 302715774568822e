// The chart renderer's entry: the chart area, the base text size, the title, the legend and
// the plot box, then the painter of the chart's kind, or for the axis-based kinds the axes and
// their series passes in order.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "base/num.h"
#include "slide-editor/model/chart_extended.h"
#include "slide-editor/model/presentation.h"
#include "slide-editor/render/chart/chart.h"
#include "slide-editor/render/chart/chart_point_labels.h"
#include "slide-editor/render/chart/chart_scene.h"
#include "slide-editor/render/chart/chart_text.h"

namespace quarvelin::render::chart_draw {

// The box the chart part gives an element: the default box moved, or placed at the edges it
// names, with the part's size where it gives one; kept inside the frame where it fits.
Box manual_box(const model::ChartManualLayout& m, Box fallback, double w, double h) {
  const auto usable = [](const std::optional<double>& v) { return v && std::isfinite(*v); };
  const double bw = usable(m.w) && *m.w > 0 ? *m.w * w : fallback.x1 - fallback.x0;
  const double bh = usable(m.h) && *m.h > 0 ? *m.h * h : fallback.y1 - fallback.y0;
  double x = fallback.x0, y = fallback.y0;
  if (usable(m.x)) x = m.x_edge ? *m.x * w : x + *m.x * w;
  if (usable(m.y)) y = m.y_edge ? *m.y * h : y + *m.y * h;
  x = std::clamp(x, 0.0, std::max(w - bw, 0.0));
  y = std::clamp(y, 0.0, std::max(h - bh, 0.0));
  return {x, y, x + bw, y + bh};
}

namespace {

// The series of an axis-based chart, group by group in the order its chart part lists them: the
// bars where a combo's first bar series stands (so that an area listed before them lies behind
// them, one listed after over them), the stock marks after the bars, each other series in its
// place. Then every data label, over all the marks, so that no later group covers one and each
// is judged on all that lies under it.
void render_series(const ChartScene& sc, const AxisFrame& f, const ValueToPosition& to_position,
                   std::vector<ErrorBarMark>& marks) {
  const auto& chart = sc.chart;
  BarGroup bars(sc, f, marks);
  LinePass lines(sc, f, marks);
  const auto draw_bars = [&] {
    // The areas drawn so far are a group of their own: their markers go under the bars.
    lines.end_areas();
    bars.draw();
    if (chart.kind != ck::kStock) return;
    chart_count_series_labels_left_out(chart);
    for (std::size_t c = 0; c < f.n; ++c) {
      render_stock_category_marks(sc.canvas, sc.colors, chart, sc.T, f.x0 + (static_cast<double>(c) + 0.5) * f.band,
                                  f.band, c, to_position);
    }
  };
  // Only a combo lists other groups before its bars.
  std::size_t bars_at = 0;
  if (chart.kind == ck::kCombo) {
    const auto selected = chart_collect_series_by_kind(chart);
    bars_at = selected.empty() ? chart.series.size() : selected.front().position;
  }
  for (std::size_t index = 0; index < chart.series.size(); ++index) {
    if (index == bars_at) draw_bars();
    lines.draw(index);
  }
  if (bars_at >= chart.series.size()) draw_bars();
  lines.end_areas();
  bars.draw_labels();
  lines.draw_labels();
}

// The title at the top, centred; broken into lines when it is wider than the chart, or where
// the chart part places it (its box then set in `placed_box`). `top` moves below the room it
// takes.
void render_chart_title(const ChartScene& sc, const std::string& title, double ts, double w, double h, double& top,
                        std::optional<Box>& placed_box) {
  const auto& m = sc.chart.title_layout;
  const bool bold = sc.chart.title_bold;
  const double band = 1.3 * ts;
  const double wrap_width = 0.92 * w;
  if ((!m || !(m->x || m->y)) && !furniture_judged(sc.chart)) {
    top += 1.7 * ts + render_chart_title_lines(sc.canvas, sc.colors, sc.T, title, ts, w, top, sc.text, bold);
    return;
  }
  const double one_line = chart_text_size(sc.colors, title, ts, bold).width;
  if (!m || !(m->x || m->y)) {
    // As render_chart_title_lines lays it out, in the colour judged where it lies.
    if (!(one_line > wrap_width)) {
      draw_furniture_text(sc, title, {0, top, w, top + band}, ts, ChartAlign::centre, ChartAnchor::top, bold);
      top += 1.7 * ts;
      return;
    }
    const double extra = std::max(chart_text_size(sc.colors, title, ts, bold, wrap_width).height - band, 0.0);
    draw_furniture_text_wrapped(sc, title, {0.04 * w, top, 0.96 * w, top + band + extra}, ts, ChartAlign::centre,
                                ChartAnchor::top, bold);
    top += 1.7 * ts + extra;
    return;
  }
  const bool wraps = one_line > wrap_width;
  const auto size = wraps ? chart_text_size(sc.colors, title, ts, bold, wrap_width) : ChartTextSize{one_line, 0};
  const double extra = wraps ? std::max(size.height - band, 0.0) : 0;
  const double tw = std::min(size.width, wrap_width);
  const Box placed = manual_box(*m, {(w - tw) / 2, top, (w + tw) / 2, top + band + extra}, w, h);
  // A hair wider than the text, so that rounding never breaks its last word onto a new line.
  const Box room{placed.x0, placed.y0, std::min(placed.x1 + 0.1 * ts, w), placed.y1};
  placed_box = room;
  if (wraps) {
    draw_furniture_text_wrapped(sc, title, room, ts, ChartAlign::centre, ChartAnchor::top, bold);
  } else {
    draw_furniture_text(sc, title, room, ts, ChartAlign::left, ChartAnchor::top, bold);
  }
  top += 1.7 * ts + extra;
}

}  // namespace

}  // namespace quarvelin::render::chart_draw

namespace quarvelin::render {

double render_chart_title_lines(RenderCanvas& canvas, const model::ColorContext& colors, const Affine& transform,
                                const std::string& title, double ts, double w, double top, model::Rgba color, bool bold) {
  const double band = 1.3 * ts;
  const double wrap_width = 0.92 * w;
  // Where it stays on one line, the one layout that measures it draws it.
  const double one_line = render_chart_text_unless_wider(canvas, colors, transform, title, {0, top, w, top + band}, ts,
                                                         ChartAlign::centre, ChartAnchor::top, color, bold, wrap_width);
  if (!(one_line > wrap_width)) return 0;
  const double extra = std::max(chart_text_size(colors, title, ts, bold, wrap_width).height - band, 0.0);
  render_chart_text_wrapped(canvas, colors, transform, title, {0.04 * w, top, 0.96 * w, top + band + extra}, ts,
                            ChartAlign::centre, ChartAnchor::top, color, bold);
  return extra;
}

namespace {

constexpr model::Rgba kDefaultText = chart_rgba(0x59, 0x59, 0x59);

model::Rgba chart_unstated_text_color(const model::ColorContext& colors) {
  // The grey reads on the light backgrounds a dark text colour goes with; a colour map that
  // makes the text colour light (a dark theme) is followed.
  const model::Rgba tx1 = model::color_resolve(colors, model::Color::scheme(model::SchemeSlot::kTx1));
  return chart_color_is_light(tx1) ? tx1 : kDefaultText;
}

}  // namespace

double chart_base_text_size(const model::Chart& chart, double w, double h) {
  if (chart.axis_text_size) return *chart.axis_text_size;
  if (chart.category_label_fit == model::CategoryLabelFit::deck) return kUnstatedChartTextSize;
  return base::clamp_f64(std::min(w, h) / 22, 7, 18);
}

void render_chart(RenderCanvas& canvas, const model::ColorContext& colors, const model::Chart& chart,
                  const Affine& T, double w, double h, const BoxWhiskerInput* box_whisker) {
  using namespace chart_draw;
  const Rgba text = chart.text_color ? model::color_resolve(colors, *chart.text_color) : chart_unstated_text_color(colors);
  if (chart.chart_area_fill) fill_area(canvas, colors, *chart.chart_area_fill, T, 0, 0, w, h);
  const double s = chart_base_text_size(chart, w, h);
  ChartCover cover(colors, chart, {0, 0, w, h});
  const ChartScene sc{canvas, colors, chart, T, s, text, w, h, &cover};

  double top = 0.04 * h;
  std::optional<Box> placed_title;
  if (chart.title) {
    const double ts = chart.title_text_size.value_or(1.4 * s);
    const ChartTextRoleScope role(ChartBoxKind::title);
    render_chart_title(sc, *chart.title, ts, w, h, top, placed_title);
  }
  const auto entries = legend_entries(colors, chart);
  double left = 0.04 * w, right = 0.96 * w, bottom = 0.96 * h;
  // A legend or a title the chart part places in the chart's lower third, beside the plot's
  // extent: the category labels under the plot keep clear of it.
  std::optional<double> floor;
  const auto keep_clear_of = [&](const Box& placed) {
    if (placed.y0 >= h * 2 / 3 && placed.x0 < right && placed.x1 > left) floor = std::min(floor.value_or(h), placed.y0);
  };
  if (!entries.empty() && chart.legend_position) {
    Box legend;
    render_legend(sc, entries, w, h, left, top, right, bottom, legend);
    const auto& m = chart.legend_layout;
    if (m && (m->x || m->y) && !chart.legend_overlay) keep_clear_of(legend);
  }
  if (placed_title) keep_clear_of(*placed_title);
  Box plot{left, top, right, bottom};
  std::optional<Box> inner;
  if (const auto& m = chart.plot_area_layout; m && m->w && m->h) {
    const Box placed = manual_box(*m, plot, w, h);
    if (m->inner) {
      // Room around the inner box for the value labels, the category labels and the axis titles.
      const double lt = chart.value_axis_title ? 1.9 * s : 0, bt = chart.category_axis_title ? 1.9 * s : 0;
      inner = placed;
      plot = {placed.x0 - 4 * s - lt, placed.y0, placed.x1, placed.y1 + 1.8 * s + bt};
    } else {
      plot = placed;
    }
  }
  switch (chart.kind) {
    case ck::kPie:
    case ck::kDoughnut:
    case ck::kFunnel:
    case ck::kTreemap:
    case ck::kSunburst:
    case ck::kRegionMap:
    case ck::kRadar:
    case ck::kFilledRadar:
      if (inner) plot = *inner;
      chart_layout_add_area(ChartBoxKind::plot_area, ChartAxisId::none, T, plot);
      break;
    default: break;
  }
  switch (chart.kind) {
    case ck::kPie:
    case ck::kDoughnut: render_pie_chart(canvas, colors, chart, T, plot, s, text, w, h); return;
    case ck::kFunnel:
    case ck::kTreemap:
    case ck::kSunburst:
    case ck::kRegionMap: render_chartex_chart(canvas, colors, chart, T, plot, s, text); return;
    case ck::kRadar:
    case ck::kFilledRadar: draw_radar(sc, plot); return;
    default: break;
  }
  const AxisFrame f = layout_axes(sc, plot, inner, floor);
  const ValueToPosition to_position = [&f](double v) { return f.value_to_position(v); };
  if (box_whisker) {
    chart_count_series_labels_left_out(chart);
    render_box_whisker_series(canvas, colors, chart, *box_whisker, T, {f.x0, f.y0, f.x1, f.y1}, f.band, f.horizontal,
                              to_position);
    return;
  }
  std::vector<ErrorBarMark> marks;
  render_series(sc, f, to_position, marks);
  render_trendlines(sc, f);
  render_error_bars(sc, f, marks);
  render_base_line(sc, f);
}

void render_chart_frame(RenderCanvas& canvas, const model::ColorContext& colors, const model::Chart& chart,
                        const Affine& transform, double w, double h) {
  namespace ck = model::chart_kind;
  // What the slide painted under the frame, read before the chart paints over it.
  const ChartUnderlayScope under(canvas, colors, chart, transform, w, h);
  if (chart.kind == ck::kHistogram || chart.kind == ck::kPareto) {
    const model::Chart prepared = model::chart_prepare_series(chart);
    render_chart(canvas, colors, prepared, transform, w, h, nullptr);
  } else if (chart.kind == ck::kBoxWhisker) {
    const BoxWhiskerPrepared prepared = boxwhisker_prepare(chart);
    render_chart(canvas, colors, prepared.chart, transform, w, h, &prepared.stats);
  } else {
    render_chart(canvas, colors, chart, transform, w, h, nullptr);
  }
}

}  // namespace quarvelin::render
