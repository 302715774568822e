// The slide list and slide pictures of PowerPoint templates for their guide editor.
#include <gtest/gtest.h>

#include <string>

#include "office/template_slides.h"
#include "templates/blank_presentation.h"
#include "testing/pptx_fixtures.h"

namespace pelnor::office {
namespace {

TEST(TemplateSlides, ListsSlidesByKey) {
  const auto list = pptx_template_slide_list(testing::pptx_fixture({.slides = 2}), "Brand").value();
  EXPECT_EQ(list["title"], "Brand");
  ASSERT_EQ(list["slides"].size(), 2u);
  // Keys start at 256 in this fixture and numbers at 1, so the second slide is 257 and 2.
  EXPECT_EQ(list["slides"][1]["key"], "257");
  EXPECT_EQ(list["slides"][1]["number"], 2);
  for (const char* key : {"layout", "title", "text_boxes", "images_and_charts"})
    EXPECT_TRUE(list["slides"][0].contains(key)) << key;
  EXPECT_FALSE(pptx_template_slide_list("not a package", "Brand").has_value());
}

TEST(TemplateSlides, DrawsTheSlideAKeyNames) {
  const std::string blank(templates::blank_presentation_bytes());
  // The key is taken from the list, so the test also shows that a listed key can be drawn as it
  // stands.
  const std::string key = pptx_template_slide_list(blank, "Blank").value()["slides"][0]["key"];
  for (const std::string& named : {key, "+" + key}) {
    const auto png = pptx_template_slide_png(blank, named, 480);
    ASSERT_TRUE(png.has_value()) << named << ": " << png.error();
    // A PNG file starts with a non-ASCII byte followed by these three letters.
    EXPECT_EQ(png->substr(1, 3), "PNG");
  }
  // One leading plus is accepted, two are not. A leading space is refused here, though
  // slide_picture_by_key takes it.
  for (const char* bad : {"", "+", "-5", "12a", "4294967296", " 256", "++256"})
    EXPECT_EQ(pptx_template_slide_png(blank, bad, 480).error(), "\"" + std::string(bad) + "\" is not a slide id.");
  // The fixture's slides are 256 and 257, so 258 is a well-formed key with no slide and gets a
  // different message.
  EXPECT_EQ(pptx_template_slide_png(testing::pptx_fixture({.slides = 2}), "258", 480).error(), "The deck has no slide 258.");
  EXPECT_FALSE(pptx_template_slide_png("not a package", "256", 480).has_value());
}

}  // namespace
}  // namespace pelnor::office
