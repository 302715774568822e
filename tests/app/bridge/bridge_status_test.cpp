/*
 * Checks the status JSON that is built from what the probes detect, which clients are connected
 * and how long ago they were seen. A test puts records into app_.bridge, sets the probe results
 * with detect() and reads the built status as parsed JSON. Live connections come before detection
 * in the texts, and for the first 25 seconds after the start a side with nothing connected is
 * shown as being checked. Building the status also removes add-ins that have been silent too long,
 * so it changes the state it reads.
 */
#include <gtest/gtest.h>

#include "base/test/fake_clock.h"
#include "bridge/bridge_ops.h"
#include "bridge/bridge_status.h"
#include "probe_machine.h"
#include "windows/app_state.h"

namespace pelnor::bridge {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

class BridgeStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.bridge.clock = &clock_;
    // The start-up grace is measured from this moment, so it has to come from the same fake clock
    // that the tests advance.
    app_.bridge.started_ms = clock_.unix_ms();
    // Gives the probes default results before each test, so one that is not about detection needs
    // no call of its own.
    detect({}, {});
  }
  void detect(ChromeStatus chrome, PowerPointStatus powerpoint) { machine_.show(chrome, powerpoint); }
  // The status is written out and parsed again, so the checks see what a reader of the JSON text
  // would get.
  Json status() { return Json::parse(bridge_status_build(app_, {}).dump()); }
  void connect(const std::string& bridge_id, const std::string& label, bool syncing = false) {
    windows::BrowserConnection c;
    c.bridge_id = bridge_id;
    c.label = label;
    c.syncing = syncing;
    (**app_.bridge.browser_connections.lock())[bridge_id] = c;
    // The flags are derived from the connection table and don't follow it by themselves, so they
    // are refreshed after each change.
    bridge_flags_refresh(app_.bridge);
  }
  void tab(const std::string& bridge_id, std::int64_t id, const std::string& title, std::uint64_t age = 0) {
    windows::BridgeTab t;
    t.bridge_id = bridge_id;
    t.tab_id = id;
    t.presentation_id = "p" + std::to_string(id);
    t.title = title;
    // The age is taken from the present time, so it must not be greater than that. 50000 makes a
    // tab last seen 50 s ago.
    t.last_seen_ms = now_ms(app_.bridge) - age;
    (**app_.bridge.tabs.lock())[tab_key(bridge_id, id)] = t;
  }
  void addin(const std::string& id, std::optional<std::string> presentation, std::optional<std::string> title,
             const std::string& bridge_id = "pb") {
    windows::PptxConnection c;
    c.connection_id = id;
    c.bridge_id = bridge_id;
    c.presentation_id = std::move(presentation);
    c.presentation_title = std::move(title);
    c.last_seen_ms = now_ms(app_.bridge);
    (**app_.bridge.pptx_connections.lock())[id] = c;
  }

  // Declared before app_, which is given a pointer to it, so the clock is destroyed after its
  // user.
  base::FakeClock clock_;
  windows::AppState app_;
  ProbeMachine machine_;
};

TEST_F(BridgeStatus, SlidesTextsFollowDetectionConnectionAndTabs) {
  struct Case {
    ChromeStatus chrome;
    int tabs;
    bool connected;
    const char* text;
    bool live;
    const char* offer;
  };
  // The install offer depends on detection alone: nothing when the extension is installed, the
  // store page when somebody else manages Chrome, and the policy otherwise. In the fifth row a
  // connection overrides the "not installed" text, but with no presentation the status is not
  // live.
  const Case cases[] = {
      {{false, false, ChromeManagement::unmanaged}, 0, false, "Chrome not running, extension not installed", false, "policy"},
      {{false, true, ChromeManagement::unmanaged}, 0, false, "Chrome running, extension not installed", false, "policy"},
      {{true, false, ChromeManagement::unmanaged}, 0, false, "Chrome not running, extension installed", false, "none"},
      {{true, true, ChromeManagement::unmanaged}, 0, false, "Chrome running, extension installed but not running", false, "none"},
      {{false, true, ChromeManagement::managed_by_other}, 0, true, "0 connected presentations", false, "web_store"},
      {{true, true, ChromeManagement::managed_by_hub}, 1, true, "1 connected presentation", true, "none"},
      {{true, true, ChromeManagement::unmanaged}, 3, true, "3 connected presentations", true, "none"},
  };
  clock_.advance(30s);  // past the start-up grace
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Leaves nothing from the previous row, whose tabs would otherwise be counted here.
    app_.bridge.browser_connections.lock_ignoring_poison()->clear();
    app_.bridge.tabs.lock_ignoring_poison()->clear();
    if (c.connected) connect("b1", "A");
    for (int i = 0; i < c.tabs; ++i) tab("b1", i, "Deck " + std::to_string(i));
    detect(c.chrome, {});
    const Json s = status();
    EXPECT_EQ(s["slidesStatusText"], c.text);
    EXPECT_EQ(s["slidesStatusLive"], c.live);
    EXPECT_EQ(s["extensionInstallOffer"], c.offer);
    EXPECT_EQ(s["chromeManagement"], chrome_management_name(c.chrome.management));
    EXPECT_EQ(s["slidesTabs"], c.tabs);
  }
}

TEST_F(BridgeStatus, PowerPointTextsFollowDetectionErrorAndPresentations) {
  struct Case {
    PowerPointStatus powerpoint;
    std::optional<std::string> error;
    int presentations;
    const char* text;
  };
  // The certificate error appears in the text only while no presentation is connected: the fifth
  // and sixth rows differ in nothing but the count. A connected presentation also overrides a
  // detection that found no add-in.
  const Case cases[] = {
      {{false, false}, {}, 0, "Add-in not installed"},
      {{false, true}, {}, 0, "PowerPoint running, add-in not installed"},
      {{true, false}, {}, 0, "PowerPoint not running, add-in installed"},
      {{true, true}, {}, 0, "PowerPoint running, add-in installed but not running"},
      {{true, true}, "secure certificate missing", 0, "PowerPoint unavailable \u00b7 secure certificate missing"},
      {{true, true}, "secure certificate missing", 1, "1 connected presentation"},
      {{false, false}, {}, 2, "2 connected presentations"},
  };
  clock_.advance(30s);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    app_.bridge.pptx_connections.lock_ignoring_poison()->clear();
    // The ids differ, because presentations with the same id are counted once.
    for (int i = 0; i < c.presentations; ++i) addin("c" + std::to_string(i), "id" + std::to_string(i), {});
    **app_.pptx_tls_status.lock() = c.error;
    detect({}, c.powerpoint);
    const Json s = status();
    EXPECT_EQ(s["pptxStatusText"], c.text);
    EXPECT_EQ(s["pptxStatusLive"], c.presentations > 0);
    // The error has a field of its own and is reported there even in the row whose text leaves it
    // out.
    EXPECT_EQ(s["pptxError"], c.error ? Json(*c.error) : Json(nullptr));
  }
}

TEST_F(BridgeStatus, TheStartUpGraceShowsCheckingForTwentyFiveSeconds) {
  detect({true, true, ChromeManagement::unmanaged}, {true, true});
  // 10 s lies inside the grace, so the detected state is held back on both sides: a client that
  // has not connected yet may still do so.
  clock_.advance(10s);
  Json s = status();
  EXPECT_EQ(s["slidesStatusText"], "Checking for presentations\u2026");
  EXPECT_EQ(s["pptxStatusText"], "Checking for presentations\u2026");
  EXPECT_TRUE(s["slidesPending"]);
  EXPECT_TRUE(s["pptxPending"]);
  **app_.pptx_tls_status.lock() = "secure certificate missing";
  // A known error ends the wait for PowerPoint early, since there is something definite to show.
  EXPECT_FALSE(status()["pptxPending"]);
  **app_.pptx_tls_status.lock() = std::nullopt;
  // 10 + 20 = 30 s, which is past the grace. The text now comes from detection.
  clock_.advance(20s);
  s = status();
  EXPECT_EQ(s["slidesStatusText"], "Chrome running, extension installed but not running");
  EXPECT_FALSE(s["slidesPending"]);
}

TEST_F(BridgeStatus, TabsAgeProfilesSortAndSyncingProfilesShowNoTabs) {
  connect("b-low", "b");
  connect("b-upper", "A");
  connect("b-lower", "a");
  tab("b-lower", 1, "zeta - Google Slides");
  tab("b-lower", 2, "Alpha", 50000);
  tab("b-lower", 3, "Gone", 95000);
  // The tab aged 95 s is gone and the one aged 50 s is stale but still listed, so two remain. They
  // are sorted by the cleaned title, ignoring case: with capitals and small letters kept apart
  // "zeta" would also come last, but its suffix must be off already.
  Json s = status();
  EXPECT_EQ(s["slidesTabs"], 2);
  EXPECT_EQ(s["slidesPresentations"][0]["title"], "Alpha");
  EXPECT_EQ(s["slidesPresentations"][1]["title"], "zeta");
  ASSERT_EQ(s["slidesProfiles"].size(), 3u);
  // Profiles are sorted by label without regard to case. "A" and "a" are then equal, and the
  // capital goes first although its bridge id, b-upper, sorts after b-lower.
  EXPECT_EQ(s["slidesProfiles"][0]["label"], "A");
  EXPECT_EQ(s["slidesProfiles"][1]["label"], "a");
  EXPECT_EQ(s["slidesProfiles"][2]["label"], "b");
  EXPECT_EQ(s["slidesProfiles"][1]["presentations"].size(), 2u);

  for (auto& [id, c] : *app_.bridge.browser_connections.lock_ignoring_poison()) c.syncing = true;
  bridge_flags_refresh(app_.bridge);
  s = status();
  // The full status calls the extension connected only once a profile has finished syncing. The
  // small one below reports the connection and the syncing separately, so it says true for the
  // same state.
  EXPECT_FALSE(s["extensionConnected"]);
  EXPECT_EQ(s["slidesProfiles"].size(), 3u);
  for (const auto& p : s["slidesProfiles"]) EXPECT_TRUE(p["presentations"].empty());
  const auto small = hub_bridge_status(app_.bridge);
  EXPECT_EQ(small["extensionConnected"], true);
  EXPECT_EQ(small["syncing"], true);
  EXPECT_TRUE(small["activePresentation"].is_null());
}

TEST_F(BridgeStatus, PresentationsAreCountedByTrimmedIdAndTitled) {
  addin("c1", "  abc ", "C:\\Decks\\Q3 Review.pptx");
  addin("c2", "abc", "Other");
  addin("c3", std::nullopt, std::nullopt, "pb2");
  addin("c4", "  ", "budget");
  const Json s = status();
  // Ids are trimmed before counting, so c1 and c2 are one presentation. c3 has no id and c4 a
  // blank one, and such connections count one by one: 1 + 1 + 1 = 3.
  EXPECT_EQ(s["pptxPresentations"], 3);
  // Add-ins are counted by bridge id: c1, c2 and c4 share pb, and c3 has pb2.
  EXPECT_EQ(s["pptxAddins"], 2);
  const auto& titles = s["pptxPresentationTitles"];
  ASSERT_EQ(titles.size(), 3u);
  EXPECT_EQ(titles[0], (Json{{"title", "budget"}, {"presentationId", nullptr}}));
  // The title is left open here, because c1 and c2 name the same presentation differently. Either
  // title sorts between the other two.
  EXPECT_EQ(titles[1]["presentationId"], "abc");
  EXPECT_EQ(titles[2], (Json{{"title", "Untitled presentation"}, {"presentationId", nullptr}}));
  // A silent add-in is pruned when the status is built.
  clock_.advance(91s);
  EXPECT_EQ(status()["pptxPresentations"], 0);
  EXPECT_TRUE(app_.bridge.pptx_connections.lock_ignoring_poison()->empty());
}

}  // namespace
}  // namespace pelnor::bridge
