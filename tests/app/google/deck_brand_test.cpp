// The deck brand: background and darkness, text defaults by vote, the master's decorations, the
// chart palette, and the brand written for run styles, notes, assistants and charts.
#include <gtest/gtest.h>

#include "base/json.h"
#include "google/deck_brand.h"
#include "google/slides_colors.h"
#include "testing/gslides_deck_builder.h"

namespace pelnor {
namespace {

using base::json::Json;
using google::BrandTextStyle;
using google::DeckBrand;
using testing::GslidesBox;
using testing::GslidesDeckBuilder;
using testing::GslidesParagraphSpec;

// LIGHT1 is deliberately not pure white, so a colour taken from the scheme can be told apart from
// the plain #ffffff that a deck without a scheme gets. ACCENT1 is too pale to pass the contrast
// check on a white background.
const std::vector<std::pair<std::string, std::string>> kScheme = {
    {"DARK1", "#111111"}, {"LIGHT1", "#fafafa"}, {"ACCENT1", "#ffff00"}, {"ACCENT2", "#1b7a6e"}, {"ACCENT3", "#c0392b"}};

// An empty optional leaves that field of the style unset, which is not the same as a stated value:
// bold = false is a vote for plain text, while an absent bold is no vote at all.
GslidesParagraphSpec styled(const char* text, std::optional<std::string> font, std::optional<std::string> color = {},
                            std::optional<bool> bold = {}) {
  GslidesParagraphSpec p{text, {}, {}, {}};
  p.style.font = std::move(font);
  p.style.color = std::move(color);
  p.style.bold = bold;
  return p;
}

Json body_box(const std::string& id, std::vector<GslidesParagraphSpec> runs) {
  return testing::gslides_text_box(id, GslidesBox{0, 0, 10, 10}, runs);
}

// A plain rectangle with a solid RGB fill, the kind of shape whose fill counts towards the chart
// palette.
Json filled(const std::string& id, const std::string& hex) {
  return testing::gslides_filled(testing::gslides_shape(id, "RECTANGLE", GslidesBox{0, 0, 10, 10}), hex);
}

// Shortcut for decks the builder can express in full. Tests that must edit the JSON after build()
// call deck_brand_read themselves.
DeckBrand brand_of(const GslidesDeckBuilder& builder) { return google::deck_brand_read(builder.build()); }

// The slide's own background is taken before the master's, and darkness follows from whichever was
// taken. With neither present the background stays empty and the deck counts as light.
TEST(GslidesModelBrand, BackgroundAndDarkness) {
  struct Case {
    const char* name;
    std::optional<std::string> slide_background, master_background;
    bool not_rendered_slide;
    std::optional<std::string> background;
    bool dark;
  };
  const Case cases[] = {
      {"white slide", "#ffffff", std::nullopt, false, "#ffffff", false},
      {"black slide on a white master", "#000000", "#ffffff", false, "#000000", true},
      {"a slide fill that is not rendered is passed over", "#000000", "#ffffff", true, "#ffffff", false},
      {"nothing anywhere", std::nullopt, std::nullopt, false, std::nullopt, false},
      {"dark blue", "#1a237e", std::nullopt, false, "#1a237e", true},
  };
  for (const Case& c : cases) {
    GslidesDeckBuilder builder;
    builder.master("m", {}, kScheme, c.master_background).slide("s", "l", "m", {}, std::nullopt, c.slide_background);
    Json presentation = builder.build();
    // The fill colour stays in the JSON and just its state changes, so the reader has to look at
    // propertyState to fall through from the slide's #000000 to the master's #ffffff.
    if (c.not_rendered_slide)
      presentation["slides"][0]["pageProperties"]["pageBackgroundFill"]["propertyState"] = "NOT_RENDERED";
    const DeckBrand brand = google::deck_brand_read(presentation);
    EXPECT_EQ(brand.background, c.background) << c.name;
    EXPECT_EQ(brand.dark_background, c.dark) << c.name;
  }
  // A theme-coloured background resolves through the first master's scheme, aliases included.
  Json themed = GslidesDeckBuilder().master("m", {}, kScheme).build();
  // Replaces the built slides with one that holds nothing but a theme-coloured background. kScheme
  // has no TEXT1 entry, so the name must first be mapped to DARK1, which gives #111111.
  themed["slides"] = Json::array({Json{{"pageProperties", {{"pageBackgroundFill", {{"solidFill", {{"color", {{"themeColor", "TEXT1"}}}}}}}}}}});
  EXPECT_EQ(google::deck_brand_read(themed).background, "#111111");
}

// Font, colour and bold are voted on separately, so one resulting style can mix boxes: here the
// body font comes from box b and the colour from box a, the one non-blank body text that states a
// colour.
TEST(GslidesModelBrand, TextDefaultsByVote) {
  GslidesDeckBuilder builder;
  builder.master("m",
                 {testing::gslides_placeholder("m_title", "TITLE", 0, GslidesBox{0, 0, 1, 1}, std::nullopt,
                                               {styled("Master", "Georgia", "#222222", true)}),
                  testing::gslides_placeholder("m_body", "BODY", 0, GslidesBox{0, 0, 1, 1}, std::nullopt,
                                               {styled("Master body", "Georgia")})},
                 kScheme)
      .slide("s1", "l", "m",
             {body_box("a", {styled("one", "Inter"), styled("two", "Inter"), styled("three", "Inter", "#333333")}),
              body_box("b", {styled("one", "Arial"), styled("two", "Arial"), styled("three", "Arial", std::nullopt, false)}),
              body_box("blank", {styled("   ", "Comic Sans", "#ff0000"), styled("", "Comic Sans")}),
              // A title placeholder on a slide without any stated style: the master's votes decide.
              testing::gslides_placeholder("s_title", "TITLE", 0, std::nullopt, "m_title", {styled("Hello", std::nullopt)})});
  const DeckBrand brand = brand_of(builder);
  // Inter and Arial have three votes each and "Arial" sorts before "Inter". Bold is false rather
  // than empty because one paragraph states it.
  EXPECT_EQ(brand.body, (BrandTextStyle{"Arial", "#333333", false}));  // a tie goes to the first in byte order
  // The slide's title states no font, colour or bold, so all three values come from the title
  // placeholder on the master.
  EXPECT_EQ(brand.title, (BrandTextStyle{"Georgia", "#222222", true}));
}

// On a dark background a text style without a colour gets a light one: LIGHT1 where the scheme has
// it, otherwise #ffffff. A deck that states nothing at all is left without defaults.
TEST(GslidesModelBrand, DarkDecksLightenUnsetColours) {
  GslidesDeckBuilder stated;
  stated.master("m", {}, kScheme, "#000000")
      .slide("s", "l", "m", {testing::gslides_placeholder("t", "TITLE", 0, std::nullopt, std::nullopt, {styled("Title", "Inter")})});
  const DeckBrand brand = brand_of(stated);
  EXPECT_TRUE(brand.dark_background);
  EXPECT_EQ(brand.title.color, "#fafafa");  // LIGHT1
  // No body text exists in this deck, yet the body style is given the light colour too, so a style
  // can carry a colour without a font.
  EXPECT_EQ(brand.body.color, "#fafafa");

  GslidesDeckBuilder silent;
  // Differs from no_light below in one point: its text states no font. That is enough to keep both
  // styles empty, even though the background is dark.
  silent.master("m", {}, {}, "#000000").slide("s", "l", "m", {body_box("b", {styled("x", std::nullopt)})});
  const DeckBrand plain = brand_of(silent);
  EXPECT_TRUE(plain.dark_background);
  EXPECT_EQ(plain.title, BrandTextStyle{});
  EXPECT_EQ(plain.body, BrandTextStyle{});

  GslidesDeckBuilder no_light;
  no_light.master("m", {}, {}, "#000000").slide("s", "l", "m", {body_box("b", {styled("x", "Inter")})});
  // The font is stated in a body box, but the title is lightened as well. Without a scheme there
  // is no LIGHT1 to use, hence plain white.
  EXPECT_EQ(brand_of(no_light).title.color, "#ffffff");
}

// Candidates are the saturated shape fills that stand out from the background, ordered by how
// often they occur. Scheme accents are used when the fills yield none, and they are not added to
// fill up a short list.
TEST(GslidesModelBrand, PaletteFromFillsThenAccents) {
  std::vector<Json> shapes;
  for (int i = 0; i < 5; ++i) shapes.push_back(filled("red" + std::to_string(i), "#ff0000"));
  for (int i = 0; i < 7; ++i) shapes.push_back(filled("blue" + std::to_string(i), "#0000ff"));
  shapes.push_back(filled("grey", "#eeeeee"));
  shapes.push_back(filled("yellow", "#ffff00"));
  shapes.push_back(filled("black", "#000000"));
  Json placeholder = testing::gslides_placeholder("p", "BODY", 0, GslidesBox{0, 0, 1, 1});
  placeholder["shape"]["shapeProperties"]["shapeBackgroundFill"] =
      Json{{"solidFill", {{"color", {{"rgbColor", testing::gslides_rgb("#00ff00")}}}}}};
  shapes.push_back(placeholder);
  GslidesDeckBuilder builder;
  builder.master("m", {}, kScheme, "#ffffff").slide("s", "l", "m", shapes);
  // Blue comes first with 7 shapes against 5 for red. Grey and black have no saturation, and
  // yellow is saturated but nearly invisible on white, so none of the three appears.
  EXPECT_EQ(brand_of(builder).chart_palette, (std::vector<std::string>{"#0000ff", "#ff0000"}));

  // Equal counts sort by colour text; more than six candidates keep six.
  std::vector<Json> many;
  // Seven distinct colours with one shape each. In text order #804000 comes last, right behind
  // #800080, so it is the one that falls off the end of the six.
  for (const char* hex : {"#800000", "#008000", "#000080", "#800080", "#008080", "#804000", "#400080"})
    many.push_back(filled(hex, hex));
  GslidesDeckBuilder wide;
  wide.master("m", {}, kScheme, "#ffffff").slide("s", "l", "m", many);
  EXPECT_EQ(brand_of(wide).chart_palette,
            (std::vector<std::string>{"#000080", "#008000", "#008080", "#400080", "#800000", "#800080"}));

  // Without saturated fills the accents stand in, still checked against the background: yellow
  // on white (about 1.07) is left out.
  GslidesDeckBuilder accents;
  accents.master("m", {}, kScheme, "#ffffff").slide("s", "l", "m", {filled("grey", "#777777")});
  // The remaining accents keep their scheme order, ACCENT2 before ACCENT3. The dark and light
  // entries of the scheme are not used as chart colours.
  EXPECT_EQ(brand_of(accents).chart_palette, (std::vector<std::string>{"#1b7a6e", "#c0392b"}));

  // No colour scheme: theme-coloured fills count for nothing and there are no accents.
  Json themed = filled("t", "#000000");
  // Assigning the whole colour object drops the rgbColor that filled() wrote. Had it stayed, the
  // fill would still resolve to a colour without any scheme.
  themed["shape"]["shapeProperties"]["shapeBackgroundFill"]["solidFill"]["color"] = Json{{"themeColor", "ACCENT1"}};
  GslidesDeckBuilder schemeless;
  schemeless.master("m", {}).slide("s", "l", "m", {themed});
  const DeckBrand bare = brand_of(schemeless);
  EXPECT_TRUE(bare.chart_palette.empty());
  EXPECT_EQ(bare.background, std::nullopt);
}

// Decorations are the elements of the first master that are not placeholders, listed in element
// order with their boxes. Elements of a second master are not collected.
TEST(GslidesModelBrand, MasterDecorations) {
  Json unsized = testing::gslides_image("unsized", GslidesBox{0, 0, 1, 1}, "u");
  // An element without a size has no box to report, so it is missing from the expected list.
  unsized.erase("size");
  Json nameless = testing::gslides_line("x", GslidesBox{1, 1, 1, 1});
  // With neither a name nor an object id to show, the line is listed under the fixed label "master
  // element".
  nameless.erase("objectId");
  GslidesDeckBuilder builder;
  builder
      .master("m", {testing::gslides_named(testing::gslides_image("logo_id", GslidesBox{100, 200, 300, 400}, "u"), "Logo"),
                    testing::gslides_image("bar", GslidesBox{0, 5000, 9144000, 100}, "u"), unsized, nameless,
                    testing::gslides_placeholder("number", "SLIDE_NUMBER", 0, GslidesBox{1, 1, 1, 1})})
      .master("second", {testing::gslides_image("other", GslidesBox{1, 1, 1, 1}, "u")});
  const DeckBrand brand = brand_of(builder);
  // A name given to the element wins over its id, so logo_id is listed as "Logo", while the
  // unnamed bar is listed by its id.
  EXPECT_EQ(brand.decorations, (std::vector<google::MasterDecoration>{{"Logo", {100, 200, 300, 400}},
                                                                       {"bar", {0, 5000, 9144000, 100}},
                                                                       {"master element", {1, 1, 1, 1}}}));
}

// Each writer leaves out what the brand does not state. They treat bold = false differently, which
// is why the body style here sets it: brand_text_style_json writes it, but the summary and
// brand_json drop it.
TEST(GslidesModelBrand, WrittenForRunsNotesAssistantsAndCharts) {
  DeckBrand brand;
  brand.title = BrandTextStyle{"Inter", "#333333", true};
  brand.body = BrandTextStyle{std::nullopt, "#444444", false};
  brand.chart_palette = {"#1b7a6e", "#c0392b"};
  brand.dark_background = false;

  // The comparisons are on exact text, so they also fix the key order, which is alphabetical.
  EXPECT_EQ(base::json::write(google::brand_text_style_json(brand.title)),
            R"({"bold":true,"color":"#333333","font":"Inter"})");
  EXPECT_EQ(base::json::write(google::brand_text_style_json(brand.body)), R"({"bold":false,"color":"#444444"})");
  EXPECT_EQ(base::json::write(google::brand_text_style_json({})), "{}");
  EXPECT_EQ(google::brand_text_style_summary(brand.title), "font Inter, colour #333333, bold");
  EXPECT_EQ(google::brand_text_style_summary(brand.body), "colour #444444");
  EXPECT_EQ(google::brand_text_style_summary({}), "");
  EXPECT_EQ(base::json::write(google::brand_json(brand)),
            R"({"body":{"color":"#444444"},"chart_palette":["#1b7a6e","#c0392b"],"dark_background":false,)"
            R"("title":{"bold":true,"color":"#333333","font":"Inter"}})");
  // dark_background has no unset state, so it is written even for an empty brand; empty styles and
  // an empty palette are not.
  EXPECT_EQ(base::json::write(google::brand_json(DeckBrand{})), R"({"dark_background":false})");

  const std::string colour = R"({"fontColor":"#444444"})";
  // Every text part of a chart, the chart title included, takes the body colour #444444 and not
  // the title's #333333. The body states no font, so fontFamily falls back to the title's Inter.
  EXPECT_EQ(base::json::write(google::brand_chart_style_json(brand)),
            R"({"axisLabels":)" + colour + R"(,"dataLabels":)" + colour + R"(,"fontFamily":"Inter","footnote":)" +
                colour + R"(,"legend":)" + colour + R"(,"palette":["#1b7a6e","#c0392b"],"subtitle":)" + colour +
                R"(,"title":)" + colour + R"(,"totals":)" + colour + "}");
  DeckBrand palette_only;
  palette_only.chart_palette = {"#1b7a6e"};
  // A palette alone does not produce a chart style: with no text defaults the result is an empty
  // object.
  EXPECT_EQ(base::json::write(google::brand_chart_style_json(palette_only)), "{}");

  // Comparing addresses shows that the function returns a reference into the brand passed in, not
  // a copy, so the brand must outlive the result.
  EXPECT_EQ(&google::brand_text_style_for_placeholder(brand, "title"), &brand.title);
  EXPECT_EQ(&google::brand_text_style_for_placeholder(brand, "Centered_Title"), &brand.title);
  // The type is matched as a whole and without regard to case, so SUBTITLE is body text although
  // it contains TITLE. A missing type is body text too.
  EXPECT_EQ(&google::brand_text_style_for_placeholder(brand, "SUBTITLE"), &brand.body);
  EXPECT_EQ(&google::brand_text_style_for_placeholder(brand, std::nullopt), &brand.body);
}

TEST(GslidesModelBrand, ColoursAndLuminance) {
  // 0.5 * 255 = 127.5 rounds up to 128, which is hex 80. A channel that is not a number counts as
  // 0.
  EXPECT_EQ(google::slides_rgb_hex(Json{{"red", 1.0}, {"green", 0.5}, {"blue", "x"}}), "#ff8000");
  // Channels are clamped to the range 0 to 1 before scaling, and the absent blue counts as 0.
  EXPECT_EQ(google::slides_rgb_hex(Json{{"red", 2}, {"green", -1}}), "#ff0000");
  EXPECT_EQ(google::slides_rgb_hex(Json::object()), "#000000");
  EXPECT_DOUBLE_EQ(google::hex_color_luminance("#ffffff"), 1.0);
  EXPECT_DOUBLE_EQ(google::hex_color_luminance("#000000"), 0.0);
  // Text that is not a hex colour yields luminance 0, the same as black, instead of an error.
  EXPECT_DOUBLE_EQ(google::hex_color_luminance("#zz0000"), 0.0);
  // Yellow has luminance 0.2126 + 0.7152 = 0.9278, so the ratio is (1 + 0.05) / (0.9278 + 0.05),
  // about 1.07.
  EXPECT_NEAR(google::hex_color_contrast_ratio("#ffff00", "#ffffff"), 1.07, 0.01);
  // The largest possible ratio: 1.05 / 0.05.
  EXPECT_DOUBLE_EQ(google::hex_color_contrast_ratio("#000000", "#ffffff"), 21.0);
  const google::ThemeColorMap theme = {{"LIGHT2", "#eeeeee"}, {"ACCENT1", "#123456"}};
  // BACKGROUND2 is an alias of LIGHT2. TEXT1 on the next line is an alias of DARK1, which this map
  // lacks, so it gives no colour rather than a default.
  EXPECT_EQ(google::slides_color_resolve(Json{{"themeColor", "BACKGROUND2"}}, theme), "#eeeeee");
  EXPECT_EQ(google::slides_color_resolve(Json{{"themeColor", "TEXT1"}}, theme), std::nullopt);
  EXPECT_EQ(google::slides_color_resolve(Json{{"themeColor", "ACCENT1"}}, {}), std::nullopt);
  // An rgbColor that is present wins over themeColor even when empty, and an empty one means black
  // because absent channels are 0.
  EXPECT_EQ(google::slides_color_resolve(Json{{"rgbColor", Json::object()}, {"themeColor", "ACCENT1"}}, theme), "#000000");
}

}  // namespace
}  // namespace pelnor
