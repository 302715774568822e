#pragma once
// Character scripts and font classes: which script a character belongs to (a small fixed
// table of the scripts slide text uses) and which typeface slot draws it.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace quarvelin::fonts {

// ISO 15924 tag as a 4-byte code ("Latn" = make_tag('L','a','t','n')).
using ScriptTag = std::uint32_t;

inline constexpr std::uint8_t kFontClassLatin = 0;
inline constexpr std::uint8_t kFontClassEastAsian = 1;
inline constexpr std::uint8_t kFontClassComplex = 2;
inline constexpr std::uint8_t kFontClassNeutral = 255;

struct ScriptRange {
  char32_t first;
  char32_t last;
  ScriptTag script;
};
// The table, sorted by start, without overlaps.
std::span<const ScriptRange> script_ranges();

std::optional<ScriptTag> char_script(char32_t c);
std::uint8_t char_font_class(char32_t c);

struct ScriptClass {
  std::optional<ScriptTag> script;
  std::uint8_t font_class = kFontClassLatin;
  bool operator==(const ScriptClass&) const = default;
};
// One pair per character; neutral characters take the pair before them (leading ones the
// first non-neutral pair), so every class is 0, 1 or 2.
std::vector<ScriptClass> char_script_classes(std::span<const char32_t> chars);

}  // namespace quarvelin::fonts
