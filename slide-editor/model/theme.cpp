/*
 * Resolves theme font references, finds embedded font data and turns model colours into RGBA
 * values. Nothing here modifies the theme, scheme or table passed in.
 */
#include "slide-editor/model/theme.h"

#include <variant>

#include "base/text.h"

namespace quarvelin::model {

std::optional<ThemeFontRef> theme_font_ref(const Theme& theme, std::string_view typeface) {
  // The length test comes first so that the fixed indexes stay in range. "+mj-lt" splits into "mj"
  // at 1 and "lt" at 4.
  if (typeface.size() != 6 || typeface[0] != '+' || typeface[3] != '-') return std::nullopt;
  const std::string_view collection = typeface.substr(1, 2);
  const std::string_view script = typeface.substr(4, 2);
  const FontScheme& fonts = theme.font_scheme;
  const FontCollection* c = collection == "mj" ? &fonts.major : collection == "mn" ? &fonts.minor : nullptr;
  if (c == nullptr) return std::nullopt;
  // The result points into the theme, so it must not outlive it.
  if (script == "lt") return ThemeFontRef{&c->latin, &c->latin_hint};
  if (script == "ea") return ThemeFontRef{&c->east_asian, &c->east_asian_hint};
  if (script == "cs") return ThemeFontRef{&c->complex_script, &c->complex_script_hint};
  return std::nullopt;
}

std::string theme_font_ref_resolve(const Theme& theme, std::string_view typeface) {
  const auto ref = theme_font_ref(theme, typeface);
  return ref ? *ref->typeface : std::string(typeface);
}

FontData font_table_find(std::span<const FontTableEntry> table, std::string_view name) {
  for (const FontTableEntry& entry : table) {
    if (!base::equals_ignore_ascii_case(entry.name, name)) continue;
    // An entry without data does not end the search; a later one with the same name may still
    // supply it.
    if (entry.data && !entry.data->empty()) return entry.data;
  }
  return nullptr;
}

Rgba color_resolve_in_scheme(const Color& color, const ColorScheme& scheme,
                             std::optional<Rgba> placeholder) {
  Rgba base = kOpaqueBlack;
  if (const auto* s = std::get_if<SrgbColor>(&color.base)) {
    base = s->value;
  } else if (const auto* s = std::get_if<SchemeColor>(&color.base)) {
    // The placeholder colour replaces only phClr; without one, the scheme's own entry is used.
    base = s->slot == SchemeSlot::kPhClr && placeholder
               ? *placeholder
               : scheme.at(s->slot);
  } else if (const auto* p = std::get_if<PresetColor>(&color.base)) {
    base = preset_color_rgba(p->name).value_or(kOpaqueBlack);
  } else if (const auto* y = std::get_if<SystemColor>(&color.base)) {
    base = y->last_color;
  }
  // Transforms apply last, to the black fallback as well.
  return color_apply_transforms(base, color.transforms);
}

}  // namespace quarvelin::model
