#pragma once
// The small computations the chart renderer calls while it lays out one chart: automatic
// colours, the series of the bar pass and their statistics, legend entries and widths,
// radar points, gridline values, axis label widths, data points on the canvas and treemap
// items. None of them draws or keeps state.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "slide-editor/model/chart.h"
#include "slide-editor/model/chart_axis.h"
#include "slide-editor/model/chart_extended.h"
#include "slide-editor/model/color_context.h"
#include "slide-editor/render/canvas.h"

namespace quarvelin::render {

// Accent (n mod 6) + 1, varied per cycle of six: none, shade 60 %, tint 60 %, then luminance
// steps; a "monochrome..." colour style walks accent1 through the cycles point by point. A
// legacy style number of a grey or one-accent column (style 1, 3-8, 9, 11-16 ...) shades that
// grey or accent from dark to light across the series (the points of a one-series chart that
// varies by point).
model::Rgba chart_auto_color(const model::ColorContext& colors, const model::Chart& chart, std::uint64_t n);

struct ChartLegendEntry {
  std::string label;
  model::Rgba color = 0;
  bool operator==(const ChartLegendEntry&) const = default;
};
struct SelectedSeries {
  std::size_t position = 0;
  const model::ChartSeries* series = nullptr;
};
struct RegionMapEntry {
  std::string label;
  std::optional<double> value;
  bool operator==(const RegionMapEntry&) const = default;
};
struct PlotRect {
  double left = 0, top = 0, right = 0, bottom = 0;
};
struct CategoryPlacement {
  bool reversed = false;
  std::uint64_t count = 1;
  double leading_normal = 0;
  double leading_reversed = 0;
};
struct ValueAxisMapping {
  bool log = false;
  double log_base = 10;
  double minimum = 0, maximum = 1;
  bool horizontal = false;
  PlotRect plot;
  double span = 1;
  bool reversed = false;  // the maximum at the plot's bottom (or left)
};
struct SecondaryRange {
  bool present = false;
  double minimum = 0, maximum = 0;
};

std::vector<SelectedSeries> chart_collect_series_by_kind(const model::Chart& chart);
std::vector<model::SeriesStats> chart_collect_series_stats(std::span<const SelectedSeries> selected);
std::vector<double> chart_collect_category_values(std::span<const model::ChartSeries> series, std::size_t index);
std::vector<RegionMapEntry> chartex_collect_points(std::span<const std::string> labels,
                                                   const model::ChartSeries& series);
std::vector<ChartLegendEntry> chart_collect_category_colors(std::span<const std::string> labels,
                                                            const model::ColorContext& colors,
                                                            const model::Chart& chart, std::uint64_t start);
std::vector<ChartLegendEntry> chart_collect_point_colors(std::span<const model::HierarchyNode> nodes,
                                                         const model::ColorContext& colors,
                                                         const model::Chart& chart, std::uint64_t start);
std::vector<ChartLegendEntry> chart_collect_named_colors(std::span<const std::string> names,
                                                         const model::ColorContext& colors,
                                                         const model::Chart& chart, std::uint64_t start);
// The legend entries of pie, doughnut (each slice in its colour), treemap, sunburst and waterfall charts; empty for the
// rest (funnels and region maps have none, other kinds list their series themselves).
std::vector<ChartLegendEntry> chart_kind_legend_entries(const model::ColorContext& colors, const model::Chart& chart,
                                                        std::span<const model::HierarchyNode> roots);
std::vector<double> chart_estimate_label_widths(std::span<const ChartLegendEntry> entries, double size);

std::vector<Point> radar_collect_points(const model::ChartSeries& series, double minimum, Point centre, double radius,
                                        std::uint64_t count, double range, std::uint64_t start, std::uint64_t end);
std::vector<double> chart_axis_range_values(bool log, double base, double minimum, double unit, std::int64_t first,
                                            std::int64_t last);
struct SecondaryAxisTicks {
  double minimum = 0, maximum = 0, unit = 1;
};
double chart_axis_label_width(bool secondary, const SecondaryAxisTicks& secondary_axis,
                              std::span<const double> primary_values, const model::Chart& chart, double size);

double value_axis_position(const ValueAxisMapping& axis, double value);
struct NumericX {
  bool numeric = false;
  double minimum = 0, maximum = 0;
  bool reversed = false;  // the maximum at the plot's left
};
std::optional<Point> chart_value_to_axis_position(const PlotRect& plot, double slot, const CategoryPlacement& placement,
                                                  bool categories_vertical, const NumericX& x_axis, bool secondary,
                                                  Point point, const SecondaryRange& secondary_range,
                                                  const ValueAxisMapping& axis);

std::vector<std::size_t> collect_positive_indices(std::span<const double> values, std::size_t start, std::size_t end);
void treemap_sort_items(std::vector<std::size_t>& indices, std::span<const double> values);
std::vector<double> collect_scaled_values(std::span<const std::size_t> run, std::span<const double> values,
                                          double factor);

}  // namespace quarvelin::render
