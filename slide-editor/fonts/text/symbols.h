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
// The character a byte code (U+0020..00FF, or its private-use form U+F020..F0FF) of text in a
// symbol font means, for drawing it in another face: Symbol and Wingdings by their whole
// tables, Wingdings 2 and 3 and Webdings by their look-alikes. Absent for other fonts, other
// characters and the codes a table leaves empty.
std::optional<char32_t> symbol_code_to_unicode(std::string_view font_name, char32_t c);
// The ink height, in ems of the symbol font (`font_name`, when known), of the filled mark a
// bullet substitute stands for: the symbol fonts draw their dingbats larger than text faces
// draw the look-alikes. Absent for marks the look-alike draws at their size.
std::optional<double> symbol_bullet_ink_height(char32_t substitute, std::string_view font_name = {});
struct FontDatabase;
// The factor (0.75 to 2) by which a look-alike drawn in `face` is scaled so that its ink is as
// tall as the symbol font's mark; absent for marks drawn at their size or without ink.
std::optional<double> symbol_look_alike_scale(FontDatabase& db, const FontFace& face, char32_t substitute,
                                              std::string_view font_name = {});

}  // namespace quarvelin::fonts
