/*
 * Turns a chart model into the plain lists and positions drawing works from: automatic colours,
 * legend entries, label widths, tick values and plot points. Colours come from chart_auto_color,
 * which the legend builders call with a start number plus the entry's own index, so an entry's
 * place in its list decides its colour. Positions come from value_axis_position, which
 * chart_value_to_axis_position uses for the value side of a point unless a secondary range
 * applies. The functions keep no changing state between calls; results depend on the arguments
 * alone.
 */
#include "slide-editor/render/chart/chart_helpers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "base/text.h"
#include "slide-editor/render/chart/chart_text.h"

namespace quarvelin::render {

namespace {

// The slot is found by adding to kAccent1, so the accent enumerators must stay consecutive. Both
// uses pass 0 to 5.
model::Rgba accent(const model::ColorContext& colors, std::uint64_t slot_index) {
  const auto slot = static_cast<model::SchemeSlot>(static_cast<std::uint8_t>(model::SchemeSlot::kAccent1) + slot_index);
  return model::color_resolve(colors, model::Color::scheme(slot));
}

// IEEE 754 total order as a signed integer key.
std::int64_t total_order_key(double v) {
  const auto bits = std::bit_cast<std::int64_t>(v);
  // A negative double's bits grow with its magnitude, so the lower 63 bits are flipped to make
  // larger magnitudes sort lower. -0.0 becomes -1, just under 0.0 at 0, and NaNs get a definite
  // place as well.
  return bits < 0 ? bits ^ std::numeric_limits<std::int64_t>::max() : bits;
}

// How many colours the chart's automatic colours are spread over: its points where one series
// varies by point, else its series.
std::uint64_t auto_color_count(const model::Chart& chart) {
  if (chart.vary_colors && chart.series.size() == 1)
    return std::max(chart.series.front().values.size(), chart.categories.size());
  return chart.series.size();
}

// A legacy style's colour column: 0 grey, 1 the accents in turn, 2-7 accent1-accent6 alone.
std::uint32_t legacy_style_column(const model::Chart& chart) {
  // Style 3 gives (3 - 1) % 8 = 2, accent1 alone, and style 10 gives 1, the accents in turn.
  // Styles outside 1 to 48 also take the accents in turn.
  return chart.style >= 1 && chart.style <= 48 ? (chart.style - 1) % 8 : 1;
}

// One colour (an accent, or grey) from dark to light across the colours of the chart: shaded
// to 55 % for the first, the colour itself in the middle, tinted to 55 % for the last.
model::Rgba shaded_color(model::Rgba base, std::uint64_t n, std::uint64_t count) {
  // A single colour has no range to spread over, and the division below would be by zero.
  if (count < 2) return base;
  const double t = static_cast<double>(std::min(n, count - 1)) / static_cast<double>(count - 1);
  // With five colours, n = 1 gives t = 0.25 and f = -0.225, a shade of 77500; n = 3 gives a tint
  // of the same amount.
  const double f = 0.9 * t - 0.45;  // -0.45 .. 0.45
  if (std::abs(f) < 1e-9) return base;
  const model::ColorTransform shade{f < 0 ? model::ColorTransformKind::kShade : model::ColorTransformKind::kTint,
                                    static_cast<std::int32_t>(std::lround((1 - std::abs(f)) * 100000))};
  return model::color_apply_transforms(base, std::span<const model::ColorTransform>(&shade, 1));
}

constexpr model::Rgba kLegacyGrey = model::rgba(128, 128, 128);

}  // namespace

model::Rgba chart_auto_color(const model::ColorContext& colors, const model::Chart& chart, std::uint64_t n) {
  const std::string& style = chart.color_style;
  const bool mono = style.size() > 9 && style.starts_with("monochrome");
  // A monochrome colour style takes precedence over the legacy column, and column 1 goes on to the
  // accent cycle below.
  if (const std::uint32_t column = legacy_style_column(chart); !mono && column != 1) {
    const model::Rgba base = column == 0 ? kLegacyGrey : accent(colors, column - 2);
    // The count is raised to at least n + 1, so a number past the chart's own colours still falls
    // on the scale.
    return shaded_color(base, n, std::max(auto_color_count(chart), n + 1));
  }
  const model::Rgba base = accent(colors, mono ? 0 : n % 6);
  // Mono charts keep the first accent and change it at every n. Otherwise the change comes after
  // each six: n = 7 is the second accent in cycle 1, shaded to 60 %.
  const std::uint64_t cycle = mono ? n : n / 6;
  if (cycle == 0) return base;
  model::ColorTransform t;
  if (cycle == 1) {
    t = {model::ColorTransformKind::kShade, 60000};
  } else if (cycle == 2) {
    t = {model::ColorTransformKind::kTint, 60000};
  } else {
    // From the third cycle on, luminance steps by 12 %: cycle 3 gives 64000 and cycle 4 gives
    // 52000.
    t = {model::ColorTransformKind::kLumMod, static_cast<std::int32_t>(100000 - (cycle % 5) * 12000)};
  }
  return model::color_apply_transforms(base, std::span<const model::ColorTransform>(&t, 1));
}

// Each entry keeps the series' index in the chart beside a pointer into chart.series, so the chart
// must outlive the result and its series list must not be changed meanwhile.
std::vector<SelectedSeries> chart_collect_series_by_kind(const model::Chart& chart) {
  std::vector<SelectedSeries> out;
  for (std::size_t i = 0; i < chart.series.size(); ++i) {
    const auto& s = chart.series[i];
    bool take = false;
    if (model::chart_kind_draws_bars(chart.kind)) take = true;
    else if (chart.kind == model::chart_kind::kCombo)
      take = model::chart_kind_draws_bars(s.kind) || s.kind == model::chart_kind::kCombo || s.kind == model::chart_kind::kNone;
    if (take) out.push_back({i, &s});
  }
  return out;
}

std::vector<model::SeriesStats> chart_collect_series_stats(std::span<const SelectedSeries> selected) {
  std::vector<model::SeriesStats> out;
  // One result per selected series, in the same order, so the two lists can be read by the same
  // index.
  for (const auto& s : selected) out.push_back(model::series_mean_stddev(s.series->values));
  return out;
}

std::vector<double> chart_collect_category_values(std::span<const model::ChartSeries> series, std::size_t index) {
  std::vector<double> out;
  for (const auto& s : series) {
    // Gaps and short series are skipped, so the result may be shorter than `series` and a position
    // in it does not identify a series.
    if (index < s.values.size() && s.values[index]) out.push_back(*s.values[index]);
  }
  return out;
}

std::vector<RegionMapEntry> chartex_collect_points(std::span<const std::string> labels,
                                                   const model::ChartSeries& series) {
  std::vector<RegionMapEntry> out;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    // Skipping an unnamed label does not shift the rest, as values are looked up by the label's
    // own index. A label past the last value is kept without one.
    if (labels[i].empty()) continue;
    out.push_back({labels[i], i < series.values.size() ? series.values[i] : std::nullopt});
  }
  return out;
}

std::vector<ChartLegendEntry> chart_collect_category_colors(std::span<const std::string> labels,
                                                            const model::ColorContext& colors,
                                                            const model::Chart& chart, std::uint64_t start) {
  return chart_collect_named_colors(labels, colors, chart, start);
}

std::vector<ChartLegendEntry> chart_collect_point_colors(std::span<const model::HierarchyNode> nodes,
                                                         const model::ColorContext& colors,
                                                         const model::Chart& chart, std::uint64_t start) {
  std::vector<ChartLegendEntry> out;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    out.push_back({nodes[i].label, chart_auto_color(colors, chart, start + i)});
  }
  return out;
}

std::vector<ChartLegendEntry> chart_collect_named_colors(std::span<const std::string> names,
                                                         const model::ColorContext& colors,
                                                         const model::Chart& chart, std::uint64_t start) {
  std::vector<ChartLegendEntry> out;
  for (std::size_t i = 0; i < names.size(); ++i) out.push_back({names[i], chart_auto_color(colors, chart, start + i)});
  return out;
}

// The roots matter only to treemaps and sunbursts. Kinds not listed here get an empty list.
std::vector<ChartLegendEntry> chart_kind_legend_entries(const model::ColorContext& colors, const model::Chart& chart,
                                                        std::span<const model::HierarchyNode> roots) {
  namespace k = model::chart_kind;
  switch (chart.kind) {
    case k::kPie:
    case k::kDoughnut: return chart_category_legend_entries(colors, chart);
    case k::kTreemap:
    case k::kSunburst: return chart_collect_point_colors(roots, colors, chart, 0);
    case k::kWaterfall: {
      // The order fixes the colours: the names take automatic colours 0, 1 and 2.
      static const std::string kNames[] = {"Increase", "Decrease", "Total"};
      return chart_collect_named_colors(kNames, colors, chart, 0);
    }
    default: return {};
  }
}

std::vector<double> chart_estimate_label_widths(std::span<const ChartLegendEntry> entries, double size) {
  std::vector<double> out;
  for (const auto& e : entries) {
    // An estimate from the character count, not a measurement: five characters at size 10 give 16
    // + 27.5 = 43.5.
    out.push_back(size * 1.6 + static_cast<double>(base::scalar_count(e.label)) * size * 0.55);
  }
  return out;
}

std::vector<Point> radar_collect_points(const model::ChartSeries& series, double minimum, Point centre, double radius,
                                        std::uint64_t count, double range, std::uint64_t start, std::uint64_t end) {
  std::vector<Point> out;
  for (std::uint64_t j = start; j < end; ++j) {
    double v = minimum;
    // A missing value stays at the minimum and so falls on the centre.
    if (j < series.values.size() && series.values[j]) v = *series.values[j];
    // Values below the minimum stop at the centre, and those above the range may pass the outer
    // ring by a fifth of the radius at most.
    const double t = std::min(std::max((v - minimum) / range, 0.0), 1.2);
    // The quarter turn taken off puts point 0 straight above the centre, as y grows downwards.
    // With four points, point 1 lies to the right.
    const double theta =
        static_cast<double>(j) * 6.283185307179586 / static_cast<double>(std::max<std::uint64_t>(count, 1)) -
        1.5707963267948966;
    out.push_back({centre.x + t * radius * std::cos(theta), centre.y + t * radius * std::sin(theta)});
  }
  return out;
}

std::vector<double> chart_axis_range_values(bool log, double base, double minimum, double unit, std::int64_t first,
                                            std::int64_t last) {
  std::vector<double> out;
  for (std::int64_t k = first; k <= last; ++k) {
    // Each tick is computed from k rather than added to the last, so rounding errors do not build
    // up. On a log axis the steps are exponents: base 10, minimum 0 and unit 1 give 1, 10, 100.
    const double u = minimum + unit * static_cast<double>(k);
    out.push_back(log ? std::pow(base, u) : u);
    // Leaves before ++k could overflow when `last` is the largest integer.
    if (k == std::numeric_limits<std::int64_t>::max()) break;
  }
  return out;
}

double chart_axis_label_width(bool secondary, const SecondaryAxisTicks& axis, std::span<const double> primary_values,
                              const model::Chart& chart, double size) {
  std::vector<double> ticks;
  if (!secondary) {
    ticks.assign(primary_values.begin(), primary_values.end());
  } else {
    const double raw = std::round((axis.maximum - axis.minimum) / std::max(axis.unit, 1e-12));
    std::int64_t count = 0;
    // Converting a NaN or an out-of-range double to an integer is undefined, so those cases are
    // settled before the cast.
    if (std::isnan(raw)) count = 0;
    else if (raw >= 9.2233720368547758e18) count = std::numeric_limits<std::int64_t>::max();
    else if (raw <= -9.2233720368547758e18) count = std::numeric_limits<std::int64_t>::min();
    else count = static_cast<std::int64_t>(raw);
    // At least one step and at most 50 bound the work for a tiny unit. A range of 100 with unit 20
    // gives 5 steps and 6 ticks.
    count = std::clamp<std::int64_t>(count, 1, 50);
    for (std::int64_t k = 0; k <= count; ++k) ticks.push_back(axis.minimum + axis.unit * static_cast<double>(k));
  }
  // Without ticks, room for one character is kept.
  std::size_t c = 1;
  if (!ticks.empty()) {
    c = 0;
    for (const double v : ticks) {
      const auto text = model::chart_format_axis_value(chart, secondary, v);
      c = std::max(c, text ? base::scalar_count(*text) : std::size_t{0});
    }
  }
  // The widest label decides: five characters at size 10 give 6 + 27.5 = 33.5.
  return 0.6 * size + static_cast<double>(c) * size * 0.55;
}

double value_axis_position(const ValueAxisMapping& axis, double y) {
  double v = y;
  // The limits of a log axis are exponents, so y is turned into one first; the floor under y keeps
  // zero and negatives from reaching the logarithm.
  if (axis.log) v = std::max(std::log(std::max(y, 2.2250738585072014e-308)) / std::log(axis.log_base), axis.minimum - 1);
  // Unlike AxisFrame::unclamped_position, the result is held within the plot.
  v = std::min(std::max(v, axis.minimum), axis.maximum);
  const double t = axis.reversed ? (axis.maximum - v) / axis.span : (v - axis.minimum) / axis.span;
  const PlotRect& p = axis.plot;
  return axis.horizontal ? p.left + (p.right - p.left) * t : p.bottom - (p.bottom - p.top) * t;
}

std::optional<Point> chart_value_to_axis_position(const PlotRect& plot, double slot, const CategoryPlacement& placement,
                                                  bool categories_vertical, const NumericX& x_axis, bool secondary,
                                                  Point point, const SecondaryRange& range,
                                                  const ValueAxisMapping& axis) {
  const double x = point.x, y = point.y;
  if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
  double v = 0;
  // The secondary range is mapped bottom to top and takes no account of `axis`, its reversal or
  // its log scale.
  if (secondary && range.present) {
    const double limited = std::min(std::max(y, range.minimum), range.maximum);
    const double t = (limited - range.minimum) / std::max(range.maximum - range.minimum, 1e-9);
    v = plot.bottom - (plot.bottom - plot.top) * t;
  } else {
    v = value_axis_position(axis, y);
  }
  if (!std::isfinite(v)) return std::nullopt;
  // An empty or inverted x range fails this test and is placed by category instead. A numeric x is
  // not limited to the plot.
  if (x_axis.numeric && x_axis.minimum < x_axis.maximum) {
    const double from = x_axis.reversed ? x_axis.maximum - x : x - x_axis.minimum;
    const double c = plot.left + (plot.right - plot.left) * from / (x_axis.maximum - x_axis.minimum);
    if (!std::isfinite(c)) return std::nullopt;
    return Point{c, v};
  }
  // Category x counts from 1, and the point sits in the middle of its slot: with left = 100, slot
  // = 40 and no leading room, x = 2 gives 160.
  const double k = x - 1;
  const double n = static_cast<double>(placement.count);
  const double s = placement.reversed ? (n - 1 - k) + placement.leading_reversed : k + placement.leading_normal;
  const double c = (categories_vertical ? plot.top : plot.left) + slot * (s + 0.5);
  if (!std::isfinite(c)) return std::nullopt;
  return categories_vertical ? Point{v, c} : Point{c, v};
}

std::vector<std::size_t> collect_positive_indices(std::span<const double> values, std::size_t start, std::size_t end) {
  std::vector<std::size_t> out;
  for (std::size_t j = start; j < end; ++j) {
    // `end` may pass the last value. NaN fails the comparison and is left out with zeros and
    // negatives.
    if (j < values.size() && values[j] > 0) out.push_back(j);
  }
  return out;
}

void treemap_sort_items(std::vector<std::size_t>& indices, std::span<const double> values) {
  // Largest first, with equal values kept in their given order. Each index must lie within
  // `values`, as it is not checked.
  std::stable_sort(indices.begin(), indices.end(), [&](std::size_t a, std::size_t b) {
    return total_order_key(values[a]) > total_order_key(values[b]);
  });
}

std::vector<double> collect_scaled_values(std::span<const std::size_t> run, std::span<const double> values,
                                          double factor) {
  std::vector<double> out;
  // The results follow the order of `run`, whose indices must also lie within `values`.
  for (const std::size_t i : run) out.push_back(values[i] * factor);
  return out;
}

}  // namespace quarvelin::render
