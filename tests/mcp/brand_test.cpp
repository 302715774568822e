// The rewrite of the maker's name in texts that go to an assistant.
#include <gtest/gtest.h>

#include <string>

#include "base/json.h"
#include "mcp/brand.h"

namespace pelnor::mcp {
namespace {

using base::json::Json;

// Checks the rewriting of the maker's name, first in plain texts and then through whole JSON
// values. The text cases pair phrases that must change with close neighbours that must not, such
// as a guide address or an environment variable. The JSON cases show that string values are
// rewritten at any depth while member names and other values stay as they are.
TEST(BrandRewrite, TextsComeOutWithTheProductName) {
  using namespace std::string_literals;
  // std::string rather than a character pointer, since two inputs contain zero bytes at which a
  // pointer would end.
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"restart Halvestrom Hub.", "restart Pelnor."},
      {"the Hub is open", "the Hub is open"},
      {"Install the Halvestrom Chrome extension or Halvestrom for PowerPoint.",
       "Install the Halvestrom Chrome extension or Halvestrom for PowerPoint."},
      {"Halvestrom charts carry their data; a Halvestrom chart too.",
       "Halvestrom charts carry their data; a Pelnor chart too."},
      {"read ~/.halvestrom/mcp-token", "read ~/.pelnor/mcp-token"},
      {"the folder ~/.halvestrom stays", "the folder ~/.halvestrom stays"},
      {"run halvestrom --mcp --doctor", "run pelnor --mcp --doctor"},
      {"see halvestrom://guide/workflow and HALVESTROM_HOME", "see halvestrom://guide/workflow and HALVESTROM_HOME"},
      {"send X-Halvestrom-Token", "send X-Pelnor-Token"},
      {"HalvestromHalvestrom Hub", "PelnorPelnor"},
      {"", ""},
      // A marker already in the text comes back as its kept phrase.
      {"a \0KEPT1\0 b"s, "a Halvestrom for PowerPoint b"},
      {"a \0KEPT7\0 b"s, "a \0KEPT7\0 b"s},
  };
  // A marker whose number has no kept phrase, like 7 here, passes through unchanged.
  for (const auto& c : cases) EXPECT_EQ(mcp_brand_text(c.in), c.out) << c.in;
}

TEST(BrandRewrite, JsonValuesKeepTheirShapeAndMemberNames) {
  const Json in = Json::parse(R"({
    "Halvestrom Hub": "Open Halvestrom Hub",
    "list": ["Halvestrom", 3, -2, 1.5, true, false, null, {"name": "Halvestrom charts"}],
    "n": 7
  })");
  const Json want = Json::parse(R"({
    "Halvestrom Hub": "Open Pelnor",
    "list": ["Pelnor", 3, -2, 1.5, true, false, null, {"name": "Halvestrom charts"}],
    "n": 7
  })");
  const Json out = mcp_brand_json(in);
  EXPECT_EQ(out, want);
  // Equality in the JSON library treats 3 and 3.0 as equal, so the comparison above would not
  // notice a changed number kind.
  EXPECT_TRUE(out["list"][1].is_number_unsigned());
  EXPECT_TRUE(out["list"][3].is_number_float());
  EXPECT_EQ(mcp_brand_json(Json(nullptr)), Json(nullptr));
  // A bare string at the top is rewritten too, without an object or array around it.
  EXPECT_EQ(mcp_brand_json(Json("Halvestrom")), Json("Pelnor"));
}

}  // namespace
}  // namespace pelnor::mcp
