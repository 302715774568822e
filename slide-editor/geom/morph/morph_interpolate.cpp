/*
 * Turns a matched plan and a progress value into one drawable frame. Each pair of sub-path lists
 * is scaled and blended point by point into path segments, then emitted as one path, or as two
 * when both sides are filled but their flags differ. Paths and alphas are pushed together, so
 * entry i of one list belongs to entry i of the other. The text rectangle is blended with the same
 * progress and scales. No state is kept between calls, so frames can be asked for in any order.
 */
#include <algorithm>
#include <cmath>

#include "slide-editor/geom/morph/morph.h"

namespace quarvelin::geom {

std::vector<PathSegment> morph_subpaths_to_segments(std::span<const MorphSubPath> subpaths) {
  std::vector<PathSegment> out;
  std::size_t count = 0;
  // Room for one move, the cubics and a possible close: 7 points give 2 + 6 / 3 = 4 segments.
  for (const MorphSubPath& s : subpaths)
    if (!s.points.empty()) count += 2 + (s.points.size() - 1) / 3;
  out.reserve(count);
  for (const MorphSubPath& s : subpaths) {
    if (s.points.empty()) continue;
    out.push_back(PathSegment::move_to(s.points[0]));
    for (std::size_t i = 1; i + 2 < s.points.size(); i += 3)
      out.push_back(PathSegment::cubic_to(s.points[i], s.points[i + 1], s.points[i + 2]));
    if (s.closed) out.push_back(PathSegment::close());
  }
  return out;
}

namespace {

// The blended segments of one pair, written straight into path form.
std::vector<PathSegment> blend_pair(const MorphPathPair& pair, double p, MorphScale sa, MorphScale sb) {
  const std::size_t count = std::min(pair.a_subpaths.size(), pair.b_subpaths.size());
  std::size_t total = 0;
  for (std::size_t j = 0; j < count; ++j) {
    const std::size_t n = std::min(pair.a_subpaths[j].points.size(), pair.b_subpaths[j].points.size());
    if (n > 0) total += 2 + (n - 1) / 3;
  }
  std::vector<PathSegment> out;
  out.reserve(total);
  for (std::size_t j = 0; j < count; ++j) {
    const MorphSubPath& a = pair.a_subpaths[j];
    const MorphSubPath& b = pair.b_subpaths[j];
    const std::size_t n = std::min(a.points.size(), b.points.size());
    if (n == 0) continue;
    // Each side is scaled before blending, so the stored plan stays unscaled and serves frames of
    // any size.
    auto at = [&](std::size_t k) {
      const double ax = a.points[k].x * sa.sx, ay = a.points[k].y * sa.sy;
      return Point{ax + (b.points[k].x * sb.sx - ax) * p, ay + (b.points[k].y * sb.sy - ay) * p};
    };
    out.push_back(PathSegment::move_to(at(0)));
    for (std::size_t k = 1; k + 2 < n; k += 3) out.push_back(PathSegment::cubic_to(at(k), at(k + 1), at(k + 2)));
    // An open side leaves the blended outline open, even when its counterpart is closed.
    if (a.closed && b.closed) out.push_back(PathSegment::close());
  }
  return out;
}

}  // namespace

MorphFrame morph_interpolate(const MorphPlan& plan, double progress, MorphScale sa, MorphScale sb) {
  // NaN and both infinities fall back to the start of the transition; clamp alone would let NaN
  // through into the points.
  const double p = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
  MorphFrame frame;
  auto& paths = frame.geometry.paths;
  for (const MorphPathPair& pair : plan.pairs) {
    if (!pair.a_flags && !pair.b_flags) continue;
    std::vector<PathSegment> segments = blend_pair(pair, p, sa, sb);
    // With one side absent the geometry itself grows from or shrinks to a point, so no fade is
    // needed.
    if (!pair.a_flags || !pair.b_flags || *pair.a_flags == *pair.b_flags) {
      const MorphPathFlags& f = pair.a_flags ? *pair.a_flags : *pair.b_flags;
      paths.push_back(make_path(std::move(segments), f.fill, f.stroke, f.even_odd));
      frame.path_alphas.push_back({1, 1});
      continue;
    }
    const MorphPathFlags& a = *pair.a_flags;
    const MorphPathFlags& b = *pair.b_flags;
    const bool stroke = a.stroke || b.stroke;
    // A stroke present on one side fades with it: stroked in A alone at p = 0.25 gives 0.75.
    const double stroke_alpha = a.stroke && b.stroke ? 1.0 : a.stroke ? 1 - p : b.stroke ? p : 0.0;
    if (a.fill == PathFillMode::none) {
      paths.push_back(make_path(std::move(segments), b.fill, stroke, b.even_odd));
      // Both fills can be none here when the pair differs in stroke or even_odd; the fill alpha is
      // then 0.
      frame.path_alphas.push_back({b.fill == PathFillMode::none ? 0.0 : p, stroke_alpha});
    } else if (b.fill == PathFillMode::none) {
      paths.push_back(make_path(std::move(segments), a.fill, stroke, a.even_odd));
      frame.path_alphas.push_back({1 - p, stroke_alpha});
    } else {
      // The fill of F stays fully drawn; the other fades over it.
      const bool f_is_b = b.even_odd && !a.even_odd;
      // If B alone is even-odd, its holes would show A's fill at p = 1 were A the base, so B
      // becomes the base and A fades out above it.
      const MorphPathFlags& f = f_is_b ? b : a;
      const MorphPathFlags& o = f_is_b ? a : b;
      // Segments are copied here because the second path below takes them by move.
      paths.push_back(make_path(segments, f.fill, stroke, f.even_odd));
      frame.path_alphas.push_back({1, stroke_alpha});
      // The upper copy carries no stroke, otherwise the outline would be drawn twice.
      paths.push_back(make_path(std::move(segments), o.fill, false, o.even_odd));
      frame.path_alphas.push_back({f_is_b ? 1 - p : p, 0});
    }
  }

  const TextRect& ra = plan.a_text_rect;
  const TextRect& rb = plan.b_text_rect;
  auto blend = [p](double a, double b) { return a + (b - a) * p; };
  const double left = blend(ra.left * sa.sx, rb.left * sb.sx), right = blend(ra.right * sa.sx, rb.right * sb.sx);
  const double top = blend(ra.top * sa.sy, rb.top * sb.sy), bottom = blend(ra.bottom * sa.sy, rb.bottom * sb.sy);
  // Sorting the edges keeps the rectangle upright when a negative scale mirrors it.
  frame.geometry.text_rect = {std::min(left, right), std::min(top, bottom), std::max(left, right),
                              std::max(top, bottom)};
  return frame;
}

}  // namespace quarvelin::geom
