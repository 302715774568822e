/*
 * Prepares two shapes for blending by giving their outlines the same structure. Path segments
 * become cubic chains, chains with the same index are cut to equal segment counts, and a sub-path
 * without a partner is matched with a chain collapsed to one point. The whole list is then aligned
 * twice, with B as given and with B reversed, and the cheaper result is kept. Everything relies on
 * chains of 3n + 1 points, and rotation also needs a closed chain to end on its first point, which
 * the conversion ensures.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <queue>

#include "base/num.h"
#include "slide-editor/geom/morph/morph.h"

namespace quarvelin::geom {
namespace {

// Shorter chains are resampled up to a common multiple of both counts when it is this small.
constexpr std::size_t kMaxCommonMultiple = 60;
// Simple outlines are cut this finely too, which also gives the start search more positions to
// try.
constexpr std::size_t kMinSegments = 12;
constexpr std::size_t kMaxStartCandidates = 128;

bool point_finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }
Point point_lerp(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
// Neighbouring segments share an end point, so 13 points make 4 segments; a lone point makes none.
std::size_t segment_count(const MorphSubPath& s) { return s.points.empty() ? 0 : (s.points.size() - 1) / 3; }

// Control points count too, so the box can be larger than the curve. Passing an earlier box
// extends it, and no points with no box gives nullopt.
std::optional<MorphBox> bounds_of(std::span<const Point> points, std::optional<MorphBox> box = std::nullopt) {
  for (const Point p : points) {
    if (!box) {
      box = MorphBox{p.x, p.y, p.x, p.y};
      continue;
    }
    box->min_x = std::min(box->min_x, p.x);
    box->min_y = std::min(box->min_y, p.y);
    box->max_x = std::max(box->max_x, p.x);
    box->max_y = std::max(box->max_y, p.y);
  }
  return box;
}

Point centre_of(const MorphBox& b) { return {(b.min_x + b.max_x) / 2, (b.min_y + b.max_y) / 2}; }

// A sub-path and its counterpart, before alignment.
struct Matched {
  MorphSubPath a, b;
  bool two_sided = false;
};

// Start point J of a closed chain of n segments: [p_3J, ..., p_3n, p_1, ..., p_3J].
std::size_t rotated_index(std::size_t start, std::size_t j, std::size_t last) {
  // Point 0 repeats point `last`, so wrapping skips it: with last = 12 and start = 9, j = 3 gives
  // 12 and j = 4 gives 1. At j = 12 the index is 9 again, so the rotated chain is closed as well.
  const std::size_t k = start + j;
  return k <= last ? k : k - last;
}

// Cost is the summed squared distance over the two-sided pairs; a collapsed partner adds nothing,
// as its points are all alike.
struct Alignment {
  double cost = 0;
  std::vector<MorphSubPath> a, b;
};

// Direction is chosen for all of B at once. Flipping single sub-paths would change their direction
// relative to each other, on which a nonzero fill depends for its holes.
Alignment align_pass(const std::vector<Matched>& matched, bool reverse_b) {
  Alignment out;
  out.a.reserve(matched.size());
  out.b.reserve(matched.size());
  for (const Matched& m : matched) {
    MorphSubPath a = m.a, b = m.b;
    // A reversed point list is still a valid cubic chain, since the two controls of each segment
    // just swap roles.
    if (reverse_b) std::reverse(b.points.begin(), b.points.end());
    if (m.two_sided) {
      // One side is enough to rotate. It is B unless A alone is closed, because an open chain has
      // fixed ends.
      const bool turn_a = a.closed && !b.closed;
      MorphSubPath& turned = turn_a ? a : b;
      const MorphSubPath& ref = turn_a ? b : a;
      const std::size_t n = segment_count(turned);
      const std::size_t candidates = (a.closed || b.closed) ? n : 1;
      // Bounds the search on long chains: 300 candidates give step 3, so 100 starts are tried.
      const std::size_t step = std::max<std::size_t>((candidates + kMaxStartCandidates - 1) / kMaxStartCandidates, 1);
      // Offsets are measured from each box centre, so position does not affect the choice. Both
      // chains must hold at least one point here.
      const Point ct = centre_of(*bounds_of(turned.points));
      const Point cr = centre_of(*bounds_of(ref.points));
      const std::size_t common = std::min(turned.points.size(), ref.points.size());
      const std::size_t last = turned.points.size() - 1;
      double best = std::numeric_limits<double>::infinity();
      std::size_t best_start = 0;
      for (std::size_t j0 = 0; j0 < candidates; j0 += step) {
        const std::size_t start = 3 * j0;
        double sum = 0;
        // Stops as soon as a start can no longer win; a NaN sum also ends the loop and is rejected
        // below.
        for (std::size_t j = 0; j < common && sum < best; ++j) {
          const Point c = turned.points[rotated_index(start, j, last)];
          const double dx = (c.x - ct.x) - (ref.points[j].x - cr.x);
          const double dy = (c.y - ct.y) - (ref.points[j].y - cr.y);
          sum += dx * dx + dy * dy;
        }
        if (sum < best) {
          best = sum;
          best_start = start;
        }
      }
      if (best_start != 0) {
        std::vector<Point> rotated(turned.points.size());
        for (std::size_t j = 0; j < rotated.size(); ++j) rotated[j] = turned.points[rotated_index(best_start, j, last)];
        turned.points = std::move(rotated);
      }
      // If no start gave a finite sum, the whole pass is marked as infinitely costly, so a finite
      // pass in the other direction wins.
      if (std::isfinite(best)) out.cost += best;
      else out.cost = std::numeric_limits<double>::infinity();
    }
    out.a.push_back(std::move(a));
    out.b.push_back(std::move(b));
  }
  return out;
}

}  // namespace

// Walks the segments as a small state machine: a move or close ends the current sub-path, and
// drawing without a new move restarts at the last move point, or at (0, 0) if there was none.
std::vector<MorphSubPath> morph_path_to_subpaths(std::span<const PathSegment> segments) {
  std::vector<MorphSubPath> out;
  MorphSubPath cur;
  bool has_current = false;
  Point move_point{0, 0};

  auto finish = [&] {
    // Four points are one segment, so a bare move is dropped here. One non-finite point discards
    // its whole sub-path.
    if (has_current && cur.points.size() >= 4 && std::all_of(cur.points.begin(), cur.points.end(), point_finite))
      out.push_back(std::move(cur));
    cur = MorphSubPath{};
    has_current = false;
  };
  auto ensure_started = [&] {
    if (!has_current) {
      cur.points.push_back(move_point);
      has_current = true;
    }
  };
  auto line_to = [&](Point p) {
    const Point s = cur.points.back();
    // Controls at the thirds make the cubic run along the line at even speed.
    cur.points.insert(cur.points.end(), {point_lerp(s, p, 1.0 / 3.0), point_lerp(s, p, 2.0 / 3.0), p});
  };

  for (const PathSegment& seg : segments) {
    switch (seg.kind) {
      case SegmentKind::move:
        finish();
        move_point = seg.p[0];
        cur.points.push_back(move_point);
        has_current = true;
        break;
      case SegmentKind::line:
        ensure_started();
        line_to(seg.p[0]);
        break;
      case SegmentKind::quadratic: {
        ensure_started();
        const Point s = cur.points.back(), q = seg.p[0], p = seg.p[1];
        // Exact degree raising: start 0, control 3 and end 6 become 0, 2, 4, 6.
        cur.points.insert(cur.points.end(), {Point{s.x + 2 * (q.x - s.x) / 3, s.y + 2 * (q.y - s.y) / 3},
                                             Point{p.x + 2 * (q.x - p.x) / 3, p.y + 2 * (q.y - p.y) / 3}, p});
        break;
      }
      case SegmentKind::cubic:
        ensure_started();
        cur.points.insert(cur.points.end(), {seg.p[0], seg.p[1], seg.p[2]});
        break;
      case SegmentKind::close:
        if (!has_current) break;
        // The closing line is added when the ends differ, so a closed chain's last point equals
        // its first, as rotation requires.
        if (cur.points.back().x != cur.points.front().x || cur.points.back().y != cur.points.front().y)
          line_to(cur.points.front());
        cur.closed = true;
        finish();
        break;
    }
  }
  finish();
  return out;
}

MorphSubPath morph_resample(const MorphSubPath& sub, std::size_t target) {
  const std::size_t c = segment_count(sub);
  if (c >= target || sub.points.size() < 4) return sub;
  const auto& p = sub.points;
  auto dist = [](Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    return std::sqrt(dy * dy + dx * dx);
  };
  std::vector<double> estimate(c);
  for (std::size_t i = 0; i < c; ++i) {
    const Point p0 = p[3 * i], p1 = p[3 * i + 1], p2 = p[3 * i + 2], p3 = p[3 * i + 3];
    // Length is estimated as the mean of control polygon and chord: legs 3, 4, 3 over a chord of 6
    // give 8. The tiny addend lets zero-length segments share extra pieces instead of the first
    // one taking them all.
    estimate[i] = (dist(p2, p3) + (dist(p1, p2) + (dist(p0, p1) + dist(p0, p3)))) / 2 + 1e-9;
  }
  // Each extra piece goes to the largest estimate per piece, the earliest segment on ties.
  std::vector<std::size_t> pieces(c, 1);
  auto per_piece = [&](std::size_t i) { return estimate[i] / static_cast<double>(pieces[i]); };
  auto lower = [&](std::size_t x, std::size_t y) {
    const double px = per_piece(x), py = per_piece(y);
    if (px != py) return px < py;
    return x > y;
  };
  std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(lower)> heap(lower);
  for (std::size_t i = 0; i < c; ++i) heap.push(i);
  // Estimates 9 and 3 with two extra pieces end as 3 and 1 pieces. The index must leave the heap
  // before its count changes, since the ordering reads `pieces`.
  for (std::size_t extra = target - c; extra > 0; --extra) {
    const std::size_t i = heap.top();
    heap.pop();
    ++pieces[i];
    heap.push(i);
  }

  MorphSubPath out;
  out.closed = sub.closed;
  out.points.reserve(3 * target + 1);
  out.points.push_back(p[0]);
  for (std::size_t i = 0; i < c; ++i) {
    Point q0 = p[3 * i], q1 = p[3 * i + 1], q2 = p[3 * i + 2];
    const Point q3 = p[3 * i + 3];
    // De Casteljau cuts off the first 1/h of what remains, so h = 3 cuts at 1/3 and then at 1/2 of
    // the rest, giving equal parameter steps without changing the curve.
    for (std::size_t h = pieces[i]; h > 1; --h) {
      const double t = 1.0 / static_cast<double>(h);
      const Point a = point_lerp(q0, q1, t), b = point_lerp(q1, q2, t), cc = point_lerp(q2, q3, t);
      const Point ab = point_lerp(a, b, t), bc = point_lerp(b, cc, t);
      const Point mid = point_lerp(ab, bc, t);
      out.points.insert(out.points.end(), {a, ab, mid});
      q0 = mid;
      q1 = bc;
      q2 = cc;
    }
    // The last piece ends on the original q3, so joints between segments gather no rounding error.
    out.points.insert(out.points.end(), {q1, q2, q3});
  }
  return out;
}

std::pair<std::vector<MorphSubPath>, std::vector<MorphSubPath>> morph_match_core(
    std::span<const MorphSubPath> list_a, std::span<const MorphSubPath> list_b, std::optional<MorphBox> box_a,
    std::optional<MorphBox> box_b) {
  const std::size_t count = std::max(list_a.size(), list_b.size());
  std::vector<Matched> matched;
  matched.reserve(count);
  for (std::size_t g = 0; g < count; ++g) {
    const MorphSubPath* a = g < list_a.size() ? &list_a[g] : nullptr;
    const MorphSubPath* b = g < list_b.size() ? &list_b[g] : nullptr;
    const std::size_t ka = a ? segment_count(*a) : 0, kb = b ? segment_count(*b) : 0;
    // At least 1, because m divides below.
    std::size_t m = std::max<std::size_t>(std::max(ka, kb), 1);
    if (ka > 0 && kb > 0) {
      if (const auto product = base::checked_mul(ka, kb)) {
        const std::size_t lcm = *product / std::gcd(ka, kb);
        if (lcm <= kMaxCommonMultiple) m = lcm;
      }
    }
    // Rounds up to a multiple of m that reaches the minimum: counts 4 and 6 give m = 12 and n =
    // 12, while 5 and 5 give m = 5 and n = 15.
    const std::size_t n = m * ((kMinSegments + m - 1) / m);
    Matched out;
    if (a && b) {
      out = {morph_resample(*a, n), morph_resample(*b, n), true};
    } else {
      const MorphSubPath& real = a ? *a : *b;
      const auto& own_box = a ? box_a : box_b;
      const auto& other_box = a ? box_b : box_a;
      Point point = centre_of(*bounds_of(real.points));
      if (own_box && other_box) {
        auto place = [](double c, double own_min, double own_max, double other_min, double other_max) {
          const double own_size = own_max - own_min;
          // Keeps the relative place within the whole shape: centre 25 in 0..100 lands at 50 in
          // 0..200. A box without extent uses the middle.
          const double r = own_size > 0 ? (c - own_min) / own_size : 0.5;
          return other_min + r * (other_max - other_min);
        };
        point = {place(point.x, own_box->min_x, own_box->max_x, other_box->min_x, other_box->max_x),
                 place(point.y, own_box->min_y, own_box->max_y, other_box->min_y, other_box->max_y)};
      }
      // Takes the real side's closed flag, so the blended outline closes just as the real one
      // does.
      MorphSubPath collapsed{std::vector<Point>(3 * n + 1, point), real.closed};
      MorphSubPath resampled = morph_resample(real, n);
      out = a ? Matched{std::move(resampled), std::move(collapsed), false}
              : Matched{std::move(collapsed), std::move(resampled), false};
    }
    matched.push_back(std::move(out));
  }

  Alignment forward = align_pass(matched, false);
  Alignment reversed = align_pass(matched, true);
  // Equal costs, including two infinite ones, keep B's own direction.
  if (reversed.cost < forward.cost) return {std::move(reversed.a), std::move(reversed.b)};
  return {std::move(forward.a), std::move(forward.b)};
}

MorphPlan morph_pair_paths(const ShapeGeometry& a, const ShapeGeometry& b) {
  auto convert = [](const ShapeGeometry& g, std::optional<MorphBox>& box) {
    std::vector<std::vector<MorphSubPath>> paths;
    paths.reserve(g.paths.size());
    for (const GeomPath& path : g.paths) {
      // One entry is added per path even if no sub-path survives, which keeps indices in step with
      // g.paths.
      paths.push_back(morph_path_to_subpaths(path.segments));
      for (const MorphSubPath& s : paths.back()) box = bounds_of(s.points, box);
    }
    return paths;
  };
  std::optional<MorphBox> box_a, box_b;
  const auto paths_a = convert(a, box_a);
  const auto paths_b = convert(b, box_b);

  MorphPlan plan;
  plan.a_text_rect = a.text_rect;
  plan.b_text_rect = b.text_rect;
  const std::size_t count = std::max(paths_a.size(), paths_b.size());
  plan.pairs.reserve(count);
  auto flags_of = [](const ShapeGeometry& g, std::size_t i) -> std::optional<MorphPathFlags> {
    if (i >= g.paths.size()) return std::nullopt;
    return MorphPathFlags{g.paths[i].stroke, g.paths[i].even_odd, g.paths[i].fill};
  };
  for (std::size_t i = 0; i < count; ++i) {
    const std::span<const MorphSubPath> la = i < paths_a.size() ? std::span<const MorphSubPath>(paths_a[i])
                                                                : std::span<const MorphSubPath>();
    const std::span<const MorphSubPath> lb = i < paths_b.size() ? std::span<const MorphSubPath>(paths_b[i])
                                                                : std::span<const MorphSubPath>();
    // The boxes cover all paths of each shape, so both conversions must finish before the first
    // match.
    auto [ma, mb] = morph_match_core(la, lb, box_a, box_b);
    plan.pairs.push_back({std::move(ma), std::move(mb), flags_of(a, i), flags_of(b, i)});
  }
  return plan;
}

}  // namespace quarvelin::geom
