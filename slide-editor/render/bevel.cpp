/*
 * Paints the bevelled top of a shape as a small image of lit pixels stretched over the shape's box
 * and filled through its outline. render_bevel first sizes the grid, then flattens the outline
 * against that grid's cost, and measures each sample's distance to the nearest outline segment.
 * That distance gives a slope, the slope a surface normal, and the normal a premultiplied pixel. A
 * bevel without width skips the grid and becomes one solid fill. The canvas keeps the transform
 * set here, while the paint transform is put back to the identity.
 */
#include "slide-editor/render/bevel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/num.h"
#include "slide-editor/render/extrusion.h"

namespace quarvelin::render {

namespace {

// The empty case is tested because size() - 1 would wrap around on an unsigned zero. Polylines of
// 5, 0 and 1 points count as 4 segments.
std::uint64_t segments_of(const std::vector<Polyline>& polylines) {
  std::uint64_t n = 0;
  for (const auto& p : polylines) n += p.empty() ? 0 : p.size() - 1;
  return n;
}

// A light behind the surface adds nothing instead of darkening it. The normal must have unit
// length, and the sum is not capped at 1.
double light_sum(const SceneLighting& L, Vec3 n) {
  double sum = 0;
  for (const auto& l : L.lights) sum += std::max(0.0, l.x * n[0] + l.y * n[1] + l.z * n[2]) * l.intensity;
  return sum;
}

std::uint8_t byte(double v) { return static_cast<std::uint8_t>(base::clamp_f64(std::round(v), 0, 255)); }

}  // namespace

// With a 256 x 128 box at scale 4 the longer side spans 1024 device pixels, so the factor is 512 /
// 1024 x 4 = 2 and the grid 512 x 256. At scale 1 the cap of 1 applies and the grid is 256 x 128,
// one sample per device pixel.
std::pair<int, int> bevel_grid(Box box, const Affine& T) {
  const double bw = box.x1 - box.x0, bh = box.y1 - box.y0;
  double s = std::sqrt(std::abs(affine_det(T)));
  // A singular transform would make s zero and shrink the grid to 1 x 1; a scale of 1 sizes it in
  // box units instead.
  if (affine_det(T) == 0 || !std::isfinite(s)) s = 1;
  const double v = std::min(512 / (std::max(bw, bh) * s), 1.0) * s;
  auto side = [](double x) { return static_cast<int>(base::clamp_f64(std::ceil(x), 1, 2048)); };
  return {side(bw * v), side(bh * v)};
}

std::vector<Polyline> bevel_polylines(const Path& path, Box box, int cols, int rows) {
  auto polylines = flatten_to_polylines(path);
  const std::uint64_t samples = std::uint64_t(cols) * std::uint64_t(rows);
  // A 512 x 512 grid has 262,144 samples, which leaves room for 976 segments; an outline with 977
  // is thinned. The test for zero samples also guards the divisions below.
  if (samples > 0 && segments_of(polylines) * samples > kBevelWorkBudget) {
    const std::uint64_t budget = std::max<std::uint64_t>(kBevelWorkBudget / samples, 8);
    const double dmin = std::max(std::min((box.x1 - box.x0) / cols, (box.y1 - box.y0) / rows), 0.0);
    path_gradient_thin(polylines, dmin, budget);
  }
  return polylines;
}

void render_bevel(RenderCanvas& canvas, const BevelTop& bevel, model::Rgba color, bool has_color, const Path& path,
                  Box box, const Affine& T, double opacity) {
  const double bw = box.x1 - box.x0, bh = box.y1 - box.y0;
  // Written as a negated test so that a NaN extent is turned away too; the extents are divisors
  // further on.
  if (!(bw > 0 && bh > 0) || !std::isfinite(box.x0) || !std::isfinite(box.y0) || !std::isfinite(box.x1) ||
      !std::isfinite(box.y1)) {
    return;
  }
  const SceneLighting& L = bevel.lighting;
  // The width is a divisor below, so zero, negative and NaN widths end here. The whole top then
  // faces the viewer, and an overlay, which shows only differences from that flat light, has
  // nothing to paint.
  if (!(bevel.width > 0)) {
    if (!has_color) return;
    canvas_set_transform(canvas, T);
    const model::Rgba c = shade_color(L, color, {0, 0, 1});
    const double a = base::clamp_f64(std::round(base::clamp_f64(opacity, 0, 1) * model::rgba_alpha(c)), 0, 255);
    canvas_set_solid_paint(canvas, {static_cast<float>((c & 0xFF) / 255.0), static_cast<float>(((c >> 8) & 0xFF) / 255.0),
                                    static_cast<float>(((c >> 16) & 0xFF) / 255.0), static_cast<float>(a / 255.0)});
    canvas_fill_path(canvas, path);
    return;
  }
  const auto [cols, rows] = bevel_grid(box, T);
  const auto polylines = bevel_polylines(path, box, cols, rows);
  if (polylines.empty()) return;
  // Per polyline, its orientation; per segment, its start, direction and outward normal.
  struct Segment {
    Point p, d;
    // The squared length of d. Since d is not normalised, dividing a dot product by this gives a
    // position from 0 to 1 along the segment.
    double len2;
    Point k;
  };
  std::vector<Segment> segments;
  for (const auto& poly : polylines) {
    // Twice the signed area, whose sign tells the winding. For the square (0,0) (1,0) (1,1) (0,1)
    // (0,0) it is positive, and the first edge, running along +x, gets the normal (0,-1), away
    // from the square.
    double s = 0;
    for (std::size_t i = 0; i + 1 < poly.size(); ++i) s += poly[i].x * poly[i + 1].y - poly[i + 1].x * poly[i].y;
    s *= 0.5;
    for (std::size_t i = 0; i + 1 < poly.size(); ++i) {
      const Point p = poly[i], q = poly[i + 1];
      const Point d{q.x - p.x, q.y - p.y};
      const double len2 = d.x * d.x + d.y * d.y;
      // Lengths below one millionth are dropped, as both the length and its square are divided by.
      if (len2 < 1e-12) continue;
      const double len = std::sqrt(len2);
      const Point u{d.x / len, d.y / len};
      segments.push_back({p, d, len2, s > 0 ? Point{u.y, -u.x} : Point{-u.y, u.x}});
    }
  }
  // The light on the flat top, which the overlay takes as its neutral level.
  const double base_light = L.flat ? 1 : L.ambient + L.diffuse * light_sum(L, {0, 0, 1});
  const double aspect = bevel.height / bevel.width;
  const double op = base::clamp_f64(opacity, 0, 1);
  const double a = model::rgba_alpha(color) * op / 255;
  const std::uint8_t A = byte(a * 255);
  const bool angle = bevel.prst == "angle";
  // Only a segment nearer than the bevel's width tilts the normal, and whichever segment is
  // nearest then lies within that width of the sample; so per row only the segments whose
  // extent, widened by the width (and a margin for rounding), reaches the row are measured.
  const double reach = bevel.width * (1 + 1e-9) + 1e-9 * (std::abs(box.x0) + std::abs(box.y0) + bw + bh);
  std::vector<std::array<double, 4>> extents;  // x0, y0, x1, y1 of each segment, widened by the reach
  extents.reserve(segments.size());
  for (const auto& sg : segments) {
    const double qx = sg.p.x + sg.d.x, qy = sg.p.y + sg.d.y;
    extents.push_back({std::min(sg.p.x, qx) - reach, std::min(sg.p.y, qy) - reach, std::max(sg.p.x, qx) + reach,
                       std::max(sg.p.y, qy) + reach});
  }
  // One grid pixel lit from normal N; the flat top's, shared by most of a large shape, once.
  auto shade_pixel = [&](std::uint8_t* px, const Vec3& N) {
    if (has_color) {
      const model::Rgba c = shade_color(L, color, N);
      px[0] = byte((c & 0xFF) * a), px[1] = byte(((c >> 8) & 0xFF) * a), px[2] = byte(((c >> 16) & 0xFF) * a);
      px[3] = A;
    } else {
      // The overlay turns a light difference into premultiplied white or black. With a base of 0.5
      // and full opacity, a light of 0.75 gives f = 0.375 and the pixel (96, 96, 96, 96); a light
      // of 0.25 gives (0, 0, 0, 96).
      const double b = L.flat ? 1 : L.ambient + L.diffuse * light_sum(L, N);
      const double f = std::clamp((b - base_light) * 1.5, -1.0, 1.0);
      const std::uint8_t v = byte(std::abs(f) * op * 255);
      const std::uint8_t c = f > 0 ? v : 0;
      px[0] = c, px[1] = c, px[2] = c, px[3] = v;
    }
  };
  // In overlay mode this pixel is fully transparent, because its light equals base_light.
  std::array<std::uint8_t, 4> flat_pixel{};
  shade_pixel(flat_pixel.data(), {0, 0, 1});
  std::vector<std::size_t> near_row;
  std::vector<std::uint8_t> pixels(std::size_t(cols) * std::size_t(rows) * 4);
  for (int j = 0; j < rows; ++j) {
    const double row_y = box.y0 + (j + 0.5) * bh / rows;
    near_row.clear();
    for (std::size_t k = 0; k < segments.size(); ++k) {
      if (row_y >= extents[k][1] && row_y <= extents[k][3]) near_row.push_back(k);
    }
    for (int i = 0; i < cols; ++i) {
      const Point P{box.x0 + (i + 0.5) * bw / cols, row_y};
      // Squared distances order the segments as the distances do; one root for the winner.
      const Segment* best = nullptr;
      double best_d2 = std::numeric_limits<double>::infinity();
      for (const std::size_t k : near_row) {
        if (P.x < extents[k][0] || P.x > extents[k][2]) continue;
        const Segment& sg = segments[k];
        // The nearest point of the segment, held between its ends. From (0,0) to (10,0), the
        // sample (4,3) gives t = 0.4 and a squared distance of 9.
        const double t = std::clamp(((P.x - sg.p.x) * sg.d.x + (P.y - sg.p.y) * sg.d.y) / sg.len2, 0.0, 1.0);
        const double ex = P.x - (sg.p.x + t * sg.d.x), ey = P.y - (sg.p.y + t * sg.d.y);
        const double d2 = ex * ex + ey * ey;
        if (d2 < best_d2) best_d2 = d2, best = &sg;
      }
      const double best_d = std::sqrt(best_d2);
      std::uint8_t* px = &pixels[(std::size_t(j) * cols + i) * 4];
      if (best == nullptr || !(best_d < bevel.width)) {  // the flat top, most of a large shape
        std::memcpy(px, flat_pixel.data(), 4);
        continue;
      }
      double slope = aspect;
      if (!angle) {
        // The round profile, used for each preset but "angle", follows a quarter circle: u is 0 at
        // the inner edge, where the slope meets the flat top, and nears 1 at the outline. Halfway,
        // u = 0.5 gives 0.577 times the aspect. The lower bound of 0.001 caps the slope at about
        // 22 times the aspect.
        const double u = 1 - std::clamp(best_d / bevel.width, 0.001, 1.0);
        slope = u / std::sqrt(std::max(1 - u * u, 1e-6)) * aspect;
      }
      const Point K = best->k;
      const double norm = std::sqrt(slope * slope * (K.x * K.x + K.y * K.y) + 1);
      const Vec3 N{slope * K.x / norm, slope * K.y / norm, 1 / norm};
      shade_pixel(px, N);
    }
  }
  const PixmapPtr pixmap = pixmap_from_premultiplied_rgba(static_cast<std::uint32_t>(cols),
                                                          static_cast<std::uint32_t>(rows), pixels);
  if (!pixmap) return;
  canvas_set_image_paint(canvas, {.pixmap = pixmap, .extend_x = Extend::pad, .extend_y = Extend::pad,
                                  .quality = Sampling::medium, .alpha = 1});
  // Maps grid pixels onto the box, so that pixel corner (0, 0) lands on (x0, y0) and (cols, rows)
  // on (x1, y1).
  canvas_set_paint_transform(canvas, Affine{bw / cols, 0, 0, bh / rows, box.x0, box.y0});
  canvas_set_transform(canvas, T);
  canvas_fill_path(canvas, path);
  // Reset, or the next paint on this canvas would be scaled by the grid as well.
  canvas_set_paint_transform(canvas, Affine{});
}

}  // namespace quarvelin::render
