// slide_chart_render: a chart drawn for a slide editor in a window of its own.
#include <cmath>
#include <limits>

#include "base/encode.h"
#include "documents/chart_png.h"
#include "file_target_fixture.h"
#include "platform/shell/invoke.h"
#include "pptx_file/target/slide_charts.h"

namespace pelnor::pptx_file::target {
namespace {

// Draws through one helper, so that the check for leftover windows follows success, refusal and
// failure alike. The tests then read from page_ what reached the chart page: the exports, the
// operations in order and the windows opened.
class FileTargetSlideChart : public FileTargetFixture {
 protected:
  // Waits for the result, lets the app settle and only then looks at the renderer windows. The
  // value or error is handed back untouched, so a test can check either one. Leaving out the id or
  // the operations draws the chart as it was given.
  base::Result<Json> render(Json chart, double w, double h, std::optional<std::string> id = std::nullopt,
                            std::vector<ChartOp> ops = {}) {
    auto got = run(slide_chart_render_run(app(), std::move(chart), w, h, std::move(id), std::move(ops)));
    settle();
    EXPECT_TRUE(renderer_windows().empty());  // every window opened is closed before the answer
    return got;
  }
  static Json chart() { return Json{{"chartType", "bar"}, {"title", "Sales"}}; }
};

TEST_F(FileTargetSlideChart, DrawsAtThePlacedSizeWithTheOpsApplied) {
  // Sizes are in points and come back in pixels at 96 per 72 points: 480 × 96 / 72 = 640 and 270 ×
  // 96 / 72 = 360. The edit changes the title from "Sales" to "Q2", and null arguments are
  // accepted for set_layout.
  auto got = render(chart(), 480, 270, "abc", {{"edit", Json{{"title", "Q2"}}}, {"set_layout", nullptr}});
  ASSERT_TRUE(got.has_value()) << got.error();
  EXPECT_EQ(got->at("png_px").dump(), R"({"height":360.0,"width":640.0})");
  EXPECT_EQ(got->at("chart_data").at("title"), "Q2");
  EXPECT_EQ(got->at("chart_data").at("canvas").dump(), R"({"height":360.0,"width":640.0})");
  const Json& tags = got->at("tags");
  EXPECT_EQ(tags.at("HALVESTROM"), "1");
  EXPECT_EQ(tags.at("HALVESTROMID"), "abc");
  // The tag holds the chart in two layers, base64 outside and the chart payload encoding inside.
  // Undoing both must give exactly the chart_data in the answer, edits and canvas included, so a
  // slide can carry the chart as it was drawn.
  const auto payload = base::base64_decode(tags.at("HALVESTROMPAYLOAD").get<std::string>());
  ASSERT_TRUE(payload.has_value());
  EXPECT_EQ(*documents::chart_payload_decode(*payload), got->at("chart_data"));
  const auto png = base::base64_decode(got->at("png").get<std::string>());
  ASSERT_TRUE(png && png->starts_with("\x89PNG"));
  // The warm-up, then the render: a 640 px canvas at scale 2.5, no dimensions.
  const auto exports = page_->exports();
  ASSERT_EQ(exports.size(), 2u);
  EXPECT_EQ(exports[0].payload.at("scaleFactor"), 1.0);
  EXPECT_EQ(exports[1].payload.at("scaleFactor"), 2.5);
  EXPECT_EQ(exports[1].payload.at("dimensions"), Json(nullptr));
  // The operations run in the order given, and the chart is read back after them; reading it
  // earlier would miss the new title.
  EXPECT_EQ(page_->ops_seen(), (std::vector<std::string>{"edit", "set_layout", "get_chart_data", "get_chart_data"}));
  // A blank chart id gets a new one.
  EXPECT_EQ(render(chart(), 100, 50, "")->at("tags").at("HALVESTROMID").get<std::string>().size(), 36u);
}

// Each case must fail with its exact message. The list of operations is spelled out here, so
// adding, renaming or reordering one changes these expected texts too.
TEST_F(FileTargetSlideChart, RefusalsComeBeforeAnyWindow) {
  const std::string ops =
      "edit, format_numbers, set_chart_furniture, configure_axes, apply_house_style, style_series, setup_chart_type, "
      "manage_annotations, manage_axis_breaks, manage_text_boxes, set_layout";
  const std::string size = "The chart needs a size of at least 1 × 1 pt.";
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    Json chart;
    double w, h;
    std::vector<ChartOp> ops;
    std::string error;
  };
  // In the second case a valid edit stands before the unknown name and still nothing opens, so
  // names are checked before the first operation runs. "Edit" is refused because case counts. NaN
  // needs care in the size check: it compares false with everything, so a plain test for w < 1
  // would let it through.
  const Case cases[] = {
      {Json::array(), 10, 10, {}, "chart_data must be a chartData object."},
      {chart(), 10, 10, {{"edit", nullptr}, {"edit_chart", nullptr}}, "edit_chart is not a chart operation; use one of " + ops + "."},
      {chart(), 10, 10, {{"Edit", nullptr}}, "Edit is not a chart operation; use one of " + ops + "."},
      {chart(), 0.5, 10, {}, size},
      {chart(), 10, -3, {}, size},
      {chart(), inf, 10, {}, size},
      {chart(), 10, std::nan(""), {}, size},
  };
  for (const Case& c : cases) {
    auto got = render(c.chart, c.w, c.h, std::nullopt, c.ops);
    ASSERT_FALSE(got.has_value()) << c.error;
    EXPECT_EQ(got.error(), c.error);
  }
  // render() checks only that no window is left over; this checks that none was opened at all.
  EXPECT_TRUE(page_->windows_opened().empty());
}

TEST_F(FileTargetSlideChart, FailuresAfterOpeningCloseTheWindow) {
  // A failure without a text of its own is reported as "failed" after the operation's name.
  page_->answer_op("set_layout", testing::FakeChartPage::OpAnswer::failing());
  EXPECT_EQ(render(chart(), 100, 50, std::nullopt, {{"set_layout", nullptr}, {"edit", nullptr}}).error(), "set_layout: failed");
  // The edit queued after the failing operation never reaches the page, and neither does the read
  // of the chart data.
  EXPECT_EQ(page_->ops_seen(), std::vector<std::string>{"set_layout"});

  page_->answer_op("set_layout", testing::FakeChartPage::OpAnswer::failing("no room"));
  EXPECT_EQ(render(chart(), 100, 50, std::nullopt, {{"set_layout", nullptr}}).error(), "set_layout: no room");

  // Failing to read the chart back is tolerated: chart_data becomes null and the picture is still
  // returned.
  page_->answer_op("get_chart_data", testing::FakeChartPage::OpAnswer::failing("busy"));
  auto without_data = render(chart(), 100, 50);
  ASSERT_TRUE(without_data.has_value()) << without_data.error();
  EXPECT_EQ(without_data->at("chart_data"), Json(nullptr));
  EXPECT_TRUE(without_data->contains("png"));

  // An export that carries no chart fails the whole call, unlike the failed read above.
  page_->export_without_chart(true);
  EXPECT_EQ(render(chart(), 100, 50).error(), "The render carries no chart data.");
}

TEST_F(FileTargetSlideChart, TheCommandReadsItsArguments) {
  const platform::Reply drawn = invoke("slide_chart_render", Json{{"chartData", chart()},
                                                                  {"widthPt", 480},
                                                                  {"heightPt", 270},
                                                                  {"chartId", "abc"},
                                                                  {"ops", {{{"op", "edit"}, {"args", {{"title", "Q3"}}}}}}});
  ASSERT_TRUE(drawn.ok) << drawn.json;
  const Json answer = Json::parse(drawn.json);
  EXPECT_EQ(answer.at("chart_data").at("title"), "Q3");
  EXPECT_EQ(answer.at("tags").at("HALVESTROMID"), "abc");
  // With heightPt left out the command is refused before drawing, so the count below stays at the
  // one window of the first call.
  const platform::Reply refused = invoke("slide_chart_render", Json{{"chartData", chart()}, {"widthPt", 480}});
  EXPECT_FALSE(refused.ok);
  EXPECT_TRUE(page_->windows_opened().size() == 1u);
}

}  // namespace
}  // namespace pelnor::pptx_file::target
