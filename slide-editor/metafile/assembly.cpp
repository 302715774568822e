/*
 * Picks one offset-and-scale mapping for the whole picture, from the frame if it is usable and
 * otherwise from the box around the recorded coordinates, then passes the commands through an
 * Assembler one at a time. The Assembler maps in double and narrows to float at the end, dropping
 * a command whose geometry does not survive that. It copies the mapping, so the mean scale and
 * diagonal must be set before it is built. Its two caches live for one pass and let commands share
 * converted clips and pattern paints.
 */
#include "slide-editor/metafile/assembly.h"

#include <cmath>
#include <limits>
#include <unordered_map>

#include "base/num.h"

namespace quarvelin::metafile {

namespace {

// Tests the narrowed value: 1e300 is finite as a double but fails here, being beyond float range.
bool finite_f32(double v) { return std::isfinite(static_cast<float>(v)); }

// The origin is subtracted before scaling, so with ox = 10 and sx = 2 an x of 15 maps to 10. `ex`
// and `ey` are the extent of the drawing; `m` is the mean scale and `d` the diagonal, both used
// for stroke widths.
struct Transform {
  double ox = 0, oy = 0, ex = 0, ey = 0, sx = 1, sy = 1, m = 1, d = 0;
  PointD map(double x, double y) const { return {(x - ox) * sx, (y - oy) * sy}; }
};

// Sizes must be above zero because assemble_drawing divides by them.
bool usable(const PictureFrame& f) {
  return f.kind != FrameKind::NoFrame && std::isfinite(f.origin.x) && std::isfinite(f.origin.y) &&
         std::isfinite(f.size.x) && std::isfinite(f.size.y) && f.size.x > 0 && f.size.y > 0;
}

// Starts inverted (plus infinity as low, minus infinity as high), so the first point sets all four
// sides. While `any` is false the sides mean nothing.
struct Bounds {
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  bool any = false;
  void add(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    any = true;
  }
  void add_path(const Path& p) {
    for (const auto& e : p) {
      // A cubic counts its control points too, so the box can be larger than the curve.
      const int n = e.kind == PathElement::Kind::curve_to ? 3 : e.kind == PathElement::Kind::close ? 0 : 1;
      for (int i = 0; i < n; ++i) add(e.points[i].x, e.points[i].y);
    }
  }
};

// Holds a reference, so the temporary visitor made for each command still grows the caller's one
// box.
struct ContentBounds {
  Bounds& b;
  void operator()(const draw::Path& c) const { b.add_path(c.path); }
  void operator()(const draw::PatternFill& c) const { b.add_path(c.path); }
  void operator()(const draw::Bitmap& c) const {
    b.add(c.x, c.y);
    b.add(c.x + c.w, c.y + c.h);
  }
  void operator()(const draw::Text& c) const { b.add(c.text.origin[0], c.text.origin[1]); }
};

class Assembler {
 public:
  explicit Assembler(const Transform& t) : t_(t) {}

  // Takes the command as an rvalue, but the overloads get an lvalue and move parts out of it.
  // Treat the command as spent even when nothing is returned: text is rescaled in place before its
  // checks.
  std::optional<DrawItem> convert(DrawCommand&& c) {
    return std::visit([this](auto& v) { return convert_one(v); }, c);
  }

 private:
  // The converted clip, or none when the command must be dropped.
  std::optional<ClipListF> clip(const ClipRegion& region) {
    // An unbounded region gives an empty list, not nullopt, which callers read as "drop the
    // command".
    if (region.is_unbounded()) return ClipListF{};
    auto it = clips_.find(region.list_identity());
    if (it == clips_.end()) {
      // A failed conversion is cached as well: `converted` stays empty, and later commands under
      // the same list are dropped without mapping it again.
      ClipEntry entry{region, std::nullopt};
      std::vector<ClipRectF> out;
      bool ok = true;
      for (const auto& r : region.rects()) {
        const PointD a = t_.map(r.x0, r.y0), b = t_.map(r.x1, r.y1);
        if (!finite_f32(a.x) || !finite_f32(a.y) || !finite_f32(b.x) || !finite_f32(b.y)) {
          ok = false;
          break;
        }
        out.push_back({static_cast<float>(std::min(a.x, b.x)), static_cast<float>(std::min(a.y, b.y)),
                       static_cast<float>(std::max(a.x, b.x)), static_cast<float>(std::max(a.y, b.y))});
      }
      if (ok) entry.converted = ClipListF(std::move(out));
      it = clips_.emplace(region.list_identity(), std::move(entry)).first;
    }
    return it->second.converted;
  }

  std::optional<std::vector<PathElementF>> path(const Path& p) const {
    if (p.size() < 2) return std::nullopt;
    std::vector<PathElementF> out;
    out.reserve(p.size());
    for (const auto& e : p) {
      PathElementF f;
      // Relies on both Kind enumerations giving the same values to the same element kinds.
      f.kind = static_cast<PathElementF::Kind>(e.kind);
      const int n = e.kind == PathElement::Kind::curve_to ? 3 : e.kind == PathElement::Kind::close ? 0 : 1;
      for (int i = 0; i < n; ++i) {
        const PointD q = t_.map(e.points[i].x, e.points[i].y);
        // One point that does not fit drops the whole path, so no path comes out with a piece
        // missing.
        if (!finite_f32(q.x) || !finite_f32(q.y)) return std::nullopt;
        f.points[i] = {static_cast<float>(q.x), static_cast<float>(q.y)};
      }
      out.push_back(f);
    }
    return out;
  }

  std::optional<DrawItem> convert_one(draw::Path& c) {
    auto p = path(c.path);
    if (!p) return std::nullopt;
    auto cl = clip(c.clip);
    if (!cl) return std::nullopt;
    PathItem item{std::move(*p), c.fill, c.even_odd, std::nullopt, std::move(*cl)};
    if (c.stroke) {
      // A pen has one width, so it scales by the mean of the axes and is capped at the drawing's
      // diagonal: width 2 with scales 1 and 3 becomes 4. A width that does not fit float loses the
      // stroke but keeps the path.
      const double w = base::nan_min(c.stroke->second * t_.m, t_.d);
      if (finite_f32(w)) item.stroke = std::pair{c.stroke->first, static_cast<float>(w)};
    }
    return item;
  }

  std::optional<DrawItem> convert_one(draw::PatternFill& c) {
    auto p = path(c.path);
    if (!p || !c.pattern) return std::nullopt;
    auto cl = clip(c.clip);
    if (!cl) return std::nullopt;
    std::shared_ptr<const PatternPaint> paint;
    if (auto it = patterns_.find(c.pattern.get()); it != patterns_.end()) {
      paint = it->second.second;
    } else {
      const PatternImage& img = *c.pattern;
      const double cw = img.cell * t_.sx, ch = img.cell * t_.sy;
      // The paint is anchored at the mapped record origin, not at the path, which is what lets
      // different fills share it.
      const PointD o = t_.map(0, 0);
      constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();
      // The size check must come before the casts below, which would silently wrap a larger width
      // or height.
      if (img.width > kMax32 || img.height > kMax32 || !finite_f32(cw) || !finite_f32(ch) || !finite_f32(o.x) ||
          !finite_f32(o.y)) {
        return std::nullopt;
      }
      paint = std::make_shared<const PatternPaint>(PatternPaint{
          img.pixels, static_cast<std::uint32_t>(img.width), static_cast<std::uint32_t>(img.height),
          static_cast<float>(cw), static_cast<float>(ch), static_cast<float>(o.x), static_cast<float>(o.y)});
      patterns_.emplace(c.pattern.get(), std::pair{c.pattern, paint});
    }
    return PatternFillItem{std::move(*p), std::move(paint), c.even_odd, std::move(*cl)};
  }

  std::optional<DrawItem> convert_one(draw::Bitmap& c) {
    const PointD p = t_.map(c.x, c.y);
    const double w = c.w * t_.sx, h = c.h * t_.sy;
    if (!finite_f32(p.x) || !finite_f32(p.y) || !finite_f32(w) || !finite_f32(h)) return std::nullopt;
    auto cl = clip(c.clip);
    if (!cl) return std::nullopt;
    return BitmapItem{c.bitmap.width, c.bitmap.height, static_cast<float>(p.x), static_cast<float>(p.y),
                      static_cast<float>(w), static_cast<float>(h), std::move(*cl), std::move(c.bitmap.pixels)};
  }

  std::optional<DrawItem> convert_one(draw::Text& c) {
    MetafileText& t = c.text;
    // Axes are directions, so they take the scale but not the offset.
    t.x_axis = {t.x_axis[0] * t_.sx, t.x_axis[1] * t_.sy};
    t.y_axis = {t.y_axis[0] * t_.sx, t.y_axis[1] * t_.sy};
    const PointD o = t_.map(t.origin[0], t.origin[1]);
    t.origin = {o.x, o.y};
    for (const double v : {t.x_axis[0], t.x_axis[1], t.y_axis[0], t.y_axis[1], o.x, o.y}) {
      if (!std::isfinite(v)) return std::nullopt;
    }
    if (t.rect) {
      const PointD a = t_.map(t.rect->min_x, t.rect->min_y), b = t_.map(t.rect->max_x, t.rect->max_y);
      const double x0 = base::nan_min(a.x, b.x), x1 = base::nan_max(a.x, b.x);
      const double y0 = base::nan_min(a.y, b.y), y1 = base::nan_max(a.y, b.y);
      if (!finite_f32(x0) || !finite_f32(x1) || !finite_f32(y0) || !finite_f32(y1)) return std::nullopt;
      t.rect = ClipRectF{static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1)};
    }
    auto cl = clip(c.clip);
    if (!cl) return std::nullopt;
    t.clip = std::move(*cl);
    return TextItem{std::move(t)};
  }

  struct ClipEntry {
    ClipRegion keep;  // holds the list, so its identity is not reused while the pass runs
    std::optional<ClipListF> converted;
  };
  Transform t_;
  std::unordered_map<const std::vector<ClipRect>*, ClipEntry> clips_;
  // Keyed by address; the first half of the pair keeps the source image alive, so its address
  // cannot pass to another image during the pass.
  std::unordered_map<const PatternImage*,
                     std::pair<std::shared_ptr<const PatternImage>, std::shared_ptr<const PatternPaint>>>
      patterns_;
};

}  // namespace

MetafileDrawing assemble_drawing(std::vector<DrawCommand> commands, const PictureFrame& frame) {
  Transform t;
  if (usable(frame)) {
    t.ox = frame.origin.x, t.oy = frame.origin.y;
    // A physical frame of width 200 with a natural width of 100 pt gives a scale of 0.5. For other
    // kinds the extent equals the frame size, so the scale is 1.
    const PointD extent = frame.kind == FrameKind::Physical ? frame.natural_size_pt : frame.size;
    t.ex = extent.x, t.ey = extent.y;
    t.sx = t.ex / frame.size.x, t.sy = t.ey / frame.size.y;
  } else {
    // Without a frame the scale stays 1 and the lowest finite coordinates become the origin.
    Bounds b;
    for (const auto& c : commands) std::visit(ContentBounds{b}, c);
    if (!b.any) return {};
    t.ox = b.x0, t.oy = b.y0, t.ex = b.x1 - b.x0, t.ey = b.y1 - b.y0;
  }
  t.m = (t.sx + t.sy) * 0.5;
  t.d = std::hypot(t.ex, t.ey);

  MetafileDrawing out;
  out.items.reserve(commands.size());
  Assembler assembler(t);
  for (auto& c : commands) {
    if (auto item = assembler.convert(std::move(c))) out.items.push_back(std::move(*item));
    c = DrawCommand{};  // released as it is consumed
  }
  // An extent that does not fit float is reported as 0.
  const auto side = [](double v) {
    const float f = static_cast<float>(v);
    return std::isfinite(f) ? f : 0.0f;
  };
  out.width = side(t.ex);
  out.height = side(t.ey);
  return out;
}

}  // namespace quarvelin::metafile
