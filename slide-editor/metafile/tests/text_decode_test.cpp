/*
 * Checks the conversion of metafile text to UTF-8 from three sources: single-byte and double-byte
 * code pages, UTF-16 units and printer-driver glyph numbers. Results go through the local utf32
 * helper so that they can be compared one code point at a time. The advances are checked along
 * with the text, since merging two input units must also merge their widths. The last test
 * compares the upper halves of three code pages with iconv.
 */
#include <iconv.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "slide-editor/metafile/text_decode.h"

namespace quarvelin::metafile {
namespace {

// Takes the sequence length from the lead byte: E2 82 AC has n = 3, so the mask 0x0F leaves 2 and
// the next bytes bring it to 0x20AC. Nothing is validated, so the input has to be well-formed
// UTF-8.
std::u32string utf32(const std::string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = s[i];
    const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t v = n == 1 ? c : c & (0xFF >> (n + 1));
    for (int k = 1; k < n; ++k) v = v << 6 | (s[i + k] & 0x3F);
    out.push_back(v);
    i += n;
  }
  return out;
}

TEST(TextDecode, AnsiByCharset) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::uint8_t charset;
    std::vector<float> advances;
    std::u32string text;
    std::vector<float> want_advances;
  };
  // Two bytes that form one character add their advances: 5 + 6 = 11. A lead byte at the end has
  // no partner and is decoded alone, as in 1252. When advances run out, the rest are filled with
  // -0.0f, but an empty list stays empty.
  const std::vector<Case> cases = {
      {"1252 euro and undefined", {0x41, 0x80, 0x81}, 0, {}, U"A\u20AC\uFFFD", {}},
      {"1251 A", {0xC0}, 204, {}, U"\u0410", {}},
      {"1251 undefined 0x98", {0x98}, 204, {}, U"\uFFFD", {}},
      {"1250 S caron", {0x8A}, 238, {}, U"\u0160", {}},
      {"symbol", {0x41}, 2, {}, U"\uF041", {}},
      {"double byte lead", {0x82, 0xA0, 0x41}, 128, {5, 6, 7}, U" A", {11, 7}},
      {"lead byte last", {0x41, 0x82}, 128, {}, U"A\u201A", {}},
      {"advances short", {0x41, 0x42, 0x43}, 0, {3}, U"ABC", {3, -0.0f, -0.0f}},
      {"unlisted charset uses 1252", {0x80}, 77, {}, U"\u20AC", {}},
  };
  for (const auto& c : cases) {
    const DecodedText got = decode_ansi_text(c.bytes, c.charset, c.advances);
    EXPECT_EQ(utf32(got.text), c.text) << c.name;
    ASSERT_EQ(got.advances.size(), c.want_advances.size()) << c.name;
    for (std::size_t i = 0; i < got.advances.size(); ++i) {
      EXPECT_EQ(got.advances[i], c.want_advances[i]) << c.name;
      // -0.0f compares equal to 0.0f, so the sign bit is the one thing that tells a missing
      // advance from a real zero.
      EXPECT_EQ(std::signbit(got.advances[i]), std::signbit(c.want_advances[i])) << c.name;
    }
  }
}

TEST(TextDecode, Utf16Surrogates) {
  const std::vector<float> adv{2, 3};
  // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the advances merge into 2 + 3 = 5.
  const auto pair = decode_utf16_text(std::vector<std::uint16_t>{0xD83D, 0xDE00}, adv);
  EXPECT_EQ(utf32(pair.text), U"\U0001F600");
  EXPECT_EQ(pair.advances, std::vector<float>{5});
  const auto lone = decode_utf16_text(std::vector<std::uint16_t>{0xD83D, 0x0041}, adv);
  // An unpaired high surrogate is replaced on its own and does not swallow the next unit, so both
  // advances survive.
  EXPECT_EQ(utf32(lone.text), U"\uFFFDA");
  EXPECT_EQ(lone.advances, (std::vector<float>{2, 3}));
  const auto low_alone = decode_utf16_text(std::vector<std::uint16_t>{0xDE00}, {});
  EXPECT_EQ(utf32(low_alone.text), U"\uFFFD");
  EXPECT_TRUE(low_alone.advances.empty());
}

TEST(TextDecode, DriverGlyphs) {
  // Glyph numbers are character codes less 29: 43 + 29 = 72, the letter H. The font name matches
  // despite the spaces around it and regardless of case.
  const auto h_e = driver_glyphs_to_text(" Arial ", std::vector<std::uint16_t>{43, 72, 3});
  ASSERT_TRUE(h_e);
  EXPECT_EQ(*h_e, (std::vector<std::uint16_t>{0x48, 0x65, 0x20}));
  EXPECT_FALSE(driver_glyphs_to_text("Segoe UI", std::vector<std::uint16_t>{43}));
  // Accepted glyphs run from 3 to 97, space to tilde. One outside that range refuses the whole
  // string, even after a valid glyph.
  EXPECT_FALSE(driver_glyphs_to_text("Arial", std::vector<std::uint16_t>{43, 98}));
  EXPECT_FALSE(driver_glyphs_to_text("Arial", std::vector<std::uint16_t>{2}));
  EXPECT_FALSE(driver_glyphs_to_text("Arial", std::vector<std::uint16_t>{0xFFFF}));  // -1 as signed
  const auto empty = driver_glyphs_to_text("TIMES NEW ROMAN", {});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(*driver_glyphs_to_text("tahoma", std::vector<std::uint16_t>{97}), std::vector<std::uint16_t>{0x7E});
}

// The built-in tables against the C library's converter, byte by byte.
TEST(TextDecode, CodePagesAgreeWithIconv) {
  for (const unsigned cp : {1250u, 1251u, 1252u}) {
    const std::string name = "CP" + std::to_string(cp);
    // Naming the byte order keeps iconv from writing a byte order mark, so the first four bytes
    // are the character itself.
    iconv_t cd = iconv_open("UTF-32LE", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << name << " converter not available";
    for (unsigned b = 0x80; b < 0x100; ++b) {
      char in[1] = {static_cast<char>(b)};
      char out[8] = {};
      char* ip = in;
      char* op = out;
      std::size_t il = 1, ol = sizeof out;
      // Resets the converter, so a failed byte cannot affect the next one.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      const std::size_t r = iconv(cd, &ip, &il, &op, &ol);
      const char32_t ours = code_page_char(cp, static_cast<std::uint8_t>(b));
      // A byte that iconv rejects is undefined in that code page and must come out as the
      // replacement character.
      if (r == static_cast<std::size_t>(-1)) {
        EXPECT_EQ(ours, U'\uFFFD') << name << " byte " << b;
      } else {
        char32_t theirs = 0;
        std::memcpy(&theirs, out, 4);
        EXPECT_EQ(ours, theirs) << name << " byte " << b;
      }
    }
    iconv_close(cd);
  }
}

}  // namespace
}  // namespace quarvelin::metafile
