#pragma once
// Drawable forms of the statistical chart kinds: histogram bins and the column
// or Pareto chart made of them, box-and-whisker statistics per category,
// waterfall steps and the category tree of treemap and sunburst charts.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "slide-editor/model/chart.h"

namespace quarvelin::model {

inline constexpr std::size_t kHistogramMaxBins = 1000;

struct HistogramBin {
  double start = 0;
  double end = 0;
  std::uint64_t count = 0;
  bool operator==(const HistogramBin&) const = default;
};

struct WaterfallStep {
  double start = 0;
  double end = 0;
  bool operator==(const WaterfallStep&) const = default;
};

struct BoxStats {
  std::vector<double> outliers;  // ascending
  double whisker_low = 0;
  double q1 = 0;
  double median = 0;
  double q3 = 0;
  double whisker_high = 0;
  double mean = 0;
  bool operator==(const BoxStats&) const = default;
};

struct BoxPlotData {
  std::vector<std::string> labels;  // distinct category labels
  // Per series in chart order, one entry per label.
  std::vector<std::vector<std::optional<BoxStats>>> series;
  bool operator==(const BoxPlotData&) const = default;
};

enum class HierarchyNodeKind : std::uint8_t { kGroup, kLeaf };

struct HierarchyNode {
  HierarchyNodeKind kind = HierarchyNodeKind::kLeaf;
  std::uint64_t point_index = 0;  // leaves only
  std::string label;
  std::vector<HierarchyNode> children;
  double value = 0;
  bool operator==(const HierarchyNode&) const = default;
};

std::vector<HistogramBin> histogram_bins(const Chart& chart);
// "[start, end]" for the first bin, "(start, end]" for the others.
std::string histogram_bin_label(const HistogramBin& bin, double smallest_start);
// The column chart (histogram) or combo chart (Pareto) drawn for kinds 19 and 20.
Chart chart_prepare_series(const Chart& chart);
BoxPlotData chart_distinct_categories(const Chart& chart);
std::optional<BoxStats> box_stats(std::vector<double> values, bool inclusive);
std::vector<double> series_values_in_category(const Chart& chart, const ChartSeries& series, std::string_view label);
std::vector<WaterfallStep> chart_waterfall_steps(const Chart& chart);
std::vector<HierarchyNode> chart_hierarchy_build(const Chart& chart);

}  // namespace quarvelin::model
