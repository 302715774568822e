// Records are built with designated initializers that leave their optional fields out.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>

#include <memory>

#include "base/test/fake_clock.h"
#include "bridge/bridge_ops.h"
#include "bridge/profile.h"
#include "bridge/protocol.h"

namespace pelnor::bridge {
namespace {

using base::json::Json;
using windows::BridgeRpcResult;

// Writes connections and waiters straight into the tables, with no socket or runtime, so a test
// can set up one exact situation. The readers return copies, which means that no lock is held when
// the test makes its next call, and they ignore poison so that a table can still be inspected
// after it was broken.
class BridgeStateTest : public ::testing::Test {
 protected:
  base::FakeClock clock_;
  std::unique_ptr<BridgeState> state_{new BridgeState(windows::bridge_state_new(clock_))};
  BridgeState& state() { return *state_; }

  void connect(const std::string& bridge_id, const std::string& connection_id, bool syncing = false) {
    // The two connection flags are not brought up to date here. A test that reads them has to call
    // bridge_flags_refresh or something that does so.
    windows::BrowserConnection c;
    c.connection_id = connection_id;
    c.bridge_id = bridge_id;
    c.syncing = syncing;
    (**state().browser_connections.lock())[bridge_id] = c;
  }
  windows::RpcWaiter wait_on(const std::string& request, const std::string& bridge_id) {
    // A request stands in two tables under the same id: one leads to its waiter, the other to the
    // profile it was sent to. The second is what lets a dropped connection find the requests it
    // must fail.
    auto waiter = std::make_shared<base::ReplySlot<BridgeRpcResult>>();
    (**state().rpc_waiters.lock())[request] = waiter;
    (**state().rpc_bridges.lock())[request] = bridge_id;
    return waiter;
  }
  std::optional<windows::BridgeTab> tab(const std::string& key) {
    auto tabs = state().tabs.lock_ignoring_poison();
    const auto it = tabs->find(key);
    if (it == tabs->end()) return std::nullopt;
    return it->second;
  }
  std::optional<windows::BrowserSession> session(const std::string& id) {
    auto map = state().browser_sessions.lock_ignoring_poison();
    const auto it = map->find(id);
    if (it == map->end()) return std::nullopt;
    return it->second;
  }
};

TEST_F(BridgeStateTest, NewStateHasAnEpochNoTokenAndIsSyncing) {
  EXPECT_EQ(state().hub_epoch.size(), 36u);
  EXPECT_TRUE(state().bridge_token.lock_ignoring_poison()->empty());
  EXPECT_FALSE(state().extension_connected.load());
  EXPECT_TRUE(state().bridge_syncing.load());
  EXPECT_EQ(now_ms(state()), 1'700'000'000'000u);
  // A clock set before 1970 gives 0, because -5 turned into an unsigned number would be a huge
  // time.
  clock_.set_unix_ms(-5);
  EXPECT_EQ(now_ms(state()), 0u);
  // A record stamped 10 ms ahead of the present has age 0. Plain unsigned subtraction would wrap,
  // and the record would look extremely old.
  EXPECT_EQ(age_ms(10, 20), 0u);
}

TEST_F(BridgeStateTest, ProfileStylesFollowTheOrderOfFirstHellos) {
  std::vector<windows::ProfileStyle> styles;
  // Letters repeat after 26 profiles and colours after six. The seventh profile (index 6) gets G
  // with the first colour again, and the 27th (index 26) gets A again with the third colour, since
  // 26 mod 6 is 2.
  for (int i = 1; i <= 27; ++i) styles.push_back(profile_style_for(state(), "p" + std::to_string(i)));
  EXPECT_EQ(styles[0], (windows::ProfileStyle{"A", "#2563eb"}));
  EXPECT_EQ(styles[1], (windows::ProfileStyle{"B", "#d97706"}));
  EXPECT_EQ(styles[2], (windows::ProfileStyle{"C", "#059669"}));
  EXPECT_EQ(styles[6], (windows::ProfileStyle{"G", "#2563eb"}));
  EXPECT_EQ(styles[26], (windows::ProfileStyle{"A", "#059669"}));
  // A profile that comes back keeps its style.
  EXPECT_EQ(profile_style_for(state(), "p2"), styles[1]);
  state().profile_styles.poison();
  // With the table broken a new profile gets the first style, not the 28th, so a hello can still
  // be given a style.
  EXPECT_EQ(profile_style_for(state(), "new"), (windows::ProfileStyle{"A", "#2563eb"}));
}

TEST(BridgeProfile, InitialsEmailsAndColours) {
  // Leading spaces are skipped and the first letter is put in upper case, for letters outside
  // ASCII too.
  EXPECT_EQ(profile_initial("  \u00e9mile"), "\u00c9");
  // The upper case of this letter is two letters, so an initial can be longer than one character.
  EXPECT_EQ(profile_initial("\u00df"), "SS");
  // Signs are skipped until a letter or a digit is found. When there is none, as in "-- ", there
  // is no initial.
  EXPECT_EQ(profile_initial("_-3x"), "3");
  EXPECT_EQ(profile_initial("\u2167"), "\u2167");  // a letter number (Nl)
  EXPECT_EQ(profile_initial("-- "), std::nullopt);
  EXPECT_EQ(profile_email_normalize("  Ann@Example.COM "), "ann@example.com");
  EXPECT_EQ(profile_email_normalize("no-at-sign"), "");
  EXPECT_EQ(profile_email_normalize("a b@c"), "");
  // 250 + 5 = 255 characters. The address is well formed otherwise, so its length alone makes it
  // unusable.
  std::string long_email(250, 'a');
  long_email += "@b.cd";
  EXPECT_EQ(profile_email_normalize(long_email), "");
  // Three or six hex digits and the rgb() form pass, with outer spaces allowed. Four digits,
  // colour names, rgba() and other content between the brackets give an empty string.
  for (const char* ok : {"#ABC", "#a1b2c3", "rgb(1, 2, 3)", " #abc "}) EXPECT_FALSE(profile_color_normalize(ok).empty()) << ok;
  for (const char* bad : {"#abcd", "red", "rgba(0,0,0,1)", "rgb(1;2)", "#ggg", "rgb({})"}) {
    EXPECT_EQ(profile_color_normalize(bad), "") << bad;
  }
}

TEST_F(BridgeStateTest, ProfileAccountChangesTheConnectionAndStyle) {
  connect("b", "c1");
  profile_style_for(state(), "b");
  profile_account_apply(state(), "b", std::nullopt, " Zed@Mail.org ", "#abc");
  {
    auto c = state().browser_connections.lock_ignoring_poison()->at("b");
    EXPECT_EQ(c.account_email, "zed@mail.org");
    EXPECT_EQ(c.label, "Z");
    EXPECT_EQ(c.color, "#abc");
  }
  // The stored style changes along with the connection, so the profile would get the same label
  // and colour when it connects again.
  EXPECT_EQ(profile_style_for(state(), "b"), (windows::ProfileStyle{"Z", "#abc"}));
  // Nothing usable but a colour: nothing changes, not even the colour.
  profile_account_apply(state(), "b", "  ", "bad address", "#123456");
  EXPECT_EQ(profile_style_for(state(), "b").color, "#abc");
  // The label is the initial in upper case, while the account name only loses its outer spaces and
  // keeps its own letters.
  profile_account_apply(state(), "b", "  \u00e9mile", std::nullopt, std::nullopt);
  EXPECT_EQ(state().browser_connections.lock_ignoring_poison()->at("b").label, "\u00c9");
  EXPECT_EQ(state().browser_connections.lock_ignoring_poison()->at("b").account_name, "\u00e9mile");
}

TEST_F(BridgeStateTest, TabsRegisterUpdateAndStayApartByProfile) {
  tab_upsert(state(), "b", TabPayload{.tab_id = 7, .presentation_id = "p", .title = "T"}, false);
  EXPECT_FALSE(tab("b:7"));  // an update of an unknown tab
  // The last argument tells a registration from an update, and a registration may create the tab.
  // This one is inactive, so that the flag can be seen to change below.
  tab_upsert(state(), "b", TabPayload{.tab_id = 7, .presentation_id = "p", .title = "T", .is_active = false}, true);
  // The same tab number in another profile gets a key of its own, other:7, and must not overwrite
  // b:7.
  tab_upsert(state(), "other", TabPayload{.tab_id = 7, .presentation_id = "q"}, true);
  tab_upsert(state(), "b", TabPayload{.tab_id = 7, .presentation_id = "p", .slide_id = "s"}, false);
  ASSERT_TRUE(tab("b:7"));
  // The update carried no title, so the old one is kept, while the slide it did carry is stored.
  EXPECT_EQ(tab("b:7")->title, "T");
  EXPECT_EQ(tab("b:7")->slide_id, "s");
  // The flag doesn't behave like the title: an update that doesn't mention it makes the tab
  // active.
  EXPECT_TRUE(tab("b:7")->is_active);
  EXPECT_TRUE(tab("other:7"));
  // Negative tab numbers are accepted and keep their sign in the key.
  tab_upsert(state(), "b", TabPayload{.tab_id = -3, .presentation_id = "p"}, true);
  EXPECT_TRUE(tab("b:-3"));
  tab_remove(state(), "b", 7);
  EXPECT_FALSE(tab("b:7"));
  state().tabs.poison();
  tab_upsert(state(), "b", TabPayload{.tab_id = 9, .presentation_id = "p"}, true);
  // A write to a broken table is dropped without an exception, so the caller can carry on.
  EXPECT_FALSE(tab("b:9"));
}

TEST_F(BridgeStateTest, SessionsFollowRevisionsTabsAndTheActiveFlag) {
  const auto first = browser_session_upsert(state(), "b", SessionPayload{.session_id = "s1", .tab_id = 1, .revision = 5}, true);
  EXPECT_EQ(first, "s1");
  // A session that arrives without a title is given a default one.
  EXPECT_EQ(session("s1")->title, "CE chart");
  EXPECT_TRUE(session("s1")->is_active);
  // Revision 4 is older than the stored 5, so the update is refused. The next one repeats 5 and is
  // accepted: only a lower number counts as out of date.
  EXPECT_FALSE(browser_session_upsert(state(), "b", SessionPayload{.session_id = "s1", .revision = 4}, false));
  EXPECT_TRUE(browser_session_upsert(state(), "b", SessionPayload{.session_id = "s1", .title = "Sales", .revision = 5}, false));
  EXPECT_EQ(session("s1")->title, "Sales");
  // The update named no tab, so the session stays on the one it had.
  EXPECT_EQ(session("s1")->tab_id, 1);
  // An update can't create a session. That takes a registration, marked by the last argument.
  EXPECT_FALSE(browser_session_upsert(state(), "b", SessionPayload{.session_id = "unknown"}, false));
  // A new id for a nameless session; another session on the same tab replaces the first.
  const auto made = browser_session_upsert(state(), "b", SessionPayload{.session_id = "", .tab_id = 1}, true);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->size(), 36u);
  // s1 was on tab 1 as well, and a tab holds one session, so the new one pushed it out.
  EXPECT_FALSE(session("s1"));
  // isActive true clears the flag on the profile's other sessions only.
  browser_session_upsert(state(), "other", SessionPayload{.session_id = "o1", .is_active = true}, true);
  browser_session_upsert(state(), "b", SessionPayload{.session_id = "s2", .is_active = true}, true);
  EXPECT_FALSE(session(*made)->is_active);
  EXPECT_TRUE(session("o1")->is_active);
  EXPECT_EQ(state().session_bridges.lock_ignoring_poison()->at("s2"), "b");
  browser_session_set_ready(state(), "s2", true);
  EXPECT_TRUE(session("s2")->ready);
  browser_session_remove(state(), "s2");
  EXPECT_FALSE(session("s2"));
  // The route goes together with the session, or requests for s2 would still be led to the
  // profile.
  EXPECT_FALSE(state().session_bridges.lock_ignoring_poison()->contains("s2"));

  state().session_bridges.poison();
  // The session is stored and its id returned even though its route can't be written. When the
  // session table itself is broken, as next, nothing is stored and no id comes back.
  EXPECT_EQ(browser_session_upsert(state(), "b", SessionPayload{.session_id = "s3"}, true), "s3");
  state().browser_sessions.poison();
  EXPECT_FALSE(browser_session_upsert(state(), "b", SessionPayload{.session_id = "s4"}, true));
}

TEST_F(BridgeStateTest, FlagsFollowTheConnectionsAndTheirSyncing) {
  bridge_flags_refresh(state());
  EXPECT_FALSE(state().extension_connected.load());
  // With no connection at all the bridge counts as syncing, so nobody takes the empty tables for
  // the real state.
  EXPECT_TRUE(state().bridge_syncing.load());
  connect("b", "c1", /*syncing=*/false);
  bridge_flags_refresh(state());
  EXPECT_TRUE(state().extension_connected.load());
  EXPECT_FALSE(state().bridge_syncing.load());
  EXPECT_FALSE(browser_bridge_syncing(state(), "b"));
  // An unknown profile counts as syncing too, and so does every profile once the table can't be
  // read.
  EXPECT_TRUE(browser_bridge_syncing(state(), "nobody"));
  // A message is accepted when its profile has finished syncing and it carries the current epoch.
  // A different epoch, or none, marks it as belonging to another run of the hub.
  EXPECT_TRUE(browser_message_accepted(state(), "b", Json{{"hubEpoch", state().hub_epoch}}));
  EXPECT_FALSE(browser_message_accepted(state(), "b", Json{{"hubEpoch", "old"}}));
  EXPECT_FALSE(browser_message_accepted(state(), "b", Json::object()));
  state().browser_connections.poison();
  EXPECT_TRUE(browser_bridge_syncing(state(), "b"));
  // The flags can't be worked out from a broken table, so the refresh leaves the last known
  // values.
  bridge_flags_refresh(state());  // stays as it was
  EXPECT_TRUE(state().extension_connected.load());
}

TEST_F(BridgeStateTest, ADropByAReplacedSocketRemovesNothing) {
  connect("b", "new");
  tab_upsert(state(), "b", TabPayload{.tab_id = 1, .presentation_id = "p"}, true);
  browser_session_upsert(state(), "b", SessionPayload{.session_id = "s"}, true);
  auto waiter = wait_on("r1", "b");
  // The table now holds the connection "new", so a late close of the replaced socket doesn't match
  // it. Without this check the close would wipe the tabs, sessions and requests of the socket that
  // took over.
  browser_connection_drop(state(), "b", "old");
  EXPECT_TRUE(tab("b:1"));
  EXPECT_TRUE(session("s"));
  EXPECT_FALSE(waiter->is_set());

  browser_connection_drop(state(), "b", "new");
  EXPECT_FALSE(tab("b:1"));
  EXPECT_FALSE(session("s"));
  auto result = waiter->try_take();
  ASSERT_TRUE(result);
  // The whole record is compared, so the failed result may carry nothing but this error.
  EXPECT_EQ(*result, (BridgeRpcResult{.ok = false, .error = "extension disconnected"}));
  EXPECT_FALSE(state().extension_connected.load());
}

TEST_F(BridgeStateTest, ResultsReachOnlyTheirWaiterAndLateOnesAreDropped) {
  auto first = wait_on("r1", "b");
  auto second = wait_on("r2", "b");
  // Forgetting cancels the waiter and takes it out of the table, so the completion that follows
  // finds nobody and must not touch r2.
  bridge_rpc_forget(state(), "r1");  // the caller timed out
  EXPECT_TRUE(first->is_cancelled());
  bridge_rpc_complete(state(), "r1", BridgeRpcResult{.ok = true});
  EXPECT_FALSE(second->is_set());
  EXPECT_FALSE(state().rpc_bridges.lock_ignoring_poison()->contains("r1"));
  bridge_rpc_complete(state(), "r2", BridgeRpcResult{.ok = true, .object_id = "o"});
  EXPECT_EQ(second->try_take()->object_id, "o");
  // Taking the result is not what empties the table. The completion had already removed the
  // waiter's entry.
  EXPECT_TRUE(state().rpc_waiters.lock_ignoring_poison()->empty());

  auto third = wait_on("r3", "b");
  state().rpc_waiters.poison();
  bridge_rpc_complete(state(), "r3", BridgeRpcResult{.ok = true});
  // When the waiters can't be looked up, the result is dropped and the waiter stays unset.
  EXPECT_FALSE(third->is_set());
}

TEST(BridgeResults, OpAndInsertResultsPerSide) {
  const OpResultPayload export_ok{.request_id = "r", .ok = true};
  // The second argument marks an export. Its success gives no result here, because the request is
  // completed later by the upload, which brings the file path and the size. Returning one now
  // would end the wait without a file.
  EXPECT_FALSE(op_result(export_ok, true, ClientSide::extension));
  EXPECT_FALSE(op_result(export_ok, true, ClientSide::addin));
  // An export that says ok but carries an error counts as failed, or the caller would wait for an
  // upload that was refused.
  const OpResultPayload export_ok_error{.request_id = "r", .ok = true, .error = "upload refused"};
  EXPECT_EQ(*op_result(export_ok_error, true, ClientSide::extension),
            (BridgeRpcResult{.ok = false, .error = "upload refused"}));
  EXPECT_EQ(*op_result(export_ok_error, true, ClientSide::addin), (BridgeRpcResult{.ok = false, .error = "upload refused"}));
  const OpResultPayload export_failed{.request_id = "r", .ok = false, .session_id = "s"};
  // A failure without a text differs by side: the add-in's gets a default error and loses its
  // session id, while the extension's is passed on as it came.
  EXPECT_EQ(*op_result(export_failed, true, ClientSide::addin), (BridgeRpcResult{.ok = false, .error = "export failed"}));
  EXPECT_EQ(*op_result(export_failed, true, ClientSide::extension), (BridgeRpcResult{.ok = false, .session_id = "s"}));

  // Width and height are read out of the resize object when they are numbers. 10 becomes 10.0, and
  // the text "x" leaves the height unset without failing the result.
  const OpResultPayload op{.request_id = "r", .ok = true, .details = Json{{"a", 1}}, .resize = Json{{"width", 10}, {"height", "x"}}};
  const auto result = op_result(op, false, ClientSide::extension);
  EXPECT_EQ(result->width, 10.0);
  EXPECT_FALSE(result->height);
  EXPECT_EQ(result->details, (Json{{"a", 1}}));

  const InsertChartResultPayload placed{.request_id = "r", .ok = true, .object_id = "o", .placement = Json{{"x", 1}}, .slide_id = "s"};
  EXPECT_EQ(insert_chart_result(placed),
            (BridgeRpcResult{.ok = true, .placement = Json{{"x", 1}}, .object_id = "o", .slide_id = "s"}));
}

}  // namespace
}  // namespace pelnor::bridge
