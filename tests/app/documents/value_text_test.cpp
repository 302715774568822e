// Value text of the presentation-file code, and the tool environment.
#include <gtest/gtest.h>

#include "app/tool_environment.h"
#include "base/json.h"
#include "documents/value_text.h"
#include "testing/temp_home.h"

using namespace pelnor::app;
using namespace pelnor::documents;

namespace pelnor {
namespace {

// A string comes back without quotes or escapes, and null gives empty text just as an absent value
// does. Arrays and objects become compact JSON with sorted keys.
TEST(ValueText, JsonValueAsString) {
  using Json = base::json::Json;
  struct Case {
    std::optional<Json> value;
    std::string text;
  } cases[] = {
      {Json("a \"b\""), "a \"b\""}, {Json(nullptr), ""}, {std::nullopt, ""}, {Json(true), "true"},
      {Json(3), "3"}, {Json(-2.5), "-2.5"}, {Json::parse(R"({"b": [1, {"c": null}], "a": "x"})"), R"({"a":"x","b":[1,{"c":null}]})"},
  };
  // An empty optional is passed as a null pointer, which is how a missing value reaches the
  // function.
  for (const auto& c : cases) EXPECT_EQ(json_value_as_string(c.value ? &*c.value : nullptr), c.text);
}

// Surrounding blanks and letter case are ignored. The first variable wins whenever it is set, even
// to empty text: "" with "acceptance" in the second still gives production.
TEST(ValueText, ToolEnvironment) {
  testing::ScopedEnv env;
  struct Case {
    std::optional<std::string> env, hub_env;
    app::ToolEnvironment expected;
  } cases[] = {
      {" ACCEPTANCE\n", std::nullopt, app::ToolEnvironment::acceptance},
      {"production", "acceptance", app::ToolEnvironment::production},
      {"", "acceptance", app::ToolEnvironment::production},
      {std::nullopt, "Acceptance", app::ToolEnvironment::acceptance},
      {std::nullopt, std::nullopt, app::ToolEnvironment::production},
  };
  for (const auto& c : cases) {
    // Unsetting is needed because the value from the preceding case would otherwise carry over,
    // and unset differs from empty.
    if (c.env) env.set("HALVESTROM_ENV", *c.env);
    else env.unset("HALVESTROM_ENV");
    if (c.hub_env) env.set("HALVESTROM_HUB_ENV", *c.hub_env);
    else env.unset("HALVESTROM_HUB_ENV");
    EXPECT_EQ(app::mcp_tool_environment(), c.expected);
  }
}

}  // namespace
}  // namespace pelnor
