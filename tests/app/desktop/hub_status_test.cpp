// Hub commands held for the control panel, the status broadcast and its tray mirror.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "app/status_notify.h"
#include "bridge/probe_sources.h"
#include "desktop/hub_status.h"
#include "desktop/tray.h"
#include "desktop/window_raise.h"
#include "testing/shell/fake_page.h"
#include "tests/app/hub_fixture.h"
#include "windows/chart_windows.h"

using namespace pelnor::desktop;

namespace pelnor {
namespace {

using namespace std::chrono_literals;
using base::json::Json;

// Drives status refreshes and held hub commands through the shell fixture, then reads the results
// back from fake pages, command replies, the tray and LifecycleState. Tests that watch detection
// swap in their own process table with probe_sources_set: one table holds its readers until
// released, the other records which thread read it. Both tests end with an empty
// probe_sources_set, because the sources are set without naming an app and so are not tied to one
// fixture.
class HubStatusTest : public testing_hub::HubFixture {
 protected:
  // Hands tests the same state object the shell code works on, so a slot poisoned or a hook set
  // here takes effect in hub_command_send and hub_command_take.
  std::shared_ptr<LifecycleState> lifecycle() const { return app().try_state<LifecycleState>(); }
};

// A process table whose reads wait until the test lets them go.
class HeldProcessTable final : public platform::ProcessTable {
 public:
  // Announces the read before blocking, so entered() can show that a reader is inside while it is
  // still held. Once released, later reads pass straight through, because the shared future stays
  // ready.
  base::Result<std::vector<platform::ProcessEntry>> list() override {
    entered_.set_value_once();
    released_.wait();
    return std::vector<platform::ProcessEntry>{};
  }
  base::Status terminate(pid_t) override { return {}; }
  // Gives up after `within`, so a detection that never starts fails an expectation instead of
  // hanging the test.
  bool entered(std::chrono::milliseconds within) { return entered_.future.wait_for(within) == std::future_status::ready; }
  void release() { released_.set_value_once(); }

 private:
  // A one-shot gate: one promise, with a shared future that more than one reader may wait on.
  // `promise` must stay declared before `future`, which is initialised from it.
  struct Latch {
    std::promise<void> promise;
    std::shared_future<void> future = promise.get_future().share();
    std::once_flag once;
    void set_value_once() {
      // A promise throws when it is set a second time, and list() may be called more than once, so
      // only the first call sets it.
      std::call_once(once, [this] { promise.set_value(); });
    }
    void wait() const { future.wait(); }
  };
  Latch entered_, released_;
};

TEST_F(HubStatusTest, AChangeRefreshesTheStatusWithoutWaitingForDetection) {
  start();
  make_window("probe");
  settle();
  auto page = testing::FakePage::attach_label(app(), "probe");
  auto table = std::make_shared<HeldProcessTable>();
  // The held table goes in after start-up has settled. A read made on this thread would block the
  // test, as release() comes only further down.
  bridge::probe_sources_set({table, nullptr, nullptr, 0});
  // Reported from a thread that must not wait (a local API handler opening a chart window).
  auto reported = std::async(std::launch::async, [this] { app::hub_status_changed(app()); });
  // The wait is bounded and its result kept for an EXPECT, not an ASSERT. Leaving the test early
  // would destroy the std::async future, whose destructor waits for a thread that could still be
  // held by the table.
  const bool returned = reported.wait_for(5s) == std::future_status::ready;
  EXPECT_TRUE(returned) << "the change waited for detection";
  EXPECT_TRUE(table->entered(5s));  // detection runs meanwhile, elsewhere
  // The table has not returned its list yet, so no finished status can have been sent.
  EXPECT_TRUE(page->events_named("hub-connection-status").empty());
  table->release();
  reported.wait();
  // Detection ends on another thread, so one settle() may come too early. The loop turns up to 500
  // times and stops at the first event.
  for (int i = 0; i < 500 && page->events_named("hub-connection-status").empty(); ++i) settle();
  EXPECT_EQ(page->events_named("hub-connection-status").size(), 1u);
  bridge::probe_sources_set({});
}

// A process table that notes the thread of every read.
class RecordingProcessTable final : public platform::ProcessTable {
 public:
  base::Result<std::vector<platform::ProcessEntry>> list() override {
    // Reads come from background threads while the test polls threads(), so both sides take the
    // mutex.
    std::lock_guard lock(mutex_);
    threads_.push_back(std::this_thread::get_id());
    return std::vector<platform::ProcessEntry>{};
  }
  base::Status terminate(pid_t) override { return {}; }
  // Returns a copy, so the caller can go through the ids without holding the lock.
  std::vector<std::thread::id> threads() const {
    std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::thread::id> threads_;
};

// A single read on the loop's own thread fails a case, even when other reads ran elsewhere.
TEST_F(HubStatusTest, WhatTheShellAsksForBuildsTheStatusOffItsLoop) {
  start();
  const std::thread::id loop = std::this_thread::get_id();  // the fixture turns the loop here
  auto tray_click = [this] {
    platform::TrayEvent e;
    e.id = kTrayId;
    e.button = platform::MouseButton::Left;
    e.button_up = true;
    // ASSERT returns from this lambda only. The case then goes on and fails again if no status was
    // built.
    ASSERT_TRUE(script().tray_event(e).has_value());
  };
  struct Case {
    const char* what;
    std::function<void()> prepare;  // may refresh on its own: done before detection is watched
    std::function<void()> act;
  };
  const Case cases[] = {
      {"the last window going",
       [this] {
         // Leaves \"probe\" as the only window, so that destroying it in the act is what removes
         // the last one.
         for (platform::Window& w : app().windows()) (void)w.destroy();
         make_window("probe");
       },
       [this] { (void)app().window("probe")->destroy(); }},
      {"a tray click", [] {}, tray_click},
      {"the Open Hub menu item", [] {}, [this] { script().click_menu_item("tray_open_hub"); }},
      {"a hub command from the menu", [] {}, [this] { script().click_menu_item("hub_docs"); }},
      {"raising the Hub", [] {}, [this] { hub_show(app()); }},
  };
  for (const Case& c : cases) {
    c.prepare();
    settle();
    // A new table: the detection caches keep nothing of the last one.
    auto table = std::make_shared<RecordingProcessTable>();
    bridge::probe_sources_set({table, nullptr, nullptr, 0});
    c.act();
    settle();
    for (int i = 0; i < 500 && table->threads().empty(); ++i) settle();
    // One copy serves both checks, so they judge the same set of reads.
    const auto threads = table->threads();
    EXPECT_FALSE(threads.empty()) << c.what << ": no status was built";
    EXPECT_EQ(std::count(threads.begin(), threads.end(), loop), 0) << c.what << ": detection ran on the shell's loop";
  }
  // The shell is still whole after the background refreshes let go of it.
  make_window("after");
  auto page = testing::FakePage::attach_label(app(), "after");
  // Called directly, the refresh has delivered its event by the time it returns: the count below
  // is checked with no settle() in between.
  hub_status_refresh(app());
  EXPECT_EQ(page->events_named("hub-connection-status").size(), 1u);
  bridge::probe_sources_set({});
}

TEST_F(HubStatusTest, CommandsAreHeldUntilTheFirstTakeThenEmitted) {
  start();
  make_window("probe");
  auto page = testing::FakePage::attach_label(app(), "probe");
  hub_command_send(app(), "new-chat");
  // There is one slot for a held command, so this send replaces the first. Ids still count every
  // send, which is why the take returns id 2.
  hub_command_send(app(), "new-chat");
  settle();
  // The page receives the keys in their declared order.
  EXPECT_EQ(invoke("take_hub_command", Json::object()).json, R"({"id":2,"action":"new-chat","theme":null})");

  // After the first take, a command goes out as an event at once. It gets id 3 and is not held as
  // well, so the take at the end finds null.
  hub_command_send(app(), "theme", "dark");
  settle();
  auto sent = page->events_named("hub-command");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].text, R"({"id":3,"action":"theme","theme":"dark"})");
  EXPECT_TRUE(invoke("take_hub_command", Json::object()).value().is_null());
}

TEST_F(HubStatusTest, CommandSentBetweenTheTwoLooksOfATakeIsReturned) {
  start();
  hub_command_send(app(), "new-chat");
  // The hook runs inside the take, between its two looks at the slot. \"new-chat\" has id 1 and
  // \"settings\" id 2; the later one is returned, and the next take finds nothing.
  lifecycle()->between_takes_hook = [this] { hub_command_send(app(), "settings"); };
  auto taken = hub_command_take(app());
  // Cleared before the second take, which must find the slot empty and not a command newly sent by
  // the hook.
  lifecycle()->between_takes_hook = nullptr;
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(*taken, (HubCommand{2, "settings", std::nullopt}));
  EXPECT_FALSE(hub_command_take(app()).has_value());
}

TEST_F(HubStatusTest, PoisonedSlotDropsTheCommandAndTakesNothing) {
  start();
  lifecycle()->pending_command.poison();
  hub_command_send(app(), "docs");
  EXPECT_FALSE(hub_command_take(app()).has_value());
  // The id is used up even though the command was dropped, so ids may have gaps.
  EXPECT_EQ(lifecycle()->command_seq.load(), 1u);
}

TEST_F(HubStatusTest, StatusIsBroadcastEveryTwoSecondsWithItsKeysInOrder) {
  start();
  make_window("chart-a");
  // The page attaches once the ticker's immediate first tick has gone out, so it hears exactly
  // the ticks the clock moves through.
  for (int i = 0; i < 500 && lifecycle()->status_ticks.load() == 0; ++i) settle();
  ASSERT_EQ(lifecycle()->status_ticks.load(), 1u);
  // The tick has been counted, but its broadcast may still be queued. This turn lets it pass
  // before the page starts to listen.
  settle();
  auto page = testing::FakePage::attach_label(app(), "chart-a");
  advance(2s);
  advance(2s);
  const auto sent = page->events_named("hub-connection-status");
  ASSERT_EQ(sent.size(), 2u);  // one tick each 2 s, nothing in between

  // The port depends on the fixture's start-up, so the expected flag is worked out from it: zero
  // means not live.
  const std::string live = state()->mcp_port.load() != 0 ? "true" : "false";
  const std::string expected =
      R"({"mcpLive":)" + live +
      R"(,"extensionConnected":false,"slidesTabs":0,"slidesPresentations":[],"slidesProfiles":[],)"
      R"("chromeRunning":false,"extensionInstalled":false,"chromeManagement":"unmanaged","extensionInstallOffer":"policy",)"
      R"("slidesStatusText":"Chrome not running, extension not installed","slidesStatusLive":false,"pptxConnected":false,"pptxAddins":0,)"
      R"("pptxPresentations":0,"pptxPresentationTitles":[],"pptxError":null,"pptxInstalled":false,)"
      R"("powerpointRunning":false,"pptxStatusText":"Add-in not installed","pptxStatusLive":false,)"
      R"("slidesPending":false,"pptxPending":false,"hubCharts":[{"windowLabel":"chart-a","title":"Untitled chart","staged":false}]})";
  // Compared as raw text, so the order of the keys counts as well as their values.
  EXPECT_EQ(sent[1].text, expected);

  // The command answers the same record without broadcasting.
  EXPECT_EQ(invoke("hub_connection_status", Json::object()).json, expected);
  settle();
  EXPECT_EQ(page->events_named("hub-connection-status").size(), 2u);
}

TEST_F(HubStatusTest, ChartsAreListedByDocumentNameWithTheirStagedFlag) {
  start();
  // Opens a chart and returns the label it was given, which the expected list needs. A hidden
  // chart is the one reported as staged.
  auto open = [&](const std::string& title, bool hidden) {
    auto label = chart_window_open(app(), Json::object(), hidden, !hidden);
    EXPECT_TRUE(label.has_value());
    EXPECT_TRUE(app().window(*label)->set_title(title).has_value());
    return *label;
  };
  const std::string sales = open("\u2022 Sales \u2013 Pelnor", false);
  const std::string alpha = open("alpha \u2013 Pelnor", true);
  make_window("chart-file-renderer");
  const Json charts = Json::parse(invoke("hub_connection_status", Json::object()).json)["hubCharts"];
  // \"alpha\" was opened second but is listed first. Plain byte order would put \"Sales\" first,
  // since 'S' is 83 and 'a' is 97, so the order is neither that of opening nor that of bytes. The
  // renderer window is left out.
  EXPECT_EQ(charts, Json::parse(R"([{"windowLabel":")" + alpha + R"(","title":"alpha","staged":true},)"
                                R"({"windowLabel":")" + sales + R"(","title":"Sales","staged":false}])"));
}

TEST_F(HubStatusTest, TheSecureListenersFailureShowsOnThePowerPointLine) {
  start();
  // Runs the command again on each call, so a change made to the state between two calls shows in
  // the second.
  const auto status = [&] { return nlohmann::json::parse(invoke("hub_connection_status", Json::object()).json); };
  EXPECT_TRUE(status()["pptxError"].is_null());
  EXPECT_EQ(status()["pptxStatusText"], "Add-in not installed");
  **state()->pptx_tls_status.lock() = "local bridge ports busy";
  // The same message appears twice: alone in pptxError, and after a fixed lead-in in
  // pptxStatusText, where it takes the place of the add-in text.
  EXPECT_EQ(status()["pptxError"], "local bridge ports busy");
  EXPECT_EQ(status()["pptxStatusText"], "PowerPoint unavailable · local bridge ports busy");
  // A status that cannot be read shows as none.
  state()->pptx_tls_status.poison();
  EXPECT_TRUE(status()["pptxError"].is_null());
}

TEST_F(HubStatusTest, RefreshSetsStatusLineAndFollowsTheTheme) {
  start();
  // Kept so that the real port can be put back after the loop overwrites it with 0 and 4000.
  const std::uint16_t port = state()->mcp_port.load();
  for (bool live : {false, true}) {
    state()->mcp_port.store(live ? 4000 : 0);
    hub_status_refresh(app());
    auto tray = app().tray(kTrayId);
    ASSERT_TRUE(tray && tray->menu);
    const auto* item = tray->menu->find(kTrayStatusItemId);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text, live ? "Ready for agents" : "Not ready for agents");
    EXPECT_EQ(item->icon, agent_status_dot(live));
  }
  state()->mcp_port.store(port);

  const auto light_glyph = *tray_template_icon(false);
  const auto dark_glyph = *tray_template_icon(true);
  EXPECT_EQ(app().tray(kTrayId)->icon, light_glyph);
  script().set_theme(platform::Theme::Dark);
  hub_status_refresh(app());
  EXPECT_EQ(app().tray(kTrayId)->icon, dark_glyph);
  // An unchanged theme leaves the icon alone.
  (void)app().update_tray(kTrayId, [](platform::TrayIconConfig& c) { c.icon.reset(); });
  hub_status_refresh(app());
  // The icon removed by hand stays removed, which shows that the refresh compares the theme with
  // the one it recorded and does not set the icon each time.
  EXPECT_FALSE(app().tray(kTrayId)->icon.has_value());
}

TEST_F(HubStatusTest, RefreshBeforeTheTrayOnlyRecordsTheTheme) {
  start();
  // A new state object has no theme recorded yet, whereas the fixture's own one has already been
  // through start-up.
  auto fresh = std::make_shared<LifecycleState>();
  platform::Builder builder;
  builder.manage(fresh);
  auto bare = builder.build(platform::AppContext{});
  ASSERT_TRUE(bare.has_value()) << bare.error();
  platform::ShellScript(bare->handle()).set_theme(platform::Theme::Dark);
  hub_status_refresh(bare->handle());
  // The slot has three states: empty for nothing recorded, true for light and false for dark. Dark
  // must therefore give a stored false, not an empty slot.
  EXPECT_EQ(*fresh->tray_light_theme.lock_ignoring_poison(), std::optional<bool>(false));
  EXPECT_FALSE(bare->handle().tray(kTrayId).has_value());
}

}  // namespace
}  // namespace pelnor
