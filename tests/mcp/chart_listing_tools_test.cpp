// list_charts and get_active_chart against the fake Hub: which charts each surface
// contributes, in which order, the limits, the notes and the routes whose failure is tolerated.
#include "mcp/catalogue/chart_listing.h"
#include "mcp/tools/chart_listing_tools.h"
#include "tests/mcp/chart_tools_fixture.h"

namespace pelnor::mcp::tools::test {
namespace {

const char* kEmptySessions = R"({"connected":false,"sessions":[]})";

// Shared by the tests below: surfaces() scripts what the Hub reports, and session() and window()
// build the expected entries with the production formatters. These tests therefore check choice,
// order and cutting; the window text itself is spelled out in WindowEntries.
class ChartToolsListing : public ChartToolsFixture {
 protected:
  // Scripts the four routes of the Hub listing for the next call.
  void surfaces(std::string windows, std::string extension, std::string add_in, std::string files) {
    // Each answer stands until it is replaced, so one surfaces() call serves several tool calls in
    // a test.
    hub_.answer("/mcp/windows", 200, std::move(windows));
    hub_.answer("/mcp/sessions", 200, std::move(extension));
    hub_.answer("/mcp/pptx/sessions", 200, std::move(add_in));
    hub_.answer("/mcp/file/sessions", 200, std::move(files));
  }
  static std::string session(const char* json) { return catalogue::chart_ref_from_session(parse(json)); }
  // Sets the label alone, so the entry has no title or file_path line and its kind follows from
  // the label.
  static std::string window(const char* label) { return hub_window_text(Json{{"window_label", label}}); }
};

TEST_F(ChartToolsListing, WindowEntries) {
  // Without a kind member, the "chart-" prefix of the label makes the entry a chart. The label
  // also serves as the chart_ref.
  EXPECT_EQ(hub_window_text(parse(R"({"window_label":"chart-1","title":"Sales","file_path":"/c.png"})")),
            "chart_ref: chart-1\nwindow_label: chart-1\nsurface: hub\nkind: chart\ntitle: Sales\nfile_path: /c.png");
  // A given kind wins over the label. The empty title and the numeric file_path each drop their
  // line instead of printing a blank or a number.
  EXPECT_EQ(hub_window_text(parse(R"({"window_label":"main","kind":"panel","title":"","file_path":7})")),
            "chart_ref: main\nwindow_label: main\nsurface: hub\nkind: panel");
  // The bare prefix is enough; nothing has to follow the dash.
  EXPECT_EQ(hub_window_text(parse(R"({"window_label":"chart-"})")), "chart_ref: chart-\nwindow_label: chart-\nsurface: hub\nkind: chart");
  // A label that is not a string reads as empty, and the entry is still formatted. Dropping
  // entries with an empty label is the listing's job.
  EXPECT_EQ(hub_window_text(parse(R"({"window_label":5})")), "chart_ref: \nwindow_label: \nsurface: hub\nkind: window");
  EXPECT_EQ(tool_presentation_view_note(parse(R"({"file_path":"/d/Q3.pptx","file_name":"Q3.pptx"})")),
            "Q3.pptx is open in Hub's presentation view: list_charts with file_path \"/d/Q3.pptx\" lists its charts, and "
            "update_presentation edits them.");
  // The path is what makes the note usable as an argument, so a file name alone gives none. In the
  // reverse case the path takes the place of the name, as in the next test.
  EXPECT_FALSE(tool_presentation_view_note(parse(R"({"file_name":"Q3.pptx"})")));
  // The middle deck has no presentation_url and is left out, since nothing could open it. An empty
  // title reads as Untitled.
  EXPECT_EQ(tool_list_open_in_chrome(parse(
                R"({"open_in_chrome":[{"presentation_url":"u1","title":""},{"title":"x"},{"presentation_url":"u2","title":"Two"}]})")),
            "Google Slides decks open in Chrome (list_charts or inspect_presentation with presentation_url reads one):\n"
            "- Untitled: u1\n- Two: u2");
  // When no deck is left after that filter there is no note at all, not a heading over an empty
  // list.
  EXPECT_FALSE(tool_list_open_in_chrome(parse(R"({"open_in_chrome":[{"title":"x"}]})")));
  EXPECT_EQ(tool_join_notes(std::nullopt, "b"), "b");
  EXPECT_EQ(tool_join_notes("a", "b"), "a\nb");
  EXPECT_FALSE(tool_join_notes(std::nullopt, std::nullopt));
}

TEST_F(ChartToolsListing, ManyWindowsAreCutBeforeTheNotes) {
  Json windows = Json::array();
  // The labels run from chart-0 to chart-24 and must come out in the Hub's order; sorting them as
  // text would put chart-10 before chart-2.
  for (int i = 0; i < 25; ++i) windows.push_back(Json{{"window_label", "chart-" + std::to_string(i)}});
  // Both bridges answer with an empty object, which counts as no sessions. The active presentation
  // has no file_name, so its note opens with the path.
  surfaces(Json{{"windows", windows}}.dump(), "{}", "{}",
           R"({"active_presentation":{"file_path":"/d/Q3.pptx"},"google_slides":{"open_in_chrome":[{"presentation_url":"u"}]}})");
  std::string expected;
  // Without a limit 20 entries are listed, chart-0 to chart-19, which leaves 25 - 20 = 5 for the
  // "more" line. The blank line goes before each entry except the first.
  for (int i = 0; i < 20; ++i) expected += (i ? "\n\n" : "") + window(("chart-" + std::to_string(i)).c_str());
  // The charts left out are counted, with the limit that lists them.
  expected += "\n\nmore: 5 charts not listed (25 in all); list_charts with limit 25 lists them all.";
  expected += "\n\n/d/Q3.pptx is open in Hub's presentation view: list_charts with file_path \"/d/Q3.pptx\" lists its "
              "charts, and update_presentation edits them.\nGoogle Slides decks open in Chrome (list_charts or "
              "inspect_presentation with presentation_url reads one):\n- Untitled: u";
  const ChartToolOutcome out = call("list_charts");
  EXPECT_FALSE(out.is_error);
  EXPECT_EQ(out.text, expected);
  // Read after a single call, so this pins both the order of the routes and that each is asked
  // once.
  EXPECT_EQ(log(), (std::vector<std::string>{"GET /mcp/windows", "GET /mcp/sessions", "GET /mcp/pptx/sessions",
                                             "GET /mcp/file/sessions"}));
  // The limit cuts entries only: one is shown, 24 are counted, and the notes follow whole. The
  // substr call reuses them from the longer text.
  EXPECT_EQ(call("list_charts", R"({"limit":1})").text,
            window("chart-0") + "\n\nmore: 24 charts not listed (25 in all); list_charts with limit 25 lists them all." +
                expected.substr(expected.find("\n\n/d/")));
  // Zero is raised to 1 rather than listing nothing or everything.
  EXPECT_EQ(call("list_charts", R"({"limit":0})").text, call("list_charts", R"({"limit":1})").text);
  // 3.0 is not taken as an integer, so the default of 20 applies and the text equals the first
  // listing.
  EXPECT_EQ(call("list_charts", R"({"limit":3.0})").text, expected);
  // A limit that holds them all lists them without a word.
  const std::string all = call("list_charts", R"({"limit":25})").text;
  EXPECT_NE(all.find(window("chart-24")), std::string::npos);
  EXPECT_EQ(all.find("more: "), std::string::npos) << all;
}

TEST_F(ChartToolsListing, SessionsComeFirstActiveOnesAhead) {
  // The three extension sessions separate the two spellings of the flag. For e3, isActive false
  // overrides is_active true, so it lists as idle; the add-in's p1 has only is_active, which then
  // counts.
  const char* ext_idle = R"({"sessionId":"e1","title":"idle"})";
  const char* ext_active = R"({"chartRef":"ce:e2","isActive":true})";
  const char* ext_snake = R"({"chart_ref":"ce:e3","isActive":false,"is_active":true})";
  const char* pp_active = R"({"chart_ref":"pptx:p1","is_active":true})";
  // The popover window and the one with an empty label must not appear. The window "main" comes
  // before "chart-a" here but after it in the listing.
  surfaces(R"({"windows":[{"window_label":"main"},{"window_label":"popover-x-1"},{"window_label":"chart-a"},{"window_label":""}]})",
           std::string(R"({"connected":true,"sessions":[)") + ext_idle + "," + ext_active + "," + ext_snake + "]}",
           std::string(R"({"connected":true,"sessions":[)") + pp_active + "]}",
           R"({"sessions":[{"chart_ref":"pptx-file:f/1/2","unwritten_changes":true}],"google_slides":{"sessions":[{"chart_ref":"gslides:d/s/i"}]}})");
  // Active sessions of both bridges lead, extension before add-in, then the idle ones in reply
  // order. Hub windows follow with charts first, then the file sessions and last those of Google
  // Slides.
  const std::vector<std::string> entries = {
      session(ext_active),
      session(pp_active),
      session(ext_idle),
      session(ext_snake),
      window("chart-a"),
      "chart_ref: main\nwindow_label: main\nsurface: hub\nkind: window",
      catalogue::chart_ref_kind_notes(parse(R"({"chart_ref":"pptx-file:f/1/2","unwritten_changes":true})")),
      catalogue::chart_ref_kind_notes(parse(R"({"chart_ref":"gslides:d/s/i"})")),
  };
  std::string expected;
  for (const auto& e : entries) expected += (expected.empty() ? "" : "\n\n") + e;
  EXPECT_EQ(call("list_charts").text, expected);
  // Two sessions are active; the pick is the one that also heads the listing.
  EXPECT_EQ(call("get_active_chart").text, session(ext_active));
}

TEST_F(ChartToolsListing, DisconnectedBridgesAreListedButNotPicked) {
  // The active session is second in the reply, so listing it first shows that sorting also applies
  // to a disconnected bridge.
  const std::string two = R"({"connected":false,"sessions":[{"sessionId":"a"},{"sessionId":"b","isActive":true}]})";
  surfaces(R"({"windows":[{"window_label":"main","kind":"panel"},{"window_label":"chart-9","title":"T"}]})", two, "{}", "{}");
  const std::string listed = call("list_charts").text;
  // Only the start is compared, because the Hub windows follow the sessions.
  EXPECT_TRUE(listed.starts_with(session(R"({"sessionId":"b","isActive":true})") + "\n\n" + session(R"({"sessionId":"a"})")))
      << listed;
  const ChartToolOutcome active = call("get_active_chart");
  EXPECT_FALSE(active.is_error);
  // Session b is active, but its bridge is not connected, so the pick falls to a Hub window. The
  // panel "main" is passed over for chart-9 although it comes first.
  EXPECT_EQ(active.text, hub_window_text(parse(R"({"window_label":"chart-9","title":"T"})")));
}

TEST_F(ChartToolsListing, FailingRoutes) {
  // Three routes fail in different ways: status 500, a body that is not JSON, and
  // /mcp/file/sessions, which has no script and gets a 404. None may cost the user the window that
  // was found.
  hub_.answer("/mcp/windows", 200, R"({"windows":[{"window_label":"chart-1"}]})");
  hub_.answer("/mcp/sessions", 500, "bridge down");
  hub_.answer("/mcp/pptx/sessions", 200, "not json");
  const ChartToolOutcome tolerated = call("list_charts");
  EXPECT_FALSE(tolerated.is_error);
  EXPECT_EQ(tolerated.text, window("chart-1"));
  EXPECT_EQ(call("get_active_chart").text, window("chart-1"));

  // The windows route is the one whose failure ends both tools with an error, even though the
  // other routes are tolerated.
  hub_.answer("/mcp/windows", 500, "boom");
  const ChartToolOutcome fatal = call("list_charts");
  EXPECT_TRUE(fatal.is_error);
  EXPECT_TRUE(fatal.text.starts_with("HTTP 500 ")) << fatal.text;
  EXPECT_TRUE(call("get_active_chart").is_error);
}

TEST_F(ChartToolsListing, NothingOpen) {
  surfaces(R"({"windows":[]})", kEmptySessions, kEmptySessions, "{}");
  EXPECT_EQ(call("list_charts").text,
            "No charts open. Use create_chart on Hub or a connected PowerPoint presentation, open a CE edit session on "
            "Slides, or pass file_path to list the charts in a .pptx file on disk.");
  // Having nothing to pick is an error here, while list_charts treats an empty listing as a normal
  // result.
  const ChartToolOutcome none = call("get_active_chart");
  EXPECT_TRUE(none.is_error);
  EXPECT_EQ(none.text,
            "No chart found. Create/open a Hub, Slides, or PowerPoint chart, or pass file_path to list_charts for a .pptx "
            "on disk.");

  // Replaces the file route alone; the empty answers of the other three still stand. An open
  // presentation is not an open chart, so both tools change their wording and add the note but
  // keep their error flags.
  hub_.answer("/mcp/file/sessions", 200, R"({"active_presentation":{"file_path":"/d/a.pptx","file_name":"a.pptx"}})");
  const std::string note = "a.pptx is open in Hub's presentation view: list_charts with file_path \"/d/a.pptx\" lists its "
                           "charts, and update_presentation edits them.";
  const ChartToolOutcome listed = call("list_charts");
  EXPECT_FALSE(listed.is_error);
  EXPECT_EQ(listed.text, "No charts open in an editor. " + note);
  const ChartToolOutcome picked = call("get_active_chart");
  EXPECT_TRUE(picked.is_error);
  EXPECT_EQ(picked.text, "No chart is open in an editor. " + note);
}

TEST_F(ChartToolsListing, PresentationListing) {
  struct Case {
    const char* args;
    const char* reply;
    std::string text;
  };
  const std::string item1 = catalogue::chart_session_text(parse(R"({"chart_ref":"pptx-file:f/1/2","slide":1})"));
  const std::string item2 = catalogue::chart_session_text(parse(R"({"chart_ref":"pptx-file:f/2/3","slide":2})"));
  // The second case shows that missing header members print as blanks, and the third that an
  // explicit null prints as "null". A request by presentation_url gets the Google Slides wording.
  // In the last case "items" is a string and reads as an empty list.
  const Case cases[] = {
      {R"({"file_path":"/d/a.pptx"})",
       R"({"file_path":"/d/a.pptx","preview_ref":"r1","slides":3,"charts":2,"pictures":4,"open_in_powerpoint":true,)"
       R"("items":[{"chart_ref":"pptx-file:f/1/2","slide":1},{"chart_ref":"pptx-file:f/2/3","slide":2}]})",
       "file_path: /d/a.pptx\npreview_ref: r1\nslides: 3\ncharts: 2 editable of 4 pictures\nopen_in_powerpoint: true "
       "(PowerPoint does not reload a deck written on disk; close it there first to see the change)\n\n" + item1 + "\n\n" + item2},
      {R"({"file_path":"/d/a.pptx","limit":1})",
       R"({"file_path":"/d/a.pptx","items":[{"chart_ref":"pptx-file:f/1/2","slide":1},{"chart_ref":"pptx-file:f/2/3","slide":2}]})",
       "file_path: /d/a.pptx\npreview_ref: \nslides: \ncharts:  editable of  pictures\n\n" + item1 +
           "\n\nmore: 1 chart not listed (2 in all); list_charts with limit 2 lists them all."},
      {R"({"presentation_url":"https://d/x"})", R"({"presentation_url":null,"title":"Deck","slides":1,"charts":0,"pictures":0})",
       "presentation_url: null\ntitle: Deck\npreview_ref: \nslides: 1\ncharts: 0 editable of 0 pictures\n\nNo images on any "
       "slide. Add a chart with update_presentation (insert_chart), then list again."},
      {R"({"preview_ref":"r2","file_path":5})", R"({"items":"none"})",
       "file_path: \npreview_ref: \nslides: \ncharts:  editable of  pictures\n\nNo pictures on any slide. Halvestrom "
       "charts are placed as pictures; add one with create_chart and PowerPoint, then list again."},
  };
  for (const Case& c : cases) {
    reply("POST", "/mcp/file/charts", c.reply);
    const ChartToolOutcome out = call("list_charts", c.args);
    EXPECT_FALSE(out.is_error) << out.text;
    EXPECT_EQ(out.text, c.text) << c.args;
  }
  // The indexes follow the cases. All three keys are sent, with null for those not given; in the
  // last case the numeric file_path is treated as not given.
  const auto sent = bodies("/mcp/file/charts");
  EXPECT_EQ(sent.at(0), parse(R"({"file_path":"/d/a.pptx","preview_ref":null,"presentation_url":null})"));
  EXPECT_EQ(sent.at(3), parse(R"({"file_path":null,"preview_ref":"r2","presentation_url":null})"));
  // The loop used up each scripted reply, so this call finds none.
  EXPECT_TRUE(call("list_charts", R"({"file_path":"/d/a.pptx"})").is_error);  // 404
}

}  // namespace
}  // namespace pelnor::mcp::tools::test
