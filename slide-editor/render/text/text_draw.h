#pragma once
// Laid-out text painted onto the canvas: highlight bands, run shadows and glows, glyphs
// (solid or gradient fill, synthetic bold, text outline, colour glyphs) and the decoration
// bands over them. Glyph outlines come through a per-thread cache in front of the font
// database's shared store.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "slide-editor/fonts/text/types.h"
#include "slide-editor/model/text.h"
#include "slide-editor/render/canvas.h"
#include "slide-editor/render/fills.h"
#include "slide-editor/render/render.h"

namespace quarvelin::render {

// A glyph outline in font units, y down; empty when the glyph has no outline.
using GlyphOutline = std::shared_ptr<const Path>;

// The calling thread's glyph path cache. It outlives renders (a contained failure keeps it)
// and is emptied before an insertion once it holds more than this many entries.
inline constexpr std::size_t kGlyphPathCacheLimit = 200'000;
GlyphOutline glyph_path_cache_get(std::uint32_t face_id, std::uint32_t glyph_id);
void glyph_path_cache_put(std::uint32_t face_id, std::uint32_t glyph_id, GlyphOutline path);
std::size_t glyph_path_cache_size();
// From the cache, or fetched from the font database and kept.
GlyphOutline glyph_outline_cached(const fonts::FontFace& face, std::uint32_t glyph_id);
// The glyph's outline made bold (grown by half of face_embolden_width each way, as synthetic
// bold draws a face's regular glyphs), made once and kept in the same cache.
GlyphOutline glyph_outline_emboldened_cached(const fonts::FontFace& face, std::uint32_t glyph_id);
// The pen (font units) that the face's synthetic bold grows its glyphs by (half each way):
// chosen from its lower-case letters so that bold adds about half again of their ink.
double face_embolden_width(const fonts::FontFace& face);

// How one paragraph is shown: the first state with its key, or full opacity in place.
struct ParagraphLook {
  bool skip = false;
  double opacity = 1;
  double dx = 0, dy = 0;
};
ParagraphLook paragraph_look(std::span<const TextAnimationState> states, std::uint64_t paragraph);

// A run's gradient for one glyph: the paint of the glyph's line and its paint transform.
struct GlyphGradient {
  GradientPaint paint;
  Affine paint_transform;
};

// Colour byte alpha scaled by an opacity: round(A x clamp(o, 0, 1)).
PaintColor rgba_paint_with_opacity(model::Rgba color, double opacity);

void draw_text_layout(RenderCanvas& canvas, const fonts::TextLayout& layout, const Box& text_box,
                      const Affine& shape_transform, std::span<const TextAnimationState> states);
void draw_glyph(RenderCanvas& canvas, const fonts::GlyphRun& run, std::uint32_t glyph_id,
                const Affine& glyph_transform, double opacity, const GlyphGradient* gradient);
void draw_run_decorations(std::span<const TextAnimationState> states, const Affine& text_transform,
                          RenderCanvas& canvas, const fonts::TextDecoration& decoration);
// The band's geometry in the current paint and transform.
void draw_decoration_line(RenderCanvas& canvas, const fonts::TextDecoration& decoration);

// The origin of a glyph at pen (x, y): a quarter turn about its anchor for upright glyphs of
// vertical text, else a translation.
Affine glyph_origin(const fonts::GlyphRun& run, std::uint32_t glyph_id, double x, double y);

// A copy of the body for the caller to change before layout.
model::TextBody text_body_prepare(const model::TextBody& body);

}  // namespace quarvelin::render
