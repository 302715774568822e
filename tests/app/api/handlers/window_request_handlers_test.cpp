// Waiting for, operating on, exporting, saving, applying to and closing charts over the local API.
#include <sys/stat.h>

#include <fstream>

#include "base/fs.h"
#include "base/test/log_capture.h"
#include "handlers_fixture.h"
#include "pages/chart_document.h"
#include "recording_files.h"
#include "windows/app_state.h"

namespace pelnor::api::handlers {
namespace {

constexpr const char* kChart = "chart-11111111-2222-4333-8444-555555555555";

class ChartHandlersRequests : public ChartHandlers {
 protected:
  // True when no operation and no export still waits for a page's report. A request must leave
  // both maps empty whether it was answered, refused or timed out, so tests that talk to a page
  // end with this check.
  bool pending_empty() {
    return state()->pending_mcp_ops.lock_ignoring_poison()->empty() &&
           state()->pending_mcp_exports.lock_ignoring_poison()->empty();
  }
};

TEST_F(ChartHandlersRequests, WaitReadyAnswersBySurfaceAndLimit) {
  chart_page(kChart);
  // Has chart data stored for it but no ready report, which is enough to count as ready;
  // chart-blank has neither and has to wait.
  make_window("chart-drawn");
  (**state()->mcp_chart_data.lock())["chart-drawn"] = Json{{"k", 1}};
  make_window("chart-blank");
  struct Case {
    std::string query;
    int status;
    std::string body_or_reason;
  };
  const std::string blank_408 = "chart chart-blank is still rendering after ";
  // The limits can be read from the texts: timeout_ms=0 is raised to 1 ms, and a missing
  // timeout_ms means 15000 ms. The encoded spaces around the first label are trimmed. For
  // pptx-file: refs the form is judged before the presentation is looked up, so f/x/1 gives 400
  // for its slide id, while f/1/1 is well formed and gives 404 for the unknown presentation f.
  const Case cases[] = {
      {std::string("window_label=%20") + kChart + "%20", 200, "already_ready"},
      {"window_label=chart-drawn&timeout_ms=0", 200, "chart_data_present"},
      {"window_label=chart-blank&timeout_ms=0", 408, blank_408 + "1 ms; retry wait_for_chart_ready with a longer timeout_ms"},
      {"window_label=chart-blank", 408, blank_408 + "15000 ms; retry wait_for_chart_ready with a longer timeout_ms"},
      {"window_label=gdocs:abc", 404, "chart gdocs:abc is not open"},
      {"window_label=ce:s1", 502, "Chrome extension bridge is offline"},
      {"window_label=pptx:s1", 502, "PowerPoint bridge is offline"},
      {"window_label=pptx-file:f/x/1", 400, "pptx-file:f/x/1: slide id must be a number."},
      {"window_label=pptx-file:f/1/1", 404,
       "No presentation with id f is known to Hub. Call list_charts with file_path to read the deck first."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const Answer a = get("/mcp/wait_ready?" + c.query);
    // Ends the test on a wrong status, because json_of below needs the JSON body of a 200 answer.
    ASSERT_EQ(a.status, c.status) << a.body;
    if (c.status != 200) {
      EXPECT_EQ(a.body, c.body_or_reason);
      continue;
    }
    const Json reply = json_of(a);
    EXPECT_EQ(reply.at("reason"), c.body_or_reason);
    EXPECT_EQ(reply.at("surface"), "hub");
    EXPECT_EQ(reply.at("status"), "ready");
    EXPECT_TRUE(reply.at("revision").is_number_unsigned());
  }
  EXPECT_EQ(json_of(get(std::string("/mcp/wait_ready?window_label=") + kChart)).at("window_label"), kChart);
}

TEST_F(ChartHandlersRequests, WaitReadySettlesOnTheReportOrSeesTheClose) {
  // The test moves the clock by hand, so neither request can run into its limit before the state
  // is changed below.
  clock_.set_auto_advance(false);
  make_window("chart-late");
  make_window("chart-closing");
  // A limit near 2^64 ms must not wrap into an immediate time-out.
  auto late = send_async("GET", "/mcp/wait_ready?window_label=chart-late&timeout_ms=18446744073709551615", std::nullopt);
  auto closing = send_async("GET", "/mcp/wait_ready?window_label=chart-closing", std::nullopt);
  // Five rounds of 50 ms make 250 ms on the test clock, and the second loop brings it to 500 ms.
  // That is far below the default limit of 15000 ms, so the answer for chart-closing has to come
  // from the close and not from a time-out.
  for (int i = 0; i < 5; ++i) {
    app_->pump(20ms);
    clock_.advance(50ms);
  }
  // Must hold, since the next line dereferences the window.
  ASSERT_TRUE(app().window("chart-closing").has_value());
  (void)app().window("chart-closing")->destroy();
  (**state()->mcp_ready.lock())["chart-late"] = true;
  (**state()->mcp_ready_counts.lock())["chart-late"] = 1;
  for (int i = 0; i < 5; ++i) {
    app_->pump(20ms);
    clock_.advance(50ms);
  }
  const Json settled = json_of(finish(late));
  EXPECT_EQ(settled.at("reason"), "settled");
  // The count of 1 stored by hand above comes back as the revision.
  EXPECT_EQ(settled.at("revision"), 1);
  const Answer closed = finish(closing);
  EXPECT_EQ(closed.status, 404);
  EXPECT_EQ(closed.body, "chart chart-closing closed while waiting");
}

TEST_F(ChartHandlersRequests, OpOnAHubWindow) {
  auto page = chart_page(kChart);
  page->react(answer("halvestrom:mcp-op", "report_mcp_op_result",
                     Json{{"ok", true}, {"resizeWidth", 800}, {"resizeHeight", 600}, {"details", {{"n", 1}}}}));
  const Answer a = post("/mcp/op", Json{{"window_label", std::string(" ") + kChart}, {"op", "set_title"}}.dump());
  ASSERT_EQ(a.status, 200) << a.body;
  // The keys come sorted. The page reported 800 and 600 as integers, and they return as 800.0 and
  // 600.0. The status is "unsaved" because the operation changed the chart in its window and no
  // file was written.
  EXPECT_EQ(a.body, R"({"details":{"n":1},"ok":true,"resized":{"note":"canvas is the chart content size; the window )"
                    R"(adds the chart page's editing panel and toolbar","window_height":600.0,"window_width":800.0},)"
                    R"("status":"unsaved","surface":"hub"})");
  // The request had no args; the page still gets the key, with null in it.
  EXPECT_EQ(page->events_named("halvestrom:mcp-op").at(0).payload.at("args"), Json(nullptr));
  EXPECT_TRUE(pending_empty());
  page->clear();
  // A height of 0 gives no usable size, so resized is null as a whole, although the width of 800
  // is fine.
  page->react(answer("halvestrom:mcp-op", "report_mcp_op_result", Json{{"ok", true}, {"resizeWidth", 800}, {"resizeHeight", 0}}));
  EXPECT_EQ(json_of(post("/mcp/op", Json{{"window_label", kChart}, {"op", "x"}, {"args", {1}}}.dump())).at("resized"),
            Json(nullptr));
}

TEST_F(ChartHandlersRequests, OpFailuresAndTheToolGate) {
  auto page = chart_page(kChart);
  // A failed report without an error text is answered with the general "chart op failed". The
  // report set after the loop brings its own text, which is passed on unchanged.
  page->react(answer("halvestrom:mcp-op", "report_mcp_op_result", Json{{"ok", false}, {"details", {{"why", 1}}}}));
  struct Case {
    Json body;
    int status;
    std::string text;
  };
  // The two chart-none cases show the order of the checks: place_chart is turned away by its name
  // before the window is looked up, while configure_axes passes that gate and fails on the missing
  // window. Labels with the ce: and pptx: prefixes go to a bridge and give 502 when it is not
  // connected; a gslides: ref lacking its slide and image ids is refused by its form with 400.
  const Case cases[] = {
      {Json{{"window_label", kChart}, {"op", "bad"}}, 500, "chart op failed"},
      {Json{{"window_label", "chart-none"}, {"op", "place_chart"}}, 404, "Unknown tool: place_chart"},
      {Json{{"window_label", "chart-none"}, {"op", "configure_axes"}}, 404, "window not found"},
      {Json{{"window_label", "gdocs:doc"}, {"op", "x"}}, 404, "window not found"},
      {Json{{"window_label", "ce:s"}, {"op", "x"}}, 502, "Chrome extension is not connected"},
      {Json{{"window_label", "pptx:s"}, {"op", "x"}}, 502, "PowerPoint add-in is not connected"},
      {Json{{"window_label", "gslides:deck"}, {"op", "x"}}, 400,
       "\"gslides:deck\" is not a Google Slides chart ref: expected gslides:<presentation id>/<slide id>/<image id>, "
       "as list_charts returns."},
  };
  for (const Case& c : cases) {
    const Answer a = post("/mcp/op", c.body.dump());
    EXPECT_EQ(a.status, c.status) << c.body.dump();
    EXPECT_EQ(a.body, c.text) << c.body.dump();
  }
  page->clear();
  page->react(answer("halvestrom:mcp-op", "report_mcp_op_result", Json{{"ok", false}, {"error", "no such series"}}));
  EXPECT_EQ(post("/mcp/op", Json{{"window_label", kChart}, {"op", "bad"}}.dump()).body, "no such series");
}

// A plain-text failure that echoes a field of the request writes its control bytes escaped,
// never raw: line breaks and tabs of the Hub's own words stay as they are.
TEST_F(ChartHandlersRequests, PlainTextFailuresEchoNoControlBytes) {
  // The lengths 3 and 7 are given because a string built from a plain literal would stop at the
  // zero byte. In the last case the carriage return comes back as a backslash and an r, while the
  // line feed after it stays a real line break. Bytes without a short form are written as \x and
  // two upper-case hex digits, such as \x1B.
  const struct {
    const char* route;
    Json body;
    int status;
    std::string text;
  } cases[] = {
      {"/mcp/close", Json{{"window_label", std::string("a\0b", 3)}}, 404, "window not found: a\\x00b"},
      {"/mcp/close", Json{{"window_label", "a\x1b[2Jb\x7f"}}, 404, "window not found: a\\x1B[2Jb\\x7F"},
      {"/mcp/file/editor", Json{{"action", std::string("Op\0en\r\n", 7)}, {"file_path", "/p/a.docx"}}, 400,
       "Unknown action Op\\x00en\\r\n."},
  };
  for (const auto& c : cases) {
    const Answer a = post(c.route, c.body.dump());
    EXPECT_EQ(a.status, c.status) << c.route << " " << c.body.dump();
    EXPECT_EQ(a.body, c.text) << c.route << " " << c.body.dump();
  }
}

TEST_F(ChartHandlersRequests, APagesRefusalIsAnsweredAsARefusalNotAsAFault) {
  auto files = std::make_shared<RecordingFiles>();
  // One recorder takes both slots, as this test does not look at which surface was asked.
  chart_surfaces_set({nullptr, files, files});
  // RecordingFiles names kChart as the window behind its sessions, so this one page answers for
  // the Hub window and for the pptx-file: ref.
  auto page = chart_page(kChart);
  const Json refused{{"ok", false}, {"error", "style_series: no series named \"W\"; name one of the chart's series"},
                     {"details", {{"refused", true}}}};
  // A Hub window and a file's chart (through its hidden window) alike.
  for (const char* label : {kChart, "pptx-file:f/2/3"}) {
    page->clear();
    page->react(answer("halvestrom:mcp-op", "report_mcp_op_result", refused));
    const Answer a = post("/mcp/op", Json{{"window_label", label}, {"op", "style_series"}}.dump());
    EXPECT_EQ(a.status, 422) << label;
    // A refusal is answered as JSON with the page's words under "refused"; a failure, as at the
    // end of this test, is the bare text with status 500.
    EXPECT_EQ(json_of(a), (Json{{"refused", refused["error"]}})) << a.body;
  }
  // "refused" must be the JSON true: anything else is a fault of the page, as before.
  page->clear();
  page->react(answer("halvestrom:mcp-op", "report_mcp_op_result",
                     Json{{"ok", false}, {"error", "the chart renderer failed"}, {"details", {{"refused", "yes"}}}}));
  const Answer fault = post("/mcp/op", Json{{"window_label", kChart}, {"op", "edit"}}.dump());
  EXPECT_EQ(fault.status, 500);
  EXPECT_EQ(fault.body, "the chart renderer failed");
}

TEST_F(ChartHandlersRequests, OpOnFileAndDeckCharts) {
  auto files = std::make_shared<RecordingFiles>();
  auto decks = std::make_shared<RecordingFiles>();
  // The second slot serves pptx-file: refs and the third gslides: refs. Separate recorders let the
  // test tell which of the two was asked.
  chart_surfaces_set({nullptr, files, decks});
  auto page = chart_page(kChart);
  // get_chart_data without a session reads the file and opens nothing.
  const Answer shortcut = post("/mcp/op", R"({"window_label":"pptx-file:f/2/3","op":"get_chart_data"})");
  // The source "file" and the k of 1 are the recorder's fixed answer, which shows that the page
  // had no part in this reply.
  EXPECT_EQ(shortcut.body,
            R"({"details":{"chart_data":{"k":1},"source":"file"},"ok":true,"status":"unchanged","surface":"pptx_file"})");
  EXPECT_TRUE(files->opened.empty());

  struct Case {
    std::string ref;
    std::string op;
    Json details;
    std::string status;
    bool marked;
  };
  // Status and mark go together. Reading operations leave the chart "unchanged" and unmarked.
  // set_layout makes it "unwritten" and marks the ref dirty, unless the page reports skipped as
  // the JSON true; the string "yes" does not count, so that case is marked.
  const Case cases[] = {
      {"gslides:d/p/i", "get_chart_state", Json{{"s", 1}}, "unchanged", false},
      {"gslides:d/p/i", "set_layout", Json{{"s", 1}}, "unwritten", true},
      {"gslides:d/p/i", "set_layout", Json{{"skipped", true}}, "unchanged", false},
      {"gslides:d/p/i", "set_layout", Json{{"skipped", "yes"}}, "unwritten", true},
      {"pptx-file:f/2/3", "get_chart_data", Json{{"s", 2}}, "unchanged", false},  // the session is open now
  };
  // Pretends that a session is open, so the last case goes to the page and brings back its s of 2
  // instead of the file's data.
  files->open.insert("pptx-file:f/2/3");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op + " " + c.details.dump());
    page->clear();
    page->react(answer("halvestrom:mcp-op", "report_mcp_op_result", Json{{"ok", true}, {"details", c.details}}));
    // Emptied for each case, so the size checked below counts the marks of one request.
    decks->dirty.clear();
    const Json reply = json_of(post("/mcp/op", Json{{"window_label", c.ref}, {"op", c.op}}.dump()));
    EXPECT_EQ(reply.at("status"), c.status);
    EXPECT_EQ(reply.at("details"), c.details);
    // Replies for a Hub window carry the key "resized", if only as null; for file and deck charts
    // it is left out.
    EXPECT_FALSE(reply.contains("resized"));
    EXPECT_EQ(decks->dirty.size(), c.marked ? 1u : 0u);
  }
  // Still the one read from the shortcut at the top: with a session open, get_chart_data did not
  // go back to the file.
  EXPECT_EQ(files->read.size(), 1u);
}

TEST_F(ChartHandlersRequests, ExportPngChecksThePathFirst) {
  const auto dir = home_.home();
  // A directory with a fitting name gets past the check of the ending, so it is refused for not
  // being a regular file.
  std::filesystem::create_directory(dir / "x.png");
  const std::string abs = (dir / "chart.png").string();
  const std::pair<std::string, std::string> refused[] = {
      {"chart.png", "must be absolute"},
      {(dir / "chart.png.txt").string(), "must end in .png"},
      {(dir / "nowhere" / "c.png").string(), "its directory does not exist"},
      {(dir / "x.png").string(), "exists and is not a regular file"},
  };
  // No window called kChart exists yet, and the answer is still about the path: the path is judged
  // before the window is looked up.
  for (const auto& [path, reason] : refused) {
    const Answer a = post("/mcp/export_png", Json{{"window_label", kChart}, {"file_path", path}}.dump());
    EXPECT_EQ(a.status, 400) << path;
    EXPECT_EQ(a.body, "file_path " + path + ": " + reason);
  }
  // A scale factor of 1.5 is refused with 422, and this too comes before the search for the
  // window, as there is none called "x".
  EXPECT_EQ(post("/mcp/export_png", R"({"window_label":"x","scale_factor":1.5})").status, 422);

  auto page = chart_page(kChart);
  page->react(answer("halvestrom:mcp-export-png", "report_mcp_export_result",
                     Json{{"pngPath", abs}, {"width", 1200}, {"height", 700}, {"canvasWidth", 600}, {"canvasHeight", 350}}));
  // The ending may be in capitals. The page is given this path as it was asked for, whereas
  // png_path in the answer is the one the page reports, here chart.png, so the two differ on
  // purpose.
  const std::string upper = (dir / "C.PNG").string();
  const Answer ok = post("/mcp/export_png", Json{{"window_label", kChart}, {"file_path", upper},
                                                 {"dimensions", {{"width", 10}}}}.dump());
  // Only a width was given, so the missing height shows as "none" and the pair is not used. The
  // note then names the canvas the page reports, 600 x 350, and the picture written from it, 1200
  // x 700.
  EXPECT_EQ(ok.body, R"({"canvas_height":350,"canvas_width":600,"height":700,"note":"dimensions 10 x none were not )"
                     R"(used: they need a width and a height of at least 1 each; the chart was drawn on its own )"
                     R"(canvas of 600 x 350, written as 1200 x 700 pixels","ok":true,"png_path":")" +
                         abs + R"(","surface":"hub","width":1200})");
  const Json sent = page->events_named("halvestrom:mcp-export-png").at(0).payload;
  EXPECT_EQ(sent.at("filePath"), upper);
  // The dimensions still reach the page as they were asked, with the missing height filled in as
  // null.
  EXPECT_EQ(sent.at("dimensions"), (Json{{"width", 10}, {"height", nullptr}}));
  EXPECT_EQ(sent.at("scaleFactor"), Json(nullptr));
  EXPECT_EQ(sent.at("backgroundColor"), Json(nullptr));

  // An empty path is no path; a page without a path fails at once.
  page->clear();
  // The report has neither a path nor an error, which counts as a failed export and gets the
  // general text.
  page->react(answer("halvestrom:mcp-export-png", "report_mcp_export_result", Json::object()));
  const Answer failed = post("/mcp/export_png", Json{{"window_label", kChart}, {"file_path", ""}}.dump());
  EXPECT_EQ(failed.status, 500);
  EXPECT_EQ(failed.body, "png export failed");
  page->react(answer("halvestrom:mcp-export-png", "report_mcp_export_result", Json::object()));
  EXPECT_EQ(post("/mcp/export_png", Json{{"window_label", kChart}}.dump()).status, 500);
  // The count covers the two requests since clear(), one with an empty file_path and one without
  // any.
  ASSERT_EQ(page->events_named("halvestrom:mcp-export-png").size(), 2u);
  for (const auto& event : page->events_named("halvestrom:mcp-export-png")) {
    EXPECT_EQ(event.payload.at("filePath"), Json(nullptr));  // empty and absent alike
  }
  EXPECT_EQ(post("/mcp/export_png", R"({"window_label":"ce:1"})").body, "Chrome extension is not connected");
  EXPECT_TRUE(pending_empty());
}

// Export dimensions the canvas did not take as asked are said, both sides and what was written;
// the page draws on at most kExportCanvasSideMax a side.
TEST_F(ChartHandlersRequests, ExportDimensionsNotDrawnAsAskedAreSaid) {
  // The handler words its note from its own limit while the page cuts to its own. If the two
  // values drifted apart, the note would name a canvas that was never drawn, so the build stops
  // instead.
  static_assert(kExportCanvasSideMax == pages::kMaxCanvasSide);
  auto page = chart_page(kChart);
  struct Case {
    Json dimensions;
    Json report_size;  // the drawing as the page reports it
    std::optional<std::string> note;
  };
  const std::string past = "are past the largest canvas the Hub draws (4000 pixels a side): the chart was drawn on a canvas of ";
  // A side above 4000 is cut on its own: 300 x 4001 becomes 300 x 4000. 4000 x 1 lies exactly on
  // both bounds and needs no note. In 0 x 500 one side is below 1, so the whole pair is dropped
  // and the chart keeps its own canvas. Dimensions that are absent or an empty object ask for
  // nothing, so there is nothing to say about them.
  const Case cases[] = {
      {Json{{"width", 20000}, {"height", 20000}}, Json{{"width", 8000}, {"height", 8000}},
       "dimensions 20000 x 20000 " + past + "4000 x 4000, written as 8000 x 8000 pixels"},
      {Json{{"width", 300}, {"height", 4001}}, Json{{"width", 300}, {"height", 4000}},
       "dimensions 300 x 4001 " + past + "300 x 4000, written as 300 x 4000 pixels"},
      {Json{{"width", 20000}, {"height", 20000}}, Json::object(), "dimensions 20000 x 20000 " + past + "4000 x 4000"},
      {Json{{"width", 4000}, {"height", 1}}, Json{{"width", 4000}, {"height", 1}}, std::nullopt},
      {Json{{"width", 0}, {"height", 500}}, Json{{"width", 600}, {"height", 350}},
       "dimensions 0 x 500 were not used: they need a width and a height of at least 1 each; the chart was drawn on "
       "its own canvas of 600 x 350, written as 600 x 350 pixels"},
      {nullptr, Json{{"width", 600}, {"height", 350}}, std::nullopt},
      {Json::object(), Json{{"width", 600}, {"height", 350}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dimensions.dump());
    // The reported canvas stays 600 x 350 throughout, yet the notes for sides that are too large
    // name 4000 x 4000 and 300 x 4000. Those figures therefore come from the cut request, and the
    // reported canvas is named when the dimensions were not used.
    Json report{{"pngPath", "/tmp/c.png"}, {"canvasWidth", 600}, {"canvasHeight", 350}};
    // Adds the width and height of the case. An empty object adds none, and the note then ends
    // after the canvas, without the "written as" part.
    report.update(c.report_size);
    page->clear();
    page->react(answer("halvestrom:mcp-export-png", "report_mcp_export_result", report));
    Json body{{"window_label", kChart}};
    // A null case leaves the key out of the request altogether; the empty object is sent as it is.
    if (!c.dimensions.is_null()) body["dimensions"] = c.dimensions;
    const Json reply = json_of(post("/mcp/export_png", body.dump()));
    ASSERT_EQ(reply.value("png_path", ""), "/tmp/c.png") << reply.dump();
    if (c.note) {
      EXPECT_EQ(reply.value("note", ""), *c.note);
    } else {
      EXPECT_FALSE(reply.contains("note")) << reply.dump();
    }
  }
}

TEST_F(ChartHandlersRequests, SvgExportAndSaveWaitForThePage) {
  auto page = chart_page(kChart);
  // Both kinds of export report through the same command, so the path of an SVG also arrives as
  // pngPath. The answer renames it to svg_path and drops the width.
  page->react(answer("halvestrom:mcp-export-svg", "report_mcp_export_result", Json{{"pngPath", "/tmp/c.svg"}, {"width", 5}}));
  EXPECT_EQ(post("/mcp/export_svg", Json{{"window_label", kChart}}.dump()).body, R"({"ok":true,"svg_path":"/tmp/c.svg"})");
  EXPECT_EQ(page->events_named("halvestrom:mcp-export-svg").at(0).payload.at("filePath"), Json(nullptr));
  // Unlike the PNG export, which answers that the extension is not connected, the SVG export
  // treats a ce: label as a window that does not exist.
  const Answer ce = post("/mcp/export_svg", R"({"window_label":"ce:abc"})");
  EXPECT_EQ(ce.status, 404);
  EXPECT_EQ(ce.body, "window not found");

  // Save: the target path as the page receives it.
  const testing::FakePage::Reaction echo_path{"halvestrom:mcp-save-png", "report_mcp_export_result",
                                              [](const Json& p) {
                                                // Sends back the path the handler put in the event,
                                                // so the reply shows which target was chosen.
                                                return Json{{"requestId", p.at("requestId")}, {"pngPath", p.at("filePath")}};
                                              },
                                              0ms, true};
  struct Case {
    std::string body;
    std::optional<std::string> path;  // none: a new chart-save file
  };
  // A path that is missing, null or blank means a new file whose name holds "chart-save-".
  // Otherwise the white space around the path is trimmed and the space inside "a b.png" is kept.
  const Case cases[] = {
      {Json{{"window_label", kChart}}.dump(), std::nullopt},
      {Json{{"window_label", kChart}, {"file_path", nullptr}}.dump(), std::nullopt},
      {Json{{"window_label", kChart}, {"file_path", " \t"}}.dump(), std::nullopt},
      {Json{{"window_label", kChart}, {"file_path", "  /tmp/a b.png \n"}}.dump(), "/tmp/a b.png"},
  };
  for (const Case& c : cases) {
    page->react(echo_path);
    const Json reply = json_of(post("/mcp/save", c.body));
    EXPECT_EQ(reply.at("status"), "saved") << c.body;
    const std::string path = reply.at("png_path");
    if (c.path) {
      EXPECT_EQ(path, *c.path);
    } else {
      EXPECT_NE(path.find("chart-save-"), std::string::npos) << path;
    }
  }
  for (const char* label : {"ce:abc", "pptx:abc"}) {
    EXPECT_EQ(post("/mcp/save", Json{{"window_label", label}}.dump()).body, "window not found");
  }
  // Save takes the label literally: the leading space that /mcp/op accepts makes the window
  // unknown here.
  EXPECT_EQ(post("/mcp/save", Json{{"window_label", std::string(" ") + kChart}}.dump()).body, "window not found");

  page->clear();
  // A report without a path is a failed save, just as it is a failed export.
  page->react(answer("halvestrom:mcp-save-png", "report_mcp_export_result", Json::object()));
  const Answer failed = post("/mcp/save", Json{{"window_label", kChart}}.dump());
  EXPECT_EQ(failed.status, 500);
  EXPECT_EQ(failed.body, "png save failed");

  // save_as answers at once, menu function or not; it never reads file_path.
  page->clear();
  EXPECT_EQ(post("/mcp/save_as", Json{{"window_label", kChart}, {"file_path", "/x.png"}}.dump()).body, R"({"ok":true})");
  EXPECT_EQ(page->scripts().back().script,
            "window.__halvestromMenuAction && window.__halvestromMenuAction('menu:save-as');");
  EXPECT_EQ(post("/mcp/save_as", R"({"window_label":"chart-none"})").status, 404);
  EXPECT_TRUE(pending_empty());
}

// An SVG is written exactly where it was asked for, or refused as a PNG path is; a page that
// could not write the file on a full disk or in a folder it may not write in is a refusal that
// says so, for the SVG export and the save alike.
TEST_F(ChartHandlersRequests, SvgPathsAndWriteFailuresAreRefusals) {
  const auto dir = home_.home();
  auto page = chart_page(kChart);
  // The paths are held to the same rules as for a PNG, with .svg as the ending. /dev/full is
  // absolute and its directory exists, so the ending is what refuses it.
  const std::pair<std::string, std::string> refused[] = {
      {"/dev/full", "must end in .svg"},
      {(dir / "chart.png").string(), "must end in .svg"},
      {"chart.svg", "must be absolute"},
      {(dir / "nowhere" / "c.svg").string(), "its directory does not exist"},
  };
  for (const auto& [path, reason] : refused) {
    const Answer a = post("/mcp/export_svg", Json{{"window_label", kChart}, {"file_path", path}}.dump());
    EXPECT_EQ(a.status, 400) << path;
    EXPECT_EQ(a.body, "file_path " + path + ": " + reason);
  }
  // None of the refused paths got as far as the page.
  EXPECT_TRUE(page->events_named("halvestrom:mcp-export-svg").empty());

  // Capitals in the ending are accepted here too, and the path reaches the page unchanged.
  const std::string svg = (dir / "C.SVG").string();
  page->react(answer("halvestrom:mcp-export-svg", "report_mcp_export_result", Json{{"pngPath", svg}}));
  EXPECT_EQ(json_of(post("/mcp/export_svg", Json{{"window_label", kChart}, {"file_path", svg}}.dump())).at("svg_path"), svg);
  EXPECT_EQ(page->events_named("halvestrom:mcp-export-svg").at(0).payload.at("filePath"), svg);

  // The report wraps the system's message in two prefixes. The answer drops both and says in its
  // own words which path failed, that the disk is full and what to do, with 422 rather than the
  // 500 of a failed export.
  const std::string full = "the SVG file could not be written: failed to write svg export: No space left on device";
  page->react(answer("halvestrom:mcp-export-svg", "report_mcp_export_result", Json{{"error", full}}));
  const Answer no_room = post("/mcp/export_svg", Json{{"window_label", kChart}, {"file_path", svg}}.dump());
  EXPECT_EQ(no_room.status, 422);
  EXPECT_EQ(json_of(no_room).at("refused"), svg + " cannot be written: the disk is full; nothing was written. Free some "
                                                  "space there, or choose a file_path in a folder you can write to.");
  page->react(answer("halvestrom:mcp-save-png", "report_mcp_export_result",
                     Json{{"error", "failed to write png: Permission denied"}}));
  // The denial comes from the page's report. The answer again names the path the caller asked for,
  // which the report does not contain.
  const Answer denied = post("/mcp/save", Json{{"window_label", kChart}, {"file_path", "/root/c.png"}}.dump());
  EXPECT_EQ(denied.status, 422);
  EXPECT_EQ(json_of(denied).at("refused"),
            "/root/c.png cannot be written: Hub may not write in its folder (permission denied); nothing was written. "
            "Choose a file_path in a folder you can write to.");
  EXPECT_TRUE(pending_empty());
}

// A file Hub may not replace (here: no write bit) is refused before the page draws anything, in
// the words of every road that replaces a user's file; one made read-only while the page draws
// it, whose write the page then reports failed, is the same refusal.
TEST_F(ChartHandlersRequests, AFileHubMayNotReplaceIsRefusedBeforeThePageDrawsIt) {
  const auto dir = home_.home();
  auto page = chart_page(kChart);
  const std::string png = (dir / "chart.png").string();
  const std::string svg = (dir / "chart.svg").string();
  // Mode 0444 lets everybody read and nobody write. The contents "older" serve at the end to show
  // that neither file was touched.
  for (const std::string& path : {png, svg}) {
    std::ofstream(path) << "older";
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  }
  struct Case {
    const char* route;
    Json body;
    std::string refused_path;
  };
  // A valid scale_factor makes no difference to the refusal. In the last case the path has no
  // ending, so the check has to look at the completed name, chart.png, and the refusal names that
  // file.
  const Case cases[] = {
      {"/mcp/export_png", Json{{"window_label", kChart}, {"file_path", png}}, png},
      {"/mcp/export_png", Json{{"window_label", kChart}, {"file_path", png}, {"scale_factor", 2}}, png},
      {"/mcp/export_svg", Json{{"window_label", kChart}, {"file_path", svg}}, svg},
      {"/mcp/save", Json{{"window_label", kChart}, {"file_path", png}}, png},
      {"/mcp/save", Json{{"window_label", kChart}, {"file_path", (dir / "chart").string()}}, png},  // ".png" added
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.dump());
    const Answer a = post(c.route, c.body.dump());
    EXPECT_EQ(a.status, 422) << a.body;
    EXPECT_EQ(a.body, Json({{"refused", c.refused_path + " is read-only; nothing was written."}}).dump());
  }
  // The refusals came from the handler alone; no page was asked to draw.
  for (const char* event : {"halvestrom:mcp-export-png", "halvestrom:mcp-export-svg", "halvestrom:mcp-save-png"})
    EXPECT_TRUE(page->events_named(event).empty()) << event;
  EXPECT_EQ(base::read_file(png, 100).value_or(""), "older");
  EXPECT_EQ(base::read_file(svg, 100).value_or(""), "older");

  // Made read-only while the page draws: its write is refused at its last look, and so is the answer.
  ASSERT_EQ(::chmod(png.c_str(), 0644), 0);
  for (const char* event : {"halvestrom:mcp-export-png", "halvestrom:mcp-save-png"}) {
    // The file turns read-only inside the page's answer, that is, after the handler has passed its
    // first check and before it reads the report.
    page->react({event, "report_mcp_export_result",
                 [&](const Json& p) {
                   (void)::chmod(png.c_str(), 0444);
                   return Json{{"requestId", p.at("requestId")},
                               {"error", "the picture could not be written: " + png + " is read-only; nothing was written."}};
                 },
                 0ms, true});
  }
  for (const char* route : {"/mcp/export_png", "/mcp/save"}) {
    SCOPED_TRACE(route);
    // The page's answer to the previous route left the file read-only. Without this reset the
    // second request would be refused before the page is asked, and the late refusal would go
    // untested for it.
    ASSERT_EQ(::chmod(png.c_str(), 0644), 0);
    const Answer a = post(route, Json{{"window_label", kChart}, {"file_path", png}}.dump());
    EXPECT_EQ(a.status, 422) << a.body;
    // The page's opening words, "the picture could not be written:", are gone, so a caller gets
    // the same sentence whether the file was read-only before or during the drawing.
    EXPECT_EQ(a.body, Json({{"refused", png + " is read-only; nothing was written."}}).dump());
  }
  EXPECT_EQ(base::read_file(png, 100).value_or(""), "older");
  EXPECT_TRUE(pending_empty());
}

TEST_F(ChartHandlersRequests, PagesThatNeverAnswerTimeOutAndLeaveNothingPending) {
  auto page = chart_page(kChart);
  for (const char* e : {"halvestrom:mcp-op", "halvestrom:mcp-export-png", "halvestrom:mcp-export-svg",
                        "halvestrom:mcp-save-png"})
    page->never_answer(e);
  const std::pair<std::string, std::string> routes[] = {
      {"/mcp/op", "chart op timed out"},
      {"/mcp/export_png", "png export timed out"},
      {"/mcp/export_svg", "svg export timed out"},
      {"/mcp/save", "png save timed out"},
  };
  // One body serves the four routes; op is there for /mcp/op, and the others answer as if it were
  // absent. The pending maps are checked after each route, so an entry left behind is reported
  // with the route that left it.
  for (const auto& [route, text] : routes) {
    const Answer a = post(route, Json{{"window_label", kChart}, {"op", "x"}}.dump());
    EXPECT_EQ(a.status, 408) << route;
    EXPECT_EQ(a.body, text);
    EXPECT_TRUE(pending_empty()) << route;
  }
  // A late report for a timed-out id is accepted and changes nothing.
  const std::string late = page->events_named("halvestrom:mcp-save-png").at(0).payload.at("requestId");
  // The id belongs to the save that timed out last. The page gets a plain null instead of an
  // error, so a slow page need not know that nobody is waiting any more.
  EXPECT_EQ(page->call("report_mcp_export_result", {{"requestId", late}, {"pngPath", "/x"}}).json, "null");
}

TEST_F(ChartHandlersRequests, AReportFromAnotherWindowIsIgnored) {
  auto page = chart_page(kChart);
  auto other = chart_page("chart-other");
  // Keeps the page from answering by itself, so that the test can send the reports in an order of
  // its own.
  page->never_answer("halvestrom:mcp-op");
  auto pending = send_async("POST", "/mcp/op", Json{{"window_label", kChart}, {"op", "x"}}.dump());
  // The id of the request is made by the handler, and the event is where the test can learn it.
  auto sent = page->wait_for_event("halvestrom:mcp-op", 10s);
  ASSERT_TRUE(sent.has_value());
  const Json id = sent->payload.at("requestId");
  // The id is right but the window is not. The call still returns null, so the sender is not told,
  // and the request goes on waiting.
  EXPECT_EQ(other->call("report_mcp_op_result", {{"requestId", id}, {"ok", true}}, "chart-other").json, "null");
  EXPECT_EQ(page->call("report_mcp_op_result", {{"requestId", id}, {"ok", true}, {"details", 7}}, kChart).json, "null");
  const Answer a = finish(pending);
  // Only the second report carried details, so the 7 shows that this one settled the request.
  EXPECT_EQ(json_of(a).at("details"), 7);
}

// The window goes on the shell's loop; "closed" is answered only once it has gone there, so that
// the next request finds no window rather than a page that will never answer.
TEST_F(ChartHandlersRequests, CloseAnswersOnceTheWindowIsGone) {
  clock_.set_auto_advance(false);
  make_window(kChart);
  auto closing = send_async("POST", "/mcp/close", Json{{"window_label", kChart}}.dump());
  // A waiter on the clock means that the handler has reached its wait; before that, the check
  // below would prove nothing.
  ASSERT_TRUE(clock_.wait_for_waiters(1));
  // These 200 ms are real time, during which the loop is not pumped and the test clock stands
  // still.
  EXPECT_EQ(closing.wait_for(200ms), std::future_status::timeout) << "answered before the loop let the window go";
  EXPECT_TRUE(app().window(kChart).has_value());
  // At most 1000 rounds of 10 ms, or 10 s on the test clock, so a close that never finishes ends
  // in the assertion below instead of hanging the test.
  for (int i = 0; i < 1000 && closing.wait_for(0ms) != std::future_status::ready; ++i) {
    app_->pump(10ms);
    clock_.advance(10ms);
  }
  // Needed before get(), which would block for as long as there is no answer.
  ASSERT_EQ(closing.wait_for(0ms), std::future_status::ready);
  EXPECT_EQ(closing.get().body, R"({"ok":true,"surface":"hub"})");
  EXPECT_FALSE(app().window(kChart).has_value());
}

TEST_F(ChartHandlersRequests, CloseAndApply) {
  make_window(kChart);
  // The spaces around the label are trimmed for a close.
  EXPECT_EQ(post("/mcp/close", Json{{"window_label", std::string("  ") + kChart + " "}}.dump()).body,
            R"({"ok":true,"surface":"hub"})");
  // Answered once the window is gone, so that a request sent after the answer finds no window.
  EXPECT_FALSE(app().window(kChart).has_value());
  const Answer missing = post("/mcp/close", R"({"window_label":"gdocs:x"})");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, "window not found: gdocs:x");
  auto files = std::make_shared<RecordingFiles>();
  chart_surfaces_set({nullptr, files, nullptr});
  // Put in directly as an open session. The first close drops it and the second finds none; both
  // are ok and differ in discarded_session alone, so closing twice is no error.
  files->open.insert("pptx-file:f/1/2");
  EXPECT_EQ(post("/mcp/close", R"({"window_label":"pptx-file:f/1/2"})").body,
            R"({"discarded_session":true,"ok":true,"surface":"pptx_file"})");
  EXPECT_EQ(post("/mcp/close", R"({"window_label":"pptx-file:f/1/2"})").body,
            R"({"discarded_session":false,"ok":true,"surface":"pptx_file"})");
  // A malformed ref is answered with 400, although no deck surface is set here.
  EXPECT_EQ(post("/mcp/close", R"({"window_label":"gslides:x"})").status, 400);
  EXPECT_EQ(post("/mcp/close", R"({"window_label":"ce:"})").body, "Chrome extension is not connected");

  // Apply: stores, marks not ready, and hands the data over only when the window exists.
  auto page = chart_page("chart-apply");
  // The value counts in capitals as well; it turns on the route_apply lines looked for below.
  home_.env().set("HALVESTROM_MCP_DEBUG", "TRUE");
  base::LogCapture log;
  EXPECT_EQ(post("/mcp/apply", R"({"window_label":"chart-apply","chart_data":{"b":1,"a":2}})").body,
            R"({"applied":true,"ok":true,"status":"unsaved"})");
  // Compared as JSON objects, so the order in which the keys were sent does not matter. The log
  // line below lists them as a,b although the request had b first.
  EXPECT_EQ((**state()->mcp_chart_data.lock())["chart-apply"], (Json{{"a", 2}, {"b", 1}}));
  EXPECT_FALSE((**state()->mcp_ready.lock())["chart-apply"]);
  EXPECT_EQ(page->events_named("halvestrom:mcp-apply-chart").at(0).payload.at("chartPatch"), Json(nullptr));
  EXPECT_TRUE(log.contains("[mcp_http] route_apply start window_label=chart-apply keys=a,b"));
  EXPECT_TRUE(log.contains("[mcp_http] route_apply done applied=true"));
  // A window that does not exist is named, and nothing is kept for it.
  for (const char* body : {R"({"window_label":"chart-gone","chart_patch":5})",
                           R"({"window_label":"chart-gone","chart_data":{"a":1}})"}) {
    const Answer gone = post("/mcp/apply", body);
    EXPECT_EQ(gone.status, 404) << body;
    EXPECT_EQ(gone.body, "window not found: chart-gone") << body;
  }
  // Comes from the chart_patch of 5 above: the start line is written before the missing window is
  // noticed, and a value that is not an object has no keys to list.
  EXPECT_TRUE(log.contains("keys=<non-object>"));
  // Asked with contains, because operator[] would itself create the entry whose absence is
  // checked.
  EXPECT_FALSE(state()->mcp_ready.lock_ignoring_poison()->contains("chart-gone"));
  EXPECT_FALSE(state()->mcp_chart_data.lock_ignoring_poison()->contains("chart-gone"));
  // An explicit null counts as absent, so this request brings neither of the two.
  const Answer neither = post("/mcp/apply", R"({"window_label":"chart-apply","chart_data":null,"chart_patch":null})");
  EXPECT_EQ(neither.status, 400);
  EXPECT_EQ(neither.body, "chart_data or chart_patch is required");
  // Data the page will not take is refused, as the page's refusals of operations are.
  page->react(answer("halvestrom:mcp-apply-chart", "report_mcp_op_result",
                     Json{{"ok", false}, {"error", "chart data refused: chart data has no chartType"}}));
  // The page's report now decides the answer: its error follows the handler's own opening words
  // under "refused", with 422 as for a refused operation.
  const Answer refused = post("/mcp/apply", R"({"window_label":"chart-apply","chart_data":{"a":1}})");
  EXPECT_EQ(refused.status, 422);
  EXPECT_EQ(json_of(refused)["refused"], "the chart window refused the chart data: chart data refused: chart data has no chartType");
}

}  // namespace
}  // namespace pelnor::api::handlers
