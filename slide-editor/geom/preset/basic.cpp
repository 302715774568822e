// Basic shapes: ellipses, triangles, polygons, arcs, frames, solids, symbols, tabs, gears,
// chart markers, the cloud, brackets and braces.
#include "slide-editor/geom/preset/preset_common.h"
#include "slide-editor/geom/preset/presets.h"
#include "slide-editor/geom/preset/shared_builders.h"

namespace quarvelin::geom {

using namespace detail;

// Places n vertices at equal angles on the unit circle, beginning at start_deg, then stretches
// their own bounding box to w by h. The outline therefore touches all four sides of the box, even
// where the circle around it would not. A count of zero or less gives an empty list.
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
  // Too small an extent gives factor 0 instead of a division by zero or by rounding noise. With n
  // = 2 and start 0 the y extent is only about 1e-16, so both points land on y = 0.
  const double kx = maxx - minx > 1e-12 ? w / (maxx - minx) : 0;
  const double ky = maxy - miny > 1e-12 ? h / (maxy - miny) : 0;
  // For a pentagon starting at -90, y runs from -1 to 0.809 and x from -0.951 to 0.951, so the top
  // vertex maps to y = 0, the lowest two to h, and the widest two to x = 0 and w.
  for (auto& p : pts) p = {(p.x - minx) * kx, (p.y - miny) * ky};
  return pts;
}

}  // namespace quarvelin::geom

namespace quarvelin::geom::detail {
namespace {

// These are 0.5 - 0.5 * cos 45 and 0.5 + 0.5 * cos 45, the fractions at which a rectangle's
// corners sit exactly on the inscribed ellipse.
constexpr double kEllipseInset = 0.14645, kEllipseFar = 0.85355;

TextRect ellipse_text(double w, double h) {
  return {kEllipseInset * w, kEllipseInset * h, kEllipseFar * w, kEllipseFar * h};
}

// Overwrites the sites already held by g, so it has to run after the geometry has been built.
ShapeGeometry with_ellipse_sites(ShapeGeometry g, double w, double h) {
  g.connection_sites = connection_sites_ellipse(w, h, 0, 8);
  return g;
}

ShapeGeometry oval(std::string_view, double w, double h, const AdjustSource&) {
  return with_ellipse_sites(shape_geometry_single_path(ellipse(w / 2, h / 2, w / 2, h / 2), ellipse_text(w, h), w, h),
                            w, h);
}

// The apex slides along the top edge as a share of the full width, not of the shorter side. With w
// = 200 and adj[0] = 25000 the apex is at x = 50 and the text spans 25 to 125, between the
// midpoints of the two slanted sides.
ShapeGeometry triangle(std::string_view, double w, double h, const AdjustSource& adj) {
  const double a = pin(0, adj[0], 100000);
  const double x2 = w * a / 100000;
  ShapeGeometry g =
      shape_geometry_single_path(polygon({{0, h}, {x2, 0}, {w, h}}), {x2 / 2, h / 2, (x2 + w) / 2, h}, w, h);
  // The handle position is the base 0 plus the adjustment times w / 100000, which repeats the x2
  // formula. Step and limits must change together with the pin above, or the handle leaves the
  // apex.
  g.handles.push_back(handle(x2, 0, 0, 0, w / 100000, 0, 0, 0, 100000));
  // Replaces the builder's sites with six that follow the apex, going counterclockwise on screen:
  // apex, left midpoint, bottom left, bottom middle, bottom right, right midpoint.
  g.connection_sites = {{x2, 0}, {x2 / 2, h / 2}, {0, h}, {w / 2, h}, {w, h}, {(x2 + w) / 2, h / 2}};
  return g;
}

// The right angle is at the bottom left. The text box's top right corner, at 7/12 of both w and h,
// lies exactly on the hypotenuse.
ShapeGeometry rt_triangle(std::string_view, double w, double h, const AdjustSource&) {
  return shape_geometry_single_path(polygon({{0, 0}, {0, h}, {w, h}}), {w / 12, 7 * h / 12, 7 * w / 12, 11 * h / 12},
                                    w, h);
}

// The slant is measured in units of the shorter side, so the limit is scaled by w / ss to let it
// reach the full width. For 200 by 100 the limit is 200000, which gives x2 = 200.
ShapeGeometry parallelogram(std::string_view, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  const double max_adj = 100000 * w / floor_ss(ss);
  const double a = pin(0, adj[0], max_adj);
  const double x2 = ss * a / 100000;
  ShapeGeometry g = shape_geometry_single_path(polygon({{0, h}, {x2, 0}, {w, 0}, {w - x2, h}}),
                                               {0.7 * x2, 0.08 * h, w - 0.7 * x2, 0.92 * h}, w, h);
  g.handles.push_back(handle(x2, 0, 0, 0, ss / 100000, 0, 0, 0, max_adj));
  return g;
}

// The limit lets each top corner move in by at most half the width, so the top edge can shrink to
// a point but its ends do not cross. For 200 by 100 the limit is 100000, giving x2 = 100.
ShapeGeometry trapezoid(std::string_view, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  const double max_adj = 50000 * w / floor_ss(ss);
  const double a = pin(0, adj[0], max_adj);
  const double x2 = ss * a / 100000;
  ShapeGeometry g = shape_geometry_single_path(polygon({{0, h}, {x2, 0}, {w - x2, 0}, {w, h}}),
                                               {0.66 * x2, 0.2 * h, w - 0.66 * x2, h}, w, h);
  g.handles.push_back(handle(x2, 0, 0, 0, ss / 100000, 0, 0, 0, max_adj));
  return g;
}

ShapeGeometry diamond(std::string_view, double w, double h, const AdjustSource&) {
  return shape_geometry_single_path(polygon({{w / 2, 0}, {w, h / 2}, {w / 2, h}, {0, h / 2}}),
                                    {w / 4, h / 4, 3 * w / 4, 3 * h / 4}, w, h);
}

// The limit again corresponds to x1 = w / 2, where the top and bottom edges vanish and the outline
// becomes a diamond.
ShapeGeometry hexagon(std::string_view, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  const double max_adj = 50000 * w / floor_ss(ss);
  const double x1 = ss * pin(0, adj[0], max_adj) / 100000;
  ShapeGeometry g = shape_geometry_single_path(
      polygon({{0, h / 2}, {x1, 0}, {w - x1, 0}, {w, h / 2}, {w - x1, h}, {x1, h}}),
      {0.6 * x1, 0.14 * h, w - 0.6 * x1, 0.86 * h}, w, h);
  g.handles.push_back(handle(x1, 0, 0, 0, ss / 100000, 0, 0, 0, max_adj));
  return g;
}

// Each corner is cut by the same length on both axes, so the cuts stay at 45 degrees whatever the
// box ratio. The text inset of x1 / 2 puts the text corners on the cut lines, since x + y = x1
// there.
ShapeGeometry octagon(std::string_view, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  const double x1 = ss * pin(0, adj[0], 50000) / 100000;
  ShapeGeometry g = shape_geometry_single_path(
      polygon({{0, x1}, {x1, 0}, {w - x1, 0}, {w, x1}, {w, h - x1}, {w - x1, h}, {x1, h}, {0, h - x1}}),
      inset(w, h, x1 / 2), w, h);
  g.handles.push_back(handle(x1, 0, 0, 0, ss / 100000, 0, 0, 0, 50000));
  return g;
}

// Finds the row by name, takes vertices from preset_regular_polygon_points and scales the text
// fractions by w and h. A name without a row yields an empty geometry, so a new polygon needs a
// row here as well as a registry entry.
ShapeGeometry regular_polygon(std::string_view name, double w, double h, const AdjustSource&) {
  struct Row {
    std::string_view name;
    int n;
    double start, l, t, r, b;
  };
  // The start angle decides which feature faces the sides. -90 puts a vertex at the top centre, 0
  // puts one at the right middle, and 15 with twelve vertices (at 15, 45, 75, 105 and so on) puts
  // a flat edge on each side of the box.
  static constexpr Row kRows[] = {{"pentagon", 5, -90, 0.2, 0.27, 0.8, 0.9},
                                  {"heptagon", 7, -90, 0.16, 0.2, 0.84, 0.86},
                                  {"decagon", 10, 0, 0.1, 0.17, 0.9, 0.83},
                                  {"dodecagon", 12, 15, 0.13, 0.13, 0.87, 0.87}};
  for (const auto& r : kRows)
    if (r.name == name)
      return shape_geometry_single_path(polygon(preset_regular_polygon_points(r.n, r.start, w, h)),
                                        {r.l * w, r.t * h, r.r * w, r.b * h}, w, h);
  return {};
}

// The clockwise arc of pie, chord and arc: from the visual angle adj[0] to adj[1].
struct PieArc {
  // Holds the outer arc, left open so that each caller can finish it in its own way.
  PathBuilder b;
  double theta2 = 0;  // visual end angle, degrees
};

// Adjustments are in 1/60000 degree. They are visual angles, which on a stretched ellipse differ
// from the parametric angles that cos and sin need, hence the conversion with the two radii.
PieArc pie_arc(double w, double h, const AdjustSource& adj) {
  const double theta1 = adj[0] / 60000, theta2 = adj[1] / 60000;
  const double phi1 = visual_to_parametric(theta1, w / 2, h / 2);
  const double phi2 = visual_to_parametric(theta2, w / 2, h / 2);
  double sweep = phi2 - phi1;
  // Keeps the arc clockwise. From 270 to 0 the difference of -270 becomes 90, and equal angles
  // become a full turn rather than an empty arc.
  if (sweep <= 0) sweep += 360;
  PieArc out;
  // path_arc_to takes radii and angles but no centre, so the current point fixes where the ellipse
  // lies. This point must match phi1, or the arc would be shifted.
  out.b.move_to({w / 2 + w / 2 * std::cos(phi1 * kDegToRad), h / 2 + h / 2 * std::sin(phi1 * kDegToRad)});
  path_arc_to(out.b, w / 2, h / 2, phi1, sweep);
  // Kept in visual form because block_arc has to convert it again for a different pair of radii.
  out.theta2 = theta2;
  return out;
}

// A pie goes through the centre before closing, which gives two straight radii. A chord closes
// directly from the arc's end to its start.
ShapeGeometry pie_chord(std::string_view name, double w, double h, const AdjustSource& adj) {
  PieArc a = pie_arc(w, h, adj);
  if (name == "pie") a.b.line_to({w / 2, h / 2});
  a.b.close();
  return shape_geometry_single_path(a.b.take(), ellipse_text(w, h), w, h);
}

// Draws two layers: a filled sector without a stroke, then the bare arc as a stroke without a
// fill, so the radii are not outlined.
ShapeGeometry arc(std::string_view, double w, double h, const AdjustSource& adj) {
  PieArc a = pie_arc(w, h, adj);
  // The copy has to be taken before the line to the centre and the close are added, or the stroked
  // path would contain the radii too.
  std::vector<PathSegment> open = a.b.segments;
  a.b.line_to({w / 2, h / 2});
  a.b.close();
  ShapeGeometry g;
  g.paths.push_back(make_path(a.b.take(), PathFillMode::norm, false));
  g.paths.push_back(make_path(std::move(open), PathFillMode::none, true));
  g.connection_sites = connection_sites_rect(w, h);
  g.text_rect = ellipse_text(w, h);
  return g;
}

// Runs clockwise along the outer arc, crosses to the inner ellipse at the end angle, and returns
// counterclockwise to the start angle. The thickness is at most half the shorter side.
ShapeGeometry block_arc(std::string_view, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  const double t = ss * pin(0, adj[2], 50000) / 100000;
  PieArc a = pie_arc(w, h, adj);
  const double iw = std::max(w / 2 - t, 0.0), ih = std::max(h / 2 - t, 0.0);
  // The inner ellipse has its own ratio of radii, so the same visual angles need new parametric
  // ones. For 200 by 100 with t = 25 the outer radii are 100 and 50, the inner ones 75 and 25.
  const double i2 = visual_to_parametric(a.theta2, iw, ih);
  const double i1 = visual_to_parametric(adj[0] / 60000, iw, ih);
  a.b.line_to({w / 2 + iw * std::cos(i2 * kDegToRad), h / 2 + ih * std::sin(i2 * kDegToRad)});
  double sweep = i1 - i2;
  // Forces the return arc to run backwards. Equal angles give -360, matching the full turn that
  // pie_arc makes for the same input.
  if (sweep >= 0) sweep -= 360;
  path_arc_to(a.b, iw, ih, i2, sweep);
  a.b.close();
  return shape_geometry_single_path(a.b.take(), {0, 0, w, h}, w, h);
}

// The two factors sqrt(2) and cos 45 cancel, so the tip is at hc + hc * a / 100000. At 0 it is the
// centre, at 100000 the top right corner of the box, and at 200000 it lies outside the box at x =
// 1.5 * w, y = -h / 2.
ShapeGeometry teardrop(std::string_view, double w, double h, const AdjustSource& adj) {
  const double a = pin(0, adj[0], 200000);
  const double hc = w / 2, vc = h / 2;
  const double c45 = std::cos(45 * kDegToRad);
  const double sw = hc * std::sqrt(2.0) * a / 100000, sh = vc * std::sqrt(2.0) * a / 100000;
  const double x1 = hc + sw * c45, y1 = vc - sh * c45;
  const double x2 = (hc + x1) / 2, y2 = (vc + y1) / 2;
  PathBuilder b;
  b.move_to({0, vc});
  // This quarter runs from the left middle to the top centre. The two quadratic curves then go out
  // to the tip and back to the right middle, with control points on the top and right box edges,
  // and the last arc closes the lower half.
  path_arc_to(b, hc, vc, 180, 90);
  b.quad_to({x2, 0}, {x1, y1});
  b.quad_to({w, y2}, {w, vc});
  path_arc_to(b, hc, vc, 0, 180);
  b.close();
  return shape_geometry_single_path(b.take(), ellipse_text(w, h), w, h);
}

ShapeGeometry frame(std::string_view, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  const double x1 = ss * pin(0, adj[0], 50000) / 100000;
  auto segs = polygon({{0, 0}, {w, 0}, {w, h}, {0, h}});
  // Both rectangles run clockwise, so their direction alone would not cut a hole under a nonzero
  // winding rule. The final true passed to make_path belongs to this two-contour layout, as it
  // does for the ring in donut_like and for funnel.
  append(segs, polygon({{x1, x1}, {w - x1, x1}, {w - x1, h - x1}, {x1, h - x1}}));
  ShapeGeometry g;
  g.paths.push_back(make_path(std::move(segs), PathFillMode::norm, true, true));
  g.connection_sites = connection_sites_rect(w, h);
  g.text_rect = inset(w, h, x1);
  g.handles.push_back(handle(x1, 0, 0, 0, ss / 100000, 0, 0, 0, 50000));
  return g;
}

// adj[0] sets the thickness of the top bar and adj[1] that of the left bar. Each bar's free end
// moves in by its own thickness, which gives a 45 degree cut, and capping both at half the shorter
// side keeps the inner corner clear of the ends.
ShapeGeometry half_frame(std::string_view, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  const double y1 = ss * pin(0, adj[0], 50000) / 100000, x1 = ss * pin(0, adj[1], 50000) / 100000;
  return shape_geometry_single_path(polygon({{0, 0}, {w, 0}, {w - y1, y1}, {x1, y1}, {x1, h - x1}, {0, h}}),
                                    {0, 0, w, h}, w, h);
}

// adj[0] is the thickness of the bottom bar and adj[1] that of the left bar, both relative to the
// shorter side. Text is confined to the bottom bar.
ShapeGeometry corner(std::string_view, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  const double dy1 = ss * pin(0, adj[0], 100000) / 100000, x1 = ss * pin(0, adj[1], 100000) / 100000;
  return shape_geometry_single_path(
      polygon({{0, 0}, {x1, 0}, {x1, h - dy1}, {w, h - dy1}, {w, h}, {0, h}}), {0, h - dy1, w, h}, w, h);
}

// The adjustment scales w and h separately, so the inner edge stays parallel to the diagonal from
// top right to bottom left. At 0 the stripe is the whole upper left triangle; at 100000 the two
// edges coincide.
ShapeGeometry diag_stripe(std::string_view, double w, double h, const AdjustSource& adj) {
  const double a = pin(0, adj[0], 100000);
  return shape_geometry_single_path(polygon({{0, h * a / 100000}, {w * a / 100000, 0}, {w, 0}, {0, h}}),
                                    {0, 0, w / 2, h / 2}, w, h);
}

// The same x1 is cut from each corner on both axes. At 0 the outline is the full rectangle, and at
// 50000 the arms along the shorter dimension have shrunk to zero thickness. Text uses the
// horizontal arm.
ShapeGeometry plus(std::string_view, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  const double x1 = ss * pin(0, adj[0], 50000) / 100000;
  const double x2 = w - x1, y2 = h - x1;
  ShapeGeometry g = shape_geometry_single_path(
      polygon({{0, x1}, {x1, x1}, {x1, 0}, {x2, 0}, {x2, x1}, {w, x1}, {w, y2}, {x2, y2}, {x2, h}, {x1, h},
               {x1, y2}, {0, y2}}),
      {0, x1, w, h - x1}, w, h);
  g.handles.push_back(handle(x1, 0, 0, 0, ss / 100000, 0, 0, 0, 50000));
  return g;
}

ShapeGeometry plaque(std::string_view, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  const double x1 = ss * pin(0, adj[0], 50000) / 100000;
  PathBuilder b;
  b.move_to({0, x1});
  // The arc is centred on the box corner and sweeps backwards, which makes the corner concave.
  // Starting at (0, x1) with angle 90 the centre is (0, 0), and the arc ends at (x1, 0), where the
  // next line begins.
  path_arc_to(b, x1, x1, 90, -90);
  b.line_to({w - x1, 0});
  path_arc_to(b, x1, x1, 180, -90);
  b.line_to({w, h - x1});
  path_arc_to(b, x1, x1, 270, -90);
  b.line_to({x1, h});
  path_arc_to(b, x1, x1, 0, -90);
  b.close();
  ShapeGeometry g = shape_geometry_single_path(b.take(), inset(w, h, 0.7 * x1), w, h);
  g.handles.push_back(handle(x1, 0, 0, 0, ss / 100000, 0, 0, 0, 50000));
  return g;
}

// The cylinder body and its top ellipse; shared with the magnetic-disk flowchart shape.
std::vector<GeomPath> can_paths(double w, double h, double ry, PathFillMode top) {
  PathBuilder b;
  b.move_to({0, ry});
  b.line_to({0, h - ry});
  // Sweeping from 180 by -180 passes through 90, the lowest point, so the bottom bulges down to
  // exactly h.
  path_arc_to(b, w / 2, ry, 180, -180);
  b.line_to({w, ry});
  // The body's upper edge follows the far rim up to y = 0. The separate ellipse is added
  // afterwards, so it lies on top of the body.
  path_arc_to(b, w / 2, ry, 0, -180);
  b.close();
  std::vector<GeomPath> paths;
  paths.push_back(make_path(b.take()));
  paths.push_back(make_path(ellipse(w / 2, ry, w / 2, ry), top));
  return paths;
}

// y1 is the full height of the top ellipse and ry is half of it. The limit scales with h / ss so
// that y1 can reach h / 2: for 100 by 200 it is 100000, giving y1 = 100 and ry = 50. Text starts
// below the ellipse.
ShapeGeometry can(std::string_view, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  const double max_adj = 50000 * h / floor_ss(ss);
  const double y1 = ss * pin(0, adj[0], max_adj) / 100000, ry = y1 / 2;
  ShapeGeometry g;
  g.paths = can_paths(w, h, ry, PathFillMode::lighten);
  g.connection_sites = connection_sites_rect(w, h);
  g.text_rect = {0, y1, w, h - ry};
  // The step is on the y axis here, so the handle moves vertically along the centre line.
  g.handles.push_back(handle(w / 2, y1, w / 2, 0, 0, ss / 100000, 0, 0, max_adj));
  return g;
}

// y1 is the depth, used equally on both axes so that the receding edges run at 45 degrees. The
// three faces reuse the same corner points, so they meet without gaps, and text stays on the front
// face.
ShapeGeometry cube(std::string_view, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  const double y1 = ss * pin(0, adj[0], 100000) / 100000, x4 = w - y1;
  ShapeGeometry g;
  g.paths.push_back(make_path(polygon({{0, y1}, {x4, y1}, {x4, h}, {0, h}})));
  g.paths.push_back(make_path(polygon({{0, y1}, {y1, 0}, {w, 0}, {x4, y1}}), PathFillMode::lightenLess));
  g.paths.push_back(make_path(polygon({{x4, y1}, {w, 0}, {w, h - y1}, {x4, h}}), PathFillMode::darkenLess));
  g.connection_sites = connection_sites_rect(w, h);
  g.text_rect = {0, y1, x4, h};
  g.handles.push_back(handle(0, y1, 0, 0, 0, ss / 100000, 0, 0, 100000));
  return g;
}

// The four side faces share their inner corners with the centre panel. The lighter fills are on
// the top and left and the darker ones on the right and bottom, as if lit from the top left.
ShapeGeometry bevel(std::string_view, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  const double x1 = ss * pin(0, adj[0], 50000) / 100000;
  const double x2 = w - x1, y2 = h - x1;
  ShapeGeometry g;
  g.paths.push_back(make_path(polygon({{x1, x1}, {x2, x1}, {x2, y2}, {x1, y2}})));
  g.paths.push_back(make_path(polygon({{0, 0}, {w, 0}, {x2, x1}, {x1, x1}}), PathFillMode::lightenLess));
  g.paths.push_back(make_path(polygon({{0, 0}, {x1, x1}, {x1, y2}, {0, h}}), PathFillMode::lighten));
  g.paths.push_back(make_path(polygon({{w, 0}, {w, h}, {x2, y2}, {x2, x1}}), PathFillMode::darkenLess));
  g.paths.push_back(make_path(polygon({{0, h}, {x1, y2}, {x2, y2}, {w, h}}), PathFillMode::darken));
  g.connection_sites = connection_sites_rect(w, h);
  g.text_rect = inset(w, h, x1);
  g.handles.push_back(handle(x1, 0, 0, 0, ss / 100000, 0, 0, 0, 50000));
  return g;
}

ShapeGeometry donut_like(std::string_view name, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  const double dr = ss * pin(0, adj[0], 50000) / 100000;
  const double iw = std::max(w / 2 - dr, 0.0), ih = std::max(h / 2 - dr, 0.0);
  // Outer and inner ellipses go into one path, so the hole is part of the fill. Inner radii are
  // clamped at 0 for the widest ring.
  auto ring = ellipse(w / 2, h / 2, w / 2, h / 2);
  append(ring, ellipse(w / 2, h / 2, iw, ih));
  ShapeGeometry g;
  g.paths.push_back(make_path(std::move(ring), PathFillMode::norm, true, true));
  if (name == "noSmoking") {
    // The angle of the box diagonal; with y pointing down, the bar runs from top left to bottom
    // right.
    const double beta = std::atan2(h, w);
    const double sb = std::sin(beta), cb = std::cos(beta);
    const double denom = std::sqrt((iw * sb) * (iw * sb) + (ih * cb) * (ih * cb));
    // The distance from the centre to the inner ellipse in direction beta, by the polar form of an
    // ellipse. For iw = ih = 30 it is 30. A vanished hole gives 0 instead of dividing by zero.
    const double len = (iw == 0 || ih == 0 || denom == 0) ? 0.0 : iw * ih / denom;
    const Point c{w / 2, h / 2};
    // along reaches the inner edge of the ring and across is perpendicular to it with length dr /
    // 2, so the bar is as thick as the ring. s and t of -1 or 1 then pick its four corners.
    const Point along{len * cb, len * sb}, across{-dr / 2 * sb, dr / 2 * cb};
    auto at = [&](double s, double t) {
      return Point{c.x + s * along.x + t * across.x, c.y + s * along.y + t * across.y};
    };
    // The bar is a path of its own, so where it overlaps the ring the two fills do not cancel each
    // other.
    g.paths.push_back(make_path(polygon({at(-1, -1), at(1, -1), at(1, 1), at(-1, 1)})));
  }
  g.connection_sites = connection_sites_ellipse(w, h, 0, 8);
  g.text_rect = ellipse_text(w, h);
  g.handles.push_back(handle(dr, h / 2, 0, h / 2, ss / 100000, 0, 0, 0, 50000));
  return g;
}

ShapeGeometry folded_corner(std::string_view, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  const double dy2 = ss * pin(0, adj[0], 50000) / 100000;
  // The tip of the fold is moved in by a fifth of the fold size from (x1, y2). For 100 by 100 with
  // adj[0] = 50000 that corner is (50, 50) and the tip is (60, 60).
  const double x1 = w - dy2, y2 = h - dy2, d = dy2 / 5;
  ShapeGeometry g;
  g.paths.push_back(make_path(polygon({{0, 0}, {w, 0}, {w, y2}, {x1, h}, {0, h}})));
  g.paths.push_back(make_path(polygon({{x1, h}, {x1 + d, y2 + d}, {w, y2}}), PathFillMode::darkenLess));
  g.connection_sites = connection_sites_rect(w, h);
  g.text_rect = {0, 0, w, y2};
  return g;
}

ShapeGeometry smiley_face(std::string_view, double w, double h, const AdjustSource& adj) {
  // The adjustment is signed: positive values bend the mouth into a smile, negative ones into a
  // frown, and 0 gives a straight line.
  const double a = pin(-4653, adj[0], 4653) / 100000;
  const double y2 = (0.72 - a) * h;
  auto eyes = ellipse(0.35 * w, 0.37 * h, 0.05 * w, 0.05 * h);
  append(eyes, ellipse(0.65 * w, 0.37 * h, 0.05 * w, 0.05 * h));
  ShapeGeometry g;
  g.paths.push_back(make_path(ellipse(w / 2, h / 2, w / 2, h / 2)));
  g.paths.push_back(make_path(std::move(eyes), PathFillMode::darkenLess));
  // The mouth's ends are at (0.72 - a) * h. A quadratic reaches half way to its control point, so
  // its middle is at y2 + 2 * a * h, which is (0.72 + a) * h. At the maximum these are about 0.673
  // * h and 0.767 * h.
  g.paths.push_back(make_path({PathSegment::move_to({0.22 * w, y2}),
                               PathSegment::quad_to({w / 2, y2 + 4 * a * h}, {0.78 * w, y2})},
                              PathFillMode::none));
  g.connection_sites = connection_sites_ellipse(w, h, 0, 8);
  g.text_rect = ellipse_text(w, h);
  return g;
}

ShapeGeometry heart(std::string_view, double w, double h, const AdjustSource&) {
  const double hc = w / 2, hd4 = h / 4;
  // The control points lie outside the box on purpose: a cubic does not reach them, and with these
  // values each lobe extends to about half of w from the centre and nearly up to y = 0. The second
  // curve mirrors the first.
  const double dx1 = w * 49 / 48, dx2 = w * 10 / 48;
  const double y1 = -h / 3;
  PathBuilder b;
  b.move_to({hc, hd4});
  b.cubic_to({hc + dx2, y1}, {hc + dx1, hd4}, {hc, h});
  b.cubic_to({hc - dx1, hd4}, {hc - dx2, y1}, {hc, hd4});
  b.close();
  return shape_geometry_single_path(b.take(), {0.2 * w, 0.25 * h, 0.8 * w, 0.7 * h}, w, h);
}

ShapeGeometry lightning_bolt(std::string_view, double w, double h, const AdjustSource&) {
  // Points are on a 21600 by 21600 grid that is scaled to w and h, and the text rectangle below
  // uses the same grid.
  static constexpr Point kGrid[] = {{8472, 0},      {12860, 6080},  {11050, 6797}, {16577, 12007},
                                    {14767, 12877}, {21600, 21600}, {10012, 14915}, {12222, 13987},
                                    {5022, 9705},   {7602, 8382},   {0, 3890}};
  return shape_geometry_single_path(polygon(points_from_grid21600(kGrid, w, h)),
                                    {8757 * w / 21600, 7637 * h / 21600, 13917 * w / 21600, 12963 * h / 21600}, w,
                                    h);
}

// The adjustment is the gap between the box and the central disc, so g0 is the disc's radius in
// 1/100000 of the box. The remaining g values are positions in that unit, which X and Y turn into
// lengths.
ShapeGeometry sun(std::string_view, double w, double h, const AdjustSource& adj) {
  const double a = pin(12500, adj[0], 46875);
  const double g0 = 50000 - a;
  // The ratios are cos 22.5 and sin 22.5 in 1/32768 units; the 23170 below is cos 45. They place
  // the ray bases around the disc.
  const double g1 = g0 * 30274 / 32768, g2 = g0 * 12540 / 32768;
  const double g5 = 50000 - g1, g6 = 50000 - g2;
  const double g7 = g0 * 23170 / 32768;
  const double g8 = 50000 + g7, g9 = 50000 - g7;
  // Ray bases keep clear of the disc. With a = 25000, g10 is about 20177, so the left ray's base
  // is there while the disc begins at 25000, and its ends g14 and g18 are about 42825 and 57175.
  const double g10 = g5 * 3 / 4, g11 = g6 * 3 / 4;
  const double g12 = g10 + 3662, g13 = g11 + 3662, g14 = g11 + 12500;
  const double g15 = 100000 - g10, g16 = 100000 - g12, g17 = 100000 - g13, g18 = 100000 - g14;
  auto X = [&](double g) { return w * g / 100000; };
  auto Y = [&](double g) { return h * g / 100000; };
  // Tips of the four diagonal rays, lying on the ellipse inscribed in the box at 45 degrees.
  const double ox1 = w * 18436 / 21600, oy1 = h * 3163 / 21600, ox2 = w * 3163 / 21600, oy2 = h * 18436 / 21600;
  const double hc = w / 2, vc = h / 2;
  auto segs = polygon({{w, vc}, {X(g15), Y(g18)}, {X(g15), Y(g14)}});
  append(segs, polygon({{ox1, oy1}, {X(g16), Y(g13)}, {X(g17), Y(g12)}}));
  append(segs, polygon({{hc, 0}, {X(g18), Y(g10)}, {X(g14), Y(g10)}}));
  append(segs, polygon({{ox2, oy1}, {X(g13), Y(g12)}, {X(g12), Y(g13)}}));
  append(segs, polygon({{0, vc}, {X(g10), Y(g14)}, {X(g10), Y(g18)}}));
  append(segs, polygon({{ox2, oy2}, {X(g12), Y(g17)}, {X(g13), Y(g16)}}));
  append(segs, polygon({{hc, h}, {X(g14), Y(g15)}, {X(g18), Y(g15)}}));
  append(segs, polygon({{ox1, oy2}, {X(g17), Y(g16)}, {X(g16), Y(g17)}}));
  PathBuilder b;
  // This assignment replaces whatever the builder holds, so it must come before the disc is added.
  // The result is a single path with eight triangles and the disc.
  b.segments = std::move(segs);
  b.move_to({X(a), vc});
  path_arc_to(b, X(g0), Y(g0), 180, 360);
  b.close();
  ShapeGeometry g = shape_geometry_single_path(b.take(), {X(g9), Y(g9), X(g8), Y(g8)}, w, h);
  g.handles.push_back(handle(X(a), vc, 0, vc, w / 100000, 0, 0, 12500, 46875));
  return g;
}

// The crescent lies between an outer half ellipse centred on the right edge and an inner ellipse
// through the same two right corners. The values are computed as if the box were a square of side
// ss, then stretched by w / ss and hd2 / ss.
ShapeGeometry moon(std::string_view, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  const double ssf = floor_ss(ss);
  const double a = pin(0, adj[0], 87500);
  const double hd2 = h / 2, vc = h / 2;
  const double g0 = ss * a / 100000;
  const double g0w = g0 * w / ssf;
  const double g1 = ss - g0;
  // With adj[0] capped at 87500, g1 is at least ss / 8, so this floor matters only for a box of
  // almost no size.
  const double g1f = std::max(g1, 1e-9);
  const double g2 = g0 * g0 / g1f;
  const double g3 = ss * ss / g1f;
  const double g5 = g3 * 2 - g2;
  const double g6 = g5 - g0;
  const double g6w = g6 * w / ssf;
  // The radius of the inner circle in square units, half the span from g0 to g6. For ss = 1 and g0
  // = 0.5, g5 is 3.5, g6 is 3 and g8 is 1.25; the centre is at 1.75, and the circle passes through
  // (1, 1) and (1, -1) measured from mid-height.
  const double g8 = g5 / 2 - g0;
  const double dy1 = g8 * hd2 / ssf;
  const double g12 = g0 * 9598 / 32768;
  const double g12w = g12 * w / ssf;
  const double g13 = ss - g12;
  // Half the outer curve's height at x = g12w, so the left corners of the text rectangle touch
  // that curve. The max keeps rounding from producing a negative root.
  const double dy4 = std::sqrt(std::max(ss * ss - g13 * g13, 0.0)) * hd2 / ssf;
  const double g18w = (g6w - g0w) / 2;
  PathBuilder b;
  b.move_to({w, 0});
  path_arc_to(b, w, hd2, 270, -180);
  if (g18w > 1e-9 && dy1 > 1e-9) {
    // The inner ellipse passes through both right corners; start at the bottom one.
    const double s = std::asin(pin(-1, hd2 / dy1, 1)) * kRadToDeg;
    path_arc_to(b, g18w, dy1, 180 - s, 2 * s);
  }
  b.close();
  return shape_geometry_single_path(b.take(), {g12w, vc - dy4, g0w, vc + dy4}, w, h);
}

// A filled, unstroked closed copy of an open outline, then the outline itself.
ShapeGeometry fill_and_outline(std::vector<PathSegment> open, TextRect text, double w, double h) {
  // The closed copy must be made first, because open is moved into the second path further down.
  std::vector<PathSegment> closed = open;
  closed.push_back(PathSegment::close());
  ShapeGeometry g;
  g.paths.push_back(make_path(std::move(closed), PathFillMode::norm, false));
  g.paths.push_back(make_path(std::move(open), PathFillMode::none, true));
  g.connection_sites = connection_sites_rect(w, h);
  g.text_rect = text;
  return g;
}

ShapeGeometry bracket_pair(std::string_view, double w, double h, const AdjustSource& adj) {
  const double x1 = std::min(w, h) * pin(0, adj[0], 50000) / 100000;
  const Corner round[4] = {{CornerKind::rounded, x1}, {CornerKind::rounded, x1}, {CornerKind::rounded, x1},
                           {CornerKind::rounded, x1}};
  // The left and right brackets are two open subpaths in one builder; the second move_to keeps a
  // line from being drawn between them.
  PathBuilder b;
  b.move_to({x1, h});
  path_arc_to(b, x1, x1, 90, 90);
  b.line_to({0, x1});
  path_arc_to(b, x1, x1, 180, 90);
  b.move_to({w - x1, 0});
  path_arc_to(b, x1, x1, 270, 90);
  b.line_to({w, h - x1});
  path_arc_to(b, x1, x1, 0, 90);
  ShapeGeometry g;
  g.paths.push_back(make_path(corner_rect_path(w, h, round), PathFillMode::norm, false));
  g.paths.push_back(make_path(b.take(), PathFillMode::none, true));
  g.connection_sites = connection_sites_rect(w, h);
  // 0.29289 is 1 - cos 45, so the text corners touch the rounded corners.
  g.text_rect = inset(w, h, 0.29289 * x1);
  return g;
}

ShapeGeometry brace_pair(std::string_view, double w, double h, const AdjustSource& adj) {
  // Each brace stacks four quarter arcs of radius x1, hence the limit of a quarter of the shorter
  // side. For 200 by 100 the maximum is 25, where the straight runs between the arcs have length
  // zero.
  const double x1 = std::min(w, h) * pin(0, adj[0], 25000) / 100000;
  const double x2 = 2 * x1, vc = h / 2;
  const Corner round[4] = {{CornerKind::rounded, x1}, {CornerKind::rounded, x1}, {CornerKind::rounded, x1},
                           {CornerKind::rounded, x1}};
  PathBuilder b;
  b.move_to({x2, h});
  path_arc_to(b, x1, x1, 90, 90);
  b.line_to({x1, vc + x1});
  // These two backward arcs form the point. The first goes from (x1, vc + x1) to (0, vc), the
  // second from there to (x1, vc - x1). The right brace does the same in the opposite direction.
  path_arc_to(b, x1, x1, 0, -90);
  path_arc_to(b, x1, x1, 90, -90);
  b.line_to({x1, x1});
  path_arc_to(b, x1, x1, 180, 90);
  b.move_to({w - x2, 0});
  path_arc_to(b, x1, x1, 270, 90);
  b.line_to({w - x1, vc - x1});
  path_arc_to(b, x1, x1, 180, -90);
  path_arc_to(b, x1, x1, 270, -90);
  b.line_to({w - x1, h - x1});
  path_arc_to(b, x1, x1, 0, 90);
  ShapeGeometry g;
  g.paths.push_back(make_path(corner_rect_path(w, h, round), PathFillMode::norm, false));
  g.paths.push_back(make_path(b.take(), PathFillMode::none, true));
  g.connection_sites = connection_sites_rect(w, h);
  g.text_rect = inset(w, h, 1.2 * x1);
  return g;
}

std::vector<PathSegment> mirrored_x(std::vector<PathSegment> segs, double w) {
  // Maps x to w - x and leaves y alone, so the outline keeps the same box but faces the other way.
  segments_transform(segs, Affine{-1, 0, 0, 1, w, 0});
  return segs;
}

ShapeGeometry bracket(std::string_view name, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  // The pin limits the adjustment and the outer min limits the resulting length, so the two
  // quarter arcs together never exceed the height.
  const double y1 = std::min(ss * pin(0, adj[0], 50000 * h / floor_ss(ss)) / 100000, h / 2);
  PathBuilder b;
  b.move_to({w, h});
  path_arc_to(b, w, y1, 90, 90);
  b.line_to({0, y1});
  path_arc_to(b, w, y1, 180, 90);
  auto segs = b.take();
  // The path is built as a left bracket and reflected only for this name, so changes to the arcs
  // above affect both sides.
  if (name == "rightBracket") segs = mirrored_x(std::move(segs), w);
  return fill_and_outline(std::move(segs), {0, 0, w, h}, w, h);
}

ShapeGeometry brace(std::string_view name, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  // Four arcs of height y1 are stacked, so each may take at most a quarter of the height.
  const double y1 = std::min(ss * pin(0, adj[0], 25000 * h / floor_ss(ss)) / 100000, h / 4);
  // y4 is the lower end of the point, not the point itself, which sits at y4 - y1. With h = 200,
  // y1 = 20 and adj[1] = 50000, y4 is 120 and the point is at y = 100.
  const double y4 = h * pin(0, adj[1], 100000) / 100000 + y1;
  PathBuilder b;
  b.move_to({w, h});
  path_arc_to(b, w / 2, y1, 90, 90);
  b.line_to({w / 2, y4});
  path_arc_to(b, w / 2, y1, 0, -90);
  path_arc_to(b, w / 2, y1, 90, -90);
  b.line_to({w / 2, y1});
  path_arc_to(b, w / 2, y1, 180, 90);
  auto segs = b.take();
  if (name == "rightBrace") segs = mirrored_x(std::move(segs), w);
  return fill_and_outline(std::move(segs), {0, 0, w, h}, w, h);
}

// A quarter of an ellipse centred on the bottom right corner with radii w and h. The text's top
// left corner, at 1 - cos 45 of each side, lies on the arc.
ShapeGeometry pie_wedge(std::string_view, double w, double h, const AdjustSource&) {
  PathBuilder b;
  b.move_to({0, h});
  path_arc_to(b, w, h, 180, 90);
  b.line_to({w, h});
  b.close();
  return shape_geometry_single_path(b.take(), {0.29289 * w, 0.29289 * h, w, h}, w, h);
}

// The strokes are separate two-point subpaths laid over an unstroked filled rectangle. Any name
// other than chartPlus gets the diagonal cross, and chartStar adds only a vertical line to it.
ShapeGeometry chart_marker(std::string_view name, double w, double h, const AdjustSource&) {
  std::vector<PathSegment> marks;
  auto add = [&](Point a, Point b) {
    marks.push_back(PathSegment::move_to(a));
    marks.push_back(PathSegment::line_to(b));
  };
  if (name == "chartPlus") {
    add({w / 2, 0}, {w / 2, h});
    add({0, h / 2}, {w, h / 2});
  } else {
    add({0, 0}, {w, h});
    add({0, h}, {w, 0});
    if (name == "chartStar") add({w / 2, 0}, {w / 2, h});
  }
  ShapeGeometry g;
  g.paths.push_back(make_path(rect_path(w, h), PathFillMode::norm, false));
  g.paths.push_back(make_path(std::move(marks), PathFillMode::none));
  g.connection_sites = connection_sites_rect(w, h);
  g.text_rect = {0, 0, w, h};
  return g;
}

ShapeGeometry non_isosceles_trapezoid(std::string_view, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  const double max_adj = 50000 * w / floor_ss(ss);
  // Each side is limited to half the width on its own, so the top corners can meet but not cross.
  const double a1 = pin(0, adj[0], max_adj), a2 = pin(0, adj[1], max_adj);
  const double x2 = ss * a1 / 100000, dx3 = ss * a2 / 100000;
  ShapeGeometry g = shape_geometry_single_path(polygon({{0, h}, {x2, 0}, {w - dx3, 0}, {w, h}}),
                                               {0.66 * x2, 0.2 * h, w - 0.66 * dx3, h}, w, h);
  g.handles.push_back(handle(x2, 0, 0, 0, ss / 100000, 0, 0, 0, max_adj));
  // This handle is measured from the right edge: its base is w and its step is negative, so moving
  // it left raises adj[1].
  g.handles.push_back(handle(w - dx3, 0, w, 0, -ss / 100000, 0, 1, 0, max_adj));
  return g;
}

ShapeGeometry corner_tabs(std::string_view name, double w, double h, const AdjustSource&) {
  // The tab size is a twentieth of the diagonal, capped at half of each side so that tabs do not
  // overlap. A 300 by 400 box gives 500 / 20 = 25.
  const double d = std::min({std::hypot(w, h) / 20, w / 2, h / 2});
  std::vector<PathSegment> segs;
  if (name == "cornerTabs") {
    append(segs, polygon({{0, 0}, {d, 0}, {0, d}}));
    append(segs, polygon({{w - d, 0}, {w, 0}, {w, d}}));
    append(segs, polygon({{w, h - d}, {w, h}, {w - d, h}}));
    append(segs, polygon({{0, h - d}, {d, h}, {0, h}}));
  } else if (name == "squareTabs") {
    append(segs, polygon({{0, 0}, {d, 0}, {d, d}, {0, d}}));
    append(segs, polygon({{w - d, 0}, {w, 0}, {w, d}, {w - d, d}}));
    append(segs, polygon({{w - d, h - d}, {w, h - d}, {w, h}, {w - d, h}}));
    append(segs, polygon({{0, h - d}, {d, h - d}, {d, h}, {0, h}}));
  } else if (d <= 0) {
    // A box without width or height still gets one closed point here, so the path is not empty and
    // no arc is drawn with zero radius.
    segs = {PathSegment::move_to({0, 0}), PathSegment::close()};
  } else {
    PathBuilder b;
    const struct {
      Point corner, edge;
      double start;
    } quarters[] = {{{0, 0}, {d, 0}, 0}, {{w, 0}, {w, d}, 90}, {{w, h}, {w - d, h}, 180}, {{0, h}, {0, h - d}, 270}};
    // Each quarter disc is centred on its box corner: out to the edge point, 90 degrees clockwise,
    // then back. At the top left that is (d, 0) at angle 0 to (0, d) at angle 90.
    for (const auto& q : quarters) {
      b.move_to(q.corner);
      b.line_to(q.edge);
      path_arc_to(b, d, d, q.start, 90);
      b.close();
    }
    segs = b.take();
  }
  return shape_geometry_single_path(std::move(segs), {d, d, w - d, h - d}, w, h);
}

ShapeGeometry funnel(std::string_view, double w, double h, const AdjustSource&) {
  const double ss = std::min(w, h);
  PathBuilder b;
  // The factors are cos 173 and sin 173, the rim point where the next arc starts. A different
  // start angle there needs new factors here. The sweep of 194 goes over the top and ends at 7
  // degrees.
  b.move_to({w / 2 - 0.992546151641322 * w / 2, h / 4 + 0.12186934340514755 * h / 4});
  path_arc_to(b, w / 2, h / 4, 173, 194);
  // The factors are cos 16.6 and sin 16.6 on the small bottom ellipse centred at h - h / 15. This
  // line is the right wall, and closing the path after the arc draws the left one.
  b.line_to({w / 2 + 0.9583225744651332 * w / 8, h - h / 15 + 0.28568836740497344 * h / 15});
  path_arc_to(b, w / 8, h / 15, 16.6, 146.8);
  b.close();
  // The mouth is an inner ellipse set in by a twentieth of the shorter side, with radii clamped at
  // 0.
  path_ellipse(b, w / 2, h / 4, std::max(w / 2 - ss / 20, 0.0), std::max(h / 4 - ss / 20, 0.0));
  ShapeGeometry g;
  g.paths.push_back(make_path(b.take(), PathFillMode::norm, true, true));
  g.connection_sites = connection_sites_rect(w, h);
  g.text_rect = {w / 4, h / 2, 3 * w / 4, h - h / 15};
  return g;
}

ShapeGeometry gear(std::string_view name, double w, double h, const AdjustSource& adj) {
  const int n = name == "gear6" ? 6 : 9;
  const double cap = n == 6 ? 5380 : 2730;
  const double ss = std::min(w, h);
  const double a1 = pin(0, adj[0], 20000);
  const double th = ss * a1 / 100000;
  // The tooth's side slant is limited by its height a1 and by a cap for the tooth count; negative
  // values count as 0.
  const double a2 = std::min({std::max(adj[1], 0.0), a1, cap});
  const double lfd = ss * a2 / 100000;
  const Point c{w / 2, h / 2};
  const double rx = std::max(w / 2 - th, 0.0), ry = std::max(h / 2 - th, 0.0);
  auto E = [&](double t) { return Point{c.x + rx * std::cos(t), c.y + ry * std::sin(t)}; };
  // Half the angle a tooth's base takes up on the root ellipse. With ss = 200, th = 30 and lfd =
  // 10 it is atan(20 / 70), about 16 degrees, which leaves about 28 of a six-tooth gear's 60
  // degree step for the gap.
  const double alpha = std::atan(((th + lfd) / 2) / std::max(ss / 2 - th, 1e-9));
  const double step = 2 * kPi / n;
  PathBuilder b;
  for (int i = 0; i < n; ++i) {
    // Subtracting a quarter turn puts the first tooth at the top.
    const double theta = i * step - kPi / 2;
    // The outward normal of the ellipse, which differs from the radial direction when rx and ry
    // differ. If both radii vanish the radial direction stands in, which avoids dividing by zero.
    Point nv{ry * std::cos(theta), rx * std::sin(theta)};
    const double len = std::hypot(nv.x, nv.y);
    nv = len > 1e-12 ? Point{nv.x / len, nv.y / len} : Point{std::cos(theta), std::sin(theta)};
    const Point sv{-nv.y, nv.x};
    const Point b1 = E(theta - alpha), b2 = E(theta + alpha);
    if (i == 0) b.move_to(b1);
    // The tooth's corners go out by th along the normal and in by lfd along the tangent from each
    // side, so the tip is 2 * lfd narrower than the base.
    b.line_to({b1.x + th * nv.x + lfd * sv.x, b1.y + th * nv.y + lfd * sv.y});
    b.line_to({b2.x + th * nv.x - lfd * sv.x, b2.y + th * nv.y - lfd * sv.y});
    b.line_to(b2);
    // The arc ends at theta + step - alpha, which is the next tooth's b1, so only the first tooth
    // needs a move_to and the last arc returns to the start.
    path_arc_append(b.segments, c, rx, ry, theta + alpha, step - 2 * alpha);
  }
  b.close();
  const double k = 0.7071067811865476;
  return shape_geometry_single_path(b.take(), {c.x - k * rx, c.y - k * ry, c.x + k * rx, c.y + k * ry}, w, h);
}

ShapeGeometry cloud(std::string_view name, double w, double h, const AdjustSource& adj) {
  return preset_cloud(name, w, h, adj[0], adj[1]);
}

// Names that share a builder are told apart inside it by the name argument. Some rely on a final
// else, such as chartX and plaqueTabs, so a new name mapped to such a builder would silently get
// that shape.
constexpr PresetEntry kBasicEntries[] = {
    {"ellipse", oval},
    {"triangle", triangle},
    {"rtTriangle", rt_triangle},
    {"parallelogram", parallelogram},
    {"trapezoid", trapezoid},
    {"diamond", diamond},
    {"pentagon", regular_polygon},
    {"hexagon", hexagon},
    {"heptagon", regular_polygon},
    {"octagon", octagon},
    {"decagon", regular_polygon},
    {"dodecagon", regular_polygon},
    {"pie", pie_chord},
    {"chord", pie_chord},
    {"arc", arc},
    {"blockArc", block_arc},
    {"teardrop", teardrop},
    {"frame", frame},
    {"halfFrame", half_frame},
    {"corner", corner},
    {"diagStripe", diag_stripe},
    {"plus", plus},
    {"plaque", plaque},
    {"can", can},
    {"cube", cube},
    {"bevel", bevel},
    {"donut", donut_like},
    {"noSmoking", donut_like},
    {"foldedCorner", folded_corner},
    {"smileyFace", smiley_face},
    {"heart", heart},
    {"lightningBolt", lightning_bolt},
    {"sun", sun},
    {"moon", moon},
    {"bracketPair", bracket_pair},
    {"bracePair", brace_pair},
    {"leftBracket", bracket},
    {"rightBracket", bracket},
    {"leftBrace", brace},
    {"rightBrace", brace},
    {"pieWedge", pie_wedge},
    {"chartX", chart_marker},
    {"chartStar", chart_marker},
    {"chartPlus", chart_marker},
    {"nonIsoscelesTrapezoid", non_isosceles_trapezoid},
    {"cornerTabs", corner_tabs},
    {"squareTabs", corner_tabs},
    {"plaqueTabs", corner_tabs},
    {"funnel", funnel},
    {"gear6", gear},
    {"gear9", gear},
    {"cloud", cloud},
};

}  // namespace

// Returns a view of the constant table, which lives for the whole program, so callers own nothing.
std::span<const PresetEntry> presets_basic() { return kBasicEntries; }

// The magnetic-disk flowchart shape reuses the cylinder.
std::vector<GeomPath> cylinder_paths(double w, double h, double ry, PathFillMode top) {
  // can_paths has internal linkage in the unnamed namespace, so this wrapper is what other source
  // files can call.
  return can_paths(w, h, ry, top);
}

}  // namespace quarvelin::geom::detail
