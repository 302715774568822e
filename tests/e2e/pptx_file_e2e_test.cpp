// A chart inside a .pptx on disk saved and exported over the local API of the real executable:
// the deck is opened through the tray into Recent files, its chart is named by its file chart
// reference, rendered by a hidden renderer window whose page answers as a chart page does,
// written into the deck once and read back with its chart data in both places; where an office
// suite is installed, the written deck is opened headless.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "base/encode.h"
#include "hub_process.h"
#include "office/slide_edits.h"
#include "pptx_file/chart_list.h"
#include "pptx_file/chart_picture.h"
#include "pptx_file/chart_read.h"
#include "templates/blank_presentation.h"
#include "testing/eventually.h"
#include "testing/fake_account_service.h"
#include "testing/shell/fake_chart_page.h"
#include "testing/shell/fake_page.h"
#include "testing/temp_home.h"
#include "tests/app/chart_png_fixture.h"
#include "tests/app/office/office_suite.h"
#include "tests/app/pptx_file/deck_fixture.h"

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using base::json::Json;
using testing::eventually;
using testing::read_bytes;

// The Hub's own blank presentation with a slide added by the office editor, holding a chart
// inserted there whose picture carries the chart as the Hub writes it (a picture other than the
// renderer page's, so that saving changes the deck).
struct ChartedDeck {
  std::string bytes;
  std::uint32_t slide_id = 0;
  std::uint32_t shape_id = 0;
};
ChartedDeck charted_deck(const std::string& chart_json) {
  ChartedDeck made;
  auto package = pptx_file::pptx_package_open(templates::blank_presentation_bytes());
  if (!package) {
    ADD_FAILURE() << package.error();
    return made;
  }
  const Json chart = Json::parse(chart_json);
  const Json slide_edit{{"op", "add_slide"},
                        {"layout", "TITLE_AND_BODY"},
                        {"ops", Json::array({Json{{"op", "set_text"}, {"shape", "title"}, {"text", "Revenue"}},
                                             Json{{"op", "insert_chart"}, {"chart_data", chart}}})}};
  const auto outcome = office::pptx_apply_slide_edits(*package, {slide_edit});
  if (outcome.failed != 0 || outcome.inserted_charts.size() != 1) {
    ADD_FAILURE() << Json(outcome.results).dump();
    return made;
  }
  made.slide_id = outcome.inserted_charts[0].slide_id;
  made.shape_id = outcome.inserted_charts[0].shape_id;
  auto picture = pptx_file::pptx_find_picture(*package, made.slide_id, made.shape_id);
  if (!picture) {
    ADD_FAILURE() << picture.error();
    return made;
  }
  const auto placed =
      pptx_file::pptx_replace_chart_picture(*package, picture->picture.slide_part, made.shape_id, pptx_fixture::chart_png(chart_json),
                                            base::base64_encode(testing_hub::codec1_payload(chart_json)), "chart-revenue");
  if (!placed) ADD_FAILURE() << placed.error();
  made.bytes = pptx_file::pptx_package_write(*package).value_or("");
  return made;
}

class FileTargetE2e : public ::testing::Test {
 protected:
  // Starts the Hub with the shell driver's pages in place and opens the deck through the tray.
  void open_deck_in_hub() {
    fake_.script("GET", "/api/document-templates", {.body = R"({"data":[]})"});
    const auto api = e2e::start_hub(hub_, e2e::signed_in_env(home_.path(), fake_.base_url()), home_.path(),
                                    logs_.path() / "hub-stderr.txt");
    ASSERT_TRUE(api) << hub_->stderr_text();
    api_ = *api;
    const fs::path socket = home_.path() / "shell-driver.sock";

    auto panel = testing::RemotePage::attach(socket, {"", "control-panel.html"});
    ASSERT_TRUE(panel.has_value()) << panel.error();
    panel_ = std::move(*panel);
    ASSERT_TRUE(panel_->wait_attached(10s)) << hub_->stderr_text();
    auto chart_page = e2e::attach_chart_page(socket, chart_);
    ASSERT_TRUE(chart_page.has_value()) << chart_page.error();
    page_ = std::move(*chart_page);
    // Each renderer window's page reports ready once it is there.
    ready_.emplace(*page_);

    const ChartedDeck made = charted_deck(chart_.dump());
    ASSERT_FALSE(made.bytes.empty());
    deck_ = fs::canonical(files_.path()) / "Board.pptx";
    testing::write_bytes(deck_, made.bytes);
    ASSERT_TRUE(panel_->request(Json{{"op", "dialog_answer"}, {"kind", "open"}, {"paths", {deck_.string()}}}));
    ASSERT_TRUE(panel_->request(Json{{"op", "menu_click"}, {"id", "tray_pptx_preview"}}));
    const auto opened = panel_->wait_for_event("presentation-open", 20s);
    ASSERT_TRUE(opened.has_value()) << hub_->stderr_text();
    chart_ref_ = opened->payload.at("preview_ref").get<std::string>() + "/" + std::to_string(made.slide_id) + "/" +
                 std::to_string(made.shape_id);
  }

  e2e::HttpAnswer post(std::string_view path, const Json& body) { return api_.call("POST", path, body.dump()); }

  // Saves the chart into its deck once; the reply.
  void save_chart(Json& reply) {
    // The session is taken up while the Hub starts: a refusal for it writes nothing, so ask again.
    const e2e::HttpAnswer saved = api_.call_when_ready("POST", "/mcp/save", Json{{"window_label", chart_ref_}}.dump());
    ASSERT_EQ(saved.status, 200) << saved.body << hub_->stderr_text();
    reply = Json::parse(saved.body);
  }

  testing::TempDir home_, logs_, files_;
  testing::FakeAccountService fake_;
  std::optional<e2e::HubRun> hub_;
  e2e::LocalApi api_;
  std::unique_ptr<testing::RemotePage> panel_, page_;
  std::optional<e2e::ReadyReports> ready_;
  const Json chart_ = Json::parse(pptx_fixture::chart_json("Revenue"));
  fs::path deck_;
  std::string chart_ref_;
};

TEST_F(FileTargetE2e, AChartInARecentDeckIsSavedOnceReadBackAndExported) {
  ASSERT_NO_FATAL_FAILURE(open_deck_in_hub());
  const std::string before = read_bytes(deck_);
  Json reply;
  ASSERT_NO_FATAL_FAILURE(save_chart(reply));
  EXPECT_EQ(reply.at("surface"), "pptx_file");
  const Json& result = reply.at("result");
  EXPECT_EQ(result.at("written"), true);
  EXPECT_EQ(result.at("file_path"), deck_.string());
  ASSERT_EQ(result.at("charts").size(), 1u);
  EXPECT_EQ(result.at("charts")[0].at("payload"), "tags+png");
  EXPECT_EQ(result.at("charts")[0].at("verified"), true);

  const std::string after = read_bytes(deck_);
  EXPECT_NE(after, before);
  auto package = pptx_file::pptx_package_open(after);
  ASSERT_TRUE(package.has_value());
  const auto ids = pptx_file::pptx_file_chart_ref_parse(chart_ref_);
  ASSERT_TRUE(ids.has_value());
  auto picture = pptx_file::pptx_find_picture(*package, ids->slide_id, ids->shape_id);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(pptx_file::chart_payload_state(*picture), "tags+png");
  EXPECT_EQ(picture->data->at("title"), "Revenue");

  // Without options the chart is rendered at its picture's frame and written to the asked file.
  const fs::path exported = fs::canonical(files_.path()) / "revenue.png";
  const e2e::HttpAnswer frame = post("/mcp/export_png", Json{{"window_label", chart_ref_}, {"file_path", exported.string()}});
  ASSERT_EQ(frame.status, 200) << frame.body;
  const Json answer = Json::parse(frame.body);
  EXPECT_EQ(answer.at("png_path"), exported.string());
  EXPECT_EQ(answer.at("surface"), "pptx_file");
  EXPECT_EQ(answer.at("note"), "rendered at the picture's frame, as update_presentation would write it");
  EXPECT_EQ(answer.at("width"), 640);
  EXPECT_FALSE(answer.contains("canvas_width"));
  EXPECT_EQ(read_bytes(exported), testing::fake_chart_png(chart_));
  EXPECT_EQ(read_bytes(deck_), after);  // exporting leaves the deck alone
}

// The same deck, once saved, opened by an office suite: one PDF page per slide.
class FileTargetE2eOfficeSuite : public FileTargetE2e {};

TEST_F(FileTargetE2eOfficeSuite, TheSavedDeckOpensHeadless) {
  if (!office_suite::installed()) {
    GTEST_SKIP() << "no office suite is installed here (soffice is not on PATH), so the saved deck is not opened";
  }
  ASSERT_NO_FATAL_FAILURE(open_deck_in_hub());
  Json reply;
  ASSERT_NO_FATAL_FAILURE(save_chart(reply));
  ASSERT_EQ(reply.at("result").at("written"), true);
  ready_.reset();
  hub_->stop();

  const office_suite::PdfRun run = office_suite::convert_to_pdf(deck_, files_.path() / "pdf");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.pages, 2) << run.output;
}

}  // namespace
}  // namespace pelnor
