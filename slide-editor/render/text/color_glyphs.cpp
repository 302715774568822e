/*
 * Paints colour glyphs from a font's COLR data onto a canvas, choosing between flat layer lists
 * read through FreeType and version 1 paint graphs read by ColrV1Table. draw_color_glyph takes the
 * face from a per-thread cache, opens an opacity group and hands the work to a painter that lives
 * just inside that group. The painter keeps matched stacks of transforms and canvas layers: clips
 * give the shape, and a very large rectangle filled with the current paint gives the colour.
 * Geometry stays in font units with y up until the base transform takes it to the canvas.
 */
#include "slide-editor/render/text/color_glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_COLOR_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cmath>
#include <list>
#include <optional>
#include <vector>

#include "slide-editor/render/text/colr_paint.h"
#include "slide-editor/render/text/text_draw.h"

namespace quarvelin::render {

namespace {

// Limits of one glyph's paint walk: paint graphs come from font files.
constexpr int kMaxPaintNesting = 64;
// Counted apart from nesting, and larger than the layer stack, so a deep chain of glyph clips can
// go on being walked after the stack is full.
constexpr int kMaxGlyphClipChain = 256;
// Counts visits, not distinct nodes. Paints may share children, so 20 levels of composites that
// use one child twice would already mean about a million visits. The flat layer loop uses the same
// limit.
constexpr std::uint32_t kMaxPaintNodes = 65'536;
constexpr std::size_t kMaxLayerStack = 64;
constexpr std::size_t kFaceCacheSize = 8;

// One FreeType library and a few faces per thread, over the font database's bytes.
// Version 1 paint graphs are read by our own reader over a copy of the COLR table: the
// FreeType build in use may leave its version 1 interface out, while layers and palettes come
// through it everywhere.
struct FtFace {
  // The cache key, compared with FontFace::id.
  std::uint32_t id = 0;
  fonts::FontData data;  // keeps the bytes alive
  FT_Face face = nullptr;
  // Must not be resized once colr_v1 is set, since that reader looks into this buffer.
  std::vector<std::uint8_t> colr;
  std::optional<ColrV1Table> colr_v1;  // over `colr`
};

// Leaves colr_v1 empty when the table is missing, unreadable or not version 1. The face stays
// usable then, because flat layers come from FreeType and need neither field.
void load_colr(FtFace& f) {
  FT_ULong size = 0;
  // With a null buffer and a zero length FreeType just reports the table's size.
  if (FT_Load_Sfnt_Table(f.face, TTAG_COLR, 0, nullptr, &size) != 0 || size == 0) return;
  f.colr.resize(size);
  if (FT_Load_Sfnt_Table(f.face, TTAG_COLR, 0, f.colr.data(), &size) != 0) {
    f.colr.clear();
    return;
  }
  f.colr_v1 = ColrV1Table::open(f.colr);
}

// Kept per thread because a FreeType library and its faces must not be used from several threads
// at once without locking.
struct FtThread {
  FT_Library library = nullptr;
  std::list<FtFace> faces;  // most recent first
  FtThread() {
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  }
  // Faces go first, since they belong to the library.
  ~FtThread() {
    for (auto& f : faces) FT_Done_Face(f.face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
  // Returns the cached face or opens it, and null when it can't be opened. Failures aren't cached,
  // so the next call tries again. The pointer stays good while the entry is in the list: splicing
  // moves list nodes without copying them, but opening further faces can evict it.
  const FtFace* get(const fonts::FontFace& face) {
    for (auto it = faces.begin(); it != faces.end(); ++it) {
      if (it->id == face.id) {
        faces.splice(faces.begin(), faces, it);
        return &*it;
      }
    }
    if (library == nullptr || face.data.bytes.empty()) return nullptr;
    FT_Face ft = nullptr;
    // FreeType reads from this memory for as long as the face is open and makes no copy of it.
    if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(face.data.bytes.data()),
                           static_cast<FT_Long>(face.data.bytes.size()), static_cast<FT_Long>(face.index), &ft) != 0) {
      return nullptr;
    }
    // Done after the new face has opened, so a failed open evicts nothing. A ninth face closes the
    // one unused for longest.
    if (faces.size() >= kFaceCacheSize) {
      FT_Done_Face(faces.back().face);
      faces.pop_back();
    }
    faces.push_front({face.id, face.data, ft, {}, std::nullopt});
    // Runs on the entry in its final place in the list, so the span that colr_v1 takes over colr
    // stays valid.
    load_colr(faces.front());
    return &faces.front();
  }
};

// The result belongs to the calling thread and must not be handed to another one.
const FtFace* ft_face_for(const fonts::FontFace& face) {
  thread_local FtThread thread;
  return thread.get(face);
}

// Splits one COLR mode into the canvas's two parts. The Porter-Duff modes keep the normal mix and
// change the compose step; the blending modes change the mix and compose source-over. Unknown
// values fall back to plain source-over.
BlendMode composite_blend(FT_Composite_Mode mode) {
  switch (mode) {
    case FT_COLR_COMPOSITE_CLEAR: return {Mix::normal, Compose::clear};
    case FT_COLR_COMPOSITE_SRC: return {Mix::normal, Compose::copy};
    case FT_COLR_COMPOSITE_DEST: return {Mix::normal, Compose::destination};
    case FT_COLR_COMPOSITE_SRC_OVER: return {Mix::normal, Compose::source_over};
    case FT_COLR_COMPOSITE_DEST_OVER: return {Mix::normal, Compose::destination_over};
    case FT_COLR_COMPOSITE_SRC_IN: return {Mix::normal, Compose::source_in};
    case FT_COLR_COMPOSITE_DEST_IN: return {Mix::normal, Compose::destination_in};
    case FT_COLR_COMPOSITE_SRC_OUT: return {Mix::normal, Compose::source_out};
    case FT_COLR_COMPOSITE_DEST_OUT: return {Mix::normal, Compose::destination_out};
    case FT_COLR_COMPOSITE_SRC_ATOP: return {Mix::normal, Compose::source_atop};
    case FT_COLR_COMPOSITE_DEST_ATOP: return {Mix::normal, Compose::destination_atop};
    case FT_COLR_COMPOSITE_XOR: return {Mix::normal, Compose::xor_};
    case FT_COLR_COMPOSITE_PLUS: return {Mix::normal, Compose::plus};
    case FT_COLR_COMPOSITE_SCREEN: return {Mix::screen, Compose::source_over};
    case FT_COLR_COMPOSITE_OVERLAY: return {Mix::overlay, Compose::source_over};
    case FT_COLR_COMPOSITE_DARKEN: return {Mix::darken, Compose::source_over};
    case FT_COLR_COMPOSITE_LIGHTEN: return {Mix::lighten, Compose::source_over};
    case FT_COLR_COMPOSITE_COLOR_DODGE: return {Mix::color_dodge, Compose::source_over};
    case FT_COLR_COMPOSITE_COLOR_BURN: return {Mix::color_burn, Compose::source_over};
    case FT_COLR_COMPOSITE_HARD_LIGHT: return {Mix::hard_light, Compose::source_over};
    case FT_COLR_COMPOSITE_SOFT_LIGHT: return {Mix::soft_light, Compose::source_over};
    case FT_COLR_COMPOSITE_DIFFERENCE: return {Mix::difference, Compose::source_over};
    case FT_COLR_COMPOSITE_EXCLUSION: return {Mix::exclusion, Compose::source_over};
    case FT_COLR_COMPOSITE_MULTIPLY: return {Mix::multiply, Compose::source_over};
    case FT_COLR_COMPOSITE_HSL_HUE: return {Mix::hue, Compose::source_over};
    case FT_COLR_COMPOSITE_HSL_SATURATION: return {Mix::saturation, Compose::source_over};
    case FT_COLR_COMPOSITE_HSL_COLOR: return {Mix::color, Compose::source_over};
    case FT_COLR_COMPOSITE_HSL_LUMINOSITY: return {Mix::luminosity, Compose::source_over};
    default: return {Mix::normal, Compose::source_over};
  }
}

Extend extend_of(std::uint8_t e) {
  if (e == 1) return Extend::repeat;
  if (e == 2) return Extend::reflect;
  return Extend::pad;
}

// Invariants: transforms_ holds at least its identity entry, and layers_ has one entry for each
// push not yet popped, whether or not the canvas received it. Clips and blend layers share that
// stack, so they must be closed in reverse order of opening.
class ColorGlyphPainter {
 public:
  ColorGlyphPainter(RenderCanvas& canvas, const fonts::FontFace& face, FT_Face ft, const ColrV1Table* colr,
                    const Affine& base, model::Rgba foreground)
      : canvas_(canvas), face_(face), colr_(colr), base_(base), foreground_(foreground) {
    FT_Palette_Data data;
    FT_Color* palette = nullptr;
    // Palette 0 is used. Its entries are copied out because the array belongs to the face and
    // FreeType may overwrite it at the next selection. If no palette can be read, palette_ stays
    // empty and palette_color gives the foreground for each index.
    if (FT_Palette_Data_Get(ft, &data) == 0 && data.num_palettes > 0 && FT_Palette_Select(ft, 0, &palette) == 0 &&
        palette != nullptr) {
      for (FT_UShort i = 0; i < data.num_palette_entries; ++i) {
        const FT_Color c = palette[i];
        palette_.push_back(model::rgba(c.red, c.green, c.blue, c.alpha));
      }
    }
  }

  // The walk closes its own clips and layers even when it fails, so what is left here is the clip
  // box that draw_color_glyph opens and doesn't pop.
  ~ColorGlyphPainter() {
    while (!layers_.empty()) pop_clip();
  }

  // The new matrix applies first and the enclosing ones after it, so a child's coordinates pass
  // outwards through its parents.
  void push_transform(const Affine& m) { transforms_.push_back(transforms_.back().after(m)); }
  void pop_transform() {
    if (transforms_.size() > 1) transforms_.pop_back();
  }

  // Uses the transform current at the time of the push. Once 64 entries are open the canvas gets
  // no further clip, but an entry is still recorded so that the matching pop doesn't close
  // somebody else's layer.
  void push_clip(const Path& path) {
    if (layers_.size() < kMaxLayerStack) {
      canvas_set_transform(canvas_, base_.after(transforms_.back()));
      canvas_set_fill_rule(canvas_, FillRule::non_zero);
      canvas_push_clip_layer(canvas_, path);
      layers_.push_back(true);
    } else {
      layers_.push_back(false);
    }
  }
  // With s = 0.02, a point 700 units above the baseline is at y = -700 in the cached outline, 700
  // after the flip here, and -14 once base_ has flipped and scaled it. A glyph without an outline
  // pushes an empty path, which keeps pushes and pops paired.
  void clip_to_glyph(std::uint32_t glyph) {
    const GlyphOutline outline = glyph_outline_cached(face_, glyph);
    // Back to y up: the walk's geometry is in font units with y up.
    push_clip(outline ? path_mapped(*outline, Affine{1, 0, 0, -1, 0, 0}) : Path{});
  }
  void clip_to_box(double x0, double y0, double x1, double y1) { push_clip(rect_path(x0, y0, x1, y1)); }
  void pop_clip() {
    if (layers_.empty()) return;
    const bool pushed = layers_.back();
    layers_.pop_back();
    if (pushed) canvas_pop_layer(canvas_);
  }
  // When the stack is full the blend is dropped and the content goes straight into the enclosing
  // layer.
  void push_layer(FT_Composite_Mode mode) {
    if (layers_.size() < kMaxLayerStack) {
      canvas_push_blend_layer(canvas_, composite_blend(mode));
      layers_.push_back(true);
    } else {
      layers_.push_back(false);
    }
  }
  void pop_layer() { pop_clip(); }

  // Index 0xFFFF means the text colour. Indices past the palette get it too: with four entries,
  // index 7 gives the foreground.
  PaintColor palette_color(std::uint16_t index, double alpha) const {
    const model::Rgba c = index == 0xFFFF || index >= palette_.size() ? foreground_ : palette_[index];
    return paint_color_with_opacity(c, alpha);
  }

  // The paint is set under the current transform, so gradient points stay in font units. The
  // rectangle only has to be larger than the open clips: under a scale of 0.1 it still reaches
  // 10,000 units each way.
  void fill_with(const Paint& paint) {
    canvas_set_transform(canvas_, base_.after(transforms_.back()));
    canvas_.set_paint(paint);
    canvas_fill_rect(canvas_, -100000, -100000, 100000, 100000);
  }

  // The walk over a version 1 paint graph; false when it fails or passes a limit.
  bool walk(std::uint32_t offset, int nesting, int chain) {
    if (colr_ == nullptr) return false;
    if (++nodes_ > kMaxPaintNodes || nesting > kMaxPaintNesting || chain > kMaxGlyphClipChain) return false;
    // path_ holds just the ancestors of this node, so a paint shared by two branches is allowed
    // and only one that leads back to itself is refused. Each step raises either nesting or chain
    // by one, so the scan covers at most 320 entries.
    for (const std::uint32_t on_path : path_) {
      if (on_path == offset) return false;  // a cycle
    }
    const std::optional<ColrPaint> paint = colr_->paint(offset);
    if (!paint) return false;
    path_.push_back(offset);
    const bool ok = walk_paint(*paint, nesting, chain);
    path_.pop_back();
    return ok;
  }

 private:
  std::vector<GradientStopPaint> stops(const ColrColorLine& line) const {
    std::vector<GradientStopPaint> out;
    out.reserve(line.stops.size());
    for (const ColrStop& stop : line.stops) {
      // Stored offsets can lie anywhere from -2 to just under 2; a stop at 1.5 is moved to 1.
      out.push_back(
          {static_cast<float>(std::clamp(stop.offset, 0.0, 1.0)), palette_color(stop.palette_index, stop.alpha)});
    }
    return out;
  }

  bool walk_child(std::uint32_t child, const Affine& m, int nesting, int chain) {
    push_transform(m);
    const bool ok = walk(child, nesting + 1, chain);
    pop_transform();
    return ok;
  }

  // Paints one node and recurses through walk, so that the limits and the cycle check apply to
  // each child. A false from a child ends the whole walk.
  bool walk_paint(const ColrPaint& paint, int nesting, int chain) {
    using Kind = ColrPaint::Kind;
    switch (paint.kind) {
      case Kind::layers: {
        // Layers are painted in list order, so later ones cover earlier ones.
        for (std::uint32_t i = 0; i < paint.num_layers; ++i) {
          const std::optional<std::uint32_t> layer = colr_->layer(paint.first_layer + i);
          if (!layer || !walk(*layer, nesting + 1, chain)) return false;
        }
        return true;
      }
      case Kind::solid:
        fill_with(palette_color(paint.palette_index, paint.alpha));
        return true;
      case Kind::linear: {
        GradientPaint p;
        p.kind = GradientPaint::Kind::linear;
        p.start = {paint.x0, paint.y0};
        p.end = {paint.x1, paint.y1};
        p.stops = stops(paint.line);
        p.extend = extend_of(paint.line.extend);
        fill_with(p);
        return true;
      }
      case Kind::radial: {
        GradientPaint p;
        p.kind = GradientPaint::Kind::radial;
        p.start = {paint.x0, paint.y0};
        p.end = {paint.x1, paint.y1};
        p.start_radius = static_cast<float>(paint.r0);
        p.end_radius = static_cast<float>(paint.r1);
        p.stops = stops(paint.line);
        p.extend = extend_of(paint.line.extend);
        fill_with(p);
        return true;
      }
      case Kind::sweep: {
        GradientPaint p;
        p.kind = GradientPaint::Kind::sweep;
        p.start = {paint.center_x, paint.center_y};
        // The stored unit is a half turn: 0.5 becomes 90 degrees, then about 1.5708 radians.
        p.start_angle = static_cast<float>(paint.start_angle * 180.0) * 0.017453292f;
        p.end_angle = static_cast<float>(paint.end_angle * 180.0) * 0.017453292f;
        p.stops = stops(paint.line);
        p.extend = extend_of(paint.line.extend);
        fill_with(p);
        return true;
      }
      case Kind::glyph: {
        clip_to_glyph(paint.glyph);
        // Nested glyph clips count against their own, longer chain: past 64 they clip nothing.
        const bool ok = walk(paint.child, nesting, chain + 1);
        pop_clip();
        return ok;
      }
      case Kind::colr_glyph: {
        const std::optional<std::uint32_t> root = colr_->root_paint(paint.glyph);
        return root && walk(*root, nesting + 1, chain);
      }
      case Kind::transform:
        return walk_child(paint.child, Affine{paint.xx, paint.yx, paint.xy, paint.yy, paint.dx, paint.dy}, nesting,
                          chain);
      case Kind::translate:
        return walk_child(paint.child, Affine{1, 0, 0, 1, paint.dx, paint.dy}, nesting, chain);
      case Kind::scale: {
        const double sx = paint.scale_x, sy = paint.scale_y, cx = paint.center_x, cy = paint.center_y;
        // The offsets keep the centre in place: scaling by 2 about x = 100 adds -100, so 100 stays
        // at 100 and 150 goes to 200.
        return walk_child(paint.child, Affine{sx, 0, 0, sy, cx - sx * cx, cy - sy * cy}, nesting, chain);
      }
      case Kind::rotate: {
        // The angle is in half turns, and positive values turn anticlockwise with y up. A value of
        // 0.5 about (100, 0) gives the offset (100, -100), which maps the centre onto itself.
        const double a = paint.angle * 3.141592653589793, c = std::cos(a), s = std::sin(a);
        const double cx = paint.center_x, cy = paint.center_y;
        return walk_child(paint.child, Affine{c, s, -s, c, cx - c * cx + s * cy, cy - s * cx - c * cy}, nesting, chain);
      }
      case Kind::skew: {
        // Also in half turns: a skew_x of 0.25 is 45 degrees, which moves a point 100 units above
        // the centre 100 units to the left.
        const double tx = std::tan(paint.skew_x * 3.141592653589793);
        const double ty = std::tan(paint.skew_y * 3.141592653589793);
        const double cx = paint.center_x, cy = paint.center_y;
        return walk_child(paint.child, Affine{1, ty, -tx, 1, tx * cy, -ty * cx}, nesting, chain);
      }
      case Kind::composite: {
        // This outer layer isolates the pair, so the composite mode below acts on the backdrop
        // alone and not on what was painted earlier.
        push_layer(FT_COLR_COMPOSITE_SRC_OVER);
        bool ok = walk(paint.backdrop, nesting + 1, chain);
        if (ok) {
          push_layer(static_cast<FT_Composite_Mode>(paint.composite_mode));
          ok = walk(paint.child, nesting + 1, chain);
          pop_layer();
        }
        pop_layer();
        return ok;
      }
    }
    return false;
  }

  RenderCanvas& canvas_;
  const fonts::FontFace& face_;
  const ColrV1Table* colr_;
  // From font units with y up to canvas space; applied after the whole transform stack.
  Affine base_;
  model::Rgba foreground_;
  std::vector<model::Rgba> palette_;
  std::vector<Affine> transforms_{Affine{}};
  // True where the canvas really got a layer, false where the limit swallowed the push.
  std::vector<bool> layers_;
  std::vector<std::uint32_t> path_;
  std::uint32_t nodes_ = 0;
};

}  // namespace

bool draw_color_glyph(RenderCanvas& canvas, const fonts::FontFace& face, std::uint32_t glyph_id,
                      const Affine& glyph_transform, double s, model::Rgba foreground, double opacity) {
  const FtFace* cached = ft_face_for(face);
  if (cached == nullptr) return false;
  FT_Face ft = cached->face;
  const ColrV1Table* colr = cached->colr_v1 ? &*cached->colr_v1 : nullptr;
  // Must start zeroed: a null position tells FreeType to begin at the first layer.
  FT_LayerIterator layers{};
  FT_UInt layer_glyph = 0, color_index = 0;
  // This call both tests for flat layers and fetches the first one, which is why the loop below
  // paints before it asks for the next. The paint graph is looked up only when there are none.
  const bool v0 = FT_Get_Color_Glyph_Layer(ft, glyph_id, &layer_glyph, &color_index, &layers) != 0;
  const std::optional<std::uint32_t> root = v0 || colr == nullptr ? std::nullopt : colr->root_paint(glyph_id);
  if (!v0 && !root) return false;

  const Affine base = glyph_transform.after(Affine{s, 0, 0, -s, 0, 0});
  // Opacity goes on the group as a whole, so overlapping layers don't show through one another
  // when it is below 1.
  canvas_push_layer(canvas, {.opacity = static_cast<float>(std::clamp(opacity, 0.0, 1.0))});
  bool drawn = false;
  {
    // The inner scope matters: the painter's destructor has to close its layers before the group
    // around them is popped.
    ColorGlyphPainter painter(canvas, face, ft, colr, base, foreground);
    if (v0) {
      std::uint32_t count = 0;
      do {
        painter.clip_to_glyph(layer_glyph);
        painter.fill_with(painter.palette_color(static_cast<std::uint16_t>(color_index), 1.0));
        painter.pop_clip();
      } while (++count < kMaxPaintNodes && FT_Get_Color_Glyph_Layer(ft, glyph_id, &layer_glyph, &color_index, &layers) != 0);
      drawn = true;
    } else {
      if (const std::optional<ColrClipBox> clip = colr->clip_box(glyph_id)) {
        // Corners may come in either order, hence the min and max. The box stays open during the
        // whole walk.
        painter.clip_to_box(std::min(clip->x0, clip->x1), std::min(clip->y0, clip->y1), std::max(clip->x0, clip->x1),
                            std::max(clip->y0, clip->y1));
      }
      drawn = painter.walk(*root, 0, 0);
    }
  }  // the painter pops whatever the walk left open
  canvas_pop_layer(canvas);
  return drawn;
}

}  // namespace quarvelin::render
