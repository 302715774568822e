#include "slide-editor/geom/measure.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/num.h"

namespace quarvelin::geom {
namespace {

constexpr double kDeg = std::numbers::pi / 180.0;
// A single curve never needs more pieces than a polyline can hold.
constexpr int64_t kMaxCurvePieces = static_cast<int64_t>(kPolylineMaxPoints);
// Points evaluated per guide, retained or not: bounds the work on degenerate
// input whose flattened points keep collapsing onto each other.
constexpr int64_t kMaxEvaluatedPoints = 20'000'000;

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Builds a measured polyline point by point and says when it is full, so that
// flattening can stop as soon as nothing more would be kept.
class PolylineSink {
 public:
  explicit PolylineSink(bool closed, int64_t budget = INT64_MAX) : budget_(budget) { out_.closed = closed; }

  // False once the polyline is full or the work budget is spent.
  bool add(Point p) {
    if (++evaluated_ > budget_) return false;
    if (!finite(p)) return true;
    if (out_.points.empty()) {
      out_.points.push_back(p);
      out_.lengths.push_back(0);
    } else {
      const Point last = out_.points.back();
      const double d = std::hypot(p.x - last.x, p.y - last.y);
      if (d > kPolylineMinStep) {
        out_.lengths.push_back(out_.lengths.back() + d);
        out_.points.push_back(p);
      }
    }
    return out_.points.size() < kPolylineMaxPoints;
  }

  MeasuredPolyline take(bool closed) {
    out_.closed = closed;
    return std::move(out_);
  }

 private:
  MeasuredPolyline out_;
  int64_t budget_;
  int64_t evaluated_ = 0;
};

Point lerp(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

int64_t pieces_for(double second_difference, double factor) {
  // Uniform steps keep the chord within factor * |second difference| / n^2 of the curve.
  const double n = std::ceil(std::sqrt(factor * second_difference / kFlattenTolerance));
  if (!(n >= 1)) return 1;
  return std::min<int64_t>(base::saturating_cast<int64_t>(n), kMaxCurvePieces);
}

bool flatten_quad(PolylineSink& sink, Point p0, Point p1, Point p2) {
  const double dd = std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y);
  const int64_t n = pieces_for(dd, 0.25);
  for (int64_t i = 1; i < n; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(n);
    if (!sink.add(lerp(lerp(p0, p1, t), lerp(p1, p2, t), t))) return false;
  }
  return sink.add(p2);
}

bool flatten_cubic(PolylineSink& sink, Point p0, Point p1, Point p2, Point p3) {
  const double dd = std::max(std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y),
                             std::hypot(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y));
  const int64_t n = pieces_for(dd, 0.75);
  for (int64_t i = 1; i < n; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(n);
    const Point a = lerp(p0, p1, t), b = lerp(p1, p2, t), c = lerp(p2, p3, t);
    const Point ab = lerp(a, b, t), bc = lerp(b, c, t);
    if (!sink.add(lerp(ab, bc, t))) return false;
  }
  return sink.add(p3);
}

}  // namespace

MeasuredPolyline polyline_measure(std::vector<Point> points, bool closed) {
  PolylineSink sink(closed);
  for (const Point p : points)
    if (!sink.add(p)) break;
  return sink.take(closed);
}

MeasuredPolyline warp_path_measure(std::span<const WarpSegment> segments, double x0, double y0, double x1,
                                   double y1) {
  const double sx = x1 - x0, sy = y1 - y0;
  auto map = [&](Point p) { return Point{x0 + p.x * sx, y0 + p.y * sy}; };

  PolylineSink sink(false, kMaxEvaluatedPoints);
  bool closed = false;
  bool has_current = false;
  Point current{};         // unit coordinates, for the next arc's start
  Point mapped_current{};  // the same point in the rectangle
  std::vector<PathSegment> arc_cubics;

  auto move_or_line = [&](Point unit) {
    current = unit;
    mapped_current = map(unit);
    has_current = true;
    return sink.add(mapped_current);
  };

  for (const WarpSegment& s : segments) {
    bool more = true;
    switch (s.kind) {
      case WarpSegmentKind::move:
      case WarpSegmentKind::line: more = move_or_line({s.v[0], s.v[1]}); break;
      case WarpSegmentKind::quadratic: {
        if (!has_current) break;
        const Point end{s.v[2], s.v[3]};
        const Point m1 = map({s.v[0], s.v[1]}), m2 = map(end);
        more = flatten_quad(sink, mapped_current, m1, m2);
        current = end;
        mapped_current = m2;
        break;
      }
      case WarpSegmentKind::cubic: {
        if (!has_current) break;
        const Point end{s.v[4], s.v[5]};
        const Point m1 = map({s.v[0], s.v[1]}), m2 = map({s.v[2], s.v[3]}), m3 = map(end);
        more = flatten_cubic(sink, mapped_current, m1, m2, m3);
        current = end;
        mapped_current = m3;
        break;
      }
      case WarpSegmentKind::arc: {
        const Point centre{s.v[0], s.v[1]};
        const double rx = s.v[2], ry = s.v[3], start = s.v[4], sweep = s.v[5];
        closed = std::fabs(sweep) >= 359.999;
        more = move_or_line({centre.x + rx * std::cos(start * kDeg), centre.y + ry * std::sin(start * kDeg)});
        if (!more) break;
        arc_cubics.clear();
        path_arc_append(arc_cubics, centre, base::nan_max(rx, 0.0), base::nan_max(ry, 0.0), start * kDeg,
                        sweep * kDeg, kWarpArcTolerance);
        for (const PathSegment& c : arc_cubics) {
          const Point m3 = map(c.p[2]);
          more = flatten_cubic(sink, mapped_current, map(c.p[0]), map(c.p[1]), m3);
          current = c.p[2];
          mapped_current = m3;
          if (!more) break;
        }
        break;
      }
    }
    if (!more) break;
  }
  return sink.take(closed);
}

double polyline_total_length(const MeasuredPolyline& polyline) {
  return polyline.lengths.empty() ? 0.0 : polyline.lengths.back();
}

PointOnPath polyline_point_at(const MeasuredPolyline& polyline, double d) {
  const std::size_t n = polyline.points.size();
  if (n == 0) return {{0, 0}, {1, 0}};
  const double total = polyline.lengths.back();
  if (n == 1 || total <= 1e-9) return {polyline.points[0], {1, 0}};
  if (!std::isfinite(d)) d = 0;
  if (polyline.closed) {
    d = std::fmod(d, total);
    if (d < 0) d += total;
  }
  std::size_t i;
  if (d <= 0) {
    i = 0;
  } else if (d >= total) {
    i = n - 2;
  } else {
    const auto it = std::upper_bound(polyline.lengths.begin(), polyline.lengths.end(), d);
    i = std::min(static_cast<std::size_t>(it - polyline.lengths.begin()) - 1, n - 2);
  }
  const Point a = polyline.points[i], b = polyline.points[i + 1];
  const double sx = b.x - a.x, sy = b.y - a.y;
  const double len = std::hypot(sx, sy);
  const Point t = len > 1e-12 ? Point{sx / len, sy / len} : Point{1, 0};
  const double along = d - polyline.lengths[i];
  return {{a.x + along * t.x, a.y + along * t.y}, t};
}

namespace {
Point unit_direction(Point from, Point to) {
  const double vx = to.x - from.x, vy = to.y - from.y;
  const double len = std::hypot(vx, vy);
  return len > 1e-12 ? Point{vx / len, vy / len} : Point{0, 0};
}
}  // namespace

MeasuredPolyline polyline_offset(const MeasuredPolyline& polyline, double dist) {
  const auto& pts = polyline.points;
  const std::size_t n = pts.size();
  if (n < 2 || dist == 0 || !std::isfinite(dist)) return polyline;
  PolylineSink sink(polyline.closed);
  for (std::size_t i = 0; i < n; ++i) {
    const Point a = i > 0              ? unit_direction(pts[i - 1], pts[i])
                    : polyline.closed ? unit_direction(pts[n - 2], pts[n - 1])
                                       : Point{0, 0};
    const Point b = i + 1 < n          ? unit_direction(pts[i], pts[i + 1])
                    : polyline.closed ? unit_direction(pts[0], pts[1])
                                       : Point{0, 0};
    Point t{a.x + b.x, a.y + b.y};
    const double len = std::hypot(t.x, t.y);
    t = len > 1e-12 ? Point{t.x / len, t.y / len} : Point{1, 0};
    if (!sink.add({pts[i].x + dist * t.y, pts[i].y - dist * t.x})) break;
  }
  return sink.take(polyline.closed);
}

}  // namespace quarvelin::geom
