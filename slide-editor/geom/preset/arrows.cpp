// Block arrows: straight, bent, curved, swoosh and circular arrows and the arrow callouts.
#include "slide-editor/geom/preset/preset_common.h"
#include "slide-editor/geom/preset/presets.h"
#include "slide-editor/geom/preset/shared_builders.h"

namespace quarvelin::geom {

using namespace detail;

// Builds outlines, text rectangles and, for some shapes, drag handles from a frame size and adjust
// values. The table at the end maps a shape name to a builder, and a builder shared by several
// names picks the variant from the name it receives. Adjusts are clamped first and then scaled as
// hundred-thousandths, often of the shorter side ss, so the clamps decide whether heads, shafts
// and boxes fit together. Directions are handled either by separate point lists or by building one
// design and turning it. Y grows downward.
ShapeGeometry preset_block_arrow(int o, double w, double h, double adj1, double adj2) {
  const bool horizontal = o < 2;
  const double L = horizontal ? w : h;
  const double T = horizontal ? h : w;
  const double ss = std::min(w, h);
  const double max_adj2 = 100000 * L / floor_ss(ss);
  const double a1 = clampv(adj1, 0, 100000);
  const double a2 = clampv(adj2, 0, max_adj2);
  const double d = std::min(ss * a2 / 100000, L);
  const double e = T * a1 / 200000;
  const double m = T / 2;
  const double s1 = m - e, s2 = m + e;
  const double base = L - d;
  // How far the text may run into the head before the slanted edge, which covers d over a height
  // of m, cuts it at shaft height s1. For w = 200, h = 100 and both adjusts 50000, d = 50, s1 = 25
  // and k = 25, so the text ends at 150 + 25 = 175.
  const double k = s1 * d / std::max(m, 1e-9);

  std::vector<Point> v;
  TextRect text;
  Point origin0, tip, tip_scale;
  switch (o) {
    case 0:
      v = {{0, s1}, {base, s1}, {base, 0}, {w, m}, {base, h}, {base, s2}, {0, s2}};
      text = {0, s1, base + k, s2};
      origin0 = {base, m};
      tip = {w, m};
      tip_scale = {-ss / 100000, 0};
      break;
    case 1:
      v = {{w, s1}, {d, s1}, {d, 0}, {0, m}, {d, h}, {d, s2}, {w, s2}};
      text = {d - k, s1, w, s2};
      origin0 = {d, m};
      tip = {0, m};
      tip_scale = {ss / 100000, 0};
      break;
    case 2:
      v = {{s1, h}, {s1, d}, {0, d}, {m, 0}, {w, d}, {s2, d}, {s2, h}};
      text = {s1, d - k, s2, h};
      origin0 = {m, d};
      tip = {m, 0};
      tip_scale = {0, ss / 100000};
      break;
    default:
      v = {{s1, 0}, {s1, base}, {0, base}, {m, h}, {w, base}, {s2, base}, {s2, 0}};
      text = {s1, 0, s2, base + k};
      origin0 = {m, base};
      tip = {m, h};
      tip_scale = {0, -ss / 100000};
      break;
  }
  ShapeGeometry g = shape_geometry_single_path(polygon(v), text, w, h);
  // Negative, so a growing adj1 moves the first handle from the middle line toward the zero edge
  // together with s1. With h = 100 and a1 = 50000 it sits at 50 - 25 = 25, on the shaft's corner.
  const double across = -T / 200000;
  const double sx0 = horizontal ? 0 : across, sy0 = horizontal ? across : 0;
  g.handles.push_back(handle(origin0.x + a1 * sx0, origin0.y + a1 * sy0, origin0.x, origin0.y, sx0, sy0, 0, 0,
                             100000));
  // A head of zero length gets no second handle, so callers cannot count on two.
  if (d > 1e-9)
    g.handles.push_back(handle(tip.x + a2 * tip_scale.x, tip.y + a2 * tip_scale.y, tip.x, tip.y, tip_scale.x,
                               tip_scale.y, 1, 0, max_adj2));
  return g;
}

ShapeGeometry preset_double_arrow(int o, double w, double h, double adj1, double adj2) {
  const double a1 = clampv(adj1, 0, 100000) / 100000;
  const double ss = std::min(w, h);
  const double hc = w / 2, vc = h / 2;
  if (o == 0) {
    const double e = a1 * h / 2;
    // Half the width is the cap, so the two heads can meet in the middle but not cross; at that
    // point the text rectangle has no width left.
    const double d = std::min(std::max(adj2, 0.0) * ss / 100000, w / 2);
    return shape_geometry_single_path(polygon({{0, vc}, {d, 0}, {d, vc - e}, {w - d, vc - e}, {w - d, 0}, {w, vc},
                                               {w - d, h}, {w - d, vc + e}, {d, vc + e}, {d, h}}),
                                      {d, vc - e, w - d, vc + e}, w, h);
  }
  const double e = a1 * w / 2;
  const double d = std::min(std::max(adj2, 0.0) * ss / 100000, h / 2);
  return shape_geometry_single_path(polygon({{hc, 0}, {0, d}, {hc - e, d}, {hc - e, h - d}, {0, h - d}, {hc, h},
                                             {w, h - d}, {hc + e, h - d}, {hc + e, d}, {w, d}}),
                                    {hc - e, d, hc + e, h - d}, w, h);
}

}  // namespace quarvelin::geom

namespace quarvelin::geom::detail {
namespace {

ShapeGeometry block_arrow(std::string_view name, double w, double h, const AdjustSource& adj) {
  // A name that matches none of these three becomes 3, the downward case, so another name routed
  // here needs its own test.
  const int o = name == "rightArrow" ? 0 : name == "leftArrow" ? 1 : name == "upArrow" ? 2 : 3;
  return preset_block_arrow(o, w, h, adj[0], adj[1]);
}

ShapeGeometry double_arrow(std::string_view name, double w, double h, const AdjustSource& adj) {
  return preset_double_arrow(name == "leftRightArrow" ? 0 : 1, w, h, adj[0], adj[1]);
}

ShapeGeometry home_plate(std::string_view name, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  const double max_adj = 100000 * w / floor_ss(ss);
  const double dx1 = std::min(ss * pin(0, adj[0], max_adj) / 100000, w);
  const double x = w - dx1;
  ShapeGeometry g;
  if (name == "homePlate") {
    g = shape_geometry_single_path(polygon({{0, 0}, {x, 0}, {w, h / 2}, {x, h}, {0, h}}), {0, 0, w - dx1 / 2, h}, w,
                                   h);
  } else {
    // The text fits between notch and point only while x lies to the right of dx1. With w = 100
    // and dx1 = 60, x is 40 and the rectangle would be reversed, so the full frame is used.
    const TextRect text = x > dx1 ? TextRect{dx1, 0, x, h} : TextRect{0, 0, w, h};
    g = shape_geometry_single_path(polygon({{0, 0}, {x, 0}, {w, h / 2}, {x, h}, {0, h}, {dx1, h / 2}}), text, w, h);
  }
  g.handles.push_back(handle(x, 0, w, 0, -ss / 100000, 0, 0, 0, max_adj));
  return g;
}

// notchedRightArrow and stripedRightArrow: the right arrow's text, handles and sites.
ShapeGeometry notched_striped(std::string_view name, double w, double h, const AdjustSource& adj) {
  // Only the outline is replaced below, so the corners computed here must agree with those of
  // preset_block_arrow; otherwise the handles and text taken from it would no longer sit on the
  // shape.
  ShapeGeometry g = preset_block_arrow(0, w, h, adj[0], adj[1]);
  const double ss = std::min(w, h);
  const double a1 = pin(0, adj[0], 100000), a2 = std::max(adj[1], 0.0);
  const double dy1 = h * a1 / 200000, dx2 = std::min(ss * a2 / 100000, w);
  const double y1 = h / 2 - dy1, y2 = h / 2 + dy1, x2 = w - dx2;
  if (name == "notchedRightArrow") {
    const double n = 0.45 * (a1 / 100000) * dx2;
    g.paths = {make_path(polygon({{0, y1}, {x2, y1}, {x2, 0}, {w, h / 2}, {x2, h}, {x2, y2}, {0, y2}, {n, h / 2}}))};
    return g;
  }
  // Stripes and gaps are fixed fractions of ss. With ss = 320 the stripes cover 0 to 10 and 20 to
  // 40, and the arrow's body starts at 50.
  auto stripes = polygon({{0, y1}, {ss / 32, y1}, {ss / 32, y2}, {0, y2}});
  append(stripes, polygon({{ss / 16, y1}, {ss / 8, y1}, {ss / 8, y2}, {ss / 16, y2}}));
  const double x0 = 5 * ss / 32;
  g.paths = {make_path(std::move(stripes)),
             make_path(polygon({{x0, y1}, {x2, y1}, {x2, 0}, {w, h / 2}, {x2, h}, {x2, y2}, {x0, y2}}))};
  return g;
}

ShapeGeometry quad_arrow(std::string_view, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  // adj[0] measures the full shaft thickness but adj[1] only half the head's width, hence the
  // different divisors. With ss = 100 and both at 20000, the shaft is 20 thick and the head 40
  // wide.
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
  // The lying shaft is centred dx2 above the bottom, which puts the lower barbs of both side heads
  // exactly on y = h. With h = 100 and dx2 = 25, y2 = 75 and y1 = 50.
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
  // The outer bend radius is raised to at least the shaft thickness. With th = 25 and a requested
  // radius of 10, bd becomes 25, bd2 is 0 and the inner corner is square.
  const double bd = std::max(ss * pin(0, adj[3], 100000) / 100000, th);
  // aw2 is half the head's width and also the height of the shaft's centre line, so the upper barb
  // touches y = 0 and dh2 is the shaft's top edge.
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
  // The two outer arcs share a top edge of length x9, so neither may take more than half of it.
  // Since aw2 is at most a quarter of ss, x9 / 2 stays above th and the cap cannot undo the lower
  // limit.
  const double bd = std::min(std::max(ss * a4 / 100000, th), x9 / 2);
  // Keeping the tip at least th + ah down stops the head's base y4 from rising above the lower
  // edge of the top bar.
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
  // These are the centre lines of the two shafts. Placing them dx4 in from the right and bottom
  // edges makes the outer barbs touch x = w and y = h.
  const double x4 = w - dx4, y4 = h - dx4;
  return shape_geometry_single_path(
      polygon({{0, y4}, {x1, y4 - dx4}, {x1, y4 - dx3}, {x4 - dx3, y4 - dx3}, {x4 - dx3, x1}, {x4 - dx4, x1},
               {x4, 0}, {w, x1}, {x4 + dx3, x1}, {x4 + dx3, y4 + dx3}, {x1, y4 + dx3}, {x1, h}}),
      {0, 0, w, h}, w, h);
}

ShapeGeometry bent_up_arrow(std::string_view, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  // This is the full shaft thickness, not half as in left_up_arrow: the upright part takes dy2 / 2
  // on either side of x3, and the lying part takes all of dy2 above the bottom edge.
  const double dy2 = ss * pin(0, adj[0], 50000) / 100000;
  const double dx3 = ss * pin(0, adj[1], 50000) / 100000;
  const double y1 = ss * pin(0, adj[2], 50000) / 100000;
  const double x3 = w - dx3, x2 = x3 - dy2 / 2, x4 = x3 + dy2 / 2, y2 = h - dy2;
  return shape_geometry_single_path(
      polygon({{0, y2}, {x2, y2}, {x2, y1}, {x3 - dx3, y1}, {x3, 0}, {w, y1}, {x4, y1}, {x4, h}, {0, h}}),
      {0, 0, w, h}, w, h);
}

ShapeGeometry arrow_callout(std::string_view name, double w, double h, const AdjustSource& adj) {
  const int code = name == "rightArrowCallout" ? 0 : name == "leftArrowCallout" ? 1 : name == "upArrowCallout" ? 2 : 3;
  const bool horizontal = code < 2;
  const double L = horizontal ? w : h, C = horizontal ? h : w;
  const double s = std::min(w, h);
  const double dy2 = s * pin(0, adj[0], 100000) / 200000;
  const double dy1 = s * pin(0, adj[1], 100000) / 100000;
  const double dx3 = s * pin(0, adj[2], 100000) / 100000;
  const double x3 = L - dx3;
  // Stopping the box at the head's base x3 means a large adj[3] shortens the neck to nothing
  // instead of pushing the box into the head. With L = 200 and dx3 = 25, x2 ends at 175 at most.
  const double x2 = std::min(L * pin(0, adj[3], 100000) / 100000, x3);
  const double m = C / 2;
  std::vector<Point> pts = {{0, 0},        {x2, 0},       {x2, m - dy2}, {x3, m - dy2}, {x3, m - dy1}, {L, m},
                            {x3, m + dy1}, {x3, m + dy2}, {x2, m + dy2}, {x2, C},       {0, C}};
  // The text box is turned together with the outline so that they stay aligned. Its corners may
  // land in another order, which the min and max below put right.
  Point box[2] = {{0, 0}, {x2, C}};
  points_reorient(pts, code, w, h);
  points_reorient(box, code, w, h);
  const TextRect text{std::min(box[0].x, box[1].x), std::min(box[0].y, box[1].y), std::max(box[0].x, box[1].x),
                      std::max(box[0].y, box[1].y)};
  return shape_geometry_single_path(polygon(pts), text, w, h);
}

ShapeGeometry curved_arrow(std::string_view name, double w, double h, const AdjustSource& adj) {
  // One right-pointing design in a canonical W x H frame, mapped into the shape's frame.
  const bool vertical = name == "curvedUpArrow" || name == "curvedDownArrow";
  const double W = vertical ? h : w, H = vertical ? w : h;
  Affine map;  // curvedRightArrow
  // The maps carry the tip's edge x = W to the side the arrow points to: left sends x to w - x, up
  // sends (x, y) to (y, h - x), and down swaps x and y. That swap is why W and H exchange w and h
  // above.
  if (name == "curvedLeftArrow") map = {-1, 0, 0, 1, w, 0};
  if (name == "curvedUpArrow") map = {0, -1, 1, 0, 0, h};
  if (name == "curvedDownArrow") map = {0, 1, 1, 0, 0, 0};
  const double ss = std::min(w, h);
  const double aw = std::min(std::max(adj[1], 0.0) * ss / 100000, H / 2);
  const double th = std::min(std::max(adj[0], 0.0) * ss / 100000, aw);
  const double ah = std::min(std::max(adj[2], 0.0) * ss / 100000, W);
  // Chosen so that the tip, at th / 2 + 2 * hr, lies half a head width above the bottom. With H =
  // 200, aw = 50 and th = 25, hr is 81.25 and the tip is at 12.5 + 162.5 = 175.
  const double hr = std::max((H - aw / 2 - th / 2) / 2, 0.0);
  // The angle where the upper ellipse reaches the head's base, from W + W * cos(phi) = W - ah. W =
  // 100 and ah = 25 give a cosine of -0.25, about 104.5 degrees.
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
  // The band runs along the upper ellipse to the head, around the head, and back along the lower
  // ellipse through the same angles, so both edges meet the head at x1.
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

ShapeGeometry swoosh_arrow(std::string_view, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  const double e = ss / 8;
  // The head sticks out by e above and below the band, so reserving 2 * e keeps its lower end ye
  // inside the frame.
  const double th = std::min(std::max(adj[0], 0.0) * h / 100000, std::max(h - 2 * e, 0.0));
  // The lower limit keeps the head's bottom corner xe from passing w; the upper limit keeps its
  // top corner xc from going below 0.
  const double hl = std::min(std::max(std::max(adj[1], 0.0) * ss / 100000, 0.1126 * (e + th)),
                             std::max(w - 0.1126 * e, 0.0));
  const double xb = w - hl, xc = xb - 0.1126 * e, ye = 2 * e + th;
  const double yd = pin(0, e + th / 2 - 0.051 * h, ye);
  // The head's base is one slanted line that moves 0.1126 right per unit down; xc, xb, xf and xe
  // are its positions at heights 0, e, e + th and ye. The slope must be the same in all four or
  // the base bends.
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

// The left-right callout in a w x h frame: its 18 points and the box's left and right.
std::vector<Point> left_right_callout(double w, double h, double ss, const AdjustSource& adj, double& xl,
                                      double& xr) {
  const double dy1 = std::min(std::max(adj[1], 0.0) * ss / 100000, h / 2);
  // Needs dy1 first, because the shaft may not be thicker than the head. With ss = 100, adj[1] =
  // 10000 and adj[0] = 50000, dy1 is 10 and dy2 is min(50, 20) / 2 = 10.
  const double dy2 = std::min(std::max(adj[0], 0.0) * ss / 100000, 2 * dy1) / 2;
  const double dx1 = std::min(std::max(adj[2], 0.0) * ss / 100000, w / 2);
  // The box gets only what the two heads leave: with w = 200 and dx1 = 25, a full-width request
  // gives 150 and the necks vanish.
  const double bw = std::min(std::max(adj[3], 0.0) * w / 100000, w - 2 * dx1);
  xl = (w - bw) / 2;
  xr = (w + bw) / 2;
  const double m = h / 2;
  return {{0, m},        {dx1, m - dy1},     {dx1, m - dy2},     {xl, m - dy2},     {xl, 0},       {xr, 0},
          {xr, m - dy2}, {w - dx1, m - dy2}, {w - dx1, m - dy1}, {w, m},            {w - dx1, m + dy1},
          {w - dx1, m + dy2}, {xr, m + dy2}, {xr, h},           {xl, h},            {xl, m + dy2}, {dx1, m + dy2},
          {dx1, m + dy1}};
}

ShapeGeometry multi_arrow_callout(std::string_view name, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  if (name == "leftRightArrowCallout") {
    double xl, xr;
    auto pts = left_right_callout(w, h, ss, adj, xl, xr);
    return shape_geometry_single_path(polygon(pts), {xl, 0, xr, h}, w, h);
  }
  if (name == "upDownArrowCallout") {
    double yt, yb;
    // The upright callout is the lying one built with width and height exchanged and then turned,
    // so the box's left and right edges become yt and yb.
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
  // The box first shrinks to fit between the heads, then the shaft thickness wins, so the shafts
  // are never wider than the box side they leave. With w = 200, f = 0.5, ah = 20 and th = 20, bw
  // is min(100, 160) = 100.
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

// Builders tell their names apart by string comparison and send unmatched ones to a default
// variant, so a row added here for a shared builder usually needs a new test there as well.
constexpr PresetEntry kArrowsEntries[] = {
    {"rightArrow", block_arrow},
    {"leftArrow", block_arrow},
    {"upArrow", block_arrow},
    {"downArrow", block_arrow},
    {"leftRightArrow", double_arrow},
    {"upDownArrow", double_arrow},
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
    {"curvedRightArrow", curved_arrow},
    {"curvedLeftArrow", curved_arrow},
    {"curvedUpArrow", curved_arrow},
    {"curvedDownArrow", curved_arrow},
    {"swooshArrow", swoosh_arrow},
    {"leftRightArrowCallout", multi_arrow_callout},
    {"upDownArrowCallout", multi_arrow_callout},
    {"quadArrowCallout", multi_arrow_callout},
    {"circularArrow", circular_arrow},
    {"leftCircularArrow", circular_arrow},
    {"leftRightCircularArrow", circular_arrow},
};

}  // namespace

// The table has static storage, so the returned span stays valid for the whole run.
std::span<const PresetEntry> presets_arrows() { return kArrowsEntries; }

}  // namespace quarvelin::geom::detail
