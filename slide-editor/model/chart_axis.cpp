/*
 * Turns a chart's data into what its value axes need: the range to cover, a linear or logarithmic
 * scale with rounded ends, tick and label texts, and error-bar ends. On the linear path
 * chart_value_axis_scale takes a range from chart_value_range and hands it to axis_nice_scale; an
 * absent range means that axis gets no scale. axis_log_scale bypasses that path, reads the series
 * itself and returns exponents. The loops over series values skip missing and non-finite points.
 * The functions only read their arguments and keep no state between calls, so they can run in any
 * order.
 */
#include "slide-editor/model/chart_axis.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/num.h"
#include "slide-editor/model/chart_extended.h"
#include "slide-editor/model/numfmt.h"
#include "slide-editor/model/trendline.h"

namespace quarvelin::model {
namespace {

// A span below this is treated as no span. axis_nice_scale then opens the range itself, which
// keeps its logarithm and its divisions away from zero.
constexpr double kTinySpan = 1e-12;
// Scales hold values up to this size; past it the spans and padding could overflow.
constexpr double kFixedLimit = 1e300;

bool counts(const std::optional<double>& v) { return v && std::isfinite(*v); }

// A series' own kind in a combo chart; 27 and 255 count as clustered column.
ChartKind combo_series_kind(const ChartSeries& s) {
  return s.kind == chart_kind::kCombo || s.kind == chart_kind::kNone ? chart_kind::kClusteredColumn : s.kind;
}

// A non-finite setting is dropped as if it had not been given, while a finite one is pulled into
// range rather than refused: 1e305 becomes 1e300.
std::optional<double> fixed_setting(const std::optional<double>& v) {
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return std::clamp(*v, -kFixedLimit, kFixedLimit);
}

std::string axis_format_code(const Chart& chart, bool secondary) {
  const auto& code = secondary ? chart.secondary_number_format : chart.primary_number_format;
  // A share axis runs in fractions of 1, so with no format, or with General, half would read 0.5;
  // "0%" makes it 50%. An explicit format other than General still wins.
  const bool percent_axis = !secondary && chart_kind_stands_as_shares(chart, chart.kind);
  if (percent_axis && (!code || *code == "General")) return "0%";
  return code.value_or("General");
}

}  // namespace

// Only a combo chart heeds the secondary flag of a series; in other kinds every series is on the
// primary axis and the secondary list is empty. The pointers lead into chart.series, so they are
// valid only while that vector lives and is not resized.
std::vector<const ChartSeries*> series_on_axis(const Chart& chart, bool secondary) {
  std::vector<const ChartSeries*> out;
  const bool combo = chart.kind == chart_kind::kCombo;
  if (!combo && secondary) return out;
  for (const ChartSeries& s : chart.series) {
    if (!combo || s.secondary == secondary) out.push_back(&s);
  }
  return out;
}

// Both bounds start at 0, so the baseline is inside the range. Values 5 and -7 give steps 0 to 5
// and 5 to -2, hence (-2, 5).
std::pair<double, double> waterfall_value_range(const Chart& chart) {
  if (chart.series.empty()) return {0, 0};
  double low = 0;
  double high = 0;
  for (const WaterfallStep& step : chart_waterfall_steps(chart)) {
    low = base::nan_min(low, base::nan_min(step.start, step.end));
    high = base::nan_max(high, base::nan_max(step.start, step.end));
  }
  return {low, high};
}

std::vector<double> trendline_value_extent(const ChartSeries& series, bool use_x_values) {
  std::vector<double> xs;
  std::vector<double> ys;
  const std::size_t n = std::min(series.values.size(), kTrendlineMaxPairs);
  for (std::size_t i = 0; i < n; ++i) {
    if (!counts(series.values[i])) continue;
    // Without x values a point's x is its position counted from 1. A skipped point still uses up
    // its number, so a gap does not shift the points after it. xs and ys must stay the same length
    // and in step for the fit.
    double x = static_cast<double>(i + 1);
    if (use_x_values) {
      if (i >= series.x_values.size() || !counts(series.x_values[i])) continue;
      x = *series.x_values[i];
    }
    xs.push_back(x);
    ys.push_back(*series.values[i]);
  }
  std::vector<double> out;
  if (ys.empty()) return out;
  const auto [lo, hi] = std::minmax_element(ys.begin(), ys.end());
  // Curve points too far from the middle of the data are left out, so a steep extrapolation cannot
  // squeeze the data flat. Data from 10 to 20 has centre 15 and allowance 80, which admits y from
  // -65 to 95. The floor of 1 leaves some room when all values are equal.
  const double allowance = std::max(std::fabs(*hi - *lo), 1.0) * 8;
  const double centre = (*hi + *lo) * 0.5;
  const std::size_t used = std::min(series.trendlines.size(), kAxisMaxTrendlinesPerSeries);
  for (std::size_t t = 0; t < used; ++t) {
    const Trendline& trendline = series.trendlines[t];
    const auto fit = trendline_fit(trendline, xs, ys);
    if (!fit) continue;
    const auto [from, to] = trendline_x_extent(*fit, trendline.forward, trendline.backward);
    for (const TrendlinePoint& p : trendline_curve_points(*fit, from, to)) {
      if (std::isfinite(p.y) && std::fabs(p.y - centre) <= allowance) out.push_back(p.y);
    }
  }
  return out;
}

// Returns nothing when the axis has no series to show, except that a chart that is not a combo
// still gets (0, 0) on its primary axis, so an empty chart can be drawn with one.
ValueRange chart_value_range(const Chart& chart, bool secondary) {
  if (chart.kind == chart_kind::kWaterfall) {
    if (secondary) return std::nullopt;
    return waterfall_value_range(chart);
  }
  const bool combo = chart.kind == chart_kind::kCombo;
  const std::vector<const ChartSeries*> on_axis = series_on_axis(chart, secondary);
  if (on_axis.empty()) {
    if (combo || secondary) return std::nullopt;
    return std::pair{0.0, 0.0};
  }
  std::size_t n = 0;
  for (const ChartSeries* s : on_axis) n = std::max(n, s->values.size());
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  auto widen = [&](double v) {
    low = base::nan_min(low, v);
    high = base::nan_max(high, v);
  };
  bool percent = false;
  // Stacks are summed per category, positives apart from negatives, because they pile up on
  // opposite sides of zero: 3, -2 and 4 widen the range to -2 and 7. stacked_seen keeps a category
  // without stacked values from pulling zero into the range of unstacked series.
  for (std::size_t j = 0; j < n; ++j) {
    double positive = 0;
    double negative = 0;
    bool stacked_seen = false;
    for (const ChartSeries* s : on_axis) {
      if (j >= s->values.size() || !counts(s->values[j])) continue;
      const double v = *s->values[j];
      const ChartKind kind = combo ? combo_series_kind(*s) : chart.kind;
      if (chart_kind_stands_as_shares(chart, kind)) {
        percent = true;
      } else if (chart_kind_is_stacked(kind)) {
        (v >= 0 ? positive : negative) += v;
        stacked_seen = true;
      } else {
        widen(v);
      }
    }
    if (stacked_seen) {
      low = base::nan_min(low, negative);
      high = base::nan_max(high, positive);
    }
  }
  // Shares need 0 to 1 whatever the values are. In a combo, low and high may also hold unstacked
  // values, which can widen this; if nothing widened them they are still infinite, and the result
  // is (0, 1).
  if (percent) return std::pair{base::nan_min(low, 0), base::nan_max(high, 1)};

  if (!chart_kind_is_stacking(chart.kind)) {
    for (const ChartSeries* s : on_axis) {
      const ChartKind kind = combo ? combo_series_kind(*s) : chart.kind;
      if (chart_kind_is_stacking(kind)) continue;
      for (double y : trendline_value_extent(*s, chart_kind_is_scatter_like(kind))) widen(y);
    }
  }
  // low is still above high when no finite value was met, and the range then falls back to (0, 0).
  if (low <= high) return std::pair{low, high};
  return std::pair{0.0, 0.0};
}

std::optional<ChartSumPastLimit> chart_sum_past_limit(const Chart& chart) {
  // Written as a negated comparison so that NaN also counts as past the limit; a plain
  // greater-than would let it through.
  const auto past = [](double v) { return !(std::fabs(v) <= kAxisValueLimit); };
  if (chart.kind == chart_kind::kWaterfall) {
    const std::vector<WaterfallStep> steps = chart_waterfall_steps(chart);
    for (std::size_t j = 0; j < steps.size(); ++j) {
      if (past(steps[j].start) || past(steps[j].end)) return ChartSumPastLimit{ChartSumKind::kRunningTotal, j, 0};
    }
    return std::nullopt;
  }
  if (chart.kind == chart_kind::kPie || chart.kind == chart_kind::kDoughnut) {
    for (std::size_t i = 0; i < chart.series.size(); ++i) {
      double total = 0;
      for (const auto& v : chart.series[i].values)
        if (counts(v) && *v > 0) total += *v;
      if (past(total)) return ChartSumPastLimit{ChartSumKind::kSlices, 0, i};
    }
    return std::nullopt;
  }
  const bool combo = chart.kind == chart_kind::kCombo;
  // The primary axis is searched in full before the secondary, so a hit there is reported even if
  // the secondary axis has one at an earlier category.
  for (const bool secondary : {false, true}) {
    const std::vector<const ChartSeries*> on_axis = series_on_axis(chart, secondary);
    std::size_t n = 0;
    for (const ChartSeries* s : on_axis) n = std::max(n, s->values.size());
    for (std::size_t j = 0; j < n; ++j) {
      double positive = 0;
      double negative = 0;
      double magnitude = 0;
      for (const ChartSeries* s : on_axis) {
        if (j >= s->values.size() || !counts(s->values[j])) continue;
        const double v = *s->values[j];
        const ChartKind kind = combo ? combo_series_kind(*s) : chart.kind;
        if (chart_kind_is_stacked(kind)) (v >= 0 ? positive : negative) += v;
        // Magnitudes can pass the limit when neither signed sum does: 6e306 and -6e306 share out
        // 1.2e307.
        if (chart_kind_is_percent_stacked(kind)) magnitude += std::fabs(v);
      }
      if (past(positive) || past(negative)) return ChartSumPastLimit{ChartSumKind::kStack, j, 0};
      if (past(magnitude)) return ChartSumPastLimit{ChartSumKind::kPercentStack, j, 0};
    }
  }
  return std::nullopt;
}

// Pads the data range, lays fixed limits over it, opens it if it has collapsed, then picks a unit
// and rounds the free ends outwards to multiples of it. Data 12 to 95, padded, with at most 10
// ticks: the range becomes 0 to 99.15, the unit grows 1, 2, 5, 10, and the scale is 0 to 100 by
// 10.
ChartAxisScale axis_nice_scale(double data_low, double data_high, const ValueAxisSettings& settings,
                               std::uint32_t max_ticks, bool pad) {
  const std::optional<double> fixed_min = fixed_setting(settings.min);
  const std::optional<double> fixed_max = fixed_setting(settings.max);
  const std::optional<double> fixed_unit = fixed_setting(settings.major_unit);

  double lo = 0;
  double hi = 1;
  double p = pad ? 0.05 : 0;
  bool wide = true;  // the span is at least kTinySpan (or came from non-finite data)
  if (std::isfinite(data_low) && std::isfinite(data_high)) {
    lo = std::clamp(std::min(data_low, data_high), -kAxisValueLimit, kAxisValueLimit);
    hi = std::clamp(std::max(data_low, data_high), -kAxisValueLimit, kAxisValueLimit);
    const double range = hi - lo;
    wide = range >= kTinySpan;
    p = !pad ? 0 : (wide ? range / 20 : std::fabs(hi) / 20);
  }
  double low = 0;
  double high = 0;
  if (wide) {
    if (lo >= 0) {
      // Zero joins the axis when the lowest value is under five sixths of the highest. For 60 to
      // 90 the bound is 75, so the axis starts at 0; 80 to 90 starts from 79.5 when padded. The
      // all-negative branch below mirrors this at the top end.
      low = lo < 5 * hi / 6 ? 0 : lo - p;
      high = hi + p;
    } else if (hi > 0) {
      low = lo - p;
      high = hi + p;
    } else {
      low = lo - p;
      high = hi > 5 * lo / 6 ? 0 : hi + p;
    }
  } else if (lo >= 0) {
    low = 0;
    high = hi <= 0 ? 0 : hi + p;
  } else {
    low = lo - p;
    high = hi > 0 ? hi + p : 0;
  }
  // Fixed limits replace the padded ends exactly, even when data then falls outside them.
  if (fixed_min) low = *fixed_min;
  if (fixed_max) high = *fixed_max;

  // Also catches limits in the wrong order, such as a fixed minimum above all data. A fixed
  // minimum of 10 opens up to 20 and one of -5 up to 0; a lone fixed maximum of 8 opens down to 0
  // and one of -8 down to -16.
  if (high - low < kTinySpan) {
    if (fixed_min && !fixed_max && *fixed_min < 0) {
      high = 0;
    } else if (fixed_min) {
      high = low + std::max(std::fabs(low), 1.0);
    } else if (fixed_max) {
      low = *fixed_max > 0 ? 0 : *fixed_max - std::max(std::fabs(*fixed_max), 1.0);
    } else {
      high = low + std::max(std::fabs(low), 1.0);
    }
  }

  const double ticks = static_cast<double>(std::clamp<std::uint32_t>(max_ticks, 1, kAxisMaxTicks));
  double u = 0;
  // A fixed unit is honoured only if it is positive and does not cut the range too finely: 0.01 on
  // 0 to 100 would make 10,000 steps, so the unit is computed instead.
  if (fixed_unit && *fixed_unit > 0 && (high - low) / *fixed_unit <= kAxisMaxFixedUnitSteps) {
    u = *fixed_unit;
  } else {
    u = std::pow(10.0, std::floor(std::log10((high - low) / ticks)));
    static constexpr double kCycle[] = {2, 2.5, 2};
    // Counts units between the rounded ends instead of dividing the span, since rounding outwards
    // can add a step at either end. The cycle takes a power of ten through 2, 5 and 10 times
    // itself.
    for (int step = 0; step < kAxisMaxUnitSteps && std::ceil(high / u) - std::floor(low / u) > ticks; ++step) {
      u *= kCycle[step % 3];
    }
  }
  ChartAxisScale scale;
  scale.major_unit = u;
  // The small tolerance stops floating-point error from adding a unit: 0.3 / 0.1 comes out just
  // under 3, and a bare floor would give 2.
  scale.min = fixed_min ? *fixed_min : std::floor(low / u + 1e-9) * u;
  const double top = fixed_max ? *fixed_max : std::ceil(high / u - 1e-9) * u;
  // Keeps the scale at least one unit tall by raising the maximum, never by moving the minimum.
  // Fixed limits 10 and 3 with 10 ticks give 10 to 11.
  scale.max = std::max(top, scale.min + u);
  return scale;
}

std::optional<ChartAxisScale> chart_value_axis_scale(const Chart& chart, bool secondary, std::uint32_t max_ticks) {
  const ValueRange range = chart_value_range(chart, secondary);
  if (!range) return std::nullopt;
  // Shares stay unpadded so that their axis can end at 100% instead of a unit above it.
  const bool pad = secondary || !chart_kind_stands_as_shares(chart, chart.kind);
  return axis_nice_scale(range->first, range->second, secondary ? chart.secondary_axis : chart.primary_axis,
                         max_ticks, pad);
}

std::optional<ChartAxisScale> axis_log_scale(const Chart& chart, std::uint32_t max_ticks) {
  // A base of 1 would make the logarithm divided by below zero, so bases under 2 yield no
  // logarithmic scale.
  if (!chart.log_base || !std::isfinite(*chart.log_base) || !(*chart.log_base >= 2)) return std::nullopt;
  const bool combo = chart.kind == chart_kind::kCombo;
  std::optional<double> smallest;
  std::optional<double> largest;
  for (const ChartSeries& s : chart.series) {
    if (combo && s.secondary) continue;
    for (const auto& v : s.values) {
      if (!counts(v) || !(*v > 0)) continue;
      smallest = smallest ? std::min(*smallest, *v) : *v;
      largest = largest ? std::max(*largest, *v) : *v;
    }
  }
  if (!smallest) return std::nullopt;
  const double l = std::log(*chart.log_base);
  const auto& fixed = chart.primary_axis;
  // Fixed limits are used as exact exponents, while data ends are rounded outwards to whole ones;
  // a fixed limit of zero or less has no logarithm and is ignored. In base 10, data 3 to 4500
  // gives exponents 0 to 4, and with 2 ticks a step of 2.
  const double e_low = fixed.min && std::isfinite(*fixed.min) && *fixed.min > 0 ? std::log(*fixed.min) / l
                                                                                : std::floor(std::log(*smallest) / l);
  const double e_high = fixed.max && std::isfinite(*fixed.max) && *fixed.max > 0 ? std::log(*fixed.max) / l
                                                                                 : std::ceil(std::log(*largest) / l);
  const double span = std::max(e_high, e_low + 1) - e_low;
  const double step = std::max(std::ceil(span / static_cast<double>(std::max<std::uint32_t>(max_ticks, 1))), 1.0);
  const double count = std::ceil(span / step);
  // The top is a whole number of steps above the bottom, so it can pass e_high: a span of 5 with
  // step 2 ends 6 above e_low.
  return ChartAxisScale{e_low, e_low + count * step, step};
}

std::expected<std::string, std::string> chart_format_axis_value(const Chart& chart, bool secondary, double value) {
  if (const auto& writer = secondary ? chart.secondary_number_writer : chart.primary_number_writer)
    return writer->text(value);
  const auto& code = secondary ? chart.secondary_number_format : chart.primary_number_format;
  const bool percent_axis = !secondary && chart_kind_stands_as_shares(chart, chart.kind);
  // Without a format of its own, a whole number of five to eleven digits is grouped in
  // thousands ("3,500,000,000"); larger ones take the general form's short scientific one.
  if (!code && !percent_axis && std::isfinite(value) && std::fabs(value) >= 1e4 && std::fabs(value) < 1e11 &&
      value == std::round(value)) {
    return number_format_render("#,##0", value, chart.language, chart_number_rounding(chart));
  }
  return number_format_render(axis_format_code(chart, secondary), value, chart.language, chart_number_rounding(chart));
}

std::expected<std::string, std::string> chart_format_label_value(const Chart& chart, const ChartSeries& series,
                                                                 double value) {
  // Precedence is the series' writer, its own format, then the format of its axis. That last one
  // is read directly, without the "0%" default of share axes, because the label shows the value
  // and not its share.
  if (series.label_writer) return series.label_writer->text(value);
  std::string code;
  if (series.label_number_format) {
    code = *series.label_number_format;
  } else if (chart.kind == chart_kind::kCombo && series.secondary) {
    code = chart.secondary_number_format.value_or("General");
  } else {
    code = chart.primary_number_format.value_or("General");
  }
  return number_format_render(code, value, chart.language, chart_number_rounding(chart));
}

SeriesStats series_mean_stddev(const std::vector<std::optional<double>>& values) {
  SeriesStats stats;
  double sum = 0;
  std::size_t n = 0;
  for (const auto& v : values) {
    if (!counts(v)) continue;
    sum += *v;
    ++n;
  }
  stats.count = static_cast<double>(n);
  stats.mean = sum / static_cast<double>(std::max<std::size_t>(n, 1));
  // Sample deviation, dividing by n - 1: 2, 4 and 6 have mean 4 and deviation 2. With fewer than
  // two values it stays 0.
  if (n >= 2) {
    double squares = 0;
    for (const auto& v : values) {
      if (counts(v)) squares += (*v - stats.mean) * (*v - stats.mean);
    }
    stats.std_dev = std::sqrt(squares / static_cast<double>(n - 1));
  }
  return stats;
}

std::optional<std::pair<double, double>> error_bar_amounts(const ErrorBars& bars, const SeriesStats& stats,
                                                           std::size_t index, double value) {
  double centre = value;
  double plus = bars.value;
  double minus = bars.value;
  // These bars are centred on the series mean, not on the point, so every point of the series gets
  // the same ends.
  if (bars.value_type == "stdDev") {
    plus = minus = stats.std_dev * bars.value;
    centre = stats.mean;
  } else if (bars.value_type == "stdErr") {
    plus = minus = stats.std_dev / std::sqrt(std::max(stats.count, 1.0));
  } else if (bars.value_type == "percentage") {
    // The absolute value keeps the ends in order for negative points: 10 percent of -50 gives -55
    // to -45.
    plus = minus = std::fabs(bars.value * value / 100);
  } else if (bars.value_type == "cust") {
    auto entry = [index](const std::vector<std::optional<double>>& list) {
      // A list that is too short or has a gap gives that side a length of zero.
      return index < list.size() && list[index] ? *list[index] : 0.0;
    };
    plus = entry(bars.plus);
    minus = entry(bars.minus);
  }
  double low = centre - minus;
  double high = centre + plus;
  if (bars.bar_type == "plus") {
    low = centre;
  } else if (bars.bar_type == "minus") {
    high = centre;
  }
  if (!std::isfinite(low) || !std::isfinite(high)) return std::nullopt;
  return std::pair{low, high};
}

// Recomputes the statistics on each call. A loop over a whole series is cheaper with one
// series_mean_stddev call and error_bar_amounts per point.
std::optional<std::pair<double, double>> error_bars_for_series(const ErrorBars& bars,
                                                               const std::vector<std::optional<double>>& values,
                                                               std::size_t index, double value) {
  return error_bar_amounts(bars, series_mean_stddev(values), index, value);
}

}  // namespace quarvelin::model
