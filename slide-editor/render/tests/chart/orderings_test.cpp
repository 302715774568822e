// The painting and layout orders the renderer relies on, checked through the code that sorts:
// Pareto bins (count, largest first), gradient stops (position, smallest first), extrusion
// faces (depth, smallest first) and treemap items (value, largest first). Each key comes in
// lists of 20 (sorted by insertion steps where a caller does so) and 21 entries, with ties,
// both zeros, infinities and NaNs, against a plain stable insertion sort of the same keys.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "base/num.h"
#include "slide-editor/model/chart.h"
#include "slide-editor/model/chart_extended.h"
#include "slide-editor/render/chart/chart_helpers.h"
#include "slide-editor/render/extrusion.h"
#include "slide-editor/render/fills.h"

namespace quarvelin::render {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

enum class Direction { smallest_first, largest_first };

// The expected order of entry indexes: insertion by the key in the total order, equal keys
// keeping their input order.
std::vector<std::size_t> expected_order(const std::vector<double>& keys, Direction dir) {
  std::vector<std::size_t> order(keys.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  const auto before = [&](std::size_t a, std::size_t b) {
    return dir == Direction::smallest_first ? base::total_less(keys[a], keys[b]) : base::total_less(keys[b], keys[a]);
  };
  for (std::size_t k = 1; k < order.size(); ++k) {
    for (std::size_t j = k; j > 0 && before(order[j], order[j - 1]); --j) std::swap(order[j], order[j - 1]);
  }
  return order;
}

// Key lists of n entries: repeated small values, the special values spread among ties, and a
// descending run (the most moves for an insertion sort).
std::vector<std::vector<double>> key_lists(std::size_t n, bool specials) {
  std::vector<double> ties, mixed, descending;
  const double special[] = {-kNaN, kNaN, -kInf, kInf, -0.0, 0.0, 1.0, -1.0};
  for (std::size_t i = 0; i < n; ++i) {
    ties.push_back(static_cast<double>((i * 7) % 4));
    mixed.push_back(specials ? special[(i * 5) % 8] : static_cast<double>((i * 5) % 8) / 8);
    descending.push_back(static_cast<double>(n - i) / 2);  // every key once
  }
  descending[n / 2] = descending[n / 2 + 1];  // one tie inside the run
  return {ties, mixed, descending};
}

TEST(ChartOrderings, EveryOrderingSortsStablyByItsKey) {
  for (const std::size_t n : {std::size_t{20}, std::size_t{21}}) {
    // Value order of indexes: treemap items, largest first.
    for (const auto& keys : key_lists(n, true)) {
      std::vector<std::size_t> items(n);
      std::iota(items.begin(), items.end(), std::size_t{0});
      treemap_sort_items(items, keys);
      EXPECT_EQ(items, expected_order(keys, Direction::largest_first)) << "treemap items, n = " << n;
    }
    // Depth order: extrusion faces, smallest (farthest) first; 20 faces go through the
    // insertion steps, 21 through the merge sort.
    for (const auto& keys : key_lists(n, true)) {
      std::vector<ExtrusionFace> faces;
      for (std::size_t i = 0; i < n; ++i) faces.push_back({.path = {}, .color = static_cast<model::Rgba>(i), .key = keys[i]});
      extrusion_faces_sort(faces);
      std::vector<std::size_t> got;
      for (const auto& f : faces) got.push_back(f.color);
      EXPECT_EQ(got, expected_order(keys, Direction::smallest_first)) << "extrusion faces, n = " << n;
    }
    // Position order: gradient stops (positions already in 0..1, both zeros among them).
    for (const auto& raw : key_lists(n, false)) {
      std::vector<double> keys = raw;
      for (std::size_t i = 0; i < n; ++i) {
        keys[i] = std::fmod(keys[i], 1.0);
        if (i % 6 == 1) keys[i] = (i % 12 == 1) ? -0.0 : 0.0;
      }
      std::vector<ResolvedStop> stops;
      for (std::size_t i = 0; i < n; ++i) stops.push_back({keys[i], model::Rgba(0xFF000000u | i)});
      const GradientPaint paint = gradient_paint(model::LinearShade{}, stops, Box{0, 0, 10, 10}, 1);
      std::vector<std::size_t> got;
      std::vector<bool> negative_zero;
      for (const auto& s : paint.stops) {
        got.push_back(static_cast<std::size_t>(std::lround(s.color.r * 255)));
        negative_zero.push_back(s.offset == 0 && std::signbit(s.offset));
      }
      const auto want = expected_order(keys, Direction::smallest_first);
      EXPECT_EQ(got, want) << "gradient stops, n = " << n;
      for (std::size_t k = 0; k < got.size() && k < want.size(); ++k) {
        EXPECT_EQ(negative_zero[k], keys[want[k]] == 0 && std::signbit(keys[want[k]])) << "stop " << k;
      }
    }
    // Count order: the bins of a Pareto chart, largest count first. Bin i (width 1 from 0)
    // gets counts[i] values i + 0.5; the 0 that fixes the start adds one to bin 0.
    for (const auto& raw : key_lists(n, false)) {
      std::vector<double> counts;
      model::Chart chart = model::chart_new_default();
      chart.kind = model::chart_kind::kPareto;
      chart.bin_size = 1;
      model::ChartSeries series;
      series.values.push_back(0.0);
      for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<std::size_t>(std::llround(raw[i] * 8)) % 9 + (i + 1 == n ? 1 : 0);
        for (std::size_t k = 0; k < c; ++k) series.values.push_back(static_cast<double>(i) + 0.5);
        counts.push_back(static_cast<double>(c + (i == 0 ? 1 : 0)));
      }
      chart.series.push_back(series);
      const auto bins = model::histogram_bins(chart);
      ASSERT_EQ(bins.size(), n);
      const model::Chart prepared = model::chart_prepare_series(chart);
      std::vector<std::string> want;
      for (const std::size_t i : expected_order(counts, Direction::largest_first)) {
        want.push_back(model::histogram_bin_label(bins[i], bins.front().start));
      }
      EXPECT_EQ(prepared.categories, want) << "Pareto bins, n = " << n;
    }
  }
}

TEST(ChartOrderings, NamedEdgeCases) {
  // Equal values keep their order; an index pointing to a positive NaN comes first.
  std::vector<std::size_t> items{0, 1, 2, 3};
  const std::vector<double> values{2, kNaN, 2, -kNaN};
  treemap_sort_items(items, values);
  EXPECT_EQ(items, (std::vector<std::size_t>{1, 0, 2, 3}));
  // -0 sorts before +0 among stops.
  const GradientPaint paint = gradient_paint(
      model::LinearShade{}, {{0.0, 0xFF000001u}, {-0.0, 0xFF000002u}, {0.5, 0xFF000003u}}, Box{0, 0, 1, 1}, 1);
  ASSERT_EQ(paint.stops.size(), 3u);
  EXPECT_TRUE(std::signbit(paint.stops[0].offset));
  EXPECT_FALSE(std::signbit(paint.stops[1].offset));
}

}  // namespace
}  // namespace quarvelin::render
