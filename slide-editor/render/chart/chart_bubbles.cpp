// Bubble series: the bubbles' sizes, the room the value scales leave them, and their drawing.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "slide-editor/render/chart/chart_layout_sink.h"
#include "slide-editor/render/chart/chart_scene.h"

namespace quarvelin::render::chart_draw {

namespace {

// Bubbles: the largest bubble's diameter is a quarter of the plot's shorter side, and a bubble's
// area follows its size; sizes that are not positive draw no bubble.
double bubble_radius_largest(const AxisFrame& f) { return 0.125 * std::max(std::min(f.x1 - f.x0, f.y1 - f.y0), 0.0); }

double largest_bubble_size(const model::Chart& chart) {
  double largest = 0;
  for (const auto& ser : chart.series) {
    if (chart.kind == ck::kCombo && ser.kind != ck::kBubble) continue;
    // A series without sizes draws bubbles of size 1.
    if (ser.bubble_sizes.empty()) largest = std::max(largest, 1.0);
    for (const auto& b : ser.bubble_sizes)
      if (b && std::isfinite(*b)) largest = std::max(largest, *b);
  }
  return largest;
}

double bubble_radius(const model::ChartSeries& ser, std::size_t i, double largest_size, double largest_radius) {
  if (!(largest_size > 0)) return 0;
  if (ser.bubble_sizes.empty()) return largest_radius * std::sqrt(1 / largest_size);
  if (i >= ser.bubble_sizes.size() || !ser.bubble_sizes[i]) return 0;
  const double b = *ser.bubble_sizes[i];
  if (!std::isfinite(b) || !(b > 0)) return 0;
  return largest_radius * std::sqrt(b / largest_size);
}

}  // namespace

// The data range [lo, hi] along x or y widened so that every bubble of the bubble chart fits
// inside a plot of that extent: a bubble reaches its radius's share of the final span either way.
std::pair<double, double> bubble_padded_range(const model::Chart& chart, bool along_x, double lo, double hi,
                                              double extent, double largest_radius) {
  const double largest_size = largest_bubble_size(chart);
  if (!(extent > 0) || !(largest_radius > 0) || !(largest_size > 0) || !(hi >= lo)) return {lo, hi};
  double out_lo = lo, out_hi = hi;
  // The span grows with the padding; a few rounds settle it, as a bubble takes at most an
  // eighth of the extent on each side.
  for (int round = 0; round < 4; ++round) {
    const double span = out_hi - out_lo > 0 ? out_hi - out_lo : std::max(std::abs(hi), 1.0);
    double next_lo = lo, next_hi = hi;
    for (const auto& ser : chart.series) {
      const bool has_x = std::any_of(ser.x_values.begin(), ser.x_values.end(), [](const auto& x) { return x.has_value(); });
      for (std::size_t i = 0; i < ser.values.size(); ++i) {
        const auto y = ser.values[i];
        const auto x = has_x ? (i < ser.x_values.size() ? ser.x_values[i] : std::nullopt)
                             : std::optional<double>(static_cast<double>(i + 1));
        if (!y || !x || !std::isfinite(*y) || !std::isfinite(*x)) continue;
        const double v = along_x ? *x : *y;
        const double d = bubble_radius(ser, i, largest_size, largest_radius) / extent * span;
        next_lo = std::min(next_lo, v - d);
        next_hi = std::max(next_hi, v + d);
      }
    }
    out_lo = next_lo, out_hi = next_hi;
  }
  return {out_lo, out_hi};
}

// A bubble series, larger bubbles first so that none hides a smaller one; each point's radius
// is set in `radii`.
void draw_bubbles(const ChartScene& sc, const AxisFrame& f, const model::ChartSeries& ser, std::size_t index,
                  const SeriesPoints& p, std::vector<double>& radii) {
  const double largest = bubble_radius_largest(f);
  const double biggest_size = largest_bubble_size(sc.chart);
  if (auto* layout = chart_layout_sink(); layout != nullptr && !layout->bubble_scale) {
    // The frame's scale along x (the frame transforms only scale and move).
    const Point o = sc.T.apply({0, 0}), e = sc.T.apply({1, 0});
    layout->bubble_scale = ChartBubbleScale{biggest_size, largest * std::hypot(e.x - o.x, e.y - o.y)};
  }
  const Rgba fill = chart_fill_color(sc.colors, sc.chart, ser, index);
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < p.pts.size(); ++i) {
    const double r = bubble_radius(ser, p.at[i], biggest_size, largest);
    radii[i] = r;
    if (r > 0) order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return radii[a] > radii[b]; });
  for (const std::size_t i : order) {
    const Rgba c = point_fill_or(sc, ser, p.at[i], fill);
    const Path circle = chart_circle_path(p.pts[i], radii[i]);
    chart_fill_path(sc.canvas, sc.T, circle, chart_scale_alpha(c, 0.75));
    chart_stroke_path(sc.canvas, sc.T, circle, c, chart_stroke(0.75));
    sc.cover->add_disc(p.pts[i], radii[i], chart_scale_alpha(c, 0.75));
  }
}

}  // namespace quarvelin::render::chart_draw
