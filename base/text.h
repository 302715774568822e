#pragma once
// Unicode text helpers. Text is UTF-8 everywhere; "characters" are Unicode scalar values
// unless a limit says bytes or UTF-16 units. Bytes from outside that are not valid UTF-8
// decode lossily: each maximal invalid subpart becomes one U+FFFD.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace base {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// One scalar value decoded at a byte position. An invalid sequence gives U+FFFD with `valid`
// false and `length` the size of its maximal invalid subpart (at least 1).
struct DecodedScalar {
  char32_t scalar;
  std::size_t length;
  bool valid;
};
// `pos` must be below s.size().
DecodedScalar decode_utf8_at(std::string_view s, std::size_t pos);

bool is_valid_utf8(std::string_view bytes);
// The bytes as valid UTF-8; a copy of the input when it is already valid.
std::string utf8_lossy(std::string_view bytes);

// Appends the UTF-8 form of a scalar value (surrogates and values above U+10FFFF give U+FFFD).
void append_utf8(std::string& out, char32_t c);
std::string encode_utf8(char32_t c);

// Calls f(char32_t) for each scalar value of the text, decoding lossily.
template <class F>
void for_each_scalar(std::string_view s, F&& f) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto d = decode_utf8_at(s, i);
    f(d.scalar);
    i += d.length;
  }
}

std::u32string to_utf32(std::string_view utf8);
std::string from_utf32(std::u32string_view scalars);

// Number of scalar values (each maximal invalid subpart counts as one).
std::size_t scalar_count(std::string_view s);
// Byte offset of the n-th scalar value; s.size() when the text has n or fewer.
std::size_t scalar_byte_offset(std::string_view s, std::size_t n);
// The first n scalar values (a byte prefix of s, never cutting a character).
std::string_view take_scalars(std::string_view s, std::size_t n);
// The text after the first n scalar values.
std::string_view drop_scalars(std::string_view s, std::size_t n);

// Number of UTF-16 code units of the (lossily decoded) text.
std::size_t utf16_length(std::string_view s);
std::u16string to_utf16(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string from_utf16(std::u16string_view units);

// The Unicode White_Space property.
constexpr bool is_white_space(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}
// Removes leading and/or trailing White_Space characters.
std::string_view trim(std::string_view s);
std::string_view trim_start(std::string_view s);
std::string_view trim_end(std::string_view s);

// ASCII-only case mapping; other bytes are kept.
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
std::string ascii_lower(std::string_view s);
std::string ascii_upper(std::string_view s);
bool equals_ignore_ascii_case(std::string_view a, std::string_view b);

// Full Unicode default case mapping of the whole text (language-neutral, with the final
// sigma rule); invalid UTF-8 is decoded lossily first.
std::string to_lower(std::string_view s);
std::string to_upper(std::string_view s);

// For URL query and path values: A-Z, a-z, 0-9 and "-._~" stay, every other byte becomes
// "%XX" with upper-case hex digits.
std::string percent_encode(std::string_view s);
// Decodes "%XX" escapes (either case); malformed escapes stay as they are and the result is
// made valid UTF-8 lossily. "+" is not a blank here.
std::string percent_decode_lossy(std::string_view s);

// The first `count` Unicode scalar values of `text`, as a string.
std::string string_take_chars(std::string_view text, std::size_t count);

// A text (a path, most often) fit to stand in one line of a reply: "\n", "\r" and "\t" are
// written as those two characters, every other C0 control character and DEL as "\xNN" (upper-case
// hex); everything else, a backslash included, stays as it is.
std::string escape_control_chars(std::string_view text);

}  // namespace base
