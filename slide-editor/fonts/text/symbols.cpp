#include "slide-editor/fonts/text/symbols.h"

#include "base/text.h"
#include "slide-editor/fonts/fontdb/queries.h"
#include "slide-editor/fonts/text/unicode.h"

namespace quarvelin::fonts {
namespace {

char32_t webdings(unsigned b) {
  switch (b) {
    case 51: return 0x25C0;
    case 52: return 0x25B6;
    case 53: return 0x25B2;
    case 54: return 0x25BC;
    case 97: return 0x2713;
    case 103: return 0x25A0;
    case 110: return 0x25CF;
    case 114: return 0x2715;
    default: return 0x2022;
  }
}

char32_t wingdings2(unsigned b) {
  if (b == 151 || b == 152) return 0x25CF;
  if (b == 80) return 0x2713;
  if (b >= 158 && b <= 161) return 0x25A0;
  if (b >= 162 && b <= 165) return 0x25C6;
  if (b >= 234 && b <= 243) return 0x2605;
  if (b >= 183 && b <= 191) return 0x25CB;
  return 0x2022;
}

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

char32_t wingdings(unsigned b) {
  switch (b) {
    case 45: return 0x2013;
    case 108: return 0x25CF;
    case 110: return 0x25A0;
    case 113: return 0x2751;
    case 118: return 0x2756;
    case 167: return 0x25AA;
    case 168: return 0x25C6;
    case 216: return 0x27A2;
    case 252: return 0x2713;
    default: return 0x2022;
  }
}

std::optional<char32_t> first_char(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return base::decode_utf8_at(text, 0).scalar;
}

}  // namespace

bool is_symbol_font(std::string_view name) {
  const std::string lower = base::ascii_lower(name);
  return lower == "symbol" || lower.starts_with("wingdings") || lower.starts_with("webdings") ||
         lower.starts_with("marlett");
}

std::optional<char32_t> symbol_face_char(const FontFace& face, std::string_view text,
                                         std::optional<std::string_view> font_name) {
  if (!font_name || !is_symbol_font(*font_name) || !base::equals_ignore_ascii_case(face.family, *font_name)) {
    return std::nullopt;
  }
  const auto c = first_char(text);
  if (!c) return std::nullopt;
  const char32_t private_use = 0xF000 + (*c & 0xFF);
  if (font_face_has_char(face, private_use)) return private_use;
  if (font_face_has_char(face, *c)) return *c;
  return std::nullopt;
}

std::string bullet_symbol_to_unicode(std::string_view text, std::optional<std::string_view> font_name) {
  const std::string lower = font_name ? base::ascii_lower(*font_name) : std::string();
  const char32_t c = first_char(text).value_or(0x2022);
  const unsigned b = c & 0xFF;
  if (lower.starts_with("webdings")) return base::encode_utf8(webdings(b));
  if (lower.find("wingdings") != std::string::npos || (c >= 0xF000 && c <= 0xF0FF) ||
      lower.find("symbol") != std::string::npos) {
    if (lower.starts_with("wingdings 2")) return base::encode_utf8(wingdings2(b));
    if (lower.starts_with("wingdings 3")) return base::encode_utf8(wingdings3(b));
    return base::encode_utf8(wingdings(b));
  }
  if (text.empty()) return "\u2022";
  const IndexedText indexed = indexed_text(text);
  const auto starts = grapheme_starts(indexed);
  std::size_t end = 1;
  while (end < starts.size() && starts[end] == 0) ++end;
  return indexed.utf8.substr(0, indexed.byte_offsets[end]);
}

std::optional<char32_t> symbol_font_char(const FontFace& face, std::string_view font_name, char32_t c) {
  if (!is_symbol_font(font_name)) return std::nullopt;
  if (c >= 0x100 && !(c >= 0xF000 && c <= 0xF0FF)) return std::nullopt;
  const std::string s = base::encode_utf8(c & 0xFF);
  if (auto own = symbol_face_char(face, s, font_name)) return own;
  return first_char(bullet_symbol_to_unicode(s, font_name)).value_or(0x2022);
}

}  // namespace quarvelin::fonts
