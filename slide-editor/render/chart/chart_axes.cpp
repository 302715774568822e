// A chart's axes: the axis titles, the value scales and the bands beside the plot, the plot
// rectangle and its fill, the gridlines and value labels, the categories along their axis and
// their labels, and the layout report of all of them.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "base/num.h"
#include "slide-editor/model/chart_axis.h"
#include "slide-editor/model/trendline.h"
#include "slide-editor/render/chart/chart_scene.h"
#include "slide-editor/render/chart/chart_text.h"

namespace quarvelin::render::chart_draw {

namespace {

constexpr Rgba kMinorGrid = chart_rgba(0xF2, 0xF2, 0xF2);
constexpr Rgba kMajorGrid = chart_rgba(0xD9, 0xD9, 0xD9);

int find_bar_kind(const model::Chart& chart) {
  if (chart.kind != ck::kCombo) return model::chart_kind_draws_bars(chart.kind) && !chart.series.empty() ? chart.kind : -1;
  for (const auto& s : chart.series) {
    if (model::chart_kind_draws_bars(s.kind)) return s.kind;
    if (s.kind == ck::kCombo || s.kind == ck::kNone) return 0;
  }
  return -1;
}

// The plot area, the axis bands and the axes' mappings, for a layout report.
void report_axes(const ChartScene& sc, const AxisFrame& f, const model::ChartAxisScale& scale, Box outer) {
  ChartLayout& out = *chart_layout_sink();
  const Affine& T = sc.T;
  const auto& chart = sc.chart;
  chart_layout_add_area(ChartBoxKind::plot_area, ChartAxisId::none, T, {f.x0, f.y0, f.x1, f.y1});
  // Canvas pixel of a frame position along x (across) or y (otherwise).
  const auto along = [&](double p, bool across) {
    const Point a = across ? T.apply({p, f.y1}) : T.apply({f.x0, p});
    const Point b = across ? T.apply({p + 1, f.y1}) : T.apply({f.x0, p + 1});
    return std::abs(b.x - a.x) >= std::abs(b.y - a.y) ? a.x : a.y;
  };
  const auto across_span = [&](bool horizontal, double& lo, double& hi) {
    const ChartRect r = chart_canvas_rect(T, {f.x0, f.y0, f.x1, f.y1});
    lo = horizontal ? r.y0 : r.x0;
    hi = horizontal ? r.y1 : r.x1;
  };
  ChartValueAxis primary;
  primary.axis = ChartAxisId::value;
  primary.horizontal = f.horizontal;
  primary.log = f.primary.log;
  primary.log_base = f.primary.log_base;
  primary.minimum = f.primary.log ? std::pow(f.primary.log_base, scale.min) : scale.min;
  primary.maximum = f.primary.log ? std::pow(f.primary.log_base, scale.max) : scale.max;
  primary.major_unit = scale.major_unit;
  primary.pixel_at_minimum = along(f.unclamped_position(primary.minimum, false), f.horizontal);
  primary.pixel_at_maximum = along(f.unclamped_position(primary.maximum, false), f.horizontal);
  across_span(f.horizontal, primary.across_start, primary.across_end);
  if (!f.xscale) out.value_axes.push_back(primary);
  if (f.horizontal) {
    if (!chart.value_axis_deleted) chart_layout_add_area(ChartBoxKind::axis, ChartAxisId::value, T, {f.x0, f.y1, f.x1, outer.y1});
  } else if (!chart.value_axis_deleted) {
    chart_layout_add_area(ChartBoxKind::axis, ChartAxisId::value, T,
                          f.value_labels_right ? Box{f.x1, f.y0, outer.x1, f.y1} : Box{outer.x0, f.y0, f.x0, f.y1});
  }
  if (f.secondary) {
    ChartValueAxis second;
    second.axis = ChartAxisId::secondary;
    second.minimum = f.secondary->min;
    second.maximum = f.secondary->max;
    second.major_unit = f.secondary->major_unit;
    second.pixel_at_minimum = along(f.secondary_position(second.minimum), false);
    second.pixel_at_maximum = along(f.secondary_position(second.maximum), false);
    across_span(false, second.across_start, second.across_end);
    out.value_axes.push_back(second);
    if (!chart.secondary_axis_deleted)
      chart_layout_add_area(ChartBoxKind::axis, ChartAxisId::secondary, T, {f.x1, f.y0, outer.x1, f.y1});
  }
  if (f.xscale) {
    // Scatter charts: x across, the primary axis upwards.
    out.value_axes.push_back(primary);
    ChartValueAxis x;
    x.axis = ChartAxisId::x_value;
    x.horizontal = true;
    x.minimum = f.xscale->min;
    x.maximum = f.xscale->max;
    x.major_unit = f.xscale->major_unit;
    x.pixel_at_minimum = along(f.x_position(x.minimum), true);
    x.pixel_at_maximum = along(f.x_position(x.maximum), true);
    across_span(true, x.across_start, x.across_end);
    out.value_axes.push_back(x);
    chart_layout_add_area(ChartBoxKind::axis, ChartAxisId::x_value, T,
                          f.labels_far ? Box{f.x0, outer.y0, f.x1, f.y0} : Box{f.x0, f.y1, f.x1, outer.y1});
    return;
  }
  ChartCategoryAxis categories;
  categories.horizontal = !f.horizontal;
  across_span(!f.horizontal, categories.across_start, categories.across_end);
  for (std::size_t i = 0; i < f.n; ++i) {
    const double a = along(f.category_lead(i), !f.horizontal);
    const double b = along(f.category_lead(i) + f.category_width(i), !f.horizontal);
    categories.bands.push_back({i < chart.categories.size() ? chart.categories[i] : std::string(), std::min(a, b),
                                std::max(a, b)});
  }
  out.category_axis = std::move(categories);
  if (f.horizontal) {
    chart_layout_add_area(ChartBoxKind::axis, ChartAxisId::category, T,
                          f.labels_far ? Box{f.x1, f.y0, outer.x1, f.y1} : Box{outer.x0, f.y0, f.x0, f.y1});
  } else {
    chart_layout_add_area(ChartBoxKind::axis, ChartAxisId::category, T,
                          f.labels_far ? Box{f.x0, outer.y0, f.x1, f.y0} : Box{f.x0, f.y1, f.x1, outer.y1});
  }
}

// The categories along the axis: their count, the forecast extents and the bands.
void place_categories(const model::Chart& chart, AxisFrame& f) {
  std::size_t n = chart.categories.size();
  for (const auto& ser : chart.series) n = std::max(n, ser.values.size());
  f.n = std::max<std::size_t>(n, 1);
  if (!model::chart_kind_is_scatter_like(chart.kind)) {
    for (const auto& ser : chart.series) {
      if (chart.kind == ck::kCombo && model::chart_kind_is_scatter_like(ser.kind)) continue;
      const std::size_t count_t = std::min(ser.trendlines.size(), kMaxTrendlines);
      for (std::size_t t = 0; t < count_t; ++t) {
        const auto& tl = ser.trendlines[t];
        if (tl.kind == model::TrendlineKind::kMovingAverage) continue;
        if (tl.forward && std::isfinite(*tl.forward) && *tl.forward > 0)
          f.forward = std::max(f.forward, std::min(*tl.forward, 3.0));
        if (tl.backward && std::isfinite(*tl.backward) && *tl.backward > 0)
          f.backward = std::max(f.backward, std::min(*tl.backward, 3.0));
      }
    }
  }
  const double slots = static_cast<double>(f.n) + f.backward + f.forward;
  f.band = (f.horizontal ? f.y1 - f.y0 : f.x1 - f.x0) / slots;
  f.reversed = f.horizontal ? !chart.category_axis_reversed : chart.category_axis_reversed;
  // Relative widths share the categories' extent when every category has a usable one.
  if (chart.category_widths.size() >= f.n) {
    double total = 0;
    bool usable = true;
    for (std::size_t i = 0; i < f.n; ++i) {
      const double w = chart.category_widths[i];
      usable = usable && std::isfinite(w) && w > 0;
      total += usable ? w : 0;
    }
    if (usable && std::isfinite(total) && total > 0) {
      const double extent = static_cast<double>(f.n) * f.band;
      double at = 0;
      for (std::size_t i = 0; i < f.n; ++i) {
        f.offsets.push_back(at);
        f.widths.push_back(extent * chart.category_widths[i] / total);
        at += f.widths.back();
      }
    }
  }

}

// The layout of one chart's axes, step by step, over what the steps share: the axis titles,
// the scales and the bands beside the plot, the plot rectangle, gridlines and value labels,
// the categories and their labels. With an inner box the plot takes exactly that box, its
// labels and titles placed around it. `floor` is the top of text the chart part placed below
// the plot (a legend), which the category labels keep clear of.
struct AxisLayout {
  const ChartScene& sc;
  const model::Chart& chart;
  const double s;
  const Box box;
  const std::optional<Box> inner;
  const std::optional<double> floor;
  double left = 0, top = 0, right = 0, bottom = 0;
  AxisFrame f;
  model::ChartAxisScale scale;
  bool log = false;
  double log_base = 10;
  std::vector<double> ticks;
  double value_band = 0, secondary_band = 0, bottom_band = 0;
  double far_band = 0;  // a bar chart's category labels right of its plot
  bool left_title_drawn = false;
  std::optional<CategoryLabelPlan> below;  // the category labels under a vertical chart's plot
  std::optional<SideLabelPlan> beside;     // the category labels beside a horizontal chart's plot
  double L = 0, R = 0;                     // the outer edges of the value and the secondary bands

  AxisLayout(const ChartScene& scene, Box b, std::optional<Box> in, std::optional<double> fl)
      : sc(scene), chart(scene.chart), s(scene.s), box(b), inner(in), floor(fl), left(b.x0), top(b.y0),
        right(b.x1), bottom(b.y1), log_base(scene.chart.log_base.value_or(10)) {
    if (floor && !inner && *floor - 0.5 * s > top) bottom = std::min(bottom, *floor - 0.5 * s);
  }

  double label_width(std::string_view text) const {
    return chart_text_size(sc.colors, text, s, chart.category_labels_bold).width;
  }
  // The category labels' widths and ink from one layout of each text, kept while labels are
  // planned.
  struct LabelMeasures {
    const AxisLayout& axes;
    double size;
    std::unordered_map<std::string, ChartTextMeasure> seen;
    const ChartTextMeasure& of(std::string_view text) {
      auto at = seen.find(std::string(text));
      if (at == seen.end())
        at = seen.emplace(std::string(text), chart_text_measure(axes.sc.colors, text, size,
                                                                axes.chart.category_labels_bold)).first;
      return at->second;
    }
    LabelMeasure width() {
      return [this](std::string_view text) { return of(text).width; };
    }
    LabelInkMeasure ink() {
      return [this](std::string_view text) {
        const ChartTextMeasure& m = of(text);
        return LabelInk{m.ink_top, m.ink_bottom};
      };
    }
  };
  bool has_category_labels() const { return !(scatter_type(chart) && chart_x_value_range(chart.series, {}).found); }

  // Bar kind and direction.
  void find_direction() {
    f.bar_kind = find_bar_kind(chart);
    f.horizontal = model::chart_kind_is_horizontal_bar(chart.kind) ||
                   (chart.kind == ck::kCombo && f.bar_kind >= 0 &&
                    model::chart_kind_is_horizontal_bar(static_cast<model::ChartKind>(f.bar_kind)));
    value_band = f.horizontal ? 4.5 * s : 0;
    bottom_band = f.horizontal ? 1.6 * s : 1.8 * s;
  }

  void draw_axis_titles() {
    const auto* bottom_title = f.horizontal ? &chart.value_axis_title : &chart.category_axis_title;
    const auto* left_title = f.horizontal ? &chart.category_axis_title : &chart.value_axis_title;
    // Axis titles are bold unless the chart says otherwise.
    const std::optional<bool>& bottom_bold = f.horizontal ? chart.value_axis_title_bold : chart.category_axis_title_bold;
    const std::optional<bool>& left_bold = f.horizontal ? chart.category_axis_title_bold : chart.value_axis_title_bold;
    if (*bottom_title && !(*bottom_title)->empty()) {
      const ChartTextRoleScope role(ChartBoxKind::axis_title, f.horizontal ? ChartAxisId::value : ChartAxisId::category);
      draw_furniture_text(sc, **bottom_title, {left, bottom - 1.6 * s, right, bottom}, s, ChartAlign::centre,
                          ChartAnchor::bottom, bottom_bold.value_or(true));
      bottom -= 1.9 * s;
    }
    if (*left_title && !(*left_title)->empty()) {
      const double half = (bottom - top) / 2;
      // A quarter turn against the clock about the centre of the title band.
      const Affine turn{0, -1, 1, 0, left + 0.8 * s, (top + bottom) / 2};
      const ChartTextRoleScope role(ChartBoxKind::axis_title, f.horizontal ? ChartAxisId::category : ChartAxisId::value);
      draw_furniture_text(sc, turn, **left_title, {-half, -0.8 * s, half, 0.8 * s}, s, ChartAlign::centre,
                          ChartAnchor::middle, left_bold.value_or(true));
      left += 1.9 * s;
      left_title_drawn = true;
    }
  }

  // Tick target for the plot's length along the value axis, below being the room under it.
  std::uint32_t tick_target(double below) const {
    const double raw_n = f.horizontal ? std::floor((right - left - value_band - far_band) / (6 * s))
                                      : std::floor((bottom - top - below) / (1.9 * s));
    return static_cast<std::uint32_t>(clamped_count(raw_n, 2, 12));
  }

  // The scales, their ticks, and the bands beside a vertical chart's plot.
  void size_axes(std::uint32_t N) {
    log = false;
    if (const auto l = model::axis_log_scale(chart, N)) {
      scale = *l;
      log = true;
    } else if (const auto p = model::chart_value_axis_scale(chart, false, N)) {
      scale = *p;
      if (chart.kind == ck::kBubble) {
        // Room for the bubbles: the plot's height is known here, its width at most this.
        const double height = bottom - top - 1.8 * s, width = right - left - 1.5 * s;
        const auto range = model::chart_value_range(chart, false);
        if (range && height > 0 && width > 0) {
          const auto [lo, hi] = bubble_padded_range(chart, false, range->first, range->second, height,
                                                    0.125 * std::min(width, height));
          scale = model::axis_nice_scale(lo, hi, chart.primary_axis, N, true);
        }
      }
    } else {
      scale = model::axis_nice_scale(0, 1, {}, N, true);
    }
    if (!f.horizontal) f.secondary = model::chart_value_axis_scale(chart, true, N);
    const std::int64_t count = tick_count(scale.min, scale.max, scale.major_unit);
    ticks = chart_axis_range_values(log, log_base, scale.min, scale.major_unit, 0, count);
    if (!f.horizontal) {
      value_band = chart.value_axis_deleted
                       ? 0.5 * s
                       : std::min(std::max(1.5 * s, chart_axis_label_width(false, {}, ticks, chart, s)),
                                  0.3 * (right - left));
    }
    secondary_band = 0;
    if (f.secondary && !f.horizontal && !chart.secondary_axis_deleted) {
      const SecondaryAxisTicks t{f.secondary->min, f.secondary->max, f.secondary->major_unit};
      secondary_band = std::min(std::max(1.5 * s, chart_axis_label_width(true, t, {}, chart, s)), 0.3 * (right - left));
    }
  }

  // A scale value as the mapping takes it (a log scale's exponent raised).
  double scale_value(double u) const { return log ? std::pow(log_base, u) : u; }

  bool labels_far() const { return category_labels_far(chart, scale_value(scale.max)); }
  bool x_scale_reversed() const { return scatter_x_reversed(chart); }

  // The categories' bands along the axis, before the plot is final.
  std::vector<CategoryLabelSlot> probe_slots(const AxisFrame& probe_frame) const {
    AxisFrame probe = probe_frame;
    place_categories(chart, probe);
    std::vector<CategoryLabelSlot> slots;
    slots.reserve(chart.categories.size());
    for (std::size_t i = 0; i < chart.categories.size(); ++i)
      slots.push_back({probe.category_centre(i), probe.category_width(i)});
    return slots;
  }

  // Vertical charts: the category labels' plan, and the room they take below the plot.
  void plan_labels_below() {
    AxisFrame probe = f;
    if (inner) probe.x0 = inner->x0, probe.x1 = inner->x1;
    const auto slots = probe_slots(probe);
    LabelMeasures measures{*this, s, {}};
    // Turned labels take at most 40 % of the box's height; under a plot placed by the chart part,
    // the room down to the frame's foot, to the axis title drawn below them, or to the text
    // the chart part placed there.
    const bool bottom_title_drawn = bottom < box.y1;
    double foot = bottom_title_drawn ? bottom : 0.99 * sc.h;
    if (inner && floor && *floor > inner->y1) foot = std::min(foot, *floor - 0.3 * s);
    double room = inner ? foot - inner->y1 : 0.4 * (bottom - top);
    // Above the plot: the room up to the top of the box.
    if (inner && f.labels_far) room = inner->y0 - std::max(top, 0.01 * sc.h);
    below = plan_category_labels(chart, chart.categories, slots, s, room, measures.width(), measures.ink());
    if (below->depth > bottom_band + 1e-9) {
      bottom_band = below->depth;
      if (!inner) {
        const std::uint32_t N = tick_target(bottom_band);
        if (N != tick_target(1.8 * s)) size_axes(N);
      }
    }
  }

  // Horizontal charts: the category labels' plan, and the band it takes left of the plot: as
  // wide as the widest label drawn, at most 40 % of the chart's width.
  void plan_labels_beside() {
    AxisFrame probe = f;
    probe.y0 = inner ? inner->y0 : top;
    probe.y1 = inner ? inner->y1 : bottom - bottom_band;
    const auto slots = probe_slots(probe);
    LabelMeasures measures{*this, s, {}};
    const double line = chart_text_size(sc.colors, "Ag", s, chart.category_labels_bold).height;
    double room = std::min(0.4 * sc.w, 0.6 * (right - left));
    if (inner && f.labels_far) {
      room = std::min(room, 0.99 * sc.w - inner->x1);
    } else if (inner) {
      room = std::min(room, inner->x0 - (left_title_drawn ? left : 0.01 * sc.w));
    }
    beside = plan_side_labels(chart, chart.categories, slots, s, std::max(line, 1.2 * s), room - 0.9 * s, measures.width(),
                              measures.ink());
    const std::uint32_t N = tick_target(0);
    // At least half the first value label's width, which is centred on the plot's left edge.
    const double half_value_label = 0.5 * chart_axis_label_width(false, {}, ticks, chart, s);
    if (f.labels_far) {
      value_band = std::max(0.5 * s, half_value_label);
      far_band = std::max({1.5 * s, beside->width + 0.9 * s, half_value_label});
    } else {
      value_band = std::max({1.5 * s, beside->width + 0.9 * s, half_value_label});
    }
    if (!inner && tick_target(0) != N) size_axes(tick_target(0));
  }

  // The plot rectangle.
  void place_plot() {
    f.x0 = left + value_band;
    f.y0 = top;
    f.x1 = right - secondary_band - far_band;
    f.y1 = bottom - bottom_band;
    if (f.value_labels_right) f.x0 = left + 0.5 * s, f.x1 = right - value_band;
    // Category labels above a column chart's plot: their band at the top, room at the foot
    // for half the lowest value label.
    if (!f.horizontal && f.labels_far) f.y0 = top + bottom_band, f.y1 = bottom - 0.6 * s;
    if (inner) f.x0 = inner->x0, f.y0 = inner->y0, f.x1 = inner->x1, f.y1 = inner->y1;
    L = inner ? f.x0 - value_band : left;
    R = inner ? f.x1 + secondary_band + far_band + (f.value_labels_right ? value_band : 0) : right;
    f.primary = ValueAxisMapping{.log = log,
                                 .log_base = log_base,
                                 .minimum = scale.min,
                                 .maximum = scale.max,
                                 .horizontal = f.horizontal,
                                 .plot = {f.x0, f.y0, f.x1, f.y1},
                                 .span = std::max(scale.max - scale.min, 1e-9),
                                 .reversed = chart.value_axis_reversed};
    f.secondary_reversed = chart.secondary_axis_reversed;
  }

  void fill_plot() const {
    if (chart.plot_area_fill) fill_area(sc.canvas, sc.colors, *chart.plot_area_fill, sc.T, f.x0, f.y0, f.x1, f.y1);
  }

  void grid_line(Path& path, double p) const {
    if (f.horizontal) {
      path.push_back(geom::PathSegment::move_to({p, f.y0}));
      path.push_back(geom::PathSegment::line_to({p, f.y1}));
    } else {
      path.push_back(geom::PathSegment::move_to({f.x0, p}));
      path.push_back(geom::PathSegment::line_to({f.x1, p}));
    }
  }

  void draw_minor_gridlines() const {
    if (!chart.minor_gridlines) return;
    const double m = std::max(scale.major_unit / 5, 1e-12);
    const std::int64_t minor = clamped_count(std::round(f.primary.span / m), 1, 500);
    Path path;
    for (std::int64_t i = 0; i <= minor; ++i) {
      if (i % 5 == 0) continue;
      const double u = scale.min + static_cast<double>(i) * m;
      grid_line(path, f.value_to_position(log ? std::pow(log_base, u) : u));
    }
    chart_stroke_path(sc.canvas, sc.T, path, kMinorGrid, chart_stroke(0.75));
  }

  void draw_major_gridlines_and_value_labels() const {
    const bool bold = chart.value_labels_bold;
    for (const double t : ticks) {
      const double p = f.value_to_position(t);
      const ChartTextRoleScope role(ChartBoxKind::tick_label, ChartAxisId::value);
      const std::string label = chart.value_axis_deleted ? std::string() : chart_axis_text(chart, false, t);
      if (f.horizontal) {
        draw_furniture_text(sc, label, {p - 30, f.y1 + 2, p + 30, f.y1 + 1.5 * s}, s, ChartAlign::centre,
                            ChartAnchor::top, bold);
      } else if (f.value_labels_right) {
        draw_furniture_text(sc, label, {f.x1 + 0.4 * s, p - s, R, p + s}, s, ChartAlign::left, ChartAnchor::middle,
                            bold);
      } else {
        draw_furniture_text(sc, label, {L, p - s, f.x0 - 0.4 * s, p + s}, s, ChartAlign::right, ChartAnchor::middle,
                            bold);
      }
      if (chart.major_gridlines) {
        Path path;
        grid_line(path, p);
        chart_stroke_path(sc.canvas, sc.T, path, kMajorGrid, chart_stroke(0.75));
      }
    }
  }

  void draw_secondary_labels() const {
    if (!f.secondary || chart.secondary_axis_deleted) return;
    const std::int64_t count2 = tick_count(f.secondary->min, f.secondary->max, f.secondary->major_unit);
    for (std::int64_t i = 0; i <= count2; ++i) {
      const double v = f.secondary->min + static_cast<double>(i) * f.secondary->major_unit;
      const double y = f.secondary_position(v);
      const ChartTextRoleScope role(ChartBoxKind::tick_label, ChartAxisId::secondary);
      draw_furniture_text(sc, chart_axis_text(chart, true, v), {f.x1 + 0.4 * s, y - s, R, y + s}, s, ChartAlign::left,
                          ChartAnchor::middle, chart.value_labels_bold);
    }
  }

  // The x scale of scatter charts.
  void place_x_scale() {
    if (f.horizontal || !scatter_type(chart)) return;
    const XValueRange xr = chart_x_value_range(chart.series, {});
    if (!xr.found) return;
    const auto target = static_cast<std::uint32_t>(clamped_count(std::floor((f.x1 - f.x0) / (2.5 * s)), 2, 12));
    // The x scale starts at zero or below: the bubbles' room is reckoned on that span.
    double lo = std::min(xr.min, 0.0), hi = xr.max;
    if (chart.kind == ck::kBubble) {
      std::tie(lo, hi) = bubble_padded_range(chart, true, lo, hi, f.x1 - f.x0,
                                             0.125 * std::max(std::min(f.x1 - f.x0, f.y1 - f.y0), 0.0));
    }
    f.xscale = model::axis_nice_scale(lo, hi, {}, target, false);
    f.x_reversed = x_scale_reversed();
  }

  void draw_x_labels() const {
    const auto& xs = *f.xscale;
    const std::int64_t xcount = tick_count(xs.min, xs.max, xs.major_unit);
    for (std::int64_t i = 0; i <= xcount; ++i) {
      const double v = xs.min + static_cast<double>(i) * xs.major_unit;
      const double x = f.x_position(v);
      const ChartTextRoleScope role(ChartBoxKind::tick_label, ChartAxisId::x_value);
      const std::string text = chart.x_number_writer ? chart.x_number_writer->text(v) : chart_x_axis_label(v);
      // Above the plot where the x axis crosses the y axis at its top.
      const Box room = f.labels_far ? Box{x - 30, f.y0 - 1.6 * s, x + 30, f.y0 - 3}
                                    : Box{x - 30, f.y1 + 3, x + 30, f.y1 + 1.6 * s};
      draw_furniture_text(sc, text, room, s, ChartAlign::centre, f.labels_far ? ChartAnchor::bottom : ChartAnchor::top,
                          chart.value_labels_bold);
    }
  }

  // The category labels beside a horizontal chart's plot, as planned.
  void draw_labels_beside() const {
    const double line = kLabelLine * s;
    std::size_t shown = 0;
    for (std::size_t i = 0; i < chart.categories.size() && i < beside->texts.size(); ++i) {
      if (!beside->shown(i)) continue;
      ++shown;
      const std::string& text = beside->texts[i];
      const double lines = static_cast<double>(std::count(text.begin(), text.end(), '\n') + 1);
      const double c = f.category_centre(i), half = std::max(s, 0.5 * lines * line + 0.1 * s);
      const ChartTextRoleScope role(ChartBoxKind::tick_label, ChartAxisId::category, std::nullopt, i,
                                    text.find('\n') != std::string::npos);
      if (f.labels_far) {
        draw_furniture_text(sc, text, {f.x1 + 0.4 * s, c - half, R, c + half}, s, ChartAlign::left, ChartAnchor::middle,
                            chart.category_labels_bold);
      } else {
        draw_furniture_text(sc, text, {L, c - half, f.x0 - 0.4 * s, c + half}, s, ChartAlign::right,
                            ChartAnchor::middle, chart.category_labels_bold);
      }
    }
    report_label_fit(beside->wrapped ? ChartLabelFitDrawn::wrapped : ChartLabelFitDrawn::flat, 0, beside->every,
                     beside->shortened, chart.categories.size(), shown, beside->cut);
  }

  void draw_labels() const {
    if (f.xscale) {
      draw_x_labels();
    } else if (beside) {
      draw_labels_beside();
    } else if (below) {
      render_category_labels(sc, f, *below);
    }
  }

  // The base value's position, and the layout report.
  AxisFrame finish() {
    const double base_value = log ? std::pow(log_base, scale.min) : base::clamp_f64(0, scale.min, scale.max);
    f.base_position = f.value_to_position(base_value);
    // The category axis line: at the base, or where the chart says the axis crosses.
    const double crossing = category_axis_crossing(chart, base_value, scale_value(scale.min), scale_value(scale.max));
    f.axis_position = f.value_to_position(crossing);
    f.crossing = crossing;
    if (chart_layout_sink() != nullptr) report_axes(sc, f, scale, {L, top, R, bottom});
    return std::move(f);
  }

  AxisFrame run() {
    find_direction();
    draw_axis_titles();
    size_axes(tick_target(1.8 * s));
    f.labels_far = labels_far();
    f.value_labels_right = x_scale_reversed() && !has_category_labels() && !f.secondary;
    if (f.horizontal) {
      plan_labels_beside();
    } else if (has_category_labels()) {
      f.x0 = left + value_band;
      f.y0 = top;
      f.x1 = right - secondary_band;
      plan_labels_below();
    }
    place_plot();
    fill_plot();
    draw_minor_gridlines();
    draw_major_gridlines_and_value_labels();
    draw_secondary_labels();
    place_categories(chart, f);
    place_x_scale();
    draw_labels();
    return finish();
  }
};

}  // namespace

AxisFrame layout_axes(const ChartScene& sc, Box box, std::optional<Box> inner, std::optional<double> floor) {
  return AxisLayout(sc, box, inner, floor).run();
}

}  // namespace quarvelin::render::chart_draw

namespace quarvelin::render {

std::string chart_x_axis_label(double v) {
  const double r = std::round(v);
  if (std::abs(v - r) < 1e-9) return base::format_i64(base::saturating_cast<std::int64_t>(r));
  std::string text = base::format_f64_fixed_exact(v, 1);
  if (text == "-0.0") text = "0";
  return text;
}

}  // namespace quarvelin::render
