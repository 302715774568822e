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

// The PANOSE family kind, serif style and proportion decide when they say something; else
// the pitch (fixed pitch is monospace) and family nibble of the pitch-and-family byte; else a
// symbol character set (2) makes it a symbol face.
FontClass font_class_from_hint(std::optional<std::string_view> panose, std::optional<std::uint8_t> pitch_family,
                               std::optional<std::uint8_t> charset);

// Families drawn to the same metrics (or very nearly) as the named one, best first; empty for
// names with none.
const std::vector<std::string_view>& font_metric_substitutes(std::string_view family);

// Families of a kind, tried in order for a missing family of that kind that has no look-alike.
// Empty for the kinds whose default face already fits (sans) or that no ordinary face serves.
const std::vector<std::string_view>& font_class_families(FontClass font_class);

}  // namespace quarvelin::fonts
