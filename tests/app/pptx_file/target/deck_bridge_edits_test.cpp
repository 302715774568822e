// A bridge placed in a deck and edited by its reference, as update_presentation's chart edits do:
// the chart page runs the edit on the chart the deck holds, and the deck is written with the
// totals its cells hold, verified only when its drawing agrees with them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "api/handlers/file_services.h"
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
  std::string deck_holding(const Json& chart, const std::string& name = "bridge") {
    using namespace pptx_fixture;
    Parts parts = deck({picture(4, "Chart 1", "rId2")}, {rel("rId2", "image", "../media/image1.png")},
                       {{"ppt/media/image1.png", chart_png(chart.dump())}});
    parts[0].second = content_types("<Default Extension=\"png\" ContentType=\"image/png\"/>");
    const auto folder = home_.home() / "bridge-deck";
    std::filesystem::create_directories(folder);
    path_ = (folder / (name + ".pptx")).string();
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

  // The chart edited by its reference and the deck written: the totals the deck's chart draws, and
  // the write's entry for it.
  struct Written {
    std::set<std::size_t> totals;
    Json entry, chart, details;
  };
  Written edited_and_written(const std::string& ref, const std::string& data) {
    Written out;
    auto label = run(pptx_file_open_chart(app(), *pptx_file_chart_ref_parse(ref)));
    EXPECT_TRUE(label.has_value()) << label.error().message;
    if (!label) return out;
    auto edited = run(mcp_chart_op_run(app(), *label, "edit", Json::parse(data)));
    EXPECT_TRUE(edited.has_value()) << edited.error().message;
    if (edited) out.details = *edited;
    FileCommitRequest request;
    request.file_path = path_;
    request.chart_refs = {ref};
    auto reply = run(pptx_file_commit(app(), std::move(request)));
    EXPECT_TRUE(reply.has_value()) << reply.error().message;
    if (!reply) return out;
    out.entry = reply->at("charts")[0];
    out.chart = chart_on_disk();
    const pages::ModelChart drawn = pages::chart_model_of(out.chart);
    out.totals = {drawn.chart.subtotal_points.begin(), drawn.chart.subtotal_points.end()};
    return out;
  }
};

Json bridge_of(const char* recipe, const char* categories, const char* values, const char* marks = nullptr) {
  Json spec{{"categories", Json::parse(categories)}, {"series", {{{"name", "Revenue"}, {"values", Json::parse(values)}}}}};
  if (recipe) spec["recipe"] = recipe;
  else spec["type"] = "waterfall";
  Json bridge = nullptr;
  EXPECT_TRUE(pages::chart_document_apply(bridge, "create", spec).ok);
  if (marks) {
    EXPECT_TRUE(pages::chart_document_apply(bridge, "setup_chart_type",
                                            Json{{"waterfall", {{"totals", Json::parse(marks)}}}})
                    .ok);
  }
  return bridge;
}

TEST_F(DeckBridgeEdits, BridgesEditedByTheirReferenceAreWrittenWithTheTotalsTheirCellsHold) {
  const char* const kFour = R"(["FY24","Price","Volume","FY25"])";
  const char* const kFourValues = "[100,12,-5,107]";
  const struct {
    const char* name;
    Json bridge;
    std::vector<std::pair<const char*, std::set<std::size_t>>> edits;  // each edit's data and the totals it draws
  } cases[] = {
      {"a revenue bridge to six columns and back", bridge_of("revenue-bridge", kFour, kFourValues),
       {{R"({"categories":["FY24","Price","Volume","Mix","FX","FY25"],"series":[{"name":"Revenue","values":[100,12,-5,8,-3,112]}]})", {5}},
        {R"({"categories":["FY24","Price","Volume","FY25"],"series":[{"name":"Revenue","values":[100,12,-5,107]}]})", {3}}}},
      {"a plain bridge rolled forward",
       bridge_of(nullptr, R"(["FY25","Price","Volume","FY26"])", kFourValues, R"([{"columnIndex":3,"isTotal":true}])"),
       {{R"({"categories":["FY26","Price","Volume","FY27"],"series":[{"name":"Revenue","values":[107,9,-2,114]}]})", {3}}}},
      {"a revenue bridge extended by a year", bridge_of("revenue-bridge", kFour, kFourValues),
       {{R"({"categories":["FY24","Price","Volume","FY25","Uplift","FY26"],"series":[{"name":"Revenue","values":[100,12,-5,107,9,116]}]})", {3, 5}}}},
      {"a revenue bridge extended by one step", bridge_of("revenue-bridge", kFour, kFourValues),
       {{R"({"categories":["FY24","Price","Volume","FY25","Uplift"],"series":[{"name":"Revenue","values":[100,12,-5,107,9]}]})", {3}}}},
      {"a cascade given a row after its last subtotal",
       bridge_of("pl-cascade", R"(["Revenue","Cost of sales","Gross profit","Opex","EBIT"])", "[640,-371,269,-186,83]"),
       {{R"({"categories":["Revenue","Cost of sales","Gross profit","Opex","EBIT","Tax"],"series":[{"name":"Revenue","values":[640,-371,269,-186,83,-70]}]})", {2, 4}}}},
  };
  int deck = 0;
  for (const auto& c : cases) {
    const std::string ref = deck_holding(c.bridge, "bridge-" + std::to_string(deck++));
    for (const auto& [data, totals] : c.edits) {
      const Written w = edited_and_written(ref, data);
      EXPECT_EQ(w.entry["status"], "written") << c.name << ": " << w.entry.dump();
      EXPECT_EQ(w.entry["verified"], true) << c.name << ": " << w.entry.dump();
      EXPECT_EQ(w.totals, totals) << c.name << ": " << data << "\n" << w.chart["setup"].dump();
      EXPECT_FALSE(pages::chart_model_of(w.chart).note.has_value()) << c.name << ": " << *pages::chart_model_of(w.chart).note;
      auto drawing = pages::chart_draw(w.chart, {});
      ASSERT_TRUE(drawing.has_value()) << drawing.error();
      EXPECT_EQ(pages::chart_check_report(w.chart, *drawing)["ok"], true)
          << c.name << ": " << pages::chart_check_report(w.chart, *drawing).dump();
    }
  }
}

TEST_F(DeckBridgeEdits, ATotalLeftOffItsCellIsWrittenSaidAndNotVerified) {
  // A driver changed and the closing left as it was: the closing stays a total, drawn at the
  // running total, and neither the edit's reply nor the write calls that what was asked.
  const std::string ref = deck_holding(bridge_of("revenue-bridge", R"(["FY24","Price","Volume","FY25"])", "[100,12,-5,107]"));
  const Written w = edited_and_written(
      ref, R"({"categories":["FY24","Price","Volume","FY25"],"series":[{"name":"Revenue","values":[100,15,-5,107]}]})");
  EXPECT_EQ(w.totals, (std::set<std::size_t>{3}));
  EXPECT_EQ(w.details.value("not_applied", 0), 1) << w.details.dump();
  EXPECT_NE(w.details.dump().find("holds 107 but is drawn as a total at 110"), std::string::npos) << w.details.dump();
  EXPECT_EQ(w.entry["status"], "written") << w.entry.dump();
  EXPECT_EQ(w.entry["verified"], false) << w.entry.dump();
  EXPECT_NE(w.entry.value("not_verified", "").find("misread"), std::string::npos) << w.entry.dump();
}

// set_chart_data on a deck chart loads the chart's data afresh (the load route's services): its
// own get_chart_data table sent back with a column put before the closing, with its marks as read
// or without its setup, keeps the totals their cells hold, read against the session it replaces.
TEST_F(DeckBridgeEdits, ABridgesOwnDataLoadedBackByItsReferenceKeepsItsTotals) {
  for (const bool bare : {false, true}) {
    Json bridge = bridge_of("revenue-bridge", R"(["FY24","Price","Volume","H1 FY25","Mix","FX","FY25"])",
                            "[100,12,-5,107,8,-3,112]", R"([{"columnIndex":3,"isTotal":true}])");
    const std::string ref = deck_holding(bridge, bare ? "loaded-bare" : "loaded");
    // A session open on the chart, as get_chart_data reads it.
    auto label = run(pptx_file_open_chart(app(), *pptx_file_chart_ref_parse(ref)));
    ASSERT_TRUE(label.has_value()) << label.error().message;
    auto read = run(mcp_chart_op_run(app(), *label, "get_chart_data", Json::object()));
    ASSERT_TRUE(read.has_value()) << read.error().message;
    Json data = read->at("chart_data");
    pages::ChartTable table = pages::chart_table_of(data);
    table.categories.insert(table.categories.end() - 1, "Promo");
    table.series[0].values.insert(table.series[0].values.end() - 1, 2.0);
    table.series[0].values.back() = 114;
    pages::chart_table_store(data, table);
    if (bare) data.erase("setup");
    // The load route: the picture found, the old session closed, a new one opened on the data.
    const auto services = api::handlers::file_services();
    auto opener = run(services->pptx.locate(app(), ref));
    ASSERT_TRUE(opener.has_value()) << opener.error().message;
    services->pptx.session_close(app(), ref);
    auto loaded = run((*opener)(data));
    ASSERT_TRUE(loaded.has_value()) << loaded.error().message;
    auto now = run(mcp_chart_op_run(app(), *loaded, "get_chart_data", Json::object()));
    ASSERT_TRUE(now.has_value()) << now.error().message;
    const Json& chart = now->at("chart_data");
    const pages::ModelChart drawn = pages::chart_model_of(chart);
    EXPECT_EQ(std::set<std::size_t>(drawn.chart.subtotal_points.begin(), drawn.chart.subtotal_points.end()),
              (std::set<std::size_t>{3, 7}))
        << (bare ? "without its setup: " : "with its marks as read: ") << chart["setup"].dump();
    EXPECT_FALSE(drawn.note.has_value()) << *drawn.note;
    (void)pptx_file_chart_session_close(app(), *pptx_file_chart_ref_parse(ref));
  }
}

}  // namespace
}  // namespace pelnor::pptx_file::target
