// A chart window's boot hand-over and its page's reports.
#include <gtest/gtest.h>

#include "app/app_paths.h"
#include "tests/app/hub_fixture.h"
#include "windows/app_state.h"
#include "windows/chart_reports.h"

namespace pelnor::windows {
namespace {

using base::json::Json;

// Plays the part of a chart page. The third argument of invoke is the label of the window a
// command comes from, and the commands use it to find that window's state, title and waiters.
class ChartReports : public testing_hub::HubFixture {
 protected:
  // Opens a window with an 800 by 450 canvas and returns its label. ASSERT needs a function
  // returning void, so a failure is recorded with EXPECT here and the test runs on.
  std::string chart_window() {
    auto opened = invoke("create_chart_window", Json{{"chartData", {{"canvas", {{"width", 800}, {"height", 450}}}}}});
    EXPECT_TRUE(opened.ok) << opened.json;
    return opened.value().get<std::string>();
  }
  std::string title(const std::string& label) const { return app().window(label)->state()->title; }
};

TEST_F(ChartReports, TheBootPayloadIsHandedOutOnce) {
  start();
  const std::string label = chart_window();
  const Json boot = invoke("get_window_boot", Json::object(), label).value();
  EXPECT_EQ(boot, Json({{"documentCreatedAt", "2023-11-14T22:13:20+00:00"},
                        {"initialCd", {{"canvas", {{"width", 800}, {"height", 450}}}}},
                        {"initialFilePath", nullptr},
                        {"useChartDefaults", false}}));
  // The first call took the payload out, so a second call from the same page gets null, not an
  // error.
  EXPECT_EQ(invoke("get_window_boot", Json::object(), label).json, "null");
  // A window that never had a payload gets the same null as one whose payload was already taken.
  make_window("main");
  EXPECT_EQ(invoke("get_window_boot", Json::object(), "main").json, "null");
  // Done last, because the command answers with an error once this lock is poisoned.
  state()->boot_payloads.poison();
  EXPECT_EQ(invoke("get_window_boot", Json::object(), label).value(), "failed to lock pending boot payload");
}

TEST(ChartBootPayload, CreatedAtCarriesTheFractionItNeeds) {
  // A clock and runtime of its own, because the hub's clock stands on a whole second. The extra
  // 123 milliseconds must show up as .123 in the text.
  base::FakeClock clock(1'700'000'000'123);
  app::HubRuntime runtime(clock);
  app::ScopedHubRuntime scoped(runtime);
  EXPECT_EQ(chart_boot_payload_new(nullptr, true)["documentCreatedAt"], "2023-11-14T22:13:20.123+00:00");
  // Stops the runtime while the clock it was given still exists; the locals are then destroyed in
  // reverse order, the clock last.
  runtime.stop();
}

TEST_F(ChartReports, TheTitleFollowsTheReportedFile) {
  start();
  const std::string label = chart_window();
  const std::string product = app::product_display_name();
  struct Case {
    Json path;
    bool dirty;
    std::string title;
    std::optional<std::string> stored;
  };
  // The name is what follows the last slash or backslash, so Windows and Unix paths both work.
  // Unsaved changes put a bullet in front. A path ending in a slash has no name and is titled
  // Untitled, yet the path itself is still stored.
  const Case cases[] = {
      {"C:\\charts\\sales.png", false, "sales.png \u2013 " + product, "C:\\charts\\sales.png"},
      {"C:\\charts\\sales.png", true, "\u2022 sales.png \u2013 " + product, "C:\\charts\\sales.png"},
      {"/home/u/report.png", false, "report.png \u2013 " + product, "/home/u/report.png"},
      {nullptr, true, "\u2022 Untitled \u2013 " + product, std::nullopt},
      {"/home/u/", false, "Untitled \u2013 " + product, "/home/u/"},
      {"   ", false, "    \u2013 " + product, std::nullopt},  // no path stored; the title uses the text
  };
  for (const Case& c : cases) {
    // The cases run in order on one window, so each starts from the state the last one left: the
    // null path in the fourth has to clear the report.png stored by the third.
    ASSERT_TRUE(invoke("patch_window_state", Json{{"filePath", c.path}, {"isDirty", c.dirty}}, label).ok);
    EXPECT_EQ(title(label), c.title) << c.path.dump();
    const WindowState ws = state()->window_states.lock_ignoring_poison()->at(label);
    EXPECT_EQ(ws.file_path, c.stored) << c.path.dump();
    EXPECT_EQ(ws.dirty, c.dirty);
  }
  script().inject_fault("set_title", label, "no", 1);
  EXPECT_EQ(invoke("patch_window_state", Json{{"filePath", "/a/b.png"}, {"isDirty", false}}, label).value(),
            "failed to set window title: shell refuses: no");
  // The state is stored before the title is set. When the title fails, the command reports an
  // error but the new path is kept.
  EXPECT_EQ(state()->window_states.lock_ignoring_poison()->at(label).file_path, "/a/b.png");
  state()->window_states.poison();
  EXPECT_EQ(invoke("patch_window_state", Json{{"isDirty", false}}, label).value(), "failed to lock window states");
}

TEST_F(ChartReports, OperationResultsResizeWhenAskedAndReachTheirWaiter) {
  start();
  const std::string label = chart_window();
  const std::string other = chart_window();
  // Registers an operation waiting for its report. The slot is shared: the command finds it in the
  // map by request id, and the test reads the result from its own pointer. sent_to names the
  // window whose report is accepted.
  auto wait_op = [&](const std::string& id, const std::string& sent_to) {
    auto slot = std::make_shared<base::ReplySlot<WindowOpResult>>();
    (**state()->pending_mcp_ops.lock())[id] = PendingWindowReply<WindowOpResult>{sent_to, slot};
    return slot;
  };
  const auto size = [&] { return app().window(label)->state()->size; };
  const platform::LogicalSize before = size();

  // 800 x 0.5 does not qualify: no resize, both values still handed on.
  auto op1 = wait_op("op-1", label);
  ASSERT_TRUE(invoke("report_mcp_op_result",
                     Json{{"requestId", "op-1"}, {"ok", true}, {"resizeWidth", 800}, {"resizeHeight", 0.5},
                          {"details", {{"n", 1}}}},
                     label)
                  .ok);
  EXPECT_EQ(size(), before);
  auto got = op1->try_take();
  ASSERT_TRUE(got.has_value());
  EXPECT_TRUE(got->ok);
  EXPECT_EQ(got->resize_width, 800.0);
  EXPECT_EQ(got->resize_height, 0.5);
  EXPECT_EQ(got->details, Json({{"n", 1}}));

  // Both sides qualify this time, so the window takes the reported size and the waiter is answered
  // as well.
  auto op2 = wait_op("op-2", label);
  ASSERT_TRUE(invoke("report_mcp_op_result",
                     Json{{"requestId", "op-2"}, {"ok", true}, {"resizeWidth", 640}, {"resizeHeight", 480}}, label)
                  .ok);
  EXPECT_EQ(size(), (platform::LogicalSize{640, 480}));
  ASSERT_TRUE(op2->is_set());

  // A failed resize leaves the operation waiting.
  auto op3 = wait_op("op-3", label);
  // The resize comes before the answer. When it fails, the command returns the error and op-3
  // stays registered, so a later report can still reach it.
  script().inject_fault("set_size", label, "no", 1);
  EXPECT_EQ(invoke("report_mcp_op_result",
                   Json{{"requestId", "op-3"}, {"ok", true}, {"resizeWidth", 10}, {"resizeHeight", 10}}, label)
                .value(),
            "failed to resize window: shell refuses: no");
  EXPECT_FALSE(op3->is_set());
  // A report from another window, or for an expired request, changes nothing.
  ASSERT_TRUE(invoke("report_mcp_op_result", Json{{"requestId", "op-3"}, {"ok", false}}, other).ok);
  EXPECT_FALSE(op3->is_set());
  // An unknown request id is accepted quietly. The waiter may have given up already, and the page
  // cannot know that.
  ASSERT_TRUE(invoke("report_mcp_op_result", Json{{"requestId", "expired"}, {"ok", false}}, label).ok);
  // This succeeds because neither the failed resize nor the report from the other window removed
  // op-3 from the map.
  ASSERT_TRUE(invoke("report_mcp_op_result", Json{{"requestId", "op-3"}, {"ok", false}, {"error", "bad op"}}, label).ok);
  auto failed = op3->try_take();
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->error, "bad op");
  // A report without details gives an empty optional, not a JSON null.
  EXPECT_FALSE(failed->details.has_value());

  // No request x was registered. On a working map that would be fine, so the error comes from the
  // poisoned lock alone.
  state()->pending_mcp_ops.poison();
  EXPECT_EQ(invoke("report_mcp_op_result", Json{{"requestId", "x"}, {"ok", false}}, label).value(),
            "failed to lock pending mcp ops");
}

TEST_F(ChartReports, ExportResultsReachOnlyTheirWaiter) {
  start();
  const std::string label = chart_window();
  const std::string other = chart_window();
  auto slot = std::make_shared<base::ReplySlot<WindowExportResult>>();
  (**state()->pending_mcp_exports.lock())["ex-1"] = PendingWindowReply<WindowExportResult>{label, slot};
  // height is null and canvasHeight is left out; both have to arrive as empty values, not as zero.
  const Json report{{"requestId", "ex-1"}, {"pngPath", "/tmp/x.png"}, {"width", 10}, {"height", nullptr}, {"canvasWidth", 8}};
  // The report from the wrong window must leave the entry in place, or the same report from the
  // right window would find no waiter.
  ASSERT_TRUE(invoke("report_mcp_export_result", report, other).ok);
  EXPECT_FALSE(slot->is_set());
  ASSERT_TRUE(invoke("report_mcp_export_result", report, label).ok);
  auto got = slot->try_take();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->png_path, "/tmp/x.png");
  EXPECT_EQ(got->width, 10u);
  EXPECT_FALSE(got->height.has_value());
  EXPECT_EQ(got->canvas_width, 8u);
  EXPECT_FALSE(got->canvas_height.has_value());
  ASSERT_TRUE(invoke("report_mcp_export_result", Json{{"requestId", "ex-1"}}, label).ok);  // gone: no error
  state()->pending_mcp_exports.poison();
  EXPECT_EQ(invoke("report_mcp_export_result", Json{{"requestId", "ex-1"}}, label).value(),
            "failed to lock pending mcp exports");
}

TEST_F(ChartReports, ReadinessAndChartData) {
  start();
  const std::string label = chart_window();
  // Each true report raises the count and a false one does not: three true and one false leave the
  // flag false and the count at 3.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(invoke("report_mcp_chart_ready", Json{{"ready", true}}, label).ok);
  ASSERT_TRUE(invoke("report_mcp_chart_ready", Json{{"ready", false}}, label).ok);
  EXPECT_FALSE(state()->mcp_ready.lock_ignoring_poison()->at(label));
  EXPECT_EQ(state()->mcp_ready_counts.lock_ignoring_poison()->at(label), 3u);
  // The two locks are poisoned one after the other to tell them apart. Losing the count still lets
  // the flag change from false to true, while losing the flag's map makes the command fail.
  state()->mcp_ready_counts.poison();
  ASSERT_TRUE(invoke("report_mcp_chart_ready", Json{{"ready", true}}, label).ok);  // the count is skipped
  EXPECT_TRUE(state()->mcp_ready.lock_ignoring_poison()->at(label));
  state()->mcp_ready.poison();
  EXPECT_EQ(invoke("report_mcp_chart_ready", Json{{"ready", true}}, label).value(), "failed to lock mcp ready map");

  ASSERT_TRUE(invoke("report_mcp_chart_data", Json{{"chartData", {{"a", 1.50}}}}, label).ok);
  EXPECT_EQ(state()->mcp_chart_data.lock_ignoring_poison()->at(label), Json({{"a", 1.5}}));
  // null is stored as data in place of the old object. The entry is not removed, so at() still
  // finds it.
  ASSERT_TRUE(invoke("report_mcp_chart_data", Json{{"chartData", nullptr}}, label).ok);
  EXPECT_TRUE(state()->mcp_chart_data.lock_ignoring_poison()->at(label).is_null());
  state()->mcp_chart_data.poison();
  EXPECT_EQ(invoke("report_mcp_chart_data", Json{{"chartData", 1}}, label).value(), "failed to lock mcp chart data");
}

TEST_F(ChartReports, ASavedCloseSaveClosesTheWindow) {
  start();
  // Three situations: a window with a registered waiter, one that reports a save nobody waits for,
  // and one whose save did not succeed.
  const std::string waiting = chart_window();
  const std::string unasked = chart_window();
  const std::string kept = chart_window();
  auto slot = std::make_shared<base::ReplySlot<bool>>();
  (**state()->pending_close_saves.lock())[waiting] = slot;
  ASSERT_TRUE(invoke("report_close_save_result", Json{{"saved", true}}, waiting).ok);
  // Comparing with the optional checks both that an answer arrived and that it is true.
  EXPECT_EQ(slot->try_take(), true);
  ASSERT_TRUE(invoke("report_close_save_result", Json{{"saved", true}}, unasked).ok);
  ASSERT_TRUE(invoke("report_close_save_result", Json{{"saved", false}}, kept).ok);
  // The windows are looked at after settle(), so that the closes started by the reports have taken
  // effect.
  settle();
  EXPECT_FALSE(app().window(waiting).has_value());
  EXPECT_FALSE(app().window(unasked).has_value());
  EXPECT_TRUE(app().window(kept).has_value());
  EXPECT_TRUE(script().dialog_log().empty());
  state()->pending_close_saves.poison();
  // The lock is needed before the window is closed: even a successful save leaves the window open
  // when the lock is poisoned.
  EXPECT_EQ(invoke("report_close_save_result", Json{{"saved", true}}, kept).value(), "failed to lock pending close saves");
  EXPECT_TRUE(app().window(kept).has_value());
}

}  // namespace
}  // namespace pelnor::windows
