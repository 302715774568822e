#pragma once
// A Hub on the headless shell with the fake chart page on its hidden renderer windows, signed in
// to a loopback fake that also plays Google, and the deck picture the Google Slides tests share.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "base/json.h"
#include "google/google_tokens.h"
#include "google/targets/chart_sessions.h"
#include "testing/fake_account_service.h"
#include "testing/fake_google.h"
#include "testing/shell/fake_chart_page.h"
#include "tests/app/chart_page_hub_fixture.h"
#include "tests/app/google/google_fixture.h"

namespace pelnor::google::targets_test {

class GoogleHubFixture : public testing_hub::ChartPageHubFixture {
 protected:
  // Signs in to `fake` and starts the Hub with the fake chart page.
  void start_signed_in(const testing::FakeAccountService& fake) {
    google_test::sign_in_with_google(home_, fake);
    ASSERT_NO_FATAL_FAILURE(start_with_chart_page());
  }
  void TearDown() override {
    ChartPageHubFixture::TearDown();
    google_access_state_reset();
  }

  // Deck chart sessions live as long as the process: closes them all, so that none is left for
  // the next test.
  void close_deck_chart_sessions() {
    const base::json::Json report = targets::gslides_sessions_report(app());  // kept: the loop must not outlive its list
    for (const auto& session : report.at("sessions"))
      (void)targets::gslides_chart_session_close(app(), *gslides_chart_ref_parse(session.at("chart_ref").get<std::string>()));
  }
};

// Puts on `google` "chart.png", the picture of `chart`, and "plain.png", a picture without chart
// data; the address both are served under (ending in '/').
inline std::string put_chart_and_plain_pictures(testing::FakeGoogle& google, const testing::FakeAccountService& fake,
                                                const base::json::Json& chart) {
  const std::string with_chart = testing::fake_chart_png(chart);
  const std::string plain = testing::fake_chart_png(std::nullopt);
  google.put_picture("chart.png", {with_chart.begin(), with_chart.end()});
  google.put_picture("plain.png", {plain.begin(), plain.end()});
  return fake.base_url() + "/__pictures/";
}

// A picture page element of 1524000 x 762000 EMU at (95250, 0), titled `title` when one is given.
inline base::json::Json sized_picture(std::string id, std::string url, std::string title = "") {
  using base::json::Json;
  Json out{{"objectId", std::move(id)},
           {"image", Json{{"contentUrl", std::move(url)}}},
           {"size", Json{{"width", Json{{"magnitude", 1524000}, {"unit", "EMU"}}},
                         {"height", Json{{"magnitude", 762000}, {"unit", "EMU"}}}}},
           {"transform", Json{{"scaleX", 1}, {"scaleY", 1}, {"translateX", 95250}, {"translateY", 0}, {"unit", "EMU"}}}};
  if (!title.empty()) out["title"] = std::move(title);
  return out;
}

}  // namespace pelnor::google::targets_test
