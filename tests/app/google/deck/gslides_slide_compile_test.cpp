/*
 * Checks how structural slide edits (adding, duplicating, moving, deleting) turn into Google
 * Slides batch requests while the in-memory deck is changed to match. The tests here share one
 * path: build a small deck, hand a JSON edit to compile_edit, then compare the returned error, the
 * requests, the result lines and the updated deck. An empty error string means success. New object
 * ids come from counting_output, which numbers them in the order they are taken, so expected ids
 * also pin down the order in which the compiler asks for them. Positions in edits count from one,
 * indexes in requests and in deck.slides from zero.
 */
#include "google/deck/gslides_slide_compile.h"

#include <gtest/gtest.h>

#include "compile_test_decks.h"

namespace pelnor::google::deck::compile_test {
namespace {

TEST(GslidesCompileSlides, AddSlideInsertsAtThePositionCountedFromOne) {
  struct Case {
    Json position;  // null: none given
    std::size_t index;
  };
  // With five slides, position 3 becomes index 2, and 0 is treated like 1, giving index 0.
  // Position 9 is past the end and is cut to index 5, the same place a new slide gets when no
  // position is given.
  for (const auto& c : {Case{0, 0}, Case{1, 0}, Case{3, 2}, Case{9, 5}, Case{nullptr, 5}}) {
    SCOPED_TRACE(c.position.dump());
    GslidesDeck deck = plain_deck(5);
    auto output = counting_output();
    Json edit{{"op", "add_slide"}};
    // The key is left out for the null case, so this covers an absent position and not an explicit
    // null.
    if (!c.position.is_null()) edit["position"] = c.position;
    ASSERT_EQ(compile_edit(deck, edit, output), "");
    ASSERT_EQ(output.requests.size(), 1u);
    EXPECT_EQ(output.requests[0]["createSlide"]["insertionIndex"], c.index);
    ASSERT_EQ(deck.slides.size(), 6u);
    EXPECT_EQ(deck.slides[c.index].object_id, "hv_00000000000000000001");
    // Slides behind the insertion point must be renumbered, since later edits in a batch find
    // slides by these numbers.
    for (std::size_t i = 0; i < deck.slides.size(); ++i) EXPECT_EQ(deck.slides[i].number, i + 1);
    EXPECT_EQ(output.results.at(0), "added slide " + std::to_string(c.index + 1) +
                                         " (id hv_00000000000000000001) on layout \"Title slide\"");
    EXPECT_EQ(output.slide_object_id, "hv_00000000000000000001");
  }
}

// When the edit names no layout, the new slide copies the one from its predecessor in the final
// order. Position 4 follows slide 3 and gets L1, position 3 follows slide 2 and gets L2. Position
// 1 has no predecessor and takes the layout of the slide that was first, L2. A deck without slides
// falls back to its first layout.
TEST(GslidesCompileSlides, AddSlideWithoutLayoutTakesThatOfTheSlideBefore) {
  // Slides 1 and 2 on L2, 3 to 5 on L1.
  GslidesDeck deck = gslides_parse_presentation(presentation(
      {slide("s1", {}, "L2"), slide("s2", {}, "L2"), slide("s3"), slide("s4"), slide("s5")}));
  struct Case {
    int position;
    std::string layout;
  };
  for (const auto& c : {Case{1, "L2"}, Case{4, "L1"}, Case{3, "L2"}}) {
    // Each case works on its own copy, because an added slide would shift the predecessors of the
    // next case.
    GslidesDeck copy = deck;
    auto output = counting_output();
    ASSERT_EQ(compile_edit(copy, Json{{"op", "add_slide"}, {"position", c.position}}, output), "");
    EXPECT_EQ(output.requests[0]["createSlide"]["slideLayoutReference"]["layoutId"], c.layout) << c.position;
  }
  GslidesDeck empty = gslides_parse_presentation(presentation({}));
  auto output = counting_output();
  ASSERT_EQ(compile_edit(empty, Json{{"op", "add_slide"}}, output), "");
  EXPECT_EQ(output.requests[0]["createSlide"]["slideLayoutReference"]["layoutId"], "L1");
}

TEST(GslidesCompileSlides, LayoutIsChosenByDisplayNameNameOrNumber) {
  struct Case {
    Json layout;
    std::string chosen;  // empty: refused with `error`
    std::string error;
  };
  // Refusals end with the display names in deck order, which is also the order that layout numbers
  // count.
  const std::string list = "this deck has \"Title slide\", \"Title and body\".";
  // A string can match the display name, the name in any letter case ("title_and_body" finds
  // TITLE_AND_BODY) or the object id. A whole number counts layouts from one, so 2 is L2 while 0,
  // 3 and -1 are refused. Unlike an absent key, an explicit null is a failed lookup and not a
  // request for the default layout.
  for (const auto& c : {
           Case{"Title and body", "L2", ""},
           Case{"title_and_body", "L2", ""},
           Case{"L1", "L1", ""},
           Case{"TITLE", "L1", ""},
           Case{2, "L2", ""},
           Case{3, "", "no layout 3; " + list},
           Case{0, "", "no layout 0; " + list},
           Case{-1, "", "no layout -1; " + list},
           Case{1.5, "", "no layout 1.5; " + list},
           Case{"Agenda", "", "no layout \"Agenda\"; " + list},
           Case{true, "", "no layout true; " + list},
           Case{nullptr, "", "no layout null; " + list},
       }) {
    SCOPED_TRACE(c.layout.dump());
    GslidesDeck deck = plain_deck(1);
    auto output = counting_output();
    const std::string error = compile_edit(deck, Json{{"op", "add_slide"}, {"layout", c.layout}}, output);
    // A refused edit must leave both the deck and the request list as they were, so that nothing
    // half-done is sent.
    if (c.chosen.empty()) {
      EXPECT_EQ(error, c.error);
      EXPECT_EQ(deck.slides.size(), 1u);
      EXPECT_TRUE(output.requests.empty());
    } else {
      ASSERT_EQ(error, "");
      EXPECT_EQ(output.requests[0]["createSlide"]["slideLayoutReference"]["layoutId"], c.chosen);
    }
  }
}

TEST(GslidesCompileSlides, LayoutWithoutDisplayNameIsNamedByItsName) {
  Json json = presentation({slide("s1")});
  // An empty display name counts as none, so both the list in the error and the result line show
  // the layout's name instead.
  json["layouts"][1]["layoutProperties"]["displayName"] = "";
  GslidesDeck deck = gslides_parse_presentation(json);
  auto output = counting_output();
  EXPECT_EQ(compile_edit(deck, Json{{"op", "add_slide"}, {"layout", "Agenda"}}, output),
            "no layout \"Agenda\"; this deck has \"Title slide\", \"TITLE_AND_BODY\".");
  // The same deck and output serve again after the refusal. The slide still gets the first id,
  // which shows that a failed lookup takes no id from the counter.
  EXPECT_EQ(compile_edit(deck, Json{{"op", "add_slide"}, {"layout", 2}}, output), "");
  EXPECT_EQ(output.results.at(0), "added slide 2 (id hv_00000000000000000001) on layout \"TITLE_AND_BODY\"");
}

TEST(GslidesCompileSlides, DeckWithoutLayoutsRefusesNewSlides) {
  Json json = presentation({slide("s1")});
  json["layouts"] = Json::array();
  GslidesDeck deck = gslides_parse_presentation(json);
  auto output = counting_output();
  // The message depends on whether a layout was asked for. Without one there is no default to fall
  // back to; with one the name lookup fails first, and its list of layouts is empty here.
  EXPECT_EQ(compile_edit(deck, Json{{"op", "add_slide"}}, output), "the deck has no slide layouts.");
  EXPECT_EQ(compile_edit(deck, Json{{"op", "add_slide"}, {"layout", "x"}}, output), "no layout \"x\"; this deck has .");
}

// The slide takes the first id and its placeholders the following ones, in layout order. Choosing
// these ids in the request lets later edits address the title or body before Google has replied,
// which is why the deck model must hold the same elements under the same ids.
TEST(GslidesCompileSlides, NewSlideMapsEveryLayoutPlaceholderToAFreshElement) {
  GslidesDeck deck = plain_deck(1);
  auto output = counting_output();
  ASSERT_EQ(compile_edit(deck, Json{{"op", "add_slide"}, {"layout", "Title and body"}}, output), "");
  const Json expected = Json::parse(R"({"createSlide": {
      "objectId": "hv_00000000000000000001", "insertionIndex": 1,
      "slideLayoutReference": {"layoutId": "L2"},
      "placeholderIdMappings": [
        {"layoutPlaceholderObjectId": "L2_title", "objectId": "hv_00000000000000000002"},
        {"layoutPlaceholderObjectId": "L2_body", "objectId": "hv_00000000000000000003"}]}})");
  EXPECT_EQ(output.requests.at(0), expected);
  const GslidesSlide& added = deck.slides.at(1);
  EXPECT_EQ(added.layout_object_id, "L2");
  ASSERT_EQ(added.elements.size(), 2u);
  const GslidesElement& title = added.elements[0];
  EXPECT_EQ(title.kind, "placeholder");
  ASSERT_TRUE(title.placeholder.has_value());
  EXPECT_EQ(title.placeholder->type, "TITLE");
  ASSERT_TRUE(title.frame.has_value());
  EXPECT_EQ(title.frame->x, 311700);
  EXPECT_EQ(title.frame->cx, 8520600);
  // The geometry was read from the layout's placeholder and not from the slide itself, and this
  // flag keeps the two cases apart.
  EXPECT_TRUE(title.frame_from_layout);
  EXPECT_EQ(title.transform.translate_y, 744575);
  // Neither value is known for a slide that exists only in the model so far, so both stay unset.
  EXPECT_FALSE(added.speaker_notes_object_id.has_value());
  EXPECT_TRUE(added.signature.empty());
}

TEST(GslidesCompileSlides, DuplicateSlidePlacesTheCopy) {
  struct Case {
    Json position;
    std::optional<std::size_t> insertion;  // of an updateSlidesPosition, when one is sent
    std::size_t copy_index;
  };
  // Google puts a copy directly behind its source, so the copy of slide 2 starts at index 2 of six
  // slides. No position, or position 3, needs no move. Position 1 sends insertion index 0. For a
  // move towards the end the index counts the copy's old place too: position 5 is final index 4
  // but is sent as 5, and position 9 is cut to 6, final index 5, sent as 6.
  for (const auto& c : {Case{nullptr, std::nullopt, 2}, Case{1, 0, 0}, Case{9, 6, 5}, Case{3, std::nullopt, 2},
                        Case{5, 5, 4}}) {
    SCOPED_TRACE(c.position.dump());
    GslidesDeck deck = plain_deck(5);
    auto output = counting_output();
    Json edit{{"op", "duplicate_slide"}, {"slide", 2}};
    if (!c.position.is_null()) edit["position"] = c.position;
    ASSERT_EQ(compile_edit(deck, edit, output), "");
    EXPECT_EQ(output.requests.at(0),
              Json::parse(R"({"duplicateObject": {"objectId": "s2", "objectIds": {"s2": "hv_00000000000000000001"}}})"));
    // The move has to come second, because it refers to an id that the first request creates.
    ASSERT_EQ(output.requests.size(), c.insertion ? 2u : 1u);
    if (c.insertion) {
      EXPECT_EQ(output.requests[1]["updateSlidesPosition"]["insertionIndex"], *c.insertion);
      EXPECT_EQ(output.requests[1]["updateSlidesPosition"]["slideObjectIds"], Json::array({"hv_00000000000000000001"}));
    }
    ASSERT_EQ(deck.slides.size(), 6u);
    EXPECT_EQ(deck.slides[c.copy_index].object_id, "hv_00000000000000000001");
    EXPECT_EQ(deck.slides[c.copy_index].number, c.copy_index + 1);
    EXPECT_EQ(output.results.at(0), "duplicated slide 2 as slide " + std::to_string(c.copy_index + 1) +
                                         " (id hv_00000000000000000001)");
  }
}

// Ids are handed out depth first, a group before its members: the slide, a, b, g, g1, g2, then
// g2a. The nested picture therefore ends up with the seventh id, both in the objectIds map and in
// the model's copy.
TEST(GslidesCompileSlides, DuplicateSlideRenamesEveryElementOfTheCopyGroupMembersToo) {
  GslidesDeck deck = gslides_parse_presentation(presentation({with_notes(
      slide("s1", {text_box("a"), picture("b"), group("g", {text_box("g1"), group("g2", {picture("g2a")})})}),
      "notes1", {"Say hello"})}));
  auto output = counting_output();
  ASSERT_EQ(compile_edit(deck, Json{{"op", "duplicate_slide"}, {"slide", 1}}, output), "");
  const Json expected = Json::parse(R"({"duplicateObject": {"objectId": "s1", "objectIds": {
      "s1": "hv_00000000000000000001", "a": "hv_00000000000000000002", "b": "hv_00000000000000000003",
      "g": "hv_00000000000000000004", "g1": "hv_00000000000000000005", "g2": "hv_00000000000000000006",
      "g2a": "hv_00000000000000000007"}}})");
  EXPECT_EQ(output.requests.at(0), expected);
  const GslidesSlide& copy = deck.slides.at(1);
  ASSERT_EQ(copy.elements.size(), 3u);
  EXPECT_EQ(copy.elements[2].children.at(1).children.at(0).object_id, "hv_00000000000000000007");
  // The source keeps its ids; the copy's notes shape is unknown until the deck is read again.
  EXPECT_EQ(deck.slides[0].elements[2].children.at(0).object_id, "g1");
  EXPECT_EQ(deck.slides[0].speaker_notes_object_id, "notes1");
  EXPECT_FALSE(copy.speaker_notes_object_id.has_value());
}

TEST(GslidesCompileSlides, MoveSlideSendsTheIndexGoogleExpects) {
  struct Case {
    int slide;
    int position;
    std::optional<std::size_t> insertion;
    std::size_t to;
  };
  // The insertion index refers to the order before the move. Slide 1 to position 3 lands on index
  // 2 but is sent as 3, as its own old place still counts; slide 4 to position 2 goes backwards
  // and sends 1. Position 7 is cut to 5, giving final index 4 and insertion index 5, and position
  // 0 acts like 1.
  for (const auto& c : {Case{1, 3, 3, 2}, Case{4, 2, 1, 1}, Case{2, 7, 5, 4}, Case{2, 2, std::nullopt, 1},
                        Case{3, 0, 0, 0}}) {
    // Reads as two digits, slide then position: 42 is slide 4 to position 2.
    SCOPED_TRACE(c.slide * 10 + c.position);
    GslidesDeck deck = plain_deck(5);
    const std::string id = "s" + std::to_string(c.slide);
    auto output = counting_output();
    ASSERT_EQ(compile_edit(deck, Json{{"op", "move_slide"}, {"slide", c.slide}, {"position", c.position}}, output), "");
    if (c.insertion) {
      ASSERT_EQ(output.requests.size(), 1u);
      EXPECT_EQ(output.requests[0], (Json{{"updateSlidesPosition",
                                           {{"slideObjectIds", Json::array({id})}, {"insertionIndex", *c.insertion}}}}));
    } else {
      // A slide that is already in place needs no request, yet the result line and the slide id
      // are still reported.
      EXPECT_TRUE(output.requests.empty());
    }
    EXPECT_EQ(deck.slides[c.to].object_id, id);
    EXPECT_EQ(deck.slides[c.to].number, c.to + 1);
    EXPECT_EQ(output.results.at(0), "moved slide " + std::to_string(c.slide) + " (id " + id + ") to position " +
                                         std::to_string(c.to + 1));
    EXPECT_EQ(output.slide_object_id, id);
  }
}

TEST(GslidesCompileSlides, DeleteSlideRenumbersAndKeepsTheLastSlide) {
  GslidesDeck deck = plain_deck(3);
  auto output = counting_output();
  ASSERT_EQ(compile_edit(deck, Json{{"op", "delete_slide"}, {"slide", 1}}, output), "");
  EXPECT_EQ(output.requests.at(0), (Json{{"deleteObject", {{"objectId", "s1"}}}}));
  EXPECT_EQ(output.results.at(0), "deleted slide 1 (id s1)");
  // The edit's slide is gone, so there is no id left to report.
  EXPECT_FALSE(output.slide_object_id.has_value());
  EXPECT_EQ(slide_ids(deck), (std::vector<std::string>{"s2", "s3"}));
  EXPECT_EQ(deck.slides[1].number, 2u);

  // Deleting the only slide is refused before anything changes, also when the slide is named by
  // id.
  GslidesDeck single = plain_deck(1);
  auto refused = counting_output();
  EXPECT_EQ(compile_edit(single, Json{{"op", "delete_slide"}, {"slide_id", "s1"}}, refused),
            "a presentation keeps at least one slide.");
  EXPECT_EQ(single.slides.size(), 1u);
  EXPECT_TRUE(refused.requests.empty());
}

TEST(GslidesCompileSlides, SlideWithNoOpsOnlyNamesTheSlide) {
  GslidesDeck deck = plain_deck(2);
  auto output = counting_output();
  // An empty ops list is a valid edit. It yields no requests and no result lines, but the slide
  // lookup still runs and its id is reported.
  ASSERT_EQ(compile_edit(deck, Json{{"slide", 2}, {"ops", Json::array()}}, output), "");
  EXPECT_TRUE(output.requests.empty());
  EXPECT_TRUE(output.results.empty());
  EXPECT_EQ(output.slide_object_id, "s2");
}

TEST(GslidesCompileSlides, SlideLookupFailuresEndTheEditUnchanged) {
  struct Case {
    Json edit;
    std::string error;
  };
  // An id takes precedence: p5 fails although slide 2 exists. Slide numbers are not cut to the
  // valid range as positions are, so 0 and 4 are errors in a deck of three. A number given as
  // slide_id is looked up as an id and does not count slides.
  for (const auto& c : {
           Case{{{"op", "delete_slide"}, {"slide_id", "p5"}, {"slide", 2}}, "the presentation has no slide with id p5."},
           Case{{{"op", "move_slide"}, {"slide", 0}, {"position", 1}}, "the presentation has 3 slides; there is no slide 0."},
           Case{{{"op", "duplicate_slide"}, {"slide", 4}}, "the presentation has 3 slides; there is no slide 4."},
           Case{{{"slide_id", 7}, {"ops", Json::array()}}, "the presentation has no slide with id 7."},
       }) {
    GslidesDeck deck = plain_deck(3);
    auto output = counting_output();
    EXPECT_EQ(compile_edit(deck, c.edit, output), c.error);
    EXPECT_TRUE(output.requests.empty());
    EXPECT_EQ(slide_ids(deck), (std::vector<std::string>{"s1", "s2", "s3"}));
  }
}

TEST(GslidesCompileSlides, PendingPictureNamesItsCreateImageRequest) {
  GslidesDeck deck = plain_deck(1);
  auto output = counting_output();
  const Json edit = Json::parse(R"({"slide": 1, "ops": [
      {"op": "add_text_box", "name": "Note", "text": ""},
      {"op": "insert_chart", "chart_data": {"title": "Sales"}}]})");
  ASSERT_EQ(compile_edit(deck, edit, output), "");
  ASSERT_EQ(output.pending_images.size(), 1u);
  const GslidesPendingImage& image = output.pending_images[0];
  // The index counts from zero over the whole request list of the output, not per op: the text box
  // contributes requests 0 and 1, so the picture is at 2. Inserting requests ahead of a pending
  // picture would make this index point at the wrong one.
  EXPECT_EQ(image.request_index, 2u);
  EXPECT_EQ(image.kind, GslidesPendingImage::Kind::chart);
  EXPECT_EQ(image.slide_object_id, "s1");
  EXPECT_EQ(output.requests.at(2)["createImage"]["url"], "");
  // The request, the pending entry and the new element in the model must agree on one object id,
  // otherwise the picture could not be matched to its element.
  EXPECT_EQ(output.requests.at(2)["createImage"]["objectId"], image.object_id);
  EXPECT_EQ(deck.slides[0].elements.back().object_id, image.object_id);
}

}  // namespace
}  // namespace pelnor::google::deck::compile_test
