// A bridge placed in a deck and edited by its reference, as update_presentation's chart edits do:
// the chart page runs the edit on the chart the deck holds, and the deck is written with its
// totals where its columns went.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "base/fs.h"
#include "pages/chart_checks.h"
#include "pages/chart_document.h"
#include "pages/chart_drawing.h"
#include "pages/chart_page.h"
#include "pptx_file/chart_read.h"
#include "pptx_file/package.h"
#include "pptx_file/target/chart_render.h"
#include "pptx_file/target/chart_sessions.h"
#include "pptx_file/target/file_charts.h"
#include "pptx_file/target/file_commit.h"
#include "pptx_file/target/file_ids.h"
#include "tests/app/chart_page_hub_fixture.h"
#include "tests/app/pptx_file/deck_fixture.h"

namespace pelnor::pptx_file::target {
namespace {

using base::json::Json;

class DeckBridgeEdits : public testing_hub::ChartPageHubFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start({"pelnor", "--silent-boot"}));
    // A first drawing loads the fonts, longer than a short grace.
    clock_.set_auto_advance(true, std::chrono::milliseconds(5000));
    chart_page_ = pages::ChartPage::attach(app());
  }
  void TearDown() override {
    for (const auto& session : pptx_file_chart_sessions()) (void)pptx_file_chart_session_close(app(), session.chart_ref);
    chart_page_.reset();
    ChartPageHubFixture::TearDown();
  }

  // A deck whose slide holds the chart's picture (shape 4 on slide 256); gives its chart's reference.
  std::string deck_holding(const Json& chart) {
    using namespace pptx_fixture;
    Parts parts = deck({picture(4, "Chart 1", "rId2")}, {rel("rId2", "image", "../media/image1.png")},
                       {{"ppt/media/image1.png", chart_png(chart.dump())}});
    parts[0].second = content_types("<Default Extension=\"png\" ContentType=\"image/png\"/>");
    const auto folder = home_.home() / "bridge-deck";
    std::filesystem::create_directories(folder);
    path_ = (folder / "bridge.pptx").string();
    std::ofstream(path_, std::ios::binary) << *pptx_package_write(package_of(parts));
    path_ = *base::canonical_path_text(path_);
    return "pptx-file:" + pptx_file_resolve_target(path_, std::nullopt)->file_id + "/256/4";
  }

  // The chart as the deck on disk holds it.
  Json chart_on_disk() const {
    auto package = pptx_package_open(*base::read_file(path_, 1 << 24));
    EXPECT_TRUE(package.has_value());
    auto picture = pptx_find_picture(*package, 256, 4);
    EXPECT_TRUE(picture.has_value() && picture->data);
    return picture && picture->data ? *picture->data : Json(nullptr);
  }

  std::shared_ptr<pages::ChartPage> chart_page_;
  std::string path_;
};

TEST_F(DeckBridgeEdits, ARevenueBridgeEditedByItsReferenceClosesOnItsLastColumn) {
  Json bridge = nullptr;
  ASSERT_TRUE(pages::chart_document_apply(bridge, "create",
                                          Json::parse(R"({"recipe":"revenue-bridge","categories":["FY24","Price","Volume","FY25"],
                                            "series":[{"name":"Revenue","values":[100,12,-5,107]}]})"))
                  .ok);
  const std::string ref = deck_holding(bridge);
  const struct {
    const char* data;
    std::set<std::size_t> totals;
  } edits[] = {
      {R"({"categories":["FY24","Price","Volume","Mix","FX","FY25"],"series":[{"name":"Revenue","values":[100,12,-5,8,-3,112]}]})", {5}},
      {R"({"categories":["FY24","Price","Volume","FY25"],"series":[{"name":"Revenue","values":[100,12,-5,107]}]})", {3}},
  };
  for (const auto& e : edits) {
    auto label = run(pptx_file_open_chart(app(), *pptx_file_chart_ref_parse(ref)));
    ASSERT_TRUE(label.has_value()) << label.error().message;
    auto edited = run(mcp_chart_op_run(app(), *label, "edit", Json::parse(e.data)));
    ASSERT_TRUE(edited.has_value()) << edited.error().message;
    FileCommitRequest request;
    request.file_path = path_;
    request.chart_refs = {ref};
    auto reply = run(pptx_file_commit(app(), std::move(request)));
    ASSERT_TRUE(reply.has_value()) << reply.error().message;
    EXPECT_EQ(reply->at("charts")[0]["status"], "written") << reply->dump();
    EXPECT_EQ(reply->at("charts")[0]["verified"], true) << reply->dump();
    const Json written = chart_on_disk();
    const pages::ModelChart drawn = pages::chart_model_of(written);
    EXPECT_EQ(std::set<std::size_t>(drawn.chart.subtotal_points.begin(), drawn.chart.subtotal_points.end()), e.totals)
        << e.data << "\n" << written["setup"].dump();
    EXPECT_FALSE(drawn.note.has_value()) << *drawn.note;
    auto drawing = pages::chart_draw(written, {});
    ASSERT_TRUE(drawing.has_value()) << drawing.error();
    EXPECT_EQ(pages::chart_check_report(written, *drawing)["ok"], true) << pages::chart_check_report(written, *drawing).dump();
  }
}

}  // namespace
}  // namespace pelnor::pptx_file::target
