// Developer command arguments and the space references they carry.
#include <gtest/gtest.h>

#include <string>

#include "base/json.h"
#include "dev/dev_args.h"
#include "sharing/sharing_space.h"

using namespace pelnor::dev;
using namespace pelnor::sharing;

namespace pelnor {
namespace {

using base::json::Json;

TEST(DevArgs, TextArguments) {
  const Json args = Json::parse(R"({"name": "x", "count": 5, "none": null})");
  EXPECT_EQ(*dev_arg_str(args, "name"), "x");
  // A number, an explicit null and an absent key all give the same "is required." text, and the
  // optional reader turns all three into an empty result.
  for (const char* key : {"count", "none", "missing"}) {
    EXPECT_EQ(dev_arg_str(args, key).error(), std::string(key) + " is required.");
    EXPECT_FALSE(dev_arg_opt_str(args, key));
  }
  // An array that merely contains the string "name" has no such key, so it fails like an empty
  // object instead of throwing.
  EXPECT_EQ(dev_arg_str(Json::array({"name"}), "name").error(), "name is required.");
  EXPECT_EQ(dev_arg_opt_str(args, "name"), "x");
}

TEST(DevArgs, SpaceArgument) {
  struct Case {
    std::string args;
    std::string result;  // "type/id", "absent" or the message
  };
  // type is looked at before id, so an empty object names type. The array form goes by position,
  // type then id, and takes exactly two elements.
  const Case cases[] = {
      {R"({})", "absent"},
      {R"({"space": null})", "absent"},
      {R"("not an object")", "absent"},
      {R"({"space": {"id": "s1", "type": "team", "extra": 1}})", "team/s1"},
      {R"({"space": ["team", "s1"]})", "team/s1"},
      {R"({"space": {}})", "space: missing field `type`"},
      {R"({"space": {"type": "team"}})", "space: missing field `id`"},
      {R"({"space": "team"})", R"(space: invalid type: string "team", expected struct SpaceRef)"},
      {R"({"space": {"type": "team", "id": 7}})", "space: invalid type: integer `7`, expected a string"},
      {R"({"space": ["team", "s1", "x"]})", "space: invalid length 3, expected fewer elements in array"},
      {R"({"space": ["team"]})", "space: invalid length 1, expected struct SpaceRef with 2 elements"},
      {R"({"space": ["team", 1]})", "space: invalid type: integer `1`, expected a string"},
  };
  for (const auto& c : cases) {
    const auto space = space_ref_from_json(Json::parse(c.args));
    // The value is a result around an optional, so the error is tested first: the inner optional
    // exists only on success.
    const std::string shown = !space ? space.error() : *space ? (*space)->type + "/" + (*space)->id : "absent";
    EXPECT_EQ(shown, c.result) << c.args;
  }
}

TEST(SpaceRefReader, DuplicateKeysShowInText) {
  // The raw text matters here, since a parsed object holds a key once. Counting from 1, column 28
  // is the colon after the second type key.
  EXPECT_EQ(base::json::read_text<SpaceRef>(R"({"type":"a","id":"b","type":"a"})").error(),
            "duplicate field `type` at line 1 column 28");
  EXPECT_EQ(base::json::read_text<SpaceRef>(R"(["a","b","c"])").error(), "trailing characters at line 1 column 10");
}

}  // namespace
}  // namespace pelnor
