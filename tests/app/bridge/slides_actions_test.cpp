/*
 * Runs a chart send against a scripted Chrome extension and the opening of a presentation against
 * a recording opener. A send is started as a future, so the test can take the message from the
 * connection's outbox and then decide how the wait ends: a reply, a dropped connection or a clock
 * advance. The message has to be taken before a reply, because the request id that a reply needs
 * is in its payload.
 */
#include <gtest/gtest.h>

#include "bridge/slides_actions.h"
#include "platform/opener.h"
#include "tests/app/bridge/bridge_request_fixture.h"

namespace pelnor::bridge {
namespace {

using windows::BridgeRpcResult;

class BridgeRequestsSlides : public BridgeRequestFixture {
 protected:
  std::future<base::Result<std::string>> send() { return start(send_chart_to_slides(state_, "chart-1")); }
};

// Erasing "b2" leaves one profile, so the third send gets past the connection checks and fails on
// the missing tab.
TEST_F(BridgeRequestsSlides, SendingNeedsOneLiveProfileAndAFreshTab) {
  EXPECT_EQ(send().get().error(), "Chrome extension is not connected");
  add_extension("b1");
  add_extension("b2");
  EXPECT_EQ(send().get().error(),
            "More than one Chrome profile is connected. Use the ce:* chart from the presentation you want.");
  state_->browser_connections.lock_ignoring_poison()->erase("b2");
  EXPECT_EQ(send().get().error(), "No active Google Slides tab reported by the extension");
}

TEST_F(BridgeRequestsSlides, TheFreshTabGetsTheChartAndTheAnswerIsPassedOn) {
  const auto outbox = add_extension("b1");
  // The active tab is given 50000 and the inactive one 10000; the message must name tab 2, so
  // freshness outweighs the active flag.
  add_tab("b1", 1, "Active long ago", true, 50000);
  add_tab("b1", 2, "Inactive lately", false, 10000);
  auto pending = send();
  const auto message = next_message(outbox);
  ASSERT_TRUE(message);
  ASSERT_EQ(message->size(), 2u);
  EXPECT_EQ((*message)["type"], "open_chart");
  const Json& payload = (*message)["payload"];
  EXPECT_EQ(payload["tabId"], 2);
  EXPECT_TRUE(payload["slideId"].is_null());
  EXPECT_EQ(payload["windowLabel"], "chart-1");
  BridgeRpcResult r;
  r.ok = true;
  r.session_id = "not passed on";
  bridge_rpc_complete(*state_, payload["requestId"].get<std::string>(), r);
  EXPECT_EQ(pending.get().value(), R"({"ok":true})");

  pending = send();
  ASSERT_TRUE(next_message(outbox));
  // A drop ends the wait with an ordinary value whose JSON says ok is false, while a time-out
  // below is an error.
  browser_connection_drop(*state_, "b1", "conn-b1");
  EXPECT_EQ(pending.get().value(), R"({"ok":false,"error":"extension disconnected"})");
}

TEST_F(BridgeRequestsSlides, ATimeOutLeavesNoEntry) {
  const auto outbox = add_extension("b1");
  add_tab("b1", 1, "Deck", true, 0);
  auto pending = send();
  ASSERT_TRUE(next_message(outbox));
  // The send must already be waiting on the clock, or the advance would pass before its deadline
  // was set.
  ASSERT_TRUE(clock_.wait_for_waiters(1));
  clock_.advance(90000ms);
  EXPECT_EQ(pending.get().error(), "bridge rpc timed out waiting for the extension");
  EXPECT_TRUE(tables_empty());
}

TEST(BridgeRequestsFocus, DecksOpenByAddressOrIdAndOnlyOnTheWeb) {
  auto opener = std::make_shared<platform::RecordingOpener>();
  const auto previous = platform::opener();
  platform::set_opener(opener);
  EXPECT_EQ(focus_slides_presentation(" ", "  ").error(), "That Slides presentation has no address.");
  EXPECT_TRUE(focus_slides_presentation("", " abc "));
  EXPECT_TRUE(focus_slides_presentation("https://docs.google.com/presentation/d/x/edit", "abc"));
  EXPECT_TRUE(focus_slides_presentation("", "a/b?c"));
  EXPECT_EQ(focus_slides_presentation("file:///etc/passwd", "abc").error(),
            "Could not open that presentation: refusing to open non-http(s) URL");
  const auto calls = opener->calls();
  // Five calls were made, but the blank one and the file: address were refused before the opener.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].target, "https://docs.google.com/presentation/d/abc/edit");
  EXPECT_EQ(calls[1].target, "https://docs.google.com/presentation/d/x/edit");
  EXPECT_EQ(calls[2].target, "https://docs.google.com/presentation/d/a%2Fb%3Fc/edit");
  opener->fail_with("no desktop");
  EXPECT_TRUE(focus_slides_presentation("", "abc").error().starts_with("Could not open that presentation: "));
  platform::set_opener(previous);
}

}  // namespace
}  // namespace pelnor::bridge
