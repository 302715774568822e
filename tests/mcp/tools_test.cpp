// The tools/call router stand-in, the Hub's in-process tool calls and the ancestor names.
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "base/test/fake_clock.h"
#include "mcp/catalogue/tool_list.h"
#include "mcp/tools/ancestors.h"
#include "mcp/tools/hub_calls.h"
#include "mcp/tools/router.h"
#include "testing/fake_ps.h"
#include "testing/files.h"
#include "testing/temp_home.h"

namespace pelnor::mcp::tools {
namespace {

using base::json::Json;

Json text_of(std::initializer_list<const char*> texts, Json is_error) {
  Json content = Json::array();
  for (const char* t : texts) content.push_back(Json{{"type", "text"}, {"text", t}});
  return Json{{"content", content}, {"isError", is_error}};
}

class ToolRouter : public ::testing::Test {
 protected:
  void SetUp() override {
    home_.env().unset("HALVESTROM_ENV");
    home_.env().unset("HALVESTROM_HUB_ENV");
    hub_ = hub_client_new(rt_);
  }
  void TearDown() override {
    for (const char* n : {"get_project_settings", "create_chart", "create_and_export_chart_png", "close_chart",
                          "save_chart_as", "place_chart"}) {
      mcp_register_tool_body(n, {});
    }
    catalogue::mcp_set_tool_catalogue_for_tests(std::nullopt);
  }
  Json call(std::string name, Json arguments) { return rt_.block_on(mcp_call_tool(*hub_, std::move(name), std::move(arguments))); }

  testing::TempHome home_;
  base::Runtime rt_;
  std::unique_ptr<HubClient> hub_;
};

TEST_F(ToolRouter, ChecksInOrderThenTheBody) {
  auto record = std::make_shared<std::vector<Json>>();
  auto body = [record](HubClient&, const Json& args) -> base::Task<Json> {
    record->push_back(args);
    co_return text_of({"ran"}, false);
  };
  for (const char* n : {"get_project_settings", "create_chart", "save_chart_as", "place_chart"}) {
    mcp_register_tool_body(n, body);
  }
  catalogue::mcp_set_tool_catalogue_for_tests(Json::array(
      {catalogue::mcp_push_tool("create_chart", "",
                                Json{{"type", "object"},
                                     {"properties", Json{{"type", Json{{"type", "string"}, {"enum", Json{"pie", "line"}}}}}},
                                     {"additionalProperties", false}}),
       catalogue::mcp_push_tool("save_chart_as", "", Json{{"type", "object"}, {"properties", Json{{"chart_ref", Json{{"type", "string"}}}}}}),
       catalogue::mcp_push_tool("place_chart", "", Json{{"type", "object"}})}));

  // The type is canonicalised before the check, so " PIE " passes the enum.
  EXPECT_EQ(call("create_chart", Json{{"type", " PIE "}}), text_of({"ran"}, false));
  EXPECT_EQ(record->back(), (Json{{"type", "pie"}}));
  // The argument check runs on the full schema.
  Json refused = call("create_chart", Json{{"type", "pie"}, {"chartRef", "x"}});
  EXPECT_EQ(refused["isError"], true);
  EXPECT_TRUE(refused["content"][0]["text"].get<std::string>().starts_with("[create_chart]"));
  // Project tools' schemas are open: an extra argument passes.
  EXPECT_EQ(call("get_project_settings", Json{{"surprise", 1}}), text_of({"ran"}, false));
  // The capability check comes after the argument check.
  Json cap = call("save_chart_as", Json{{"chart_ref", "ce:1"}});
  EXPECT_TRUE(cap["content"][0]["text"].get<std::string>().starts_with("save_chart_as is unsupported on ce charts.\n"));
  // A gated tool outside acceptance, and a tool without a body, are unknown.
  EXPECT_EQ(call("place_chart", Json::object()), text_of({"Unknown tool: place_chart"}, true));
  // A name without a body goes on to the chart tool dispatcher, which knows neither.
  EXPECT_EQ(call("no_such_tool", Json::object()), text_of({"Unknown tool: no_such_tool"}, true));
  EXPECT_EQ(call("", Json::object()), text_of({"Unknown tool: "}, true));
  home_.env().set("HALVESTROM_ENV", "acceptance");
  EXPECT_EQ(call("place_chart", Json::object()), text_of({"ran"}, false));
  EXPECT_EQ(record->size(), 3u);
}

TEST(HubToolCalls, ResultReduction) {
  Json mixed = text_of({"one", "two"}, true);
  mixed["content"].insert(mixed["content"].begin(), Json{{"type", "image"}, {"data", "AAAA"}, {"mimeType", "image/png"}});
  EXPECT_EQ(hub_tool_result_of(mixed).text, "one\ntwo");
  EXPECT_TRUE(hub_tool_result_of(mixed).is_error);
  EXPECT_FALSE(hub_tool_result_of(text_of({"x"}, "true")).is_error);
  EXPECT_FALSE(hub_tool_result_of(Json{{"content", "x"}}).is_error);
  EXPECT_EQ(hub_tool_result_of(Json{{"content", "x"}}).text, "");
}

class HubToolCallsPng : public ToolRouter {
 protected:
  void SetUp() override {
    ToolRouter::SetUp();
    seen_ = std::make_shared<std::vector<Json>>();
    closed_ = std::make_shared<std::vector<Json>>();
    mcp_register_tool_body("close_chart", [c = closed_](HubClient&, const Json& a) -> base::Task<Json> {
      c->push_back(a);
      co_return text_of({"closed"}, false);
    });
  }
  void creator(std::string text, bool write_file, bool fail = false) {
    mcp_register_tool_body("create_and_export_chart_png",
                           [s = seen_, text, write_file, fail](HubClient&, const Json& a) -> base::Task<Json> {
                             s->push_back(a);
                             if (write_file) testing::write_bytes(a["file_path"].get<std::string>(), "PNGDATA");
                             co_return text_of({text.c_str()}, fail);
                           });
  }
  base::Result<std::string> make(Json chart) { return rt_.block_on(mcp_create_and_export_chart_png(rt_, std::move(chart))); }
  // The smallest chart the tool's schema accepts, plus the given members.
  static Json pie(Json extra = Json::object()) {
    Json chart{{"type", "pie"}, {"categories", {"A", "B"}}, {"series", Json::array({Json{{"name", "S"}, {"values", {1, 2}}}})}};
    chart.update(extra);
    return chart;
  }

  std::shared_ptr<std::vector<Json>> seen_;
  std::shared_ptr<std::vector<Json>> closed_;
};

TEST_F(HubToolCallsPng, BuildsReadsDeletesAndCloses) {
  creator("status: written\n   chart_ref: chart-7  \r\npng_path: x", true);
  const std::string mine = (home_.home() / "mine.png").string();
  auto png = make(pie({{"surface", "ce"}, {"show", true}, {"file_path", mine}}));
  ASSERT_TRUE(png) << png.error();
  EXPECT_EQ(*png, "UE5HREFUQQ==");
  ASSERT_EQ(seen_->size(), 1u);
  const Json& args = seen_->front();
  EXPECT_FALSE(args.contains("surface"));
  EXPECT_FALSE(args.contains("show"));
  const std::string temp = args["file_path"];
  EXPECT_NE(temp, mine);
  EXPECT_TRUE(std::filesystem::path(temp).filename().string().starts_with("halvestrom-chat-"));
  EXPECT_EQ(std::filesystem::path(temp).filename().string().size(), std::string("halvestrom-chat-.png").size() + 36);
  EXPECT_FALSE(std::filesystem::exists(temp));
  EXPECT_FALSE(std::filesystem::exists(mine));
  ASSERT_EQ(closed_->size(), 1u);
  EXPECT_EQ(closed_->front(), (Json{{"chart_ref", "chart-7"}}));
}

TEST_F(HubToolCallsPng, FailuresAndTheirCleanUp) {
  EXPECT_EQ(make(Json::array()).error(), "chart: an object with type, categories and series");
  EXPECT_EQ(make(Json("pie")).error(), "chart: an object with type, categories and series");
  EXPECT_TRUE(seen_->empty());

  creator("chart_ref: chart-1", false);
  auto unread = make(pie());
  ASSERT_FALSE(unread);
  EXPECT_TRUE(unread.error().starts_with("The chart was built but its picture could not be read: "));
  EXPECT_EQ(closed_->size(), 1u);

  creator("no reference here", true);
  EXPECT_TRUE(make(pie()).has_value());
  EXPECT_EQ(closed_->size(), 1u);

  creator("export failed", true, true);
  EXPECT_EQ(make(pie()).error(), "export failed");
  EXPECT_EQ(closed_->size(), 1u);
}

class ClientAncestors : public ::testing::Test {
 protected:
  void TearDown() override { mcp_set_ps_path_for_tests("/bin/ps"); }
  testing::TempDir dir_;
  std::string self_ = std::to_string(::getpid());
};

TEST_F(ClientAncestors, WalksUpThroughTheLister) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> table;
    std::string names;
  };
  std::map<std::string, std::string> deep;
  deep[self_] = "101 adapter";
  for (int pid = 101; pid < 120; ++pid) deep[std::to_string(pid)] = std::to_string(pid + 1) + " p" + std::to_string(pid);
  const Case cases[] = {
      {"two levels then the top", {{self_, "  101 pelnor\n"}, {"101", "102   my   host  app\n"}, {"102", "0 init\n"}},
       "pelnor my host app"},
      {"depth is capped at eight", deep, "adapter p101 p102 p103 p104 p105 p106 p107"},
      {"a parent equal to itself ends the walk", {{self_, "101 a"}, {"101", "101 loop"}}, "a"},
      {"garbage ends the walk", {{self_, "101 a"}, {"101", "-5 b"}}, "a"},
      {"too large for 32 bits", {{self_, "4294967296 a"}}, ""},
      {"a leading plus is a number", {{self_, "+101 a"}, {"101", "0 x"}}, "a"},
      {"a process that printed nothing", {{self_, "101 a"}}, "a"},
      {"no name after the id", {{self_, "101"}, {"101", "0 x"}}, ""},
  };
  for (const auto& c : cases) {
    mcp_set_ps_path_for_tests(testing::write_fake_ps(dir_.path(), c.table).string());
    EXPECT_EQ(mcp_client_parent_process(), c.names) << c.what;
  }
  mcp_set_ps_path_for_tests((dir_.path() / "missing").string());
  EXPECT_EQ(mcp_client_parent_process(), "");
}

TEST_F(ClientAncestors, AListerThatNeverEndsIsStoppedAfterTwoSeconds) {
  mcp_set_ps_path_for_tests(testing::write_fake_ps(dir_.path(), {{self_, "101 adapter"}}, "101").string());
  base::FakeClock clock;
  auto names = std::async(std::launch::async, [&clock] { return mcp_client_parent_process(clock); });
  ASSERT_EQ(names.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  clock.advance(std::chrono::milliseconds(1999));
  ASSERT_EQ(names.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  clock.advance(std::chrono::milliseconds(2));
  ASSERT_EQ(names.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(names.get(), "adapter");
}

}  // namespace
}  // namespace pelnor::mcp::tools
