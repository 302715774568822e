/*
 * Turns point lists and warp guides into polylines that carry the running length at each point,
 * then finds positions and directions along them or shifts them sideways. Everything built here
 * goes through PolylineSink, which keeps points and lengths the same size, starts the lengths at 0
 * and makes them grow. Lookup by distance depends on that. Warp guides are first collected as
 * pieces so that their chords can be rationed before any flattening.
 */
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

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Builds a measured polyline point by point and says when it is full, so that
// flattening can stop as soon as nothing more would be kept.
class PolylineSink {
 public:
  // The budget counts points offered, including those that are then dropped, so it bounds work and
  // not just size.
  explicit PolylineSink(bool closed, int64_t budget = INT64_MAX) : budget_(budget) { out_.closed = closed; }

  // False once the polyline is full or the work budget is spent.
  bool add(Point p) {
    if (++evaluated_ > budget_) return false;
    // A non-finite point is skipped without stopping the build, so its finite neighbours are
    // joined by a straight chord.
    if (!finite(p)) return true;
    if (out_.points.empty()) {
      out_.points.push_back(p);
      out_.lengths.push_back(0);
    } else {
      const Point last = out_.points.back();
      const double d = std::hypot(p.x - last.x, p.y - last.y);
      // The distance is measured from the last point kept, not the last one offered, so a run of
      // tiny steps adds up until one is kept. This also rules out zero-length segments.
      if (d > kPolylineMinStep) {
        out_.lengths.push_back(out_.lengths.back() + d);
        out_.points.push_back(p);
      }
    }
    // The point that fills the polyline is kept; false only tells the caller to stop.
    return out_.points.size() < kPolylineMaxPoints;
  }

  // Moves the result out, so it must be the last call on the sink. The flag given here replaces
  // the constructor's.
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

// The chord error is at most the second derivative over 8n². That derivative is 2 times the second
// difference for a quadratic and at most 6 times the larger one for a cubic, hence the factors
// 0.25 and 0.75. A quadratic whose second difference is 1600 tolerances gets sqrt(400) = 20
// pieces.
int64_t pieces_for(double second_difference, double factor) {
  // Uniform steps keep the chord within factor * |second difference| / n^2 of the curve.
  const double n = std::ceil(std::sqrt(factor * second_difference / kFlattenTolerance));
  // Written as a negation so that NaN also gives one piece, as a straight curve does.
  if (!(n >= 1)) return 1;
  return std::min<int64_t>(base::saturating_cast<int64_t>(n), kMaxCurvePieces);
}

// One piece of a guide mapped into its rectangle: a point reached by a move or a line, or a
// curve from the point before it, flattened into `pieces` chords.
struct GuidePiece {
  // Also the index of the end point in p, which flatten relies on.
  int degree = 0;  // 0 for a point, 2 for a quadratic, 3 for a cubic
  Point p[4] = {};
  int64_t pieces = 1;
};

// The start of a curve isn't emitted, because the piece before it ended there. With 4 pieces the
// points are at t = 0.25, 0.5 and 0.75, and then the stored end point itself, free of rounding.
bool flatten(PolylineSink& sink, const GuidePiece& g) {
  const int64_t n = g.pieces;
  for (int64_t i = 1; i < n && g.degree > 0; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(n);
    Point q;
    if (g.degree == 2) {
      q = lerp(lerp(g.p[0], g.p[1], t), lerp(g.p[1], g.p[2], t), t);
    } else {
      const Point a = lerp(g.p[0], g.p[1], t), b = lerp(g.p[1], g.p[2], t), c = lerp(g.p[2], g.p[3], t);
      q = lerp(lerp(a, b, t), lerp(b, c, t), t);
    }
    if (!sink.add(q)) return false;
  }
  return sink.add(g.p[g.degree]);
}

}  // namespace

// The closed flag adds no segment: the points must end at the first one for the closing side to
// count in the length.
MeasuredPolyline polyline_measure(std::vector<Point> points, bool closed) {
  PolylineSink sink(closed);
  for (const Point p : points)
    if (!sink.add(p)) break;
  return sink.take(closed);
}

MeasuredPolyline warp_path_measure(std::span<const WarpSegment> segments, double x0, double y0, double x1,
                                   double y1) {
  const double sx = x1 - x0, sy = y1 - y0;
  // Guides use unit coordinates. In a rectangle from (100, 200) to (300, 260), the point (0.5,
  // 0.5) lands on (200, 230). The map is affine, so mapping the control points maps the whole
  // curve.
  auto map = [&](Point p) { return Point{x0 + p.x * sx, y0 + p.y * sy}; };

  // The pieces first, so that a guide whose curves would want more chords than it may hold
  // shares its chords out over all of them rather than stopping part way along.
  std::vector<GuidePiece> pieces;
  bool closed = false;
  bool has_current = false;
  Point current{};  // unit coordinates, for the next arc's start
  std::vector<PathSegment> arc_cubics;
  auto to_point = [&](Point unit) {
    current = unit;
    has_current = true;
    pieces.push_back({0, {map(unit)}, 1});
  };
  auto curve = [&](int degree, Point c1, Point c2, Point end) {
    GuidePiece g{degree, {map(current), map(c1), map(c2), map(end)}, 1};
    if (degree == 2) {
      g.pieces = pieces_for(std::hypot(g.p[0].x - 2 * g.p[1].x + g.p[2].x, g.p[0].y - 2 * g.p[1].y + g.p[2].y), 0.25);
    } else {
      g.pieces = pieces_for(std::max(std::hypot(g.p[0].x - 2 * g.p[1].x + g.p[2].x, g.p[0].y - 2 * g.p[1].y + g.p[2].y),
                                     std::hypot(g.p[1].x - 2 * g.p[2].x + g.p[3].x, g.p[1].y - 2 * g.p[2].y + g.p[3].y)),
                            0.75);
    }
    pieces.push_back(g);
    current = end;
  };

  for (const WarpSegment& s : segments) {
    switch (s.kind) {
      case WarpSegmentKind::move:
      // A move adds a point just as a line does, so a later move is joined to what came before and
      // leaves no gap.
      case WarpSegmentKind::line: to_point({s.v[0], s.v[1]}); break;
      case WarpSegmentKind::quadratic:
        // A curve needs a start, so one that comes before any point is skipped. The end is passed
        // twice only to fill the fourth slot, which a quadratic doesn't read.
        if (has_current) curve(2, {s.v[0], s.v[1]}, {s.v[2], s.v[3]}, {s.v[2], s.v[3]});
        break;
      case WarpSegmentKind::cubic:
        if (has_current) curve(3, {s.v[0], s.v[1]}, {s.v[2], s.v[3]}, {s.v[4], s.v[5]});
        break;
      case WarpSegmentKind::arc: {
        const Point centre{s.v[0], s.v[1]};
        const double rx = s.v[2], ry = s.v[3], start = s.v[4], sweep = s.v[5];
        // Each arc sets this anew, so the last arc decides; the margin lets a full turn with
        // rounding error count as closed.
        closed = std::fabs(sweep) >= 359.999;
        to_point({centre.x + rx * std::cos(start * kDeg), centre.y + ry * std::sin(start * kDeg)});
        arc_cubics.clear();
        path_arc_append(arc_cubics, centre, base::nan_max(rx, 0.0), base::nan_max(ry, 0.0), start * kDeg,
                        sweep * kDeg, kWarpArcTolerance);
        for (const PathSegment& c : arc_cubics) curve(3, c.p[0], c.p[1], c.p[2]);
        break;
      }
    }
  }

  int64_t wanted = 0;
  for (const GuidePiece& g : pieces) wanted += g.pieces;
  const auto budget = static_cast<int64_t>(kWarpGuideMaxPoints) - 1;
  if (wanted > budget) {
    // With a budget of 1000 and 4000 wanted, the share is 0.25: a curve of 50 chords gets 12, and
    // one of 2 still gets the minimum of 1, so no piece disappears.
    const double share = static_cast<double>(budget) / static_cast<double>(wanted);
    for (GuidePiece& g : pieces)
      g.pieces = std::max<int64_t>(1, base::saturating_cast<int64_t>(std::floor(static_cast<double>(g.pieces) * share)));
  }
  PolylineSink sink(false);
  for (const GuidePiece& g : pieces)
    if (!flatten(sink, g)) break;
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
  // A closed path wraps: with a total of 100, -30 becomes 70 and 230 becomes 30. An open path
  // instead continues straight past its ends, along its first or last segment.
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
    // Finds the first length greater than d and steps back one. With lengths 0, 10, 25 and d = 10
    // that gives segment 1, so a distance exactly on a vertex takes the direction of the segment
    // after it.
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
  // Zero, not a default direction, so that a degenerate side adds nothing to the sum in
  // polyline_offset.
  return len > 1e-12 ? Point{vx / len, vy / len} : Point{0, 0};
}
}  // namespace

MeasuredPolyline polyline_offset(const MeasuredPolyline& polyline, double dist) {
  const auto& pts = polyline.points;
  const std::size_t n = pts.size();
  if (n < 2 || dist == 0 || !std::isfinite(dist)) return polyline;
  PolylineSink sink(polyline.closed);
  for (std::size_t i = 0; i < n; ++i) {
    // At the ends an open path uses its one neighbouring segment. A closed one wraps, assuming its
    // last point repeats the first, so both ends get the same shift and still meet.
    const Point a = i > 0              ? unit_direction(pts[i - 1], pts[i])
                    : polyline.closed ? unit_direction(pts[n - 2], pts[n - 1])
                                       : Point{0, 0};
    const Point b = i + 1 < n          ? unit_direction(pts[i], pts[i + 1])
                    : polyline.closed ? unit_direction(pts[0], pts[1])
                                       : Point{0, 0};
    // The sum of two unit directions bisects the corner. If they are opposite they cancel, and (1,
    // 0) is used instead.
    Point t{a.x + b.x, a.y + b.y};
    const double len = std::hypot(t.x, t.y);
    t = len > 1e-12 ? Point{t.x / len, t.y / len} : Point{1, 0};
    // For direction (1, 0) a positive distance lowers y. Lengths are measured afresh, and points
    // that fall too close together are dropped, so indexes may not match the input.
    if (!sink.add({pts[i].x + dist * t.y, pts[i].y - dist * t.x})) break;
  }
  return sink.take(polyline.closed);
}

}  // namespace quarvelin::geom
