/*
 * Builds preset shapes picked by name from a fixed table: markers, tabs, line callouts, a funnel,
 * gears and several arrows and ribbons. The lookup hands the matched name on to the builder, and
 * builders that serve several names branch on it again, so the table and those tests must agree.
 * Builders work in box coordinates from (0, 0) to (w, h) with y pointing down, and return paths
 * together with connection sites and a text rectangle. They keep no state between calls, so the
 * result depends just on name, size and adjust values.
 */
#include "slide-editor/geom/preset/extra/extra.h"

#include "slide-editor/geom/preset/extra/extra_builders.h"
#include "slide-editor/geom/preset/preset_common.h"
#include "slide-editor/geom/preset/presets.h"

namespace quarvelin::geom {
namespace detail {
namespace {

// Runs from bottom left to top right, with connection sites at the two ends rather than around the
// box.
ShapeGeometry line_inv(std::string_view, double w, double h, const AdjustSource&) {
  ShapeGeometry g;
  g.paths.push_back(make_path({PathSegment::move_to({0, h}), PathSegment::line_to({w, 0})}, PathFillMode::none));
  g.connection_sites = {{0, h}, {w, 0}};
  g.text_rect = {0, 0, w, h};
  return g;
}

ShapeGeometry pie_wedge(std::string_view, double w, double h, const AdjustSource&) {
  PathBuilder b;
  b.move_to({0, h});
  // Radii of the full w and h put the arc's centre at the bottom right corner, so it ends at (w,
  // 0). Its midpoint lies 0.29289 of each side in, where the text box begins.
  path_arc_to(b, w, h, 180, 90);
  b.line_to({w, h});
  b.close();
  return shape_geometry_single_path(b.take(), {0.29289 * w, 0.29289 * h, w, h}, w, h);
}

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
  // The background is filled but not outlined, and the marks are stroked but not filled, so the
  // two cannot share one path.
  g.paths.push_back(make_path(rect_path(w, h), PathFillMode::norm, false));
  g.paths.push_back(make_path(std::move(marks), PathFillMode::none));
  g.connection_sites = connection_sites_rect(w, h);
  g.text_rect = {0, 0, w, h};
  return g;
}

ShapeGeometry offline_storage(std::string_view, double w, double h, const AdjustSource&) {
  ShapeGeometry g;
  g.paths.push_back(make_path(polygon({{0, 0}, {w, 0}, {w / 2, h}})));
  // At 80% of the height the triangle's sides are at 0.4 w and 0.6 w, so the line ends exactly on
  // them. Changing the height means changing both x values.
  g.paths.push_back(make_path({PathSegment::move_to({0.4 * w, 0.8 * h}), PathSegment::line_to({0.6 * w, 0.8 * h})},
                              PathFillMode::none));
  g.connection_sites = {{w / 2, 0}, {w / 4, h / 2}, {w / 2, h}, {3 * w / 4, h / 2}};
  g.text_rect = {w / 4, 0, 3 * w / 4, 0.8 * h};
  return g;
}

ShapeGeometry non_isosceles_trapezoid(std::string_view, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  // Limits each inset to half the width, so the top corners can meet but not cross. For 200 by 100
  // the limit is 100000, which is an inset of 100.
  const double max_adj = 50000 * w / floor_ss(ss);
  const double a1 = pin(0, adj[0], max_adj), a2 = pin(0, adj[1], max_adj);
  const double x2 = ss * a1 / 100000, dx3 = ss * a2 / 100000;
  ShapeGeometry g = shape_geometry_single_path(polygon({{0, h}, {x2, 0}, {w - dx3, 0}, {w, h}}),
                                               {0.66 * x2, 0.2 * h, w - 0.66 * dx3, h}, w, h);
  g.handles.push_back(handle(x2, 0, 0, 0, ss / 100000, 0, 0, 0, max_adj));
  // The right inset grows leftwards, hence the origin at w and the negative scale.
  g.handles.push_back(handle(w - dx3, 0, w, 0, -ss / 100000, 0, 1, 0, max_adj));
  return g;
}

ShapeGeometry corner_tabs(std::string_view name, double w, double h, const AdjustSource&) {
  // Tabs are a twentieth of the diagonal, cut to half of either side so that they cannot overlap:
  // a 300 by 400 box gives 25.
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
    segs = {PathSegment::move_to({0, 0}), PathSegment::close()};
  } else {
    PathBuilder b;
    const struct {
      Point corner, edge;
      double start;
    } quarters[] = {{{0, 0}, {d, 0}, 0}, {{w, 0}, {w, d}, 90}, {{w, h}, {w - d, h}, 180}, {{0, h}, {0, h - d}, 270}};
    // Each quarter goes from the corner along one edge, then arcs a quarter turn to the adjoining
    // edge. Start angles advance by 90 degrees along with the corners.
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

ShapeGeometry line_callout(std::string_view name, double w, double h, const AdjustSource& adj) {
  const int n = name.back() - '0';
  const bool accent = name.starts_with("accent");
  const bool bordered = name.find("order") != std::string_view::npos;
  std::vector<Point> leader;
  for (int k = 0; k <= n; ++k) {
    // Even indexes hold y and odd ones x. Pinning at 10000000 keeps a point within 100 times the
    // box size of the origin.
    const double y = pin(-10000000, adj[static_cast<std::size_t>(2 * k)], 10000000) * h / 100000;
    const double x = pin(-10000000, adj[static_cast<std::size_t>(2 * k + 1)], 10000000) * w / 100000;
    leader.push_back({x, y});
  }
  ShapeGeometry g;
  // Without a border the box still gets its fill; just its outline is switched off.
  g.paths.push_back(make_path(rect_path(w, h), PathFillMode::norm, bordered));
  if (accent)
    g.paths.push_back(make_path({PathSegment::move_to({leader[0].x, 0}), PathSegment::line_to({leader[0].x, h})},
                                PathFillMode::none));
  PathBuilder b;
  b.move_to(leader[0]);
  for (std::size_t k = 1; k < leader.size(); ++k) b.line_to(leader[k]);
  g.paths.push_back(make_path(b.take(), PathFillMode::none));
  g.connection_sites = connection_sites_rect(w, h);
  g.text_rect = {0, 0, w, h};
  return g;
}

ShapeGeometry funnel(std::string_view, double w, double h, const AdjustSource&) {
  const double ss = std::min(w, h);
  PathBuilder b;
  // These factors are the cosine and sine of 173 degrees, and those of the lower arc belong to
  // 16.6. They must match the start angles passed to path_arc_to, which draws on from the current
  // point.
  b.move_to({w / 2 - 0.992546151641322 * w / 2, h / 4 + 0.12186934340514755 * h / 4});
  path_arc_to(b, w / 2, h / 4, 173, 194);
  b.line_to({w / 2 + 0.9583225744651332 * w / 8, h - h / 15 + 0.28568836740497344 * h / 15});
  path_arc_to(b, w / 8, h / 15, 16.6, 146.8);
  b.close();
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
  // The taper may not exceed the tooth height, so the tooth's top, roughly th - lfd wide, does not
  // turn inside out.
  const double a2 = std::min({std::max(adj[1], 0.0), a1, cap});
  const double lfd = ss * a2 / 100000;
  const Point c{w / 2, h / 2};
  const double rx = std::max(w / 2 - th, 0.0), ry = std::max(h / 2 - th, 0.0);
  auto E = [&](double t) { return Point{c.x + rx * std::cos(t), c.y + ry * std::sin(t)}; };
  // Half the angle a tooth takes up at its base. With a shorter side of 100, th 15 and lfd 3, it
  // is atan(9 / 35), about 14.4 degrees.
  const double alpha = std::atan(((th + lfd) / 2) / std::max(ss / 2 - th, 1e-9));
  const double step = 2 * kPi / n;
  PathBuilder b;
  for (int i = 0; i < n; ++i) {
    const double theta = i * step - kPi / 2;
    // Outward normal of the ellipse, which differs from the direction to the centre unless the box
    // is square. The fallback covers both radii being 0.
    Point nv{ry * std::cos(theta), rx * std::sin(theta)};
    const double len = std::hypot(nv.x, nv.y);
    nv = len > 1e-12 ? Point{nv.x / len, nv.y / len} : Point{std::cos(theta), std::sin(theta)};
    const Point sv{-nv.y, nv.x};
    const Point b1 = E(theta - alpha), b2 = E(theta + alpha);
    if (i == 0) b.move_to(b1);
    b.line_to({b1.x + th * nv.x + lfd * sv.x, b1.y + th * nv.y + lfd * sv.y});
    b.line_to({b2.x + th * nv.x - lfd * sv.x, b2.y + th * nv.y - lfd * sv.y});
    b.line_to(b2);
    // The root arc ends where the next tooth begins, which is why just the first tooth needs a
    // move. After the last tooth it returns to the starting point.
    path_arc_append(b.segments, c, rx, ry, theta + alpha, step - 2 * alpha);
  }
  b.close();
  const double k = 0.7071067811865476;
  return shape_geometry_single_path(b.take(), {c.x - k * rx, c.y - k * ry, c.x + k * rx, c.y + k * ry}, w, h);
}

// Names must be unique, as the first match wins. Those using line_callout must end in a segment
// count, and a gear name other than gear6 gets nine teeth.
constexpr PresetEntry kEntries[] = {
    {"lineInv", line_inv},
    {"pieWedge", pie_wedge},
    {"chartX", chart_marker},
    {"chartStar", chart_marker},
    {"chartPlus", chart_marker},
    {"flowChartOfflineStorage", offline_storage},
    {"nonIsoscelesTrapezoid", non_isosceles_trapezoid},
    {"cornerTabs", corner_tabs},
    {"squareTabs", corner_tabs},
    {"plaqueTabs", corner_tabs},
    {"callout1", line_callout},
    {"callout2", line_callout},
    {"callout3", line_callout},
    {"accentCallout1", line_callout},
    {"accentCallout2", line_callout},
    {"accentCallout3", line_callout},
    {"borderCallout2", line_callout},
    {"borderCallout3", line_callout},
    {"accentBorderCallout1", line_callout},
    {"accentBorderCallout2", line_callout},
    {"accentBorderCallout3", line_callout},
    {"funnel", funnel},
    {"gear6", gear},
    {"gear9", gear},
    {"curvedRightArrow", extra_curved_arrow},
    {"curvedLeftArrow", extra_curved_arrow},
    {"curvedUpArrow", extra_curved_arrow},
    {"curvedDownArrow", extra_curved_arrow},
    {"swooshArrow", extra_swoosh_arrow},
    {"leftRightArrowCallout", extra_arrow_callout},
    {"upDownArrowCallout", extra_arrow_callout},
    {"quadArrowCallout", extra_arrow_callout},
    {"circularArrow", extra_circular_arrow},
    {"leftCircularArrow", extra_circular_arrow},
    {"leftRightCircularArrow", extra_circular_arrow},
    {"ellipseRibbon", extra_ellipse_ribbon},
    {"ellipseRibbon2", extra_ellipse_ribbon},
    {"leftRightRibbon", extra_left_right_ribbon},
};

}  // namespace
}  // namespace detail

// Matching is exact and case-sensitive, and nullopt lets the caller tell an unknown name from a
// built shape.
std::optional<ShapeGeometry> preset_geometry_build_extra(std::string_view name, double w, double h,
                                                         const AdjustSource& adj) {
  for (const auto& e : detail::kEntries)
    if (e.name.size() == name.size() && e.name == name) return e.build(name, w, h, adj);
  return std::nullopt;
}

}  // namespace quarvelin::geom
