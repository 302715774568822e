// The deck model read from a whole presentation: page size, slides and their numbers, layouts
// and placeholders, decorations inherited from layouts and masters, speaker notes, signatures.
#include <gtest/gtest.h>

#include "base/crypto.h"
#include "base/encode.h"
#include "base/json.h"
#include "google/gslides_deck.h"
#include "testing/gslides_deck_builder.h"

namespace pelnor {
namespace {

using base::json::Json;
using google::EmuFrame;
using google::GslidesDeck;
using testing::GslidesBox;

TEST(GslidesModelDeck, EmptyPresentationTakesDefaults) {
  // None of these makes the parser fail. A root that is no object reads like an empty one, and a
  // member of the wrong type, such as a number for slides or title, reads as if it were absent.
  for (const Json& presentation : {Json::object(), Json::array(), Json("deck"), Json{{"slides", 5}, {"title", 7}}}) {
    const GslidesDeck deck = google::gslides_parse_presentation(presentation);
    EXPECT_EQ(deck.presentation_id, "") << presentation;
    EXPECT_EQ(deck.title, "") << presentation;
    EXPECT_TRUE(deck.slides.empty()) << presentation;
    EXPECT_TRUE(deck.layouts.empty()) << presentation;
    EXPECT_EQ(deck.revision_id, std::nullopt) << presentation;
    // The default page is 720 by 405 points. At 12700 EMU to the point that gives 9144000 by
    // 5143500.
    EXPECT_EQ(deck.page_width_emu, 9144000) << presentation;
    EXPECT_EQ(deck.page_height_emu, 5143500) << presentation;
  }
}

TEST(GslidesModelDeck, PageSizes) {
  struct Case {
    Json width;
    std::int64_t emu;
  };
  // Points are multiplied by 12700, so 720 PT is 9144000. A missing magnitude gives the default
  // width, and a missing unit means EMU. Halves round away from zero: 12192000.5 becomes 12192001
  // and -0.5 becomes -1. A value too large for 64 bits, such as 1e300 points, is held at INT64_MAX
  // instead of overflowing.
  const Case cases[] = {
      {Json{{"magnitude", 720}, {"unit", "PT"}}, 9144000},
      {Json{{"magnitude", 9144000}, {"unit", "EMU"}}, 9144000},
      {Json{{"unit", "EMU"}}, 9144000},
      {Json{{"magnitude", 12192000.5}, {"unit", "EMU"}}, 12192001},
      {Json{{"magnitude", -0.5}}, -1},
      {Json{{"magnitude", 1e300}, {"unit", "PT"}}, INT64_MAX},
  };
  for (const Case& c : cases) {
    // The height is the same in each row, 405 points or 5143500 EMU, so an odd width is seen not
    // to disturb it.
    const Json presentation = Json{{"pageSize", {{"width", c.width}, {"height", {{"magnitude", 405}, {"unit", "PT"}}}}}};
    const GslidesDeck deck = google::gslides_parse_presentation(presentation);
    EXPECT_EQ(deck.page_width_emu, c.emu) << c.width;
    EXPECT_EQ(deck.page_height_emu, 5143500) << c.width;
  }
}

TEST(GslidesModelDeck, FixtureDeckReadsWhole) {
  const GslidesDeck deck = google::gslides_parse_presentation(testing::gslides_fixture_deck());
  EXPECT_EQ(deck.presentation_id, "deck-1");
  EXPECT_EQ(deck.title, "Fixture deck");
  EXPECT_EQ(deck.revision_id, "rev-1");
  ASSERT_EQ(deck.slides.size(), 3u);
  // Slide numbers count from 1 in presentation order, while the vector index counts from 0.
  for (std::size_t i = 0; i < deck.slides.size(); ++i) EXPECT_EQ(deck.slides[i].number, i + 1);

  const google::GslidesSlide& s1 = deck.slides[0];
  EXPECT_EQ(s1.object_id, "s1");
  EXPECT_EQ(s1.layout_object_id, "l_title_body");
  ASSERT_EQ(s1.elements.size(), 4u);
  const google::GslidesElement& title = s1.elements[0];
  EXPECT_EQ(title.kind, "placeholder");
  // The same frame is expected of the layout's TITLE placeholder further down. The slide's title
  // takes it over from there, and frame_from_layout records that it did.
  EXPECT_EQ(title.frame, (EmuFrame{311700, 445025, 8520600, 572700}));
  EXPECT_TRUE(title.frame_from_layout);
  EXPECT_EQ(title.inherited_size_pt, 36.0);  // through the layout to the master
  EXPECT_EQ(s1.elements[1].paragraphs.size(), 2u);
  // Levels count from 0, so 1 is the first nested level.
  EXPECT_EQ(s1.elements[1].paragraphs[1].level, 1u);
  EXPECT_EQ(s1.elements[3].kind, "group");
  // A child's frame is given in page coordinates, with the group's transform already applied, not
  // as an offset within the group. At 9525 EMU to the pixel this one starts at 626, 344 and
  // measures 100 by 100.
  EXPECT_EQ(s1.elements[3].children[1].frame, (EmuFrame{5962650, 3276600, 952500, 952500}));
  EXPECT_EQ(s1.notes, "Say hello");
  EXPECT_TRUE(s1.has_notes);
  EXPECT_EQ(s1.speaker_notes_object_id, "s1_notes");

  // Layout decorations first (its slide number and rule), then the master's (the logo and its
  // slide number); no title or body placeholders.
  std::vector<std::pair<std::string, std::string>> inherited;
  // Each inherited element is reduced to "id/kind" and its origin, so that one comparison covers
  // which elements are there, their kinds and their order.
  for (const auto& e : s1.inherited) inherited.emplace_back(e.element.object_id + "/" + e.element.kind, e.origin);
  EXPECT_EQ(inherited, (std::vector<std::pair<std::string, std::string>>{{"l1_rule/line", "layout"},
                                                                          {"l1_number/footer", "layout"},
                                                                          {"m1_logo/picture", "master"},
                                                                          {"m1_number/footer", "master"}}));
  const google::GslidesSlide& s3 = deck.slides[2];
  EXPECT_TRUE(s3.elements.empty());
  EXPECT_FALSE(s3.has_notes);
  EXPECT_EQ(s3.notes, "");

  ASSERT_EQ(deck.layouts.size(), 3u);
  const google::GslidesLayout& layout = deck.layouts[0];
  EXPECT_EQ(layout.object_id, "l_title_body");
  EXPECT_EQ(layout.name, "TITLE_AND_BODY");
  EXPECT_EQ(layout.display_name, "title_and_body");
  ASSERT_EQ(layout.placeholders.size(), 3u);  // the rule is no placeholder
  EXPECT_EQ(layout.placeholders[0].type, "TITLE");
  EXPECT_EQ(layout.placeholders[0].frame, (EmuFrame{311700, 445025, 8520600, 572700}));
  // The slide number is listed here as a placeholder of the layout and also reaches the slide as
  // an inherited footer, so code that uses both lists meets it twice.
  EXPECT_EQ(layout.placeholders[2].type, "SLIDE_NUMBER");
  EXPECT_EQ(deck.brand.chart_palette.empty(), false);
}

TEST(GslidesModelDeck, InheritedDecorations) {
  testing::GslidesDeckBuilder builder;
  // The layout mixes one element that slides inherit with three that they don't: a title
  // placeholder, and a date and a line that have no position. The slides after it break the chain
  // step by step, first with an unknown layout, then with an unknown master as well.
  builder.master("m", {testing::gslides_image("m_logo", GslidesBox{1, 2, 3, 4}, "u")})
      .layout("l", "CUSTOM", "m",
              {testing::gslides_placeholder("l_number", "SLIDE_NUMBER", 0, GslidesBox{10, 20, 30, 40}),
               testing::gslides_placeholder("l_title", "TITLE", 0, GslidesBox{0, 0, 10, 10}),
               testing::gslides_placeholder("l_date", "DATE_AND_TIME", 0, std::nullopt),
               Json{{"objectId", "l_line"}, {"line", Json::object()}}})
      .slide("on_layout", "l", "m", {})
      .slide("layout_missing", "nowhere", "m", {})
      .slide("master_missing", "nowhere", "nothing", {});
  Json presentation = builder.build();
  // A layout naming no master gives its own decorations, and the slide's master its own.
  presentation["layouts"].push_back(Json{{"objectId", "orphan"},
                                         {"pageElements", {testing::gslides_line("o_line", GslidesBox{5, 5, 5, 0})}}});
  // This slide is appended after the three from the builder, which makes it deck.slides[3] below.
  presentation["slides"].push_back(
      Json{{"objectId", "on_orphan"}, {"slideProperties", {{"layoutObjectId", "orphan"}, {"masterObjectId", "m"}}}});
  const GslidesDeck deck = google::gslides_parse_presentation(presentation);

  auto ids = [](const google::GslidesSlide& slide) {
    std::vector<std::string> out;
    for (const auto& e : slide.inherited) out.push_back(e.element.object_id + " " + e.element.kind + " " + e.origin);
    return out;
  };
  // The footer from the layout comes before the logo from the master. l_line is left out for want
  // of a frame; the line o_line, which has one, is kept in the last check.
  EXPECT_EQ(ids(deck.slides[0]), (std::vector<std::string>{"l_number footer layout", "m_logo picture master"}));
  EXPECT_EQ(deck.slides[0].inherited[0].element.frame, (EmuFrame{10, 20, 30, 40}));
  // With the layout unknown, the slide's own masterObjectId still leads to the logo. When that is
  // unknown too, the next slide inherits nothing, and this is no error.
  EXPECT_EQ(ids(deck.slides[1]), (std::vector<std::string>{"m_logo picture master"}));
  EXPECT_TRUE(ids(deck.slides[2]).empty());
  EXPECT_EQ(ids(deck.slides[3]), (std::vector<std::string>{"o_line line layout", "m_logo picture master"}));
}

TEST(GslidesModelDeck, SpeakerNotes) {
  const Json marker = Json{{"paragraphMarker", Json::object()}};
  auto run = [](const char* text) { return Json{{"textRun", {{"content", text}}}}; };
  auto notes_page = [](std::vector<Json> elements) {
    return Json{{"slideProperties", {{"notesPage", {{"pageElements", std::move(elements)}}}}}};
  };
  // A null type leaves the placeholder member out, which makes the shape an ordinary one on the
  // notes page.
  auto shape = [](const char* type, Json text) {
    Json shape = Json{{"text", std::move(text)}};
    if (type != nullptr) shape["placeholder"] = Json{{"type", type}};
    return Json{{"shape", std::move(shape)}};
  };
  struct Case {
    const char* name;
    Json slide;
    std::string notes;
    bool has_notes;
  };
  // The two results follow different rules. The notes text comes from BODY placeholders alone,
  // joined by a newline, with newlines at the end cut but spaces kept. has_notes looks at the text
  // of other shapes too, but white space does not count. So "Aside" outside a BODY gives true with
  // empty notes, and two spaces inside one give false with notes that are not empty.
  const Case cases[] = {
      {"two one-word paragraphs",
       notes_page({shape("BODY", {{"textElements", {marker, run("One\n"), marker, run("Two\n")}}})}), "One\nTwo", true},
      {"white space only keeps its spaces",
       notes_page({shape("BODY", {{"textElements", {marker, run("  \n\n")}}})}), "  ", false},
      {"text outside the BODY placeholder counts for has_notes only",
       notes_page({shape(nullptr, {{"textElements", {marker, run("Aside\n")}}})}), "", true},
      {"two BODY placeholders are joined",
       notes_page({shape("BODY", {{"textElements", {marker, run("A\n")}}}),
                   shape("BODY", {{"textElements", {marker, run("B\n")}}})}),
       "A\nB", true},
      {"no notes page", Json::object(), "", false},
  };
  for (const Case& c : cases) {
    const GslidesDeck deck = google::gslides_parse_presentation(Json{{"slides", {c.slide}}});
    // A slide needs no objectId to be read: the last case is an empty object and still counts as a
    // slide.
    ASSERT_EQ(deck.slides.size(), 1u);
    EXPECT_EQ(deck.slides[0].notes, c.notes) << c.name;
    EXPECT_EQ(deck.slides[0].has_notes, c.has_notes) << c.name;
  }
}

TEST(GslidesModelDeck, SignaturesIgnoreKeyOrderAndPictureAddresses) {
  const auto signature = [](std::string_view text) { return google::gslides_slide_signature(base::json::parse(text).value()); };
  // Pinned: thumbnails on disk are named by it.
  EXPECT_EQ(signature(R"({"objectId":"s1","pageElements":[{"objectId":"e","image":{"contentUrl":"https://a"}}]})"),
            "22fba1349db276f6");
  EXPECT_EQ(signature(R"({"a":1,"b":[1.5,"x"]})"), signature(R"({"b":[1.5,"x"],"a":1})"));
  EXPECT_EQ(signature(R"({"objectId":"s1","pageElements":[{"objectId":"e","image":{"contentUrl":"https://a"}}]})"),
            signature(R"({"objectId":"s1","pageElements":[{"objectId":"e","image":{"contentUrl":"https://b"}}]})"));
  // contentUrl is dropped wherever it stands and whatever its type, here a number outside any
  // image. The key goes together with its value, so the result equals that of an object that never
  // had it.
  EXPECT_EQ(signature(R"({"objectId":"s1","x":{"contentUrl":1}})"), signature(R"({"objectId":"s1","x":{}})"));
  EXPECT_NE(signature(R"({"objectId":"s1"})"), signature(R"({"objectId":"s2"})"));
  // The kind of a number counts: 1 and 1.0 are written differently and so hash differently.
  // Reading an integer as a double before signing would change the signature.
  EXPECT_NE(signature(R"({"objectId":"s1","n":1})"), signature(R"({"objectId":"s1","n":1.0})"));
  EXPECT_EQ(signature("{}").size(), 16u);
  // The text hashed is the JSON writer's, whatever the value holds.
  const std::string varied = R"({"a":[],"b":{},"c":[null,true,false,-5,18446744073709551615,0.1,1e300,-0.0],)"
                             R"("d":"q\"\\\u0001é","objectId":"s"})";
  // The keys in varied are already sorted and none is contentUrl, so the writer's text needs no
  // further change before hashing. The values cover the largest unsigned 64-bit integer, negative
  // zero, escapes and a non-ASCII letter. A change in how the writer puts any of them would change
  // signatures.
  const std::string digest_text = base::json::write(base::json::parse(varied).value());
  const base::Sha256Digest digest = base::sha256(digest_text);
  // Eight bytes of the SHA-256 digest give the 16 hex digits of a signature.
  EXPECT_EQ(signature(varied),
            base::hex_prefix(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()), 8));

  // Parsing a deck must store the same signature as the direct call, so the value pinned above is
  // expected again.
  const GslidesDeck deck = google::gslides_parse_presentation(
      base::json::parse(R"({"slides":[{"objectId":"s1","pageElements":[{"objectId":"e","image":{"contentUrl":"https://a"}}]}]})")
          .value());
  EXPECT_EQ(deck.slides[0].signature, "22fba1349db276f6");
}

}  // namespace
}  // namespace pelnor
