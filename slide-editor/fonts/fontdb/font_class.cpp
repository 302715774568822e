#include "slide-editor/fonts/fontdb/font_class.h"

#include <string>
#include <utility>

#include "base/text.h"

namespace quarvelin::fonts {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Byte `i` of the ten PANOSE bytes, or -1.
int panose_byte(std::string_view panose, std::size_t i) {
  if (panose.size() != 20) return -1;
  const int hi = hex_digit(panose[2 * i]);
  const int lo = hex_digit(panose[2 * i + 1]);
  return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

FontClass class_from_panose(std::string_view panose) {
  const int kind = panose_byte(panose, 0);
  switch (kind) {
    case 2: {  // text and display
      if (panose_byte(panose, 3) == 9) return FontClass::kMonospace;
      const int serif = panose_byte(panose, 1);
      if (serif >= 2 && serif <= 10) return FontClass::kSerif;
      if (serif >= 11 && serif <= 15) return FontClass::kSans;
      return FontClass::kUnknown;
    }
    case 3:
      return FontClass::kScript;
    case 4:
      return FontClass::kDecorative;
    case 5:
      return FontClass::kSymbol;
    default:
      return FontClass::kUnknown;
  }
}

FontClass class_from_pitch_family(std::uint8_t value) {
  if ((value & 0x03) == 1) return FontClass::kMonospace;
  switch (value >> 4) {
    case 1: return FontClass::kSerif;
    case 2: return FontClass::kSans;
    case 3: return FontClass::kMonospace;
    case 4: return FontClass::kScript;
    case 5: return FontClass::kDecorative;
    default: return FontClass::kUnknown;
  }
}

struct SubstituteRow {
  std::vector<std::string_view> keys;  // ASCII lower case
  std::vector<std::string_view> families;
};

// Debian's metric clones (URW's base fonts, Liberation's narrow face) and, for the wide
// humanist sans families, the face closest in widths.
const std::vector<SubstituteRow>& substitute_table() {
  static const std::vector<SubstituteRow> table = {
      {{"palatino", "palatino linotype", "book antiqua", "palatino lt std"}, {"P052", "TeX Gyre Pagella"}},
      {{"bookman", "bookman old style", "itc bookman"}, {"URW Bookman", "TeX Gyre Bonum"}},
      {{"century schoolbook", "new century schoolbook", "century"}, {"C059", "TeX Gyre Schola"}},
      {{"century gothic", "avant garde", "itc avant garde gothic"}, {"URW Gothic", "TeX Gyre Adventor"}},
      {{"zapf chancery", "itc zapf chancery", "monotype corsiva"}, {"Z003", "TeX Gyre Chorus"}},
      {{"arial narrow", "helvetica narrow"}, {"Liberation Sans Narrow", "Nimbus Sans Narrow"}},
      {{"verdana", "lucida sans unicode", "lucida sans", "lucida grande", "dejavu sans"}, {"DejaVu Sans"}},
      {{"tahoma"}, {"DejaVu Sans Condensed", "DejaVu Sans"}},
      {{"lucida console", "lucida sans typewriter"}, {"DejaVu Sans Mono", "Liberation Mono"}},
  };
  return table;
}

}  // namespace

FontClass font_class_from_hint(std::optional<std::string_view> panose, std::optional<std::uint8_t> pitch_family,
                               std::optional<std::uint8_t> charset) {
  if (panose) {
    if (const FontClass c = class_from_panose(*panose); c != FontClass::kUnknown) return c;
  }
  if (pitch_family) {
    if (const FontClass c = class_from_pitch_family(*pitch_family); c != FontClass::kUnknown) return c;
  }
  if (charset == 2) return FontClass::kSymbol;
  return FontClass::kUnknown;
}

const std::vector<std::string_view>& font_metric_substitutes(std::string_view family) {
  static const std::vector<std::string_view> none;
  const std::string lower = base::ascii_lower(family);
  for (const auto& row : substitute_table()) {
    for (const auto key : row.keys) {
      if (key == lower) return row.families;
    }
  }
  return none;
}

const std::vector<std::string_view>& font_class_families(FontClass font_class) {
  static const std::vector<std::string_view> serif = {"Liberation Serif", "Caladea", "DejaVu Serif", "Noto Serif",
                                                      "Nimbus Roman"};
  static const std::vector<std::string_view> monospace = {"Liberation Mono", "DejaVu Sans Mono", "Nimbus Mono PS",
                                                          "Noto Sans Mono"};
  static const std::vector<std::string_view> script = {"Z003", "TeX Gyre Chorus"};
  static const std::vector<std::string_view> none;
  switch (font_class) {
    case FontClass::kSerif: return serif;
    case FontClass::kMonospace: return monospace;
    case FontClass::kScript: return script;
    default: return none;
  }
}

}  // namespace quarvelin::fonts
