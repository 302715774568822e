// The chart roads of an AI assistant through the real executable, with the official MCP SDK
// client driving `pelnor --mcp` against a Hub in evaluation mode whose chart windows have the
// built-in chart page: every chart type created and ready at once, pictures that carry their
// chart and reopen it, edits that change the next picture, a refusal at once, a chart inserted
// into a copy of a public deck, and create_and_export_chart_png. Skipped, saying why, without
// node or the SDK.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>

#include "base/image.h"
#include "documents/chart_png.h"
#include "hub_process.h"
#include "pptx_file/chart_read.h"
#include "pptx_file/package.h"
#include "testing/fake_account_service.h"
#include "testing/temp_home.h"
#include "tests/app/office/office_suite.h"

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using base::json::Json;
using testing::read_bytes;

struct ToolAnswer {
  std::string tool;
  double ms = 0;
  bool is_error = true;
  std::string text;
};

class ChartPageE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    auto node = e2e::node_with_mcp_sdk();
    if (!node) GTEST_SKIP() << node.error();
    node_ = *node;
    fake_.script("GET", "/api/document-templates", {.body = R"({"data":[]})"});
    env_ = e2e::signed_in_env(home_.path(), fake_.base_url());
    env_["HALVESTROM_CHART_PAGE"] = std::nullopt;  // the built-in page answers the chart windows
    const auto api = e2e::start_hub(hub_, env_, home_.path(), logs_.path() / "hub.txt");
    ASSERT_TRUE(api) << (hub_ ? hub_->stderr_text() : "");
    // The Hub takes up its session while it starts.
    const auto state = api->call_when_ready("GET", "/mcp/windows");
    ASSERT_EQ(state.status, 200) << state.body;
    work_ = fs::canonical(work_dir_.path());
  }

  // Runs the steps through the SDK client, one answer per step.
  std::vector<ToolAnswer> run(const Json& steps) {
    const fs::path file = logs_.path() / ("steps-" + std::to_string(runs_) + ".json");
    const fs::path out = logs_.path() / ("answers-" + std::to_string(runs_++) + ".jsonl");
    std::ofstream(file) << steps.dump();
    e2e::Child client(node_, {(testing::source_dir() / "tests/mcp_client/tool_calls.mjs").string(), PELNOR_BINARY,
                              file.string()},
                      env_, {.stderr_file = logs_.path() / "client.txt", .stdout_file = out});
    const auto code = client.wait(300s);
    EXPECT_EQ(code, 0) << client.stderr_text();
    std::vector<ToolAnswer> answers;
    std::istringstream lines(read_bytes(out));
    for (std::string line; std::getline(lines, line);) {
      const Json a = Json::parse(line);
      answers.push_back({a["tool"], a["ms"].get<double>(), a["isError"].get<bool>(), a["text"]});
    }
    EXPECT_EQ(answers.size(), steps.size()) << client.stderr_text();
    answers.resize(steps.size());
    return answers;
  }

  static Json step(std::string tool, Json args) { return Json{{"tool", std::move(tool)}, {"args", std::move(args)}}; }

  testing::TempDir home_, logs_, work_dir_;
  testing::FakeAccountService fake_;
  std::optional<e2e::HubRun> hub_;
  e2e::Env env_;
  std::string node_;
  fs::path work_;
  int runs_ = 0;
};

const Json kRegions = Json::parse(R"({"categories":["North","South","East","West"],
  "series":[{"name":"2024","values":[12,9,7,11]},{"name":"2025","values":[14,8,9,13]},
            {"name":"2026","values":[6,4,5,7]}]})");

Json chart_of(std::string type) {
  Json args = kRegions;
  args["type"] = std::move(type);
  args["title"] = "Regions";
  return args;
}

std::optional<Json> picture_chart(const fs::path& path) {
  auto chart = documents::chart_png_read_file(path);
  if (!chart || !chart->has_value()) return std::nullopt;
  return **chart;
}

// Pixels of a PNG file close to a colour.
std::size_t pixels_near(const fs::path& path, int r, int g, int b) {
  const std::string bytes = read_bytes(path);
  auto image = base::decode_png(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  if (!image) return 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i + 3 < image->rgba.size(); i += 4)
    if (std::abs(image->rgba[i] - r) < 16 && std::abs(image->rgba[i + 1] - g) < 16 &&
        std::abs(image->rgba[i + 2] - b) < 16)
      ++n;
  return n;
}

TEST_F(ChartPageE2e, EveryChartTypeIsCreatedAndReadyWithinASecond) {
  Json steps = Json::array();
  for (const char* type : {"clusteredBar", "stackedBar", "stackedBar100", "line", "stackedArea", "stackedArea100",
                           "pie", "donut", "scatter", "bubble", "waterfall", "mekko", "barMekko", "combo"}) {
    steps.push_back(step("create_chart", chart_of(type)));
  }
  const auto answers = run(steps);
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const ToolAnswer& a = answers[i];
    SCOPED_TRACE(steps[i]["args"]["type"].get<std::string>());
    EXPECT_FALSE(a.is_error) << a.text;
    EXPECT_NE(a.text.find("chart_ref: chart-"), std::string::npos) << a.text;
    EXPECT_NE(a.text.find("ready: true"), std::string::npos) << a.text;
    EXPECT_EQ(a.text.find("still rendering"), std::string::npos) << a.text;
    EXPECT_LT(a.ms, 1000) << a.text;
  }
}

TEST_F(ChartPageE2e, PicturesCarryTheirChartReopenItAndShowEachEdit) {
  const fs::path before = work_ / "before.png", after = work_ / "after.png", direct = work_ / "direct.png";
  const Json steps = Json::array({
      step("create_chart", chart_of("clusteredBar")),
      step("export_chart_png", Json{{"chart_ref", "$ref"}, {"file_path", before.string()}}),
      step("edit_chart", Json{{"chart_ref", "$ref"}, {"title", "Regions, revised"}}),
      step("set_chart_furniture", Json{{"chart_ref", "$ref"}, {"dataLabels", true}, {"legendPosition", "top"}}),
      step("configure_axes", Json{{"chart_ref", "$ref"}, {"axes", Json::array({Json{{"target", "primaryRange"}, {"max", 40}}})}}),
      step("format_numbers", Json{{"chart_ref", "$ref"}, {"target", "yAxis"}, {"prefix", "$"}, {"decimals", 1}}),
      step("style_series", Json{{"chart_ref", "$ref"}, {"series", Json::array({Json{{"name", "2025"}, {"color", "#FF0000"}}})}}),
      step("export_chart_png", Json{{"chart_ref", "$ref"}, {"file_path", after.string()}, {"scale_factor", 2}}),
      step("manage_annotations", Json{{"chart_ref", "$ref"}, {"action", "add"}, {"kind", "horizontalLine"}, {"value", 10}}),
      step("create_chart", Json{{"chart_data_path", after.string()}}),
      step("get_chart_data", Json{{"chart_ref", "$ref"}}),
      step("create_and_export_chart_png",
           Json{{"type", "pie"}, {"categories", {"A", "B"}}, {"series", Json::array({Json{{"name", "S"}, {"values", {1, 2}}}})},
                {"file_path", direct.string()}}),
  });
  const auto a = run(steps);
  for (std::size_t i : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 9u, 10u, 11u}) EXPECT_FALSE(a[i].is_error) << a[i].tool << ": " << a[i].text;

  const auto first = picture_chart(before);
  const auto edited = picture_chart(after);
  ASSERT_TRUE(first && edited) << a[1].text << "\n" << a[7].text;
  EXPECT_EQ((*first)["title"], "Regions");
  EXPECT_EQ((*edited)["title"], "Regions, revised");
  EXPECT_EQ((*edited)["furniture"]["dataLabels"], true);
  EXPECT_EQ((*edited)["axes"]["left"]["max"], 40);
  EXPECT_EQ((*edited)["numberFormats"]["yAxis"]["prefix"], "$");
  EXPECT_EQ((*edited)["seriesData"], (*first)["seriesData"]);
  EXPECT_NE(a[7].text.find("width: 1600"), std::string::npos) << a[7].text;
  // The red series shows in the second picture only.
  EXPECT_LT(pixels_near(before, 255, 0, 0), 100u);
  EXPECT_GT(pixels_near(after, 255, 0, 0), 5000u);

  // The refusal says what the page cannot draw, at once.
  EXPECT_TRUE(a[8].is_error);
  EXPECT_NE(a[8].text.find("the Hub's built-in chart page does not draw annotations"), std::string::npos) << a[8].text;
  EXPECT_LT(a[8].ms, 1000);

  // The picture reopens as the same chart.
  const auto reopened = Json::parse(a[10].text);
  EXPECT_EQ(reopened["chart_data"], *edited) << a[10].text;
  EXPECT_TRUE(picture_chart(direct).has_value()) << a[11].text;
}

class ChartPageE2eOfficeSuite : public ChartPageE2e {};

TEST_F(ChartPageE2eOfficeSuite, AChartInsertedIntoAPublicDeckIsWrittenWithItsDataAndRenders) {
  const auto corpus = testing::shared_corpus_dir();
  if (!corpus || !fs::exists(*corpus / "pptx-public/2411-Performance_Up.pptx")) {
    GTEST_SKIP() << "the shared corpus (../shared/corpus/pptx-public) is not here";
  }
  const fs::path deck = work_ / "Performance.pptx";
  fs::copy_file(*corpus / "pptx-public/2411-Performance_Up.pptx", deck);
  const Json chart = Json::parse(R"({"type":"donut","title":"Mix","categories":["Web","Shop"],
    "series":[{"name":"Share","values":[60,40]}]})");
  const auto a = run(Json::array({
      step("update_presentation",
           Json{{"file_path", deck.string()},
                {"edits", Json::array({Json{{"slide", 1}, {"ops", Json::array({Json{{"op", "insert_chart"}, {"chart", chart}}})}}})}}),
  }));
  ASSERT_FALSE(a[0].is_error) << a[0].text;
  EXPECT_NE(a[0].text.find("status: written"), std::string::npos) << a[0].text;
  // The written deck holds a chart picture carrying the chart's data.
  auto package = pptx_file::pptx_package_open(read_bytes(deck));
  ASSERT_TRUE(package.has_value()) << package.error();
  auto pictures = pptx_file::pptx_scan_slides(*package);
  ASSERT_TRUE(pictures.has_value()) << pictures.error();
  std::vector<Json> charts;
  for (const auto& p : *pictures)
    if (p.data) charts.push_back(*p.data);
  ASSERT_EQ(charts.size(), 1u) << a[0].text;
  EXPECT_EQ(charts[0]["chartType"], "donut");
  EXPECT_EQ(charts[0]["seriesData"], Json::parse(R"([["","Share"],["Web",60],["Shop",40]])"));

  const fs::path slides = work_ / "slides";
  e2e::Child render(PELNOR_RENDER_TOOL, {deck.string(), slides.string(), "--slide", "1"}, {},
                    {.stderr_file = logs_.path() / "render.txt"});
  EXPECT_EQ(render.wait(120s), 0) << render.stderr_text();
  EXPECT_FALSE(fs::is_empty(slides));

  if (!office_suite::installed()) {
    GTEST_SKIP() << "no office suite is installed here (soffice is not on PATH), so the written deck is not opened";
  }
  const office_suite::PdfRun pdf = office_suite::convert_to_pdf(deck, work_ / "pdf");
  EXPECT_EQ(pdf.exit_code, 0) << pdf.output;
  EXPECT_GE(pdf.pages, 1) << pdf.output;
}

}  // namespace
}  // namespace pelnor
