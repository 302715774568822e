// Equation shapes: plus, minus, multiply, divide, equal and not equal.
#include "slide-editor/geom/preset/preset_common.h"
#include "slide-editor/geom/preset/presets.h"
#include "slide-editor/geom/preset/shared_builders.h"

namespace quarvelin::geom {

using namespace detail;

// Each branch clamps its adjust values first, then lays the sign out around the centre. An unknown
// name yields nullopt rather than an empty shape.
std::optional<ShapeGeometry> preset_math_shape(std::string_view name, double w, double h, double adj1,
                                               double adj2, double adj3) {
  const double hc = w / 2, vc = h / 2, ss = std::min(w, h);
  // Half the bar length, 36.745% of the width: for w 200 the bars run from 26.51 to 173.49.
  const double bx = w * 73490 / 200000;
  const double x1 = hc - bx, x2 = hc + bx;
  if (name == "mathPlus") {
    const double a1 = clampv(adj1, 0, 73490);
    // Dividing by 200000 gives half the thickness. At the cap of 73490 it equals half an arm on
    // the shorter side, so the notches close up but never turn inside out.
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
    // The gap may use just the height the two bars leave, since 2 * a1 + a2 must not pass 100000.
    // With h 100, a1 20000 and a2 10000, t is 20 and g is 5, so the sign spans 25 to 75.
    const double a2 = clampv(adj2, 0, std::max(100000 - 2 * a1, 0.0));
    const double t = h * a1 / 100000, g = h * a2 / 200000;
    const double y2 = vc - g, y1 = y2 - t, y3 = vc + g, y4 = y3 + t;
    auto segs = polygon({{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}});
    append(segs, polygon({{x1, y3}, {x2, y3}, {x2, y4}, {x1, y4}}));
    return shape_geometry_single_path(std::move(segs), {x1, y1, x2, y4}, w, h);
  }
  if (name == "mathDivide") {
    const double a1 = clampv(adj1, 1000, 36745);
    // Clamping order matters: a3 depends on a1, and a2 on both. The width term keeps the dot
    // radius within half the bar length, and the 1000 floor stops the range from inverting.
    const double max_adj3 = std::max(std::min((73490 - a1) / 4, 36745 * w / std::max(h, 1e-9)), 1000.0);
    const double a3 = clampv(adj3, 1000, max_adj3);
    const double a2 = clampv(adj2, 0, std::max(73490 - 4 * a3 - a1, 0.0));
    const double t = h * a1 / 200000, gap = h * a2 / 100000, r = h * a3 / 100000;
    const double y3 = vc - t, y4 = vc + t;
    std::vector<PathSegment> segs;
    for (const double cy : {y3 - gap - r, y4 + gap + r}) {
      segs.push_back(PathSegment::move_to({hc + r, cy}));
      // Angles are in radians here, not degrees, and the arc needs the preceding move to its start
      // at angle 0.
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
    // M is the middle of the upper left arm's end, on the diagonal; A and B lie half a thickness
    // to either side of it. The remaining corners are mirror images.
    const double xM = ca * lM / 2, yM = sa * lM / 2;
    const double xA = xM - sa * th / 2, yA = yM + ca * th / 2;
    const double xB = xM + sa * th / 2, yB = yM - ca * th / 2;
    // Follows the arm's edge from B to the vertical centre line to find the notch; xL and xF do
    // likewise on the horizontal one. For a 100 by 100 box and a1 20000 the top notch is at y of
    // about 35.9.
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
    // The slash angle is limited to 70 to 110 degrees and phi is its lean from vertical, so
    // 6600000 gives 20 degrees.
    const double phi = (cr_ang - 5400000) / 60000 * kDegToRad;
    const double hd = std::max(vc, 1e-9);
    const double xadj = hd * std::tan(phi);
    const double len = std::sqrt(xadj * xadj + hd * hd);
    // Width of the slash measured along a horizontal line, which grows with the lean so that its
    // true thickness stays t.
    const double bw = len * t / hd;
    const double x7 = hc + xadj - bw / 2;
    auto xs = [&](double y) { return x7 - xadj * y / hd; };
    const double xs6 = xs(y1), xs5 = xs(y2), xs4 = xs(y3), xs3 = xs(y4);
    double lx, ly, rx, ry;
    // Cuts the slash's end square to its direction, with the higher corner on the box edge. The
    // bottom end is the same pair turned half round the centre.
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

namespace quarvelin::geom::detail {
namespace {

ShapeGeometry math_shape(std::string_view name, double w, double h, const AdjustSource& adj) {
  // A table name without a branch in preset_math_shape would produce an empty geometry, not an
  // error.
  return preset_math_shape(name, w, h, adj[0], adj[1], adj[2]).value_or(ShapeGeometry{});
}

constexpr PresetEntry kEquationEntries[] = {
    {"mathPlus", math_shape},
    {"mathMinus", math_shape},
    {"mathMultiply", math_shape},
    {"mathDivide", math_shape},
    {"mathEqual", math_shape},
    {"mathNotEqual", math_shape},
};

}  // namespace

std::span<const PresetEntry> presets_equation() { return kEquationEntries; }

}  // namespace quarvelin::geom::detail
