// Close, destroy and focus-loss rules, and the close and quit confirmations that ask chart pages
// to save first.
#include <gtest/gtest.h>

#include <thread>

#include "desktop/hub_status.h"
#include "desktop/window_events.h"
#include "tests/app/hub_fixture.h"
#include "windows/app_state.h"

using namespace pelnor::desktop;
using namespace pelnor::windows;

namespace pelnor {
namespace {

using namespace std::chrono_literals;
using base::json::Json;
using platform::MessageAnswer;

// Sends close, quit, destroy and focus changes through the scripted shell and checks which
// windows, records, dialogs and save requests are left. The usual path is mark_unsaved, then a
// close request, then wait_for_save_request, then answer_save in the role of the page. A dialog
// answer must be queued before the close or quit that asks for it; with none queued, the dialog
// counts as cancelled.
class WindowEventsTest : public testing_hub::HubFixture {
 protected:
  void mark_unsaved(const std::string& label) {
    // Uses the page's own command with the window as caller, so the unsaved mark is filed under
    // that window's label.
    auto reply = invoke("patch_window_state", Json{{"filePath", nullptr}, {"isDirty", true}}, label);
    ASSERT_TRUE(reply.ok) << reply.json;
  }
  bool exists(const std::string& label) const { return app().window(label).has_value(); }
  // Counts over the whole event log, which is not reset between prompts. A test that expects a
  // second request must therefore wait for a count of 2.
  int save_requests(const std::string& label) const {
    int n = 0;
    for (auto& [event, payload] : script().event_log(label)) n += event == kRequestSaveEvent;
    return n;
  }
  // Pumps the loop until the page was asked to save `count` times.
  void wait_for_save_request(const std::string& label, int count = 1) {
    ASSERT_TRUE(app_->pump_until([&] { return save_requests(label) >= count; }, 5s)) << label;
    std::this_thread::sleep_for(20ms);  // the prompt goes on to wait on its slot
  }
  void answer_save(const std::string& label, bool saved) {
    // The reply names no request; it is matched by the label of the calling window.
    auto reply = invoke("report_close_save_result", Json{{"saved", saved}}, label);
    ASSERT_TRUE(reply.ok) << reply.json;
    // Lets the waiting close act on the answer, so callers can check at once whether the window is
    // still there.
    settle();
  }
  std::vector<std::string> dialog_texts() const {
    std::vector<std::string> out;
    for (const auto& d : script().dialog_log()) {
      // Dialogs that carry no message are skipped.
      if (d.message) out.push_back(d.message->title + " | " + d.message->text);
    }
    return out;
  }
};

TEST_F(WindowEventsTest, SavedOrStatelessWindowsCloseAtOnce) {
  start();
  make_window("chart-saved");
  ASSERT_TRUE(invoke("patch_window_state", Json{{"filePath", "/tmp/a.png"}, {"isDirty", false}}, "chart-saved").ok);
  make_window("chart-stateless");
  // One window has a state that says saved, the other has no state at all. Neither gives a reason
  // to ask, so no dialog may appear.
  for (const char* label : {"chart-saved", "chart-stateless"}) {
    ASSERT_TRUE(script().request_close(label).has_value());
    settle();
    EXPECT_FALSE(exists(label)) << label;
  }
  EXPECT_TRUE(dialog_texts().empty());
}

TEST_F(WindowEventsTest, DestroyedWindowsAreForgottenByTheRegistry) {
  start();
  make_window("chart-saved");
  make_window("chart-waited");
  // Gives the window a boot payload, so there is a record for its destruction to remove.
  ASSERT_TRUE(window_registry_add(app(), "chart-waited", Json::object()).has_value());
  (**state()->mcp_results.lock())["chart-saved"] = WindowSaveResult{std::nullopt, "/tmp/a.png", false};
  // Plays a request still waiting for this window's result when the window goes away.
  auto waiter = std::make_shared<base::ReplySlot<WindowSaveResult>>();
  (**state()->pending_mcp_requests.lock())["chart-waited"] = waiter;
  ASSERT_TRUE(app().window("chart-saved")->destroy().has_value());
  ASSERT_TRUE(app().window("chart-waited")->destroy().has_value());
  settle();
  // A result that had already arrived survives the window. The window without one gets a cancelled
  // result instead.
  EXPECT_EQ(state()->mcp_results.lock_ignoring_poison()->at("chart-saved").path, "/tmp/a.png");
  EXPECT_TRUE(state()->mcp_results.lock_ignoring_poison()->at("chart-waited").cancelled);
  EXPECT_FALSE(state()->boot_payloads.lock_ignoring_poison()->contains("chart-waited"));
  // The waiter is answered as well, not left waiting. try_take does not block, so a missing answer
  // fails the assertion below.
  auto answer = waiter->try_take();
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->cancelled);

  // A poisoned record ends the forgetting there: later records stay.
  make_window("chart-late");
  ASSERT_TRUE(window_registry_add(app(), "chart-late", Json::object()).has_value());
  // The boot payload is removed after this record is visited, so the failure here leaves the
  // payload in place.
  state()->mcp_chart_data.poison();
  ASSERT_TRUE(app().window("chart-late")->destroy().has_value());
  settle();
  EXPECT_TRUE(state()->boot_payloads.lock_ignoring_poison()->contains("chart-late"));
}

TEST_F(WindowEventsTest, UnsavedCloseFollowsTheAnswer) {
  start();
  // Cancel (nobody answers the dialog): the window stays.
  make_window("chart-a");
  mark_unsaved("chart-a");
  ASSERT_TRUE(script().request_close("chart-a").has_value());
  settle();
  EXPECT_TRUE(exists("chart-a"));
  EXPECT_EQ(dialog_texts(), std::vector<std::string>{"Save changes before closing? | Your chart has unsaved changes."});

  // No: destroyed with its state.
  script().queue_dialog_answer(platform::DialogAnswer::button(MessageAnswer::No));
  ASSERT_TRUE(script().request_close("chart-a").has_value());
  settle();
  EXPECT_FALSE(exists("chart-a"));
  // The unsaved mark goes with the window, so a later window with the same label does not inherit
  // it.
  EXPECT_FALSE(state()->window_states.lock_ignoring_poison()->contains("chart-a"));

  // Yes, the page answers false: stays; answers true: closes.
  make_window("chart-b");
  mark_unsaved("chart-b");
  script().queue_dialog_answer(platform::DialogAnswer::button(MessageAnswer::Yes));
  ASSERT_TRUE(script().request_close("chart-b").has_value());
  wait_for_save_request("chart-b");
  // A save that failed or was called off keeps the window open and still unsaved, so the next
  // close asks again.
  answer_save("chart-b", false);
  EXPECT_TRUE(exists("chart-b"));
  script().queue_dialog_answer(platform::DialogAnswer::button(MessageAnswer::Yes));
  ASSERT_TRUE(script().request_close("chart-b").has_value());
  // The log still holds the request from the first try, so only a count of 2 proves that the page
  // was asked again.
  wait_for_save_request("chart-b", 2);
  answer_save("chart-b", true);
  EXPECT_FALSE(exists("chart-b"));
}

TEST_F(WindowEventsTest, SilentPageKeepsTheWindowUntilItsLateAnswer) {
  start();
  make_window("chart-a");
  mark_unsaved("chart-a");
  script().queue_dialog_answer(platform::DialogAnswer::button(MessageAnswer::Yes));
  ASSERT_TRUE(script().request_close("chart-a").has_value());
  wait_for_save_request("chart-a");
  // Five minutes and one second pass on the fixture's clock without an answer. That must not close
  // the window, and it must not make the late answer useless either: the answer below still closes
  // it.
  clock_.advance(301s);
  settle();
  EXPECT_TRUE(exists("chart-a"));
  answer_save("chart-a", true);
  EXPECT_FALSE(exists("chart-a"));
}

TEST_F(WindowEventsTest, SecondPromptEndsTheFirstWait) {
  start();
  make_window("chart-a");
  mark_unsaved("chart-a");
  script().queue_dialog_answer(platform::DialogAnswer::button(MessageAnswer::Yes));
  ASSERT_TRUE(script().request_close("chart-a").has_value());
  wait_for_save_request("chart-a");
  auto windows = app().try_state<AppState>();
  // Holds its own reference to the slot of the first prompt, because the second prompt puts a new
  // slot under the same label.
  std::shared_ptr<base::ReplySlot<bool>> first = windows->pending_close_saves.lock_ignoring_poison()->at("chart-a");
  script().queue_dialog_answer(platform::DialogAnswer::button(MessageAnswer::Yes));
  ASSERT_TRUE(script().request_close("chart-a").has_value());
  wait_for_save_request("chart-a", 2);
  // The first wait ends as cancelled, so the single answer below belongs to the second prompt
  // alone.
  EXPECT_TRUE(first->is_cancelled());
  answer_save("chart-a", true);
  EXPECT_FALSE(exists("chart-a"));
}

TEST_F(WindowEventsTest, PopoversHideOnCloseAndFocusLossAndGoWithTheLastWindow) {
  start();
  make_window("chart-parent");
  // Opened and shown as pages do it: the records are those the commands keep.
  const auto open = [&](std::string kind, bool persistent) {
    const Json request{{"kind", kind}, {"x", 5}, {"y", 5}, {"payload", nullptr}, {"persistent", persistent}};
    const std::string label = invoke("open_popover", Json{{"request", request}}, "chart-parent").value().get<std::string>();
    EXPECT_TRUE(invoke("resize_popover", Json{{"width", 100}, {"height", 50}}, label).ok);
    EXPECT_TRUE(app().window(label)->state()->visible);
    return label;
  };
  const std::string panel = open("spreadsheet", true);
  const std::string menu = open("menu", false);
  // Counts the dismissals heard by the parent since the start, so the expected number grows from 1
  // to 2.
  auto dismissals = [&] {
    int n = 0;
    for (auto& [event, payload] : script().event_log("chart-parent")) n += event == kPopoverDismissedEvent;
    return n;
  };
  // Persistent: a close hides it and tells the pages, its parent being there.
  ASSERT_TRUE(script().request_close(panel).has_value());
  settle();
  // Hidden is not destroyed: the window must still exist, so that it can be shown again.
  ASSERT_TRUE(exists(panel));
  EXPECT_FALSE(app().window(panel)->state()->visible);
  EXPECT_EQ(dismissals(), 1);
  // Non-persistent: focus loss hides it and tells its parent.
  ASSERT_TRUE(app().window(menu)->set_focus().has_value());
  ASSERT_TRUE(app().window("chart-parent")->set_focus().has_value());
  settle();
  EXPECT_FALSE(app().window(menu)->state()->visible);
  // Only the menu adds to the count here. The other popover was already hidden and is not reported
  // again.
  EXPECT_EQ(dismissals(), 2);

  // The last ordinary windows go: every popover but the control panel goes with them.
  for (const std::string& label : app().window_labels()) {
    // Only ordinary windows are destroyed by hand. The popovers have to follow on their own.
    if (!is_popover_label(label)) (void)app().window(label)->destroy();
  }
  settle();
  for (const std::string& label : app().window_labels()) {
    // Passes with no window left too; the rule is only that a survivor must be a control panel.
    EXPECT_TRUE(label.starts_with("popover-control-panel-")) << label;
  }
  EXPECT_FALSE(state()->popover_anchors.lock_ignoring_poison()->contains(panel));
  EXPECT_FALSE(state()->persistent_popovers.lock_ignoring_poison()->contains(panel));
  // This record is keyed by the kind of popover, while the two above are keyed by window label.
  EXPECT_FALSE(state()->popover_windows.lock_ignoring_poison()->contains("menu"));
}

TEST_F(WindowEventsTest, QuitWithNothingUnsavedClosesAndExits) {
  start();
  make_window("chart-a");
  quit_request(app());
  // The exit takes several turns of the loop, so it is awaited for up to five seconds instead of
  // checked straight away.
  ASSERT_TRUE(app_->pump_until([&] { return app_->exit_code().has_value(); }, 5s));
  EXPECT_EQ(*app_->exit_code(), 0);
  EXPECT_TRUE(dialog_texts().empty());
}

TEST_F(WindowEventsTest, QuitStopsAtTheFirstChartNotSaved) {
  start();
  for (const char* label : {"chart-1", "chart-2", "chart-3"}) {
    make_window(label);
    mark_unsaved(label);
  }
  // One answer is enough for three charts, because quitting asks once for all of them and then
  // goes through them one by one.
  script().queue_dialog_answer(platform::DialogAnswer::button(MessageAnswer::Yes));
  quit_request(app());
  wait_for_save_request("chart-1");
  // Saved, so \"chart-1\" closes, and only then is \"chart-2\" asked. Its false ends the quit
  // before \"chart-3\" hears anything.
  answer_save("chart-1", true);
  wait_for_save_request("chart-2");
  answer_save("chart-2", false);
  settle();
  EXPECT_FALSE(exists("chart-1"));
  EXPECT_TRUE(exists("chart-2"));
  EXPECT_TRUE(exists("chart-3"));
  EXPECT_EQ(save_requests("chart-3"), 0);
  // A chart already closed does not come back, but the program keeps running.
  EXPECT_FALSE(app_->exit_code().has_value());
  EXPECT_EQ(dialog_texts(), std::vector<std::string>{"Save changes before quitting? | You have 3 charts with unsaved changes."});
}

TEST_F(WindowEventsTest, PoisonedStatesStillAsk) {
  start();
  make_window("chart-a");
  make_window("chart-b");
  state()->window_states.poison();
  // With the states unreadable, this command counts 0, while closing and quitting take each chart
  // as unsaved. The quit dialog below therefore speaks of 2 charts.
  EXPECT_EQ(invoke("hub_unsaved_chart_count", Json::object()).value(), Json(0));
  ASSERT_TRUE(script().request_close("chart-a").has_value());
  settle();
  EXPECT_TRUE(exists("chart-a"));
  quit_request(app());
  settle();
  EXPECT_EQ(dialog_texts(), (std::vector<std::string>{"Save changes before closing? | Your chart has unsaved changes.",
                                                      "Save changes before quitting? | You have 2 charts with unsaved changes."}));
  // No answer was queued, so both dialogs were cancelled: the window stays and there is no exit.
  EXPECT_FALSE(app_->exit_code().has_value());
  state()->window_states.clear_poison();
}

}  // namespace
}  // namespace pelnor
