// Colour glyph tables from fuzz input: the COLR and CPAL tables of a generated colour font are
// replaced by the input (a 16-bit length of the COLR bytes, then COLR, then CPAL) and every
// glyph is drawn on a small canvas. Nothing may crash, hang, leak or leave a layer open.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "slide-editor/fonts/fontdb/face.h"
#include "slide-editor/render/canvas.h"
#include "slide-editor/render/text/color_glyphs.h"

namespace fuzz_render_colr {

std::uint32_t be32(const std::string& s, std::size_t at) {
  return (std::uint32_t(std::uint8_t(s[at])) << 24) | (std::uint32_t(std::uint8_t(s[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(s[at + 2])) << 8) | std::uint8_t(s[at + 3]);
}
void put32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

const std::string& base_font() {
  static const std::string bytes = [] {
    std::ifstream in(RENDER_COLR_FONT, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  return bytes;
}

// The font with its COLR and CPAL tables replaced; tables keep their order, offsets move.
std::string with_tables(const std::string& font, const std::string& colr, const std::string& cpal) {
  if (font.size() < 12) return font;
  const std::size_t count = (std::uint8_t(font[4]) << 8) | std::uint8_t(font[5]);
  std::string out = font.substr(0, 12 + 16 * count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t rec = 12 + 16 * i;
    const std::string tag = font.substr(rec, 4);
    std::string data = tag == "COLR" ? colr : tag == "CPAL" ? cpal : font.substr(be32(font, rec + 8), be32(font, rec + 12));
    while (out.size() % 4 != 0) out.push_back('\0');
    put32(out, rec + 8, static_cast<std::uint32_t>(out.size()));
    put32(out, rec + 12, static_cast<std::uint32_t>(data.size()));
    out += data;
  }
  return out;
}

}  // namespace fuzz_render_colr

FUZZ_TARGET(render_colr) {
  using namespace fuzz_render_colr;
  using namespace quarvelin;
  if (size < 2 || size > 65536) return 0;
  const std::size_t colr_len = std::min<std::size_t>((std::size_t(data[0]) << 8) | data[1], size - 2);
  const std::string colr(reinterpret_cast<const char*>(data + 2), colr_len);
  const std::string cpal(reinterpret_cast<const char*>(data + 2 + colr_len), size - 2 - colr_len);
  auto face = fonts::font_face_from_data(fonts::FontData::from_buffer(with_tables(base_font(), colr, cpal)), 0,
                                         "Fuzz Colour", "Regular", {});
  if (!face) return 0;
  render::RenderCanvas canvas(32, 32);
  for (std::uint32_t glyph = 0; glyph < 10; ++glyph) {
    (void)render::draw_color_glyph(canvas, **face, glyph, render::Affine{1, 0, 0, 1, 4, 28}, 0.024, 0xFF336699u,
                                   0.8);
    if (canvas.open_layers() != 0) __builtin_trap();
  }
  (void)canvas.finish();
  return 0;
}
