// A Google Docs document inspected and edited over the local API of the real executable: an
// evaluation Hub signed in to the fake account service, which also plays Google and Google Docs;
// the chart page of the hidden renderer windows answers as a chart page does.
#include <gtest/gtest.h>

#include <chrono>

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

using namespace std::chrono_literals;
using base::json::Json;
using testing::eventually;

// Drives the hub's Docs routes over its local API, with fakes for the account service, Google and
// Docs behind it and a fake chart page attached to its driver socket. Each test calls start_hub()
// itself, which fills the fakes before it launches the hub and attaches the page last. One test
// inspects a document, commits two edits and compares the reply with the batch that the Docs fake
// recorded. The other commits while signed out and checks that the request stops inside the hub.
class GdocsE2e : public ::testing::Test {
 protected:
  // Kept out of SetUp() because the signed-out test has to revoke its token before the hub starts.
  // A fatal assertion in here returns from this method only, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE to keep a test from running on with page_ and api_ unset.
  void start_hub() {
    fake_.script("GET", "/api/document-templates", {.body = R"({"data":[]})"});
    google_.grant("1DocE2e-fixture");
    // The same chart_ goes into this picture and to the chart page below, so the document's image
    // and the rendered chart agree.
    const std::string png = testing::fake_chart_png(chart_);
    google_.put_picture("chart.png", {png.begin(), png.end()});
    docs_.put_document("1DocE2e-fixture", google::docs_test::letter_document("1DocE2e-fixture", fake_.base_url() + "/__pictures/chart.png"));
    const auto api = e2e::start_hub(hub_, e2e::google_env(home_.path(), fake_.base_url()), home_.path(),
                                    logs_.path() / "hub-stderr.txt");
    ASSERT_TRUE(api) << hub_->stderr_text();
    api_ = *api;

    auto chart_page = e2e::attach_chart_page(home_.path() / "shell-driver.sock", chart_);
    ASSERT_TRUE(chart_page.has_value()) << chart_page.error();
    page_ = std::move(*chart_page);
    ready_.emplace(*page_);
  }

  e2e::HttpAnswer post(std::string_view path, const Json& body) { return api_.call("POST", path, body.dump()); }
  e2e::HttpAnswer post_when_ready(std::string_view path, const Json& body) {
    return api_.call_when_ready("POST", path, body.dump());
  }

  testing::TempDir home_, logs_;
  testing::FakeAccountService fake_;
  testing::FakeGoogleDocs docs_{fake_, google_};  // before google_: it answers the Docs routes first
  testing::FakeGoogle google_{fake_};
  std::optional<e2e::HubRun> hub_;
  e2e::LocalApi api_;
  std::unique_ptr<testing::RemotePage> page_;
  // Built from *page_ and declared after it, so it is destroyed before the page it refers to.
  std::optional<e2e::ReadyReports> ready_;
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

  // Fixes the id of the next object placed in the document, so the reply's chart_ref can be
  // compared exactly.
  docs_.next_object_ids({"kix.placed"});
  const e2e::HttpAnswer committed = post_when_ready(
      "/mcp/gdocs/commit",
      Json{{"preview_ref", "gdocs:1DocE2e-fixture"},
           {"edits", Json::array({Json{{"op", "insert_chart"}, {"index", 3}, {"chart_data", chart_}},
                                  Json{{"op", "replace_all_text"}, {"find", "Revenue"}, {"replace", "Sales"}}})}});
  ASSERT_EQ(committed.status, 200) << committed.body << hub_->stderr_text();
  const Json reply = Json::parse(committed.body);
  EXPECT_EQ(reply.at("written"), true);
  // Each of the two edits becomes one request.
  EXPECT_EQ(reply.at("requests"), 2);
  EXPECT_EQ(reply.at("edits").at(0).at("chart_ref"), "gdocs:1DocE2e-fixture/kix.placed");
  EXPECT_EQ(reply.at("edits").at(0).at("verified"), true);
  EXPECT_EQ(reply.at("edits").at(1).at("occurrences"), 1);
  const auto batches = docs_.batch_bodies();
  // Both edits travel in a single batch, so the document never holds one without the other.
  ASSERT_EQ(batches.size(), 1u);
  // Docs rejects a batch whose required revision is no longer the current one, which keeps the
  // edits' indexes from landing in changed text.
  EXPECT_EQ(batches[0].at("writeControl").at("requiredRevisionId"), "rev-1");
  // One bucket file is deleted for the one inserted chart; the text replacement adds no deletion.
  EXPECT_EQ(fake_.count("/api/bucket/delete-file"), 1u);
  // The window may close after the reply has been sent, so the labels are polled and not read
  // once.
  EXPECT_TRUE(eventually([&] { return page_->labels().empty(); }, 10s));
}

TEST_F(GdocsE2e, SignedOutTheCommitIsRefusedAndNothingIsSent) {
  // This must come before start_hub(), so that the hub meets the revoked token from its first
  // request on.
  fake_.revoke("fake-token-1");
  ASSERT_NO_FATAL_FAILURE(start_hub());
  const e2e::HttpAnswer refused = post(
      "/mcp/gdocs/commit",
      Json{{"document_url", "gdocs:1DocE2e-fixture"}, {"edits", Json::array({Json{{"op", "replace_all_text"}, {"find", "a"}}})}});
  EXPECT_EQ(refused.status, 401) << refused.body;
  EXPECT_NE(refused.body.find("not_authenticated"), std::string::npos) << refused.body;
  EXPECT_TRUE(docs_.log().empty());
  // With no access token asked for, the 401 is shown to come from the missing sign-in and not from
  // Google.
  EXPECT_EQ(fake_.count("/api/google/access-token"), 0u);
}

}  // namespace
}  // namespace pelnor
