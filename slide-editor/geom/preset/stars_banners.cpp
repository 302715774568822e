// Stars and banners: stars, explosions, ribbons, scrolls and waves.
#include <charconv>

#include "slide-editor/geom/preset/preset_common.h"
#include "slide-editor/geom/preset/presets.h"
#include "slide-editor/geom/preset/shared_builders.h"

namespace quarvelin::geom {

using namespace detail;

namespace {

// Factors that enlarge the horizontal and vertical radius of a star beyond half the frame.
struct StarFactors {
  double hf, vf;
};

// Stars whose points miss the frame sides are stretched until they touch them. With five points
// the widest ones sit at 18 degrees, where the cosine is 0.95106, and 0.95106 * 1.05146 is 1.
// Counts divisible by four have points on both axes and need no factor.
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

// Returns 2 * n vertices, starting at the top and going clockwise, with outer and inner ones in
// turn. The inner ones lie at `ratio` times the outer radius. A count of zero or less gives an
// empty list.
std::vector<Point> preset_star_points(int n, double w, double h, double ratio) {
  const auto [hf, vf] = star_factors(n);
  // The centre moves down by the same factor that enlarges ry, so the top point stays at y = 0.
  // For five points on a height of 100 both are 55.28, and the two lowest points then reach 100.
  const Point c{w / 2, vf * h / 2};
  const double rx = hf * w / 2, ry = vf * h / 2;
  std::vector<Point> pts;
  if (n <= 0) return pts;
  pts.reserve(static_cast<std::size_t>(2 * n));
  for (int i = 0; i < 2 * n; ++i) {
    const double t = (-90.0 + i * 180.0 / n) * kDegToRad;
    const double f = i % 2 == 0 ? 1.0 : ratio;
    pts.push_back({c.x + f * rx * std::cos(t), c.y + f * ry * std::sin(t)});
  }
  return pts;
}

// Gives an exact rectangle for four and five points only; the empty result for other counts tells
// preset_star to use its plain inset.
std::optional<TextRect> preset_star_text_rect(int n, double w, double h, double ratio) {
  const double hc = w / 2, vc = h / 2;
  if (n == 4) {
    const double c = 0.7071067811865476;
    // The corners are the four inner vertices, which lie on the diagonals.
    return TextRect{hc - ratio * hc * c, vc - ratio * vc * c, hc + ratio * hc * c, vc + ratio * vc * c};
  }
  if (n == 5) {
    const double b = 1.10557 * vc;
    const double q = 1.05146 * hc * ratio * 0.9510565162951535;
    // The edges follow the inner vertices: the upper pair sets the top, the side pair at 18
    // degrees the left and right, and the lowest one the bottom. The factors repeat those of
    // star_factors for five points and must change with them.
    return TextRect{hc - q, b - 0.8090169943749475 * ratio * b, hc + q, b + ratio * b};
  }
  return std::nullopt;
}

// The adjust runs up to 50000, where the ratio is 1 and the inner vertices lie as far out as the
// outer ones.
ShapeGeometry preset_star(int n, double w, double h, double adj1) {
  const double a = clampv(adj1, 0, 50000);
  const double ratio = a / 50000;
  const double ss = std::min(w, h);
  // The fallback inset shrinks as the star gets fuller: on a 100 by 100 frame it is 25 at ratio 0,
  // 12.5 at ratio 0.5 and 0 at ratio 1.
  const double k = (1 - ratio) * ss / 4;
  const TextRect text = preset_star_text_rect(n, w, h, ratio).value_or(TextRect{k, k, w - k, h - k});
  ShapeGeometry g = shape_geometry_single_path(polygon(preset_star_points(n, w, h, ratio)), text, w, h);
  // The handle sits above the centre at a height that follows the adjust. The vertical scale is
  // negative because a larger value moves it up, towards smaller y.
  g.handles.push_back(handle(w / 2, h / 2 - a * h / 100000, w / 2, h / 2, 0, -h / 100000, 0, 0, 50000));
  return g;
}

// Builds two notched tails, two fold triangles and a centre band. For w = 800 and adj2 = 50000 the
// band runs from x2 = 200 to x9 = 600, and the tails reach 50 further in, to u = 250 and v = 550.
ShapeGeometry preset_ribbon(int design, double w, double h, double adj1, double adj2) {
  const double a1 = clampv(adj1, 0, 33333);
  // Both limits guard the layout. At 25000 the tails end at 0.4375 w and 0.5625 w and so do not
  // meet; at 75000 x2 equals w / 8, so the notch just reaches the edge of the band.
  const double a2 = clampv(adj2, 25000, 75000);
  const double x2 = (w - w * a2 / 100000) / 2, x9 = w - x2;
  const double t = h * a1 / 100000;
  const double u = x2 + w / 16, v = x9 - w / 16, e = w / 8;
  std::vector<PathSegment> ends, folds, band;
  TextRect text;
  if (design == 0) {
    ends = polygon({{0, 0}, {u, 0}, {u, h - t}, {0, h - t}, {e, (h - t) / 2}});
    append(ends, polygon({{w, 0}, {v, 0}, {v, h - t}, {w, h - t}, {w - e, (h - t) / 2}}));
    // Each fold fills the corner between the tail's inner end and the near edge of the band, which
    // starts at t and leaves the fold uncovered.
    folds = polygon({{x2, t}, {u, t}, {u, 0}});
    append(folds, polygon({{x9, t}, {v, t}, {v, 0}}));
    band = polygon({{x2, t}, {x9, t}, {x9, h}, {x2, h}});
    text = {x2, t, x9, h};
  } else {
    // The same layout upside down: the band takes the top and the tails hang t lower.
    ends = polygon({{0, t}, {u, t}, {u, h}, {0, h}, {e, (t + h) / 2}});
    append(ends, polygon({{w, t}, {v, t}, {v, h}, {w, h}, {w - e, (t + h) / 2}}));
    folds = polygon({{x2, h - t}, {u, h - t}, {u, h}});
    append(folds, polygon({{x9, h - t}, {v, h - t}, {v, h}}));
    band = polygon({{x2, 0}, {x9, 0}, {x9, h - t}, {x2, h - t}});
    text = {x2, 0, x9, h - t};
  }
  ShapeGeometry g;
  // The band overlaps the tails between x2 and u and between v and x9, so it has to come after
  // them in the list.
  g.paths.push_back(make_path(std::move(ends)));
  g.paths.push_back(make_path(std::move(folds), PathFillMode::darkenLess));
  g.paths.push_back(make_path(std::move(band)));
  g.connection_sites = connection_sites_rect(w, h);
  g.text_rect = text;
  return g;
}

// The roll thickness c is a share of the shorter side, at most a quarter of it. For a 400 by 200
// frame and adj1 = 12500 it is 25, with c2 = 12.5 and c4 = 6.25.
ShapeGeometry preset_scroll(int design, double w, double h, double adj1) {
  const double a = clampv(adj1, 0, 25000);
  const double ss = std::min(w, h);
  const double c = ss * a / 100000, c2 = c / 2, c4 = c / 4;
  const double hc = w / 2, vc = h / 2;
  std::vector<PathSegment> body, curls;
  TextRect text;
  if (design == 0) {
    body = polygon({{c, c2}, {w - c2, c2}, {w - c2, h - c2}, {c, h - c2}});
    // The roll is an ellipse c wide over the full height at the left; the sheet's left edge at x =
    // c touches its rightmost point.
    append(body, ellipse(c2, vc, c2, vc));
    curls = ellipse(w - c2, c2, c2, c2);
    append(curls, ellipse(c2, h - c, c4, c4));
    text = {c, c2, w - c2, h - c2};
  } else {
    // Here the roll lies along the top, as an ellipse c high over the full width, and the sheet
    // starts below it.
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

}  // namespace quarvelin::geom

namespace quarvelin::geom::detail {
namespace {

ShapeGeometry star(std::string_view name, double w, double h, const AdjustSource& adj) {
  int n = 5;
  const std::string_view digits = name.substr(4);
  int parsed = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
  if (ec == std::errc() && end == digits.data() + digits.size() && parsed > 0) n = parsed;
  return preset_star(n, w, h, adj[0]);
}

ShapeGeometry ribbon(std::string_view name, double w, double h, const AdjustSource& adj) {
  return preset_ribbon(name == "ribbon" ? 0 : 1, w, h, adj[0], adj[1]);
}

ShapeGeometry scroll(std::string_view name, double w, double h, const AdjustSource& adj) {
  return preset_scroll(name == "horizontalScroll" ? 0 : 1, w, h, adj[0]);
}

// A name other than "irregularSeal1" takes the second table.
ShapeGeometry seal(std::string_view name, double w, double h, const AdjustSource&) {
  static constexpr Point kSeal1[] = {
      {10800, 5800}, {14522, 0},     {14155, 5325}, {18380, 4457}, {16702, 7315}, {21097, 8137},
      {17607, 10475}, {21600, 13290}, {16837, 12942}, {18145, 18095}, {14020, 14457}, {13247, 19737},
      {10532, 14935}, {8485, 21600},  {7715, 15627}, {4762, 17617}, {5667, 13937}, {135, 14587},
      {3722, 11775}, {0, 8615},      {4627, 7617},  {370, 2295},   {7312, 6320},  {8352, 2295}};
  static constexpr Point kSeal2[] = {
      {11462, 4342}, {14790, 0},     {14525, 5777}, {18007, 3172}, {16380, 6532}, {21600, 6645}, {16985, 9402},
      {18270, 11290}, {16380, 12310}, {18877, 15632}, {14640, 14350}, {14942, 17370}, {12180, 15935}, {11612, 18842},
      {9872, 17370}, {8700, 19712},  {7527, 18125}, {4917, 21600}, {4805, 18240}, {1285, 17825}, {3330, 15370},
      {0, 12877},    {3935, 11592},  {1172, 8270},  {5372, 7817},  {4502, 3625},  {8550, 6382},  {9722, 1887}};
  const bool first = name == "irregularSeal1";
  const auto pts = first ? points_from_grid21600(kSeal1, w, h) : points_from_grid21600(kSeal2, w, h);
  const TextRect text = first ? TextRect{4627 * w / 21600, 6320 * h / 21600, 16702 * w / 21600, 13937 * h / 21600}
                              : TextRect{5372 * w / 21600, 6382 * h / 21600, 14640 * w / 21600, 15935 * h / 21600};
  return shape_geometry_single_path(polygon(pts), text, w, h);
}

// Both edges carry the same wave, so the band is equally thick all along when the second adjust is
// 0.
ShapeGeometry wave(std::string_view, double w, double h, const AdjustSource& adj) {
  const double a1 = pin(0, adj[0], 20000), a2 = pin(-10000, adj[1], 10000);
  const double y1 = h * a1 / 100000, dy2 = 10 * y1 / 3;
  const double of2 = w * a2 / 50000;
  const double dx2 = std::min(of2, 0.0), x2 = -dx2, x5 = w - std::max(of2, 0.0);
  const double dx3 = (dx2 + x5) / 3, x3 = x2 + dx3, x4 = (x3 + x5) / 2;
  const double x6 = std::max(of2, 0.0), x10 = w + dx2, x7 = x6 + dx3, x8 = (x7 + x10) / 2;
  PathBuilder b;
  b.move_to({x2, y1});
  b.cubic_to({x3, y1 - dy2}, {x4, y1 + dy2}, {x5, y1});
  b.line_to({x10, h - y1});
  b.cubic_to({x8, h - y1 + dy2}, {x7, h - y1 - dy2}, {x6, h - y1});
  b.close();
  // Troughs reach about 1.96 * y1 below the frame's top, so an inset of 2 * y1 clears them.
  // Sideways the text keeps to the stretch that the top and bottom edges share.
  return shape_geometry_single_path(b.take(),
                                    {std::max(x2, x6), h * a1 / 50000, std::min(x5, x10), h - h * a1 / 50000}, w, h);
}

// With L as the length of an edge, dx3 is L / 6 and dx4 is L / 3: the control points split each
// half of the edge into thirds.
ShapeGeometry double_wave(std::string_view, double w, double h, const AdjustSource& adj) {
  const double a1 = pin(0, adj[0], 12500), a2 = pin(-10000, adj[1], 10000);
  const double y1 = h * a1 / 100000, dy2 = y1 * 10 / 3;
  const double y2 = y1 - dy2, y3 = y1 + dy2, y4 = h - y1, y5 = y4 - dy2, y6 = y4 + dy2;
  const double of2 = w * a2 / 50000;
  // A negative second adjust moves the top's left end inwards, a positive one its right end; the
  // bottom edge gives way at the opposite end.
  const double dx2 = of2 > 0 ? 0 : of2, x2 = -dx2;
  const double dx8 = of2 > 0 ? of2 : 0, x8 = w - dx8;
  const double dx3 = (dx2 + x8) / 6, x3 = x2 + dx3;
  const double dx4 = (dx2 + x8) / 3, x4 = x2 + dx4;
  const double x5 = (x2 + x8) / 2, x6 = x5 + dx3, x7 = (x6 + x8) / 2;
  const double x9 = dx8, x15 = w + dx2;
  const double x10 = x9 + dx3, x11 = x9 + dx4, x12 = (x9 + x15) / 2, x13 = x12 + dx3, x14 = (x13 + x15) / 2;
  PathBuilder b;
  b.move_to({x2, y1});
  b.cubic_to({x3, y2}, {x4, y3}, {x5, y1});
  b.cubic_to({x6, y2}, {x7, y3}, {x8, y1});
  b.line_to({x15, y4});
  b.cubic_to({x14, y6}, {x13, y5}, {x12, y4});
  b.cubic_to({x11, y6}, {x10, y5}, {x9, y4});
  b.close();
  const double it = h * a1 / 50000;
  return shape_geometry_single_path(b.take(), {std::max(x2, x9), it, std::min(x8, x15), h - it}, w, h);
}

// Every edge that runs along the ribbon follows one parabola, moved down to different levels. The
// shape is built sagging in the middle, and ellipseRibbon2 is the finished result turned upside
// down.
ShapeGeometry ellipse_ribbon(std::string_view name, double w, double h, const AdjustSource& adj) {
  const double a1 = pin(0, adj[0], 100000);
  const double q1 = h * a1 / 100000;
  const double a2 = pin(25000, adj[1], 75000);
  const double x2 = (w - w * a2 / 100000) / 2, x5 = (w + w * a2 / 100000) / 2;
  const double x3 = x2 + w / 8, x4 = x5 - w / 8;
  // The limits keep the fold depth t = q1 - dy1 between 0 and half the ribbon height rh. With h =
  // 100, q1 = 25 and dy1 = 12.5, t is 12.5 and rh is 75.
  const double dy1 = pin(std::max(0.0, q1 - (h - q1) / 2), std::max(adj[2], 0.0) * h / 100000, q1);
  // The lower bound avoids a division by zero when the frame has no width.
  const double U = std::max(w / 2, 1e-9);
  // The sag is 0 at both frame sides and dy1 in the middle.
  auto Y = [&](double x) { return dy1 * (1 - ((x - U) / U) * ((x - U) / U)); };
  auto slope = [&](double x) { return -2 * dy1 * (x - U) / (U * U); };
  // t + rh + dy1 adds up to h, so the band's lowest point meets the bottom of the frame.
  const double rh = h - q1, t = q1 - dy1;
  auto P = [&](double x, double k) { return Point{x, k + Y(x)}; };
  // A quadratic that follows the parabola on level k from x0 to x1 (the builder stands at its start).
  auto curve = [&](PathBuilder& b, double k, double x0, double x1) {
    // The control point lies halfway in x on the tangent at x0, which makes the quadratic match
    // the parabola exactly. As x1 - x0 keeps its sign, this also works from right to left.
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
  // The band's lower edge is highest at its sides and its upper edge lowest in the middle, at q1,
  // so this rectangle stays between the two curves.
  const double bottom = rh + t + Y(x2);
  g.text_rect = {x2, q1, x5, bottom};
  if (name == "ellipseRibbon2") {
    // Maps y to h - y. The text rectangle is not part of the paths, so it is mirrored by hand,
    // with top and bottom changing places.
    const Affine flip{1, 0, 0, -1, 0, h};
    for (auto& p : g.paths) segments_transform(p.segments, flip);
    g.text_rect = {x2, h - bottom, x5, h - q1};
  }
  return g;
}

ShapeGeometry left_right_ribbon(std::string_view, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  const double a3 = pin(0, adj[2], 33333);
  const double f = h * a3 / 100000;
  const double bh = std::min(std::max(adj[0], 0.0) * h / 100000, h - f);
  // The cap stops the arrowhead before the fold, which reaches w / 32 to either side of the
  // middle.
  const double x1 = std::min(std::max(adj[1], 0.0) * ss / 100000, w / 2 - w / 32);
  // Two half ellipses stacked take up 4 * hr. Keeping hr at or below f / 4 means they end no lower
  // than ry1, the top of the right band.
  const double wr = w / 32, hr = std::min(f / 4, w / 24);
  const double ly2 = (h - f) / 2, ly1 = ly2 - bh / 2, ly3 = ly2 + bh / 2;
  const double ry = ly2 + f, ry1 = ry - bh / 2, ry2 = ry + bh / 2;
  const double hc = w / 2;
  // Adds the arc alone, without a line to its start, so the path must already stand there.
  auto half = [&](PathBuilder& b, double cy, double a, double s) { path_arc_centered(b, {hc, cy}, wr, hr, a, s); };

  PathBuilder left;
  left.move_to({0, ly2});
  left.line_to({x1, 0});
  left.line_to({x1, ly1});
  left.line_to({hc, ly1});
  // The pair forms an S: the first arc bulges right from ly1 to ly1 + 2 * hr, the second bulges
  // left down to ly1 + 4 * hr.
  half(left, ly1 + hr, 270, 180);
  half(left, ly1 + 3 * hr, 270, -180);
  left.line_to({hc, std::max(ly3, ly1 + 4 * hr)});
  left.line_to({x1, ly3});
  left.line_to({x1, h - f});
  left.close();

  // The left part is filled without a stroke, and this open path strokes only its visible edge. It
  // stops at the leftmost point of the second arc, so the edge at the fold gets no line.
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
  // When f exceeds the band height, ry1 lies below ly3; the maximum then gives a rectangle of zero
  // height instead of a negative one.
  g.text_rect = {x1, ry1, std::max(w - x1, hc + wr), std::max(ly3, ry1)};
  return g;
}

constexpr PresetEntry kStarsBannersEntries[] = {
    {"star4", star},
    {"star5", star},
    {"star6", star},
    {"star7", star},
    {"star8", star},
    {"star10", star},
    {"star12", star},
    {"star16", star},
    {"star24", star},
    {"star32", star},
    {"ribbon", ribbon},
    {"ribbon2", ribbon},
    {"horizontalScroll", scroll},
    {"verticalScroll", scroll},
    {"irregularSeal1", seal},
    {"irregularSeal2", seal},
    {"wave", wave},
    {"doubleWave", double_wave},
    {"ellipseRibbon", ellipse_ribbon},
    {"ellipseRibbon2", ellipse_ribbon},
    {"leftRightRibbon", left_right_ribbon},
};

}  // namespace

// The table is constant and has static storage, so callers may keep the span.
std::span<const PresetEntry> presets_stars_banners() { return kStarsBannersEntries; }

}  // namespace quarvelin::geom::detail
