// The last steps of an axis-based chart: the trendlines of every series with their labels,
// placed where they cover the curve least, the error bars the series collected, and the base line.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "base/num.h"
#include "slide-editor/model/trendline.h"
#include "slide-editor/model/trendline_label.h"
#include "slide-editor/render/chart/chart_scene.h"
#include "slide-editor/render/chart/chart_text.h"

namespace quarvelin::render::chart_draw {

namespace {

// Draws the finishing marks straight onto the canvas, from a scene that carries canvas, transform,
// colours and text size, and an axis frame that carries plot edges, scales and orientation. The
// trendline step fits each curve to a series' finite points, maps it to plot coordinates, clips it
// segment by segment and strokes it. It then picks the corner for the label box from the clipped
// points. The three drawing functions share no state but the canvas, so whichever runs later
// paints over the earlier ones.
constexpr Rgba kBaseLine = chart_rgba(0xBF, 0xBF, 0xBF);
constexpr Rgba kTrendColors[4] = {chart_rgba(0x22, 0x22, 0x22), chart_rgba(0xB0, 0x30, 0x30),
                                  chart_rgba(0x1A, 0x5C, 0x7A), chart_rgba(0xA0, 0x68, 0x00)};

// In a combo chart the series' own kind decides; in any other chart the chart's kind does,
// whatever the series says.
bool series_scatter(const model::Chart& chart, const model::ChartSeries& s) {
  if (chart.kind == ck::kCombo) return s.kind == ck::kScatter || s.kind == ck::kBubble;
  return chart.kind == ck::kScatter || chart.kind == ck::kBubble;
}

struct Clipped {
  Point a, b;
};
// Parametric clipping of a segment to the rectangle; nothing when no part of it is inside.
std::optional<Clipped> clip_segment(Point a, Point b, double x0, double y0, double x1, double y1) {
  // t0 and t1 bound the part of the segment still inside, as fractions of the way from a to b.
  // Each axis can only narrow them. From (0,0) to (10,20) in a 10 by 10 rectangle at the origin,
  // the y axis cuts t1 to 0.5 and the piece ends at (5,10).
  double t0 = 0, t1 = 1;
  const double d[2] = {b.x - a.x, b.y - a.y};
  const double lo[2] = {x0, y0}, hi[2] = {x1, y1}, p[2] = {a.x, a.y};
  for (int axis = 0; axis < 2; ++axis) {
    // A segment almost parallel to this axis' edges would divide by nearly zero, so it is either
    // wholly outside or leaves t0 and t1 as they are.
    if (std::abs(d[axis]) < 1e-12) {
      if (p[axis] < lo[axis] || p[axis] > hi[axis]) return std::nullopt;
      continue;
    }
    double ta = (lo[axis] - p[axis]) / d[axis], tb = (hi[axis] - p[axis]) / d[axis];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return std::nullopt;
  }
  return Clipped{{a.x + t0 * d[0], a.y + t0 * d[1]}, {a.x + t1 * d[0], a.y + t1 * d[1]}};
}

// Distance from the box to the nearest point, 0 when a point lies in it and infinity for an empty
// list. For a 20 by 10 box at (10,10) the point (33,24) gives dx 3, dy 4 and so 5.
double box_clearance(const std::vector<Point>& pts, double bx, double by, double w, double h) {
  double best = std::numeric_limits<double>::infinity();
  for (const Point& p : pts) {
    const double dx = std::max({bx - p.x, 0.0, p.x - (bx + w)});
    const double dy = std::max({by - p.y, 0.0, p.y - (by + h)});
    best = std::min(best, std::hypot(dx, dy));
  }
  return best;
}

}  // namespace

void render_trendlines(const ChartScene& sc, const AxisFrame& f) {
  const auto& chart = sc.chart;
  const double s = sc.s;
  // Counts drawn labels across the whole chart, not per series, so that labels of different series
  // stack too.
  std::size_t label_k = 0;
  const bool combo = chart.kind == ck::kCombo;
  for (const auto& ser : chart.series) {
    if (ser.trendlines.empty()) continue;
    const bool scatter = series_scatter(chart, ser);
    const bool on_secondary = combo && ser.secondary;
    std::vector<double> xs, ys;
    for (std::size_t i = 0; i < f.n; ++i) {
      const auto y = chart_render_value_at(ser, i);
      if (!y || !std::isfinite(*y)) continue;
      // Category charts fit against the 1-based position, and gaps keep their place: values 5,
      // none, 7 give x 1 and 3.
      double x = static_cast<double>(i + 1);
      if (scatter) {
        const auto xv = i < ser.x_values.size() ? ser.x_values[i] : std::nullopt;
        if (!xv || !std::isfinite(*xv)) continue;
        x = *xv;
      }
      xs.push_back(x);
      ys.push_back(*y);
    }
    NumericX bounds;
    // A scatter curve has to use the x scale the axis was drawn with; the range of the data stands
    // in only when the frame has no such scale.
    if (scatter && f.xscale) {
      bounds = {true, f.xscale->min, f.xscale->max, f.x_reversed};
    } else if (scatter && !xs.empty()) {
      bounds = {true, *std::min_element(xs.begin(), xs.end()), *std::max_element(xs.begin(), xs.end())};
    }
    const PlotRect plot{f.x0, f.y0, f.x1, f.y1};
    const CategoryPlacement placement{f.reversed, f.n, f.backward, f.forward};
    const SecondaryRange range = f.secondary ? SecondaryRange{true, f.secondary->min, f.secondary->max}
                                             : SecondaryRange{};
    const std::size_t count = std::min(ser.trendlines.size(), kMaxTrendlines);
    for (std::size_t p = 0; p < count; ++p) {
      const auto& tl = ser.trendlines[p];
      const auto fit = model::trendline_fit(tl, xs, ys);
      if (!fit) continue;
      const auto [from, to] = model::trendline_x_extent(*fit, tl.forward, tl.backward);
      const auto curve = model::trendline_curve_points(*fit, from, to);
      Path path;
      std::vector<Point> recorded;
      Point last_end, prev;
      bool have_end = false, have_prev = false;
      for (const auto& cp : curve) {
        // The helper places the point along the category axis; along the value axis it would
        // clamp the value into the scale, which would lay an escaping curve along the plot's edge
        // instead of letting the clip below cut it there.
        auto mapped = chart_value_to_axis_position(plot, f.band, placement, f.horizontal, bounds, on_secondary,
                                                   {cp.x, cp.y}, range, f.primary);
        const double along = f.unclamped_position(cp.y, on_secondary);
        // A point that cannot be placed breaks the curve: forgetting prev keeps the next point
        // from being joined across the gap.
        if (!mapped || !std::isfinite(along)) {
          have_prev = false;
          continue;
        }
        (f.horizontal ? mapped->x : mapped->y) = along;
        if (have_prev) {
          if (const auto piece = clip_segment(prev, *mapped, f.x0, f.y0, f.x1, f.y1)) {
            // A piece starting within 0.6 of the last end continues the same subpath. One that
            // re-enters the plot elsewhere starts with a move, so no line runs along the outside.
            if (have_end && std::abs(piece->a.x - last_end.x) < 0.6 && std::abs(piece->a.y - last_end.y) < 0.6) {
              path.push_back(geom::PathSegment::line_to(piece->b));
            } else {
              path.push_back(geom::PathSegment::move_to(piece->a));
              path.push_back(geom::PathSegment::line_to(piece->b));
            }
            last_end = piece->b;
            have_end = true;
            // Points go in by pairs, so at most 64 are kept, and only the first 32 visible pieces
            // steer the label placement.
            if (recorded.size() < 64) {
              recorded.push_back(piece->a);
              recorded.push_back(piece->b);
            }
          }
        }
        prev = *mapped;
        have_prev = true;
      }
      if (path.empty()) continue;
      chart_stroke_path(sc.canvas, sc.T, path, kTrendColors[p % 4], chart_stroke(1.6, {6, 3.5}));
      const std::string label = model::trendline_label_text(tl, *fit);
      if (label.empty()) continue;
      const double lines = 1 + static_cast<double>(std::count(label.begin(), label.end(), '\n'));
      // The label box is estimated from character counts, not measured: at s = 10, two lines of at
      // most 20 characters give a height of 28 and a width of 124. The cap of 0.72 of the plot
      // width wins even over the minimum of 48.
      const double h = lines * 1.3 * s + 2;
      const double w = std::min(std::max(48.0, 0.62 * s * static_cast<double>(text_longest_line_chars(label, 0))),
                                0.72 * (f.x1 - f.x0));
      const double kk = static_cast<double>(label_k);
      // Each label already drawn moves the bottom candidates up and the top ones down by one box
      // height plus 2. The clamps keep the bottom row from rising above y0 + 4 and the top row
      // from passing below the bottom one.
      const double yB = std::max(f.y1 - h - 4 - (h + 2) * kk, f.y0 + 4);
      const double yT = std::min(yB, f.y0 + 4 + (h + 2) * kk);
      const double xL = f.x0 + 4, xR = std::max(f.x1 - w - 4, f.x0 + 4);
      const Point candidates[4] = {{xL, yT}, {xR, yT}, {xL, yB}, {xR, yB}};
      Point chosen = candidates[0];
      if (!recorded.empty()) {
        double best = box_clearance(recorded, chosen.x, chosen.y, w, h);
        for (int c = 1; c < 4; ++c) {
          const double clearance = box_clearance(recorded, candidates[c].x, candidates[c].y, w, h);
          // Only a strictly larger clearance replaces the choice, so on a tie the earlier corner
          // wins, top left first.
          if (clearance > best) best = clearance, chosen = candidates[c];
        }
      }
      // The white box goes down after the curve and before the text, so a curve passing behind it
      // does not run through the letters.
      chart_fill_rect(sc.canvas, sc.T, chosen.x, chosen.y, chosen.x + w, chosen.y + h, kChartWhite);
      const ChartTextRoleScope role(ChartBoxKind::trendline_label);
      render_chart_text(sc.canvas, sc.colors, sc.T, label, {chosen.x, chosen.y, chosen.x + w, chosen.y + h},
                        base::clamp_f64(0.9 * s, 8, 13), ChartAlign::left, ChartAnchor::top, sc.text, false);
      ++label_k;
    }
  }
}

// All bars and caps are gathered in one path and stroked once. The lambda swaps the coordinates
// for horizontal charts, so the loop can think in category and value axes only.
void render_error_bars(const ChartScene& sc, const AxisFrame& f, const std::vector<ErrorBarMark>& marks) {
  if (marks.empty()) return;
  Path path;
  const auto line = [&](double a0, double b0, double a1, double b1) {
    // (a, b) are (category axis, value axis) coordinates.
    if (f.horizontal) {
      path.push_back(geom::PathSegment::move_to({b0, a0}));
      path.push_back(geom::PathSegment::line_to({b1, a1}));
    } else {
      path.push_back(geom::PathSegment::move_to({a0, b0}));
      path.push_back(geom::PathSegment::line_to({a1, b1}));
    }
  };
  for (const auto& m : marks) {
    line(m.centre, m.low, m.centre, m.high);
    if (m.caps) {
      line(m.centre - m.half, m.low, m.centre + m.half, m.low);
      line(m.centre - m.half, m.high, m.centre + m.half, m.high);
    }
  }
  chart_stroke_path(sc.canvas, sc.T, path, sc.text, chart_stroke(0.75));
}

void render_base_line(const ChartScene& sc, const AxisFrame& f) {
  // The position is an x on horizontal charts and a y otherwise; the line then spans the plot in
  // the other direction.
  const double p = f.axis_position;
  const Path path = f.horizontal
                        ? Path{geom::PathSegment::move_to({p, f.y0}), geom::PathSegment::line_to({p, f.y1})}
                        : Path{geom::PathSegment::move_to({f.x0, p}), geom::PathSegment::line_to({f.x1, p})};
  chart_stroke_path(sc.canvas, sc.T, path, kBaseLine, chart_stroke(0.75));
}

}  // namespace quarvelin::render::chart_draw
