/*
 * Works on clips in two forms: capped lists of axis-aligned rectangles, joined by region modes,
 * and one convex polygon that commands are cut to. Rectangle operations build a new list and wrap
 * it in a new ClipRegion, or hand back the current region when nothing can change. For the
 * polygon, a path is first sorted by its box, and only one that may straddle the edge is flattened
 * and cut; bitmaps are cropped by whole pixels, and text only has its rectangle narrowed. The
 * polygon tests take the left of each edge as inside, so they need the counter-clockwise order
 * that convex_polygon_from_points produces.
 */
#include "slide-editor/metafile/clip.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"

namespace quarvelin::metafile {

namespace {

// A side at or below this counts as empty, which keeps rounding slivers from using up places in
// the capped lists.
constexpr double kSide = 1e-6;

bool finite4(double a, double b, double c, double d) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

std::optional<ClipRect> piece(double x0, double y0, double x1, double y1) {
  if (!finite4(x0, y0, x1, y1) || x1 - x0 <= kSide || y1 - y0 <= kSide) return std::nullopt;
  return ClipRect{x0, y0, x1, y1};
}

// Positive when `b` points counter-clockwise from `a` with y up: (1, 0) and (0, 1) give 1. The
// inside tests below rest on this sign.
double cross(PointD a, PointD b) { return a.x * b.y - a.y * b.x; }
PointD sub(PointD a, PointD b) { return {a.x - b.x, a.y - b.y}; }

// The size test matters, as a bare resize would pad a short list with extra rectangles.
void cut_to(std::vector<ClipRect>& v, std::size_t n) {
  if (v.size() > n) v.resize(n);
}

}  // namespace

std::optional<ClipRect> clip_rect_valid(const ClipRect& r) {
  if (!finite4(r.x0, r.y0, r.x1, r.y1)) return std::nullopt;
  // Swapped corners are accepted: {10, 0, 0, 5} becomes {0, 0, 10, 5}.
  const ClipRect o{std::min(r.x0, r.x1), std::min(r.y0, r.y1), std::max(r.x0, r.x1), std::max(r.y0, r.y1)};
  if (o.x1 - o.x0 <= kSide || o.y1 - o.y0 <= kSide) return std::nullopt;
  return o;
}

std::optional<ClipRect> clip_rect_intersection(const ClipRect& q, const ClipRect& r) {
  const ClipRect i{base::nan_max(q.x0, r.x0), base::nan_max(q.y0, r.y0), base::nan_min(q.x1, r.x1),
                   base::nan_min(q.y1, r.y1)};
  return piece(i.x0, i.y0, i.x1, i.y1);
}

// Invalid rectangles are skipped one by one and the rest kept; the cap is left to the caller.
std::vector<ClipRect> clip_rects_from(std::span<const ClipRect> raw) {
  std::vector<ClipRect> out;
  for (const auto& r : raw) {
    if (auto v = clip_rect_valid(r)) out.push_back(*v);
  }
  return out;
}

std::vector<ClipRect> clip_rects_intersect_rect(std::span<const ClipRect> list, const ClipRect& r) {
  std::vector<ClipRect> out;
  for (const auto& q : list) {
    if (auto i = clip_rect_intersection(q, r)) out.push_back(*i);
  }
  return out;
}

// Each round cuts the whole current list by one cutter, and the survivors are the input of the
// next round. With no cutters the list comes back unchanged.
std::vector<ClipRect> clip_rects_subtract(std::span<const ClipRect> list, std::span<const ClipRect> cutters) {
  std::vector<ClipRect> current(list.begin(), list.end());
  for (const auto& cutter : cutters) {
    std::vector<ClipRect> next;
    auto add = [&](const ClipRect& r) {
      if (next.size() >= kMaxClipRects) return false;
      next.push_back(r);
      return true;
    };
    for (const auto& q : current) {
      const auto i = clip_rect_intersection(q, cutter);
      if (!i) {
        // Reaching the cap ends the whole subtraction, not just this round: remaining rectangles
        // are left out and later cutters are not applied.
        if (!add(q)) return next;
        continue;
      }
      // The strips below `ly` and above `hy` take the full width, and the side strips only span
      // ly..hy, so the pieces never overlap. Cutting {4, 4, 6, 6} from {0, 0, 10, 10} leaves {0,
      // 0, 10, 4}, {0, 6, 10, 10}, {0, 4, 4, 6} and {6, 4, 10, 6}: 96 of 100 units of area.
      const double lx = i->x0, ly = i->y0, hx = i->x1, hy = i->y1;
      std::optional<ClipRect> pieces[4];
      if (ly > q.y0) pieces[0] = piece(q.x0, q.y0, q.x1, ly);
      if (hy < q.y1) pieces[1] = piece(q.x0, hy, q.x1, q.y1);
      if (lx > q.x0) pieces[2] = piece(q.x0, ly, lx, hy);
      if (hx < q.x1) pieces[3] = piece(hx, ly, q.x1, hy);
      for (const auto& p : pieces) {
        if (p && !add(*p)) return next;
      }
    }
    current = std::move(next);
  }
  return current;
}

std::vector<ClipRect> clip_rect_minus_rects(const ClipRect& r, std::span<const ClipRect> cutters) {
  return clip_rects_subtract(std::span<const ClipRect>(&r, 1), cutters);
}

ClipRegion clip_region_combine(const ClipRegion& current, std::span<const ClipRect> rects, std::uint32_t mode,
                               const std::optional<ClipRect>& bounds) {
  // The incoming rectangles are cleaned and capped before the mode is looked at, so the cases
  // below work on ordered, finite input. An unknown mode leaves the region as it was.
  std::vector<ClipRect> n = clip_rects_from(rects);
  cut_to(n, kMaxClipRects);
  const bool unbounded = current.is_unbounded();
  const auto c = current.rects();
  switch (mode) {
    case kRgnAnd: {
      if (unbounded) return ClipRegion::of(std::move(n));
      std::vector<ClipRect> out;
      // Both lists are unions, so their intersection is the union of all pairwise overlaps. The
      // pairs can far outnumber the cap, hence the test inside the loop.
      for (const auto& q : c) {
        for (const auto& r : n) {
          if (out.size() >= kMaxClipRects) return ClipRegion::of(std::move(out));
          if (auto i = clip_rect_intersection(q, r)) out.push_back(*i);
        }
      }
      return ClipRegion::of(std::move(out));
    }
    case kRgnOr: {
      // Adding to an unlimited clip changes nothing. For a bounded one the lists are simply
      // joined, so overlapping rectangles stay in the result.
      if (unbounded) return current;
      std::vector<ClipRect> out(c.begin(), c.end());
      out.insert(out.end(), n.begin(), n.end());
      cut_to(out, kMaxClipRects);
      return ClipRegion::of(std::move(out));
    }
    case kRgnXor: {
      // Everything except some rectangles cannot be written as a rectangle list, so an unbounded
      // region is kept.
      if (unbounded) return current;
      // The two one-sided differences make up the result: 0..10 with 5..15 at equal height gives
      // 0..5 and 10..15.
      std::vector<ClipRect> out = clip_rects_subtract(c, n);
      const auto back = clip_rects_subtract(n, c);
      out.insert(out.end(), back.begin(), back.end());
      cut_to(out, kMaxClipRects);
      return ClipRegion::of(std::move(out));
    }
    case kRgnDiff: {
      // Subtracting needs a finite start, so `bounds` stands in for the unlimited region; without
      // valid bounds the clip stays unbounded.
      if (unbounded) {
        const auto b = bounds ? clip_rect_valid(*bounds) : std::nullopt;
        if (!b) return current;
        return ClipRegion::of(clip_rect_minus_rects(*b, n));
      }
      return ClipRegion::of(clip_rects_subtract(c, n));
    }
    case kRgnCopy: return ClipRegion::of(std::move(n));
    default: return current;
  }
}

ClipRegion clip_region_exclude_rect(const ClipRegion& current, const ClipRect& r, const std::optional<ClipRect>& bounds) {
  const auto v = clip_rect_valid(r);
  // Excluding an empty or invalid rectangle removes nothing. Compare clip_region_intersect_rect,
  // where the same input leaves an empty list.
  if (!v) return current;
  if (current.is_unbounded()) {
    const auto b = bounds ? clip_rect_valid(*bounds) : std::nullopt;
    if (!b) return current;
    return ClipRegion::of(clip_rect_minus_rects(*b, std::span<const ClipRect>(&*v, 1)));
  }
  return ClipRegion::of(clip_rects_subtract(current.rects(), std::span<const ClipRect>(&*v, 1)));
}

ClipRegion clip_region_intersect_rect(const ClipRegion& current, const ClipRect& r) {
  const auto v = clip_rect_valid(r);
  if (!v) return ClipRegion::of({});
  if (current.is_unbounded()) return ClipRegion::of({*v});
  auto out = clip_rects_intersect_rect(current.rects(), *v);
  cut_to(out, kMaxClipRects);
  return ClipRegion::of(std::move(out));
}

// ---- Convex polygon clip ----

std::optional<ClipPolygon> convex_polygon_from_points(std::span<const PointD> points) {
  // Checked up front because a NaN makes the comparisons below false and would pass through them.
  for (const auto& p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
  }
  std::vector<PointD> p;
  for (const auto& q : points) {
    // Compares with the last point kept, not the last one read, so a run of tiny steps still
    // yields a new point once it has moved far enough.
    if (!p.empty() && std::fabs(q.x - p.back().x) <= 1e-9 && std::fabs(q.y - p.back().y) <= 1e-9) continue;
    p.push_back(q);
  }
  while (p.size() >= 2 && p.back() == p.front()) p.pop_back();
  // By now a repeated closing point is gone, so the wrap from last to first is a real edge: (0,0),
  // (1,0), (1,1), (0,0) counts as 3 points.
  const std::size_t n = p.size();
  if (n < 3) return std::nullopt;
  double a = 0;
  // The shoelace sum, twice the signed area: 2 for a counter-clockwise unit square, -2 for a
  // clockwise one.
  for (std::size_t i = 0; i < n; ++i) a += p[i].x * p[(i + 1) % n].y - p[(i + 1) % n].x * p[i].y;
  if (std::fabs(a) < 1e-12) return std::nullopt;
  if (a < 0) std::reverse(p.begin(), p.end());
  ClipPolygon out;
  for (std::size_t i = 0; i < n; ++i) {
    const PointD prev = p[(i + n - 1) % n], next = p[(i + 1) % n];
    // Twice the signed area of the triangle made by the vertex and its neighbours. After the
    // reversal above a convex corner gives a positive value; a negative one is forgiven only up to
    // a bound that grows with the area, 3e-9 for the unit square.
    const double c = cross(sub(p[i], prev), sub(next, prev));
    if (c < -(std::fabs(a) + 1) * 1e-9) return std::nullopt;
    // A vertex on the line between its neighbours adds no edge and is left out.
    if (std::fabs(c) > 1e-12) out.push_back(p[i]);
  }
  if (out.size() < 3) return std::nullopt;
  return out;
}

// Counter-clockwise only if x0 <= x1 and y0 <= y1; the order is not checked, so callers must pass
// sorted sides.
ClipPolygon rect_to_polygon(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

std::vector<Subpath> flatten_path(std::span<const PathElement> path) {
  std::vector<Subpath> subs;
  for (const auto& e : path) {
    switch (e.kind) {
      case PathElement::Kind::move_to: subs.push_back({{e.points[0]}, false}); break;
      case PathElement::Kind::line_to:
        if (subs.empty()) subs.emplace_back();
        subs.back().points.push_back(e.points[0]);
        break;
      case PathElement::Kind::curve_to: {
        // A cubic starts at the current point, so without one it is skipped.
        if (subs.empty() || subs.back().points.empty()) break;
        const PointD p0 = subs.back().points.back(), p1 = e.points[0], p2 = e.points[1], p3 = e.points[2];
        // Starts at 1 because p0 is already in the list. At j = 16 the weights are 0, 0, 0, 1, so
        // the last point is p3 itself.
        for (int j = 1; j <= 16; ++j) {
          const double t = j / 16.0, u = 1 - t;
          const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
          subs.back().points.push_back(
              {b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x, b0 * p0.y + b1 * p1.y + b2 * p2.y + b3 * p3.y});
        }
        break;
      }
      case PathElement::Kind::close:
        if (subs.empty()) break;
        subs.back().closed = true;
        // After a close, drawing goes on from the start of the closed subpath. If a move follows
        // instead, this one-point subpath is left over and the erase below removes it.
        if (!subs.back().points.empty()) subs.push_back({{subs.back().points.front()}, false});
        break;
    }
  }
  std::erase_if(subs, [](const Subpath& s) { return s.points.size() < 2; });
  return subs;
}

std::optional<ClipRect> path_bounds(std::span<const PathElement> path) {
  // NaN stands for "no value yet": nan_min and nan_max ignore it, so the first number on an axis
  // sets both sides. An axis that only ever sees NaN stays NaN.
  double x0 = NAN, y0 = NAN, x1 = NAN, y1 = NAN;
  bool any = false;
  auto take = [&](PointD p) {
    any = true;
    x0 = base::nan_min(x0, p.x), y0 = base::nan_min(y0, p.y);
    x1 = base::nan_max(x1, p.x), y1 = base::nan_max(y1, p.y);
  };
  for (const auto& e : path) {
    switch (e.kind) {
      case PathElement::Kind::move_to:
      case PathElement::Kind::line_to: take(e.points[0]); break;
      case PathElement::Kind::curve_to:
        // A cubic lies within the hull of its end and control points, so the box may be too large
        // for finite points but not too small. polygon_clip_fit depends on that when it keeps a
        // path whole.
        for (const auto& p : e.points) take(p);
        break;
      case PathElement::Kind::close: break;
    }
  }
  if (!any) return std::nullopt;
  return ClipRect{x0, y0, x1, y1};
}

namespace {
// Inside means not to the right of any edge. The slack of 1e-9 applies to the cross product, not
// to a distance, so points on the boundary pass.
bool point_in_convex(PointD c, std::span<const PointD> poly) {
  const std::size_t n = poly.size();
  for (std::size_t j = 1; j <= n; ++j) {
    const PointD a = poly[j - 1], b = poly[j % n];
    if (cross(sub(b, a), sub(c, a)) < -1e-9) return false;
  }
  return true;
}
}  // namespace

bool rect_in_convex_polygon(const ClipRect& r, std::span<const PointD> polygon) {
  // Needed because the edge loop would accept any point when there are no edges.
  if (polygon.empty()) return false;
  const PointD corners[4] = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}};
  // The four corners are enough, since a convex polygon that holds them holds the whole rectangle.
  return std::all_of(std::begin(corners), std::end(corners), [&](PointD c) { return point_in_convex(c, polygon); });
}

// Cuts the subject by the half-plane of one polygon edge at a time, each pass working on the
// result of the one before. A concave subject that falls into several parts still comes out as one
// ring, its parts linked along polygon edges; that adds no filled area but is unfit for stroking.
std::vector<PointD> clip_polygon_to_convex(std::span<const PointD> subject, std::span<const PointD> polygon) {
  std::vector<PointD> out(subject.begin(), subject.end());
  const std::size_t n = polygon.size();
  for (std::size_t j = 0; j < n && !out.empty(); ++j) {
    const PointD d = polygon[j], e = polygon[(j + 1) % n];
    const PointD edge = sub(e, d);
    std::vector<PointD> next;
    for (std::size_t i = 0; i < out.size(); ++i) {
      const PointD cur = out[i], prev = out[(i + out.size() - 1) % out.size()];
      // Signed sides of the previous and current point relative to this edge; zero, on the edge,
      // counts as inside.
      const double o = cross(edge, sub(prev, d)), t = cross(edge, sub(cur, d));
      const bool pin = o >= 0, cin = t >= 0;
      auto crossing = [&] {
        // The share of the way from `prev` to `cur` at which the side value reaches zero: o = 3
        // and t = -1 give 0.75. It is called only when one point is inside and the other outside,
        // so the divisor is not zero.
        const double f = o / (o - t);
        return PointD{prev.x + (cur.x - prev.x) * f, prev.y + (cur.y - prev.y) * f};
      };
      if (pin && cin) {
        next.push_back(cur);
      } else if (pin) {
        next.push_back(crossing());
      } else if (cin) {
        // On entering, the crossing must go in before the point itself to keep the ring in order.
        next.push_back(crossing());
        next.push_back(cur);
      }
    }
    out = std::move(next);
  }
  return out;
}

Path clip_subpaths_to_polygon(std::span<const Subpath> subpaths, std::span<const PointD> polygon) {
  Path out;
  for (const auto& s : subpaths) {
    const auto pts = clip_polygon_to_convex(s.points, polygon);
    // Two points or fewer enclose no area. Open subpaths are closed here too, as a fill treats
    // them.
    if (pts.size() <= 2) continue;
    out.push_back(PathElement::move(pts[0].x, pts[0].y));
    for (std::size_t i = 1; i < pts.size(); ++i) out.push_back(PathElement::line(pts[i].x, pts[i].y));
    out.push_back(PathElement::close_path());
  }
  return out;
}

// Clips segment by segment instead of as a ring, so the polygon's own edges never turn into
// stroked lines.
Path clip_polyline_to_polygon(std::span<const Subpath> subpaths, std::span<const PointD> polygon) {
  Path out;
  const std::size_t n = polygon.size();
  for (const auto& s : subpaths) {
    std::vector<PointD> pts = s.points;
    // The output has no close elements, so the closing side has to be added as an ordinary
    // segment.
    if (s.closed && !pts.empty()) pts.push_back(pts.front());
    if (pts.size() < 2) continue;
    bool have_prev = false;
    PointD prev_end{};
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
      const PointD start = pts[i], l = sub(pts[i + 1], start);
      // The visible part of the segment, as fractions of its length; each polygon edge can only
      // narrow it.
      double t_in = 0, t_out = 1;
      bool outside = false;
      for (std::size_t j = 1; j <= n; ++j) {
        const PointD q0 = polygon[j - 1], u = sub(polygon[j % n], q0);
        // At fraction t the side value is w + v * t, which must not be negative. With w = -2 and v
        // = 4 the segment enters at t = 0.5; a negative v gives the point where it leaves.
        const double v = cross(u, l), w = cross(u, sub(start, q0));
        if (v == 0 && w < 0) {
          outside = true;
          break;
        }
        const double t = -w / v;
        // 0 / 0 arises when the segment runs along the edge line itself, which sets no limit. A
        // parallel segment on the inner side gives an infinite t, and neither test below uses it
        // because v is 0.
        if (std::isnan(t)) continue;
        if (v > 0 && t > t_in) t_in = t;
        if (v < 0 && t < t_out) t_out = t;
      }
      if (outside || !(t_in <= t_out)) {
        // Forces a move before the next visible piece, so no line is drawn across the hidden gap.
        have_prev = false;
        continue;
      }
      const PointD a{start.x + l.x * t_in, start.y + l.y * t_in}, b{start.x + l.x * t_out, start.y + l.y * t_out};
      // A piece that begins exactly where the last one ended continues the same subpath and so
      // keeps its join; otherwise a new subpath starts.
      if (!have_prev || !(a == prev_end)) out.push_back(PathElement::move(a.x, a.y));
      out.push_back(PathElement::line(b.x, b.y));
      have_prev = true;
      prev_end = b;
    }
  }
  return out;
}

// The lowest and highest corner of a polygon's box; the polygon has a point.
static std::pair<PointD, PointD> clip_polygon_box(std::span<const PointD> polygon) {
  PointD W{polygon[0].x, polygon[0].y}, X = W;
  for (const auto& p : polygon) {
    W.x = std::min(W.x, p.x), W.y = std::min(W.y, p.y);
    X.x = std::max(X.x, p.x), X.y = std::max(X.y, p.y);
  }
  return {W, X};
}

PolygonClipFit polygon_clip_fit(std::span<const PathElement> path, std::span<const PointD> polygon) {
  const auto b = path_bounds(path);
  if (!b || polygon.empty()) return PolygonClipFit::drop;
  if (rect_in_convex_polygon(*b, polygon)) return PolygonClipFit::keep;
  const auto [W, X] = clip_polygon_box(polygon);
  const bool box_degenerate = W.x >= X.x || W.y >= X.y;
  // Only boxes are compared, so `cut` does not promise that something remains: a path near a
  // slanted corner may still clip to nothing. Boxes that merely touch count as meeting.
  if (b->x0 > X.x || b->y1 < W.y || b->x1 < W.x || b->y0 > X.y || box_degenerate) return PolygonClipFit::drop;
  return PolygonClipFit::cut;
}

std::vector<DrawCommand> clip_command_to_polygon(DrawCommand command, std::span<const PointD> polygon) {
  std::vector<DrawCommand> out;
  if (polygon.size() < 3) return out;
  const auto [W, X] = clip_polygon_box(polygon);
  if (auto* p = std::get_if<draw::Path>(&command)) {
    const auto fit = polygon_clip_fit(p->path, polygon);
    if (fit == PolygonClipFit::keep) out.push_back(std::move(command));
    // Must follow the line above directly: after `keep` the command has been moved from, and `p`
    // may not be read again.
    if (fit != PolygonClipFit::cut) return out;
    const auto subs = flatten_path(p->path);
    // Fill and stroke become separate commands because the cut fill outline runs along the
    // polygon, where no stroke belongs. The fill goes first so that the stroke lies on top.
    if (p->fill) {
      auto elems = clip_subpaths_to_polygon(subs, polygon);
      if (!elems.empty()) out.push_back(draw::Path{std::move(elems), p->fill, p->even_odd, std::nullopt, p->clip});
    }
    if (p->stroke) {
      auto elems = clip_polyline_to_polygon(subs, polygon);
      if (!elems.empty()) out.push_back(draw::Path{std::move(elems), std::nullopt, p->even_odd, p->stroke, p->clip});
    }
    return out;
  }
  if (auto* f = std::get_if<draw::PatternFill>(&command)) {
    const auto fit = polygon_clip_fit(f->path, polygon);
    if (fit == PolygonClipFit::keep) out.push_back(std::move(command));
    if (fit != PolygonClipFit::cut) return out;
    auto elems = clip_subpaths_to_polygon(flatten_path(f->path), polygon);
    if (!elems.empty()) out.push_back(draw::PatternFill{std::move(elems), f->pattern, f->even_odd, f->clip});
    return out;
  }
  if (auto* b = std::get_if<draw::Bitmap>(&command)) {
    const PointD V{b->x, b->y}, S{b->w, b->h};
    if (rect_in_convex_polygon({V.x, V.y, V.x + S.x, V.y + S.y}, polygon)) {
      out.push_back(std::move(command));
      return out;
    }
    const std::uint32_t w = b->bitmap.width, h = b->bitmap.height;
    // Besides the boxes that miss each other, this rejects empty sizes, which the divisions below
    // could not take.
    if (W.x > V.x + S.x || V.x > X.x || V.y + S.y < W.y || V.y > X.y || X.x <= W.x || X.y <= W.y || S.x <= 0 ||
        S.y <= 0 || w == 0 || h == 0) {
      return out;
    }
    // Pixels per record unit. With 100 pixels over 50 units, kx = 2, and a visible span from 10.3
    // to 20.2 units takes pixels 20 up to, not including, 41. The outward rounding keeps partly
    // covered pixels.
    const double kx = w / S.x, ky = h / S.y;
    PointD lo{base::nan_max(V.x, W.x), base::nan_max(V.y, W.y)};
    PointD hi{base::nan_min(V.x + S.x, X.x), base::nan_min(V.y + S.y, X.y)};
    if (hi.x < lo.x) hi.x = lo.x;
    if (hi.y < lo.y) hi.y = lo.y;
    auto idx = [](double v, std::uint32_t limit) {
      // NaN and negative positions become 0, and the limit itself is allowed because the upper
      // index is exclusive.
      const auto u = base::saturating_cast<std::uint64_t>(std::isnan(v) || v < 0 ? 0.0 : v);
      return static_cast<std::uint32_t>(std::min<std::uint64_t>(u, limit));
    };
    const std::uint32_t px0 = idx(std::floor((lo.x - V.x) * kx), w), py0 = idx(std::floor((lo.y - V.y) * ky), h);
    const std::uint32_t px1 = idx(std::ceil((hi.x - V.x) * kx), w), py1 = idx(std::ceil((hi.y - V.y) * ky), h);
    if (px0 >= px1 || py0 >= py1) return out;
    const std::size_t cols = px1 - px0, rows = py1 - py0;
    DecodedBitmap cut;
    cut.width = static_cast<std::uint32_t>(cols);
    cut.height = static_cast<std::uint32_t>(rows);
    cut.pixels.resize(cols * rows * 4);
    const std::size_t stride = std::size_t{w} * 4;
    for (std::size_t y = 0; y < rows; ++y) {
      const std::size_t visual = py0 + y;
      // `visual` counts rows from the top. In a bottom-up image of 10 rows, visual row 2 is stored
      // as row 7. Rows are written to the cut in visual order, whichever way the source was
      // stored.
      const std::size_t stored = b->bitmap.bottom_up ? h - 1 - visual : visual;
      const std::size_t from = stored * stride + std::size_t{px0} * 4;
      // A pixel buffer too short for its stated size drops the whole bitmap instead of reading
      // past the end.
      if (from + cols * 4 > b->bitmap.pixels.size()) return out;
      std::copy_n(b->bitmap.pixels.begin() + static_cast<std::ptrdiff_t>(from), cols * 4,
                  cut.pixels.begin() + static_cast<std::ptrdiff_t>(y * cols * 4));
    }
    // If all corners lie on corners of the box, the crop already has the right shape and the
    // per-pixel pass is skipped.
    const bool axis_rect = polygon.size() == 4 && std::all_of(polygon.begin(), polygon.end(), [&](PointD p) {
                             return (p.x == W.x || p.x == X.x) && (p.y == W.y || p.y == X.y);
                           });
    if (!axis_rect) {
      for (std::size_t y = 0; y < rows; ++y) {
        for (std::size_t x = 0; x < cols; ++x) {
          // Tests the pixel's centre, hence the 0.5, mapped back to record space. A pixel is kept
          // whole or has its alpha set to 0; there is no partial coverage.
          const PointD c{(static_cast<double>(px0 + x) + 0.5) / kx + V.x, (static_cast<double>(py0 + y) + 0.5) / ky + V.y};
          if (!point_in_convex(c, polygon)) cut.pixels[(y * cols + x) * 4 + 3] = 0;
        }
      }
    }
    // Position and size come from the pixel indices, not from `lo` and `hi`, so the remaining
    // pixels keep their place and scale: the example above starts 10 units in and is 10.5 wide.
    out.push_back(draw::Bitmap{std::move(cut), V.x + px0 / kx, V.y + py0 / ky, static_cast<double>(cols) / kx,
                               static_cast<double>(rows) / ky, b->clip});
    return out;
  }
  // Text is the last alternative handled; for any other type std::get throws. Glyphs are not cut:
  // the text's rectangle is narrowed to the polygon's box, even when the polygon is slanted.
  auto& t = std::get<draw::Text>(command);
  double lx = W.x, ly = W.y, hx = X.x, hy = X.y;
  if (t.text.rect) {
    lx = base::nan_max(W.x, t.text.rect->min_x), ly = base::nan_max(W.y, t.text.rect->min_y);
    hx = base::nan_min(X.x, t.text.rect->max_x), hy = base::nan_min(X.y, t.text.rect->max_y);
  }
  // With no overlap the rectangle shrinks to a point and the command is still returned.
  if (hx < lx || hy < ly) hx = lx, hy = ly;
  t.text.rect = ClipRectF{static_cast<float>(lx), static_cast<float>(ly), static_cast<float>(hx), static_cast<float>(hy)};
  out.push_back(std::move(command));
  return out;
}

}  // namespace quarvelin::metafile
