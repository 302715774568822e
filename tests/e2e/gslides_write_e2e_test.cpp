// Writing into a Google Slides deck over the local API of the real executable: an evaluation Hub
// signed in to the fake account service, which also plays Google and the picture bucket, with a
// remote chart page that renders real chart PNGs in the hidden renderer windows.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <thread>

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
using testing::read_bytes;

std::optional<std::uint16_t> port_in(const fs::path& file) {
  const std::string text = read_bytes(file);
  if (!text.ends_with("\n") || text.size() < 2) return std::nullopt;
  return static_cast<std::uint16_t>(std::stoi(text));
}

class GslidesWriteE2e : public ::testing::Test {
 protected:
  void TearDown() override {
    stop_ = true;
    if (readiness_.joinable()) readiness_.join();
  }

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
    fs::create_directories(home_.path() / "user");
    e2e::Env env = e2e::eval_env(home_.path());
    env.insert({{"HOME", (home_.path() / "user").string()},
                {"HALVESTROM_URL", fake_.base_url()},
                {"HALVESTROM_TEST_GOOGLE_URL", fake_.base_url()},
                {"HALVESTROM_SESSION_TOKEN", "fake-token-1"}});
    hub_.emplace(PELNOR_BINARY, std::vector<std::string>{}, env,
                 e2e::Child::Output{.stderr_file = logs_.path() / "hub-stderr.txt"});
    ASSERT_TRUE(hub_->started());
    ASSERT_TRUE(eventually([&] { return port_in(home_.path() / "mcp-port").has_value(); }, 15s)) << hub_->stderr_text();
    port_ = *port_in(home_.path() / "mcp-port");
    ASSERT_TRUE(eventually([&] { return read_bytes(home_.path() / "mcp-token").size() == 37; }, 15s));
    token_ = read_bytes(home_.path() / "mcp-token").substr(0, 36);

    auto chart_page = testing::RemotePage::attach(home_.path() / "shell-driver.sock", {"chart-file-*", ""});
    ASSERT_TRUE(chart_page.has_value()) << chart_page.error();
    page_ = std::move(*chart_page);
    const Json chart = chart_;
    page_->react({"halvestrom:mcp-op", "report_mcp_op_result", [chart](const Json& p) {
                    Json details = p.at("op") == "get_chart_data" ? Json{{"chart_data", chart}} : Json::object();
                    return Json{{"requestId", p.at("requestId")}, {"ok", true}, {"details", details}};
                  }});
    page_->react({"halvestrom:mcp-export-png", "report_mcp_export_result", [chart](const Json& p) {
                    const std::string path = p.at("filePath");
                    std::ofstream(path, std::ios::binary) << testing::fake_chart_png(chart);
                    return Json{{"requestId", p.at("requestId")}, {"pngPath", path}, {"width", 640}, {"height", 320}};
                  }});
    readiness_ = std::thread([this] {
      std::set<std::string> ready;
      while (!stop_) {
        for (const std::string& label : page_->labels()) {
          if (ready.insert(label).second) (void)page_->call("report_mcp_chart_ready", Json{{"ready", true}}, label);
        }
        std::this_thread::sleep_for(10ms);
      }
    });
  }

  // The first call waits until the local API has taken up its session.
  e2e::HttpAnswer first_post(std::string_view path, const Json& body) {
    e2e::HttpAnswer answer;
    EXPECT_TRUE(eventually(
        [&] {
          answer = post(path, body);
          return answer.status != 401;
        },
        15s));
    return answer;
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

  e2e::HttpAnswer post(std::string_view path, const Json& body) {
    return e2e::http_request(port_, "POST", path, {{"X-Halvestrom-Token", token_}, {"Content-Type", "application/json"}},
                             body.dump());
  }

  testing::TempDir home_, logs_;
  testing::FakeAccountService fake_;
  testing::FakeGoogle google_{fake_};
  std::optional<e2e::Child> hub_;
  std::uint16_t port_ = 0;
  std::string token_;
  std::unique_ptr<testing::RemotePage> page_;
  std::atomic<bool> stop_{false};
  std::thread readiness_;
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
