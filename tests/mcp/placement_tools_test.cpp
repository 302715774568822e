// place_chart, create_and_export_chart_png, create_presentation and list_projects against the
// fake Hub.
#include "tests/mcp/chart_tools_fixture.h"

namespace pelnor::mcp::tools::test {
namespace {

using PlacementTools = ChartToolsFixture;

// Calls the placement, export, presentation and project tools by name and checks both sides of
// each call: the text the tool gives its caller and the requests that reached the fake Hub.
// Scripted Hub answers are set before the call that uses them, and the recorded bodies are read
// afterwards, so the order of statements within a test matters. Many inputs have a wrong type or a
// field missing, to show what a tool drops, fills in or refuses. Refusals are paired with a count
// of requests, since a refused call must leave the Hub untouched.
TEST_F(PlacementTools, PlaceChart) {
  home_.env().set("HALVESTROM_ENV", "acceptance");
  const ChartToolOutcome refused = call("place_chart", R"({"chart_ref":"chart-1"})");
  EXPECT_TRUE(refused.is_error);
  EXPECT_EQ(refused.text,
            "place_chart is only supported for a Google Slides CE session (ce:*) or a PowerPoint session (pptx:*). "
            "save_chart writes a Hub chart PNG to disk; it does not place a chart in a document.");
  // The kind of session is read from the prefix of the reference, so a Hub chart is turned away
  // before a request is made.
  EXPECT_TRUE(hub_.requests().empty());
  EXPECT_EQ(call("place_chart", R"({})").text, "chart_ref is required.");

  // An empty answer still counts as placed: the object id is shown as "unknown", and the lines for
  // the other ids are left out instead of being printed empty.
  reply("POST", "/mcp/place_chart", "{}");
  EXPECT_EQ(call("place_chart", R"({"chart_ref":"ce:s1"})").text, "chart_ref: ce:s1\nstatus: placed\nobject_id: unknown");
  // The slide id is a number here, not a string, so it gets no line in the text, while the two
  // string ids do.
  reply("POST", "/mcp/place_chart", R"({"object_id":"o","presentation_id":"p","slide_id":5})");
  EXPECT_EQ(call("place_chart", R"({"chart_ref":"pptx:s2"})").text,
            "chart_ref: pptx:s2\nstatus: placed\nobject_id: o\npresentation_id: p");
  // The caller's chart_ref travels as window_label, unchanged and as the sole member. The refused
  // calls left no body, so the list holds exactly these two.
  EXPECT_EQ(bodies("/mcp/place_chart"), (std::vector<Json>{parse(R"({"window_label":"ce:s1"})"),
                                                           parse(R"({"window_label":"pptx:s2"})")}));
}

class CreateAndExport : public ChartToolsFixture {
 protected:
  void SetUp() override {
    // The base fixture is set up first, because the answers below are given to the Hub it
    // provides.
    ChartToolsFixture::SetUp();
    hub_.answer("/mcp/chart_templates/resolve", 200, R"({"ok":true})");
    // The answer carries two different names on purpose. The tests can then tell which one the
    // tool goes on with: ce:7 for a CE session, chart-9 for a chart in a Hub window.
    hub_.answer("/mcp/create_async", 200, R"({"window_label":"chart-9","chart_ref":"ce:7"})");
    hub_.answer("/mcp/wait_ready", 200, "{}");
    hub_.answer("/mcp/export_png", 200, R"({"ok":true,"png_path":"/x/c.png"})");
    hub_.answer("/mcp/op", 200, R"({"ok":true,"status":"applied"})");
  }
};

TEST_F(CreateAndExport, SurfacesAndExportArguments) {
  // Surface and type are given in capitals and must reach the Hub in lower case. The background
  // color is a number, so it is dropped, and "show" is not passed on for this surface. The scale
  // factor and the path belong to the export and must not turn up in the create request.
  const ChartToolOutcome ce = call("create_and_export_chart_png",
                                   R"({"surface":"CE","type":"PIE","categories":["a"],"series":[],"show":true,
                                       "preset":"board","scale_factor":2,"file_path":"/x/c.png","background_color":5})");
  EXPECT_FALSE(ce.is_error) << ce.text;
  EXPECT_EQ(ce.text, "chart_ref: ce:7\nstatus: exported\npng_path: /x/c.png");
  EXPECT_EQ(bodies("/mcp/create_async"),
            std::vector<Json>{parse(R"({"semanticCreate":{"categories":["a"],"preset":"board","series":[],"type":"pie"},"surface":"ce"})")});
  EXPECT_EQ(bodies("/mcp/export_png"), std::vector<Json>{parse(R"({"file_path":"/x/c.png","scale_factor":2,"window_label":"ce:7"})")});
  // The colon of the reference is escaped as %3A in the query. The wait names the same chart that
  // the export names later.
  EXPECT_TRUE(targets("/mcp/wait_ready")[0].starts_with("/mcp/wait_ready?window_label=ce%3A7&timeout_ms=20000"));

  // The Hub surface by default: an empty window, then the chart as its "create" operation.
  const ChartToolOutcome hub = call("create_and_export_chart_png", R"({"type":"line","categories":["a"],"series":[]})");
  EXPECT_EQ(hub.text, "chart_ref: chart-9\nstatus: exported\npng_path: /x/c.png");
  // The window is created hidden unless the caller asks for it to be shown; the chart's own data
  // is not in this request but in the operation that follows.
  EXPECT_EQ(bodies("/mcp/create_async").back(), parse(R"({"show":false})"));
  EXPECT_EQ(bodies("/mcp/op"), std::vector<Json>{parse(R"({"args":{"categories":["a"],"series":[],"type":"line"},"op":"create","window_label":"chart-9"})")});
  // Without a path or a scale factor the request leaves both out instead of sending null.
  EXPECT_EQ(bodies("/mcp/export_png").back(), parse(R"({"window_label":"chart-9"})"));
}

TEST_F(CreateAndExport, SetupStepsAndTheirFailure) {
  const ChartToolOutcome styled = call("create_and_export_chart_png",
                                       R"({"type":"line","categories":["a"],"series":[],"layout":{"canvas":{"width":800}}})");
  EXPECT_FALSE(styled.is_error) << styled.text;
  EXPECT_TRUE(styled.text.starts_with("chart_ref: chart-9\nstatus: exported\npng_path: /x/c.png\nstyling:\n")) << styled.text;
  // The styling is sent as a further operation after "create" to the same window, which is why the
  // last recorded body is the one looked at.
  EXPECT_EQ(bodies("/mcp/op").back()["op"], "set_layout");

  // Taken after the successful run above, so the later comparison shows that the failing run added
  // no export.
  const std::size_t exports = hub_.count("/mcp/export_png");
  // The two queued answers are used in order: the first goes to "create" and the second, a
  // failure, to the setup step. Were they swapped, the chart itself would fail and the test would
  // show something else.
  hub_.enqueue("POST", "/mcp/op", 200, R"({"ok":true})");
  hub_.enqueue("POST", "/mcp/op", 500, "no such axis");
  const ChartToolOutcome failed = call("create_and_export_chart_png",
                                       R"({"type":"line","categories":["a"],"series":[],"setup":{"orientation":"x"}})");
  EXPECT_TRUE(failed.is_error);
  // The failure text still begins with the chart's reference, because the chart exists by then and
  // the caller needs the name to go on with it.
  EXPECT_TRUE(failed.text.starts_with("chart_ref: chart-9\nstyling:\n")) << failed.text;
  EXPECT_TRUE(failed.text.ends_with("\nnote: the chart exists but was not exported.")) << failed.text;
  EXPECT_EQ(hub_.count("/mcp/export_png"), exports);
  // A failed styling step leaves the chart open; closing it would make the reference just reported
  // useless.
  EXPECT_TRUE(hub_.no_request_to("/mcp/close"));
}

TEST_F(PlacementTools, CreatePresentation) {
  hub_.answer("/mcp/file/projects", 200, R"({"projects":[{"name":"Sales","folder":"/p/sales","open":true}]})");
  reply("POST", "/mcp/gslides/create", R"({"document_url":"D","file_path":"/f.pptx","title":"T","template":"Memo"})");
  // No folder is given, so the one open project supplies /p/sales. The overwrite flag must be a
  // real boolean: the string "yes" is sent as false.
  EXPECT_EQ(call("create_presentation", R"({"overwrite":"yes","document":true,"title":"T"})").text,
            "document_url: D\ntitle: T\ntemplate: Memo\nshown: Hub presentation view\nnext: inspect_presentation with "
            "this document_url lists its paragraphs and indexes; update_presentation fills in text and inserts charts.");
  // What the caller left out is sent as null here, not omitted, so the comparison covers the full
  // set of members.
  EXPECT_EQ(bodies("/mcp/gslides/create")[0],
            parse(R"({"document":true,"file_path":null,"folder":"/p/sales","overwrite":false,"template":null,"title":"T"})"));
  // A document is shown by a separate preview request, which carries the address from the Hub's
  // answer, not something the caller passed.
  EXPECT_EQ(bodies("/mcp/presentation_preview"), std::vector<Json>{parse(R"({"document_url":"D"})")});

  reply("POST", "/mcp/gslides/create", R"({"file_path":"/p/sales/new.pptx","slides":1})");
  // "sales" finds the project "Sales", so names match regardless of case. The answer has no
  // "shown" member, and the text then says "workspace" and gives the hint about the first edit.
  EXPECT_EQ(call("create_presentation", R"({"folder":"sales","file_path":"new.pptx"})").text,
            "file_path: /p/sales/new.pptx\ntemplate: \nslides: 1\nshown: workspace\nnext: update_presentation with "
            "this file_path adds slides, text and charts. The first edit opens the file in its workspace.");
  // The delimiter x is needed because the JSON contains a closing parenthesis followed by a quote,
  // which would end a plain raw string early. When the answer says how the file was shown, those
  // words are repeated as they are and the next step changes to suit.
  reply("POST", "/mcp/gslides/create", R"x({"file_path":"/p/sales/new.pptx","slides":1,"shown":"no (no page)"})x");
  EXPECT_EQ(call("create_presentation", R"({"folder":"sales","file_path":"new.pptx"})").text,
            "file_path: /p/sales/new.pptx\ntemplate: \nslides: 1\nshown: no (no page)\nnext: update_presentation with "
            "this file_path adds slides, text and charts; inspect_presentation lists its shapes (thumbnails: true draws "
            "the slides).");
  // An overwrite says what the new file could not keep of the one it replaced.
  reply("POST", "/mcp/gslides/create",
        R"x({"file_path":"/p/sales/new.pptx","slides":1,"notes":["/p/sales/new.pptx has 1 other name (a hard link)","owner"]})x");
  // Each entry of "notes" gets its own line, between the "shown" line and the next step. Here the
  // flag is a real true, so it is passed on.
  EXPECT_EQ(call("create_presentation", R"({"folder":"sales","file_path":"new.pptx","overwrite":true})").text,
            "file_path: /p/sales/new.pptx\ntemplate: \nslides: 1\nshown: workspace\nnote: /p/sales/new.pptx has 1 other "
            "name (a hard link)\nnote: owner\nnext: update_presentation with this file_path adds slides, text and "
            "charts. The first edit opens the file in its workspace.");
  EXPECT_EQ(bodies("/mcp/gslides/create").back()["overwrite"], true);
  reply("POST", "/mcp/gslides/create", R"({"presentation_url":"U","shown":"main"})");
  // An answer without title or slide count still gives both lines: the title is empty and the
  // count reads null.
  EXPECT_EQ(call("create_presentation", R"({})").text,
            "presentation_url: U\ntitle: \nslides: null\nshown: main\nnext: update_presentation with this "
            "presentation_url adds slides, text and charts (insert_chart with chart: { type, categories, series, title "
            "}).");
  const ChartToolOutcome unknown = call("create_presentation", R"({"folder":"Nope"})");
  EXPECT_TRUE(unknown.is_error);
  EXPECT_TRUE(unknown.text.starts_with("No Hub project is called \"Nope\". ")) << unknown.text;
  // The five creations above and no sixth: an unknown project name is refused before the Hub is
  // asked to create something.
  EXPECT_EQ(hub_.count("/mcp/gslides/create"), 5u);
}

TEST_F(PlacementTools, ListProjects) {
  hub_.answer("/mcp/file/projects", 200, R"({"projects":[{"name":"Sales","folder":"/p/sales","open":true}]})");
  const ChartToolOutcome listed = call("list_projects");
  EXPECT_FALSE(listed.is_error);
  // The object's keys come out sorted, so "folder" leads although the Hub sent "name" first. The
  // guidance for the caller follows after an empty line.
  EXPECT_TRUE(listed.text.starts_with("{\n  \"projects\": [\n    {\n      \"folder\": \"/p/sales\",\n"
                                      "      \"name\": \"Sales\",\n      \"open\": true\n    }\n  ]\n}\n\n"
                                      "How to work with these projects:\n"))
      << listed.text;
  // The new answer takes the place of the earlier one for this route, so the same call now fails
  // and must be reported as an error, not as an empty list.
  hub_.answer("/mcp/file/projects", 503, "");
  EXPECT_TRUE(call("list_projects").is_error);
}

}  // namespace
}  // namespace pelnor::mcp::tools::test
