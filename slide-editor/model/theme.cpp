#include "slide-editor/model/theme.h"

#include <variant>

#include "base/text.h"

namespace quarvelin::model {

std::string theme_font_ref_resolve(const Theme& theme, std::string_view typeface) {
  const FontScheme& fonts = theme.font_scheme;
  if (typeface.size() == 6 && typeface[0] == '+' && typeface[3] == '-') {
    const std::string_view collection = typeface.substr(1, 2);
    const std::string_view script = typeface.substr(4, 2);
    const FontCollection* c = collection == "mj" ? &fonts.major
                              : collection == "mn" ? &fonts.minor
                                                   : nullptr;
    if (c != nullptr) {
      if (script == "lt") return c->latin;
      if (script == "ea") return c->east_asian;
      if (script == "cs") return c->complex_script;
    }
  }
  return std::string(typeface);
}

FontData font_table_find(std::span<const FontTableEntry> table, std::string_view name) {
  for (const FontTableEntry& entry : table) {
    if (!base::equals_ignore_ascii_case(entry.name, name)) continue;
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
    base = s->slot == SchemeSlot::kPhClr && placeholder
               ? *placeholder
               : scheme.at(s->slot);
  } else if (const auto* p = std::get_if<PresetColor>(&color.base)) {
    base = preset_color_rgba(p->name).value_or(kOpaqueBlack);
  } else if (const auto* y = std::get_if<SystemColor>(&color.base)) {
    base = y->last_color;
  }
  return color_apply_transforms(base, color.transforms);
}

}  // namespace quarvelin::model
