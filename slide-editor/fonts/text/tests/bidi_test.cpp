#include "slide-editor/fonts/text/bidi.h"

#include <gtest/gtest.h>

#include "base/text.h"

namespace quarvelin::fonts {
namespace {

std::vector<std::uint8_t> levels_of(std::u32string_view text, bool rtl, std::vector<std::uint8_t> flags) {
  return bidi_levels(base::from_utf32(text), text, rtl, flags);
}

struct BidiCase {
  const char* name;
  std::u32string text;
  bool rtl;
  std::vector<std::uint8_t> flags;
  std::vector<std::uint8_t> levels;
};

TEST(BidiLevels, SimplifiedRules) {
  const std::vector<std::uint8_t> f3(3, 1), f5(5, 1);
  const BidiCase cases[] = {
      {"empty", U"", false, {}, {}},
      {"English, left-to-right", U"a1, b.", false, {}, {0, 0, 0, 0, 0, 0}},
      {"English, right-to-left base", U"a1, b.", true, {}, {2, 2, 2, 2, 2, 2}},
      {"Hebrew in a he run", U"\u05D0\u05D1 \u05D2", false, {1, 1, 1, 1}, {1, 1, 1, 1}},
      {"Hebrew in an en run", U"\u05D0\u05D1 \u05D2", false, {}, {1, 1, 1, 1}},
      {"digits after Hebrew, flagged", U"\u05D0 12", false, {1, 1, 1, 1}, {1, 1, 2, 2}},
      {"digits after Hebrew, not flagged", U"\u05D0 12", false, {}, {1, 0, 0, 0}},
      // White space between the two directions takes the paragraph's: a number or a Latin word
      // inside right-to-left text keeps one space on each side.
      {"year inside a Hebrew title", U"\u05D0\u05D1 2025 \u05D2", true, {}, {1, 1, 1, 2, 2, 2, 2, 1, 1}},
      {"percentage inside Arabic", U"\u0646 12% \u0641", true, {}, {1, 1, 2, 2, 2, 1, 1}},
      {"Latin word inside Hebrew", U"\u05D0  Q1 \u05D1", true, {}, {1, 1, 1, 2, 2, 1, 1}},
      {"Hebrew word inside English", U"a \u05D0\u05D1 b", false, {}, {0, 0, 1, 1, 0, 0}},
      {"flagged numbers around a space", U"12 34", false, f5, {2, 2, 1, 2, 2}},
      {"flagged neutral between L and R", U"a-\u05D0", false, f3, {0, 1, 1}},
      {"leading mark, right-to-left base", U"\u0301a", true, {}, {1, 2}},
      {"leading mark, left-to-right base", U"\u0301\u05D0", false, {}, {0, 1}},
      {"flags shorter than the text", U"\u05D0 1", false, {1}, {1, 0, 0}},
      {"Arabic number", U"\u0661\u0662", false, {}, {2, 2}},
      {"flagged percent after a number", U"5%", false, {1, 1}, {2, 2}},
      {"flagged percent before a number", U"%5", false, {1, 1}, {2, 2}},
      {"flagged separator between numbers", U"1,2", false, {1, 1, 1}, {2, 2, 2}},
  };
  for (const auto& c : cases) EXPECT_EQ(levels_of(c.text, c.rtl, c.flags), c.levels) << c.name;
}

TEST(BidiLevels, ExplicitControlsRunTheFullAlgorithm) {
  // RLE a b PDF: the letters sit at level 2 inside the embedding; flags are ignored.
  const auto embedded = levels_of(U"x\u202Bab\u202Cy", false, {1, 1, 1, 1, 1, 1});
  ASSERT_EQ(embedded.size(), 6U);
  EXPECT_EQ(embedded[0], 0);
  EXPECT_EQ(embedded[2], 2);
  EXPECT_EQ(embedded[3], 2);
  EXPECT_EQ(embedded[5], 0);
  // An isolate in a right-to-left paragraph: the base level is given, not detected.
  const auto levels = levels_of(U"ab\u2067\u05D0\u2069", true, {});
  EXPECT_EQ(levels[0], 2);
  EXPECT_EQ(levels[3], 3);
}

}  // namespace
}  // namespace quarvelin::fonts
