// Curved block arrows, the swoosh arrow and the two-way and four-way arrow callouts.
#include "slide-editor/geom/preset/extra/extra_builders.h"
#include "slide-editor/geom/preset/preset_common.h"

namespace quarvelin::geom::detail {

ShapeGeometry extra_curved_arrow(std::string_view name, double w, double h, const AdjustSource& adj) {
  // One right-pointing design in a canonical W x H frame, mapped into the shape's frame.
  const bool vertical = name == "curvedUpArrow" || name == "curvedDownArrow";
  const double W = vertical ? h : w, H = vertical ? w : h;
  Affine map;  // curvedRightArrow
  if (name == "curvedLeftArrow") map = {-1, 0, 0, 1, w, 0};
  if (name == "curvedUpArrow") map = {0, -1, 1, 0, 0, h};
  if (name == "curvedDownArrow") map = {0, 1, 1, 0, 0, 0};
  const double ss = std::min(w, h);
  const double aw = std::min(std::max(adj[1], 0.0) * ss / 100000, H / 2);
  const double th = std::min(std::max(adj[0], 0.0) * ss / 100000, aw);
  const double ah = std::min(std::max(adj[2], 0.0) * ss / 100000, W);
  const double hr = std::max((H - aw / 2 - th / 2) / 2, 0.0);
  const double phi = W > 0 ? std::acos(pin(-1, -ah / W, 1)) * kRadToDeg : 90.0;
  const double x1 = W - ah;
  const double y5 = hr + hr * std::sin(phi * kDegToRad);
  const Point upper{W, hr}, lower{W, hr + th};

  PathBuilder fold;
  fold.move_to({W, 0});
  path_arc_centered(fold, upper, W, hr, 270, -90);
  fold.line_to({0, hr + th});
  path_arc_centered(fold, lower, W, hr, 180, 90);
  fold.close();

  PathBuilder band;
  band.move_to({0, hr});
  path_arc_centered(band, upper, W, hr, 180, phi - 180);
  band.line_to({x1, y5 + th / 2 - aw / 2});
  band.line_to({W, th / 2 + 2 * hr});
  band.line_to({x1, y5 + th / 2 + aw / 2});
  band.line_to({x1, y5 + th});
  path_arc_centered(band, lower, W, hr, phi, 180 - phi);
  band.close();

  auto fold_segs = fold.take(), band_segs = band.take();
  segments_transform(fold_segs, map);
  segments_transform(band_segs, map);
  ShapeGeometry g;
  g.paths.push_back(make_path(std::move(fold_segs), PathFillMode::darkenLess));
  g.paths.push_back(make_path(std::move(band_segs)));
  g.connection_sites = connection_sites_rect(w, h);
  g.text_rect = {0, 0, w, h};
  return g;
}

ShapeGeometry extra_swoosh_arrow(std::string_view, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  const double e = ss / 8;
  const double th = std::min(std::max(adj[0], 0.0) * h / 100000, std::max(h - 2 * e, 0.0));
  const double hl = std::min(std::max(std::max(adj[1], 0.0) * ss / 100000, 0.1126 * (e + th)),
                             std::max(w - 0.1126 * e, 0.0));
  const double xb = w - hl, xc = xb - 0.1126 * e, ye = 2 * e + th;
  const double yd = pin(0, e + th / 2 - 0.051 * h, ye);
  const double xe = std::min(xb + 0.1126 * (e + th), w), xf = std::min(xb + 0.1126 * th, w);
  PathBuilder b;
  b.move_to({0, h});
  b.quad_to({w / 6, h / 3}, {xb, e});
  b.line_to({xc, 0});
  b.line_to({w, yd});
  b.line_to({xe, ye});
  b.line_to({xf, e + th});
  b.quad_to({w / 4, std::min(e + h / 12 + th, h)}, {0, h});
  b.close();
  return shape_geometry_single_path(b.take(), {0, 0, w, h}, w, h);
}

namespace {

// The left-right callout in a w x h frame: its 18 points and the box's left and right.
std::vector<Point> left_right_callout(double w, double h, double ss, const AdjustSource& adj, double& xl,
                                      double& xr) {
  const double dy1 = std::min(std::max(adj[1], 0.0) * ss / 100000, h / 2);
  const double dy2 = std::min(std::max(adj[0], 0.0) * ss / 100000, 2 * dy1) / 2;
  const double dx1 = std::min(std::max(adj[2], 0.0) * ss / 100000, w / 2);
  const double bw = std::min(std::max(adj[3], 0.0) * w / 100000, w - 2 * dx1);
  xl = (w - bw) / 2;
  xr = (w + bw) / 2;
  const double m = h / 2;
  return {{0, m},        {dx1, m - dy1},     {dx1, m - dy2},     {xl, m - dy2},     {xl, 0},       {xr, 0},
          {xr, m - dy2}, {w - dx1, m - dy2}, {w - dx1, m - dy1}, {w, m},            {w - dx1, m + dy1},
          {w - dx1, m + dy2}, {xr, m + dy2}, {xr, h},           {xl, h},            {xl, m + dy2}, {dx1, m + dy2},
          {dx1, m + dy1}};
}

}  // namespace

ShapeGeometry extra_arrow_callout(std::string_view name, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  if (name == "leftRightArrowCallout") {
    double xl, xr;
    auto pts = left_right_callout(w, h, ss, adj, xl, xr);
    return shape_geometry_single_path(polygon(pts), {xl, 0, xr, h}, w, h);
  }
  if (name == "upDownArrowCallout") {
    double yt, yb;
    auto pts = left_right_callout(h, w, ss, adj, yt, yb);
    points_reorient(pts, 3, 0, 0);
    return shape_geometry_single_path(polygon(pts), {0, yt, w, yb}, w, h);
  }
  // quadArrowCallout
  const double dx = std::min(std::max(adj[1], 0.0) * ss / 100000, ss / 2);
  const double th = std::min(std::max(adj[0], 0.0) * ss / 100000, 2 * dx);
  const double t = th / 2;
  const double ah = std::min(std::max(adj[2], 0.0) * ss / 100000, ss / 2);
  const double f = pin(0, adj[3], 100000) / 100000;
  const double bw = std::max(std::min(f * w, w - 2 * ah), th);
  const double bh = std::max(std::min(f * h, h - 2 * ah), th);
  const double hc = w / 2, vc = h / 2;
  const double bl = hc - bw / 2, br = hc + bw / 2, bt = vc - bh / 2, bb = vc + bh / 2;
  return shape_geometry_single_path(
      polygon({{0, vc},          {ah, vc - dx},     {ah, vc - t},      {bl, vc - t},     {bl, bt},
               {hc - t, bt},     {hc - t, ah},      {hc - dx, ah},     {hc, 0},          {hc + dx, ah},
               {hc + t, ah},     {hc + t, bt},      {br, bt},          {br, vc - t},     {w - ah, vc - t},
               {w - ah, vc - dx}, {w, vc},          {w - ah, vc + dx}, {w - ah, vc + t}, {br, vc + t},
               {br, bb},         {hc + t, bb},      {hc + t, h - ah},  {hc + dx, h - ah}, {hc, h},
               {hc - dx, h - ah}, {hc - t, h - ah}, {hc - t, bb},      {bl, bb},         {bl, vc + t},
               {ah, vc + t},     {ah, vc + dx}}),
      {bl, bt, br, bb}, w, h);
}

}  // namespace quarvelin::geom::detail
