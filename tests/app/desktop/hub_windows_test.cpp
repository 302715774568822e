// Bringing the Hub forward, the raise after a sign-in, and the shell's page commands as the
// pages call them.
#include <gtest/gtest.h>

#include "app/page_crash.h"
#include "app_setup.h"
#include "desktop/window_raise.h"
#include "platform/clipboard.h"
#include "tests/app/hub_fixture.h"

using namespace pelnor::app;
using namespace pelnor::desktop;

namespace pelnor {
namespace {

using testing_hub::HubFixture;
using base::json::Json;

// Exercises window raising and page commands on a shell started with --silent-boot, which leaves
// no window open, so each test makes exactly the windows it needs. Raising is called directly and
// then judged by the state of each window. Page commands go through invoke, whose optional last
// argument is the label of the calling window, and are judged by their reply.
class HubWindows : public HubFixture {
 protected:
  void SetUp() override { start({"pelnor", "--silent-boot"}); }
  // The label must name an open window, because the lookup is dereferenced directly. The same
  // holds for the two helpers below.
  bool visible(std::string_view label) const { return app().window(label)->state()->visible; }
  bool focused(std::string_view label) const { return app().window(label)->state()->focused; }
  bool minimized(std::string_view label) const { return app().window(label)->state()->minimized; }
};

TEST_F(HubWindows, ShowOpensThePanelWhenNothingIsOpen) {
  hub_show(app());
  auto panel = window_with_prefix("popover-control-panel-");
  ASSERT_TRUE(panel.has_value());
  // Sized to the primary work area (1920 x 1040), and shown once its page asks to be.
  EXPECT_EQ(panel->state()->size, (platform::LogicalSize{1400, 1040}));
  // Centred across the work area: (1920 - 1400) / 2 = 260. The panel takes the full height of
  // 1040, so y is 0.
  EXPECT_EQ(panel->state()->position, (platform::LogicalPosition{260, 0}));
  EXPECT_FALSE(visible(panel->label()));
  // The panel stays hidden until its page calls resize_popover, which shows and focuses it. The
  // size passed does not matter to this check.
  ASSERT_TRUE(invoke("resize_popover", base::json::Json{{"width", 10}, {"height", 10}}, panel->label()).ok);
  EXPECT_TRUE(visible(panel->label()));
  EXPECT_TRUE(focused(panel->label()));
  // A second show reuses it.
  hub_show(app());
  EXPECT_EQ(app().windows().size(), 1u);
}

TEST_F(HubWindows, ShowRaisesAnExistingPanelAndLeavesOtherWindows) {
  // The page of this panel never asks to be shown, so the panel is still hidden when hub_show
  // runs, and hub_show itself has to bring it up.
  ASSERT_TRUE(control_panel_open(app(), false).has_value());
  auto panel = window_with_prefix("popover-control-panel-");
  ASSERT_TRUE(panel.has_value());
  EXPECT_FALSE(visible(panel->label()));
  make_window("chart-a", false);
  hub_show(app());
  EXPECT_TRUE(visible(panel->label()));
  EXPECT_TRUE(focused(panel->label()));
  EXPECT_FALSE(visible("chart-a"));
}

TEST_F(HubWindows, ShowRaisesEveryOrdinaryWindowWithoutAPanel) {
  make_window("chart-a", false);
  make_window("popover-menu-1", false);
  make_window("chart-file-1", false);
  make_window("presenter", false);
  make_window("chart-b", false);
  // Without a panel, the ordinary windows are raised instead. Popovers, \"chart-file-\" windows
  // and the presenter are passed over, and focus ends on \"chart-a\", the first one made.
  hub_show(app());
  EXPECT_TRUE(visible("chart-a"));
  EXPECT_TRUE(visible("chart-b"));
  EXPECT_TRUE(focused("chart-a"));
  EXPECT_FALSE(visible("popover-menu-1"));
  EXPECT_FALSE(visible("chart-file-1"));
  EXPECT_FALSE(visible("presenter"));
  // Having ordinary windows to raise is enough; a panel is opened only when there are none.
  EXPECT_FALSE(window_with_prefix("popover-control-panel-").has_value());
}

TEST_F(HubWindows, RaiseAfterSignInTakesThePresenterButNotPopoversOrRenderers) {
  // The presenter counts here, although hub_show passes it over, so the two rules must be kept
  // apart.
  EXPECT_TRUE(is_raised_after_sign_in("presenter"));
  EXPECT_TRUE(is_raised_after_sign_in("main"));
  EXPECT_TRUE(is_raised_after_sign_in("chart-1"));
  EXPECT_FALSE(is_raised_after_sign_in("popover-menu-1"));
  EXPECT_FALSE(is_raised_after_sign_in("chart-file-1"));

  for (std::string label : {"presenter", "popover-menu-1", "chart-file-1", "chart-1"}) {
    make_window(label, true);
    // Each window starts out minimized, so one that is no longer minimized afterwards must have
    // been raised.
    ASSERT_TRUE(app().window(label)->minimize().has_value());
  }
  raise_windows_after_sign_in(app());
  settle();
  EXPECT_FALSE(minimized("presenter"));
  EXPECT_FALSE(minimized("chart-1"));
  EXPECT_TRUE(minimized("popover-menu-1"));
  EXPECT_TRUE(minimized("chart-file-1"));
  // Two windows are raised, but only the first, the presenter, gets the focus and the request for
  // attention. \"chart-1\" is just restored.
  EXPECT_TRUE(focused("presenter"));
  auto attention = app().window("presenter")->state()->attention_requests;
  ASSERT_EQ(attention.size(), 1u);
  EXPECT_EQ(attention[0], platform::AttentionKind::Critical);
  EXPECT_TRUE(app().window("chart-1")->state()->attention_requests.empty());
}

TEST_F(HubWindows, ShowCurrentWindowReportsTheFailingRequest) {
  make_window("popover-menu-1", false);
  // The command acts on the window that calls it, and success is answered with JSON null.
  EXPECT_EQ(invoke("hub_show_current_window", Json::object(), "popover-menu-1").value(), Json(nullptr));
  EXPECT_TRUE(visible("popover-menu-1"));
  EXPECT_TRUE(focused("popover-menu-1"));

  // The label is a pattern: \"popover-*\" covers \"popover-menu-1\".
  script().inject_fault("show", "popover-*", "no display");
  auto reply = invoke("hub_show_current_window", Json::object(), "popover-menu-1");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.value(), "failed to show window: shell refuses: no display");
  // The show fault has to be gone first, or its error could be reported in place of the focus one.
  script().clear_faults();
  script().inject_fault("set_focus", "popover-*", "focus stolen");
  reply = invoke("hub_show_current_window", Json::object(), "popover-menu-1");
  EXPECT_EQ(reply.value(), "failed to focus window: shell refuses: focus stolen");
}

TEST_F(HubWindows, ColourPickerAnswersTheFixedTextAfterTheArgumentCheck) {
  const std::string fixed = "Native color panel is only available on macOS";
  // A missing, a null and a string argument all pass the check, so all three reach the same fixed
  // refusal.
  for (Json body : {Json::object(), Json{{"initialHex", nullptr}}, Json{{"initialHex", "#1A2B3C"}}}) {
    auto reply = invoke("pick_native_color", body);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.value(), fixed) << body.dump();
  }
  // A number fails the argument check, and that error is reported instead of the fixed text, which
  // shows that the check comes first.
  EXPECT_EQ(invoke("pick_native_color", Json{{"initialHex", 5}}).value(),
            "invalid args `initialHex` for command `pick_native_color`: invalid type: integer `5`, expected a string");
}

TEST_F(HubWindows, PageCrashIsAnsweredPerWindowOnce) {
  // With no crash recorded the answer is false, not an error.
  EXPECT_EQ(invoke("take_page_crash", Json::object(), "chart-x").value(), false);
  page_crash_record("chart-x");
  page_crash_record("chart-y");
  EXPECT_EQ(invoke("take_page_crash", Json::object(), "chart-x").value(), true);
  // Taking a record also removes it, so the second question gets false. The record of \"chart-y\"
  // is untouched by this and still answers true below.
  EXPECT_EQ(invoke("take_page_crash", Json::object(), "chart-x").value(), false);
  EXPECT_EQ(invoke("take_page_crash", Json::object(), "chart-y").value(), true);
}

TEST_F(HubWindows, OwnCommandsAnswerThroughTheShell) {
  auto flags = invoke("feature_flags", Json::object());
  EXPECT_TRUE(flags.ok);
  EXPECT_TRUE(flags.value().is_array());
  // The instance is named after the last part of the home folder's path.
  EXPECT_EQ(invoke("hub_instance_name", Json::object()).value(), home_.home().filename().string());
  EXPECT_EQ(invoke("store_file", Json::object()).value(), (home_.home() / "app-data" / "hv-store.json").string());
  auto unknown = invoke("no_such_command", Json::object());
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.value(), "Command no_such_command not found");

  // Built by hand because the origin has to be set. The command worked above; from a foreign
  // origin the same name is refused, with a text that differs from the one for an unknown command.
  platform::InvokeRequest remote;
  remote.name = "feature_flags";
  remote.window_label = "main";
  remote.origin = "https://elsewhere.example";
  EXPECT_EQ(script().invoke_wait(std::move(remote)).value(), "Command feature_flags not allowed by ACL");
}

TEST_F(HubWindows, ClipboardCommandsRoundTrip) {
  auto clip = std::make_shared<platform::MemoryClipboard>();
  // Installed before the first command, so that both commands work on this in-memory clipboard.
  platform::set_clipboard(clip);
  // Quotes, a dollar sign and multi-byte UTF-8 would each come back changed if the text were
  // quoted, expanded or re-encoded on the way.
  const std::string text = "\"quoted\" $dollar \xE4\xB8\xAD\xE6\x96\x87";
  EXPECT_EQ(invoke("clipboard_write_text", Json{{"text", text}}).value(), Json(nullptr));
  EXPECT_EQ(invoke("clipboard_read_text", Json::object()).value(), text);
  // A missing key and a value of the wrong type share the same opening words and differ only after
  // the second colon.
  EXPECT_EQ(invoke("clipboard_write_text", Json::object()).value(),
            "invalid args `text` for command `clipboard_write_text`: command clipboard_write_text missing required key "
            "text");
}

}  // namespace
}  // namespace pelnor
