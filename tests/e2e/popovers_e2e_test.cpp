// The real executable on two displays: a page opens a menu popover next to a point of its window,
// the popover's page sizes it and reports an action, losing the focus hides it, and presenting
// puts the page's window fullscreen with a presenter view on the other display and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "hub_process.h"
#include "testing/eventually.h"
#include "testing/shell/fake_page.h"
#include "testing/temp_home.h"

namespace pelnor {
namespace {

using namespace std::chrono_literals;
using base::json::Json;
using testing::eventually;

TEST(PopoversProcess, MenuPopoverAndPresenterOnTwoDisplays) {
  testing::TempDir home, logs;
  e2e::Child hub(PELNOR_BINARY, {}, e2e::eval_env(home.path()), {.stderr_file = logs.path() / "hub-stderr.txt"});
  ASSERT_TRUE(hub.started());
  ASSERT_TRUE(eventually([&] { return testing::read_bytes(home.path() / "mcp-port").ends_with("\n"); }, 15s))
      << hub.stderr_text();
  const std::filesystem::path socket = home.path() / "shell-driver.sock";
  auto main_page = testing::RemotePage::attach(socket, {"", "control-panel.html"});
  ASSERT_TRUE(main_page.has_value()) << main_page.error();
  testing::RemotePage& page = **main_page;
  ASSERT_TRUE(page.wait_attached(10s)) << hub.stderr_text();
  const std::string main_label = page.label();
  auto window = [&](const std::string& label) {
    auto w = page.request(Json{{"op", "window"}, {"label", label}});
    return w ? *w : Json(nullptr);
  };

  // Two displays side by side; the first has a taskbar at its bottom.
  const Json monitors = Json::array({
      Json{{"name", "left"}, {"x", 0}, {"y", 0}, {"width", 1920}, {"height", 1080}, {"work", {0, 0, 1920, 1040}}},
      Json{{"name", "right"}, {"x", 1920}, {"y", 0}, {"width", 1920}, {"height", 1080}},
  });
  ASSERT_TRUE(page.request(Json{{"op", "monitors"}, {"monitors", monitors}}));
  // The page's window is shown (it is made hidden until its page asks for its size).
  ASSERT_TRUE(page.call("resize_popover", Json{{"width", 960}, {"height", 560}}).ok);
  ASSERT_TRUE(eventually([&] { return window(main_label)["visible"] == true; }, 5s));
  const Json before = window(main_label);

  // A menu popover anchored 10 pixels into the page's window.
  auto popovers = testing::RemotePage::attach(socket, {"popover-menu-*", ""});
  ASSERT_TRUE(popovers.has_value()) << popovers.error();
  const platform::Reply opened =
      page.call("open_popover", Json{{"request", Json{{"kind", "menu"}, {"x", 10}, {"y", 10}, {"payload", Json{{"items", 3}}}}}});
  ASSERT_TRUE(opened.ok) << opened.json;
  const std::string label = opened.value().get<std::string>();
  EXPECT_TRUE(label.starts_with("popover-menu-"));
  ASSERT_TRUE((*popovers)->wait_attached(10s));
  EXPECT_EQ(window(label)["visible"], false);

  // Its page knows its size: the popover appears at the anchor, kept inside the first display's
  // work area with the 8-pixel margin.
  ASSERT_TRUE((*popovers)->call("resize_popover", Json{{"width", 300}, {"height", 200}}, label).ok);
  const double ax = before["x"].get<double>() + 10;
  const double ay = before["y"].get<double>() + 10;
  const double x = std::clamp(ax, 8.0, 1920.0 - 8 - 300);
  const double y = std::clamp(ay, 8.0, 1040.0 - 8 - 200);
  Json shown;
  ASSERT_TRUE(eventually(
      [&] {
        shown = window(label);
        return shown["visible"] == true;
      },
      5s));
  EXPECT_EQ(shown["x"].get<double>(), std::round(x));
  EXPECT_EQ(shown["y"].get<double>(), std::round(y));
  EXPECT_EQ(shown["width"], 300);
  EXPECT_EQ(shown["height"], 200);
  EXPECT_EQ(shown["focused"], true);
  EXPECT_EQ((*popovers)->call("get_popover_payload", Json::object(), label).value(), (Json{{"items", 3}}));

  // An action goes back to the page that opened it; the popover stays open when asked to.
  ASSERT_TRUE((*popovers)->call("popover_action", Json{{"action", Json{{"id", "copy"}}}, {"keepOpen", true}}, label).ok);
  const auto action = page.wait_for_event("halvestrom:popover-action", 5s);
  ASSERT_TRUE(action.has_value());
  EXPECT_EQ(action->payload, (Json{{"id", "copy"}}));
  EXPECT_EQ(window(label)["visible"], true);

  // The page's window takes the focus back: the popover hides and the page hears of it.
  ASSERT_TRUE(page.call("hub_show_current_window").ok);
  EXPECT_TRUE(page.wait_for_event("halvestrom:popover-dismissed", 5s).has_value());
  EXPECT_TRUE(eventually([&] { return window(label)["visible"] == false; }, 5s));

  // Presenting: fullscreen here, the presenter view on the other display, and back.
  const platform::Reply started = page.call("present_start", Json::object(), std::nullopt, 30s);
  ASSERT_TRUE(started.ok) << started.json;
  EXPECT_EQ(started.json, R"({"presenter":true,"displays":2})");
  const Json presenter = window("presenter");
  ASSERT_FALSE(presenter.is_null());
  EXPECT_EQ(presenter["page"], "presenter.html");
  EXPECT_EQ(presenter["title"], "Presenter view");
  EXPECT_GE(presenter["x"].get<double>(), 1920);
  EXPECT_EQ(window(main_label)["fullscreen"], true);

  ASSERT_TRUE(page.call("present_end", Json::object(), std::nullopt, 30s).ok);
  EXPECT_TRUE(eventually([&] { return window("presenter").is_null(); }, 5s));
  const Json after = window(main_label);
  EXPECT_EQ(after["fullscreen"], false);
  for (const char* key : {"x", "y", "width", "height"}) EXPECT_EQ(after[key], before[key]) << key;
}

}  // namespace
}  // namespace pelnor
