// Deck charts opened in hidden chart windows: a Hub on the headless shell with the fake chart
// page, against the loopback fake of Google.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "api/handlers/bridge_charts.h"
#include "base/async.h"
#include "base/json.h"
#include "google/google_tokens.h"
#include "google/gslides_deck_cache.h"
#include "google/targets/chart_discovery.h"
#include "google/targets/chart_sessions.h"
#include "testing/fake_account_service.h"
#include "testing/fake_google.h"
#include "testing/shell/fake_chart_page.h"
#include "tests/app/extension_tabs.h"
#include "tests/app/google/targets/google_hub_fixture.h"

namespace pelnor::google::targets {
namespace {

using base::json::Json;
using targets_test::sized_picture;
using namespace std::chrono_literals;

// Test data carried inside the chart picture c1. Its title is a plain string, so the tests expect
// Revenue back unchanged.
const Json kChart{{"chartType", "bar"}, {"title", "Revenue"}};

// Each test gets a signed-in Hub and its own deck of two slides. Slide s1 holds the picture c1
// with chart data, the picture p1 without any, and the plain shape box; slide s2 is empty. The
// tests open, read and close chart sessions on it and compare the sessions report with the windows
// that exist.
class GslidesReadSessions : public targets_test::GoogleHubFixture {
 protected:
  // The deck id contains the test name, so sessions or decks remembered from one test cannot match
  // another. A failed sign-in ends the setup here, before the deck is stored.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start_signed_in(fake_));
    deck_ = "sessions-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
    google_.grant(deck_);
    const std::string pictures = targets_test::put_chart_and_plain_pictures(google_, fake_, kChart);
    google_.put_presentation(
        deck_, Json{{"presentationId", deck_},
                    {"revisionId", "rev-1"},
                    {"slides", Json::array({Json{{"objectId", "s1"},
                                                 {"pageElements",
                                                  Json::array({sized_picture("c1", pictures + "chart.png", "Sales"),
                                                               sized_picture("p1", pictures + "plain.png"),
                                                               Json{{"objectId", "box"},
                                                                    {"shape", Json{{"shapeType", "RECTANGLE"}}}}})}},
                                            Json{{"objectId", "s2"}, {"pageElements", Json::array()}}})}});
  }
  // close_deck_chart_sessions takes no app or fixture, so the sessions it ends live outside this
  // object. They are closed before the base class takes down its part.
  void TearDown() override {
    close_deck_chart_sessions();
    GoogleHubFixture::TearDown();
  }

  GSlidesChartRef ref(std::string slide, std::string image) const { return {deck_, std::move(slide), std::move(image)}; }

  // google_ is constructed from fake_, so fake_ has to be declared first; it is then also
  // destroyed last.
  testing::FakeAccountService fake_;
  testing::FakeGoogle google_{fake_};
  std::string deck_;
};

TEST_F(GslidesReadSessions, TwoOpeningsShareOneWindowAndTheSessionIsReadFirst) {
  const GSlidesChartRef chart = ref("s1", "c1");
  // With no session, the data comes from the picture itself (source png), and reading it opens no
  // window and creates no session.
  const Json from_picture = *run(gslides_get_chart_data(app(), chart));
  EXPECT_EQ(from_picture, (Json{{"chart_data", kChart}, {"source", "png"}}));
  EXPECT_TRUE(renderer_windows().empty());
  EXPECT_FALSE(gslides_has_session(app(), chart));

  // Both openings are launched before either is waited for. They must end with the same label and
  // a single window instead of each making its own.
  auto first = launch(gslides_open_chart(app(), chart));
  auto second = launch(gslides_open_chart(app(), chart));
  const auto a = finish(first);
  const auto b = finish(second);
  ASSERT_TRUE(a.has_value()) << a.error().message;
  EXPECT_EQ(a, b);
  EXPECT_EQ(renderer_windows(), std::vector<std::string>{*a});
  EXPECT_EQ(page_->chart_of(*a)->at("canvas").dump(), R"({"height":80.0,"width":160.0})");
  // The deck id is spliced between two raw strings, so the chart_ref ends in
  // TwoOpeningsShareOneWindowAndTheSessionIsReadFirst/s1/c1.
  EXPECT_EQ(gslides_sessions_report(app()).dump(),
            R"({"open_in_chrome":[],"sessions":[{"chart_ref":"gslides:)" + deck_ + R"(/s1/c1","unwritten_changes":false}]})");

  // The edit goes to the window by its label. The unwritten flag is set by the separate
  // gslides_mark_unwritten call, which is what the report shows afterwards.
  ASSERT_TRUE(run(pptx_file::target::mcp_chart_op_run(app(), *a, "edit", Json{{"title", "Changed"}})).has_value());
  gslides_mark_unwritten(chart);
  // The same call as at the start now answers from the session: Changed exists only in the window,
  // while the picture in the deck still says Revenue.
  const Json from_session = *run(gslides_get_chart_data(app(), chart));
  EXPECT_EQ(from_session.at("source"), "session");
  EXPECT_EQ(from_session.at("chart_data").at("title"), "Changed");
  EXPECT_EQ(gslides_sessions_report(app()).at("sessions")[0].at("unwritten_changes"), true);

  // Rendered at the picture's placed size.
  auto rendered = run(gslides_render_session_chart(app(), chart));
  ASSERT_TRUE(rendered.has_value()) << rendered.error().message;
  EXPECT_TRUE(rendered->png.starts_with("\x89PNG"));
  // A factor of 4 on the 160 x 80 canvas makes a picture of 640 x 320 pixels.
  EXPECT_EQ(page_->exports().back().payload.at("scaleFactor"), 4.0);

  // The result tells whether there was a session to close, so the second call on the same chart
  // answers false.
  EXPECT_TRUE(gslides_chart_session_close(app(), chart));
  EXPECT_FALSE(gslides_chart_session_close(app(), chart));
  settle();
  EXPECT_TRUE(renderer_windows().empty());
  EXPECT_EQ(gslides_sessions_report(app()).dump(), R"({"open_in_chrome":[],"sessions":[]})");
  gslides_mark_unwritten(chart);  // no session: nothing to mark
  EXPECT_EQ(gslides_sessions_report(app()).dump(), R"({"open_in_chrome":[],"sessions":[]})");
}

// Reading and opening must refuse a bad reference with the same status and text, and neither may
// leave a window or a session behind.
TEST_F(GslidesReadSessions, ReferencesThatNameNoChart) {
  const std::string head = "gslides:" + deck_;
  struct Case {
    GSlidesChartRef ref;
    int status;
    std::string message;
  };
  // A missing slide is named by its id, a known one by its position counted from 1, so s2 reads as
  // slide 2. The element box exists but is a shape, so it is reported like an absent image. Only a
  // real picture without chart data gives 422; p1 has no title, so its id stands in the quotes.
  const std::vector<Case> cases = {
      {ref("s9", "c1"), 404, head + "/s9/c1: the presentation has no slide s9 any more."},
      {ref("s2", "c1"), 404, head + "/s2/c1: slide 2 has no image c1 any more."},
      {ref("s1", "box"), 404, head + "/s1/box: slide 1 has no image box any more."},
      {ref("s1", "p1"), 422,
       head + "/s1/p1 (\"p1\"): its image carries no Halvestrom chart data. Rebuild it with update_presentation: "
              "insert_chart with replace set to this shape."},
  };
  for (const Case& c : cases) {
    const api::ApiFailure expected{c.status, c.message};
    EXPECT_EQ(run(gslides_get_chart_data(app(), c.ref)).error(), expected);
    EXPECT_EQ(run(gslides_open_chart(app(), c.ref)).error(), expected);
  }
  EXPECT_TRUE(renderer_windows().empty());
  EXPECT_EQ(gslides_sessions_report(app()).dump(), R"({"open_in_chrome":[],"sessions":[]})");
}

TEST_F(GslidesReadSessions, ClosedWindowsAndFailedWarmUps) {
  const GSlidesChartRef chart = ref("s1", "c1");
  auto opened = run(gslides_open_chart(app(), chart));
  ASSERT_TRUE(opened.has_value());
  // A window closed by hand: no session, and the next opening replaces the stale entry.
  ASSERT_TRUE(app().window(*opened)->destroy().has_value());
  settle();
  EXPECT_FALSE(gslides_has_session(app(), chart));
  // The new label differs from the old one and the report still holds one session, so the entry of
  // the destroyed window was replaced, not kept beside the new one.
  auto reopened = run(gslides_open_chart(app(), chart));
  ASSERT_TRUE(reopened.has_value());
  EXPECT_NE(*reopened, *opened);
  EXPECT_EQ(gslides_sessions_report(app()).at("sessions").size(), 1u);
  EXPECT_TRUE(gslides_chart_session_close(app(), chart));
  settle();

  // From here on the fake page does not report itself ready, so the opening runs into its time
  // limit and answers 408.
  page_->never_ready(true);
  auto failed = run(gslides_open_chart(app(), chart));
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().status, 408);
  EXPECT_TRUE(failed.error().message.starts_with("gslides:" + deck_ + "/s1/c1: the chart renderer did not start ("))
      << failed.error().message;
  // The entry is already gone when the failure is returned. The window is checked only after
  // settle, which lets its closing finish.
  EXPECT_EQ(gslides_sessions_report(app()).dump(), R"({"open_in_chrome":[],"sessions":[]})");
  settle();
  EXPECT_TRUE(renderer_windows().empty());
}

TEST_F(GslidesReadSessions, TheReportListsTheDecksOpenInChrome) {
  auto state = api::handlers::app_bridge_state(app());
  ASSERT_TRUE(state);
  EXPECT_EQ(gslides_sessions_report(app()).at("open_in_chrome").dump(), "[]");  // extension not connected
  testing_hub::connect_extension(*state);
  // The last argument is the age of the tab's last report in milliseconds. The report drops the "
  // - Google Slides" ending, replaces a blank title with Untitled presentation, and does not
  // follow the order in which the tabs were added.
  testing_hub::add_extension_tab(*state, 1, "p-zeta", "zeta - Google Slides", 0);
  testing_hub::add_extension_tab(*state, 2, "p-alpha", "Alpha", 0);
  testing_hub::add_extension_tab(*state, 3, "p-blank", "  ", 0);
  testing_hub::add_extension_tab(*state, 4, "p-old", "Old", 91'000);  // not reported for more than 90 s
  EXPECT_EQ(gslides_sessions_report(app()).at("open_in_chrome").dump(),
            R"([{"presentation_url":"https://docs.google.com/presentation/d/p-alpha/edit","title":"Alpha"},)"
            R"({"presentation_url":"https://docs.google.com/presentation/d/p-blank/edit","title":"Untitled presentation"},)"
            R"({"presentation_url":"https://docs.google.com/presentation/d/p-zeta/edit","title":"zeta"}])");
}

// A summary joins an element of a fetched deck with the outcome of reading its picture. Chart data
// gives png and editable, no outcome yet gives unread, a failed read gives unreadable with its
// error, and a picture without data gives none.
TEST_F(GslidesReadSessions, ListChartsEntries) {
  const auto deck = gslides_fetch_deck(GoogleCall{app()}, deck_);
  ASSERT_TRUE(deck.has_value());
  const GslidesSlide& slide = deck->slides[0];
  const Json frame{{"height", 80.0}, {"width", 160.0}, {"x", 10.0}, {"y", 0.0}};
  EXPECT_EQ(gslides_chart_summary(deck_, slide, slide.elements[0], ImageChartResult(ImageChartData{kChart})),
            (Json{{"chart_ref", "gslides:" + deck_ + "/s1/c1"}, {"chart_type", "bar"}, {"editable", true},
                  {"frame_px", frame}, {"name", "Sales"}, {"payload", "png"}, {"shape_id", "c1"}, {"slide", 1},
                  {"slide_id", "s1"}, {"title", "Revenue"}}));
  const Json unread = gslides_chart_summary(deck_, slide, slide.elements[1], std::nullopt);
  EXPECT_EQ(unread.at("payload"), "unread");
  EXPECT_EQ(unread.at("editable"), false);
  // p1 was stored without a title, so its object id serves as its name.
  EXPECT_EQ(unread.at("name"), "p1");
  const Json failed = gslides_chart_summary(deck_, slide, slide.elements[1], ImageChartResult(ImageReadFailed{"x"}));
  EXPECT_EQ(failed.at("payload"), "unreadable");
  EXPECT_EQ(failed.at("error"), "x");
  EXPECT_EQ(gslides_chart_summary(deck_, slide, slide.elements[1], ImageChartResult(ImageNoChartData{true}))
                .at("payload"),
            "none");
}

}  // namespace
}  // namespace pelnor::google::targets
