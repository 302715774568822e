/*
 * Turns a constant table of names, hex colours and font pairs into complete themes. Each row goes
 * through build, which parses its colours, and then builtin_theme_build, which adds the one format
 * scheme they all share. That scheme can be shared because its fills and lines name the
 * placeholder colour phClr instead of a theme's own colour. The table's order matters: its first
 * row is also the default theme, which is built once and then copied.
 */
#include <array>
#include <string_view>

#include "slide-editor/model/theme.h"

namespace quarvelin::model {
namespace {

// phClr stands for the colour that a shape's style reference supplies, so the transforms adjust
// whatever colour is put in its place.
Color ph_color(std::vector<ColorTransform> transforms = {}) {
  Color c = Color::scheme(SchemeSlot::kPhClr);
  c.transforms = std::move(transforms);
  return c;
}

// Two phClr stops darkened by the given luminance factors (in 1/100000), top to bottom.
Fill format_gradient_fill(std::int32_t first, std::int32_t last) {
  GradientFill g;
  // Factors above 100000 brighten: 110000 is 1.1 times the luminance. Only this first stop also
  // raises the saturation, to 103 %.
  g.stops.push_back({0.0, ph_color({{ColorTransformKind::kLumMod, first},
                                    {ColorTransformKind::kSatMod, 103000}})});
  g.stops.push_back({1.0, ph_color({{ColorTransformKind::kLumMod, last}})});
  g.shade = LinearShade{90, false};
  return g;
}

LineProps format_line(double width) {
  LineProps line;
  line.width = width;
  line.fill = fill_solid(ph_color());
  return line;
}

// The views point at string literals, so the table owns no memory and can be constexpr.
struct BuiltinTheme {
  std::string_view name;
  // Position gives the meaning: build copies entry i to colour i of the scheme. A row with fewer
  // than twelve entries would still compile, leaving empty views at its end.
  std::array<std::string_view, 12> colors;
  std::string_view major;
  std::string_view minor;
};

// Keep the default theme first, since theme_default takes entry 0; builtin_themes returns the rows
// in this order.
constexpr BuiltinTheme kBuiltinThemes[] = {
    {"Slide editor",
     {"000000", "FFFFFF", "1E2B3C", "EDEBE7", "2E6FD8", "F26B1D", "2EA36F", "8A5CD8", "D83F6B",
      "E3B21C", "2E6FD8", "7A5BA6"},
     "Inter", "Inter"},
    {"Harbor",
     {"0B1F2A", "FFFFFF", "12384D", "E4EEF2", "1B7FA6", "36B3A8", "F2C14E", "F78154", "5D576B",
      "8AA29E", "1B7FA6", "5D576B"},
     "Merriweather", "Open Sans"},
    {"Ember",
     {"1A1A1A", "FFFCF7", "3D2B1F", "F6EDE3", "D9480F", "F59F00", "A61E4D", "5C940D", "1971C2",
      "862E9C", "D9480F", "862E9C"},
     "Montserrat", "Lato"},
    {"Meadow",
     {"14281D", "FFFFFF", "2D4A37", "EEF5EE", "4C9A2A", "A4C639", "2F6F4E", "E9B44C", "9B2915",
      "50A2A7", "2F6F4E", "9B2915"},
     "Merriweather", "Open Sans"},
    {"Nocturne",
     {"FFFFFF", "121826", "F2F4F8", "1E2638", "7C5CFF", "00C2A8", "FF6B9A", "FFC53D", "4DA3FF",
      "B2F35F", "7C5CFF", "FF6B9A"},
     "Inter", "Inter"},
    {"Paper",
     {"262626", "FFFFFF", "404040", "F2F2F2", "595959", "8C8C8C", "C0504D", "4F81BD", "9BBB59",
      "F79646", "4F81BD", "8064A2"},
     "Playfair Display", "Lato"},
    {"Coral Reef",
     {"0F2A33", "FFFFFF", "0E4D64", "FDF1EC", "FF6F59", "254441", "43AA8B", "B2B09B", "EF3054",
      "3F88C5", "3F88C5", "EF3054"},
     "Poppins", "Nunito Sans"},
    {"Slate",
     {"111827", "FFFFFF", "374151", "F3F4F6", "6366F1", "0EA5E9", "10B981", "F59E0B", "EF4444",
      "8B5CF6", "6366F1", "8B5CF6"},
     "Roboto", "Roboto"},
};

Theme build(const BuiltinTheme& b) {
  std::array<Rgba, 12> colors{};
  for (std::size_t i = 0; i < colors.size(); ++i) {
    // A colour that does not parse turns black without any error, so a typing mistake in the table
    // shows only in the theme's look.
    colors[i] = color_parse_hex(b.colors[i]).value_or(kOpaqueBlack);
  }
  return builtin_theme_build(b.name, colors, b.major, b.minor);
}

}  // namespace

// Shapes pick these styles by their position in each list, so reordering a list changes how styled
// shapes look.
FormatScheme format_scheme_default() {
  FormatScheme s;
  s.name = "Slide editor";
  s.fill_styles = {fill_solid(ph_color()), format_gradient_fill(110000, 92000),
                   format_gradient_fill(105000, 80000)};
  s.line_styles = {format_line(0.75), format_line(1.0), format_line(1.5)};

  Shadow shadow;
  shadow.color = Color::srgb(kOpaqueBlack);
  // An alpha of 40000 leaves the black 40 % opaque.
  shadow.color.transforms = {{ColorTransformKind::kAlpha, 40000}};
  shadow.alignment = "t";
  shadow.blur_radius = 6;
  shadow.distance = 3;
  shadow.direction = 90;
  shadow.rotate_with_shape = false;
  EffectList subtle_shadow;
  subtle_shadow.outer_shadow = shadow;
  // Only the third effect style casts the shadow; the first two are empty but must stay to hold
  // their positions.
  s.effect_styles = {EffectList{}, EffectList{}, subtle_shadow};

  s.background_fill_styles = {
      fill_solid(ph_color()),
      fill_solid(ph_color({{ColorTransformKind::kTint, 95000}, {ColorTransformKind::kSatMod, 170000}})),
      format_gradient_fill(102000, 85000)};
  return s;
}

// One name serves the theme, its colour scheme and its font scheme, while the format scheme keeps
// its own. Only the Latin typefaces are set.
Theme builtin_theme_build(std::string_view name, const std::array<Rgba, 12>& colors,
                          std::string_view major, std::string_view minor) {
  Theme t;
  t.name = std::string(name);
  t.color_scheme.name = t.name;
  t.color_scheme.colors = colors;
  t.font_scheme.name = t.name;
  t.font_scheme.major.latin = std::string(major);
  t.font_scheme.minor.latin = std::string(minor);
  t.format_scheme = format_scheme_default();
  return t;
}

std::vector<Theme> builtin_themes() {
  std::vector<Theme> themes;
  themes.reserve(std::size(kBuiltinThemes));
  for (const BuiltinTheme& b : kBuiltinThemes) themes.push_back(build(b));
  return themes;
}

// Every read starts from the default theme, often several times: build the first entry once.
Theme theme_default() {
  // Built on the first call; the language makes this initialisation safe across threads. Callers
  // get a copy, so their edits never reach the cached theme.
  static const Theme kDefault = build(kBuiltinThemes[0]);
  return kDefault;
}

}  // namespace quarvelin::model
