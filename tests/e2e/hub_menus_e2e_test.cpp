// The real executable driven like a user: tray clicks become hub commands for the control panel,
// a new chart is marked unsaved by its page, and quitting asks the page to save before the Hub ends.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "hub_process.h"
#include "testing/eventually.h"
#include "testing/shell/fake_page.h"
#include "testing/temp_home.h"

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::eventually;
using base::json::Json;

TEST(HubMenusProcess, TrayCommandsReachThePanelAndQuitSavesTheUnsavedChart) {
  testing::TempDir home, logs;
  e2e::Child hub(PELNOR_BINARY, {}, e2e::eval_env(home.path()), {.stderr_file = logs.path() / "hub-stderr.txt"});
  ASSERT_TRUE(hub.started());
  const fs::path port_file = home.path() / "mcp-port";
  ASSERT_TRUE(eventually([&] { return testing::read_bytes(port_file).ends_with("\n"); }, 15s)) << hub.stderr_text();
  const fs::path socket = home.path() / "shell-driver.sock";

  auto panel = testing::RemotePage::attach(socket, {"", "control-panel.html"});
  ASSERT_TRUE(panel.has_value()) << panel.error();
  ASSERT_TRUE((*panel)->wait_attached(10s)) << hub.stderr_text();
  auto charts = testing::RemotePage::attach(socket, {"chart-*", ""});
  ASSERT_TRUE(charts.has_value()) << charts.error();
  // The chart page saves when asked before the quit.
  (*charts)->react({"halvestrom:request-save-before-close", "report_close_save_result",
                    [](const Json&) { return Json{{"saved", true}}; }});

  auto driver = [&](Json request) {
    auto answer = (*panel)->request(std::move(request));
    EXPECT_TRUE(answer.has_value()) << (answer ? "" : answer.error());
  };
  driver(Json{{"op", "menu_click"}, {"id", "tray_new_chat"}});
  driver(Json{{"op", "menu_click"}, {"id", "tray_new_chat"}});
  const platform::Reply taken = (*panel)->call("take_hub_command");
  ASSERT_TRUE(taken.ok) << taken.json;
  EXPECT_EQ(taken.json, R"({"id":2,"action":"new-chat","theme":null})");  // keys in their declared order

  driver(Json{{"op", "menu_click"}, {"id", "new_chart"}});
  ASSERT_TRUE((*charts)->wait_attached(10s)) << hub.stderr_text();
  const platform::Reply marked = (*charts)->call("patch_window_state", Json{{"filePath", nullptr}, {"isDirty", true}});
  ASSERT_TRUE(marked.ok) << marked.json;
  // The menu's window is a real chart editor, and its title now shows the unsaved mark.
  auto chart = (*panel)->request(Json{{"op", "window"}, {"label", (*charts)->label()}});
  ASSERT_TRUE(chart.has_value()) << chart.error();
  EXPECT_EQ((*chart)["width"], 1180);
  EXPECT_EQ((*chart)["height"], 703);
  EXPECT_EQ((*chart)["title"], "\u2022 Untitled \u2013 Pelnor (" + home.path().filename().string() + ")");
  EXPECT_EQ((*charts)->call("hub_unsaved_chart_count").value(), 1);

  driver(Json{{"op", "dialog_answer"}, {"kind", "message"}, {"answer", "yes"}});
  driver(Json{{"op", "menu_click"}, {"id", "quit_app"}});
  EXPECT_EQ(hub.wait(20s), 0) << hub.stderr_text();
  EXPECT_TRUE((*charts)->wait_for_event("halvestrom:request-save-before-close", 1s).has_value());
  EXPECT_FALSE(fs::exists(port_file));
}

}  // namespace
}  // namespace pelnor
