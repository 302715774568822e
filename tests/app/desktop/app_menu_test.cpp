// The menu id table and the actions behind it.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "app/app_paths.h"
#include "desktop/app_menu.h"
#include "desktop/hub_status.h"
#include "desktop/window_events.h"
#include "mcp/app_location.h"
#include "tests/app/chart_png_fixture.h"
#include "tests/app/hub_fixture.h"
#include "windows/chart_windows.h"
#include "windows/popovers.h"

using namespace pelnor::app;
using namespace pelnor::desktop;
using namespace pelnor::mcp;
using namespace pelnor::windows;

namespace pelnor {
namespace {

using namespace std::chrono_literals;
using base::json::Json;

// Drives the menu through the scripted shell and looks at what reached the windows: scripts run in
// a page, events sent to it and dialogs asked for.
class AppMenuTest : public testing_hub::HubFixture {
 protected:
  // Lets the work started by the click finish before returning, so a test can check its effects on
  // the next line.
  void click(const std::string& id) {
    script().click_menu_item(id);
    settle();
  }
  // Counts the scripts run in a window's page so far. The window must be open, as the lookup is
  // used without a check.
  std::size_t evals(const std::string& label) const { return app().window(label)->state()->eval_log.size(); }
};

// The script ends in two literals, the action and the edit command. With "undo" and the cursor in
// a text field the browser's own undo runs and the page handler is skipped; an empty edit command
// always goes to the handler.
TEST(MenuActionScript, HoldsBothLiteralsAndTheEditCommandOnlyForUndoAndRedo) {
  const std::string undo = menu_action_script("menu:undo");
  EXPECT_EQ(undo,
            "(function(action, edit) {"
            " var el = document.activeElement;"
            " var editable = !!el && (el.isContentEditable || el.tagName === 'TEXTAREA' ||"
            " (el.tagName === 'INPUT' && /^(text|search|url|email|tel|password|number)$/.test(el.type)));"
            " if (edit !== '' && editable) { document.execCommand(edit); return; }"
            " if (typeof window.__halvestromMenuAction === 'function') { window.__halvestromMenuAction(action); }"
            " })(\"menu:undo\", \"undo\");");
  EXPECT_NE(undo.find(R"(})("menu:undo", "undo");)"), std::string::npos) << undo;
  EXPECT_NE(menu_action_script("menu:redo").find(R"(("menu:redo", "redo"))"), std::string::npos);
  EXPECT_NE(menu_action_script("menu:zoom-in").find(R"(("menu:zoom-in", ""))"), std::string::npos);
  EXPECT_NE(undo.find("^(text|search|url|email|tel|password|number)$"), std::string::npos);
  // A quote in an action cannot leave its literal.
  EXPECT_NE(menu_action_script("a\"b").find(R"(("a\"b", ""))"), std::string::npos);
}

TEST_F(AppMenuTest, IdTableSendsHubCommandsAndIgnoresLookAlikes) {
  start();
  // Null shows that no command is left over from the start, so those seen below come from the
  // clicks.
  ASSERT_TRUE(invoke("take_hub_command", Json::object()).value().is_null());
  // Exists to be listened on: its event log is where the commands are counted.
  make_window("probe", false);
  struct Case {
    const char* id;
    const char* action;
    std::optional<std::string> theme;
  };
  // Several ids may share an action, such as hub_new_chat and tray_new_chat. The three theme ids
  // share one as well and differ in the theme they carry.
  const Case cases[] = {
      {"hub_docs", "docs", {}},          {"hub_new_chat", "new-chat", {}},       {"tray_new_chat", "new-chat", {}},
      {"hub_open_file", "open-file", {}}, {"tray_settings", "settings", {}},     {"hub_new_project", "new-project", {}},
      {"check_for_updates", "check-updates", {}}, {"theme_dark", "theme", "dark"}, {"theme_light", "theme", "light"},
      {"theme_system", "theme", "system"},
  };
  // Reads the whole log anew on each call, so the last element is the command of the latest click.
  auto commands = [&] {
    std::vector<Json> out;
    for (auto& [event, payload] : script().event_log("probe")) {
      if (event == "hub-command") out.push_back(payload);
    }
    return out;
  };
  for (const Case& c : cases) {
    click(c.id);
    auto sent = commands();
    ASSERT_FALSE(sent.empty()) << c.id;
    EXPECT_EQ(sent.back()["action"], c.action) << c.id;
    EXPECT_EQ(sent.back()["theme"], c.theme ? Json(*c.theme) : Json(nullptr)) << c.id;
  }
  const std::size_t before = commands().size();
  const std::size_t windows = app().window_labels().size();
  // These include an action name used as an id, other letter case, an empty id and "hvctx" without
  // its dash. Ids are matched exactly: none of them may send a command, open a window or end the
  // application.
  for (const char* id : {"tray_agent_status", "menu:zoom-in", "zoom-in", "", "ZOOM_IN", "hvctx", "Theme_dark"}) click(id);
  EXPECT_EQ(commands().size(), before);
  EXPECT_EQ(app().window_labels().size(), windows);
  EXPECT_FALSE(app_->exit_code().has_value());
}

TEST_F(AppMenuTest, MenuActionsGoToTheFocusedWindowElseTheFirstOrdinaryOne) {
  start();
  // Clears away the windows made at the start, so that the one an action falls back to is known.
  for (const std::string& label : app().window_labels()) (void)app().window(label)->destroy();
  settle();
  // The label's "popover-" start is what keeps this window out of the fallback.
  make_window("popover-only");
  click("zoom_in");
  EXPECT_EQ(evals("popover-only"), 0u);  // only popovers, none focused: nothing

  make_window("chart-a");
  click("zoom_in");
  EXPECT_EQ(evals("chart-a"), 1u);
  // A popover is passed over as a fallback but does receive the action once it has the focus, so
  // its count goes from 0 to 1.
  ASSERT_TRUE(app().window("popover-only")->set_focus().has_value());
  click("undo_action");
  EXPECT_EQ(evals("popover-only"), 1u);
  EXPECT_EQ(app().window("popover-only")->state()->eval_log.back(), menu_action_script("menu:undo"));
}

// The window has to stay open while the question is unanswered, so both the window and the dialog
// are checked.
TEST_F(AppMenuTest, CloseWindowOnAnUnsavedChartAsksFirst) {
  start();
  make_window("chart-a");
  // Reports, as the chart's own page would, that the document has changes and no file yet.
  ASSERT_TRUE(invoke("patch_window_state", Json{{"filePath", nullptr}, {"isDirty", true}}, "chart-a").ok);
  ASSERT_TRUE(app().window("chart-a")->set_focus().has_value());
  click("close_window");
  settle();
  EXPECT_TRUE(app().window("chart-a").has_value());
  ASSERT_FALSE(script().dialog_log().empty());
  EXPECT_EQ(script().dialog_log().back().message->title, "Save changes before closing?");
}

TEST_F(AppMenuTest, NewChartOpensAWindowWithItsOwnPayloadEachTime) {
  start();
  click("new_chart");
  // The creation times must differ, and the fake clock moves just when told to. A step of 1.5
  // seconds crosses a whole second, so even times cut to seconds would not be equal.
  clock_.advance(1500ms);
  click("new_chart");
  std::vector<std::string> charts;
  for (const std::string& label : app().window_labels()) {
    if (label.starts_with("chart-")) charts.push_back(label);
  }
  ASSERT_EQ(charts.size(), 2u);
  // The guard lives to the end of the test and keeps the references a and b valid.
  auto payloads = state()->boot_payloads.lock_ignoring_poison();
  const Json& a = payloads->at(charts[0]);
  const Json& b = payloads->at(charts[1]);
  EXPECT_TRUE(a["initialCd"].is_null());
  EXPECT_TRUE(a["initialFilePath"].is_null());
  EXPECT_EQ(a["useChartDefaults"], true);
  EXPECT_NE(a["documentCreatedAt"], b["documentCreatedAt"]);
  // Real editor windows: at the default size, untitled.
  for (const std::string& label : charts) {
    const auto st = app().window(label)->state();
    EXPECT_EQ(st->size, (platform::LogicalSize{1180, 703}));
    EXPECT_EQ(st->title, "Untitled \u2013 " + product_display_name());
    EXPECT_EQ(st->page.path, "index.html");
    EXPECT_TRUE(st->visible);
  }
}

TEST_F(AppMenuTest, OpenChartOpensThePickedPictureOnlyWhenItCarriesChartData) {
  start();
  testing::TempDir dir;
  const auto chart = dir.path() / "chart.png";
  const auto plain = dir.path() / "plain.png";
  // The temporary stream is closed at the end of the statement, so the picture is complete on disk
  // before the click reads it. The chart travels in a "prIv" chunk of the PNG.
  std::ofstream(chart, std::ios::binary) << testing_hub::png_with(testing_hub::png_chunk(
      "prIv", testing_hub::codec1_payload(R"({"series":[1,2],"canvas":{"width":400,"height":300}})")));
  std::ofstream(plain, std::ios::binary) << testing_hub::png_with("");
  auto charts = [&] {
    std::vector<std::string> out;
    for (const std::string& label : app().window_labels()) {
      if (label.starts_with("chart-")) out.push_back(label);
    }
    return out;
  };

  // The answer has to be queued before the click, because the dialog takes it as soon as it opens.
  script().queue_dialog_answer(platform::DialogAnswer::files(platform::DialogKind::OpenFile, {chart.string()}));
  click("open_chart");
  const auto log = script().dialog_log();
  ASSERT_FALSE(log.empty());
  ASSERT_TRUE(log.back().file.has_value());
  ASSERT_EQ(log.back().file->filters.size(), 1u);
  EXPECT_EQ(log.back().file->filters[0].name, "Halvestrom PNG");
  EXPECT_EQ(log.back().file->filters[0].extensions, std::vector<std::string>{"png"});
  ASSERT_EQ(charts().size(), 1u);
  // Copies the payload, so the lock is released at the end of this line and later clicks can take
  // it.
  const Json payload = state()->boot_payloads.lock_ignoring_poison()->at(charts()[0]);
  EXPECT_EQ(payload["initialCd"], Json::parse(R"({"series":[1,2],"canvas":{"width":400,"height":300}})"));
  EXPECT_EQ(payload["initialFilePath"], chart.string());
  // The size follows the chart instead of the default: a canvas of 400 by 300 gives a window of
  // 680 by 328.
  EXPECT_EQ(app().window(charts()[0])->state()->size, (platform::LogicalSize{680, 328}));
  // The title stays "Untitled" although the payload names the file the chart came from.
  EXPECT_EQ(app().window(charts()[0])->state()->title, "Untitled \u2013 " + product_display_name());
  EXPECT_TRUE(payload["documentCreatedAt"].is_string());
  // The picture brings its own settings, so the flag that a new chart carries is left out.
  EXPECT_FALSE(payload.contains("useChartDefaults"));

  // No chart data, a cancelled dialog, a file that cannot be read: nothing opens, nothing is shown.
  script().queue_dialog_answer(platform::DialogAnswer::files(platform::DialogKind::OpenFile, {plain.string()}));
  click("open_chart");
  // Nothing is queued for this click, which the shell treats as a cancelled dialog.
  click("open_chart");
  script().queue_dialog_answer(
      platform::DialogAnswer::files(platform::DialogKind::OpenFile, {(dir.path() / "gone.png").string()}));
  click("open_chart");
  EXPECT_EQ(charts().size(), 1u);
  // The log covers the whole test, so this also shows that the successful opening put up no
  // message.
  for (const auto& d : script().dialog_log()) EXPECT_FALSE(d.message.has_value());
}

TEST_F(AppMenuTest, DocumentPreviewPicksFromFiveFiltersAndShowsItsFailure) {
  start();
  click("tray_pptx_preview");  // cancelled: no box
  script().queue_dialog_answer(
      platform::DialogAnswer::files(platform::DialogKind::OpenFile, {"/nonexistent-pelnor-folder/deck.pptx"}));
  click("tray_pptx_preview");
  const auto log = script().dialog_log();
  // The cancelled picker, the answered picker and the message box, in that order; the cancelled
  // one adds no message.
  ASSERT_EQ(log.size(), 3u);
  ASSERT_TRUE(log[0].file.has_value());
  std::vector<std::string> names;
  for (const auto& f : log[0].file->filters) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Presentation, spreadsheet, document or Markdown", "PowerPoint presentation",
                                             "Excel workbook", "Word document", "Markdown"}));
  // The first filter joins the extensions of the four that follow, so a type added to one of them
  // belongs here too.
  EXPECT_EQ(log[0].file->filters[0].extensions,
            (std::vector<std::string>{"pptx", "xlsx", "docx", "doc", "odt", "rtf", "md", "markdown"}));
  EXPECT_EQ(log[0].file->filters[3].extensions, (std::vector<std::string>{"docx", "doc", "odt", "rtf"}));
  ASSERT_TRUE(log[2].message.has_value());
  EXPECT_EQ(log[2].message->title, "Pelnor");
  EXPECT_EQ(log[2].message->text, "No file exists at /nonexistent-pelnor-folder/deck.pptx.");
  EXPECT_EQ(log[2].message->level, platform::MessageLevel::Info);
  EXPECT_EQ(log[2].message->buttons, platform::MessageButtons::Ok);
  // This box stands on its own, unlike the agent and command-line boxes, which belong to a window.
  EXPECT_FALSE(log[2].message->parent.has_value());
}

// Asking again for a kind that already has a window gives back its label with created false. A
// kind the function does not know, such as "tooltip" or the capitalised "Menu", is treated as
// "menu".
TEST_F(AppMenuTest, PopoverWindowsAreOnePerKind) {
  start();
  auto menu = popover_window_create(app(), "tooltip", PopoverSettings{"", 184, 120});
  ASSERT_TRUE(menu.has_value()) << menu.error();
  EXPECT_TRUE(menu->created);
  EXPECT_TRUE(menu->label.starts_with("popover-menu-"));
  EXPECT_EQ(app().window(menu->label)->state()->page.path, "popover.html");
  EXPECT_FALSE(app().window(menu->label)->state()->visible);  // until its page asks to be shown
  auto again = popover_window_create(app(), "Menu", PopoverSettings{});  // any other kind is "menu"
  ASSERT_TRUE(again.has_value());
  EXPECT_FALSE(again->created);
  EXPECT_EQ(again->label, menu->label);
  auto sheet = popover_window_create(app(), "spreadsheet", PopoverSettings{"", 320, 200});
  ASSERT_TRUE(sheet.has_value());
  EXPECT_EQ(app().window(sheet->label)->state()->page.path, "spreadsheet.html");

  // The fault matches the labels of one kind, so the menu and spreadsheet windows above are
  // unaffected.
  script().inject_fault("create", "popover-connections-*", "no room");
  auto refused = popover_window_create(app(), "connections", PopoverSettings{});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "failed to create popover window: shell refuses: no room");
  // Stands for a holder that failed inside the lock. Creation then refuses, even for "menu", whose
  // window already exists.
  popover_create_lock().poison();
  EXPECT_EQ(popover_window_create(app(), "menu", PopoverSettings{}).error(), "popover ensure lock poisoned!");
  // The lock does not belong to the fixture, so a poisoned one would carry over into later tests.
  popover_create_lock().clear_poison();
}

// The first click makes the panel hidden, and its page shows it by reporting a size. After that
// the panel is kept, so a second click shows the same window at once, with no new report.
TEST_F(AppMenuTest, AiConnectionsPanelIsMadeOnceThenReused) {
  start();
  click("tray_ai_connections");
  auto panel = window_with_prefix("popover-connections-");
  ASSERT_TRUE(panel.has_value());
  auto st = panel->state();
  EXPECT_EQ(st->title, "AI connections \u2013 " + product_display_name());
  EXPECT_EQ(st->size, (platform::LogicalSize{520, 560}));
  EXPECT_EQ(st->page.path, "connections.html");
  EXPECT_EQ(state()->popover_payloads.lock_ignoring_poison()->at(panel->label()), Json({{"kind", "connections"}}));
  // Being in this set marks the panel as one to keep; the second click below relies on it being
  // there still.
  EXPECT_TRUE(state()->persistent_popovers.lock_ignoring_poison()->contains(panel->label()));
  EXPECT_FALSE(st->visible);
  ASSERT_TRUE(invoke("resize_popover", Json{{"width", 10}, {"height", 10}}, panel->label()).ok);
  EXPECT_TRUE(panel->state()->visible);
  ASSERT_TRUE(panel->hide().has_value());
  click("tray_ai_connections");
  int panels = 0;
  // A true result adds 1 and a false one 0, so this counts the panels.
  for (const std::string& label : app().window_labels()) panels += label.starts_with("popover-connections-");
  EXPECT_EQ(panels, 1);
  EXPECT_TRUE(panel->state()->visible);
}

TEST_F(AppMenuTest, ContextMenuIdsComeBackAsClicksThroughAnyOpenWindow) {
  start();
  // No window has this label, so the click must reach the page without its owner.
  make_window("chart-a");
  *state()->context_menu_owner.lock_ignoring_poison() = "chart-gone";
  auto clicks = [&] {
    std::vector<Json> out;
    for (auto& [event, payload] : script().event_log("chart-a")) {
      if (event == "halvestrom:context-menu-click") out.push_back(payload);
    }
    return out;
  };
  // The dash is part of the prefix: "hvctx-" counts even with nothing after it, "hvctx" does not.
  // The id is sent whole, and "hvctx-zoom_in" is a context click, not a zoom.
  click("hvctx-");
  click("hvctx");
  click("hvctx-zoom_in");
  EXPECT_EQ(clicks(), (std::vector<Json>{Json{{"id", "hvctx-"}}, Json{{"id", "hvctx-zoom_in"}}}));
}

TEST_F(AppMenuTest, AgentHelpAndCliTextsAreShownInInfoBoxes) {
  start();
  make_window("chart-owner");
  click("run_mcp_doctor");
  click("install_cli_symlink");
  // The boxes may appear after click() has returned, so this waits up to five seconds for both.
  ASSERT_TRUE(app_->pump_until([&] { return script().dialog_log().size() >= 2; }, 5s));
  // Kept by title, since the two boxes may come in either order.
  std::map<std::string, platform::MessageDialog> boxes;
  for (const auto& d : script().dialog_log()) {
    if (d.message) boxes[d.message->title] = *d.message;
  }
  const std::string binary = mcp_locate_app_binary();
  EXPECT_EQ(boxes["Agent connection"].text,
            "Run this in Terminal to check whether an agent can reach Hub (does not launch Hub):\n"
            "\n" +
                binary +
                " --mcp-status\n"
                "\n"
                "Alias: --mcp-doctor. Reports the binary path, the Hub bridge, open charts, and client config snippets.\n"
                "To launch Hub, open Pelnor from Applications (or let pelnor --mcp auto-launch on first tool call).");
  EXPECT_EQ(boxes["Command-line tool"].text,
            "Could not install symlink:\nCLI symlink helper is only available on macOS/Linux.");
  for (const auto& [title, box] : boxes) {
    EXPECT_EQ(box.level, platform::MessageLevel::Info) << title;
    EXPECT_EQ(box.buttons, platform::MessageButtons::Ok) << title;
    ASSERT_TRUE(box.parent.has_value()) << title;
    // Either open window may own the box, as the test gives none of them the focus itself.
    const std::string owner = *box.parent;
    EXPECT_TRUE(owner == "main" || owner == "chart-owner") << title << ": " << owner;
  }
}

// Every id of the menu table, clicked in turn, with what it must do and nothing else. Each
// click is described by what changed: scripts run in pages (by their action literal), hub
// commands, context-menu clicks and status refreshes sent, windows opened, shown or closed,
// dialogs shown and the application ending.
TEST_F(AppMenuTest, EveryMenuIdRunsItsOwnAction) {
  start();
  // Leaves just the main window, so a panel or chart that a case opens is a new one and is
  // noticed.
  for (const std::string& label : app().window_labels()) {
    if (label != "main") (void)app().window(label)->destroy();
  }
  settle();
  make_window("chart-probe");
  // An ordinary window without the focus. An action sent to the wrong window, or to both, would
  // show up as "eval chart-spare".
  make_window("chart-spare");
  ASSERT_TRUE(app().window("chart-probe")->set_focus().has_value());
  *state()->context_menu_owner.lock_ignoring_poison() = "chart-probe";

  // Holds counts and not copies: the logs only grow, so the entries past the old count are those
  // of the latest click.
  struct Snapshot {
    std::map<std::string, std::size_t> evals, events;
    std::map<std::string, bool> visible;
    std::size_t dialogs = 0;
  };
  auto snapshot = [&] {
    Snapshot s;
    for (const std::string& label : app().window_labels()) {
      auto st = app().window(label)->state();
      s.evals[label] = st->eval_log.size();
      s.events[label] = script().event_log(label).size();
      s.visible[label] = st->visible;
    }
    s.dialogs = script().dialog_log().size();
    return s;
  };
  // Drops the generated end of a label, so the expected texts do not depend on it.
  auto kind = [](const std::string& label) -> std::string {
    if (label.starts_with("popover-control-panel-")) return "control panel";
    if (label.starts_with("popover-connections-")) return "connections panel";
    if (label.starts_with("chart-")) return "chart window";
    return label;
  };
  // Events sent to every window are reported once, from the probe.
  auto changes = [&](const Snapshot& before) {
    // A set, so an effect that happens twice counts once and the order of effects is not checked.
    std::set<std::string> out;
    for (const std::string& label : app().window_labels()) {
      auto st = app().window(label)->state();
      // A window missing from the earlier snapshot is reported as shown, visible or not, and
      // skipped, because the lookups by label below need an earlier entry.
      if (!before.evals.contains(label)) {
        out.insert("show " + kind(label));
        continue;
      }
      for (std::size_t i = before.evals.at(label); i < st->eval_log.size(); ++i) {
        const std::string& script = st->eval_log[i];
        // The action is the first literal after the last "})(" and its quote, four characters in
        // all: from })("menu:undo", "undo"); it takes menu:undo. A script without that mark is
        // reported whole.
        const auto at = script.rfind("})(\"");
        const std::string action = at == std::string::npos ? script : script.substr(at + 4, script.find('"', at + 4) - at - 4);
        out.insert("eval " + label + " " + action);
      }
      // A window that was visible already cannot be reported, which is why the control panel is
      // hidden before each case.
      if (!before.visible.at(label) && st->visible) out.insert("show " + kind(label));
      if (label != "chart-probe") continue;
      auto events = script().event_log(label);
      for (std::size_t i = before.events.at(label); i < events.size(); ++i) {
        const auto& [name, payload] = events[i];
        if (name == "hub-command") {
          out.insert("hub-command " + payload["action"].get<std::string>() +
                     (payload["theme"].is_string() ? " " + payload["theme"].get<std::string>() : ""));
        } else if (name == "halvestrom:context-menu-click") {
          out.insert("context-click " + payload["id"].get<std::string>());
        } else if (name == "hub-connection-status") {
          out.insert("status");
        }
      }
    }
    // The labels come from the earlier snapshot, since a closed window is no longer in the current
    // list.
    for (const auto& [label, n] : before.evals) {
      if (!app().window(label)) out.insert("close " + label);
    }
    const auto dialogs = script().dialog_log();
    for (std::size_t i = before.dialogs; i < dialogs.size(); ++i) {
      // A dialog is named by its title if it is a message and by its first filter if it picks a
      // file.
      if (dialogs[i].message) out.insert("message " + dialogs[i].message->title);
      if (dialogs[i].file) out.insert("file dialog " + dialogs[i].file->filters.at(0).name);
    }
    if (app_->exit_code()) out.insert("exit");
    return out;
  };

  using Set = std::set<std::string>;
  const Set status = {"status"};
  auto with_status = [&](Set s) {
    s.insert(status.begin(), status.end());
    return s;
  };
  // A hub command refreshes the status and brings up the control panel, which takes it.
  auto hub_command = [&](std::string command) {
    // Written as changes() writes it, with the theme after the action: "theme dark" becomes
    // "hub-command theme dark".
    return with_status({"show control panel", "hub-command " + command});
  };
  ASSERT_TRUE(invoke("take_hub_command", Json::object()).value().is_null());
  struct Case {
    std::string id;
    Set expected;
  };
  // The order matters at the end: close_window closes chart-probe, from which the events are read,
  // so it comes last. Quitting is clicked after the loop because it ends the application. No file
  // dialog has an answer queued, so those cases end with the dialog.
  const std::vector<Case> cases = {
      {"hvctx-copy", {"context-click hvctx-copy"}},
      {"zoom_in", {"eval chart-probe menu:zoom-in"}},
      {"zoom_out", {"eval chart-probe menu:zoom-out"}},
      {"zoom_reset", {"eval chart-probe menu:zoom-reset"}},
      {"undo_action", {"eval chart-probe menu:undo"}},
      {"redo_action", {"eval chart-probe menu:redo"}},
      {"save_chart", {"eval chart-probe menu:save"}},
      {"save_chart_as", {"eval chart-probe menu:save-as"}},
      {"toggle_spreadsheet", {"eval chart-probe menu:toggle-spreadsheet"}},
      {"hub_docs", hub_command("docs")},
      {"hub_new_chat", hub_command("new-chat")},
      {"tray_new_chat", hub_command("new-chat")},
      {"hub_open_file", hub_command("open-file")},
      {"tray_settings", hub_command("settings")},
      {"hub_new_project", hub_command("new-project")},
      {"check_for_updates", hub_command("check-updates")},
      {"theme_dark", hub_command("theme dark")},
      {"theme_light", hub_command("theme light")},
      {"theme_system", hub_command("theme system")},
      {"tray_open_hub", with_status({"show control panel"})},
      {"tray_settings_panel", with_status({"show control panel"})},
      {"new_chart", with_status({"show chart window"})},
      {"open_chart", with_status({"file dialog Halvestrom PNG"})},
      {"tray_ai_connections", with_status({"show connections panel"})},
      {"tray_pptx_preview", {"file dialog Presentation, spreadsheet, document or Markdown"}},
      {"run_mcp_doctor", {"message Agent connection"}},
      {"install_cli_symlink", {"message Command-line tool"}},
      {"close_window", {"close chart-probe"}},
  };
  for (const Case& c : cases) {
    if (auto panel = window_with_prefix("popover-control-panel-")) (void)panel->hide();
    // An earlier case may have moved the focus to a window it opened, and the page actions and
    // close_window go to the focused one.
    if (auto probe = app().window("chart-probe")) (void)probe->set_focus();
    settle();
    // Taken after settling, so hiding the panel and moving the focus are not counted as effects of
    // the click.
    const Snapshot before = snapshot();
    click(c.id);
    // Refilled on each turn of the wait below, which ends once enough effects are seen or five
    // seconds have passed. After a timeout it still holds what did happen, and the comparison
    // prints it.
    Set got;
    (void)app_->pump_until([&] { return (got = changes(before)).size() >= c.expected.size(); }, 5s);
    EXPECT_EQ(got, c.expected) << c.id;
  }
  // Nothing unsaved: quitting ends the application.
  click("quit_app");
  // Ending may take a few turns of the event loop, so this waits for the exit code instead of
  // reading it at once.
  EXPECT_TRUE(app_->pump_until([&] { return app_->exit_code().has_value(); }, 5s));
}

}  // namespace
}  // namespace pelnor
