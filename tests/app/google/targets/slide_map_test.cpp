// Slide maps of Google decks and the pictures of their slides for the template guides.
#include "google/google_file_ids.h"
#include "google/gslides_deck_cache.h"
#include "google/targets/slide_map.h"
#include "tests/app/google/google_fixture.h"

namespace pelnor::google_test {
namespace {

Json text_shape(std::string id, std::string text, std::string placeholder = "") {
  Json shape{{"shapeType", "TEXT_BOX"},
             {"text", Json{{"textElements", Json::array({Json{{"paragraphMarker", Json::object()}},
                                                         Json{{"textRun", Json{{"content", text + "\n"}}}}})}}}};
  if (!placeholder.empty()) shape["placeholder"] = Json{{"type", placeholder}};
  return Json{{"objectId", std::move(id)}, {"shape", std::move(shape)}};
}

Json picture(std::string id) { return Json{{"objectId", std::move(id)}, {"image", Json::object()}}; }

class GslidesReadSlideMap : public GoogleFixture {
 protected:
  void SetUp() override {
    GoogleFixture::SetUp();
    google_.grant("map-deck");
    Json many = Json::array();
    for (int i = 1; i <= 20; ++i) many.push_back(text_shape("t" + std::to_string(i), "Box " + std::to_string(i)));
    many.push_back(Json{{"objectId", "grp"},
                        {"elementGroup", Json{{"children", Json::array({picture("g1"), picture("g2"),
                                                                        Json{{"objectId", "sc"},
                                                                             {"sheetsChart", Json::object()}}})}}}});
    google_.put_presentation(
        "map-deck",
        Json{{"presentationId", "map-deck"},
             {"title", "Plan"},
             {"layouts", Json::array({Json{{"objectId", "l1"}, {"layoutProperties", Json{{"name", "TITLE"},
                                                                                         {"displayName", "Title Slide"}}}}})},
             {"slides", Json::array({Json{{"objectId", "s1"},
                                          {"slideProperties", Json{{"layoutObjectId", "l1"}}},
                                          {"pageElements", Json::array({text_shape("sub", "Subtitle", "SUBTITLE"),
                                                                        text_shape("ttl", "The title", "TITLE")})}},
                                     Json{{"objectId", "s2"},
                                          {"slideProperties", Json{{"layoutObjectId", "l-none"}}},
                                          {"pageElements", Json::array({text_shape("only", "Only text")})}},
                                     Json{{"objectId", "s3"}, {"pageElements", std::move(many)}}})}});
  }
};

TEST_F(GslidesReadSlideMap, SummariesOfEverySlide) {
  const auto map = google::targets::gslides_deck_slide_map(scoped(), "gslides:map-deck");
  ASSERT_TRUE(map.has_value()) << map.error().second;
  EXPECT_EQ(map->at("presentation_id"), "map-deck");
  EXPECT_EQ(map->at("title"), "Plan");
  const Json& slides = map->at("slides");
  ASSERT_EQ(slides.size(), 3u);
  EXPECT_EQ(slides[0], Json::parse(R"({"images_and_charts":0,"key":"s1","layout":"Title Slide","number":1,
      "text_boxes":[{"name":"\u201cSubtitle\u201d","placeholder":"SUBTITLE","text":"Subtitle"},
                    {"name":"\u201cThe title\u201d","placeholder":"TITLE","text":"The title"}],
      "title":"The title"})"));
  EXPECT_EQ(slides[1].at("layout"), "");
  EXPECT_EQ(slides[1].at("title"), "Only text");
  EXPECT_EQ(slides[2].at("text_boxes").size(), 12u);
  EXPECT_EQ(slides[2].at("text_boxes")[11].at("text"), "Box 12");
  EXPECT_EQ(slides[2].at("images_and_charts"), 3);
  EXPECT_EQ(slides[2].at("title"), "Box 1");

  google_.grant("empty-deck");
  google_.put_presentation("empty-deck", Json{{"presentationId", "empty-deck"}, {"title", "Empty"}});
  EXPECT_EQ(google::targets::gslides_deck_slide_map(scoped(), "empty-deck-0123456789").error().first, 403);
  EXPECT_EQ(google::targets::gslides_deck_slide_map(scoped(), "gslides:empty-deck")->at("slides"), Json::array());
  EXPECT_EQ(google::targets::gslides_deck_slide_map(scoped(), "gdocs:x").error(),
            (google::GoogleFailure{400, google::gslides_presentation_id("gdocs:x").error()}));
}

TEST_F(GslidesReadSlideMap, TemplateSlidePictures) {
  google_.put_picture("thumb-s4.png", {0x89, 'P', 'N', 'G', 4});
  ASSERT_TRUE(google::gslides_fetch_deck(plain(), "map-deck").has_value());
  // A slide added since the deck was cached: the deck is read again and the slide found.
  auto presentation = google_.presentation("map-deck").value();
  presentation["slides"].push_back(Json{{"objectId", "s4"}});
  google_.put_presentation("map-deck", presentation);
  const auto path = google::targets::gslides_template_thumbnail(muted(), "gslides:map-deck", "s4");
  ASSERT_TRUE(path.has_value()) << path.error().second;
  EXPECT_TRUE(path->ends_with(".png"));
  EXPECT_EQ(google::gslides_cached_deck("map-deck")->slides.size(), 4u);

  const auto missing = google::targets::gslides_template_thumbnail(muted(), "gslides:map-deck", "s9");
  EXPECT_EQ(missing.error(), (google::GoogleFailure{404, "the presentation has no slide s9."}));
  EXPECT_TRUE(requests_to("/v1/presentations/map-deck/pages/s9/thumbnail").empty());
}

}  // namespace
}  // namespace pelnor::google_test
