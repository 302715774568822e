#include "slide-editor/fonts/fontdb/resolve.h"

#include <array>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>

#include "base/text.h"
#include "slide-editor/fonts/fontdb/database.h"
#include "slide-editor/fonts/fontdb/family.h"

namespace quarvelin::fonts {
namespace {

// Kept as they are by font_resolved_name without asking whether they are installed. A missing
// "Cambria" thus reaches its own alias row instead of becoming Calibri.
constexpr std::array<std::string_view, 10> kOfficeFamilies = {
    "arial",      "times",       "calibri",      "cambria",       "courier",
    "helvetica",  "courier new", "cambria math", "calibri light", "times new roman"};
// Matched as prefixes, so "aptos" also covers "aptos narrow" and "aptos display".
constexpr std::array<std::string_view, 6> kCloudPrefixes = {"aptos", "bierstadt", "grandview",
                                                            "seaford", "skeena",   "tenorite"};
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kLegacyNames = {{
    {"helv", "Arial"},
    {"liberation sans", "Arial"},
    {"tms rmn", "Times New Roman"},
    {"liberation serif", "Times New Roman"},
}};
constexpr std::array<std::string_view, 5> kCodePageSuffixes = {" baltic", " ce", " cyr", " greek", " tur"};
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kCodePageBases = {{
    {"arial", "Arial"},
    {"times new roman", "Times New Roman"},
    {"courier new", "Courier New"},
}};
// Tried in this order, with the requested style, once the family and its aliases have given no
// face.
constexpr std::array<std::string_view, 6> kDefaultFamilies = {"Inter",           "Helvetica Neue", "Arial",
                                                              "Liberation Sans", "DejaVu Sans",    "Segoe UI"};
constexpr std::string_view kCalibri = "Calibri";

struct AliasRow {
  std::vector<std::string_view> keys;
  std::vector<std::string_view> aliases;
};

// Built once, on first use, and kept for the life of the process, so references to its rows stay
// valid. The first row holding the key answers, and the order of its aliases is the order of
// preference. Keys must be lower case or they are never found.
const std::vector<AliasRow>& alias_table() {
  static const std::vector<AliasRow> table = {
      {{"calibri", "calibri light"}, {"Carlito", "Liberation Sans", "Arial", "Inter"}},
      {{"cambria", "cambria math"}, {"Caladea", "Liberation Serif", "Times New Roman", "Merriweather"}},
      {{"arial", "arial nova", "helvetica", "helvetica neue"},
       {"Liberation Sans", "Arial", "Helvetica Neue", "Helvetica", "Inter"}},
      {{"times", "times new roman"}, {"Liberation Serif", "Times New Roman", "Times", "Merriweather"}},
      {{"courier", "courier new", "consolas", "menlo"}, {"Liberation Mono", "Courier New", "Menlo", "Courier"}},
      {{"aptos", "aptos narrow", "aptos display", "segoe ui", "segoe ui light", "segoe ui semibold", "tahoma",
        "verdana"},
       {"Inter", "Helvetica Neue", "Arial", "Liberation Sans"}},
      {{"avenir", "avenir next", "futura", "corbel", "candara", "gill sans", "gill sans mt", "trebuchet ms",
        "century gothic"},
       {"Montserrat", "Poppins", "Avenir Next", "Inter"}},
      {{"georgia", "garamond", "palatino", "palatino linotype", "constantia", "book antiqua", "merriweather",
        "source serif 4", "source serif pro", "playfair display"},
       {"Merriweather", "Liberation Serif", "Georgia"}},
      {{"univers", "franklin gothic", "franklin gothic book", "franklin gothic medium", "source sans 3",
        "source sans pro"},
       {"Open Sans", "Inter"}},
      {{"impact", "arial black"}, {"Montserrat", "Inter"}},
      {{"lato", "roboto", "poppins", "open sans", "montserrat", "nunito sans"}, {"Inter"}},
  };
  return table;
}

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view s) {
  for (auto item : list) {
    if (item == s) return true;
  }
  return false;
}

}  // namespace

const std::vector<std::string_view>& font_family_aliases(std::string_view family) {
  static const std::vector<std::string_view> none;
  const std::string lower = base::ascii_lower(family);
  for (const auto& row : alias_table()) {
    for (auto key : row.keys) {
      if (key == lower) return row.aliases;
    }
  }
  return none;
}

// The order of the tests decides: an installed family keeps its name before the legacy, code-page
// and metric replacements are considered. The result may be a view of `family` itself, so the
// caller's text must outlive it.
std::string_view font_resolved_name(FontDatabase& db, std::string_view family, FontClass font_class) {
  const std::string lower = base::ascii_lower(family);
  if (lower == "inter" || contains(kOfficeFamilies, lower)) return family;
  for (auto prefix : kCloudPrefixes) {
    if (lower.starts_with(prefix)) return family;
  }
  if (font_family_known(db, family)) return family;
  for (const auto& [key, replacement] : kLegacyNames) {
    if (lower == key) return replacement;
  }
  for (auto suffix : kCodePageSuffixes) {
    if (!lower.ends_with(suffix)) continue;
    // "arial cyr" leaves "arial" and becomes "Arial". This view points into the local lower-case
    // copy, so the replacement from the table is returned and never the view.
    const std::string_view rest = std::string_view(lower).substr(0, lower.size() - suffix.size());
    for (const auto& [key, replacement] : kCodePageBases) {
      if (rest == key) return replacement;
    }
    // No name can end in two of these suffixes, so once one has matched the others need no test.
    break;
  }
  for (auto substitute : font_metric_substitutes(family)) {
    if (font_family_known(db, substitute)) return substitute;
  }
  // Without a word from the document on the kind of face, the default stands.
  for (auto kin : font_class_families(font_class)) {
    if (font_family_known(db, kin)) return kin;
  }
  // Need not be installed: the query that follows goes on to its aliases, Carlito first.
  return kCalibri;
}

std::string_view font_stand_in_style(FontDatabase& db, std::string_view family, bool bold, bool italic) {
  const auto name = [](bool b, bool i) -> std::string_view {
    return b && i ? "Bold Italic" : b ? "Bold" : i ? "Italic" : "Regular";
  };
  if (!bold && !italic) return name(false, false);
  const FamilyFaces faces = font_family_faces(family);
  // The family ships what was asked, so the style stands and the database need not be consulted.
  if ((faces.bold || !bold) && (faces.italic || !italic)) return name(bold, italic);
  // An installed family answers for itself: its own faces say what it ships.
  if (font_family_known(db, family)) return name(bold, italic);
  // Only the parts the family ships are kept: bold italic asked of a missing family with a bold
  // but no italic face gives "Bold", and the caller slants it.
  return name(bold && faces.bold, italic && faces.italic);
}

double font_stand_in_width(FontDatabase& db, std::string_view family, const FontFace& face) {
  const double width = font_family_width(family, face.family);
  if (width == 1 || font_family_known(db, family)) return 1;
  return width;
}

std::string_view font_script_kin(FontDatabase& db, FontClass font_class, std::string_view script) {
  for (auto kin : font_class_script_families(font_class, script)) {
    // The first installed family of the list wins, so the list's order is the preference.
    if (font_family_known(db, kin)) return kin;
  }
  return {};
}

FaceHandle font_resolve_family(FontDatabase& db, std::string_view family, std::string_view style,
                               FontClass font_class) {
  return font_query_with_defaults(db, font_resolved_name(db, family, font_class), style);
}

// Each stage gives up a little more of the request: the family, then its aliases, then the general
// families, all in the style asked, and after that Regular whatever the style was.
FaceHandle font_query_with_defaults(FontDatabase& db, std::string_view family, std::string_view style) {
  if (auto face = font_query_family(db, family, style)) return *face;
  for (auto alias : font_family_aliases(family)) {
    if (auto face = font_query_family(db, alias, style)) return *face;
  }
  for (auto name : kDefaultFamilies) {
    if (auto face = font_query_family(db, name, style)) return *face;
  }
  if (auto face = font_select_style(db, "Ubuntu", "Regular")) return *face;
  if (auto face = font_select_style(db, "Inter", "Regular")) return *face;
  {
    std::shared_lock lock(db.faces_lock);
    // Any loaded face is better than none here, so the first is taken without a look at its family
    // or style. An empty list leads to the built-in face, which is why this function always has an
    // answer.
    if (!db.faces.empty()) return db.faces.front();
  }
  return font_builtin_face();
}

}  // namespace quarvelin::fonts
