#include "slide-editor/render/text/color_glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_COLOR_H

#include <algorithm>
#include <cmath>
#include <list>
#include <vector>

#include "slide-editor/render/text/text_draw.h"

namespace quarvelin::render {

namespace {

// Limits of one glyph's paint walk: paint graphs come from font files.
constexpr int kMaxPaintNesting = 64;
constexpr int kMaxGlyphClipChain = 256;
constexpr std::uint32_t kMaxPaintNodes = 65'536;
constexpr std::size_t kMaxLayerStack = 64;
constexpr std::size_t kFaceCacheSize = 8;

double fixed(FT_Fixed v) { return static_cast<double>(v) / 65536.0; }

// One FreeType library and a few faces per thread, over the font database's bytes.
struct FtFace {
  std::uint32_t id = 0;
  fonts::FontData data;  // keeps the bytes alive
  FT_Face face = nullptr;
};

struct FtThread {
  FT_Library library = nullptr;
  std::list<FtFace> faces;  // most recent first
  FtThread() {
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  }
  ~FtThread() {
    for (auto& f : faces) FT_Done_Face(f.face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
  FT_Face get(const fonts::FontFace& face) {
    for (auto it = faces.begin(); it != faces.end(); ++it) {
      if (it->id == face.id) {
        faces.splice(faces.begin(), faces, it);
        return it->face;
      }
    }
    if (library == nullptr || face.data.bytes.empty()) return nullptr;
    FT_Face ft = nullptr;
    if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(face.data.bytes.data()),
                           static_cast<FT_Long>(face.data.bytes.size()), static_cast<FT_Long>(face.index), &ft) != 0) {
      return nullptr;
    }
    // Scale 1: clip boxes come back in 26.6 font units.
    if (ft->units_per_EM > 0) FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(ft->units_per_EM) * 64, 72, 72);
    if (faces.size() >= kFaceCacheSize) {
      FT_Done_Face(faces.back().face);
      faces.pop_back();
    }
    faces.push_front({face.id, face.data, ft});
    return ft;
  }
};

FT_Face ft_face_for(const fonts::FontFace& face) {
  thread_local FtThread thread;
  return thread.get(face);
}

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

Extend extend_of(FT_PaintExtend e) {
  if (e == FT_COLR_PAINT_EXTEND_REPEAT) return Extend::repeat;
  if (e == FT_COLR_PAINT_EXTEND_REFLECT) return Extend::reflect;
  return Extend::pad;
}

class ColorGlyphPainter {
 public:
  ColorGlyphPainter(RenderCanvas& canvas, const fonts::FontFace& face, FT_Face ft, const Affine& base,
                    model::Rgba foreground)
      : canvas_(canvas), face_(face), ft_(ft), base_(base), foreground_(foreground) {
    FT_Palette_Data data;
    FT_Color* palette = nullptr;
    if (FT_Palette_Data_Get(ft, &data) == 0 && data.num_palettes > 0 && FT_Palette_Select(ft, 0, &palette) == 0 &&
        palette != nullptr) {
      for (FT_UShort i = 0; i < data.num_palette_entries; ++i) {
        const FT_Color c = palette[i];
        palette_.push_back(model::rgba(c.red, c.green, c.blue, c.alpha));
      }
    }
  }

  ~ColorGlyphPainter() {
    while (!layers_.empty()) pop_clip();
  }

  void push_transform(const Affine& m) { transforms_.push_back(transforms_.back().after(m)); }
  void pop_transform() {
    if (transforms_.size() > 1) transforms_.pop_back();
  }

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
  void push_layer(FT_Composite_Mode mode) {
    if (layers_.size() < kMaxLayerStack) {
      canvas_push_blend_layer(canvas_, composite_blend(mode));
      layers_.push_back(true);
    } else {
      layers_.push_back(false);
    }
  }
  void pop_layer() { pop_clip(); }

  PaintColor palette_color(std::uint16_t index, double alpha) const {
    const model::Rgba c = index == 0xFFFF || index >= palette_.size() ? foreground_ : palette_[index];
    return paint_color_with_opacity(c, alpha);
  }

  void fill_with(const Paint& paint) {
    canvas_set_transform(canvas_, base_.after(transforms_.back()));
    canvas_.set_paint(paint);
    canvas_fill_rect(canvas_, -100000, -100000, 100000, 100000);
  }

  // The walk over a version 1 paint graph; false when it fails or passes a limit.
  bool walk(FT_OpaquePaint opaque, int nesting, int chain) {
    if (++nodes_ > kMaxPaintNodes || nesting > kMaxPaintNesting || chain > kMaxGlyphClipChain) return false;
    for (const FT_Byte* on_path : path_) {
      if (on_path == opaque.p) return false;  // a cycle
    }
    FT_COLR_Paint paint;
    if (FT_Get_Paint(ft_, opaque, &paint) == 0) return false;
    path_.push_back(opaque.p);
    const bool ok = walk_paint(paint, nesting, chain);
    path_.pop_back();
    return ok;
  }

 private:
  std::vector<GradientStopPaint> stops(FT_ColorLine& line) {
    std::vector<GradientStopPaint> out;
    FT_ColorStop stop;
    while (out.size() < 1024 && FT_Get_Colorline_Stops(ft_, &stop, &line.color_stop_iterator) != 0) {
      const double offset = static_cast<double>(stop.stop_offset) / 16384.0;
      out.push_back({static_cast<float>(std::clamp(offset, 0.0, 1.0)),
                     palette_color(stop.color.palette_index, static_cast<double>(stop.color.alpha) / 16384.0)});
    }
    return out;
  }

  bool walk_child(FT_OpaquePaint child, const Affine& m, int nesting, int chain) {
    push_transform(m);
    const bool ok = walk(child, nesting + 1, chain);
    pop_transform();
    return ok;
  }

  bool walk_paint(FT_COLR_Paint& paint, int nesting, int chain) {
    switch (paint.format) {
      case FT_COLR_PAINTFORMAT_COLR_LAYERS: {
        FT_OpaquePaint layer{nullptr, 1};
        FT_LayerIterator it = paint.u.colr_layers.layer_iterator;
        std::uint32_t count = 0;
        while (FT_Get_Paint_Layers(ft_, &it, &layer) != 0) {
          if (++count > kMaxPaintNodes || !walk(layer, nesting + 1, chain)) return false;
        }
        return true;
      }
      case FT_COLR_PAINTFORMAT_SOLID:
        fill_with(palette_color(paint.u.solid.color.palette_index,
                                static_cast<double>(paint.u.solid.color.alpha) / 16384.0));
        return true;
      case FT_COLR_PAINTFORMAT_LINEAR_GRADIENT: {
        auto& g = paint.u.linear_gradient;
        GradientPaint p;
        p.kind = GradientPaint::Kind::linear;
        p.start = {fixed(g.p0.x), fixed(g.p0.y)};
        p.end = {fixed(g.p1.x), fixed(g.p1.y)};
        p.stops = stops(g.colorline);
        p.extend = extend_of(g.colorline.extend);
        fill_with(p);
        return true;
      }
      case FT_COLR_PAINTFORMAT_RADIAL_GRADIENT: {
        auto& g = paint.u.radial_gradient;
        GradientPaint p;
        p.kind = GradientPaint::Kind::radial;
        p.start = {fixed(g.c0.x), fixed(g.c0.y)};
        p.end = {fixed(g.c1.x), fixed(g.c1.y)};
        p.start_radius = static_cast<float>(std::max(fixed(g.r0), 0.0));
        p.end_radius = static_cast<float>(std::max(fixed(g.r1), 0.0));
        p.stops = stops(g.colorline);
        p.extend = extend_of(g.colorline.extend);
        fill_with(p);
        return true;
      }
      case FT_COLR_PAINTFORMAT_SWEEP_GRADIENT: {
        auto& g = paint.u.sweep_gradient;
        GradientPaint p;
        p.kind = GradientPaint::Kind::sweep;
        p.start = {fixed(g.center.x), fixed(g.center.y)};
        p.start_angle = static_cast<float>(fixed(g.start_angle) * 180.0) * 0.017453292f;
        p.end_angle = static_cast<float>(fixed(g.end_angle) * 180.0) * 0.017453292f;
        p.stops = stops(g.colorline);
        p.extend = extend_of(g.colorline.extend);
        fill_with(p);
        return true;
      }
      case FT_COLR_PAINTFORMAT_GLYPH: {
        clip_to_glyph(paint.u.glyph.glyphID);
        // Nested glyph clips count against their own, longer chain: past 64 they clip nothing.
        const bool ok = walk(paint.u.glyph.paint, nesting, chain + 1);
        pop_clip();
        return ok;
      }
      case FT_COLR_PAINTFORMAT_COLR_GLYPH: {
        FT_OpaquePaint root{nullptr, 0};
        if (FT_Get_Color_Glyph_Paint(ft_, paint.u.colr_glyph.glyphID, FT_COLOR_NO_ROOT_TRANSFORM, &root) == 0) {
          return false;
        }
        return walk(root, nesting + 1, chain);
      }
      case FT_COLR_PAINTFORMAT_TRANSFORM: {
        const auto& a = paint.u.transform.affine;
        return walk_child(paint.u.transform.paint,
                          Affine{fixed(a.xx), fixed(a.yx), fixed(a.xy), fixed(a.yy), fixed(a.dx), fixed(a.dy)}, nesting,
                          chain);
      }
      case FT_COLR_PAINTFORMAT_TRANSLATE:
        return walk_child(paint.u.translate.paint,
                          Affine{1, 0, 0, 1, fixed(paint.u.translate.dx), fixed(paint.u.translate.dy)}, nesting, chain);
      case FT_COLR_PAINTFORMAT_SCALE: {
        const auto& s = paint.u.scale;
        const double sx = fixed(s.scale_x), sy = fixed(s.scale_y), cx = fixed(s.center_x), cy = fixed(s.center_y);
        return walk_child(s.paint, Affine{sx, 0, 0, sy, cx - sx * cx, cy - sy * cy}, nesting, chain);
      }
      case FT_COLR_PAINTFORMAT_ROTATE: {
        const auto& r = paint.u.rotate;
        const double a = fixed(r.angle) * 3.141592653589793, c = std::cos(a), s = std::sin(a);
        const double cx = fixed(r.center_x), cy = fixed(r.center_y);
        return walk_child(r.paint, Affine{c, s, -s, c, cx - c * cx + s * cy, cy - s * cx - c * cy}, nesting, chain);
      }
      case FT_COLR_PAINTFORMAT_SKEW: {
        const auto& k = paint.u.skew;
        const double tx = std::tan(fixed(k.x_skew_angle) * 3.141592653589793);
        const double ty = std::tan(fixed(k.y_skew_angle) * 3.141592653589793);
        const double cx = fixed(k.center_x), cy = fixed(k.center_y);
        return walk_child(k.paint, Affine{1, ty, -tx, 1, tx * cy, -ty * cx}, nesting, chain);
      }
      case FT_COLR_PAINTFORMAT_COMPOSITE: {
        auto& c = paint.u.composite;
        push_layer(FT_COLR_COMPOSITE_SRC_OVER);
        bool ok = walk(c.backdrop_paint, nesting + 1, chain);
        if (ok) {
          push_layer(c.composite_mode);
          ok = walk(c.source_paint, nesting + 1, chain);
          pop_layer();
        }
        pop_layer();
        return ok;
      }
      default: return false;
    }
  }

  RenderCanvas& canvas_;
  const fonts::FontFace& face_;
  FT_Face ft_;
  Affine base_;
  model::Rgba foreground_;
  std::vector<model::Rgba> palette_;
  std::vector<Affine> transforms_{Affine{}};
  std::vector<bool> layers_;
  std::vector<const FT_Byte*> path_;
  std::uint32_t nodes_ = 0;
};

}  // namespace

bool draw_color_glyph(RenderCanvas& canvas, const fonts::FontFace& face, std::uint32_t glyph_id,
                      const Affine& glyph_transform, double s, model::Rgba foreground, double opacity) {
  FT_Face ft = ft_face_for(face);
  if (ft == nullptr) return false;
  FT_LayerIterator layers{};
  FT_UInt layer_glyph = 0, color_index = 0;
  const bool v0 = FT_Get_Color_Glyph_Layer(ft, glyph_id, &layer_glyph, &color_index, &layers) != 0;
  FT_OpaquePaint root{nullptr, 0};
  const bool v1 = !v0 && FT_Get_Color_Glyph_Paint(ft, glyph_id, FT_COLOR_NO_ROOT_TRANSFORM, &root) != 0;
  if (!v0 && !v1) return false;

  const Affine base = glyph_transform.after(Affine{s, 0, 0, -s, 0, 0});
  canvas_push_layer(canvas, {.opacity = static_cast<float>(std::clamp(opacity, 0.0, 1.0))});
  bool drawn = false;
  {
    ColorGlyphPainter painter(canvas, face, ft, base, foreground);
    if (v0) {
      std::uint32_t count = 0;
      do {
        painter.clip_to_glyph(layer_glyph);
        painter.fill_with(painter.palette_color(static_cast<std::uint16_t>(color_index), 1.0));
        painter.pop_clip();
      } while (++count < kMaxPaintNodes && FT_Get_Color_Glyph_Layer(ft, glyph_id, &layer_glyph, &color_index, &layers) != 0);
      drawn = true;
    } else {
      FT_ClipBox clip;
      const bool clipped = FT_Get_Color_Glyph_ClipBox(ft, glyph_id, &clip) != 0;
      if (clipped) {
        const double xs[4] = {clip.bottom_left.x / 64.0, clip.top_left.x / 64.0, clip.top_right.x / 64.0,
                              clip.bottom_right.x / 64.0};
        const double ys[4] = {clip.bottom_left.y / 64.0, clip.top_left.y / 64.0, clip.top_right.y / 64.0,
                              clip.bottom_right.y / 64.0};
        painter.clip_to_box(*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4),
                            *std::max_element(xs, xs + 4), *std::max_element(ys, ys + 4));
      }
      drawn = painter.walk(root, 0, 0);
    }
  }  // the painter pops whatever the walk left open
  canvas_pop_layer(canvas);
  return drawn;
}

}  // namespace quarvelin::render
