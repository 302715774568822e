/*
 * Finds a character's script by binary search in a static range table, turns that script into a
 * typeface slot, and settles neutral characters from their neighbours. char_font_class builds on
 * char_script: it sorts the found script into one of three lists and falls back to block ranges
 * when there is none. char_script_classes runs both over a span and then fills the neutral gaps.
 * No state survives a call, so a neutral character's result depends only on the span it is passed
 * in.
 */
#include "slide-editor/fonts/fontdb/scripts.h"

#include <algorithm>
#include <array>

#include "slide-editor/fonts/fontdb/sfnt.h"

namespace quarvelin::fonts {
namespace {

constexpr ScriptTag tag(const char (&s)[5]) { return make_tag(s[0], s[1], s[2], s[3]); }

// The lookup needs rows in ascending order without overlaps, so a new row goes in its sorted
// place. Gaps carry meaning: 0x00D7 and 0x00F7, the multiplication and division signs, lie between
// Latin rows and so have no script.
constexpr ScriptRange kRanges[] = {
    {0x0041, 0x005A, tag("Latn")},
    {0x0061, 0x007A, tag("Latn")},
    {0x00AA, 0x00AA, tag("Latn")},
    {0x00BA, 0x00BA, tag("Latn")},
    {0x00C0, 0x00D6, tag("Latn")},
    {0x00D8, 0x00F6, tag("Latn")},
    {0x00F8, 0x024F, tag("Latn")},
    {0x0370, 0x03FF, tag("Grek")},
    {0x0400, 0x052F, tag("Cyrl")},
    {0x0530, 0x058F, tag("Armn")},
    {0x0591, 0x05F4, tag("Hebr")},
    {0x0600, 0x06FF, tag("Arab")},
    {0x0700, 0x074F, tag("Syrc")},
    {0x0750, 0x077F, tag("Arab")},
    {0x0780, 0x07BF, tag("Thaa")},
    {0x07C0, 0x07FF, tag("Nkoo")},
    {0x0870, 0x08FF, tag("Arab")},
    {0x0900, 0x097F, tag("Deva")},
    {0x0980, 0x09FF, tag("Beng")},
    {0x0A00, 0x0A7F, tag("Guru")},
    {0x0A80, 0x0AFF, tag("Gujr")},
    {0x0B00, 0x0B7F, tag("Orya")},
    {0x0B80, 0x0BFF, tag("Taml")},
    {0x0C00, 0x0C7F, tag("Telu")},
    {0x0C80, 0x0CFF, tag("Knda")},
    {0x0D00, 0x0D7F, tag("Mlym")},
    {0x0D80, 0x0DFF, tag("Sinh")},
    {0x0E00, 0x0E7F, tag("Thai")},
    {0x0E80, 0x0EFF, tag("Laoo")},
    {0x0F00, 0x0FFF, tag("Tibt")},
    {0x1000, 0x109F, tag("Mymr")},
    {0x10A0, 0x10FF, tag("Geor")},
    {0x1100, 0x11FF, tag("Hang")},
    {0x1200, 0x139F, tag("Ethi")},
    {0x1780, 0x17FF, tag("Khmr")},
    {0x1E00, 0x1EFF, tag("Latn")},
    {0x1F00, 0x1FFF, tag("Grek")},
    {0x2C60, 0x2C7F, tag("Latn")},
    {0x2E80, 0x2FDF, tag("Hani")},
    {0x3040, 0x309F, tag("Hira")},
    {0x30A0, 0x30FF, tag("Kana")},
    {0x3100, 0x312F, tag("Bopo")},
    {0x3130, 0x318F, tag("Hang")},
    {0x31F0, 0x31FF, tag("Kana")},
    {0x3400, 0x4DBF, tag("Hani")},
    {0x4E00, 0x9FFF, tag("Hani")},
    {0xA720, 0xA7FF, tag("Latn")},
    {0xAC00, 0xD7AF, tag("Hang")},
    {0xF900, 0xFAFF, tag("Hani")},
    {0xFB00, 0xFB06, tag("Latn")},
    {0xFB1D, 0xFB4F, tag("Hebr")},
    {0xFB50, 0xFDFF, tag("Arab")},
    {0xFE70, 0xFEFF, tag("Arab")},
    {0xFF21, 0xFF3A, tag("Latn")},
    {0xFF41, 0xFF5A, tag("Latn")},
    {0xFF66, 0xFF9F, tag("Kana")},
    {0x10E60, 0x10E7F, tag("Arab")},
    {0x1EE00, 0x1EEFF, tag("Arab")},
    {0x20000, 0x323AF, tag("Hani")},
};

// Shared by Arabic and other scripts: no script of their own.
constexpr bool is_shared_arabic(char32_t c) {
  // All of these lie inside Arab rows of the table, so char_script must test them before its
  // lookup or they would come out as Arabic.
  return c == 0x060C || c == 0x061B || c == 0x061F || c == 0x0640 || (c >= 0x064B && c <= 0x0655) || c == 0x0670 ||
         c == 0xFD3E || c == 0xFD3F || c == 0xFEFF;
}

// Each script of kRanges must stand in one of these three lists; one left out would be classed as
// neutral despite having a script.
constexpr std::array<ScriptTag, 20> kComplex = {tag("Arab"), tag("Beng"), tag("Deva"), tag("Gujr"), tag("Guru"),
                                                tag("Hebr"), tag("Khmr"), tag("Knda"), tag("Laoo"), tag("Mlym"),
                                                tag("Mymr"), tag("Nkoo"), tag("Orya"), tag("Sinh"), tag("Syrc"),
                                                tag("Taml"), tag("Telu"), tag("Thaa"), tag("Thai"), tag("Tibt")};
constexpr std::array<ScriptTag, 5> kEastAsian = {tag("Bopo"), tag("Hang"), tag("Hani"), tag("Hira"), tag("Kana")};
constexpr std::array<ScriptTag, 6> kLatin = {tag("Latn"), tag("Grek"), tag("Cyrl"), tag("Armn"), tag("Geor"),
                                             tag("Ethi")};

template <std::size_t N>
constexpr bool in(const std::array<ScriptTag, N>& list, ScriptTag t) {
  return std::find(list.begin(), list.end(), t) != list.end();
}

}  // namespace

std::span<const ScriptRange> script_ranges() { return kRanges; }

std::optional<ScriptTag> char_script(char32_t c) {
  if (is_shared_arabic(c)) return std::nullopt;
  // Finds the first row that starts after c, which leaves the row before it as the sole candidate.
  // For 0x00D7 that is 0x00C0..0x00D6, whose end lies below c, so there is no script.
  auto it = std::upper_bound(std::begin(kRanges), std::end(kRanges), c,
                             [](char32_t v, const ScriptRange& r) { return v < r.first; });
  // Characters below 0x0041, such as digits and the space, have no row before them, and stepping
  // back would leave the array.
  if (it == std::begin(kRanges)) return std::nullopt;
  --it;
  if (c > it->last) return std::nullopt;
  return it->script;
}

std::uint8_t char_font_class(char32_t c) {
  if (auto script = char_script(c)) {
    if (in(kComplex, *script)) return kFontClassComplex;
    if (in(kEastAsian, *script)) return kFontClassEastAsian;
    if (in(kLatin, *script)) return kFontClassLatin;
    return kFontClassNeutral;
  }
  // Reached only without a script, so table rows win inside these blocks: fullwidth A (0xFF21) is
  // Latin, while fullwidth zero (0xFF10) is East Asian.
  if ((c >= 0x3000 && c <= 0x303F) || (c >= 0x3200 && c <= 0x33FF) || (c >= 0xFF00 && c <= 0xFFEF)) {
    return kFontClassEastAsian;
  }
  return kFontClassNeutral;
}

std::vector<ScriptClass> char_script_classes(std::span<const char32_t> chars) {
  std::vector<ScriptClass> out;
  out.reserve(chars.size());
  std::vector<std::uint8_t> classes;
  classes.reserve(chars.size());
  // Stays in force when the text has no classed character at all: every entry then gets no script
  // and the Latin class.
  ScriptClass start{std::nullopt, kFontClassLatin};
  bool have_start = false;
  for (char32_t c : chars) {
    const std::uint8_t cls = char_font_class(c);
    classes.push_back(cls);
    out.push_back({char_script(c), cls});
    if (!have_start && cls != kFontClassNeutral) {
      start = out.back();
      have_start = true;
    }
  }
  // Seeding with the first classed pair lets one forward pass serve leading neutrals too. For the
  // characters 1, 0x05D0, space, A the result is Hebrew, Hebrew, Hebrew, Latin.
  ScriptClass previous = start;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (classes[i] == kFontClassNeutral) {
      out[i] = previous;
    } else {
      // A pair may have a class but no script, as for 0x3001; a space after it then takes East
      // Asian with no script.
      previous = out[i];
    }
  }
  return out;
}

}  // namespace quarvelin::fonts
