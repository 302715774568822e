#pragma once
// Our own readers of the character map, the horizontal metrics and the TrueType outlines of a
// face: the road for faces that the shaping engine opens without seeing any glyph (a font
// whose maxp table is missing or counts none), so that their text still draws. Every offset
// comes from the font and is checked before use.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "slide-editor/fonts/fontdb/sfnt.h"

namespace quarvelin::fonts {

// The best Unicode subtable of a face's cmap (full repertoire first, then the BMP, then a
// symbol map, then Mac Roman), with lookups of one character and of every mapping.
class CharMap {
 public:
  static std::optional<CharMap> open(const FontRef& font);

  // The glyph of the character, 0 when unmapped. A symbol map (3, 0) also answers a
  // character in U+0020..00FF through U+F020..F0FF, as shaping engines do.
  std::uint32_t glyph(char32_t c) const;
  // Every (code point, glyph) with a glyph other than 0, code points ascending per subtable.
  void for_each(const std::function<void(char32_t, std::uint32_t)>& visit) const;
  bool symbol() const { return symbol_; }

 private:
  std::uint32_t lookup(char32_t c) const;
  std::string_view sub_;
  std::uint16_t format_ = 0;
  bool symbol_ = false;
};

// Horizontal advance of a glyph in font units from hhea and hmtx; nothing when they are
// missing or do not hold the glyph's entry.
std::optional<std::uint16_t> hmtx_advance(const FontRef& font, std::uint32_t glyph);

// One call per outline element, in font units with y up: quadratic TrueType contours with
// their implied on-curve points made explicit.
struct OutlinePen {
  std::function<void(float, float)> move_to;
  std::function<void(float, float)> line_to;
  std::function<void(float, float, float, float)> quad_to;
  std::function<void()> close;
};
// Draws the glyph's glyf outline (composites followed to a bounded depth); false when the
// face has no glyf/loca outline for it.
bool glyf_outline(const FontRef& font, std::uint32_t glyph, const OutlinePen& pen);

}  // namespace quarvelin::fonts
