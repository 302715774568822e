/*
 * Translates characters written for symbol fonts, where a byte code stands for a picture, into
 * something that can be drawn. One path keeps the code when the symbol font itself is the resolved
 * face and has the glyph; the other maps the code to a Unicode look-alike through per-font tables.
 * Bullets must always yield some mark, so bullet_symbol_to_unicode falls back to a default, while
 * symbol_code_to_unicode uses the same tables but reports an unmapped code as nothing. The last
 * two functions give the factor by which a look-alike is resized to suit the symbol font's mark.
 */
#include "slide-editor/fonts/text/symbols.h"

#include <algorithm>

#include "base/text.h"
#include "slide-editor/fonts/fontdb/database.h"
#include "slide-editor/fonts/fontdb/queries.h"
#include "slide-editor/fonts/text/unicode.h"

namespace quarvelin::fonts {
namespace {

// The bytes 0x20 to 0xFF of the symbol fonts as the Unicode characters they stand for (0: no
// such character, the bullet stands in). Where the small look-alike table written first for
// bullets differs (Wingdings 0x2D, 0xA8, 0xD8), its choice is kept.
// Wingdings.
constexpr char32_t kWingdingsChars[224] = {
    0x0020, 0x1F589, 0x2702, 0x2701, 0x1F453, 0x1F56D, 0x1F56E, 0x1F56F,  // 0x20
    0x1F57F, 0x2706, 0x1F582, 0x1F583, 0x1F4EA, 0x2013, 0x1F4EC, 0x1F4ED,  // 0x28
    0x1F4C1, 0x1F4C2, 0x1F4C4, 0x1F5CF, 0x1F5D0, 0x1F5C4, 0x231B, 0x1F5AE,  // 0x30
    0x1F5B0, 0x1F5B2, 0x1F5B3, 0x1F5B4, 0x1F5AB, 0x1F5AC, 0x2707, 0x270D,  // 0x38
    0x1F58E, 0x270C, 0x1F44C, 0x1F44D, 0x1F44E, 0x261C, 0x261E, 0x261D,  // 0x40
    0x261F, 0x1F590, 0x263A, 0x1F610, 0x2639, 0x1F4A3, 0x2620, 0x1F3F3,  // 0x48
    0x1F3F1, 0x2708, 0x263C, 0x1F4A7, 0x2744, 0x1F546, 0x271E, 0x1F548,  // 0x50
    0x2720, 0x2721, 0x262A, 0x262F, 0x0950, 0x2638, 0x2648, 0x2649,  // 0x58
    0x264A, 0x264B, 0x264C, 0x264D, 0x264E, 0x264F, 0x2650, 0x2651,  // 0x60
    0x2652, 0x2653, 0x1F670, 0x1F675, 0x25CF, 0x1F53E, 0x25A0, 0x25A1,  // 0x68
    0x1F790, 0x2751, 0x2752, 0x2B27, 0x29EB, 0x25C6, 0x2756, 0x2B25,  // 0x70
    0x2327, 0x2BB9, 0x2318, 0x1F3F5, 0x1F3F6, 0x1F676, 0x1F677, 0x0000,  // 0x78
    0x24EA, 0x2460, 0x2461, 0x2462, 0x2463, 0x2464, 0x2465, 0x2466,  // 0x80
    0x2467, 0x2468, 0x2469, 0x24FF, 0x2776, 0x2777, 0x2778, 0x2779,  // 0x88
    0x277A, 0x277B, 0x277C, 0x277D, 0x277E, 0x277F, 0x1F662, 0x1F660,  // 0x90
    0x1F661, 0x1F663, 0x1F65E, 0x1F65C, 0x1F65D, 0x1F65F, 0x00B7, 0x2022,  // 0x98
    0x25AA, 0x26AA, 0x1F786, 0x1F788, 0x25C9, 0x25CE, 0x1F53F, 0x25AA,  // 0xA0
    0x25C6, 0x1F7C2, 0x2726, 0x2605, 0x2736, 0x2734, 0x2739, 0x2735,  // 0xA8
    0x1F7C3, 0x2316, 0x27E1, 0x2311, 0x2BD1, 0x272A, 0x2730, 0x1F550,  // 0xB0
    0x1F551, 0x1F552, 0x1F553, 0x1F554, 0x1F555, 0x1F556, 0x1F557, 0x1F558,  // 0xB8
    0x1F559, 0x1F55A, 0x1F55B, 0x2BB0, 0x2BB1, 0x2BB2, 0x2BB3, 0x2BB4,  // 0xC0
    0x2BB5, 0x2BB6, 0x2BB7, 0x1F66A, 0x1F66B, 0x1F655, 0x1F654, 0x1F657,  // 0xC8
    0x1F656, 0x1F650, 0x1F651, 0x1F652, 0x1F653, 0x232B, 0x2326, 0x2B98,  // 0xD0
    0x27A2, 0x2B99, 0x2B9B, 0x2B88, 0x2B8A, 0x2B89, 0x2B8B, 0x1F868,  // 0xD8
    0x1F86A, 0x1F869, 0x1F86B, 0x1F86C, 0x1F86D, 0x1F86F, 0x1F86E, 0x1F878,  // 0xE0
    0x1F87A, 0x1F879, 0x1F87B, 0x1F87C, 0x1F87D, 0x1F87F, 0x1F87E, 0x21E6,  // 0xE8
    0x21E8, 0x21E7, 0x21E9, 0x2B04, 0x21F3, 0x2B01, 0x2B00, 0x2B03,  // 0xF0
    0x2B02, 0x1F8AC, 0x1F8AD, 0x1F5F6, 0x2713, 0x1F5F7, 0x1F5F9, 0x0000,  // 0xF8
};
// Symbol: ASCII with the Greek letters, then the mathematical signs.
constexpr char32_t kSymbolChars[224] = {
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B,  // 0x20
    0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212, 0x002E, 0x002F,  // 0x28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 0x30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 0x38
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393,  // 0x40
    0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,  // 0x48
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9,  // 0x50
    0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F,  // 0x58
    0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,  // 0x60
    0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF,  // 0x68
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9,  // 0x70
    0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0x0000,  // 0x78
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // 0x80
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // 0x88
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // 0x90
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // 0x98
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663,  // 0xA0
    0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193,  // 0xA8
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022,  // 0xB0
    0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5,  // 0xB8
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229,  // 0xC0
    0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,  // 0xC8
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5,  // 0xD0
    0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3,  // 0xD8
    0x25CA, 0x3008, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C,  // 0xE0
    0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA,  // 0xE8
    0x0000, 0x3009, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F,  // 0xF0
    0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0x0000,  // 0xF8
};

// The tables start at 0x20, so code 0x6C reads entry 76, which in the Wingdings table is U+25CF, a
// filled circle. A code below 0x20 or a zero entry, such as 0x7F, becomes the bullet U+2022.
char32_t from_table(const char32_t (&table)[224], unsigned b) {
  const char32_t c = b >= 0x20 && b <= 0xFF ? table[b - 0x20] : 0;
  return c != 0 ? c : 0x2022;
}

// The default U+2022 also serves as the sign for "not listed": symbol_code_to_unicode compares
// against it. Changing the default, or adding a code that really maps to U+2022, requires a change
// there too.
char32_t webdings(unsigned b) {
  switch (b) {
    case 51: return 0x25C0;
    case 52: return 0x25B6;
    case 53: return 0x25B2;
    case 54: return 0x25BC;
    case 55: return 0x23EA;
    case 56: return 0x23E9;
    case 57: return 0x23EE;
    case 58: return 0x23ED;
    case 59: return 0x23F8;
    case 60: return 0x23F9;
    case 61: return 0x23FA;
    case 97: return 0x2713;
    case 103: return 0x25A0;
    case 110: return 0x25CF;
    case 114: return 0x2715;
    default: return 0x2022;
  }
}

// The ranges do not overlap, so their order is free. As with Webdings, U+2022 marks a code that is
// not listed, and symbol_code_to_unicode depends on it.
char32_t wingdings2(unsigned b) {
  if (b == 151 || b == 152) return 0x25CF;
  if (b == 79) return 0x2717;
  if (b == 80) return 0x2713;
  if (b == 82) return 0x2611;
  if (b == 84) return 0x2612;
  if (b >= 158 && b <= 161) return 0x25A0;
  if (b >= 162 && b <= 165) return 0x25C6;
  if (b >= 234 && b <= 243) return 0x2605;
  if (b >= 183 && b <= 191) return 0x25CB;
  return 0x2022;
}

// Unlike its neighbours this one defaults to the triangle U+25B6, and symbol_code_to_unicode has
// to pass the same value as its fallback.
char32_t wingdings3(unsigned b) {
  switch (b) {
    case 112: return 0x25B2;
    case 113: return 0x25BC;
    case 116: case 124: return 0x25C4;
    case 117: case 125: return 0x25BA;
    case 198: case 199: return 0x2794;
    default: return 0x25B6;
  }
}

// Later characters are ignored by the callers that only need a code. Empty text gives nothing, and
// each caller picks its own substitute.
std::optional<char32_t> first_char(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return base::decode_utf8_at(text, 0).scalar;
}

}  // namespace

bool is_symbol_font(std::string_view name) {
  const std::string lower = base::ascii_lower(name);
  // "symbol" must match completely, so "Segoe UI Symbol" is treated as an ordinary font, while the
  // others match by prefix to take in names such as "Wingdings 2". Case does not matter.
  return lower == "symbol" || lower.starts_with("wingdings") || lower.starts_with("webdings") ||
         lower.starts_with("marlett");
}

// Finds the character under which the face itself holds the symbol. It answers only when the
// face's family is the requested symbol font: if another face was chosen in its place, the same
// code would show an ordinary letter.
std::optional<char32_t> symbol_face_char(const FontFace& face, std::string_view text,
                                         std::optional<std::string_view> font_name) {
  if (!font_name || !is_symbol_font(*font_name) || !base::equals_ignore_ascii_case(face.family, *font_name)) {
    return std::nullopt;
  }
  const auto c = first_char(text);
  if (!c) return std::nullopt;
  // Symbol fonts commonly keep their glyphs in the private-use range from U+F000, so "l" (0x6C) is
  // tried as U+F06C first and as U+006C only if that is missing.
  const char32_t private_use = 0xF000 + (*c & 0xFF);
  if (font_face_has_char(face, private_use)) return private_use;
  if (font_face_has_char(face, *c)) return *c;
  return std::nullopt;
}

// Picks the text to draw for a bullet when the symbol font is not used directly. For Wingdings,
// "ü" (0xFC) and U+F0FC both have the low byte 0xFC and give the check mark U+2713. An ordinary
// character outside the byte codes, such as a dash U+2013, skips the tables even when a symbol
// font is named.
std::string bullet_symbol_to_unicode(std::string_view text, std::optional<std::string_view> font_name) {
  const std::string lower = font_name ? base::ascii_lower(*font_name) : std::string();
  const char32_t c = first_char(text).value_or(0x2022);
  const unsigned b = c & 0xFF;
  // Only byte codes (below U+0100, or their private-use forms U+F000 to U+F0FF) are symbol-font
  // codes; any other character was written as itself and is drawn so.
  const bool byte_code = text.empty() || c < 0x100 || (c >= 0xF000 && c <= 0xF0FF);
  // Webdings is tested first because the next condition also accepts private-use codes whatever
  // the font name, and would send them to the Wingdings table.
  if (byte_code && lower.starts_with("webdings")) return base::encode_utf8(webdings(b));
  if (byte_code && (lower.find("wingdings") != std::string::npos || (c >= 0xF000 && c <= 0xF0FF) ||
                    lower.find("symbol") != std::string::npos)) {
    // The numbered fonts have to come before the final return, which applies the plain Wingdings
    // table to everything left over, including private-use codes with no font name at all.
    if (lower.starts_with("wingdings 2")) return base::encode_utf8(wingdings2(b));
    if (lower.starts_with("wingdings 3")) return base::encode_utf8(wingdings3(b));
    if (lower == "symbol") return base::encode_utf8(from_table(kSymbolChars, b));
    return base::encode_utf8(from_table(kWingdingsChars, b));
  }
  if (text.empty()) return "\u2022";
  const IndexedText indexed = indexed_text(text);
  const auto starts = grapheme_starts(indexed);
  // Keeps just the first grapheme: the index moves past characters that do not start a new one, so
  // a letter followed by a combining accent stays together while the rest of the text is dropped.
  std::size_t end = 1;
  while (end < starts.size() && starts[end] == 0) ++end;
  return indexed.utf8.substr(0, indexed.byte_offsets[end]);
}

// Handles one character of running text set in a symbol font. Nothing is returned when the font is
// not a symbol font or the character is not a byte code, and the caller's character then stands as
// written.
std::optional<char32_t> symbol_font_char(const FontFace& face, std::string_view font_name, char32_t c) {
  if (!is_symbol_font(font_name)) return std::nullopt;
  if (c >= 0x100 && !(c >= 0xF000 && c <= 0xF0FF)) return std::nullopt;
  // Reduces U+F06C and U+006C to the same one-byte code, so both forms take the same path below:
  // first the real symbol face, then the look-alike.
  const std::string s = base::encode_utf8(c & 0xFF);
  if (auto own = symbol_face_char(face, s, font_name)) return own;
  return first_char(bullet_symbol_to_unicode(s, font_name)).value_or(0x2022);
}

}  // namespace quarvelin::fonts

namespace quarvelin::fonts {

std::optional<char32_t> symbol_code_to_unicode(std::string_view font_name, char32_t c) {
  // Besides limiting input to byte codes, this keeps the low byte at 0x20 or more; `whole`
  // subtracts 0x20 without checking, and a smaller value would index outside the table.
  if (!((c >= 0x20 && c <= 0xFF) || (c >= 0xF020 && c <= 0xF0FF))) return std::nullopt;
  const std::string lower = base::ascii_lower(font_name);
  const unsigned b = c & 0xFF;
  const auto listed = [](char32_t mapped, char32_t fallback) -> std::optional<char32_t> {
    if (mapped == fallback) return std::nullopt;
    return mapped;
  };
  const auto whole = [&](const char32_t(&table)[224]) -> std::optional<char32_t> {
    // Here U+2022 is a valid answer, as for Wingdings 0x9F, because these tables mark a gap with
    // zero instead of with the bullet.
    const char32_t mapped = table[b - 0x20];
    if (mapped == 0) return std::nullopt;
    return mapped;
  };
  if (lower == "symbol") return whole(kSymbolChars);
  if (lower.starts_with("webdings")) return listed(webdings(b), 0x2022);
  if (lower.starts_with("wingdings 2")) return listed(wingdings2(b), 0x2022);
  if (lower.starts_with("wingdings 3")) return listed(wingdings3(b), 0x25B6);
  // Matches the numbered fonts as well, so it must stay below their tests or they would be read
  // through the wrong table.
  if (lower.starts_with("wingdings")) return whole(kWingdingsChars);
  return std::nullopt;
}

// The height a substitute mark should have, as a fraction of the em; nothing means it is drawn at
// its natural size.
std::optional<double> symbol_bullet_ink_height(char32_t substitute, std::string_view font_name) {
  // Webdings' circle (byte 110) nearly fills the em, larger than the Wingdings one.
  if (substitute == 0x25CF && base::ascii_lower(font_name).starts_with("webdings")) return 0.875;
  switch (substitute) {
    case 0x25AA:  // small square
      return 0.42;
    case 0x25A0: case 0x25C6: case 0x25CB: case 0x25CF:  // square, diamond, circles
    case 0x2751: case 0x2756: case 0x27A2: case 0x2713: case 0x2605:
    case 0x25B2: case 0x25BC: case 0x25B6: case 0x25C0: case 0x25C4:
      return 0.7;
    default:
      // Marks whose size the look-alike already has (bullet, dash, arrows, the pointer that a
      // text face draws as wide as the symbol font's triangle).
      return std::nullopt;
  }
}

// Measures the look-alike's outline in the given face and returns the factor that brings it to the
// wanted height. Nothing is returned for marks without a target or with no measurable height, a
// blank glyph for instance.
std::optional<double> symbol_look_alike_scale(FontDatabase& db, const FontFace& face, char32_t substitute,
                                              std::string_view font_name) {
  const auto target = symbol_bullet_ink_height(substitute, font_name);
  if (!target) return std::nullopt;
  const auto outline = font_glyph_outline(db, face, font_face_glyph_for_char(face, substitute));
  double top = 0;
  double bottom = 0;
  bool any = false;
  for (const PathElement& e : *outline) {
    // The number of points each element carries: control points and end point for curves, one for
    // moves and lines, none for a close. Control points count towards the extent, so for curves it
    // can be somewhat larger than the visible ink.
    const int points = e.kind == PathElement::Kind::kCubicTo ? 3
                       : e.kind == PathElement::Kind::kQuadTo ? 2
                       : e.kind == PathElement::Kind::kClose  ? 0
                                                              : 1;
    for (int i = 0; i < points; ++i) {
      // The first point sets both limits instead of the initial zeros, which would otherwise
      // stretch the extent to the baseline for a glyph floating above it.
      top = any ? std::min(top, e.p[i].y) : e.p[i].y;
      bottom = any ? std::max(bottom, e.p[i].y) : e.p[i].y;
      any = true;
    }
  }
  const double ink = (bottom - top) / std::max(face.units_per_em, 1.0);
  // Written as a negation so that a NaN height is rejected together with zero, before it is used
  // as a divisor.
  if (!any || !(ink > 0)) return std::nullopt;
  // With a target of 0.7, ink of 0.5 em gives a factor of 1.4. Ink of 0.25 em would give 2.8 and
  // is held at 2, so an unusual face cannot blow a bullet up or shrink it below three quarters.
  return std::clamp(*target / ink, 0.75, 2.0);
}


}  // namespace quarvelin::fonts
