#pragma once
// Colour values of the model: packed RGBA, DrawingML colours with their
// transform lists, theme colour schemes and colour maps, and the small colour
// utilities (transforms, HSL, hex, presets, interpolation) everybody shares.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quarvelin::model {

// Packed colour: red in bits 0-7, green 8-15, blue 16-23, alpha 24-31 (255 opaque).
using Rgba = std::uint32_t;

constexpr Rgba rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
  return Rgba{r} | (Rgba{g} << 8) | (Rgba{b} << 16) | (Rgba{a} << 24);
}
constexpr std::uint8_t rgba_red(Rgba c) { return static_cast<std::uint8_t>(c & 0xFF); }
constexpr std::uint8_t rgba_green(Rgba c) { return static_cast<std::uint8_t>((c >> 8) & 0xFF); }
constexpr std::uint8_t rgba_blue(Rgba c) { return static_cast<std::uint8_t>((c >> 16) & 0xFF); }
constexpr std::uint8_t rgba_alpha(Rgba c) { return static_cast<std::uint8_t>(c >> 24); }

inline constexpr Rgba kOpaqueBlack = 0xFF000000u;
inline constexpr Rgba kOpaqueWhite = 0xFFFFFFFFu;
inline constexpr Rgba kTransparent = 0x00000000u;

// Transform kinds, numbered as the readers code them.
enum class ColorTransformKind : std::uint8_t {
  kTint = 0,
  kShade = 1,
  kLumMod = 2,
  kLumOff = 3,
  kSatMod = 4,
  kSatOff = 5,
  kHueMod = 6,
  kHueOff = 7,
  kAlpha = 8,
  kAlphaMod = 9,
  kAlphaOff = 10,
  kComp = 11,
  kInv = 12,
  kGray = 13,
  kRedMod = 14,
  kGreenMod = 15,
  kBlueMod = 16,
};

struct ColorTransform {
  ColorTransformKind kind = ColorTransformKind::kTint;
  // In 1/100000 (100000 = 100 %); for hueOff in 1/60000 of a degree.
  std::int32_t value = 0;
  bool operator==(const ColorTransform&) const = default;
};

// Scheme slots: 0-11 are stored colours, 12-15 names the colour map sends to a
// stored slot, 16 the placeholder colour a style reference supplies.
enum class SchemeSlot : std::uint8_t {
  kDk1 = 0,
  kLt1 = 1,
  kDk2 = 2,
  kLt2 = 3,
  kAccent1 = 4,
  kAccent2 = 5,
  kAccent3 = 6,
  kAccent4 = 7,
  kAccent5 = 8,
  kAccent6 = 9,
  kHlink = 10,
  kFolHlink = 11,
  kBg1 = 12,
  kTx1 = 13,
  kBg2 = 14,
  kTx2 = 15,
  kPhClr = 16,
};

struct SrgbColor {
  Rgba value = kOpaqueBlack;
  bool operator==(const SrgbColor&) const = default;
};
struct SchemeColor {
  SchemeSlot slot = SchemeSlot::kDk1;
  bool operator==(const SchemeColor&) const = default;
};
// Resolved late; an unknown name resolves to opaque black.
struct PresetColor {
  std::string name;
  bool operator==(const PresetColor&) const = default;
};
struct SystemColor {
  std::string name;
  Rgba last_color = kOpaqueBlack;  // fixed when the colour is read
  bool operator==(const SystemColor&) const = default;
};

using ColorBase = std::variant<SrgbColor, SchemeColor, PresetColor, SystemColor>;

// A colour as written: a base value and transforms applied first to last.
// Default: opaque black.
struct Color {
  ColorBase base = SrgbColor{};
  std::vector<ColorTransform> transforms;

  static Color srgb(Rgba value) { return Color{SrgbColor{value}, {}}; }
  static Color scheme(SchemeSlot slot) { return Color{SchemeColor{slot}, {}}; }
  static Color preset(std::string name) { return Color{PresetColor{std::move(name)}, {}}; }

  bool operator==(const Color&) const = default;
};

// A theme colour scheme: its name and the 12 stored colours in slot order
// dk1, lt1, dk2, lt2, accent1..accent6, hlink, folHlink.
struct ColorScheme {
  std::string name;
  std::array<Rgba, 12> colors{};

  // A stored slot's colour; bg1, tx1, bg2, tx2 and phClr give the colour of
  // the slot they stand for without a colour map (lt1, dk1, lt2, dk2, accent1).
  Rgba at(SchemeSlot slot) const;
  bool operator==(const ColorScheme&) const = default;
};

struct ColorMapEntry {
  std::string name;
  std::string value;
  bool operator==(const ColorMapEntry&) const = default;
};

// The attributes of a clrMap or clrMapOvr element, in document order.
struct ColorMap {
  std::vector<ColorMapEntry> entries;
  bool operator==(const ColorMap&) const = default;
};

// Applies the transforms in order, packing to bytes between steps.
Rgba color_apply_transforms(Rgba color, std::span<const ColorTransform> transforms);

// The theme scheme with lt1, dk1, lt2, dk2 taken from the map's bg1, tx1, bg2, tx2.
ColorScheme color_scheme_apply_map(const ColorScheme& theme, const ColorMap& map);

// Scheme colour name ("dk1" .. "phClr") to its slot; case-sensitive.
std::optional<SchemeSlot> scheme_color_index(std::string_view name);
// The stored slot a slot stands for without a colour map: bg1 -> lt1, tx1 -> dk1,
// bg2 -> lt2, tx2 -> dk2, phClr -> accent1; stored slots stay.
SchemeSlot scheme_slot_default_target(SchemeSlot slot);

// Transform element local name ("tint" .. "blueMod") with its value.
std::optional<ColorTransform> color_transform_kind(std::string_view name, std::int32_t value);

// Replaces stored slot 0..11; any other slot is ignored.
void color_scheme_set(ColorScheme& scheme, SchemeSlot slot, Rgba color);
void color_scheme_set(ColorScheme& scheme, std::uint32_t slot, Rgba color);

std::optional<Rgba> preset_color_rgba(std::string_view name);

// "#RGB", "RRGGBB" or "RRGGBBAA" after trimming white space and leading '#'.
std::optional<Rgba> color_parse_hex(std::string_view text);

// Hue in degrees (wrapped), saturation and luminance fractions (clamped).
Rgba color_from_hsl(double hue, double saturation, double luminance, std::uint8_t alpha);

struct Hsl {
  double hue = 0;  // degrees, [0, 360)
  double saturation = 0;
  double luminance = 0;
};
Hsl color_to_hsl(Rgba color);

// Channel-wise interpolation; t is clamped to [0, 1] and NaN counts as 0.
Rgba color_lerp(Rgba a, Rgba b, double t);

// Fractions 0..1 to bytes; non-finite gives 0.
Rgba color_pack_rgba(double r, double g, double b, double a);

// One fraction to a byte: non-finite 0, clamp, scale by 255, round half away.
std::uint8_t color_fraction_to_byte(double c);

}  // namespace quarvelin::model
