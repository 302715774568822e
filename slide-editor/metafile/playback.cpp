// Cropped playback: a drawing placed into a destination rectangle after cutting fractions away
// at its edges, as canvas commands in destination pixels.
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "slide-editor/metafile/drawing.h"
#include "slide-editor/metafile/playback.h"

namespace quarvelin::metafile {

namespace {

constexpr double kCoordinateLimit = 1e6;

// False for NaN and infinities as well, so a single test covers every unusable coordinate.
bool passes(double v) { return std::isfinite(v) && std::fabs(v) < kCoordinateLimit; }

// Scale and offset from drawing units to destination pixels. `m` is the mean of the two scales,
// for lengths without a direction such as stroke widths.
struct Placement {
  double sx = 1, sy = 1, tx = 0, ty = 0, m = 1;
  std::array<double, 2> map(double x, double y) const { return {x * sx + tx, y * sy + ty}; }
  // The bounding box of a mapped rectangle: the transform has no rotation, so the two mapped
  // corners ordered on each axis.
  std::array<double, 4> map_rect(double x0, double y0, double x1, double y1) const {
    const auto a = map(x0, y0), b = map(x1, y1);
    return {std::fmin(a[0], b[0]), std::fmin(a[1], b[1]), std::fmax(a[0], b[0]), std::fmax(a[1], b[1])};
  }
};

CanvasPathElement element(CanvasPathElement::Kind kind, std::array<double, 2> p0, std::array<double, 2> p1 = {},
                          std::array<double, 2> p2 = {}) {
  return {kind, {p0, p1, p2}};
}

// Cubic extrema on one axis: the parameters in (0, 1) where the derivative is 0.
void cubic_extrema(double p0, double p1, double p2, double p3, double& lo, double& hi) {
  // Coefficients of the derivative a t^2 + b t + c, with the common factor 3 left out. For 0, 10,
  // 10, 0 they are 0, -20, 10, so t = 0.5 and the curve reaches 7.5, not the 10 of its control
  // points.
  const double a = -p0 + 3 * p1 - 3 * p2 + p3, b = 2 * (p0 - 2 * p1 + p2), c = p1 - p0;
  const auto at = [&](double t) {
    const double u = 1 - t;
    return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
  };
  const auto take = [&](double t) {
    // The ends are left out because the caller adds them itself. A NaN parameter fails the test
    // too.
    if (t > 0 && t < 1) {
      const double v = at(t);
      lo = std::fmin(lo, v), hi = std::fmax(hi, v);
    }
  };
  // The derivative is then practically linear, and the quadratic formula would divide by almost
  // zero. With `b` also near zero there is no turning point to add.
  if (std::fabs(a) < 1e-12) {
    if (std::fabs(b) > 1e-12) take(-c / b);
    return;
  }
  const double disc = b * b - 4 * a * c;
  // Without a real root the curve runs one way on this axis, so its ends already bound it.
  if (disc < 0) return;
  const double r = std::sqrt(disc);
  take((-b + r) / (2 * a));
  take((-b - r) / (2 * a));
}

}  // namespace

// Maps the path and makes each subpath begin with an explicit move. After a close, drawing goes on
// from the subpath's start: move A, line B, close, line C comes out as move A, line B, close, move
// A, line C. A path that begins without a move starts at the mapped (0, 0).
CanvasPath canvas_path_from(std::span<const PathElementF> elements, const Affine6& m) {
  const auto map = [&](const std::array<float, 2>& p) -> std::array<double, 2> {
    const double x = p[0], y = p[1];
    return {m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]};
  };
  CanvasPath out;
  out.reserve(elements.size() + 1);
  // Kept in source units, since it is mapped when a move is inserted.
  std::array<float, 2> start{0, 0};
  bool open = false;
  using K = CanvasPathElement::Kind;
  for (const auto& e : elements) {
    switch (e.kind) {
      case PathElementF::Kind::move_to:
        out.push_back(element(K::move_to, map(e.points[0])));
        start = e.points[0];
        open = true;
        break;
      case PathElementF::Kind::line_to:
        if (!open) out.push_back(element(K::move_to, map(start)));
        out.push_back(element(K::line_to, map(e.points[0])));
        open = true;
        break;
      case PathElementF::Kind::curve_to:
        if (!open) out.push_back(element(K::move_to, map(start)));
        out.push_back(element(K::cubic_to, map(e.points[0]), map(e.points[1]), map(e.points[2])));
        open = true;
        break;
      case PathElementF::Kind::close:
        // A close with no open subpath, such as a second one in a row, is dropped.
        if (open) out.push_back(element(K::close, {}));
        open = false;
        break;
    }
  }
  return out;
}

// Tight bounds: the on-curve points plus the turning points of each curve, so control points that
// the curve does not reach do not widen the box. There is no box for a path without points.
std::optional<std::array<double, 4>> canvas_path_bounds(const CanvasPath& path) {
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  bool any = false, not_a_number = false;
  std::array<double, 2> current{0, 0};
  const auto add = [&](const std::array<double, 2>& p) {
    x0 = std::fmin(x0, p[0]), y0 = std::fmin(y0, p[1]), x1 = std::fmax(x1, p[0]), y1 = std::fmax(y1, p[1]);
    // `fmin` and `fmax` skip NaN, so it has to be remembered separately or it would vanish from
    // the result.
    not_a_number = not_a_number || std::isnan(p[0]) || std::isnan(p[1]);
    any = true;
  };
  using K = CanvasPathElement::Kind;
  for (const auto& e : path) {
    switch (e.kind) {
      case K::move_to:
      case K::line_to: add(e.points[0]), current = e.points[0]; break;
      case K::quad_to: {
        // Degree-elevated to a cubic for the extrema.
        const auto& q = e.points[0];
        const auto& p = e.points[1];
        const std::array<double, 2> c1{current[0] + 2.0 / 3 * (q[0] - current[0]), current[1] + 2.0 / 3 * (q[1] - current[1])};
        const std::array<double, 2> c2{p[0] + 2.0 / 3 * (q[0] - p[0]), p[1] + 2.0 / 3 * (q[1] - p[1])};
        add(p);
        cubic_extrema(current[0], c1[0], c2[0], p[0], x0, x1);
        cubic_extrema(current[1], c1[1], c2[1], p[1], y0, y1);
        current = p;
        break;
      }
      case K::cubic_to: {
        const auto& c1 = e.points[0];
        const auto& c2 = e.points[1];
        const auto& p = e.points[2];
        add(p);
        cubic_extrema(current[0], c1[0], c2[0], p[0], x0, x1);
        cubic_extrema(current[1], c1[1], c2[1], p[1], y0, y1);
        current = p;
        break;
      }
      // Returns to a point already in the box. `current` is not moved back, which relies on a move
      // following each close, as `canvas_path_from` arranges.
      case K::close: break;
    }
  }
  if (!any) return std::nullopt;
  if (not_a_number) x0 = std::numeric_limits<double>::quiet_NaN();  // a NaN point makes the box unusable
  return std::array<double, 4>{x0, y0, x1, y1};
}

CanvasPath canvas_rect_path(double x0, double y0, double x1, double y1) {
  using K = CanvasPathElement::Kind;
  return {element(K::move_to, {x0, y0}), element(K::line_to, {x1, y0}), element(K::line_to, {x1, y1}),
          element(K::line_to, {x0, y1}), element(K::close, {})};
}

// Scales the part left after cropping to fill `dest`; `crop` holds the left, top, right and bottom
// fractions. With width 100, a quarter cut on the left and right and `dest` from 0 to 200, sx =
// 200 / 50 = 4 and tx = -100, so x = 25 lands on 0 and x = 75 on 200. Commands keep the drawing's
// order.
std::vector<CanvasCommand> metafile_play_cropped(const MetafileDrawing& drawing, const std::array<double, 4>& dest,
                                                 const std::array<float, 4>& crop) {
  std::array<double, 4> c{};
  // A fraction that is not finite counts as no crop.
  for (int i = 0; i < 4; ++i) c[i] = std::isfinite(crop[i]) ? static_cast<double>(std::clamp(crop[i], 0.0f, 0.95f)) : 0.0;
  // Opposite crops may add up to more than the whole (0.95 + 0.95), so at least 0.05 is kept and
  // the divisions below stay positive.
  const double vx = std::max((1 - c[0]) - c[2], 0.05), vy = std::max((1 - c[1]) - c[3], 0.05);
  const double width = drawing.width, height = drawing.height;
  Placement t;
  t.sx = (dest[2] - dest[0]) / (width * vx);
  t.sy = (dest[3] - dest[1]) / (height * vy);
  // An empty or reversed `dest`, or a drawing without a usable size, plays as nothing.
  if (!std::isfinite(t.sx) || !std::isfinite(t.sy) || !(t.sx > 0) || !(t.sy > 0)) return {};
  t.tx = dest[0] - width * c[0] * t.sx;
  t.ty = dest[1] - height * c[1] * t.sy;
  t.m = (t.sx + t.sy) * 0.5;
  const Affine6 affine{t.sx, 0, 0, t.sy, t.tx, t.ty};

  // One clip path per distinct clip list, shared by every command drawn under it; a list with
  // nothing visible drops its items.
  std::unordered_map<const std::vector<ClipRectF>*, std::optional<Shared<CanvasPath>>> clips;
  // Has three outcomes: a default `Shared` for an item without a clip list, a path for a visible
  // clip, and `nullopt` when the item must be skipped.
  const auto clip_path = [&](const ClipListF& list) -> std::optional<Shared<CanvasPath>> {
    if (!list) return Shared<CanvasPath>{};
    // A new entry starts as `nullopt`, so a list with nothing visible is also remembered and not
    // worked out again.
    auto [it, fresh] = clips.try_emplace(list.identity());
    if (fresh) {
      CanvasPath path;
      for (const auto& r : *list) {
        const auto b = t.map_rect(r.min_x, r.min_y, r.max_x, r.max_y);
        // Drops just this rectangle; the others of the list still count.
        if (!passes(b[0]) || !passes(b[1]) || !passes(b[2]) || !passes(b[3])) continue;
        if (!(b[2] - b[0] > 1e-9) || !(b[3] - b[1] > 1e-9)) continue;
        const CanvasPath rect = canvas_rect_path(b[0], b[1], b[2], b[3]);
        path.insert(path.end(), rect.begin(), rect.end());
      }
      if (!path.empty()) it->second = Shared<CanvasPath>(std::move(path));
    }
    // Returns a copy, so callers can move from it without emptying the cached entry.
    return it->second;
  };
  const auto path_passes = [](const CanvasPath& p) {
    // An empty path has no bounds and therefore fails as well.
    const auto b = canvas_path_bounds(p);
    return b && passes((*b)[0]) && passes((*b)[1]) && passes((*b)[2]) && passes((*b)[3]);
  };

  std::vector<CanvasCommand> out;
  out.reserve(drawing.items.size());
  // Items may be skipped, so a command's place in `out` can differ from `i`. That is why image,
  // pattern and text commands carry the item index.
  for (std::size_t i = 0; i < drawing.items.size(); ++i) {
    const DrawItem& item = drawing.items[i];
    if (const auto* p = std::get_if<PathItem>(&item)) {
      auto clip = clip_path(p->clip);
      if (!clip) continue;
      CanvasPath path = canvas_path_from(p->path, affine);
      if (!path_passes(path)) continue;
      PathCommand cmd{std::nullopt, std::move(path), std::move(*clip), p->fill, p->even_odd};
      // The stroke is scaled evenly even when the axes differ: with scales 2 and 4, a width of 1
      // becomes 3.
      if (p->stroke) cmd.stroke = std::pair{p->stroke->first, static_cast<double>(p->stroke->second) * t.m};
      out.emplace_back(std::move(cmd));
    } else if (const auto* b = std::get_if<BitmapItem>(&item)) {
      // Widening before the addition avoids float rounding of the far edge, and `map_rect` puts
      // the corners in order if `w` or `h` is negative.
      const auto r = t.map_rect(b->x, b->y, static_cast<double>(b->x) + b->w, static_cast<double>(b->y) + b->h);
      auto clip = clip_path(b->clip);
      if (!clip) continue;
      if (!passes(r[0]) || !passes(r[1]) || !passes(r[2]) || !passes(r[3])) continue;
      if (!(r[2] - r[0] > 1e-6) || !(r[3] - r[1] > 1e-6)) continue;
      out.emplace_back(ImageCommand{std::move(*clip), i, r});
    } else if (const auto* f = std::get_if<PatternFillItem>(&item)) {
      if (!f->pattern) continue;
      auto clip = clip_path(f->clip);
      if (!clip) continue;
      CanvasPath path = canvas_path_from(f->path, affine);
      if (!path_passes(path)) continue;
      const PatternPaint& pp = *f->pattern;
      // Maps the unit square to one pattern cell in destination pixels: a cell 8 wide at sx = 2
      // covers 16 pixels, starting at the mapped pattern origin.
      const Affine6 pattern{pp.cell_width * t.sx, 0, 0, pp.cell_height * t.sy, t.sx * pp.origin_x + t.tx,
                            t.sy * pp.origin_y + t.ty};
      // A matrix with a determinant this close to zero has no usable inverse, so the fill is
      // skipped.
      const double det = pattern[0] * pattern[3];
      if (!std::isfinite(det) || !(std::fabs(det) > 1e-12)) continue;
      out.emplace_back(PatternFillCommand{std::move(path), std::move(*clip), i, f->even_odd, pattern});
    } else if (const auto* x = std::get_if<TextItem>(&item)) {
      const MetafileText& text = x->text;
      auto clip = clip_path(text.clip);
      if (!clip) continue;
      TextCommand cmd;
      cmd.item = i;
      cmd.clip = std::move(*clip);
      cmd.origin = t.map(text.origin[0], text.origin[1]);
      // The axes are directions, so they are scaled but not shifted; the offset belongs to the
      // origin alone.
      cmd.x_axis = {text.x_axis[0] * t.sx, text.x_axis[1] * t.sy};
      cmd.y_axis = {text.y_axis[0] * t.sx, text.y_axis[1] * t.sy};
      if (!passes(cmd.origin[0]) || !passes(cmd.origin[1])) continue;
      if (!std::isfinite(cmd.x_axis[0]) || !std::isfinite(cmd.x_axis[1]) || !std::isfinite(cmd.y_axis[0]) ||
          !std::isfinite(cmd.y_axis[1])) {
        continue;
      }
      if (text.rect) {
        const auto r = t.map_rect(text.rect->min_x, text.rect->min_y, text.rect->max_x, text.rect->max_y);
        // An unusable rectangle drops the whole text item, not just the rectangle.
        if (!passes(r[0]) || !passes(r[1]) || !passes(r[2]) || !passes(r[3])) continue;
        cmd.rect = r;
      }
      out.emplace_back(std::move(cmd));
    }
  }
  return out;
}

}  // namespace quarvelin::metafile
