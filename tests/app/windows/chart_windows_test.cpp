// Chart editor windows: size and display fit, revealing, the list, force-closing, finding a
// window by its file, and handing windows to assistants.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "app/app_paths.h"
#include "base/test/log_capture.h"
#include "testing/temp_home.h"
#include "tests/app/hub_fixture.h"
#include "windows/app_state.h"
#include "windows/chart_reports.h"
#include "windows/chart_windows.h"

namespace pelnor::windows {
namespace {

using base::json::Json;

// Drives the chart window calls through a hub whose shell is scripted, so a test can set the
// displays, make one shell call fail and read back the resulting window. Except for the plain size
// calculation, each test calls start() first, opens windows through the real calls or plants bare
// ones by label, then compares the window's state with the shared registries in state(). The label
// prefix decides how a window is treated: "chart-" is an editor, "chart-file-" a renderer. Tests
// that poison a lock do it last, because later calls needing that lock fail.
Json payload_with_canvas(Json canvas) { return Json{{"initialCd", Json{{"canvas", std::move(canvas)}}}}; }

// The "[popup]" lines among the captured ones.
std::vector<std::string> popup_lines(const base::LogCapture& log) {
  // The lines keep the order they were logged in, so a test can compare the whole vector, and an
  // empty result means that nothing was reported about sizes.
  std::vector<std::string> out;
  for (const std::string& line : log.lines())
    if (line.starts_with("[popup]")) out.push_back(line);
  return out;
}

class ChartWindows : public testing_hub::HubFixture {
 protected:
  // The label must belong to an open window, since both the lookup and the state are dereferenced
  // unchecked.
  platform::WindowState window_state(const std::string& label) const { return *app().window(label)->state(); }
  // Returns an empty label when opening fails. The failure is recorded with EXPECT because ASSERT
  // can't be used in a function that returns a value, so the test runs on.
  std::string open(Json payload, bool background = false, bool visible = true) {
    auto label = chart_window_open(app(), std::move(payload), background, visible);
    EXPECT_TRUE(label.has_value()) << (label ? "" : label.error());
    return label.value_or("");
  }
  // The work area equals the whole display, with no room taken by a taskbar, so the limits in the
  // expected numbers are simply w and h.
  void one_monitor(double x, double y, double w, double h) {
    platform::Monitor m;
    m.name = "display";
    m.position = {x, y};
    m.size = {w, h};
    m.work_position = {x, y};
    m.work_size = {w, h};
    script().set_monitors({m});
  }
};

// The frame adds 280 to the canvas width and 28 to its height: 800x450 becomes 1080x478. Both
// numbers must be present, numeric and above zero; otherwise the whole canvas is ignored and
// 1180x703 is used, never a mix of one given and one default side.
TEST(ChartWindowSize, CanvasPlusTheEditorsFrameElseTheDefault) {
  struct Case {
    const char* name;
    Json payload;
    platform::LogicalSize size;
  };
  const Case cases[] = {
      {"canvas", payload_with_canvas({{"width", 800}, {"height", 450}}), {1080, 478}},
      {"fractions", payload_with_canvas({{"width", 800.5}, {"height", 0.5}}), {1080.5, 28.5}},
      {"zero width", payload_with_canvas({{"width", 0}, {"height", 450}}), {1180, 703}},
      {"negative height", payload_with_canvas({{"width", 800}, {"height", -1}}), {1180, 703}},
      {"missing height", payload_with_canvas({{"width", 800}}), {1180, 703}},
      {"text value", payload_with_canvas({{"width", "800"}, {"height", 450}}), {1180, 703}},
      {"canvas not an object", payload_with_canvas(Json::array({800, 450})), {1180, 703}},
      {"no chart", Json{{"initialCd", nullptr}}, {1180, 703}},
      {"no payload object", Json(nullptr), {1180, 703}},
  };
  for (const Case& c : cases) EXPECT_EQ(chart_window_size(c.payload), c.size) << c.name;
}

TEST_F(ChartWindows, OpeningBuildsTheEditorInFrontSizedToItsChart) {
  start();
  const std::string label = open(payload_with_canvas({{"width", 800}, {"height", 450}}));
  EXPECT_TRUE(label.starts_with("chart-"));
  // Six characters for "chart-" and 36 for the unique part.
  EXPECT_EQ(label.size(), 6u + 36u);
  const auto st = window_state(label);
  EXPECT_EQ(st.size, (platform::LogicalSize{1080, 478}));
  EXPECT_EQ(st.title, "Untitled \u2013 " + app::product_display_name());
  EXPECT_EQ(st.page.path, "index.html");
  EXPECT_EQ(st.min_size, (platform::LogicalSize{320, 240}));
  EXPECT_FALSE(st.decorations);
  EXPECT_TRUE(st.visible);
  EXPECT_TRUE(st.focused);
  EXPECT_FALSE(st.skip_taskbar);
  EXPECT_TRUE(state()->boot_payloads.lock_ignoring_poison()->contains(label));
  // at() needs an entry to exist, so this checks two things: opening registered the window, and it
  // is not yet marked ready.
  EXPECT_FALSE(state()->mcp_ready.lock_ignoring_poison()->at(label));

  // An assistant's hidden window: no taskbar button, unfocused, listed as staged.
  const std::string hidden = open(Json::object(), true, false);
  EXPECT_FALSE(window_state(hidden).visible);
  EXPECT_TRUE(window_state(hidden).skip_taskbar);
  EXPECT_FALSE(window_state(hidden).focused);
  EXPECT_TRUE(chart_window_is_hidden(hidden));
  // Its build failure is reported with the shell's text, the registry entries stay.
  script().inject_fault("create", "chart-*", "no room", 1);
  auto failed = chart_window_open(app(), Json::object());
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "failed to create popup window: shell refuses: no room");
  state()->window_states.poison();
  // The earlier fault was set for one creation only, so this opening fails on the poisoned
  // registry and not on the shell.
  auto poisoned = chart_window_open(app(), Json::object());
  ASSERT_FALSE(poisoned.has_value());
  EXPECT_EQ(poisoned.error(), "failed to lock window states");
}

// Width and height are limited separately. The chart asks for 1500.5 + 280 = 1780.5 by 300 + 28 =
// 328; on a 1000x600 display only the width is cut.
TEST_F(ChartWindows, ASizeTooLargeForTheDisplayIsClampedAndTheWindowMovedInside) {
  start();
  one_monitor(0, 0, 1000, 600);
  base::LogCapture log;
  const std::string label = open(payload_with_canvas({{"width", 1500.5}, {"height", 300}}));
  auto st = window_state(label);
  EXPECT_EQ(st.size, (platform::LogicalSize{1000, 328}));
  // A window as wide as the display can only start at x 0, while y 100 may stay because 100 + 328
  // is within 600.
  EXPECT_EQ(st.position, (platform::LogicalPosition{0, 100}));
  EXPECT_EQ(popup_lines(log),
            std::vector<std::string>{"[popup] clamped " + label + " to the display: 1780.5x328 -> 1000x328"});

  // A size that fits is applied without a line; the window is moved back inside.
  log.clear();
  // Put near the bottom-right corner on purpose: at 400x300 the window would reach 1300x800, so
  // the resize has to pull it back to 1000 - 400 = 600 and 600 - 300 = 300.
  ASSERT_TRUE(app().window(label)->set_position({900, 500}).has_value());
  // Unlike opening, resizing takes the window's own size, so no frame is added to 400x300.
  ASSERT_TRUE(chart_window_resize(app(), label, 400, 300).has_value());
  st = window_state(label);
  EXPECT_EQ(st.size, (platform::LogicalSize{400, 300}));
  EXPECT_EQ(st.position, (platform::LogicalPosition{600, 300}));
  EXPECT_TRUE(popup_lines(log).empty());

  // With no monitor known the size is applied as asked and the window stays where it is.
  script().set_monitors({});
  ASSERT_TRUE(chart_window_resize(app(), label, 5000, 4000).has_value());
  st = window_state(label);
  EXPECT_EQ(st.size, (platform::LogicalSize{5000, 4000}));
  EXPECT_EQ(st.position, (platform::LogicalPosition{600, 300}));
  EXPECT_TRUE(popup_lines(log).empty());

  EXPECT_EQ(chart_window_resize(app(), "chart-gone", 1, 1).error(), "window not found: chart-gone");
  script().inject_fault("set_size", label, "busy", 1);
  EXPECT_EQ(chart_window_resize(app(), label, 10, 10).error(), "failed to resize window: shell refuses: busy");
}

// The label is judged before the window is looked up. An open renderer or popover is refused for
// its kind, and only a label that could be an editor's gets the answer that it is not open.
TEST_F(ChartWindows, FocusRevealsOnlyChartEditors) {
  start();
  make_window("chart-file-x");
  make_window("popover-menu-x");
  const std::pair<const char*, const char*> refusals[] = {
      {"chart-file-x", "not a chart window"},
      {"popover-menu-x", "not a chart window"},
      {"main", "not a chart window"},
      {"chart-closed", "chart window is not open"},
  };
  for (const auto& [label, text] : refusals) EXPECT_EQ(chart_window_focus(app(), label).error(), text) << label;

  const std::string label = open(Json::object(), true, false);
  script().inject_fault("show", label, "no", 1);
  EXPECT_EQ(chart_window_focus(app(), label).error(), "failed to show chart window: shell refuses: no");
  // The show fault was used up by the call before, so this one gets past showing and stops at the
  // focus step.
  script().inject_fault("set_focus", label, "no", 1);
  EXPECT_EQ(chart_window_focus(app(), label).error(), "failed to focus chart window: shell refuses: no");

  const std::string hidden = open(payload_with_canvas({{"width", 800}, {"height", 450}}), true, false);
  ASSERT_TRUE(chart_window_focus(app(), hidden).has_value());
  const auto st = window_state(hidden);
  EXPECT_TRUE(st.visible);
  EXPECT_TRUE(st.focused);
  // Revealing must undo everything that staging set: the window gains its taskbar button and
  // leaves the hidden record, but keeps the size fitted to its chart.
  EXPECT_FALSE(st.skip_taskbar);
  EXPECT_EQ(st.size, (platform::LogicalSize{1080, 478}));
  EXPECT_FALSE(chart_window_is_hidden(hidden));
  for (const ChartWindowEntry& e : chart_windows_list(app())) {
    if (e.label == hidden) {
      EXPECT_FALSE(e.staged);
    }
  }
}

// Names come from the window titles: the leading bullet and the trailing product name are cut, and
// a bare "Untitled" is listed as "Untitled chart".
TEST_F(ChartWindows, TheListHoldsChartEditorsByDocumentName) {
  start();
  const std::string product = app::product_display_name();
  auto titled = [&](const std::string& title, bool hidden = false) {
    const std::string label = open(Json::object(), hidden, !hidden);
    EXPECT_TRUE(app().window(label)->set_title(title).has_value());
    return label;
  };
  const std::string sales = titled("\u2022 Sales \u2013 " + product);
  const std::string untitled = titled("Untitled \u2013 " + product);
  const std::string beta = titled("beta \u2013 " + product, true);
  const std::string alpha = titled("Alpha \u2013 " + product);
  const std::string beta_again = titled("beta \u2013 " + product);
  // Neither of these may appear in the list, although the first one's label also starts with
  // "chart-".
  make_window("chart-file-renderer");
  make_window("popover-menu-1");
  const auto list = chart_windows_list(app());
  std::vector<std::pair<std::string, std::string>> got;
  for (const ChartWindowEntry& e : list) got.emplace_back(e.label, e.title);
  // The order ignores case: by bytes "Sales" would come before "beta". The two windows named
  // "beta" stay in the order they were opened.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {alpha, "Alpha"}, {beta, "beta"}, {beta_again, "beta"}, {sales, "Sales"}, {untitled, "Untitled chart"}};
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(list[1].staged);
  EXPECT_FALSE(list[2].staged);
}

TEST_F(ChartWindows, ForceCloseLetsTheCloseThroughOrSaysWhyNot) {
  start();
  const std::string label = open(Json::object());
  // Unsaved changes would normally call for a prompt on closing, which makes the empty dialog log
  // below meaningful.
  ASSERT_TRUE(invoke("patch_window_state", Json{{"isDirty", true}}, label).ok);
  ASSERT_TRUE(chart_window_force_close(app(), label).has_value());
  // The window is gone only after the pending close events have run.
  settle();
  EXPECT_FALSE(app().window(label).has_value());
  EXPECT_TRUE(script().dialog_log().empty());  // no unsaved-changes prompt
  EXPECT_EQ(chart_window_force_close(app(), label).error(), "window not found: " + label);

  const std::string other = open(Json::object());
  script().inject_fault("destroy", other, "stuck", 1);
  EXPECT_EQ(chart_window_force_close(app(), other).error(), "failed to destroy window: shell refuses: stuck");
  // The label is recorded before the window is destroyed and is not taken back on failure, so the
  // permission to close without a prompt outlives the failed attempt.
  EXPECT_TRUE(state()->force_close_windows.lock_ignoring_poison()->contains(other));
  state()->force_close_windows.poison();
  EXPECT_EQ(chart_window_force_close(app(), other).error(), "failed to lock force close windows");
}

// A renderer is sized like an editor, 100 + 280 by 100 + 28, but its label keeps it out of what is
// offered to users.
TEST_F(ChartWindows, RenderersAreHiddenAndForgottenWhenTheyCannotBeBuilt) {
  start();
  auto label = chart_renderer_window_open(app(), payload_with_canvas({{"width", 100}, {"height", 100}}));
  ASSERT_TRUE(label.has_value());
  EXPECT_TRUE(label->starts_with("chart-file-"));
  const auto st = window_state(*label);
  EXPECT_EQ(st.title, "Halvestrom renderer");
  EXPECT_FALSE(st.visible);
  EXPECT_TRUE(st.skip_taskbar);
  EXPECT_EQ(st.size, (platform::LogicalSize{380, 128}));
  // "Hidden" here means a staged editor waiting to be revealed, so an invisible renderer does not
  // count.
  EXPECT_FALSE(chart_window_is_hidden(*label));

  script().inject_fault("create", "chart-file-*", "no", 1);
  auto failed = chart_renderer_window_open(app(), Json::object());
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "failed to create the chart renderer: shell refuses: no");
  // Only the first renderer's payload may remain. A failed renderer has to remove its own entry,
  // because no window exists whose closing could do it.
  for (const auto& [l, payload] : *state()->boot_payloads.lock_ignoring_poison())
    EXPECT_TRUE(l == *label) << "left behind: " << l;
}

TEST_F(ChartWindows, FindingAWindowByItsFileCanonicalisesBothPaths) {
  start();
  testing::TempDir dir;
  // The directory has to exist so that the route through "sub/.." below leads to the real file.
  std::filesystem::create_directory(dir.path() / "sub");
  const auto file = dir.path() / "report.png";
  std::ofstream(file) << "x";
  const std::string label = open(Json::object());
  ASSERT_TRUE(invoke("patch_window_state", Json{{"filePath", file.string()}, {"isDirty", false}}, label).ok);
  EXPECT_EQ(chart_window_find_by_path(app(), file.string()), label);
  EXPECT_EQ(chart_window_find_by_path(app(), (dir.path() / "sub" / ".." / "report.png").string()), label);
  EXPECT_EQ(chart_window_find_by_path(app(), (dir.path() / "other.png").string()), std::nullopt);
  // With the registry unreadable the search answers as if no window had the file, whereas opening
  // a window reports an error.
  state()->window_states.poison();
  EXPECT_EQ(chart_window_find_by_path(app(), file.string()), std::nullopt);
}

TEST_F(ChartWindows, AssistantsGetTheSmallestIdleWindowOrANewOne) {
  start();
  auto editor = [&](const std::string& label) {
    make_window(label);
    ASSERT_TRUE(window_registry_add(app(), label, Json::object()).has_value());
  };
  // Created out of label order, so that picking "chart-d-idle" first shows the choice goes by
  // label and not by age.
  editor("chart-d-idle");
  editor("chart-b-file");
  editor("chart-a-dirty");
  editor("chart-c-handed");
  editor("chart-e-idle");
  // Has no file and no changes, yet must never be handed out, because it is a renderer.
  make_window("chart-file-0");
  (**state()->window_states.lock())["chart-b-file"] = WindowState{"/tmp/b.png", false};
  (**state()->window_states.lock())["chart-a-dirty"] = WindowState{std::nullopt, true};
  assistant_chart_window_mark(app(), "chart-c-handed");
  EXPECT_EQ(assistant_chart_window_acquire(app()), "chart-d-idle");
  // Acquiring marks the window as handed out, so the same call now moves on to the next idle one.
  EXPECT_EQ(assistant_chart_window_acquire(app()), "chart-e-idle");
  // None left: a new window in the background, fitted, marked, without a chart.
  auto fresh = assistant_chart_window_acquire(app());
  ASSERT_TRUE(fresh.has_value());
  EXPECT_TRUE(is_chart_editor_label(*fresh));
  EXPECT_TRUE(state()->mcp_windows.lock_ignoring_poison()->contains(*fresh));
  const Json payload = state()->boot_payloads.lock_ignoring_poison()->at(*fresh);
  EXPECT_TRUE(payload["initialCd"].is_null());
  EXPECT_TRUE(payload["documentCreatedAt"].is_string());
  EXPECT_FALSE(payload.contains("useChartDefaults"));

  state()->mcp_create_lock.poison();
  EXPECT_EQ(assistant_chart_window_acquire(app()).error(), "failed to lock mcp create");
}

// Choosing and marking must happen as one step. If two threads could both see the same idle window
// before either marked it, fewer than eight labels would come back.
TEST_F(ChartWindows, AssistantsAskingAtOnceGetDifferentWindows) {
  start();
  for (int i = 0; i < 3; ++i) {
    const std::string label = "chart-idle-" + std::to_string(i);
    make_window(label);
  }
  // Sized before the threads start, so each thread writes its own element and the vector never
  // reallocates under them.
  std::vector<std::string> got(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] { got[i] = assistant_chart_window_acquire(app()).value_or("(error)"); });
  }
  for (auto& t : threads) t.join();
  const std::set<std::string> distinct(got.begin(), got.end());
  EXPECT_EQ(distinct.size(), 8u);
  EXPECT_FALSE(distinct.contains("(error)"));
  // Idle windows are used up before new ones are made: three of the eight requests get these and
  // five get new windows.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(distinct.contains("chart-idle-" + std::to_string(i)));
}

}  // namespace
}  // namespace pelnor::windows
