// The opt-in table options of the record readers: second keys, the catch-all map, records
// without a positional form, unknown values skipped at any depth, and a lower nesting limit per
// text source.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "base/json_record.h"

namespace options_sample {

struct Create {
  std::optional<std::string> connection;
  bool show = true;
  std::map<std::string, base::json::Json> rest;
};

struct Op {
  std::string label;
  base::json::Json args;
};

// Three fields that may be left off the end of an array, then one that may not.
struct Preview {
  std::optional<std::string> a;
  std::optional<std::string> b;
  std::optional<std::string> c;
  std::optional<uint32_t> slide;
};

struct One {
  std::optional<std::string> path;
};

base::Result<Create> json_read(base::json::Source& in, base::json::Tag<Create>) {
  static const auto record = base::json::Record<Create>("Create")
                                 .optional("connection", &Create::connection)
                                 .also("connectionId")
                                 .optional("show", &Create::show)
                                 .rest(&Create::rest)
                                 .object_only();
  return record.read(in);
}

base::Result<Op> json_read(base::json::Source& in, base::json::Tag<Op>) {
  using base::json::Presence;
  static const auto record = base::json::Record<Op>("Op")
                                 .required("label", &Op::label)
                                 .optional("args", &Op::args, Presence::optional_trailing)
                                 .skip_unknown_at_any_depth();
  return record.read(in);
}

base::Result<Preview> json_read(base::json::Source& in, base::json::Tag<Preview>) {
  using base::json::Presence;
  static const auto record = base::json::Record<Preview>("Preview")
                                 .optional("a", &Preview::a, Presence::optional_trailing)
                                 .optional("b", &Preview::b, Presence::optional_trailing)
                                 .optional("c", &Preview::c, Presence::optional_trailing)
                                 .optional("slide", &Preview::slide);
  return record.read(in);
}

base::Result<One> json_read(base::json::Source& in, base::json::Tag<One>) {
  static const auto record = base::json::Record<One>("One").optional("path", &One::path);
  return record.read(in);
}

}  // namespace options_sample

namespace base::json {
namespace {

using options_sample::Create;
using options_sample::One;
using options_sample::Op;
using options_sample::Preview;

std::string nested(size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// The first value of `text` only, as request bodies are read.
template <class T>
Result<T> read_first(std::string_view text, TextSourceOptions options = {}) {
  auto in = text_source(text, options);
  return json_read(*in, Tag<T>{});
}

TEST(JsonRecordOptions, SecondKeysRestAndObjectOnly) {
  struct Case {
    std::string text;
    std::string result;  // "connection|show|rest" or the message
  };
  const Case cases[] = {
      {R"({"connectionId":"c"})", R"(c|1|{})"},
      {R"({"connection":"c","connectionId":"c"})", "duplicate field `connectionId` at line 1 column 33"},
      {R"({"connectionId":"c","connection":null})", "duplicate field `connection` at line 1 column 33"},
      {R"({"connectionId":1,"connectionId":1})", R"(invalid type: integer `1`, expected a string at line 1 column 17)"},
      // Unknown keys: byte order, the last value stays, never a repeated key, null kept.
      {R"({"title":"t","Series":[1],"title":null,"show":false,"a":{"x":1}})",
       R"(-|0|{"Series":[1],"a":{"x":1},"title":null})"},
      {R"({"show":true,"show":true})", "duplicate field `show` at line 1 column 20"},
      {R"({"show":null})", "invalid type: null, expected a boolean at line 1 column 12"},
      {R"(["c",true])", "invalid type: sequence, expected struct Create at line 1 column 1"},
      {R"({"x":[1,]})", "trailing comma at line 1 column 9"},
  };
  for (const auto& c : cases) {
    const auto r = read_first<Create>(c.text);
    const std::string shown =
        r ? r->connection.value_or("-") + "|" + (r->show ? "1" : "0") + "|" + write(Json(r->rest)) : r.error();
    EXPECT_EQ(shown, c.result) << c.text;
  }
  // Tables without the options keep refusing what they never named.
  EXPECT_EQ(read_first<One>(R"({"path":"p","path":"q"})").error(), "duplicate field `path` at line 1 column 19");
}

TEST(JsonRecordOptions, TooShortArraysNameTheFirstPlaceWithoutADefault) {
  // Whatever the array's length, the first field that cannot be left off is the one named.
  for (const char* text : {"[]", "[null]", R"(["a",null,"c"])"}) {
    EXPECT_EQ(read_first<Preview>(text).error(),
              "invalid length 3, expected struct Preview with 4 elements at line 1 column " +
                  std::to_string(std::string_view(text).size()))
        << text;
  }
  EXPECT_TRUE(read_first<Preview>(R"([null,null,null,2])"));
  EXPECT_EQ(read_first<One>("[]").error(), "invalid length 0, expected struct One with 1 element at line 1 column 2");
  EXPECT_FALSE(read_first<One>("[null]")->path);
}

TEST(JsonRecordOptions, NestingLimitPerSourceAndUnknownValuesAtAnyDepth) {
  const TextSourceOptions limit127{.max_depth = 127};
  struct Case {
    std::string text;
    TextSourceOptions options;
    std::string error;  // empty: read
  };
  const Case cases[] = {
      // The record's object is one level: 126 more fit under 127, 127 more do not.
      {R"({"label":"l","args":)" + nested(126) + "}", limit127, ""},
      {R"({"label":"l","args":)" + nested(127) + "}", limit127, "recursion limit exceeded at line 1 column 147"},
      {R"({"label":"l","args":)" + nested(127) + "}", {}, ""},
      // Positional: the record's own array counts too.
      {"[\"l\"," + nested(127) + "]", limit127, "recursion limit exceeded at line 1 column 132"},
      // Unknown values of a table that asks for it: any depth, still well-formed.
      {R"({"label":"l","x":)" + nested(200'000) + "}", limit127, ""},
      {R"({"label":"l","x":)" + std::string(200'000, '[') + "}", limit127, "expected value at line 1 column 200018"},
      // Tables that do not ask keep the limit for unknown values.
      {R"({"x":)" + nested(127) + "}", limit127, "recursion limit exceeded at line 1 column 132"},
  };
  const auto error_of = [](const auto& result) { return result ? std::string() : result.error(); };
  for (const auto& c : cases) {
    const bool one = c.text.starts_with(R"({"x")");
    const std::string error =
        one ? error_of(read_first<One>(c.text, c.options)) : error_of(read_first<Op>(c.text, c.options));
    EXPECT_EQ(error, c.error) << c.text.substr(0, 40);
  }
  // The body's own nesting: 127 levels read, 128 refused.
  EXPECT_TRUE(read_first<Json>(nested(127), limit127));
  EXPECT_EQ(read_first<Json>(nested(128), limit127).error(), "recursion limit exceeded at line 1 column 128");
  EXPECT_EQ(read_first<std::vector<Json>>(nested(128), limit127).error(),
            "recursion limit exceeded at line 1 column 128");
}

}  // namespace
}  // namespace base::json
