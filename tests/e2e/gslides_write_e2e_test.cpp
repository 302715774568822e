// Writing into a Google Slides deck over the local API of the real executable: an evaluation Hub
// signed in to the fake account service, which also plays Google and the picture bucket, with a
// remote chart page that renders real chart PNGs in the hidden renderer windows.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sys/stat.h>

#include "base/json.h"
#include "hub_process.h"
#include "testing/eventually.h"
#include "testing/fake_account_service.h"
#include "testing/fake_google.h"
#include "testing/shell/fake_chart_page.h"
#include "testing/shell/fake_page.h"
#include "testing/temp_home.h"

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using base::json::Json;
using testing::eventually;

class GslidesWriteE2e : public ::testing::Test {
 protected:
  void start_hub() {
    fake_.script("GET", "/api/document-templates", {.body = R"({"data":[]})"});
    google_.grant("deck-e2e");
    const std::string png = testing::fake_chart_png(chart_);
    google_.put_picture("chart.png", {png.begin(), png.end()});
    const Json picture{{"objectId", "img1"},
                       {"title", "Revenue"},
                       {"image", Json{{"contentUrl", fake_.base_url() + "/__pictures/chart.png"}}},
                       {"size", Json{{"width", Json{{"magnitude", 1524000}, {"unit", "EMU"}}},
                                     {"height", Json{{"magnitude", 762000}, {"unit", "EMU"}}}}},
                       {"transform", Json{{"scaleX", 1}, {"scaleY", 1}, {"unit", "EMU"}}}};
    google_.put_presentation("deck-e2e", Json{{"presentationId", "deck-e2e"},
                                              {"revisionId", "rev-1"},
                                              {"slides", Json::array({Json{{"objectId", "s1"},
                                                                           {"pageElements", Json::array({picture})}},
                                                                      Json{{"objectId", "s2"}}})}});
    const auto api = e2e::start_hub(hub_, e2e::google_env(home_.path(), fake_.base_url()), home_.path(),
                                    logs_.path() / "hub-stderr.txt");
    ASSERT_TRUE(api) << hub_->stderr_text();
    api_ = *api;

    auto chart_page = e2e::attach_chart_page(home_.path() / "shell-driver.sock", chart_);
    ASSERT_TRUE(chart_page.has_value()) << chart_page.error();
    page_ = std::move(*chart_page);
    ready_.emplace(*page_);
  }

  // The first call waits until the local API has taken up its session.
  e2e::HttpAnswer first_post(std::string_view path, const Json& body) {
    return api_.call_when_ready("POST", path, body.dump());
  }
  std::vector<std::string> google_calls() const {
    std::vector<std::string> out;
    for (const std::string& line : google_.log()) {
      if (line.find("/api/bucket/") != std::string::npos || line.find(":batchUpdate") != std::string::npos) {
        out.push_back(line);
      } else if (line.starts_with("PUT /__bucket/")) {
        out.push_back("PUT /__bucket/");
      }
    }
    return out;
  }

  e2e::HttpAnswer post(std::string_view path, const Json& body) { return api_.call("POST", path, body.dump()); }

  testing::TempDir home_, logs_;
  testing::FakeAccountService fake_;
  testing::FakeGoogle google_{fake_};
  std::optional<e2e::HubRun> hub_;
  e2e::LocalApi api_;
  std::unique_ptr<testing::RemotePage> page_;
  std::optional<e2e::ReadyReports> ready_;
  const Json chart_{{"chartType", "bar"}, {"title", "Revenue"}};
  const std::string ref_ = "gslides:deck-e2e/s1/img1";
};


const Json kInsert{{"slide", 2},
                   {"ops", Json::array({Json{{"op", "insert_chart"},
                                             {"name", "Margin"},
                                             {"chart_data", Json{{"chartType", "line"}, {"title", "Margin"}}},
                                             {"x", 20}, {"y", 20}, {"width", 400}, {"height", 240}}})}};

TEST_F(GslidesWriteE2e, AnInsertedChartIsWrittenOnceAndVerified) {
  ASSERT_NO_FATAL_FAILURE(start_hub());
  google_.clear_log();
  const e2e::HttpAnswer committed =
      first_post("/mcp/file/commit", Json{{"presentation_url", "gslides:deck-e2e"}, {"slide_edits", Json::array({kInsert})}});
  ASSERT_EQ(committed.status, 200) << committed.body << hub_->stderr_text();
  const Json reply = Json::parse(committed.body);
  EXPECT_EQ(reply.at("written"), true);
  ASSERT_EQ(reply.at("charts").size(), 1u) << reply;
  const Json& row = reply.at("charts")[0];
  EXPECT_EQ(row.at("inserted"), true);
  EXPECT_EQ(row.at("status"), "written");
  EXPECT_EQ(row.at("verified"), true);
  EXPECT_EQ(row.at("payload"), "png");
  EXPECT_EQ(reply.at("slides_changed"), Json::array({2}));
  EXPECT_EQ(reply.at("slides_after").size(), 1u);
  EXPECT_EQ(reply.at("slide_edits")[0].at("status"), "applied");
  EXPECT_EQ(google_calls(), (std::vector<std::string>{"POST /api/bucket/presigned-url", "PUT /__bucket/",
                                                      "POST /v1/presentations/deck-e2e:batchUpdate",
                                                      "DELETE /api/bucket/delete-file"}));
  const auto bodies = google_.batch_bodies();
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0].at("writeControl"), (Json{{"requiredRevisionId", "rev-1"}}));
  // The renderer window is gone once the chart is drawn.
  EXPECT_TRUE(eventually([&] { return page_->labels().empty(); }, 10s));
}

TEST_F(GslidesWriteE2e, ADryRunLeavesTheDeckAloneAndNamesPrivatePreviewFiles) {
  ASSERT_NO_FATAL_FAILURE(start_hub());
  const Json before = *google_.presentation("deck-e2e");
  const e2e::HttpAnswer planned =
      first_post("/mcp/file/commit", Json{{"preview_ref", "gslides:deck-e2e"}, {"chart_refs", Json::array({ref_})},
                                          {"slide_edits", Json::array({kInsert})}, {"dry_run", true}});
  ASSERT_EQ(planned.status, 200) << planned.body << hub_->stderr_text();
  const Json reply = Json::parse(planned.body);
  EXPECT_EQ(reply.at("dry_run"), true);
  EXPECT_EQ(reply.at("written"), false);
  EXPECT_EQ(*google_.presentation("deck-e2e"), before);
  EXPECT_TRUE(google_.batch_bodies().empty());
  ASSERT_EQ(reply.at("charts").size(), 2u) << reply;
  for (const Json& row : reply.at("charts")) {
    const fs::path path = row.at("preview_png").get<std::string>();
    EXPECT_TRUE(path.filename().string().starts_with("halvestrom-dry-run-")) << path;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    struct stat folder {};
    ASSERT_EQ(::stat(path.parent_path().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
  }
}

TEST_F(GslidesWriteE2e, SavingADeckChartWritesItAndKeepsItsSession) {
  ASSERT_NO_FATAL_FAILURE(start_hub());
  const e2e::HttpAnswer styled =
      first_post("/mcp/op", Json{{"window_label", ref_}, {"op", "set_title"}, {"args", {{"text", "Q3"}}}});
  ASSERT_EQ(styled.status, 200) << styled.body << hub_->stderr_text();
  ASSERT_TRUE(eventually([&] { return page_->labels().size() == 1; }, 10s));
  const std::string before = google_.presentation("deck-e2e")->at("slides")[0].at("pageElements")[0].at("image").dump();

  const e2e::HttpAnswer saved = post("/mcp/save", Json{{"window_label", ref_}});
  ASSERT_EQ(saved.status, 200) << saved.body << hub_->stderr_text();
  const Json answer = Json::parse(saved.body);
  EXPECT_EQ(answer.at("surface"), "gslides");
  EXPECT_EQ(answer.at("result").at("charts")[0].at("status"), "written");
  EXPECT_EQ(answer.at("result").at("charts")[0].at("verified"), true);
  EXPECT_NE(google_.presentation("deck-e2e")->at("slides")[0].at("pageElements")[0].at("image").dump(), before);
  // The session stays open: no new window is needed for the next edit.
  EXPECT_EQ(page_->labels().size(), 1u);
  const e2e::HttpAnswer again = post("/mcp/op", Json{{"window_label", ref_}, {"op", "set_title"}, {"args", {{"text", "Q4"}}}});
  ASSERT_EQ(again.status, 200) << again.body;
  EXPECT_EQ(page_->labels().size(), 1u);
}

}  // namespace
}  // namespace pelnor
