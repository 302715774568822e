#include <gtest/gtest.h>

#include "base/json.h"

namespace base::json {
namespace {

// The text of record errors and of command argument errors alike.
TEST(JsonDescribe, NamesTheFoundValueByKind) {
  struct Case {
    Json value;
    const char* text;
  };
  const Case cases[] = {
      {Json(nullptr), "null"},
      {Json(true), "boolean `true`"},
      {Json(-5), "integer `-5`"},
      {Json(5u), "integer `5`"},
      {Json(2.0), "floating point `2.0`"},
      {Json(1e20), "floating point `1e20`"},
      {Json("a\"b\n"), R"(string "a\"b\n")"},
      {Json("a\xFF"), "string \"a\xEF\xBF\xBD\""},  // text that is not UTF-8, lossily
      {Json::array({1}), "sequence"},
      {Json::object(), "map"},
      {Json::binary({1}), "byte array"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(found_description(c.value), c.text);
    EXPECT_EQ(found_description(OrderedJson(c.value)), c.text);
  }
}

}  // namespace
}  // namespace base::json
