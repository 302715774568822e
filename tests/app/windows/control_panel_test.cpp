// The control panel: its first size and place from the primary display, and what opening it with
// and without showing does in each state.
#include <gtest/gtest.h>

#include "app/app_paths.h"
#include "tests/app/hub_fixture.h"
#include "windows/app_state.h"
#include "windows/control_panel.h"
#include "windows/popovers.h"

namespace pelnor::windows {
namespace {

using base::json::Json;

// Checks how the control panel is sized and placed and when it becomes visible. The geometry is a
// plain calculation from the primary display, tested on its own; the other tests open the panel
// through a started hub with a scripted shell. The panel is a popover window, so it goes through
// the popover registries: opening creates it hidden, and a resize request from its own page then
// shows it unless it was only prewarmed.
platform::Monitor display(double x, double y, double w, double h, double scale = 1) {
  platform::Monitor m;
  m.name = "display";
  m.position = {x, y};
  m.size = {w, h};
  m.work_position = {x, y};
  m.work_size = {w, h};
  m.scale_factor = scale;
  return m;
}

// The panel takes the full work height, at least 560, and is centred across: (1512 - 1180) / 2 =
// 166. Physical sizes are divided by the scale first, so 3840 at scale 2 is 1920 wide and gives
// (1920 - 1400) / 2 = 260. An area narrower than 960 is filled from edge to edge.
TEST(ControlPanelGeometry, SizedFromThePrimaryWorkArea) {
  struct Case {
    const char* name;
    std::optional<platform::Monitor> primary;
    ControlPanelGeometry expected;
  };
  const Case cases[] = {
      {"default width", display(0, 0, 1512, 945), {166, 0, 1180, 945}},
      {"capped at 1400", display(0, 0, 2560, 1400), {580, 0, 1400, 1400}},
      {"scale 2", display(0, 0, 3840, 2100, 2), {260, 0, 1400, 1050}},
      {"narrower than 960", display(100, 0, 900, 800), {100, 0, 900, 800}},
      {"lower than 560", display(0, 20, 1512, 500), {166, 20, 1180, 560}},
      {"scale below 1 counts as 1", display(0, 0, 1512, 945, 0.5), {166, 0, 1180, 945}},
      {"no display", std::nullopt, {80, 40, 1180, 900}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ControlPanelGeometry g = control_panel_geometry(c.primary);
    // Compared with a tolerance because the sizes and offsets come from floating-point arithmetic.
    EXPECT_NEAR(g.x, c.expected.x, 1e-9);
    EXPECT_NEAR(g.y, c.expected.y, 1e-9);
    EXPECT_NEAR(g.width, c.expected.width, 1e-9);
    EXPECT_NEAR(g.height, c.expected.height, 1e-9);
  }
}

class ControlPanel : public testing_hub::HubFixture {
 protected:
  // The panel's label ends in a generated part, so it is found by prefix. A panel must exist, as
  // the result is dereferenced unchecked.
  platform::WindowState panel_state() const { return *window_with_prefix("popover-control-panel-")->state(); }
  std::string panel_label() const { return window_with_prefix("popover-control-panel-")->label(); }
  bool prewarmed() const { return hidden_popovers().lock_ignoring_poison()->contains(panel_label()); }
  // Stands in for the panel's page reporting that it is ready, and is therefore sent from the
  // panel's own window.
  platform::Reply page_resize() const {
    return invoke("resize_popover", Json{{"width", 10}, {"height", 10}}, panel_label());
  }
};

TEST_F(ControlPanel, TheDisplayAtTheOriginIsThePrimary) {
  start();
  script().set_monitors({display(-1920, 0, 1920, 1080), display(0, 0, 2560, 1400)});
  EXPECT_EQ(control_panel_display(app())->size, (platform::LogicalSize{2560, 1400}));
  // With no display at the origin, the first one listed is taken.
  script().set_monitors({display(3000, 0, 1920, 1080), display(5000, 0, 2560, 1400)});
  EXPECT_EQ(control_panel_display(app())->size, (platform::LogicalSize{1920, 1080}));
  script().set_monitors({});
  EXPECT_FALSE(control_panel_display(app()).has_value());
}

TEST_F(ControlPanel, OpenedWithShowAppearsWhenItsPageAsks) {
  start();
  script().set_monitors({display(0, 0, 1512, 945)});
  ASSERT_TRUE(control_panel_open(app(), true).has_value());
  platform::WindowState st = panel_state();
  // Showing waits for the page, so opening with show must leave the window invisible until the
  // resize request below.
  EXPECT_FALSE(st.visible);
  EXPECT_EQ(st.page.path, "control-panel.html");
  EXPECT_EQ(st.title, app::product_display_name());
  EXPECT_NEAR(st.size.width, 1180, 1e-9);
  EXPECT_EQ(st.size.height, 945);
  EXPECT_NEAR(st.position.x, 166, 1e-9);
  EXPECT_FALSE(st.decorations);
  EXPECT_FALSE(st.skip_taskbar);
  EXPECT_EQ(state()->popover_payloads.lock_ignoring_poison()->at(panel_label()), (Json{{"kind", "control-panel"}}));
  // Persistent and prewarmed are separate marks. This panel has only the first, which is why its
  // page's request may show it.
  EXPECT_TRUE(popover_is_persistent(app(), panel_label()));
  EXPECT_FALSE(prewarmed());
  ASSERT_TRUE(page_resize().ok);
  EXPECT_TRUE(panel_state().visible);
  EXPECT_TRUE(panel_state().focused);
}

TEST_F(ControlPanel, ShowAndHideStates) {
  start();
  // No panel, without show: made hidden and kept hidden when its page asks to be shown.
  ASSERT_TRUE(control_panel_open(app(), false).has_value());
  EXPECT_TRUE(prewarmed());
  // The request succeeds but must not show the panel: the prewarmed mark holds it back until
  // somebody opens it with show.
  ASSERT_TRUE(page_resize().ok);
  EXPECT_FALSE(panel_state().visible);
  // Hidden, with show: shown where it was.
  ASSERT_TRUE(window_with_prefix("popover-control-panel-")->set_position({5, 6}).has_value());
  // Must neither create a second panel nor compute the place again, which would overwrite the
  // position set above.
  ASSERT_TRUE(control_panel_open(app(), true).has_value());
  EXPECT_TRUE(panel_state().visible);
  EXPECT_TRUE(panel_state().focused);
  EXPECT_EQ(panel_state().position, (platform::LogicalPosition{5, 6}));
  // Visible, without show: left as it is.
  ASSERT_TRUE(control_panel_open(app(), false).has_value());
  EXPECT_TRUE(panel_state().visible);
  // Each match adds 1, so one panel at the end proves that all the openings above reused the same
  // window.
  int panels = 0;
  for (const std::string& label : app().window_labels()) panels += label.starts_with("popover-control-panel-");
  EXPECT_EQ(panels, 1);
  // Hidden: focusing the existing one shows it; destroyed: there is none.
  ASSERT_TRUE(window_with_prefix("popover-control-panel-")->hide().has_value());
  EXPECT_TRUE(control_panel_focus_existing(app()));
  EXPECT_TRUE(panel_state().visible);
  ASSERT_TRUE(window_with_prefix("popover-control-panel-")->destroy().has_value());
  // Lets the destruction be processed before the next lookup.
  settle();
  EXPECT_FALSE(control_panel_focus_existing(app()));
  EXPECT_FALSE(window_with_prefix("popover-control-panel-").has_value());
}

TEST_F(ControlPanel, CreationErrorsArePassedOn) {
  start();
  script().inject_fault("create", "popover-control-panel-*", "no room");
  // The text is that of the popover creation, passed on without any wording of the panel's own.
  EXPECT_EQ(control_panel_open(app(), true).error(), "failed to create popover window: shell refuses: no room");
}

}  // namespace
}  // namespace pelnor::windows
