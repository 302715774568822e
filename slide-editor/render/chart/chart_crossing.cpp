// Where a chart's axes cross and which way they run: the axis frame's mappings of values and
// categories onto the plot (reversed scales, reversed categories, the secondary scale), and the
// place of the category axis along the value axis.
#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "slide-editor/render/chart/chart_scene.h"

namespace quarvelin::render::chart_draw {

// Values outside the scale are not limited and land beyond the plot. On a 0 to 10 scale with x0 =
// 100 and x1 = 300, 3 gives 160, or 240 when reversed.
double AxisFrame::x_position(double v) const {
  const double span = std::max(xscale->max - xscale->min, 1e-9);
  return x0 + (x1 - x0) * (x_reversed ? xscale->max - v : v - xscale->min) / span;
}

double AxisFrame::secondary_position(double v) const {
  const double lo = secondary->min, hi = secondary->max;
  // Clamped first, so the result stays between y0 and y1. The secondary scale is mapped vertically
  // even where `horizontal` is set.
  const double c = base::clamp_f64(v, lo, hi);
  const double t = (secondary_reversed ? hi - c : c - lo) / std::max(hi - lo, 1e-9);
  return y1 - (y1 - y0) * t;
}

double AxisFrame::unclamped_position(double v, bool on_secondary) const {
  // Without a secondary scale the request falls through to the primary one.
  if (on_secondary && secondary) {
    const double t = secondary_reversed ? secondary->max - v : v - secondary->min;
    return y1 - (y1 - y0) * t / std::max(secondary->max - secondary->min, 1e-9);
  }
  if (primary.log) {
    // On a log scale the limits are exponents. Zero and negative values have no logarithm, so they
    // stop one exponent below the minimum.
    v = std::max(std::log(std::max(v, 2.2250738585072014e-308)) / std::log(primary.log_base), primary.minimum - 1);
  }
  const double t = primary.reversed ? (primary.maximum - v) / primary.span : (v - primary.minimum) / primary.span;
  return horizontal ? x0 + (x1 - x0) * t : y1 - (y1 - y0) * t;
}

double AxisFrame::leading_index(std::size_t i) const {
  const double k = static_cast<double>(i);
  // Counts the bands before category i. Reversing swaps the padding too: with n = 4 and forward =
  // 0.5, category 0 has 3.5 bands before it.
  return reversed ? static_cast<double>(n) - 1 - k + forward : k + backward;
}

double AxisFrame::category_lead(std::size_t i) const {
  if (i >= widths.size()) return start() + leading_index(i) * band;
  const double extent = static_cast<double>(n) * band;
  // Reversed, a category's far edge becomes its leading one, so its width is subtracted as well:
  // extent 30, offset 0 and width 12 give 18.
  return start() + (reversed ? forward * band + extent - offsets[i] - widths[i] : backward * band + offsets[i]);
}

bool category_axis_at_maximum(const model::Chart& chart, double maximum) {
  if (chart.category_axis_crosses == model::AxisCrossing::maximum) return true;
  // A crossing value past the maximum counts too, matching the clamp in category_axis_crossing.
  return chart.category_axis_crosses == model::AxisCrossing::value && chart.category_axis_crosses_at >= maximum;
}

bool category_labels_far(const model::Chart& chart, double maximum) {
  // Two flips cancel: a reversed value axis crossed at its maximum gives false.
  return chart.value_axis_reversed != category_axis_at_maximum(chart, maximum);
}

bool scatter_x_reversed(const model::Chart& chart) { return scatter_type(chart) && chart.category_axis_reversed; }

double category_axis_crossing(const model::Chart& chart, double base_value, double minimum, double maximum) {
  switch (chart.category_axis_crosses) {
    case model::AxisCrossing::automatic: break;
    case model::AxisCrossing::minimum: return minimum;
    case model::AxisCrossing::maximum: return maximum;
    case model::AxisCrossing::value: return base::clamp_f64(chart.category_axis_crosses_at, minimum, maximum);
  }
  return base_value;
}

bool scatter_type(const model::Chart& chart) {
  if (chart.kind == ck::kCombo) {
    // A combo qualifies only when no series is of another kind, so one without series does too.
    return std::all_of(chart.series.begin(), chart.series.end(), [](const model::ChartSeries& ser) {
      return ser.kind == ck::kScatter || ser.kind == ck::kBubble;
    });
  }
  return chart.kind == ck::kScatter || chart.kind == ck::kBubble;
}

}  // namespace quarvelin::render::chart_draw
