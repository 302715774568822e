#include "base/text.h"
#include "base/text_scalar.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kFffd = "\xEF\xBF\xBD";

TEST(Text, LossyDecodingReplacesEachMaximalInvalidSubpart) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"\x80", kFffd},                                   // lone continuation
      {"a\xC3", "a" + kFffd},                            // truncated at end
      {"\xE2\x82", kFffd},                               // truncated 3-byte: one subpart
      {"\xE2\x82" "a", kFffd + "a"},
      {"\xF0\x9F\x98", kFffd},                           // truncated 4-byte: one subpart
      {"\xC0\xAF", kFffd + kFffd},                       // overlong lead: each byte alone
      {"\xE0\x80\xAF", kFffd + kFffd + kFffd},           // E0 needs A0..BF next
      {"\xED\xA0\x80", kFffd + kFffd + kFffd},           // surrogate
      {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},  // above U+10FFFF
      {"\xF5", kFffd},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base::utf8_lossy(c.in), c.out) << testing::PrintToString(c.in);
    EXPECT_EQ(base::is_valid_utf8(c.in), c.in == c.out) << testing::PrintToString(c.in);
  }
}

TEST(Text, CountsAndCutsByScalarValue) {
  const std::string s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a é € 😀 z
  EXPECT_EQ(base::scalar_count(s), 5u);
  EXPECT_EQ(base::utf16_length(s), 6u);
  EXPECT_EQ(base::take_scalars(s, 2), "a\xC3\xA9");
  EXPECT_EQ(base::drop_scalars(s, 3), "\xF0\x9F\x98\x80z");
  EXPECT_EQ(base::take_scalars(s, 99), s);
  EXPECT_EQ(base::scalar_count("\xC3"), 1u);  // an invalid subpart counts once
  EXPECT_EQ(base::from_utf16(base::to_utf16(s)), s);
  EXPECT_EQ(base::from_utf32(base::to_utf32(s)), s);
  EXPECT_EQ(base::from_utf16(u"a\xD800"), "a" + kFffd);
  EXPECT_EQ(base::encode_utf8(0xD800), kFffd);
}

TEST(Text, TrimRemovesUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(base::trim(" \t\n\v\f\r x y \r\n"), "x y");
  EXPECT_EQ(base::trim("\xC2\xA0" "a" "\xE3\x80\x80"), "a");         // U+00A0, U+3000
  EXPECT_EQ(base::trim("\xE2\x80\x8A" "a" "\xE2\x80\xA9"), "a");      // U+200A, U+2029
  EXPECT_EQ(base::trim("\xE2\x80\x8B" "a"), "\xE2\x80\x8B" "a");      // U+200B is not White_Space
  EXPECT_EQ(base::trim("a\xC2"), "a\xC2");                            // invalid tail is kept
  EXPECT_EQ(base::trim("   "), "");
  EXPECT_EQ(base::trim_start(" a "), "a ");
  EXPECT_EQ(base::trim_end(" a "), " a");
}

TEST(Text, CaseMapping) {
  EXPECT_EQ(base::ascii_lower("AbC\xC3\x89"), "abc\xC3\x89");
  EXPECT_TRUE(base::equals_ignore_ascii_case("Content-Type", "content-type"));
  EXPECT_FALSE(base::equals_ignore_ascii_case("a", "ab"));
  // Full mapping: final sigma, ß kept, İ to i + combining dot.
  EXPECT_EQ(base::to_lower("\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3"), "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82");
  EXPECT_EQ(base::to_lower("\xCE\xA3\xCE\x91"), "\xCF\x83\xCE\xB1");
  EXPECT_EQ(base::to_lower("STRASSE"), "strasse");
  EXPECT_EQ(base::to_lower("Stra\xC3\x9F" "e"), "stra\xC3\x9F" "e");
  EXPECT_EQ(base::to_lower("\xC4\xB0"), "i\xCC\x87");
  EXPECT_EQ(base::to_upper("stra\xC3\x9F" "e"), "STRASSE");
  EXPECT_EQ(base::to_lower("A\xFF"), "a" + kFffd);
}

TEST(Text, LettersAndDigitsPerScalarValue) {
  struct Case {
    char32_t c;
    bool alphanumeric;
  };
  // Letters (also marks with the Alphabetic property), and digits of categories Nd, Nl, No;
  // no punctuation, symbols, blanks or plain combining marks.
  for (const Case& t : std::initializer_list<Case>{{U'a', true}, {U'Z', true}, {U'7', true}, {U'_', false},
                                                   {U'&', false}, {U' ', false}, {0xE9, true}, {0x3A3, true},
                                                   {0x0663, true}, {0x2167, true}, {0x00BD, true}, {0x0345, true},
                                                   {0x0307, false}, {0x20AC, false}, {0x2014, false}, {0x4E2D, true}}) {
    EXPECT_EQ(base::is_alphanumeric(t.c), t.alphanumeric) << std::hex << static_cast<uint32_t>(t.c);
  }
  // Each scalar value alone: no final-sigma context, İ to two scalar values.
  std::string out;
  for (char32_t c : std::u32string(U"A\u03A3\u0130\u00DF\u00C9z")) base::append_lower_scalar(out, c);
  EXPECT_EQ(out, "a\xCF\x83i\xCC\x87\xC3\x9F\xC3\xA9z");
}

TEST(Text, PercentEncoding) {
  EXPECT_EQ(base::percent_encode(""), "");
  EXPECT_EQ(base::percent_encode("a b/c~-._"), "a%20b%2Fc~-._");
  EXPECT_EQ(base::percent_encode("\xC3\xA9"), "%C3%A9");
  EXPECT_EQ(base::percent_encode("?=&+\n"), "%3F%3D%26%2B%0A");
  EXPECT_EQ(base::percent_decode_lossy("a%20b%2fc+%C3%A9"), "a b/c+\xC3\xA9");
  EXPECT_EQ(base::percent_decode_lossy("100%"), "100%");
  EXPECT_EQ(base::percent_decode_lossy("%zz%4"), "%zz%4");
  EXPECT_EQ(base::percent_decode_lossy("%FF"), kFffd);
  EXPECT_EQ(base::percent_decode_lossy(base::percent_encode("x y\xE2\x82\xAC")), "x y\xE2\x82\xAC");
}

TEST(Text, ControlCharactersAreEscapedForOneLine) {
  EXPECT_EQ(base::escape_control_chars("/d/a\nb.pptx"), "/d/a\\nb.pptx");
  EXPECT_EQ(base::escape_control_chars(std::string("\r\t\x01\x1F\x7F\0z", 7)), "\\r\\t\\x01\\x1F\\x7F\\x00z");
  // Text, a backslash and UTF-8 beyond ASCII stay as they are.
  EXPECT_EQ(base::escape_control_chars("C:\\x \xC3\xA9\xE2\x80\xA8"), "C:\\x \xC3\xA9\xE2\x80\xA8");
}

}  // namespace
