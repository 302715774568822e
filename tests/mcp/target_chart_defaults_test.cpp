// The chart defaults of a tool call's target: the one request and what the Hub's answer gives.
#include "mcp/tools/target_chart_defaults.h"
#include "tests/mcp/update_fixture.h"

namespace pelnor::mcp::tools::test {
namespace {

class TargetChartDefaultsTest : public UpdateFixture {
 protected:
  // Port 0 stands for the fixture's own hub. Any other value sends the request there, which lets a
  // test address a second hub.
  TargetChartDefaults ask(const Json& arguments, std::uint16_t at = 0) {
    return rt_.block_on(tool_chart_defaults_for_target(*client_, at ? at : port(), arguments));
  }
};

TEST_F(TargetChartDefaultsTest, SendsTheFourLocatorsEachAStringOrNull) {
  struct Case {
    const char* arguments;
    const char* body;
  };
  // Values of another type, such as 3 or true, are sent as null, while strings go out untouched,
  // even empty or padded ones. Arguments that are no object give four nulls, so the body has the
  // same keys in each case.
  const Case cases[] = {
      {"{}", R"({"document_url":null,"file_path":null,"presentation_url":null,"preview_ref":null})"},
      {R"({"file_path":3,"presentation_url":"https://deck","document_url":true})",
       R"({"document_url":null,"file_path":null,"presentation_url":"https://deck","preview_ref":null})"},
      {R"({"presentation_url":"","preview_ref":" gslides:x "})",
       R"({"document_url":null,"file_path":null,"presentation_url":"","preview_ref":" gslides:x "})"},
      {"[1,2]", R"({"document_url":null,"file_path":null,"presentation_url":null,"preview_ref":null})"},
  };
  for (const Case& c : cases) {
    (void)ask(parse(c.arguments));
    // Guards back(), which must not be called on an empty list.
    ASSERT_FALSE(bodies("/mcp/chart_defaults/for_target").empty());
    EXPECT_EQ(bodies("/mcp/chart_defaults/for_target").back(), parse(c.body)) << c.arguments;
  }
  // The recorded requests add up over the loop, so four cases must leave four: one request per
  // call, with no retry.
  EXPECT_EQ(hub_.count("/mcp/chart_defaults/for_target"), std::size(cases));
}

TEST_F(TargetChartDefaultsTest, KeepsOnlyANonEmptyIdAndAnObjectBrandStyle) {
  struct Case {
    int status;
    std::string body;
    std::optional<std::string> id;
    std::optional<Json> brand;
  };
  const Json palette = parse(R"({"palette":["#112233"]})");
  // The two members are judged separately: an empty id is dropped while an empty brand_style
  // object beside it is kept. The last case has a usable body but status 500, so the status
  // decides before the content does.
  const Case cases[] = {
      {200, R"({"chart_defaults_id":"cd-7","brand_style":{"palette":["#112233"]},"other":1})", "cd-7", palette},
      {200, R"({"chart_defaults_id":"","brand_style":{}})", std::nullopt, Json::object()},
      {200, R"({"chart_defaults_id":5,"brand_style":"navy"})", std::nullopt, std::nullopt},
      {200, R"({"brand_style":[1]})", std::nullopt, std::nullopt},
      {200, R"([{"chart_defaults_id":"cd-7"}])", std::nullopt, std::nullopt},
      {200, "not json", std::nullopt, std::nullopt},
      {404, "", std::nullopt, std::nullopt},
      {500, R"({"chart_defaults_id":"cd-7"})", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // The answer has to be in place before ask sends its request.
    reply("POST", "/mcp/chart_defaults/for_target", c.body, c.status);
    const TargetChartDefaults got = ask(Json::object());
    EXPECT_EQ(got.chart_defaults_id, c.id) << c.body;
    EXPECT_EQ(got.brand_style, c.brand) << c.body;
  }
}

TEST_F(TargetChartDefaultsTest, AStoppedHubGivesNothing) {
  // Stays in scope until the end of the test, so the hub object outlives the call made to its
  // port.
  testing::FakeHub stopped;
  const auto gone = static_cast<std::uint16_t>(stopped.port());
  stopped.server().set_fallback(testing::FakeAccountService::Reply(200, "", "application/json", {}, true));
  // The failed exchange comes back as an ordinary result with both members absent, so the caller
  // has no error to handle.
  const TargetChartDefaults got = ask(parse(R"({"file_path":"/decks/a.pptx"})"), gone);
  EXPECT_FALSE(got.chart_defaults_id);
  EXPECT_FALSE(got.brand_style);
}

}  // namespace
}  // namespace pelnor::mcp::tools::test
