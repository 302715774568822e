// The curved ribbons (a parabolic band drawn with quadratic Béziers) and the
// folded two-way ribbon.
#include "slide-editor/geom/preset/extra/extra_builders.h"
#include "slide-editor/geom/preset/preset_common.h"

namespace quarvelin::geom::detail {

ShapeGeometry extra_ellipse_ribbon(std::string_view name, double w, double h, const AdjustSource& adj) {
  const double a1 = pin(0, adj[0], 100000);
  const double q1 = h * a1 / 100000;
  const double a2 = pin(25000, adj[1], 75000);
  const double x2 = (w - w * a2 / 100000) / 2, x5 = (w + w * a2 / 100000) / 2;
  const double x3 = x2 + w / 8, x4 = x5 - w / 8;
  const double dy1 = pin(std::max(0.0, q1 - (h - q1) / 2), std::max(adj[2], 0.0) * h / 100000, q1);
  const double U = std::max(w / 2, 1e-9);
  auto Y = [&](double x) { return dy1 * (1 - ((x - U) / U) * ((x - U) / U)); };
  auto slope = [&](double x) { return -2 * dy1 * (x - U) / (U * U); };
  const double rh = h - q1, t = q1 - dy1;
  auto P = [&](double x, double k) { return Point{x, k + Y(x)}; };
  // A quadratic that follows the parabola on level k from x0 to x1 (the builder stands at its start).
  auto curve = [&](PathBuilder& b, double k, double x0, double x1) {
    b.quad_to({(x0 + x1) / 2, k + Y(x0) + slope(x0) * (x1 - x0) / 2}, P(x1, k));
  };

  PathBuilder ends;
  ends.move_to(P(0, 0));
  curve(ends, 0, 0, x3);
  ends.line_to(P(x3, t));
  ends.line_to(P(x2, t));
  ends.line_to(P(x2, rh));
  curve(ends, rh, x2, 0);
  ends.line_to(P(w / 8, rh / 2));
  ends.close();
  ends.move_to(P(w, 0));
  ends.line_to(P(7 * w / 8, rh / 2));
  ends.line_to(P(w, rh));
  curve(ends, rh, w, x5);
  ends.line_to(P(x5, t));
  ends.line_to(P(x4, t));
  ends.line_to(P(x4, 0));
  curve(ends, 0, x4, w);
  ends.close();

  auto folds = polygon({P(x2, t), P(x3, 0), P(x3, t)});
  append(folds, polygon({P(x5, t), P(x4, 0), P(x4, t)}));

  PathBuilder band;
  band.move_to(P(x2, t));
  curve(band, t, x2, x5);
  band.line_to(P(x5, t + rh));
  curve(band, t + rh, x5, x2);
  band.close();

  ShapeGeometry g;
  g.paths.push_back(make_path(ends.take()));
  g.paths.push_back(make_path(std::move(folds), PathFillMode::darkenLess));
  g.paths.push_back(make_path(band.take()));
  g.connection_sites = connection_sites_rect(w, h);
  const double bottom = rh + t + Y(x2);
  g.text_rect = {x2, q1, x5, bottom};
  if (name == "ellipseRibbon2") {
    const Affine flip{1, 0, 0, -1, 0, h};
    for (auto& p : g.paths) segments_transform(p.segments, flip);
    g.text_rect = {x2, h - bottom, x5, h - q1};
  }
  return g;
}

ShapeGeometry extra_left_right_ribbon(std::string_view, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  const double a3 = pin(0, adj[2], 33333);
  const double f = h * a3 / 100000;
  const double bh = std::min(std::max(adj[0], 0.0) * h / 100000, h - f);
  const double x1 = std::min(std::max(adj[1], 0.0) * ss / 100000, w / 2 - w / 32);
  const double wr = w / 32, hr = std::min(f / 4, w / 24);
  const double ly2 = (h - f) / 2, ly1 = ly2 - bh / 2, ly3 = ly2 + bh / 2;
  const double ry = ly2 + f, ry1 = ry - bh / 2, ry2 = ry + bh / 2;
  const double hc = w / 2;
  auto half = [&](PathBuilder& b, double cy, double a, double s) { path_arc_centered(b, {hc, cy}, wr, hr, a, s); };

  PathBuilder left;
  left.move_to({0, ly2});
  left.line_to({x1, 0});
  left.line_to({x1, ly1});
  left.line_to({hc, ly1});
  half(left, ly1 + hr, 270, 180);
  half(left, ly1 + 3 * hr, 270, -180);
  left.line_to({hc, std::max(ly3, ly1 + 4 * hr)});
  left.line_to({x1, ly3});
  left.line_to({x1, h - f});
  left.close();

  PathBuilder outline;
  outline.move_to({hc - wr, ly3});
  for (const Point& p : {Point{x1, ly3}, Point{x1, h - f}, Point{0, ly2}, Point{x1, 0}, Point{x1, ly1}, Point{hc, ly1}})
    outline.line_to(p);
  half(outline, ly1 + hr, 270, 180);
  half(outline, ly1 + 3 * hr, 270, -90);

  PathBuilder fold;
  fold.move_to({hc + wr, ly1 + hr});
  fold.line_to({hc + wr, ry1});
  fold.line_to({hc, ly1 + 4 * hr});
  half(fold, ly1 + 3 * hr, 90, 180);
  half(fold, ly1 + hr, 90, -90);
  fold.close();

  PathBuilder right;
  right.move_to({w, ry});
  right.line_to({w - x1, h});
  right.line_to({w - x1, ry2});
  right.line_to({hc, ry2});
  half(right, ry2 - hr, 90, 90);
  right.line_to({hc - wr, ry1 - hr});
  half(right, ry1 - hr, 180, -90);
  right.line_to({w - x1, ry1});
  right.line_to({w - x1, f});
  right.close();

  ShapeGeometry g;
  g.paths.push_back(make_path(left.take(), PathFillMode::norm, false));
  g.paths.push_back(make_path(outline.take(), PathFillMode::none));
  g.paths.push_back(make_path(fold.take(), PathFillMode::darkenLess));
  g.paths.push_back(make_path(right.take()));
  g.connection_sites = {{0, ly2}, {hc, ry1}, {w, ry}, {hc, ly3}};
  g.text_rect = {x1, ry1, std::max(w - x1, hc + wr), std::max(ly3, ry1)};
  return g;
}

}  // namespace quarvelin::geom::detail
