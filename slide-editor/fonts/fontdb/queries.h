#pragma once
// Read-only questions about one face (coverage, glyphs, advances, colour tables, location,
// parsed views), the parser of shaping feature settings, and the split of a text into runs
// of one writing direction.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "slide-editor/fonts/fontdb/face.h"
#include "slide-editor/fonts/fontdb/sfnt.h"

namespace quarvelin::fonts {

bool font_face_has_char(const FontFace& face, char32_t c);
std::uint32_t font_face_glyph_for_char(const FontFace& face, char32_t c);
// Horizontal advance in font units at the face's location; half an em when there is none.
double font_face_glyph_advance(const FontFace& face, std::uint32_t glyph);
bool font_face_has_color_glyphs(const FontFace& face);
const std::vector<int>& font_face_location(const FontFace& face);
// The face's table directory as our readers take it; nothing when the data does not parse.
std::optional<FontRef> font_face_font_ref(const FontFace& face);
// The shaping engine's font at the face's location; nothing when the engine sees no glyphs
// in the face (text item shaping then takes the character map).
std::optional<hb_font_t*> font_face_shaper_ref(const FontFace& face);
// The face's font bytes (a whole file or collection) and its index in them.
std::string_view font_face_data(const FontFace& face);

struct FontFeature {
  std::uint32_t tag = 0;
  std::uint32_t value = 1;
  std::uint32_t start = 0;
  std::uint32_t end = 0xFFFFFFFF;
  bool operator==(const FontFeature&) const = default;
};
// "+liga", "-kern" or "smcp"; nothing for any other length.
std::optional<FontFeature> font_feature_parse(std::string_view text);

struct DirectionRun {
  std::size_t start = 0;  // byte offsets into the text
  std::size_t end = 0;
  bool right_to_left = false;
  bool operator==(const DirectionRun&) const = default;
};
std::vector<DirectionRun> split_direction_runs(std::string_view text);

}  // namespace quarvelin::fonts
