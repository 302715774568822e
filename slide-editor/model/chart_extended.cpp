/*
 * Reshapes series data for chart kinds that draw something derived from their points: histogram
 * and Pareto bins, box-plot statistics, waterfall steps and category trees. chart_prepare_series
 * turns binned data into an ordinary column or combo chart, so that code for those kinds can
 * handle it; the other entry points return plain structures. Bins, steps and trees use only the
 * first series, while box plots cover them all. The input chart is never changed, and results hold
 * their own copies of labels and numbers.
 */
#include "slide-editor/model/chart_extended.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <unordered_map>

#include "base/num.h"
#include "base/text.h"

namespace quarvelin::model {
namespace {

bool counts_as_value(const std::optional<double>& v) { return v && std::isfinite(*v); }

std::vector<double> counted_values(const ChartSeries& series) {
  std::vector<double> out;
  for (const auto& v : series.values) {
    if (counts_as_value(v)) out.push_back(*v);
  }
  return out;
}

// std::sort needs a strict weak ordering, which a plain less-than does not give once a NaN is
// present, and box_stats accepts whatever values its caller passes.
void sort_total(std::vector<double>& values) { std::sort(values.begin(), values.end(), base::total_less); }

std::string bin_end_text(double v) {
  const double r = base::round_to(v, 2);
  const double whole = std::round(r);
  // Near-whole ends print without decimals. Adding 0.0 turns negative zero into zero, so -0.001
  // reads "0" and not "-0".
  if (std::fabs(r - whole) <= 1e-9) return base::format_f64_fixed_exact(whole + 0.0, 0);
  return base::format_f64_shortest_fixed(r);
}

// x must be sorted and not empty, as n - 1 would wrap. Inclusive positions run from 0 to n - 1,
// exclusive ones from 1 to n on a scale of n + 1, and both interpolate between neighbours. For 1,
// 2, 3, 4 the first quartile is 1.75 inclusive and 1.25 exclusive.
double quartile(const std::vector<double>& x, double q, bool inclusive) {
  const std::size_t n = x.size();
  const double last = static_cast<double>(n - 1);
  if (inclusive) {
    const double p = std::clamp(q * last, 0.0, last);
    const auto k = static_cast<std::size_t>(std::floor(p));
    return x[k] + (p - static_cast<double>(k)) * (x[std::min(k + 1, n - 1)] - x[k]);
  }
  // The clamp matters for short lists: with two values the first quartile would sit at 0.75,
  // before the first value, and becomes that value.
  const double p = std::clamp(q * static_cast<double>(n + 1), 1.0, static_cast<double>(n));
  const auto k = static_cast<std::size_t>(std::floor(p));
  const double lower = x[k == 0 ? 0 : k - 1];
  const double upper = x[std::min(k, n - 1)];
  return lower + (p - static_cast<double>(k)) * (upper - lower);
}

// The path runs from the outermost level's label to the point's own category, which is its last
// entry; index is the point's position in the first series.
struct HierarchyPoint {
  std::uint64_t index = 0;
  std::vector<std::string> path;
};

// Recurses one path level per call and merges only neighbouring points with equal labels, so A, A,
// B, A makes three groups. The points must therefore come in chart order.
std::vector<HierarchyNode> group_points(std::span<const HierarchyPoint* const> points, std::size_t depth,
                                        const ChartSeries& first) {
  std::vector<HierarchyNode> nodes;
  std::size_t i = 0;
  while (i < points.size()) {
    const HierarchyPoint& p = *points[i];
    // Two entries from this depth on mean there is still a label below this one, so the point
    // belongs in a group; otherwise it is a leaf.
    if (p.path.size() >= depth + 2) {
      const std::string& label = p.path[depth];
      std::size_t end = i + 1;
      while (end < points.size() && points[end]->path.size() >= depth + 2 && points[end]->path[depth] == label) ++end;
      HierarchyNode group;
      group.kind = HierarchyNodeKind::kGroup;
      group.label = label;
      group.children = group_points(points.subspan(i, end - i), depth + 1, first);
      for (const HierarchyNode& child : group.children) group.value += child.value;
      nodes.push_back(std::move(group));
      i = end;
      continue;
    }
    HierarchyNode leaf;
    leaf.kind = HierarchyNodeKind::kLeaf;
    leaf.point_index = p.index;
    if (depth < p.path.size()) leaf.label = p.path[depth];
    if (p.index < first.values.size()) {
      const auto& v = first.values[p.index];
      // A missing, non-finite, zero or negative value does not drop the leaf; it only keeps its
      // default value, so the tree still has a node for each point.
      if (counts_as_value(v) && *v > 0) leaf.value = *v;
    }
    nodes.push_back(std::move(leaf));
    ++i;
  }
  return nodes;
}

}  // namespace

std::vector<HistogramBin> histogram_bins(const Chart& chart) {
  if (chart.series.empty()) return {};
  std::vector<double> values = counted_values(chart.series.front());
  if (values.empty()) return {};
  sort_total(values);
  const double min = values.front();
  const double range = values.back() - min;

  double w = 0;
  // A stated bin size beats a stated count, which beats Scott's rule on the sample deviation. A
  // count of zero gives an infinite or NaN width, which the check further down turns into a single
  // bin.
  if (chart.bin_size) {
    w = *chart.bin_size;
  } else if (chart.bin_count) {
    w = range / static_cast<double>(*chart.bin_count);
  } else {
    const auto n = static_cast<double>(values.size());
    double sum = 0;
    for (double v : values) sum += v;
    const double mean = sum / n;
    double squares = 0;
    for (double v : values) squares += (v - mean) * (v - mean);
    const double s = std::sqrt(squares / std::max(n - 1, 1.0));
    w = 3.49 * s / std::cbrt(n);
  }

  std::size_t count = 1;
  double width = std::max(range, 1.0);
  if (range > 0 && std::isfinite(w) && w > 0) {
    count = std::clamp<std::uint64_t>(base::saturating_cast<std::uint64_t>(std::ceil(range / w)), 1,
                                      kHistogramMaxBins);
    // When the bin count hits its cap, the bins are widened so that they still reach the largest
    // value. Otherwise the width stays as asked and the last bin may overshoot: 0 to 10 with width
    // 3 makes four bins ending at 12.
    width = std::max(w, range / static_cast<double>(kHistogramMaxBins));
  }
  std::vector<HistogramBin> bins(count);
  for (std::size_t i = 0; i < count; ++i) {
    bins[i].start = min + static_cast<double>(i) * width;
    bins[i].end = min + static_cast<double>(i + 1) * width;
  }
  for (double v : values) {
    const auto k = base::saturating_cast<std::uint64_t>(std::ceil((v - min) / width));
    // Bins are closed on the right, so a value on a shared edge goes to the lower bin: with
    // minimum 0 and width 3, 3 falls in the first bin and 3.1 in the second. The minimum itself
    // gives k = 0 and joins the first bin; the upper bound catches rounding past the last one.
    const std::uint64_t index = std::min<std::uint64_t>(k == 0 ? 0 : k - 1, count - 1);
    ++bins[index].count;
  }
  return bins;
}

std::string histogram_bin_label(const HistogramBin& bin, double smallest_start) {
  // Only the lowest bin includes its left end. It is recognised by its start and not by position,
  // because a Pareto chart reorders the bins.
  const char* open = bin.start <= smallest_start ? "[" : "(";
  return open + bin_end_text(bin.start) + ", " + bin_end_text(bin.end) + "]";
}

Chart chart_prepare_series(const Chart& chart) {
  const bool pareto = chart.kind == chart_kind::kPareto;
  std::vector<HistogramBin> bins = histogram_bins(chart);
  // Must be read before the Pareto sort, after which the front bin is the fullest and not the
  // lowest.
  const double smallest_start = bins.empty() ? 0.0 : bins.front().start;
  if (pareto) {
    // A stable sort leaves bins with equal counts in ascending order of value.
    std::stable_sort(bins.begin(), bins.end(),
                     [](const HistogramBin& a, const HistogramBin& b) { return a.count > b.count; });
  }

  Chart out = chart;
  out.categories.clear();
  for (const HistogramBin& bin : bins) out.categories.push_back(histogram_bin_label(bin, smallest_start));
  out.subtotal_points.clear();
  out.source_xml.reset();
  out.gap_width = 0;
  out.vary_colors = false;
  out.kind = pareto ? chart_kind::kCombo : chart_kind::kClusteredColumn;

  ChartSeries counts_series = chart.series.empty() ? ChartSeries{} : chart.series.front();
  counts_series.values.clear();
  std::uint64_t total = 0;
  for (const HistogramBin& bin : bins) {
    counts_series.values.emplace_back(static_cast<double>(bin.count));
    total += bin.count;
  }
  // The values are now counts, so a label format meant for the measured data no longer fits.
  counts_series.label_number_format.reset();
  counts_series.kind = pareto ? chart_kind::kClusteredColumn : chart_kind::kNone;
  out.series.clear();
  out.series.push_back(std::move(counts_series));

  if (pareto) {
    ChartSeries cumulative;
    cumulative.name = "Cumulative %";
    cumulative.secondary = true;
    cumulative.show_labels = kShowLabelsNotStated;
    cumulative.kind = chart_kind::kLine;
    // With no points at all the divisor is 1, which avoids dividing zero by zero.
    const double divisor = total == 0 ? 1.0 : static_cast<double>(total);
    std::uint64_t running = 0;
    for (const HistogramBin& bin : bins) {
      running += bin.count;
      // Counts 5, 3 and 2 give 0.5, 0.8 and 1. Fractions are stored because the "0%" format
      // multiplies by 100.
      cumulative.values.emplace_back(static_cast<double>(running) / divisor);
    }
    out.series.push_back(std::move(cumulative));
    out.secondary_axis = ValueAxisSettings{0.0, 1.0, 0.2};
    out.secondary_number_format = "0%";
  }
  return out;
}

// Takes the list by value because it sorts it. For 1, 2, 3, 4, 20 inclusive, the quartiles are 2
// and 4 and the fences -1 and 7, so 20 is an outlier and the upper whisker ends at 4, the last
// value inside, not at the fence.
std::optional<BoxStats> box_stats(std::vector<double> values, bool inclusive) {
  if (values.empty()) return std::nullopt;
  sort_total(values);
  BoxStats stats;
  stats.q1 = quartile(values, 0.25, inclusive);
  stats.median = quartile(values, 0.5, inclusive);
  stats.q3 = quartile(values, 0.75, inclusive);
  const double iqr = stats.q3 - stats.q1;
  const double low_fence = stats.q1 - 1.5 * iqr;
  const double high_fence = stats.q3 + 1.5 * iqr;
  std::optional<double> smallest_inlier;
  std::optional<double> largest_inlier;
  double sum = 0;
  for (double v : values) {
    sum += v;
    if (v >= low_fence && v <= high_fence) {
      // Relies on the sort: the first value inside the fences is the smallest and the last one
      // seen is the largest.
      if (!smallest_inlier) smallest_inlier = v;
      largest_inlier = v;
    } else if (v < low_fence || v > high_fence) {
      stats.outliers.push_back(v);
    }
  }
  // Quartiles are interpolated and can lie beyond the outermost inlier, so the whisker is held at
  // the box edge or outside it.
  stats.whisker_low = smallest_inlier ? base::nan_min(*smallest_inlier, stats.q1) : stats.q1;
  stats.whisker_high = largest_inlier ? base::nan_max(*largest_inlier, stats.q3) : stats.q3;
  stats.mean = sum / static_cast<double>(values.size());
  return stats;
}

std::vector<double> series_values_in_category(const Chart& chart, const ChartSeries& series, std::string_view label) {
  std::vector<double> out;
  const std::size_t n_categories = chart.categories.size();
  // Values past the category list have no label; they go to the empty label, or to any label asked
  // for when the chart has no categories.
  const bool tail_belongs = n_categories == 0 || label.empty();
  for (std::size_t j = 0; j < series.values.size(); ++j) {
    if (!counts_as_value(series.values[j])) continue;
    const bool belongs = j < n_categories ? chart.categories[j] == label : tail_belongs;
    if (belongs) out.push_back(*series.values[j]);
  }
  return out;
}

BoxPlotData chart_distinct_categories(const Chart& chart) {
  BoxPlotData data;
  // Point indices of each distinct label, built once for every series.
  std::unordered_map<std::string_view, std::size_t> label_slot;
  std::vector<std::vector<std::size_t>> indices;
  for (std::size_t j = 0; j < chart.categories.size(); ++j) {
    const std::string& label = chart.categories[j];
    // The key is a view into chart.categories, which does not change here. A view into data.labels
    // could dangle when that vector grows.
    auto [it, inserted] = label_slot.try_emplace(label, data.labels.size());
    if (inserted) {
      data.labels.push_back(label);
      indices.emplace_back();
    }
    indices[it->second].push_back(j);
  }
  // A chart without categories still gets one empty label, which then collects all the points of
  // each series.
  if (data.labels.empty()) {
    data.labels.emplace_back();
    indices.emplace_back();
  }
  const std::size_t n_categories = chart.categories.size();
  for (const ChartSeries& series : chart.series) {
    std::vector<std::optional<BoxStats>> per_label;
    per_label.reserve(data.labels.size());
    for (std::size_t l = 0; l < data.labels.size(); ++l) {
      std::vector<double> values;
      for (std::size_t j : indices[l]) {
        if (j < series.values.size() && counts_as_value(series.values[j])) values.push_back(*series.values[j]);
      }
      // Points past the category list belong to the empty label, or to every
      // label of a chart without categories.
      if (n_categories == 0 || data.labels[l].empty()) {
        for (std::size_t j = n_categories; j < series.values.size(); ++j) {
          if (counts_as_value(series.values[j])) values.push_back(*series.values[j]);
        }
      }
      // A label without values adds an empty entry, which keeps this list aligned with
      // data.labels.
      per_label.push_back(box_stats(std::move(values), chart.quartile_inclusive));
    }
    data.series.push_back(std::move(per_label));
  }
  return data;
}

std::vector<WaterfallStep> chart_waterfall_steps(const Chart& chart) {
  if (chart.series.empty()) return {};
  std::vector<std::uint64_t> subtotals = chart.subtotal_points;
  std::sort(subtotals.begin(), subtotals.end());
  std::vector<WaterfallStep> steps;
  const auto& values = chart.series.front().values;
  steps.reserve(values.size());
  double total = 0;
  for (std::size_t j = 0; j < values.size(); ++j) {
    // A gap counts as 0 and still makes a step, so step j belongs to point j.
    const double v = counts_as_value(values[j]) ? *values[j] : 0.0;
    // A subtotal's own value is drawn from zero and replaces the running total; it is not
    // computed. Values 10, 5, 15 and -4 with the third as subtotal give 0 to 10, 10 to 15, 0 to 15
    // and 15 to 11.
    if (std::binary_search(subtotals.begin(), subtotals.end(), static_cast<std::uint64_t>(j))) {
      steps.push_back({0, v});
      total = v;
    } else {
      steps.push_back({total, total + v});
      total += v;
    }
  }
  return steps;
}

std::vector<HierarchyNode> chart_hierarchy_build(const Chart& chart) {
  if (chart.series.empty()) return {};
  const ChartSeries& first = chart.series.front();
  const std::size_t levels = std::min(chart.category_levels.size(), kChartMaxCategoryLevels);
  // Holds the last label seen at each level, so a blank cell continues the group above it.
  std::vector<std::string> remembered(levels);
  // Taking the longer list gives a leaf to a category without a value and to a value without a
  // category.
  const std::size_t n = std::max(chart.categories.size(), first.values.size());
  std::vector<HierarchyPoint> points(n);
  for (std::size_t j = 0; j < n; ++j) {
    HierarchyPoint& point = points[j];
    point.index = j;
    point.path.reserve(levels + 1);
    // Runs from the highest level index down, as that level is the outermost and the path must
    // start with it.
    for (std::size_t l = levels; l-- > 0;) {
      const auto& level = chart.category_levels[l];
      if (j < level.size()) {
        const std::string_view label = base::trim(level[j]);
        if (!label.empty()) {
          remembered[l] = std::string(label);
          // A new outer label ends the inner groups. Without this, the first rows under "Asia"
          // with blank inner cells would inherit a country remembered from "Europe".
          for (std::size_t inner = 0; inner < l; ++inner) remembered[inner].clear();
        }
      }
      point.path.push_back(remembered[l]);
    }
    point.path.push_back(j < chart.categories.size() ? chart.categories[j] : std::string());
  }
  std::vector<const HierarchyPoint*> order;
  order.reserve(points.size());
  // The pointers stay valid because points has its full size from the start and is not resized.
  for (const HierarchyPoint& p : points) order.push_back(&p);
  return group_points(order, 0, first);
}

}  // namespace quarvelin::model
