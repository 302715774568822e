#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json_record.h"

namespace sample {

enum class Mode { fast, slow };

struct Inner {
  bool on = true;
  uint64_t count = 0;
  std::optional<std::string> note;
};

struct Row {
  std::string name;
  int64_t level = 0;
  bool flag = false;
  std::optional<int64_t> limit;
  std::vector<std::string> tags;
  Inner inner;  // its keys stand in the row's object
};

struct Pair {
  std::string a;
  std::optional<std::string> b;
};

base::Result<Mode> json_read(base::json::Source& in, base::json::Tag<Mode>) {
  static constexpr base::json::Variants<Mode, 2> modes{{{{"fast", Mode::fast}, {"slow", Mode::slow}}}};
  return modes.read(in, /*allow_unit_object=*/true);
}

const base::json::Record<Inner>& inner_record() {
  static const auto record = base::json::Record<Inner>("Inner")
                                 .optional("on", &Inner::on)
                                 .optional("count", &Inner::count)
                                 .optional("note", &Inner::note);
  return record;
}

base::Result<Row> json_read(base::json::Source& in, base::json::Tag<Row>) {
  static const auto record = base::json::Record<Row>("Row")
                                 .required("name", &Row::name)
                                 .required("level", &Row::level)
                                 .optional("flag", &Row::flag)
                                 .optional("limit", &Row::limit)
                                 .optional("tags", &Row::tags)
                                 .flatten(&Row::inner, inner_record());
  return record.read(in);
}

base::Result<Pair> json_read(base::json::Source& in, base::json::Tag<Pair>) {
  using base::json::Presence;
  static const auto record = base::json::Record<Pair>("Pair")
                                 .required("a", &Pair::a)
                                 .optional("b", &Pair::b, Presence::optional_trailing);
  return record.read(in);
}

}  // namespace sample

namespace base::json {
namespace {

using sample::Pair;
using sample::Row;

// Reads `text` both as text and as a parsed value; gives the text result.
template <class T>
Result<T> read_both(const std::string& text, Result<T>* from_value = nullptr) {
  const auto parsed = parse(text);
  if (parsed && from_value) *from_value = read_value<T>(*parsed);
  return read_text<T>(text);
}

TEST(JsonRecord, ObjectFormSkipsUnknownKeysAndKeepsDefaults) {
  const std::string text = R"({"zzz":{"deep":[1,{"x":null}]},"level":-3,"name":"r","zzz":1,"tags":["a","b"]})";
  for (bool as_value : {false, true}) {
    const auto row = as_value ? read_value<Row>(*parse(text)) : read_text<Row>(text);
    ASSERT_TRUE(row) << row.error();
    EXPECT_EQ(row->name, "r");
    EXPECT_EQ(row->level, -3);
    EXPECT_FALSE(row->flag);
    EXPECT_FALSE(row->limit);
    EXPECT_EQ(row->tags, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(row->inner.on);
    EXPECT_EQ(row->inner.count, 0u);
  }
}

TEST(JsonRecord, FlattenedFieldsReadFromTheContainersObject) {
  const auto row = read_text<Row>(R"({"name":"r","on":false,"level":1,"count":7,"note":null})");
  ASSERT_TRUE(row) << row.error();
  EXPECT_FALSE(row->inner.on);
  EXPECT_EQ(row->inner.count, 7u);
  EXPECT_FALSE(row->inner.note);
  // Arrays are no form of a record whose fields stand in another's object.
  EXPECT_EQ(read_text<Row>(R"(["r",1])").error(), "invalid type: sequence, expected struct Row at line 1 column 1");
}

TEST(JsonRecord, Failures) {
  struct Case {
    std::string text;
    std::string text_error;   // read from the text
    std::string value_error;  // read from the parsed value
  };
  const Case cases[] = {
      {R"({"level":1})", "missing field `name` at line 1 column 11", "missing field `name`"},
      {R"({})", "missing field `name` at line 1 column 2", "missing field `name`"},  // first in table order
      {R"({"name":"a","level":1,"name":"a"})", "duplicate field `name` at line 1 column 29", ""},
      {R"({"name":"a","level":1,"on":true,"on":true})", "duplicate field `on` at line 1 column 42", ""},
      {R"({"name":"a","level":"1"})", R"(invalid type: string "1", expected i64 at line 1 column 23)",
       R"(invalid type: string "1", expected i64)"},
      {R"({"name":"a","level":1.0})", "invalid type: floating point `1.0`, expected i64 at line 1 column 23",
       "invalid type: floating point `1.0`, expected i64"},
      {R"({"name":"a","level":1e2})", "invalid type: floating point `100.0`, expected i64 at line 1 column 23",
       "invalid type: floating point `100.0`, expected i64"},
      {R"({"name":"a","level":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 39",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"name":"a","level":1,"flag":1})", "invalid type: integer `1`, expected a boolean at line 1 column 30",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"name":"a","level":1,"flag":null})", "invalid type: null, expected a boolean at line 1 column 33",
       "invalid type: null, expected a boolean"},
      {R"({"name":"a","level":1,"count":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 33",
       "invalid value: integer `-1`, expected u64"},
      {R"({"name":"a","level":1,"tags":null})", "invalid type: null, expected a sequence at line 1 column 33",
       "invalid type: null, expected a sequence"},
      {R"({"name":"a","level":1,"tags":["x",2]})", "invalid type: integer `2`, expected a string at line 1 column 35",
       "invalid type: integer `2`, expected a string"},
      {R"({"name":"a","level":1,"tags":{}})", "invalid type: map, expected a sequence at line 1 column 30",
       "invalid type: map, expected a sequence"},
      {R"("row")", R"(invalid type: string "row", expected struct Row at line 1 column 5)",
       R"(invalid type: string "row", expected struct Row)"},
      {R"(3)", "invalid type: integer `3`, expected struct Row at line 1 column 1",
       "invalid type: integer `3`, expected struct Row"},
      // A skipped value must still be well-formed; after the record only whitespace.
      {R"({"zzz":[1,,2],"name":"a","level":1})", "expected value at line 1 column 11", ""},
      {R"({"name":"a","level":1} x)", "trailing characters at line 1 column 24", ""},
  };
  for (const auto& c : cases) {
    Result<Row> from_value = Row{};
    const auto from_text = read_both<Row>(c.text, &from_value);
    ASSERT_FALSE(from_text) << c.text;
    EXPECT_EQ(from_text.error(), c.text_error) << c.text;
    if (!c.value_error.empty()) {
      ASSERT_FALSE(from_value) << c.text;
      EXPECT_EQ(from_value.error(), c.value_error) << c.text;
    }
  }
}

TEST(JsonRecord, PositionalForm) {
  struct Case {
    std::string text;
    std::string text_result;   // "a|b" when read, else the message
    std::string value_result;
  };
  const Case cases[] = {
      {R"(["x","y"])", "x|y", "x|y"},
      {R"(["x",null])", "x|-", "x|-"},
      {R"(["x"])", "x|-", "x|-"},  // a trailing default
      {R"([])", "invalid length 0, expected struct Pair with 2 elements at line 1 column 2",
       "invalid length 0, expected struct Pair with 2 elements"},
      {R"(["x","y","z"])", "trailing characters at line 1 column 10", "invalid length 3, expected fewer elements in array"},
      {R"(["x","y",])", "trailing comma at line 1 column 10", ""},
      {R"(["x","y" "z"])", "expected `,` or `]` at line 1 column 10", ""},
      {R"([1,"y"])", "invalid type: integer `1`, expected a string at line 1 column 2",
       "invalid type: integer `1`, expected a string"},
  };
  for (const auto& c : cases) {
    const auto show = [](const Result<Pair>& r) {
      return r ? r->a + "|" + r->b.value_or("-") : r.error();
    };
    Result<Pair> from_value = Pair{};
    const auto from_text = read_both<Pair>(c.text, &from_value);
    EXPECT_EQ(show(from_text), c.text_result) << c.text;
    if (!c.value_result.empty()) {
      EXPECT_EQ(show(from_value), c.value_result) << c.text;
    }
  }
}

TEST(JsonRecord, ListsFailWholeAndMapsKeepLaterKeys) {
  EXPECT_EQ(read_text<std::vector<Pair>>(R"([["a"],{"a":"b"}])")->size(), 2u);
  EXPECT_EQ(read_text<std::vector<Pair>>(R"([["a"],{"b":"b"}])").error(), "missing field `a` at line 1 column 16");
  EXPECT_EQ(read_text<std::vector<std::string>>("{}").error(), "invalid type: map, expected a sequence at line 1 column 1");
  const auto m = read_text<std::map<std::string, std::string>>(R"({"k":"1","j":"2","k":"3"})");
  ASSERT_TRUE(m);
  EXPECT_EQ(*m, (std::map<std::string, std::string>{{"j", "2"}, {"k", "3"}}));
  using StringMap = std::map<std::string, std::string>;
  EXPECT_EQ(read_text<StringMap>("[]").error(), "invalid type: sequence, expected a map at line 1 column 1");
}

TEST(JsonRecord, Variants) {
  using sample::Mode;
  struct Case {
    std::string text;
    std::string result;  // "fast", "slow" or the message read from text
  };
  const Case cases[] = {
      {R"("fast")", "fast"},
      {R"( {"slow" : null} )", "slow"},
      {R"("Fast")", "unknown variant `Fast`, expected `fast` or `slow` at line 1 column 6"},
      {R"(1)", "invalid type: integer `1`, expected variant identifier at line 1 column 1"},
      {R"({"slow":1})", "invalid type: integer `1`, expected null at line 1 column 9"},
      {R"({"slow":null,"fast":null})", "invalid length 2, expected map with a single key at line 1 column 20"},
      {R"({})", "invalid length 0, expected map with a single key at line 1 column 2"},
  };
  for (const auto& c : cases) {
    const auto m = read_text<Mode>(c.text);
    const std::string shown = m ? (*m == Mode::fast ? "fast" : "slow") : m.error();
    EXPECT_EQ(shown, c.result) << c.text;
  }
  EXPECT_EQ(*read_value<Mode>(Json::parse(R"({"fast":null})")), Mode::fast);
  EXPECT_EQ(detail::unknown_variant("x", std::array<std::string_view, 3>{"a", "b", "c"}),
            "unknown variant `x`, expected one of `a`, `b`, `c`");
}

TEST(JsonRecord, AnyValuesAndDeepSkips) {
  const auto v = read_text<std::vector<Json>>(R"([1, "a", {"b": [null]}])");
  ASSERT_TRUE(v);
  EXPECT_EQ((*v)[2]["b"][0], nullptr);
  // Depth counts from the enclosing levels, for skipped and captured values alike.
  const std::string deep = std::string(kMaxDepth, '[') + std::string(kMaxDepth, ']');
  EXPECT_EQ(read_text<std::vector<Json>>("[" + deep + "]").error(),
            "recursion limit exceeded at line 1 column 129");
  EXPECT_EQ(read_text<Row>(R"({"x":)" + deep + "}").error(), "recursion limit exceeded at line 1 column 133");
}

}  // namespace
}  // namespace base::json
