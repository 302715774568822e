#pragma once
// What the chart renderer needs to draw value axes and the marks hung on
// values: data ranges (stacking and trendlines included), nice linear and
// logarithmic scales, tick and label texts, and error-bar ends.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "slide-editor/model/chart.h"
#include "slide-editor/model/numfmt.h"

namespace quarvelin::model {

inline constexpr std::uint32_t kAxisMaxTicks = 50;
// Data of at most this magnitude is scaled as it is; the span of a scale from -limit to +limit,
// padded and rounded to its unit, stays finite. Larger data is drawn at the limit.
inline constexpr double kAxisValueLimit = 1e307;
inline constexpr int kAxisMaxUnitSteps = 30;
inline constexpr double kAxisMaxFixedUnitSteps = 1000;
inline constexpr std::size_t kAxisMaxTrendlinesPerSeries = 8;

// Linear axis: values. Logarithmic axis: exponents of the chart's log base.
struct ChartAxisScale {
  double min = 0;
  double max = 0;
  double major_unit = 0;
  bool operator==(const ChartAxisScale&) const = default;
};

// (low, high) with low <= high, or nothing.
using ValueRange = std::optional<std::pair<double, double>>;

struct SeriesStats {
  double count = 0;
  double mean = 0;
  double std_dev = 0;
  bool operator==(const SeriesStats&) const = default;
};

// The first sum of a chart's data that passes kAxisValueLimit in magnitude: a stack of a
// category (100 % stacks: the magnitudes it shares out), a waterfall's running total at a step,
// or the slices of a pie or doughnut series. `index` is the category or step; `series` the
// series of slices.
enum class ChartSumKind : std::uint8_t { kStack, kPercentStack, kRunningTotal, kSlices };
struct ChartSumPastLimit {
  ChartSumKind kind = ChartSumKind::kStack;
  std::size_t index = 0;
  std::size_t series = 0;
  bool operator==(const ChartSumPastLimit&) const = default;
};
std::optional<ChartSumPastLimit> chart_sum_past_limit(const Chart& chart);

std::optional<ChartAxisScale> chart_value_axis_scale(const Chart& chart, bool secondary, std::uint32_t max_ticks);
ValueRange chart_value_range(const Chart& chart, bool secondary);
std::vector<const ChartSeries*> series_on_axis(const Chart& chart, bool secondary);
std::pair<double, double> waterfall_value_range(const Chart& chart);
// The curve values of a series' first 8 trendlines that the value axis must show.
std::vector<double> trendline_value_extent(const ChartSeries& series, bool use_x_values);
ChartAxisScale axis_nice_scale(double data_low, double data_high, const ValueAxisSettings& settings,
                               std::uint32_t max_ticks, bool pad);
std::optional<ChartAxisScale> axis_log_scale(const Chart& chart, std::uint32_t max_ticks);

// How the chart's numbers round at a tie: away from zero on a deck's chart, as the program
// that wrote it rounds them; to even otherwise.
inline NumberRounding chart_number_rounding(const Chart& chart) {
  return chart.from_deck ? NumberRounding::ties_away_from_zero : NumberRounding::ties_to_even;
}

// Tick text of a value axis; fails only as number_format_render does.
std::expected<std::string, std::string> chart_format_axis_value(const Chart& chart, bool secondary, double value);
// Data-label text of a series' value.
std::expected<std::string, std::string> chart_format_label_value(const Chart& chart, const ChartSeries& series,
                                                                 double value);

SeriesStats series_mean_stddev(const std::vector<std::optional<double>>& values);
// (low, high) ends of an error bar, or nothing when either end is not finite.
std::optional<std::pair<double, double>> error_bar_amounts(const ErrorBars& bars, const SeriesStats& stats,
                                                           std::size_t index, double value);
std::optional<std::pair<double, double>> error_bars_for_series(const ErrorBars& bars,
                                                               const std::vector<std::optional<double>>& values,
                                                               std::size_t index, double value);

}  // namespace quarvelin::model
