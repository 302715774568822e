// The chart tool dispatcher: names, the environment gate, the tools answered without a Hub,
// the chart-operation tools, and the tools of one request each (readiness, open presentations,
// SVG export, save, save-as, close).
#include <fstream>

#include "mcp/tools/chart_dispatch.h"
#include "mcp/tools/chart_ops.h"
#include "mcp/tools/router.h"
#include "mcp/tools/tool_bodies.h"
#include "tests/mcp/chart_tools_fixture.h"
#include "testing/files.h"

namespace pelnor::mcp::tools::test {
namespace {

// The closing note for changes to a Hub chart window. Charts that live in a presentation get the
// other note, because there saving means writing into the deck.
const std::string kDiskNote = "note: not saved to disk (use save_chart to persist)";
const std::string kDeckNote =
    "note: not written to the presentation yet (save_chart writes this chart; update_presentation writes several in "
    "one save)";

using ChartToolsDispatch = ChartToolsFixture;

// The list of chart types is fixed text, so it must come back even when no Hub can be found. The
// call is made twice to show that the answer doesn't change, and the unknown argument is ignored.
TEST_F(ChartToolsDispatch, DescribeChartTypesNeedsNoHub) {
  // Clients find the Hub's port through this file. With it gone, a tool that tried to reach the
  // Hub would fail, not just leave a trace in the request log.
  std::filesystem::remove(home_.home() / "mcp-port");
  const std::string golden = testing::read_bytes(testing::source_dir() / "tests/mcp/golden/describe_chart_types.txt");
  ASSERT_FALSE(golden.empty());
  for (int i = 0; i < 2; ++i) {
    const ChartToolOutcome out = call("describe_chart_types", R"({"ignored": true})");
    EXPECT_FALSE(out.is_error);
    EXPECT_EQ(out.text, golden);
  }
  EXPECT_EQ(std::count(golden.begin(), golden.end(), '\n'), 18);
  EXPECT_TRUE(hub_.requests().empty());
}

// Names are matched exactly, and this dispatcher knows only its own tools. render_chart_preview
// and list_files are handled by other code and so are as unknown here as an empty name. A gated
// tool gets the very same text while the gate is shut, and the empty log shows that none of these
// calls reached the Hub.
TEST_F(ChartToolsDispatch, NamesAreExactAndGatedToolsNeedAcceptance) {
  for (const char* name : {"List_Charts", "render_chart_preview", "open_file", "list_files", "get_project_settings", ""}) {
    const ChartToolOutcome out = call(name);
    EXPECT_TRUE(out.is_error);
    EXPECT_EQ(out.text, "Unknown tool: " + std::string(name));
  }
  for (const char* name : {"place_chart", "list_open_presentations", "explain_label_placement"}) {
    EXPECT_EQ(call(name, R"({"chart_ref":"chart-1"})").text, "Unknown tool: " + std::string(name));
  }
  EXPECT_TRUE(log().empty());

  // The gate is read on each call, so setting the variable halfway through the test is enough to
  // make the same names work.
  home_.env().set("HALVESTROM_ENV", "acceptance");
  reply("GET", "/mcp/presentations", R"({"connected":true,"presentations":[]})");
  EXPECT_EQ(call("list_open_presentations").text, "browser_connected: true\n\npresentations: 0");
  reply("POST", "/mcp/op", R"({"ok":true,"details":{"labels":[]}})");
  const ChartToolOutcome explained = call("explain_label_placement", R"({"chart_ref":"chart-1"})");
  EXPECT_FALSE(explained.is_error) << explained.text;
  EXPECT_EQ(bodies("/mcp/op").at(0)["op"], "explain_label_placement");
}

TEST_F(ChartToolsDispatch, RecipesAndChartOperations) {
  const ChartToolOutcome recipe = call("get_recipe");
  EXPECT_TRUE(recipe.is_error);
  EXPECT_EQ(recipe.text, "get_recipe needs id or query.");

  // Prepared replies are used up one per request, in order: the first answers edit_chart, the
  // second check_chart.
  reply("POST", "/mcp/op", "{}");
  reply("POST", "/mcp/op", R"({"details":{"ok":true}})");
  const Json edit_args = parse(R"({"chart_ref":"chart-1","type":" PIE "})");
  EXPECT_FALSE(call("edit_chart", edit_args).is_error);
  EXPECT_FALSE(call("check_chart", R"({"chart_ref":"chart-1"})").is_error);
  const auto sent = bodies("/mcp/op");
  ASSERT_EQ(sent.size(), 2u);
  // The operation name sent to the Hub need not be the tool's name: edit_chart travels as "edit",
  // while check_chart keeps its own. The chart type is put into canonical form on the way, in a
  // copy of the arguments.
  EXPECT_EQ(sent[0]["op"], "edit");
  EXPECT_EQ(sent[0]["args"]["type"], "pie");
  EXPECT_EQ(sent[1]["op"], "check_chart");
  EXPECT_EQ(edit_args["type"], " PIE ");  // the caller's arguments stay as they were

  EXPECT_EQ(call("format_numbers", Json::object()).text, "chart_ref is required.");
}

TEST_F(ChartToolsDispatch, HubErrorsPassUnchanged) {
  const std::uint16_t port = static_cast<std::uint16_t>(hub_.port());
  // The same route is first called directly to obtain the error text to expect. No reply has been
  // prepared, so the Hub answers 404, and the tool must pass that text on word for word even
  // though its request body is different.
  const base::Result<Json> direct = rt_.block_on(hub_post_json(*client_, port, "/mcp/op", Json::object()));
  ASSERT_FALSE(direct);
  EXPECT_NE(direct.error().find("HTTP 404 "), std::string::npos);
  const ChartToolOutcome out = call("get_chart_state", R"({"chart_ref":"chart-1"})");
  EXPECT_TRUE(out.is_error);
  EXPECT_EQ(out.text, direct.error());

  // Without the port file the client has no running Hub to talk to, and the tool reports that
  // starting one is disabled instead of waiting for it.
  std::filesystem::remove(home_.home() / "mcp-port");
  const ChartToolOutcome down = call("save_chart", R"({"chart_ref":"chart-1"})");
  EXPECT_TRUE(down.is_error);
  EXPECT_NE(down.text.find("auto-launch is disabled"), std::string::npos) << down.text;
}

// A request the Hub turns down as it stands reads as a refusal in every tool that meets it, with
// the Hub's reason and neither the status line nor the route.
TEST_F(ChartToolsDispatch, RequestsTheHubTurnsDownReadAsRefusals) {
  struct Case {
    const char* tool;
    const char* arguments;
    const char* route;
  };
  const Case cases[] = {
      {"inspect_presentation", R"({"file_path":"/a.pptx"})", "/mcp/file/inspect"},
      {"open_presentation_preview", R"({"file_path":"/a.pptx"})", "/mcp/presentation_preview"},
      {"list_charts", R"({"file_path":"/a.pptx"})", "/mcp/file/charts"},
      {"update_presentation", R"({"file_path":"/a.pptx","edits":[{"slide":1,"ops":[{"op":"delete","shape":"x"}]}]})",
       "/mcp/file/charts"},
      {"get_chart_state", R"({"chart_ref":"chart-1"})", "/mcp/op"},
      {"save_chart", R"({"chart_ref":"chart-1"})", "/mcp/save"},
  };
  // Each round sets a standing 400 answer for the route and puts the 404 back at the end, so that
  // no round affects the next.
  for (const Case& c : cases) {
    hub_.answer(c.route, 400, R"({"error":"file_path /a.pptx: not a presentation"})");
    // The count is taken beforehand because routes recur in the table: /mcp/file/charts serves
    // both list_charts and update_presentation. The difference of one shows that a refusal isn't
    // retried.
    const std::size_t asked = hub_.count(c.route);
    const ChartToolOutcome out = call(c.tool, c.arguments);
    EXPECT_TRUE(out.is_error) << c.tool;
    // An update turned down before its commit also says that nothing was written.
    const std::string status = std::string_view(c.tool) == "update_presentation"
                                   ? "status: not written (the call ended before its commit, so nothing was sent to be written)\n"
                                   : "";
    EXPECT_EQ(out.text, status + "refused: file_path /a.pptx: not a presentation") << c.tool;
    EXPECT_EQ(hub_.count(c.route), asked + 1) << c.tool << " asked " << c.route << " once";
    hub_.answer(c.route, 404, "");
  }
}

// A chart_ref the Hub has no chart for (closed, its session gone, or mistyped) is a refusal that
// names it, whatever the Hub's route says of it, and without the status line.
TEST_F(ChartToolsDispatch, AChartTheHubDoesNotKnowIsNamedAsUnknown) {
  struct Case {
    const char* tool;
    const char* ref;
    const char* route;
    const char* hub_says;
  };
  // The Hub words this failure differently from route to route, and sometimes gives only the
  // session id, as in "s1" for "ce:s1". The tool's answer must still quote the chart_ref exactly
  // as the caller gave it.
  const Case cases[] = {
      {"get_chart_state", "chart-9", "/mcp/op", "window not found"},
      {"apply_chart_ops", "chart-typo", "/mcp/op", "window not found"},
      {"wait_for_chart_ready", "chart-9", "/mcp/wait_ready", "chart chart-9 is not open"},
      {"save_chart", "chart-9", "/mcp/save", "window not found"},
      {"close_chart", "gdocs:x", "/mcp/close", "window not found: gdocs:x"},
      {"export_chart_png", "ce:s1", "/mcp/export_png", "CE session not found: s1"},
      {"get_chart_state", "pptx:s2", "/mcp/op", "PowerPoint session not found: s2"},
  };
  for (const Case& c : cases) {
    hub_.answer(c.route, 404, c.hub_says);
    Json args{{"chart_ref", c.ref}};
    // The batch tool turns down a call without operations before contacting the Hub, so it needs
    // one valid step here to get as far as the 404.
    if (std::string_view(c.tool) == "apply_chart_ops") args["ops"] = parse(R"([{"tool":"edit_chart","args":{"title":"T"}}])");
    const ChartToolOutcome out = call(c.tool, args);
    EXPECT_TRUE(out.is_error) << c.tool;
    // The sentence is searched for and not compared whole, because apply_chart_ops sets it inside
    // its own report of the steps.
    EXPECT_NE(out.text.find(std::string("refused: no chart with chart_ref \"") + c.ref +
                            "\" is open in the Hub: it was closed (or its session ended), or the reference is "
                            "mistyped. list_charts names the open charts with their chart_ref."),
              std::string::npos)
        << c.tool << ": " << out.text;
    EXPECT_EQ(out.text.find("HTTP 404"), std::string::npos) << out.text;
    hub_.answer(c.route, 404, "");
  }
  // A chart of a file or deck is named by the Hub's own sentence, which says what to do.
  const char* unknown_file = "No presentation with id f is known to Hub. Call list_charts with file_path to read the deck first.";
  // For references into a file or a Google deck the Hub's sentence is kept, since the general
  // advice about closed charts wouldn't fit. Only "refused: " is put in front of it.
  hub_.answer("/mcp/op", 404, unknown_file);
  EXPECT_EQ(call("get_chart_state", R"({"chart_ref":"pptx-file:f/1/1"})").text, std::string("refused: ") + unknown_file);
  hub_.answer("/mcp/op", 404, "the presentation has no slide s9 any more.");
  EXPECT_EQ(call("get_chart_state", R"({"chart_ref":"gslides:p/s9/i"})").text,
            "refused: the presentation has no slide s9 any more.");
  // A 404 that names no chart keeps its status line.
  hub_.answer("/mcp/op", 404, "Unknown tool: place_chart");
  // The status code alone doesn't make an unknown chart. This 404 talks about a tool, so the
  // answer keeps the status line and route that the cases above leave out.
  EXPECT_TRUE(call("get_chart_state", R"({"chart_ref":"chart-9"})").text.starts_with("HTTP 404 Not Found from /mcp/op: "));
  hub_.answer("/mcp/op", 404, "");
}

// The router wraps the dispatcher's text as tool content and carries its error flag into isError.
TEST_F(ChartToolsDispatch, RouterHandsCallsOver) {
  const Json described = rt_.block_on(mcp_call_tool(*client_, "describe_chart_types", Json::object()));
  // The dispatcher's answer, stamped with the call's duration.
  EXPECT_EQ(described["isError"], false);
  const std::string text = described["content"][0]["text"];
  // Only the beginning is compared because the duration differs from run to run.
  EXPECT_TRUE(text.starts_with(std::string(describe_chart_types_text()) + "\nduration_ms: ")) << text;
  reply("POST", "/mcp/export_png", R"({"png_path":"/p.png"})");
  const Json preview = rt_.block_on(mcp_call_tool(*client_, "render_chart_preview", parse(R"({"chart_ref":"chart-1","inline":false})")));
  EXPECT_EQ(preview, mcp_text_result("chart_ref: chart-1\npreview: 640x480px (max_edge=640; inline=false)\npng_path: /p.png", false));
  // The one prepared export reply has been used up, so this call meets a 404. The failure comes
  // back as a result with isError set, naming the chart whose export failed.
  const Json failed = rt_.block_on(mcp_call_tool(*client_, "render_chart_preview", parse(R"({"chart_ref":"chart-1"})")));
  EXPECT_EQ(failed["isError"], true);
  EXPECT_TRUE(failed["content"][0]["text"].get<std::string>().starts_with("export of chart-1 failed: HTTP 404 "));
}

TEST_F(ChartToolsDispatch, ProjectsWithInstructions) {
  // The project listing is passed through unchanged and the instructions are appended after a
  // blank line. The size check makes sure that something follows the heading.
  const std::string text = tool_projects_with_instructions("{}");
  EXPECT_TRUE(text.starts_with("{}\n\nHow to work with these projects:\n")) << text;
  EXPECT_GT(text.size(), std::string("{}\n\nHow to work with these projects:\n").size());
}

using ChartToolsReady = ChartToolsFixture;

// Values of the wrong type are treated as missing and don't make the call fail. "connected" must
// be the boolean true, so "yes" reads as false, and an object in place of the presentations array
// counts as none. When a deck carries both spellings of a key, tabId wins over tab_id, which is
// why 12 is shown. A numeric title is left out, but an empty one is printed.
TEST_F(ChartToolsReady, OpenPresentations) {
  home_.env().set("HALVESTROM_ENV", "acceptance");
  struct Case {
    const char* reply;
    std::string text;
  };
  const Case cases[] = {
      {"{}", "browser_connected: false\npresentations: 0\nNo Chrome extension bridge connected."},
      {R"({"connected":"yes","presentations":{}})", "browser_connected: false\npresentations: 0\nNo Chrome extension bridge connected."},
      {R"({"connected":false,"presentations":[{"tabId":12,"tab_id":"t","presentationId":"p1","title":"Deck"}]})",
       "browser_connected: false\n\npresentations: 1\n\n#1\ntab_id: 12\npresentation_id: p1\ntitle: Deck"},
      {R"({"connected":true,"presentations":[{"presentation_id":"p2","title":5},{"tab_id":"t3","title":""}]})",
       "browser_connected: true\n\npresentations: 2\n\n#1\npresentation_id: p2\n\n#2\ntab_id: t3\ntitle: "},
  };
  for (const Case& c : cases) {
    reply("GET", "/mcp/presentations", c.reply);
    const ChartToolOutcome out = call("list_open_presentations");
    EXPECT_FALSE(out.is_error);
    EXPECT_EQ(out.text, c.text) << c.reply;
  }
  EXPECT_TRUE(call("list_open_presentations").is_error);  // 404: the route's failure is the tool's
}

// The Hub's reply holds optional details that are printed in a fixed order, whatever their order
// in the reply: reason, revision, waited_ms. A null or absent one gets no line, so an empty reply
// still reads as ready.
TEST_F(ChartToolsReady, WaitForChartReady) {
  struct Case {
    std::string args;
    const char* reply;
    std::string target;
    std::string text;
  };
  // The timeout is passed on only when it is a usable integer. 600000 goes through as given, while
  // the fractional form 5000.0 and the negative -5 both fall back to 20000, as a missing value
  // does. The reference is percent-encoded for the query, so "pptx-file:a/b c" becomes
  // "pptx-file%3Aa%2Fb%20c" and its slash can't be taken for part of the route.
  const Case cases[] = {
      {R"({"chart_ref":"chart-1"})", "{}", "/mcp/wait_ready?window_label=chart-1&timeout_ms=20000",
       "chart_ref: chart-1\nstatus: ready"},
      {R"({"chart_ref":"chart-1","timeout_ms":600000})", R"({"reason":"settled","revision":7,"waited_ms":null})",
       "/mcp/wait_ready?window_label=chart-1&timeout_ms=600000", "chart_ref: chart-1\nstatus: ready\nreason: settled\nrevision: 7"},
      {R"({"chart_ref":"pptx-file:a/b c","timeout_ms":5000.0})", R"({"waited_ms":12,"reason":"already_ready"})",
       "/mcp/wait_ready?window_label=pptx-file%3Aa%2Fb%20c&timeout_ms=20000",
       "chart_ref: pptx-file:a/b c\nstatus: ready\nreason: already_ready\nwaited_ms: 12"},
      {R"({"chart_ref":"chart-1","timeout_ms":-5})", "{}", "/mcp/wait_ready?window_label=chart-1&timeout_ms=20000",
       "chart_ref: chart-1\nstatus: ready"},
  };
  for (const Case& c : cases) {
    reply("GET", "/mcp/wait_ready", c.reply);
    const ChartToolOutcome out = call("wait_for_chart_ready", c.args);
    EXPECT_FALSE(out.is_error) << out.text;
    EXPECT_EQ(out.text, c.text);
    // The last recorded target belongs to the call just made, since earlier rounds used the same
    // route.
    EXPECT_EQ(targets("/mcp/wait_ready").back(), c.target);
  }
  reply("GET", "/mcp/wait_ready", "chart did not become ready", 504);
  // A timeout on the Hub's side is no refusal, so the status line stays in the text. The numeric
  // chart_ref below is treated as if none had been given.
  const ChartToolOutcome failed = call("wait_for_chart_ready", R"({"chart_ref":"chart-1"})");
  EXPECT_TRUE(failed.is_error);
  EXPECT_TRUE(failed.text.starts_with("HTTP 504 ")) << failed.text;
  EXPECT_EQ(call("wait_for_chart_ready", R"({"chart_ref":3})").text, "chart_ref is required.");
}

class ChartToolsFiles : public ChartToolsFixture {
 protected:
  // The size is part of the file name, so files of different sizes can exist side by side in one
  // test.
  std::string svg_file(std::size_t size, char fill = 'x') {
    const auto path = home_.home() / ("chart-" + std::to_string(size) + ".svg");
    testing::write_bytes(path, std::string(size, fill));
    return path.string();
  }
};

// An SVG is put into the answer only when inline is the boolean true, the file can be read as
// UTF-8 and it has at most 200000 characters. When one of the last two fails, the export still
// counts as done: the answer isn't an error, but gives the path with a note saying why the text is
// absent.
TEST_F(ChartToolsFiles, ExportSvg) {
  const std::string at_cap = svg_file(200000);
  const std::string over_cap = svg_file(200001);
  const std::string latin1 = (home_.home() / "latin1.svg").string();
  testing::write_bytes(latin1, "<svg>\xe9</svg>");
  const std::string head = "chart_ref: chart-1\nstatus: exported\nsvg_path: ";
  struct Case {
    std::string args;
    std::string reply;
    std::string text;
  };
  // The first two rows stand on either side of the limit: 200000 characters are included and
  // 200001 aren't. The string "true" doesn't ask for inline text. A reply without svg_path leaves
  // the path empty, and reading that empty path then gives the "No such file" note.
  const Case cases[] = {
      {R"({"chart_ref":"chart-1","inline":true})", R"({"svg_path":")" + at_cap + "\"}",
       head + at_cap + "\nsvg_inline: true\n---\n" + std::string(200000, 'x')},
      {R"({"chart_ref":"chart-1","inline":true})", R"({"svg_path":")" + over_cap + "\"}",
       head + over_cap + "\nsvg_inline: false\nnote: SVG is 200001 chars (> 200000 cap); read svg_path instead."},
      {R"({"chart_ref":"chart-1","inline":"true"})", R"({"svg_path":")" + at_cap + "\"}", head + at_cap},
      {R"({"chart_ref":"chart-1"})", "{}", head},
      {R"({"chart_ref":"chart-1","inline":true})", "{}",
       head + "\nsvg_inline: false\nnote: could not read svg for inline (No such file or directory); read svg_path instead."},
      {R"({"chart_ref":"chart-1","inline":true})", R"({"svg_path":")" + latin1 + "\"}",
       head + latin1 + "\nsvg_inline: false\nnote: could not read svg for inline (stream did not contain valid UTF-8); read svg_path instead."},
  };
  for (const Case& c : cases) {
    reply("POST", "/mcp/export_svg", c.reply);
    const ChartToolOutcome out = call("export_chart_svg", c.args);
    EXPECT_FALSE(out.is_error);
    // Only the first 400 characters are compared directly, so a failure doesn't print 200000 of
    // them. The length check below covers the rest.
    EXPECT_EQ(out.text.substr(0, 400), c.text.substr(0, 400)) << c.args;
    EXPECT_EQ(out.text.size(), c.text.size()) << c.args;
  }
  const auto sent = bodies("/mcp/export_svg");
  // The reference travels as window_label, and inline isn't sent, because reading the file back is
  // the tool's own work. A file_path is forwarded when the caller gives one, as the last check
  // shows.
  EXPECT_EQ(sent.at(0), (Json{{"window_label", "chart-1"}}));

  // This particular failure means that the chart is busy, so the tool adds advice to wait and
  // retry once after the Hub's own text.
  reply("POST", "/mcp/export_svg", "png export timed out", 500);
  const ChartToolOutcome slow = call("export_chart_svg", R"({"chart_ref":"chart-1","file_path":"/tmp/a.svg"})");
  EXPECT_TRUE(slow.is_error);
  EXPECT_TRUE(slow.text.starts_with("export of chart-1 failed: HTTP 500 ")) << slow.text;
  EXPECT_TRUE(slow.text.ends_with(
      " The chart is still rendering or already exporting: call wait_for_chart_ready on it, then retry once."));
  EXPECT_EQ(bodies("/mcp/export_svg").back(), (Json{{"window_label", "chart-1"}, {"file_path", "/tmp/a.svg"}}));
}

TEST_F(ChartToolsFiles, BrowserExtensionChartsAreRefusedBeforeTheHub) {
  // With the port file gone, a tool that tried the Hub first would report a connection failure
  // instead of the expected text. The leading blank in the reference must be trimmed before its
  // prefix is recognised.
  std::filesystem::remove(home_.home() / "mcp-port");
  for (const char* tool : {"export_chart_svg", "save_chart", "save_chart_as"}) {
    const ChartToolOutcome out = call(tool, R"({"chart_ref":" ce:s1"})");
    EXPECT_TRUE(out.is_error);
    EXPECT_EQ(out.text, std::string(tool) +
                            " is not supported on CE sessions (ce:*). Save from the Chrome extension, or use a Hub "
                            "chart-* ref.");
  }
  EXPECT_TRUE(hub_.requests().empty());
}

// One table covers three tools because they share a pattern: send the reference, then choose the
// wording from the kind of chart and the reply.
TEST_F(ChartToolsFiles, SaveSaveAsAndClose) {
  struct Case {
    const char* tool;
    const char* args;
    const char* route;
    const char* reply;
    std::string text;
  };
  // For a window chart the status is the Hub's own string, or "saved" when it is missing or not a
  // string. For a chart in a deck the answer is taken from "result" and the picture path is
  // ignored; a null result means that nothing was written. On closing, "discarded" needs both a
  // deck surface and the boolean true. The string "true" reads as nothing to discard, while a hub
  // surface or the unmatched spelling "Gslides" reads as a plain close.
  const Case cases[] = {
      {"save_chart", R"({"chart_ref":"chart-1"})", "/mcp/save", R"({"status":"written","png_path":"/p/c.png"})",
       "chart_ref: chart-1\nstatus: written\npng_path: /p/c.png"},
      {"save_chart", R"({"chart_ref":"chart-1"})", "/mcp/save", "{}", "chart_ref: chart-1\nstatus: saved"},
      {"save_chart", R"({"chart_ref":"chart-1"})", "/mcp/save", R"({"status":3,"png_path":7})",
       "chart_ref: chart-1\nstatus: saved"},
      {"save_chart", R"({"chart_ref":"pptx-file:f/1/2"})", "/mcp/save",
       R"({"result":{"written":true,"file_path":"/d.pptx","slides_changed":[2]},"png_path":"/p/c.png"})",
       "chart_ref: pptx-file:f/1/2\nfile_path: /d.pptx\nstatus: written\nslides_changed: [2]"},
      {"save_chart", R"({"chart_ref":"gslides:p/s/i"})", "/mcp/save", R"({"result":null})",
       "chart_ref: gslides:p/s/i\nstatus: not written (nothing applied)"},
      {"save_chart_as", R"({"chart_ref":"chart-1","file_path":"/x.png"})", "/mcp/save_as", R"({"anything":[1]})",
       "chart_ref: chart-1\nstatus: save-as-triggered"},
      {"close_chart", R"({"chart_ref":"pptx-file:f/1/2"})", "/mcp/close",
       R"({"surface":"pptx_file","discarded_session":true})",
       "chart_ref: pptx-file:f/1/2\nstatus: discarded (the presentation keeps its last written version)"},
      {"close_chart", R"({"chart_ref":"gslides:p"})", "/mcp/close", R"({"surface":"gslides"})",
       "chart_ref: gslides:p\nstatus: nothing open to discard"},
      {"close_chart", R"({"chart_ref":"gslides:p"})", "/mcp/close",
       R"({"surface":"gslides","discarded_session":"true"})", "chart_ref: gslides:p\nstatus: nothing open to discard"},
      {"close_chart", R"({"chart_ref":"chart-1"})", "/mcp/close", R"({"surface":"hub","discarded_session":true})",
       "chart_ref: chart-1\nstatus: closed"},
      {"close_chart", R"({"chart_ref":"ce:s1"})", "/mcp/close", R"({"surface":"Gslides"})",
       "chart_ref: ce:s1\nstatus: closed"},
  };
  for (const Case& c : cases) {
    reply("POST", c.route, c.reply);
    const ChartToolOutcome out = call(c.tool, c.args);
    EXPECT_FALSE(out.is_error) << out.text;
    EXPECT_EQ(out.text, c.text) << c.tool << " " << c.reply;
  }
  EXPECT_EQ(bodies("/mcp/save").front(), (Json{{"window_label", "chart-1"}}));
  // The file_path in the save-as case isn't forwarded. The request holds the window alone, and the
  // answer says only that the save-as was triggered.
  EXPECT_EQ(bodies("/mcp/save_as").front(), (Json{{"window_label", "chart-1"}}));
  // No reply is left for this route, so the Hub answers 404 without a sentence about an unknown
  // chart, and the status line is kept.
  const ChartToolOutcome failed = call("close_chart", R"({"chart_ref":"chart-9"})");
  EXPECT_TRUE(failed.is_error);
  EXPECT_TRUE(failed.text.starts_with("HTTP 404 ")) << failed.text;
}

using ChartToolsOps = ChartToolsFixture;

TEST_F(ChartToolsOps, BatchNeedsOperations) {
  const std::string list =
      "edit_chart, format_numbers, set_chart_furniture, configure_axes, apply_house_style, style_series, "
      "setup_chart_type, manage_annotations, manage_axis_breaks, manage_text_boxes, set_layout";
  // An empty array, a missing key and a single object in place of an array are all refused alike,
  // with the list of tools a batch may contain.
  for (const char* args : {R"({"chart_ref":"chart-1","ops":[]})", R"({"chart_ref":"chart-1"})",
                           R"({"chart_ref":"chart-1","ops":{"tool":"edit_chart"}})"}) {
    const ChartToolOutcome out = call("apply_chart_ops", args);
    EXPECT_TRUE(out.is_error);
    EXPECT_EQ(out.text, "apply_chart_ops requires a non-empty ops array. Each entry is { tool, args } where tool is one "
                        "of: " + list + ".");
  }
  // save_chart is a real tool but not a chart operation, so it can't be a batch step. The empty
  // log shows that the steps are checked before anything is sent.
  const ChartToolOutcome refused = call("apply_chart_ops", R"({"chart_ref":"chart-1","ops":[{"tool":"save_chart","args":{}}]})");
  EXPECT_TRUE(refused.is_error);
  EXPECT_TRUE(log().empty());
}

// A batch past the limit is refused whole, naming the limit, before any step reaches the Hub;
// one at the limit runs.
TEST_F(ChartToolsOps, BatchOfMoreStepsThanTheLimitIsRefused) {
  // Builds a batch of n identical, valid steps, so that the number of steps is the only thing that
  // can cause a refusal.
  const auto batch = [](std::size_t n) {
    Json ops = Json::array();
    for (std::size_t i = 0; i < n; ++i) ops.push_back(Json{{"tool", "edit_chart"}, {"args", {{"title", "A"}}}});
    return Json{{"chart_ref", "chart-1"}, {"ops", std::move(ops)}};
  };
  const ChartToolOutcome out = call("apply_chart_ops", batch(kMaxChartOpsSteps + 1));
  EXPECT_TRUE(out.is_error);
  EXPECT_EQ(out.text, "apply_chart_ops takes at most 200 ops in one call; this call has 201. Send them in batches of "
                      "up to 200.");
  EXPECT_TRUE(log().empty());
  // Each step makes its own request, so the batch at the limit needs 200 prepared replies; with
  // fewer, a later step would meet a 404 and stop the batch.
  for (std::size_t i = 0; i < kMaxChartOpsSteps; ++i) reply("POST", "/mcp/op", R"({"ok":true,"details":{"ready":true}})");
  const ChartToolOutcome all = call("apply_chart_ops", batch(kMaxChartOpsSteps));
  EXPECT_FALSE(all.is_error) << all.text.substr(0, 200);
  EXPECT_NE(all.text.find("steps: 200/200 applied"), std::string::npos);
}

// Steps run in order, one request each, and nothing is rolled back. With the second of three
// failing, the report says 1/3 applied, numbers the steps from zero, and ends with advice to send
// only what remains. Sending the whole batch again would repeat the first step.
TEST_F(ChartToolsOps, BatchStopsAtTheFirstFailure) {
  const std::string ops =
      R"({"chart_ref":"chart-1","ops":[{"tool":"edit_chart","args":{"title":"A"}},)"
      R"({"tool":"edit_chart","args":{"title":"B"}},{"tool":"manage_axis_breaks","args":{"action":"clear"}}]})";
  reply("POST", "/mcp/op", R"({"ok":true,"details":{"ready":true}})");
  reply("POST", "/mcp/op", "page refused the edit", 500);
  const ChartToolOutcome out = call("apply_chart_ops", ops);
  EXPECT_TRUE(out.is_error);
  const auto lines = out.text;
  EXPECT_TRUE(lines.starts_with("chart_ref: chart-1\nsteps: 1/3 applied\n  0:edit_chart: applied\n  1:edit_chart: FAILED (HTTP 500 "))
      << lines;
  // The note about saving appears in the failed run too, because the first step has already
  // changed the chart.
  EXPECT_NE(lines.find("\n" + kDiskNote + "\nstep '1:edit_chart' (edit) failed: HTTP 500 "), std::string::npos)
      << lines;
  EXPECT_TRUE(lines.ends_with("Earlier steps were applied; fix this step and re-send only the remaining ones."));
  // Two requests for three steps: the one after the failure was never sent.
  EXPECT_EQ(bodies("/mcp/op").size(), 2u);

  for (int i = 0; i < 3; ++i) reply("POST", "/mcp/op", R"({"ok":true,"details":{"ready":true}})");
  const ChartToolOutcome all = call("apply_chart_ops", ops);
  EXPECT_FALSE(all.is_error);
  EXPECT_EQ(all.text, "chart_ref: chart-1\nsteps: 3/3 applied\n  0:edit_chart: applied\n  1:edit_chart: applied\n  2:manage_axis_breaks: applied\n" +
                          kDiskNote);
}

// The data file is read by the tool, and its contents are sent in place of the path. The kind of
// chart decides the route: a chart in a presentation file goes to /mcp/file/load with the data at
// the top level, while a window chart goes to /mcp/op with the data under "args".
TEST_F(ChartToolsOps, SetChartData) {
  const auto file = home_.home() / "data.json";
  // The data is wrapped in a "chart_data" object, and the checks below expect the wrapper to be
  // gone from the value that is sent.
  testing::write_bytes(file, R"({"chart_data":{"seriesData":[["", "A"]]}})");
  const std::string path = file.string();

  reply("POST", "/mcp/file/load", "{}");
  const ChartToolOutcome loaded = call("set_chart_data", Json{{"chart_ref", "pptx-file:f/1/2"}, {"chart_data_path", path}});
  EXPECT_FALSE(loaded.is_error) << loaded.text;
  EXPECT_EQ(loaded.text, "chart_ref: pptx-file:f/1/2\nstatus: loaded\n" + kDeckNote);
  EXPECT_EQ(bodies("/mcp/file/load").at(0), parse(R"({"chart_ref":"pptx-file:f/1/2","chart_data":{"seriesData":[["","A"]]}})"));

  reply("POST", "/mcp/op", "{}");
  EXPECT_FALSE(call("set_chart_data", Json{{"chart_ref", "chart-1"}, {"chart_data_path", path}}).is_error);
  const Json op = bodies("/mcp/op").at(0);
  EXPECT_EQ(op["op"], "set_chart_data");
  // chart_data_path must not appear among the arguments, so the whole object is compared and not
  // just the data.
  EXPECT_EQ(op["args"], parse(R"({"chart_ref":"chart-1","chart_data":{"seriesData":[["","A"]]}})"));

  // With both, the inline data wins and the file is never read (it does not even exist here).
  reply("POST", "/mcp/op", "{}");
  EXPECT_FALSE(call("set_chart_data", R"({"chart_ref":"chart-1","chart_data":{"k":1},"chart_data_path":"/no/such.json"})").is_error);
  EXPECT_EQ(bodies("/mcp/op").at(1)["args"], parse(R"({"chart_ref":"chart-1","chart_data":{"k":1}})"));

  EXPECT_EQ(call("set_chart_data", R"({"chart_ref":"chart-1"})").text, "set_chart_data needs chart_data or chart_data_path.");
  EXPECT_EQ(call("set_chart_data", R"({"chart_ref":"chart-1","chart_data":[1]})").text, "chart_data must be a chartData object.");
  // The count is still two, from the file case and the inline case, so neither of the refused
  // calls above sent a request.
  EXPECT_EQ(bodies("/mcp/op").size(), 2u);
}

}  // namespace
}  // namespace pelnor::mcp::tools::test
