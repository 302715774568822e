/*
 * Checks how chart values become axis scales, value ranges, axis and label texts, trendline
 * extents and error bar ends. Small builders start from the default chart and fill in a kind and
 * series, then the tests call either the raw scale function with plain numbers or the chart-level
 * functions that first derive a range from the series. Expected numbers are worked out by hand, so
 * a changed rounding, padding or fallback rule shows up as a different value.
 */
#include "slide-editor/model/chart_axis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "slide-editor/model/numfmt.h"

namespace quarvelin::model {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// A series left at kNone names no kind of its own; only the combo charts here give their series
// separate kinds and axes.
ChartSeries series_of(std::vector<std::optional<double>> values, ChartKind kind = chart_kind::kNone,
                      bool secondary = false) {
  ChartSeries s;
  s.values = std::move(values);
  s.kind = kind;
  s.secondary = secondary;
  return s;
}

Chart chart_of(ChartKind kind, std::vector<ChartSeries> series) {
  Chart chart = chart_new_default();
  chart.kind = kind;
  chart.series = std::move(series);
  return chart;
}

TEST(AxisNiceScale, ZeroBaselineAndPadding) {
  struct Case {
    double low, high;
    bool pad;
    ChartAxisScale expected;
  };
  // First row traced: 5% of the range 50 is 2.5, so the top becomes 102.5. Ten steps from 0 would
  // need 10.25 each, which rounds up to the unit 20, and the top then rounds up to 120. The 83.3
  // in the second row is 100 less a sixth of 100: data starting below that is drawn from 0.
  const Case cases[] = {
      {50, 100, true, {0, 120, 20}},      // starts at 0, top padded by 2.5
      {90, 100, true, {88, 102, 2}},      // 90 >= 83.3: keeps the low end, minus 0.5
      {-100, -90, true, {-102, -88, 2}},  // keeps the top at -90 plus padding
      {-100, -50, true, {-120, 0, 20}},   // top at 0
      {7, 7, true, {0, 8, 1}},            // p = 0.35, high 7.35
      {0, 0, true, {0, 1, 0.1}},          // widened to (0, 1)
      {-5, 5, false, {-5, 5, 1}},
      {0, 1, false, {0, 1, 0.1}},
      {std::nan(""), 3, true, {0, 1.2, 0.2}},  // non-finite data: (0, 1) padded by 0.05
  };
  // With room for ten ticks.
  for (const Case& c : cases) {
    // Empty settings leave both ends and the unit automatic, so only the data, the tick limit and
    // the padding flag decide.
    const ChartAxisScale s = axis_nice_scale(c.low, c.high, {}, 10, c.pad);
    EXPECT_NEAR(s.min, c.expected.min, 1e-9) << c.low << ".." << c.high;
    EXPECT_NEAR(s.max, c.expected.max, 1e-9) << c.low << ".." << c.high;
    EXPECT_NEAR(s.major_unit, c.expected.major_unit, 1e-12) << c.low << ".." << c.high;
  }
}

TEST(AxisNiceScale, FixedSettingsAndTickLimits) {
  ValueAxisSettings tiny_unit;
  tiny_unit.major_unit = 0.001;
  const ChartAxisScale ignored = axis_nice_scale(0, 10, tiny_unit, 10, false);
  // A unit of 0.001 would need 10,000 steps over 0 to 10, so it is dropped for the automatic 10 /
  // 10 = 1.
  EXPECT_EQ(ignored.major_unit, 1);
  ValueAxisSettings unit;
  unit.major_unit = 0.01;  // 1000 steps: used
  EXPECT_EQ(axis_nice_scale(0, 10, unit, 10, false).major_unit, 0.01);

  // The tick limit is held between 1 and 50: 0 acts as 1 and gives one step of 100, while 200 acts
  // as 50 and gives steps of 2.
  EXPECT_EQ(axis_nice_scale(0, 100, {}, 0, false), axis_nice_scale(0, 100, {}, 1, false));
  EXPECT_EQ(axis_nice_scale(0, 100, {}, 200, false), axis_nice_scale(0, 100, {}, 50, false));
  EXPECT_EQ(axis_nice_scale(0, 100, {}, 0, false), (ChartAxisScale{0, 100, 100}));
  EXPECT_EQ(axis_nice_scale(0, 100, {}, 200, false), (ChartAxisScale{0, 100, 2}));

  ValueAxisSettings fixed{-3.0, 17.0, std::nullopt};
  // Fixed ends are kept exactly, although -3 and 17 are not multiples of the unit 5; only
  // automatic ends are rounded outwards.
  EXPECT_EQ(axis_nice_scale(0, 100, fixed, 10, true), (ChartAxisScale{-3, 17, 5}));
  ValueAxisSettings negative_min{-5.0, std::nullopt, std::nullopt};
  EXPECT_EQ(axis_nice_scale(-9, -8, negative_min, 10, false).max, 0);  // degenerate: top at 0
  ValueAxisSettings only_max{std::nullopt, -4.0, std::nullopt};
  // A fixed top of -4 lies below the data at 1 to 2, so the automatic low end cannot come from the
  // data and lands at -8, beneath the top.
  EXPECT_EQ(axis_nice_scale(1, 2, only_max, 10, false).min, -8);
  ValueAxisSettings huge{-1e305, 1e305, kInf};
  // Ends past 1e300 are pulled back to it, which keeps the difference between them finite in a
  // double. An infinite unit must not reach the result either.
  const ChartAxisScale clamped = axis_nice_scale(0, 1, huge, 10, false);
  EXPECT_EQ(clamped.min, -1e300);
  EXPECT_EQ(clamped.max, 1e300);
  EXPECT_TRUE(std::isfinite(clamped.major_unit));
}

TEST(ChartAxisScale, HoldsHugeValues) {
  // Values past 1e100 keep their own places on the scale: 1e101 stands twice as high as 5e100.
  const auto scale = chart_value_axis_scale(chart_of(chart_kind::kClusteredColumn, {series_of({5e100, 1e101})}), false, 10);
  ASSERT_TRUE(scale);
  EXPECT_GE(scale->max, 1e101);
  EXPECT_LT(scale->max, 2e101);
  EXPECT_TRUE(std::isfinite(scale->major_unit) && scale->major_unit > 0);
  for (const double v : {1e250, -1e290}) {
    // Zero is passed as the other end, so that one call covers a purely positive and a purely
    // negative range near the limits of a double.
    const auto s = axis_nice_scale(v < 0 ? v : 0, v < 0 ? 0 : v, {}, 10, true);
    EXPECT_TRUE(std::isfinite(s.min) && std::isfinite(s.max) && s.min <= std::min(v, 0.0) && s.max >= std::max(v, 0.0));
  }
}

TEST(ChartFormat, LargeAxisValuesWithoutAFormat) {
  Chart chart = chart_of(chart_kind::kClusteredColumn, {series_of({1})});
  // Without a format, large whole numbers get group separators, but 2024 stays plain so that years
  // read naturally. 12345.5 has a fraction and is not grouped, and 3e13 is long enough to switch
  // to scientific form.
  const struct {
    double value;
    const char* text;
  } cases[] = {{3500000000, "3,500,000,000"}, {-25000, "-25,000"}, {2024, "2024"}, {2.5, "2.5"},
               {3e13, "3E+13"},               {1.5e101, "1.5E+101"}, {12345.5, "12345.5"}};
  for (const auto& c : cases) EXPECT_EQ(*chart_format_axis_value(chart, false, c.value), c.text) << c.value;
  chart.language = "de-DE";
  EXPECT_EQ(*chart_format_axis_value(chart, false, 3500000000), "3.500.000.000");
  // A format of the chart's own (a deck's "General" among them) is kept.
  chart.language.reset();
  chart.primary_number_format = "General";
  EXPECT_EQ(*chart_format_axis_value(chart, false, 3500000000), "3500000000");
  EXPECT_EQ(*chart_format_axis_value(chart, false, 3e13), "3E+13");
}

TEST(ChartValueRange, KindsAndAxes) {
  // The primary axis always has a range, (0, 0) when there is no data, while an unused secondary
  // axis gives no value at all. Callers must tell these two apart.
  EXPECT_EQ(chart_value_range(chart_of(chart_kind::kClusteredColumn, {}), false), (std::pair{0.0, 0.0}));
  EXPECT_FALSE(chart_value_range(chart_of(chart_kind::kClusteredColumn, {}), true));
  EXPECT_FALSE(chart_value_axis_scale(chart_of(chart_kind::kLine, {series_of({1, 2})}), true, 10));
  EXPECT_FALSE(chart_value_axis_scale(chart_of(chart_kind::kCombo, {series_of({1}, 0)}), true, 10));

  // Positive and negative values stack separately: 1 + 3 = 4 upwards and -2 - 4 = -6 downwards.
  // The infinite third value is skipped.
  const Chart stacked = chart_of(chart_kind::kStackedColumn, {series_of({1, -2, kInf}), series_of({3, -4})});
  EXPECT_EQ(chart_value_range(stacked, false), (std::pair{-6.0, 4.0}));

  // Percent stacking works in fractions, so the range is 0 to 1 whatever the data, and the axis
  // shows 0.4 as 40%.
  const Chart percent = chart_of(chart_kind::kPercentStackedColumn, {series_of({40, 60}), series_of({60, 40})});
  EXPECT_EQ(chart_value_range(percent, false), (std::pair{0.0, 1.0}));
  EXPECT_EQ(chart_value_axis_scale(percent, false, 5), (ChartAxisScale{0, 1, 0.2}));  // no padding
  EXPECT_EQ(*chart_format_axis_value(percent, false, 0.4), "40%");

  // The two column series stack to 5 and 6 + 2 = 8 upwards and -1 downwards, while the line counts
  // by its own values up to 20. The last series is on the secondary axis and must not widen the
  // primary one.
  const Chart combo = chart_of(chart_kind::kCombo, {series_of({5, 6}, chart_kind::kStackedColumn),
                                                    series_of({-1, 2}, chart_kind::kStackedColumn),
                                                    series_of({20, 1}, chart_kind::kLine),
                                                    series_of({100}, chart_kind::kLine, true)});
  EXPECT_EQ(chart_value_range(combo, false), (std::pair{-1.0, 20.0}));
  EXPECT_EQ(chart_value_range(combo, true), (std::pair{100.0, 100.0}));

  // The range follows the running total, not the single values: 10, 15, then 15 - 30 = -15.
  Chart waterfall = chart_of(chart_kind::kWaterfall, {series_of({10, 5, -30})});
  EXPECT_EQ(chart_value_range(waterfall, false), (std::pair{-15.0, 15.0}));
  EXPECT_FALSE(chart_value_range(waterfall, true));
  EXPECT_EQ(waterfall_value_range(chart_of(chart_kind::kWaterfall, {})), (std::pair{0.0, 0.0}));
}

TEST(ChartValueRange, TrendlinesWidenUnlessStacking) {
  ChartSeries s = series_of({1, 2, 3});
  Trendline t;
  t.kind = TrendlineKind::kLinear;
  t.forward = 2;  // runs to x = 5, y = 5
  s.trendlines.push_back(t);
  EXPECT_EQ(chart_value_range(chart_of(chart_kind::kLine, {s}), false), (std::pair{1.0, 5.0}));
  // Here the same trendline is ignored, and the range starts at the stacking baseline 0 and ends
  // at the data's 3 instead of 5.
  EXPECT_EQ(chart_value_range(chart_of(chart_kind::kStackedLine, {s}), false), (std::pair{0.0, 3.0}));

  // Scatter charts fit against the x values.
  s.x_values = {10, 20, 30};
  // The slope is now 0.1 per x unit, so running 2 units past 30 reaches x = 32 and y = 3.2.
  EXPECT_EQ(chart_value_range(chart_of(chart_kind::kScatter, {s}), false), (std::pair{1.0, 3.2}));
}

TEST(TrendlineValueExtent, AllowanceAndTheFirstEight) {
  ChartSeries s = series_of({1, 2, 1, 2});
  Trendline poly;
  poly.kind = TrendlineKind::kPolynomial;
  poly.order = 3;
  poly.forward = 24;  // the cubic shoots far beyond 8 × range of the centre
  s.trendlines.push_back(poly);
  const auto ys = trendline_value_extent(s, false);
  // Points of the curve outside the allowance are left out, not clamped. The data spans 1 to 2, so
  // the centre is 1.5 and the allowance 8 × 1 either way. The extent must still not be empty, as
  // the part near the data stays.
  ASSERT_FALSE(ys.empty());
  EXPECT_LT(ys.size(), 49u);
  for (double y : ys) EXPECT_LE(std::fabs(y - 1.5), 8);

  ChartSeries many = series_of({1, 2, 3});
  Trendline plain;
  plain.kind = TrendlineKind::kLinear;
  for (int i = 0; i < 8; ++i) many.trendlines.push_back(plain);
  Trendline far = plain;
  far.forward = 5;
  many.trendlines.push_back(far);  // the ninth: not used
  const auto eight = trendline_value_extent(many, false);
  // A straight line adds two values, so eight lines give 16. Had the ninth counted, its five extra
  // units would have raised the maximum from 3 to 8.
  EXPECT_EQ(eight.size(), 16u);
  EXPECT_EQ(*std::max_element(eight.begin(), eight.end()), 3);
  EXPECT_TRUE(trendline_value_extent(series_of({}), false).empty());
}

TEST(AxisLogScale, ExponentsOfTheBase) {
  Chart chart = chart_of(chart_kind::kLine, {series_of({3, 4000, -5, 0})});
  EXPECT_FALSE(axis_log_scale(chart, 5));
  chart.log_base = 10;
  // Min and max are exponents, not values: 10^0 lies below 3 and 10^4 above 4000. The -5 and 0
  // have no logarithm and are passed over.
  EXPECT_EQ(axis_log_scale(chart, 5), (ChartAxisScale{0, 4, 1}));
  // Four decades in at most two steps need a step of 2; a limit of 0 acts as 1 and gives a single
  // step of 4.
  EXPECT_EQ(axis_log_scale(chart, 2), (ChartAxisScale{0, 4, 2}));
  EXPECT_EQ(axis_log_scale(chart, 0), (ChartAxisScale{0, 4, 4}));
  chart.primary_axis.min = 100;
  // The fixed minimum is stated as a value, 100, and becomes the exponent 2.
  EXPECT_EQ(axis_log_scale(chart, 5), (ChartAxisScale{2, 4, 1}));
  chart.log_base = 1.5;
  // A base of 1.5 is refused, as is data without a positive value below; callers then get no log
  // scale.
  EXPECT_FALSE(axis_log_scale(chart, 5));
  chart.log_base = 10;
  chart.series = {series_of({-1, 0})};
  EXPECT_FALSE(axis_log_scale(chart, 5));
}

TEST(ChartFormat, AxisAndLabelCodes) {
  Chart chart = chart_of(chart_kind::kCombo, {series_of({1}, 0), series_of({1}, 6, true)});
  chart.language = "de-DE";
  chart.primary_number_format = "0.0";
  chart.secondary_number_format = "0%";
  EXPECT_EQ(*chart_format_axis_value(chart, false, 1234.5), "1234,5");
  EXPECT_EQ(*chart_format_axis_value(chart, true, 0.5), "50%");
  // A label takes the format of the axis its series belongs to until the series sets one of its
  // own.
  EXPECT_EQ(*chart_format_label_value(chart, chart.series[0], 2), "2,0");
  EXPECT_EQ(*chart_format_label_value(chart, chart.series[1], 0.25), "25%");
  chart.series[1].label_number_format = "0.00";
  EXPECT_EQ(*chart_format_label_value(chart, chart.series[1], 0.25), "0,25");

  Chart percent = chart_of(chart_kind::kPercentStackedBar, {series_of({1})});
  percent.primary_number_format = "General";
  // On a percent-stacked axis \"General\" is replaced by a percent format, whereas an explicit
  // code such as \"0.0\" is respected. Labels get no such replacement.
  EXPECT_EQ(*chart_format_axis_value(percent, false, 0.5), "50%");
  EXPECT_EQ(*chart_format_label_value(percent, percent.series[0], 0.5), "0.5");  // no replacement
  percent.primary_number_format = "0.0";
  EXPECT_EQ(*chart_format_axis_value(percent, false, 0.5), "0.5");
  // An overlong code comes back as an error in the result, so the callers must check before
  // reading the text.
  percent.primary_number_format = "0." + std::string(70000, '0');
  EXPECT_EQ(chart_format_axis_value(percent, false, 0.5).error(), kNumberFormatRangeError);
}

TEST(ErrorBars, Amounts) {
  const std::vector<std::optional<double>> values{2, 4, std::nullopt, 6, 8, 10};
  const SeriesStats stats = series_mean_stddev(values);
  // The gap is not counted: 30 / 5 = 6. The squared deviations 16 + 4 + 0 + 4 + 16 = 40 are
  // divided by n - 1 = 4, which gives a variance of 10. A single value would divide by zero there,
  // so its deviation is set to 0.
  EXPECT_EQ(stats.count, 5);
  EXPECT_EQ(stats.mean, 6);
  EXPECT_DOUBLE_EQ(stats.std_dev, std::sqrt(10.0));
  EXPECT_EQ(series_mean_stddev({}), (SeriesStats{0, 0, 0}));
  EXPECT_EQ(series_mean_stddev({3.0}), (SeriesStats{1, 3, 0}));

  ErrorBars bars = error_bars_default();
  EXPECT_EQ(error_bar_amounts(bars, stats, 0, 10), (std::pair{9.0, 11.0}));
  bars.value_type = "stdDev";
  bars.value = 2;
  // This form works out the statistics from the values itself, where error_bar_amounts takes them
  // ready made.
  const auto around_mean = error_bars_for_series(bars, values, 4, 10);
  ASSERT_TRUE(around_mean);
  EXPECT_DOUBLE_EQ(around_mean->first, 6 - 2 * std::sqrt(10.0));  // centred on the mean, not 10
  EXPECT_DOUBLE_EQ(around_mean->second, 6 + 2 * std::sqrt(10.0));
  bars.value_type = "stdErr";
  const auto err = error_bar_amounts(bars, stats, 0, 10);
  // The bar is one standard error long: the 2 still held in bars.value plays no part for this
  // type. Unlike stdDev, it is centred on the point.
  EXPECT_DOUBLE_EQ(err->second - 10, std::sqrt(10.0) / std::sqrt(5.0));
  bars.value_type = "percentage";
  bars.value = 10;
  bars.bar_type = "plus";
  // The percentage is taken of the magnitude, 10% of 50 = 5, so \"plus\" still points upwards for
  // a negative value.
  EXPECT_EQ(error_bar_amounts(bars, stats, 0, -50), (std::pair{-50.0, -45.0}));
  bars.value_type = "cust";
  bars.bar_type = "both";
  bars.plus = {1, 2, 3};
  bars.minus = {4};
  // The point index 2 picks 3 from the plus list; a side without an entry adds nothing rather than
  // cancelling the bar.
  EXPECT_EQ(error_bar_amounts(bars, stats, 2, 10), (std::pair{10.0, 13.0}));  // minus list too short
  bars.bar_type = "minus";
  EXPECT_EQ(error_bar_amounts(bars, stats, 0, 10), (std::pair{6.0, 10.0}));
  bars.value_type = "fixedVal";
  bars.bar_type = "both";
  bars.value = 1e308;
  EXPECT_FALSE(error_bar_amounts(bars, stats, 0, 1e308));  // overflows: not drawn
}

TEST(ChartRecord, DefaultsAndCopies) {
  const Chart chart = chart_new_default();
  EXPECT_EQ(chart.kind, 0);
  EXPECT_EQ(chart.title, "Chart Title");
  EXPECT_EQ(chart.legend_position, "b");
  EXPECT_EQ(chart.color_style, "colorful1");
  EXPECT_EQ(chart.style, 2u);
  EXPECT_EQ(chart.gap_width, 2.19);
  EXPECT_EQ(chart.overlap, -0.27);
  EXPECT_EQ(chart.hole_size, 0.5);
  EXPECT_TRUE(chart.major_gridlines);
  EXPECT_FALSE(chart.minor_gridlines || chart.legend_overlay || chart.data_labels || chart.vary_colors ||
               chart.quartile_inclusive || chart.value_axis_deleted || chart.up_down_bars);
  EXPECT_FALSE(chart.log_base || chart.language || chart.bin_size || chart.bin_count || chart.source_xml ||
               chart.text_color || chart.plot_area_fill || chart.primary_axis.min);
  EXPECT_TRUE(chart.series.empty() && chart.categories.empty() && chart.parts.parts.empty() &&
              chart.parts.relationships.empty());

  const ErrorBars bars = error_bars_default();
  // The fields are given by position, so this line also depends on their declaration order.
  EXPECT_EQ(bars, (ErrorBars{"both", "fixedVal", {}, {}, 1.0, true}));
  // A new series must differ from one that explicitly turns its labels off, hence a \"not stated\"
  // value.
  EXPECT_EQ(ChartSeries{}.show_labels, kShowLabelsNotStated);
  EXPECT_EQ(ChartSeries{}.kind, chart_kind::kNone);
}

}  // namespace
}  // namespace quarvelin::model
