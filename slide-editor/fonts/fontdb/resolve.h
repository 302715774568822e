#pragma once
// Family resolution: every family name of a document ends in a face, through the name kept,
// a legacy or code-page replacement, alias lists, default families and the built-in face.
#include <string_view>
#include <vector>

#include "slide-editor/fonts/fontdb/face.h"
#include "slide-editor/fonts/fontdb/font_class.h"

namespace quarvelin::fonts {

struct FontDatabase;

// The entry for a family name taken from a document; never fails. A missing family that has
// an installed look-alike of the same metrics takes it; one the document says is of a kind
// (serif, monospace, script) takes an installed family of that kind before the default.
FaceHandle font_resolve_family(FontDatabase& db, std::string_view family, std::string_view style,
                               FontClass font_class = FontClass::kUnknown);
// The entry for a name that needs no replacement: the family, its aliases, the defaults,
// the built-in faces; never fails.
FaceHandle font_query_with_defaults(FontDatabase& db, std::string_view family, std::string_view style);
// Substitute families for well-known names, in order (empty for other names).
const std::vector<std::string_view>& font_family_aliases(std::string_view family);
// The installed family that stands in for a missing east-Asian or complex-script typeface
// that the document says is of a kind, for characters of a script (ISO 15924 tag, or empty);
// empty when none is installed, and the run's other faces then serve.
std::string_view font_script_kin(FontDatabase& db, FontClass font_class, std::string_view script);
// The style ("Regular", "Italic", "Bold" or "Bold Italic") to ask of the face that stands in
// for a family, for text asked bold and/or italic: a family that is not installed and ships no
// bold (or italic) face of its own is drawn from its stand-in's regular (or upright) face, which
// the caller makes bold (or slanted) at that face's widths; otherwise the style asked.
std::string_view font_stand_in_style(FontDatabase& db, std::string_view family, bool bold, bool italic);
// The share of a face's advance widths that text of `family` takes when that face stands in
// for it: below 1 for a family that is not installed and is known to be narrower than its
// stand-in (the caller condenses the glyphs and their advances alike); 1 otherwise.
double font_stand_in_width(FontDatabase& db, std::string_view family, const FontFace& face);
// The name that font_resolve_family queries for a document's family name.
std::string_view font_resolved_name(FontDatabase& db, std::string_view family,
                                    FontClass font_class = FontClass::kUnknown);

}  // namespace quarvelin::fonts
