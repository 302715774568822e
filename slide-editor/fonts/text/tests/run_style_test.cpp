#include "slide-editor/fonts/text/run_style.h"

#include <gtest/gtest.h>

#include "slide-editor/fonts/fontdb/database.h"
#include "slide-editor/fonts/fontdb/font_class.h"
#include "slide-editor/fonts/fontdb/resolve.h"
#include "slide-editor/fonts/text/tests/text_fixtures.h"
#include "slide-editor/model/inheritance.h"

namespace quarvelin::fonts {
namespace {

using testing::Deck;

TEST(RunStyle, DefaultsOfARunWithoutProperties) {
  Deck deck;
  const ShapedRun run = resolve_run_font(deck.context, {}, 1, std::nullopt);
  EXPECT_EQ(run.style_name, "Regular");
  // With no size in the properties and a scale of 1, the run falls back to 18.
  EXPECT_EQ(run.size, 18);
  EXPECT_EQ(run.color, model::text_run_color(deck.context, {}));
  EXPECT_EQ(run.underline_kind, kNoUnderline);
  EXPECT_EQ(run.strike, kNoStrike);
  EXPECT_FALSE(run.kerning);
  EXPECT_EQ(run.face->family, "Layout Test");
}

TEST(RunStyle, SizesKerningAndStyles) {
  Deck deck("Carlito");
  struct Case {
    const char* name;
    model::RunProps props;
    double scale;
    double size;
    bool kerning;
  };
  // An absent kern and a kern of 0 are separate inputs, though the cases below expect both to
  // leave kerning off.
  const auto with = [](double size, std::optional<double> kern) {
    model::RunProps p;
    p.size = size;
    p.kern = kern;
    return p;
  };
  // Clamping comes after scaling: 3000 * 2 = 6000 is cut to 4000, and 1 * 0.25 is raised to 0.5.
  // Kerning starts at the threshold itself, and both sides are scaled: 20 at 0.5 gives 10 against
  // 12 * 0.5 = 6, so it kerns, whereas an unscaled 12 would have turned it off.
  const Case cases[] = {
      {"clamped to 4000", with(3000, std::nullopt), 2, 4000, false},
      {"clamped to 0.5", with(1, std::nullopt), 0.25, 0.5, false},
      {"kerned at the threshold", with(12, 12), 1, 12, true},
      {"not kerned below it", with(11.5, 12), 1, 11.5, false},
      {"the threshold scales too", with(20, 12), 0.5, 10, true},
      {"a zero threshold never kerns", with(20, 0), 1, 20, false},
  };
  for (const auto& c : cases) {
    const ShapedRun run = resolve_run_font(deck.context, c.props, c.scale, std::nullopt);
    EXPECT_EQ(run.size, c.size) << c.name;
    EXPECT_EQ(run.kerning, c.kerning) << c.name;
  }
  // Emboldening depends on the face found, not on the bold flag alone: the same bold request uses
  // a real face in Carlito and a synthetic one in Layout Test.
  model::RunProps bold;
  bold.bold = true;
  EXPECT_FALSE(resolve_run_font(deck.context, bold, 1, std::nullopt).synthetic_bold);  // Carlito Bold
  bold.latin = "Layout Test";  // a Regular face only
  const ShapedRun synthetic = resolve_run_font(deck.context, bold, 1, std::nullopt);
  EXPECT_TRUE(synthetic.synthetic_bold);
  // The style name reports what was asked for, even though the face behind it is Regular.
  EXPECT_EQ(synthetic.style_name, "Bold");
  model::RunProps semibold;
  semibold.bold = true;
  semibold.latin = "Inter";
  // Inter's fixture faces: Regular, SemiBold (600), Bold; bold picks 700, never emboldened.
  EXPECT_FALSE(resolve_run_font(deck.context, semibold, 1, std::nullopt).synthetic_bold);
}

TEST(RunStyle, AMissingFamilyWithoutABoldFaceIsEmboldenedFromItsStandInsRegularFace) {
  // Both stand in as DejaVu Sans (Regular and Bold in the fixtures); only Verdana ships a bold.
  Deck deck;
  struct Case {
    const char* family;
    bool bold, italic;
    const char* queried;  // the style asked of the stand-in
    double weight_below;  // the face drawn is lighter than this
    bool synthetic_bold;
    double width_scale;  // Lucida Sans is narrower than its stand-in
  };
  // A style the named family lacks is dropped from the query. Lucida Sans Unicode has neither bold
  // nor italic, so bold italic asks for Regular and the weight is synthesised. Tahoma loses just
  // the italic, and Franklin Gothic Medium keeps its italic but needs synthetic bold.
  const Case cases[] = {
      {"Lucida Sans Unicode", true, false, "Regular", 550, true, 0.96},
      {"Lucida Sans Unicode", true, true, "Regular", 550, true, 0.96},
      {"Verdana", true, false, "Bold", 1000, false, 1},
      {"Tahoma", true, true, "Bold", 1000, false, 1},  // a bold face but no italic
      {"Franklin Gothic Medium", true, true, "Italic", 1000, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.family);
    model::RunProps props;
    props.latin = c.family;
    props.bold = c.bold;
    props.italic = c.italic;
    EXPECT_EQ(font_stand_in_style(font_database(), c.family, c.bold, c.italic), c.queried);
    const ShapedRun run = resolve_run_font(deck.context, props, 1, std::nullopt);
    EXPECT_LT(run.face->weight, c.weight_below);
    EXPECT_EQ(run.synthetic_bold, c.synthetic_bold);
    EXPECT_EQ(run.width_scale, c.width_scale);
    // Each case is bold, so italic alone decides between the two names, whichever style was
    // queried.
    EXPECT_EQ(run.style_name, c.bold && c.italic ? "Bold Italic" : "Bold");
  }
  // Family lookup ignores case, and a family it doesn't know gets the default FamilyFaces.
  EXPECT_EQ(font_family_faces("LUCIDA SANS UNICODE"), (FamilyFaces{.bold = false, .italic = false}));
  EXPECT_EQ(font_family_faces("Some Family"), FamilyFaces{});
  EXPECT_EQ(font_stand_in_style(font_database(), "Lucida Sans Unicode", false, false), "Regular");
  // The share holds for the family's own stand-in only, and an installed family keeps its widths.
  EXPECT_EQ(font_family_width("Lucida Grande", "DejaVu Sans"), 0.96);
  EXPECT_EQ(font_family_width("Lucida Sans Unicode", "Liberation Sans"), 1);
  EXPECT_EQ(font_stand_in_width(font_database(), "DejaVu Sans", *font_resolve_family(font_database(), "DejaVu Sans", "Regular")), 1);
}

TEST(RunStyle, TypefacesColoursAndTokens) {
  Deck deck;
  // The theme is edited after the deck is built, and the context must see these values when the
  // runs below are resolved. Major and minor names differ so that a mix-up between them shows.
  deck.master->theme.font_scheme.major.east_asian = "Major EA";
  deck.master->theme.font_scheme.minor.east_asian = "Minor EA";
  deck.master->theme.font_scheme.major.complex_script = "Major CS";
  deck.master->theme.font_scheme.minor.complex_script = " ";
  model::RunProps title;
  // The theme reference in the Latin typeface also decides which font set supplies the East Asian
  // and complex script names.
  title.latin = "+mj-lt";
  const ShapedRun t = resolve_run_font(deck.context, title, 1, std::nullopt);
  EXPECT_TRUE(t.major_font);
  EXPECT_EQ(t.ea_typeface, "Major EA");
  EXPECT_EQ(t.cs_typeface, "Major CS");
  const ShapedRun body = resolve_run_font(deck.context, {}, 1, std::nullopt);
  EXPECT_EQ(body.ea_typeface, "Minor EA");
  EXPECT_EQ(body.cs_typeface, std::nullopt);  // blank after trimming
  EXPECT_EQ(body.sym_typeface, std::nullopt);

  model::RunProps gradient;
  gradient.fill = model::GradientFill{};
  const ShapedRun g = resolve_run_font(deck.context, gradient, 1, std::nullopt);
  // A gradient run still carries a solid colour, opaque black here, beside the gradient itself.
  EXPECT_EQ(g.color, model::rgba(0, 0, 0, 255));
  EXPECT_TRUE(g.gradient.has_value());
  model::RunProps none;
  none.fill = model::NoFill{};
  EXPECT_EQ(resolve_run_font(deck.context, none, 1, std::nullopt).fill_alpha, 0);
  // The override replaces the run's own colour even when the fill is NoFill.
  EXPECT_EQ(resolve_run_font(deck.context, none, 1, model::rgba(1, 2, 3)).color, model::rgba(1, 2, 3));

  model::RunProps strike;
  // An explicit kNone must resolve to the same value as a strike that was never set.
  strike.strike = model::TextStrike::kNone;
  EXPECT_EQ(resolve_run_font(deck.context, strike, 1, std::nullopt).strike, kNoStrike);
  strike.strike = model::TextStrike::kDouble;
  EXPECT_EQ(resolve_run_font(deck.context, strike, 1, std::nullopt).strike, 2);

  model::RunProps shadow;
  shadow.outer_shadow = model::Shadow{};
  // Distance is scaled and then split by an angle in degrees: 2 * 2 = 4 at 90 gives dx = 0 and dy
  // = 4, so 90 points along positive y. The cosine isn't exactly zero in floating point, hence the
  // tolerance. A negative blur becomes 0.
  shadow.outer_shadow->distance = 2;
  shadow.outer_shadow->direction = 90;
  shadow.outer_shadow->blur_radius = -1;
  const ShapedRun s = resolve_run_font(deck.context, shadow, 2, std::nullopt);
  ASSERT_TRUE(s.shadow.has_value());
  EXPECT_NEAR(s.shadow->dx, 0, 1e-12);
  EXPECT_NEAR(s.shadow->dy, 4, 1e-12);
  EXPECT_EQ(s.shadow->blur, 0);
}

TEST(RunStyle, UnderlineTokensAndRightToLeftLanguages) {
  // Absent and "none" share one value, and "Sng" resolves like "sng". For dotted and dashed lines
  // the first number goes from 0 to 1 when heavy while the second selects the pattern; wavy lines
  // mark heavy in the second number instead. "wavyDbl" resolves to the same pair as "dbl".
  const std::pair<std::optional<std::string_view>, std::pair<std::uint8_t, std::uint8_t>> tokens[] = {
      {std::nullopt, {255, 0}}, {"none", {255, 0}},         {"sng", {2, 0}},      {"words", {2, 0}},
      {"Sng", {2, 0}},          {"dbl", {3, 0}},            {"heavy", {4, 0}},    {"dotted", {0, 0}},
      {"dottedHeavy", {1, 0}},  {"dash", {0, 1}},           {"dashHeavy", {1, 1}}, {"dashLong", {0, 2}},
      {"dashLongHeavy", {1, 2}}, {"dotDash", {0, 3}},       {"dotDashHeavy", {1, 3}}, {"dotDotDash", {0, 4}},
      {"dotDotDashHeavy", {1, 4}}, {"wavy", {6, 0}},        {"wavyHeavy", {6, 1}}, {"wavyDbl", {3, 0}},
  };
  for (const auto& [token, style] : tokens) EXPECT_EQ(underline_style(token), style) << token.value_or("-");
  // Case is ignored, and either a hyphen or an underscore ends the language part, so "he_IL" is
  // judged by "he".
  for (const char* tag : {"ar", "AR-sa", "he_IL", "iw", "fa-IR", "ur", "yi", "ji", "ps", "sd", "ug", "dv", "syr",
                          "ckb", "arc"}) {
    EXPECT_TRUE(language_is_rtl(tag)) << tag;
  }
  // The language part must match in full: "ara" and "arab" begin with "ar" yet are rejected, and
  // "-ar" has an empty language part.
  for (const char* tag : {"", "-ar", "en-US", "ara", "arab", "h"}) EXPECT_FALSE(language_is_rtl(tag)) << tag;
}

}  // namespace
}  // namespace quarvelin::fonts
