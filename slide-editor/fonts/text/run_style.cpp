/*
 * Turns the properties of one text run into a ShapedRun: a concrete face plus resolved colours,
 * decorations and switches. resolve_run_font does the work and the other functions answer its
 * smaller questions about theme, typeface hints and underline tokens. The order inside it matters:
 * the family name and hint pick the face, the face then decides synthetic styling and width, and
 * the final run colour must be known before the underline copies it. Typeface hints are passed
 * around as pointers into the theme or the run properties, so both must outlive their use.
 */
#include "slide-editor/fonts/text/run_style.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/num.h"
#include "base/text.h"
#include "slide-editor/fonts/fontdb/database.h"
#include "slide-editor/fonts/fontdb/font_class.h"
#include "slide-editor/fonts/fontdb/resolve.h"
#include "slide-editor/fonts/text/symbols.h"
#include "slide-editor/model/inheritance.h"
#include "slide-editor/model/presentation.h"

namespace quarvelin::fonts {

// The empty theme is a function-local static, so the returned reference stays valid without a
// master. With a master it refers into that master and lives no longer than it does.
const model::Theme& context_theme_or_empty(const model::ColorContext& context) {
  static const model::Theme kEmpty;
  return context.master != nullptr ? context.master->theme : kEmpty;
}

bool language_is_rtl(std::string_view tag) {
  // Cuts at the first hyphen or underscore, so "ar-EG" and "he_IL" give "ar" and "he"; a tag
  // without either is taken whole. The comparison below covers the full subtag, so "ary" does not
  // count as "ar".
  const std::string_view primary = tag.substr(0, tag.find_first_of("-_"));
  static constexpr std::string_view kRtl[] = {"ar", "he", "iw", "fa", "ur", "yi", "ji",
                                              "ps", "sd", "ug", "dv", "syr", "ckb", "arc"};
  return std::any_of(std::begin(kRtl), std::end(kRtl),
                     [&](std::string_view rtl) { return base::equals_ignore_ascii_case(primary, rtl); });
}

std::pair<std::uint8_t, std::uint8_t> underline_style(std::optional<std::string_view> token) {
  if (!token || *token == "none") return {kNoUnderline, 0};
  static constexpr std::pair<std::string_view, std::pair<std::uint8_t, std::uint8_t>> kTable[] = {
      {"dbl", {3, 0}},         {"heavy", {4, 0}},         {"dotted", {0, 0}},         {"dottedHeavy", {1, 0}},
      {"dash", {0, 1}},        {"dashHeavy", {1, 1}},     {"dashLong", {0, 2}},       {"dashLongHeavy", {1, 2}},
      {"dotDash", {0, 3}},     {"dotDashHeavy", {1, 3}},  {"dotDotDash", {0, 4}},     {"dotDotDashHeavy", {1, 4}},
      {"wavy", {6, 0}},        {"wavyHeavy", {6, 1}},     {"wavyDbl", {3, 0}}};
  for (const auto& [name, style] : kTable) {
    if (name == *token) return style;
  }
  // Any token the table lacks, "sng" among them, ends up as kind 2 with pattern 0, so an
  // unfamiliar token still draws an underline.
  return {2, 0};
}

const model::TypefaceHint* latin_typeface_hint(const model::Theme& theme, const model::RunProps& props) {
  // A run without a latin typeface counts as a reference to the minor theme font. When the theme
  // element has no hint the result is null; the run's own hint is consulted only for a typeface
  // named directly.
  const std::string_view latin = props.latin ? std::string_view(*props.latin) : std::string_view("+mn-lt");
  if (latin == "+mn-lt") return theme.font_scheme.minor.latin_hint ? &*theme.font_scheme.minor.latin_hint : nullptr;
  if (latin == "+mj-lt") return theme.font_scheme.major.latin_hint ? &*theme.font_scheme.major.latin_hint : nullptr;
  return props.latin_hint ? &*props.latin_hint : nullptr;
}

const model::TypefaceHint* typeface_slot_hint(const model::Theme& theme, std::string_view typeface,
                                              const std::optional<model::TypefaceHint>& own) {
  const auto ref = model::theme_font_ref(theme, typeface);
  // Binds a reference rather than copying the optional, because the pointer returned below has to
  // point into the theme or into `own`, not into a local.
  const std::optional<model::TypefaceHint>& hint = ref ? *ref->hint : own;
  return hint ? &*hint : nullptr;
}

namespace {

// The view points into the hint's own string, so it must not outlive the hint.
std::optional<std::string_view> typeface_hint_panose(const model::TypefaceHint& hint) {
  return hint.panose ? std::optional<std::string_view>(*hint.panose) : std::nullopt;
}

}  // namespace

// Missing properties fall back to defaults here: size 18, regular style, no underline. `scale`
// multiplies the size, letter spacing, shadow and glow, so a caller that shrinks text passes the
// factor here once.
ShapedRun resolve_run_font(const model::ColorContext& context, const model::RunProps& props, double scale,
                           std::optional<Rgba> color_override) {
  const model::Theme& theme = context_theme_or_empty(context);
  ShapedRun run;
  const std::string family = model::text_resolve_latin_font(context, props);
  const bool bold = props.bold.value_or(false);
  const bool italic = props.italic.value_or(false);
  run.style_name = bold && italic ? "Bold Italic" : bold ? "Bold" : italic ? "Italic" : "Regular";
  const model::TypefaceHint* hint = latin_typeface_hint(theme, props);
  const FontClass font_class =
      hint ? font_class_from_hint(typeface_hint_panose(*hint), hint->pitch_family, hint->charset) : FontClass::kUnknown;
  FontDatabase& db = font_database();
  run.face = font_resolve_family(db, family, font_stand_in_style(db, family, bold, italic), font_class);
  if (is_symbol_font(family) || (hint && hint->charset == 2)) run.symbol_latin = family;
  // A bold request met by a face of weight 400 is emboldened artificially; one met by a face of
  // weight 600 is already heavy enough and is left alone, which avoids thickening it twice.
  run.synthetic_bold = bold && run.face->weight < 550;
  run.synthetic_italic = italic && !run.face->italic;
  run.width_scale = font_stand_in_width(db, family, *run.face);
  run.size = base::clamp_f64(props.size.value_or(18) * scale, 0.5, 4000);
  // Guards against a size that is still not a finite number after the clamp: NaN becomes 18 and an
  // infinity becomes 4000, so later layout arithmetic has a usable value.
  if (!std::isfinite(run.size)) run.size = std::isnan(run.size) ? 18 : 4000;

  run.fill_alpha = 1;
  if (!props.fill) {
    run.color = model::text_run_color(context, props);
  } else if (std::holds_alternative<model::NoFill>(*props.fill)) {
    // No fill keeps the run in the layout but makes it invisible through a zero alpha.
    run.color = 0;
    run.fill_alpha = 0;
  } else if (const auto* solid = std::get_if<model::SolidFill>(&*props.fill)) {
    run.color = model::color_resolve(context, solid->color);
  } else if (const auto* gradient = std::get_if<model::GradientFill>(&*props.fill)) {
    model::GradientFill resolved = *gradient;
    // Every stop is rewritten as a plain sRGB colour, so the stored gradient no longer needs the
    // colour context. The std::get below relies on this having happened first. The first stop
    // doubles as the run's flat colour, with opaque black for a gradient without stops.
    for (auto& stop : resolved.stops) stop.color = model::Color::srgb(model::color_resolve(context, stop.color));
    run.color = resolved.stops.empty() ? model::rgba(0, 0, 0, 255)
                                       : std::get<model::SrgbColor>(resolved.stops.front().color.base).value;
    run.gradient = std::move(resolved);
  } else {
    run.color = model::text_run_color(context, props);
  }
  // Replaces only the flat colour; a gradient and the fill alpha set above stay as they are. The
  // underline colour is copied later and therefore follows the override.
  if (color_override) run.color = *color_override;

  const std::string_view own_latin = props.latin ? std::string_view(*props.latin) : std::string_view();
  run.major_font = own_latin.size() >= 3 && own_latin.starts_with("+mj");
  // Resolves a secondary typeface name through the theme and yields nothing when the result is
  // blank, so a theme with an empty slot leaves the field unset.
  const auto secondary = [&](const std::optional<std::string>& own, std::string_view fallback) -> std::optional<std::string> {
    std::string_view name = own ? std::string_view(*own) : fallback;
    if (name.empty() && !own) return std::nullopt;
    std::string resolved = model::theme_font_ref_resolve(theme, name);
    if (base::trim(resolved).empty()) return std::nullopt;
    return resolved;
  };
  // Without an own East Asian typeface the run follows its latin one: "+mj-lt" leads to "+mj-ea",
  // anything else to "+mn-ea". The complex script slot works the same way.
  const std::string_view ea_name = props.east_asian ? std::string_view(*props.east_asian)
                                                    : std::string_view(run.major_font ? "+mj-ea" : "+mn-ea");
  const std::string_view cs_name = props.complex_script ? std::string_view(*props.complex_script)
                                                        : std::string_view(run.major_font ? "+mj-cs" : "+mn-cs");
  run.ea_typeface = secondary(props.east_asian, ea_name);
  run.cs_typeface = secondary(props.complex_script, cs_name);
  if (const model::TypefaceHint* h = typeface_slot_hint(theme, ea_name, props.east_asian_hint)) {
    run.ea_class = font_east_asian_class_from_hint(typeface_hint_panose(*h), h->pitch_family, h->charset);
  }
  if (const model::TypefaceHint* h = typeface_slot_hint(theme, cs_name, props.complex_script_hint)) {
    run.cs_class = font_class_from_hint(typeface_hint_panose(*h), h->pitch_family, h->charset);
  }
  // The empty fallback means there is no theme default for symbols: only a typeface named by the
  // run itself sets this.
  run.sym_typeface = secondary(props.symbol, "");

  const auto [kind, pattern] =
      underline_style(props.underline ? std::optional<std::string_view>(*props.underline) : std::nullopt);
  run.underline_kind = kind;
  run.underline_pattern = pattern;
  run.underline_color = run.color;
  if (kind != kNoUnderline && props.underline_color) {
    run.underline_color = model::color_resolve(context, *props.underline_color);
  }

  if (props.outline && props.outline->fill) {
    if (const auto* solid = std::get_if<model::SolidFill>(&*props.outline->fill)) {
      run.outline = TextOutline{model::color_resolve(context, solid->color), props.outline->width.value_or(0.75)};
    }
  }
  run.baseline = props.baseline.value_or(0);
  run.spacing = props.spacing.value_or(0) * scale;
  if (props.outer_shadow) {
    const auto& s = *props.outer_shadow;
    // The direction is in degrees and becomes an x and y offset: 90 with distance 4 and scale 1
    // gives about (0, 4).
    const double angle = s.direction * std::numbers::pi / 180.0;
    run.shadow = TextShadow{std::max(s.blur_radius, 0.0) * scale, std::cos(angle) * s.distance * scale,
                            std::sin(angle) * s.distance * scale, model::color_resolve(context, s.color)};
  }
  if (props.glow && props.glow->radius > 0) {
    run.glow = TextGlow{model::color_resolve(context, props.glow->color), props.glow->radius * scale};
  }
  run.language = props.language;
  if (props.highlight) run.highlight = model::color_resolve(context, *props.highlight);
  run.has_hyperlink = props.click_link.has_value();
  // The kern property is a minimum size. With scale 1 and size 18, a value of 12 turns kerning on
  // and 24 leaves it off; zero or absent also means off. The tiny margin keeps rounding from
  // switching it off when both sizes are equal.
  run.kerning = props.kern && *props.kern > 0 && *props.kern * scale <= run.size + 0.000001;
  run.caps = props.caps ? static_cast<std::uint8_t>(*props.caps) : 0;
  run.strike = !props.strike ? kNoStrike
               : *props.strike == model::TextStrike::kSingle ? 1
               : *props.strike == model::TextStrike::kDouble ? 2
                                                             : kNoStrike;
  return run;
}

}  // namespace quarvelin::fonts
