/*
 * Checks the colour arithmetic of the model: transforms, scheme mapping, name lookup, hex parsing,
 * HSL conversion and blending. Tables of cases are walked by a loop that feeds each row through
 * the function under test. Packed colours often pass through show on both sides, so a failure
 * reads as channel numbers. Expected bytes are exact, so a change in rounding or in the order of
 * steps fails a row.
 */
#include "slide-editor/model/color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace quarvelin::model {
namespace {

using K = ColorTransformKind;

// Writes the channels in decimal as red, green, blue, alpha, for example 255,188,188,255.
std::string show(Rgba c) {
  return std::to_string(rgba_red(c)) + "," + std::to_string(rgba_green(c)) + "," +
         std::to_string(rgba_blue(c)) + "," + std::to_string(rgba_alpha(c));
}

TEST(ColorTransforms, KnownResults) {
  const Rgba blue_accent = rgba(68, 114, 196);
  struct Case {
    const char* what;
    Rgba input;
    std::vector<ColorTransform> transforms;
    Rgba expected;
  };
  // Percent values count 100000 as the whole, so 50000 is 0.5, and hue offsets count 60000 to the
  // degree, so 10800000 is 180. Tint and shade mix in linear light: a linear 0.5 encodes in sRGB
  // as byte 188, not 128. alphaOff works on the fraction: 200/255 minus 0.5 is 72.5/255, which
  // rounds to 73.
  const Case cases[] = {
      {"tint half on red", rgba(255, 0, 0), {{K::kTint, 50000}}, rgba(255, 188, 188)},
      {"shade half on white", kOpaqueWhite, {{K::kShade, 50000}}, rgba(188, 188, 188)},
      {"shade half on red", rgba(255, 0, 0), {{K::kShade, 50000}}, rgba(188, 0, 0)},
      {"tint keeps alpha", rgba(255, 0, 0, 77), {{K::kTint, 50000}}, rgba(255, 188, 188, 77)},
      {"lumMod", blue_accent, {{K::kLumMod, 75000}}, rgba(47, 85, 151)},
      {"gray", blue_accent, {{K::kGray, 0}}, rgba(110, 110, 110)},
      // Rounded to bytes between steps, not one combined luminance change (143, 170, 220).
      {"lumMod then lumOff", blue_accent, {{K::kLumMod, 60000}, {K::kLumOff, 40000}},
       rgba(143, 171, 219)},
      {"hueOff 180 degrees", rgba(255, 0, 0), {{K::kHueOff, 10800000}}, rgba(0, 255, 255)},
      {"hueMod on grey", rgba(90, 90, 90), {{K::kHueMod, 250000}}, rgba(90, 90, 90)},
      {"comp on grey", rgba(90, 90, 90), {{K::kComp, 0}}, rgba(90, 90, 90)},
      {"comp on red", rgba(255, 0, 0), {{K::kComp, 0}}, rgba(0, 255, 255)},
      {"satMod 0 greys", rgba(255, 0, 0), {{K::kSatMod, 0}}, rgba(128, 128, 128)},
      {"satOff", rgba(191, 64, 64), {{K::kSatOff, 50000}}, rgba(255, 0, 0)},
      {"alpha", rgba(1, 2, 3), {{K::kAlpha, 40000}}, rgba(1, 2, 3, 102)},
      {"alphaMod", rgba(1, 2, 3, 200), {{K::kAlphaMod, 50000}}, rgba(1, 2, 3, 100)},
      {"alphaOff", rgba(1, 2, 3, 200), {{K::kAlphaOff, -50000}}, rgba(1, 2, 3, 73)},
      {"inv", rgba(10, 20, 30, 40), {{K::kInv, 0}}, rgba(245, 235, 225, 40)},
      {"redMod", rgba(100, 100, 100), {{K::kRedMod, 150000}}, rgba(150, 100, 100)},
      {"greenMod", rgba(100, 100, 100), {{K::kGreenMod, 50000}}, rgba(100, 50, 100)},
      {"blueMod rounds half away", rgba(100, 100, 101), {{K::kBlueMod, 50000}}, rgba(100, 100, 51)},
      {"no transforms", rgba(1, 2, 3, 4), {}, rgba(1, 2, 3, 4)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(show(color_apply_transforms(c.input, c.transforms)), show(c.expected)) << c.what;
  }
}

TEST(ColorTransforms, ExtremeValuesClampInsteadOfWrapping) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  // Alpha is 100 and not 255, so a colour transform that disturbed it would show in the fourth
  // channel.
  const Rgba grey = rgba(100, 100, 100, 100);
  struct Case {
    ColorTransform transform;
    Rgba expected;
  };
  const Case cases[] = {
      {{K::kTint, kMax}, grey},  // t clamps to 1: unchanged
      {{K::kTint, kMin}, rgba(255, 255, 255, 100)},                    // t 0: white
      {{K::kShade, kMin}, rgba(0, 0, 0, 100)},
      {{K::kLumMod, kMax}, rgba(255, 255, 255, 100)},
      {{K::kLumOff, kMin}, rgba(0, 0, 0, 100)},
      {{K::kSatMod, kMax}, grey},  // a grey has no hue to saturate
      {{K::kAlpha, kMax}, rgba(100, 100, 100, 255)},
      {{K::kAlphaMod, kMin}, rgba(100, 100, 100, 0)},
      {{K::kAlphaOff, kMax}, rgba(100, 100, 100, 255)},
      {{K::kRedMod, kMax}, rgba(255, 100, 100, 100)},
      {{K::kBlueMod, kMin}, rgba(100, 100, 0, 100)},
  };
  for (const Case& c : cases) {
    const ColorTransform one[] = {c.transform};
    EXPECT_EQ(show(color_apply_transforms(grey, one)), show(c.expected))
        << "kind " << int(c.transform.kind) << " value " << c.transform.value;
  }
  // Huge hue offsets wrap around the circle.
  const ColorTransform hue[] = {{K::kHueOff, kMax}, {K::kHueMod, kMin}};
  // Only alpha is checked; the hue at which the two steps arrive is left open.
  const Rgba out = color_apply_transforms(rgba(200, 30, 30), hue);
  EXPECT_EQ(rgba_alpha(out), 255);
}

TEST(ColorSchemeMap, RemapsOnlyBackgroundAndTextSlots) {
  ColorScheme theme{"T", {}};
  // The red channel of a slot holds its own index, so a result tells which slot it came from: dk1
  // is 0, lt1 1, dk2 2, lt2 3, accent1 4.
  for (std::uint32_t i = 0; i < 12; ++i) theme.colors[i] = rgba(static_cast<std::uint8_t>(i), 0, 0);
  auto slot = [](const ColorScheme& s, SchemeSlot k) { return rgba_red(s.at(k)); };

  // Swapped map: lt1 takes dk1 and dk1 takes the theme's original lt1.
  const ColorMap swapped{{{"bg1", "dk1"}, {"tx1", "lt1"}, {"bg2", "dk2"}, {"tx2", "lt2"},
                          {"accent1", "accent2"}}};
  // Lookups must read the unmodified theme. Writing in place would set lt1 to 0 and then copy that
  // 0 back into dk1, where 1 is expected.
  const ColorScheme s = color_scheme_apply_map(theme, swapped);
  EXPECT_EQ(slot(s, SchemeSlot::kLt1), 0);
  EXPECT_EQ(slot(s, SchemeSlot::kDk1), 1);
  EXPECT_EQ(slot(s, SchemeSlot::kLt2), 2);
  EXPECT_EQ(slot(s, SchemeSlot::kDk2), 3);
  EXPECT_EQ(slot(s, SchemeSlot::kAccent1), 4);  // other names are ignored
  EXPECT_EQ(s.name, "T");

  struct Case {
    const char* what;
    ColorMap map;
    int lt1;
  };
  // The number is the index of the slot that ends up in lt1; 1 is its own colour, left alone when
  // no entry is usable. The value tx2 resolves through the default mapping to dk2, index 2.
  const Case cases[] = {
      {"empty map", {}, 1},
      {"unknown value keeps the default", {{{"bg1", "purple"}}}, 1},
      {"first entry counts", {{{"bg1", "accent3"}, {"bg1", "dk1"}}}, 6},
      {"indirect name maps through its default", {{{"bg1", "tx2"}}}, 2},
      {"phClr stands for accent1", {{{"bg1", "phClr"}}}, 4},
      {"names are case-sensitive", {{{"BG1", "dk1"}}}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(slot(color_scheme_apply_map(theme, c.map), SchemeSlot::kLt1), c.lt1) << c.what;
  }
}

TEST(ColorNames, SchemeTransformAndPresetNames) {
  EXPECT_EQ(scheme_color_index("dk1"), SchemeSlot::kDk1);
  EXPECT_EQ(scheme_color_index("folHlink"), SchemeSlot::kFolHlink);
  EXPECT_EQ(scheme_color_index("phClr"), SchemeSlot::kPhClr);
  EXPECT_EQ(scheme_color_index("Dk1"), std::nullopt);
  EXPECT_EQ(scheme_color_index(""), std::nullopt);

  // The value is carried through as given, sign included; limiting it is left to the step that
  // applies the transform.
  EXPECT_EQ(color_transform_kind("tint", 5), (ColorTransform{K::kTint, 5}));
  EXPECT_EQ(color_transform_kind("blueMod", -7), (ColorTransform{K::kBlueMod, -7}));
  EXPECT_EQ(color_transform_kind("hueOff", 0), (ColorTransform{K::kHueOff, 0}));
  EXPECT_EQ(color_transform_kind("LumMod", 1), std::nullopt);
  EXPECT_EQ(color_transform_kind("blue", 1), std::nullopt);

  EXPECT_EQ(preset_color_rgba("dkGray"), rgba(169, 169, 169));
  EXPECT_EQ(preset_color_rgba("darkGray"), rgba(169, 169, 169));
  EXPECT_EQ(preset_color_rgba("ltGray"), rgba(211, 211, 211));
  EXPECT_EQ(preset_color_rgba("fuchsia"), rgba(255, 0, 255));
  EXPECT_EQ(preset_color_rgba("brown"), rgba(165, 42, 42));
  EXPECT_EQ(preset_color_rgba("Red"), std::nullopt);
  EXPECT_EQ(preset_color_rgba("aliceBlue"), std::nullopt);

  ColorScheme s{};
  // Accent6 is index 9, after four dark and light slots and five accents. Writes to an unstored
  // slot or past the twelve entries are dropped, so the others keep their initial zero.
  color_scheme_set(s, SchemeSlot::kAccent6, kOpaqueWhite);
  color_scheme_set(s, SchemeSlot::kBg1, kOpaqueWhite);  // not a stored slot
  color_scheme_set(s, 99u, kOpaqueWhite);
  for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(s.colors[i], i == 9 ? kOpaqueWhite : 0u) << i;
}

TEST(ColorParseHex, AcceptsAndRefuses) {
  struct Case {
    std::string text;
    std::optional<Rgba> expected;
  };
  // Literals are split after a hex escape because it would swallow the hex digits that follow.
  // Once trimmed, 3, 6 or 8 digits are accepted: 1e2 doubles to 11 EE 22, and eight end in alpha.
  // The rows with an accented letter are 8 and 6 bytes long, so a length check alone would let
  // them pass.
  const Case cases[] = {
      {"#FFF", kOpaqueWhite},
      {"fff", kOpaqueWhite},
      {"  ##ff0000\t", rgba(255, 0, 0)},
      {"\xE3\x80\x80" "0a0B0c\xC2\xA0", rgba(10, 11, 12)},  // Unicode white space around
      {"FF000080", rgba(255, 0, 0, 128)},
      {"#1e2", rgba(0x11, 0xEE, 0x22)},
      {"FFFF", std::nullopt},
      {"F00000F", std::nullopt},
      {"GG0000", std::nullopt},
      {"ff0000\xC3\xA9", std::nullopt},  // followed by a non-ASCII letter
      {"ff\xC3\xA9" "00", std::nullopt},
      {"", std::nullopt},
      {"###", std::nullopt},
      {"# fff", std::nullopt},
      {"0x0fff", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(color_parse_hex(c.text), c.expected) << c.text;
}

TEST(ColorHsl, ConversionsWrapAndClamp) {
  // Hue is taken modulo 360, so -30 equals 330 and 840 equals 120. Saturation and luminance are
  // limited to the range 0 to 1.
  EXPECT_EQ(show(color_from_hsl(-30, 1, 0.5, 255)), show(color_from_hsl(330, 1, 0.5, 255)));
  EXPECT_EQ(show(color_from_hsl(330, 1, 0.5, 255)), show(rgba(255, 0, 128)));
  EXPECT_EQ(show(color_from_hsl(720 + 120, 1, 0.5, 9)), show(rgba(0, 255, 0, 9)));
  EXPECT_EQ(show(color_from_hsl(0, 0, 0.5, 255)), show(rgba(128, 128, 128)));
  EXPECT_EQ(show(color_from_hsl(0, 5, -1, 255)), show(rgba(0, 0, 0)));
  EXPECT_EQ(show(color_from_hsl(0, std::nan(""), std::nan(""), 1)), show(rgba(0, 0, 0, 1)));
  EXPECT_EQ(show(color_from_hsl(240, 1, 2, 255)), show(kOpaqueWhite));

  const Hsl red = color_to_hsl(rgba(255, 0, 0));
  EXPECT_DOUBLE_EQ(red.hue, 0);
  EXPECT_DOUBLE_EQ(red.saturation, 1);
  EXPECT_DOUBLE_EQ(red.luminance, 0.5);
  // Measured from red, the hue is 60 * (0 - 255) / 255 = -60, and adding 360 gives 300.
  EXPECT_DOUBLE_EQ(color_to_hsl(rgba(255, 0, 255)).hue, 300);  // blue above green: hue + 360
  EXPECT_DOUBLE_EQ(color_to_hsl(rgba(0, 0, 255)).hue, 240);
  // A grey has no spread between its channels, so a division by that spread has to be avoided.
  EXPECT_DOUBLE_EQ(color_to_hsl(rgba(7, 7, 7)).saturation, 0);
}

TEST(ColorLerpAndPack, EdgeValues) {
  const Rgba a = rgba(0, 100, 200, 255);
  const Rgba b = rgba(255, 0, 100, 0);
  // Non-finite factors are handled before the limit to 0 to 1. Clamping alone would turn infinity
  // into 1 and return b.
  EXPECT_EQ(color_lerp(a, b, std::nan("")), a);
  EXPECT_EQ(color_lerp(a, b, std::numeric_limits<double>::infinity()), a);
  EXPECT_EQ(color_lerp(a, b, 2), b);
  EXPECT_EQ(color_lerp(a, b, -1), a);
  EXPECT_EQ(show(color_lerp(a, b, 0.5)), show(rgba(128, 50, 150, 128)));  // 127.5 rounds up

  // Channels are fractions of 255, so 0.5 becomes 127.5 and rounds to 128. Infinity packs as 0,
  // like NaN, while a finite 2 is limited to 255.
  EXPECT_EQ(color_pack_rgba(1, 0, 0.5, 1), rgba(255, 0, 128, 255));
  EXPECT_EQ(color_pack_rgba(std::nan(""), 2, -1, std::numeric_limits<double>::infinity()),
            rgba(0, 255, 0, 0));
}

}  // namespace
}  // namespace quarvelin::model
