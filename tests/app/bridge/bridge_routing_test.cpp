/*
 * Checks how a chart session, a PowerPoint target or a browser profile is found, and which tabs
 * and sessions are listed as live. The tests fill the shared state_ through the fixture's add
 * helpers and make records old by moving the fake clock or by giving an age in milliseconds.
 * Building a list also removes expired records from the tables, so a lookup made after a listing
 * can differ from one made before it. One test follows an uploaded picture from its file to the
 * request that waits for it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base/fs.h"
#include "bridge/bridge_rpc.h"
#include "bridge/live_lists.h"
#include "bridge/request_routing.h"
#include "tests/app/bridge/bridge_request_fixture.h"

namespace pelnor::bridge {
namespace {

class BridgeRouting : public BridgeRequestFixture {};

TEST_F(BridgeRouting, SilentAddinSessionsGoWithTheirRoutes) {
  add_addin("c1");
  add_pptx_session("old", "c1");
  clock_.advance(1000ms);
  add_pptx_session("new", "c1");
  clock_.advance(90000ms);  // "old" is 91 s silent, "new" 90 s
  // Listing is the step that prunes. The session silent for 91 s goes and the one at exactly 90 s
  // stays, so the limit itself still counts as live.
  const auto listed = pptx_chart_sessions(*state_);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["chartRef"], "pptx:new");
  EXPECT_FALSE(listed[0].contains("tabId"));
  // The route has to go with the session, or a later request could still be sent towards a chart
  // that is no longer listed.
  EXPECT_FALSE(state_->session_addins.lock_ignoring_poison()->contains("old"));
  EXPECT_EQ(pptx_head_check(*state_, "old").error(), "PowerPoint head not found: pptx:old");
  // Listed only while an add-in is connected.
  state_->pptx_connections.lock_ignoring_poison()->clear();
  EXPECT_TRUE(pptx_chart_sessions(*state_).empty());
}

TEST_F(BridgeRouting, ExtensionSessionsOfReconcilingProfilesAreNeitherFoundNorListed) {
  add_browser_session("s1", "b1");
  EXPECT_TRUE(bridge_chart_sessions(*state_).empty());  // nothing connected
  add_extension("b1", /*syncing=*/true);
  // The session is known but its profile is still syncing, so the error asks for a retry and
  // doesn't say that the chart is missing.
  EXPECT_EQ(browser_session_find(*state_, "s1").error(), "Chrome extension bridge is reconciling; retry shortly");
  EXPECT_TRUE(bridge_chart_sessions(*state_).empty());
  // Adding b1 again replaces its entry, which ends the syncing. The same session can now be found
  // and listed without being added again.
  add_extension("b1", /*syncing=*/false);
  const auto route = browser_session_find(*state_, "s1");
  ASSERT_TRUE(route);
  EXPECT_EQ(route->bridge_id, "b1");
  EXPECT_EQ(route->tab_id, 7);
  const auto listed = bridge_chart_sessions(*state_);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["chartRef"], "ce:s1");
  EXPECT_EQ(listed[0]["tabId"], 7);
  EXPECT_EQ(browser_session_find(*state_, "").error(), "CE head not found: ce:");
}

TEST_F(BridgeRouting, PowerPointTargets) {
  EXPECT_EQ(pptx_target_resolve(*state_, {}, {}).error(),
            "No PowerPoint presentation is connected. Open the Halvestrom add-in in PowerPoint and retry.");
  add_addin("c2", "abc", "Budget");
  // With a single connection no target has to be named.
  EXPECT_EQ(pptx_target_resolve(*state_, {}, {}).value(), "c2");
  add_addin("c1");
  const std::string list =
      "- title: Untitled presentation; channel: prod; presentation_id: (unsaved); pptx_connection_id: c1\n"
      "- title: Budget; channel: prod; presentation_id: abc; pptx_connection_id: c2";
  EXPECT_EQ(pptx_target_resolve(*state_, {}, {}).error(),
            "Multiple PowerPoint presentations are connected. Retry create_chart with pptx_connection_id or "
            "presentation_id from this list:\n" + list);
  EXPECT_EQ(pptx_target_resolve(*state_, {}, "abc").value(), "c2");
  const std::string unresolved =
      "The requested PowerPoint target did not resolve to exactly one connected presentation. Available targets:\n" + list;
  // Ids are compared as they are given, so the spaces around abc prevent a match.
  EXPECT_EQ(pptx_target_resolve(*state_, {}, " abc ").error(), unresolved);
  // When both ids are given, one connection must satisfy both. c2 exists, but its presentation is
  // abc and not zzz, so nothing is left to choose.
  EXPECT_EQ(pptx_target_resolve(*state_, "c2", "zzz").error(), unresolved);
  EXPECT_EQ(pptx_target_resolve(*state_, "c1", {}).value(), "c1");
}

TEST_F(BridgeRouting, AnUploadIsStoredUnderItsRequestIdAndCompletesTheWaiter) {
  const auto outbox = add_extension("b1");
  auto pending = start(browser_bridge_rpc("r", bridge_request_message("export_png", "r", Json::object()), state_, "b1",
                                          kBridgeOpTimeoutMs));
  ASSERT_TRUE(next_message(outbox));
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "bridge-routing-uploads";
  // Clears what an earlier run may have left, so that the file read below comes from this upload.
  std::filesystem::remove_all(folder);
  // One call stores the bytes under a name made from the request id and completes the waiter r.
  // The caller gets the path and the picture size through its reply, with no separate answer from
  // the extension.
  const auto stored = mcp_export_file_path(*state_, folder, "r", "\x89PNG", 1200, 700);
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(*stored, (folder / "ce-export-r.png").string());
  EXPECT_EQ(base::read_file(*stored, 100).value(), "\x89PNG");
  const auto reply = pending.get();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->file_path, *stored);
  EXPECT_EQ(reply->picture_width, 1200u);
  EXPECT_EQ(reply->picture_height, 700u);
  EXPECT_FALSE(bridge_rpc_pending(*state_, "r"));
}

class BridgeLists : public BridgeRequestFixture {};

TEST_F(BridgeLists, TabsTurnStaleAt45SecondsAndGoAfter90) {
  add_extension("b1");
  add_tab("b1", 1, "Fresh", true, 0);
  add_tab("b1", 2, "Stale", true, 50000);
  add_tab("b1", 3, "Gone", true, 95000);
  add_tab("b9", 4, "Other profile", true, 0);
  // Ages of 0, 50000 and 95000 ms fall on either side of the two limits: fresh, stale after 45 s,
  // and gone after 90 s. Tab 4 is fresh too, but its profile b9 has no connection, so two tabs
  // remain.
  const LiveTabs live = bridge_live_tabs(*state_);
  EXPECT_TRUE(live.connected);
  ASSERT_EQ(live.tabs.size(), 2u);
  for (const auto& t : live.tabs) EXPECT_EQ(t.stale, t.tab.tab_id == 2) << t.tab.title;
  EXPECT_FALSE(state_->tabs.lock_ignoring_poison()->contains(tab_key("b1", 3)));
  // A tab without a slide leaves the key out of its JSON and doesn't write a null.
  EXPECT_FALSE(live_tab_json(live.tabs[0]).contains("slideId"));
}

TEST_F(BridgeLists, TheActiveTabIsFreshAndActiveElseFreshElseNone) {
  EXPECT_FALSE(active_slides_tab(*state_));
  add_extension("b1");
  add_tab("b1", 1, "Active long ago", true, 50000);
  add_tab("b1", 2, "Inactive lately", false, 10000);
  // Freshness comes before the active flag: tab 1 is active but 50 s old, so the inactive tab seen
  // 10 s ago is chosen.
  EXPECT_EQ(active_slides_tab(*state_)->tab.tab_id, 2);
  add_tab("b1", 3, "Active lately", true, 20000);
  // Among fresh tabs the active one wins, although tab 2 was seen 10 s later than tab 3.
  EXPECT_EQ(active_slides_tab(*state_)->tab.tab_id, 3);
  state_->tabs.lock_ignoring_poison()->clear();
  // 46 s is just past the stale limit, and a stale tab is not used even when it is the only one.
  add_tab("b1", 1, "Stale", true, 46000);
  EXPECT_FALSE(active_slides_tab(*state_));
}

TEST_F(BridgeLists, OneLiveProfileIsNeeded) {
  EXPECT_EQ(single_bridge_id(*state_).error(), "Chrome extension is not connected");
  // A profile that is still syncing doesn't count, so this gives the same error as having no
  // connection. It also doesn't stand in the way when b1 joins below.
  add_extension("b2", true);
  EXPECT_EQ(single_bridge_id(*state_).error(), "Chrome extension is not connected");
  add_extension("b1");
  EXPECT_EQ(single_bridge_id(*state_).value(), "b1");
  // This replaces the syncing b2 with a ready one. Two profiles now qualify, and the choice is
  // refused rather than guessed.
  add_extension("b2");
  EXPECT_EQ(single_bridge_id(*state_).error(),
            "More than one Chrome profile is connected. Use the ce:* chart from the presentation you want.");
}

TEST(BridgeListsTitles, TabWindowAndPresentationTitles) {
  // The suffix is cut only in this exact spelling. In the last row the outer space is trimmed
  // first, so the text no longer holds the whole suffix and stays.
  const std::pair<const char*, const char*> tabs[] = {
      {"Plan - Google Slides", "Plan"},
      {"   ", "Untitled presentation"},
      {"Plan - google slides", "Plan - google slides"},
      {" - Google Slides", "- Google Slides"},
  };
  for (const auto& [in, out] : tabs) EXPECT_EQ(slides_tab_title_clean(in), out) << in;
  // The leading bullet and the trailing edited mark are removed. A bare "untitled" in whatever
  // case becomes the default title, but "Untitled 2" is a name of its own and is kept.
  const std::pair<const char*, const char*> windows[] = {
      {"\u2022 Revenue \u2014 Edited", "Revenue"},
      {"UNTITLED", "Untitled chart"},
      {"  ", "Untitled chart"},
      {"Untitled 2", "Untitled 2"},
  };
  for (const auto& [in, out] : windows) EXPECT_EQ(chart_window_title_clean(in), out) << in;
  // A slash or backslash is taken as a path separator, so "Q1/Q2 results" loses its first part and
  // "folder/" has no name left and falls back to the default. The address also loses its query
  // before the file ending is cut.
  const std::pair<const char*, const char*> presentations[] = {
      {"Q3 Review", "Q3 Review"},
      {"C:\\Decks\\Q3 Review.pptx", "Q3 Review"},
      {"https://contoso.example/sites/Deck.PPTX?web=1", "Deck"},
      {"Budget.Pptx", "Budget.Pptx"},
      {"Q1/Q2 results", "Q2 results"},
      {"folder/", "Untitled presentation"},
  };
  for (const auto& [in, out] : presentations) EXPECT_EQ(presentation_display_title(in), out) << in;
}

}  // namespace
}  // namespace pelnor::bridge
