#pragma once
// Run style resolution: the effective run properties of one text run become its face, size,
// paint, decorations and shaping switches.
#include <optional>
#include <string_view>

#include "slide-editor/fonts/text/types.h"
#include "slide-editor/model/color_context.h"
#include "slide-editor/model/text.h"
#include "slide-editor/model/theme.h"

namespace quarvelin::fonts {

ShapedRun resolve_run_font(const model::ColorContext& context, const model::RunProps& props, double scale,
                           std::optional<Rgba> color_override);
// What the run's latin typeface element (or, for a theme reference, the theme's) says of the
// face it wants; null when nothing.
const model::TypefaceHint* latin_typeface_hint(const model::Theme& theme, const model::RunProps& props);
// The same for a typeface slot named `typeface` (a theme reference such as "+mn-ea" takes the
// theme's element's hint), the run's own hint `own` otherwise.
const model::TypefaceHint* typeface_slot_hint(const model::Theme& theme, std::string_view typeface,
                                              const std::optional<model::TypefaceHint>& own);
// The primary subtag names a right-to-left language (ar, he, iw, fa, ur, yi, ji, ps, sd, ug,
// dv, syr, ckb, arc).
bool language_is_rtl(std::string_view tag);
// (kind, pattern) of an underline token; kind 255 for none.
std::pair<std::uint8_t, std::uint8_t> underline_style(std::optional<std::string_view> token);
// The theme of the context's master, or an empty theme.
const model::Theme& context_theme_or_empty(const model::ColorContext& context);

}  // namespace quarvelin::fonts
