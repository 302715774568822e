// The chart window command rows: each one's arguments reach its body in order, its argument
// errors, and the calling window the rows are given.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "base/encode.h"
#include "commands/table.h"
#include "testing/temp_home.h"
#include "tests/app/chart_png_fixture.h"
#include "tests/app/hub_fixture.h"
#include "windows/app_state.h"

namespace pelnor::commands {
namespace {

namespace fs = std::filesystem;

// Holds what both kinds of test need: a real chart window to call from and a temporary folder for
// the files that the save rows write.
class ChartWindowCommands : public testing_hub::HubFixture {
 protected:
  // Opens the window through the command itself and returns the label it answers with. Calls pass
  // that label as the calling window, and the state tables are keyed by it.
  std::string chart_window() {
    auto opened = invoke("create_new_chart_window", Json::object());
    EXPECT_TRUE(opened.ok) << opened.json;
    return opened.value().get<std::string>();
  }
  testing::TempDir dir_;
};

TEST_F(ChartWindowCommands, EachRowHandsItsArgumentsToItsBody) {
  start();
  const std::string w = chart_window();
  // One picture serves the three rows that write a PNG. It has a signature, chunks with real CRCs
  // and a "prIv" chunk holding JSON, sent as base64 because the commands take text.
  const std::string png64 =
      base::base64_encode(testing_hub::png_with(testing_hub::png_chunk("prIv", R"({"k":1})")));
  // A report row finds its waiting request by id, so both slots are entered before any row runs.
  // The test keeps its own shared pointer to each slot and can read the result after the report
  // has been handled.
  auto op = std::make_shared<base::ReplySlot<windows::WindowOpResult>>();
  (**state()->pending_mcp_ops.lock())["op"] = {w, op};
  auto ex = std::make_shared<base::ReplySlot<windows::WindowExportResult>>();
  (**state()->pending_mcp_exports.lock())["ex"] = {w, ex};
  const std::string d = dir_.path().string();
  // This answer is for save_chart_as. The chosen path ends in "/as" and the row expects "/as.png",
  // so the extension is added after the dialog.
  script().queue_dialog_answer(platform::DialogAnswer::files(platform::DialogKind::SaveFile, {d + "/as"}));

  // One call and what it must leave behind. An empty answer means that the reply text is not
  // compared, only that the call succeeded.
  struct Row {
    const char* command;
    Json args;
    std::string answer;  // the reply's JSON text
    std::function<void()> check;
  };
  // The rows share one window and run from top to bottom. The closing row must stay last, since it
  // ends with the window gone and a later row would have no window to call from.
  const Row rows[] = {
      {"get_window_boot", Json::object(), "", [&] {}},
      {"report_mcp_op_result",
       {{"requestId", "op"}, {"ok", false}, {"error", "e"}, {"resizeWidth", 2.5}, {"resizeHeight", 3}, {"details", nullptr}},
       "null",
       [&] {
         auto r = op->try_take();
         ASSERT_TRUE(r.has_value());
         EXPECT_FALSE(r->ok);
         EXPECT_EQ(r->error, "e");
         EXPECT_EQ(r->resize_width, 2.5);
         EXPECT_EQ(r->resize_height, 3.0);
         EXPECT_FALSE(r->details.has_value());  // null counts as absent
       }},
      {"report_mcp_export_result",
       {{"requestId", "ex"}, {"pngPath", "/p.png"}, {"width", 1}, {"height", 2}, {"canvasWidth", 3}, {"canvasHeight", 4}},
       "null",
       [&] {
         auto r = ex->try_take();
         ASSERT_TRUE(r.has_value());
         EXPECT_EQ(r->png_path, "/p.png");
         // The four sizes are 1, 2, 3 and 4, so two arguments handed over in the wrong order would
         // show here.
         EXPECT_EQ(std::tuple(r->width, r->height, r->canvas_width, r->canvas_height),
                   std::tuple(std::optional<std::uint32_t>(1), std::optional<std::uint32_t>(2),
                              std::optional<std::uint32_t>(3), std::optional<std::uint32_t>(4)));
       }},
      {"report_mcp_chart_ready", {{"ready", true}}, "null",
       [&] { EXPECT_EQ(state()->mcp_ready_counts.lock_ignoring_poison()->at(w), 1u); }},
      {"report_mcp_chart_data", {{"chartData", {1, 2}}}, "null",
       [&] { EXPECT_EQ(state()->mcp_chart_data.lock_ignoring_poison()->at(w), Json({1, 2})); }},
      {"patch_window_state", {{"filePath", "/x/y.png"}, {"isDirty", true}}, "null",
       [&] { EXPECT_EQ(state()->window_states.lock_ignoring_poison()->at(w).file_path, "/x/y.png"); }},
      {"export_chart_svg", {{"svgData", "<svg/>"}, {"filePath", d + "/c"}}, Json(d + "/c.svg").dump(),
       [&] { EXPECT_TRUE(fs::exists(d + "/c.svg")); }},
      {"export_chart_png", {{"pngBase64", png64}, {"filePath", d + "/e"}}, Json(d + "/e.png").dump(),
       [&] { EXPECT_TRUE(fs::exists(d + "/e.png")); }},
      {"save_chart_as", {{"pngBase64", png64}}, Json(d + "/as.png").dump(),
       [&] { EXPECT_EQ(state()->mcp_results.lock_ignoring_poison()->at(w).path, d + "/as.png"); }},
      {"save_chart", {{"pngBase64", png64}, {"filePath", d + "/s"}}, Json(d + "/s.png").dump(),
       [&] { EXPECT_EQ(state()->mcp_results.lock_ignoring_poison()->at(w).path, d + "/s.png"); }},
      {"open_chart_file", Json::object(), "null", [&] {}},  // no answer scripted: cancelled
      {"report_close_save_result", {{"saved", true}}, "null", [&] { EXPECT_FALSE(app().window(w).has_value()); }},
  };
  for (const Row& row : rows) {
    auto reply = invoke(row.command, row.args, w);
    EXPECT_TRUE(reply.ok) << row.command << ": " << reply.json;
    if (!row.answer.empty()) {
      EXPECT_EQ(reply.json, row.answer) << row.command;
    }
    // The checks look at effects outside the reply, such as files, state tables and the closed
    // window, so the shell is settled first.
    settle();
    row.check();
  }
}

// Arguments are read in the command's own order and the first failure ends the reading. With ok
// set to 1 and no requestId, the error names requestId, although ok has the wrong type too. With
// filePath 3 and isDirty "no", only filePath is named.
TEST_F(ChartWindowCommands, ArgumentErrorsNameTheFirstWrongKey) {
  start();
  const std::string w = chart_window();
  struct Case {
    const char* command;
    Json args;
    const char* error;
  };
  const Case cases[] = {
      {"report_mcp_export_result", {{"requestId", "r"}, {"width", 1.5}},
       "invalid args `width` for command `report_mcp_export_result`: invalid type: floating point `1.5`, expected u32"},
      {"report_mcp_op_result", {{"requestId", "r"}},
       "invalid args `ok` for command `report_mcp_op_result`: command report_mcp_op_result missing required key ok"},
      {"report_mcp_op_result", {{"ok", 1}},
       "invalid args `requestId` for command `report_mcp_op_result`: command report_mcp_op_result missing required "
       "key requestId"},
      {"report_mcp_chart_data", Json::object(),
       "invalid args `chartData` for command `report_mcp_chart_data`: command report_mcp_chart_data missing required "
       "key chartData"},
      {"patch_window_state", {{"filePath", 3}, {"isDirty", "no"}},
       "invalid args `filePath` for command `patch_window_state`: invalid type: integer `3`, expected a string"},
      {"save_chart", {{"filePath", "/x"}},
       "invalid args `pngBase64` for command `save_chart`: command save_chart missing required key pngBase64"},
      {"report_close_save_result", {{"saved", "true"}},
       "invalid args `saved` for command `report_close_save_result`: invalid type: string \"true\", expected a "
       "boolean"},
  };
  // The command name is added to a failure because the cases share this one line.
  for (const Case& c : cases) EXPECT_EQ(invoke(c.command, c.args, w).value(), c.error) << c.command;
}

TEST_F(ChartWindowCommands, ACallFromAnotherWebViewHasNoWindow) {
  start();
  const std::string w = chart_window();
  platform::InvokeRequest r;
  r.name = "get_window_boot";
  // The window label is that of an open window, so the differing webview label alone causes the
  // refusal. The request is built by hand to give the two labels different values.
  r.window_label = w;
  r.webview_label = "embedded-frame";
  EXPECT_EQ(script().invoke_wait(std::move(r)).value(), "current webview is not a WebviewWindow");
  // The argument is valid here, so the error can come only from the label, which belongs to no
  // open window. Both situations give the same text.
  EXPECT_EQ(invoke("report_mcp_chart_ready", Json{{"ready", true}}, "gone").value(),
            "current webview is not a WebviewWindow");
  // The payload is still there for the window's own page.
  EXPECT_TRUE(invoke("get_window_boot", Json::object(), w).value().is_object());
}

}  // namespace
}  // namespace pelnor::commands
