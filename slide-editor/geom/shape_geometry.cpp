/*
 * Supplies the arithmetic behind the preset shapes: affine maps for placed frames, arcs turned
 * into cubic curves, ready outlines, connection sites and adjust values. The arc functions that
 * take degrees convert them and hand radians to path_arc_append, which writes the segments. That
 * function knows no current point, so the wrappers update the PathBuilder's own. Coordinates have
 * y growing downwards, so a positive sweep turns clockwise on screen. Apart from the observer
 * pointer, nothing here keeps state between calls.
 */
#include "slide-editor/geom/shape_geometry.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

#include "base/num.h"

namespace quarvelin::geom {
namespace {

constexpr double kPiRadians = std::numbers::pi;
constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kShapeGeometryDeg = std::numbers::pi / 180.0;
// No preset arc on a sane frame comes near this; it bounds hostile radii.
constexpr int64_t kMaxArcSegments = 10000;

bool finite(double v) { return std::isfinite(v); }

// Null means that no one is watching. The pointer is atomic so that it can be set while other
// threads draw arcs.
std::atomic<detail::ArcSweepObserver> g_arc_observer{nullptr};

}  // namespace

void detail::set_arc_sweep_observer(ArcSweepObserver observer) { g_arc_observer.store(observer); }

// The end point sits in a different slot for each kind. A close segment holds none and yields a
// default Point, so callers that need the real position must remember where the subpath began.
Point PathSegment::end() const {
  switch (kind) {
    case SegmentKind::move:
    case SegmentKind::line: return p[0];
    case SegmentKind::quadratic: return p[1];
    case SegmentKind::cubic: return p[2];
    case SegmentKind::close: break;
  }
  return {};
}

// The result applies m first and this map second; swapping the two gives a different map in
// general.
Affine Affine::after(const Affine& m) const {
  return {a * m.a + c * m.b,     b * m.a + d * m.b,     a * m.c + c * m.d,
          b * m.c + d * m.d,     a * m.e + c * m.f + e, b * m.e + d * m.f + f};
}

// The determinant must not be zero, as it is when a map flattens one axis.
Affine affine_inverse(const Affine& m) {
  const double det = m.a * m.d - m.b * m.c;
  return {m.d / det, -m.b / det, -m.c / det, m.a / det, (m.c * m.f - m.d * m.e) / det, (m.b * m.e - m.a * m.f) / det};
}

// Maps the box from (0, 0) to (cx, cy) into place: flip, then rotate, both about the centre. For x
// = 10, y = 20, a size of 100 by 40 and 90 degrees, the centre (50, 20) goes to (60, 40) and the
// corner (0, 0) to (80, -10).
Affine xfrm_to_affine(const Xfrm& fr) {
  const double theta = fr.rotation * kShapeGeometryDeg;
  const double sx = fr.flip_h ? -1.0 : 1.0;
  const double sy = fr.flip_v ? -1.0 : 1.0;
  const double hx = fr.cx / 2, hy = fr.cy / 2;
  const double cx = fr.x + hx, cy = fr.y + hy;
  const double cs = std::cos(theta), sn = std::sin(theta);
  Affine m;
  m.a = sx * cs;
  m.b = sx * sn;
  m.c = sy * -sn;
  m.d = sy * cs;
  // The offsets are chosen so that the box centre lands on the frame centre whatever the flips and
  // angle.
  m.e = cx - hx * m.a - hy * m.c;
  m.f = cy - hx * m.b - hy * m.d;
  return m;
}

Affine xfrm_fit_affine(const Xfrm& fr, double x0, double y0, double x1, double y1) {
  const double cw = x1 - x0, ch = y1 - y0;
  // A child box with almost no extent, such as a straight line, keeps a scale of 1, which avoids
  // dividing by nearly zero.
  const double kx = std::fabs(cw) > 1e-9 ? fr.cx / cw : 1.0;
  const double ky = std::fabs(ch) > 1e-9 ? fr.cy / ch : 1.0;
  const Affine child{kx, 0, 0, ky, -x0 * kx, -y0 * ky};
  return xfrm_to_affine(fr).after(child);
}

bool xfrm_is_finite(const Xfrm& fr) {
  return finite(fr.x) && finite(fr.y) && finite(fr.cx) && finite(fr.cy) && finite(fr.rotation);
}

std::vector<PathSegment> path_concat_segments(std::span<const GeomPath> paths) {
  std::size_t n = 0;
  for (const auto& p : paths) n += p.segments.size();
  std::vector<PathSegment> out;
  out.reserve(n);
  for (const auto& p : paths) out.insert(out.end(), p.segments.begin(), p.segments.end());
  return out;
}

// An empty list counts as unfilled.
bool geometry_all_paths_unfilled(std::span<const GeomPath> paths) {
  for (const auto& p : paths)
    if (p.fill != PathFillMode::none) return false;
  return true;
}

// Moving the control points is enough, because an affine map of a Bézier curve is the curve of its
// mapped points. Slots that a segment's kind does not use are mapped too, with no effect on its
// shape.
void segments_transform(std::vector<PathSegment>& segments, const Affine& m) {
  for (auto& s : segments)
    for (auto& p : s.p) p = m.apply(p);
}

// Angles are in radians and count along the ellipse's parameter. Input that is not finite, or a
// zero sweep, adds nothing. No move or line is written, so the path must already end at the arc's
// start.
void path_arc_append(std::vector<PathSegment>& segments, Point centre, double rx, double ry,
                     double start, double sweep, double tolerance) {
  if (!finite(centre.x) || !finite(centre.y) || !finite(rx) || !finite(ry) || !finite(start) ||
      !finite(sweep) || sweep == 0)
    return;
  if (const auto observe = g_arc_observer.load(std::memory_order_relaxed)) observe(sweep);
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  // The segment count grows with the sixth root of radius over tolerance. The floor lies just
  // under 4 so that rounding cannot push a quarter turn from one segment to two. Radius 1000 with
  // tolerance 0.1 gives 4.73 per turn, so a full turn takes 5 segments and a quarter 2.
  const double per_turn = base::nan_max(std::pow(1.1163 * std::max(rx, ry) / tolerance, 1.0 / 6.0), 3.999999);
  const int64_t n = std::clamp<int64_t>(
      base::saturating_cast<int64_t>(std::ceil(per_turn * std::fabs(sweep) / kTwoPi)), 1, kMaxArcSegments);
  const double step = sweep / static_cast<double>(n);
  // The usual handle length for a circular arc, about 0.5523 for a quarter turn. It takes the sign
  // of the sweep, so both directions work.
  const double arm = 4.0 / 3.0 * std::tan(step / 4);
  auto at = [&](double t) { return Point{centre.x + rx * std::cos(t), centre.y + ry * std::sin(t)}; };
  const bool full_turn = std::fabs(sweep) == kTwoPi;
  const Point first = at(start);
  double t0 = start;
  Point p0 = first;
  for (int64_t i = 1; i <= n; ++i) {
    const double t1 = i == n ? start + sweep : start + sweep * static_cast<double>(i) / static_cast<double>(n);
    // A full turn reuses the first point, since sine and cosine at the far end could differ in the
    // last bits and leave a tiny gap.
    const Point p3 = (i == n && full_turn) ? first : at(t1);
    const Point c1{p0.x - arm * rx * std::sin(t0), p0.y + arm * ry * std::cos(t0)};
    const Point c2{p3.x + arm * rx * std::sin(t1), p3.y - arm * ry * std::cos(t1)};
    segments.push_back(PathSegment::cubic_to(c1, c2, p3));
    t0 = t1;
    p0 = p3;
  }
}

// The current point is taken to lie on the ellipse at st_ang, and the centre follows from it: from
// (100, 50) with radii of 50 and angle 0 the centre is (50, 50), and a sweep of 90 ends at (50,
// 100).
void path_arc_to(PathBuilder& b, double wR, double hR, double st_ang, double sw_ang) {
  const double st = st_ang * kShapeGeometryDeg;
  const bool full_turn = std::fabs(sw_ang) == 360.0;
  const double en = (st_ang + sw_ang) * kShapeGeometryDeg;
  // path_arc_append tests for exactly kTwoPi, so a turn of 360 degrees passes that constant and
  // not a rounded difference.
  const double sweep = full_turn ? std::copysign(kTwoPi, sw_ang) : en - st;
  const Point start = b.current;
  const Point centre{start.x - wR * std::cos(st), start.y - hR * std::sin(st)};
  path_arc_append(b.segments, centre, wR, hR, st, sweep);
  const Point end = full_turn ? start : Point{centre.x + wR * std::cos(en), centre.y + hR * std::sin(en)};
  if (finite(end.x) && finite(end.y)) b.current = end;
}

// Like path_arc_to, but the angles are as seen from the centre. With wR = 200 and hR = 100, 45
// degrees becomes a parameter of about 63.4.
void path_arc_to_visual(PathBuilder& b, double wR, double hR, double st_ang, double sw_ang) {
  const double t1 = std::atan2(wR * std::sin(st_ang * kShapeGeometryDeg), hR * std::cos(st_ang * kShapeGeometryDeg));
  const double en_ang = (st_ang + sw_ang) * kShapeGeometryDeg;
  const double t2 = std::atan2(wR * std::sin(en_ang), hR * std::cos(en_ang));
  double sweep;
  const bool full_turn = std::fabs(sw_ang) >= 360.0;
  // A sweep of 360 or more, in either direction, is drawn as a single turn.
  if (full_turn) {
    sweep = std::signbit(sw_ang) ? -kTwoPi : kTwoPi;
  } else {
    // atan2 jumps at half a turn, so the difference can have the wrong sign. On a circle, 90
    // degrees plus a sweep of 180 gives -180 here, and the loop lifts it to 180.
    sweep = t2 - t1;
    while (sw_ang > 0 && sweep < 0) sweep += kTwoPi;
    while (sw_ang < 0 && sweep > 0) sweep -= kTwoPi;
  }
  const Point start = b.current;
  const Point centre{start.x - wR * std::cos(t1), start.y - hR * std::sin(t1)};
  path_arc_append(b.segments, centre, wR, hR, t1, sweep);
  const Point end = full_turn ? start
                              : Point{centre.x + wR * std::cos(t1 + sweep), centre.y + hR * std::sin(t1 + sweep)};
  if (finite(end.x) && finite(end.y)) b.current = end;
}

// The centre is given, so the current point is not read, only updated; the caller must have
// brought the path to the arc's start.
void path_arc_centered(PathBuilder& b, Point centre, double rx, double ry, double start_deg, double sweep_deg) {
  const double st = start_deg * kShapeGeometryDeg;
  const double sw = std::fabs(sweep_deg) == 360.0 ? std::copysign(kTwoPi, sweep_deg) : sweep_deg * kShapeGeometryDeg;
  path_arc_append(b.segments, centre, rx, ry, st, sw);
  const double en = std::fabs(sweep_deg) == 360.0 ? st : st + sw;
  const Point end{centre.x + rx * std::cos(en), centre.y + ry * std::sin(en)};
  if (finite(end.x) && finite(end.y)) b.current = end;
}

// An empty list still adds the close.
void path_polygon(PathBuilder& b, std::span<const Point> points) {
  if (!points.empty()) {
    b.move_to(points[0]);
    for (std::size_t i = 1; i < points.size(); ++i) b.line_to(points[i]);
  }
  b.close();
}

void path_polygon(PathBuilder& b, std::initializer_list<Point> points) {
  path_polygon(b, std::span<const Point>(points.begin(), points.size()));
}

void path_ellipse(PathBuilder& b, double cx, double cy, double rx, double ry) {
  const Point start{cx + rx, cy};
  b.move_to(start);
  const Point centre{start.x - rx, start.y};
  path_arc_append(b.segments, centre, std::fabs(rx), std::fabs(ry), 0, kTwoPi);
  // A full turn ends where it began; the closing line is then empty.
  b.current = start;
  b.close();
}

// Walks clockwise from just after the top left corner; the corners are numbered top left, top
// right, bottom right, bottom left. Sizes are not reduced to fit, so two corners on one side must
// not add up to more than its length.
std::vector<PathSegment> corner_rect_path(double w, double h, const Corner (&corners)[4]) {
  double s[4];
  for (int i = 0; i < 4; ++i)
    s[i] = corners[i].kind == CornerKind::square ? 0.0 : base::nan_max(corners[i].size, 0.0);
  std::vector<PathSegment> out;
  // Enough for a move, four edges, four corners of one segment each and the close; large rounded
  // corners may need more, and the vector then grows.
  out.reserve(10);
  auto corner = [&](int i, Point snip_to, Point centre, double start_deg) {
    if (corners[i].kind == CornerKind::snipped) {
      out.push_back(PathSegment::line_to(snip_to));
    } else if (corners[i].kind == CornerKind::rounded && s[i] > 0) {
      path_arc_append(out, centre, s[i], s[i], start_deg * kShapeGeometryDeg, kPiRadians / 2);
    }
  };
  out.push_back(PathSegment::move_to({s[0], 0}));
  out.push_back(PathSegment::line_to({w - s[1], 0}));
  corner(1, {w, s[1]}, {w - s[1], s[1]}, 270);
  out.push_back(PathSegment::line_to({w, h - s[2]}));
  corner(2, {w - s[2], h}, {w - s[2], h - s[2]}, 0);
  out.push_back(PathSegment::line_to({s[3], h}));
  corner(3, {0, h - s[3]}, {s[3], h - s[3]}, 90);
  out.push_back(PathSegment::line_to({0, s[0]}));
  corner(0, {s[0], 0}, {s[0], s[0]}, 180);
  out.push_back(PathSegment::close());
  return out;
}

std::vector<PathSegment> rect_path(double w, double h) {
  const Corner square[4] = {};
  return corner_rect_path(w, h, square);
}

GeomPath make_path(std::vector<PathSegment> segments, PathFillMode fill, bool stroke, bool even_odd) {
  GeomPath p;
  p.segments = std::move(segments);
  p.fill = fill;
  p.stroke = stroke;
  p.even_odd = even_odd;
  return p;
}

ShapeGeometry shape_geometry_single_path(std::vector<PathSegment> segments, TextRect text, double w, double h) {
  ShapeGeometry g;
  g.paths.push_back(make_path(std::move(segments)));
  g.connection_sites = connection_sites_rect(w, h);
  g.text_rect = text;
  return g;
}

// The order is top, left, bottom, right, anticlockwise like connection_sites_ellipse.
std::vector<Point> connection_sites_rect(double w, double h) {
  return {{w / 2, 0}, {0, h / 2}, {w / 2, h}, {w, h / 2}};
}

// Site 0 is the top and each step goes 45 degrees anticlockwise, so 2 is the left side. `end`
// itself is not included.
std::vector<Point> connection_sites_ellipse(double w, double h, int first, int end) {
  std::vector<Point> out;
  for (int i = first; i < end; ++i) {
    const double t = (-90.0 - 45.0 * i) * kShapeGeometryDeg;
    out.push_back({w / 2 + w / 2 * std::cos(t), h / 2 + h / 2 * std::sin(t)});
  }
  return out;
}

// Turns points of a shape that faces right: 1 makes it face left, 2 up, 3 down, and other codes
// change nothing. With a = b = 100, (80, 10) becomes (20, 10), (10, 20) or (10, 80).
void points_reorient(std::span<Point> points, int code, double a, double b) {
  for (auto& p : points) {
    switch (code) {
      case 1: p = {a - p.x, p.y}; break;
      case 2: p = {p.y, b - p.x}; break;
      case 3: p = {p.y, p.x}; break;
      default: break;
    }
  }
}

std::vector<Point> points_from_grid21600(std::span<const Point> points, double w, double h) {
  std::vector<Point> out;
  out.reserve(points.size());
  for (const auto& p : points) out.push_back({p.x * w / 21600, p.y * h / 21600});
  return out;
}

// An override wins over the default, and an index beyond both lists gives 0. An override that is
// not finite also gives 0, not the default.
double adjust_value(std::span<const double> overrides, std::span<const double> defaults, std::size_t i) {
  double v = 0;
  if (i < overrides.size())
    v = overrides[i];
  else if (i < defaults.size())
    v = defaults[i];
  return finite(v) ? v : 0.0;
}

}  // namespace quarvelin::geom
