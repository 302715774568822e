// Block arrows, equation shapes and flowchart shapes.
#include "slide-editor/geom/preset/preset_common.h"
#include "slide-editor/geom/preset/presets.h"
#include "slide-editor/geom/preset/shared_builders.h"

namespace quarvelin::geom::detail {
namespace {

// Maps the name to a direction code: 0 right, 1 left, 2 up, 3 down. The last branch takes any
// other name, so a new alias in the table would point down unless it is added here.
ShapeGeometry block_arrow(std::string_view name, double w, double h, const AdjustSource& adj) {
  const int o = name == "rightArrow" ? 0 : name == "leftArrow" ? 1 : name == "upArrow" ? 2 : 3;
  return preset_block_arrow(o, w, h, adj[0], adj[1]);
}

ShapeGeometry double_arrow(std::string_view name, double w, double h, const AdjustSource& adj) {
  return preset_double_arrow(name == "leftRightArrow" ? 0 : 1, w, h, adj[0], adj[1]);
}

// An empty result from the shared builder becomes a default ShapeGeometry, so the caller still
// gets a value.
ShapeGeometry math_shape(std::string_view name, double w, double h, const AdjustSource& adj) {
  return preset_math_shape(name, w, h, adj[0], adj[1], adj[2]).value_or(ShapeGeometry{});
}

// The adjust value is the length of the point in 1/100000 of the shorter side. For 200 x 100 and
// 50000, dx1 is 50 and x is 150; the homePlate text then ends at 175, halfway along the point, and
// the chevron text runs from 50 to 150.
ShapeGeometry home_plate(std::string_view name, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  // At this limit the point takes the whole width: ss * max_adj / 100000 equals w. floor_ss keeps
  // the division defined for a frame with a zero side.
  const double max_adj = 100000 * w / floor_ss(ss);
  const double dx1 = std::min(ss * pin(0, adj[0], max_adj) / 100000, w);
  const double x = w - dx1;
  ShapeGeometry g;
  if (name == "homePlate") {
    g = shape_geometry_single_path(polygon({{0, 0}, {x, 0}, {w, h / 2}, {x, h}, {0, h}}), {0, 0, w - dx1 / 2, h}, w,
                                   h);
  } else {
    // When the point takes half the width or more, the notch reaches or passes x and the span
    // between them is empty or inverted, so the text falls back to the whole frame.
    const TextRect text = x > dx1 ? TextRect{dx1, 0, x, h} : TextRect{0, 0, w, h};
    g = shape_geometry_single_path(polygon({{0, 0}, {x, 0}, {w, h / 2}, {x, h}, {0, h}, {dx1, h / 2}}), text, w, h);
  }
  // The handle starts from w and moves left by ss / 100000 for each unit of adjust value 0, the
  // same relation that gives x above. Change both together, or the handle leaves the corner it
  // drags.
  g.handles.push_back(handle(x, 0, w, 0, -ss / 100000, 0, 0, 0, max_adj));
  return g;
}

// notchedRightArrow and stripedRightArrow: the right arrow's text, handles and sites.
ShapeGeometry notched_striped(std::string_view name, double w, double h, const AdjustSource& adj) {
  ShapeGeometry g = preset_block_arrow(0, w, h, adj[0], adj[1]);
  const double ss = std::min(w, h);
  // The head length has no upper pin here; the min with w on the next line limits it instead.
  const double a1 = pin(0, adj[0], 100000), a2 = std::max(adj[1], 0.0);
  // Shaft thickness scales with the height but head length with the shorter side. For 200 x 100
  // with both values at 50000, dy1 is 25 and dx2 is 50, so the shaft spans y 25 to 75 and the head
  // starts at x 150.
  const double dy1 = h * a1 / 200000, dx2 = std::min(ss * a2 / 100000, w);
  const double y1 = h / 2 - dy1, y2 = h / 2 + dy1, x2 = w - dx2;
  if (name == "notchedRightArrow") {
    // Notch depth grows with both shaft thickness and head length, and is 0 when either is 0. With
    // the numbers above it is 0.45 * 0.5 * 50 = 11.25.
    const double n = 0.45 * (a1 / 100000) * dx2;
    g.paths = {make_path(polygon({{0, y1}, {x2, y1}, {x2, 0}, {w, h / 2}, {x2, h}, {x2, y2}, {0, y2}, {n, h / 2}}))};
    return g;
  }
  // With ss = 32 the bars cover x 0 to 1 and 2 to 4, and the arrow body starts at 5. Both bars are
  // subpaths of one path, while the body gets its own.
  auto stripes = polygon({{0, y1}, {ss / 32, y1}, {ss / 32, y2}, {0, y2}});
  append(stripes, polygon({{ss / 16, y1}, {ss / 8, y1}, {ss / 8, y2}, {ss / 16, y2}}));
  const double x0 = 5 * ss / 32;
  g.paths = {make_path(std::move(stripes)),
             make_path(polygon({{x0, y1}, {x2, y1}, {x2, 0}, {w, h / 2}, {x2, h}, {x2, y2}, {x0, y2}}))};
  return g;
}

// Adjust value 0 sets the full shaft width and value 1 half the head width, hence the divisors
// 200000 and 100000; value 2 is the head length. For 100 x 100 with all at 22500, the shaft is
// 22.5 wide, the heads are 45 wide and 22.5 long. The outline runs clockwise from the left tip,
// and the text takes the square where the shafts cross.
ShapeGeometry quad_arrow(std::string_view, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  const double dx3 = ss * pin(0, adj[0], 50000) / 200000;
  const double dx2 = ss * pin(0, adj[1], 50000) / 100000;
  const double x1 = ss * pin(0, adj[2], 50000) / 100000;
  const double hc = w / 2, vc = h / 2;
  const double x2 = hc - dx2, x5 = hc + dx2, x3 = hc - dx3, x4 = hc + dx3, x6 = w - x1;
  const double y2 = vc - dx2, y5 = vc + dx2, y3 = vc - dx3, y4 = vc + dx3, y6 = h - x1;
  return shape_geometry_single_path(
      polygon({{0, vc},  {x1, y2}, {x1, y3}, {x3, y3}, {x3, x1}, {x2, x1}, {hc, 0},  {x5, x1},
               {x4, x1}, {x4, y3}, {x6, y3}, {x6, y2}, {w, vc},  {x6, y5}, {x6, y4}, {x4, y4},
               {x4, y6}, {x5, y6}, {hc, h},  {x2, y6}, {x3, y6}, {x3, y4}, {x1, y4}, {x1, y5}}),
      {hc - dx3, vc - dx3, hc + dx3, vc + dx3}, w, h);
}

ShapeGeometry left_right_up_arrow(std::string_view, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  const double dx3 = ss * pin(0, adj[0], 50000) / 200000;
  const double dx2 = ss * pin(0, adj[1], 50000) / 100000;
  const double x1 = ss * pin(0, adj[2], 50000) / 100000;
  const double hc = w / 2;
  // The horizontal shaft is centred dx2 above the bottom, so the lower corners of the side heads
  // land exactly on h. For 100 x 100 with all values at 25000, y2 is 75, the heads span y 50 to
  // 100 and the shaft 62.5 to 87.5.
  const double y2 = h - dx2, y1 = y2 - dx2, y3 = y2 - dx3, y4 = y2 + dx3, x6 = w - x1;
  return shape_geometry_single_path(
      polygon({{0, y2}, {x1, y1}, {x1, y3}, {hc - dx3, y3}, {hc - dx3, x1}, {hc - dx2, x1}, {hc, 0}, {hc + dx2, x1},
               {hc + dx3, x1}, {hc + dx3, y3}, {x6, y3}, {x6, y1}, {w, y2}, {x6, h}, {x6, y4}, {x1, y4}, {x1, h}}),
      {x1, y3, x6, y4}, w, h);
}

ShapeGeometry bent_arrow(std::string_view, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  const double th = ss * pin(0, adj[0], 50000) / 100000;
  const double aw2 = ss * pin(0, adj[1], 50000) / 100000;
  const double ah = ss * pin(0, adj[2], 50000) / 100000;
  // The outer radius is at least the shaft thickness, so the inner radius bd - th does not go
  // negative.
  const double bd = std::max(ss * pin(0, adj[3], 100000) / 100000, th);
  const double dh2 = aw2 - th / 2, x4 = w - ah, bd2 = std::max(bd - th, 0.0);
  PathBuilder b;
  b.move_to({0, h});
  b.line_to({0, dh2 + bd});
  path_arc_to(b, bd, bd, 180, 90);
  b.line_to({x4, dh2});
  b.line_to({x4, 0});
  b.line_to({w, aw2});
  b.line_to({x4, 2 * aw2});
  b.line_to({x4, aw2 + th / 2});
  b.line_to({th + bd2, aw2 + th / 2});
  // With bd equal to th the inner radius is 0, and the two straight edges meet in a square corner
  // without an arc.
  if (bd2 > 0) path_arc_to(b, bd2, bd2, 270, -90);
  b.line_to({th, h});
  b.close();
  return shape_geometry_single_path(b.take(), {0, 0, w, h}, w, h);
}

ShapeGeometry uturn_arrow(std::string_view, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  const double th = ss * pin(0, adj[0], 25000) / 100000;
  const double aw2 = ss * pin(0, adj[1], 25000) / 100000;
  const double ah = ss * pin(0, adj[2], 25000) / 100000;
  const double a4 = pin(0, adj[3], 100000), a5 = pin(0, adj[4], 100000);
  const double x8 = w - aw2, x9 = x8 + th / 2;
  // The cap at x9 / 2 is applied last and wins over the minimum th, because the two outer arcs
  // must fit side by side between 0 and x9. For 100 x 100 with th = 25 and aw2 = 25, x9 is 87.5
  // and the radius can be at most 43.75, where the flat top shrinks to nothing.
  const double bd = std::min(std::max(ss * a4 / 100000, th), x9 / 2);
  // The tip is kept at least th + ah down, so the base of the head, y4, does not rise above the
  // underside of the top bar.
  const double y5 = std::max(h * a5 / 100000, th + ah), y4 = y5 - ah;
  const double x6 = x8 - aw2, x7 = x8 - th / 2, bd2 = std::max(bd - th, 0.0);
  PathBuilder b;
  b.move_to({0, h});
  b.line_to({0, bd});
  path_arc_to(b, bd, bd, 180, 90);
  b.line_to({x9 - bd, 0});
  path_arc_to(b, bd, bd, 270, 90);
  b.line_to({x9, y4});
  b.line_to({w, y4});
  b.line_to({x8, y5});
  b.line_to({x6, y4});
  b.line_to({x7, y4});
  b.line_to({x7, bd});
  // The inner edge runs back from right to left, so its arcs sweep by -90 where the outer ones
  // sweep by 90. A zero radius needs just the line to the square inner corner at (th, th).
  if (bd2 > 0) {
    path_arc_to(b, bd2, bd2, 0, -90);
    b.line_to({th + bd2, th});
    path_arc_to(b, bd2, bd2, 270, -90);
  } else {
    b.line_to({th + bd2, th});
  }
  b.line_to({th, h});
  b.close();
  return shape_geometry_single_path(b.take(), {0, 0, w, h}, w, h);
}

ShapeGeometry left_up_arrow(std::string_view, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  const double dx3 = ss * pin(0, adj[0], 50000) / 200000;
  const double dx4 = ss * pin(0, adj[1], 50000) / 100000;
  const double x1 = ss * pin(0, adj[2], 50000) / 100000;
  // The centre lines of the two shafts lie dx4 in from the right and bottom edges, so the heads,
  // dx4 wide to each side, touch w and h. For 100 x 100 with all values at 25000, the centre lines
  // cross at (75, 75) and the outer corner is at (87.5, 87.5).
  const double x4 = w - dx4, y4 = h - dx4;
  return shape_geometry_single_path(
      polygon({{0, y4}, {x1, y4 - dx4}, {x1, y4 - dx3}, {x4 - dx3, y4 - dx3}, {x4 - dx3, x1}, {x4 - dx4, x1},
               {x4, 0}, {w, x1}, {x4 + dx3, x1}, {x4 + dx3, y4 + dx3}, {x1, y4 + dx3}, {x1, h}}),
      {0, 0, w, h}, w, h);
}

ShapeGeometry bent_up_arrow(std::string_view, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  const double dy2 = ss * pin(0, adj[0], 50000) / 100000;
  const double dx3 = ss * pin(0, adj[1], 50000) / 100000;
  const double y1 = ss * pin(0, adj[2], 50000) / 100000;
  // dy2 is the full thickness of both shafts: all of it is taken up from the bottom, and half goes
  // to each side of the vertical centre line x3. For 100 x 100 with all values at 25000, the
  // horizontal bar fills y 75 to 100 and the vertical shaft x 62.5 to 87.5.
  const double x3 = w - dx3, x2 = x3 - dy2 / 2, x4 = x3 + dy2 / 2, y2 = h - dy2;
  return shape_geometry_single_path(
      polygon({{0, y2}, {x2, y2}, {x2, y1}, {x3 - dx3, y1}, {x3, 0}, {w, y1}, {x4, y1}, {x4, h}, {0, h}}),
      {0, 0, w, h}, w, h);
}

// Lays out the callout pointing right in a frame of length L and cross size C, then turns the
// points to the wanted side. L and C swap w and h for the vertical forms, so the layout itself
// needs one version.
ShapeGeometry arrow_callout(std::string_view name, double w, double h, const AdjustSource& adj) {
  const int code = name == "rightArrowCallout" ? 0 : name == "leftArrowCallout" ? 1 : name == "upArrowCallout" ? 2 : 3;
  const bool horizontal = code < 2;
  const double L = horizontal ? w : h, C = horizontal ? h : w;
  const double s = std::min(w, h);
  const double dy2 = s * pin(0, adj[0], 100000) / 200000;
  const double dy1 = s * pin(0, adj[1], 100000) / 100000;
  const double dx3 = s * pin(0, adj[2], 100000) / 100000;
  const double x3 = L - dx3;
  // The text box stops at the base of the head at the latest. For 200 x 100 with value 2 at 25000
  // and value 3 at 60000, x3 is 175 and x2 is 120, leaving 55 of shaft.
  const double x2 = std::min(L * pin(0, adj[3], 100000) / 100000, x3);
  const double m = C / 2;
  std::vector<Point> pts = {{0, 0},        {x2, 0},       {x2, m - dy2}, {x3, m - dy2}, {x3, m - dy1}, {L, m},
                            {x3, m + dy1}, {x3, m + dy2}, {x2, m + dy2}, {x2, C},       {0, C}};
  // The text box goes through the same turn as the outline, as two opposite corners.
  Point box[2] = {{0, 0}, {x2, C}};
  points_reorient(pts, code, w, h);
  points_reorient(box, code, w, h);
  // Turning can change which corner is the upper left, so the sides are put back in order with min
  // and max.
  const TextRect text{std::min(box[0].x, box[1].x), std::min(box[0].y, box[1].y), std::max(box[0].x, box[1].x),
                      std::max(box[0].y, box[1].y)};
  return shape_geometry_single_path(polygon(pts), text, w, h);
}

// ---- flowchart ----

ShapeGeometry fc_process(std::string_view, double w, double h, const AdjustSource&) {
  return shape_geometry_single_path(rect_path(w, h), {0, 0, w, h}, w, h);
}

ShapeGeometry fc_alternate_process(std::string_view, double w, double h, const AdjustSource&) {
  const double r = std::min(w, h) / 6;
  const Corner c[4] = {{CornerKind::rounded, r}, {CornerKind::rounded, r}, {CornerKind::rounded, r},
                       {CornerKind::rounded, r}};
  // A quarter circle of radius r passes 0.29289 * r, which is r * (1 - cos 45), from both sides of
  // its corner, so the text corners sit on the arcs. For 60 x 60, r is 10 and the inset about
  // 2.93.
  return shape_geometry_single_path(corner_rect_path(w, h, c), inset(w, h, 0.29289 * r), w, h);
}

ShapeGeometry fc_decision(std::string_view, double w, double h, const AdjustSource&) {
  // The text corners are the midpoints of the four slanted edges.
  return shape_geometry_single_path(polygon({{w / 2, 0}, {w, h / 2}, {w / 2, h}, {0, h / 2}}),
                                    {w / 4, h / 4, 3 * w / 4, 3 * h / 4}, w, h);
}

ShapeGeometry fc_input_output(std::string_view, double w, double h, const AdjustSource&) {
  return shape_geometry_single_path(polygon({{0, h}, {0.2 * w, 0}, {w, 0}, {0.8 * w, h}}),
                                    {0.14 * w, 0.08 * h, 0.86 * w, 0.92 * h}, w, h);
}

// The rectangle carries the fill, and the lines go in a second path without fill, since their open
// subpaths are meant as strokes.
ShapeGeometry rect_with_lines(double w, double h, std::vector<PathSegment> lines, TextRect text) {
  ShapeGeometry g;
  g.paths.push_back(make_path(rect_path(w, h)));
  g.paths.push_back(make_path(std::move(lines), PathFillMode::none));
  g.connection_sites = connection_sites_rect(w, h);
  g.text_rect = text;
  return g;
}

// Each pair becomes its own open subpath, so no edge joins one line to the next.
std::vector<PathSegment> lines(std::initializer_list<std::pair<Point, Point>> ls) {
  std::vector<PathSegment> out;
  for (const auto& [a, b] : ls) {
    out.push_back(PathSegment::move_to(a));
    out.push_back(PathSegment::line_to(b));
  }
  return out;
}

ShapeGeometry fc_predefined_process(std::string_view, double w, double h, const AdjustSource&) {
  return rect_with_lines(w, h, lines({{{w / 8, 0}, {w / 8, h}}, {{7 * w / 8, 0}, {7 * w / 8, h}}}),
                         {w / 8, 0, 7 * w / 8, h});
}

ShapeGeometry fc_internal_storage(std::string_view, double w, double h, const AdjustSource&) {
  return rect_with_lines(w, h, lines({{{w / 8, 0}, {w / 8, h}}, {{0, h / 8}, {w, h / 8}}}), {w / 8, h / 8, w, h});
}

ShapeGeometry fc_document(std::string_view, double w, double h, const AdjustSource&) {
  const double y = 17322.0 / 21600 * h;
  PathBuilder b;
  b.move_to({0, 0});
  b.line_to({w, 0});
  b.line_to({w, y});
  // The second control point lies below the frame, but the curve itself bottoms out at about 0.987
  // * h. It does not rise above y, where the text ends.
  b.cubic_to({w / 2, y}, {w / 2, 23922.0 / 21600 * h}, {0, 20172.0 / 21600 * h});
  b.close();
  return shape_geometry_single_path(b.take(), {0, 0, w, y}, w, h);
}

// One path fills the three pages and a second one draws their edges. The page coordinates lie on a
// 21600 x 21600 grid that g21 scales to the frame: grid x 10800 in a frame 200 wide gives 100.
ShapeGeometry fc_multidocument(std::string_view, double w, double h, const AdjustSource&) {
  auto g21 = [&](double x, double y) { return Point{x * w / 21600, y * h / 21600}; };
  std::vector<PathSegment> fill = multidoc_front_page(w, h);
  append(fill, multidoc_middle_page(w, h));
  // Continues from the last point of the middle page, so it must directly follow that append; the
  // back page is completed the same way below.
  fill.push_back(PathSegment::line_to(g21(18595, 3675)));
  fill.push_back(PathSegment::close());
  append(fill, multidoc_back_page(w, h));
  fill.push_back(PathSegment::line_to(g21(20000, 1815)));
  fill.push_back(PathSegment::close());
  std::vector<PathSegment> outline = {
      PathSegment::move_to(g21(0, 3675)), PathSegment::line_to(g21(18595, 3675)),
      PathSegment::line_to(g21(18595, 18022)),
      PathSegment::cubic_to(g21(9298, 18022), g21(9298, 23542), g21(0, 20782)), PathSegment::close()};
  // Here the two rear pages get no extra line and no close, so the edges added only to complete
  // their fill are not drawn.
  append(outline, multidoc_middle_page(w, h));
  append(outline, multidoc_back_page(w, h));
  ShapeGeometry g;
  g.paths.push_back(make_path(std::move(fill), PathFillMode::norm, false));
  g.paths.push_back(make_path(std::move(outline), PathFillMode::none, true));
  g.connection_sites = connection_sites_rect(w, h);
  g.text_rect = {0, h * 3675 / 21600, w * 18595 / 21600, h * 17322 / 21600};
  return g;
}

ShapeGeometry fc_terminator(std::string_view, double w, double h, const AdjustSource&) {
  // The ends are half ellipses with radii 0.16 * w and h / 2, not half circles. For 100 x 40 the
  // radii are 16 and 20, and the text spans x 4.8 to 95.2 and y 6 to 34, just inside the curves.
  const double r = 0.16 * w;
  PathBuilder b;
  b.move_to({r, 0});
  b.line_to({w - r, 0});
  path_arc_to(b, r, h / 2, 270, 180);
  b.line_to({r, h});
  path_arc_to(b, r, h / 2, 90, 180);
  b.close();
  return shape_geometry_single_path(b.take(), {0.3 * r, 0.15 * h, w - 0.3 * r, 0.85 * h}, w, h);
}

ShapeGeometry fc_preparation(std::string_view, double w, double h, const AdjustSource&) {
  return shape_geometry_single_path(
      polygon({{0, h / 2}, {0.2 * w, 0}, {0.8 * w, 0}, {w, h / 2}, {0.8 * w, h}, {0.2 * w, h}}),
      {0.12 * w, 0.14 * h, 0.88 * w, 0.86 * h}, w, h);
}

ShapeGeometry fc_manual_input(std::string_view, double w, double h, const AdjustSource&) {
  // The text starts at h / 5, the low end of the sloping top, so the slope does not cut it.
  return shape_geometry_single_path(polygon({{0, h / 5}, {w, 0}, {w, h}, {0, h}}), {0, h / 5, w, h}, w, h);
}

ShapeGeometry fc_manual_operation(std::string_view, double w, double h, const AdjustSource&) {
  // The text keeps to the width of the narrow bottom edge and so fits at full height.
  return shape_geometry_single_path(polygon({{0, 0}, {w, 0}, {0.8 * w, h}, {0.2 * w, h}}), {0.2 * w, 0, 0.8 * w, h},
                                    w, h);
}

ShapeGeometry fc_connector(std::string_view, double w, double h, const AdjustSource&) {
  ShapeGeometry g = shape_geometry_single_path(ellipse(w / 2, h / 2, w / 2, h / 2),
                                               {0.14645 * w, 0.14645 * h, 0.85355 * w, 0.85355 * h}, w, h);
  // Set after the geometry is built, so that the ellipse sites replace whatever the shared helper
  // put there.
  g.connection_sites = connection_sites_ellipse(w, h, 0, 8);
  return g;
}

ShapeGeometry fc_offpage_connector(std::string_view, double w, double h, const AdjustSource&) {
  return shape_geometry_single_path(polygon({{0, 0}, {w, 0}, {w, 0.8 * h}, {w / 2, h}, {0, 0.8 * h}}),
                                    {0, 0, w, 0.8 * h}, w, h);
}

ShapeGeometry fc_punched_card(std::string_view, double w, double h, const AdjustSource&) {
  return shape_geometry_single_path(polygon({{0.2 * w, 0}, {w, 0}, {w, h}, {0, h}, {0, 0.2 * h}}),
                                    {0, 0.2 * h, w, h}, w, h);
}

// Each wave is two half ellipses of width w / 2, and the sign of the sweep decides whether one
// bends up or down. For h = 100 the top edge dips to 20 on the left and rises to 0 on the right;
// the bottom edge, drawn from right to left, rises to 80 and then drops to 100. The text fills the
// band from 20 to 80 between the waves.
ShapeGeometry fc_punched_tape(std::string_view, double w, double h, const AdjustSource&) {
  const double y = h / 10;
  PathBuilder b;
  b.move_to({0, y});
  path_arc_to(b, w / 4, y, 180, -180);
  path_arc_to(b, w / 4, y, 180, 180);
  b.line_to({w, h - y});
  path_arc_to(b, w / 4, y, 0, -180);
  path_arc_to(b, w / 4, y, 0, 180);
  b.close();
  return shape_geometry_single_path(b.take(), {0, h / 5, w, 0.8 * h}, w, h);
}

ShapeGeometry fc_junction(std::string_view name, double w, double h, const AdjustSource&) {
  const Point c{w / 2, h / 2};
  // This is cos 45, which puts the ends of the diagonals on the ellipse. For 100 x 100 they run
  // from about 14.64 to 85.36. The upright cross needs no factor, since its ends are where the
  // ellipse touches the frame.
  const double k = 0.70711;
  std::vector<PathSegment> marks =
      name == "flowChartOr"
          ? lines({{{w / 2, 0}, {w / 2, h}}, {{0, h / 2}, {w, h / 2}}})
          : lines({{{c.x - k * w / 2, c.y - k * h / 2}, {c.x + k * w / 2, c.y + k * h / 2}},
                   {{c.x + k * w / 2, c.y - k * h / 2}, {c.x - k * w / 2, c.y + k * h / 2}}});
  ShapeGeometry g;
  g.paths.push_back(make_path(ellipse(c.x, c.y, w / 2, h / 2)));
  g.paths.push_back(make_path(std::move(marks), PathFillMode::none));
  g.connection_sites = connection_sites_ellipse(w, h, 0, 8);
  g.text_rect = {0.14645 * w, 0.14645 * h, 0.85355 * w, 0.85355 * h};
  return g;
}

ShapeGeometry fc_collate(std::string_view, double w, double h, const AdjustSource&) {
  // The points go top left, top right, bottom left, bottom right, so the two slanted edges cross
  // at the centre and form two triangles. Listing them around the frame would give a plain
  // rectangle.
  return shape_geometry_single_path(polygon({{0, 0}, {w, 0}, {0, h}, {w, h}}), {w / 4, h / 4, 3 * w / 4, 3 * h / 4},
                                    w, h);
}

ShapeGeometry fc_sort(std::string_view, double w, double h, const AdjustSource&) {
  ShapeGeometry g;
  g.paths.push_back(make_path(polygon({{w / 2, 0}, {w, h / 2}, {w / 2, h}, {0, h / 2}})));
  g.paths.push_back(make_path(lines({{{0, h / 2}, {w, h / 2}}}), PathFillMode::none));
  g.connection_sites = connection_sites_rect(w, h);
  g.text_rect = {w / 4, h / 4, 3 * w / 4, 3 * h / 4};
  return g;
}

ShapeGeometry fc_extract(std::string_view, double w, double h, const AdjustSource&) {
  ShapeGeometry g =
      shape_geometry_single_path(polygon({{0, h}, {w / 2, 0}, {w, h}}), {w / 4, h / 2, 3 * w / 4, h}, w, h);
  const double x2 = w / 2;
  // The sites run counterclockwise from the apex. x2 / 2 and (x2 + w) / 2 are w / 4 and 3 * w / 4,
  // the midpoints of the slanted sides at half height.
  g.connection_sites = {{x2, 0}, {x2 / 2, h / 2}, {0, h}, {w / 2, h}, {w, h}, {(x2 + w) / 2, h / 2}};
  return g;
}

ShapeGeometry fc_merge(std::string_view, double w, double h, const AdjustSource&) {
  return shape_geometry_single_path(polygon({{0, 0}, {w, 0}, {w / 2, h}}), {w / 4, 0, 3 * w / 4, h / 2}, w, h);
}

ShapeGeometry fc_online_storage(std::string_view, double w, double h, const AdjustSource&) {
  PathBuilder b;
  b.move_to({w / 6, 0});
  b.line_to({w, 0});
  // The negative sweep bends the right side inward, to 5 * w / 6 at mid height, while the left arc
  // bulges out to x = 0. The text ends where the right side reaches furthest in.
  path_arc_to(b, w / 6, h / 2, 270, -180);
  b.line_to({w / 6, h});
  path_arc_to(b, w / 6, h / 2, 90, 180);
  b.close();
  return shape_geometry_single_path(b.take(), {w / 6, 0, 5 * w / 6, h}, w, h);
}

ShapeGeometry fc_delay(std::string_view, double w, double h, const AdjustSource&) {
  PathBuilder b;
  b.move_to({0, 0});
  b.line_to({w / 2, 0});
  // The right half is a half ellipse centred in the frame. The text corner at 0.85 * w, 0.15 * h
  // is 0.7 of each radius from the centre, and 0.49 + 0.49 = 0.98 keeps it just inside the curve.
  path_arc_to(b, w / 2, h / 2, 270, 180);
  b.line_to({0, h});
  b.close();
  return shape_geometry_single_path(b.take(), {0, 0.15 * h, 0.85 * w, 0.85 * h}, w, h);
}

// Goes once round the ellipse from the bottom, then an eighth further before leaving for the right
// edge; the close runs back along the bottom and completes the tail.
ShapeGeometry fc_magnetic_tape(std::string_view, double w, double h, const AdjustSource&) {
  PathBuilder b;
  b.move_to({w / 2, h});
  path_arc_to(b, w / 2, h / 2, 90, 90);
  path_arc_to(b, w / 2, h / 2, 180, 90);
  path_arc_to(b, w / 2, h / 2, 270, 90);
  path_arc_to(b, w / 2, h / 2, 0, 45);
  // Takes the height where the last arc ended, so it has to be read after that arc. For 100 x 100
  // it is about 85.36.
  b.line_to({w, b.current.y});
  b.line_to({w, h});
  b.close();
  return shape_geometry_single_path(b.take(), {0.14645 * w, 0.14645 * h, 0.85355 * w, 0.85355 * h}, w, h);
}

ShapeGeometry fc_magnetic_disk(std::string_view, double w, double h, const AdjustSource&) {
  ShapeGeometry g;
  g.paths = cylinder_paths(w, h, h / 6, PathFillMode::norm);
  g.connection_sites = connection_sites_rect(w, h);
  // The lid is h / 3 high, twice its half-height of h / 6, so the text starts below it and stops h
  // / 6 above the bottom, where the curved base begins. For h = 60 that is 20 to 50.
  g.text_rect = {0, h / 3, w, 5 * h / 6};
  return g;
}

ShapeGeometry fc_magnetic_drum(std::string_view, double w, double h, const AdjustSource&) {
  PathBuilder b;
  b.move_to({w / 6, 0});
  b.line_to({5 * w / 6, 0});
  path_arc_to(b, w / 6, h / 2, 270, 180);
  b.line_to({w / 6, h});
  path_arc_to(b, w / 6, h / 2, 90, 180);
  b.close();
  PathBuilder edge;
  edge.move_to({5 * w / 6, 0});
  // The body bulges to the right, and this arc sweeps the other way from the same point to show
  // the near rim of the end face. It reaches in to 2 * w / 3 at mid height, which is where the
  // text stops. It is a separate path without fill, so it adds a line and leaves the body's fill
  // as it is.
  path_arc_to(edge, w / 6, h / 2, 270, -180);
  ShapeGeometry g;
  g.paths.push_back(make_path(b.take()));
  g.paths.push_back(make_path(edge.take(), PathFillMode::none));
  g.connection_sites = connection_sites_rect(w, h);
  g.text_rect = {w / 6, 0, 2 * w / 3, h};
  return g;
}

ShapeGeometry fc_display(std::string_view, double w, double h, const AdjustSource&) {
  PathBuilder b;
  b.move_to({0, h / 2});
  b.line_to({w / 6, 0});
  b.line_to({5 * w / 6, 0});
  path_arc_to(b, w / 6, h / 2, 270, 180);
  b.line_to({w / 6, h});
  // The close draws the lower slanted edge back to the point at the left.
  b.close();
  return shape_geometry_single_path(b.take(), {w / 6, 0, 5 * w / 6, h}, w, h);
}

// The order is free as far as lookup goes, since the dispatch table sorts its entries. Names must
// match exactly, including case. Where several names share a builder, it picks the variant by
// comparing the name, and most of these treat an unlisted name as their last variant, so a new row
// may need a new branch too.
constexpr PresetEntry kEntries[] = {
    {"rightArrow", block_arrow},
    {"leftArrow", block_arrow},
    {"upArrow", block_arrow},
    {"downArrow", block_arrow},
    {"leftRightArrow", double_arrow},
    {"upDownArrow", double_arrow},
    {"mathPlus", math_shape},
    {"mathMinus", math_shape},
    {"mathMultiply", math_shape},
    {"mathDivide", math_shape},
    {"mathEqual", math_shape},
    {"mathNotEqual", math_shape},
    {"homePlate", home_plate},
    {"chevron", home_plate},
    {"notchedRightArrow", notched_striped},
    {"stripedRightArrow", notched_striped},
    {"quadArrow", quad_arrow},
    {"leftRightUpArrow", left_right_up_arrow},
    {"bentArrow", bent_arrow},
    {"uturnArrow", uturn_arrow},
    {"leftUpArrow", left_up_arrow},
    {"bentUpArrow", bent_up_arrow},
    {"rightArrowCallout", arrow_callout},
    {"leftArrowCallout", arrow_callout},
    {"upArrowCallout", arrow_callout},
    {"downArrowCallout", arrow_callout},
    {"flowChartProcess", fc_process},
    {"flowChartAlternateProcess", fc_alternate_process},
    {"flowChartDecision", fc_decision},
    {"flowChartInputOutput", fc_input_output},
    {"flowChartPredefinedProcess", fc_predefined_process},
    {"flowChartInternalStorage", fc_internal_storage},
    {"flowChartDocument", fc_document},
    {"flowChartMultidocument", fc_multidocument},
    {"flowChartTerminator", fc_terminator},
    {"flowChartPreparation", fc_preparation},
    {"flowChartManualInput", fc_manual_input},
    {"flowChartManualOperation", fc_manual_operation},
    {"flowChartConnector", fc_connector},
    {"flowChartOffpageConnector", fc_offpage_connector},
    {"flowChartPunchedCard", fc_punched_card},
    {"flowChartPunchedTape", fc_punched_tape},
    {"flowChartSummingJunction", fc_junction},
    {"flowChartOr", fc_junction},
    {"flowChartCollate", fc_collate},
    {"flowChartSort", fc_sort},
    {"flowChartExtract", fc_extract},
    {"flowChartMerge", fc_merge},
    {"flowChartOnlineStorage", fc_online_storage},
    {"flowChartDelay", fc_delay},
    {"flowChartMagneticTape", fc_magnetic_tape},
    {"flowChartMagneticDisk", fc_magnetic_disk},
    {"flowChartMagneticDrum", fc_magnetic_drum},
    {"flowChartDisplay", fc_display},
};

}  // namespace

// The span refers to the static array without copying it, so it stays valid for the whole run.
std::span<const PresetEntry> presets_arrows_flowchart() { return kEntries; }

}  // namespace quarvelin::geom::detail
