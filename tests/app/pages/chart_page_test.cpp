// The built-in chart page in a Hub on the headless shell: it boots with the window, answers the
// Hub's operations and exports through the page commands, and refuses what it cannot draw.
#include "pages/chart_page.h"

#include <gtest/gtest.h>

#include <chrono>

#include "api/chart_ops.h"
#include "api/handlers/window_requests.h"
#include "base/fs.h"
#include "documents/chart_png.h"
#include "pages/chart_document.h"
#include "tests/app/chart_page_hub_fixture.h"
#include "windows/chart_reports.h"
#include "windows/chart_windows.h"
#include "windows/window_state_lookup.h"

namespace pelnor::pages {
namespace {

using namespace std::chrono_literals;
using base::json::Json;

class BuiltInChartPage : public testing_hub::ChartPageHubFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start({"pelnor", "--silent-boot"}));
    // A first drawing loads the fonts, which takes longer than a short grace; the page is
    // ready at once, so no wait of these tests needs the clock to move.
    clock_.set_auto_advance(true, std::chrono::milliseconds(5000));
    chart_page_ = ChartPage::attach(app());
  }
  void TearDown() override {
    chart_page_.reset();
    ChartPageHubFixture::TearDown();
  }
  std::string open(Json chart = nullptr) {
    auto label = windows::chart_window_open(app(), windows::chart_boot_payload_for_picture(std::move(chart), {}), true,
                                            false);
    EXPECT_TRUE(label.has_value()) << label.error();
    return label.value_or("");
  }
  windows::WindowOpResult op(const std::string& label, std::string name, Json args) {
    auto result = run(api::chart_window_op_send(app(), label, std::move(name), std::move(args)));
    EXPECT_TRUE(result.has_value()) << result.error().message;
    return result.value_or(windows::WindowOpResult{});
  }
  std::shared_ptr<ChartPage> chart_page_;
};

const Json kSpec = Json::parse(R"({"type":"line","title":"Visits","categories":["Mon","Tue","Wed"],
  "series":[{"name":"Web","values":[3,5,4]},{"name":"App","values":[1,2,6]}]})");

TEST_F(BuiltInChartPage, ANewWindowIsReadyAtOnceAndTakesItsChart) {
  const std::string label = open();
  EXPECT_TRUE(run(api::chart_window_wait_ready(app(), label, 1)).has_value()) << "ready without waiting";
  const auto created = op(label, "create", kSpec);
  ASSERT_TRUE(created.ok) << created.error.value_or("");
  EXPECT_EQ(created.details->at("ready"), true);
  const auto data = op(label, "get_chart_data", Json::object());
  ASSERT_TRUE(data.ok);
  EXPECT_EQ(data.details->at("chart_data")["seriesData"],
            Json::parse(R"([["","Mon","Tue","Wed"],["Web",3,5,4],["App",1,2,6]])"));
  // A new canvas asks for a window that fits it.
  ASSERT_TRUE(op(label, "edit", Json{{"dimensions", {{"width", 1000}, {"height", 500}}}}).ok);
  const auto size = app().window(label)->inner_size();
  ASSERT_TRUE(size.has_value());
  EXPECT_EQ(size->width, 1280);
  EXPECT_EQ(size->height, 528);
  // The Hub keeps the chart the page reported.
  auto stored = state()->mcp_chart_data.lock();
  ASSERT_TRUE(stored);
  EXPECT_EQ((**stored)[label]["title"], "Visits");
}

TEST_F(BuiltInChartPage, AnExportedPictureCarriesTheChartAndReopensIt) {
  const std::string label = open();
  ASSERT_TRUE(op(label, "create", kSpec).ok);
  ASSERT_TRUE(op(label, "set_chart_furniture", Json{{"dataLabels", true}}).ok);
  const std::string path = (home_.home() / "visits.png").string();
  auto exported = run(api::chart_window_png_export(app(), label, path, 2.0, std::nullopt, std::nullopt));
  ASSERT_TRUE(exported.has_value()) << exported.error().message;
  EXPECT_EQ(exported->png_path, path);
  EXPECT_EQ(exported->width, 2 * kDefaultCanvasWidth);
  EXPECT_EQ(exported->canvas_width, kDefaultCanvasWidth);
  auto carried = documents::chart_png_read_file(path);
  ASSERT_TRUE(carried.has_value() && carried->has_value()) << (carried ? "no chart" : carried.error());
  EXPECT_EQ((**carried)["furniture"]["dataLabels"], true);

  // The document of the picture opens a window holding the same chart.
  const std::string reopened = open(**carried);
  const auto data = op(reopened, "get_chart_data", Json::object());
  ASSERT_TRUE(data.ok);
  EXPECT_EQ(data.details->at("chart_data"), **carried);
}

TEST_F(BuiltInChartPage, RefusalsNameTheOperationAndAnUnreadableChartIsNotGuessedAt) {
  const std::string label = open(Json{{"chartType", "line"}});
  const auto edit = op(label, "edit", Json{{"title", "T"}});
  ASSERT_FALSE(edit.ok);
  EXPECT_EQ(edit.error, "edit: the chart data of this window cannot be read: chart data has no seriesData table (a "
                        "header row, then one row per series)");
  // A whole new chart replaces it.
  ASSERT_TRUE(op(label, "create", kSpec).ok);
  const auto breaks = op(label, "manage_axis_breaks", Json{{"action", "add"}, {"domainStart", 1}, {"domainEnd", 2}});
  ASSERT_FALSE(breaks.ok);
  EXPECT_NE(breaks.error.value_or("").find("manage_axis_breaks: the chart renderer draws every value axis as one "
                                           "unbroken scale"),
            std::string::npos)
      << breaks.error.value_or("");
  EXPECT_EQ(op(label, "get_chart_data", Json::object()).details->at("chart_data")["title"], "Visits");
}

TEST_F(BuiltInChartPage, AppliedChartDataIsDrawnAndTheWindowIsReadyAgain) {
  const std::string label = open();
  auto replaced = Json::parse(R"({"chartType":"pie","seriesData":[["","Share"],["A",2],["B",3]]})");
  auto state_ = state();
  {
    auto ready = state_->mcp_ready.lock();
    (**ready)[label] = false;
  }
  ASSERT_TRUE(app().emit_to(label, "halvestrom:mcp-apply-chart",
                            Json{{"chartData", replaced}, {"chartPatch", nullptr}, {"requestId", "r1"}}));
  settle();
  EXPECT_TRUE(*api::chart_ready_flag(*state_, label));
  EXPECT_EQ(chart_page_->document_of(label), replaced);
}

TEST_F(BuiltInChartPage, ASavedChartIsCleanAndSavesAgainBeforeItCloses) {
  const std::string label = open();
  ASSERT_TRUE(op(label, "create", kSpec).ok);
  const auto dirty = [&] {
    auto guard = state()->window_states.lock();
    auto recorded = guard ? windows::window_state_lookup(std::move(*guard), label) : std::nullopt;
    return recorded ? std::optional(recorded->dirty) : std::nullopt;
  };
  EXPECT_EQ(dirty(), true) << "a changed chart is unsaved";
  const std::string path = (home_.home() / "saved.png").string();
  auto saved = run(api::handlers::chart_window_save_png(app(), label, path));
  ASSERT_TRUE(saved.has_value()) << saved.error().message;
  EXPECT_EQ(*saved, path);
  EXPECT_EQ(dirty(), false);
  ASSERT_TRUE(op(label, "edit", Json{{"title", "Visits per day"}}).ok);

  // Asked to save before closing, the page writes its file again and the window goes.
  ASSERT_TRUE(app().emit_to(label, "halvestrom:request-save-before-close", nullptr));
  settle();
  EXPECT_FALSE(api::chart_window_is_open(app(), label));
  auto carried = documents::chart_png_read_file(path);
  ASSERT_TRUE(carried.has_value() && carried->has_value());
  EXPECT_EQ((**carried)["title"], "Visits per day");
}

}  // namespace
}  // namespace pelnor::pages
