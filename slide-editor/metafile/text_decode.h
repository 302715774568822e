#pragma once
// Metafile text to UTF-8: 8-bit characters by the font's character set, UTF-16 code units,
// and the glyph indices of driver strings; one advance per decoded character when the record
// gave advances.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quarvelin::metafile {

struct DecodedText {
  std::string text;
  std::vector<float> advances;  // empty, or one per character
};

// Character sets that change the 8-bit decoding.
enum Charset : std::uint8_t {
  kSymbolCharset = 2, kShiftJisCharset = 128, kHangulCharset = 129, kJohabCharset = 130, kGb2312Charset = 134,
  kChineseBig5Charset = 136, kRussianCharset = 204, kEastEuropeCharset = 238,
};

// The character of a byte of 0x80 and above in Windows-1250, -1251 or -1252 (U+FFFD where the
// code page leaves it undefined). `code_page` is 1250, 1251 or anything else for 1252.
char32_t code_page_char(unsigned code_page, std::uint8_t byte);

DecodedText decode_ansi_text(std::span<const std::uint8_t> bytes, std::uint8_t charset,
                             std::span<const float> advances);
DecodedText decode_utf16_text(std::span<const std::uint16_t> units, std::span<const float> advances);
// UTF-16 code units for driver-string glyphs of one of the ten known families, or none.
std::optional<std::vector<std::uint16_t>> driver_glyphs_to_text(std::string_view family,
                                                                std::span<const std::uint16_t> glyphs);

void append_utf8(std::string& out, char32_t c);

}  // namespace quarvelin::metafile
