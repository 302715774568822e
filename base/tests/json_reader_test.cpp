#include <gtest/gtest.h>

#include <string>

#include "base/json.h"

namespace base::json {
namespace {

TEST(JsonReader, KeepsIntegerAndFloatKindsApart) {
  const auto v = parse(R"([0, -1, 9223372036854775807, -9223372036854775808, 18446744073709551615,
                          18446744073709551616, 1.0, 1e2, -0.0, 123e-10000000])");
  ASSERT_TRUE(v) << v.error();
  const Json& a = *v;
  EXPECT_TRUE(a[0].is_number_unsigned());
  EXPECT_TRUE(a[1].is_number_integer() && !a[1].is_number_unsigned());
  EXPECT_EQ(a[2].get<int64_t>(), INT64_MAX);
  EXPECT_EQ(a[3].get<int64_t>(), INT64_MIN);
  EXPECT_EQ(a[4].get<uint64_t>(), UINT64_MAX);
  EXPECT_TRUE(a[5].is_number_float());  // beyond u64: a float
  EXPECT_TRUE(a[6].is_number_float());
  EXPECT_EQ(a[7].get<double>(), 100.0);
  EXPECT_TRUE(std::signbit(a[8].get<double>()));
  EXPECT_EQ(a[9].get<double>(), 0.0);  // underflow reads as zero
}

TEST(JsonReader, DecodesStrings) {
  const auto v = parse(R"(["a\"\\\/\b\f\n\r\t", "\u00e9\u20ac\ud83d\ude00", "é€😀"])");
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ((*v)[0], "a\"\\/\b\f\n\r\t");
  EXPECT_EQ((*v)[1], "é€😀");
  EXPECT_EQ((*v)[2], "é€😀");
}

TEST(JsonReader, RepeatedKeyKeepsLaterValueAndObjectsSortKeys) {
  const auto v = parse(R"({"b":1,"a":2,"b":3})");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->dump(), R"({"a":2,"b":3})");
  const auto o = parse_ordered(R"({"b":1,"a":2})");
  ASSERT_TRUE(o);
  EXPECT_EQ(o->begin().key(), "b");
}

TEST(JsonReader, FixedMessagesWithPositions) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {R"({"a")", "EOF while parsing an object at line 1 column 4"},
      {R"({"a":)", "EOF while parsing a value at line 1 column 5"},
      {R"(["ab)", "EOF while parsing a string at line 1 column 4"},
      {"[x]", "expected value at line 1 column 2"},
      {"[tru]", "expected value at line 1 column 5"},
      {"[.5]", "expected value at line 1 column 2"},
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {R"(["\x"])", "invalid escape at line 1 column 4"},
      {R"(["\u12G4"])", "invalid escape at line 1 column 7"},
      {"[01]", "invalid number at line 1 column 3"},
      {"[-a]", "invalid number at line 1 column 3"},
      {"[1.e5]", "invalid number at line 1 column 4"},
      {"[1e400]", "number out of range at line 1 column 6"},
      {"[-1e400]", "number out of range at line 1 column 7"},
      {"[\"a\x01\"]", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 4"},
      {"[\"\xff\"]", "invalid unicode code point at line 1 column 3"},
      {"[\"\xc0\xaf\"]", "invalid unicode code point at line 1 column 3"},
      {R"(["\udc00"])", "invalid unicode code point at line 1 column 8"},
      {R"(["\ud800x"])", "lone leading surrogate in hex escape at line 1 column 9"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {R"({"a":1,})", "trailing comma at line 1 column 8"},
      {"[1] x", "trailing characters at line 1 column 5"},
      {"{}\n\n  1", "trailing characters at line 3 column 3"},
      {"[\n1,\n\t2 3]", "expected `,` or `]` at line 3 column 4"},
      {"\xef\xbb\xbf{}", "expected value at line 1 column 1"},  // no byte-order mark
      {"\f[]", "expected value at line 1 column 1"},              // form feed is no whitespace
  };
  for (const auto& c : cases) {
    const auto v = parse(c.text);
    ASSERT_FALSE(v) << c.text;
    EXPECT_EQ(v.error(), c.message) << c.text;
  }
}

TEST(JsonReader, NestingLimit) {
  const auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  EXPECT_TRUE(parse(nested(kMaxDepth)));
  const auto deep = parse(nested(kMaxDepth + 1));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error(), "recursion limit exceeded at line 1 column 129");
  // Far deeper input fails the same way instead of exhausting the stack.
  EXPECT_FALSE(parse(std::string(1'000'000, '[')));
  EXPECT_FALSE(parse(std::string(100'000, '{')));
}

TEST(JsonReader, OptionsLimitDepthPerCallAndStopAfterTheFirstValue) {
  const auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  const ParseOptions shallow{.max_depth = 127};
  EXPECT_TRUE(parse(nested(127), shallow));
  const auto deep = parse(nested(128), shallow);
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error(), "recursion limit exceeded at line 1 column 128");
  // A limit above the reader's own is held to it.
  EXPECT_FALSE(parse(nested(kMaxDepth + 1), ParseOptions{.max_depth = 1000}));

  const ParseOptions first{.first_value_only = true};
  EXPECT_EQ(parse(R"({"a":1} trailing {)", first).value(), (Json{{"a", 1}}));
  EXPECT_EQ(parse("[1]]", first).value(), Json::array({1}));
  EXPECT_EQ(parse("12 x", first).value(), 12);
  // Only what follows the value goes unexamined: the value itself must be whole.
  EXPECT_EQ(parse("", first).error(), "EOF while parsing a value at line 1 column 0");
  EXPECT_EQ(parse("  \n ", first).error(), "EOF while parsing a value at line 2 column 1");
  EXPECT_FALSE(parse("[1,", first));
  // Without the option the same text fails.
  EXPECT_EQ(parse(R"({"a":1} x)").error(), "trailing characters at line 1 column 9");
}

}  // namespace
}  // namespace base::json
