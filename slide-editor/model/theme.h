#pragma once
// Themes: colour, font and format schemes that a slide master's shapes and
// text fall back on, the eight built-in themes, and the font services over them.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "slide-editor/model/color.h"
#include "slide-editor/model/fill.h"
#include "slide-editor/model/typeface_hint.h"

namespace quarvelin::model {

struct ScriptFont {
  std::string script;
  std::string typeface;
  bool operator==(const ScriptFont&) const = default;
};

struct FontCollection {
  std::string latin;
  std::string east_asian;
  std::string complex_script;
  std::vector<ScriptFont> script_fonts;
  // What the latin, ea and cs elements say besides the name.
  std::optional<TypefaceHint> latin_hint{};
  std::optional<TypefaceHint> east_asian_hint{};
  std::optional<TypefaceHint> complex_script_hint{};
  bool operator==(const FontCollection&) const = default;
};

// "+mj-.." references name the major collection, "+mn-.." the minor one.
struct FontScheme {
  std::string name;
  FontCollection major;
  FontCollection minor;
  bool operator==(const FontScheme&) const = default;
};

// Style lists picked by style-reference index: fills, lines and effects from 1,
// background fills from 1001.
struct FormatScheme {
  std::string name;
  std::vector<Fill> fill_styles;
  std::vector<LineProps> line_styles;
  std::vector<EffectList> effect_styles;
  std::vector<Fill> background_fill_styles;
  bool operator==(const FormatScheme&) const = default;
};

struct Theme {
  std::string name;
  ColorScheme color_scheme;
  FontScheme font_scheme;
  FormatScheme format_scheme;
  std::optional<std::string> extra_xml;  // objectDefaults and extraClrSchemeLst as XML text
  bool operator==(const Theme&) const = default;
};

using FontData = std::shared_ptr<const std::vector<std::uint8_t>>;

// One entry of a document's font table.
struct FontTableEntry {
  std::string name;  // typeface
  FontData data;
};

FormatScheme format_scheme_default();

// Name, the 12 scheme colours in slot order, major and minor latin typefaces.
Theme builtin_theme_build(std::string_view name, const std::array<Rgba, 12>& colors,
                          std::string_view major, std::string_view minor);

// The eight built-in themes; the first is the default theme.
std::vector<Theme> builtin_themes();
Theme theme_default();

// The font collection element that "+mj-lt", "+mj-ea", "+mj-cs", "+mn-lt", "+mn-ea" or
// "+mn-cs" names: its typeface (even when empty) and what it says besides the name.
struct ThemeFontRef {
  const std::string* typeface;
  const std::optional<TypefaceHint>* hint;
};
std::optional<ThemeFontRef> theme_font_ref(const Theme& theme, std::string_view typeface);

// The theme typeface for those references; any other text unchanged.
std::string theme_font_ref_resolve(const Theme& theme, std::string_view typeface);

// Data of the first entry whose name equals name with ASCII letters folded and
// whose data is not empty; null when there is none.
FontData font_table_find(std::span<const FontTableEntry> table, std::string_view name);

// Resolves a colour against a scheme without a colour map: bg1/tx1/bg2/tx2 go
// straight to lt1/dk1/lt2/dk2, phClr to the placeholder colour or accent1.
Rgba color_resolve_in_scheme(const Color& color, const ColorScheme& scheme,
                             std::optional<Rgba> placeholder = std::nullopt);

}  // namespace quarvelin::model
