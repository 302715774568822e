#pragma once
// Colour glyphs painted from a face's COLR and CPAL tables (layer lists and paint graphs).
#include <cstdint>

#include "slide-editor/fonts/fontdb/face.h"
#include "slide-editor/model/color.h"
#include "slide-editor/render/canvas.h"

namespace quarvelin::render {

// Paints the glyph from its colour record as one group at `opacity`; false when the face has
// no usable record for it (the caller then draws the outline). `glyph_transform` places the
// glyph origin, `s` is font size per font unit, `foreground` stands for palette entry 0xFFFF.
bool draw_color_glyph(RenderCanvas& canvas, const fonts::FontFace& face, std::uint32_t glyph_id,
                      const Affine& glyph_transform, double s, model::Rgba foreground, double opacity);

}  // namespace quarvelin::render
