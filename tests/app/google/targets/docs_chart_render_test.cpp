// Chart pictures for Google Docs: their placed size, and renders in hidden renderer windows
// answered by the fake chart page, each window closed whatever the outcome.
#include <gtest/gtest.h>

#include "documents/chart_png.h"
#include "google/targets/docs_chart_render.h"
#include "google/targets/docs_chart_size.h"
#include "tests/app/google/targets/docs_documents.h"
#include "tests/app/google/targets/docs_hub_fixture.h"

namespace pelnor::google::targets {
namespace {

using namespace docs_test;

// Checks chart sizing as plain arithmetic, then whole renders through a fake chart page. A render
// opens a window, applies the operations in order, collects layout problems and reads the exported
// picture back with its chart data. The first failure ends the render with an error, and the
// window is closed on success and failure alike.
TEST(GdocsChartSize, WidthsHeightsAndAspectRatios) {
  GDocsDocument wide;
  wide.content_width = 624;
  GDocsDocument narrow;
  narrow.content_width = 300;
  const Json wide_canvas{{"canvas", {{"width", 800}, {"height", 400}}}};
  const struct {
    const GDocsDocument& doc;
    Json edit;
    Json chart;
    double width, height;
  } cases[] = {
      {wide, Json::object(), wide_canvas, 468, 234},
      {narrow, Json::object(), wide_canvas, 300, 150},
      {wide, Json{{"width_pt", 20}}, wide_canvas, 36, 36},
      {wide, Json{{"width_pt", 5000}}, wide_canvas, 1200, 600},
      {wide, Json{{"width_pt", "300"}}, Json::object(), 468, 0.6 * 468},
      {wide, Json{{"height_pt", 2000}}, wide_canvas, 468, 1600},
      {wide, Json{{"height_pt", 1}}, wide_canvas, 468, 36},
      {wide, Json{{"width_pt", 100}}, Json{{"canvas", {{"width", 100}, {"height", 1000}}}}, 100, 200},
  };
  // The default width is 468 points, or the content width if that is smaller. Requested widths are
  // held to 36 to 1200 and heights to 36 to 1600. A width of 20 becomes 36; its height at ratio
  // 0.5 would be 18 and is raised to 36. A width given as text is ignored.
  for (const auto& c : cases) {
    const auto [width, height] = gdocs_chart_size_pt(c.edit, c.doc, c.chart);
    EXPECT_DOUBLE_EQ(width, c.width) << c.edit.dump();
    EXPECT_DOUBLE_EQ(height, c.height) << c.edit.dump();
  }
  const struct {
    Json chart;
    double ratio;
  } ratios[] = {
      {wide_canvas, 0.5},
      {Json{{"canvas", {{"width", 100}, {"height", 1000}}}}, 2.0},
      {Json{{"canvas", {{"width", 1000}, {"height", 10}}}}, 0.2},
      {Json::object(), 0.6},
      {Json{{"canvas", {{"width", 800}}}}, 0.6},
      {Json{{"canvas", {{"width", 0}, {"height", 400}}}}, 0.6},
      {Json{{"canvas", {{"width", "800"}, {"height", 400}}}}, 0.6},
  };
  // The ratio is height over width, held between 0.2 and 2.0: 1000 by 100 would give 10 and is cut
  // to 2.0. A side that is missing, zero or not a number gives 0.6.
  for (const auto& r : ratios) EXPECT_DOUBLE_EQ(chart_aspect_ratio(r.chart), r.ratio) << r.chart.dump();
  // One point is 12700 EMU, so 1.5 points are 19050. The next two inputs have no 64-bit integer
  // value, so they need explicit results: zero and the largest integer.
  EXPECT_EQ(docs_points_to_emu(1.5), 19050);
  EXPECT_EQ(docs_points_to_emu(std::nan("")), 0);
  EXPECT_EQ(docs_points_to_emu(1e300), INT64_MAX);
}

class GdocsChartRender : public DocsHubFixture {
 protected:
  base::Result<DocsRenderResult> render(std::vector<Json> ops) {
    DocsRenderRequest request;
    request.chart_data = Json{{"chartType", "bar"}, {"title", "Revenue"}};
    request.operations = std::move(ops);
    // The request takes EMU, so this is a picture of 300 by 150 points.
    request.width_emu = 300 * 12700;
    request.height_emu = 150 * 12700;
    return run(gdocs_render_chart(app(), std::move(request)));
  }
};

TEST_F(GdocsChartRender, RendersThePictureWithItsChartDataAndNotes) {
  testing::FakeChartPage::OpAnswer check;
  // A layout check that reports problems does not fail the render; its counts are returned as text
  // next to the picture.
  check.details = Json{{"ok", false}, {"counts", {{"clipped", 2}}}};
  page_->answer_op("check_chart", check);
  auto rendered = render({Json{{"op", "set_title"}, {"args", {{"text", "Q3"}}}}, Json{{"op", "style_series"}}});
  ASSERT_TRUE(rendered) << rendered.error();
  EXPECT_EQ(rendered->notes, (std::vector<std::string>{"set_title: applied", "style_series: applied"}));
  ASSERT_TRUE(rendered->layout_problems);
  EXPECT_EQ((*rendered->layout_problems)["found"], "2 clipped");
  auto data = documents::png_chart_data(rendered->png);
  ASSERT_TRUE(data && *data);
  // At 96 pixels and 72 points to the inch, 300 by 150 points are 400 by 200 pixels.
  EXPECT_EQ((**data)["canvas"], Json({{"height", 200.0}, {"width", 400.0}}));  // the placed size in pixels
  EXPECT_EQ((**data)["title"], "Revenue");
  EXPECT_TRUE(renderer_windows().empty());
}

TEST_F(GdocsChartRender, FailuresCloseTheWindow) {
  // Operations are checked one at a time as they are reached, so the first has already run when
  // the second is refused. Indexes in messages start at 0.
  auto missing = render({Json{{"op", "set_title"}}, Json{{"args", Json::object()}}, Json{{"op", "style_series"}}});
  EXPECT_EQ(missing.error(), "ops[1] has no op");
  EXPECT_EQ(page_->ops_seen(), (std::vector<std::string>{"set_title"}));  // the third never runs
  EXPECT_TRUE(renderer_windows().empty());

  page_->answer_op("set_title", testing::FakeChartPage::OpAnswer::failing("no such title"));
  EXPECT_EQ(render({Json{{"op", "set_title"}}}).error(), "ops[0] set_title: no such title");
  // A failure without a message is reported as plain "failed", so the error still names the
  // operation.
  page_->answer_op("set_title", testing::FakeChartPage::OpAnswer::failing());
  EXPECT_EQ(render({Json{{"op", "set_title"}}}).error(), "ops[0] set_title: failed");
  EXPECT_EQ(render({Json("set_title")}).error(), "ops[0] has no op");
  page_->export_elsewhere("/nonexistent/elsewhere.png");
  EXPECT_TRUE(render({}).error().starts_with("could not read the render: "));
  // The export path is restored so that the next error can only come from the page never becoming
  // ready.
  page_->export_elsewhere(std::nullopt);
  page_->never_ready(true);
  EXPECT_TRUE(render({}).error().starts_with("the chart renderer did not start ("));
  EXPECT_TRUE(renderer_windows().empty());
  // Six renders were started in this test, and each opened its own window, even those that failed
  // on their first operation or never became ready.
  EXPECT_EQ(page_->windows_opened().size(), 6u);
}

}  // namespace
}  // namespace pelnor::google::targets
