/*
 * Draws one slide shape, laid out in its local box from (0, 0) to (w, h) and placed on the canvas
 * by T. render_shape resolves geometry, fill, line and effects first, then paints back to front,
 * so the order of its steps decides what covers what. The effect inputs it gathers before the body
 * are used again after the outline, so the locals they point to must live until then. Outlines go
 * through draw_shape_outline, which cuts the path back by the lengths from line_end_shortening and
 * sets the line ends at the uncut tips. The cutting works on arc length, through subpaths split
 * into pieces.
 */
#include "slide-editor/render/shape.h"

#include <algorithm>
#include <cmath>

#include "base/log.h"
#include "base/num.h"
#include "slide-editor/geom/preset/catalogue.h"
#include "slide-editor/model/inheritance.h"
#include "slide-editor/model/text.h"
#include "slide-editor/model/vocabulary.h"
#include "slide-editor/render/bevel.h"
#include "slide-editor/render/blip.h"
#include "slide-editor/render/effects.h"
#include "slide-editor/render/extrusion.h"
#include "slide-editor/render/scene3d.h"
#include "slide-editor/render/fills.h"
#include "slide-editor/render/geometry_paths.h"
#include "slide-editor/render/margin.h"
#include "slide-editor/render/outline.h"
#include "slide-editor/render/stand_ins.h"
#include "slide-editor/render/text/prompts.h"
#include "slide-editor/render/text/shape_text.h"

namespace quarvelin::render {

namespace {

using geom::PathSegment;
using geom::SegmentKind;

Point lerp(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// A segment of a subpath with its start point; lines are cubics with controls on the ends.
struct Piece {
  // A quadratic is raised to a cubic before it is stored, so the kind is line or cubic, and the
  // methods need to tell just these two apart.
  SegmentKind kind;
  Point p0, p1, p2, p3;
  // De Casteljau's construction: three rounds of interpolation between neighbouring points give
  // the curve point at u. For a line, u is also the fraction of the length; for a cubic it
  // generally is not, hence parameter_at_length.
  Point at(double u) const {
    if (kind == SegmentKind::line) return lerp(p0, p3, u);
    const Point a = lerp(p0, p1, u), b = lerp(p1, p2, u), c = lerp(p2, p3, u);
    const Point d = lerp(a, b, u), e = lerp(b, c, u);
    return lerp(d, e, u);
  }
  // Leaves out p0, so the caller must already have moved to it, as length and path_shorten do.
  Path as_path() const {
    if (kind == SegmentKind::line) return {PathSegment::line_to(p3)};
    return {PathSegment::cubic_to(p1, p2, p3)};
  }
  double length() const {
    Path p{PathSegment::move_to(p0)};
    const Path rest = as_path();
    p.insert(p.end(), rest.begin(), rest.end());
    return path_length(p, 0.001);
  }
  // The part from u0 to u1.
  Piece part(double u0, double u1) const {
    // A cut line keeps its controls on its ends, so the result can be cut again.
    if (kind == SegmentKind::line) return {kind, at(u0), at(u0), at(u1), at(u1)};
    auto split_right = [](const Piece& c, double u) {
      const Point a = lerp(c.p0, c.p1, u), b = lerp(c.p1, c.p2, u), cc = lerp(c.p2, c.p3, u);
      const Point d = lerp(a, b, u), e = lerp(b, cc, u), f = lerp(d, e, u);
      return Piece{c.kind, f, e, cc, c.p3};
    };
    auto split_left = [](const Piece& c, double u) {
      const Point a = lerp(c.p0, c.p1, u), b = lerp(c.p1, c.p2, u), cc = lerp(c.p2, c.p3, u);
      const Point d = lerp(a, b, u), e = lerp(b, cc, u), f = lerp(d, e, u);
      return Piece{c.kind, c.p0, a, d, f};
    };
    // The right part is taken first, so u1 must be rescaled to what remains. For part(0.25, 0.75)
    // the remainder spans 0.75, and the second cut falls at 0.5 / 0.75 = 2/3 of it. With u0 = 1
    // nothing remains to divide by, and the piece collapsed onto p3 is returned.
    Piece right = split_right(*this, u0);
    const double span = 1 - u0;
    return span > 0 ? split_left(right, std::clamp((u1 - u0) / span, 0.0, 1.0)) : right;
  }
  // The parameter at which the arc length from the start reaches `target`.
  double parameter_at_length(double target) const {
    // Bisection works because the length of part(0, mid) does not shrink as mid grows. The
    // interval falls below 1e-9 after 30 halvings, well inside the limit of 40. A target beyond
    // the whole length ends near 1, and a target of 0 ends near 0.
    double lo = 0, hi = 1;
    for (int i = 0; i < 40; ++i) {
      const double mid = (lo + hi) / 2;
      if (part(0, mid).length() < target) lo = mid; else hi = mid;
      if (hi - lo < 1e-9) break;
    }
    return (lo + hi) / 2;
  }
};

// One run of connected pieces. When pieces is not empty, start equals the p0 of the first one;
// trim_start has to keep it so, because path_shorten writes its move from start.
struct ShapeSubpath {
  Point start;
  std::vector<Piece> pieces;
  bool closed = false;
};

// Splits at each move and also after a close: a segment that follows a close without a move opens
// a new subpath at the point the closed one returned to. A path that does not begin with a move
// starts at the origin. A move with nothing after it still yields a subpath, with no pieces.
std::vector<ShapeSubpath> split_subpaths(const Path& path) {
  std::vector<ShapeSubpath> out;
  Point current{};
  for (const auto& seg : path) {
    if (seg.kind == SegmentKind::move) {
      out.push_back({seg.p[0], {}, false});
      current = seg.p[0];
      continue;
    }
    if (out.empty() || out.back().closed) out.push_back({current, {}, false});
    auto& sub = out.back();
    switch (seg.kind) {
      case SegmentKind::line: sub.pieces.push_back({SegmentKind::line, current, current, seg.p[0], seg.p[0]}); current = seg.p[0]; break;
      case SegmentKind::quadratic: {
        const Point c = seg.p[0], p = seg.p[1];
        // The exact cubic form of a quadratic has its controls two thirds of the way from each end
        // to the single control. With ends 0 and 6 and control 3 they fall at 2 and 4.
        sub.pieces.push_back({SegmentKind::cubic, current, lerp(current, c, 2.0 / 3), lerp(p, c, 2.0 / 3), p});
        current = p;
        break;
      }
      case SegmentKind::cubic: sub.pieces.push_back({SegmentKind::cubic, current, seg.p[0], seg.p[1], seg.p[2]}); current = seg.p[2]; break;
      case SegmentKind::close: sub.closed = true; current = sub.start; break;
      default: break;
    }
  }
  return out;
}

// Drops whole pieces while they are shorter than what is left to remove, then cuts the next one.
// With pieces of length 4 and 10 and a trim of 6, the first goes and the second loses its first 2.
// If the trim exceeds the total, no pieces remain and the subpath becomes a bare move.
void trim_start(ShapeSubpath& sub, double length) {
  while (length > 0 && !sub.pieces.empty()) {
    const double l = sub.pieces.front().length();
    if (l < length) {
      length -= l;
      sub.pieces.erase(sub.pieces.begin());
      if (!sub.pieces.empty()) sub.start = sub.pieces.front().p0;
      continue;
    }
    const Piece& p = sub.pieces.front();
    const double u = p.parameter_at_length(length);
    sub.pieces.front() = p.part(u, 1);
    sub.start = sub.pieces.front().p0;
    return;
  }
}

// Mirror of trim_start, but the cut is measured from the start of the piece: taking 3 off a piece
// of length 10 cuts it at arc length 7. The start point needs no update, since the front is
// untouched or removed altogether.
void trim_end(ShapeSubpath& sub, double length) {
  while (length > 0 && !sub.pieces.empty()) {
    const double l = sub.pieces.back().length();
    if (l < length) {
      length -= l;
      sub.pieces.pop_back();
      continue;
    }
    const Piece& p = sub.pieces.back();
    const double u = p.parameter_at_length(l - length);
    sub.pieces.back() = p.part(0, u);
    return;
  }
}

// Multiples of the line width; any value other than "sm" or "lg", an empty one included, counts as
// medium.
double size_factor(const std::string& v) { return v == "sm" ? 2 : v == "lg" ? 5 : 3; }

bool has_close(const geom::GeomPath& path) {
  return std::any_of(path.segments.begin(), path.segments.end(),
                     [](const PathSegment& s) { return s.kind == SegmentKind::close; });
}

// The points of a path's segments (end and control points) in order.
std::vector<Point> path_points(const Path& path) {
  // Control points are kept on purpose: the neighbour of a curve's end is then its control point,
  // which lies on the tangent there, so a line end turns with the curve and not with its chord.
  std::vector<Point> out;
  for (const auto& s : path) {
    switch (s.kind) {
      case SegmentKind::move:
      case SegmentKind::line: out.push_back(s.p[0]); break;
      case SegmentKind::quadratic: out.push_back(s.p[0]); out.push_back(s.p[1]); break;
      case SegmentKind::cubic: out.push_back(s.p[0]); out.push_back(s.p[1]); out.push_back(s.p[2]); break;
      case SegmentKind::close: break;
    }
  }
  return out;
}

// Draws one line end at tip, pointing away from `from`, with the paint already set on the canvas.
// Only the direction from `from` to tip matters, not the distance; if the two coincide or the
// distance is not finite there is no direction and nothing is drawn.
void draw_line_end(RenderCanvas& canvas, const model::LineEnd& end, Point tip, Point from, double lw) {
  const double dx0 = tip.x - from.x, dy0 = tip.y - from.y;
  const double l = std::hypot(dx0, dy0);
  if (!(l > 0) || !std::isfinite(l)) return;
  // d runs along the line towards the tip and n is d turned a quarter turn; the figures below are
  // built from these two unit vectors.
  const Point d{dx0 / l, dy0 / l};
  const Point n{-d.y, d.x};
  // Lines thinner than 2 get ends sized as for 2, so that they stay visible. At width 1 and medium
  // size, x and y are both 2 * 3 = 6. line_end_shortening repeats this sizing and must stay in
  // step with it.
  const double f = std::max(lw, 2.0);
  const double x = f * size_factor(end.length), y = f * size_factor(end.width);
  // The middle of the base, a full end length behind the tip.
  const Point B{tip.x - d.x * x, tip.y - d.y * x};
  auto pt = [](Point a, Point v, double k) { return Point{a.x + v.x * k, a.y + v.y * k}; };
  auto polygon = [&](std::initializer_list<Point> pts) {
    Path p;
    for (const Point q : pts) p.push_back(p.empty() ? PathSegment::move_to(q) : PathSegment::line_to(q));
    p.push_back(PathSegment::close());
    canvas_fill_path(canvas, p);
  };
  if (end.type == "diamond") {
    // The diamond, like the oval, is centred on the tip and reaches half its length beyond it,
    // which is why line_end_shortening cuts nothing for either.
    polygon({pt(tip, d, x / 2), pt(tip, n, y / 2), pt(tip, d, -x / 2), pt(tip, n, -y / 2)});
  } else if (end.type == "stealth") {
    // The third point is the notch, 0.6 of the length behind the tip, while the two wings reach
    // back the full length.
    polygon({tip, pt(B, n, y / 2), pt(tip, d, -0.6 * x), pt(B, n, -y / 2)});
  } else if (end.type == "oval") {
    geom::PathBuilder b;
    geom::path_ellipse(b, 0, 0, x / 2, y / 2);
    Path ellipse = b.take();
    // The ellipse is built around the origin; this matrix turns its x axis onto d and its y axis
    // onto n, then moves its centre to the tip.
    geom::segments_transform(ellipse, Affine{d.x, d.y, -d.y, d.x, tip.x, tip.y});
    canvas_fill_path(canvas, ellipse);
  } else if (end.type == "arrow") {
    // g is the sine of half the opening angle. A mitred corner reaches half the pen width divided
    // by g past its vertex, so the open arrow is drawn k further back to make its visible point
    // land on the tip. At width 3 and medium size, x = y = 9, g is about 0.447 and k about 3.35.
    const double g = std::sin(std::atan2(y / 2, x));
    const double k = g > 1e-6 ? std::min(x, std::max(lw, 0.75) * 0.5 / g) : 0;
    // The narrowest arrow, small width with large length, needs a miter ratio of about 5.1 (1 /
    // 0.196); the high limit keeps its point from being bevelled off.
    canvas_set_stroke(canvas, {.width = lw, .join = LineJoin::miter, .miter_limit = 100,
                               .start_cap = LineCap::round, .end_cap = LineCap::round});
    canvas_stroke_path(canvas, {PathSegment::move_to(pt(pt(B, n, y / 2), d, -k)), PathSegment::line_to(pt(tip, d, -k)),
                                PathSegment::line_to(pt(pt(B, n, -y / 2), d, -k))});
  } else {
    polygon({tip, pt(B, n, y / 2), pt(B, n, -y / 2)});
  }
}

}  // namespace

// How far the line must stop before its tip so that its blunt end does not show past the line
// end's point. Null or "none" gives 0.
double line_end_shortening(const model::LineEnd* end, double lw, bool square_cap) {
  if (end == nullptr || end->type == "none") return 0;
  // A square cap adds half the line width beyond the path's end, so that much more is removed.
  const double inset = square_cap ? 0.5 * lw : 0;
  const double f = std::max(lw, 2.0);
  const double x = f * size_factor(end->length), y = f * size_factor(end->width);
  if (end->type == "triangle") return inset + x;
  if (end->type == "stealth") {
    // This is where the edges of the line meet the slanted sides of the notch, between 0.6 of the
    // length and all of it. At width 2 and medium size, x = y = 6 and the cut is (0.8 / 6 + 0.6) *
    // 6 = 4.4. The cap at x serves lines wider than the end itself.
    double a = (lw * 0.4 / std::max(y, 1e-9) + 0.6) * x;
    return inset + (std::isnan(a) ? a : std::min(a, x));
  }
  if (end->type == "arrow") {
    // The same setback as k in draw_line_end, so the line stops at the vertex of the open arrow.
    const double g = std::sin(std::atan2(y / 2, x));
    if (!(g > 1e-6)) return inset;
    return inset + std::min(std::max(lw, 0.75) * 0.5 / g, x);
  }
  return 0;
}

// The head is cut from the first subpath and the tail from the last, which may be the same one; a
// closed subpath has no free end and is left whole. The path is rebuilt from pieces, so quadratics
// come back as cubics.
Path path_shorten(const Path& path, double head, double tail) {
  auto subs = split_subpaths(path);
  if (subs.empty()) return path;
  if (head > 0 && !subs.front().closed) trim_start(subs.front(), head);
  if (tail > 0 && !subs.back().closed) trim_end(subs.back(), tail);
  Path out;
  for (const auto& sub : subs) {
    out.push_back(PathSegment::move_to(sub.start));
    for (const auto& p : sub.pieces) {
      const Path seg = p.as_path();
      out.insert(out.end(), seg.begin(), seg.end());
    }
    if (sub.closed) out.push_back(PathSegment::close());
  }
  return out;
}

// Strokes the paths that ask for it and adds the line ends to the first of them. It works on its
// own copy of the line properties, since the fill and width may be swapped below.
void draw_shape_outline(RenderState& state, RenderCanvas& canvas, const model::ColorContext& colors,
                        const model::Shape& shape, const geom::ShapeGeometry& geometry, const Path& outline_path,
                        const model::LineProps& line_in, std::optional<model::Rgba> placeholder,
                        const model::EffectList* effects, const Affine& T, double w, double h, std::uint32_t depth) {
  model::LineProps line = line_in;
  double lw = line.width ? std::max(*line.width, 0.0) : 0.75;
  // Each path is mapped through L before stroking and the pen then works under A. Lengths such as
  // the line width and the cuts are therefore measured after L.
  const auto [A, L] = stroke_transform_split(state, T, depth);
  const bool identity_l = L == Affine{};

  // Line ends apply to lines, to unfilled geometry and to open custom paths.
  bool ends_apply = model::shape_is_line_like(shape) || geom::geometry_all_paths_unfilled(geometry.paths);
  if (!ends_apply && std::holds_alternative<model::CustomGeometry>(shape.geometry)) {
    // The first stroked path decides for the whole custom geometry, as it is also the one that
    // receives the ends.
    for (const auto& p : geometry.paths) {
      if (p.stroke) {
        ends_apply = !has_close(p);
        break;
      }
    }
  }
  const model::LineEnd* head = ends_apply && line.head_end && line.head_end->type != "none" ? &*line.head_end : nullptr;
  const model::LineEnd* tail = ends_apply && line.tail_end && line.tail_end->type != "none" ? &*line.tail_end : nullptr;
  const bool square = line.cap == model::kLineCapSquare;
  const double head_cut = line_end_shortening(head, lw, square);
  const double tail_cut = line_end_shortening(tail, lw, square);

  // Counts the layers pushed below; the loop at the end pops exactly that many.
  int layers = 0;
  const auto* solid = line.fill ? std::get_if<model::SolidFill>(&*line.fill) : nullptr;
  if ((head != nullptr || tail != nullptr) && solid != nullptr) {
    // The line and its ends overlap, and a translucent colour would show darker there: at alpha
    // 128 two coats cover about 75%, not 50%. So both are drawn opaque into one layer, and the
    // layer carries the alpha.
    const model::Rgba c = model::color_resolve(colors, solid->color, placeholder);
    if (model::rgba_alpha(c) < 255) {
      canvas_set_transform(canvas, Affine{});
      canvas_push_layer(canvas, {.opacity = model::rgba_alpha(c) / 255.0f});
      ++layers;
      line.fill = model::fill_solid(model::Color::srgb(c | 0xFF000000u));
    }
  }
  double stroke_width = lw;
  const bool picture = std::holds_alternative<model::PictureShape>(shape.kind);
  const bool bevel_3d = effects != nullptr && effects->top_bevel && effects->scene_xml &&
                        effects->scene_xml->find("scene3d") != std::string::npos;
  if (picture && !bevel_3d) {
    // A picture's border lies outside its edge. The pen is doubled and the inside clipped away,
    // which leaves a band of the original width around the picture.
    if (auto doubled = line_props_double_width(line, lw)) {
      line = *doubled;
      stroke_width = 2 * lw;
      canvas_set_transform(canvas, T);
      const double R = w + h + 8 * lw;
      // Under the even-odd rule a large rectangle plus the outline covers everything but the
      // interior. The rule must be set before the clip is pushed and put back afterwards, or it
      // would affect later fills.
      Path clip = rect_path(-R, -R, w + R, h + R);
      clip.insert(clip.end(), outline_path.begin(), outline_path.end());
      canvas_set_fill_rule(canvas, FillRule::even_odd);
      canvas_push_clip_layer(canvas, std::move(clip));
      canvas_set_fill_rule(canvas, FillRule::non_zero);
      ++layers;
    }
  }

  bool first = true;
  for (const auto& gp : geometry.paths) {
    if (!gp.stroke) continue;
    Path path = gp.segments;
    if (!identity_l) geom::segments_transform(path, L);
    // first stays true until a stroked path has been drawn, so paths without a stroke ahead of it
    // do not use up the line ends.
    if (first && (head_cut > 0 || tail_cut > 0)) {
      const Path shortened = path_shorten(path, head_cut, tail_cut);
      draw_outline(canvas, colors, line, placeholder, shortened, &path, A, stroke_width, 1.0);
    } else {
      draw_outline(canvas, colors, line, placeholder, path, &path, A, stroke_width, 1.0);
    }
    if (first && (head != nullptr || tail != nullptr)) {
      // Taken from the uncut path, so the ends sit at the true tips while the stroke stops short
      // of them.
      const auto pts = path_points(path);
      canvas_set_transform(canvas, A);
      const auto* lsolid = line.fill ? std::get_if<model::SolidFill>(&*line.fill) : nullptr;
      const auto* lgrad = line.fill ? std::get_if<model::GradientFill>(&*line.fill) : nullptr;
      if (lsolid != nullptr) {
        canvas_set_solid_paint(canvas, paint_color_with_opacity(model::color_resolve(colors, lsolid->color, placeholder), 1));
      } else if (lgrad != nullptr && !lgrad->stops.empty()) {
        // The box is collected from all points, controls included, and grown by half the line
        // width on each side. It starts inverted so that the first point sets all four edges.
        Box b{INFINITY, INFINITY, -INFINITY, -INFINITY};
        for (const Point p : pts) {
          b = {base::nan_min(b.x0, p.x), base::nan_min(b.y0, p.y), base::nan_max(b.x1, p.x), base::nan_max(b.y1, p.y)};
        }
        b = inset_rect_fractions({b.x0 - lw / 2, b.y0 - lw / 2, b.x1 + lw / 2, b.y1 + lw / 2}, lgrad->tile_rect);
        std::vector<ResolvedStop> stops;
        for (const auto& s : lgrad->stops) stops.push_back({s.position, model::color_resolve(colors, s.color, placeholder)});
        canvas_set_gradient_paint(canvas, gradient_paint(lgrad->shade, std::move(stops), b, 1.0));
      } else {
        canvas_set_solid_paint(canvas, {0, 0, 0, 1});
      }
      if (!pts.empty()) {
        // Finds the nearest point along the path that differs from the tip by more than 1e-6.
        // Repeated points at an end would otherwise give no direction; if all points coincide,
        // that line end is left out.
        auto far_from = [&](std::size_t tip_index, bool forward) -> std::optional<Point> {
          const Point tip = pts[tip_index];
          if (forward) {
            for (std::size_t i = tip_index + 1; i < pts.size(); ++i) {
              if (std::hypot(pts[i].x - tip.x, pts[i].y - tip.y) > 1e-6) return pts[i];
            }
          } else {
            for (std::size_t i = tip_index; i-- > 0;) {
              if (std::hypot(pts[i].x - tip.x, pts[i].y - tip.y) > 1e-6) return pts[i];
            }
          }
          return std::nullopt;
        };
        if (head != nullptr) {
          if (const auto from = far_from(0, true)) draw_line_end(canvas, *head, pts.front(), *from, lw);
        }
        if (tail != nullptr) {
          if (const auto from = far_from(pts.size() - 1, false)) draw_line_end(canvas, *tail, pts.back(), *from, lw);
        }
      }
    }
    first = false;
  }
  while (layers-- > 0) canvas_pop_layer(canvas);
}

// T maps the shape's local box to the canvas. The helpers set the canvas transform for themselves,
// so each step below sets T again before drawing directly.
void render_shape(RenderState& state, RenderCanvas& canvas, const FieldContext& fields,
                  const model::ColorContext& colors, const model::Shape& shape, const Affine& T, double w, double h,
                  const ShapeAnimState& anim, std::uint32_t depth) {
  const auto& presentation = *fields.presentation;
  const auto& options = *fields.options;
  // Step 1: geometry and the effective properties.
  const geom::ShapeGeometry geometry = shape_geometry_paths(shape, w, h);
  auto fill = model::shape_effective_fill(colors, shape);
  auto line = model::shape_effective_line(colors, shape);
  const auto effects = model::shape_effective_effects(colors, shape);
  const Path outline_path = geom::path_concat_segments(geometry.paths);

  // Step 2: content bounds.
  const double m = shape_stroke_margin(line.line, effects.effects ? &*effects.effects : nullptr, w, h);
  // The margin widens the noted box on each side for what the stroke and effects paint outside the
  // shape.
  render_state_note_bounds(state, T, -m, -m, w + m, h + m);

  // Step 3: the animation's colour replaces the fill.
  if (anim.color) {
    // Applies even where the shape had no fill. The style colour is cleared because it belonged to
    // the replaced fill.
    fill.fill = model::fill_solid(model::Color::srgb(*anim.color));
    fill.style_color.reset();
  }
  // Step 4: outer shadow, glow, reflection and the soft-edge layer.
  const model::EffectList* fx = effects.effects ? &*effects.effects : nullptr;
  const bool is_picture = std::holds_alternative<model::PictureShape>(shape.kind);
  // Points into fill, so it must be taken after the animation colour is in place, and fill must
  // not change from here on. Both a missing fill and an explicit NoFill give null.
  const model::Fill* drawn_fill =
      fill.fill && !std::holds_alternative<model::NoFill>(*fill.fill) ? &*fill.fill : nullptr;
  std::optional<model::Rgba> solid_color;
  if (const auto* solid = drawn_fill != nullptr ? std::get_if<model::SolidFill>(drawn_fill) : nullptr) {
    solid_color = model::color_resolve(colors, solid->color, fill.style_color);
  }
  ShapeEffectInputs fx_in;
  // Held at this level because fx_in keeps pointers to them and is used again by the soft edge and
  // the inner shadow near the end.
  std::optional<model::BlipFill> shadow_blip;
  std::optional<model::LineProps> shadow_line;
  bool soft_edge = false;
  if (fx != nullptr) {
    fx_in.colors = &colors;
    fx_in.presentation = &presentation;
    fx_in.effects = fx;
    fx_in.effect_placeholder = effects.style_color;
    fx_in.geometry = &geometry;
    fx_in.transform = T;
    fx_in.w = w;
    fx_in.h = h;
    fx_in.outline = outline_path;
    for (const auto& gp : geometry.paths) {
      if (gp.fill != model::PathFillMode::none) fx_in.silhouette.insert(fx_in.silhouette.end(), gp.segments.begin(), gp.segments.end());
    }
    // Geometry without filled paths, such as a plain line, casts its effects from the whole
    // outline instead.
    if (fx_in.silhouette.empty()) fx_in.silhouette = outline_path;
    fx_in.fill = drawn_fill;
    fx_in.fill_placeholder = fill.style_color;
    if (solid_color) {
      fx_in.fill_opacity = model::rgba_alpha(*solid_color) / 255.0;
    } else if (const auto* grad = drawn_fill != nullptr ? std::get_if<model::GradientFill>(drawn_fill) : nullptr) {
      // A gradient counts with the mean alpha of its stops: one opaque and one fully transparent
      // stop give 0.5.
      double sum = 0;
      for (const auto& stop : grad->stops) sum += model::rgba_alpha(model::color_resolve(colors, stop.color, fill.style_color));
      fx_in.fill_opacity = grad->stops.empty() ? 1.0 : sum / static_cast<double>(grad->stops.size()) / 255.0;
    }
    if (line.line.fill && !std::holds_alternative<model::NoFill>(*line.line.fill)) {
      shadow_line = line.line;
      fx_in.line_width = line.line.width ? std::max(*line.line.width, 0.0) : 0.75;
      if (const auto* lsolid = std::get_if<model::SolidFill>(&*line.line.fill)) {
        fx_in.line_opacity = model::rgba_alpha(model::color_resolve(colors, lsolid->color, line.style_color)) / 255.0;
      }
      // The same test as in draw_shape_outline; the two must agree, or the shadow's border would
      // differ in width from the drawn one.
      const bool bevel_3d = fx->top_bevel && fx->scene_xml && fx->scene_xml->find("scene3d") != std::string::npos;
      if (is_picture && !bevel_3d) {
        if (auto doubled = line_props_double_width(*shadow_line, fx_in.line_width)) {
          shadow_line = *doubled;
          fx_in.line_width *= 2;
        }
      }
      fx_in.line = &*shadow_line;
      fx_in.line_placeholder = line.style_color;
    }
    if (const auto* picture = std::get_if<model::PictureShape>(&shape.kind)) {
      shadow_blip = blip_fill_resolve_colors(colors, picture->blip, std::nullopt);
    } else if (const auto* blip = drawn_fill != nullptr ? std::get_if<model::BlipFill>(drawn_fill) : nullptr) {
      shadow_blip = blip_fill_resolve_colors(colors, *blip, std::nullopt);
    }
    if (shadow_blip) fx_in.shadow_source = &*shadow_blip;
    fx_in.depth = depth;
    // These three are drawn before the soft-edge layer opens, so they stay outside it. The flag
    // records whether that layer is open and must be closed after the outline.
    if (fx->outer_shadow) draw_outer_shadow(state, canvas, fx_in, *fx->outer_shadow);
    if (fx->glow) draw_glow(canvas, fx_in, *fx->glow);
    if (fx->reflection) draw_reflection(canvas, fx_in, *fx->reflection);
    soft_edge = open_soft_edge(canvas, fx_in);
  }

  // Step 5: 3-D extrusion and contour.
  if (fx != nullptr && fx->scene_xml) {
    const std::string_view text = *fx->scene_xml;
    if (const auto extrusion = parse_sp3d_extrusion(text)) {
      if (const auto camera = parse_camera_preset(text)) {
        // A projection that flattens the box to a line has no inverse, so the extrusion is skipped
        // when the determinant is near zero.
        if (const auto A = project_box_3d(*camera, w, h); A && std::abs(affine_det(*A)) > 1e-9) {
          model::Rgba color = 0xFF808080u;
          if (extrusion->color) color = model::color_resolve(colors, *extrusion->color, solid_color);
          else if (solid_color) color = *solid_color;
          // The placement undoes A before applying T, so a point projected by A and then placed
          // lands where T alone would put it, and the extrusion lines up with the flat body.
          render_extrusion(canvas, outline_path, w, h, *camera, extrusion->size, T.after(geom::affine_inverse(*A)), *A,
                           color, parse_light_rig_material(text));
        }
      }
    }
    // Unlike the extrusion, the contour needs no camera. Its colour falls back to the shape's
    // solid fill and then to white, where the extrusion falls back to grey.
    if (const auto contour = parse_sp3d_contour(text)) {
      model::Rgba color = 0xFFFFFFFFu;
      if (contour->color) color = model::color_resolve(colors, *contour->color, solid_color);
      else if (solid_color) color = *solid_color;
      render_3d_contour(canvas, outline_path, T, contour->size, color, parse_light_rig_material(text));
    }
  }

  // Step 6: body by kind. An object frame without a preview has nothing to show of what it
  // holds: it is said so rather than left a silent gap.
  if (const auto* object = std::get_if<model::ObjectFrame>(&shape.kind);
      object != nullptr && !object->fallback_picture && render_state_note_object_not_drawn(state, shape, object->label)) {
    base::logf("quarvelin_render", "object frame {} \"{}\" ({}) has no preview picture; drawn empty", shape.id,
               shape.name, object->label.empty() ? "no kind" : object->label);
  }
  // With prompts shown, an empty placeholder without a fill of its own skips the fill branch
  // below, so an inherited fill is not painted.
  const bool empty_placeholder =
      shape.placeholder && !std::holds_alternative<model::PictureShape>(shape.kind) &&
      !std::holds_alternative<model::MediaShape>(shape.kind) && (!shape.text || model::text_body_is_empty(*shape.text));
  const Box box{0, 0, w, h};
  if (const auto* picture = std::get_if<model::PictureShape>(&shape.kind)) {
    canvas_set_transform(canvas, T);
    // A picture draws by source-over alone (its opacity layer too).
    canvas_push_layer(canvas, {.clip = outline_path, .direct = true});
    // The first entry with this shape's id wins; without one the picture is drawn with no time
    // given.
    std::optional<double> time;
    for (const auto& [id, seconds] : options.media_times) {
      if (id == shape.id) {
        time = seconds;
        break;
      }
    }
    render_blip(canvas, presentation, blip_fill_resolve_colors(colors, picture->blip, std::nullopt), box, T, time);
    canvas_pop_layer(canvas);
  } else if (const auto* media = std::get_if<model::MediaShape>(&shape.kind)) {
    canvas_set_transform(canvas, T);
    if (media->has_poster) {
      model::BlipFill poster;
      poster.media = media->poster_id;
      render_blip(canvas, presentation, poster, box, T, std::nullopt);
      if (!media->is_video) {
        // Set again so that the icon's place does not depend on the transform render_blip leaves
        // behind.
        canvas_set_transform(canvas, T);
        draw_media_icon(canvas, false, box);
      }
    } else if (media->is_video) {
      canvas_set_solid_paint(canvas, paint_color_with_opacity(model::rgba(20, 20, 24), 1));
      canvas_fill_rect(canvas, 0, 0, w, h);
      draw_media_icon(canvas, true, box);
    } else {
      draw_media_icon(canvas, false, box);
    }
  } else if (const auto* object = std::get_if<model::ObjectFrame>(&shape.kind); object != nullptr && object->fallback_picture) {
    canvas_set_transform(canvas, T);
    model::BlipFill preview;
    preview.media = *object->fallback_picture;
    render_blip(canvas, presentation, preview, box, T, std::nullopt);
  } else if (fill.fill && !(empty_placeholder && options.show_prompts && !shape.fill)) {
    for (const auto& gp : geometry.paths) {
      if (gp.fill == model::PathFillMode::none) continue;
      canvas_set_transform(canvas, T);
      canvas_set_fill_rule(canvas, gp.even_odd ? FillRule::even_odd : FillRule::non_zero);
      if (std::holds_alternative<model::GroupFill>(*fill.fill)) {
        if (state.group_fill && std::abs(affine_det(state.group_fill->transform)) > 1e-12) {
          const auto& g = *state.group_fill;
          // The path is moved into the group's space and painted under the group's transform, so
          // it lands in the same place while the fill spans the group's box and runs on across its
          // members. If T shifts by 30 and the group by 10, local x = 0 becomes 20 and is painted
          // at 30.
          const Path mapped = path_mapped(gp.segments, geom::affine_inverse(g.transform).after(T));
          fill_path_with_fill(canvas, colors, g.fill, std::nullopt, mapped, {0, 0, g.w, g.h}, g.transform, gp.fill,
                              1.0, presentation);
        }
      } else if (std::holds_alternative<model::SlideBackgroundFill>(*fill.fill) && state.background &&
                 std::abs(affine_det(state.background->slide_transform)) > 1e-12) {
        const auto& bg = *state.background;
        // The same mapping into slide space, using the background's own colour context, so the
        // shape shows the piece of background that lies behind it.
        const Path mapped = path_mapped(gp.segments, geom::affine_inverse(bg.slide_transform).after(T));
        fill_path_with_fill(canvas, bg.context, bg.fill, bg.style_color, mapped,
                            {0, 0, presentation.slide_width, presentation.slide_height}, bg.slide_transform, gp.fill,
                            1.0, presentation);
      } else {
        fill_path_with_fill(canvas, colors, *fill.fill, fill.style_color, gp.segments, box, T, gp.fill, 1.0,
                            presentation);
      }
    }
    // The rule stays set on the canvas, so an even-odd path must not pass it on to later steps.
    canvas_set_fill_rule(canvas, FillRule::non_zero);
  }

  // Step 7: the fill overlay.
  if (effects.effects && effects.effects->fill_overlay && fill.fill && !std::holds_alternative<model::NoFill>(*fill.fill)) {
    const auto& overlay = *effects.effects->fill_overlay;
    const Mix mix = overlay.blend == "lighten" ? Mix::lighten
                    : overlay.blend == "mult"  ? Mix::multiply
                    : overlay.blend == "screen" ? Mix::screen
                    : overlay.blend == "darken" ? Mix::darken
                                                : Mix::normal;
    for (const auto& gp : geometry.paths) {
      if (gp.fill == model::PathFillMode::none) continue;
      canvas_set_transform(canvas, T);
      // The overlay is painted into a layer clipped to the path, and the blend mode applies to
      // that layer as a whole against what is already drawn. An unknown blend name gives the
      // normal mode.
      canvas_push_layer(canvas, {.clip = gp.segments, .blend = BlendMode{mix, Compose::source_over}});
      fill_path_with_fill(canvas, colors, overlay.fill, effects.style_color, gp.segments, box, T, gp.fill, 1.0,
                          presentation);
      canvas_pop_layer(canvas);
    }
  }

  // Step 8: presets drawn with sharp corners.
  if (const auto* preset = std::get_if<model::PresetGeometry>(&shape.geometry);
      preset != nullptr && line.line.join == model::kCodeUnset && geom::preset_uses_miter_join(preset->preset)) {
    // Must come before the outline is drawn; a join given by the shape or its style is kept.
    line.line.join = model::kLineJoinMiter;
  }

  // The bevel, over the fill and under the outline.
  if (fx != nullptr && fx->scene_xml) {
    if (const auto bevel = parse_bevel_top(*fx->scene_xml)) {
      const bool unfilled = drawn_fill == nullptr;
      if (is_picture || !unfilled) {
        // Without a single solid colour, as for pictures and gradients, the bevel gets 0 and a
        // flag telling it that this is not a colour.
        const bool has_color = !is_picture && solid_color.has_value();
        Path bevel_path;
        if (!is_picture) {
          for (const auto& gp : geometry.paths) {
            if (gp.fill != model::PathFillMode::none) bevel_path.insert(bevel_path.end(), gp.segments.begin(), gp.segments.end());
          }
        }
        if (bevel_path.empty()) bevel_path = outline_path;
        render_bevel(canvas, *bevel, has_color ? *solid_color : 0u, has_color, bevel_path, box, T, 1.0);
      }
    }
  }

  // Step 9: outline and line ends.
  if (line.line.fill && !std::holds_alternative<model::NoFill>(*line.line.fill)) {
    draw_shape_outline(state, canvas, colors, shape, geometry, outline_path, line.line, line.style_color,
                       effects.effects ? &*effects.effects : nullptr, T, w, h, depth);
  }

  // Step 10: the soft edge closes, then the inner shadow.
  if (soft_edge) close_soft_edge(canvas, fx_in, *fx->soft_edge);
  if (fx != nullptr && fx->inner_shadow) draw_inner_shadow(canvas, fx_in, *fx->inner_shadow);

  // Steps 11 and 12: text, prompts, placeholder frames.
  render_shape_text(state, canvas, fields, colors, shape, T, w, h, anim, depth);
}

}  // namespace quarvelin::render
