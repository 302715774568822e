// The file routes over the Hub's own .pptx and Google Slides targets: the browser extension's
// tabs in the sessions report, a chart session that changes while a listing searches the deck's
// folder, and a Google deck's Drive stamp read once for its chart defaults.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "api/handlers/bridge_charts.h"
#include "base/text.h"
#include "google/google_tokens.h"
#include "pptx_file/target/chart_sessions.h"
#include "templates/chart_templates_store.h"
#include "templates/template_origins.h"
#include "templates/template_store.h"
#include "testing/fake_google.h"
#include "testing/shell/fake_chart_page.h"
#include "tests/app/api/handlers/handlers_fixture.h"
#include "tests/app/extension_tabs.h"
#include "tests/app/pptx_file/target/file_target_fixture.h"

namespace pelnor::api::handlers {
namespace {

namespace fs = std::filesystem;

class FileRoutesOnTargets : public ChartHandlers {
 protected:
  void SetUp() override {
    home_.env().set("HALVESTROM_TEST_GOOGLE_URL", fake_.base_url());
    google::google_access_state_reset();
    ChartHandlers::SetUp();
    page_ = testing::FakeChartPage::attach(app());
  }
  void TearDown() override {
    // Sessions live as long as the process: none is left for the next test.
    for (const auto& session : pptx_file::target::pptx_file_chart_sessions())
      (void)pptx_file::target::pptx_file_chart_session_close(app(), session.chart_ref);
    page_.reset();
    ChartHandlers::TearDown();
    google::google_access_state_reset();
  }

  // Waits, while the loop runs, up to 10 s for the answer; whether it came.
  bool answered_within_10s(std::future<Answer>& pending) {
    for (int i = 0; i < 5000; ++i) {
      if (pending.wait_for(0ms) == std::future_status::ready) return true;
      app_->pump(2ms);
    }
    return false;
  }

  testing::FakeGoogle google_{fake_};
  std::shared_ptr<testing::FakeChartPage> page_;
};

TEST_F(FileRoutesOnTargets, SessionsLeaveOutTabsTheExtensionStoppedReporting) {
  auto state = app_bridge_state(app());
  ASSERT_TRUE(state);
  testing_hub::connect_extension(*state);
  testing_hub::add_extension_tab(*state, 1, "p-plan", "Plan - Google Slides", 1'000);
  testing_hub::add_extension_tab(*state, 2, "p-old", "Old", 91'000);
  const Answer a = get("/mcp/file/sessions");
  ASSERT_EQ(a.status, 200);
  EXPECT_EQ(json_of(a).at("google_slides").at("open_in_chrome").dump(),
            R"([{"presentation_url":"https://docs.google.com/presentation/d/p-plan/edit","title":"Plan"}])");
}

TEST_F(FileRoutesOnTargets, AChartSessionIsReplacedWhileTheListingSearchesForChartSources) {
  const fs::path folder = home_.home() / "decks";
  fs::create_directories(folder);
  std::ofstream(folder / "q1.pptx", std::ios::binary) << pptx_file::target::deck_bytes();
  const std::string listing_body = Json{{"file_path", (folder / "q1.pptx").string()}}.dump();
  const Json first = json_of(post("/mcp/file/charts", listing_body));
  ASSERT_EQ(first.at("items").size(), 2u) << first.dump();
  const std::string ref = first.at("items")[0].at("chart_ref");
  // Reading the chart's state opens its session from the picture: nothing unwritten yet.
  const Answer opened = get("/mcp/get?window_label=" + base::percent_encode(ref));
  ASSERT_EQ(opened.status, 200) << opened.body;
  const std::string renderer = json_of(opened).at("window_label");
  ASSERT_EQ(json_of(get("/mcp/file/sessions")).at("sessions").dump(),
            Json::array({{{"chart_ref", ref}, {"file_path", (folder / "q1.pptx").string()},
                          {"unwritten_changes", false}}})
                .dump());

  // The listing searches for the plain picture's chart source while the load replaces the
  // session. (A source that is a pipe no longer holds the search open: a file that is no
  // regular file is never read, so the two run side by side as the pool schedules them.)
  const fs::path source = folder / "chart.png";
  std::ofstream(source, std::ios::binary) << pptx_fixture::chart_png(pptx_fixture::chart_json("Source"));
  auto listing = send_async("POST", "/mcp/file/charts", listing_body);
  const std::string load_body = Json{{"chart_ref", ref}, {"chart_data", {{"chartType", "bar"}}}}.dump();
  auto reload = send_async("POST", "/mcp/file/load", load_body);
  EXPECT_TRUE(answered_within_10s(reload)) << "the load waited for the listing";

  const Answer reloaded = finish(reload);
  EXPECT_EQ(reloaded.status, 200) << reloaded.body;
  EXPECT_NE(json_of(reloaded).at("renderer"), renderer);
  const Answer listed = finish(listing);
  ASSERT_EQ(listed.status, 200) << listed.body;
  const Json items = json_of(listed).at("items");
  // The listing read the sessions before the load dropped the old one, after it registered its
  // successor, or in between, when the chart has no session for a moment: never a stale flag.
  if (items[0].contains("editing")) {
    EXPECT_EQ(items[0].at("editing"), true);
    EXPECT_TRUE(items[0].contains("unwritten_changes")) << items[0].dump();
  }
  EXPECT_EQ(items[1].at("recover_from"), source.string());
  const Json sessions = json_of(get("/mcp/file/sessions")).at("sessions");
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].at("unwritten_changes"), true);
}

TEST_F(FileRoutesOnTargets, ChartDefaultsOfADeckReadItsDriveStampOnce) {
  templates::ChartTemplatesStore sets = templates::chart_templates_store_empty();
  templates::ChartTemplate set;
  set.id = "cd-1";
  set.name = "Bold";
  set.style = Json::object();
  sets.templates.push_back(set);
  fs::create_directories(home_.app_data());
  ASSERT_TRUE(templates::chart_templates_store_write(home_.app_data() / "chart-templates.json", sets));
  templates::GoogleTemplate deck;
  deck.kind = "gslides";
  deck.id = "t-brand";
  deck.name = "Brand";
  deck.file_id = "deck-1";
  deck.url = "https://docs.google.com/presentation/d/deck-1/edit";
  deck.chart_defaults_id = "cd-1";
  ASSERT_TRUE(templates::template_store_update(app(), [&](templates::TemplateLists& lists) -> base::Result<bool> {
    lists.slides.push_back(deck);
    return true;
  }));
  // A copy of the template made before the Hub recorded its origin carries the stamp.
  google_.grant("copy-9");
  fake_.enqueue("GET", "/drive/v3/files/copy-9",
                testing::FakeAccountService::Script{200, R"({"appProperties":{"halvestromTemplate":"t-brand"}})"});
  const auto drive_reads = [&] {
    std::size_t n = 0;
    for (const auto& r : fake_.requests()) n += r.method == "GET" && r.path.starts_with("/drive/v3/files/");
    return n;
  };

  const std::string body = R"({"preview_ref":" gslides:copy-9 "})";
  const Answer a = post("/mcp/chart_defaults/for_target", body);
  ASSERT_EQ(a.status, 200);
  EXPECT_EQ(json_of(a).at("chart_defaults_id"), "cd-1") << a.body;
  EXPECT_EQ(drive_reads(), 1u);
  const auto origin = templates::template_origin_find(app(), "slides", "copy-9");
  ASSERT_TRUE(origin.has_value());
  EXPECT_EQ(origin->template_id, "t-brand");

  const Answer again = post("/mcp/chart_defaults/for_target", body);
  EXPECT_EQ(json_of(again).at("chart_defaults_id"), "cd-1") << again.body;
  EXPECT_EQ(drive_reads(), 1u) << "the recorded origin answers";
}

}  // namespace
}  // namespace pelnor::api::handlers
