#include "google/deck/gslides_compile_output.h"

#include <gtest/gtest.h>

#include <regex>

#include "compile_test_decks.h"
#include "google/deck/gslides_addressing.h"

namespace pelnor::google::deck::compile_test {
namespace {

TEST(GslidesCompileAddressing, SlideIsFoundByIdBeforeNumber) {
  GslidesDeck deck = plain_deck(3);
  deck.slides[2].object_id = "p5";
  struct Case {
    GslidesSlideSelector selector;
    std::size_t slides;
    std::variant<std::size_t, std::string> expected;
  };
  for (const auto& c : {
           Case{{"p5", 2}, 3, std::size_t{2}},
           Case{{"p9", 2}, 3, "the presentation has no slide with id p9."},
           Case{{std::nullopt, 2}, 3, std::size_t{1}},
           Case{{std::nullopt, 0}, 3, "the presentation has 3 slides; there is no slide 0."},
           Case{{std::nullopt, 1}, 1, std::size_t{0}},
           Case{{std::nullopt, 2}, 1, "the presentation has 1 slides; there is no slide 2."},
           Case{{}, 3, "name the slide: slide (its number) or slide_id."},
       }) {
    const std::vector<GslidesSlide> slides(deck.slides.begin(), deck.slides.begin() + c.slides);
    const auto found = gslides_find_slide(slides, c.selector);
    if (const auto* index = std::get_if<std::size_t>(&c.expected)) {
      ASSERT_TRUE(found.has_value()) << found.error();
      EXPECT_EQ(*found, *index);
    } else {
      ASSERT_FALSE(found.has_value());
      EXPECT_EQ(found.error(), std::get<std::string>(c.expected));
    }
  }
}

TEST(GslidesCompileAddressing, ObjectIdsFromTheRandomAndTheCountingSource) {
  const GslidesIdSource random = gslides_random_ids();
  const std::string first = random();
  EXPECT_TRUE(std::regex_match(first, std::regex("hv_[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{3}"))) << first;
  EXPECT_NE(random(), first);

  const GslidesIdSource counting = gslides_counting_ids();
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
