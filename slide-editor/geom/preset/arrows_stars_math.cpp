// Block and double arrows, stars, regular polygons and the equation shapes.
#include <cstdlib>

#include "slide-editor/geom/preset/preset_common.h"
#include "slide-editor/geom/preset/shared_builders.h"

namespace quarvelin::geom {
using namespace detail;

// Computes outlines directly from formulas, with lengths mostly given as fractions of the frame
// and y growing downward. The star functions work together: preset_star turns its adjust into the
// ratio of inner to outer radius, asks for the points and the text rectangle of that ratio, and
// uses an even inset where no rectangle is defined. The equation signs share one function that
// selects by name, clamps its adjusts in order of dependency and returns an empty optional for a
// name it does not know.
ShapeGeometry preset_block_arrow(int o, double w, double h, double adj1, double adj2) {
  const bool horizontal = o < 2;
  const double L = horizontal ? w : h;
  const double T = horizontal ? h : w;
  const double ss = std::min(w, h);
  const double max_adj2 = 100000 * L / floor_ss(ss);
  const double a1 = clampv(adj1, 0, 100000);
  const double a2 = clampv(adj2, 0, max_adj2);
  const double d = std::min(ss * a2 / 100000, L);
  const double e = T * a1 / 200000;
  const double m = T / 2;
  const double s1 = m - e, s2 = m + e;
  const double base = L - d;
  // Extends the text to where the head's slanted edge crosses the line of the shaft's side. For a
  // down arrow with w = 100, h = 200 and both adjusts 50000, k is 25 * 50 / 50 = 25 and the text
  // ends at 175.
  const double k = s1 * d / std::max(m, 1e-9);

  std::vector<Point> v;
  TextRect text;
  Point origin0, tip, tip_scale;
  switch (o) {
    case 0:
      v = {{0, s1}, {base, s1}, {base, 0}, {w, m}, {base, h}, {base, s2}, {0, s2}};
      text = {0, s1, base + k, s2};
      origin0 = {base, m};
      tip = {w, m};
      tip_scale = {-ss / 100000, 0};
      break;
    case 1:
      v = {{w, s1}, {d, s1}, {d, 0}, {0, m}, {d, h}, {d, s2}, {w, s2}};
      text = {d - k, s1, w, s2};
      origin0 = {d, m};
      tip = {0, m};
      tip_scale = {ss / 100000, 0};
      break;
    case 2:
      v = {{s1, h}, {s1, d}, {0, d}, {m, 0}, {w, d}, {s2, d}, {s2, h}};
      text = {s1, d - k, s2, h};
      origin0 = {m, d};
      tip = {m, 0};
      tip_scale = {0, ss / 100000};
      break;
    default:
      v = {{s1, 0}, {s1, base}, {0, base}, {m, h}, {w, base}, {s2, base}, {s2, 0}};
      text = {s1, 0, s2, base + k};
      origin0 = {m, base};
      tip = {m, h};
      tip_scale = {0, -ss / 100000};
      break;
  }
  ShapeGeometry g = shape_geometry_single_path(polygon(v), text, w, h);
  const double across = -T / 200000;
  const double sx0 = horizontal ? 0 : across, sy0 = horizontal ? across : 0;
  // The position is origin plus adjust times scale, using the same clamped a1 as the outline, so
  // the handle lies on the shaft's corner.
  g.handles.push_back(handle(origin0.x + a1 * sx0, origin0.y + a1 * sy0, origin0.x, origin0.y, sx0, sy0, 0, 0,
                             100000));
  if (d > 1e-9)
    g.handles.push_back(handle(tip.x + a2 * tip_scale.x, tip.y + a2 * tip_scale.y, tip.x, tip.y, tip_scale.x,
                               tip_scale.y, 1, 0, max_adj2));
  return g;
}

ShapeGeometry preset_double_arrow(int o, double w, double h, double adj1, double adj2) {
  const double a1 = clampv(adj1, 0, 100000) / 100000;
  const double ss = std::min(w, h);
  const double hc = w / 2, vc = h / 2;
  if (o == 0) {
    const double e = a1 * h / 2;
    const double d = std::min(std::max(adj2, 0.0) * ss / 100000, w / 2);
    return shape_geometry_single_path(polygon({{0, vc}, {d, 0}, {d, vc - e}, {w - d, vc - e}, {w - d, 0}, {w, vc},
                                               {w - d, h}, {w - d, vc + e}, {d, vc + e}, {d, h}}),
                                      {d, vc - e, w - d, vc + e}, w, h);
  }
  const double e = a1 * w / 2;
  const double d = std::min(std::max(adj2, 0.0) * ss / 100000, h / 2);
  return shape_geometry_single_path(polygon({{hc, 0}, {0, d}, {hc - e, d}, {hc - e, h - d}, {0, h - d}, {hc, h},
                                             {w, h - d}, {hc + e, h - d}, {hc + e, d}, {w, d}}),
                                    {hc - e, d, hc + e, h - d}, w, h);
}

namespace {
struct StarFactors {
  double hf, vf;
};
// Radius factors that make the outermost points touch the frame. With five points the widest pair
// lies at cos 18 degrees = 0.95106, so hf = 1 / 0.95106 = 1.05146; the height spans 1 + cos 36
// degrees = 1.80902 radii, so vf = 2 / 1.80902 = 1.10557.
StarFactors star_factors(int n) {
  switch (n) {
    case 5: return {1.05146, 1.10557};
    case 6: return {1.1547, 1};
    case 7: return {1.02572, 1.0521};
    case 10: return {1.05146, 1};
    default: return {1, 1};
  }
}
}  // namespace

std::vector<Point> preset_star_points(int n, double w, double h, double ratio) {
  const auto [hf, vf] = star_factors(n);
  // The centre moves down by the same factor that stretches the vertical radius, which keeps the
  // top point at y = 0.
  const Point c{w / 2, vf * h / 2};
  const double rx = hf * w / 2, ry = vf * h / 2;
  std::vector<Point> pts;
  // Has to precede reserve, where a negative count would convert to a huge size, and the division
  // by n.
  if (n <= 0) return pts;
  pts.reserve(static_cast<std::size_t>(2 * n));
  for (int i = 0; i < 2 * n; ++i) {
    const double t = (-90.0 + i * 180.0 / n) * kDegToRad;
    const double f = i % 2 == 0 ? 1.0 : ratio;
    pts.push_back({c.x + f * rx * std::cos(t), c.y + f * ry * std::sin(t)});
  }
  return pts;
}

std::optional<TextRect> preset_star_text_rect(int n, double w, double h, double ratio) {
  const double hc = w / 2, vc = h / 2;
  if (n == 4) {
    const double c = 0.7071067811865476;
    return TextRect{hc - ratio * hc * c, vc - ratio * vc * c, hc + ratio * hc * c, vc + ratio * vc * c};
  }
  if (n == 5) {
    const double b = 1.10557 * vc;
    // The rectangle bounds the inner pentagon: its widest corners lie at 18 degrees, its upper
    // ones 54 degrees above the centre, and its lowest straight below at ratio * b.
    const double q = 1.05146 * hc * ratio * 0.9510565162951535;
    return TextRect{hc - q, b - 0.8090169943749475 * ratio * b, hc + q, b + ratio * b};
  }
  return std::nullopt;
}

ShapeGeometry preset_star(int n, double w, double h, double adj1) {
  const double a = clampv(adj1, 0, 50000);
  const double ratio = a / 50000;
  const double ss = std::min(w, h);
  // This inset grows as the star gets thinner: with ss = 100, ratio 1 gives 0 and ratio 0.5 gives
  // 12.5.
  const double k = (1 - ratio) * ss / 4;
  const TextRect text = preset_star_text_rect(n, w, h, ratio).value_or(TextRect{k, k, w - k, h - k});
  ShapeGeometry g = shape_geometry_single_path(polygon(preset_star_points(n, w, h, ratio)), text, w, h);
  g.handles.push_back(handle(w / 2, h / 2 - a * h / 100000, w / 2, h / 2, 0, -h / 100000, 0, 0, 50000));
  return g;
}

// Puts the corners on a unit circle and then stretches their bounding box to w by h, so the result
// fills the frame but need not stay regular. Four corners starting at 45 degrees span 1.4142, so w
// = 100 gives a scale of 70.71 and x values of 0 and 100.
std::vector<Point> preset_regular_polygon_points(int n, double start_deg, double w, double h) {
  std::vector<Point> pts;
  if (n <= 0) return pts;
  double minx = 1e300, maxx = -1e300, miny = 1e300, maxy = -1e300;
  for (int i = 0; i < n; ++i) {
    const double t = (start_deg + i * 360.0 / n) * kDegToRad;
    const Point p{std::cos(t), std::sin(t)};
    minx = std::min(minx, p.x);
    maxx = std::max(maxx, p.x);
    miny = std::min(miny, p.y);
    maxy = std::max(maxy, p.y);
    pts.push_back(p);
  }
  // A zero extent, as with a single corner, gets scale 0 instead of a division by zero, and that
  // axis collapses to 0.
  const double kx = maxx - minx > 1e-12 ? w / (maxx - minx) : 0;
  const double ky = maxy - miny > 1e-12 ? h / (maxy - miny) : 0;
  for (auto& p : pts) p = {(p.x - minx) * kx, (p.y - miny) * ky};
  return pts;
}

std::optional<ShapeGeometry> preset_math_shape(std::string_view name, double w, double h, double adj1,
                                               double adj2, double adj3) {
  const double hc = w / 2, vc = h / 2, ss = std::min(w, h);
  const double bx = w * 73490 / 200000;
  const double x1 = hc - bx, x2 = hc + bx;
  if (name == "mathPlus") {
    const double a1 = clampv(adj1, 0, 73490);
    const double t = ss * a1 / 200000;
    const double by = h * 73490 / 200000;
    return shape_geometry_single_path(
        polygon({{x1, vc - t}, {hc - t, vc - t}, {hc - t, vc - by}, {hc + t, vc - by}, {hc + t, vc - t},
                 {x2, vc - t}, {x2, vc + t}, {hc + t, vc + t}, {hc + t, vc + by}, {hc - t, vc + by},
                 {hc - t, vc + t}, {x1, vc + t}}),
        {x1, vc - t, x2, vc + t}, w, h);
  }
  if (name == "mathMinus") {
    const double a1 = clampv(adj1, 0, 100000);
    const double t = h * a1 / 200000;
    return shape_geometry_single_path(polygon({{x1, vc - t}, {x2, vc - t}, {x2, vc + t}, {x1, vc + t}}),
                                      {x1, vc - t, x2, vc + t}, w, h);
  }
  if (name == "mathEqual") {
    const double a1 = clampv(adj1, 0, 36745);
    // The gap may use only the height that two bars leave. With h = 100, a1 = 23520 and a2 =
    // 11760, the bars run from 20.6 to 44.12 and from 55.88 to 79.4.
    const double a2 = clampv(adj2, 0, std::max(100000 - 2 * a1, 0.0));
    const double t = h * a1 / 100000, g = h * a2 / 200000;
    const double y2 = vc - g, y1 = y2 - t, y3 = vc + g, y4 = y3 + t;
    auto segs = polygon({{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}});
    append(segs, polygon({{x1, y3}, {x2, y3}, {x2, y4}, {x1, y4}}));
    return shape_geometry_single_path(std::move(segs), {x1, y1, x2, y4}, w, h);
  }
  if (name == "mathDivide") {
    const double a1 = clampv(adj1, 1000, 36745);
    // This limit needs a1, and the one for a2 needs both, so the order of clamping matters. The
    // outer max keeps the upper bound from falling below the lower bound of 1000.
    const double max_adj3 = std::max(std::min((73490 - a1) / 4, 36745 * w / std::max(h, 1e-9)), 1000.0);
    const double a3 = clampv(adj3, 1000, max_adj3);
    const double a2 = clampv(adj2, 0, std::max(73490 - 4 * a3 - a1, 0.0));
    const double t = h * a1 / 200000, gap = h * a2 / 100000, r = h * a3 / 100000;
    const double y3 = vc - t, y4 = vc + t;
    std::vector<PathSegment> segs;
    for (const double cy : {y3 - gap - r, y4 + gap + r}) {
      segs.push_back(PathSegment::move_to({hc + r, cy}));
      // Angles are in radians here, and the arc starts at angle 0, the point move_to has just set.
      path_arc_append(segs, {hc, cy}, r, r, 0, 2 * kPi);
      segs.push_back(PathSegment::close());
    }
    append(segs, polygon({{x1, y3}, {x2, y3}, {x2, y4}, {x1, y4}}));
    return shape_geometry_single_path(std::move(segs), {x1, y3, x2, y4}, w, h);
  }
  if (name == "mathMultiply") {
    const double a1 = clampv(adj1, 0, 51965);
    const double th = ss * a1 / 100000;
    const double alpha = std::atan2(h, w);
    const double sa = std::sin(alpha), ca = std::cos(alpha);
    const double tau = std::max(std::tan(alpha), 1e-9);
    const double lM = 0.48035 * std::sqrt(w * w + h * h);
    // M lies on the diagonal, in from the corner; A and B sit half a thickness to either side of
    // it, at right angles to the diagonal.
    const double xM = ca * lM / 2, yM = sa * lM / 2;
    const double xA = xM - sa * th / 2, yA = yM + ca * th / 2;
    const double xB = xM + sa * th / 2, yB = yM - ca * th / 2;
    // Follows the stroke's edge from B to the vertical middle; xL does the same from A to the
    // horizontal middle. For a 100 by 100 frame and a1 = 23520, B is about (32.33, 15.70) and yC
    // about 33.37.
    const double yC = (hc - xB) * tau + yB;
    const double xF = (w - xA) - (vc - yA) / tau;
    const double xL = xA + (vc - yA) / tau;
    return shape_geometry_single_path(
        polygon({{xA, yA}, {xB, yB}, {hc, yC}, {w - xB, yB}, {w - xA, yA}, {xF, vc}, {w - xA, h - yA},
                 {w - xB, h - yB}, {hc, h - yC}, {xB, h - yB}, {xA, h - yA}, {xL, vc}}),
        {xA, yB, w - xA, h - yB}, w, h);
  }
  if (name == "mathNotEqual") {
    const double a1 = clampv(adj1, 0, 50000);
    const double cr_ang = clampv(adj2, 4200000, 6600000);
    const double a3 = clampv(adj3, 0, std::max(100000 - 2 * a1, 0.0));
    const double t = h * a1 / 100000, g = h * a3 / 200000;
    const double y2 = vc - g, y1 = y2 - t, y3 = vc + g, y4 = y3 + t;
    // The adjust counts 60000 per degree and 5400000 is upright, so the clamp above limits the
    // slash to 20 degrees of lean either way.
    const double phi = (cr_ang - 5400000) / 60000 * kDegToRad;
    const double hd = std::max(vc, 1e-9);
    const double xadj = hd * std::tan(phi);
    const double len = std::sqrt(xadj * xadj + hd * hd);
    // Horizontal width that leaves the slanted stroke t thick at right angles. At 20 degrees with
    // h = 100 and t = 20, len is about 53.2 and bw about 21.3.
    const double bw = len * t / hd;
    const double x7 = hc + xadj - bw / 2;
    auto xs = [&](double y) { return x7 - xadj * y / hd; };
    const double xs6 = xs(y1), xs5 = xs(y2), xs4 = xs(y3), xs3 = xs(y4);
    double lx, ly, rx, ry;
    // The slash has square ends, so when it leans only one top corner touches y = 0: the left one
    // for a lean to the right, otherwise the right one. The bottom end reuses both corners, turned
    // half a circle about the centre.
    if (phi > 0) {
      lx = x7;
      ly = 0;
      rx = x7 + hd * t / len;
      ry = xadj * t / len;
    } else {
      rx = x7 + bw;
      ry = 0;
      lx = rx - hd * t / len;
      ly = -xadj * t / len;
    }
    return shape_geometry_single_path(
        polygon({{x1, y1}, {xs6, y1}, {lx, ly}, {rx, ry}, {xs6 + bw, y1}, {x2, y1}, {x2, y2}, {xs5 + bw, y2},
                 {xs4 + bw, y3}, {x2, y3}, {x2, y4}, {xs3 + bw, y4}, {w - lx, h - ly}, {w - rx, h - ry},
                 {xs3, y4}, {x1, y4}, {x1, y3}, {xs4, y3}, {xs5, y2}, {x1, y2}}),
        {x1, y1, x2, y4}, w, h);
  }
  return std::nullopt;
}

}  // namespace quarvelin::geom
