/*
 * Checks the chart kinds whose drawing data is computed from the raw points: histogram, Pareto,
 * box and whisker, waterfall, treemap and sunburst. The tests fill a default chart, run one
 * derivation and compare it with results worked out by hand. Binning feeds chart_prepare_series,
 * which turns histograms and Pareto charts into ordinary column or combo charts. The box,
 * waterfall and hierarchy functions return structures of their own, and the chart passed in stays
 * the source for expected values.
 */
#include "slide-editor/model/chart_extended.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace quarvelin::model {
namespace chart_extended_test {

// Points are optional so that a test can leave gaps, which are not the same as zeros.
ChartSeries series_of(std::vector<std::optional<double>> values) {
  ChartSeries s;
  s.values = std::move(values);
  return s;
}

Chart chart_with(ChartKind kind, std::vector<std::optional<double>> values) {
  Chart chart = chart_new_default();
  chart.kind = kind;
  chart.series.push_back(series_of(std::move(values)));
  return chart;
}

std::vector<std::uint64_t> counts_of(const std::vector<HistogramBin>& bins) {
  std::vector<std::uint64_t> out;
  for (const auto& b : bins) out.push_back(b.count);
  return out;
}

TEST(Histogram, BinCountAndLabels) {
  // The range 1 to 10 in three bins gives a width of 3. The first bin includes its start and the
  // later ones exclude it, so a value on a border is counted once, in the lower bin.
  Chart chart = chart_with(chart_kind::kHistogram, {1, 2, 2, std::nullopt, 3, 10});
  chart.bin_count = 3;
  const auto bins = histogram_bins(chart);
  ASSERT_EQ(bins.size(), 3u);
  EXPECT_EQ(counts_of(bins), (std::vector<std::uint64_t>{4, 0, 1}));
  // The label needs the first bin's start as well, because only a bin beginning there opens with a
  // square bracket.
  EXPECT_EQ(histogram_bin_label(bins[0], bins[0].start), "[1, 4]");
  EXPECT_EQ(histogram_bin_label(bins[1], bins[0].start), "(4, 7]");
  EXPECT_EQ(histogram_bin_label(bins[2], bins[0].start), "(7, 10]");
}

TEST(Histogram, ScottsRuleWithoutSettings) {
  const Chart chart = chart_with(chart_kind::kHistogram, {1, 2, 2, 3, 10});
  // s = sqrt(53.2 / 4), w = 3.49 s / cbrt(5) = 7.44..., so two bins.
  const auto bins = histogram_bins(chart);
  ASSERT_EQ(bins.size(), 2u);
  const double w = 3.49 * std::sqrt(53.2 / 4) / std::cbrt(5.0);
  // The bins keep the full width, so the last one ends near 15.89, past the largest value 10, and
  // is not cut to the data.
  EXPECT_NEAR(bins[1].end, 1 + 2 * w, 1e-12);
  EXPECT_EQ(counts_of(bins), (std::vector<std::uint64_t>{4, 1}));
}

TEST(Histogram, EqualValuesAndTheBinLimit) {
  const auto single = histogram_bins(chart_with(chart_kind::kHistogram, {5, 5, 5}));
  ASSERT_EQ(single.size(), 1u);
  // Equal values span no range, so one bin of width 1 is made instead of dividing by zero.
  EXPECT_EQ(single[0], (HistogramBin{5, 6, 3}));
  EXPECT_EQ(histogram_bin_label(single[0], 5), "[5, 6]");

  std::vector<std::optional<double>> values;
  for (int i = 0; i < 5000; ++i) values.emplace_back(i);
  Chart many = chart_with(chart_kind::kHistogram, values);
  // This size would ask for about five billion bins. The count is capped and the width recomputed
  // from the range, 4999 / 1000.
  many.bin_size = 1e-6;
  const auto bins = histogram_bins(many);
  ASSERT_EQ(bins.size(), kHistogramMaxBins);
  EXPECT_DOUBLE_EQ(bins[1].start - bins[0].start, 4999.0 / 1000);
  EXPECT_GE(bins.back().count, 1u);
  std::uint64_t total = 0;
  // The sum guards the edges: rounding in the computed borders must neither lose a value nor count
  // one twice, the largest included.
  for (const auto& b : bins) total += b.count;
  EXPECT_EQ(total, 5000u);

  EXPECT_TRUE(histogram_bins(chart_with(chart_kind::kHistogram, {std::nullopt})).empty());
  Chart empty = chart_new_default();
  EXPECT_TRUE(histogram_bins(empty).empty());
}

TEST(Histogram, BinEndTexts) {
  // Ends show at most two decimals without trailing zeros. 1.005 is stored slightly below its
  // decimal value and so rounds down, 0.125 is an exact tie and rounds up, and -0.001 must not
  // appear as \"-0\".
  const std::pair<double, const char*> ends[] = {{1.005, "1"}, {2.5, "2.5"}, {3.0, "3"}, {0.125, "0.13"},
                                                 {-1.25, "-1.25"}, {-0.001, "0"}, {1e15, "1000000000000000"}};
  for (const auto& [v, text] : ends) {
    EXPECT_EQ(histogram_bin_label(HistogramBin{v, v, 0}, v), std::string("[") + text + ", " + text + "]") << v;
  }
}

TEST(PrepareSeries, HistogramBecomesAColumnChart) {
  Chart chart = chart_with(chart_kind::kHistogram, {1, 2, 2, 3, 10});
  chart.bin_count = 3;
  chart.series[0].name = "Ages";
  chart.series[0].label_number_format = "0.0";
  chart.subtotal_points = {1};
  chart.source_xml = std::string("<chart/>");
  chart.vary_colors = true;
  // Settings that refer to the original points lose their meaning once the bins replace them, so
  // subtotals, the source XML and the label format are dropped. Name and title carry over, and a
  // gap of 0 makes the columns touch.
  const Chart out = chart_prepare_series(chart);
  EXPECT_EQ(out.kind, chart_kind::kClusteredColumn);
  EXPECT_EQ(out.categories, (std::vector<std::string>{"[1, 4]", "(4, 7]", "(7, 10]"}));
  ASSERT_EQ(out.series.size(), 1u);
  EXPECT_EQ(out.series[0].name, "Ages");
  EXPECT_EQ(out.series[0].values, (std::vector<std::optional<double>>{4, 0, 1}));
  EXPECT_FALSE(out.series[0].label_number_format);
  EXPECT_EQ(out.series[0].kind, chart_kind::kNone);
  EXPECT_TRUE(out.subtotal_points.empty());
  EXPECT_FALSE(out.source_xml);
  EXPECT_EQ(out.gap_width, 0);
  EXPECT_FALSE(out.vary_colors);
  EXPECT_EQ(out.title, chart.title);
}

TEST(PrepareSeries, ParetoSortsBinsAndAddsTheCumulativeLine) {
  Chart chart = chart_with(chart_kind::kPareto, {1, 2, 2, 3, 10, 9, 8.5});
  chart.bin_count = 3;
  const Chart out = chart_prepare_series(chart);
  EXPECT_EQ(out.kind, chart_kind::kCombo);
  // Counts 4, 0, 3 sorted largest first; equal counts keep their order.
  EXPECT_EQ(out.categories, (std::vector<std::string>{"[1, 4]", "(7, 10]", "(4, 7]"}));
  ASSERT_EQ(out.series.size(), 2u);
  EXPECT_EQ(out.series[0].kind, chart_kind::kClusteredColumn);
  EXPECT_EQ(out.series[0].values, (std::vector<std::optional<double>>{4, 3, 0}));
  const ChartSeries& line = out.series[1];
  EXPECT_EQ(line.name, "Cumulative %");
  EXPECT_EQ(line.kind, chart_kind::kLine);
  EXPECT_TRUE(line.secondary);
  EXPECT_EQ(line.show_labels, kShowLabelsNotStated);
  // Running shares of the 7 values: 4 / 7, then 7 / 7, and the empty bin adds nothing. The line
  // needs the bins sorted first, and a secondary axis fixed at 0 to 1 since counts and shares have
  // different scales.
  EXPECT_EQ(line.values, (std::vector<std::optional<double>>{4.0 / 7, 1, 1}));
  EXPECT_EQ(out.secondary_axis, (ValueAxisSettings{0.0, 1.0, 0.2}));
  EXPECT_EQ(out.secondary_number_format, "0%");

  Chart no_series = chart_new_default();
  no_series.kind = chart_kind::kPareto;
  const Chart empty = chart_prepare_series(no_series);
  // Even without input series the combo keeps both its column and line series, so later code can
  // rely on two being there.
  ASSERT_EQ(empty.series.size(), 2u);
  EXPECT_TRUE(empty.series[0].name.empty());
  EXPECT_TRUE(empty.series[0].values.empty());
  EXPECT_EQ(empty.series[0].show_labels, kShowLabelsNotStated);
}

TEST(BoxStats, InclusiveExclusiveAndSingleValue) {
  // The input is unsorted on purpose. Quartiles 2 and 4 put the usual fence at 4 + 1.5 × 2 = 7, so
  // 100 is an outlier and the upper whisker stops at 4, yet the mean 110 / 5 = 22 still includes
  // it.
  const auto stats = box_stats({100, 3, 1, 4, 2}, true);
  ASSERT_TRUE(stats);
  EXPECT_EQ(*stats, (BoxStats{{100}, 1, 2, 3, 4, 4, 22}));

  const auto exclusive = box_stats({1, 2, 3, 4, 100}, false);
  ASSERT_TRUE(exclusive);
  // Positions 1.5, 3 and 4.5: q1 1.5, median 3, q3 52.
  EXPECT_EQ(exclusive->q1, 1.5);
  EXPECT_EQ(exclusive->median, 3);
  EXPECT_EQ(exclusive->q3, 52);
  // The wider quartiles move the fence to 52 + 1.5 × 50.5 = 127.75, so 100 is now inside and ends
  // the whisker.
  EXPECT_TRUE(exclusive->outliers.empty());
  EXPECT_EQ(exclusive->whisker_high, 100);

  // With one value the exclusive positions fall outside the list, so both methods must settle on
  // the value itself.
  for (bool inclusive : {true, false}) {
    const auto one = box_stats({7}, inclusive);
    ASSERT_TRUE(one);
    EXPECT_EQ(*one, (BoxStats{{}, 7, 7, 7, 7, 7, 7}));
  }
  EXPECT_FALSE(box_stats({}, true));
}

TEST(BoxStats, DistinctCategoriesShareTheirPoints) {
  Chart chart = chart_new_default();
  chart.kind = chart_kind::kBoxWhisker;
  chart.quartile_inclusive = true;
  chart.categories = {"a", "b", "a", ""};
  chart.series.push_back(series_of({1, 5, 3, 8, 9, std::nullopt}));
  chart.series.push_back(series_of({std::nullopt, 2}));
  // Labels keep the order of first appearance, and the result is indexed by series, then label. A
  // series without values in a category holds no statistics there.
  const BoxPlotData data = chart_distinct_categories(chart);
  EXPECT_EQ(data.labels, (std::vector<std::string>{"a", "b", ""}));
  ASSERT_EQ(data.series.size(), 2u);
  ASSERT_TRUE(data.series[0][0]);
  EXPECT_EQ(data.series[0][0]->mean, 2);  // points 0 and 2
  ASSERT_TRUE(data.series[0][2]);
  EXPECT_EQ(data.series[0][2]->mean, 8.5);  // point 3 and point 4 past the categories
  EXPECT_FALSE(data.series[1][0]);
  EXPECT_EQ(data.series[1][1]->median, 2);
  for (const std::string& label : data.labels) {
    for (std::size_t s = 0; s < chart.series.size(); ++s) {
      const auto direct = box_stats(series_values_in_category(chart, chart.series[s], label), true);
      // The index comes from the label's address, which works only because the loop takes the
      // labels by reference; a copy would break the subtraction.
      const auto& mapped = data.series[s][static_cast<std::size_t>(&label - data.labels.data())];
      EXPECT_EQ(direct, mapped) << label;
    }
  }

  Chart plain = chart_with(chart_kind::kBoxWhisker, {1, 2, 3});
  const BoxPlotData all = chart_distinct_categories(plain);
  // Without categories, the points share one empty label instead of vanishing.
  EXPECT_EQ(all.labels, (std::vector<std::string>{""}));
  EXPECT_EQ(all.series[0][0]->median, 2);
}

TEST(Waterfall, StepsWithSubtotals) {
  Chart chart = chart_with(chart_kind::kWaterfall, {10, 5, -3, std::nullopt, 4});
  chart.subtotal_points = {2};
  // The subtotal at point 2 starts from 0 and resets the running total to its own value, -3. The
  // gap after it becomes a step of no height, and the last point climbs from -3 to 1.
  EXPECT_EQ(chart_waterfall_steps(chart),
            (std::vector<WaterfallStep>{{0, 10}, {10, 15}, {0, -3}, {-3, -3}, {-3, 1}}));
  EXPECT_TRUE(chart_waterfall_steps(chart_new_default()).empty());
}

TEST(Hierarchy, OuterLabelsGroupThePoints) {
  Chart chart = chart_with(chart_kind::kTreemap, {3, 4, 5, -2});
  chart.categories = {"x", "y", "z", "w"};
  // A blank entry continues the group before it, so \"x\" and \"y\" both fall under \"A\". Labels
  // are trimmed, which turns \" B \" into \"B\".
  chart.category_levels = {{"A", "", " B ", ""}};
  const auto nodes = chart_hierarchy_build(chart);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].kind, HierarchyNodeKind::kGroup);
  EXPECT_EQ(nodes[0].label, "A");
  EXPECT_EQ(nodes[0].value, 7);
  ASSERT_EQ(nodes[0].children.size(), 2u);
  EXPECT_EQ(nodes[0].children[1].label, "y");
  // The index refers to the chart's point list, not to the place within the group, so nesting does
  // not lose the link to the source point.
  EXPECT_EQ(nodes[0].children[1].point_index, 1u);
  EXPECT_EQ(nodes[1].label, "B");
  ASSERT_EQ(nodes[1].children.size(), 2u);
  EXPECT_EQ(nodes[1].children[1].value, 0);  // negative values add nothing
  EXPECT_EQ(nodes[1].value, 5);
}

TEST(Hierarchy, NewOuterLabelEndsInnerOnesAndRepeatsSplit) {
  Chart chart = chart_with(chart_kind::kSunburst, {1, 1, 1, 1, 1});
  chart.categories = {"a", "b", "c", "d", "e"};
  // Level 0 is inner, level 1 outer.
  chart.category_levels = {{"p", "", "", "q", ""}, {"X", "", "Y", "", "X"}};
  const auto nodes = chart_hierarchy_build(chart);
  ASSERT_EQ(nodes.size(), 3u);  // X, Y, X again: not merged
  EXPECT_EQ(nodes[0].label, "X");
  ASSERT_EQ(nodes[0].children.size(), 1u);
  EXPECT_EQ(nodes[0].children[0].label, "p");
  // The blank entries at \"b\" continue both levels, so \"p\" collects two points of 1.
  EXPECT_EQ(nodes[0].children[0].value, 2);
  EXPECT_EQ(nodes[1].label, "Y");
  ASSERT_EQ(nodes[1].children.size(), 2u);
  EXPECT_EQ(nodes[1].children[0].label, "");  // "p" was cleared by the new outer label
  EXPECT_EQ(nodes[1].children[1].label, "q");
  EXPECT_EQ(nodes[2].label, "X");
  EXPECT_EQ(nodes[2].children[0].label, "");

  Chart flat = chart_with(chart_kind::kTreemap, {1, 2});
  const auto leaves = chart_hierarchy_build(flat);
  ASSERT_EQ(leaves.size(), 2u);
  EXPECT_EQ(leaves[1].kind, HierarchyNodeKind::kLeaf);
  EXPECT_EQ(leaves[1].label, "");
  EXPECT_EQ(leaves[1].value, 2);
  EXPECT_TRUE(chart_hierarchy_build(chart_new_default()).empty());
}

TEST(Hierarchy, OnlySixteenLevelsAreRead) {
  Chart chart = chart_with(chart_kind::kTreemap, {1});
  chart.categories = {"leaf"};
  for (int l = 0; l < 20; ++l) chart.category_levels.push_back({"L" + std::to_string(l)});
  auto nodes = chart_hierarchy_build(chart);
  ASSERT_EQ(nodes.size(), 1u);
  // Levels run from inner to outer, so the sixteenth, \"L15\", becomes the root and the four
  // beyond it are ignored.
  EXPECT_EQ(nodes[0].label, "L15");
  int depth = 0;
  const HierarchyNode* node = &nodes[0];
  while (!node->children.empty()) {
    node = &node->children[0];
    ++depth;
  }
  // Sixteen groups stand above the leaf, hence sixteen steps down from the root.
  EXPECT_EQ(depth, 16);
  EXPECT_EQ(node->label, "leaf");
}

}  // namespace chart_extended_test
}  // namespace quarvelin::model
