#include "slide-editor/fonts/fontdb/font_class.h"

#include <string>
#include <utility>

#include "base/text.h"

namespace quarvelin::fonts {
namespace {

// Returns -1 for a character that is not a hex digit, which panose_byte passes on as an unknown
// byte.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Byte `i` of the ten PANOSE bytes, or -1.
int panose_byte(std::string_view panose, std::size_t i) {
  // Ten bytes are twenty hex digits; text of another length is rejected whole, which also keeps
  // the indexing below in range for `i` from 0 to 9.
  if (panose.size() != 20) return -1;
  const int hi = hex_digit(panose[2 * i]);
  const int lo = hex_digit(panose[2 * i + 1]);
  return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

// Digits starting "020B0604" give kind 2, serif style 11 and proportion 4, hence sans. A byte that
// could not be read is -1 and ends as unknown, so the caller moves on to its next hint.
FontClass class_from_panose(std::string_view panose) {
  const int kind = panose_byte(panose, 0);
  switch (kind) {
    case 2: {  // text and display
      // Tested before the serif style, so a monospaced face with serifs counts as monospace:
      // "02070309" has serif style 7 but proportion 9.
      if (panose_byte(panose, 3) == 9) return FontClass::kMonospace;
      const int serif = panose_byte(panose, 1);
      // Styles 0 and 1 state no serif shape, so they fall through to unknown and leave the choice
      // to the other hints.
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

// The family is in the high four bits: 0x12 gives 1, serif, and 0x22 gives 2, sans. The pitch bits
// below are shifted out.
FontClass class_from_family_nibble(std::uint8_t value) {
  switch (value >> 4) {
    case 1: return FontClass::kSerif;
    case 2: return FontClass::kSans;
    case 3: return FontClass::kMonospace;
    case 4: return FontClass::kScript;
    case 5: return FontClass::kDecorative;
    default: return FontClass::kUnknown;
  }
}

FontClass class_from_pitch_family(std::uint8_t value) {
  // The low two bits hold the pitch, and fixed pitch wins over the family: 0x11 is monospace
  // although its nibble says serif.
  if ((value & 0x03) == 1) return FontClass::kMonospace;
  return class_from_family_nibble(value);
}

constexpr std::uint8_t kSymbolCharset = 2;

struct SubstituteKey {
  // Must be written in lower case here, because the search lowers only the requested name and then
  // compares exactly.
  std::string_view name;  // ASCII lower case
  FamilyFaces faces{};
  // The family's advance widths as a share of the row's first stand-in's.
  double width = 1;
};

struct SubstituteRow {
  std::vector<SubstituteKey> keys;
  // Best first. The widths in `keys` are measured against the first entry, so putting another
  // family in front makes them wrong.
  std::vector<std::string_view> families;
};

constexpr FamilyFaces kRegularOnly{.bold = false, .italic = false};
constexpr FamilyFaces kNoItalic{.bold = true, .italic = false};
constexpr FamilyFaces kNoBold{.bold = false, .italic = true};
constexpr double kLucidaSansWidth = 0.96;

// Debian's metric clones (URW's base fonts, Liberation's narrow face) and, for the wide
// humanist sans families, the face closest in widths; with each name, the faces that family
// ships where it lacks some (the stand-in's own bold would be wider than the deck's text),
// and where its text is narrower than the stand-in's, by how much. The Lucida Sans widths
// are those of the boxes that decks fit to one line of it (a median of 0.96 of the stand-in's).
// The last row has no stand-in of its own: it only says what those families ship.
const std::vector<SubstituteRow>& substitute_table() {
  static const std::vector<SubstituteRow> table = {
      {{{"palatino"}, {"palatino linotype"}, {"book antiqua"}, {"palatino lt std"}}, {"P052", "TeX Gyre Pagella"}},
      {{{"bookman"}, {"bookman old style"}, {"itc bookman"}}, {"URW Bookman", "TeX Gyre Bonum"}},
      {{{"century schoolbook"}, {"new century schoolbook"}, {"century"}}, {"C059", "TeX Gyre Schola"}},
      {{{"century gothic"}, {"avant garde"}, {"itc avant garde gothic"}}, {"URW Gothic", "TeX Gyre Adventor"}},
      {{{"zapf chancery"}, {"itc zapf chancery"}, {"monotype corsiva", kRegularOnly}}, {"Z003", "TeX Gyre Chorus"}},
      {{{"arial narrow"}, {"helvetica narrow"}}, {"Liberation Sans Narrow", "Nimbus Sans Narrow"}},
      {{{"verdana"},
        {"lucida sans unicode", kRegularOnly, kLucidaSansWidth},
        {"lucida sans", {}, kLucidaSansWidth},
        {"lucida grande", kNoItalic, kLucidaSansWidth},
        {"dejavu sans"}},
       {"DejaVu Sans"}},
      {{{"tahoma", kNoItalic}}, {"DejaVu Sans Condensed", "DejaVu Sans"}},
      {{{"lucida console", kRegularOnly}, {"lucida sans typewriter"}}, {"DejaVu Sans Mono", "Liberation Mono"}},
      {{{"arial black", kRegularOnly}, {"impact", kRegularOnly}, {"franklin gothic medium", kNoBold},
        {"lucida handwriting", kRegularOnly}},
       {}},
  };
  return table;
}

// The table's row and key that name `family`; both null when none does.
struct SubstituteEntry {
  // Both point into the static table and stay valid for the life of the program.
  const SubstituteRow* row = nullptr;
  const SubstituteKey* key = nullptr;
};

// The first match wins, so a name entered in two rows would only ever use the earlier one.
SubstituteEntry substitute_entry(std::string_view family) {
  const std::string lower = base::ascii_lower(family);
  for (const auto& row : substitute_table()) {
    for (const auto& key : row.keys) {
      if (key.name == lower) return {&row, &key};
    }
  }
  return {};
}

}  // namespace

FontClass font_class_from_hint(std::optional<std::string_view> panose, std::optional<std::uint8_t> pitch_family,
                               std::optional<std::uint8_t> charset) {
  if (panose) {
    if (const FontClass c = class_from_panose(*panose); c != FontClass::kUnknown) return c;
  }
  // An absent charset compares unequal to the constant, so it needs no test of its own. With no
  // useful PANOSE, charset 2 and byte 0x12 give symbol, not serif.
  if (charset == kSymbolCharset) return FontClass::kSymbol;
  if (pitch_family) return class_from_pitch_family(*pitch_family);
  return FontClass::kUnknown;
}

FontClass font_east_asian_class_from_hint(std::optional<std::string_view> panose,
                                          std::optional<std::uint8_t> pitch_family,
                                          std::optional<std::uint8_t> charset) {
  if (panose) {
    FontClass c = class_from_panose(*panose);
    // Monospace is returned only for text faces, so the serif byte has its usual meaning here and
    // can be read again: "020B0609" is monospace in font_class_from_hint but sans here.
    if (c == FontClass::kMonospace) {
      const int serif = panose_byte(*panose, 1);
      c = serif >= 2 && serif <= 10 ? FontClass::kSerif : serif >= 11 && serif <= 15 ? FontClass::kSans
                                                                                     : FontClass::kUnknown;
    }
    if (c != FontClass::kUnknown) return c;
  }
  if (charset == kSymbolCharset) return FontClass::kSymbol;
  if (pitch_family) {
    // Reads the nibble without the pitch bits, so 0x11 stays serif. Nibble 3 names only a fixed
    // pitch and becomes unknown.
    const FontClass c = class_from_family_nibble(*pitch_family);
    return c == FontClass::kMonospace ? FontClass::kUnknown : c;
  }
  return FontClass::kUnknown;
}

const std::vector<std::string_view>& font_metric_substitutes(std::string_view family) {
  static const std::vector<std::string_view> none;
  const SubstituteEntry entry = substitute_entry(family);
  // The reference is to static storage in both cases. A row that records only shipped faces also
  // yields an empty list, so empty does not mean that the name is absent from the table.
  return entry.row ? entry.row->families : none;
}

FamilyFaces font_family_faces(std::string_view family) {
  const SubstituteEntry entry = substitute_entry(family);
  return entry.key ? entry.key->faces : FamilyFaces{};
}

double font_family_width(std::string_view family, std::string_view stand_in) {
  const SubstituteEntry entry = substitute_entry(family);
  if (!entry.key || entry.row->families.empty()) return 1;
  return base::ascii_lower(entry.row->families.front()) == base::ascii_lower(stand_in) ? entry.key->width : 1;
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

namespace {

// An empty list means that no family is named for that kind, as with the serif list of "Nkoo".
struct ScriptKinFamilies {
  std::string_view script;
  std::vector<std::string_view> serif, sans;
  bool latin_faces_draw;  // the general families of a kind may hold the script too
};

// Debian's Noto faces of each script by kind (serif or its script's traditional book style,
// and sans), then the CJK families by the language the script points to.
const std::vector<ScriptKinFamilies>& script_kin_table() {
  static const std::vector<ScriptKinFamilies> table = {
      {"Arab", {"Noto Naskh Arabic"}, {"Noto Sans Arabic", "Noto Kufi Arabic"}, false},
      {"Beng", {"Noto Serif Bengali"}, {"Noto Sans Bengali"}, false},
      {"Deva", {"Noto Serif Devanagari"}, {"Noto Sans Devanagari"}, false},
      {"Gujr", {"Noto Serif Gujarati"}, {"Noto Sans Gujarati"}, false},
      {"Guru", {"Noto Serif Gurmukhi"}, {"Noto Sans Gurmukhi"}, false},
      {"Hebr", {"Noto Serif Hebrew"}, {"Noto Sans Hebrew"}, true},
      {"Khmr", {"Noto Serif Khmer"}, {"Noto Sans Khmer"}, false},
      {"Knda", {"Noto Serif Kannada"}, {"Noto Sans Kannada"}, false},
      {"Laoo", {"Noto Serif Lao"}, {"Noto Sans Lao"}, false},
      {"Mlym", {"Noto Serif Malayalam"}, {"Noto Sans Malayalam"}, false},
      {"Mymr", {"Noto Serif Myanmar"}, {"Noto Sans Myanmar"}, false},
      {"Nkoo", {}, {"Noto Sans NKo"}, false},
      {"Orya", {}, {"Noto Sans Oriya"}, false},
      {"Sinh", {"Noto Serif Sinhala"}, {"Noto Sans Sinhala"}, false},
      {"Syrc", {}, {"Noto Sans Syriac"}, false},
      {"Taml", {"Noto Serif Tamil"}, {"Noto Sans Tamil"}, false},
      {"Telu", {"Noto Serif Telugu"}, {"Noto Sans Telugu"}, false},
      {"Thaa", {}, {"Noto Sans Thaana"}, false},
      {"Thai", {"Noto Serif Thai"}, {"Noto Sans Thai"}, false},
      {"Tibt", {"Noto Serif Tibetan"}, {}, false},
      {"Hani",
       {"Noto Serif CJK SC", "Noto Serif CJK TC", "Noto Serif CJK JP", "Noto Serif CJK KR"},
       {"Noto Sans CJK SC", "Noto Sans CJK TC", "Noto Sans CJK JP", "Noto Sans CJK KR"},
       false},
      {"Bopo", {"Noto Serif CJK TC"}, {"Noto Sans CJK TC"}, false},
      {"Hira", {"Noto Serif CJK JP"}, {"Noto Sans CJK JP"}, false},
      {"Kana", {"Noto Serif CJK JP"}, {"Noto Sans CJK JP"}, false},
      {"Hang", {"Noto Serif CJK KR"}, {"Noto Sans CJK KR"}, false},
  };
  return table;
}

}  // namespace

std::vector<std::string_view> font_class_script_families(FontClass font_class, std::string_view script) {
  std::vector<std::string_view> out;
  // Stays true for a script without a row, an empty tag included, so such a request gets the plain
  // list of the kind.
  bool general = true;
  for (const auto& row : script_kin_table()) {
    if (!base::equals_ignore_ascii_case(row.script, script)) continue;
    // Other kinds take nothing from the row. Monospace with "Thai" therefore returns an empty
    // list, because the general families are barred as well.
    if (font_class == FontClass::kSerif) out = row.serif;
    if (font_class == FontClass::kSans) out = row.sans;
    general = row.latin_faces_draw;
    break;
  }
  // Serif with "Hebr" gives "Noto Serif Hebrew" and then "Liberation Serif" and the rest of its
  // kind; serif with "Arab" gives "Noto Naskh Arabic" alone.
  if (general) {
    const auto& kind = font_class_families(font_class);
    out.insert(out.end(), kind.begin(), kind.end());
  }
  return out;
}

}  // namespace quarvelin::fonts
