#pragma once
// Kinds of faces (serif, sans, monospace, script, ...) as a document states them with a
// typeface's PANOSE digits and pitch-and-family byte, and the installed families that stand in
// for a missing one: look-alikes of the same metrics by name first, then a family of its kind.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quarvelin::fonts {

enum class FontClass : std::uint8_t { kUnknown, kSerif, kSans, kMonospace, kScript, kDecorative, kSymbol };

// The PANOSE family kind, serif style and proportion decide when they say something; else a
// symbol character set (2) makes it a symbol face, whatever kind of text face its byte names;
// else the pitch (fixed pitch is monospace) and family nibble of the pitch-and-family byte.
// The byte is the one of DrawingML's pitchFamily and of a logical font's lfPitchAndFamily.
FontClass font_class_from_hint(std::optional<std::string_view> panose, std::optional<std::uint8_t> pitch_family,
                               std::optional<std::uint8_t> charset);

// The same for an east-Asian typeface. Those faces are full-width whatever their kind, so the
// monospaced proportion and a fixed pitch say nothing of it there; the serif style and the
// family nibble do.
FontClass font_east_asian_class_from_hint(std::optional<std::string_view> panose,
                                          std::optional<std::uint8_t> pitch_family,
                                          std::optional<std::uint8_t> charset);

// Families drawn to the same metrics (or very nearly) as the named one, best first; empty for
// names with none.
const std::vector<std::string_view>& font_metric_substitutes(std::string_view family);

// The faces a family ships beside its regular one. A family that ships no bold (or italic)
// face is drawn bold (or slanted) from its regular face by the rasteriser, at the regular
// face's widths; a deck laid out with it expects those widths.
struct FamilyFaces {
  bool bold = true;
  bool italic = true;
  friend bool operator==(const FamilyFaces&, const FamilyFaces&) = default;
};

// What the named family ships, as the substitute table knows it; all four faces for the
// families it does not name.
FamilyFaces font_family_faces(std::string_view family);

// The named family's advance widths as a share of those of `stand_in`, the family drawn in
// its place, where the substitute table knows them; 1 otherwise.
double font_family_width(std::string_view family, std::string_view stand_in);

// Families of a kind, tried in order for a missing family of that kind that has no look-alike.
// Empty for the kinds whose default face already fits (sans) or that no ordinary face serves.
const std::vector<std::string_view>& font_class_families(FontClass font_class);

// Families of a kind for the characters of one script (its ISO 15924 tag; empty for none),
// tried for a missing east-Asian or complex-script typeface of that kind: the script's own
// faces of the kind first, then, for scripts that latin faces also draw, the kind's families.
std::vector<std::string_view> font_class_script_families(FontClass font_class, std::string_view script);

}  // namespace quarvelin::fonts
