// The answer forms of the local API and the small lookups its handlers share.
#include <gtest/gtest.h>

#include "api/lookups.h"
#include "api/replies.h"
#include "tests/app/hub_fixture.h"

namespace pelnor::api_test {
namespace {

using base::json::Json;

// The input keys are out of order at both levels, and the exact string comparison shows that
// objects are sorted while the array keeps 3 before 1.
TEST(ApiReplies, JsonRepliesAreCompactSortedAndUtf8) {
  const auto value = Json::parse(R"({"window_label":"w","status":"ok","ok":true,
      "nested":{"z":1,"a":[3,1,{"y":null,"b":"/x"}]},"text":"Grüße ✓","n":1.5})");
  const api::Reply reply = api::json_response(value);
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.header("Content-Type"), "application/json");
  EXPECT_EQ(reply.body,
            R"({"n":1.5,"nested":{"a":[3,1,{"b":"/x","y":null}],"z":1},"ok":true,"status":"ok","text":"Grüße ✓","window_label":"w"})");
  // `nullptr` becomes JSON null, so the body is the text "null" rather than empty.
  EXPECT_EQ(api::json_response(nullptr).body, "null");

  const api::Reply failure = api::failure_reply(400, "chart_data or chart_patch is required");
  EXPECT_EQ(failure.status, 400);
  EXPECT_EQ(failure.body, "chart_data or chart_patch is required");
  // Comparing the whole vector also rules out any additional header.
  EXPECT_EQ(failure.headers, (std::vector<api::Header>{{"Content-Type", "text/plain; charset=utf-8"}}));
}

// The outer keys follow the record's order, but `chart_data` is still sorted inside: {"b":1,"a":2}
// comes out as {"a":2,"b":1}. Sorting the outer object as well would put `chart_data` first and
// fail here.
TEST(ApiReplies, ChartGetReplyKeepsItsDeclaredOrderAndItsNulls) {
  api::ChartGetReply record{"ok", "chart-1", std::nullopt, std::nullopt, Json::parse(R"({"b":1,"a":2})")};
  EXPECT_EQ(api::chart_get_reply(record).body,
            R"({"status":"ok","window_label":"chart-1","json_path":null,"png_path":null,"chart_data":{"a":2,"b":1}})");
  // The same record is reused, so `status` and the empty `json_path` carry over. An empty optional
  // and a JSON null both print as null.
  record.window_label.reset();
  record.png_path = "/tmp/a \"b\".png";
  record.chart_data = nullptr;
  EXPECT_EQ(api::chart_get_reply(record).body,
            R"({"status":"ok","window_label":null,"json_path":null,"png_path":"/tmp/a \"b\".png","chart_data":null})");
}

// Only an object whose `skipped` is the boolean true counts; the string "true", the number 1, an
// array and an absent result all give false.
TEST(ApiLookups, SkippedResultsAndReadOnlyOperations) {
  const std::pair<std::optional<Json>, bool> results[] = {
      {Json::parse(R"({"skipped":true})"), true},  {Json::parse(R"({"skipped":false})"), false},
      {Json::parse(R"({"skipped":"true"})"), false}, {Json::parse(R"({"skipped":1})"), false},
      {Json::parse("[true]"), false},               {std::nullopt, false},
      {Json::parse("{}"), false},
  };
  // The message must test `r` before calling `dump`, since one row holds no value.
  for (const auto& [r, skipped] : results) EXPECT_EQ(api::mcp_op_result_skipped(r), skipped) << (r ? r->dump() : "none");
  for (std::string_view op : {"check_chart", "get_chart_data", "get_chart_state", "get_chart_layout", "explain_label_placement"}) {
    EXPECT_TRUE(api::mcp_op_is_read_only(op)) << op;
  }
  // The match is exact and case-sensitive: `get_chart` is a prefix of listed names and still does
  // not count.
  for (std::string_view op : {"Check_chart", "set_title", "get_chart", ""}) EXPECT_FALSE(api::mcp_op_is_read_only(op)) << op;
}

class ApiReadyCount : public testing_hub::HubFixture {};

// The counts live in a locked map in the hub state, so the app must be started before anything is
// read.
TEST_F(ApiReadyCount, CountsPerLabelAndZeroWhenUnreadable) {
  start({"pelnor", "--silent-boot"});
  EXPECT_EQ(api::chart_window_ready_count(app(), "chart-1"), 0u);
  (*state()->mcp_ready_counts.lock())->emplace("chart-1", 3);
  EXPECT_EQ(api::chart_window_ready_count(app(), "chart-1"), 3u);
  EXPECT_EQ(api::chart_window_ready_count(app(), "chart-2"), 0u);
  // This label gave 3 just above, so the 0 that follows comes from the poisoned lock and not from
  // a missing entry.
  state()->mcp_ready_counts.poison();
  EXPECT_EQ(api::chart_window_ready_count(app(), "chart-1"), 0u);
}

}  // namespace
}  // namespace pelnor::api_test
