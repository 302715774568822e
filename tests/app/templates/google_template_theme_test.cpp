// The theme of a Google Slides template: the colour table checked before anything is fetched,
// one request per master sent in one batch, the refusal for a shared template the user may not
// change, and the readers of the masters' colours and fonts.
#include <cmath>

#include "base/text.h"

#include "google_template_fixture.h"
#include "templates/google_template_theme.h"

namespace pelnor::template_test {
namespace {

using templates::TemplateSpace;

// A full table with one value for all types; a test then spoils a single entry.
Json twelve(std::string value = "#1A2B3C") {
  Json colors = Json::object();
  for (std::string_view type : templates::kThemeColorTypes) colors[std::string(type)] = value;
  return colors;
}

class GoogleTemplateTheme : public GoogleTemplateFixture {
 protected:
  void SetUp() override {
    GoogleTemplateFixture::SetUp();
    google_.grant("deck-1");
    // The middle master has no objectId, so an update cannot address it; the tests expect it to be
    // left out.
    google_.put_presentation("deck-1", Json{{"presentationId", "deck-1"},
                                            {"title", "Brand"},
                                            {"masters", Json::array({Json{{"objectId", "m1"}}, Json{{"name", "no id"}},
                                                                     Json{{"objectId", "m2"}}})}});
    // t and locked point at the same deck, so a batch sent for the locked one would show in
    // deck-1's count.
    put_google({google("gslides", "t", "Brand", "deck-1"),
                google("gslides", "locked", "Locked", "deck-1", TemplateSpace{"project", "hp-1", "Sales"}, false)},
               {google("gdocs", "d", "Memo", "doc-1")});
  }
  std::size_t google_requests() const { return sent("GET", "/v1/").size() + sent("POST", "/v1/").size(); }
};

TEST_F(GoogleTemplateTheme, ColourTableIsCheckedBeforeAnythingIsFetched) {
  // All twelve names are there but in lower case. Names are matched exactly, so DARK1 is the first
  // one missed.
  Json lower = Json::object();
  for (std::string_view type : templates::kThemeColorTypes) lower[base::ascii_lower(type)] = "#000000";
  // Five digits are too few, and in the next table G is no hex digit. The message quotes the value
  // as it was given, leading space included.
  Json odd = twelve();
  odd["ACCENT3"] = "12345";
  Json letter = twelve();
  letter["HYPERLINK"] = " 12345G";
  struct Case {
    Json colors;
    std::string error;
  };
  const Case cases[] = {
      {lower, "The theme needs a color for DARK1."},
      {odd, "\"12345\" is not a color like #1A2B3C."},
      {letter, "\" 12345G\" is not a color like #1A2B3C."},
  };
  for (const auto& c : cases) {
    const auto set = templates::presentation_template_set_theme_colors(app(), "t", c.colors);
    ASSERT_FALSE(set.has_value());
    EXPECT_EQ(set.error(), c.error);
  }
  EXPECT_EQ(google_requests(), 0u);

  // Outer spaces and repeated # signs are stripped, and the letters may be lower case. 1a, 2b and
  // 3c are 26, 43 and 60, each divided by 255. The pairs run from DARK1 to FOLLOWED_HYPERLINK.
  const auto pairs = templates::theme_color_pairs(twelve(" ##1a2b3c "));
  ASSERT_TRUE(pairs.has_value()) << pairs.error();
  ASSERT_EQ(pairs->size(), 12u);
  EXPECT_EQ((*pairs)[0], (Json{{"type", "DARK1"}, {"color", {{"red", 26.0 / 255}, {"green", 43.0 / 255}, {"blue", 60.0 / 255}}}}));
  EXPECT_EQ((*pairs)[11]["type"], "FOLLOWED_HYPERLINK");
}

TEST_F(GoogleTemplateTheme, EveryMasterWithAnIdGetsTheTwelveColoursInOneBatch) {
  ASSERT_TRUE(templates::presentation_template_set_theme_colors(app(), "t", twelve(" ##1a2b3c ")));
  const auto batches = sent("POST", "/v1/presentations/deck-1:batchUpdate");
  ASSERT_EQ(batches.size(), 1u);
  // The expected pairs come from the plain form #1A2B3C, so the loose form sent above must give
  // equal numbers.
  const Json pairs = templates::theme_color_pairs(twelve()).value();
  const auto request = [&](const char* master) {
    return Json{{"updatePageProperties",
                 {{"objectId", master},
                  {"pageProperties", {{"colorScheme", {{"colors", pairs}}}}},
                  {"fields", "colorScheme.colors"}}}};
  };
  EXPECT_EQ(batches[0].json, (Json{{"requests", Json::array({request("m1"), request("m2")})}}));
  EXPECT_NE(batches[0].body.find("0.10196078431372549"), std::string::npos) << batches[0].body;  // 26/255, not rounded

  struct Refusal {
    std::string id;
    std::string error;
  };
  const Refusal refusals[] = {
      {"locked", "Only the project's owner and administrators can change its templates."},
      {"d", "Only Google Slides templates have theme colors here."},
  };
  for (const auto& r : refusals)
    EXPECT_EQ(templates::presentation_template_set_theme_colors(app(), r.id, twelve()).error(), r.error);
  // Still the one batch from the top of the test: neither refusal sent an update to the deck.
  EXPECT_EQ(sent("POST", "/v1/presentations/deck-1:batchUpdate").size(), 1u);

  // A deck whose only master has no id is treated like one with no master.
  google_.put_presentation("deck-1", Json{{"presentationId", "deck-1"}, {"masters", Json::array({Json::object()})}});
  EXPECT_EQ(templates::presentation_template_set_theme_colors(app(), "t", twelve()).error(),
            "This presentation has no slide master.");
  google_.set_access("deck-1", testing::FakeGoogle::Access::needs_permission);
  // Earlier calls may have left a token in the cache; it is dropped so that the changed access
  // takes effect.
  google::google_token_cache_clear();
  EXPECT_EQ(templates::presentation_template_set_theme_colors(app(), "t", twelve()).error(),
            "Hub can't open this deck. Use the access prompt, then import again.");
  // The same lack of access gives another message here, since reading the theme and setting it
  // tell the user different next steps.
  EXPECT_EQ(templates::presentation_template_theme(app(), "t").error(),
            "Hub can't open this deck yet. Click the access prompt in Hub, then open this tab again.");
  EXPECT_EQ(templates::presentation_template_theme(app(), "d").error(),
            "Only Google Slides templates show their theme here.");
}

Json deck_with(Json masters) { return Json{{"masters", std::move(masters)}}; }

Json scheme(Json colors) { return Json{{"pageProperties", {{"colorScheme", {{"colors", std::move(colors)}}}}}}; }

Json entry(std::string type, Json color) { return Json{{"type", std::move(type)}, {"color", std::move(color)}}; }

TEST(GoogleTemplateThemeReaders, MasterColours) {
  // The result follows this order, not the order of the entries in the deck, and a type with no
  // color leaves no gap.
  const std::vector<std::string_view> types = {"DARK1", "ACCENT1", "ACCENT2"};
  struct Case {
    std::string name;
    Json deck;
    std::vector<std::string> colors;
  };
  // A channel is multiplied by 255 and rounded: 0.5 gives 127.5 and so 80 in hex, 0.2 gives 51, or
  // 33. Absent channels and those that are not numbers count as 0; 2 is clamped to 1 and -1 to 0.
  // Where ACCENT2 comes twice, the blue entry stands first and wins, and DARK1 still leads the
  // result.
  const Case cases[] = {
      {"no masters", Json::object(), {}},
      {"an empty rgbColor fills nothing; later colours move up",
       deck_with({scheme({entry("DARK1", {{"rgbColor", Json::object()}}),
                          entry("ACCENT1", {{"rgbColor", {{"red", 1}, {"green", 0.5}, {"blue", 0}}}})})}),
       {"#FF8000"}},
      {"channels out of range are clamped",
       deck_with({scheme({entry("DARK1", {{"rgbColor", {{"red", 2}, {"green", -1}, {"blue", "x"}}}})})}),
       {"#FF0000"}},
      {"the first entry of a type wins; opaqueColor and bare channels are read",
       deck_with({scheme({entry("ACCENT2", {{"opaqueColor", {{"rgbColor", {{"blue", 1}}}}}}),
                          entry("ACCENT2", {{"rgbColor", {{"red", 1}}}}), entry("DARK1", {{"green", 1}})})}),
       {"#00FF00", "#0000FF"}},
      {"a master without a scheme is passed over",
       deck_with({Json::object(), scheme({entry("ACCENT1", {{"rgbColor", {{"red", 0.2}}}})})}),
       {"#330000"}},
  };
  for (const auto& c : cases) EXPECT_EQ(templates::slide_master_theme_read(c.deck, types), c.colors) << c.name;
}

// Without a placeholder type the shape is a plain text box.
Json text_shape(std::optional<std::string> placeholder, Json runs) {
  Json shape{{"text", {{"textElements", std::move(runs)}}}};
  if (placeholder) shape["placeholder"] = {{"type", *placeholder}};
  return Json{{"shape", std::move(shape)}};
}

Json run(std::string font) { return Json{{"textRun", {{"style", {{"fontFamily", std::move(font)}}}}}}; }

TEST(GoogleTemplateThemeReaders, MasterFonts) {
  struct Case {
    std::string name;
    Json elements;
    std::optional<std::string> font;
  };
  // The title's font is used when there is no body. Within a body the runs are tried in turn, so
  // +mn-lt is passed over for Roboto, but an element that is not a text run stops the search in
  // that shape: after the paragraph marker Lato is not reached and the result is empty.
  const Case cases[] = {
      {"title only", Json::array({text_shape("TITLE", Json::array({run("Oswald")}))}), "Oswald"},
      {"body wins wherever it stands",
       Json::array({text_shape("CENTERED_TITLE", Json::array({run("Oswald")})), text_shape(std::nullopt, Json::array({run("Lato")})),
                    text_shape("BODY", Json::array({run("Inter")}))}),
       "Inter"},
      {"a refused name is passed over", Json::array({text_shape("BODY", Json::array({run("+mn-lt"), run("Roboto")}))}),
       "Roboto"},
      {"a weighted family counts",
       Json::array({text_shape("BODY", Json::array({Json{{"textRun", {{"style", {{"weightedFontFamily", {{"fontFamily", "Mono"}}}}}}}}}))}),
       "Mono"},
      {"an element without a run ends its shape",
       Json::array({text_shape("BODY", Json::array({Json{{"paragraphMarker", Json::object()}}, run("Lato")}))}), std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(templates::slide_master_font_read(Json{{"masters", Json::array({Json{{"pageElements", c.elements}}})}}), c.font)
        << c.name;
  // A deck with no masters gives no font rather than an error.
  EXPECT_EQ(templates::slide_master_font_read(Json::object()), std::nullopt);
}

}  // namespace
}  // namespace pelnor::template_test
