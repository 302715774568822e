/*
 * Paints a path with a gradient that spreads from a focus rectangle to the edge of a box or of the
 * path itself. render_path_gradient takes a bitmap size from path_gradient_resolution, turns the
 * stops into 256 colours, works out a value from 0 to 1 for each bitmap pixel and fills the path
 * with the bitmap stretched over the box. Under the "shape" rule that value comes from a ray cast
 * at the flattened outline, so path_gradient_thin first cuts the segments down to a budget that
 * bounds the work.
 */
#include <algorithm>
#include <cmath>
#include <numeric>

#include "base/num.h"
#include "slide-editor/render/fills.h"
#include "slide-editor/render/outline.h"

namespace quarvelin::render {

namespace {

std::uint64_t segment_count(const std::vector<Polyline>& polylines) {
  std::uint64_t total = 0;
  // The empty case is tested first because size() - 1 is unsigned and would wrap.
  for (const auto& p : polylines) total += p.empty() ? 0 : p.size() - 1;
  return total;
}

double cross(Point u, Point v) { return u.x * v.y - u.y * v.x; }

// The smallest ray parameter at which c + lambda * d meets an outline segment.
std::optional<double> ray_hit(const std::vector<Polyline>& polylines, Point c, Point d) {
  std::optional<double> best;
  for (const auto& poly : polylines) {
    for (std::size_t i = 0; i + 1 < poly.size(); ++i) {
      const Point a = poly[i], b = poly[i + 1];
      const Point e{b.x - a.x, b.y - a.y};
      // Solves c + lambda * d = a + mu * e: crossing both sides with e gives lambda, with d gives
      // mu. A den near 0 means ray and segment are parallel.
      const double den = cross(d, e);
      if (std::abs(den) < 1e-12) continue;
      const Point ac{a.x - c.x, a.y - c.y};
      const double lambda = cross(ac, e) / den;
      const double mu = cross(ac, d) / den;
      // The slack on mu keeps a ray through a shared corner from slipping between two segments;
      // the bound on lambda drops hits at or behind c.
      if (lambda > 1e-9 && mu >= -1e-9 && mu <= 1.000000001) {
        if (!best || lambda < *best) best = lambda;
      }
    }
  }
  return best;
}

}  // namespace

// Gives one bitmap pixel per device pixel until the longer side would pass 384, then shrinks both
// sides alike. A 100 x 50 box at scale 2 gives 200 x 100; a 768 x 192 box at scale 1 gives 384 x
// 96.
std::pair<int, int> path_gradient_resolution(Box box, const Affine& m) {
  const double w = box.x1 - box.x0, h = box.y1 - box.y0;
  double s = std::sqrt(std::abs(affine_det(m)));
  if (affine_det(m) == 0 || !std::isfinite(s)) s = 1;
  const double v = std::min(384 / (std::max(w, h) * s), 1.0) * s;
  auto side = [](double x) { return static_cast<int>(std::clamp(std::ceil(x), 1.0, 4096.0)); };
  return {side(w * v), side(h * v)};
}

// Works in three stages, each run only while the segments still exceed the budget: drop points
// closer than dmin, keep every k-th point, then drop whole polylines. The budget must be above 0,
// as the second stage divides by it.
void path_gradient_thin(std::vector<Polyline>& polylines, double dmin, std::uint64_t budget) {
  if (segment_count(polylines) > budget) {
    dmin = std::max(dmin, 0.0);
    std::vector<Polyline> kept;
    for (const auto& poly : polylines) {
      Polyline out;
      for (std::size_t i = 0; i < poly.size(); ++i) {
        if (i == 0 || std::hypot(poly[i].x - out.back().x, poly[i].y - out.back().y) >= dmin) {
          out.push_back(poly[i]);
        } else if (i + 1 == poly.size() && !(poly[i] == out.back())) {
          out.push_back(poly[i]);
        }
      }
      if (out.size() > 2) kept.push_back(std::move(out));
    }
    polylines = std::move(kept);
  }
  const std::uint64_t total = segment_count(polylines);
  if (total > budget) {
    // k is total / budget rounded up: 1000 segments on a budget of 300 give 4. The step below is
    // also capped at an eighth of the polyline's segments, so small contours keep their form.
    const std::uint64_t k = std::max<std::uint64_t>((total + budget - 1) / budget, 2);
    for (auto& poly : polylines) {
      if (poly.size() < 10) continue;
      const std::size_t step = std::max<std::size_t>(std::min<std::uint64_t>((poly.size() - 1) / 8, k), 1);
      Polyline out;
      for (std::size_t i = 0; i < poly.size(); i += step) out.push_back(poly[i]);
      if (!(out.back() == poly.back())) out.push_back(poly.back());
      poly = std::move(out);
    }
  }
  if (segment_count(polylines) > budget) {
    std::stable_sort(polylines.begin(), polylines.end(),
                     [](const Polyline& a, const Polyline& b) { return a.size() > b.size(); });
    std::vector<Polyline> kept;
    std::uint64_t running = 0;
    for (auto& poly : polylines) {
      const std::uint64_t n = poly.empty() ? 0 : poly.size() - 1;
      // A polyline that does not fit is skipped without ending the loop, since a shorter one
      // further on may still fit.
      if (running + n <= budget) {
        running += n;
        kept.push_back(std::move(poly));
      }
    }
    polylines = std::move(kept);
  }
}

void render_path_gradient(RenderCanvas& canvas, std::string_view path_name, const model::RelativeRect& fill_to_rect,
                          const std::vector<ResolvedStop>& stops, Box box, const Path& path, const Affine& transform,
                          double opacity) {
  const double w = box.x1 - box.x0, h = box.y1 - box.y0;
  // Written as !(w > 0) so that NaN is turned away too.
  if (!(w > 0) || !(h > 0) || stops.empty()) return;
  if (!std::isfinite(box.x0) || !std::isfinite(box.y0) || !std::isfinite(box.x1) || !std::isfinite(box.y1)) return;
  const auto [cols, rows] = path_gradient_resolution(box, transform);

  std::vector<Polyline> polylines;
  const bool shape_rule = path_name == "shape";
  if (shape_rule) {
    polylines = flatten_to_polylines(path);
    // Every pixel may test every segment, so this caps the tests at about 64 million: a 384 x 384
    // bitmap allows 434 segments.
    const std::uint64_t budget = std::max<std::uint64_t>(64'000'000 / (std::uint64_t(cols) * rows), 8);
    path_gradient_thin(polylines, std::min(w / cols, h / rows), budget);
  }

  model::Rgba table[256];
  for (int i = 0; i < 256; ++i) {
    const double g = i / 255.0;
    // q is the first stop at or past g, which relies on stops in ascending order. With stops at 0
    // and 0.5, entry 51 has g = 0.2 and lies 0.4 of the way between them.
    std::size_t q = 0;
    while (q < stops.size() && !(stops[q].position >= g)) ++q;
    if (q == stops.size()) {
      table[i] = stops.back().color;
    } else if (q == 0) {
      table[i] = stops[0].color;
    } else {
      const auto& p = stops[q - 1];
      const double span = stops[q].position - p.position;
      table[i] = model::color_lerp(p.color, stops[q].color, span > 1e-12 ? (g - p.position) / span : 1.0);
    }
  }

  auto c01 = [](double v) { return base::clamp_f64(v, 0, 1); };
  const Point f0{box.x0 + c01(fill_to_rect.left) * w, box.y0 + c01(fill_to_rect.top) * h};
  const Point f1raw{box.x1 - c01(fill_to_rect.right) * w, box.y1 - c01(fill_to_rect.bottom) * h};
  Point F0 = f0, F1 = f1raw;
  const Point centre{(f0.x + f1raw.x) / 2, (f0.y + f1raw.y) / 2};
  // Insets that overlap, such as left and right both 0.8, would turn the rectangle inside out, so
  // it shrinks to its centre point.
  if (!(f1raw.x >= f0.x && f1raw.y >= f0.y)) F0 = F1 = centre;
  const bool focus_area = F1.x - F0.x > 1e-9 && F1.y - F0.y > 1e-9;

  auto value_at = [&](Point P) -> double {
    // The larger of the two axis distances wins, which makes the contours rectangles. This also
    // serves "shape" when no polyline is left.
    if (!shape_rule || polylines.empty()) {
      double fx = 0, fy = 0;
      if (P.x < F0.x) fx = (F0.x - P.x) / std::max(F0.x - box.x0, 1e-9);
      else if (P.x > F1.x) fx = (P.x - F1.x) / std::max(box.x1 - F1.x, 1e-9);
      if (P.y < F0.y) fy = (F0.y - P.y) / std::max(F0.y - box.y0, 1e-9);
      else if (P.y > F1.y) fy = (P.y - F1.y) / std::max(box.y1 - F1.y, 1e-9);
      return c01(std::max(fx, fy));
    }
    const Point D{P.x - centre.x, P.y - centre.y};
    const double len = std::hypot(D.x, D.y);
    if (!focus_area) {
      if (len < 1e-9) return 0;
      const auto hit = ray_hit(polylines, centre, D);
      // The outline lies at lambda times D, so P is 1 / lambda of the way there: a hit at 2 gives
      // 0.5.
      return hit ? std::min(1.0, 1 / *hit) : 1.0;
    }
    if (P.x >= F0.x && P.x < F1.x && P.y >= F0.y && P.y < F1.y) return 0;
    if (len < 1e-9) return 1;
    const auto hit = ray_hit(polylines, centre, D);
    const double S = hit ? std::min(1.0, 1 / *hit) : 1.0;
    if (!(D.x * D.x + D.y * D.y > 0) || S <= 0) return 1;
    double lf = std::numeric_limits<double>::infinity();
    if (std::abs(D.x) > 1e-12) lf = std::min(lf, (F1.x - F0.x) / 2 / std::abs(D.x));
    if (std::abs(D.y) > 1e-12) lf = std::min(lf, (F1.y - F0.y) / 2 / std::abs(D.y));
    lf = std::min(lf, 1.0);
    // lf is where the ray leaves the focus rectangle and 1 / S where it meets the outline, both in
    // lengths of D. With the focus edge at 10, the outline at 50 and P at 30, this is (1 - 1/3) /
    // (5/3 - 1/3) = 0.5.
    return c01((1 - lf) / std::max(1 / S - lf, 1e-9));
  };

  const double o = base::clamp_f64(opacity, 0, 1);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(cols) * rows * 4);
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) {
      const Point P{box.x0 + (j + 0.5) / cols * w, box.y0 + (i + 0.5) / rows * h};
      const double f = value_at(P);
      const int idx = static_cast<int>(std::clamp(base::round_half_away(f * 255), 0.0, 255.0));
      const model::Rgba c = table[idx];
      const double a = std::clamp(base::round_half_away(model::rgba_alpha(c) * o), 0.0, 255.0);
      auto ch = [&](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::clamp(base::round_half_away(v * a / 255), 0.0, 255.0));
      };
      std::uint8_t* px = &pixels[(static_cast<std::size_t>(i) * cols + j) * 4];
      px[0] = ch(model::rgba_red(c));
      px[1] = ch(model::rgba_green(c));
      px[2] = ch(model::rgba_blue(c));
      px[3] = static_cast<std::uint8_t>(a);
    }
  }
  canvas_set_transform(canvas, transform);
  canvas_set_image_paint(canvas, {.pixmap = pixmap_from_premultiplied_rgba(cols, rows, pixels),
                                  .extend_x = Extend::pad,
                                  .extend_y = Extend::pad,
                                  .quality = Sampling::medium,
                                  .alpha = 1});
  canvas_set_paint_transform(canvas, {w / cols, 0, 0, h / rows, box.x0, box.y0});
  canvas_fill_path(canvas, path);
  // The paint transform is canvas state and would otherwise carry over to the next fill.
  canvas_set_paint_transform(canvas, Affine{});
}

}  // namespace quarvelin::render
