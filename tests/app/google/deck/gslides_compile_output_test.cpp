/*
 * Checks the small helpers that address and record things during an edit: turning a slide selector
 * into a zero-based index, making object ids, noting touched elements and choosing an element's
 * label. Each test builds its own deck, output or element and compares plain values or exact error
 * texts, so none depends on another.
 */
#include "google/deck/gslides_compile_output.h"

#include <gtest/gtest.h>

#include <regex>

#include "compile_test_decks.h"
#include "google/deck/gslides_addressing.h"

namespace pelnor::google::deck::compile_test {
namespace {

TEST(GslidesCompileAddressing, SlideIsFoundByIdBeforeNumber) {
  GslidesDeck deck = plain_deck(3);
  // Gives the third slide a known id so that the first case can tell the two selectors apart:
  // slide number 2 alone means index 1, while p5 gives index 2 and wins.
  deck.slides[2].object_id = "p5";
  struct Case {
    const char* slide_id;  // null: none
    int slide;             // -1: none
    std::size_t slides;
    std::string expected;  // the index as text, or the error
  };
  for (const auto& c : {
           Case{"p5", 2, 3, "2"},
           Case{"p9", 2, 3, "the presentation has no slide with id p9."},
           Case{nullptr, 2, 3, "1"},
           Case{nullptr, 0, 3, "the presentation has 3 slides; there is no slide 0."},
           Case{nullptr, 1, 1, "0"},
           Case{nullptr, 2, 1, "the presentation has 1 slides; there is no slide 2."},
           Case{nullptr, -1, 3, "name the slide: slide (its number) or slide_id."},
       }) {
    GslidesSlideSelector selector;
    // An id that matches nothing is an error even when the number beside it is valid, as p9 with
    // slide 2 shows.
    if (c.slide_id) selector.slide_id = c.slide_id;
    if (c.slide >= 0) selector.slide = static_cast<std::uint64_t>(c.slide);
    const std::vector<GslidesSlide> slides(deck.slides.begin(), deck.slides.begin() + static_cast<std::ptrdiff_t>(c.slides));
    const auto found = gslides_find_slide(slides, selector);
    EXPECT_EQ(found ? std::to_string(*found) : found.error(), c.expected);
  }
}

TEST(GslidesCompileAddressing, ObjectIdsFromTheRandomAndTheCountingSource) {
  const GslidesIdSource random = gslides_random_ids();
  const std::string first = random();
  EXPECT_TRUE(std::regex_match(first, std::regex("hv_[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{3}"))) << first;
  EXPECT_NE(random(), first);

  const GslidesIdSource counting = gslides_counting_ids();
  // A copy goes on with the same count instead of starting its own, so ids handed out through
  // either one do not repeat.
  const GslidesIdSource shared = counting;
  EXPECT_EQ(counting(), "hv_00000000000000000001");
  EXPECT_EQ(shared(), "hv_00000000000000000002");
  EXPECT_EQ(counting().size(), 23u);
  // An output without a source still makes random ids.
  GslidesCompileOutput output;
  output.ids = nullptr;
  EXPECT_TRUE(output.new_object_id().starts_with("hv_"));
}

TEST(GslidesCompileAddressing, TouchedAndResizedElementsAreKeptOnceInFirstTouchOrder) {
  GslidesCompileOutput output;
  output.note_touched("s1", "b");
  output.note_touched("s1", "a");
  output.note_touched("s1", "b");
  // The key is the pair of slide and element, so b on s2 is a new entry beside b on s1.
  output.note_touched("s2", "b");
  EXPECT_EQ(output.touched_elements,
            (std::vector<GslidesElementKey>{{"s1", "b"}, {"s1", "a"}, {"s2", "b"}}));
  output.note_resized_picture("s1", "p");
  output.note_resized_picture("s1", "p");
  EXPECT_EQ(output.resized_pictures.size(), 1u);
  output.warn_once("w");
  output.warn_once("w");
  EXPECT_EQ(output.warnings.size(), 1u);
}

TEST(GslidesCompileAddressing, ElementsAreLabelledByTitleElseObjectId) {
  GslidesElement element;
  element.object_id = "e1";
  EXPECT_EQ(gslides_element_label(element), "e1");
  element.title = "Logo";
  EXPECT_EQ(gslides_element_label(element), "Logo");
}

}  // namespace
}  // namespace pelnor::google::deck::compile_test
