/*
 * Checks the character-to-script lookups at three levels: the shape of the range table, the
 * answers for single characters, and the classes given to whole strings. The first two look at a
 * character by itself, while the last shows how text around a neutral character decides its
 * result.
 */
#include "slide-editor/fonts/fontdb/scripts.h"

#include <gtest/gtest.h>

#include "slide-editor/fonts/fontdb/sfnt.h"

namespace quarvelin::fonts {
namespace {

constexpr ScriptTag kLatn = make_tag("Latn");
constexpr ScriptTag kArab = make_tag("Arab");

TEST(CharacterScripts, TableIsSortedWithoutOverlaps) {
  const auto ranges = script_ranges();
  // ASSERT ends the test here on a wrong count, so adding or splitting a range means updating this
  // number too.
  ASSERT_EQ(ranges.size(), 59u);
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    EXPECT_LE(ranges[i].first, ranges[i].last);
    if (i > 0) {
      // Strictly less, because ranges include both ends: an equal value would put one character in
      // two ranges. Ranges that touch, such as one ending at 5 and the next starting at 6, still
      // pass.
      EXPECT_LT(ranges[i - 1].last, ranges[i].first) << i;
    }
  }
}

TEST(CharacterScripts, ScriptsAndClassesOfSingleCharacters) {
  struct Case {
    char32_t c;
    std::optional<ScriptTag> script;
    std::uint8_t font_class;
  };
  // Script and class are independent answers. A full-width digit has no script yet has class 1,
  // while a space has neither and reports 255.
  const Case cases[] = {
      {U'A', kLatn, 0},
      {0x00AA, kLatn, 0},
      {0x0627, kArab, 2},
      {0x060C, std::nullopt, 255},  // shared by Arabic and other scripts
      {0xFEFF, std::nullopt, 255},
      {0x05D0, make_tag("Hebr"), 2},
      {0x4E00, make_tag("Hani"), 1},
      {0x20000, make_tag("Hani"), 1},
      {0xFF10, std::nullopt, 1},  // full-width digit
      {0xFF21, kLatn, 0},         // full-width Latin letter
      {0x3001, std::nullopt, 1},
      {U' ', std::nullopt, 255},
      {0x0590, std::nullopt, 255},  // between Armenian and Hebrew
      {0x10FFFF, std::nullopt, 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c.c));
    EXPECT_EQ(char_script(c.c), c.script);
    EXPECT_EQ(char_font_class(c.c), c.font_class);
  }
}

TEST(CharacterScripts, NeutralCharactersTakeTheirNeighboursPair) {
  struct Case {
    const char* name;
    std::u32string text;
    std::vector<ScriptClass> expected;
  };
  const ScriptClass latin{kLatn, 0};
  const ScriptClass arabic{kArab, 2};
  // Text in which no character has a class ends up with class 0, not the 255 that a lone space
  // gives.
  const ScriptClass none{std::nullopt, 0};
  const Case cases[] = {
      {"abc 123", U"abc 123", std::vector<ScriptClass>(7, latin)},
      {"123 abc", U"123 abc", std::vector<ScriptClass>(7, latin)},
      {"arabic comma between words", U"\u0645\u0631\u060C\u0645\u0631", std::vector<ScriptClass>(5, arabic)},
      {"kanji, hiragana, katakana",
       U"\u6F22\u3042\u30A2",
       {{make_tag("Hani"), 1}, {make_tag("Hira"), 1}, {make_tag("Kana"), 1}}},
      {"spaces and punctuation", U" .,!", std::vector<ScriptClass>(4, none)},
      {"full-width digits", U"\uFF10\uFF11", std::vector<ScriptClass>(2, ScriptClass{std::nullopt, 1})},
      {"empty", U"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(char_script_classes(c.text), c.expected);
  }
}

}  // namespace
}  // namespace quarvelin::fonts
