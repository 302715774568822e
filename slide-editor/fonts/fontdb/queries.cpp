/*
 * Answers questions about one loaded face, asking the shaping engine where the face has an engine
 * font and the table readers of glyph_tables.h where it has none. Glyph lookup and advance both
 * make that split, so callers get a number either way. Feature parsing and direction splitting
 * work on text alone.
 */
#include "slide-editor/fonts/fontdb/queries.h"

#include <hb.h>
#include <unicode/uchar.h>

#include "base/text.h"
#include "slide-editor/fonts/fontdb/glyph_tables.h"

namespace quarvelin::fonts {

bool font_face_has_char(const FontFace& face, char32_t c) {
  // One bit per BMP character in 64-bit words: U+0041 is 65, so word 1, bit 1. Characters from
  // U+10000 up lie outside this map and cost a glyph lookup.
  if (c < 0x10000) return (face.bmp_coverage()[c >> 6] >> (c & 63)) & 1;
  return font_face_glyph_for_char(face, c) != 0;
}

std::uint32_t font_face_glyph_for_char(const FontFace& face, char32_t c) {
  if (!face.engine_font()) {
    const auto font = font_face_font_ref(face);
    const auto map = font ? CharMap::open(*font) : std::nullopt;
    return map ? map->glyph(c) : 0;
  }
  hb_codepoint_t glyph = 0;
  if (!hb_font_get_nominal_glyph(face.engine_font(), c, &glyph)) return 0;
  return glyph;
}

double font_face_glyph_advance(const FontFace& face, std::uint32_t glyph) {
  if (!face.engine_font()) {
    const auto font = font_face_font_ref(face);
    const auto advance = font ? hmtx_advance(*font, glyph) : std::nullopt;
    return advance ? static_cast<double>(*advance) : face.units_per_em * 0.5;
  }
  // Glyph ids at or past the face's count never reach the engine's advance lookup.
  if (glyph >= hb_face_get_glyph_count(face.shaping_data())) return face.units_per_em * 0.5;
  return static_cast<double>(hb_font_get_glyph_h_advance(face.engine_font(), glyph));
}

bool font_face_has_color_glyphs(const FontFace& face) { return face.has_color_glyphs(); }

const std::vector<int>& font_face_location(const FontFace& face) { return face.location; }

std::optional<FontRef> font_face_font_ref(const FontFace& face) { return FontRef::parse(face.data.bytes, face.index); }

std::optional<hb_font_t*> font_face_shaper_ref(const FontFace& face) {
  if (!face.engine_font()) return std::nullopt;
  return face.engine_font();
}

std::string_view font_face_data(const FontFace& face) { return face.data.bytes; }

std::optional<FontFeature> font_feature_parse(std::string_view text) {
  if (text.empty()) return std::nullopt;
  FontFeature f;
  std::string_view tag = text;
  // A sign makes the text 5 bytes: "-kern" gives tag kern with value 0, while "smcp" keeps the
  // default value 1.
  if (text[0] == '+' || text[0] == '-') {
    if (text.size() != 5) return std::nullopt;
    f.value = text[0] == '+' ? 1 : 0;
    tag = text.substr(1);
  } else if (text.size() != 4) {
    return std::nullopt;
  }
  f.tag = make_tag(tag);
  return f;
}

std::vector<DirectionRun> split_direction_runs(std::string_view text) {
  std::vector<DirectionRun> runs;
  std::optional<bool> current;  // direction of the open run
  std::size_t start = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto d = base::decode_utf8_at(text, pos);
    const auto cls = u_charDirection(static_cast<UChar32>(d.scalar));
    std::optional<bool> rtl;
    if (cls == U_RIGHT_TO_LEFT || cls == U_RIGHT_TO_LEFT_ARABIC) rtl = true;
    if (cls == U_LEFT_TO_RIGHT) rtl = false;
    // Spaces, digits and punctuation are not strong and stay in the open run: "ab " before Hebrew
    // splits at byte 3, after the space. Leading ones join the first strong run.
    if (rtl) {
      if (!current) {
        current = rtl;
      } else if (*current != *rtl) {
        runs.push_back({start, pos, *current});
        start = pos;
        current = rtl;
      }
    }
    pos += d.length;
  }
  // Pushed even for empty text, which gives the single run {0, 0, false}.
  runs.push_back({start, text.size(), current.value_or(false)});
  return runs;
}

}  // namespace quarvelin::fonts
