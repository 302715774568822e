// Wrappers of the synchronous commands bound here and the popover and presenter rows: keys, kinds
// and the first bad argument, injected values, reply forms, and the wrappers' own bodies.
#include <gtest/gtest.h>

#include "desktop/hub_status.h"
#include "tests/app/hub_fixture.h"
#include "windows/app_state.h"
#include "windows/window_state_lookup.h"

namespace pelnor::commands {
namespace {

using base::json::Json;

// Runs synchronous commands through the Hub's own command table, from a window labelled "page"
// unless a test names another. The argument test compares whole error texts, which shows which key
// is checked first. The others check what the bodies answer and what they change in windows, held
// commands and environment flags. The last test skips the commands and calls the window state
// lookup directly on the shared state.
class CommandTables : public testing_hub::HubFixture {
 protected:
  void SetUp() override { start({"pelnor", "--silent-boot"}); }
  // Drops the ok flag: a refused command comes back as its error text, so a test that needs to
  // tell success from failure must use invoke().
  Json call(const std::string& name, Json body, const std::string& window = "page") const {
    return invoke(name, std::move(body), window).value();
  }
};

std::string arg_error(std::string_view command, std::string_view key, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}
// For "open_popover" and "request" this gives "invalid args `request` for command `open_popover`:
// command open_popover missing required key request".
std::string missing(std::string_view command, std::string_view key) {
  return arg_error(command, key, "command " + std::string(command) + " missing required key " + std::string(key));
}

TEST_F(CommandTables, ArgumentsAreReadInTheRowsOrderAndTheFirstBadOneIsReported) {
  make_window("page");
  struct Case {
    const char* command;
    Json body;
    std::string error;
  };
  // Several rows hold more than one bad argument to pin the order. For popover_action an `action`
  // of 1 is accepted at this stage, so the error moves on to `keepOpen`. For
  // copy_workspace_google_deck the wrong `workspaceId` is reported although `keep` is wrong too
  // and other keys are missing; `keep` is named only once the keys before it are good.
  const Case cases[] = {
      {"set_menu_theme", Json::object(), missing("set_menu_theme", "choice")},
      {"set_menu_theme", Json{{"choice", 1}}, arg_error("set_menu_theme", "choice", "invalid type: integer `1`, expected a string")},
      {"focus_hub_chart", Json::object(), missing("focus_hub_chart", "windowLabel")},
      {"prewarm_popover", Json{{"kind", nullptr}}, arg_error("prewarm_popover", "kind", "invalid type: null, expected a string")},
      {"popover_action", Json{{"keepOpen", "x"}}, missing("popover_action", "action")},
      {"popover_action", Json{{"action", 1}, {"keepOpen", "x"}},
       arg_error("popover_action", "keepOpen", "invalid type: string \"x\", expected a boolean")},
      {"open_popover", Json::object(), missing("open_popover", "request")},
      {"rename_workspace", Json{{"name", 1}}, missing("rename_workspace", "workspaceId")},
      {"rename_workspace", Json{{"workspaceId", "w"}}, missing("rename_workspace", "name")},
      {"read_workspace_attachment", Json{{"path", 1}}, missing("read_workspace_attachment", "workspaceId")},
      {"copy_workspace_google_deck", Json{{"workspaceId", 1}, {"keep", "x"}},
       arg_error("copy_workspace_google_deck", "workspaceId", "invalid type: integer `1`, expected a string")},
      {"copy_workspace_google_deck", Json{{"workspaceId", "p"}, {"source", "s"}, {"title", "t"}, {"keep", "x"}},
       arg_error("copy_workspace_google_deck", "keep", "invalid type: string \"x\", expected a sequence")},
  };
  for (const Case& c : cases) {
    // All rows share the same expectations, so the trace is what tells which command and body
    // failed.
    SCOPED_TRACE(std::string(c.command) + " " + c.body.dump());
    const platform::Reply reply = invoke(c.command, c.body, "page");
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.value(), Json(c.error));
  }
}

TEST_F(CommandTables, BodiesAndRepliesOfTheHubRows) {
  make_window("page");
  make_window("popover-menu-x");
  // set_menu_theme reads its choice and changes nothing.
  EXPECT_EQ(call("set_menu_theme", Json{{"choice", "dark"}}), Json(nullptr));
  // focus_hub_chart raises chart editors only.
  EXPECT_EQ(call("focus_hub_chart", Json{{"windowLabel", "popover-menu-x"}}), Json("not a chart window"));
  // This label has the chart form but no window, while the popover above is open but has the wrong
  // form: the two refusals have separate causes.
  EXPECT_EQ(call("focus_hub_chart", Json{{"windowLabel", "chart-missing"}}), Json("chart window is not open"));
  make_window("chart-one", false);
  EXPECT_EQ(call("focus_hub_chart", Json{{"windowLabel", "chart-one"}}), Json(nullptr));
  // The null reply alone would not show that the window came up, so its state is read as well.
  EXPECT_TRUE(app().window("chart-one")->state()->visible);
  // take_hub_command answers a held command once.
  desktop::hub_command_send(app(), "open-settings");
  const Json taken = call("take_hub_command", Json::object());
  EXPECT_EQ(taken["action"], "open-settings");
  EXPECT_EQ(call("take_hub_command", Json::object()), Json(nullptr));
  // Signed out, the session token is null.
  EXPECT_EQ(call("hub_session_token", Json::object()), Json(nullptr));
}

TEST_F(CommandTables, FeatureFlagsAreSortedByBytes) {
  make_window("page");
  EXPECT_EQ(call("feature_flags", Json::object()), Json::array());
  // Set out of order on purpose. The names lose their common prefix and become lower case, and "a"
  // sorts before "ab" because a prefix comes before the longer name.
  for (const char* flag : {"HALVESTROM_FEATURE_B", "HALVESTROM_FEATURE_A", "HALVESTROM_FEATURE_AB"})
    home_.env().set(flag, "1");
  EXPECT_EQ(call("feature_flags", Json::object()), (Json{"a", "ab", "b"}));
}

TEST_F(CommandTables, WindowStateLookupAlwaysReleasesTheLock) {
  auto& states = state()->window_states;
  // Each lookup receives a fresh guard. The next lock() can only succeed if the guard before it
  // was released, both after a miss and after a hit.
  EXPECT_FALSE(windows::window_state_lookup(*states.lock(), "chart-a").has_value());
  (*states.lock())->emplace("chart-a", windows::WindowState{"/tmp/a.png", true});
  EXPECT_FALSE(windows::window_state_lookup(*states.lock(), "chart-b").has_value());
  // The result is read after the guard was handed over, so it has to be a value of its own and not
  // a view into the map.
  const auto found = windows::window_state_lookup(*states.lock(), "chart-a");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->file_path, "/tmp/a.png");
  EXPECT_TRUE(found->dirty);
  // Labels are compared with their case, so "Chart-a" does not find "chart-a".
  EXPECT_FALSE(windows::window_state_lookup(*states.lock(), "Chart-a").has_value());
  // Free again, and the entry is left as it was.
  EXPECT_EQ((*states.lock())->size(), 1u);
}

}  // namespace
}  // namespace pelnor::commands
