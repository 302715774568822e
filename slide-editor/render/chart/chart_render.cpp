#include <algorithm>
#include <cmath>
#include <limits>
#include <initializer_list>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "base/num.h"
#include "base/text.h"
#include "slide-editor/model/chart_axis.h"
#include "slide-editor/model/chart_extended.h"
#include "slide-editor/model/presentation.h"
#include "slide-editor/model/trendline.h"
#include "slide-editor/model/trendline_label.h"
#include "slide-editor/render/chart/chart.h"
#include "slide-editor/render/chart/chart_helpers.h"
#include "slide-editor/render/chart/chart_label_color.h"
#include "slide-editor/render/chart/chart_labels.h"
#include "slide-editor/render/chart/chart_layout_sink.h"
#include "slide-editor/render/chart/chart_paint.h"
#include "slide-editor/render/chart/chart_point_labels.h"
#include "slide-editor/render/fills.h"

namespace quarvelin::render {

namespace {

namespace ck = model::chart_kind;
using model::Rgba;

constexpr Rgba kDefaultText = chart_rgba(0x59, 0x59, 0x59);
constexpr Rgba kMinorGrid = chart_rgba(0xF2, 0xF2, 0xF2);
constexpr Rgba kMajorGrid = chart_rgba(0xD9, 0xD9, 0xD9);
constexpr Rgba kBaseLine = chart_rgba(0xBF, 0xBF, 0xBF);
constexpr Rgba kConnector = chart_rgba(0xA6, 0xA6, 0xA6);
constexpr Rgba kTrendColors[4] = {chart_rgba(0x22, 0x22, 0x22), chart_rgba(0xB0, 0x30, 0x30),
                                  chart_rgba(0x1A, 0x5C, 0x7A), chart_rgba(0xA0, 0x68, 0x00)};
constexpr std::size_t kMaxTrendlines = 8;

std::int64_t clamped_count(double raw, std::int64_t lo, std::int64_t hi) {
  return std::clamp(base::saturating_cast<std::int64_t>(raw), lo, hi);
}
std::int64_t tick_count(double lo, double hi, double unit) {
  return clamped_count(std::round((hi - lo) / std::max(unit, 1e-12)), 1, kChartAxisMostTicks - 1);
}

const model::Presentation& presentation_of(const model::ColorContext& colors) {
  static const model::Presentation kNone;
  return colors.presentation ? *colors.presentation : kNone;
}

void fill_area(RenderCanvas& canvas, const model::ColorContext& colors, const model::Fill& fill, const Affine& T,
               double x0, double y0, double x1, double y1) {
  fill_path_with_fill(canvas, colors, fill, std::nullopt, rect_path(x0, y0, x1, y1), Box{x0, y0, x1, y1}, T,
                      model::PathFillMode::norm, 1.0, presentation_of(colors));
}

std::optional<double> chart_render_value_at(const model::ChartSeries& s, std::size_t i) {
  return i < s.values.size() ? s.values[i] : std::nullopt;
}

// ---- Axis frame ---------------------------------------------------------------------------

struct ErrorBarMark {
  double centre = 0, low = 0, high = 0, half = 0;
  bool caps = false;
};

struct AxisFrame {
  int bar_kind = -1;  // none
  bool horizontal = false;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ValueAxisMapping primary;
  std::optional<model::ChartAxisScale> secondary;
  std::optional<model::ChartAxisScale> xscale;
  std::uint64_t n = 1;
  double forward = 0, backward = 0, band = 0;
  // Variable-width categories: each band's offset from the first and its width (empty: equal bands).
  std::vector<double> offsets, widths;
  bool reversed = false;
  bool secondary_reversed = false;  // the secondary scale's maximum at the plot's bottom
  double base_position = 0;
  // Where the category axis line stands along the value axis, and whether the category labels
  // stand past the plot's far end (above a column chart's plot, right of a bar chart's).
  double axis_position = 0;
  bool labels_far = false;
  // The value the category axis crosses the primary value axis at (kept to the scale): where a
  // bar or an area on that axis grows from.
  double crossing = 0;
  // A scatter chart's x scale runs from its maximum at the plot's left, its value labels then
  // standing right of the plot.
  bool x_reversed = false;
  bool value_labels_right = false;

  double x_position(double v) const {
    const double span = std::max(xscale->max - xscale->min, 1e-9);
    return x0 + (x1 - x0) * (x_reversed ? xscale->max - v : v - xscale->min) / span;
  }

  double value_to_position(double v) const { return value_axis_position(primary, v); }
  double secondary_position(double v) const {
    const double lo = secondary->min, hi = secondary->max;
    const double c = base::clamp_f64(v, lo, hi);
    const double t = (secondary_reversed ? hi - c : c - lo) / std::max(hi - lo, 1e-9);
    return y1 - (y1 - y0) * t;
  }
  // The value's position without the clamp to the scale (log values floored as the mapping does).
  double unclamped_position(double v, bool on_secondary) const {
    if (on_secondary && secondary) {
      const double t = secondary_reversed ? secondary->max - v : v - secondary->min;
      return y1 - (y1 - y0) * t / std::max(secondary->max - secondary->min, 1e-9);
    }
    if (primary.log) {
      v = std::max(std::log(std::max(v, 2.2250738585072014e-308)) / std::log(primary.log_base), primary.minimum - 1);
    }
    const double t = primary.reversed ? (primary.maximum - v) / primary.span : (v - primary.minimum) / primary.span;
    return horizontal ? x0 + (x1 - x0) * t : y1 - (y1 - y0) * t;
  }
  double map(double v, bool on_secondary) const {
    return on_secondary && secondary ? secondary_position(v) : value_to_position(v);
  }
  double start() const { return horizontal ? y0 : x0; }
  double leading_index(std::size_t i) const {
    const double k = static_cast<double>(i);
    return reversed ? static_cast<double>(n) - 1 - k + forward : k + backward;
  }
  double category_centre(std::size_t i) const { return category_lead(i) + category_width(i) / 2; }
  // The band of category i: where it starts along the category axis, and its width.
  double category_lead(std::size_t i) const {
    if (i >= widths.size()) return start() + leading_index(i) * band;
    const double extent = static_cast<double>(n) * band;
    return start() + (reversed ? forward * band + extent - offsets[i] - widths[i] : backward * band + offsets[i]);
  }
  double category_width(std::size_t i) const { return i < widths.size() ? widths[i] : band; }
};

int find_bar_kind(const model::Chart& chart) {
  if (chart.kind != ck::kCombo) return model::chart_kind_draws_bars(chart.kind) && !chart.series.empty() ? chart.kind : -1;
  for (const auto& s : chart.series) {
    if (model::chart_kind_draws_bars(s.kind)) return s.kind;
    if (s.kind == ck::kCombo || s.kind == ck::kNone) return 0;
  }
  return -1;
}

bool series_scatter(const model::Chart& chart, const model::ChartSeries& s) {
  if (chart.kind == ck::kCombo) return s.kind == ck::kScatter || s.kind == ck::kBubble;
  return chart.kind == ck::kScatter || chart.kind == ck::kBubble;
}

}  // namespace

std::string chart_x_axis_label(double v) {
  const double r = std::round(v);
  if (std::abs(v - r) < 1e-9) return base::format_i64(base::saturating_cast<std::int64_t>(r));
  std::string text = base::format_f64_fixed_exact(v, 1);
  if (text == "-0.0") text = "0";
  return text;
}

namespace {

struct ChartScene {
  RenderCanvas& canvas;
  const model::ColorContext& colors;
  const model::Chart& chart;
  const Affine& T;
  double s;
  Rgba text;
  double w = 0, h = 0;  // the frame's size
  // The marks of every group, for the labels of a deck's chart that state no colour.
  ChartCover* cover = nullptr;
};

// Bubbles: the largest bubble's diameter is a quarter of the plot's shorter side, and a bubble's
// area follows its size; sizes that are not positive draw no bubble.
double bubble_radius_largest(const AxisFrame& f) { return 0.125 * std::max(std::min(f.x1 - f.x0, f.y1 - f.y0), 0.0); }

double largest_bubble_size(const model::Chart& chart) {
  double largest = 0;
  for (const auto& ser : chart.series) {
    if (chart.kind == ck::kCombo && ser.kind != ck::kBubble) continue;
    // A series without sizes draws bubbles of size 1.
    if (ser.bubble_sizes.empty()) largest = std::max(largest, 1.0);
    for (const auto& b : ser.bubble_sizes)
      if (b && std::isfinite(*b)) largest = std::max(largest, *b);
  }
  return largest;
}

double bubble_radius(const model::ChartSeries& ser, std::size_t i, double largest_size, double largest_radius) {
  if (!(largest_size > 0)) return 0;
  if (ser.bubble_sizes.empty()) return largest_radius * std::sqrt(1 / largest_size);
  if (i >= ser.bubble_sizes.size() || !ser.bubble_sizes[i]) return 0;
  const double b = *ser.bubble_sizes[i];
  if (!std::isfinite(b) || !(b > 0)) return 0;
  return largest_radius * std::sqrt(b / largest_size);
}

// The data range [lo, hi] along x or y widened so that every bubble of the bubble chart fits
// inside a plot of that extent: a bubble reaches its radius's share of the final span either way.
std::pair<double, double> bubble_padded_range(const model::Chart& chart, bool along_x, double lo, double hi,
                                              double extent, double largest_radius) {
  const double largest_size = largest_bubble_size(chart);
  if (!(extent > 0) || !(largest_radius > 0) || !(largest_size > 0) || !(hi >= lo)) return {lo, hi};
  double out_lo = lo, out_hi = hi;
  // The span grows with the padding; a few rounds settle it, as a bubble takes at most an
  // eighth of the extent on each side.
  for (int round = 0; round < 4; ++round) {
    const double span = out_hi - out_lo > 0 ? out_hi - out_lo : std::max(std::abs(hi), 1.0);
    double next_lo = lo, next_hi = hi;
    for (const auto& ser : chart.series) {
      const bool has_x = std::any_of(ser.x_values.begin(), ser.x_values.end(), [](const auto& x) { return x.has_value(); });
      for (std::size_t i = 0; i < ser.values.size(); ++i) {
        const auto y = ser.values[i];
        const auto x = has_x ? (i < ser.x_values.size() ? ser.x_values[i] : std::nullopt)
                             : std::optional<double>(static_cast<double>(i + 1));
        if (!y || !x || !std::isfinite(*y) || !std::isfinite(*x)) continue;
        const double v = along_x ? *x : *y;
        const double d = bubble_radius(ser, i, largest_size, largest_radius) / extent * span;
        next_lo = std::min(next_lo, v - d);
        next_hi = std::max(next_hi, v + d);
      }
    }
    out_lo = next_lo, out_hi = next_hi;
  }
  return {out_lo, out_hi};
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

bool scatter_type(const model::Chart& chart) {
  if (chart.kind == ck::kCombo) {
    return std::all_of(chart.series.begin(), chart.series.end(), [](const model::ChartSeries& ser) {
      return ser.kind == ck::kScatter || ser.kind == ck::kBubble;
    });
  }
  return chart.kind == ck::kScatter || chart.kind == ck::kBubble;
}

// How the category labels were fitted as drawn, for a layout report.
// `labels` of them, `drawn` drawn and `cut` of those shortened.
void report_label_fit(ChartLabelFitDrawn drawn, double angle, std::size_t every, bool shortened, std::size_t labels,
                      std::size_t shown, std::size_t cut) {
  if (ChartLeftOut* left_out = chart_left_out_sink()) {
    const auto count = [](std::size_t n) { return static_cast<std::uint32_t>(std::min<std::size_t>(n, UINT32_MAX)); };
    left_out->labels = count(labels);
    left_out->labels_drawn = count(shown);
    left_out->every = count(every);
    left_out->labels_shortened = count(cut);
  }
  ChartLayout* layout = chart_layout_sink();
  if (layout == nullptr) return;
  layout->category_labels_drawn = drawn;
  layout->category_label_angle = angle;
  layout->category_labels_every = static_cast<std::uint32_t>(std::min<std::size_t>(every, UINT32_MAX));
  layout->category_labels_shortened = shortened;
}

// The category labels under a vertical chart's plot (above it where the frame says so), as planned.
void render_category_labels(const ChartScene& sc, const AxisFrame& f, const CategoryLabelPlan& plan) {
  const auto& chart = sc.chart;
  const bool bold = chart.category_labels_bold;
  const double s = plan.size > 0 ? plan.size : sc.s, line = kLabelLine * s;
  const double k = plan.split_labels ? 2.8 : 1.6;
  const double t = plan.angle * 3.14159265358979323846 / 180;
  const double cos = std::cos(t), sin = std::sin(t);
  const auto measure = [&](std::string_view label) { return chart_text_size(sc.colors, label, s, bold).width; };
  std::size_t drawn = 0, cut = 0;
  bool shortened = false;
  // A band of text from `from` to `to` away from the plot's edge, as a box in frame coordinates.
  const bool above = f.labels_far;
  const auto band = [&](double x0, double x1, double from, double to) {
    return above ? Box{x0, f.y0 - to, x1, f.y0 - from} : Box{x0, f.y1 + from, x1, f.y1 + to};
  };
  const ChartAnchor anchor = above ? ChartAnchor::bottom : ChartAnchor::top;
  for (std::size_t i = 0; i < chart.categories.size(); ++i) {
    if (!plan.shown(i)) continue;
    const std::string& text = chart.categories[i];
    const double c = f.category_centre(i), half = f.category_width(i) / 2;
    const double width = i < plan.widths.size() ? plan.widths[i] : 0;
    switch (plan.form) {
      case CategoryLabelForm::split: {
        const std::string label = plan.split_labels ? split_label_once(text) : text;
        const ChartTextRoleScope role(ChartBoxKind::tick_label, ChartAxisId::category, std::nullopt, i, label != text);
        render_chart_text(sc.canvas, sc.colors, sc.T, label, band(c - half, c + half, 3, k * s), s, ChartAlign::centre,
                          anchor, sc.text, bold);
        break;
      }
      case CategoryLabelForm::whole:
      case CategoryLabelForm::stagger: {
        const double row = plan.form == CategoryLabelForm::stagger ? static_cast<double>(drawn % 2) * line : 0;
        const double room = std::max(half, width / 2 + 0.5 * s);
        const ChartTextRoleScope role(ChartBoxKind::tick_label, ChartAxisId::category, std::nullopt, i);
        render_chart_text(sc.canvas, sc.colors, sc.T, text, band(c - room, c + room, 3 + row, 3 + row + line), s,
                          ChartAlign::centre, anchor, sc.text, bold);
        break;
      }
      case CategoryLabelForm::turned: {
        // Turned about the end that meets the axis, that end's middle moved off the plot so that
        // no corner reaches into it; above the plot a label runs from that end, below it to it.
        const double lines = plan.split_labels ? 2 : 1, half_height = 0.5 * lines * line;
        const double off = 3 + half_height * std::abs(cos);
        const Affine turn{cos, sin, -sin, cos, c, above ? f.y0 - off : f.y1 + off};
        // Whether the label lies behind its turned end (reads towards it).
        const bool backwards = (plan.angle < 0) != above;
        const std::string whole = plan.split_labels ? split_label_once(text) : text;
        // A label longer than its room below the plot, or than the way to the frame's edge it
        // runs towards, is shortened to fit.
        double length = plan.length > 0 ? plan.length : width;
        if (std::abs(cos) > 1e-6) {
          const double edge = backwards == (cos > 0) ? c : sc.w - c;
          length = std::min(length, std::max(edge - half_height * std::abs(sin), 0.0) / std::abs(cos));
        }
        const std::string label = width > length ? shorten_label(whole, length, measure) : whole;
        shortened = shortened || label != whole;
        if (label != whole) ++cut;
        const double room = (label == whole ? width : length) + 0.5 * s;
        const ChartTextRoleScope role(ChartBoxKind::tick_label, ChartAxisId::category, std::nullopt, i,
                                      plan.split_labels && label.find('\n') != std::string::npos);
        render_chart_text(sc.canvas, sc.colors, sc.T.after(turn), label,
                          backwards ? Box{-room, -half_height, 0, half_height} : Box{0, -half_height, room, half_height},
                          s, backwards ? ChartAlign::right : ChartAlign::left, ChartAnchor::middle, sc.text, bold);
        break;
      }
    }
    ++drawn;
  }
  ChartLabelFitDrawn form = ChartLabelFitDrawn::flat;
  if (plan.form == CategoryLabelForm::turned) {
    form = ChartLabelFitDrawn::turned;
  } else if (plan.form == CategoryLabelForm::stagger) {
    form = ChartLabelFitDrawn::staggered;
  } else if (plan.form == CategoryLabelForm::split && plan.split_labels) {
    form = ChartLabelFitDrawn::wrapped;
  }
  report_label_fit(form, plan.form == CategoryLabelForm::turned ? plan.angle : 0, plan.every, shortened,
                   chart.categories.size(), drawn, cut);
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
      render_chart_text(sc.canvas, sc.colors, sc.T, **bottom_title, {left, bottom - 1.6 * s, right, bottom}, s,
                        ChartAlign::centre, ChartAnchor::bottom, sc.text, bottom_bold.value_or(true));
      bottom -= 1.9 * s;
    }
    if (*left_title && !(*left_title)->empty()) {
      const double half = (bottom - top) / 2;
      // A quarter turn against the clock about the centre of the title band.
      const Affine turn{0, -1, 1, 0, left + 0.8 * s, (top + bottom) / 2};
      const Affine rotated = sc.T.after(turn);
      const ChartTextRoleScope role(ChartBoxKind::axis_title, f.horizontal ? ChartAxisId::category : ChartAxisId::value);
      render_chart_text(sc.canvas, sc.colors, rotated, **left_title, {-half, -0.8 * s, half, 0.8 * s}, s,
                        ChartAlign::centre, ChartAnchor::middle, sc.text, left_bold.value_or(true));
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

  // Whether the category axis stands at the value scale's maximum: crossing there, or at a
  // stated value at or past it.
  bool category_axis_at_maximum() const {
    if (chart.category_axis_crosses == model::AxisCrossing::maximum) return true;
    return chart.category_axis_crosses == model::AxisCrossing::value &&
           chart.category_axis_crosses_at >= scale_value(scale.max);
  }

  // The category labels stand at the end of the value scale where the category axis stands:
  // its minimum's (the plot's foot or left, or on a reversed scale its top or right) unless
  // the axis crosses at the maximum.
  bool labels_far() const { return reversed_scale() != category_axis_at_maximum(); }
  // The primary scale runs from its maximum.
  bool reversed_scale() const { return chart.value_axis_reversed; }
  // A scatter chart's x scale runs from its maximum: the y axis, crossing it at its minimum,
  // stands right of the plot.
  bool x_scale_reversed() const { return scatter_type(chart) && chart.category_axis_reversed; }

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
                                 .reversed = reversed_scale()};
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
        render_chart_text(sc.canvas, sc.colors, sc.T, label, {p - 30, f.y1 + 2, p + 30, f.y1 + 1.5 * s}, s,
                          ChartAlign::centre, ChartAnchor::top, sc.text, bold);
      } else if (f.value_labels_right) {
        render_chart_text(sc.canvas, sc.colors, sc.T, label, {f.x1 + 0.4 * s, p - s, R, p + s}, s, ChartAlign::left,
                          ChartAnchor::middle, sc.text, bold);
      } else {
        render_chart_text(sc.canvas, sc.colors, sc.T, label, {L, p - s, f.x0 - 0.4 * s, p + s}, s, ChartAlign::right,
                          ChartAnchor::middle, sc.text, bold);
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
      render_chart_text(sc.canvas, sc.colors, sc.T, chart_axis_text(chart, true, v), {f.x1 + 0.4 * s, y - s, R, y + s},
                        s, ChartAlign::left, ChartAnchor::middle, sc.text, chart.value_labels_bold);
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
      render_chart_text(sc.canvas, sc.colors, sc.T, text, room, s, ChartAlign::centre,
                        f.labels_far ? ChartAnchor::bottom : ChartAnchor::top, sc.text, chart.value_labels_bold);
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
        render_chart_text(sc.canvas, sc.colors, sc.T, text, {f.x1 + 0.4 * s, c - half, R, c + half}, s,
                          ChartAlign::left, ChartAnchor::middle, sc.text, chart.category_labels_bold);
      } else {
        render_chart_text(sc.canvas, sc.colors, sc.T, text, {L, c - half, f.x0 - 0.4 * s, c + half}, s,
                          ChartAlign::right, ChartAnchor::middle, sc.text, chart.category_labels_bold);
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
    double crossing = base_value;
    switch (chart.category_axis_crosses) {
      case model::AxisCrossing::automatic: break;
      case model::AxisCrossing::minimum: crossing = scale_value(scale.min); break;
      case model::AxisCrossing::maximum: crossing = scale_value(scale.max); break;
      case model::AxisCrossing::value:
        crossing = base::clamp_f64(chart.category_axis_crosses_at, scale_value(scale.min), scale_value(scale.max));
        break;
    }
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

AxisFrame layout_axes(const ChartScene& sc, Box box, std::optional<Box> inner, std::optional<double> floor) {
  return AxisLayout(sc, box, inner, floor).run();
}

// ---- Bars -----------------------------------------------------------------------------------

// White on a dark fill, the chart's text colour on a light one (a chart not read from a deck).
Rgba chart_text_color_on(Rgba fill, Rgba text) {
  const double r = fill & 0xFF, g = (fill >> 8) & 0xFF, b = (fill >> 16) & 0xFF;
  return 0.299 * r + 0.587 * g + 0.114 * b < 150 ? kChartWhite : text;
}

// A marker of the named symbol (circle, square, diamond, triangle, x, cross, plus, star, dash,
// dot) centred on the point, radius r; none draws nothing, an unknown name a circle.
Path chart_marker_path(std::string_view symbol, Point c, double r) {
  using geom::PathSegment;
  const auto polygon = [&](std::initializer_list<Point> offsets) {
    Path path;
    for (const Point& o : offsets) {
      const Point p{c.x + o.x * r, c.y + o.y * r};
      path.push_back(path.empty() ? PathSegment::move_to(p) : PathSegment::line_to(p));
    }
    path.push_back(PathSegment::close());
    return path;
  };
  if (symbol == "none") return {};
  if (symbol == "square") return polygon({{-0.9, -0.9}, {0.9, -0.9}, {0.9, 0.9}, {-0.9, 0.9}});
  if (symbol == "diamond") return polygon({{0, -1.2}, {1.2, 0}, {0, 1.2}, {-1.2, 0}});
  if (symbol == "triangle") return polygon({{0, -1.2}, {1.1, 0.8}, {-1.1, 0.8}});
  if (symbol == "dash") return polygon({{-1, -0.25}, {1, -0.25}, {1, 0.25}, {-1, 0.25}});
  if (symbol == "dot") return chart_circle_path(c, 0.5 * r);
  if (symbol == "x" || symbol == "cross" || symbol == "plus" || symbol == "star") {
    // Two bars a third of the width thick, turned by 45 degrees for x and cross.
    const double t = 0.3;
    Path bars = polygon({{-1, -t}, {1, -t}, {1, t}, {-1, t}});
    const Path other = polygon({{-t, -1}, {t, -1}, {t, 1}, {-t, 1}});
    bars.insert(bars.end(), other.begin(), other.end());
    if (symbol == "plus") return bars;
    const double k = std::sqrt(0.5);
    for (auto& seg : bars) {
      for (auto& p : seg.p) {
        const double dx = p.x - c.x, dy = p.y - c.y;
        p = {c.x + k * (dx - dy), c.y + k * (dx + dy)};
      }
    }
    return bars;
  }
  return chart_circle_path(c, r);
}

// The bars of every bar series, category by category, then their data labels.
class BarPass {
 public:
  BarPass(const ChartScene& sc, const AxisFrame& f, std::vector<ErrorBarMark>& marks)
      : sc(sc), f(f), marks(marks), chart(sc.chart), selected(chart_collect_series_by_kind(chart)),
        stats(chart_collect_series_stats(selected)) {
    const auto bar_kind = static_cast<model::ChartKind>(f.bar_kind);
    stacked = model::chart_kind_is_stacking(bar_kind);
    percent = model::chart_kind_is_percent_stacked(bar_kind);
    waterfall = bar_kind == ck::kWaterfall;
    overlap = stacked ? 1.0 : base::clamp_f64(chart.overlap, -1, 1);
    // Bars of variable-width bands are as wide as their bands.
    gap = f.widths.empty() ? base::clamp_f64(chart.gap_width, 0, 5) : 0.0;
    if (waterfall) steps = model::chart_waterfall_steps(chart);
  }

  void run() {
    for (std::size_t c = 0; c < f.n; ++c) draw_category(c);
    draw_labels();
  }

 private:
  struct BarLabel {
    std::size_t series = 0, point = 0;
    std::string text;
    Box bar;
    Rgba fill = 0;
    // The bar's end lies below its base (vertical) or left of it (horizontal): a negative
    // value, or a positive one on a reversed axis.
    bool end_below_or_left = false;
  };
  // Where one bar stands: its value (a share of the category's total on 100 % stacks), the
  // values of its two ends, and its box.
  struct Bar {
    double v = 0, low = 0, high = 0;
    // The value the bar grows from: where the category axis crosses; a stack's segments and a
    // waterfall's steps stand on their own values, a bar on the secondary axis on its zero.
    double origin = 0;
    double lead = 0, width = 0;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool on_secondary = false;
  };

  void draw_category(std::size_t c) {
    const double k = static_cast<double>(std::max<std::size_t>(selected.size(), 1));
    const double band = f.category_width(c);
    const double barW = band / ((k - (k - 1) * overlap) + gap);
    const double step = (1 - overlap) * barW;
    const double g = (band - ((k - 1) * step + barW)) / 2;
    double positive = 0, negative = 0, total = 0;
    if (percent) {
      for (const auto& sel : selected) total += std::abs(chart_render_value_at(*sel.series, c).value_or(0));
      total = std::max(total, 1e-9);
    }
    for (std::size_t j = 0; j < selected.size(); ++j) {
      const auto& ser = *selected[j].series;
      const std::size_t index = selected[j].position;
      Bar b;
      b.v = chart_render_value_at(ser, c).value_or(0);
      if (percent) b.v /= total;
      b.on_secondary = chart.kind == ck::kCombo && ser.secondary && f.secondary;
      if (!waterfall && !stacked && !b.on_secondary) b.origin = f.crossing;
      if (waterfall) {
        if (c < steps.size()) b.low = steps[c].start, b.high = steps[c].end;
      } else if (!stacked) {
        b.low = std::min(b.v, b.origin), b.high = std::max(b.v, b.origin);
      } else if (b.v >= 0) {
        b.low = positive, b.high = positive + b.v, positive = b.high;
      } else {
        b.low = negative + b.v, b.high = negative, negative = b.low;
      }
      // A group's series run the way its categories do: the first nearest the start of the
      // axis, at the bottom of horizontal bars (their first category is the lowest).
      const std::size_t slot = f.reversed ? selected.size() - 1 - j : j;
      b.lead = f.category_lead(c) + g + (stacked ? 0 : static_cast<double>(slot) * step);
      b.width = barW;
      const double pl = f.map(b.low, b.on_secondary), ph = f.map(b.high, b.on_secondary);
      double ax, ay, bx, by;
      if (f.horizontal) ax = pl, ay = b.lead, bx = ph, by = b.lead + barW;
      else ax = b.lead, ay = ph, bx = b.lead + barW, by = pl;
      b.x0 = std::min(ax, bx), b.x1 = std::max(ax, bx), b.y0 = std::min(ay, by), b.y1 = std::max(ay, by);

      const Rgba color = color_of(ser, index, c, b);
      chart_fill_rect(sc.canvas, sc.T, b.x0, b.y0, b.x1, b.y1, color);
      sc.cover->add_rect({b.x0, b.y0, b.x1, b.y1}, color);
      if (!waterfall && chart_render_value_at(ser, c)) chart_note_if_hidden(sc.colors, chart, index, color);
      if (chart_layout_sink() != nullptr && (waterfall || chart_render_value_at(ser, c))) report(index, c, b);
      if (waterfall && !f.horizontal && c + 1 < f.n) {
        const double p = f.value_to_position(b.high);
        const Path line{geom::PathSegment::move_to({b.x1, p}), geom::PathSegment::line_to({b.x1 + band - barW, p})};
        chart_stroke_path(sc.canvas, sc.T, line, kConnector, chart_stroke(0.75));
      }
      if (ser.error_bars && j < stats.size()) {
        if (const auto e = model::error_bar_amounts(*ser.error_bars, stats[j], c, b.v < b.origin ? b.low : b.high)) {
          marks.push_back({b.lead + barW / 2, f.map(e->first, b.on_secondary), f.map(e->second, b.on_secondary),
                           std::min(barW, 0.8 * sc.s) / 2, ser.error_bars->end_cap});
        }
      }
      if (chart_point_labels_shown(chart, ser)) {
        const bool below = b.v < b.origin;
        const double end_at = below ? pl : ph, base_at = below ? ph : pl;
        const bool flipped = !waterfall && (f.horizontal ? end_at < base_at : end_at > base_at);
        // The share of the category's total that a 100 % stack's segment stands for; a deck's
        // chart shows percentages only on pies and doughnuts, as the office programs do.
        const std::optional<double> share =
            percent && !chart.from_deck ? std::optional<double>(b.v) : std::nullopt;
        std::string text = chart_point_label(chart, ser, c, chart_render_value_at(ser, c).value_or(0), share);
        if (!text.empty()) labels.push_back({index, c, std::move(text), {b.x0, b.y0, b.x1, b.y1}, color, flipped});
      }
    }
  }

  // A waterfall step's colour says whether it rises, falls or is a subtotal; a point's own fill
  // comes next, then one colour per category on a single series that varies them, then the
  // series' colour.
  Rgba color_of(const model::ChartSeries& ser, std::size_t index, std::size_t c, const Bar& b) const {
    if (waterfall) {
      const bool subtotal =
          std::find(chart.subtotal_points.begin(), chart.subtotal_points.end(), c) != chart.subtotal_points.end();
      return chart_auto_color(sc.colors, chart, subtotal ? 2 : (b.high < b.low ? 1 : 0));
    }
    return chart_bar_color(sc.colors, chart, ser, index, c);
  }

  // The bar as a mark of the layout, at the value it stands at: its end away from the base (a
  // waterfall step's end).
  void report(std::size_t index, std::size_t c, const Bar& b) const {
    const double end = waterfall ? (c < steps.size() ? steps[c].end : 0.0) : b.v >= b.origin ? b.high : b.low;
    const double along = b.lead + b.width / 2, at = f.map(end, b.on_secondary);
    // Cut when a value the bar shows lies past the scale: its end away from the base, and on a
    // waterfall both ends of its step. A base outside a scale that leaves out zero is not a
    // cut: such bars start at the axis.
    const auto past_scale = [&](double value) {
      return std::abs(f.unclamped_position(value, b.on_secondary) - f.map(value, b.on_secondary)) > 0.5;
    };
    const bool cut = past_scale(end) || (waterfall && past_scale(b.low == end ? b.high : b.low));
    chart_layout_add_mark(ChartBoxKind::bar, b.on_secondary ? ChartAxisId::secondary : ChartAxisId::value, sc.T,
                          {b.x0, b.y0, b.x1, b.y1}, index, c, f.horizontal ? Point{at, along} : Point{along, at},
                          f.horizontal, end, cut);
  }

  // Labels after every bar, so that no later bar covers one, where their chart part places
  // them: past the bar's end, inside its end, at its centre or inside its base; unsaid, at the
  // centre of a stacked segment and past the end of any other bar. A label inside its bar is in
  // the colour the deck states, else one that reads on the bar; on a chart not read from a deck,
  // white on a dark bar where the label fits inside it.
  void draw_labels() const {
    using P = model::DataLabelPosition;
    const double s = chart_data_label_unit(chart, sc.s);
    for (const auto& l : labels) {
      const ChartTextRoleScope role(ChartBoxKind::data_label, ChartAxisId::none, l.series, l.point);
      const Box& b = l.bar;
      const model::ChartSeries* ser = l.series < chart.series.size() ? &chart.series[l.series] : nullptr;
      const bool bold = ser != nullptr && chart_point_label_bold(chart, *ser, l.point);
      const double size = ser != nullptr ? chart_point_label_size(*ser, l.point, 0.9 * s) : 0.9 * s;
      // Where the label's own layout moves it from its place.
      const auto at = [&](Box room) { return ser ? chart_point_label_moved(*ser, l.point, room, sc.w, sc.h) : room; };
      const std::optional<Rgba> stated = ser ? chart_label_stated_color(sc.colors, chart, *ser, l.point) : std::nullopt;
      P place = stacked && !waterfall ? P::centre : P::outside_end;
      if (const auto said = ser ? chart_point_label_position(chart, *ser, l.point) : std::nullopt) {
        if (*said == P::outside_end || *said == P::inside_end || *said == P::centre || *said == P::inside_base)
          place = *said;
      }
      Rgba color = stated.value_or(sc.text);
      if (!stated && !chart.from_deck && place != P::outside_end) {
        const ChartTextSize m = chart_text_size(sc.colors, l.text, size, bold);
        if (m.width <= b.x1 - b.x0 && m.height <= b.y1 - b.y0) color = chart_text_color_on(l.fill, sc.text);
      }
      // Drawn kept inside the chart frame where it would run past it; a deck's label that
      // states no colour in one that reads over all it covers there.
      const auto put = [&](Box room, ChartAlign align, ChartAnchor anchor) {
        chart_draw_data_label(sc.canvas, sc.colors, sc.T, l.text, room, size, bold, align, anchor,
                              {color, !stated && chart.from_deck ? sc.cover : nullptr}, sc.w, sc.h,
                              ser ? chart_point_label_angle(chart, *ser, l.point) : 0.0);
      };
      // The bar's end and base along its value axis.
      const bool end_low = l.end_below_or_left;
      if (place == P::centre) {
        put(at(b), ChartAlign::centre, ChartAnchor::middle);
      } else if (f.horizontal) {
        // End at the right (or the left, for a bar that runs left).
        const bool at_end = place != P::inside_base;
        const bool right_side = at_end != end_low;  // the side of the bar the label keeps to
        if (place == P::outside_end) {
          const Box room = end_low ? Box{b.x0 - 40, b.y0, b.x0 - 2, b.y1} : Box{b.x1 + 2, b.y0, b.x1 + 40, b.y1};
          put(at(room), end_low ? ChartAlign::right : ChartAlign::left, ChartAnchor::middle);
        } else {
          const double pad = 0.2 * s;
          put(at({b.x0 + pad, b.y0, b.x1 - pad, b.y1}), right_side ? ChartAlign::right : ChartAlign::left,
              ChartAnchor::middle);
        }
      } else if (place == P::outside_end) {
        const Box room = end_low ? Box{b.x0 - 10, b.y1, b.x1 + 10, b.y1 + 1.4 * s}
                                 : Box{b.x0 - 10, b.y0 - 1.4 * s, b.x1 + 10, b.y0};
        put(at(room), ChartAlign::centre, end_low ? ChartAnchor::top : ChartAnchor::bottom);
      } else {
        // Inside the end or the base: the top of an upright bar's end, the bottom of its base.
        const bool top = (place == P::inside_end) != end_low;
        const Box room = top ? Box{b.x0 - 10, b.y0 + 0.15 * s, b.x1 + 10, b.y0 + 1.55 * s}
                             : Box{b.x0 - 10, b.y1 - 1.55 * s, b.x1 + 10, b.y1 - 0.15 * s};
        put(at(room), ChartAlign::centre, top ? ChartAnchor::top : ChartAnchor::bottom);
      }
    }
  }

  const ChartScene& sc;
  const AxisFrame& f;
  std::vector<ErrorBarMark>& marks;
  const model::Chart& chart;
  const std::vector<SelectedSeries> selected;
  const std::vector<model::SeriesStats> stats;
  bool stacked = false, percent = false, waterfall = false;
  double overlap = 0, gap = 0;
  std::vector<model::WaterfallStep> steps;
  std::vector<BarLabel> labels;
};

void render_bars(const ChartScene& sc, const AxisFrame& f, std::vector<ErrorBarMark>& marks) {
  if (f.bar_kind < 0) return;
  BarPass(sc, f, marks).run();
}

// ---- Lines, areas and scatter ---------------------------------------------------------------

// The points of one line, area or scatter series in the plot's pixels, with what each stands for.
struct SeriesPoints {
  std::vector<Point> pts;
  std::vector<std::size_t> at;  // the point index of each of pts
  std::vector<Point> floor;     // stacked areas: the top of the series below, under each of pts
  std::vector<double> levels;   // the value each of pts stands at (a stack's running total)
  double base = 0;              // plain areas: the position they are filled down to
};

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

struct AreaMarker {
  Path path;
  Rgba color = 0;
};

// A marker at each point in the colour `color_of` gives its point index. An area's markers wait in
// `area_markers` for every area, so that the area stacked on it does not cover them.
template <typename ColorOf>
void draw_series_markers(const ChartScene& sc, std::string_view symbol, const SeriesPoints& p, const ColorOf& color_of,
                         std::vector<AreaMarker>* area_markers) {
  for (std::size_t i = 0; i < p.pts.size(); ++i) {
    Path marker = chart_marker_path(symbol, p.pts[i], 3.5);
    if (marker.empty()) continue;
    if (area_markers != nullptr) {
      area_markers->push_back({std::move(marker), color_of(p.at[i])});
    } else {
      chart_fill_path(sc.canvas, sc.T, marker, color_of(p.at[i]));
      sc.cover->add_path(marker, color_of(p.at[i]));
    }
  }
}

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

// A point's own fill, which wins over the series colour.
Rgba point_fill_or(const ChartScene& sc, const model::ChartSeries& ser, std::size_t i, Rgba fallback) {
  for (const auto& dp : ser.data_points) {
    if (dp.index != i) continue;
    if (const auto own = chart_solid_color(sc.colors, dp.fill)) return *own;
  }
  return fallback;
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

// A bubble series, larger bubbles first so that none hides a smaller one; each point's radius
// is set in `radii`.
void draw_bubbles(const ChartScene& sc, const AxisFrame& f, const model::ChartSeries& ser, std::size_t index,
                  const SeriesPoints& p, std::vector<double>& radii) {
  const double largest = bubble_radius_largest(f);
  const double biggest_size = largest_bubble_size(sc.chart);
  if (auto* layout = chart_layout_sink(); layout != nullptr && !layout->bubble_scale) {
    // The frame's scale along x (the frame transforms only scale and move).
    const Point o = sc.T.apply({0, 0}), e = sc.T.apply({1, 0});
    layout->bubble_scale = ChartBubbleScale{biggest_size, largest * std::hypot(e.x - o.x, e.y - o.y)};
  }
  const Rgba fill = chart_fill_color(sc.colors, sc.chart, ser, index);
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < p.pts.size(); ++i) {
    const double r = bubble_radius(ser, p.at[i], biggest_size, largest);
    radii[i] = r;
    if (r > 0) order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return radii[a] > radii[b]; });
  for (const std::size_t i : order) {
    const Rgba c = point_fill_or(sc, ser, p.at[i], fill);
    const Path circle = chart_circle_path(p.pts[i], radii[i]);
    chart_fill_path(sc.canvas, sc.T, circle, chart_scale_alpha(c, 0.75));
    chart_stroke_path(sc.canvas, sc.T, circle, c, chart_stroke(0.75));
    sc.cover->add_disc(p.pts[i], radii[i], chart_scale_alpha(c, 0.75));
  }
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

// An area series' labels, drawn once every area is, so that none covers them.
struct AreaLabels {
  std::size_t index = 0;
  SeriesPoints points;
  Rgba fill = 0;  // the area's, as painted
};

// An area's labels in the middle of its band at each point, between its top and the series
// below it (or the axis): in the colour the deck states, else one that reads on the area.
void render_area_point_labels(const ChartScene& sc, const AreaLabels& l) {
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

void render_lines(const ChartScene& sc, const AxisFrame& f, std::vector<ErrorBarMark>& marks) {
  const auto& chart = sc.chart;
  const bool combo = chart.kind == ck::kCombo;
  std::vector<double> sums(f.n, 0.0);
  std::vector<bool> layered(f.n, false);
  std::vector<AreaMarker> area_markers;
  std::vector<AreaLabels> area_labels;
  for (std::size_t index = 0; index < chart.series.size(); ++index) {
    const auto& ser = chart.series[index];
    const model::ChartKind k = combo ? ser.kind : chart.kind;
    if (combo && (k == ck::kCombo || k == ck::kNone)) continue;
    if (model::chart_kind_draws_bars(k) || k == ck::kStock) continue;
    const bool on_secondary = combo && ser.secondary && f.secondary;
    const bool area = model::chart_kind_is_area(k);
    const Rgba color = area ? chart_fill_color(sc.colors, chart, ser, index) : chart_line_color(sc.colors, chart, ser, index);
    const bool scatter = model::chart_kind_is_scatter_like(k);
    const bool has_x = std::any_of(ser.x_values.begin(), ser.x_values.end(), [](const auto& x) { return x.has_value(); });
    // A scatter series with x values in a chart without an x scale has nowhere to go.
    if (scatter && has_x && !f.xscale) continue;
    const SeriesPoints p = series_points(sc, f, ser, k, on_secondary, has_x, sums, layered, marks);
    if (p.pts.empty()) continue;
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
      fill_area_series(sc, path, p, k == ck::kStackedArea, color);
      points_drawn = points_drawn || m > 1;
      if (markers) draw_series_markers(sc, symbol, p, [&](std::size_t) { return color; }, &area_markers);
      if (points_drawn) report_series_points(sc, p, radii, index, on_secondary, k == ck::kBubble);
      if (chart_point_labels_shown(chart, ser)) area_labels.push_back({index, p, chart_scale_alpha(color, 0.85)});
      continue;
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
    if (chart_point_labels_shown(chart, ser)) render_series_point_labels(sc, f, ser, index, k, p, radii);
  }
  for (const AreaMarker& m : area_markers) {
    chart_fill_path(sc.canvas, sc.T, m.path, m.color);
    sc.cover->add_path(m.path, m.color);
  }
  for (const AreaLabels& l : area_labels) render_area_point_labels(sc, l);
}

// ---- Trendlines, error bars and the base line ----------------------------------------------

struct Clipped {
  Point a, b;
};
// Parametric clipping of a segment to the rectangle; nothing when no part of it is inside.
std::optional<Clipped> clip_segment(Point a, Point b, double x0, double y0, double x1, double y1) {
  double t0 = 0, t1 = 1;
  const double d[2] = {b.x - a.x, b.y - a.y};
  const double lo[2] = {x0, y0}, hi[2] = {x1, y1}, p[2] = {a.x, a.y};
  for (int axis = 0; axis < 2; ++axis) {
    if (std::abs(d[axis]) < 1e-12) {
      if (p[axis] < lo[axis] || p[axis] > hi[axis]) return std::nullopt;
      continue;
    }
    double ta = (lo[axis] - p[axis]) / d[axis], tb = (hi[axis] - p[axis]) / d[axis];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return std::nullopt;
  }
  return Clipped{{a.x + t0 * d[0], a.y + t0 * d[1]}, {a.x + t1 * d[0], a.y + t1 * d[1]}};
}

double box_clearance(const std::vector<Point>& pts, double bx, double by, double w, double h) {
  double best = std::numeric_limits<double>::infinity();
  for (const Point& p : pts) {
    const double dx = std::max({bx - p.x, 0.0, p.x - (bx + w)});
    const double dy = std::max({by - p.y, 0.0, p.y - (by + h)});
    best = std::min(best, std::hypot(dx, dy));
  }
  return best;
}

void render_trendlines(const ChartScene& sc, const AxisFrame& f) {
  const auto& chart = sc.chart;
  const double s = sc.s;
  std::size_t label_k = 0;
  const bool combo = chart.kind == ck::kCombo;
  for (const auto& ser : chart.series) {
    if (ser.trendlines.empty()) continue;
    const bool scatter = series_scatter(chart, ser);
    const bool on_secondary = combo && ser.secondary;
    std::vector<double> xs, ys;
    for (std::size_t i = 0; i < f.n; ++i) {
      const auto y = chart_render_value_at(ser, i);
      if (!y || !std::isfinite(*y)) continue;
      double x = static_cast<double>(i + 1);
      if (scatter) {
        const auto xv = i < ser.x_values.size() ? ser.x_values[i] : std::nullopt;
        if (!xv || !std::isfinite(*xv)) continue;
        x = *xv;
      }
      xs.push_back(x);
      ys.push_back(*y);
    }
    NumericX bounds;
    if (scatter && f.xscale) {
      bounds = {true, f.xscale->min, f.xscale->max, f.x_reversed};
    } else if (scatter && !xs.empty()) {
      bounds = {true, *std::min_element(xs.begin(), xs.end()), *std::max_element(xs.begin(), xs.end())};
    }
    const PlotRect plot{f.x0, f.y0, f.x1, f.y1};
    const CategoryPlacement placement{f.reversed, f.n, f.backward, f.forward};
    const SecondaryRange range = f.secondary ? SecondaryRange{true, f.secondary->min, f.secondary->max}
                                             : SecondaryRange{};
    const std::size_t count = std::min(ser.trendlines.size(), kMaxTrendlines);
    for (std::size_t p = 0; p < count; ++p) {
      const auto& tl = ser.trendlines[p];
      const auto fit = model::trendline_fit(tl, xs, ys);
      if (!fit) continue;
      const auto [from, to] = model::trendline_x_extent(*fit, tl.forward, tl.backward);
      const auto curve = model::trendline_curve_points(*fit, from, to);
      Path path;
      std::vector<Point> recorded;
      Point last_end, prev;
      bool have_end = false, have_prev = false;
      for (const auto& cp : curve) {
        // The helper places the point along the category axis; along the value axis it would
        // clamp the value into the scale, which would lay an escaping curve along the plot's edge
        // instead of letting the clip below cut it there.
        auto mapped = chart_value_to_axis_position(plot, f.band, placement, f.horizontal, bounds, on_secondary,
                                                   {cp.x, cp.y}, range, f.primary);
        const double along = f.unclamped_position(cp.y, on_secondary);
        if (!mapped || !std::isfinite(along)) {
          have_prev = false;
          continue;
        }
        (f.horizontal ? mapped->x : mapped->y) = along;
        if (have_prev) {
          if (const auto piece = clip_segment(prev, *mapped, f.x0, f.y0, f.x1, f.y1)) {
            if (have_end && std::abs(piece->a.x - last_end.x) < 0.6 && std::abs(piece->a.y - last_end.y) < 0.6) {
              path.push_back(geom::PathSegment::line_to(piece->b));
            } else {
              path.push_back(geom::PathSegment::move_to(piece->a));
              path.push_back(geom::PathSegment::line_to(piece->b));
            }
            last_end = piece->b;
            have_end = true;
            if (recorded.size() < 64) {
              recorded.push_back(piece->a);
              recorded.push_back(piece->b);
            }
          }
        }
        prev = *mapped;
        have_prev = true;
      }
      if (path.empty()) continue;
      chart_stroke_path(sc.canvas, sc.T, path, kTrendColors[p % 4], chart_stroke(1.6, {6, 3.5}));
      const std::string label = model::trendline_label_text(tl, *fit);
      if (label.empty()) continue;
      const double lines = 1 + static_cast<double>(std::count(label.begin(), label.end(), '\n'));
      const double h = lines * 1.3 * s + 2;
      const double w = std::min(std::max(48.0, 0.62 * s * static_cast<double>(text_longest_line_chars(label, 0))),
                                0.72 * (f.x1 - f.x0));
      const double kk = static_cast<double>(label_k);
      const double yB = std::max(f.y1 - h - 4 - (h + 2) * kk, f.y0 + 4);
      const double yT = std::min(yB, f.y0 + 4 + (h + 2) * kk);
      const double xL = f.x0 + 4, xR = std::max(f.x1 - w - 4, f.x0 + 4);
      const Point candidates[4] = {{xL, yT}, {xR, yT}, {xL, yB}, {xR, yB}};
      Point chosen = candidates[0];
      if (!recorded.empty()) {
        double best = box_clearance(recorded, chosen.x, chosen.y, w, h);
        for (int c = 1; c < 4; ++c) {
          const double clearance = box_clearance(recorded, candidates[c].x, candidates[c].y, w, h);
          if (clearance > best) best = clearance, chosen = candidates[c];
        }
      }
      chart_fill_rect(sc.canvas, sc.T, chosen.x, chosen.y, chosen.x + w, chosen.y + h, kChartWhite);
      const ChartTextRoleScope role(ChartBoxKind::trendline_label);
      render_chart_text(sc.canvas, sc.colors, sc.T, label, {chosen.x, chosen.y, chosen.x + w, chosen.y + h},
                        base::clamp_f64(0.9 * s, 8, 13), ChartAlign::left, ChartAnchor::top, sc.text, false);
      ++label_k;
    }
  }
}

void render_error_bars(const ChartScene& sc, const AxisFrame& f, const std::vector<ErrorBarMark>& marks) {
  if (marks.empty()) return;
  Path path;
  const auto line = [&](double a0, double b0, double a1, double b1) {
    // (a, b) are (category axis, value axis) coordinates.
    if (f.horizontal) {
      path.push_back(geom::PathSegment::move_to({b0, a0}));
      path.push_back(geom::PathSegment::line_to({b1, a1}));
    } else {
      path.push_back(geom::PathSegment::move_to({a0, b0}));
      path.push_back(geom::PathSegment::line_to({a1, b1}));
    }
  };
  for (const auto& m : marks) {
    line(m.centre, m.low, m.centre, m.high);
    if (m.caps) {
      line(m.centre - m.half, m.low, m.centre + m.half, m.low);
      line(m.centre - m.half, m.high, m.centre + m.half, m.high);
    }
  }
  chart_stroke_path(sc.canvas, sc.T, path, sc.text, chart_stroke(0.75));
}

void render_base_line(const ChartScene& sc, const AxisFrame& f) {
  const double p = f.axis_position;
  const Path path = f.horizontal
                        ? Path{geom::PathSegment::move_to({p, f.y0}), geom::PathSegment::line_to({p, f.y1})}
                        : Path{geom::PathSegment::move_to({f.x0, p}), geom::PathSegment::line_to({f.x1, p})};
  chart_stroke_path(sc.canvas, sc.T, path, kBaseLine, chart_stroke(0.75));
}

// ---- Frame layout ------------------------------------------------------------------------------

std::vector<ChartLegendEntry> legend_entries(const model::ColorContext& colors, const model::Chart& chart) {
  switch (chart.kind) {
    case ck::kPie:
    case ck::kDoughnut: {
      if (chart_legend_keys_categories(chart)) return chart_kind_legend_entries(colors, chart, {});
      // Slices in their series' colour: the series drawn, a pie's first, each in its colour.
      const std::size_t drawn = chart.kind == ck::kPie ? std::min<std::size_t>(chart.series.size(), 1) : chart.series.size();
      std::vector<ChartLegendEntry> out;
      for (std::size_t j = 0; j < drawn; ++j)
        out.push_back({chart.series[j].name, chart_fill_color(colors, chart, chart.series[j], j)});
      return out;
    }
    case ck::kWaterfall: return chart_kind_legend_entries(colors, chart, {});
    case ck::kTreemap:
    case ck::kSunburst: {
      const auto roots = model::chart_hierarchy_build(chart);
      return chart_kind_legend_entries(colors, chart, roots);
    }
    case ck::kFunnel:
    case ck::kRegionMap: return {};
    default:
      if (chart_legend_keys_categories(chart)) return chart_category_legend_entries(colors, chart);
      return chart_series_legend_entries(chart.series, 0, chart, colors);
  }
}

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

// The title at the top, centred; broken into lines when it is wider than the chart, or where
// the chart part places it (its box then set in `placed_box`). `top` moves below the room it
// takes.
void render_chart_title(const ChartScene& sc, const std::string& title, double ts, double w, double h, double& top,
                        std::optional<Box>& placed_box) {
  const auto& m = sc.chart.title_layout;
  if (!m || !(m->x || m->y)) {
    top += 1.7 * ts + render_chart_title_lines(sc.canvas, sc.colors, sc.T, title, ts, w, top, sc.text, sc.chart.title_bold);
    return;
  }
  const double band = 1.3 * ts;
  const double wrap_width = 0.92 * w;
  const double one_line = chart_text_size(sc.colors, title, ts, sc.chart.title_bold).width;
  const bool wraps = one_line > wrap_width;
  const auto size = wraps ? chart_text_size(sc.colors, title, ts, sc.chart.title_bold, wrap_width) : ChartTextSize{one_line, 0};
  const double extra = wraps ? std::max(size.height - band, 0.0) : 0;
  const double tw = std::min(size.width, wrap_width);
  const Box placed = manual_box(*m, {(w - tw) / 2, top, (w + tw) / 2, top + band + extra}, w, h);
  // A hair wider than the text, so that rounding never breaks its last word onto a new line.
  const Box room{placed.x0, placed.y0, std::min(placed.x1 + 0.1 * ts, w), placed.y1};
  placed_box = room;
  if (wraps) {
    render_chart_text_wrapped(sc.canvas, sc.colors, sc.T, title, room, ts, ChartAlign::centre, ChartAnchor::top,
                              sc.text, sc.chart.title_bold);
  } else {
    render_chart_text(sc.canvas, sc.colors, sc.T, title, room, ts, ChartAlign::left, ChartAnchor::top, sc.text, sc.chart.title_bold);
  }
  top += 1.7 * ts + extra;
}

// A legend entry's label room (width, height) and whether its label is broken into lines.
struct LegendEntryRoom {
  double room = 0, height = 0;
  bool wrapped = false;
};

struct LegendFit {
  std::vector<LegendEntryRoom> rooms;
  std::size_t kept = 0;  // the entries drawn; the rest are left out
  double height = 0;
};

// Each entry's label room, its label broken into lines where wider than `limit`, and the
// entries that fit the legend's `room` of height: a column stacks them, rows lay them left to
// right and continue on a new row past the legend's width. The first is always kept.
LegendFit fit_legend_entries(const ChartScene& sc, const std::vector<ChartLegendEntry>& entries, bool vertical,
                             double width, double limit, double room) {
  const double s = sc.s;
  const bool bold = sc.chart.legend_bold;
  LegendFit fit{std::vector<LegendEntryRoom>(entries.size()), entries.size(), 0};
  const auto fit_label = [&](std::size_t k) {
    LegendEntryRoom e{0.55 * s * static_cast<double>(base::scalar_count(entries[k].label)) + s, 1.3 * s, false};
    const double most = std::max(limit, 2 * s);
    if (chart_text_size(sc.colors, entries[k].label, s, bold).width > most) {
      e = {most, std::max(chart_text_size(sc.colors, entries[k].label, s, bold, most).height, 1.3 * s), true};
    }
    fit.rooms[k] = e;
  };
  if (vertical) {
    for (std::size_t k = 0; k < entries.size(); ++k) {
      fit_label(k);
      const double step = std::max(1.5 * s, fit.rooms[k].height + 0.2 * s);
      if (k > 0 && fit.height + step > room + 0.01) {
        fit.kept = k;
        break;
      }
      fit.height += step;
    }
    return fit;
  }
  double row_x = 0, row_h = 0;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    fit_label(k);
    const double step = fit.rooms[k].room + 0.6 * s;
    const double entry_h = std::max(1.4 * s, fit.rooms[k].height);
    if (row_x > 0 && row_x + step > width + 0.01) {
      if (fit.height + row_h + entry_h > room + 0.01) {
        fit.kept = k;
        break;
      }
      fit.height += row_h;
      row_x = 0, row_h = 0;
    }
    row_x += step;
    row_h = std::max(row_h, entry_h);
  }
  fit.height += row_h;
  return fit;
}

// The kept entries from the legend's top left corner (x, y): each a key of its colour and its
// label, in a column or in rows of `width`.
void draw_legend_entries(const ChartScene& sc, const std::vector<ChartLegendEntry>& entries, const LegendFit& fit,
                         bool vertical, double x, double y, double width) {
  const auto& chart = sc.chart;
  const double s = sc.s;
  const bool bold = chart.legend_bold;
  // Series legends list series, the others (pie slices, treemap and waterfall entries) points.
  const bool of_series = chart.kind != ck::kWaterfall && chart.kind != ck::kTreemap && chart.kind != ck::kSunburst &&
                         !chart_legend_keys_categories(chart);
  const double x_start = x;
  double row_h = 0;
  for (std::size_t k = 0; k < fit.kept; ++k) {
    const auto& e = entries[k];
    const LegendEntryRoom& r = fit.rooms[k];
    if (!vertical && x > x_start && x - x_start + r.room + 0.6 * s > width + 0.01) {
      x = x_start, y += row_h, row_h = 0;
    }
    chart_fill_rect(sc.canvas, sc.T, x, y + 0.3 * s, x + 0.7 * s, y + s, e.color);
    const ChartTextRoleScope role(ChartBoxKind::legend_entry, ChartAxisId::none,
                                  of_series ? std::optional<std::size_t>(k) : std::nullopt,
                                  of_series ? std::nullopt : std::optional<std::size_t>(k), r.wrapped);
    if (r.wrapped) {
      render_chart_text_wrapped(sc.canvas, sc.colors, sc.T, e.label, {x + s, y, x + s + r.room, y + r.height}, s,
                                ChartAlign::left, ChartAnchor::top, sc.text, bold);
    } else {
      render_chart_text(sc.canvas, sc.colors, sc.T, e.label, {x + s, y, x + s + r.room, y + 1.3 * s}, s,
                        ChartAlign::left, ChartAnchor::middle, sc.text, bold);
    }
    if (vertical) {
      y += std::max(1.5 * s, r.height + 0.2 * s);
    } else {
      x += r.room + 0.6 * s;
      row_h = std::max(row_h, std::max(1.4 * s, r.height));
    }
  }
}

// The legend at its position, the plot box (left, top, right, bottom) shrunk to leave it room
// unless it overlays the plot. Labels that would run off the frame (or, on the left, into the
// plot) are broken into lines; a row of entries wider than the chart continues on the next.
void render_legend(const ChartScene& sc, const std::vector<ChartLegendEntry>& entries, double w, double h,
                   double& left, double& top, double& right, double& bottom, Box& drawn) {
  const auto& chart = sc.chart;
  const double s = sc.s;
  const std::string& pos = *chart.legend_position;
  const bool vertical = pos == "tr" || pos == "r" || pos == "l";
  const auto widths = chart_estimate_label_widths(entries, s);
  double W = 0;
  if (vertical) {
    W = std::min(*std::max_element(widths.begin(), widths.end()), 0.4 * w);
  } else {
    double sum = 0;
    for (const double x : widths) sum += x;
    W = std::min(sum, 0.9 * w);
  }
  const auto& manual = chart.legend_layout;
  const bool manual_width = manual && manual->w && std::isfinite(*manual->w) && *manual->w > 0;
  if (manual_width) W = std::min(*manual->w * w, w);

  // Where the legend's left edge lands by its position (y is found below).
  double x = pos == "l" ? left : pos == "t" || pos == "b" ? (left + right) / 2 - W / 2 : right - W;
  // Entries that would run past the foot of the chart's box (a row legend: past half of it,
  // leaving the plot the rest) are left out.
  const double room = vertical ? bottom - top : 0.5 * (bottom - top);
  const double limit = vertical ? (pos == "l" || manual_width ? W - s : 0.99 * w - x - s) : std::max(W, 0.9 * w) - s;
  const LegendFit fit = fit_legend_entries(sc, entries, vertical, W, limit, room);
  double H = fit.height;
  if (manual && manual->h && std::isfinite(*manual->h) && *manual->h > 0) H = std::max(H, std::min(*manual->h * h, h));
  const double gap = 0.5 * s;
  double y = std::max(top, (top + bottom) / 2 - H / 2);
  double nl = left, nt = top, nr = right, nb = bottom;
  if (pos == "tr") {
    y = top, nr = x - gap;
  } else if (pos == "t") {
    y = top, nt = top + H + gap;
  } else if (pos == "l") {
    nl = left + W + gap;
  } else if (pos == "b") {
    y = bottom - H, nb = bottom - H - gap;
  } else {
    nr = x - gap;
  }
  if (manual && (manual->x || manual->y)) {
    const Box placed = manual_box(*manual, {x, y, x + W, y + H}, w, h);
    x = placed.x0, y = placed.y0;
  }
  if (!chart.legend_overlay) left = nl, top = nt, right = nr, bottom = nb;
  drawn = {x, y, x + W, y + H};
  chart_layout_add_area(ChartBoxKind::legend, ChartAxisId::none, sc.T, {x, y, x + W, y + H});
  if (ChartLayout* layout = chart_layout_sink()) layout->legend_entries_left_out = entries.size() - fit.kept;
  if (ChartLeftOut* left_out = chart_left_out_sink())
    left_out->legend_entries = static_cast<std::uint32_t>(std::min<std::size_t>(entries.size() - fit.kept, UINT32_MAX));
  draw_legend_entries(sc, entries, fit, vertical, x, y, W);
}

}  // namespace

double render_chart_title_lines(RenderCanvas& canvas, const model::ColorContext& colors, const Affine& transform,
                                const std::string& title, double ts, double w, double top, Rgba color, bool bold) {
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

Rgba chart_unstated_text_color(const model::ColorContext& colors) {
  // The grey reads on the light backgrounds a dark text colour goes with; a colour map that
  // makes the text colour light (a dark theme) is followed.
  const Rgba tx1 = model::color_resolve(colors, model::Color::scheme(model::SchemeSlot::kTx1));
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
    case ck::kFilledRadar: render_radar_chart(canvas, colors, chart, T, plot, s, text); return;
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
  render_bars(sc, f, marks);
  if (chart.kind == ck::kStock) {
    chart_count_series_labels_left_out(chart);
    for (std::size_t c = 0; c < f.n; ++c) {
      render_stock_category_marks(canvas, colors, chart, T, f.x0 + (static_cast<double>(c) + 0.5) * f.band, f.band, c,
                                  to_position);
    }
  }
  render_lines(sc, f, marks);
  render_trendlines(sc, f);
  render_error_bars(sc, f, marks);
  render_base_line(sc, f);
}

void render_chart_frame(RenderCanvas& canvas, const model::ColorContext& colors, const model::Chart& chart,
                        const Affine& transform, double w, double h) {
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
