/*
 * Builds an application in process, drives its loop by pump on the test's own thread, and checks
 * what windows, pages, commands, dialogs, menus, trays and the settings store report back.
 * ShellScript stands in for the desktop, closing windows, ending the session, answering dialogs
 * and clicking menu items, while FakePage stands in for a loaded page that receives events and
 * calls commands. A typical test fills a Builder, moves it into a Harness, starts the application,
 * creates windows, acts, pumps, and compares what its handlers recorded with the expected
 * sequence. Handlers and add-ons go on the Builder before it is moved, and the locals they capture
 * by reference are declared before the Harness so that they outlive it. The settings store is also
 * tested on its own through StoreRegistry and SettingsStore, with no application.
 */
#include "platform/shell/app.h"

#include <atomic>
#include <fstream>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "base/json.h"
#include "base/log.h"
#include "base/test/log_capture.h"
#include "platform/shell/script.h"
#include "platform/shell/stop_hold.h"
#include "platform/shell/store.h"
#include "testing/shell/fake_page.h"
#include "testing/temp_home.h"

namespace pelnor::platform {
namespace {

using namespace std::chrono_literals;
using base::json::Json;
using base::json::OrderedJson;
using pelnor::testing::FakePage;

// The application's own origin. A command that names this origin is treated like one that names
// none; another host is refused, unless it belongs to a registered scheme.
constexpr const char* kOrigin = "http://app.localhost";

// A type that exists only to be managed as state. Managed state is looked up by its type, so the
// name and value play no part in finding it.
struct Counter {
  int n = 0;
};

// Grants every name to the same four label patterns. A label must match a pattern as a whole:
// "chart-9" fits "chart-*", but "mainx" does not fit "main", which the command test relies on.
PermissionTable table_of(std::initializer_list<const char*> names) {
  PermissionTable t;
  for (const char* n : names) t.allowed[n].push_back({{"chart-*", "main", "popover-*", "presenter"}, {}, true});
  return t;
}

// The default url is one of the two assets that test_context serves, so a window made from a label
// alone loads with status 200.
WindowConfig win(std::string label, std::string url = "index.html") {
  WindowConfig c;
  c.label = std::move(label);
  c.url = std::move(url);
  return c;
}
// Takes and returns the config by value, as with_icon does, so these helpers can be wrapped around
// win() in one expression.
WindowConfig hidden(WindowConfig c) {
  c.visible = false;
  return c;
}
WindowConfig with_icon(WindowConfig c, Image icon) {
  c.icon = std::move(icon);
  return c;
}
// A failed status from init makes Builder::build fail, and its text is found in the build error.
Plugin plugin(std::string name, std::function<base::Status(AppHandle&)> init) {
  Plugin p;
  p.name = std::move(name);
  p.init = std::move(init);
  return p;
}
MessageDialog message(std::string title, MessageButtons buttons = MessageButtons::Ok) {
  MessageDialog d;
  d.title = std::move(title);
  d.buttons = buttons;
  return d;
}
FileDialog file_dialog(DialogKind kind, std::vector<FileFilter> filters = {}) {
  FileDialog d;
  d.kind = kind;
  d.filters = std::move(filters);
  return d;
}
// Sets only the id. The kind keeps its default, which the tray test expects to arrive as
// TrayEventKind::Click.
TrayEvent click(std::string id) {
  TrayEvent e;
  e.id = std::move(id);
  return e;
}

// The context shared by the tests. Its permission table covers "plugin:" commands only; the test
// commands answered by an invoke handler, such as "echo", are not listed and still run from the
// local origin.
AppContext test_context() {
  AppContext ctx;
  ctx.identifier = "org.example.app";
  ctx.origin = kOrigin;
  ctx.version = "1.9.9";
  // An RGBA image takes width x height x 4 bytes, here 32 x 32 x 4 = 4096. A window created
  // without an icon of its own shows this one.
  ctx.default_window_icon = Image{32, 32, Bytes(32 * 32 * 4, 7)};
  // "plugin:store|clear" is left out on purpose of the list: the store test expects it to be
  // refused by the table although the store add-on knows the command.
  ctx.permissions = table_of({"plugin:window|minimize", "plugin:event|emit", "plugin:store|load", "plugin:store|set",
                              "plugin:store|get", "plugin:store|keys", "plugin:store|delete", "plugin:store|length"});
  // The path arrives here without its query, so "control-panel.html?x=1" finds the first asset.
  // Returning nullopt gives the window a page with status 404; the window is still created.
  ctx.assets = [](std::string_view path) -> std::optional<Asset> {
    if (path == "control-panel.html") return Asset{Bytes{'<', 'p', '>'}, "text/html", "default-src 'self'"};
    if (path == "index.html") return Asset{Bytes{'x'}, "text/html", "default-src 'self'"};
    return std::nullopt;
  };
  return ctx;
}

// A started application with its loop on the test's thread.
struct Harness {
  // Only builds; start is left to each test, so that it can pass a run-event handler or set the
  // data folder first. A build that is expected to fail calls Builder::build directly, because
  // value() here takes success for granted.
  explicit Harness(Builder builder = Builder(), AppContext ctx = test_context())
      : app(std::move(builder.build(std::move(ctx)).value())) {}
  AppHandle handle() { return app.handle(); }
  App app;
};

// The add-on initialisers run inside build: this test never calls start, yet the order list is
// complete once the Harness exists.
TEST(Shell, BuildInitialisesAddOnsInOrderAndManagesStateByType) {
  std::vector<std::string> order;
  Builder b;
  for (const char* name : {"first", "second", "third"})
    b.plugin(plugin(name, [&order, name](AppHandle&) -> base::Status {
      // The list is captured by reference and the name by copy, because the loop variable is gone
      // by the time build calls this.
      order.push_back(name);
      return {};
    }));
  // State given to the Builder is already there after build and is found through the handle by
  // type alone.
  b.manage(std::make_shared<Counter>(Counter{4}));
  Harness h(std::move(b));
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "third"}));
  auto app = h.handle();
  ASSERT_TRUE(app.try_state<Counter>());
  EXPECT_EQ(app.try_state<Counter>()->n, 4);
  // The type is the key, so a second Counter is refused even though it is a different object.
  EXPECT_FALSE(app.manage(std::make_shared<Counter>()));  // one instance per type
  // state_for reports a missing state as an error that names the field and the command asking for
  // it, where try_state just gives an empty result.
  auto missing = app.state_for<std::string>("state", "take_page_crash");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("state not managed for field `state` on command `take_page_crash`"));

  // Add-on failures surface from build, before there is an application to start. The message is
  // searched for, not compared, since build may put its own words around it.
  Builder failing;
  failing.plugin(plugin("broken", [](AppHandle&) -> base::Status { return base::fail("no disk"); }));
  auto built = failing.build(test_context());
  ASSERT_FALSE(built);
  EXPECT_NE(built.error().find("no disk"), std::string::npos);
}

// The whole life of the loop in one list: setup and Ready during start, one exit request that is
// held, one that cannot be, then Exit.
TEST(Shell, RunEventsSetupReadyExitRequestsAndRestart) {
  std::vector<std::string> seen;
  Builder b;
  // Setup runs within start and before Ready, unlike add-on initialisers, which have already run
  // in build.
  b.setup([&](AppHandle&) -> base::Status {
    seen.push_back("setup");
    return {};
  });
  Harness h(std::move(b));
  bool hold = true;
  ASSERT_TRUE(h.app.start([&](AppHandle&, const RunEvent& e) {
    if (e.kind == RunEventKind::Ready) seen.push_back("ready");
    if (e.kind == RunEventKind::ExitRequested) {
      // The code is optional. Closing the last window asks to exit without one, recorded as
      // "none", while a restart carries kRestartExitCode.
      seen.push_back("exit-requested:" + (e.code ? std::to_string(*e.code) : std::string("none")));
      if (hold) e.prevent_exit();
    }
    // Exit carries a definite code in the case tested here, so it is read without a check.
    if (e.kind == RunEventKind::Exit) seen.push_back("exit:" + std::to_string(*e.code));
  }));
  auto app = h.handle();

  // Closing the last window asks to exit; the handler holds it and the loop goes on.
  ASSERT_TRUE(app.create_window(win("main")));
  // Goes through the same close request a user would cause. With no window left the loop raises
  // ExitRequested, the handler prevents it, and pump returns true because the loop is still alive.
  ASSERT_TRUE(ShellScript(app).request_close("main"));
  EXPECT_TRUE(h.app.pump());
  EXPECT_TRUE(app.windows().empty());

  // A restart is never held back.
  app.restart();
  // hold is still true, so the handler calls prevent_exit for this request as well, and it has no
  // effect. A false result from pump means that the loop has ended.
  EXPECT_FALSE(h.app.pump());
  EXPECT_EQ(h.app.exit_code(), kRestartExitCode);
  EXPECT_EQ(seen, (std::vector<std::string>{"setup", "ready", "exit-requested:none",
                                            "exit-requested:" + std::to_string(kRestartExitCode),
                                            "exit:" + std::to_string(kRestartExitCode)}));

  Builder failing;
  // The failure is not seen by build, so the Harness is constructed normally; start returns the
  // error with a fixed prefix in front of the setup's own text.
  failing.setup([](AppHandle&) -> base::Status { return base::fail("tray is gone"); });
  Harness f(std::move(failing));
  auto started = f.app.start();
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "Failed to setup app: tray is gone");
}

// When the session ends there is nothing to negotiate: the handler sees Ready and then Exit, with
// no ExitRequested between them that it could prevent, and the exit code is 0.
TEST(Shell, SessionEndSkipsTheExitRequest) {
  Harness h;
  std::vector<RunEventKind> kinds;
  ASSERT_TRUE(h.app.start([&](AppHandle&, const RunEvent& e) { kinds.push_back(e.kind); }));
  ShellScript(h.handle()).end_session();
  EXPECT_FALSE(h.app.pump());
  EXPECT_EQ(h.app.exit_code(), 0);
  EXPECT_EQ(kinds, (std::vector<RunEventKind>{RunEventKind::Ready, RunEventKind::Exit}));
}

// Ending the loop has two stages. The stop callbacks run first, and Exit follows once the idle
// check of each stopped part says true.
TEST(Shell, AnEndingLoopGoesOnUntilWhatItStopsIsIdle) {
  // An explicit exit and a session end share the same winding down, so both must meet the same
  // expectations.
  for (const bool by_exit : {false, true}) {
    SCOPED_TRACE(by_exit ? "exit" : "session end");
    Harness h;
    std::vector<std::string> seen;
    ASSERT_TRUE(h.app.start([&](AppHandle&, const RunEvent& e) {
      if (e.kind == RunEventKind::Exit) seen.push_back("exit");
    }));
    std::atomic<bool> idle{false};
    // The first callback tells the part to stop; the second is asked whether it has finished.
    // While it answers false the loop stays up.
    h.handle().on_stop([&] { seen.push_back("stop"); }, [&] { return idle.load(); });
    if (by_exit) {
      h.handle().exit(0);
    } else {
      ShellScript(h.handle()).end_session();
    }
    // Queued work still runs while the loop winds down (a request's answer may need it).
    bool ran = false;
    // Queued after the ending has begun, so it shows that the winding-down loop still takes new
    // work.
    h.handle().run_on_main_thread([&] { ran = true; });
    // True here means that the 50 ms ran out with the loop still going: idle is false, so Exit has
    // not been sent and only "stop" is on the list.
    EXPECT_TRUE(h.app.pump(50ms));
    EXPECT_TRUE(ran);
    EXPECT_EQ(seen, std::vector<std::string>{"stop"});
    ShellScript(h.handle()).end_session();  // a second ending begins nothing again
    EXPECT_TRUE(h.app.pump(20ms));
    idle = true;
    // Now that the part is idle the loop ends within the time given, and Exit comes after "stop",
    // which still appears once despite the second ending.
    EXPECT_FALSE(h.app.pump(1s));
    EXPECT_EQ(h.app.exit_code(), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"stop", "exit"}));
  }
}

// Past the drain limit a part that is not idle no longer keeps the loop, unless a part holds it
// (work that cannot be cut off): then the loop ends once that work is done.
TEST(Shell, AnEndingLoopGoesPastItsBoundOnlyWhileAPartHoldsIt) {
  // Both rounds have a part that never becomes idle, so what differs is only whether something
  // holds the loop.
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "held" : "not held");
    Harness h;
    ASSERT_TRUE(h.app.start());
    std::atomic<bool> idle{false};
    std::atomic<bool> holding{held};
    h.handle().on_stop([] {}, [&] { return idle.load(); });
    // A separate check from the idle one above: idle is waited for up to kStopDrainLimit, while a
    // true answer here keeps the loop beyond that limit.
    on_stop_holding(h.handle(), [&] { return holding.load(); });
    // Taken before exit is called, so the span measured below covers the whole drain.
    const auto began = std::chrono::steady_clock::now();
    h.handle().exit(0);
    if (!held) {
      // pump gets two seconds more than the drain limit. A false result therefore comes from the
      // loop ending itself, not from the pump's time running out, which would give true.
      EXPECT_FALSE(h.app.pump(kStopDrainLimit + 2s));
      EXPECT_GE(std::chrono::steady_clock::now() - began, kStopDrainLimit);
      continue;
    }
    // Half a second past the limit the loop is still alive, which can only be due to the holding
    // check, as idle is false in both rounds.
    EXPECT_TRUE(h.app.pump(kStopDrainLimit + 500ms));
    holding = false;  // the held work ended: past the bound nothing keeps the loop now
    EXPECT_FALSE(h.app.pump(1s));
    EXPECT_EQ(h.app.exit_code(), 0);
  }
}

// Follows three windows through creation, page loading and focus. The window list keeps creation
// order, so the expected labels are not sorted.
TEST(Shell, WindowsLoadPagesKeepOrderAndFocus) {
  std::vector<std::string> focus_events;
  Builder b;
  // Records focus changes alone, "+" for gained and "-" for lost, and lets other window events
  // pass.
  b.on_window_event([&](AppHandle&, Window& w, const WindowEvent& e) {
    if (e.kind == WindowEventKind::Focused) focus_events.push_back(w.label() + (e.focused ? "+" : "-"));
  });
  Harness h(std::move(b));
  ASSERT_TRUE(h.app.start());
  auto app = h.handle();
  ASSERT_TRUE(app.create_window(win("popover-control-panel-1", "control-panel.html?x=1")));
  // Created hidden and with a page that has no asset. Neither stops the creation: the window
  // exists with page status 404 and takes no focus.
  ASSERT_TRUE(app.create_window(hidden(win("chart-1", "missing.html"))));
  ASSERT_TRUE(app.create_window(with_icon(win("main"), Image{1, 1, Bytes{1, 2, 3, 4}})));
  // A label in use and a label with a space are both refused, and neither attempt adds an entry to
  // the list of labels.
  EXPECT_FALSE(app.create_window(win("main")));
  EXPECT_FALSE(app.create_window(win("bad label")));
  EXPECT_EQ(app.window_labels(), (std::vector<std::string>{"popover-control-panel-1", "chart-1", "main"}));

  auto panel = app.window("popover-control-panel-1")->state().value();
  EXPECT_EQ(panel.page.path, "control-panel.html");
  EXPECT_EQ(panel.page.status, 200);
  EXPECT_EQ(panel.page.content_type, "text/html");
  EXPECT_EQ(panel.page.csp, "default-src 'self'");
  // The panel brought no icon and gets the default from the context; "main" brought one of 1x1 and
  // keeps it.
  EXPECT_EQ(panel.icon, *test_context().default_window_icon);
  EXPECT_EQ(app.window("chart-1")->state()->page.status, 404);
  EXPECT_EQ(app.window("main")->state()->icon.width, 1u);

  // The hidden window got no focus; focusing it shows it and takes the focus from "main".
  ASSERT_TRUE(app.window("chart-1")->set_focus());
  EXPECT_TRUE(*app.window("chart-1")->is_visible());
  EXPECT_FALSE(*app.window("main")->is_focused());
  // The panel gains focus when created and loses it when "main" is created; the hidden chart
  // between them adds nothing. set_focus then moves it from "main" to the chart. The loss is
  // reported before the gain each time.
  EXPECT_EQ(focus_events, (std::vector<std::string>{"popover-control-panel-1+", "popover-control-panel-1-", "main+",
                                                    "main-", "chart-1+"}));
  EXPECT_EQ(app.window("nope"), std::nullopt);
  // A Window value may outlive its window. After destroy, operations on it return an error that
  // names the label.
  Window gone = app.create_window(win("gone")).value();
  ASSERT_TRUE(gone.destroy());
  EXPECT_EQ(gone.show().error(), "window not found: gone");
}

// The Harness in the inner scope is the only lasting owner. Each lock() yields a temporary handle
// that is gone at the end of its statement, so leaving the scope ends the application and the last
// lock comes back empty.
TEST(Shell, AWeakHandleDoesNotKeepTheApplication) {
  WeakAppHandle weak;
  {
    Harness h;
    weak = h.handle().weak();
    ASSERT_TRUE(weak.lock());
    EXPECT_EQ(weak.lock()->context().version, "1.9.9");
  }
  EXPECT_FALSE(weak.lock());
}

// Faults are matched by operation and by a pattern on the label, and the refused call returns the
// given text behind "shell refuses: ".
TEST(Shell, InjectedFaultsRefuseWindowOperations) {
  Harness h;
  ASSERT_TRUE(h.app.start());
  auto app = h.handle();
  ASSERT_TRUE(app.create_window(win("chart-1")));
  ASSERT_TRUE(app.create_window(win("main")));
  // The last argument limits the fault to one use: the first show of a matching window is refused
  // and the next one succeeds. "main" does not match and is untouched.
  ShellScript(app).inject_fault("show", "chart-*", "window is gone", 1);
  EXPECT_EQ(app.window("chart-1")->show().error(), "shell refuses: window is gone");
  EXPECT_TRUE(app.window("chart-1")->show());  // once only
  EXPECT_TRUE(app.window("main")->show());
  // Without a count the fault stays until clear_faults. The "*" covers every operation, so both
  // focusing the window and sending it an event are refused.
  ShellScript(app).inject_fault("*", "main", "busy");
  EXPECT_EQ(app.window("main")->set_focus().error(), "shell refuses: busy");
  EXPECT_EQ(app.emit_to("main", "x", 1).error(), "shell refuses: busy");
  ShellScript(app).clear_faults();
  EXPECT_TRUE(app.window("main")->set_focus());
  // Matched against the label of the window about to be created, so a window can be refused before
  // it exists.
  ShellScript(app).inject_fault("create", "popover-*", "no more windows");
  EXPECT_EQ(app.create_window(win("popover-a")).error(), "shell refuses: no more windows");
  // Steps of building a desktop facility are refused the same way.
  ShellScript(app).inject_fault("menu_item", "tray_*", "no menus", 1);
  // "quit" does not match "tray_*", so it passes and does not use up the single refusal, which is
  // left for "tray_open".
  EXPECT_TRUE(app.desktop_call("menu_item", "quit"));
  EXPECT_EQ(app.desktop_call("menu_item", "tray_open").error(), "shell refuses: no menus");
  EXPECT_TRUE(app.desktop_call("menu_item", "tray_open"));
}

// Tells three ways of closing apart: a request that is prevented, a close that is granted, and a
// destroy that does not ask.
TEST(Shell, ClosePreventedKeepsTheWindowAndDestroyFiresItsEvent) {
  std::vector<std::string> seen;
  Builder b;
  b.on_window_event([&](AppHandle& handler_app, Window& w, const WindowEvent& e) {
    if (e.kind == WindowEventKind::CloseRequested) {
      // The handler acts on the application through the handle it is given.
      EXPECT_TRUE(handler_app.window(w.label()).has_value());
      seen.push_back("close:" + w.label());
      // Only "chart-1" is kept open. For "main" the request is recorded and then goes through.
      if (w.label() == "chart-1") e.prevent_close();
    }
    if (e.kind == WindowEventKind::Destroyed) seen.push_back("destroyed:" + w.label());
  });
  Harness h(std::move(b));
  // Calls prevent_exit on whatever event arrives, so losing the last window does not end the loop.
  ASSERT_TRUE(h.app.start([](AppHandle&, const RunEvent& e) { e.prevent_exit(); }));
  auto app = h.handle();
  ASSERT_TRUE(app.create_window(win("chart-1")));
  ASSERT_TRUE(app.create_window(win("main")));
  ASSERT_TRUE(ShellScript(app).request_close("chart-1"));
  // close() asks the handler first, hence "close:main" before "destroyed:main". destroy() on the
  // next line goes straight to the end, so "chart-1" has one "close:" entry, from the prevented
  // request, and then its "destroyed:" entry.
  ASSERT_TRUE(app.window("main")->close());
  ASSERT_TRUE(app.window("chart-1")->destroy());
  h.app.pump();
  EXPECT_TRUE(app.windows().empty());
  EXPECT_EQ(seen, (std::vector<std::string>{"close:chart-1", "close:main", "destroyed:main", "destroyed:chart-1"}));
}

TEST(Shell, EventNamesAreChecked) {
  // Letters, digits and the signs - / : _ are accepted. The refused names cover empty text, a
  // space, a dot, a letter outside ASCII and a star.
  struct Case {
    const char* name;
    bool ok;
  } cases[] = {{"hub-command", true},     {"app:popover-dismissed", true}, {"a/b_c:9", true}, {"", false},
               {"with space", false},     {"dot.name", false},                    {"ü", false},      {"x*", false}};
  for (const auto& c : cases) EXPECT_EQ(check_event_name(c.name).has_value(), c.ok) << c.name;

  Harness h;
  ASSERT_TRUE(h.app.start());
  auto app = h.handle();
  ASSERT_TRUE(app.create_window(win("main")));
  ASSERT_TRUE(app.create_window(win("chart-1")));
  auto main_page = FakePage::attach_label(app, "main");
  auto charts = FakePage::attach_label(app, "chart-*");
  // The refused event reaches no page and no log, so the counts below start from zero.
  EXPECT_FALSE(app.emit("bad name", 1));
  ASSERT_TRUE(app.emit("hub-connection-status", Json{{"mcpLive", true}}));
  ASSERT_TRUE(app.emit_to("chart-1", "app:request-save-before-close", Json{{"requestId", "r1"}}));
  ASSERT_TRUE(app.window("main")->eval("window.__appMenuAction('copy')"));
  // The broadcast reaches both windows and the addressed event only the chart, which makes one for
  // "main" and two for "chart-1". The script run in "main" is kept apart, in scripts() and the
  // window's eval_log, and does not count as an event.
  EXPECT_EQ(main_page->events().size(), 1u);
  EXPECT_EQ(charts->events().size(), 2u);
  EXPECT_EQ(charts->events_named("app:request-save-before-close")[0].payload["requestId"], "r1");
  ASSERT_EQ(main_page->scripts().size(), 1u);
  EXPECT_EQ(app.window("main")->state()->eval_log.size(), 1u);
  EXPECT_EQ(ShellScript(app).event_log("chart-1").size(), 2u);
}

// OrderedJson writes keys in the order given and Json writes them sorted. The records here use an
// unsorted order, so a detour through Json anywhere on the way to the page would change the text.
TEST(Shell, OrderedRecordsReachPagesInTheirDeclaredKeyOrder) {
  Builder b;
  b.invoke_handler([](AppHandle&, InvokeRequest& r) {
    if (r.name != "status") return false;
    // "signedIn", "name", "degraded" is not alphabetical; the reply must show exactly this order.
    r.responder.ok_ordered(OrderedJson{{"signedIn", true}, {"name", nullptr}, {"degraded", false}});
    return true;
  });
  Harness h(std::move(b));
  ASSERT_TRUE(h.app.start());
  auto app = h.handle();
  ASSERT_TRUE(app.create_window(win("main")));
  ASSERT_TRUE(app.create_window(win("chart-1")));
  auto main_page = FakePage::attach_label(app, "main");
  auto charts = FakePage::attach_label(app, "chart-*");
  // Unsorted on both levels, z before a and y before b, so that nested objects are checked too.
  const OrderedJson record{{"z", 1}, {"a", OrderedJson{{"y", 2}, {"b", 3}}}};
  ASSERT_TRUE(app.emit_ordered("hub-command", record));
  ASSERT_TRUE(app.emit_to_ordered("chart-1", "bridge-status", OrderedJson{{"live", true}, {"age", 0}}));
  ASSERT_TRUE(app.emit_to("chart-1", "plain", Json{{"z", 1}, {"a", 2}}));
  // The ordered calls apply the same name check as emit, and the refusal leaves no entry in the
  // event log, whose size is checked further down.
  EXPECT_FALSE(app.emit_ordered("bad name", record));

  ASSERT_EQ(main_page->events().size(), 1u);
  EXPECT_EQ(main_page->events()[0].text, R"({"z":1,"a":{"y":2,"b":3}})");
  // payload is the parsed Json form and is compared by value, whatever the order; text holds the
  // characters as sent and is what shows the key order.
  EXPECT_EQ(main_page->events()[0].payload, (Json{{"a", Json{{"b", 3}, {"y", 2}}}, {"z", 1}}));
  // The chart saw the broadcast, its ordered event and the plain one, in that order, so index 0 is
  // the broadcast that "main" also received.
  ASSERT_EQ(charts->events().size(), 3u);
  EXPECT_EQ(charts->events()[1].text, R"({"live":true,"age":0})");
  EXPECT_EQ(charts->events()[2].text, R"({"a":2,"z":1})");  // run-time objects stay sorted
  EXPECT_EQ(ShellScript(app).event_log("chart-1").size(), 3u);

  const Reply reply = main_page->call("status");
  EXPECT_EQ(reply.json, R"({"signedIn":true,"name":null,"degraded":false})");
  EXPECT_EQ(reply.value()["signedIn"], true);
}

// A command passes the origin and table checks first and then goes to the invoke handler.
// Returning true claims the request; returning false lets it end as "not found".
TEST(Shell, PageCommandsAreAdmittedByTableAndOriginAndAnsweredOnce) {
  Builder b;
  b.invoke_handler([](AppHandle&, InvokeRequest& r) {
    if (r.name == "echo") return r.responder.ok(r.json()), true;
    // Holds a large number and the byte FF, which is never valid in UTF-8. The expected answer has
    // the replacement character, bytes EF BF BD, in its place.
    if (r.name == "odd") return r.responder.ok(Json{{"big", 1e20}, {"text", "a\xFF"}}), true;
    if (r.name == "twice") {
      // The first answer wins. The second call reports false and leaves a log line, and the page
      // receives 1.
      EXPECT_TRUE(r.responder.ok(1));
      EXPECT_FALSE(r.responder.ok(2));
      return true;
    }
    if (r.name == "dropped") return true;  // the handler lost its answer
    return false;
  });
  Harness h(std::move(b));
  ASSERT_TRUE(h.app.start());
  auto app = h.handle();
  ASSERT_TRUE(app.create_window(win("main")));
  // Starts with "main" but matches none of the granted patterns, which shows that labels are not
  // compared by prefix.
  ASSERT_TRUE(app.create_window(win("mainx")));
  // Sends one request as if from the labelled window and waits up to two seconds for the reply. An
  // empty origin counts as the application's own page.
  auto call = [&](std::string name, std::string label, std::string origin = {}) {
    InvokeRequest r;
    r.name = std::move(name);
    r.body = Json{{"v", 1}};
    r.window_label = r.webview_label = std::move(label);
    r.origin = std::move(origin);
    return ShellScript(app).invoke_wait(std::move(r), 2s);
  };
  EXPECT_EQ(call("echo", "main").json, R"({"v":1})");
  // Answers are written by our JSON writer: its number form, and text that is not UTF-8 lossily.
  EXPECT_EQ(call("odd", "main").json, "{\"big\":1e20,\"text\":\"a\xEF\xBF\xBD\"}");
  EXPECT_EQ(call("echo", "main", kOrigin).json, R"({"v":1})");  // the same as naming no origin
  // The origin is checked for handler commands as well: "echo" exists and would answer, but a
  // foreign page gets the refusal. A refusal is a reply like any other, with its text in value().
  EXPECT_EQ(call("echo", "main", "https://evil.example").value(), "Command echo not allowed by ACL");
  EXPECT_EQ(call("nothing", "main").value(), "Command nothing not found");
  base::LogCapture log_lines;
  EXPECT_EQ(call("twice", "main").json, "1");
  EXPECT_TRUE(log_lines.contains("command twice answered twice"));
  // The handler claimed the request and let it go without an answer. The caller gets a failed
  // reply, not a success with an empty value.
  EXPECT_FALSE(call("dropped", "main").ok);

  EXPECT_TRUE(call("plugin:window|minimize", "main").ok);
  EXPECT_TRUE(*app.window("main")->is_minimized());
  EXPECT_EQ(call("plugin:window|minimize", "mainx").value(), "Command plugin:window|minimize not allowed by ACL");
  // The name is looked up as a whole, so an allowed name with something added to it is a
  // different, unlisted command.
  EXPECT_EQ(call("plugin:window|minimize|x", "main").value(), "Command plugin:window|minimize|x not allowed by ACL");
  EXPECT_EQ(call("plugin:window|set_size", "main").value(), "Command plugin:window|set_size not allowed by ACL");
  // Another host under localhost is still another origin, even for a command and a window that are
  // both in the table.
  EXPECT_EQ(call("plugin:window|minimize", "main", "http://other.localhost").value(),
            "Command plugin:window|minimize not allowed by ACL");
  // Reply's byte-for-byte form: compact JSON.
  EXPECT_EQ(Reply::error("a \"b\"").json, R"("a \"b\"")");
}

TEST(Shell, CustomSchemesAnswerFetchesAndTheirPagesAreLocal) {
  Builder b;
  // The body repeats the url it was asked for, so the test can see exactly what reached the
  // handler.
  b.register_uri_scheme("hvslide", [](AppHandle&, const SchemeRequest& r) {
    return SchemeResponse{200, {{"Content-Type", "image/png"}}, Bytes(r.url.begin(), r.url.end())};
  });
  // Accepts every command name, so the success or failure of the calls below depends on the origin
  // alone.
  b.invoke_handler([](AppHandle&, InvokeRequest& r) { return r.responder.ok(r.origin), true; });
  Harness h(std::move(b));
  ASSERT_TRUE(h.app.start());
  auto app = h.handle();
  const auto res = ShellScript(app).fetch("main", "http://hvslide.localhost/deck/1.png");
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(std::string(res.body.begin(), res.body.end()), "http://hvslide.localhost/deck/1.png");
  EXPECT_EQ(ShellScript(app).fetch("main", "hvslide://localhost/x").status, 200);
  EXPECT_EQ(ShellScript(app).fetch("main", "other://localhost/x").status, 404);
  InvokeRequest r;
  r.name = "anything";
  r.window_label = "main";
  // Registering the scheme makes this origin a local one. No window is created in this test: the
  // request carries just a label.
  r.origin = "http://hvslide.localhost";
  EXPECT_TRUE(ShellScript(app).invoke_wait(r, 2s).ok);
  r.origin = "http://evil.localhost";
  EXPECT_FALSE(ShellScript(app).invoke_wait(r, 2s).ok);
}

// Runs a table of built-in page commands against one window and compares both the success flag and
// the value; for a failure the value is the error text.
TEST(Shell, PlatformCommandFamiliesAnswerAsTheDesktopWould) {
  pelnor::testing::TempDir dir;
  std::vector<const char*> names = {
      "plugin:window|is_maximized",   "plugin:window|toggle_maximize", "plugin:window|inner_size",
      "plugin:window|scale_factor",   "plugin:window|theme",           "plugin:window|set_theme",
      "plugin:window|get_all_windows", "plugin:window|close",          "plugin:window|activity_name",
      "plugin:app|version",           "plugin:app|shell_version",      "plugin:path|join",
      "plugin:path|extname",          "plugin:updater|check",          "plugin:updater|install",
      "plugin:drag|start_drag",       "plugin:process|restart",        "plugin:dialog|open",
      "plugin:resources|close",       "plugin:image|new",              "plugin:tray|set_tooltip"};
  AppContext ctx = test_context();
  // Replaces the shared table, so that "main" may call the names listed above and no others.
  ctx.permissions = PermissionTable{};
  for (const char* n : names) ctx.permissions.allowed[n].push_back({{"main"}, {}, true});
  Builder b;
  // These add-ons must be on the Builder for their command families to answer; a grant in the
  // table alone does not provide them.
  for (auto p : {plugins::updater(), plugins::drag(), plugins::process(), plugins::dialog()}) b.plugin(p);
  std::vector<std::optional<int>> exits;
  Harness h(std::move(b), ctx);
  ASSERT_TRUE(h.app.start([&](AppHandle&, const RunEvent& e) {
    if (e.kind == RunEventKind::ExitRequested) exits.push_back(e.code);
  }));
  auto app = h.handle();
  ASSERT_TRUE(app.create_window(win("main")));
  ASSERT_TRUE(app.window("main")->set_size({800, 600}));
  auto page = FakePage::attach_label(app, "main");
  // The order of the cases matters. is_maximized gives false, then true after the toggle; theme
  // reads back what set_theme stored; inner_size still gives 800x600 while maximised; restart
  // comes last because it asks the loop to end.
  struct Case {
    const char* name;
    Json args;
    bool ok;
    Json value;
  } cases[] = {
      {"plugin:window|is_maximized", Json::object(), true, false},
      {"plugin:window|toggle_maximize", Json::object(), true, nullptr},
      {"plugin:window|is_maximized", Json::object(), true, true},
      {"plugin:window|inner_size", Json::object(), true, {{"width", 800}, {"height", 600}}},
      {"plugin:window|scale_factor", Json::object(), true, 1.0},
      {"plugin:window|set_theme", {{"value", "dark"}}, true, nullptr},
      {"plugin:window|theme", Json::object(), true, "dark"},
      {"plugin:window|get_all_windows", Json::object(), true, Json::array({"main"})},
      {"plugin:window|activity_name", Json::object(), false, "activity_name is not available on this platform"},
      {"plugin:app|version", Json::object(), true, "1.9.9"},
      {"plugin:path|join", {{"paths", {"/a", "b", "../c"}}}, true, "/a/c"},
      {"plugin:path|extname", {{"path", "/x/deck.pptx"}}, true, "pptx"},
      {"plugin:updater|check", Json::object(), true, nullptr},
      {"plugin:updater|install", Json::object(), false, "no update is available"},
      {"plugin:drag|start_drag", {{"item", Json::array()}}, false, "start_drag needs the files to drag in `item`"},
      {"plugin:drag|start_drag", {{"item", {"/tmp/chart.png"}}}, true, nullptr},
      {"plugin:dialog|open", {{"options", {{"directory", true}}}}, true, nullptr},
      {"plugin:resources|close", {{"rid", 12345}}, false, "resource id is invalid or was closed"},
      {"plugin:image|new", {{"rgba", {1, 2, 3}}, {"width", 1}, {"height", 1}}, false,
       "image of 1x1 needs 4 bytes of RGBA, got 3"},
      {"plugin:tray|set_tooltip", {{"rid", "none"}, {"value", "x"}}, false, "tray icon not found: none"},
      {"plugin:process|restart", Json::object(), true, nullptr},
  };
  for (const auto& c : cases) {
    const Reply r = page->call(c.name, c.args);
    EXPECT_EQ(r.ok, c.ok) << c.name;
    EXPECT_EQ(r.value(), c.value) << c.name;
  }
  // The first drag had an empty item list and was refused, so the log holds only the one with a
  // file.
  EXPECT_EQ(ShellScript(app).drag_log(), (std::vector<std::vector<std::string>>{{"/tmp/chart.png"}}));
  // The page asked for "open" with directory set, which becomes a PickFolder dialog. No answer was
  // queued, so the page was told null, as for a cancelled dialog.
  EXPECT_EQ(ShellScript(app).dialog_log().back().kind, DialogKind::PickFolder);
  // The restart command was answered before the loop ended; this pump delivers the exit request
  // with its code and finishes.
  h.app.pump();
  EXPECT_EQ(exits, (std::vector<std::optional<int>>{kRestartExitCode}));
  EXPECT_EQ(h.app.exit_code(), kRestartExitCode);
}

// An event sent by a page goes both to native listeners and to other pages.
TEST(Shell, PagesEmitEventsToNativeListenersAndOtherPages) {
  Harness h;
  ASSERT_TRUE(h.app.start());
  auto app = h.handle();
  ASSERT_TRUE(app.create_window(win("main")));
  ASSERT_TRUE(app.create_window(win("popover-menu-1")));
  std::vector<std::string> heard;
  // The listener gets the name, the parsed payload and the label of the sending window, joined
  // here as "ping:5:main".
  app.listen("ping", [&](const std::string& e, const Json& p, const std::string& from) {
    heard.push_back(e + ":" + base::json::write(p) + ":" + from);
  });
  auto popover = FakePage::attach_label(app, "popover-*");
  auto page = FakePage::attach_label(app, "main");
  EXPECT_TRUE(page->call("plugin:event|emit", Json{{"event", "ping"}, {"payload", 5}}).ok);
  // Names from pages pass the same check as native ones. The call fails and the listener is not
  // run, so heard keeps its single entry.
  EXPECT_EQ(page->call("plugin:event|emit", Json{{"event", "bad name"}}).ok, false);
  EXPECT_EQ(heard, (std::vector<std::string>{"ping:5:main"}));
  EXPECT_EQ(popover->events_named("ping").size(), 1u);
}

// Pages are attached before any window exists and pick up matching windows as these are created.
TEST(Shell, FakePageAutoAttachesAndReactsToEvents) {
  Builder b;
  int saves = 0;
  // Counts the calls and sends back the caller's label and arguments, so that the page's reaction
  // can be checked from its reply.
  b.invoke_handler([&](AppHandle&, InvokeRequest& r) {
    if (r.name != "report_close_save_result") return false;
    ++saves;
    r.responder.ok(Json{{"from", r.window_label}, {"args", r.json()}});
    return true;
  });
  Harness h(std::move(b));
  ASSERT_TRUE(h.app.start());
  auto app = h.handle();
  // Matched by the asset a window loads, not by its label, unlike the next line, which matches
  // labels.
  auto panel = FakePage::attach_page(app, "control-panel.html");
  auto charts = FakePage::attach_label(app, "chart-*");
  // When the event arrives the page calls the command with arguments built from the payload:
  // {"requestId":"q"} becomes {"requestId":"q","saved":true}.
  charts->react({"app:request-save-before-close", "report_close_save_result",
                 [](const Json& p) { return Json{{"requestId", p["requestId"]}, {"saved", true}}; }, 0ms, false});
  charts->never_answer("hub-command");
  EXPECT_TRUE(panel->label().empty());
  ASSERT_TRUE(app.create_window(win("popover-control-panel-7", "control-panel.html")));
  ASSERT_TRUE(app.create_window(win("chart-9")));
  EXPECT_EQ(panel->labels(), (std::vector<std::string>{"popover-control-panel-7"}));
  EXPECT_EQ(charts->label(), "chart-9");

  ASSERT_TRUE(app.emit_to("chart-9", "app:request-save-before-close", Json{{"requestId", "q"}}));
  ASSERT_TRUE(app.emit("hub-command", Json{{"id", 1}}));
  // The reaction needs the loop to run, so its reply is waited for while pumping, for two seconds
  // at most.
  ASSERT_TRUE(h.app.pump_until([&] { return !charts->reaction_replies().empty(); }, 2s));
  EXPECT_EQ(saves, 1);
  const Json answer = charts->reaction_replies()[0].value();
  EXPECT_EQ(answer["from"], "chart-9");
  EXPECT_EQ(answer["args"]["requestId"], "q");

  ASSERT_TRUE(app.window("chart-9")->destroy());
  // After the destroy and a pump the page no longer lists the window.
  h.app.pump();
  EXPECT_TRUE(charts->labels().empty());
}

// Only a page attached to a label answers its window's events; observers that only watch do not.
TEST(Shell, AWindowHasAPageOnlyWhereOneIsAttached) {
  // Sees events and scripts but answers false to answers_events, which is what keeps it from
  // counting as a page.
  struct Watcher final : PageObserver {
    void on_event(const std::string&, const std::string&, const Json&) override {}
    void on_eval(const std::string&, const std::string&) override {}
    bool answers_events(const std::string&) const override { return false; }
  };
  Harness h;
  ASSERT_TRUE(h.app.start());
  auto app = h.handle();
  EXPECT_FALSE(app.window_has_page("popover-control-panel-1"));
  // Observes every label, so if mere watching counted, the next check would find a page.
  const auto watching = ShellScript(app).observe("*", std::make_shared<Watcher>());
  EXPECT_FALSE(app.window_has_page("popover-control-panel-1"));
  auto charts = FakePage::attach_label(app, "chart-*");
  EXPECT_TRUE(app.window_has_page("chart-9"));  // also before the window exists
  EXPECT_FALSE(app.window_has_page("popover-control-panel-1"));
  // A page named by its asset answers the windows that loaded it.
  auto panel = FakePage::attach_page(app, "control-panel.html");
  // Attached by asset, the page cannot be tied to a label until a window with that label has
  // loaded the asset. A label pattern, as for "chart-*", can be matched beforehand.
  EXPECT_FALSE(app.window_has_page("popover-control-panel-7"));
  ASSERT_TRUE(app.create_window(win("popover-control-panel-7", "control-panel.html")));
  EXPECT_TRUE(app.window_has_page("popover-control-panel-7"));
  EXPECT_FALSE(app.window_has_page("popover-control-panel-8"));
  // The page stays attached as long as this pointer owns it; letting it go detaches it.
  charts.reset();
  EXPECT_FALSE(app.window_has_page("chart-9"));
  ShellScript(app).unobserve(watching);
}

// Queued answers are used up one by one. A dialog without one counts as cancelled and is logged,
// so a blocking call returns and does not hang the test.
TEST(Shell, DialogsTakeScriptedAnswersElseCancel) {
  base::LogCapture log_lines;
  Harness h;
  ASSERT_TRUE(h.app.start());
  auto app = h.handle();
  // Queued before the button answer but used after it: answers are matched by dialog kind, so the
  // message dialog passes over this one and takes Yes.
  ShellScript(app).queue_dialog_answer(DialogAnswer::files(DialogKind::OpenFile, {"/tmp/a.pptx"}));
  ShellScript(app).queue_dialog_answer(DialogAnswer::button(MessageAnswer::Yes));
  EXPECT_EQ(app.message_dialog_blocking(message("Quit", MessageButtons::YesNoCancel)).answer,
            MessageAnswer::Yes);
  EXPECT_EQ(app.message_dialog_blocking(message("Again")).answer, MessageAnswer::Cancel);
  EXPECT_TRUE(log_lines.contains("[shell] dialog \"Again\" not answered: cancelled"));
  std::optional<std::vector<std::string>> picked;
  bool called = false;
  // The callback form. It stores its result in locals, so the pump below has to run while they are
  // in scope.
  app.file_dialog(file_dialog(DialogKind::OpenFile, {{"Presentations", {"pptx"}}}), [&](auto paths) {
    picked = paths;
    called = true;
  });
  EXPECT_FALSE(called);  // answered later on the loop, never inside the caller
  h.app.pump();
  ASSERT_TRUE(called);
  EXPECT_EQ(picked, (std::optional<std::vector<std::string>>{{"/tmp/a.pptx"}}));
  // The only file answer was used by the dialog above, so this one is cancelled, shown as nullopt
  // and not as an empty list.
  EXPECT_EQ(app.file_dialog_blocking(file_dialog(DialogKind::PickFolder)), std::nullopt);
  const auto log = ShellScript(app).dialog_log();
  // All four dialogs are logged in the order shown: two messages, the file dialog and the folder
  // dialog. scripted tells the answered "Quit" from the cancelled "Again".
  ASSERT_EQ(log.size(), 4u);
  EXPECT_TRUE(log[0].scripted);
  EXPECT_FALSE(log[1].scripted);
  EXPECT_EQ(log[2].file->filters[0].extensions[0], "pptx");
}

TEST(Shell, MenusTraysPopupsAndClicks) {
  // A function key may stand alone, up to F24. Refused are a modifier without a key, an empty key
  // after the plus sign, and an unknown modifier.
  struct Case {
    const char* accelerator;
    bool ok;
  } cases[] = {{"CmdOrCtrl+Shift+S", true}, {"F5", true}, {"Alt+F24", true}, {"Ctrl+", false},
               {"Shift", false},            {"Hyper+A", false}, {"F25", false}};
  for (const auto& c : cases) EXPECT_EQ(check_accelerator(c.accelerator).has_value(), c.ok) << c.accelerator;

  std::vector<std::string> clicks;
  std::vector<TrayEventKind> tray_events;
  Builder b;
  // A click in a window's menu carries its label; a click in the tray menu has none and is
  // recorded with "-".
  b.on_menu_event([&](AppHandle&, const MenuEvent& e) { clicks.push_back(e.id + "@" + e.window_label.value_or("-")); });
  b.on_tray_event([&](AppHandle&, const TrayEvent& e) { tray_events.push_back(e.kind); });
  Harness h(std::move(b));
  ASSERT_TRUE(h.app.start());
  auto app = h.handle();
  ASSERT_TRUE(app.create_window(win("main")));

  // A 2x2 icon needs 2 x 2 x 4 = 16 bytes and has 15, so the whole menu is refused.
  Menu bad{"m", {MenuItem::icon_item("i", "Icon", Image{2, 2, Bytes(15)})}};
  EXPECT_FALSE(app.window("main")->popup_menu(bad, LogicalPosition{1, 2}));

  Menu context{"ctx",
               {MenuItem::normal("hvctx-copy", "Copy", true, "CmdOrCtrl+C"), MenuItem::separator(),
                MenuItem::submenu("more", "More", {MenuItem::check("hvctx-grid", "Grid", true)}),
                MenuItem::normal("hvctx-off", "Off", false)}};
  ASSERT_TRUE(app.window("main")->popup_menu(context, LogicalPosition{10, 20}));
  ASSERT_TRUE(ShellScript(app).open_popup());
  EXPECT_EQ(ShellScript(app).open_popup()->at, (LogicalPosition{10, 20}));
  // The click on a disabled item is refused and the menu stays open, which lets the next click
  // succeed.
  EXPECT_FALSE(ShellScript(app).click_popup_item("hvctx-off"));  // disabled
  // The item sits inside the "More" submenu; it is found by id at any depth used here.
  ASSERT_TRUE(ShellScript(app).click_popup_item("hvctx-grid"));
  EXPECT_FALSE(ShellScript(app).open_popup());
  EXPECT_FALSE(ShellScript(app).click_popup_item("hvctx-copy"));  // the menu closed with the click

  TrayIconConfig tray;
  tray.id = "hub-background";
  tray.icon = Image{1, 1, Bytes(4)};
  tray.tooltip = "App";
  tray.menu = Menu{"tray", {MenuItem::normal("quit", "Quit")}};
  ASSERT_TRUE(app.add_tray(tray));
  // A 4x4 icon needs 64 bytes and gets 3. The change is refused as a whole, and the tray keeps the
  // icon it had.
  EXPECT_FALSE(app.update_tray("hub-background", [](TrayIconConfig& t) { t.icon = Image{4, 4, Bytes(3)}; }));
  EXPECT_EQ(app.tray("hub-background")->icon->rgba.size(), 4u);  // unchanged after the refusal
  // Clicking the tray icon opens its menu as the current popup, which is why the "quit" item can
  // be clicked next.
  ASSERT_TRUE(ShellScript(app).tray_event(click("hub-background")));
  ASSERT_TRUE(ShellScript(app).click_popup_item("quit"));
  // Clicks an item by id with no popup open and names the window it belongs to.
  ShellScript(app).click_menu_item("about", "main");
  EXPECT_FALSE(ShellScript(app).tray_event(click("other")));
  // The lists are compared after a pump, once whatever the clicks left on the loop has run. The
  // unknown tray id added no event.
  h.app.pump();
  EXPECT_EQ(clicks, (std::vector<std::string>{"hvctx-grid@main", "quit@-", "about@main"}));
  EXPECT_EQ(tray_events, (std::vector<TrayEventKind>{TrayEventKind::Click}));
}

TEST(Shell, SettingsStoreCommandsFromPages) {
  // Declared before the Harness, so the folder is removed only after the application that writes
  // to it is gone.
  pelnor::testing::TempDir dir;
  Builder b;
  b.plugin(plugins::store());
  Harness h(std::move(b));
  auto app = h.handle();
  // Set before start, so that the stores opened later are kept in the temporary folder.
  app.set_app_data_dir(dir.path());
  ASSERT_TRUE(h.app.start());
  ASSERT_TRUE(app.create_window(win("main")));
  auto page = FakePage::attach_label(app, "main");
  // load gives back a numeric resource id; the later commands name the store by it and not by
  // path.
  const Json rid = page->call("plugin:store|load", Json{{"path", "hv-store.json"}}).value();
  ASSERT_TRUE(rid.is_number_unsigned());
  EXPECT_TRUE(page->call("plugin:store|set", Json{{"rid", rid}, {"key", "theme"}, {"value", "dark"}}).ok);
  // get answers with a pair, the value and whether the key exists, so a missing key can be told
  // from a stored null.
  EXPECT_EQ(page->call("plugin:store|get", Json{{"rid", rid}, {"key", "theme"}}).value(), Json::array({"dark", true}));
  EXPECT_EQ(page->call("plugin:store|get", Json{{"rid", rid}, {"key", "none"}}).value(), Json::array({nullptr, false}));
  EXPECT_EQ(page->call("plugin:store|keys", Json{{"rid", rid}}).value(), Json::array({"theme"}));
  EXPECT_EQ(page->call("plugin:store|delete", Json{{"rid", rid}, {"key", "theme"}}).value(), true);
  EXPECT_EQ(page->call("plugin:store|length", Json{{"rid", rid}}).value(), 0);
  // Refused are a path that climbs out, an absolute one, the name "credentials.json" although it
  // lies inside the folder, and one with a "." part. All four give the same message.
  for (const char* path : {"../outside.json", "/etc/x.json", "credentials.json", "a/./b.json"})
    EXPECT_EQ(page->call("plugin:store|load", Json{{"path", path}}).value(),
              fmt::format("store path `{}` must be a relative path inside the app data folder", path));
  // Not in the table: refused before the store sees it.
  EXPECT_EQ(page->call("plugin:store|clear", Json{{"rid", rid}}).value(),
            "Command plugin:store|clear not allowed by ACL");
}

// Works on the registry directly, without pages or permission table, so every command can be
// tried.
TEST(SettingsStore, AllCommandsPersistAndUnreadableFilesAreKeptAside) {
  pelnor::testing::TempDir dir;
  StoreRegistry reg(dir.path());
  ASSERT_EQ(StoreRegistry::command_names().size(), 14u);
  // The defaults fill the new store, so "a" is present before anything is set.
  const Json rid = reg.command("load", Json{{"path", "s.json"}, {"options", {{"defaults", {{"a", 1}}}}}}).value();
  // Adds the id to its own copy of the arguments and expects success; calls that should fail go to
  // reg.command directly.
  auto run = [&](const char* name, Json args = Json::object()) {
    args["rid"] = rid;
    return reg.command(name, args).value();
  };
  run("set", {{"key", "b"}, {"value", {{"x", true}}}});
  EXPECT_EQ(run("entries"), Json::parse(R"([["a",1],["b",{"x":true}]])"));
  EXPECT_EQ(run("values"), Json::parse(R"([1,{"x":true}])"));
  EXPECT_EQ(run("has", {{"key", "b"}}), true);
  // get_store only looks up: an open store gives its existing id, and one that was not loaded
  // gives null and is not opened.
  EXPECT_EQ(reg.command("get_store", Json{{"path", "s.json"}}).value(), rid);
  EXPECT_EQ(reg.command("get_store", Json{{"path", "t.json"}}).value(), nullptr);
  // reset goes back to the defaults, which leaves "a" and drops "b". clear, further down, removes
  // the defaults too and leaves nothing.
  run("reset");
  EXPECT_EQ(run("keys"), Json::array({"a"}));
  run("clear");
  EXPECT_EQ(run("length"), 0);
  run("set", {{"key", "k"}, {"value", "v"}});
  run("save");
  struct stat st {};
  ASSERT_EQ(::stat((dir.path() / "s.json").c_str(), &st), 0);
  // Only the owner may read or write the saved file.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Another writer changes the file; reload sees it.
  std::ofstream(dir.path() / "s.json") << R"({"k":"w"})";
  // The temporary stream that wrote the file was closed at the end of its statement, so the full
  // content is on disk before this reads it.
  run("reload");
  EXPECT_EQ(run("get", {{"key", "k"}}), Json::array({"w", true}));

  // A broken file is moved aside, reported, and not overwritten.
  std::ofstream(dir.path() / "s.json") << "{not json";
  // The reload returns an error and the file is gone from its old name; its content survives under
  // a name with a known start, counted below by prefix because the rest varies.
  EXPECT_FALSE(reg.command("reload", Json{{"rid", rid}}));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "s.json"));
  int kept = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path()))
    if (e.path().filename().string().starts_with("s.json.unreadable-")) ++kept;
  EXPECT_EQ(kept, 1);
  EXPECT_FALSE(reg.command("get", Json{{"rid", 999}, {"key", "k"}}));
  // Closing ends the life of the id: the same number fails in the next command, as one that was
  // never given out does.
  EXPECT_TRUE(reg.close(rid.get<std::uint64_t>()));
  EXPECT_FALSE(reg.command("keys", Json{{"rid", rid}}));

  std::ofstream(dir.path() / "broken.json") << "[1,2]";
  // "[1,2]" is valid JSON but not an object, so it is no store. Opening still succeeds, with an
  // empty store and a report of what went wrong.
  auto broken = SettingsStore::open(dir.path() / "broken.json");
  ASSERT_TRUE(broken->load_report());
  EXPECT_EQ(broken->length(), 0u);
  // Makes one write fail. set passes the error on to its caller, and the next set works again.
  broken->fail_writes("disk full", 1);
  EXPECT_EQ(broken->set("a", 1).error(), "disk full");
  EXPECT_TRUE(broken->set("a", 2));
}

}  // namespace
}  // namespace pelnor::platform
