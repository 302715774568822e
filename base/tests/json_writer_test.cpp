/*
 * Pins the exact text the JSON writer produces and, in several tests, feeds that text back to
 * parse to show that it stays valid. The cases cover number notation, layout, string escapes, key
 * order and values JSON cannot express. The writer replaces such values instead of reporting an
 * error, so callers get text for each input tried here. A change in any expected string is a
 * change of output format.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/json.h"

namespace base::json {
namespace {

TEST(JsonWriter, FloatText) {
  struct Case {
    double value;
    const char* text;
  };
  // A float keeps a mark that it is one, either ".0" or an exponent. The cases fix both switches
  // to exponent form: 1e15 is still written out while 1e16 is not, and 0.00001 is plain while
  // 0.000001 becomes 1e-6.
  const Case cases[] = {
      {1.0, "1.0"},
      {-0.0, "-0.0"},
      {0.0, "0.0"},
      {1.5, "1.5"},
      {0.1, "0.1"},
      {-2.25, "-2.25"},
      {100.0, "100.0"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {1e20, "1e20"},
      {1.5e300, "1.5e300"},
      {123456789012345680.0, "1.2345678901234568e17"},
      {0.0001, "0.0001"},
      {0.00001, "0.00001"},
      {0.000001, "1e-6"},
      {1e-7, "1e-7"},
      {-1.5e-7, "-1.5e-7"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {0.30000000000000004, "0.30000000000000004"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_float(c.value), c.text);
    // What we write reads back to the same double.
    const auto back = parse(c.text);
    ASSERT_TRUE(back) << c.text;
    // Doubles compare -0.0 and 0.0 as equal, so only the text check above guards the sign of zero.
    EXPECT_EQ(back->get<double>(), c.value) << c.text;
  }
}

TEST(JsonWriter, CompactAndPretty) {
  auto v = parse(R"({"b":[1,-2,{}],"a":{"x":[]},"c":"q\"\\\n\u0001\u007f/é","d":null,"e":true,"f":2.0})");
  ASSERT_TRUE(v);
  // Keys come out sorted although "b" was read first. The slash, the byte 0x7f and é are written
  // unescaped, and 2.0 does not shrink to the integer 2.
  EXPECT_EQ(write(*v), R"({"a":{"x":[]},"b":[1,-2,{}],"c":"q\"\\\n\u0001)" "\x7f" R"(/é","d":null,"e":true,"f":2.0})");
  EXPECT_EQ(write(*v, Style::pretty),
            "{\n"
            "  \"a\": {\n"
            "    \"x\": []\n"
            "  },\n"
            "  \"b\": [\n"
            "    1,\n"
            "    -2,\n"
            "    {}\n"
            "  ],\n"
            "  \"c\": \"q\\\"\\\\\\n\\u0001\x7f/é\",\n"
            "  \"d\": null,\n"
            "  \"e\": true,\n"
            "  \"f\": 2.0\n"
            "}");
  EXPECT_EQ(write(Json::array(), Style::pretty), "[]");
  EXPECT_EQ(write(Json::object(), Style::pretty), "{}");
}

TEST(JsonWriter, EscapesControlCharactersOnly) {
  std::string all;
  for (int c = 0; c < 0x20; ++c) all.push_back(static_cast<char>(c));
  std::string out;
  append_quoted(out, all);
  EXPECT_EQ(out,
            "\"\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\b\\t\\n\\u000b\\f\\r\\u000e\\u000f"
            "\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019\\u001a\\u001b\\u001c\\u001d"
            "\\u001e\\u001f\"");
}

TEST(JsonWriter, KeepsDeclaredOrderOfOrderedValues) {
  OrderedJson o;
  o["z"] = 1;
  o["a"] = 2;
  EXPECT_EQ(write(o), R"({"z":1,"a":2})");
}

TEST(JsonWriter, NeverFails) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    Json value;
    const char* text;
  };
  // Invalid bytes become U+FFFD (EF BF BD). A cut but well-begun sequence such as E2 82 gives one
  // replacement, while C0 AF gives two because C0 can never start a character. Literals are split
  // as in "a\x80" "b" because the hex escape would otherwise swallow the b.
  const Case cases[] = {
      {"non-finite numbers are null", Json::array({1, std::nan(""), inf, -inf}), "[1,null,null,null]"},
      {"a lone continuation byte", Json("a\x80" "b"), "\"a\xEF\xBF\xBD" "b\""},
      {"a cut multi-byte character at the end", Json("ok\xE2\x82"), "\"ok\xEF\xBF\xBD\""},
      {"an overlong form, one replacement per byte", Json("\xC0\xAF"), "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"an encoded surrogate", Json("\xED\xA0\x80!"), "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD!\""},
      {"valid text beside invalid bytes", Json("\xC3\xA9\xFF\xF0\x9F\x98\x80\n"),
       "\"\xC3\xA9\xEF\xBF\xBD\xF0\x9F\x98\x80\\n\""},
      {"keys too", Json{{"k\xFF", 1e20}}, "{\"k\xEF\xBF\xBD\":1e20}"},
      {"binary values as their bytes", Json::binary({1, 255}), "[1,255]"},
  };
  for (const auto& c : cases) {
    const std::string out = write(c.value);
    EXPECT_EQ(out, c.text) << c.name;
    EXPECT_TRUE(parse(out)) << c.name;  // always valid JSON
  }
  OrderedJson ordered;
  ordered["z\xFE"] = inf;
  ordered["a"] = 1e20;
  EXPECT_EQ(write(ordered), "{\"z\xEF\xBF\xBD\":null,\"a\":1e20}");
}

TEST(JsonWriter, IntegersKeepTheirRange) {
  // UINT64_MAX does not fit a signed 64-bit integer, so it must not pass through one or through a
  // double.
  Json v = Json::array({INT64_MIN, UINT64_MAX, 0});
  EXPECT_EQ(write(v), "[-9223372036854775808,18446744073709551615,0]");
}

}  // namespace
}  // namespace base::json
