// EMF+ drawing: the bridge that plays EMF+ fills, strokes and texts on the EMF player under
// the EMF+ transform and clip; the shape records; and the clip records.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/num.h"
#include "slide-editor/metafile/emfplus.h"
#include "slide-editor/metafile/le_bytes.h"

namespace quarvelin::metafile {

// ---- Bridge ----

void enter_plus_context(PlayerState& s, const PlusDrawContext& context, const PlusMatrix& extra) {
  // The player's own world transform is read first and composed last: a point goes through extra,
  // then the EMF+ matrix, then the world that the EMF records left, and after that the player's
  // page mapping.
  const PlusMatrix w = s.mapping.world;
  // Saving comes before the world and clip are changed, so that leave_plus_context can pop back to
  // the caller's state. Each enter needs exactly one leave.
  save_dc(s);
  modify_world_transform(s.mapping, affine_compose(affine_compose(extra, context.matrix), w), kMwtSet);
  // The EMF+ clip is already in device space, so it is assigned as it stands and not run through
  // the matrix just set. None means unbounded.
  s.clip_polygon = context.clip;
}

void leave_plus_context(PlayerState& s) {
  // -1 pops the most recent save, the one made by enter_plus_context, so saves made in between
  // must be popped before this call.
  restore_dc(s, -1);
  // The polygon is dropped outright, so no EMF+ clip stays in force for EMF records played next.
  s.clip_polygon.reset();
}

namespace {

// The matrix from brush space to device space under the current mapping.
PlusMatrix brush_to_device(const PlayerState& s, const PlusMatrix& b) {
  // The mapping is sampled at the origin and at both unit points; the differences e1 and e2 are
  // the device images of the axes. This reads the current mapping, so it must run between enter
  // and leave.
  const PointD o = map_point(s.mapping, 0, 0), p = map_point(s.mapping, 1, 0), q = map_point(s.mapping, 0, 1);
  const PointD e1{p.x - o.x, p.y - o.y}, e2{q.x - o.x, q.y - o.y};
  const PointD origin = map_point(s.mapping, b.dx, b.dy);
  // The linear part of b is carried by the axis images and its offset by map_point. If the mapping
  // doubles and shifts by (10, 0), and b only moves by (3, 0), the result is {2, 0, 0, 2, 16, 0}.
  return {b.m11 * e1.x + b.m12 * e2.x, b.m11 * e1.y + b.m12 * e2.y,
          b.m21 * e1.x + b.m22 * e2.x, b.m21 * e1.y + b.m22 * e2.y, origin.x, origin.y};
}

// Null means a brush without a transform, solid or hatch; plus_fill_path handles both before it
// asks. The pointer refers into the brush passed in and lives no longer than it.
const PlusMatrix* brush_transform(const PlusBrush& brush) {
  if (const auto* b = std::get_if<PlusLinearGradient>(&brush)) return &b->transform;
  if (const auto* b = std::get_if<PlusPathGradient>(&brush)) return &b->transform;
  if (const auto* b = std::get_if<PlusTexture>(&brush)) return &b->transform;
  return nullptr;
}

Color midpoint(const Color& a, const Color& b) {
  Color out{};
  // Averages all four channels, alpha included, with halves rounded away from zero: 255 and 0 give
  // 127.5, stored as 128.
  for (std::size_t i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(base::round_half_away((a[i] + b[i]) / 2.0));
  return out;
}

void fill_solid(PlayerState& s, Path path, Color colour) {
  set_brush(s, BrushState{nullptr, kBsSolid, colour, 0});
  draw_path(s, std::move(path), true, false);
}

// v modulo p, taken in [0, p).
double wrap_into(double v, double p) {
  // fmod keeps the sign of v, so negative results are lifted by one period: -0.25 modulo 1 becomes
  // 0.75.
  double r = std::fmod(v, p);
  if (r < 0) r += p;
  // Adding p to a tiny negative remainder can round to p itself, which would break the half-open
  // range and index one past the end, so it becomes 0.
  if (r >= p) r = 0;
  return r;
}

}  // namespace

void plus_fill_path(PlayerState& s, const PlusDrawContext& context, Path path, const PlusBrush& brush) {
  enter_plus_context(s, context, PlusMatrix{});
  // A null pen keeps a fill from also drawing an outline with whatever pen the EMF records
  // selected.
  s.pen = PenState{0, kPsNull, s.pen.colour};
  if (const auto* solid = std::get_if<PlusSolid>(&brush)) {
    fill_solid(s, std::move(path), solid->colour);
  } else if (const auto* hatch = std::get_if<PlusHatch>(&brush)) {
    // A style without a pattern falls back to a solid fill in the average of the two colours.
    // Otherwise the 8 by 8 pattern is moved into a shared image.
    auto px = hatch_pattern(hatch->style, hatch->foreground, hatch->background);
    if (px) {
      fill_with_pattern(s, std::move(path), std::make_shared<const PatternImage>(
                                                PatternImage{std::move(*px), 8, 8, s.pattern_cell}));
    } else {
      fill_solid(s, std::move(path), midpoint(hatch->foreground, hatch->background));
    }
  } else if (const PlusMatrix* b = brush_transform(brush)) {
    // Gradients and textures are evaluated per device position, so the brush-to-device matrix is
    // inverted to lead back to brush space. A matrix that can't be inverted paints nothing, but
    // the context is still left below.
    const PlusMatrix a = brush_to_device(s, *b);
    if (const auto inverse = affine_invert(a)) {
      const BrushColourContext c{&brush, *inverse};
      // The lambda holds c by reference and c points at the caller's brush, so the colour function
      // may be called only while this block runs.
      fill_with_colour_function(s, std::move(path), [&c](double x, double y) { return brush_colour_at(c, x, y); });
    }
  }
  leave_plus_context(s);
}

Color brush_colour_at(const BrushColourContext& c, double x, double y) {
  const PointD uv = affine_apply(c.inverse, {x, y});
  const double u = uv.x, v = uv.y;
  if (const auto* g = std::get_if<PlusLinearGradient>(c.brush)) {
    // The position runs along the rectangle's width only; the brush transform supplies any other
    // direction. A zero width, or a division that isn't finite, uses the colour at 0.
    double t = g->rect[2] == 0 ? 0 : (u - g->rect[0]) / g->rect[2];
    if (!std::isfinite(t)) t = 0;
    switch (g->wrap_mode) {
      case 1:
      case 3: {
        // Mirrored repeat with a period of 2: t = 1.25 folds to 0.75, and t = -0.25 wraps to 1.75
        // and folds to 0.25.
        const double m = wrap_into(t, 2);
        t = m <= 1 ? m : 2 - m;
        break;
      }
      case 4: t = std::clamp(t, 0.0, 1.0); break;
      // Plain repeat. t = 1 wraps to 0, so the far edge takes the first colour again.
      default: t = wrap_into(t, 1); break;
    }
    return gradient_colour_at(g->stops, t);
  }
  if (const auto* g = std::get_if<PlusPathGradient>(c.brush)) {
    // Distance from the centre measured in radii: with radii 10 and 5, an offset of (3, 2) gives
    // hypot(0.3, 0.4) = 0.5. Beyond the ellipse t stays at 1, the outer colour. The tiny lower
    // bound avoids division by a zero radius.
    const double t = std::min(1.0, std::hypot((u - g->centre.x) / std::max(g->radii.x, 1e-9),
                                              (v - g->centre.y) / std::max(g->radii.y, 1e-9)));
    return gradient_colour_at(g->stops, t);
  }
  if (const auto* g = std::get_if<PlusTexture>(c.brush)) {
    if (!g->bitmap) return {0, 0, 0, 0};
    const std::uint32_t w = g->bitmap->width, h = g->bitmap->height;
    // The product is taken in 64 bits so that it can't wrap, and a pixel buffer shorter than the
    // stated size gives transparent instead of a read past its end.
    if (w == 0 || h == 0 || g->bitmap->pixels.size() < std::uint64_t{w} * h * 4) return {0, 0, 0, 0};
    double px = u, py = v;
    if (g->wrap_mode == 4) {
      // Mode 4 doesn't repeat: positions outside the bitmap are transparent. The test is negated
      // so that NaN, which fails all comparisons, also ends here.
      if (!(u >= 0 && u < w && v >= 0 && v < h)) return {0, 0, 0, 0};
    } else {
      px = wrap_into(u, w), py = wrap_into(v, h);
    }
    // The clamp to the last column and row keeps the index in range whatever the cast yields.
    const auto col = std::min(base::saturating_cast<std::uint32_t>(px), w - 1);
    const auto row = std::min(base::saturating_cast<std::uint32_t>(py), h - 1);
    // Rows are packed, four bytes a pixel: in a bitmap 3 wide, column 1 of row 2 starts at byte (2
    // * 3 + 1) * 4 = 28.
    const std::size_t at = (std::size_t{row} * w + col) * 4;
    const auto& p = g->bitmap->pixels;
    return {p[at], p[at + 1], p[at + 2], p[at + 3]};
  }
  return {0, 0, 0, 0};
}

void plus_stroke_path(PlayerState& s, const PlusDrawContext& context, Path path, double width, Color colour) {
  enter_plus_context(s, context, PlusMatrix{});
  // The pen is set after the context is entered, so the width is given in the units of the EMF+
  // world. The null brush below keeps the path from being filled.
  s.pen = PenState{width, 0, colour};
  set_brush(s, BrushState{nullptr, kBsNull, {0, 0, 0, 0}, 0});
  draw_path(s, std::move(path), false, true);
  leave_plus_context(s);
}

void plus_draw_text(PlayerState& s, const PlusDrawContext& context, const PlusMatrix& extra, PlusTextRequest text) {
  // extra acts on the text's own coordinates before the EMF+ matrix does, so text.at and clip_rect
  // are given in the space that extra maps from.
  enter_plus_context(s, context, extra);
  set_text_state(s, text.colour, text.font, text.align);
  // The clip option is set only when a rectangle is given, so the flag and the optional always
  // agree.
  const std::uint32_t options = text.clip_rect ? kEtoClipped : 0;
  text_out(s, text.at.x, text.at.y, std::move(text.text), std::move(text.advances), options, text.clip_rect);
  leave_plus_context(s);
}

// ---- Shapes ----

std::optional<PlusBrush> resolve_plus_brush(const EmfPlusState& state, std::uint16_t flags, std::uint32_t id) {
  // With the top flag bit set, id is itself an ARGB colour and no slot is read.
  if ((flags & 0x8000) != 0) return PlusSolid{plus_colour(id)};
  // id is a full 32-bit value from the record, so its range is checked before it indexes the
  // table. An empty slot, or one holding another kind of object, gives none.
  if (id >= kPlusObjectSlots || !state.objects[id]) return std::nullopt;
  if (const auto* b = std::get_if<PlusBrush>(&*state.objects[id])) return *b;
  return std::nullopt;
}

Path polyline_path(std::span<const PointD> points, bool closed) {
  Path out;
  // One more than the points, for the closing element.
  out.reserve(points.size() + 1);
  for (std::size_t i = 0; i < points.size(); ++i) {
    out.push_back(i == 0 ? PathElement::move(points[i].x, points[i].y) : PathElement::line(points[i].x, points[i].y));
  }
  if (closed) out.push_back(PathElement::close_path());
  return out;
}

Path ellipse_path(const std::array<double, 4>& c) {
  // The input is two corners, not a size: (0, 0, 20, 10) gives centre (10, 5) and radii 10 and 5.
  // Swapped corners give negative radii, which trace the same outline from another start.
  const double cx = (c[0] + c[2]) / 2, cy = (c[1] + c[3]) / 2, rx = (c[2] - c[0]) / 2, ry = (c[3] - c[1]) / 2;
  // Control distance for a quarter circle as one cubic curve, 4/3 tan(pi/8); arc_path computes the
  // same value for a 90 degree step.
  constexpr double k = 0.55228475;
  return {PathElement::move(cx + rx, cy),
          PathElement::curve({cx + rx, cy + k * ry}, {cx + k * rx, cy + ry}, {cx, cy + ry}),
          PathElement::curve({cx - k * rx, cy + ry}, {cx - rx, cy + k * ry}, {cx - rx, cy}),
          PathElement::curve({cx - rx, cy - k * ry}, {cx - k * rx, cy - ry}, {cx, cy - ry}),
          PathElement::curve({cx + k * rx, cy - ry}, {cx + rx, cy - k * ry}, {cx + rx, cy}),
          PathElement::close_path()};
}

Path arc_path(const std::array<double, 4>& c, double start, double sweep, bool pie) {
  const double cx = (c[0] + c[2]) / 2, cy = (c[1] + c[3]) / 2, rx = (c[2] - c[0]) / 2, ry = (c[3] - c[1]) / 2;
  constexpr double deg = std::numbers::pi / 180;
  const auto P = [&](double t) { return PointD{cx + rx * std::cos(t), cy + ry * std::sin(t)}; };
  const double a = start * deg;
  // Angles are those of rays from the centre, while P takes the ellipse's parameter, so they are
  // converted. With radii 20 and 10, a 45 degree ray gives a parameter of about 63.4 degrees and
  // the point (8.94, 8.94) from the centre, which does lie on that ray.
  const double t0 = std::atan2(rx * std::sin(a), ry * std::cos(a));
  const double s = std::clamp(sweep, -360.0, 360.0);
  double delta = 0;
  // A full turn starts and ends on the same ray, so the difference of the two parameters would
  // come out near 0; it is set directly, with the sign of the sweep.
  if (std::fabs(s) == 360) {
    delta = std::copysign(2 * std::numbers::pi, s);
  } else {
    const double b = (start + s) * deg;
    delta = std::atan2(rx * std::sin(b), ry * std::cos(b)) - t0;
    // atan2 jumps by a full turn at 180 degrees, so the difference is brought to the sign of the
    // sweep. On a circle, start 170 and sweep 20 end at -170; the difference -340 becomes 20.
    if (s > 0) {
      while (delta < 0) delta += 2 * std::numbers::pi;
    } else if (s < 0) {
      while (delta > 0) delta -= 2 * std::numbers::pi;
    } else {
      // No sweep still yields one curve of zero length, because n below is at least 1.
      delta = 0;
    }
  }
  Path out;
  const PointD p0 = P(t0);
  // A pie starts at the centre, so closing the path draws the second straight side; an arc starts
  // on the ellipse and stays open.
  if (pie) {
    out.push_back(PathElement::move(cx, cy));
    out.push_back(PathElement::line(p0.x, p0.y));
  } else {
    out.push_back(PathElement::move(p0.x, p0.y));
  }
  // One curve for each started quarter turn: 100 degrees gives two curves of 50 degrees. The upper
  // bound absorbs rounding on a full turn.
  const int n = static_cast<int>(std::clamp(std::ceil(std::fabs(delta) / (std::numbers::pi / 2)), 1.0, 4.0));
  // q carries the sign of the step, so the control points lie on the right side for negative
  // sweeps too.
  const double step = delta / n, q = 4.0 / 3.0 * std::tan(step / 4);
  for (int j = 0; j < n; ++j) {
    const double u = t0 + j * step, v = t0 + (j + 1) * step;
    out.push_back(PathElement::curve({cx + rx * std::cos(u) - q * rx * std::sin(u), cy + ry * std::sin(u) + q * ry * std::cos(u)},
                                     {cx + rx * std::cos(v) + q * rx * std::sin(v), cy + ry * std::sin(v) - q * ry * std::cos(v)},
                                     P(v)));
  }
  if (pie) out.push_back(PathElement::close_path());
  return out;
}

Path cardinal_spline_path(std::span<const PointD> points, double tension, bool closed, std::uint32_t offset,
                          std::uint32_t segments) {
  const std::int64_t n = static_cast<std::int64_t>(points.size());
  // One point has no segment, so the result is an empty path.
  if (n < 2) return {};
  // A cubic control point lies a third of the tangent from its end, hence the division. Tension 0
  // puts the control points on the ends and gives straight lines.
  const double tau = std::min(std::max(tension, 0.0), 10.0) / 3;
  std::int64_t first = 0, count = n;
  if (!closed) {
    // offset and segments come from the record and are cut to the points present: with 5 points,
    // offset 2 and 10 segments, two curves are drawn, ending at the last point. An offset at or
    // past the last point leaves only a move.
    first = std::min<std::int64_t>(offset, n - 1);
    count = std::min<std::int64_t>(n - 1 - first, segments);
  }
  const auto at = [&](std::int64_t i) {
    // The index runs from -1 to n + 1, so a closed curve wraps at both ends: -1 is the last point
    // and n the first. An open curve repeats its end points instead.
    if (closed) return points[static_cast<std::size_t>(((i % n) + n) % n)];
    return points[static_cast<std::size_t>(std::clamp<std::int64_t>(i, 0, n - 1))];
  };
  Path out;
  out.reserve(static_cast<std::size_t>(count) + 2);
  out.push_back(PathElement::move(at(first).x, at(first).y));
  for (std::int64_t i = first; i < first + count; ++i) {
    // The curve runs from b to c; a and d only shape the tangents. With an offset they are real
    // neighbours outside the drawn range, so a part has the shape it has in the whole curve. At
    // tension 0.5, a (0, 0), b (10, 0) and c (12, 6) put the first control point at (12, 1).
    const PointD a = at(i - 1), b = at(i), c = at(i + 1), d = at(i + 2);
    out.push_back(PathElement::curve({b.x + tau * (c.x - a.x), b.y + tau * (c.y - a.y)},
                                     {c.x - tau * (d.x - b.x), c.y - tau * (d.y - b.y)}, c));
  }
  if (closed) out.push_back(PathElement::close_path());
  return out;
}

namespace {

const PlusPen* pen_at(const EmfPlusState& st, std::uint32_t id) {
  // Null covers an id out of range, an empty slot and an object of another kind. The pointer
  // refers into the slot, so it is good only until that slot changes.
  if (id >= kPlusObjectSlots || !st.objects[id]) return nullptr;
  return std::get_if<PlusPen>(&*st.objects[id]);
}

const PlusPath* path_at(const EmfPlusState& st, std::uint32_t id) {
  if (id >= kPlusObjectSlots || !st.objects[id]) return nullptr;
  return std::get_if<PlusPath>(&*st.objects[id]);
}

bool finite_all(std::initializer_list<double> v) {
  return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

void clear_record(EmfPlusState& st, PlayerState& s, const ByteReader& r) {
  if (r.size() < 4 || !st.picture_rect) return;
  const Color colour = plus_colour(r.u32(0));
  const auto& rect = *st.picture_rect;
  // A fully transparent colour changes nothing here, so it does not erase earlier drawing. The
  // negated comparisons also refuse a NaN size.
  if (colour[3] == 0 || !(rect[2] > 0) || !(rect[3] > 0)) return;
  const auto inverse = affine_invert(mapping_affine(s.mapping));
  if (!inverse) return;
  // The frame is in device units, so the inverse of the mapping is used as the matrix: it cancels
  // the player's mapping and the rectangle lands unchanged. No clip is passed, so the state's clip
  // does not limit the fill.
  plus_fill_path(s, PlusDrawContext{std::nullopt, *inverse},
                 rect_path(rect[0], rect[1], rect[0] + rect[2], rect[1] + rect[3]), PlusSolid{colour});
}

// A fill record's brush, or none when the data is short or it does not resolve.
std::optional<PlusBrush> fill_brush(const EmfPlusState& st, std::uint16_t flags, const ByteReader& r) {
  if (r.size() < 4) return std::nullopt;
  return resolve_plus_brush(st, flags, r.u32(0));
}

}  // namespace

void emfplus_shape_record(EmfPlusState& st, PlayerState& s, std::uint16_t type, std::uint16_t flags,
                          std::span<const std::uint8_t> data) {
  const ByteReader r(data);
  // Selects 16-bit integer coordinates over floats in the point and rectangle readers.
  const bool compressed = (flags & 0x4000) != 0;
  // The low byte can name up to 255 but there are only 64 slots, so it needs a range check before
  // use.
  const std::uint32_t object_id = flags & 0xFF;
  switch (type) {
    case 0x4009: clear_record(st, s, r); return;
    case 0x400A: {  // FillRects
      const auto brush = fill_brush(st, flags, r);
      // Layout: brush at 0, count at 4, rectangles from 8.
      if (!brush || r.size() < 8) return;
      const auto rects = read_plus_rects(data, 8, r.u32(4), compressed);
      if (!rects) return;
      const PlusDrawContext ctx = emfplus_context(st);
      // Rectangles are filled one by one, not as one path, so overlaps of a translucent brush are
      // painted twice.
      for (const auto& c : *rects) plus_fill_path(s, ctx, rect_path(c[0], c[1], c[2], c[3]), *brush);
      return;
    }
    case 0x400C: {  // FillPolygon
      const auto brush = fill_brush(st, flags, r);
      if (!brush || r.size() < 8) return;
      const auto points = read_plus_points(data, 8, r.u32(4), compressed);
      if (!points) return;
      plus_fill_path(s, emfplus_context(st), polyline_path(*points, true), *brush);
      return;
    }
    case 0x400E: {  // FillEllipse
      const auto brush = fill_brush(st, flags, r);
      if (!brush) return;
      // There is no count field; the single rectangle follows the brush directly.
      const auto rects = read_plus_rects(data, 4, 1, compressed);
      if (!rects || rects->empty()) return;
      plus_fill_path(s, emfplus_context(st), ellipse_path((*rects)[0]), *brush);
      return;
    }
    case 0x4010: {  // FillPie
      const auto brush = fill_brush(st, flags, r);
      if (!brush || r.size() < 12) return;
      // The angles, in degrees, sit between the brush and the rectangle. NaN or infinity must be
      // refused, since it would pass into each point of the arc.
      const double a = r.f32(4), sweep = r.f32(8);
      if (!finite_all({a, sweep})) return;
      const auto rects = read_plus_rects(data, 12, 1, compressed);
      if (!rects || rects->empty()) return;
      plus_fill_path(s, emfplus_context(st), arc_path((*rects)[0], a, sweep, true), *brush);
      return;
    }
    case 0x4013: {  // FillRegion
      const auto brush = fill_brush(st, flags, r);
      if (!brush || object_id >= kPlusObjectSlots || !st.objects[object_id]) return;
      const auto* region = std::get_if<PlusRegion>(&*st.objects[object_id]);
      // An infinite region has no outline to fill, and fewer than three points enclose no area;
      // both draw nothing.
      if (region == nullptr || !region->polygon || region->polygon->size() < 3) return;
      plus_fill_path(s, emfplus_context(st), polyline_path(*region->polygon, true), *brush);
      return;
    }
    case 0x4014: {  // FillPath
      const auto brush = fill_brush(st, flags, r);
      // The path slot comes from the flags, because the data field holds the brush.
      const PlusPath* path = path_at(st, object_id);
      if (!brush || path == nullptr) return;
      plus_fill_path(s, emfplus_context(st), path->elements, *brush);
      return;
    }
    case 0x4016: {  // FillClosedCurve
      const auto brush = fill_brush(st, flags, r);
      if (!brush || r.size() < 12) return;
      const double tension = r.f32(4);
      if (!std::isfinite(tension)) return;
      const auto points = read_plus_points(data, 12, r.u32(8), compressed);
      if (!points) return;
      // A closed curve uses all points, so the offset and segment arguments are ignored.
      plus_fill_path(s, emfplus_context(st), cardinal_spline_path(*points, tension, true, 0, 0), *brush);
      return;
    }
    // Types that are not fills go on to the stroke part, where the meaning of the low flag byte
    // changes to the pen slot, except for DrawPath.
    default: break;
  }

  // Stroke records: the pen first.
  const PlusPen* pen = nullptr;
  const PlusPath* stroke_path = nullptr;
  if (type == 0x4015) {  // DrawPath: path from the flags, pen from the data
    stroke_path = path_at(st, object_id);
    if (stroke_path == nullptr || r.size() < 4) return;
    pen = pen_at(st, r.u32(0));
  } else {
    pen = pen_at(st, object_id);
  }
  if (pen == nullptr) return;
  // The pen is copied, so nothing below depends on its slot.
  const PlusPen p = *pen;
  Path path;
  switch (type) {
    case 0x400B: {  // DrawRects
      if (r.size() < 4) return;
      const auto rects = read_plus_rects(data, 4, r.u32(0), compressed);
      if (!rects) return;
      const PlusDrawContext ctx = emfplus_context(st);
      for (const auto& c : *rects) plus_stroke_path(s, ctx, rect_path(c[0], c[1], c[2], c[3]), p.width, p.colour);
      return;
    }
    case 0x400D: {  // DrawLines
      if (r.size() < 4) return;
      const auto points = read_plus_points(data, 4, r.u32(0), compressed);
      if (!points) return;
      // This flag bit joins the last point back to the first.
      path = polyline_path(*points, (flags & 0x2000) != 0);
      break;
    }
    case 0x400F: {  // DrawEllipse
      // With the pen in the flags, the rectangle starts at byte 0.
      const auto rects = read_plus_rects(data, 0, 1, compressed);
      if (!rects || rects->empty()) return;
      path = ellipse_path((*rects)[0]);
      break;
    }
    case 0x4011:    // DrawPie
    case 0x4012: {  // DrawArc
      if (r.size() < 8) return;
      const double a = r.f32(0), sweep = r.f32(4);
      if (!finite_all({a, sweep})) return;
      const auto rects = read_plus_rects(data, 8, 1, compressed);
      if (!rects || rects->empty()) return;
      // Both records share one layout; only the type decides whether the sides to the centre are
      // drawn.
      path = arc_path((*rects)[0], a, sweep, type == 0x4011);
      break;
    }
    // stroke_path is not null here: the same type set and checked it above.
    case 0x4015: path = stroke_path->elements; break;
    case 0x4017: {  // DrawClosedCurve
      if (r.size() < 8) return;
      const double tension = r.f32(0);
      if (!std::isfinite(tension)) return;
      const auto points = read_plus_points(data, 8, r.u32(4), compressed);
      if (!points) return;
      path = cardinal_spline_path(*points, tension, true, 0, 0);
      break;
    }
    case 0x4018: {  // DrawCurve
      if (r.size() < 16) return;
      const double tension = r.f32(0);
      if (!std::isfinite(tension)) return;
      const auto points = read_plus_points(data, 16, r.u32(12), compressed);
      if (!points) return;
      // Offset and segment count sit at bytes 4 and 8, ahead of the point count at 12.
      path = cardinal_spline_path(*points, tension, false, r.u32(4), r.u32(8));
      break;
    }
    case 0x4019: {  // DrawBeziers
      if (r.size() < 4) return;
      const auto points = read_plus_points(data, 4, r.u32(0), compressed);
      if (!points || points->empty()) return;
      path.push_back(PathElement::move((*points)[0].x, (*points)[0].y));
      std::vector<std::array<PointD, 3>> triples;
      // The first point starts the path and each curve takes three more. An incomplete group is
      // dropped: 6 points give one curve, and the last two are unused.
      for (std::size_t i = 1; i + 2 < points->size(); i += 3) {
        triples.push_back({(*points)[i], (*points)[i + 1], (*points)[i + 2]});
      }
      append_curve_triples(path, triples);
      break;
    }
    default: return;
  }
  plus_stroke_path(s, emfplus_context(st), std::move(path), p.width, p.colour);
}

// ---- Clipping ----

std::optional<ClipPolygon> transform_clip_polygon(const std::optional<ClipPolygon>& points, const PlusMatrix& m) {
  // None means unbounded and stays so under a transform, while an empty polygon means that nothing
  // is visible. Mixing the two up would turn a fully closed clip into no clip.
  if (!points) return std::nullopt;
  ClipPolygon mapped;
  mapped.reserve(points->size());
  for (const auto& p : *points) mapped.push_back(affine_apply(m, p));
  // Two points or fewer enclose no area, so the result is the empty clip; the same holds when no
  // convex polygon can be made from the mapped points.
  if (mapped.size() <= 2) return ClipPolygon{};
  auto normal = convex_polygon_from_points(mapped);
  return normal ? std::move(*normal) : ClipPolygon{};
}

void emfplus_combine_clip(EmfPlusState& st, std::uint16_t flags, const std::optional<ClipPolygon>& clip) {
  // The combine mode is bits 8 to 11, beside the slot id in the low byte: flags 0x0103 means
  // intersect with slot 3. Modes other than 0, 1 and 2 leave the clip as it was.
  switch (flags >> 8 & 0xF) {
    case 0: st.clip = clip; break;
    case 1: st.clip = clip_polygon_intersect(st.clip, clip); break;
    case 2: st.clip = clip_union_box(st.clip, clip); break;
    default: break;
  }
}

void emfplus_clip_record(EmfPlusState& st, PlayerState& s, std::uint16_t type, std::uint16_t flags,
                         std::span<const std::uint8_t> data) {
  // Clips are stored in device space, so shapes are mapped with the transform in force at this
  // record; later changes of the world don't move a clip already set.
  const PlusMatrix t = affine_compose(emfplus_world_page_matrix(st), mapping_affine(s.mapping));
  const std::uint32_t id = flags & 0xFF;
  switch (type) {
    case 0x4031: st.clip.reset(); break;
    case 0x4032: {
      const auto rect = read_plus_rectf(data);
      if (!rect) return;
      const auto& q = *rect;
      // The corners are mapped as a polygon, not as a rectangle, so a rotated or sheared world
      // keeps its true outline.
      emfplus_combine_clip(st, flags, transform_clip_polygon(rect_to_polygon(q[0], q[1], q[0] + q[2], q[1] + q[3]), t));
      break;
    }
    case 0x4033: {
      const PlusPath* path = path_at(st, id);
      if (path == nullptr) return;
      emfplus_combine_clip(st, flags, transform_clip_polygon(clip_polygon_from_path(path->elements), t));
      break;
    }
    case 0x4034: {
      if (id >= kPlusObjectSlots || !st.objects[id]) return;
      const auto* region = std::get_if<PlusRegion>(&*st.objects[id]);
      if (region == nullptr) return;
      // An infinite region passes none on, so in replace mode it removes the clip.
      emfplus_combine_clip(st, flags, transform_clip_polygon(region->polygon, t));
      break;
    }
    case 0x4035: {
      const ByteReader r(data);
      if (r.size() < 8) return;
      const double dx = r.f32(0), dy = r.f32(4);
      // An unbounded clip has no points to move.
      if (!finite_all({dx, dy}) || !st.clip) return;
      // An offset is a direction, so only the linear part applies: with a scale of 2 and a shift
      // of 100, dx = 5 moves the clip by 10, not 110.
      const double ox = dx * t.m11 + dy * t.m21, oy = dx * t.m12 + dy * t.m22;
      for (auto& p : *st.clip) p.x += ox, p.y += oy;
      break;
    }
    default: break;
  }
}

}  // namespace quarvelin::metafile
