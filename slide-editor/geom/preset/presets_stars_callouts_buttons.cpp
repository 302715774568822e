// Stars, explosions, banners, waves, callouts and action buttons.
#include <charconv>

#include "slide-editor/geom/preset/preset_common.h"
#include "slide-editor/geom/preset/presets.h"
#include "slide-editor/geom/preset/shared_builders.h"

namespace quarvelin::geom::detail {
namespace {

// The point count comes from the digits after the first four characters, so "star16" gives n = 16.
// A name shorter than four characters makes substr throw std::out_of_range.
ShapeGeometry star(std::string_view name, double w, double h, const AdjustSource& adj) {
  int n = 5;
  const std::string_view digits = name.substr(4);
  int parsed = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
  // The number must fill the whole tail: "star12x" parses 12 but stops before the x, so n stays 5.
  // An empty tail, zero, a negative number or one too large for int also leaves 5.
  if (ec == std::errc() && end == digits.data() + digits.size() && parsed > 0) n = parsed;
  return preset_star(n, w, h, adj[0]);
}

// Any name but "ribbon" selects design 1, so a further name routed here in kEntries would be drawn
// like ribbon2 unless this test is extended.
ShapeGeometry ribbon(std::string_view name, double w, double h, const AdjustSource& adj) {
  return preset_ribbon(name == "ribbon" ? 0 : 1, w, h, adj[0], adj[1]);
}

ShapeGeometry scroll(std::string_view name, double w, double h, const AdjustSource& adj) {
  return preset_scroll(name == "horizontalScroll" ? 0 : 1, w, h, adj[0]);
}

// The outlines are stored on a 21600 by 21600 grid and stretched to the frame on each axis
// separately: on a 216 by 108 frame the first vertex of kSeal1 lands at (108, 29). The adjust
// source is left unnamed because no part of the outline varies.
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
  // Each edge of the text rectangle reuses a coordinate of some vertex, such as x 4627 and y 6320
  // for the first outline, so a change to a table means choosing these numbers again.
  const TextRect text = first ? TextRect{4627 * w / 21600, 6320 * h / 21600, 16702 * w / 21600, 13937 * h / 21600}
                              : TextRect{5372 * w / 21600, 6382 * h / 21600, 14640 * w / 21600, 15935 * h / 21600};
  return shape_geometry_single_path(polygon(pts), text, w, h);
}

// Draws two parallel S curves joined by straight sides. The first adjust sets the wave height and
// the second shifts the top edge against the bottom one. With w = 100 and the second adjust at
// 10000, of2 is 20: the top runs from 0 to 80 and the bottom from 20 to 100.
ShapeGeometry wave(std::string_view, double w, double h, const AdjustSource& adj) {
  const double a1 = pin(0, adj[0], 20000), a2 = pin(-10000, adj[1], 10000);
  // With control points at y1 - dy2 and y1 + dy2 the cubic strays from y1 by about 0.29 * dy2. The
  // factor 10/3 turns that into 0.96 * y1, so the crest comes close to the frame edge without
  // crossing it.
  const double y1 = h * a1 / 100000, dy2 = 10 * y1 / 3;
  const double of2 = w * a2 / 50000;
  // dx2 is zero or negative, so dx2 + x5 is the same as x5 - x2, the length of the top edge. The
  // bottom edge is equally long, which is why dx3 serves both.
  const double dx2 = std::min(of2, 0.0), x2 = -dx2, x5 = w - std::max(of2, 0.0);
  const double dx3 = (dx2 + x5) / 3, x3 = x2 + dx3, x4 = (x3 + x5) / 2;
  const double x6 = std::max(of2, 0.0), x10 = w + dx2, x7 = x6 + dx3, x8 = (x7 + x10) / 2;
  PathBuilder b;
  b.move_to({x2, y1});
  b.cubic_to({x3, y1 - dy2}, {x4, y1 + dy2}, {x5, y1});
  b.line_to({x10, h - y1});
  // The bottom edge is walked from right to left, so its control points come in reverse order;
  // swapping the signs of dy2 here would make the two edges bulge against each other.
  b.cubic_to({x8, h - y1 + dy2}, {x7, h - y1 - dy2}, {x6, h - y1});
  b.close();
  return shape_geometry_single_path(b.take(),
                                    {std::max(x2, x6), h * a1 / 50000, std::min(x5, x10), h - h * a1 / 50000}, w, h);
}

// Works like wave, but each edge holds two S curves of half the length, and the height limit drops
// to 12500.
ShapeGeometry double_wave(std::string_view, double w, double h, const AdjustSource& adj) {
  const double a1 = pin(0, adj[0], 12500), a2 = pin(-10000, adj[1], 10000);
  const double y1 = h * a1 / 100000, dy2 = y1 * 10 / 3;
  const double y2 = y1 - dy2, y3 = y1 + dy2, y4 = h - y1, y5 = y4 - dy2, y6 = y4 + dy2;
  const double of2 = w * a2 / 50000;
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

// The corner radius is a share of the shorter side and at most half of it: a 200 by 100 frame with
// the third adjust at 16667 gets about 16.7. The rectangular variant never reads that adjust.
ShapeGeometry wedge_callout(std::string_view name, double w, double h, const AdjustSource& adj) {
  const double corner =
      name == "wedgeRectCallout" ? 0.0 : std::min(w, h) * pin(0, adj[2], 50000) / 100000;
  return preset_wedge_callout(w, h, adj[0], adj[1], corner);
}

// The tip is an offset from the centre in shares of the frame and may lie outside it. The body is
// one long arc that leaves a gap of 20 degrees facing the tip, and the two straight sides of the
// wedge fill that gap.
ShapeGeometry wedge_ellipse_callout(std::string_view, double w, double h, const AdjustSource& adj) {
  const double rx = w / 2, ry = h / 2;
  const Point tip{rx + w * adj[0] / 100000, ry + h * adj[1] / 100000};
  const double beta = std::atan2(tip.y - ry, tip.x - rx) * kRadToDeg;
  // The 10 degrees on either side are measured as seen from the centre, while the sine and cosine
  // below need the ellipse's own parameter; the two differ as soon as rx and ry do.
  const double p1 = visual_to_parametric(beta + 10, rx, ry);
  const double p2 = visual_to_parametric(beta - 10, rx, ry);
  double sweep = p2 - p1;
  // The arc has to go the long way round. On a circle with the tip to the right, p1 = 10 and p2 =
  // -10 give -20, which becomes 340.
  if (sweep <= 0) sweep += 360;
  PathBuilder b;
  b.move_to({rx + rx * std::cos(p1 * kDegToRad), ry + ry * std::sin(p1 * kDegToRad)});
  // path_arc_to derives the centre from the current point, so the move above must land on the
  // ellipse at angle p1.
  path_arc_to(b, rx, ry, p1, sweep);
  b.line_to(tip);
  b.close();
  // 0.14645 is (1 - sqrt(0.5)) / 2, which makes this the rectangle whose corners touch the ellipse
  // at a parameter of 45 degrees.
  ShapeGeometry g = shape_geometry_single_path(b.take(), {0.14645 * w, 0.14645 * h, 0.85355 * w, 0.85355 * h}, w, h);
  g.handles.push_back(handle(tip.x, tip.y, rx, ry, w / 100000, h / 100000, 0, -1000000, 1000000));
  return g;
}

ShapeGeometry cloud(std::string_view name, double w, double h, const AdjustSource& adj) {
  return preset_cloud(name, w, h, adj[0], adj[1]);
}

// The adjusts come in pairs with y before x: the first pair is the start of the line, the second
// its end. They are not clamped, so the line can leave the frame.
ShapeGeometry border_callout1(std::string_view, double w, double h, const AdjustSource& adj) {
  const double y1 = h * adj[0] / 100000, x1 = w * adj[1] / 100000;
  const double y2 = h * adj[2] / 100000, x2 = w * adj[3] / 100000;
  ShapeGeometry g;
  g.paths.push_back(make_path(rect_path(w, h)));
  // The line is a path of its own with no fill, which keeps it apart from the filled frame.
  g.paths.push_back(make_path({PathSegment::move_to({x1, y1}), PathSegment::line_to({x2, y2})}, PathFillMode::none));
  g.connection_sites = connection_sites_rect(w, h);
  g.text_rect = {0, 0, w, h};
  return g;
}

// ---- action buttons: the frame, then an icon in a square of half-size 0.3 ss ----

struct Icon {
  std::vector<PathSegment> segs;
  Point c;
  double s;
  // Maps unit coordinates, where -1 to 1 spans the icon square and y grows downwards, to the
  // frame.
  Point at(double x, double y) const { return {c.x + x * s, c.y + y * s}; }
  // Adds to segs instead of replacing it, so an icon made of several pieces ends up as one path.
  void poly(std::initializer_list<Point> unit) {
    std::vector<Point> pts;
    for (const auto& p : unit) pts.push_back(at(p.x, p.y));
    append(segs, polygon(pts));
  }
};

ShapeGeometry action_button(std::string_view name, double w, double h, const AdjustSource&) {
  Icon icon{{}, {w / 2, h / 2}, 0.3 * std::min(w, h)};
  // Drops the 12 characters of "actionButton"; the branches below compare only what follows.
  const std::string_view kind = name.substr(12);
  if (kind == "Home") {
    icon.poly({{0, -1}, {1, 0}, {0.7, 0}, {0.7, 1}, {-0.7, 1}, {-0.7, 0}, {-1, 0}});
  } else if (kind == "Help" || kind == "Information") {
    // path_arc_append writes curves only, so the path has to be moved to the point at angle 0
    // first.
    icon.segs.push_back(PathSegment::move_to(icon.at(1, 0)));
    path_arc_append(icon.segs, icon.c, icon.s, icon.s, 0, 2 * kPi);
    icon.segs.push_back(PathSegment::close());
  } else if (kind == "ForwardNext") {
    icon.poly({{-1, -1}, {-1, 1}, {1, 0}});
  } else if (kind == "BackPrevious") {
    icon.poly({{1, -1}, {1, 1}, {-1, 0}});
  } else if (kind == "End") {
    // The triangle ends at 0.6 and the bar begins at 0.7, leaving a narrow gap; the "Beginning"
    // icon is the same with x negated.
    icon.poly({{-1, -1}, {-1, 1}, {0.6, 0}});
    icon.poly({{0.7, -1}, {1, -1}, {1, 1}, {0.7, 1}});
  } else if (kind == "Beginning") {
    icon.poly({{1, -1}, {1, 1}, {-0.6, 0}});
    icon.poly({{-1, -1}, {-0.7, -1}, {-0.7, 1}, {-1, 1}});
  } else if (kind == "Return") {
    PathBuilder b;
    b.move_to(icon.at(1, -0.6));
    b.line_to(icon.at(1, 0.2));
    b.quad_to(icon.at(1, 0.8), icon.at(0.4, 0.8));
    for (const Point& p : {Point{-0.5, 0.8}, Point{-0.5, 0.4}, Point{-1, 0.9}, Point{-0.5, 1.4}, Point{-0.5, 1},
                           Point{0.6, 1}, Point{0.6, -0.6}})
      b.line_to(icon.at(p.x, p.y));
    b.close();
    icon.segs = b.take();
  } else if (kind == "Document") {
    icon.poly({{-0.7, -1}, {0.3, -1}, {0.7, -0.6}, {0.7, 1}, {-0.7, 1}});
  } else if (kind == "Sound") {
    icon.poly({{-1, -0.35}, {-0.5, -0.35}, {0, -1}, {0, 1}, {-0.5, 0.35}, {-1, 0.35}});
  } else if (kind == "Movie") {
    icon.poly({{-1, -0.6}, {0.4, -0.6}, {0.4, 0.6}, {-1, 0.6}});
    icon.poly({{0.4, 0}, {1, -0.5}, {1, 0.5}});
  }
  ShapeGeometry g;
  g.paths.push_back(make_path(rect_path(w, h)));
  // A kind without a branch, such as "Blank", still adds this second path, with no segments in it.
  g.paths.push_back(make_path(std::move(icon.segs), PathFillMode::darkenLess));
  g.connection_sites = connection_sites_rect(w, h);
  g.text_rect = {0, 0, w, h};
  return g;
}

// Several names share one builder, which reads the name again to pick its variant. A new star or
// action button name must keep its prefix, because the builders cut it off by length.
constexpr PresetEntry kEntries[] = {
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
    {"wedgeRectCallout", wedge_callout},
    {"wedgeRoundRectCallout", wedge_callout},
    {"wedgeEllipseCallout", wedge_ellipse_callout},
    {"cloud", cloud},
    {"cloudCallout", cloud},
    {"borderCallout1", border_callout1},
    {"actionButtonBackPrevious", action_button},
    {"actionButtonForwardNext", action_button},
    {"actionButtonBeginning", action_button},
    {"actionButtonEnd", action_button},
    {"actionButtonHome", action_button},
    {"actionButtonInformation", action_button},
    {"actionButtonReturn", action_button},
    {"actionButtonMovie", action_button},
    {"actionButtonDocument", action_button},
    {"actionButtonSound", action_button},
    {"actionButtonHelp", action_button},
    {"actionButtonBlank", action_button},
};

}  // namespace

// The span refers to an array with static storage, so it stays valid for the whole run.
std::span<const PresetEntry> presets_stars_callouts_buttons() { return kEntries; }

}  // namespace quarvelin::geom::detail
