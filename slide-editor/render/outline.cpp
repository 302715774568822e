/*
 * Turns a path and its line properties into strokes on a canvas: width, joins, caps, dashes,
 * compound bands and solid or gradient paint. Curves are handled as cubics throughout; they are
 * either measured by numerical integration or flattened into polylines whose step count follows
 * from a tolerance. draw_outline ties the parts together: it settles the width first, since the
 * dash lengths and cap rectangles depend on it, then sets the paint, and then strokes either one
 * line or several offset copies of the path. The other public functions give flattened, measured
 * or offset versions of a path and keep no state between calls.
 */
#include "slide-editor/render/outline.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "slide-editor/render/fills.h"

namespace quarvelin::render {

namespace {

using geom::PathSegment;
using geom::SegmentKind;

Point sub(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point add(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point mul(Point a, double k) { return {a.x * k, a.y * k}; }
double len(Point a) { return std::hypot(a.x, a.y); }

// A straight line is stored as {a, a, b, b}, so one type serves lines and curves. The derivative
// of such a line is zero at both ends, which matters wherever an end direction is needed.
struct Cubic {
  Point p0, p1, p2, p3;
  Point at(double u) const {
    const double v = 1 - u;
    return {v * v * v * p0.x + 3 * v * v * u * p1.x + 3 * v * u * u * p2.x + u * u * u * p3.x,
            v * v * v * p0.y + 3 * v * v * u * p1.y + 3 * v * u * u * p2.y + u * u * u * p3.y};
  }
  // Splits at u into two halves.
  std::pair<Cubic, Cubic> split(double u) const {
    const Point a = add(p0, mul(sub(p1, p0), u)), b = add(p1, mul(sub(p2, p1), u)), c = add(p2, mul(sub(p3, p2), u));
    const Point d = add(a, mul(sub(b, a), u)), e = add(b, mul(sub(c, b), u));
    const Point f = add(d, mul(sub(e, d), u));
    return {{p0, a, d, f}, {f, e, c, p3}};
  }
};

// Raises the degree without changing the shape: each inner control point lies two thirds of the
// way from its end point to the quadratic's control point.
Cubic quad_as_cubic(Point p0, Point c, Point p2) {
  return {p0, add(p0, mul(sub(c, p0), 2.0 / 3)), add(p2, mul(sub(c, p2), 2.0 / 3)), p2};
}

// Uniform steps whose chords stay within the tolerance of the curve.
int flatten_steps(const Cubic& c, double tolerance);

// The derivative by u, not a unit tangent; its length is the speed that cubic_length integrates.
Point derivative(const Cubic& c, double u) {
  const double v = 1 - u;
  return {3 * v * v * (c.p1.x - c.p0.x) + 6 * v * u * (c.p2.x - c.p1.x) + 3 * u * u * (c.p3.x - c.p2.x),
          3 * v * v * (c.p1.y - c.p0.y) + 6 * v * u * (c.p2.y - c.p1.y) + 3 * u * u * (c.p3.y - c.p2.y)};
}

// Five-point Gauss-Legendre on pieces as fine as the accuracy asks, at most 1024 of them, so
// the work stays bounded whatever the coordinates.
double cubic_length(const Cubic& c, double accuracy) {
  static constexpr double kNodes[5] = {-0.9061798459386640, -0.5384693101056831, 0.0, 0.5384693101056831,
                                       0.9061798459386640};
  static constexpr double kWeights[5] = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889,
                                         0.4786286704993665, 0.2369268850561891};
  // A quarter of the flattening steps is enough because each piece is sampled at five points. The
  // lower bound also covers short or non-finite curves, where the division gives 0.
  const int pieces = std::clamp(flatten_steps(c, accuracy) / 4, 1, 1024);
  double total = 0;
  for (int k = 0; k < pieces; ++k) {
    const double a = double(k) / pieces, b = double(k + 1) / pieces;
    for (int i = 0; i < 5; ++i) {
      // Maps a node from -1..1 onto a..b. The weights add up to 2, hence the factor (b - a) / 2 in
      // the sum.
      const double u = (a + b) / 2 + (b - a) / 2 * kNodes[i];
      total += kWeights[i] * (b - a) / 2 * len(derivative(c, u));
    }
  }
  return total;
}

// Uniform steps whose chords stay within the tolerance of the curve.
int flatten_steps(const Cubic& c, double tolerance) {
  // The second differences of the control points bound the curve's bend: its second derivative is
  // at most 6 x l, so a chord over a step of 1 / n strays at most 0.75 x l / n^2. Solving for n
  // gives the formula below. With l = 12 and a tolerance of 0.25, 0.75 x 12 / 0.25 = 36, so 6
  // steps.
  const Point d1 = add(sub(c.p0, mul(c.p1, 2)), c.p2);
  const Point d2 = add(sub(c.p1, mul(c.p2, 2)), c.p3);
  const double l = std::max(len(d1), len(d2));
  const double n = std::ceil(std::sqrt(0.75 * l / std::max(tolerance, 1e-9)));
  // Must come before the cast, since converting a NaN or infinite double to int is undefined.
  if (!std::isfinite(n)) return 1;
  return static_cast<int>(std::clamp(n, 1.0, 10000.0));
}

// A path walked as subpaths of lines and curves from explicit start points.
template <class F>
void for_each_segment(const Path& path, F&& visit) {
  // A line or curve with no point before it is not visited; it only sets the current point. The
  // flag given to the visitor is true for straight lines, including the one that a close adds.
  Point current{}, start{};
  bool open = false;
  for (const auto& seg : path) {
    switch (seg.kind) {
      case SegmentKind::move:
        current = start = seg.p[0];
        open = true;
        break;
      case SegmentKind::line:
        if (open) visit(Cubic{current, current, seg.p[0], seg.p[0]}, true);
        current = seg.p[0];
        open = true;
        break;
      case SegmentKind::quadratic:
        if (open) visit(quad_as_cubic(current, seg.p[0], seg.p[1]), false);
        current = seg.p[1];
        open = true;
        break;
      case SegmentKind::cubic:
        if (open) visit(Cubic{current, seg.p[0], seg.p[1], seg.p[2]}, false);
        current = seg.p[2];
        open = true;
        break;
      case SegmentKind::close:
        // The closing line is left out when the path has already returned to its start.
        if (open && !(current == start)) visit(Cubic{current, current, start, start}, true);
        current = start;
        break;
    }
  }
}

// A closed subpath does not get its first point repeated at the end; callers that need the closing
// edge add it. There is at least one point, because each subpath is created with one, so front()
// is valid.
struct Subpath {
  std::vector<Point> points;
  bool closed = false;
};

// The path flattened into polyline subpaths.
// At most this many points per flattened path: curves are flattened more coarsely when a path
// would need more (only absurd sizes or scales get there), so memory stays bounded.
constexpr double kMaxFlattenPoints = 250'000;

std::vector<Subpath> flatten_subpaths(const Path& path, double tolerance) {
  // First pass: how many steps the curves ask for at this tolerance.
  double requested = 0;
  {
    Point at{};
    for (const auto& seg : path) {
      if (seg.kind == SegmentKind::quadratic || seg.kind == SegmentKind::cubic) {
        const Cubic c = seg.kind == SegmentKind::quadratic ? quad_as_cubic(at, seg.p[0], seg.p[1])
                                                           : Cubic{at, seg.p[0], seg.p[1], seg.p[2]};
        requested += flatten_steps(c, tolerance);
      }
      if (seg.kind != SegmentKind::close) at = seg.end();
    }
  }
  // Scales all curves down alike when they ask for too much: 500,000 requested steps give a share
  // of 0.5, and a curve that wanted 40 steps gets 20. Points of straight lines are not counted.
  const double share = requested > kMaxFlattenPoints ? kMaxFlattenPoints / requested : 1.0;
  std::vector<Subpath> out;
  Point current{};
  auto ensure = [&] {
    if (out.empty()) out.push_back({{current}, false});
  };
  for (const auto& seg : path) {
    switch (seg.kind) {
      case SegmentKind::move:
        out.push_back({{seg.p[0]}, false});
        current = seg.p[0];
        break;
      case SegmentKind::line:
        if (out.empty() || out.back().closed) {
          out.push_back({{seg.p[0]}, false});
        } else {
          out.back().points.push_back(seg.p[0]);
        }
        current = seg.p[0];
        break;
      case SegmentKind::quadratic:
      case SegmentKind::cubic: {
        const Cubic c = seg.kind == SegmentKind::quadratic ? quad_as_cubic(current, seg.p[0], seg.p[1])
                                                           : Cubic{current, seg.p[0], seg.p[1], seg.p[2]};
        // After a close the current point is the start of the closed subpath, so a curve that
        // follows without a move begins a new subpath there.
        if (out.empty() || out.back().closed) out.push_back({{current}, false});
        ensure();
        // At least one step remains however small the share is, so the curve still reaches its end
        // point.
        const int n = std::max(1, static_cast<int>(flatten_steps(c, tolerance) * share));
        // The last point is taken from the curve itself rather than evaluated, so rounding cannot
        // open a gap before the next segment.
        for (int i = 1; i <= n; ++i) out.back().points.push_back(i == n ? c.p3 : c.at(double(i) / n));
        current = c.p3;
        break;
      }
      case SegmentKind::close:
        if (!out.empty() && !out.back().closed) {
          out.back().closed = true;
          current = out.back().points.front();
        }
        break;
    }
  }
  return out;
}

}  // namespace

Path flatten_path(const Path& path, double tolerance) {
  Path out;
  for (const auto& piece : flatten_subpaths(path, tolerance)) {
    out.push_back(PathSegment::move_to(piece.points.front()));
    for (std::size_t i = 1; i < piece.points.size(); ++i) out.push_back(PathSegment::line_to(piece.points[i]));
    if (piece.closed) out.push_back(PathSegment::close());
  }
  return out;
}

// Lengths of all subpaths are added up; the jumps made by moves count nothing. Lines are measured
// directly and only curves are integrated.
double path_length(const Path& path, double accuracy) {
  double total = 0;
  for_each_segment(path, [&](const Cubic& c, bool line) { total += line ? len(sub(c.p3, c.p0)) : cubic_length(c, accuracy); });
  return total;
}

// Gives rings whose last point repeats the first, closing open subpaths too: a single line from A
// to B becomes A, B, A. Rings under 3 or over 99,999 points are dropped, not thinned.
std::vector<Polyline> flatten_to_polylines(const Path& path) {
  std::vector<Polyline> out;
  for (auto& piece : flatten_subpaths(path, 0.25)) {
    Polyline poly = std::move(piece.points);
    if (piece.closed && !poly.empty()) poly.push_back(poly.front());
    if (poly.size() < 2) continue;
    if (len(sub(poly.back(), poly.front())) > 1e-9) poly.push_back(poly.front());
    if (poly.size() >= 3 && poly.size() <= 99'999) out.push_back(std::move(poly));
  }
  return out;
}

// Shifts each flattened edge by d along its normal and joins the neighbours again. For an edge
// running along +x the normal is +y, so (0,0) to (10,0) with d = 2 becomes (0,2) to (10,2). A d of
// nearly 0 returns the path with its curves intact; a non-finite d yields no edges and so an empty
// path.
Path path_offset(const Path& path, double d, double tolerance) {
  if (std::abs(d) < 1e-9) return path;
  Path out;
  for (const auto& subpath : flatten_subpaths(path, tolerance)) {
    // The offset pieces of the subpath's lines, each a start and an end point and its normal.
    struct Piece {
      Point a, b, n;
    };
    std::vector<Piece> pieces;
    const auto& pts = subpath.points;
    std::vector<Point> ring = pts;
    // Adds the closing edge so that it is offset like the others, unless the points already end
    // where they began.
    if (subpath.closed && !ring.empty() && len(sub(ring.back(), ring.front())) > 1e-9) ring.push_back(ring.front());
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
      const Point p0 = ring[i], p1 = ring[i + 1];
      const bool valid = std::isfinite(d) && std::isfinite(p0.x) && std::isfinite(p0.y) && std::isfinite(p1.x) &&
                         std::isfinite(p1.y) && std::abs(p0.x) < 1e7 && std::abs(p0.y) < 1e7 &&
                         std::abs(p1.x) < 1e7 && std::abs(p1.y) < 1e7;
      const Point t = sub(p1, p0);
      const double l = len(t);
      // An edge without length has no normal, and dividing by l would spoil every point made from
      // it.
      if (!valid || l <= 1e-12) continue;
      const Point n{-t.y / l, t.x / l};
      pieces.push_back({add(p0, mul(n, d)), add(p1, mul(n, d)), n});
    }
    if (pieces.empty()) continue;
    // The point where two offset edges meet. For an edge along +x into (10,0) and then one along
    // +y, the normals are (0,1) and (-1,0), k is 1 and d = 2 gives (8,2). As the edges near a full
    // reversal k goes to 0 and the corner runs off; the limit of 0.02 keeps it within 10 x |d| of
    // the joint.
    auto miter = [&](const Piece& a, const Piece& b, Point joint) -> std::optional<Point> {
      const double k = 1 + a.n.x * b.n.x + a.n.y * b.n.y;
      if (k <= 0.02) return std::nullopt;
      const Point m = add(joint, mul(add(a.n, b.n), d / k));
      if (!std::isfinite(m.x) || !std::isfinite(m.y)) return std::nullopt;
      return m;
    };
    std::vector<Point> line{pieces[0].a, pieces[0].b};
    for (std::size_t i = 1; i < pieces.size(); ++i) {
      // Taking the offset back off the next edge's start recovers the original corner. With a
      // miter the shared corner replaces the previous end; without one both ends stay and a
      // straight line links them.
      const Point joint = sub(pieces[i].a, mul(pieces[i].n, d));
      if (auto m = miter(pieces[i - 1], pieces[i], joint)) {
        line.back() = *m;
      } else {
        line.push_back(pieces[i].a);
      }
      line.push_back(pieces[i].b);
    }
    // The seam joins the last edge to the first, so it can only be settled after the loop, and a
    // miter has to replace both ends of the line.
    if (subpath.closed) {
      const Point joint = sub(pieces.front().a, mul(pieces.front().n, d));
      if (auto m = miter(pieces.back(), pieces.front(), joint)) {
        line.back() = *m;
        line.front() = *m;
      } else {
        line.push_back(pieces.front().a);
      }
    }
    out.push_back(PathSegment::move_to(line.front()));
    for (std::size_t i = 1; i < line.size(); ++i) out.push_back(PathSegment::line_to(line[i]));
    if (subpath.closed) out.push_back(PathSegment::close());
  }
  return out;
}

std::optional<model::LineProps> line_props_double_width(const model::LineProps& line, double x) {
  if (line.compound != model::kCompoundSingle && line.compound != model::kCodeUnset) return std::nullopt;
  model::LineProps out = line;
  out.width = 2 * x;
  // Dash lengths are multiples of the line width, so they are halved to keep their real size at
  // the doubled width: a dash of 4 at width x and one of 2 at width 2x are both 4x long.
  if (line.dash) {
    const auto lengths = model::dash_pattern(*line.dash);
    model::CustomDash custom;
    for (std::size_t i = 0; i < lengths.size(); i += 2) {
      custom.stops.push_back({lengths[i] / 2, i + 1 < lengths.size() ? lengths[i + 1] / 2 : 0});
    }
    out.dash = custom;
  }
  return out;
}

// Returns dash and gap lengths in path units; an empty result means a solid line. The lengths
// scale with t, held to at least 0.75, while w is the width really stroked and matters only for
// round caps.
std::vector<double> outline_dashes(const model::LineProps& line, double t, double w, const Path& path) {
  if (!line.dash) return {};
  std::vector<double> lengths = model::dash_pattern(*line.dash);
  const double unit = std::max(t, 0.75);
  for (double& l : lengths) l *= unit;
  // Round caps add w / 2 at each end of a dash, so dashes are cut by w and gaps widened by w. With
  // w = 2, a dash of 8 and gap of 6 become 6 and 8, and look like 8 and 6 once capped. A dash no
  // longer than w keeps a sliver above zero, which draws as a dot and passes the check at the end.
  // In an odd pattern, entries swap roles on each repeat, so it is left alone.
  if (line.cap == model::kLineCapRound && w > 0 && std::isfinite(w) && lengths.size() % 2 == 0) {
    for (std::size_t i = 0; i < lengths.size(); ++i) {
      lengths[i] = i % 2 == 0 ? std::max(lengths[i] - w, 0.001 * w) : lengths[i] + w;
    }
  }
  double period = 0;
  for (double l : lengths) period += l;
  if (period > 0 && std::isfinite(period)) {
    const double total = path_length(path, 0.01);
    if (!std::isfinite(total)) return {};
    // Limits the pattern to about 20,000 repeats by stretching it: a path of length 1,000,000 with
    // a period of 10 would repeat 100,000 times, so each length is multiplied by 5.
    if (total / period > 20000) {
      const double k = (total / period) / 20000;
      for (double& l : lengths) l *= k;
    }
  }
  if (lengths.empty()) return {};
  for (double l : lengths) {
    // Written as a negation so that NaN is refused as well as zero and negative lengths.
    if (!(l > 0)) return {};
  }
  return lengths;
}

namespace {

// The square extensions of an open subpath's ends for a dashed square-capped line.
void square_cap_rects(const Path& path, const std::vector<double>& dashes, double w, Path& rects) {
  // The dashes must be non-empty and positive, as the remainder by the period is taken further
  // down; draw_outline calls this only with a usable pattern.
  double period = 0;
  for (double l : dashes) period += l;
  const double h = w / 2;
  // Adds a rectangle w wide that reaches w / 2 outwards from a; u points outwards and may have any
  // length. For a = (10,0), u = (1,0) and w = 4 the corners are (10,2), (12,2), (12,-2) and
  // (10,-2).
  auto add_rect = [&](Point a, Point u) {
    const double l = len(u);
    if (l <= 1e-9) return;
    const Point d = mul(u, 1 / l);
    const Point n = mul(Point{-d.y, d.x}, h);
    rects.push_back(PathSegment::move_to(add(a, n)));
    rects.push_back(PathSegment::line_to(add(add(a, n), mul(d, h))));
    rects.push_back(PathSegment::line_to(add(sub(a, n), mul(d, h))));
    rects.push_back(PathSegment::line_to(sub(a, n)));
    rects.push_back(PathSegment::close());
  };
  // Split into subpaths of explicit segments.
  std::vector<std::pair<std::vector<Cubic>, bool>> subs;
  Point current{}, start{};
  for (const auto& seg : path) {
    if (seg.kind == SegmentKind::move) {
      subs.push_back({{}, false});
      current = start = seg.p[0];
      continue;
    }
    if (subs.empty()) subs.push_back({{}, false});
    switch (seg.kind) {
      case SegmentKind::line: subs.back().first.push_back({current, current, seg.p[0], seg.p[0]}); current = seg.p[0]; break;
      case SegmentKind::quadratic: subs.back().first.push_back(quad_as_cubic(current, seg.p[0], seg.p[1])); current = seg.p[1]; break;
      case SegmentKind::cubic: subs.back().first.push_back({current, seg.p[0], seg.p[1], seg.p[2]}); current = seg.p[2]; break;
      case SegmentKind::close: subs.back().second = true; current = start; break;
      default: break;
    }
  }
  for (const auto& [segs, closed] : subs) {
    if (closed || segs.empty()) continue;
    const Cubic& first = segs.front();
    // A small step along the curve gives the direction even where the control point sits on the
    // end point. If the step is too short to measure, the chord between the ends is used.
    Point u = sub(first.at(0), first.at(0.001));
    if (len(u) <= 1e-9) u = sub(first.p0, first.p3);
    add_rect(first.p0, u);
    double sub_len = 0;
    for (const auto& c : segs) sub_len += cubic_length(c, 0.001);
    // Finds where in the pattern the subpath ends, to cap it only inside a dash. With dashes 6 and
    // 4, a length of 23 leaves 3, inside the dash; a length of 28 leaves 8, which is 2 into the
    // gap. A remainder near 0 means a whole number of periods and gets no cap.
    double r = std::fmod(sub_len, period);
    if (!(r > 1e-6 * period)) continue;
    bool in_dash = true;
    for (double l : dashes) {
      if (!(l < r)) break;
      r -= l;
      in_dash = !in_dash;
    }
    if (!in_dash) continue;
    const Cubic& last = segs.back();
    Point v = sub(last.at(1), last.at(0.999));
    if (len(v) <= 1e-9) v = sub(last.p3, last.p0);
    add_rect(last.p3, v);
  }
}

}  // namespace

void draw_outline(RenderCanvas& canvas, const model::ColorContext& colors, const model::LineProps& line,
                  std::optional<model::Rgba> placeholder, const Path& path, const Path* reference_path,
                  const Affine& transform, double t, double opacity) {
  // The transform's mean scale, from the area it spans. It keeps the line at least half a canvas
  // pixel wide: at s = 0.1, a t of 2 is raised to 5 path units.
  const double s = std::sqrt(std::abs(affine_det(transform)));
  const double w = std::max(t, 0.5 / std::max(s, 1e-6));
  StrokeSettings stroke;
  stroke.width = w;
  stroke.join = line.join == model::kLineJoinBevel ? LineJoin::bevel
                : line.join == model::kLineJoinMiter ? LineJoin::miter
                                                     : LineJoin::round;
  stroke.miter_limit = 8;
  const LineCap cap = line.cap == model::kLineCapRound    ? LineCap::round
                      : line.cap == model::kLineCapSquare ? LineCap::square
                                                          : LineCap::butt;
  stroke.start_cap = stroke.end_cap = cap;
  stroke.dashes = outline_dashes(line, t, w, path);
  Path cap_rects;
  // Square caps on every dash would eat into the gaps, so the dashes are stroked with butt ends
  // and only the ends of open subpaths get extensions, as separate rectangles.
  if (!stroke.dashes.empty() && cap == LineCap::square) {
    stroke.start_cap = stroke.end_cap = LineCap::butt;
    square_cap_rects(path, stroke.dashes, w, cap_rects);
  }

  canvas_set_transform(canvas, transform);
  const model::Fill* fill = line.fill ? &*line.fill : nullptr;
  const auto* solid = fill ? std::get_if<model::SolidFill>(fill) : nullptr;
  const auto* gradient = fill ? std::get_if<model::GradientFill>(fill) : nullptr;
  if (solid != nullptr) {
    canvas_set_solid_paint(canvas, paint_color_with_opacity(model::color_resolve(colors, solid->color, placeholder), opacity));
  } else if (gradient != nullptr && !gradient->stops.empty()) {
    const Path& ref = reference_path != nullptr ? *reference_path : path;
    // Starts inverted so that the first point sets all four sides. Control points count too, so
    // the box can be larger than the curve itself.
    Box bounds{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const auto& seg : ref) {
      const int used = seg.kind == SegmentKind::cubic ? 3 : seg.kind == SegmentKind::quadratic ? 2 : seg.kind == SegmentKind::close ? 0 : 1;
      for (int i = 0; i < used; ++i) {
        bounds.x0 = base::nan_min(bounds.x0, seg.p[i].x);
        bounds.y0 = base::nan_min(bounds.y0, seg.p[i].y);
        bounds.x1 = base::nan_max(bounds.x1, seg.p[i].x);
        bounds.y1 = base::nan_max(bounds.y1, seg.p[i].y);
      }
    }
    // Half the line width is added because the stroke reaches that far beyond the path; the
    // gradient's own insets are then taken from the grown box.
    bounds = {bounds.x0 - t / 2, bounds.y0 - t / 2, bounds.x1 + t / 2, bounds.y1 + t / 2};
    bounds = inset_rect_fractions(bounds, gradient->tile_rect);
    std::vector<ResolvedStop> stops;
    for (const auto& st : gradient->stops) stops.push_back({st.position, model::color_resolve(colors, st.color, placeholder)});
    canvas_set_gradient_paint(canvas, gradient_paint(gradient->shade, std::move(stops), bounds, opacity));
  } else {
    // Reached with no fill, a gradient without stops, or another kind of fill.
    canvas_set_solid_paint(canvas, paint_color_with_opacity(model::kOpaqueBlack, opacity));
  }

  struct Band {
    double start, end;
  };
  // Fractions of the line width from one edge (0) to the other (1); what lies between the bands
  // stays unpainted.
  std::vector<Band> bands;
  switch (line.compound) {
    case model::kCompoundDouble: bands = {{0, 1.0 / 3}, {2.0 / 3, 1}}; break;
    case model::kCompoundThickThin: bands = {{0, 0.6}, {0.8, 1}}; break;
    case model::kCompoundThinThick: bands = {{0, 0.2}, {0.4, 1}}; break;
    case model::kCompoundTriple: bands = {{0, 1.0 / 6}, {1.0 / 3, 2.0 / 3}, {5.0 / 6, 1}}; break;
    default: break;
  }
  // Bands are drawn only when the whole line covers at least 1.5 canvas pixels; thinner ones fall
  // through to a single stroke. For a double line with t = 6, the bands are 2 wide and centred at
  // -2 and +2 from the path. The flattening tolerance is a tenth of a canvas pixel.
  if (!bands.empty() && s * t >= 1.5) {
    for (const auto& band : bands) {
      StrokeSettings b = stroke;
      b.width = (band.end - band.start) * t;
      canvas_set_stroke(canvas, b);
      canvas_stroke_path(canvas, path_offset(path, ((band.start + band.end) / 2 - 0.5) * t, 0.1 / std::max(s, 1e-6)));
    }
    return;
  }
  canvas_set_stroke(canvas, std::move(stroke));
  canvas_stroke_path(canvas, path);
  if (!cap_rects.empty()) canvas_fill_path(canvas, cap_rects);
}

}  // namespace quarvelin::render
