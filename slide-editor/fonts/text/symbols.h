#pragma once
// Bullet and symbol-font characters: the old 8-bit symbol fonts by name, the code under which
// an installed symbol font holds a glyph, and Unicode look-alikes when it is not installed.
#include <optional>
#include <string>
#include <string_view>

#include "slide-editor/fonts/fontdb/face.h"

namespace quarvelin::fonts {

// "symbol" as the whole name; names beginning "wingdings", "webdings" or "marlett".
bool is_symbol_font(std::string_view name);
std::optional<char32_t> symbol_face_char(const FontFace& face, std::string_view text,
                                         std::optional<std::string_view> font_name);
// Never empty.
std::string bullet_symbol_to_unicode(std::string_view text, std::optional<std::string_view> font_name);
// Absent: draw the character unchanged.
std::optional<char32_t> symbol_font_char(const FontFace& face, std::string_view font_name, char32_t c);

}  // namespace quarvelin::fonts
