/*
 * Checks the labels made for numbered lists, from a scheme name and a number to finished text. A
 * table drives autonumber_text through ordinary and edge values, a second test covers the cap on
 * repeated letters, and the last calls the Roman and Chinese converters directly. Non-ASCII
 * results are decoded to UTF-32, so they compare by code point.
 */
#include "slide-editor/fonts/text/numbering.h"

#include <gtest/gtest.h>

#include "base/text.h"

namespace quarvelin::fonts {
namespace {

struct NumberCase {
  const char* scheme;
  std::uint32_t number;
  std::u32string text;
};

TEST(AutoNumbering, SchemesGiveTheirLabels) {
  // Out-of-range numbers are handled per scheme: Roman 0 and 4000 and Chinese 100000 fall back to
  // decimal digits, alphabetic 0 leaves just the suffix, circleNumDbPlain stops at 20, and the Wd
  // circles wrap after ten, so 12 shows 2. Letters repeat instead of carrying: 53 gives (53 - 1) /
  // 26 + 1 = 3 copies of A. An unknown scheme prints plain digits.
  const NumberCase cases[] = {
      {"arabicPeriod", 3, U"3."},
      {"arabicParenBoth", 12, U"(12)"},
      {"arabicPlain", 0, U"0"},
      {"romanUcPeriod", 1994, U"MCMXCIV."},
      {"romanLcParenR", 4, U"iv)"},
      {"romanUcPeriod", 4000, U"4000."},
      {"romanLcPeriod", 0, U"0."},
      {"alphaLcPeriod", 27, U"aa."},
      {"alphaUcParenR", 53, U"AAA)"},
      {"alphaLcPeriod", 0, U"."},
      {"circleNumDbPlain", 25, U"\u2473"},
      {"circleNumDbPlain", 0, U"\u2460"},
      {"circleNumWdWhitePlain", 11, U"\u2460"},
      {"circleNumWdWhitePlain", 0, U"\u2460"},
      {"circleNumWdBlackPlain", 12, U"\u2777"},
      {"ea1ChsPeriod", 15, U"\u5341\u4E94\uFF0E"},
      {"ea1ChtPlain", 101, U"\u4E00\u767E\u96F6\u4E00"},
      {"ea1ChsPlain", 10010, U"\u4E00\u4E07\u96F6\u4E00\u5341"},
      {"ea1ChsPlain", 100000, U"100000"},
      {"ea1ChsPlain", 0, U"0"},
      {"ea1JpnKorPeriod", 10, U"\u4E00\u3007\uFF0E"},
      {"arabicDbPeriod", 7, U"\uFF17\uFF0E"},
      {"thaiNumParenR", 12, U"\u0E51\u0E52)"},
      {"hindiNumPeriod", 3, U"\u0969."},
      {"hebrew2Minus", 23, U"\u05D0\u05D0-"},
      {"hebrew2Minus", 0, U"-"},
      {"arabic1Minus", 29, U"\u0627\u0627-"},
      {"arabic2Minus", 3, U"\u062C-"},
      {"hindiAlphaPeriod", 12, U"\u0905\u0905."},
      {"hindiAlpha1Period", 34, U"\u0915\u0915."},
      {"xy", 5, U"5"},
      {"arabicPlain", 4294967295U, U"4294967295"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base::to_utf32(autonumber_text(c.scheme, c.number)), c.text) << c.scheme << " " << c.number;
  }
  std::u32string thai(50, U'\u0E2E');
  thai += U".";
  EXPECT_EQ(base::to_utf32(autonumber_text("thaiAlphaPeriod", 2460)), thai);
}

TEST(AutoNumbering, LatinLettersAreCappedAtTenThousandCopies) {
  // 2^32 - 1 would ask for 165 million copies of one letter.
  const std::string text = autonumber_text("alphaUcPlain", 4294967295U);
  EXPECT_EQ(text.size(), kMaxLatinLetterCopies);
  // The cap shortens the run but keeps the letter: 4294967294 % 26 is 20, so it is still U.
  EXPECT_EQ(text.front(), 'A' + (4294967294U % 26));
  // Below the cap nothing changes: 5,107 copies at the largest number a deck can store.
  EXPECT_EQ(autonumber_text("alphaLcPlain", 132'782).size(), 5'107U);
}

TEST(AutoNumbering, RomanAndChineseNumerals) {
  EXPECT_EQ(roman_numeral(3999, true), "MMMCMXCIX");
  EXPECT_EQ(roman_numeral(49, false), "xlix");
  // A leading ten drops its one, while 20 keeps its two. In 1001 the empty hundreds and tens share
  // a single zero.
  EXPECT_EQ(base::to_utf32(chinese_numeral(10)), U"\u5341");
  EXPECT_EQ(base::to_utf32(chinese_numeral(20)), U"\u4E8C\u5341");
  EXPECT_EQ(base::to_utf32(chinese_numeral(99999)), U"\u4E5D\u4E07\u4E5D\u5343\u4E5D\u767E\u4E5D\u5341\u4E5D");
  EXPECT_EQ(base::to_utf32(chinese_numeral(1001)), U"\u4E00\u5343\u96F6\u4E00");
}

}  // namespace
}  // namespace quarvelin::fonts
