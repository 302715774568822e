// Presenting: the show window fullscreen on its display, the presenter view on another, swapping
// them, and putting the show window back; waits on a fake clock that moves by itself.
#include <gtest/gtest.h>

#include "base/test/fake_clock.h"
#include "platform/shell/window_queries.h"
#include "tests/app/hub_fixture.h"
#include "windows/presenter.h"

namespace pelnor::windows {
namespace presenter_test {

using base::json::Json;
using std::chrono::milliseconds;

platform::Monitor display(double x, double y, double w, double h) {
  platform::Monitor m;
  m.name = "display";
  m.position = {x, y};
  m.size = {w, h};
  m.work_position = {x, y};
  m.work_size = {w, h - 40};
  return m;
}

class Presenter : public testing_hub::HubFixture {
 protected:
  void SetUp() override {
    *presenter_state().lock_ignoring_poison() = std::nullopt;
    presenter_state().clear_poison();
    waits_.set_auto_advance(true);
  }
  // A show window at a point of the desktop.
  platform::Window show_at(double x, double y, bool maximized = false) const {
    platform::WindowConfig config;
    config.label = "show";
    config.position = platform::LogicalPosition{x, y};
    config.size = {1000, 700};
    config.maximized = maximized;
    config.focused = false;
    return *app().create_window(std::move(config));
  }
  platform::WindowState state_of(std::string_view label) const { return *app().window(label)->state(); }
  milliseconds elapsed_since(base::SteadyTime t) const {
    return std::chrono::duration_cast<milliseconds>(waits_.now() - t);
  }
  base::FakeClock waits_;
};

TEST_F(Presenter, TwoDisplaysOpenThePresenterViewOnTheOther) {
  start();
  script().set_monitors({display(0, 0, 1920, 1080), display(1920, 0, 1920, 1080)});
  show_at(2000, 100);
  auto started = present_start(app(), "show", waits_);
  ASSERT_TRUE(started.has_value()) << started.error();
  EXPECT_EQ(started->dump(), R"({"presenter":true,"displays":2})");
  const platform::WindowState show = state_of("show");
  EXPECT_EQ(show.position, (platform::LogicalPosition{2112, 108}));
  EXPECT_EQ(show.size, (platform::LogicalSize{1536, 864}));
  EXPECT_TRUE(show.fullscreen);
  const platform::WindowState view = state_of("presenter");
  EXPECT_EQ(view.position, (platform::LogicalPosition{40, 40}));
  EXPECT_EQ(view.size, (platform::LogicalSize{1840, 1000}));
  EXPECT_TRUE(view.maximized);
  EXPECT_TRUE(view.visible);
  EXPECT_TRUE(view.focused);
  EXPECT_EQ(view.title, "Presenter view");
  EXPECT_EQ(view.page.path, "presenter.html");
  EXPECT_EQ(view.theme, platform::Theme::Dark);
  EXPECT_EQ(view.min_size, (platform::LogicalSize{720, 420}));
  const PresenterState record = **presenter_state().lock_ignoring_poison();
  EXPECT_EQ(record.show_display, 1u);
  EXPECT_EQ(record.presenter_display, 0u);
  EXPECT_EQ(record.show_x, 2000);
  EXPECT_EQ(record.show_width, 1000u);

  // Swapping: the show window goes to display 0 and the presenter view to display 1.
  ASSERT_TRUE(present_swap(app(), waits_).has_value());
  EXPECT_EQ(state_of("show").position, (platform::LogicalPosition{192, 108}));
  EXPECT_TRUE(state_of("show").fullscreen);
  EXPECT_EQ(state_of("presenter").position, (platform::LogicalPosition{1960, 40}));
  EXPECT_TRUE(state_of("presenter").visible);

  // Ending restores the bounds from before presenting.
  present_end(app(), waits_);
  EXPECT_FALSE(app().window("presenter").has_value());
  EXPECT_EQ(state_of("show").position, (platform::LogicalPosition{2000, 100}));
  EXPECT_EQ(state_of("show").size, (platform::LogicalSize{1000, 700}));
  EXPECT_FALSE(state_of("show").fullscreen);
  EXPECT_TRUE(state_of("show").focused);
  EXPECT_FALSE(presenter_state().lock_ignoring_poison()->has_value());
}

TEST_F(Presenter, DisplayChoiceAndSmallDisplays) {
  start();
  // Three displays, show window on the first: the view goes to the second; a 700 x 400 display
  // gives the view its minimum size.
  script().set_monitors({display(0, 0, 1920, 1080), display(1920, 0, 700, 400), display(2620, 0, 1920, 1080)});
  show_at(10, 10);
  ASSERT_TRUE(present_start(app(), "show", waits_).has_value());
  EXPECT_EQ(state_of("presenter").position, (platform::LogicalPosition{1960, 40}));
  EXPECT_EQ(state_of("presenter").size, (platform::LogicalSize{720, 420}));
  present_end(app(), waits_);
  // A window outside every listed display counts as on the first.
  ASSERT_TRUE(app().window("show")->set_position({-5000, 0}).has_value());
  ASSERT_TRUE(present_start(app(), "show", waits_).has_value());
  EXPECT_EQ((*presenter_state().lock_ignoring_poison())->show_display, 0u);
  present_end(app(), waits_);
  EXPECT_EQ(present_start(app(), "gone", waits_).error(), "The show window is gone.");
}

TEST_F(Presenter, OneDisplayOnlyGoesFullscreen) {
  start();
  script().set_monitors({display(0, 0, 1920, 1080)});
  show_at(10, 10);
  const platform::Reply reply = invoke("present_start", Json::object(), "show");
  ASSERT_TRUE(reply.ok) << reply.json;
  EXPECT_EQ(reply.json, R"({"presenter":false,"displays":1})");
  EXPECT_TRUE(state_of("show").fullscreen);
  EXPECT_EQ(state_of("show").position, (platform::LogicalPosition{10, 10}));
  EXPECT_FALSE(app().window("presenter").has_value());
  EXPECT_EQ(invoke("present_swap", Json::object(), "show").value(), Json(nullptr));
  EXPECT_FALSE(app().window("presenter").has_value());
}

TEST_F(Presenter, SwapAfterADisplayWasUnplugged) {
  start();
  script().set_monitors({display(0, 0, 1920, 1080), display(1920, 0, 1920, 1080)});
  show_at(10, 10);
  ASSERT_TRUE(present_start(app(), "show", waits_).has_value());
  script().set_monitors({display(0, 0, 1920, 1080)});
  EXPECT_EQ(present_swap(app(), waits_).error(), "A display was disconnected.");
  const PresenterState record = **presenter_state().lock_ignoring_poison();
  EXPECT_EQ(record.show_display, 1u);  // exchanged nonetheless
  EXPECT_EQ(record.presenter_display, 0u);
  presenter_state().poison();
  EXPECT_EQ(present_swap(app(), waits_).error(), "presenter state poisoned");
  present_end(app(), waits_);  // never fails
  EXPECT_FALSE(app().window("presenter").has_value());
}

TEST_F(Presenter, EndRestoresAMaximizedWindowAfterItLeftFullscreen) {
  start();
  script().set_monitors({display(0, 0, 1920, 1080), display(1920, 0, 1920, 1080)});
  show_at(10, 10, true);
  ASSERT_TRUE(present_start(app(), "show", waits_).has_value());
  EXPECT_FALSE(state_of("show").maximized);
  // The desktop takes two more questions to leave fullscreen: two polls, then the 700 ms pause.
  platform::set_fullscreen_delay(app(), 2);
  const base::SteadyTime before = waits_.now();
  present_end(app(), waits_);
  EXPECT_EQ(elapsed_since(before), milliseconds(800));
  const platform::WindowState show = state_of("show");
  EXPECT_FALSE(show.fullscreen);
  EXPECT_TRUE(show.maximized);
  EXPECT_EQ(show.position, (platform::LogicalPosition{10, 10}));
  EXPECT_EQ(show.size, (platform::LogicalSize{1000, 700}));
  // With nothing stored, ending removes a leftover presenter view.
  platform::WindowConfig leftover;
  leftover.label = "presenter";
  ASSERT_TRUE(app().create_window(leftover).has_value());
  present_end(app(), waits_);
  EXPECT_FALSE(app().window("presenter").has_value());
}

TEST_F(Presenter, WaitingForFullscreenIsBounded) {
  start();
  const platform::Window show = show_at(10, 10);
  struct Case {
    const char* name;
    bool target;
    int delay;
    bool failing;
    milliseconds elapsed;
  };
  const Case cases[] = {
      {"already fullscreen settles 150 ms", true, 0, false, milliseconds(150)},
      {"windowed settles 700 ms", false, 0, false, milliseconds(700)},
      {"three polls first", true, 3, false, milliseconds(300)},
      {"never there: 2.5 s and no pause", true, 1000, false, milliseconds(2500)},
      {"a failing question counts as there", true, 1000, true, milliseconds(150)},
      {"a failing question counts as there, windowed", false, 1000, true, milliseconds(700)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script().clear_faults();
    platform::set_fullscreen_delay(app(), 0);
    ASSERT_TRUE(show.set_fullscreen(!c.target).has_value());
    (void)platform::window_is_fullscreen(app(), "show");  // the desktop has seen it
    platform::set_fullscreen_delay(app(), c.delay);
    ASSERT_TRUE(show.set_fullscreen(c.target).has_value());
    if (c.failing) script().inject_fault("is_fullscreen", "show", "no answer");
    const base::SteadyTime before = waits_.now();
    presenter_wait_fullscreen(app(), show, c.target, waits_);
    EXPECT_EQ(elapsed_since(before), c.elapsed);
  }
}

}  // namespace presenter_test
}  // namespace pelnor::windows
