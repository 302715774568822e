// Popover and panel windows: one window per kind made hidden with its kind's settings, placement
// next to an anchor inside a work area, and the commands pages use to open, fetch, act and close.
#include <gtest/gtest.h>

#include <thread>

#include "base/test/log_capture.h"
#include "tests/app/hub_fixture.h"
#include "windows/app_state.h"
#include "windows/popover_commands.h"
#include "windows/popovers.h"

namespace pelnor::windows {
namespace {

using base::json::Json;

// Exercises popover windows from creation to closing, against a scripted shell with chosen
// monitors. Creation keeps one window per kind in a registry and reuses it; placement turns an
// anchor inside a parent window into a rectangle on a monitor. The page commands join the two:
// opening stores and sends the payload, the popover's page then asks for its size and is shown,
// and actions and closing follow the link to the page that opened it last. Tests need start()
// first, and a parent window wherever an anchor is used.
platform::Monitor monitor(double x, double y, double w, double h, double scale = 1) {
  platform::Monitor m;
  m.name = "display";
  m.position = {x, y};
  m.size = {w, h};
  m.work_position = {x, y};
  m.work_size = {w, h};
  m.scale_factor = scale;
  return m;
}

class Popovers : public testing_hub::HubFixture {
 protected:
  // The creation lock is not part of the hub's state, so a poisoned one would outlast the test and
  // make popover creation fail in the tests after it.
  void TearDown() override {
    popover_create_lock().clear_poison();
    HubFixture::TearDown();
  }
  platform::WindowState window_state(const std::string& label) const { return *app().window(label)->state(); }
  // Makes a bare window to act as the opening page. Its position matters, because anchors are
  // measured from it.
  platform::Window parent_at(std::string label, double x, double y) const {
    platform::WindowConfig config;
    config.label = std::move(label);
    config.position = platform::LogicalPosition{x, y};
    config.focused = false;
    return *app().create_window(std::move(config));
  }
  // Returns the payloads of one event sent to one window, oldest first, so back() is the latest.
  std::vector<Json> events(const std::string& label, std::string_view name) const {
    std::vector<Json> out;
    for (auto& [event, payload] : script().event_log(label))
      if (event == name) out.push_back(payload);
    return out;
  }
};

// The kind picks page, label and window settings, while the options give size and framing. A kind
// without a window of its own, such as "tooltip", uses the menu window.
TEST_F(Popovers, EachKindIsMadeHiddenWithItsPageAndSettings) {
  start();
  struct Case {
    const char* kind;
    PopoverOptions options;
    const char* label_prefix;
    const char* page;
    bool decorations, taskbar, shadow, on_top, resizable;
    std::optional<platform::LogicalSize> min_size;
    std::optional<platform::Theme> theme;
  };
  const PopoverOptions anchored = popover_anchored_options();
  // The same options go to three kinds, so the differences among those cases come from the kind
  // alone: "control-panel" has no decorations although "spreadsheet" has them.
  const PopoverOptions panel{"Panel", 500, 400};
  const Case cases[] = {
      {"tooltip", anchored, "popover-menu-", "popover.html", false, false, false, true, false, {}, platform::Theme::Light},
      {"spreadsheet", panel, "popover-spreadsheet-", "spreadsheet.html", true, true, true, false, true,
       platform::LogicalSize{320, 200}, platform::Theme::Light},
      {"control-panel", panel, "popover-control-panel-", "control-panel.html", false, true, true, false, true,
       platform::LogicalSize{960, 560}, std::nullopt},
      {"connections", panel, "popover-connections-", "connections.html", true, true, true, false, true,
       platform::LogicalSize{320, 200}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    auto made = popover_window_create(app(), c.kind, c.options);
    ASSERT_TRUE(made.has_value()) << made.error();
    EXPECT_TRUE(made->created);
    EXPECT_TRUE(made->label.starts_with(c.label_prefix));
    EXPECT_EQ(made->label.size(), std::string_view(c.label_prefix).size() + 36);
    const platform::WindowState st = window_state(made->label);
    EXPECT_EQ(st.page.path, c.page);
    EXPECT_FALSE(st.visible);
    EXPECT_FALSE(st.focused);
    EXPECT_EQ(st.size, (platform::LogicalSize{c.options.width, c.options.height}));
    EXPECT_EQ(st.decorations, c.decorations);
    // The table says whether there is a taskbar button, the window state whether it is skipped,
    // hence the negation.
    EXPECT_EQ(!st.skip_taskbar, c.taskbar);
    EXPECT_EQ(st.shadow, c.shadow);
    EXPECT_EQ(st.always_on_top, c.on_top);
    EXPECT_EQ(st.resizable, c.resizable);
    EXPECT_EQ(st.min_size, c.min_size);
    EXPECT_EQ(st.theme, c.theme);
    EXPECT_EQ(st.rounded_corners, !c.options.framed);
    EXPECT_EQ(popover_find_window(*state(), c.kind), made->label);
  }
  // "Spreadsheet" is not "spreadsheet": it names the menu window, which is reused as it is.
  auto again = popover_window_create(app(), "Spreadsheet", PopoverOptions{"x", 900, 900});
  ASSERT_TRUE(again.has_value());
  EXPECT_FALSE(again->created);
  EXPECT_EQ(window_state(again->label).page.path, "popover.html");
  // This is the size the "tooltip" case gave the window; the 900x900 asked for here is ignored.
  EXPECT_EQ(window_state(again->label).size, (platform::LogicalSize{184, 120}));
}

// Looking up and creating must be done under one lock. Otherwise both threads could find no window
// and each make one.
TEST_F(Popovers, ConcurrentRequestsOfOneKindShareOneWindow) {
  start();
  std::optional<base::Result<PopoverWindow>> first, second;
  std::thread a([&] { first = popover_window_create(app(), "spreadsheet", PopoverOptions{"", 320, 200}); });
  std::thread b([&] { second = popover_window_create(app(), "spreadsheet", PopoverOptions{"", 320, 200}); });
  a.join();
  b.join();
  ASSERT_TRUE(first->has_value() && second->has_value());
  EXPECT_EQ((*first)->label, (*second)->label);
  // Exactly one caller may be told that it created the window; the other is told it was reused.
  EXPECT_NE((*first)->created, (*second)->created);
  int windows = 0;
  for (const std::string& label : app().window_labels()) windows += label.starts_with("popover-spreadsheet-");
  EXPECT_EQ(windows, 1);
}

TEST_F(Popovers, DestroyedWindowsAndFailuresOfCreation) {
  start();
  auto first = popover_window_create(app(), "menu", popover_anchored_options());
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(app().window(first->label)->destroy().has_value());
  // The registry forgets the window only once its destruction has been processed; without this the
  // next request could still meet the old entry.
  settle();
  auto second = popover_window_create(app(), "menu", popover_anchored_options());
  ASSERT_TRUE(second.has_value());
  EXPECT_TRUE(second->created);
  EXPECT_NE(second->label, first->label);
  EXPECT_EQ(popover_find_window(*state(), "menu"), second->label);

  script().inject_fault("create", "popover-connections-*", "no room");
  auto refused = popover_window_create(app(), "connections", PopoverOptions{});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "failed to create popover window: shell refuses: no room");
  // A refused creation must leave no entry behind, or later requests would be given a window that
  // doesn't exist.
  EXPECT_FALSE(popover_find_window(*state(), "connections").has_value());

  // A poisoned registry finds nothing and records nothing: every request makes a window.
  state()->popover_windows.poison();
  auto unrecorded = popover_window_create(app(), "spreadsheet", PopoverOptions{"", 320, 200});
  ASSERT_TRUE(unrecorded.has_value()) << unrecorded.error();
  // The window made just above was not recorded, so the same request creates another one.
  EXPECT_TRUE(popover_window_create(app(), "spreadsheet", PopoverOptions{"", 320, 200})->created);
  state()->popover_windows.clear_poison();
  // Clearing the poison does not bring the two windows back: they were never entered.
  EXPECT_FALSE(popover_find_window(*state(), "spreadsheet").has_value());

  popover_create_lock().poison();
  // Unlike a poisoned registry, a poisoned creation lock stops the request altogether.
  EXPECT_EQ(popover_window_create(app(), "menu", PopoverOptions{}).error(), "popover ensure lock poisoned!");
}

// The anchor is scaled by the parent's monitor, the popover's size by the monitor the anchor falls
// on. If the popover doesn't fit to the right or below, it flips to the other side of the anchor,
// and the result is then kept 8 logical pixels from the edges.
TEST_F(Popovers, PlacementNextToTheAnchorInsideTheWorkArea) {
  start();
  struct Case {
    const char* name;
    std::vector<platform::Monitor> monitors;
    platform::LogicalPosition parent;
    double ax, ay, width, height;
    PopoverPlacement expected;
  };
  const platform::Monitor hd = monitor(0, 0, 1920, 1040);
  // The first case gives 100 + 10 * 1.5 = 115 and a width of 184 * 1.5 = 276. At the right edge
  // 1800 + 184 passes 1920, so x is 1800 - 184 = 1616. In the gap case the anchor at 1050 is on no
  // monitor; the parent's ends at 1000, so x is 1000 - 8 - 184 = 808. With scale 2 the margin is
  // 16: the flip from 3830 gives 3462, which is cut to 3840 - 16 - 368 = 3456.
  const Case cases[] = {
      {"anchor scaled by the parent", {monitor(0, 0, 1920, 1040, 1.5)}, {100, 200}, 10, 10, 184, 120, {115, 215, 276, 180}},
      {"right edge opens to the left", {hd}, {0, 0}, 1800, 100, 184, 120, {1616, 100, 184, 120}},
      {"bottom-right flips both axes", {hd}, {0, 0}, 1800, 1000, 184, 120, {1616, 880, 184, 120}},
      {"a flip past the left margin is clamped", {monitor(0, 0, 400, 400)}, {0, 0}, 100, 10, 350, 100, {8, 10, 350, 100}},
      {"wider than the area keeps the left margin", {monitor(1000, 0, 400, 400)}, {1000, 0}, 100, 10, 500, 100,
       {1008, 10, 500, 100}},
      {"anchor in a gap uses the parent's monitor", {monitor(0, 0, 1000, 800), monitor(1200, 0, 1000, 800)}, {900, 0},
       150, 10, 184, 120, {808, 10, 184, 120}},
      {"the smaller of overlapping areas", {hd, monitor(0, 0, 800, 600, 2)}, {0, 0}, 100, 100, 184, 120,
       {100, 100, 368, 240}},
      {"equal areas: the first listed", {monitor(0, 0, 800, 600), monitor(0, 0, 800, 600, 2)}, {0, 0}, 100, 100, 184,
       120, {100, 100, 184, 120}},
      {"width 0 is one pixel", {hd}, {0, 0}, 10, 10, 0, 0, {10, 10, 1, 1}},
      {"scale 1 parent, scale 2 display", {hd, monitor(1920, 0, 1920, 1040, 2)}, {1900, 100}, 50, 10, 184, 120,
       {1950, 110, 368, 240}},
      {"scale 2 margin", {hd, monitor(1920, 0, 1920, 1040, 2)}, {1900, 100}, 1930, 10, 184, 120, {3456, 110, 368, 240}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script().set_monitors(c.monitors);
    // Parents stay open from case to case, so each needs its own label.
    const std::string label = "parent-" + std::to_string(n++);
    parent_at(label, c.parent.x, c.parent.y);
    auto placed = popover_place(app(), PopoverAnchor{label, c.ax, c.ay}, c.width, c.height);
    ASSERT_TRUE(placed.has_value()) << placed.error();
    EXPECT_EQ(placed->x, c.expected.x);
    EXPECT_EQ(placed->y, c.expected.y);
    EXPECT_EQ(placed->width, c.expected.width);
    EXPECT_EQ(placed->height, c.expected.height);
  }
  EXPECT_EQ(popover_place(app(), PopoverAnchor{"gone", 0, 0}, 1, 1).error(), "popover parent not found: gone");
  script().set_monitors({});
  // "parent-0" is still open, so the failure can only come from the empty monitor list.
  EXPECT_EQ(popover_place(app(), PopoverAnchor{"parent-0", 0, 0}, 1, 1).error(),
            "no monitor available for popover placement");
}

TEST_F(Popovers, OpenedPopoverIsPlacedAndShownWhenItsPageAsksForItsSize) {
  start();
  script().set_monitors({monitor(0, 0, 1920, 1040)});
  parent_at("page", 100, 50);
  base::LogCapture log;
  // The fractions test rounding in two places: the log rounds the anchor itself to (11,0), while
  // placement rounds only after adding the parent's position.
  const Json request{{"kind", "menu"}, {"x", 10.5}, {"y", -0.4}, {"payload", Json{{"items", 3}}}};
  const platform::Reply opened = invoke("open_popover", Json{{"request", request}}, "page");
  ASSERT_TRUE(opened.ok) << opened.json;
  const std::string label = opened.value().get<std::string>();
  EXPECT_TRUE(label.starts_with("popover-menu-"));
  EXPECT_FALSE(window_state(label).visible);
  EXPECT_EQ(events(label, kPopoverPayloadEvent), (std::vector<Json>{Json{{"items", 3}}}));
  EXPECT_TRUE(log.contains("[popover] open kind=menu persistent=false at (11,0) -> " + label));
  // The payload is kept as well as sent, so a page that was not yet listening when the event went
  // out can still fetch it.
  EXPECT_EQ(invoke("get_popover_payload", Json::object(), label).value(), (Json{{"items", 3}}));

  // The page sends this about itself: the label it is invoked with tells which popover to size,
  // place and show.
  const platform::Reply resized = invoke("resize_popover", Json{{"width", 300}, {"height", 200}}, label);
  ASSERT_TRUE(resized.ok) << resized.json;
  const platform::WindowState st = window_state(label);
  EXPECT_TRUE(st.visible);
  EXPECT_TRUE(st.focused);
  EXPECT_EQ(st.position, (platform::LogicalPosition{111, 50}));  // 110.5 and 49.6, halves away from zero
  EXPECT_EQ(st.size, (platform::LogicalSize{300, 200}));
  EXPECT_TRUE(st.rounded_corners);
}

// Each opening replaces both the stored payload and the link to the opener, so the earlier page
// loses its hold on the window.
TEST_F(Popovers, TwoPagesShareTheKindsWindowAndActionsGoToTheLatestOpener) {
  start();
  parent_at("first", 0, 0);
  parent_at("second", 0, 0);
  const auto open = [&](const std::string& page, Json payload) {
    return invoke("open_popover", Json{{"request", Json{{"kind", "menu"}, {"x", 1}, {"y", 2}, {"payload", payload}}}},
                  page)
        .value()
        .get<std::string>();
  };
  const std::string label = open("first", "one");
  EXPECT_EQ(open("second", "two"), label);
  EXPECT_EQ(invoke("get_popover_payload", Json::object(), label).value(), Json("two"));
  ASSERT_TRUE(app().window(label)->show().has_value());

  EXPECT_EQ(invoke("popover_action", Json{{"action", Json{{"pick", 1}}}, {"keepOpen", true}}, label).value(), Json(nullptr));
  EXPECT_TRUE(window_state(label).visible);
  // Sent to every page, the parent among them.
  EXPECT_EQ(events("second", kPopoverActionEvent), (std::vector<Json>{Json{{"pick", 1}}}));
  EXPECT_EQ(events("first", kPopoverActionEvent).size(), 1u);
  invoke("popover_action", Json{{"action", 2}}, label);  // keepOpen absent hides it
  EXPECT_FALSE(window_state(label).visible);
  EXPECT_EQ(events("second", kPopoverActionEvent).size(), 2u);

  // A window with no anchor sends nothing but is still hidden.
  parent_at("popover-stray-1", 0, 0);
  invoke("popover_action", Json{{"action", 3}, {"keepOpen", nullptr}}, "popover-stray-1");
  EXPECT_FALSE(window_state("popover-stray-1").visible);
  EXPECT_EQ(events("second", kPopoverActionEvent).size(), 2u);
  EXPECT_EQ(invoke("get_popover_payload", Json::object(), "popover-stray-1").value(), Json(nullptr));

  // close_popover: a page closes the popovers it opened; a popover closes itself.
  ASSERT_TRUE(app().window(label)->show().has_value());
  // The popover now belongs to "second", so this succeeds without closing anything.
  EXPECT_EQ(invoke("close_popover", Json::object(), "first").value(), Json(nullptr));
  EXPECT_TRUE(window_state(label).visible);
  invoke("close_popover", Json::object(), "second");
  EXPECT_FALSE(window_state(label).visible);
  ASSERT_TRUE(app().window(label)->show().has_value());
  script().inject_fault("hide", label, "stuck");
  // A failed hide comes back as the command's reply, not just as a log line.
  EXPECT_EQ(invoke("close_popover", Json::object(), label).value(), Json("failed to hide popover: shell refuses: stuck"));
}

TEST_F(Popovers, PersistenceFollowsTheLatestOpening) {
  start();
  parent_at("page", 0, 0);
  // Prewarming creates the window without an anchor or a persistent mark, and it stays hidden
  // until a real opening.
  ASSERT_TRUE(invoke("prewarm_popover", Json{{"kind", "spreadsheet"}}, "page").ok);
  const std::string label = *popover_find_window(*state(), "spreadsheet");
  EXPECT_FALSE(window_state(label).visible);
  EXPECT_FALSE(popover_is_persistent(app(), label));

  const Json persistent{{"kind", "spreadsheet"}, {"x", 0}, {"y", 0}, {"payload", nullptr}, {"persistent", true}};
  EXPECT_EQ(invoke("open_popover", Json{{"request", persistent}}, "page").value(), Json(label));
  // The borderless window is reused as it is, marked persistent, and shown at once.
  const platform::WindowState st = window_state(label);
  // A persistent opening of an existing window does not wait for the page's size request, since
  // that page is already there.
  EXPECT_TRUE(st.visible);
  EXPECT_TRUE(st.focused);
  EXPECT_FALSE(st.decorations);
  EXPECT_TRUE(popover_is_persistent(app(), label));
  EXPECT_EQ(events(label, kPopoverPayloadEvent).back(), Json(nullptr));

  // Opening the same kind again without persistence must remove the mark, or the window would go
  // on being treated as a panel.
  const Json anchored{{"kind", "spreadsheet"}, {"x", 0}, {"y", 0}, {"payload", 1}, {"persistent", false}};
  invoke("open_popover", Json{{"request", anchored}}, "page");
  EXPECT_FALSE(popover_is_persistent(app(), label));
}

TEST_F(Popovers, NewPersistentPanelTakesTheRequestsSizeAndTitle) {
  start();
  script().set_monitors({monitor(0, 0, 1920, 1040)});
  parent_at("page", 0, 0);
  // A request may also be an array, read by position: kind, x, y, payload, persistent, width,
  // height, title. The null width falls back to the kind's 760, while the height 300 is taken as
  // given.
  const Json request = Json::array({"connections", 1800, 10, nullptr, true, nullptr, 300, "Links"});
  const std::string label = invoke("open_popover", Json{{"request", request}}, "page").value().get<std::string>();
  const platform::WindowState st = window_state(label);
  EXPECT_EQ(st.title, "Links");
  EXPECT_EQ(st.size, (platform::LogicalSize{760, 300}));
  // 1800 + 760 passes the right edge at 1920, so x is 1800 - 760 = 1040.
  EXPECT_EQ(st.position, (platform::LogicalPosition{1040, 10}));  // opened to the left of the anchor
  EXPECT_FALSE(st.visible);
  EXPECT_TRUE(st.decorations);
  // Its page's size request shows it where it is.
  ASSERT_TRUE(invoke("resize_popover", Json{{"width", 1}, {"height", 1}}, label).ok);
  EXPECT_TRUE(window_state(label).visible);
  // A persistent panel keeps its size: the 1x1 from the page only serves as the signal to show it.
  EXPECT_EQ(window_state(label).size, (platform::LogicalSize{760, 300}));
}

// The whole request is read before anything is done, so a bad one must create no window. In the
// array form the first four elements are required and the other four optional: three are too few
// and nine too many.
TEST_F(Popovers, RequestReadingErrors) {
  start();
  parent_at("page", 0, 0);
  const std::string prefix = "invalid args `request` for command `open_popover`: ";
  struct Case {
    Json request;
    std::string error;
  };
  const Case cases[] = {
      {Json{{"kind", "menu"}, {"x", 1}, {"y", 2}}, "missing field `payload`"},
      {Json{{"kind", "menu"}, {"y", 2}, {"payload", 1}}, "missing field `x`"},
      {Json{{"kind", "menu"}, {"x", "1"}, {"y", 2}, {"payload", 1}}, "invalid type: string \"1\", expected f64"},
      {Json{{"kind", 1}, {"x", 1}, {"y", 2}, {"payload", 1}}, "invalid type: integer `1`, expected a string"},
      {Json{{"kind", "menu"}, {"x", 1}, {"y", 2}, {"payload", 1}, {"persistent", 1}},
       "invalid type: integer `1`, expected a boolean"},
      {Json::array({"menu", 1, 2}), "invalid length 3, expected struct OpenPopoverRequest with 8 elements"},
      {Json::array({"menu", 1, 2, nullptr, false, 1, 2, "t", 9}), "invalid length 9, expected fewer elements in array"},
      {Json("menu"), "invalid type: string \"menu\", expected struct OpenPopoverRequest"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(invoke("open_popover", Json{{"request", c.request}}, "page").value(), Json(prefix + c.error));
  }
  EXPECT_TRUE(window_with_prefix("popover-") == std::nullopt);
  // Four elements are the shortest array accepted.
  EXPECT_EQ(invoke("open_popover", Json{{"request", Json::array({"menu", 1, 2, nullptr})}}, "page").ok, true);
}

TEST_F(Popovers, OpenLinesOnStandardError) {
  start();
  parent_at("page", 0, 0);
  struct Case {
    double x, y;
    const char* at;
  };
  // Halves round away from zero, so -2.5 gives -3. A small negative prints as 0 and not as -0, and
  // 1e3 is written out without an exponent.
  const Case cases[] = {{2.5, -2.5, "(3,-3)"}, {-0.2, 0.49, "(0,0)"}, {1e3, 7, "(1000,7)"}};
  for (const Case& c : cases) {
    base::LogCapture log;
    const Json request{{"kind", "Tooltip"}, {"x", c.x}, {"y", c.y}, {"payload", nullptr}};
    const std::string label = invoke("open_popover", Json{{"request", request}}, "page").value().get<std::string>();
    // The line repeats the kind as the page wrote it, "Tooltip", although the label is that of the
    // menu window.
    EXPECT_EQ(log.lines().back(), std::string("[popover] open kind=Tooltip persistent=false at ") + c.at + " -> " + label);
  }
  // A payload that cannot be delivered is reported and the popover still opens.
  const std::string label = *popover_find_window(*state(), "menu");
  script().inject_fault("emit", label, "closed pipe");
  base::LogCapture log;
  invoke("open_popover", Json{{"request", Json{{"kind", "menu"}, {"x", 0}, {"y", 0}, {"payload", 1}}}}, "page");
  EXPECT_TRUE(log.contains("[popover] failed to deliver payload to " + label + ": shell refuses: closed pipe"));
}

}  // namespace
}  // namespace pelnor::windows
