/*
 * Gives flat shapes a 3-D look on a 2-D canvas: points are turned about the box centre, optionally
 * scaled by perspective, and a shape's side walls become shaded quads painted far to near.
 * rotate_3d is shared by projection, wall culling and wall shading, and larger z is nearer the
 * viewer throughout. extrusion_faces builds and sorts the quads, and render_extrusion paints them
 * in that order. There is no depth test, so painting order alone decides which wall covers which.
 */
#include "slide-editor/render/extrusion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/num.h"
#include "slide-editor/render/fills.h"
#include "slide-editor/render/outline.h"

namespace quarvelin::render {

namespace {

constexpr double kRad = std::numbers::pi / 180;

std::uint8_t byte_of(model::Rgba c, int shift) { return static_cast<std::uint8_t>(c >> shift); }

}  // namespace

Vec3 rotate_3d(const SceneCamera& camera, Vec3 p) {
  // The z angle is negated, so it turns the opposite way to the other two formulas' sign
  // convention. It mixes just x and y and leaves z2 alone, which is why the sort key in
  // extrusion_faces can leave it out.
  const double a = camera.x_angle * kRad, b = camera.y_angle * kRad, g = -camera.z_angle * kRad;
  const double x1 = p[0] * std::cos(b) + p[2] * std::sin(b);
  const double z1 = -p[0] * std::sin(b) + p[2] * std::cos(b);
  const double y2 = p[1] * std::cos(a) - z1 * std::sin(a);
  const double z2 = p[1] * std::sin(a) + z1 * std::cos(a);
  return {x1 * std::cos(g) - y2 * std::sin(g), y2 * std::cos(g) + x1 * std::sin(g), z2};
}

Vec3 project_points_fold(const SceneCamera& camera, Vec3 p, double r) {
  Vec3 q = rotate_3d(camera, p);
  if (camera.perspective > 0) {
    const double D = camera.perspective * r;
    // With perspective 2 and r 100 the eye distance D is 200, so a point at z 50 grows by 200 /
    // 150, about 1.33. A point level with the eye or behind it gives an infinite or negative k and
    // stays unscaled instead of flipping through the centre. The returned z is the rotated depth,
    // not scaled.
    const double k = D / (D - q[2]);
    if (k > 0 && std::isfinite(k)) q[0] *= k, q[1] *= k;
  }
  return q;
}

std::vector<Point> project_points_3d(const std::vector<Point>& points, const SceneCamera& camera, double r) {
  std::vector<Point> out;
  out.reserve(points.size());
  for (const Point p : points) {
    const Vec3 q = project_points_fold(camera, {p.x, p.y, 0}, r);
    out.push_back({q[0], q[1]});
  }
  return out;
}

std::optional<Affine> project_box_3d(const SceneCamera& camera, double w, double h) {
  if (!(std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0)) return std::nullopt;
  const double r = std::max(w, h);
  const Point corners[4] = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
  // The corners are symmetric about the origin, so the sums of x, y and x * y vanish and the
  // least-squares system splits into one division per coefficient.
  double sxx = 0, sxpx = 0, sxpy = 0, syy = 0, sypx = 0, sypy = 0, mx = 0, my = 0;
  for (const Point c : corners) {
    const Vec3 p = project_points_fold(camera, {c.x, c.y, 0}, r);
    sxx += c.x * c.x, sxpx += c.x * p[0], sxpy += c.x * p[1];
    syy += c.y * c.y, sypx += c.y * p[0], sypy += c.y * p[1];
    mx += p[0], my += p[1];
  }
  mx /= 4, my /= 4;
  Affine A;
  A.a = sxpx / sxx, A.b = sxpy / sxx;
  A.c = sypx / syy, A.d = sypy / syy;
  // The fit is made around the centre, but callers use coordinates from the top left corner. The
  // translation therefore sends (w/2, h/2) to itself plus the mean shift. With w 100, y_angle 60
  // and no perspective, a is 0.5 and e is 25, so the box spans 25 to 75.
  A.e = w / 2 + mx - (w / 2) * A.a - (h / 2) * A.c;
  A.f = h / 2 + my - (w / 2) * A.b - (h / 2) * A.d;
  // A box seen edge-on, such as y_angle 90 without perspective, flattens to a line and has no
  // usable inverse.
  if (!affine_is_finite(A) || std::abs(affine_det(A)) <= 1e-9) return std::nullopt;
  return A;
}

model::Rgba shade_color(const SceneLighting& L, model::Rgba color, Vec3 n) {
  if (L.flat) return color;
  double sum = 0;
  // Lights behind the surface give a negative dot product, which is cut to zero so that they
  // cannot darken what other lights add.
  for (const auto& l : L.lights) sum += std::max(0.0, l.x * n[0] + l.y * n[1] + l.z * n[2]) * l.intensity;
  const double k = L.ambient + L.diffuse * sum;
  double spec = 0;
  if (L.specular > 0) {
    double terms = 0;
    for (const auto& l : L.lights) {
      // The half vector between the light and a viewer along +z. A light pointing straight away
      // makes it zero, hence the floor under the length.
      const Vec3 H{l.x, l.y, l.z + 1};
      const double len = std::sqrt(H[0] * H[0] + H[1] * H[1] + H[2] * H[2]);
      const double t = std::max(0.0, (H[0] * n[0] + H[1] * n[1] + H[2] * n[2]) / std::max(len, 1e-9));
      terms += std::pow(t, L.specular_exponent) * l.intensity;
    }
    spec = L.specular * terms * 255;
  }
  // The highlight and the offset are added after the tint, in 0..255 units and equally to the
  // three channels. Channel 200 with k 0.8, tint 1 and neither of them gives 160. Clamping comes
  // before the cast, since an overbright sum would spill into the neighbouring byte.
  auto lit = [&](int shift, double tint) -> model::Rgba {
    const double v = std::round(byte_of(color, shift) * k * tint + L.offset + spec);
    return static_cast<model::Rgba>(base::clamp_f64(v, 0, 255));
  };
  // Red sits in the lowest byte and alpha in the highest, so each tint must go with its own shift.
  return (color & 0xFF000000u) | lit(16, L.tint_b) << 16 | lit(8, L.tint_g) << 8 | lit(0, L.tint_r);
}

void extrusion_faces_sort_step(std::vector<ExtrusionFace>& faces, std::size_t n, std::size_t k) {
  if (k < 1 || k > n || n > faces.size()) return;
  // A face moves in front of every earlier face with a larger key; equal keys keep their order.
  std::size_t i = k - 1;
  // Keys 3, 5, 4 with k = 3 take one swap and give 3, 4, 5. The strict comparison is what keeps
  // equal keys in place.
  while (i > 0 && base::total_less(faces[i].key, faces[i - 1].key)) {
    std::swap(faces[i], faces[i - 1]);
    --i;
  }
}

void extrusion_faces_sort(std::vector<ExtrusionFace>& faces) {
  const std::size_t n = faces.size();
  if (n < 2) return;
  if (n <= 20) {
    for (std::size_t k = 2; k <= n; ++k) extrusion_faces_sort_step(faces, n, k);
    return;
  }
  std::stable_sort(faces.begin(), faces.end(),
                   [](const ExtrusionFace& a, const ExtrusionFace& b) { return base::total_less(a.key, b.key); });
}

std::vector<ExtrusionFace> extrusion_faces(const Path& path, double w, double h, const SceneCamera& camera,
                                           double depth, const Affine& T, const Affine& A, model::Rgba color,
                                           const SceneLighting& lighting) {
  using geom::PathSegment;
  std::vector<ExtrusionFace> faces;
  const double r = std::max(w, h);
  // The back face's centre, used as one common offset for all walls. Even with perspective the
  // walls are therefore parallel sweeps of the front outline.
  const Vec3 e3 = project_points_fold(camera, {0, 0, -depth}, r);
  const Point E{e3[0], e3[1]};
  // E is a direction, so T's translation is left out. Below a quarter of a device unit the walls
  // would be too thin to see; a camera looking straight on gives zero.
  const double device_len = std::hypot(T.a * E.x + T.c * E.y, T.b * E.x + T.d * E.y);
  if (!std::isfinite(device_len) || device_len < 0.25) return faces;
  const double alpha = camera.x_angle * kRad, beta = camera.y_angle * kRad;
  auto map = [&](Point p) { return Point{A.a * p.x + A.c * p.y + A.e, A.b * p.x + A.d * p.y + A.f}; };
  for (const auto& poly : flatten_to_polylines(path)) {
    if (poly.size() > 4096) continue;
    double s = 0;
    // The shoelace sum, needed for its sign, which tells the winding. Edges join neighbouring
    // points, so a closing side counts only when the first point is repeated at the end.
    for (std::size_t i = 0; i + 1 < poly.size(); ++i) s += poly[i].x * poly[i + 1].y - poly[i + 1].x * poly[i].y;
    s *= 0.5;
    for (std::size_t i = 0; i + 1 < poly.size(); ++i) {
      const Point p = poly[i], q = poly[i + 1];
      const double len = std::hypot(q.x - p.x, q.y - p.y);
      // Written as a negated test so that a NaN length is skipped as well as a zero one, before
      // the division.
      if (!(len >= 1e-9)) continue;
      const double dx = (q.x - p.x) / len, dy = (q.y - p.y) / len;
      // Picks the normal that leaves the ring whichever way it winds. For the square (0,0), (1,0),
      // (1,1), (0,1) the area is positive and the first edge gives (0,-1), away from the square.
      const Point n = s > 0 ? Point{dy, -dx} : Point{-dy, dx};
      const Vec3 nr = rotate_3d(camera, {n.x, n.y, 0});
      // Walls turned from the viewer are dropped; the small margin keeps edge-on ones despite
      // rounding. At y_angle 30 the normal (1,0,0) gets z -0.5 and goes, while (-1,0,0) gets 0.5
      // and stays.
      if (nr[2] < -0.02) continue;
      const Point ap = map(p), aq = map(q);
      ExtrusionFace face;
      face.path = {PathSegment::move_to(ap), PathSegment::line_to(aq), PathSegment::line_to({aq.x + E.x, aq.y + E.y}),
                   PathSegment::line_to({ap.x + E.x, ap.y + E.y}), PathSegment::close()};
      face.color = shade_color(lighting, color, nr);
      const double mx = (p.x + q.x) / 2, my = (p.y + q.y) / 2;
      // The rotated z of the wall's middle, taken half way down the depth and before perspective.
      // It must follow rotate_3d's formulas, or walls would be painted in the wrong order.
      face.key = (-(depth / 2) * std::cos(beta) - (mx - w / 2) * std::sin(beta)) * std::cos(alpha) +
                 (my - h / 2) * std::sin(alpha);
      faces.push_back(std::move(face));
    }
  }
  extrusion_faces_sort(faces);
  return faces;
}

void render_extrusion(RenderCanvas& canvas, const Path& path, double w, double h, const SceneCamera& camera,
                      double depth, const Affine& T, const Affine& A, model::Rgba color,
                      const SceneLighting& lighting) {
  const double r = std::max(w, h);
  const Vec3 e3 = project_points_fold(camera, {0, 0, -depth}, r);
  const double device_len = std::hypot(T.a * e3[0] + T.c * e3[1], T.b * e3[0] + T.d * e3[1]);
  // Tested before the canvas is touched, so a shape without visible walls leaves its transform and
  // paint as they were.
  if (!std::isfinite(device_len) || device_len < 0.25) return;
  const auto faces = extrusion_faces(path, w, h, camera, depth, T, A, color, lighting);
  canvas_set_transform(canvas, T);
  // About 0.6 device units whatever the scale: a scale of 2 gives 0.3. Stroking each quad in its
  // own colour covers the hairline seams that antialiasing leaves between neighbours.
  const double u = 0.6 / std::max(std::sqrt(std::abs(affine_det(T))), 1e-6);
  for (const auto& face : faces) {
    canvas_set_solid_paint(canvas, paint_color_with_opacity(face.color, 1));
    canvas_fill_path(canvas, face.path);
    canvas_set_stroke(canvas, {.width = u, .join = LineJoin::round, .miter_limit = 4, .start_cap = LineCap::round,
                               .end_cap = LineCap::round});
    canvas_stroke_path(canvas, face.path);
  }
}

void render_3d_contour(RenderCanvas& canvas, const Path& path, const Affine& T, double width, model::Rgba color,
                       const SceneLighting& lighting) {
  canvas_set_transform(canvas, T);
  const model::Rgba c = shade_color(lighting, color, {0, 0, 1});
  canvas_set_solid_paint(canvas, paint_color_with_opacity(c, 1));
  // A stroke straddles its path, so it takes twice the width to reach `width` beyond the outline.
  canvas_set_stroke(canvas, {.width = 2 * width, .join = LineJoin::round, .miter_limit = 4,
                             .start_cap = LineCap::round, .end_cap = LineCap::round});
  canvas_stroke_path(canvas, path);
}

}  // namespace quarvelin::render
