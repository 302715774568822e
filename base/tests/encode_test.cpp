/*
 * Checks the base64, hex and zlib helpers on fixed inputs, edge cases and malformed text. Decoders
 * report bad input through an empty optional, and zlib_inflate() through an error text.
 */
#include "base/encode.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace {

TEST(Encode, Base64KnownVectorsBothAlphabets) {
  struct Case {
    std::string bytes, standard, url;
  };
  // The last row's bytes split into the six-bit values 62, 63, 62, 63, the two places where the
  // alphabets differ.
  const Case cases[] = {
      {"", "", ""},
      {"f", "Zg==", "Zg"},
      {"fo", "Zm8=", "Zm8"},
      {"foo", "Zm9v", "Zm9v"},
      {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
      {"\xFB\xFF\xBF", "+/+/", "-_-_"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base::base64_encode(c.bytes), c.standard);
    EXPECT_EQ(base::base64url_encode(c.bytes), c.url);
    EXPECT_EQ(base::base64_decode(c.standard), c.bytes);
    EXPECT_EQ(base::base64url_decode(c.url), c.bytes);
    EXPECT_EQ(base::base64url_decode(base::base64url_encode(c.bytes, true)), c.bytes);
  }
}

TEST(Encode, Base64DecodersAreStrict) {
  // In "Zh==" the padding is right, but h is 33, binary 100001, and its low four bits belong to no
  // byte; they must be zero, as in "Zg==".
  const char* bad_standard[] = {"Zg", "Zg=", "Zm9v\n", " Zm9v", "Zm9v====", "Z===", "Zh==", "-_-_", "Zg==Zg==", "Zm=v"};
  for (const char* text : bad_standard) EXPECT_EQ(base::base64_decode(text), std::nullopt) << text;
  // A lone "Z" carries six bits, too few for one byte.
  const char* bad_url[] = {"Z", "Zg=", "+/+/", "Zh", "Zm8=x"};
  for (const char* text : bad_url) EXPECT_EQ(base::base64url_decode(text), std::nullopt) << text;
}

TEST(Encode, Hex) {
  // The explicit length keeps the leading zero byte, at which a plain C string would end.
  EXPECT_EQ(base::hex_encode(std::string("\x00\xAB\x7F", 3)), "00ab7f");
  EXPECT_EQ(base::hex_decode("00AbFf"), std::string("\x00\xAB\xFF", 3));
  EXPECT_EQ(base::hex_decode(""), "");
  EXPECT_EQ(base::hex_decode("abc"), std::nullopt);
  EXPECT_EQ(base::hex_decode("zz"), std::nullopt);
}

TEST(Encode, HexPrefixTakesTheFirstBytes) {
  const std::string digest(32, '\xab');
  EXPECT_EQ(base::hex_prefix(digest, 8), "abababababababab");
  // A count beyond the 32 bytes present gives the whole digest.
  EXPECT_EQ(base::hex_prefix(digest, 40), base::hex_encode(digest));
  EXPECT_EQ(base::hex_prefix(digest, 0), "");
  EXPECT_EQ(base::hex_prefix("", 8), "");
  EXPECT_EQ(base::hex_prefix("\x0a\x0b\x0c\x0d\x0e\x0f", 5), "0a0b0c0d0e");
}

std::string deflated(std::string_view text) {
  // compress() needs room for the worst case and then sets size to the bytes actually written, to
  // which the string is cut.
  uLongf size = compressBound(text.size());
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()), text.size());
  out.resize(size);
  return out;
}

TEST(Encode, ZlibInflateIsBounded) {
  const std::string text(100'000, 'a');
  const std::string stream = deflated(text);
  EXPECT_EQ(base::zlib_inflate(stream, text.size()).value(), text);
  // Bytes after the end of the compressed stream are ignored.
  EXPECT_EQ(base::zlib_inflate(stream + "trailing", text.size()).value(), text);
  struct Case {
    std::string input;
    std::uint64_t max;
    std::string error;
  };
  // The limit applies to the output: 100,000 bytes pass with a limit of 100,000 and fail with
  // 99,999.
  const Case cases[] = {
      {stream, text.size() - 1, "more than 99999 bytes"},
      {stream.substr(0, stream.size() / 2), text.size(), "unexpected end of stream"},
      {"", 10, "unexpected end of stream"},
      {"not zlib", 10, "incorrect header check"},
  };
  for (const auto& c : cases) EXPECT_EQ(base::zlib_inflate(c.input, c.max).error(), c.error) << c.max;
}

}  // namespace
