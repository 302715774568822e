/*
 * Feeds hand-built charts and series to the chart helper functions and compares the returned
 * colours, values, widths and points with worked-out numbers, without rendering a slide. Expected
 * colours are resolved through the default theme's scheme by the same model functions, so a change
 * of theme colours does not break them. The small builders below make a colour context, a series
 * with optional gaps, and a transformed accent. Some tests chain helpers, because the output of
 * one is the input of the next: picked series go into the statistics, and collected indices go
 * into the treemap sort.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "slide-editor/model/theme.h"
#include "slide-editor/render/chart/chart_helpers.h"

namespace quarvelin::render {
namespace {

using model::ChartSeries;

model::ColorContext theme_colors() {
  model::ColorContext colors;
  colors.scheme = model::theme_default().color_scheme;
  return colors;
}

ChartSeries series_of(std::vector<std::optional<double>> values, model::ChartKind kind = model::chart_kind::kNone) {
  ChartSeries s;
  s.values = std::move(values);
  s.kind = kind;
  return s;
}

// Counts up from the first accent slot, so it relies on the accent slots being consecutive
// enumerators. The tests pass 0 to 5.
model::Rgba accent(const model::ColorContext& colors, int i) {
  return model::color_resolve(
      colors, model::Color::scheme(static_cast<model::SchemeSlot>(static_cast<int>(model::SchemeSlot::kAccent1) + i)));
}

model::Rgba transformed(model::Rgba c, model::ColorTransformKind kind, std::int32_t value) {
  const model::ColorTransform t{kind, value};
  // The span views the local transform, which therefore has to live until the call returns.
  return model::color_apply_transforms(c, std::span<const model::ColorTransform>(&t, 1));
}

TEST(ChartAutoColor, CyclesAccentsThenShadeTintAndLuminanceSteps) {
  const auto colors = theme_colors();
  model::Chart chart;
  using K = model::ColorTransformKind;
  struct Case {
    std::uint64_t n;
    model::Rgba want;
  };
  // The index splits into accent n % 6 and cycle n / 6. For 13 that is accent 1 in cycle 2, the
  // tint; 18 is accent 0 in cycle 3, and 36 is accent 0 in cycle 6.
  const std::vector<Case> cases = {
      {0, accent(colors, 0)},
      {5, accent(colors, 5)},
      {6, transformed(accent(colors, 0), K::kShade, 60000)},
      {13, transformed(accent(colors, 1), K::kTint, 60000)},
      {18, transformed(accent(colors, 0), K::kLumMod, 64000)},
      {24, transformed(accent(colors, 0), K::kLumMod, 52000)},
      {30, accent(colors, 0)},  // cycle 5: lumMod 100000 changes nothing
      {36, transformed(accent(colors, 0), K::kLumMod, 88000)},
  };
  for (const auto& c : cases) EXPECT_EQ(chart_auto_color(colors, chart, c.n), c.want) << c.n;
  // Guards the table above: if the accents were equal, a helper that ignored the index could still
  // pass several rows.
  EXPECT_NE(accent(colors, 0), accent(colors, 1));

  // In a monochrome style the accent stays at 0 and the index picks the step directly, so index 1
  // is already a shade. In the default style index 1 is the plain second accent.
  chart.color_style = "monochromePalette1";
  EXPECT_EQ(chart_auto_color(colors, chart, 1), transformed(accent(colors, 0), K::kShade, 60000));
  EXPECT_EQ(chart_auto_color(colors, chart, 2), transformed(accent(colors, 0), K::kTint, 60000));
  chart.color_style = "monochrome";  // the prefix alone is long enough
  EXPECT_EQ(chart_auto_color(colors, chart, 1), transformed(accent(colors, 0), K::kShade, 60000));
  chart.color_style = "colorful1";
  EXPECT_EQ(chart_auto_color(colors, chart, 1), accent(colors, 1));
}

TEST(ChartSeriesSelection, BarPassKindsAndComboOwnKinds) {
  model::Chart combo;
  combo.kind = model::chart_kind::kCombo;
  // The kinds are 0, line and none. The line series is passed over, while the series without a
  // kind of its own is kept.
  combo.series = {series_of({1}, 0), series_of({2}, model::chart_kind::kLine), series_of({3})};
  const auto picked = chart_collect_series_by_kind(combo);
  ASSERT_EQ(picked.size(), 2u);
  EXPECT_EQ(picked[0].position, 0u);
  // Position is the index in the chart's own series list, 2 here, not the index among the picked
  // ones, which would be 1.
  EXPECT_EQ(picked[1].position, 2u);

  model::Chart line;
  line.kind = model::chart_kind::kLine;
  line.series = {series_of({1}, 0)};
  EXPECT_TRUE(chart_collect_series_by_kind(line).empty());

  combo.series = {series_of({4.0}), series_of({std::nullopt}), series_of({1.0, 3.0})};
  combo.series[0].kind = 0, combo.series[1].kind = 0;
  const auto stats = chart_collect_series_stats(chart_collect_series_by_kind(combo));
  ASSERT_EQ(stats.size(), 3u);
  EXPECT_EQ(stats[0].count, 1);
  EXPECT_EQ(stats[0].mean, 4);
  // One value has no spread to divide by n - 1, so the deviation has to come out as 0 and not as
  // NaN.
  EXPECT_EQ(stats[0].std_dev, 0);
  EXPECT_EQ(stats[1].count, 0);
  EXPECT_EQ(stats[1].std_dev, 0);
  // The sample deviation: the mean of 1 and 3 is 2, the squares add up to 2, and dividing by n - 1
  // = 1 leaves the root of 2. Dividing by n would give 1.
  EXPECT_NEAR(stats[2].std_dev, std::sqrt(2.0), 1e-12);
}

TEST(ChartCollect, CategoryValuesAndRegionMapEntries) {
  const std::vector<ChartSeries> series = {series_of({1, std::nullopt}), series_of({5}), series_of({2, 7})};
  // At index 1 the first series has a gap and the second is too short. Both are left out rather
  // than counted as 0, which leaves the 7.
  EXPECT_EQ(chart_collect_category_values(series, 1), (std::vector<double>{7}));
  EXPECT_EQ(chart_collect_category_values(series, 0), (std::vector<double>{1, 5, 2}));
  const std::vector<std::string> labels = {"A", "", "C", "D"};
  const auto entries = chartex_collect_points(labels, series_of({1, 2, 3}));
  // An empty label drops its point together with the value 2, so C still pairs with 3. D has a
  // label but no value and stays, with none.
  EXPECT_EQ(entries, (std::vector<RegionMapEntry>{{"A", 1}, {"C", 3}, {"D", std::nullopt}}));
}

TEST(ChartLegend, KindEntriesAndWidthsCountCharacters) {
  const auto colors = theme_colors();
  model::Chart waterfall;
  waterfall.kind = model::chart_kind::kWaterfall;
  waterfall.series = {series_of({1})};
  waterfall.series[0].name = "Profit";
  const auto entries = chart_kind_legend_entries(colors, waterfall, {});
  ASSERT_EQ(entries.size(), 3u);
  // The waterfall entries name the roles of the bars, so the series name "Profit" does not show up
  // here.
  EXPECT_EQ(entries[0], (ChartLegendEntry{"Increase", accent(colors, 0)}));
  EXPECT_EQ(entries[2], (ChartLegendEntry{"Total", accent(colors, 2)}));

  model::Chart pie;
  pie.kind = model::chart_kind::kPie;
  pie.categories = {"North", "South"};
  EXPECT_EQ(chart_kind_legend_entries(colors, pie, {})[1], (ChartLegendEntry{"South", accent(colors, 1)}));
  model::Chart funnel;
  funnel.kind = model::chart_kind::kFunnel;
  EXPECT_TRUE(chart_kind_legend_entries(colors, funnel, {}).empty());

  // The accented letter takes two bytes but counts as one character: 16 + 4 x 5.5 = 38 at size 10.
  // Counting bytes would give 43.5. An empty label still takes the fixed 16.
  const std::vector<ChartLegendEntry> labels = {{"caf\xC3\xA9", 0}, {"", 0}};
  EXPECT_EQ(chart_estimate_label_widths(labels, 10), (std::vector<double>{38, 16}));
}

TEST(RadarPoints, ClampToTheCentreAndTwelveTenthsOfTheRadius) {
  // With a minimum of 10 and a range of 10, the value 30 lies at 2 ranges and is cut to 1.2, so
  // 1.2 x 50 = 60 to the right of 100. Without the lower clamp, -5 would land on the opposite side
  // of the centre. The gap still yields a point, so points and categories keep the same indices.
  const auto pts = radar_collect_points(series_of({10, 30, -5, std::nullopt}), 10, {100, 100}, 50, 4, 10, 0, 4);
  ASSERT_EQ(pts.size(), 4u);
  EXPECT_NEAR(pts[0].x, 100, 1e-9);  // the minimum: at the centre
  EXPECT_NEAR(pts[0].y, 100, 1e-9);
  EXPECT_NEAR(pts[1].x, 160, 1e-9);  // twice the range: 1.2 radii, second category to the right
  EXPECT_NEAR(pts[1].y, 100, 1e-9);
  EXPECT_NEAR(pts[2].y, 100, 1e-9);  // below the minimum
  EXPECT_NEAR(pts[3].x, 100, 1e-9);  // absent
  const auto top = radar_collect_points(series_of({20}), 10, {0, 0}, 50, 4, 10, 0, 1);
  EXPECT_NEAR(top[0].y, -50, 1e-9);  // the maximum on the outer ring, straight up
}

TEST(AxisValues, GridlinesAndLabelWidths) {
  EXPECT_EQ(chart_axis_range_values(true, 10, 0, 1, 0, 3), (std::vector<double>{1, 10, 100, 1000}));
  // A tick range that ends before it starts, 3 to 2, gives no gridlines.
  EXPECT_TRUE(chart_axis_range_values(false, 10, 0, 1, 3, 2).empty());
  model::Chart chart;
  // Widths reveal the tick counts through the longest label: "100" vs "1000".
  struct Case {
    SecondaryAxisTicks axis;
    std::size_t chars;
  };
  // From 0 to 1000 in steps of 1 the longest label has two characters, so the labels stop short of
  // 100 and the tick count is bounded. A step of 0 still ends, with a one-character label.
  for (const auto& c : {Case{{0, 100, 20}, 3}, Case{{0, 0.4, 1}, 1}, Case{{0, 1000, 1}, 2}, Case{{0, 10, 0}, 1}}) {
    const double width = chart_axis_label_width(true, c.axis, {}, chart, 10);
    EXPECT_NEAR(width, 6 + c.chars * 5.5, 1e-9) << c.axis.maximum;
  }
  const std::vector<double> primary = {0, 2500, 5000};
  EXPECT_NEAR(chart_axis_label_width(false, {}, primary, chart, 10), 6 + 4 * 5.5, 1e-9);
  // Without any values the width still leaves room for one character, 11.5.
  EXPECT_NEAR(chart_axis_label_width(false, {}, {}, chart, 10), 6 + 5.5, 1e-9);
}

TEST(ValueToAxisPosition, MapsPointsOrGivesNone) {
  ValueAxisMapping axis;
  axis.minimum = 0, axis.maximum = 100, axis.span = 100;
  axis.plot = {0, 0, 400, 200};
  // Four categories share a width of 400, so each is 100 wide and category 1 has its middle at 50.
  // Reversed, the same point lies at 400 - 50 = 350.
  const CategoryPlacement placement{false, 4, 0, 0};
  const auto at = [&](Point p, bool secondary = false, SecondaryRange range = {}, NumericX x = {}) {
    return chart_value_to_axis_position(axis.plot, 100, placement, false, x, secondary, p, range, axis);
  };
  EXPECT_EQ(at({1, 50}).value().x, 50);
  EXPECT_EQ(at({1, 50}).value().y, 100);
  EXPECT_FALSE(at({1, std::nan("")}).has_value());
  EXPECT_FALSE(at({INFINITY, 1}).has_value());
  EXPECT_EQ(at({1, 70}, true, {true, 5, 5}).value().y, 200);  // a flat secondary axis: bottom edge
  // With a numeric x range of 0 to 5, the x of 2.5 is a share of the plot width, 0.5 x 400, and no
  // longer a category number.
  EXPECT_EQ(at({2.5, 10}, false, {}, {true, 0, 5}).value().x, 200);

  ValueAxisMapping log = axis;
  // On a log axis the minimum and maximum are exponents: 100 is exponent 2 of 3, two thirds of the
  // way up.
  log.log = true, log.log_base = 10, log.minimum = 0, log.maximum = 3, log.span = 3;
  EXPECT_EQ(value_axis_position(log, 0), 200);  // zero lands on the axis start
  EXPECT_NEAR(value_axis_position(log, 100), 200 - 200 * 2.0 / 3, 1e-9);
  const CategoryPlacement reversed{true, 4, 0, 0};
  EXPECT_EQ(chart_value_to_axis_position(axis.plot, 100, reversed, false, {}, false, {1, 0}, {}, axis).value().x, 350);
}

TEST(TreemapItems, PositiveIndicesLargestFirstAndStable) {
  const std::vector<double> values = {5, 0, 7, 5, -2, std::nan("")};
  // The range runs past the six values and is cut at their end. Zero, negative and NaN entries go
  // here, before the sort, because NaN has no order to sort by.
  auto idx = collect_positive_indices(values, 0, 8);
  EXPECT_EQ(idx, (std::vector<std::size_t>{0, 2, 3}));
  treemap_sort_items(idx, values);
  // Values 5 at indices 0 and 3 tie, and they keep the order they came in.
  EXPECT_EQ(idx, (std::vector<std::size_t>{2, 0, 3}));
  EXPECT_EQ(collect_scaled_values(idx, values, 2), (std::vector<double>{14, 10, 10}));
}

}  // namespace
}  // namespace quarvelin::render
