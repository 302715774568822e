/*
 * Checks font references, font data lookup, colour resolution, the built-in themes and the default
 * format scheme against literal values. Several tests address the built-in themes by position: the
 * colour cases take their schemes from indexes 0 and 4, and index 0 must equal the default theme.
 * The order of that list is therefore part of what is pinned here. The default format scheme is
 * written in terms of the placeholder colour, whose substitution the colour cases cover.
 */
#include "slide-editor/model/theme.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quarvelin::model {
namespace {

// Only an exact match counts as a reference. Near misses such as upper case, a trailing space or
// an unknown suffix come back unchanged, just like an ordinary typeface name.
TEST(ThemeFontRefs, ResolvesTheSixReferencesOnly) {
  Theme theme = theme_default();
  // The complex-script face is left empty so that "+mj-cs" can show a known reference resolving to
  // nothing instead of returning its own text.
  theme.font_scheme.major = {"Major Latin", "Major EA", "", {}};
  theme.font_scheme.minor = {"Minor Latin", "Minor EA", "Minor CS", {}};
  struct Case {
    std::string typeface;
    std::string expected;
  };
  const Case cases[] = {
      {"+mj-lt", "Major Latin"},
      {"+mj-ea", "Major EA"},
      {"+mj-cs", ""},  // an empty theme typeface stays empty
      {"+mn-lt", "Minor Latin"},
      {"+mn-ea", "Minor EA"},
      {"+mn-cs", "Minor CS"},
      {"+MJ-LT", "+MJ-LT"},
      {"+mn-lt ", "+mn-lt "},
      {"+mn-sy", "+mn-sy"},
      {"+mx-lt", "+mx-lt"},
      {"Arial", "Arial"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(theme_font_ref_resolve(theme, c.typeface), c.expected) << c.typeface;
}

TEST(FontTableFind, FoldsAsciiCaseAndSkipsEmptyData) {
  // Each font's data is a single byte that identifies its entry, so the expected value tells which
  // entry the lookup chose.
  auto bytes = [](std::uint8_t b) { return std::make_shared<const std::vector<std::uint8_t>>(1, b); };
  // Holds both forms of missing data, an empty vector and a null pointer; neither may be returned.
  // The two Arial entries differ only in case, which shows that the search goes on after a match
  // without data.
  const std::vector<FontTableEntry> table = {
      {"Arial", std::make_shared<const std::vector<std::uint8_t>>()},
      {"Arial Black", bytes(1)},
      {"arial", bytes(2)},
      {"Émoji", bytes(3)},
      {"Null", nullptr},
  };
  struct Case {
    std::string name;
    int expected;  // first data byte, -1 for none
  };
  const Case cases[] = {
      {"ARIAL", 2},  // the first Arial has empty data and is passed over
      {"arial black", 1},
      {"Arial Blac", -1},
      {"Émoji", 3},
      {"éMOJI", -1},  // only ASCII letters fold
      {"ÉMOJI", 3},
      {"Null", -1},
      {"", -1},
  };
  for (const Case& c : cases) {
    const FontData found = font_table_find(table, c.name);
    // The pointer is tested before it is read, and the byte widens to int, so -1 can't collide
    // with real data.
    EXPECT_EQ(found ? (*found)[0] : -1, c.expected) << c.name;
  }
}

TEST(ColorResolveInScheme, NoColorMapApplies) {
  const std::vector<Theme> themes = builtin_themes();
  // Both schemes are references into the local vector, which must stay alive and unresized while
  // the cases hold pointers to them. The name check guards the hard-coded index.
  const ColorScheme& nocturne = themes[4].color_scheme;
  ASSERT_EQ(nocturne.name, "Nocturne");
  const ColorScheme& standard = themes[0].color_scheme;

  Color preset_with_tint = Color::preset("notAPreset");
  // Black inverted is white, so the one expected value proves both the fallback for an unknown
  // name and that the transform ran after it.
  preset_with_tint.transforms = {{ColorTransformKind::kInv, 0}};
  Color system = Color{SystemColor{"window", rgba(9, 8, 7)}, {}};
  Color tinted = Color::scheme(SchemeSlot::kPhClr);
  // 50000 is 50% in thousandths of a percent: 0.5 × 255 = 127.5, which rounds to the expected
  // alpha of 128.
  tinted.transforms = {{ColorTransformKind::kAlpha, 50000}};

  struct Case {
    const char* what;
    Color color;
    const ColorScheme* scheme;
    std::optional<Rgba> placeholder;
    Rgba expected;
  };
  // Text and background slots go straight to the dark and light entries. Nocturne has a white dk1
  // and a dark lt1, so a lookup that picked slots by brightness would swap its first two rows.
  const Case cases[] = {
      {"tx1 is dk1 (white in Nocturne)", Color::scheme(SchemeSlot::kTx1), &nocturne, {}, kOpaqueWhite},
      {"bg1 is lt1", Color::scheme(SchemeSlot::kBg1), &nocturne, {}, rgba(0x12, 0x18, 0x26)},
      {"bg2 is lt2", Color::scheme(SchemeSlot::kBg2), &standard, {}, rgba(0xED, 0xEB, 0xE7)},
      {"tx2 is dk2", Color::scheme(SchemeSlot::kTx2), &standard, {}, rgba(0x1E, 0x2B, 0x3C)},
      {"phClr without placeholder", Color::scheme(SchemeSlot::kPhClr), &standard, {}, rgba(0x2E, 0x6F, 0xD8)},
      {"phClr with placeholder", tinted, &standard, rgba(1, 2, 3), rgba(1, 2, 3, 128)},
      {"folHlink", Color::scheme(SchemeSlot::kFolHlink), &standard, {}, rgba(0x7A, 0x5B, 0xA6)},
      {"unknown preset is black, transforms still apply", preset_with_tint, &standard, {}, kOpaqueWhite},
      {"preset", Color::preset("teal"), &standard, {}, rgba(0, 128, 128)},
      {"system uses its last colour", system, &standard, {}, rgba(9, 8, 7)},
      {"srgb", Color::srgb(rgba(4, 5, 6, 7)), &standard, {}, rgba(4, 5, 6, 7)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(color_resolve_in_scheme(c.color, *c.scheme, c.placeholder), c.expected) << c.what;
  }
}

TEST(BuiltinThemes, EightCompleteThemes) {
  const std::vector<Theme> themes = builtin_themes();
  const char* names[] = {"Slide editor", "Harbor", "Ember",      "Meadow",
                         "Nocturne",     "Paper",  "Coral Reef", "Slate"};
  // Must be fatal: the loop runs to themes.size() and indexes the eight names with it.
  ASSERT_EQ(themes.size(), 8u);
  for (std::size_t i = 0; i < themes.size(); ++i) {
    const Theme& t = themes[i];
    EXPECT_EQ(t.name, names[i]);
    // The theme, its colour scheme and its font scheme share one name, so renaming a theme means
    // changing all three.
    EXPECT_EQ(t.color_scheme.name, t.name);
    EXPECT_EQ(t.font_scheme.name, t.name);
    for (Rgba c : t.color_scheme.colors) EXPECT_EQ(rgba_alpha(c), 255) << t.name;
    EXPECT_EQ(t.format_scheme.fill_styles.size(), 3u);
    EXPECT_EQ(t.format_scheme.line_styles.size(), 3u);
    EXPECT_EQ(t.format_scheme.effect_styles.size(), 3u);
    EXPECT_EQ(t.format_scheme.background_fill_styles.size(), 3u);
    EXPECT_TRUE(t.font_scheme.major.east_asian.empty());
    EXPECT_TRUE(t.font_scheme.minor.script_fonts.empty());
    EXPECT_FALSE(t.extra_xml);
  }
  EXPECT_EQ(themes[5].font_scheme.major.latin, "Playfair Display");
  EXPECT_EQ(themes[5].font_scheme.minor.latin, "Lato");
  EXPECT_EQ(themes[6].color_scheme.colors[11], rgba(0xEF, 0x30, 0x54));
  EXPECT_EQ(themes[7].color_scheme.colors[8], rgba(0xEF, 0x44, 0x44));

  // Two calls must agree by value, and the first built-in theme must be the same as the default.
  Theme a = theme_default();
  const Theme b = theme_default();
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, themes[0]);
  a.color_scheme.colors[0] = kOpaqueWhite;  // independent copies
  // Compared with a fresh call, not with b, so a change leaking into shared state would be caught.
  EXPECT_NE(a, theme_default());
}

TEST(FormatSchemeDefault, StylesAsThemesExpectThem) {
  const FormatScheme s = format_scheme_default();
  EXPECT_EQ(s.name, "Slide editor");
  EXPECT_EQ(s.fill_styles[0], fill_solid(Color::scheme(SchemeSlot::kPhClr)));

  // std::get throws if the style holds another kind of fill, so a changed fill kind fails the test
  // here.
  const auto& g = std::get<GradientFill>(s.fill_styles[2]);
  ASSERT_EQ(g.stops.size(), 2u);
  EXPECT_EQ(g.stops[0].position, 0.0);
  // Vector equality also fixes the order of the transforms. 105000 is 105% and 103000 is 103%.
  EXPECT_EQ(g.stops[0].color.transforms,
            (std::vector<ColorTransform>{{ColorTransformKind::kLumMod, 105000},
                                         {ColorTransformKind::kSatMod, 103000}}));
  EXPECT_EQ(g.stops[1].position, 1.0);
  EXPECT_EQ(g.stops[1].color.transforms,
            (std::vector<ColorTransform>{{ColorTransformKind::kLumMod, 80000}}));
  EXPECT_EQ(std::get<LinearShade>(g.shade), (LinearShade{90, false}));
  EXPECT_TRUE(g.rotate_with_shape);

  const double widths[] = {0.75, 1.0, 1.5};
  for (std::size_t i = 0; i < 3; ++i) {
    // Starts from default line properties, so the comparison also demands that every field other
    // than width and fill keeps its default.
    LineProps expected;
    expected.width = widths[i];
    expected.fill = fill_solid(Color::scheme(SchemeSlot::kPhClr));
    EXPECT_EQ(s.line_styles[i], expected) << i;
  }

  EXPECT_EQ(s.effect_styles[0], EffectList{});
  EXPECT_EQ(s.effect_styles[1], EffectList{});
  const EffectList& shadowed = s.effect_styles[2];
  ASSERT_TRUE(shadowed.outer_shadow);
  EXPECT_EQ(shadowed.outer_shadow->alignment, "t");
  EXPECT_EQ(shadowed.outer_shadow->blur_radius, 6);
  EXPECT_EQ(shadowed.outer_shadow->distance, 3);
  EXPECT_EQ(shadowed.outer_shadow->direction, 90);
  EXPECT_FALSE(shadowed.outer_shadow->rotate_with_shape);
  EXPECT_FALSE(shadowed.outer_shadow->inner);
  // An alpha of 102 is 40% of 255, so the shadow is black at 40% opacity.
  EXPECT_EQ(color_resolve_in_scheme(shadowed.outer_shadow->color, ColorScheme{}), rgba(0, 0, 0, 102));
  EXPECT_FALSE(shadowed.glow || shadowed.inner_shadow || shadowed.reflection || shadowed.soft_edge);

  const auto& bg2 = std::get<SolidFill>(s.background_fill_styles[1]);
  EXPECT_EQ(bg2.color.transforms,
            (std::vector<ColorTransform>{{ColorTransformKind::kTint, 95000},
                                         {ColorTransformKind::kSatMod, 170000}}));
  // 85000 is 85%; only the value of the first transform is checked here, not its kind.
  EXPECT_EQ(std::get<GradientFill>(s.background_fill_styles[2]).stops[1].color.transforms[0].value,
            85000);
}

}  // namespace
}  // namespace quarvelin::model
