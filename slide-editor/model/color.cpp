/*
 * Converts colours between packed bytes, linear light and HSL, and runs transform lists over them.
 * In color_apply_transforms each step starts from the bytes packed by the step before, so both the
 * order of the list and the rounding between steps shape the result. Lookups by name compare
 * exactly and give nullopt when nothing matches. The scheme and transform lookups turn a table
 * position straight into an enum value, so those tables must stay in enum order. The only lasting
 * state is a constant linear-light table filled on first use.
 */
#include "slide-editor/model/color.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "base/text.h"

namespace quarvelin::model {
namespace {

// A channel computed directly in 0..255: round half away from zero and clamp.
std::uint8_t channel_byte(double v) {
  // NaN fails every comparison below and would reach the integer cast, which is undefined for it.
  if (std::isnan(v)) return 0;
  const double r = base::round_half_away(v);
  // The clamp comes before the cast because converting a double outside the byte range is
  // undefined; 300 gives 255 and -3 gives 0.
  return static_cast<std::uint8_t>(r < 0 ? 0 : (r > 255 ? 255 : r));
}

// Linear light of each byte, computed once: tint and shade are resolved for
// nearly every themed colour drawn.
const std::array<double, 256>& srgb_to_linear_table() {
  // A function-local static is initialised once, even when several threads make the first call
  // together.
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (std::size_t i = 0; i < t.size(); ++i) {
      const double c = static_cast<double>(i) / 255.0;
      // Dark values follow a straight line and the rest a power curve: byte 10 (0.0392) takes the
      // line, byte 11 (0.0431) the curve.
      t[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
    return t;
  }();
  return table;
}

double srgb_to_linear(std::uint8_t channel) { return srgb_to_linear_table()[channel]; }

// Inverse of srgb_to_linear, but on fractions rather than bytes. The clamp keeps negative input
// away from std::pow, which would return NaN for a fractional exponent.
double linear_to_srgb(double lin) {
  lin = base::clamp_f64(lin, 0.0, 1.0);
  if (lin <= 0.0031308) return lin * 12.92;
  return 1.055 * std::pow(lin, 1.0 / 2.4) - 0.055;
}

// Tint (towards white) or shade (towards black) in linear light; alpha kept.
Rgba tint_or_shade(Rgba c, double v, bool tint) {
  const double t = base::clamp_f64(v, 0.0, 1.0);
  auto step = [&](std::uint8_t channel) {
    const double lin = srgb_to_linear(channel);
    // At t = 1 both directions keep the colour; at t = 0 tint gives white and shade gives black.
    // Tinting black by 0.5 gives linear 0.5, which encodes to about 0.7354 and so to byte 188, not
    // 128.
    const double out = tint ? lin * t + (1.0 - t) : lin * t;
    return color_fraction_to_byte(linear_to_srgb(out));
  };
  return rgba(step(rgba_red(c)), step(rgba_green(c)), step(rgba_blue(c)), rgba_alpha(c));
}

// Here t is a hue in turns. One wrap in each direction is enough because the caller passes a value
// in [0, 1) shifted by at most a third. The channel rises from p to q over the first sixth, holds
// q until one half, then falls back to p at two thirds.
double hsl_channel(double p, double q, double t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6.0) return p + (q - p) * 6.0 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3.0) return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
  return p;
}

struct PresetEntry {
  std::string_view name;
  Rgba value;
};

constexpr PresetEntry kPresets[] = {
    {"black", rgba(0, 0, 0)},          {"white", rgba(255, 255, 255)},
    {"red", rgba(255, 0, 0)},          {"lime", rgba(0, 255, 0)},
    {"green", rgba(0, 128, 0)},        {"blue", rgba(0, 0, 255)},
    {"navy", rgba(0, 0, 128)},         {"yellow", rgba(255, 255, 0)},
    {"cyan", rgba(0, 255, 255)},       {"aqua", rgba(0, 255, 255)},
    {"magenta", rgba(255, 0, 255)},    {"fuchsia", rgba(255, 0, 255)},
    {"pink", rgba(255, 192, 203)},     {"gray", rgba(128, 128, 128)},
    {"grey", rgba(128, 128, 128)},     {"silver", rgba(192, 192, 192)},
    {"darkGray", rgba(169, 169, 169)}, {"dkGray", rgba(169, 169, 169)},
    {"lightGray", rgba(211, 211, 211)}, {"ltGray", rgba(211, 211, 211)},
    {"maroon", rgba(128, 0, 0)},       {"purple", rgba(128, 0, 128)},
    {"olive", rgba(128, 128, 0)},      {"teal", rgba(0, 128, 128)},
    {"orange", rgba(255, 165, 0)},     {"gold", rgba(255, 215, 0)},
    {"brown", rgba(165, 42, 42)},
};

// The position is the SchemeSlot value, from "dk1" at 0 to "phClr" at 16; reordering one without
// the other would silently swap colours.
constexpr std::string_view kSchemeNames[] = {
    "dk1",     "lt1",     "dk2",     "lt2",   "accent1", "accent2", "accent3", "accent4", "accent5",
    "accent6", "hlink",   "folHlink", "bg1",  "tx1",     "bg2",     "tx2",     "phClr",
};

// The position is the ColorTransformKind value, so a new kind needs its name at the same index.
constexpr std::string_view kTransformNames[] = {
    "tint",     "shade",  "lumMod", "lumOff", "satMod", "satOff", "hueMod", "hueOff",  "alpha",
    "alphaMod", "alphaOff", "comp", "inv",    "gray",   "redMod", "greenMod", "blueMod",
};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Infinity gives 0 as well, not the 255 that clamping alone would produce.
std::uint8_t color_fraction_to_byte(double c) {
  if (!std::isfinite(c)) return 0;
  return channel_byte(base::clamp_f64(c, 0.0, 1.0) * 255.0);
}

Hsl color_to_hsl(Rgba color) {
  const double r = rgba_red(color) / 255.0;
  const double g = rgba_green(color) / 255.0;
  const double b = rgba_blue(color) / 255.0;
  const double max = std::max(r, std::max(g, b));
  const double min = std::min(r, std::min(g, b));
  Hsl out;
  out.luminance = (max + min) * 0.5;
  const double d = max - min;
  // Greys return here with hue and saturation 0, before the divisions by d. A colour that one
  // transform turns grey has therefore lost its hue for the transforms after it.
  if (std::abs(d) < 1e-12) return out;
  out.saturation = out.luminance > 0.5 ? d / (2.0 - max - min) : d / (max + min);
  double h;
  // Red wins ties: yellow (1, 1, 0) gives h = 1, which is 60 degrees. With green below blue the
  // quotient is negative, so magenta (1, 0, 1) gives -1, then 5 after adding 6, which is 300
  // degrees.
  if (std::abs(max - r) < 1e-12) {
    h = (g - b) / d;
    if (g < b) h += 6.0;
  } else if (std::abs(max - g) < 1e-12) {
    h = (b - r) / d + 2.0;
  } else {
    h = (r - g) / d + 4.0;
  }
  out.hue = h * 60.0;
  return out;
}

Rgba color_from_hsl(double hue, double saturation, double luminance, std::uint8_t alpha) {
  // fmod keeps the sign of its input, so the second pass is needed to wrap negatives: -30 becomes
  // 330.
  const double h = std::fmod(std::fmod(hue, 360.0) + 360.0, 360.0);
  const double s = base::clamp_f64(saturation, 0.0, 1.0);
  const double l = base::clamp_f64(luminance, 0.0, 1.0);
  if (s == 0.0) {
    const std::uint8_t v = color_fraction_to_byte(l);
    return rgba(v, v, v, alpha);
  }
  // p and q are the lowest and highest channel levels. Pure red, with l = 0.5 and s = 1, gives q =
  // 1 and p = 0; red then reads q, while green and blue read p.
  const double q = l < 0.5 ? l * (1.0 + s) : l + s - l * s;
  const double p = 2.0 * l - q;
  const double hf = h / 360.0;
  return rgba(color_fraction_to_byte(hsl_channel(p, q, hf + 1.0 / 3.0)),
              color_fraction_to_byte(hsl_channel(p, q, hf)),
              color_fraction_to_byte(hsl_channel(p, q, hf - 1.0 / 3.0)), alpha);
}

Rgba color_apply_transforms(Rgba color, std::span<const ColorTransform> transforms) {
  Rgba c = color;
  for (const ColorTransform& tr : transforms) {
    // 100000 becomes 1.0. kHueOff ignores this fraction and divides the raw value by 60000, so
    // 5400000 turns the hue by 90 degrees.
    const double v = tr.value / 100000.0;
    const std::uint8_t r = rgba_red(c), g = rgba_green(c), b = rgba_blue(c), a = rgba_alpha(c);
    using K = ColorTransformKind;
    switch (tr.kind) {
      case K::kTint:
      case K::kShade:
        c = tint_or_shade(c, v, tr.kind == K::kTint);
        break;
      case K::kLumMod:
      case K::kLumOff:
      case K::kSatMod:
      case K::kSatOff:
      case K::kHueMod:
      case K::kHueOff:
      case K::kComp: {
        // Results may leave their ranges here because color_from_hsl wraps the hue and clamps the
        // rest. On black, lumMod 50000 then lumOff 50000 gives 0, then 0.5, which is byte 128; in
        // the reverse order 128 is halved to 64.
        Hsl hsl = color_to_hsl(c);
        switch (tr.kind) {
          case K::kLumMod: hsl.luminance = hsl.luminance * v; break;
          case K::kLumOff: hsl.luminance = hsl.luminance + v; break;
          case K::kSatMod: hsl.saturation = hsl.saturation * v; break;
          case K::kSatOff: hsl.saturation = hsl.saturation + v; break;
          case K::kHueMod: hsl.hue = hsl.hue * v; break;
          case K::kHueOff: hsl.hue = hsl.hue + tr.value / 60000.0; break;
          default: hsl.hue = hsl.hue + 180.0; break;
        }
        c = color_from_hsl(hsl.hue, hsl.saturation, hsl.luminance, a);
        break;
      }
      case K::kAlpha:
        c = rgba(r, g, b, color_fraction_to_byte(base::clamp_f64(v, 0.0, 1.0)));
        break;
      case K::kAlphaMod:
        c = rgba(r, g, b, channel_byte(a * v));
        break;
      case K::kAlphaOff:
        // The offset is a share of the full range, not of the current alpha: -50000 on 255 gives
        // 127.5, which rounds to 128.
        c = rgba(r, g, b, channel_byte(a + v * 255.0));
        break;
      case K::kInv:
        c = rgba(static_cast<std::uint8_t>(255 - r), static_cast<std::uint8_t>(255 - g),
                 static_cast<std::uint8_t>(255 - b), a);
        break;
      case K::kGray: {
        // The weights add up to 1, so white stays 255; pure red gives 76.
        const std::uint8_t y = channel_byte((r * 0.299 + g * 0.587) + b * 0.114);
        c = rgba(y, y, y, a);
        break;
      }
      case K::kRedMod:
        c = rgba(channel_byte(r * v), g, b, a);
        break;
      case K::kGreenMod:
        c = rgba(r, channel_byte(g * v), b, a);
        break;
      case K::kBlueMod:
        c = rgba(r, g, channel_byte(b * v), a);
        break;
    }
  }
  return c;
}

std::optional<SchemeSlot> scheme_color_index(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kSchemeNames); ++i) {
    if (kSchemeNames[i] == name) return static_cast<SchemeSlot>(i);
  }
  return std::nullopt;
}

// Slots 12 to 16 reach a stored slot in one step, which lets ColorScheme::at index its 12 colours
// with the result.
SchemeSlot scheme_slot_default_target(SchemeSlot slot) {
  switch (slot) {
    case SchemeSlot::kBg1: return SchemeSlot::kLt1;
    case SchemeSlot::kTx1: return SchemeSlot::kDk1;
    case SchemeSlot::kBg2: return SchemeSlot::kLt2;
    case SchemeSlot::kTx2: return SchemeSlot::kDk2;
    case SchemeSlot::kPhClr: return SchemeSlot::kAccent1;
    default: return slot;
  }
}

Rgba ColorScheme::at(SchemeSlot slot) const {
  return colors[static_cast<std::size_t>(scheme_slot_default_target(slot))];
}

ColorScheme color_scheme_apply_map(const ColorScheme& theme, const ColorMap& map) {
  ColorScheme out = theme;
  struct Rule {
    std::string_view name;
    SchemeSlot target;
  };
  static constexpr Rule kRules[] = {
      {"bg1", SchemeSlot::kLt1},
      {"tx1", SchemeSlot::kDk1},
      {"bg2", SchemeSlot::kLt2},
      {"tx2", SchemeSlot::kDk2},
  };
  for (const Rule& rule : kRules) {
    // With no entry for the name, or a value that is no scheme name, the slot keeps its own
    // colour.
    SchemeSlot source = rule.target;
    for (const ColorMapEntry& entry : map.entries) {
      if (entry.name != rule.name) continue;
      if (auto slot = scheme_color_index(entry.value)) source = scheme_slot_default_target(*slot);
      // The first entry with the name decides, even when its value is unknown. A map of bg1 to dk1
      // and tx1 to lt1 swaps the two theme colours.
      break;
    }
    // Always read the theme's own colours, never the ones changed above.
    out.colors[static_cast<std::size_t>(rule.target)] = theme.at(source);
  }
  return out;
}

std::optional<ColorTransform> color_transform_kind(std::string_view name, std::int32_t value) {
  for (std::size_t i = 0; i < std::size(kTransformNames); ++i) {
    if (kTransformNames[i] == name) return ColorTransform{static_cast<ColorTransformKind>(i), value};
  }
  return std::nullopt;
}

void color_scheme_set(ColorScheme& scheme, std::uint32_t slot, Rgba color) {
  if (slot < scheme.colors.size()) scheme.colors[slot] = color;
}

// Unlike ColorScheme::at, this does not redirect: at(kBg1) reads lt1, but setting kBg1 changes
// nothing.
void color_scheme_set(ColorScheme& scheme, SchemeSlot slot, Rgba color) {
  color_scheme_set(scheme, static_cast<std::uint32_t>(slot), color);
}

std::optional<Rgba> preset_color_rgba(std::string_view name) {
  for (const PresetEntry& e : kPresets) {
    if (e.name == name) return e.value;
  }
  return std::nullopt;
}

std::optional<Rgba> color_parse_hex(std::string_view text) {
  std::string_view s = base::trim(text);
  while (!s.empty() && s.front() == '#') s.remove_prefix(1);
  int digits[8];
  // Checked before the loop so that it cannot write past digits[8]; empty text is rejected here
  // too.
  if (s.size() != 3 && s.size() != 6 && s.size() != 8) return std::nullopt;
  for (std::size_t i = 0; i < s.size(); ++i) {
    digits[i] = hex_digit(s[i]);  // non-ASCII bytes are not digits either
    if (digits[i] < 0) return std::nullopt;
  }
  auto pair = [&](std::size_t i) { return static_cast<std::uint8_t>(digits[i] * 16 + digits[i + 1]); };
  if (s.size() == 3) {
    // Multiplying by 17 repeats the digit: 8 becomes 0x88, or 136.
    return rgba(static_cast<std::uint8_t>(digits[0] * 17), static_cast<std::uint8_t>(digits[1] * 17),
                static_cast<std::uint8_t>(digits[2] * 17));
  }
  return rgba(pair(0), pair(2), pair(4), s.size() == 8 ? pair(6) : 255);
}

Rgba color_lerp(Rgba a, Rgba b, double t) {
  // Both infinities count as 0 as well, so positive infinity returns a, not b.
  if (!std::isfinite(t)) t = 0;
  t = base::clamp_f64(t, 0.0, 1.0);
  auto mix = [t](std::uint8_t x, std::uint8_t y) {
    // Halfway from 0 to 255 is 127.5, which rounds to 128. Alpha is mixed the same way and does
    // not weight the other channels.
    return channel_byte(x + (static_cast<double>(y) - x) * t);
  };
  return rgba(mix(rgba_red(a), rgba_red(b)), mix(rgba_green(a), rgba_green(b)),
              mix(rgba_blue(a), rgba_blue(b)), mix(rgba_alpha(a), rgba_alpha(b)));
}

Rgba color_pack_rgba(double r, double g, double b, double a) {
  return rgba(color_fraction_to_byte(r), color_fraction_to_byte(g), color_fraction_to_byte(b),
              color_fraction_to_byte(a));
}

}  // namespace quarvelin::model
