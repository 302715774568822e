#pragma once
// The Unicode services text layout needs, in scalar indexes: line-break opportunities,
// grapheme-cluster starts, bidirectional classes and the full bidirectional algorithm, and
// the few character properties. ICU counts UTF-16 units; the maps between units, scalar
// indexes and byte offsets are built once per text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarvelin::fonts {

// A text decoded once: its scalar values and, for each scalar index i (0..n), the byte
// offset and the UTF-16 offset where it begins (entry n is the end).
struct IndexedText {
  std::string utf8;
  std::u32string chars;
  std::vector<std::size_t> byte_offsets;
  std::vector<std::size_t> utf16_offsets;
};
// Invalid UTF-8 decodes lossily (each maximal invalid subpart one U+FFFD, re-encoded).
IndexedText indexed_text(std::string_view utf8);
IndexedText indexed_text(std::u32string_view chars);

// Line-break opportunities before each scalar index (0..n): 0 none, 1 allowed, 2 mandatory.
// Index 0 is never an opportunity.
inline constexpr std::uint8_t kBreakNone = 0;
inline constexpr std::uint8_t kBreakAllowed = 1;
inline constexpr std::uint8_t kBreakMandatory = 2;
std::vector<std::uint8_t> line_break_opportunities(const IndexedText& text);

// 1 where a scalar begins an extended grapheme cluster; n entries.
std::vector<std::uint8_t> grapheme_starts(const IndexedText& text);

// The full bidirectional algorithm with the paragraph level given (0 or 1); one level per
// scalar value. Empty when the text cannot be handed to the algorithm.
std::vector<std::uint8_t> full_bidi_levels(const IndexedText& text, std::uint8_t paragraph_level);

// Bidi_Class, as ICU's UCharDirection values.
enum class BidiClass : std::uint8_t {
  L = 0, R = 1, EN = 2, ES = 3, ET = 4, AN = 5, CS = 6, B = 7, S = 8, WS = 9, ON = 10,
  LRE = 11, LRO = 12, AL = 13, RLE = 14, RLO = 15, PDF = 16, NSM = 17, BN = 18,
  FSI = 19, LRI = 20, RLI = 21, PDI = 22,
};
BidiClass bidi_class(char32_t c);

bool is_lowercase(char32_t c);
// The full upper-case mapping (root locale) when it is one scalar value.
std::optional<char32_t> upper_single(char32_t c);

}  // namespace quarvelin::fonts
