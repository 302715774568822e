// update_presentation on a Google Docs document: routing, the checks and rewrites of the edits,
// the one commit and the report lines.
#include "mcp/catalogue/edit_checks.h"
#include "tests/mcp/update_fixture.h"

namespace pelnor::mcp::tools::test {
namespace {

// Heads the list when edits are refused by the checks or a chart cannot be built. It tells the
// caller that no edit was written, even those that were fine.
const std::string kRefused = "status: not written (nothing was changed; fix and send the whole call again)";
const char* kDoc = R"("document_url":"https://docs.example/d/abc")";

// The standing answers below make a plain call succeed, so a test queues only the reply it is
// about. A document call checks and rewrites its edits, builds the charts they describe, and sends
// everything in one commit; the tests read that commit's body to see the rewriting.
class DocsUpdate : public UpdateFixture {
 protected:
  void SetUp() override {
    UpdateFixture::SetUp();
    // This id is later expected as the template name when a described chart is built.
    hub_.answer("/mcp/chart_defaults/for_target", 200, R"({"chart_defaults_id":"cd-1"})");
    hub_.answer("/mcp/gdocs/commit", 200, R"({"written":true,"document_url":"https://docs.example/d/abc"})");
    hub_.answer("/mcp/presentation_preview", 200, R"({"preview_ref":"gdocs:abc"})");
  }
  ChartToolOutcome update(const std::string& arguments) { return call("update_presentation", arguments); }
  // Takes the last commit, so one must have been made; check that the update succeeded before
  // calling this.
  Json committed_edits() const { return hub_.bodies_to("/mcp/gdocs/commit").back()["edits"]; }
};

TEST_F(DocsUpdate, CallsThatGoToTheDocument) {
  // Three ways to reach the document: a document_url, which wins over a file_path; one edit whose
  // chart_ref starts with "gdocs:", even with nothing after it; and a preview_ref with that
  // prefix.
  const char* routed[] = {
      R"({"document_url":"https://docs.example/d/abc","file_path":"/decks/a.pptx","edits":[{"op":"add_slide"}]})",
      R"({"file_path":"/decks/a.pptx","edits":[{"op":"replace_text"},{"chart_ref":"gdocs:"}]})",
      R"({"preview_ref":"gdocs:doc-1","edits":[{"op":"replace_text"}]})",
  };
  for (const char* args : routed) {
    const ChartToolOutcome out = update(args);
    EXPECT_FALSE(out.is_error) << args << "\n" << out.text;
  }
  EXPECT_EQ(hub_.count("/mcp/gdocs/commit"), std::size(routed));
  // The first two calls also name a .pptx file, so a request to a file route would mean the wrong
  // road was taken.
  EXPECT_TRUE(hub_.no_request_to("/mcp/file/commit"));
  EXPECT_TRUE(hub_.no_request_to("/mcp/file/charts"));
  EXPECT_EQ(bodies("/mcp/gdocs/commit")[2]["preview_ref"], "gdocs:doc-1");
  EXPECT_EQ(bodies("/mcp/gdocs/commit")[2]["document_url"], nullptr);
  // Every document call asks for the chart defaults once.
  EXPECT_EQ(hub_.count("/mcp/chart_defaults/for_target"), std::size(routed));
}

TEST_F(DocsUpdate, WithoutEditsNothingIsAsked) {
  // An object in place of the array is treated like an empty array. The check runs before the
  // chart defaults are asked for, which is why the log stays empty.
  for (const char* args : {R"({"document_url":"d","edits":[]})", R"({"document_url":"d","edits":{"op":"x"}})"}) {
    const ChartToolOutcome out = update(args);
    EXPECT_TRUE(out.is_error);
    EXPECT_EQ(out.text, std::string("status: not written (the call ended before its commit, so nothing was sent to be written)\n") + "update_presentation needs a non-empty edits array.");
  }
  EXPECT_TRUE(log().empty());
}

TEST_F(DocsUpdate, EveryWrongEditIsListedAndNothingIsSent) {
  // The copied chart answers, but without chart data.
  reply("POST", "/mcp/op", R"({"ok":true,"details":{"table":[]}})");
  const std::string args = std::string("{") + kDoc + R"(,"edits":[
      {"op":"replace_text","find":"a","replace":"b"},
      {"chart_ref":"gdocs:c1","ops":[{"args":{}}]},
      {"op":"insert_chart","from_chart_ref":"chart-x"},
      {"chart_ref":"gdocs:c2","chart_data":{"chartType":"line"}}]})";
  // edits[0] is valid and gets no line, so the numbers in the report are positions in the call and
  // not a count of the errors.
  const ChartToolOutcome out = update(args);
  ASSERT_TRUE(out.is_error);
  const std::string expected = kRefused + "\nedits[1]: edits[1].ops[0] is missing `tool`. Expected one of: " +
                               "edit_chart, format_numbers, set_chart_furniture, configure_axes, apply_house_style, "
                               "style_series, setup_chart_type, manage_annotations, manage_axis_breaks, "
                               "manage_text_boxes, set_layout.\nedits[2]: chart-x returned no chart data.\nedits[3]: " +
                               std::string(catalogue::INSERT_CHART_DATA_TEXT);
  EXPECT_EQ(out.text, expected);
  // The expected text is built from this same constant, so a change in its wording would go
  // unnoticed above. The length catches many such changes.
  EXPECT_EQ(catalogue::INSERT_CHART_DATA_TEXT.size(), 324u);
  EXPECT_TRUE(hub_.no_request_to("/mcp/gdocs/commit"));
  // Finding out that chart-x has no data takes one read of that chart. It is the only operation
  // sent, as the other mistakes show in the arguments.
  EXPECT_EQ(bodies("/mcp/op"), std::vector<Json>{parse(
      R"({"args":{"chart_ref":"chart-x"},"defer_place":false,"op":"get_chart_data","window_label":"chart-x"})")});
}

TEST_F(DocsUpdate, EditsAreRewrittenForTheDocumentRoute) {
  const std::string args = std::string("{") + kDoc + R"(,"dry_run":true,"edits":[
      {"chart_ref":null},
      {"chart_ref":"gdocs:c1","ops":[{"tool":"edit_chart","args":{"title":"T"}},{"tool":"set_layout","args":{}}]},
      {"op":"INSERT_CHART","chart":{"type":"pie"}},
      {"op":"insert_chart","chart_data":{"chartType":"pie","seriesData":[]},"from_chart_ref":"chart-0","chart_data_path":" "},
      {"op":"insert_chart","from_chart_ref":"gdocs:img-1","chart_data_path":""},
      {"op":"insert_chart","chart":{"type":"line","categories":["Q1"],"series":[{"name":"S","values":[1]}]},
       "from_chart_ref":"chart-0"},
      "plain"]})";
  const ChartToolOutcome out = update(args);
  ASSERT_FALSE(out.is_error) << out.text;
  // A chart_ref key, even a null one, gets an empty ops list, and edit_chart becomes "edit" while
  // set_layout keeps its name. The capitals in INSERT_CHART keep it from being treated as
  // insert_chart, so it passes unchanged, as does an edit that is not an object.
  const Json edits = committed_edits();
  ASSERT_EQ(edits.size(), 7u);
  EXPECT_EQ(edits[0], parse(R"({"chart_ref":null,"ops":[]})"));
  EXPECT_EQ(edits[1]["ops"][0]["op"], "edit");
  EXPECT_EQ(edits[1]["ops"][0]["args"]["title"], "T");
  EXPECT_EQ(edits[1]["ops"][1]["op"], "set_layout");
  EXPECT_EQ(edits[2], parse(R"({"op":"INSERT_CHART","chart":{"type":"pie"}})"));
  // Data given in the edit wins over from_chart_ref, which is dropped together with the blank
  // path. In the next edit a "gdocs:" reference is left for the document route to resolve.
  EXPECT_EQ(edits[3], parse(R"({"op":"insert_chart","chart_data":{"chartType":"pie","seriesData":[]}})"));
  EXPECT_EQ(edits[4], parse(R"({"op":"insert_chart","from_chart_ref":"gdocs:img-1"})"));
  // A described chart is built first and sent as its data, so neither the description nor the
  // losing from_chart_ref may remain.
  EXPECT_EQ(edits[5]["chart_data"],
            FakeChartPages::table_of(parse(R"({"type":"line","categories":["Q1"],"series":[{"name":"S","values":[1]}]})")));
  EXPECT_FALSE(edits[5].contains("chart"));
  EXPECT_FALSE(edits[5].contains("from_chart_ref"));
  EXPECT_EQ(edits[6], "plain");
  // A dry run goes through the same commit route with a flag, and described charts are built for
  // it as usual.
  EXPECT_EQ(bodies("/mcp/gdocs/commit")[0]["dry_run"], true);
  // Only the described chart was built, with the document's chart defaults, and closed.
  EXPECT_EQ(bodies("/mcp/chart_templates/resolve"), std::vector<Json>{parse(R"({"name":"cd-1"})")});
  // The window used for building is a means only and must not stay open after its data is read.
  EXPECT_EQ(hub_.count("/mcp/close"), 1u);
  // The Hub's reply says written true, but the dry run decides the status line.
  EXPECT_EQ(out.text, "document_url: https://docs.example/d/abc\nstatus: dry run (nothing written)");
}

TEST_F(DocsUpdate, AChartThatCannotBeBuiltIsNamedByItsEdit) {
  hub_.enqueue("POST", "/mcp/create_async", 500, "no window");
  // Three edits stand before the chart so that the two indexes differ: the outer edits[3] is its
  // place in the call, while the inner edits[0] comes from building that chart by itself.
  const std::string args = std::string("{") + kDoc + R"(,"edits":[{"op":"a"},{"op":"b"},{"op":"c"},
      {"op":"insert_chart","chart":{"type":"line","categories":["Q1"],"series":[{"name":"S","values":[1]}]}}]})";
  const ChartToolOutcome out = update(args);
  ASSERT_TRUE(out.is_error);
  EXPECT_EQ(out.text, kRefused + "\nedits[3]: edits[0] insert_chart: could not build the chart: " +
                          http_error(500, "/mcp/create_async", "no window"));
}

TEST_F(DocsUpdate, TheReportFollowsTheReply) {
  struct Case {
    std::string extra;  // more arguments
    std::string reply;
    std::string report;
  };
  const std::string head = "document_url: https://docs.example/d/abc\n";
  const std::string fix = " edit(s) failed and were not written; fix and send only those again (inspect first: "
                          "indexes changed).";
  // The reply numbers its edits from 1 and the report from 0, so 3 becomes edits[2]; a missing,
  // zero or negative number falls to edits[0]. The fraction 1.5 is no replacement count, and a
  // status that is not text is left blank. One edit has failed, which gives the closing note its
  // 1.
  const Case cases[] = {
      {"", R"({"written":true,"document_url":"https://docs.example/d/abc"})", head + "status: written"},
      {"", R"({"document_url":7})", "document_url: \nstatus: not written"},
      {"", R"({"written":true,"document_url":"https://docs.example/d/abc","edits":[
            {"edit":3,"status":"written","occurrences":2},
            {"edit":1,"status":"failed","error":"no such text","ops":["a",{"b":1}]},
            {"edit":0,"status":"written","chart_ref":"gdocs:img-2"},
            {"status":5,"chart_ref":"gdocs:img-3","verified":true,"preview_png":"/tmp/p.png"},
            {"edit":-1,"occurrences":1.5}],
          "end_index":120,"notes":["kept styles",3]})",
       head + "status: written\nedits[2]: written (2 replaced)\nedits[0]: failed \u2014 no such text\n  a\n  {\"b\":1}\n"
              "edits[0]: written gdocs:img-2 verified: null\nedits[0]:  gdocs:img-3 verified: true preview_png: "
              "/tmp/p.png\nedits[0]: \nend_index after: 120 (indexes moved; inspect again before more positional "
              "edits)\nnote: kept styles\nnote: 3\nnote: 1" + fix},
      {"", R"({"written":true,"document_url":"https://docs.example/d/abc","end_index":null})", head + "status: written"},
      {R"(,"dry_run":true)", R"({"written":true,"document_url":"https://docs.example/d/abc"})",
       head + "status: dry run (nothing written)"},
      {R"(,"show":true)", R"({"written":true,"document_url":"https://docs.example/d/abc"})",
       head + "status: written\nshown: Hub presentation view"},
      {R"(,"show":true)", R"({"written":false,"document_url":"https://docs.example/d/abc"})",
       head + "status: not written"},
      {R"(,"show":"yes")", R"({"written":true,"document_url":"https://docs.example/d/abc"})", head + "status: written"},
  };
  for (const Case& c : cases) {
    reply("POST", "/mcp/gdocs/commit", c.reply);
    const ChartToolOutcome out = update(std::string("{") + kDoc + c.extra + R"(,"edits":[{"op":"replace_text"}]})");
    // Even the reply with a failed edit is no error, because the other edits were written.
    EXPECT_FALSE(out.is_error) << c.reply;
    EXPECT_EQ(out.text, c.report) << c.reply;
  }
  // Three cases carry show, but only the boolean true with a written document opens the view, so
  // one request is recorded.
  EXPECT_EQ(bodies("/mcp/presentation_preview"), std::vector<Json>{parse(R"({"document_url":"https://docs.example/d/abc"})")});

  // The edits are already in the document when the view is asked for, so a refusal there changes
  // only the shown line.
  hub_.answer("/mcp/presentation_preview", 409, "busy");
  const ChartToolOutcome refused = update(std::string("{") + kDoc + R"(,"show":true,"edits":[{"op":"x"}]})");
  EXPECT_EQ(refused.text, head + "status: written\nshown: no (" + http_error(409, "/mcp/presentation_preview", "busy") + ")");

  // When the commit itself fails, the text is the plain HTTP error with no status line in front of
  // it.
  hub_.answer("/mcp/gdocs/commit", 500, "quota");
  const ChartToolOutcome failed = update(std::string("{") + kDoc + R"(,"edits":[{"op":"x"}]})");
  EXPECT_TRUE(failed.is_error);
  EXPECT_EQ(failed.text, http_error(500, "/mcp/gdocs/commit", "quota"));
}

}  // namespace
}  // namespace pelnor::mcp::tools::test
