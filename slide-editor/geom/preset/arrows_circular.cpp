// Circular arrows: a band along an elliptical arc with one or two heads. Angles
// are reduced modulo 360 degrees; each head is found by intersecting one
// straight line with the band's two edges.
#include "slide-editor/geom/preset/preset_common.h"
#include "slide-editor/geom/preset/presets.h"

namespace quarvelin::geom::detail {
namespace {

struct Band {
  Point c;
  Point rm, ro, ri;  // radii of the middle line and the outer and inner edges
  double hs = 0;     // half the head's width

  // The parametric angle (degrees) of the point of ellipse R seen in direction theta (degrees).
  static double par(double theta, Point r) {
    return std::atan2(r.x * std::sin(theta * kDegToRad), r.y * std::cos(theta * kDegToRad)) * kRadToDeg;
  }
  Point at(Point r, double phi) const {
    return {c.x + r.x * std::cos(phi * kDegToRad), c.y + r.y * std::sin(phi * kDegToRad)};
  }
  // The parametric angle (degrees) of Q read on ellipse R.
  double pang(Point q, Point r) const {
    return std::atan2((q.y - c.y) / std::max(r.y, 1e-9), (q.x - c.x) / std::max(r.x, 1e-9)) * kRadToDeg;
  }
};

double norm360(double x) {
  const double r = std::fmod(x, 360.0);
  return r < 0 ? r + 360 : r;
}

struct Head {
  Point b, w1, t, w2, e;
};

// Where the line d + s*u meets the edge with radii r: the outer edge takes the
// first crossing ahead, the inner edge the last one behind; a miss keeps d.
Point edge_hit(const Band& band, Point d, Point u, Point r, bool outer) {
  const Point rr{std::max(r.x, 1e-9), std::max(r.y, 1e-9)};
  const Point p{(d.x - band.c.x) / rr.x, (d.y - band.c.y) / rr.y};
  const Point v{u.x / rr.x, u.y / rr.y};
  const double A = v.x * v.x + v.y * v.y;
  const double B = 2 * (v.x * p.x + v.y * p.y);
  const double C = p.x * p.x + p.y * p.y - 1;
  const double disc = B * B - 4 * A * C;
  if (A < 1e-18 || disc < 0) return d;
  const double sq = std::sqrt(disc);
  double s;
  if (outer) {
    s = (-B - sq) / (2 * A);
    if (s < 0) s = (sq - B) / (2 * A);
  } else {
    s = (sq - B) / (2 * A);
    if (s > 0) s = (-B - sq) / (2 * A);
  }
  return {d.x + s * u.x, d.y + s * u.y};
}

Head arrowhead(const Band& band, double theta, double delta) {
  Head hd;
  hd.t = band.at(band.rm, Band::par(theta + delta, band.rm));
  const Point d = band.at(band.rm, Band::par(theta, band.rm));
  const double len = std::hypot(hd.t.x - band.c.x, hd.t.y - band.c.y);
  const Point u = len > 1e-12 ? Point{(hd.t.x - band.c.x) / len, (hd.t.y - band.c.y) / len} : Point{1, 0};
  hd.w1 = {d.x + band.hs * u.x, d.y + band.hs * u.y};
  hd.w2 = {d.x - band.hs * u.x, d.y - band.hs * u.y};
  hd.b = edge_hit(band, d, u, band.ro, true);
  hd.e = edge_hit(band, d, u, band.ri, false);
  return hd;
}

}  // namespace

ShapeGeometry circular_arrow(std::string_view name, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  ShapeGeometry g;
  g.connection_sites = connection_sites_rect(w, h);
  g.text_rect = {0, 0, w, h};
  if (ss <= 0) {
    g.paths.push_back(make_path(rect_path(w, h)));
    return g;
  }
  const double a5 = pin(0, adj[4], 25000);
  const double a1 = pin(0, adj[0], 2 * a5);
  const double th = ss * a1 / 100000;
  Band band;
  band.hs = ss * a5 / 100000;
  band.c = {w / 2, h / 2};
  band.rm = {std::max(w / 2 - band.hs, th / 2), std::max(h / 2 - band.hs, th / 2)};
  band.ro = {band.rm.x + th / 2, band.rm.y + th / 2};
  band.ri = {std::max(band.rm.x - th / 2, 0.0), std::max(band.rm.y - th / 2, 0.0)};
  const double head_ang = std::fmod(adj[1] / 60000, 360.0);
  const double end_ang = std::fmod(adj[2] / 60000, 360.0);
  const double start_ang = std::fmod(adj[3] / 60000, 360.0);

  PathBuilder b;
  if (name == "leftRightCircularArrow") {
    const Head hs = arrowhead(band, start_ang, -head_ang);
    const Head he = arrowhead(band, end_ang, head_ang);
    b.move_to(hs.b);
    const double a_sb = band.pang(hs.b, band.ro), a_eb = band.pang(he.b, band.ro);
    path_arc_to(b, band.ro.x, band.ro.y, a_sb, norm360(a_eb - a_sb));
    for (const Point& p : {he.w1, he.t, he.w2, he.e}) b.line_to(p);
    const double a_ee = band.pang(he.e, band.ri), a_se = band.pang(hs.e, band.ri);
    path_arc_to(b, band.ri.x, band.ri.y, a_ee, -norm360(a_ee - a_se));
    for (const Point& p : {hs.w2, hs.t, hs.w1}) b.line_to(p);
    b.close();
  } else {
    const bool clockwise = name == "circularArrow";
    const Head hd = arrowhead(band, end_ang, head_ang);
    const Point s = band.at(band.ro, Band::par(start_ang, band.ro));
    b.move_to(s);
    const double a0 = band.pang(s, band.ro), ab = band.pang(hd.b, band.ro);
    path_arc_to(b, band.ro.x, band.ro.y, a0, clockwise ? norm360(ab - a0) : -norm360(a0 - ab));
    for (const Point& p : {hd.w1, hd.t, hd.w2, hd.e}) b.line_to(p);
    const double ae = band.pang(hd.e, band.ri);
    const double as = band.pang(band.at(band.ri, Band::par(start_ang, band.ri)), band.ri);
    path_arc_to(b, band.ri.x, band.ri.y, ae, clockwise ? -norm360(ae - as) : norm360(as - ae));
    b.close();
  }
  g.paths.push_back(make_path(b.take()));
  return g;
}

}  // namespace quarvelin::geom::detail
