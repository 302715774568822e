// Wedge callouts, clouds, ribbons, scrolls and the multidocument pages.
#include "slide-editor/geom/preset/preset_common.h"
#include "slide-editor/geom/preset/shared_builders.h"

namespace quarvelin::geom {
using namespace detail;

// The edge is chosen from the tip's position first, then the outline is emitted in one pass, so
// the tail needs no second path and no union with the box.
ShapeGeometry preset_wedge_callout(double w, double h, double adj1, double adj2, double corner) {
  const double hc = w / 2, vc = h / 2;
  const double r = std::min({corner, w / 2, h / 2});
  const Point tip{hc + w * adj1 / 100000, vc + h * adj2 / 100000};
  // Dividing by the box size compares offsets as shares of each side, so a wide box does not
  // favour left and right. The 1e-9 floor avoids division by zero when a side is 0.
  const double nx = (tip.x - hc) / std::max(w, 1e-9);
  const double ny = (tip.y - vc) / std::max(h, 1e-9);
  enum Side { kNone, kTop, kRight, kBottom, kLeft } side = kNone;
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
  // A zero radius adds no arc, and the straight edges then meet in sharp corners.
  auto corner_arc = [&](Point centre, double start) {
    if (r > 0) path_arc_centered(b, centre, r, r, start, 90);
  };
  // Called on each edge, but adds points just for the chosen one; a must be the base point reached
  // first on the walk.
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
  tail(kBottom, {bx2, h}, {bx1, h});
  b.line_to({r, h});
  corner_arc({r, h - r}, 90);
  tail(kLeft, {0, by2}, {0, by1});
  b.line_to({0, r});
  corner_arc({r, r}, 180);
  b.close();

  // 0.29289 is 1 - cos 45°, so the text corners touch the rounding: a radius of 10 insets the text
  // by about 2.9.
  ShapeGeometry g = shape_geometry_single_path(b.take(), inset(w, h, 0.29289 * r), w, h);
  // Origin and scale here repeat the tip formula above. The two must change together, or the
  // handle and the drawn tip part ways.
  g.handles.push_back(handle(tip.x, tip.y, hc, vc, w / 100000, h / 100000, 0, -1000000, 1000000));
  return g;
}

namespace {

struct CloudArc {
  double wr, hr, st, sw;
};
constexpr CloudArc kCloudOutline[] = {
    {6753, 9190, -11429249, 7426832}, {5333, 7267, -8646143, 5396714}, {4365, 5945, -8748475, 5983381},
    {4857, 6595, -7859164, 7034504},  {5333, 7273, -4722533, 6541615}, {6775, 9220, -2776035, 7816140},
    {5785, 7867, 37501, 6842000},     {6752, 9215, 1347096, 6910353},  {7720, 10543, 3974558, 4542661},
    {4360, 5918, -16496525, 8804134}, {4345, 5945, -14809710, 9151131},
};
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
  // A pure scale from the 43200 grid to the box: at w 432 the factor is 0.01, so the outline's
  // start x of 3900 becomes 39.
  const Affine grid{w / 43200, 0, 0, h / 43200, 0, 0};
  PathBuilder outline;
  outline.move_to({3900, 14370});
  for (const auto& a : kCloudOutline) path_arc_to_visual(outline, a.wr, a.hr, a.st / 60000, a.sw / 60000);
  outline.close();
  auto outline_segs = outline.take();
  segments_transform(outline_segs, grid);

  ShapeGeometry g;
  g.paths.push_back(make_path(std::move(outline_segs)));
  g.connection_sites = connection_sites_rect(w, h);
  // The text box uses a 21600 grid, half as fine as the outline's, so these numbers cannot be
  // mixed with the arc data.
  g.text_rect = {w * 2977 / 21600, h * 3262 / 21600, w * 17087 / 21600, h * 17337 / 21600};
  // Names other than cloudCallout get the inner strokes as an unfilled path and return from this
  // branch, so adj1 and adj2 have no effect on them.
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
    if (l <= 0.9 && p.x > 0.1 * w && p.x < 0.9 * w && p.y > 0.1 * h && p.y < 0.9 * h) continue;
    append(bubbles, ellipse(p.x, p.y, m * w, m * h));
  }
  g.paths.push_back(make_path(std::move(bubbles)));
  g.handles.push_back(handle(tip.x, tip.y, c.x, c.y, w / 100000, h / 100000, 0, -1000000, 1000000));
  return g;
}

ShapeGeometry preset_ribbon(int design, double w, double h, double adj1, double adj2) {
  const double a1 = clampv(adj1, 0, 33333);
  const double a2 = clampv(adj2, 25000, 75000);
  // The band is centred and takes a2 of the width. For w 160 and a2 50000, x2 is 40, x9 is 120, u
  // is 50 and v is 110. The lower limit of 25000 keeps the band at least w / 4 wide, so the two w
  // / 16 folds never meet.
  const double x2 = (w - w * a2 / 100000) / 2, x9 = w - x2;
  const double t = h * a1 / 100000;
  const double u = x2 + w / 16, v = x9 - w / 16, e = w / 8;
  std::vector<PathSegment> ends, folds, band;
  TextRect text;
  if (design == 0) {
    // The ends run inwards to u and v, past the band's edges. That overlap is hidden because the
    // band is added to the geometry last.
    ends = polygon({{0, 0}, {u, 0}, {u, h - t}, {0, h - t}, {e, (h - t) / 2}});
    append(ends, polygon({{w, 0}, {v, 0}, {v, h - t}, {w, h - t}, {w - e, (h - t) / 2}}));
    folds = polygon({{x2, t}, {u, t}, {u, 0}});
    append(folds, polygon({{x9, t}, {v, t}, {v, 0}}));
    band = polygon({{x2, t}, {x9, t}, {x9, h}, {x2, h}});
    text = {x2, t, x9, h};
  } else {
    // The same pieces mirrored top to bottom: the band now sits at the top and the ends hang t
    // lower. Any design other than 0 lands here.
    ends = polygon({{0, t}, {u, t}, {u, h}, {0, h}, {e, (t + h) / 2}});
    append(ends, polygon({{w, t}, {v, t}, {v, h}, {w, h}, {w - e, (t + h) / 2}}));
    folds = polygon({{x2, h - t}, {u, h - t}, {u, h}});
    append(folds, polygon({{x9, h - t}, {v, h - t}, {v, h}}));
    band = polygon({{x2, 0}, {x9, 0}, {x9, h - t}, {x2, h - t}});
    text = {x2, 0, x9, h - t};
  }
  ShapeGeometry g;
  g.paths.push_back(make_path(std::move(ends)));
  g.paths.push_back(make_path(std::move(folds), PathFillMode::darkenLess));
  g.paths.push_back(make_path(std::move(band)));
  g.connection_sites = connection_sites_rect(w, h);
  g.text_rect = text;
  return g;
}

ShapeGeometry preset_scroll(int design, double w, double h, double adj1) {
  const double a = clampv(adj1, 0, 25000);
  const double ss = std::min(w, h);
  // The roll size comes from the shorter side, so it does not stretch with the box: 200 by 100
  // with adj1 12500 gives c 12.5, c2 6.25 and c4 3.125. At 0 the rolls collapse and the sheet
  // fills the box.
  const double c = ss * a / 100000, c2 = c / 2, c4 = c / 4;
  const double hc = w / 2, vc = h / 2;
  std::vector<PathSegment> body, curls;
  TextRect text;
  if (design == 0) {
    body = polygon({{c, c2}, {w - c2, c2}, {w - c2, h - c2}, {c, h - c2}});
    append(body, ellipse(c2, vc, c2, vc));
    curls = ellipse(w - c2, c2, c2, c2);
    append(curls, ellipse(c2, h - c, c4, c4));
    text = {c, c2, w - c2, h - c2};
  } else {
    // The other layout with the axes swapped: the roll lies along the top instead of down the left
    // side.
    body = polygon({{c2, c}, {w - c2, c}, {w - c2, h - c2}, {c2, h - c2}});
    append(body, ellipse(hc, c2, hc, c2));
    curls = ellipse(c2, h - c2, c2, c2);
    append(curls, ellipse(w - c, c2, c4, c4));
    text = {c2, c, w - c2, h - c2};
  }
  ShapeGeometry g;
  g.paths.push_back(make_path(std::move(body)));
  g.paths.push_back(make_path(std::move(curls), PathFillMode::darkenLess));
  g.connection_sites = connection_sites_rect(w, h);
  g.text_rect = text;
  return g;
}

namespace {
// Maps a point on a 21600 by 21600 grid to the box, so (10800, 5400) lands at half the width and a
// quarter of the height.
Point grid(double x, double y, double w, double h) { return {x * w / 21600, y * h / 21600}; }
}  // namespace

std::vector<PathSegment> multidoc_front_page(double w, double h) {
  auto g = [&](double x, double y) { return grid(x, y, w, h); };
  // The first control point lies below the grid at 23542, yet the curve itself peaks near 21555
  // and stays inside the box.
  return {PathSegment::move_to(g(0, 20782)), PathSegment::cubic_to(g(9298, 23542), g(9298, 18022), g(18595, 18022)),
          PathSegment::line_to(g(18595, 3675)), PathSegment::line_to(g(0, 3675)), PathSegment::close()};
}

std::vector<PathSegment> multidoc_middle_page(double w, double h) {
  auto g = [&](double x, double y) { return grid(x, y, w, h); };
  // Left open on purpose of shape: it starts at y 3675, the front page's top edge, and ends at x
  // 18595, its right edge, so the covered part has no line.
  return {PathSegment::move_to(g(1532, 3675)), PathSegment::line_to(g(1532, 1815)),
          PathSegment::line_to(g(20000, 1815)), PathSegment::line_to(g(20000, 16252)),
          PathSegment::cubic_to(g(19298, 16252), g(18595, 16352), g(18595, 16352))};
}

std::vector<PathSegment> multidoc_back_page(double w, double h) {
  auto g = [&](double x, double y) { return grid(x, y, w, h); };
  // Joins the middle page in the same way, starting on its top edge at y 1815 and ending on its
  // right edge at x 20000.
  return {PathSegment::move_to(g(2972, 1815)), PathSegment::line_to(g(2972, 0)), PathSegment::line_to(g(21600, 0)),
          PathSegment::line_to(g(21600, 14392)),
          PathSegment::cubic_to(g(20800, 14392), g(20000, 14467), g(20000, 14467))};
}

}  // namespace quarvelin::geom
