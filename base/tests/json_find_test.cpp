#include <gtest/gtest.h>

#include "base/json.h"
#include "base/json_member.h"

namespace base::json {
namespace {

TEST(JsonFind, FollowsKeysThroughObjectsOnly) {
  const Json reply = {{"data", {{"user", {{"email", "a@b.c"}, {"quota", 5}, {"used", -3}, {"big", UINT64_MAX}}},
                                {"list", Json::array({1})}}},
                      {"n", 1.5}};
  ASSERT_NE(find(reply, {"data", "user", "email"}), nullptr);
  EXPECT_EQ(*find(reply, {"data", "user", "email"}), "a@b.c");
  EXPECT_EQ(find(reply, {}), &reply);
  EXPECT_EQ(find(reply, {"data", "missing"}), nullptr);
  EXPECT_EQ(find(reply, {"data", "list", "0"}), nullptr);  // arrays are not stepped into
  EXPECT_EQ(find(reply, {"n", "x"}), nullptr);
  EXPECT_EQ(find(Json(nullptr), {"a"}), nullptr);

  EXPECT_EQ(text_or_empty(reply, {"data", "user", "email"}), "a@b.c");
  EXPECT_EQ(text_or_empty(reply, {"data", "user", "quota"}), "");
  EXPECT_EQ(text_or_empty(reply, {"none"}), "");

  struct Case {
    const char* key;
    uint64_t expected;
  };
  for (const Case c : {Case{"quota", 5}, Case{"used", 0}, Case{"big", UINT64_MAX}, Case{"email", 0}, Case{"none", 0}}) {
    EXPECT_EQ(unsigned_or_zero(reply, {"data", "user", c.key}), c.expected) << c.key;
  }
  EXPECT_EQ(unsigned_or_zero(reply, {"n"}), 0u);  // a float is not an integer

  OrderedJson ordered;
  ordered["outer"]["inner"] = 2;
  ASSERT_NE(find(ordered, {"outer", "inner"}), nullptr);
  EXPECT_EQ(*find(ordered, {"outer", "inner"}), 2);
  EXPECT_EQ(find(ordered, {"outer", "x"}), nullptr);
}

TEST(JsonFind, StringMembersOnlyOfObjects) {
  const Json object = {{"a", "x"}, {"n", 1}, {"e", ""}};
  EXPECT_EQ(string_member(object, "a"), "x");
  EXPECT_EQ(string_member(object, "e"), "");
  EXPECT_FALSE(string_member(object, "n"));
  EXPECT_FALSE(string_member(object, "missing"));
  EXPECT_FALSE(string_member(Json::array({"a"}), "a"));
  EXPECT_EQ(string_view_member(object, "a"), "x");
  EXPECT_EQ(string_view_member(object, "n"), "");
  EXPECT_EQ(string_view_member(Json("a"), "a"), "");
}

TEST(JsonFind, FlagAndJsonMembers) {
  const Json object = {{"t", true}, {"f", false}, {"one", 1}, {"s", "true"}, {"o", {{"b", nullptr}}}};
  EXPECT_TRUE(is_true(object, "t"));
  for (const char* key : {"f", "one", "s", "missing"}) EXPECT_FALSE(is_true(object, key)) << key;
  EXPECT_FALSE(is_true(nullptr));
  EXPECT_FALSE(is_true(Json(true), "t"));
  EXPECT_EQ(json_of(object, "s"), R"("true")");
  EXPECT_EQ(json_of(object, "o"), R"({"b":null})");
  EXPECT_EQ(json_of(object, "missing"), "null");
  EXPECT_EQ(json_of(Json::array({1}), "0"), "null");
}

}  // namespace
}  // namespace base::json
