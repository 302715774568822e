// The real executable as an MCP adapter against the fake Hub: update_presentation on a Google
// Slides deck with a slide edit and an inserted chart, through the router to the write report and
// the written slide's thumbnail.
#include <gtest/gtest.h>

#include <regex>

#include "base/encode.h"
#include "base/json.h"
#include "testing/files.h"
#include "tests/e2e/adapter_run.h"
#include "testing/fake_hub.h"
#include "testing/temp_home.h"

namespace pelnor {
namespace {

using base::json::Json;

Json parse(std::string_view text) { return base::json::parse(text).value(); }

// The result of the reply with `id`.
Json result_of(const std::string& out, int id) {
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    auto reply = base::json::parse(out.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (reply && reply->value("id", -1) == id && reply->contains("result")) return (*reply)["result"];
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return nullptr;
}

TEST(PresentationUpdateE2e, SlideEditAndInsertedChartGiveTheWriteReport) {
  testing::TempDir home;
  testing::FakeHub hub;
  hub.publish(home.path());
  const std::string deck = "https://slides.example/d/p1";
  const Json built = parse(R"({"chartType":"pie","seriesData":[["","S"],["A",1],["B",2]]})");
  hub.answer("/mcp/chart_defaults/for_target", 200, "{}");
  hub.answer("/mcp/chart_templates/resolve", 200, R"({"ok":true})");
  hub.answer("/mcp/create_async", 200, R"({"window_label":"chart-e2e"})");
  hub.answer("/mcp/wait_ready", 200, "{}");
  hub.enqueue_json("/mcp/op", {parse(R"({"ok":true,"details":null})"), Json{{"ok", true}, {"details", Json{{"chart_data", built}}}}});
  hub.answer("/mcp/close", 200, R"({"ok":true})");
  hub.answer("/mcp/file/commit", 200,
             Json{{"presentation_url", deck}, {"written", true}, {"slides_changed", Json::array({2})},
                  {"slide_edits", parse(R"([{"edit":1,"slide":2,"slide_id":"p2","status":"ok"},
                                            {"edit":2,"slide":2,"slide_id":"p2","status":"ok"}])")}}
                 .dump());
  // The router's inspection of the written slide.
  const std::string thumbnail = (home.path() / "slide2.png").string();
  testing::write_bytes(thumbnail, std::string("\x89PNG\r\n\x1a\n", 8) + "slide 2");
  hub.enqueue_json("/mcp/file/inspect",
                   {Json{{"presentation_url", deck},
                         {"slides", Json::array({Json{{"slide", 2}, {"slide_id", "p2"}, {"thumbnail_png", thumbnail}}})}}});

  const Json arguments{
      {"presentation_url", deck},
      {"edits", parse(R"([{"slide":2,"op":"set_text","shape_id":"t1","text":"Revenue"},
          {"slide":2,"ops":[{"op":"insert_chart","chart":{"type":"PIE","categories":["A","B"],
                                                          "series":[{"name":"S","values":[1,2]}]}}]}])")}};
  const Json call{{"jsonrpc", "2.0"}, {"id", 2}, {"method", "tools/call"},
                  {"params", Json{{"name", "update_presentation"}, {"arguments", arguments}}}};
  const std::string input =
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05","capabilities":{},"clientInfo":{"name":"e2e","version":"1"}}})"
      "\n" + base::json::write(call) + "\n";
  const e2e::AdapterRun run = e2e::run_adapter(home.path(), input);
  ASSERT_EQ(run.code, 0) << run.err;

  const Json result = result_of(run.out, 2);
  ASSERT_TRUE(result.is_object()) << run.out;
  EXPECT_EQ(result["isError"], false) << run.out;
  const std::string text = std::regex_replace(result["content"][0]["text"].get<std::string>(),
                                              std::regex("\nduration_ms: [0-9]+$"), "");
  const std::string report = "presentation_url: " + deck +
                             "\nstatus: written\nslides_changed: [2]\nedits[0] slide 2 (id \"p2\"): ok\n"
                             "edits[1] slide 2 (id \"p2\"): ok";
  EXPECT_TRUE(text.starts_with(report)) << text;
  EXPECT_EQ(text.find("thumbnails: unavailable"), std::string::npos) << text;
  const Json& content = result["content"];
  ASSERT_EQ(content.size(), 3u) << result;
  EXPECT_EQ(content[1]["text"], "thumbnail " + thumbnail + ":");
  EXPECT_EQ(content[2], (Json{{"type", "image"}, {"data", base::base64_encode(testing::read_bytes(thumbnail))},
                              {"mimeType", "image/png"}}));
  const std::vector<Json> inspections = hub.bodies_to("/mcp/file/inspect");
  ASSERT_EQ(inspections.size(), 1u);
  EXPECT_EQ(inspections[0]["slides"], Json::array({2}));

  // The flat slide edit went as one "ops" step; the chart went as the data of the built chart,
  // whose hidden window was closed.
  const std::vector<Json> commits = hub.bodies_to("/mcp/file/commit");
  ASSERT_EQ(commits.size(), 1u);
  EXPECT_EQ(commits[0]["slide_edits"][0], parse(R"({"slide":2,"ops":[{"op":"set_text","shape_id":"t1","text":"Revenue"}]})"));
  EXPECT_EQ(commits[0]["slide_edits"][1]["ops"][0], Json({{"op", "insert_chart"}, {"chart_data", built}}));
  EXPECT_EQ(commits[0]["presentation_url"], deck);
  EXPECT_EQ(hub.bodies_to("/mcp/create_async"), std::vector<Json>{parse(R"({"show":false})")});
  EXPECT_EQ(hub.bodies_to("/mcp/close"), std::vector<Json>{parse(R"({"window_label":"chart-e2e"})")});
  EXPECT_EQ(hub.count("/mcp/chart_defaults/for_target"), 1u);
}

}  // namespace
}  // namespace pelnor
