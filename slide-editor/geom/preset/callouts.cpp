// Callouts: wedge, cloud and line callouts.
#include "slide-editor/geom/preset/preset_common.h"
#include "slide-editor/geom/preset/presets.h"
#include "slide-editor/geom/preset/shared_builders.h"

namespace quarvelin::geom {

using namespace detail;

// Walks the box clockwise from the top left, y pointing down, as one closed contour into which the
// tail is spliced on at most one edge.
ShapeGeometry preset_wedge_callout(double w, double h, double adj1, double adj2, double corner) {
  const double hc = w / 2, vc = h / 2;
  // Cutting the radius to half the shorter side lets two arcs on an edge meet but not overlap:
  // corner 60 on a 120 by 80 box becomes 40.
  const double r = std::min({corner, w / 2, h / 2});
  // Offsets run from the centre in 1/100000 of each side. With w 120, h 80, adj1 -25000 and adj2
  // 62500 the tip lands at (30, 90), so nx is -0.25, ny is 0.625 and the tail leaves through the
  // bottom edge.
  const Point tip{hc + w * adj1 / 100000, vc + h * adj2 / 100000};
  const double nx = (tip.x - hc) / std::max(w, 1e-9);
  const double ny = (tip.y - vc) / std::max(h, 1e-9);
  enum Side { kNone, kTop, kRight, kBottom, kLeft } side = kNone;
  // A tip strictly inside the box keeps kNone and gets no tail. A tie between the two offsets goes
  // to top or bottom, because the comparison is strict.
  if (!(tip.x > 0 && tip.x < w && tip.y > 0 && tip.y < h)) {
    if (std::fabs(nx) > std::fabs(ny))
      side = nx < 0 ? kLeft : kRight;
    else
      side = ny < 0 ? kTop : kBottom;
  }
  const double bx1 = tip.x < hc ? 2 * w / 12 : 5 * w / 12;
  const double bx2 = tip.x < hc ? 5 * w / 12 : 9 * w / 12;
  const double by1 = tip.y < vc ? 2 * h / 12 : 5 * h / 12;
  const double by2 = tip.y < vc ? 5 * h / 12 : 9 * h / 12;

  PathBuilder b;
  auto corner_arc = [&](Point centre, double start) {
    if (r > 0) path_arc_centered(b, centre, r, r, start, 90);
  };
  auto tail = [&](Side s, Point a, Point c) {
    if (side != s) return;
    b.line_to(a);
    b.line_to(tip);
    b.line_to(c);
  };
  b.move_to({r, 0});
  tail(kTop, {bx1, 0}, {bx2, 0});
  b.line_to({w - r, 0});
  corner_arc({w - r, r}, 270);
  tail(kRight, {w, by1}, {w, by2});
  b.line_to({w, h - r});
  corner_arc({w - r, h - r}, 0);
  // The bottom edge is walked right to left and the left edge upwards, so their base points are
  // passed in reverse. In the other order the edge would double back on itself.
  tail(kBottom, {bx2, h}, {bx1, h});
  b.line_to({r, h});
  corner_arc({r, h - r}, 90);
  tail(kLeft, {0, by2}, {0, by1});
  b.line_to({0, r});
  corner_arc({r, r}, 180);
  b.close();

  ShapeGeometry g = shape_geometry_single_path(b.take(), inset(w, h, 0.29289 * r), w, h);
  g.handles.push_back(handle(tip.x, tip.y, hc, vc, w / 100000, h / 100000, 0, -1000000, 1000000));
  return g;
}

namespace {

// An arc with no start point of its own: it continues from where the previous one ended. Radii are
// in units of a 43200 by 43200 grid; st and sw are in 1/60000 of a degree, so 5400000 would mean
// 90 degrees.
struct CloudArc {
  double wr, hr, st, sw;
};

// Row order is part of the shape, since changing one arc shifts the arcs after it.
constexpr CloudArc kCloudOutline[] = {
    {6753, 9190, -11429249, 7426832}, {5333, 7267, -8646143, 5396714}, {4365, 5945, -8748475, 5983381},
    {4857, 6595, -7859164, 7034504},  {5333, 7273, -4722533, 6541615}, {6775, 9220, -2776035, 7816140},
    {5785, 7867, 37501, 6842000},     {6752, 9215, 1347096, 6910353},  {7720, 10543, 3974558, 4542661},
    {4360, 5918, -16496525, 8804134}, {4345, 5945, -14809710, 9151131},
};

// Each stroke brings its own start point, so these rows do not depend on one another.
struct CloudStroke {
  double x, y, wr, hr, st, sw;
};

constexpr CloudStroke kCloudInner[] = {
    {4693, 26177, 4345, 5945, 5204520, 1585770},   {6928, 34899, 4360, 5918, 4416628, 686848},
    {16478, 39090, 6752, 9215, 8257449, 844866},   {28827, 34751, 6752, 9215, 387196, 959901},
    {34129, 22954, 5785, 7867, -4217541, 4255042}, {41798, 15354, 5333, 7273, 1819082, 1665090},
    {38324, 5426, 4857, 6595, -824660, 891534},    {29078, 3952, 4857, 6595, -8950887, 1091722},
    {22141, 4720, 4365, 5945, -9809656, 1061181},  {14000, 5192, 6753, 9190, -4002417, 739161},
    {4127, 15789, 6753, 9190, 9459261, 711490},
};

}  // namespace

ShapeGeometry preset_cloud(std::string_view name, double w, double h, double adj1, double adj2) {
  const Affine grid{w / 43200, 0, 0, h / 43200, 0, 0};
  PathBuilder outline;
  outline.move_to({3900, 14370});
  // Arcs are built on the square grid and scaled afterwards. Scaling the radii first would apply
  // the same angles to a differently stretched ellipse and move the end points whenever w and h
  // differ.
  for (const auto& a : kCloudOutline) path_arc_to_visual(outline, a.wr, a.hr, a.st / 60000, a.sw / 60000);
  outline.close();
  auto outline_segs = outline.take();
  segments_transform(outline_segs, grid);

  ShapeGeometry g;
  g.paths.push_back(make_path(std::move(outline_segs)));
  g.connection_sites = connection_sites_rect(w, h);
  g.text_rect = {w * 2977 / 21600, h * 3262 / 21600, w * 17087 / 21600, h * 17337 / 21600};
  if (name != "cloudCallout") {
    PathBuilder inner;
    for (const auto& s : kCloudInner) {
      inner.move_to({s.x, s.y});
      path_arc_to_visual(inner, s.wr, s.hr, s.st / 60000, s.sw / 60000);
    }
    auto segs = inner.take();
    segments_transform(segs, grid);
    g.paths.push_back(make_path(std::move(segs), PathFillMode::none));
    return g;
  }
  const Point c{w / 2, h / 2};
  const Point tip{c.x + w * adj1 / 100000, c.y + h * adj2 / 100000};
  std::vector<PathSegment> bubbles;
  constexpr double kBubbles[3][2] = {{0.55, 0.06}, {0.75, 0.045}, {0.95, 0.03}};
  for (const auto& [l, m] : kBubbles) {
    const Point p{c.x + l * (tip.x - c.x), c.y + l * (tip.y - c.y)};
    // Bubbles centred in the middle 80% of the box are dropped, but the one at 0.95 escapes the
    // test and is drawn wherever the tip is. On a 100 by 100 box with the tip at (30, 110) the
    // centres are (39, 83), (35, 95) and (31, 107), so just the first is skipped.
    if (l <= 0.9 && p.x > 0.1 * w && p.x < 0.9 * w && p.y > 0.1 * h && p.y < 0.9 * h) continue;
    append(bubbles, ellipse(p.x, p.y, m * w, m * h));
  }
  g.paths.push_back(make_path(std::move(bubbles)));
  g.handles.push_back(handle(tip.x, tip.y, c.x, c.y, w / 100000, h / 100000, 0, -1000000, 1000000));
  return g;
}

}  // namespace quarvelin::geom

namespace quarvelin::geom::detail {
namespace {

ShapeGeometry wedge_callout(std::string_view name, double w, double h, const AdjustSource& adj) {
  // The third adjust value is a share of the shorter side: 25000 on a 120 by 80 box gives a radius
  // of 20.
  const double corner =
      name == "wedgeRectCallout" ? 0.0 : std::min(w, h) * pin(0, adj[2], 50000) / 100000;
  return preset_wedge_callout(w, h, adj[0], adj[1], corner);
}

ShapeGeometry wedge_ellipse_callout(std::string_view, double w, double h, const AdjustSource& adj) {
  const double rx = w / 2, ry = h / 2;
  const Point tip{rx + w * adj[0] / 100000, ry + h * adj[1] / 100000};
  const double beta = std::atan2(tip.y - ry, tip.x - rx) * kRadToDeg;
  // The gap for the tail is 10 degrees either way as seen from the centre, which on a stretched
  // ellipse is not the same as 10 degrees of the arc's parameter, hence the conversion.
  const double p1 = visual_to_parametric(beta + 10, rx, ry);
  const double p2 = visual_to_parametric(beta - 10, rx, ry);
  double sweep = p2 - p1;
  // The arc must go the long way round, away from the tip. On a circle with the tip straight
  // below, p1 is 100 and p2 is 80, so -20 becomes 340.
  if (sweep <= 0) sweep += 360;
  PathBuilder b;
  b.move_to({rx + rx * std::cos(p1 * kDegToRad), ry + ry * std::sin(p1 * kDegToRad)});
  path_arc_to(b, rx, ry, p1, sweep);
  b.line_to(tip);
  b.close();
  ShapeGeometry g = shape_geometry_single_path(b.take(), {0.14645 * w, 0.14645 * h, 0.85355 * w, 0.85355 * h}, w, h);
  g.handles.push_back(handle(tip.x, tip.y, rx, ry, w / 100000, h / 100000, 0, -1000000, 1000000));
  return g;
}

ShapeGeometry border_callout1(std::string_view, double w, double h, const AdjustSource& adj) {
  // Adjust values come in pairs with y first. Unlike line_callout, nothing is pinned here.
  const double y1 = h * adj[0] / 100000, x1 = w * adj[1] / 100000;
  const double y2 = h * adj[2] / 100000, x2 = w * adj[3] / 100000;
  ShapeGeometry g;
  g.paths.push_back(make_path(rect_path(w, h)));
  g.paths.push_back(make_path({PathSegment::move_to({x1, y1}), PathSegment::line_to({x2, y2})}, PathFillMode::none));
  g.connection_sites = connection_sites_rect(w, h);
  g.text_rect = {0, 0, w, h};
  return g;
}

ShapeGeometry cloud_callout(std::string_view name, double w, double h, const AdjustSource& adj) {
  return preset_cloud(name, w, h, adj[0], adj[1]);
}

ShapeGeometry line_callout(std::string_view name, double w, double h, const AdjustSource& adj) {
  // The last character of the name is the number of leader segments, so callout3 reads four points
  // from adj[0] to adj[7]. The name must be non-empty and end in a digit.
  const int n = name.back() - '0';
  const bool accent = name.starts_with("accent");
  // Searching for "order" matches both "borderCallout" and "accentBorderCallout", whose capital B
  // would defeat a search for "border".
  const bool bordered = name.find("order") != std::string_view::npos;
  std::vector<Point> leader;
  for (int k = 0; k <= n; ++k) {
    const double y = pin(-10000000, adj[static_cast<std::size_t>(2 * k)], 10000000) * h / 100000;
    const double x = pin(-10000000, adj[static_cast<std::size_t>(2 * k + 1)], 10000000) * w / 100000;
    leader.push_back({x, y});
  }
  ShapeGeometry g;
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

constexpr PresetEntry kCalloutsEntries[] = {
    {"wedgeRectCallout", wedge_callout},
    {"wedgeRoundRectCallout", wedge_callout},
    {"wedgeEllipseCallout", wedge_ellipse_callout},
    {"borderCallout1", border_callout1},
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
    {"cloudCallout", cloud_callout},
};

}  // namespace

std::span<const PresetEntry> presets_callouts() { return kCalloutsEntries; }

}  // namespace quarvelin::geom::detail
