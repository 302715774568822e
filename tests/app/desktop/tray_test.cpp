// The tray icon: its menu, pictures, build failures and click rules.
#include <gtest/gtest.h>

#include "desktop/hub_status.h"
#include "desktop/tray.h"
#include "tests/app/hub_fixture.h"

using namespace pelnor::desktop;

namespace pelnor {
namespace {

using base::json::Json;

// Checks the tray that start-up builds, the pixels of its pictures, and what a rebuild or a click
// does to it. TrayTest cases need the running shell, while the TrayPictures cases call the picture
// functions on their own. The failure test rebuilds the tray again and again in one shell, so each
// fault or poisoned lock has to be gone before the next step.
class TrayTest : public testing_hub::HubFixture {};

TEST_F(TrayTest, MenuModelAndIconSettings) {
  start();
  auto tray = app().tray(kTrayId);
  ASSERT_TRUE(tray && tray->menu);
  EXPECT_EQ(tray->tooltip, std::optional<std::string>("Pelnor"));
  // A left click is kept for opening the panel, so it must not open the menu.
  EXPECT_FALSE(tray->show_menu_on_left_click);
  EXPECT_FALSE(tray->icon_as_template);
  // An empty id stands for a separator. The text of the status line is left empty here because it
  // changes with readiness; that item is checked for being disabled and having an icon instead.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"tray_open_hub", "Open Pelnor"}, {"tray_new_chat", "New Chat"}, {"", ""},
      {"tray_agent_status", ""},        {"", ""},                      {"tray_settings", "Settings"},
      {"quit_app", "Quit Pelnor"}};
  ASSERT_EQ(tray->menu->items.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& item = tray->menu->items[i];
    SCOPED_TRACE(i);
    EXPECT_FALSE(item.accelerator.has_value());
    if (expected[i].first.empty()) {
      EXPECT_EQ(item.kind, platform::MenuItemKind::Separator);
      continue;
    }
    EXPECT_EQ(item.id, expected[i].first);
    if (item.id == kTrayStatusItemId) {
      EXPECT_FALSE(item.enabled);
      EXPECT_TRUE(item.icon.has_value());
    } else {
      EXPECT_EQ(item.text, expected[i].second);
      EXPECT_TRUE(item.enabled);
    }
  }
}

TEST(TrayPictures, AgentStatusDot) {
  for (bool ready : {true, false}) {
    const auto dot = agent_status_dot(ready);
    // 32 x 32 pixels with 4 bytes each make 4096.
    ASSERT_EQ(dot.rgba.size(), 4096u);
    // Alpha is the fourth byte of a pixel. For (15, 15) the index is (15 * 32 + 15) * 4 + 3 =
    // 1983.
    auto alpha = [&](int x, int y) { return dot.rgba[(y * 32 + x) * 4 + 3]; };
    // The width is even, so the centre lies between pixels 15 and 16, and all four pixels around
    // it must be opaque.
    EXPECT_EQ(alpha(15, 15), 255);
    EXPECT_EQ(alpha(16, 16), 255);
    EXPECT_EQ(alpha(15, 16), 255);
    EXPECT_EQ(alpha(16, 15), 255);
    // The rim fades with distance from the centre at (16, 16). The middle of pixel (20, 15) is
    // about 4.53 away and has alpha 247; that of (19, 19) is about 4.95 away and has 140.
    EXPECT_EQ(alpha(20, 15), 247);
    EXPECT_EQ(alpha(19, 19), 140);
    EXPECT_EQ(alpha(0, 0), 0);
    int opaque = 0, partial = 0;
    for (std::size_t i = 0; i < dot.rgba.size(); i += 4) {
      opaque += dot.rgba[i + 3] == 255;
      partial += dot.rgba[i + 3] != 0 && dot.rgba[i + 3] != 255;
      const std::array<int, 3> rgb{dot.rgba[i], dot.rgba[i + 1], dot.rgba[i + 2]};
      // The colour is the same in each pixel, also in the fully transparent ones; alpha alone
      // draws the shape.
      EXPECT_EQ(rgb, ready ? (std::array<int, 3>{52, 199, 89}) : (std::array<int, 3>{255, 59, 48}));
    }
    // 60 opaque and 28 partial pixels make 88 of the 1024; the other 936 are fully transparent.
    EXPECT_EQ(opaque, 60);
    EXPECT_EQ(partial, 28);
  }
}

TEST(TrayPictures, GlyphAndItsInversion) {
  auto plain = tray_template_icon(false);
  auto inverted = tray_template_icon(true);
  ASSERT_TRUE(plain && inverted);
  EXPECT_EQ(plain->width, 44u);
  EXPECT_EQ(plain->height, 44u);
  ASSERT_EQ(plain->rgba.size(), inverted->rgba.size());
  bool drawn = false;
  for (std::size_t i = 0; i < plain->rgba.size(); i += 4) {
    // Each colour channel is mirrored, so 0 becomes 255 and 40 becomes 215. Alpha is kept, so both
    // glyphs have the same outline.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(inverted->rgba[i + c], 255 - plain->rgba[i + c]);
    EXPECT_EQ(inverted->rgba[i + 3], plain->rgba[i + 3]);
    // Looks for at least one opaque pixel with no red in it. A fully transparent picture would
    // pass the inversion checks too.
    drawn |= plain->rgba[i + 3] == 255 && plain->rgba[i] == 0;
  }
  EXPECT_TRUE(drawn);
  // Starts like a PNG signature but goes wrong after the 'G', so the decoder must return no value.
  const std::uint8_t junk[] = {0x89, 'P', 'N', 'G', 0, 1, 2};
  EXPECT_FALSE(png_decode_rgba(junk).has_value());
}

TEST_F(TrayTest, EachFailingStepGivesItsText) {
  start();
  struct Case {
    const char* operation;
    const char* label;
    const char* prefix;
  };
  const Case cases[] = {
      {"menu_item", "tray_open_hub", "failed to build tray Open item: "},
      {"menu_item", "tray_new_chat", "failed to build tray New Chat item: "},
      {"menu_item", "tray_settings", "failed to build tray Settings item: "},
      {"menu_item", "tray_agent_status", "failed to build tray status item: "},
      {"separator", "tray-separator", "failed to build tray separator: "},
      {"separator", "tray-status-separator", "failed to build tray status separator: "},
      {"menu_item", "quit_app", "failed to build tray Quit item: "},
      {"menu", "hub-background", "failed to build tray menu: "},
      {"decode", "tray-glyph", "failed to decode tray template icon: "},
      {"tray", "hub-background", "failed to create background tray icon: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    // The final 1 limits the fault to one use, so it is spent by this build and does not reach the
    // next case.
    script().inject_fault(c.operation, c.label, "no", 1);
    auto built = tray_build(app());
    ASSERT_FALSE(built.has_value());
    EXPECT_EQ(built.error(), std::string(c.prefix) + "shell refuses: no");
  }
  auto lifecycle = app().try_state<LifecycleState>();
  lifecycle->tray_icon.poison();
  EXPECT_EQ(tray_build(app()).error(), "background tray state lock poisoned");
  // Cleared before the other lock is poisoned, so that the next error can only come from that
  // second lock.
  lifecycle->tray_icon.clear_poison();
  lifecycle->tray_status_item.poison();
  EXPECT_EQ(tray_build(app()).error(), "tray agent status lock poisoned");
  lifecycle->tray_status_item.clear_poison();
}

TEST_F(TrayTest, RightPressSwallowsTheNextLeftRelease) {
  start();
  auto panel_open = [&] { return window_with_prefix("popover-").has_value(); };
  // With all windows gone, a popover found later must have been opened by the clicks below.
  for (platform::Window& w : app().windows()) (void)w.destroy();
  settle();
  // Sends one half of a click, either the press or the release, and lets the shell act on it.
  auto click = [&](platform::MouseButton button, bool up) {
    platform::TrayEvent e;
    e.id = kTrayId;
    e.button = button;
    e.button_up = up;
    ASSERT_TRUE(script().tray_event(e).has_value());
    settle();
  };
  // The right press arms the rule and the right release does not use it up. The first left release
  // is swallowed and disarms it, so the second one opens the panel.
  click(platform::MouseButton::Right, false);
  click(platform::MouseButton::Right, true);
  click(platform::MouseButton::Left, true);
  EXPECT_FALSE(panel_open());
  click(platform::MouseButton::Left, true);
  EXPECT_TRUE(panel_open());
}

}  // namespace
}  // namespace pelnor
