// A Google Docs document inspected and edited over the local API of the real executable: an
// evaluation Hub signed in to the fake account service, which also plays Google and Google Docs;
// the chart page of the hidden renderer windows answers as a chart page does.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "base/json.h"
#include "hub_process.h"
#include "testing/eventually.h"
#include "testing/fake_account_service.h"
#include "testing/fake_google.h"
#include "testing/fake_google_docs.h"
#include "testing/shell/fake_chart_page.h"
#include "testing/shell/fake_page.h"
#include "testing/temp_home.h"
#include "tests/app/google/targets/docs_documents.h"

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

class GdocsE2e : public ::testing::Test {
 protected:
  void TearDown() override {
    stop_ = true;
    if (readiness_.joinable()) readiness_.join();
  }

  void start_hub() {
    fake_.script("GET", "/api/document-templates", {.body = R"({"data":[]})"});
    google_.grant("1DocE2e-fixture");
    const std::string png = testing::fake_chart_png(chart_);
    google_.put_picture("chart.png", {png.begin(), png.end()});
    docs_.put_document("1DocE2e-fixture", google::docs_test::letter_document("1DocE2e-fixture", fake_.base_url() + "/__pictures/chart.png"));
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

  e2e::HttpAnswer post(std::string_view path, const Json& body) {
    return e2e::http_request(port_, "POST", path, {{"X-Halvestrom-Token", token_}, {"Content-Type", "application/json"}},
                             body.dump());
  }
  // The local API takes up its session while the Hub starts: ask again on a refusal for it.
  e2e::HttpAnswer post_when_ready(std::string_view path, const Json& body) {
    e2e::HttpAnswer answer;
    EXPECT_TRUE(eventually(
        [&] {
          answer = post(path, body);
          return answer.status != 401;
        },
        15s));
    return answer;
  }

  testing::TempDir home_, logs_;
  testing::FakeAccountService fake_;
  testing::FakeGoogleDocs docs_{fake_, google_};  // before google_: it answers the Docs routes first
  testing::FakeGoogle google_{fake_};
  std::optional<e2e::Child> hub_;
  std::uint16_t port_ = 0;
  std::string token_;
  std::unique_ptr<testing::RemotePage> page_;
  std::atomic<bool> stop_{false};
  std::thread readiness_;
  const Json chart_{{"chartType", "bar"}, {"title", "Revenue"}};
};

TEST_F(GdocsE2e, InspectThenOneGuardedWriteOfAChartAndAReplacement) {
  ASSERT_NO_FATAL_FAILURE(start_hub());
  const e2e::HttpAnswer inspected =
      post_when_ready("/mcp/gdocs/inspect", Json{{"document_url", "https://docs.google.com/document/d/1DocE2e-fixture/edit"}});
  ASSERT_EQ(inspected.status, 200) << inspected.body << hub_->stderr_text();
  const Json document = Json::parse(inspected.body);
  EXPECT_EQ(document.at("end_index"), 120);
  EXPECT_EQ(document.at("images").at(0).at("chart_ref"), "gdocs:1DocE2e-fixture/kix.chart1");

  docs_.next_object_ids({"kix.placed"});
  const e2e::HttpAnswer committed = post_when_ready(
      "/mcp/gdocs/commit",
      Json{{"preview_ref", "gdocs:1DocE2e-fixture"},
           {"edits", Json::array({Json{{"op", "insert_chart"}, {"index", 3}, {"chart_data", chart_}},
                                  Json{{"op", "replace_all_text"}, {"find", "Revenue"}, {"replace", "Sales"}}})}});
  ASSERT_EQ(committed.status, 200) << committed.body << hub_->stderr_text();
  const Json reply = Json::parse(committed.body);
  EXPECT_EQ(reply.at("written"), true);
  EXPECT_EQ(reply.at("requests"), 2);
  EXPECT_EQ(reply.at("edits").at(0).at("chart_ref"), "gdocs:1DocE2e-fixture/kix.placed");
  EXPECT_EQ(reply.at("edits").at(0).at("verified"), true);
  EXPECT_EQ(reply.at("edits").at(1).at("occurrences"), 1);
  const auto batches = docs_.batch_bodies();
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0].at("writeControl").at("requiredRevisionId"), "rev-1");
  EXPECT_EQ(fake_.count("/api/bucket/delete-file"), 1u);
  EXPECT_TRUE(eventually([&] { return page_->labels().empty(); }, 10s));
}

TEST_F(GdocsE2e, SignedOutTheCommitIsRefusedAndNothingIsSent) {
  fake_.revoke("fake-token-1");
  ASSERT_NO_FATAL_FAILURE(start_hub());
  const e2e::HttpAnswer refused = post(
      "/mcp/gdocs/commit",
      Json{{"document_url", "gdocs:1DocE2e-fixture"}, {"edits", Json::array({Json{{"op", "replace_all_text"}, {"find", "a"}}})}});
  EXPECT_EQ(refused.status, 401) << refused.body;
  EXPECT_NE(refused.body.find("not_authenticated"), std::string::npos) << refused.body;
  EXPECT_TRUE(docs_.log().empty());
  EXPECT_EQ(fake_.count("/api/google/access-token"), 0u);
}

}  // namespace
}  // namespace pelnor
