/*
 * Converts logical coordinates to device coordinates and builds the outlines of shapes.
 * `map_point` is where the world transform, window, map mode and viewport combine, and both
 * rectangles and path elements are mapped through it. The shape builders take no mapping state:
 * their paths stay in the units of their input and can be mapped element by element afterwards.
 * The curved boxes share `arc_curves`, which emits no starting move, so its callers must first
 * bring the path to the arc's first point.
 */
#include "slide-editor/metafile/mapping.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/num.h"

namespace quarvelin::metafile {

namespace {
// Millimetres in a twip: 25.4 / 1440.
constexpr double kTwip = 0.017638888888888888;
}

// The fixed modes turn a physical unit into pixels and negate y, since their y axis points up
// while device y points down. In `kMmLoMetric` a unit is 0.1 mm, so at 96 / 25.4 pixels per mm 254
// units cover 96 pixels.
PointD map_scale(const MappingState& m) {
  const double px = m.px_per_mm.x, py = m.px_per_mm.y;
  switch (m.map_mode) {
    case kMmText: return {1, 1};
    case kMmLoMetric: return {0.1 * px, -0.1 * py};
    case kMmHiMetric: return {0.01 * px, -0.01 * py};
    case kMmLoEnglish: return {0.254 * px, -0.254 * py};
    case kMmHiEnglish: return {0.0254 * px, -0.0254 * py};
    case kMmTwips: return {kTwip * px, -kTwip * py};
    default: break;
  }
  // A zero window extent gives scale 1 instead of a division by zero. Unknown map modes also end
  // up here.
  double sx = m.window_ext.x == 0 ? 1 : m.viewport_ext.x / m.window_ext.x;
  double sy = m.window_ext.y == 0 ? 1 : m.viewport_ext.y / m.window_ext.y;
  // Both axes take the smaller magnitude but keep their own sign, so a flipped axis stays flipped:
  // 2 and -3 become 2 and -2.
  if (m.map_mode == kMmIsotropic) {
    const double s = base::nan_min(std::fabs(sx), std::fabs(sy));
    sx = std::copysign(s, sx);
    sy = std::copysign(s, sy);
  }
  return {sx, sy};
}

// The world transform comes first, so the window origin is subtracted in world units. With an
// identity world, window origin 10, scale 2 and viewport origin 100, x = 15 maps to 100 + (15 -
// 10) * 2 = 110.
PointD map_point(const MappingState& m, double x, double y) {
  const auto& w = m.world;
  const double wx = x * w.m11 + y * w.m21 + w.dx, wy = x * w.m12 + y * w.m22 + w.dy;
  const PointD s = map_scale(m);
  return {m.viewport_org.x + (wx - m.window_org.x) * s.x, m.viewport_org.y + (wy - m.window_org.y) * s.y};
}

// Mapping the control points is enough, because an affine map of a cubic is the cubic of its
// mapped points. A close has no points to map.
PathElement map_path_element(const MappingState& m, const PathElement& e) {
  PathElement out = e;
  const int n = e.kind == PathElement::Kind::curve_to ? 3 : e.kind == PathElement::Kind::close ? 0 : 1;
  for (int i = 0; i < n; ++i) out.points[i] = map_point(m, e.points[i].x, e.points[i].y);
  return out;
}

std::optional<ClipRect> map_rect(const MappingState& m, double x0, double y0, double x1, double y1) {
  // All four corners are needed because the world transform may rotate or shear, which can put the
  // extremes on any of them.
  const PointD c[4] = {map_point(m, x0, y0), map_point(m, x1, y0), map_point(m, x0, y1), map_point(m, x1, y1)};
  ClipRect r{c[0].x, c[0].y, c[0].x, c[0].y};
  for (const auto& p : c) {
    // Must precede the min and max, whose comparisons would quietly pass over a NaN.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
    r.x0 = std::min(r.x0, p.x), r.y0 = std::min(r.y0, p.y), r.x1 = std::max(r.x1, p.x), r.y1 = std::max(r.y1, p.y);
  }
  if (!(r.x1 - r.x0 > 1e-6 && r.y1 - r.y0 > 1e-6)) return std::nullopt;
  return r;
}

// The corners may come in either order.
std::optional<ClipRect> rect_from_corners(PointD a, PointD b) {
  if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return std::nullopt;
  const ClipRect r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  if (!(r.x1 - r.x0 > 1e-6 && r.y1 - r.y0 > 1e-6)) return std::nullopt;
  return r;
}

// Left multiply applies `x` to points before the current transform, right multiply after it. With
// a world that scales by 2 and an `x` that moves by 10, left gives dx = 20 and right gives dx =
// 10. An unknown mode changes nothing.
void modify_world_transform(MappingState& m, const WorldTransform& x, std::uint32_t mode) {
  const WorldTransform w = m.world;
  switch (mode) {
    case kMwtIdentity: m.world = {}; break;
    case kMwtLeftMultiply:
      m.world = {x.m11 * w.m11 + x.m12 * w.m21,       x.m11 * w.m12 + x.m12 * w.m22,
                 x.m21 * w.m11 + x.m22 * w.m21,       x.m21 * w.m12 + x.m22 * w.m22,
                 x.dx * w.m11 + x.dy * w.m21 + w.dx, x.dx * w.m12 + x.dy * w.m22 + w.dy};
      break;
    case kMwtRightMultiply:
      m.world = {w.m11 * x.m11 + w.m12 * x.m21,       w.m11 * x.m12 + w.m12 * x.m22,
                 w.m21 * x.m11 + w.m22 * x.m21,       w.m21 * x.m12 + w.m22 * x.m22,
                 w.dx * x.m11 + w.dy * x.m21 + x.dx, w.dx * x.m12 + w.dy * x.m22 + x.dy};
      break;
    case kMwtSet: m.world = x; break;
    default: break;
  }
}

Path poly_polygon_path(std::span<const PointD> points, std::span<const std::uint32_t> counts, bool close) {
  Path out;
  std::size_t at = 0;
  for (const std::uint32_t count : counts) {
    // Capping `count` before the addition keeps the sum from wrapping. A count beyond the
    // remaining points takes what is left, and later figures then come out empty.
    const std::size_t end = std::min<std::size_t>(points.size(), at + std::min<std::size_t>(count, points.size()));
    if (end > at) {
      out.push_back(PathElement::move(points[at].x, points[at].y));
      for (std::size_t i = at + 1; i < end; ++i) out.push_back(PathElement::line(points[i].x, points[i].y));
      if (close) out.push_back(PathElement::close_path());
    }
    at = end;
  }
  return out;
}

// Emits no move: the first curve starts wherever the path already is, and each later one at the
// previous end point.
Path bezier_triples(std::span<const PointD> points) {
  Path out;
  for (std::size_t k = 0; k + 2 < points.size(); k += 3) {
    out.push_back(PathElement::curve(points[k], points[k + 1], points[k + 2]));
  }
  return out;
}

// Up to two full turns, each piece spans at most a quarter turn: a full turn gives 4 pieces with k
// = 4/3 * tan(pi / 8), about 0.5523. A negative sweep makes `d` and `k` negative, which runs the
// arc backwards.
Path arc_curves(double cx, double cy, double rx, double ry, double start, double sweep) {
  Path out;
  double steps = std::ceil(std::fabs(sweep) / (std::numbers::pi / 2));
  // Converting NaN or an out-of-range double to int is undefined, so both are dealt with before
  // the cast.
  int n = std::isnan(steps) ? 1 : static_cast<int>(std::clamp(steps, 0.0, 8.0));
  if (n == 0) n = 1;
  const double d = sweep / n, k = 4.0 / 3.0 * std::tan(d / 4);
  for (int i = 0; i < n; ++i) {
    const double a = start + i * d, b = a + d;
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    out.push_back(PathElement::curve({cx + rx * ca - k * rx * sa, cy + ry * sa + k * ry * ca},
                                     {cx + rx * cb + k * rx * sb, cy + ry * sb - k * ry * cb},
                                     {cx + rx * cb, cy + ry * sb}));
  }
  return out;
}

Path box_ellipse_path(double left, double top, double right, double bottom) {
  const double cx = (left + right) / 2, cy = (top + bottom) / 2;
  const double rx = std::fabs(right - left) / 2, ry = std::fabs(bottom - top) / 2;
  // This is the point at angle 0, where the arc below begins.
  Path out{PathElement::move(cx + rx, cy)};
  const Path arc = arc_curves(cx, cy, rx, ry, 0, 2 * std::numbers::pi);
  out.insert(out.end(), arc.begin(), arc.end());
  out.push_back(PathElement::close_path());
  return out;
}

Path box_round_rect_path(double left, double top, double right, double bottom, double corner_w, double corner_h) {
  const double x0 = std::min(left, right), x1 = std::max(left, right);
  const double y0 = std::min(top, bottom), y1 = std::max(top, bottom);
  // `corner_w` is the full width of the corner ellipse, hence the halving. The limit of half a
  // side keeps neighbouring corners from overlapping: a box 10 wide with `corner_w` 30 gets rx =
  // 5.
  const double rx = std::min(std::fabs(corner_w) / 2, (x1 - x0) / 2);
  const double ry = std::min(std::fabs(corner_h) / 2, (y1 - y0) / 2);
  constexpr double pi = std::numbers::pi;
  Path out{PathElement::move(x0 + rx, y0), PathElement::line(x1 - rx, y0)};
  auto arc = [&](double cx, double cy, double a0) {
    const Path c = arc_curves(cx, cy, rx, ry, a0, pi / 2);
    out.insert(out.end(), c.begin(), c.end());
  };
  // Each arc begins where the previous line ended; here -pi / 2 is the top of the corner ellipse,
  // at (x1 - rx, y0).
  arc(x1 - rx, y0 + ry, -pi / 2);
  out.push_back(PathElement::line(x1, y1 - ry));
  arc(x1 - rx, y1 - ry, 0);
  out.push_back(PathElement::line(x0 + rx, y1));
  arc(x0 + rx, y1 - ry, pi / 2);
  out.push_back(PathElement::line(x0, y0 + ry));
  arc(x0 + rx, y0 + ry, pi);
  out.push_back(PathElement::close_path());
  return out;
}

// `start` and `end` need not lie on the ellipse, as they give only directions from its centre.
// Dividing by the radii turns these into the ellipse's own parameter angles.
Path box_arc_path(double left, double top, double right, double bottom, PointD start, PointD end, ArcKind kind) {
  constexpr double kTiny = 2.2250738585072014e-308, two_pi = 2 * std::numbers::pi;
  const PointD c{(left + right) / 2, (top + bottom) / 2};
  const double rx = std::fabs(right - left) / 2, ry = std::fabs(bottom - top) / 2;
  // The tiny floor avoids 0 / 0 in a flat box; the drawn radii stay zero.
  const double rxa = std::max(rx, kTiny), rya = std::max(ry, kTiny);
  const double a0 = std::atan2((start.y - c.y) / rya, (start.x - c.x) / rxa);
  const double a1 = std::atan2((end.y - c.y) / rya, (end.x - c.x) / rxa);
  // The arc runs towards decreasing angles, which is counterclockwise when y points down. From a0
  // = 0 to a1 = pi / 2 it sweeps -3 pi / 2. Equal directions give the full ellipse, not an empty
  // arc.
  double t = std::fmod(a0 - a1, two_pi);
  if (t < 0) t += two_pi;
  const double sweep = t < 1e-12 ? -two_pi : -t;
  const PointD p0{c.x + rx * std::cos(a0), c.y + ry * std::sin(a0)};
  Path out;
  // A pie is led from the centre to the arc's first point; the other kinds start on the arc
  // directly.
  if (kind == ArcKind::pie) {
    out.push_back(PathElement::move(c.x, c.y));
    out.push_back(PathElement::line(p0.x, p0.y));
  } else {
    out.push_back(PathElement::move(p0.x, p0.y));
  }
  const Path arc = arc_curves(c.x, c.y, rx, ry, a0, sweep);
  out.insert(out.end(), arc.begin(), arc.end());
  if (kind == ArcKind::chord) out.push_back(PathElement::close_path());
  if (kind == ArcKind::pie) {
    out.push_back(PathElement::line(c.x, c.y));
    out.push_back(PathElement::close_path());
  }
  return out;
}

}  // namespace quarvelin::metafile
