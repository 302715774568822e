#include "slide-editor/render/text/color_glyphs.h"

namespace quarvelin::render {

bool draw_color_glyph(RenderCanvas&, const fonts::FontFace&, std::uint32_t, const Affine&, double, model::Rgba,
                      double) {
  return false;
}

}  // namespace quarvelin::render
