// update_presentation on a .pptx file or a Google Slides deck: the checks before anything
// changes, chart edits one by one (and what a failed one leaves behind), the one commit and the
// report the assistant reads.
#include "mcp/catalogue/edit_checks.h"
#include "testing/fake_hub_file_charts.h"
#include "testing/files.h"
#include "tests/app/chart_png_fixture.h"
#include "tests/mcp/update_fixture.h"

namespace pelnor::mcp::tools::test {
namespace presentation_update_test {

// Head line of a call refused by its checks. The refusals follow it, one to a line, and it
// promises that the whole call can be sent again, so the tests that expect it also check that no
// commit went out.
const std::string kRefused = "status: not written (nothing was changed; fix and send the whole call again)";
// Begins with a space because it is appended straight after the last sentence of a chart edit's
// failure.
const std::string kLeft = " This chart is left as it is in the presentation.";
// kDeck and kFile are bare JSON members without braces, so a test builds its arguments as "{" +
// kDeck + more members + "}". Whatever follows must start with its own comma.
const std::string kDeck = R"("presentation_url":"https://slides.example/d/p1")";
const std::string kFile = R"("file_path":"/decks/q3.pptx")";
// The prefix of a reference tells the kind of target it belongs to: kC1 fits a .pptx file, kG1 and
// kG2 a Slides deck. Several tests pair kC1 with kDeck on purpose, to get a chart edit that fails
// without a single operation being sent.
const std::string kC1 = "pptx-file:f1/s1/c1";
const std::string kG1 = "gslides:p1/s1/i1";
const std::string kG2 = "gslides:p1/s2/i2";

// The smallest chart document the tests need. The title is what varies, so a test can tell from it
// which document a chart holds after a failed edit.
Json chart_document(std::string title) {
  return Json{{"chartType", "line"}, {"title", std::move(title)}, {"seriesData", parse(R"([["","S"],["Q1",1]])")}};
}

// Puts fixed Hub answers and three known charts behind every test here. A test that needs another
// answer replaces it in its own body, as the later tests do with the commit reply.
class PresentationUpdate : public UpdateFixture {
 protected:
  void SetUp() override {
    UpdateFixture::SetUp();
    // This id comes back when a chart is inserted: the insertion test expects a template lookup
    // with the name cd-1.
    hub_.answer("/mcp/chart_defaults/for_target", 200, R"({"chart_defaults_id":"cd-1"})");
    hub_.answer("/mcp/file/charts", 200, R"({"charts":[]})");
    hub_.answer("/mcp/file/commit", 200, R"({"written":true})");
    hub_.answer("/mcp/presentation_preview", 200, R"({"preview_ref":"gslides:p1"})");
    files_.add(kC1, chart_document("Costs"));
    files_.add(kG1, chart_document("Deck chart"));
    files_.add(kG2, chart_document("Second"));
  }
  ChartToolOutcome update(const std::string& arguments) { return call("update_presentation", arguments); }
  // The body of the latest commit. It takes back() of the list, so a commit must have been sent
  // before it is called; tests that expect none use no_request_to or count instead.
  Json commit() const { return hub_.bodies_to("/mcp/file/commit").back(); }

  // Built on the server of hub_, a member of the base class, which is therefore constructed before
  // it and destroyed after it.
  testing::FakeHubFileCharts files_{hub_.server()};
};

TEST_F(PresentationUpdate, WithoutEditsNothingIsAsked) {
  // An empty array, an object in place of the array, and no edits at all are answered alike. The
  // third call names no presentation either, yet the message is about edits: that check comes
  // before any look at the target.
  for (const std::string& args : {"{" + kFile + R"(,"edits":[]})", "{" + kFile + R"(,"edits":{"op":"add_slide"}})", std::string("{}")}) {
    const ChartToolOutcome out = update(args);
    EXPECT_TRUE(out.is_error);
    EXPECT_EQ(out.text, std::string("status: not written (the call ended before its commit, so nothing was sent to be written)\n") + "update_presentation needs a non-empty edits array.");
  }
  EXPECT_TRUE(log().empty());
}

TEST_F(PresentationUpdate, EveryRefusalIsListedBeforeAnythingChanges) {
  // refusals holds the expected start of each line after the head line, in order; a refusal may go
  // on after that start. requests stands for what the call may send before it is refused.
  struct Case {
    std::string args;
    std::vector<std::string> refusals;
    std::vector<std::string> requests;
  };
  const std::string needs =
      "an edit needs chart_ref (a chart edit), slide or slide_id with ops, or op (add_slide, duplicate_slide, "
      "delete_slide, move_slide).";
  // A file's charts are opened before its edits are judged, so the first case costs one request,
  // while the deck cases cost none. Indices are positions in the call: in the third case edits[0]
  // is sound and the fault is named as edits[1].ops[0]. The last case has two faults in one edit,
  // and both are listed instead of stopping at the first.
  const Case cases[] = {
      {"{" + kFile + R"(,"edits":[{"text":"x"}]})", {"edits[0]: " + needs}, {"POST /mcp/file/charts"}},
      {"{" + kDeck + R"(,"edits":[{"chart_ref":")" + kG1 + R"(","chart_data":{"chartType":"line"}}]})",
       {"edits[0]: " + std::string(catalogue::INSERT_CHART_DATA_TEXT)}, {}},
      {"{" + kDeck + R"(,"edits":[{"op":"add_slide"},{"chart_ref":")" + kG1 + R"(","ops":[{"args":{}}]}]})",
       {"edits[1].ops[0] is missing `tool`. Expected one of: edit_chart, format_numbers, set_chart_furniture, "
        "configure_axes, apply_house_style, style_series, setup_chart_type, manage_annotations, manage_axis_breaks, "
        "manage_text_boxes, set_layout."},
       {}},
      {"{" + kDeck + R"(,"edits":[{"slide":1,"ops":[{"op":"insert_chart","chart":5},{"tool":"edit_chart"}]}]})",
       {"edits[0]: insert_chart: chart must be an object of create_chart arguments (type, categories, series, title, "
        "\u2026).",
        "edits[0]: ops[1] is a chart mutation ({ tool, args }); those go in an edit of their own"},
       {}},
  };
  for (const Case& c : cases) {
    const std::size_t before = log().size();
    const ChartToolOutcome out = update(c.args);
    ASSERT_TRUE(out.is_error) << c.args;
    ASSERT_TRUE(out.text.starts_with(kRefused + "\n")) << out.text;
    std::vector<std::string> lines;
    // Splits what follows the head line. find gives npos on the last line and min turns that into
    // the text's size, so the last line is taken too. For a head of 1 character and the text
    // "R\nab\nc" (size 6), at runs 2, 5, 7 and yields "ab" and "c". Because the condition is <=, a
    // trailing newline would add an empty line and break the count below.
    for (std::size_t at = kRefused.size() + 1; at <= out.text.size();) {
      const std::size_t end = std::min(out.text.find('\n', at), out.text.size());
      lines.push_back(out.text.substr(at, end - at));
      at = end + 1;
    }
    // Must stop the test when it fails: the next loop indexes c.refusals by the position in lines.
    ASSERT_EQ(lines.size(), c.refusals.size()) << out.text;
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_TRUE(lines[i].starts_with(c.refusals[i])) << lines[i];
    const std::vector<std::string> all = log();
    // The log grows through the whole test, so only the entries from before onwards belong to this
    // case.
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()).size(),
              c.requests.size())
        << c.args;
  }
  // Counted over the four cases together: a refused call neither looks up chart defaults nor
  // commits.
  EXPECT_EQ(hub_.count("/mcp/chart_defaults/for_target"), 0u);
  EXPECT_TRUE(hub_.no_request_to("/mcp/file/commit"));
}

TEST_F(PresentationUpdate, AFileCallInItsOrder) {
  const std::string args = "{" + kFile + R"(,"edits":[
      {"chart_ref":")" + kC1 + R"(","ops":[{"tool":"edit_chart","args":{"title":"New"}}]},
      {"slide":2,"ops":[{"op":"set_text","shape_id":"t1","text":"Hi"}]}]})";
  // The Hub numbers the slide edits it was sent from 1. Only one was sent here, so its "edit":1 is
  // the call's edits[1]; the chart edit at edits[0] is not part of that count.
  hub_.answer("/mcp/file/commit", 200, R"({"file_path":"/decks/q3.pptx","written":true,"slides_changed":[2],
      "slide_edits":[{"edit":1,"status":"ok","slide":2,"slide_id":"p2","ops":["set_text t1: ok"]}]})");
  const ChartToolOutcome out = update(args);
  ASSERT_FALSE(out.is_error) << out.text;
  // The slide edits the Hub reports come first and the chart edits follow under "edits:", so the
  // report does not keep the order of the call. Chart edits keep their own index, and so do their
  // steps, as in "0:edit_chart".
  EXPECT_EQ(out.text,
            "file_path: /decks/q3.pptx\nstatus: written\nslides_changed: [2]\nedits[1] slide 2 (id \"p2\"): ok\n"
            "  set_text t1: ok\nedits:\nedits[0] " + kC1 + ":\n  0:edit_chart: applied\n  check: ok");
  // The order matters: the file's charts are opened before any can be edited, the sessions are
  // read before the first change to learn which charts hold unwritten work, and the commit comes
  // last. The two /mcp/op requests are the edit and the check that follows it.
  EXPECT_EQ(paths(), (std::vector<std::string>{"POST /mcp/file/charts", "POST /mcp/chart_defaults/for_target",
                                               "GET /mcp/file/sessions", "POST /mcp/op", "POST /mcp/op",
                                               "POST /mcp/file/commit"}));
  EXPECT_EQ(ops(), (std::vector<std::string>{"edit " + kC1, "check_chart " + kC1}));
  EXPECT_EQ(bodies("/mcp/file/charts")[0], parse(R"({"file_path":"/decks/q3.pptx","preview_ref":null,"presentation_url":null})"));
  // A chart edit travels as a reference only, since its changes were already made in the Hub by
  // the operations before. Slide edits travel whole. Targets the call did not give are sent as
  // null, not left out.
  EXPECT_EQ(commit(), parse(R"({"chart_refs":[")" + kC1 + R"("],"dry_run":false,"file_path":"/decks/q3.pptx",
      "presentation_url":null,"preview_ref":null,"slide_edits":[{"slide":2,"ops":[{"op":"set_text","shape_id":"t1","text":"Hi"}]}]})"));

  // A failed opening of the file's charts ends the call before the checks, and a Hub lost then
  // (its connection closed unanswered) before the commit: either way nothing was sent to be written.
  const std::string unsent = "status: not written (the call ended before its commit, so nothing was sent to be written)\n";
  hub_.answer("/mcp/file/charts", 404, "no such file");
  const ChartToolOutcome missing = update(args);
  EXPECT_TRUE(missing.is_error);
  EXPECT_EQ(missing.text, unsent + http_error(404, "/mcp/file/charts", "no such file"));
  hub_.answer("/mcp/file/charts", {.drop = true});
  const ChartToolOutcome lost = update(args);
  EXPECT_TRUE(lost.is_error);
  EXPECT_TRUE(lost.text.starts_with(unsent + "request to /mcp/file/charts failed: ")) << lost.text;
  // The one commit is that of the successful call at the top; neither failed call added another.
  EXPECT_EQ(hub_.count("/mcp/file/commit"), 1u);
}

TEST_F(PresentationUpdate, APartialWriteSaysWhatTheCommitDid) {
  // The chart edit fails at once, as kC1 is no deck chart, while the slide edit goes on to the
  // commit. Each case thus has exactly one failed edit, and what differs is the flag sent and the
  // Hub's reply.
  const std::string edits = R"(,"edits":[{"chart_ref":")" + kC1 + R"("},{"slide":2,"ops":[{"op":"set_text","text":"Hi"}]}]})";
  const std::string head = " edit(s) failed and were not applied; ";
  const std::string tail = " (details under \"edits:\")";
  struct Case {
    std::string extra;
    std::string reply;
    std::string status;  // the one status line, which leads
    bool error = false;  // a call that failed and wrote nothing changed nothing
  };
  // The second and third cases differ only in the reply: the call's own dry_run is enough for the
  // dry run wording, even when the Hub answers written without repeating the flag. In the last
  // case nothing was written although no dry run was asked for, and that alone makes the call an
  // error.
  const Case cases[] = {
      {"", R"({"written":true})", "status: PARTIAL, 1" + head + "the rest is written" + tail},
      {R"(,"dry_run":true)", R"({"written":true,"dry_run":true})", "status: PARTIAL, 1" + head + "dry run, nothing was written" + tail},
      {R"(,"dry_run":true)", R"({"written":true})", "status: PARTIAL, 1" + head + "dry run, nothing was written" + tail},
      {"", R"({"written":false})", "status: not written (1" + head + "nothing was written; details under \"edits:\")",
       true},
  };
  for (const Case& c : cases) {
    reply("POST", "/mcp/file/commit", c.reply);
    const ChartToolOutcome out = update("{" + kDeck + c.extra + edits);
    EXPECT_EQ(out.is_error, c.error) << out.text;
    EXPECT_EQ(out.text, c.status + "\nedits:\nedits[0] " + kC1 +
                            ":\n  FAILED: chart_ref must be a gslides:* ref from list_charts with presentation_url." +
                            kLeft + "\nnote: 1 edit(s) failed and were not written; fix and send only those again.");
    EXPECT_EQ(commit()["dry_run"], !c.extra.empty());
    // A failed chart edit is kept out of the commit, which still goes out for the slide edit with
    // an empty list.
    EXPECT_EQ(commit()["chart_refs"], Json::array());
  }
  // A chart of another kind is closed, as no earlier edit changed it; no file is opened for a deck.
  EXPECT_EQ(hub_.count("/mcp/close"), std::size(cases));
  EXPECT_TRUE(hub_.no_request_to("/mcp/file/charts"));
}

TEST_F(PresentationUpdate, TheTargetKind) {
  struct Case {
    std::string args;
    bool opens_file;
    std::string failure;  // of the chart edit, empty when it succeeds
  };
  const std::string gslides_only = "chart_ref must be a gslides:* ref from list_charts with presentation_url.";
  const std::string file_only = "chart_ref must be a pptx-file:* ref from list_charts with file_path.";
  // The charts' references count as well as the target. A gslides reference needs no target, and
  // it opens no file even beside a file_path. A preview_ref of "gslide", without the colon, is not
  // taken for a deck, so a file is opened. Blanks around a reference are ignored. The two failing
  // cases pair a target with a reference of another kind.
  const Case cases[] = {
      {R"({"edits":[{"chart_ref":")" + kG1 + R"("}]})", false, ""},
      {"{" + kFile + R"(,"edits":[{"chart_ref":")" + kG1 + R"("}]})", false, ""},
      {R"({"preview_ref":"gslides:p1","edits":[{"chart_ref":")" + kG1 + R"("}]})", false, ""},
      {R"({"preview_ref":"gslide","edits":[{"chart_ref":")" + kC1 + R"("}]})", true, ""},
      {"{" + kFile + R"(,"edits":[{"chart_ref":"chart-1"}]})", true, file_only},
      {"{" + kFile + R"(,"edits":[{"chart_ref":" )" + kC1 + R"( "}]})", true, ""},
      {"{" + kDeck + R"(,"edits":[{"chart_ref":")" + kC1 + R"("}]})", false, gslides_only},
  };
  for (const Case& c : cases) {
    // Both counters run on through the loop, so each case is judged by the difference to these
    // values.
    const std::size_t opened = hub_.count("/mcp/file/charts"), commits = hub_.count("/mcp/file/commit");
    const ChartToolOutcome out = update(c.args);
    EXPECT_EQ(hub_.count("/mcp/file/charts") - opened, c.opens_file ? 1u : 0u) << c.args;
    if (c.failure.empty()) {
      EXPECT_FALSE(out.is_error) << c.args << "\n" << out.text;
      EXPECT_EQ(hub_.count("/mcp/file/commit") - commits, 1u) << c.args;
    } else {
      EXPECT_TRUE(out.is_error);
      EXPECT_NE(out.text.find(c.failure), std::string::npos) << out.text;
      // The failed chart edit was the only edit of the call, so there is nothing left to commit.
      EXPECT_EQ(hub_.count("/mcp/file/commit"), commits) << c.args;
    }
  }
  // The file path still travels with a deck's commit.
  EXPECT_EQ(hub_.bodies_to("/mcp/file/commit")[1]["file_path"], "/decks/q3.pptx");
}

TEST_F(PresentationUpdate, ChartEditsOneByOne) {
  // ops lists the chart operations expected in order, with the closing check_chart and a
  // get_chart_data sent to save the document. Loading new data is a request of its own kind and
  // does not appear there; it is checked after the loop. closes counts the charts closed because
  // of a failure.
  struct Case {
    std::string name;
    std::string args;
    std::string text;  // the whole answer
    bool is_error;
    std::vector<std::string> ops;
    std::size_t closes;
  };
  const std::string data = R"("chart_data":{"chartType":"line","seriesData":[["","S"],["Q2",2]]})";
  // Nothing of a failed chart edit reaches the file, so it is sent again whole.
  const std::string kWhole = ". Nothing of this edit was written; fix this step and re-send the whole edit, all its ops.";
  // Stands in place of "applied" or "loaded" for the steps before the failed one, so the reader
  // does not take them as done and send only the rest.
  const std::string kUndone = "not written (undone: a step of this edit failed)";
  // The title "fail" makes the fake Hub answer an edit with a 500. The cases share one Hub, so
  // their order matters: the third closes kG1 after its failure, but by the fourth that chart
  // counts as holding unwritten changes, so its document is read first and loaded back instead. In
  // the last case set_layout has no fields and sends nothing, yet keeps its number, so the next
  // step is still 1.
  const Case cases[] = {
      {"a null reference is a chart edit of the empty reference", R"({"edits":[{"chart_ref":null}]})",
       "status: not written (every edit failed)\nedits[0] :\n  FAILED: chart_ref must be a pptx-file:* ref from "
       "list_charts with file_path." + kLeft,
       true, {}, 0},
      {"a second edit of a chart that was edited fails and keeps it",
       "{" + kDeck + R"(,"edits":[{"chart_ref":")" + kG1 + R"("},{"chart_ref":")" + kG1 + R"("}]})",
       "status: PARTIAL, 1 edit(s) failed and were not applied; the rest is written (details under \"edits:\")\n"
       "edits:\nedits[0] " + kG1 + ":\n  check: ok\nedits[1] " + kG1 +
           ":\n  FAILED: this chart already has an edit in this call; put all its ops in one edit." + kLeft +
           "\nnote: 1 edit(s) failed and were not written; fix and send only those again.",
       false, {"check_chart " + kG1}, 0},
      {"after a failed edit of a chart a later one runs",
       "{" + kDeck + R"(,"edits":[{"chart_ref":")" + kG1 + R"(","ops":[{"tool":"edit_chart","args":{"title":"fail"}}]},
           {"chart_ref":")" + kG1 + R"(","ops":[{"tool":"edit_chart","args":{"title":"ok"}}]}]})",
       "status: PARTIAL, 1 edit(s) failed and were not applied; the rest is written (details under \"edits:\")\n"
       "edits:\nedits[0] " + kG1 + ":\n  0:edit_chart: FAILED (" + http_error(500, "/mcp/op", "edit failed on this chart") +
           ")\n  FAILED: step '0:edit_chart' (edit) failed: " + http_error(500, "/mcp/op", "edit failed on this chart") +
           kWhole + kLeft + "\nedits[1] " + kG1 + ":\n  0:edit_chart: applied\n  check: ok\n"
           "note: 1 edit(s) failed and were not written; fix and send only those again.",
       false, {"edit " + kG1, "edit " + kG1, "check_chart " + kG1}, 1},
      {"a later step that fails leaves no earlier step or data standing as applied",
       "{" + kDeck + R"(,"edits":[{"chart_ref":")" + kG1 + R"(",)" + data +
           R"(,"ops":[{"tool":"edit_chart","args":{"title":"ok"}},{"tool":"edit_chart","args":{"title":"fail"}}]}]})",
       "status: not written (every edit failed)\nedits[0] " + kG1 + ":\n  data: " + kUndone + "\n  0:edit_chart: " +
           kUndone + "\n  1:edit_chart: FAILED (" + http_error(500, "/mcp/op", "edit failed on this chart") +
           ")\n  FAILED: step '1:edit_chart' (edit) failed: " + http_error(500, "/mcp/op", "edit failed on this chart") +
           kWhole + kLeft,
       true, {"get_chart_data " + kG1, "edit " + kG1, "edit " + kG1}, 0},
      {"new chart data is loaded before the operations; no check when check is false",
       "{" + kDeck + R"(,"check":false,"edits":[{"chart_ref":")" + kG2 + R"(",)" + data +
           R"(,"ops":[{"tool":"set_layout","args":{}},{"tool":"edit_chart","args":{"title":"T"}}]}]})",
       "status: written\nedits:\nedits[0] " + kG2 + ":\n  data: loaded\n  0:set_layout: skipped (no fields provided)\n"
       "  1:edit_chart: applied",
       false, {"edit " + kG2}, 0},
  };
  for (const Case& c : cases) {
    const std::size_t ops_before = ops().size(), closes = hub_.count("/mcp/close");
    const ChartToolOutcome out = update(c.args);
    EXPECT_EQ(out.is_error, c.is_error) << c.name;
    EXPECT_EQ(out.text, c.text) << c.name;
    const std::vector<std::string> all = ops();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(ops_before), all.end()), c.ops)
        << c.name;
    EXPECT_EQ(hub_.count("/mcp/close") - closes, c.closes) << c.name;
  }
  // The chart whose edit failed holds earlier unwritten changes: its earlier document is loaded back.
  const Json loaded = parse("{" + data + "}")["chart_data"];
  const std::vector<Json> loads = hub_.bodies_to("/mcp/file/load");
  // The first two loads belong to the fourth case, the new data and then the document put back
  // after the failure; the third is the new data of the last case. The assertion stops the test
  // before the indices below could run past the end.
  ASSERT_EQ(loads.size(), 3u);
  EXPECT_EQ(loads[0], (Json{{"chart_ref", kG1}, {"chart_data", loaded}}));
  EXPECT_EQ(loads[1]["chart_ref"], kG1);
  EXPECT_EQ(loads[1]["chart_data"]["title"], "Deck chart");
  EXPECT_EQ(loads[2], (Json{{"chart_ref", kG2}, {"chart_data", loaded}}));
  // The commit names each chart whose edit succeeded, once.
  const std::vector<Json> commits = hub_.bodies_to("/mcp/file/commit");
  // Five cases but three commits: in the first and the fourth every edit failed, so no commit was
  // sent for them.
  ASSERT_EQ(commits.size(), 3u);
  EXPECT_EQ(commits[0]["chart_refs"], Json::array({kG1}));
  EXPECT_EQ(commits[1]["chart_refs"], Json::array({kG1}));
  EXPECT_EQ(commits[2]["chart_refs"], Json::array({kG2}));
}

TEST_F(PresentationUpdate, InsertedChartsAreBuiltBeforeTheCommit) {
  const std::string args = "{" + kDeck + R"(,"edits":[{"slide":3,"ops":[{"op":"insert_chart",
      "chart":{"type":"pie","categories":["A","B"],"series":[{"name":"S","values":[1,2]}]}}]}]})";
  const ChartToolOutcome out = update(args);
  ASSERT_FALSE(out.is_error) << out.text;
  // Taken as a copy on purpose: commit() returns a temporary, and a reference to an element inside
  // it would dangle after this line.
  const Json inserted = commit()["slide_edits"][0]["ops"][0];
  // The description under "chart" is replaced by the data read from the finished chart, so the Hub
  // receives a table to place and never the create_chart arguments.
  EXPECT_FALSE(inserted.contains("chart"));
  EXPECT_EQ(inserted["chart_data"],
            FakeChartPages::table_of(parse(R"({"type":"pie","categories":["A","B"],"series":[{"name":"S","values":[1,2]}]})")));
  EXPECT_EQ(hub_.count("/mcp/chart_defaults/for_target"), 1u);
  // The id from the defaults lookup is what gets resolved, so an inserted chart starts from the
  // defaults of its target presentation.
  EXPECT_EQ(bodies("/mcp/chart_templates/resolve"), std::vector<Json>{parse(R"({"name":"cd-1"})")});
  // No chart edit: the sessions are not read.
  EXPECT_TRUE(hub_.no_request_to("/mcp/file/sessions"));

  // A chart that is not built as asked fails its own edit only: the other edit is written.
  pages_.data_reply("chart-2", parse(R"({"ok":true,"details":{"chart_data":{"seriesData":[["","S"],["A",1]]}}})"));
  const std::string kept = R"({"slide":2,"ops":[{"op":"add_text_box","text":"kept"}]})";
  // Cuts the last two characters, the "]}" that closes the edits array and the call, to append a
  // second edit and close both again. This works only while args ends in exactly those two.
  const ChartToolOutcome partial = update(args.substr(0, args.size() - 2) + "," + kept + "]}");
  EXPECT_FALSE(partial.is_error) << partial.text;
  ASSERT_EQ(hub_.count("/mcp/file/commit"), 2u);
  EXPECT_EQ(commit()["slide_edits"].size(), 1u);
  EXPECT_EQ(commit()["slide_edits"][0].dump().find("insert_chart"), std::string::npos);
  EXPECT_TRUE(partial.text.starts_with("status: PARTIAL, 1 edit(s) failed and were not applied; the rest is written"))
      << partial.text;
  EXPECT_NE(partial.text.find("\nedits[0]: FAILED: insert_chart: the built chart does not hold what was asked for "
                              "(asked for A, B, S; the chart has A, S)."),
            std::string::npos)
      << partial.text;

  // Alone, it leaves nothing to write.
  pages_.data_reply("chart-3", parse(R"({"ok":true,"details":{"chart_data":{"seriesData":[["","S"],["A",1]]}}})"));
  const ChartToolOutcome refused = update(args);
  EXPECT_TRUE(refused.is_error);
  EXPECT_TRUE(refused.text.starts_with("status: not written (every edit failed)\nedits[0]: FAILED: insert_chart: "))
      << refused.text;
  // Still the two commits from before: when the only edit fails while its chart is being built,
  // the commit is skipped altogether.
  EXPECT_EQ(hub_.count("/mcp/file/commit"), 2u);
}

// A total the page draws otherwise than its cell holds is named in the reply, as the Hub's
// chart names it, beside the write's own report.
TEST_F(PresentationUpdate, AnInsertedChartNamesAClosingCellItDrawsOtherwise) {
  pages_.warn_on("create", {"\"Dec\" holds 15, drawn at 35 (a total stands at the running total before it)"});
  // The running total before the last column is 20 + 20 - 5 = 35, while the "Dec" cell holds 15,
  // so the bar does not show the cell's number. The insertion succeeds all the same; the warning
  // only tells the reader of it.
  const ChartToolOutcome out = update("{" + kFile + R"(,"edits":[{"slide":1,"ops":[{"op":"insert_chart",
      "chart":{"recipe":"headcount-bridge","categories":["Jan","Hires","Leavers","Dec"],
      "series":[{"name":"FTE","values":[20,20,-5,15]}]}}]}]})");
  ASSERT_FALSE(out.is_error) << out.text;
  EXPECT_NE(out.text.find("\nedits[0]: insert_chart warning: \"Dec\" holds 15, drawn at 35"), std::string::npos)
      << out.text;
}

// What the building's steps warn of reaches the reply too, each warning once however many steps
// say it.
TEST_F(PresentationUpdate, AnInsertedChartsStylingWarningsAreSaidOnceEach) {
  const std::string total = "\"Dec\" holds 15, drawn at 35";
  pages_.warn_on("create", {total});
  // Repeats the warning of the create step and adds one of its own, so the reply must drop the
  // repeat without losing the new one. The setup section in the call below is what brings this
  // step into the build.
  pages_.warn_on("setup_chart_type", {total, "setup_chart_type: waterfall.colors is kept"});
  const ChartToolOutcome out = update("{" + kFile + R"(,"edits":[{"slide":1,"ops":[{"op":"insert_chart",
      "chart":{"recipe":"headcount-bridge","categories":["Jan","Hires","Leavers","Dec"],
      "series":[{"name":"FTE","values":[20,20,-5,15]}],
      "setup":{"waterfall":{"totals":[{"columnIndex":1,"isTotal":false}]}}}}]}]})");
  ASSERT_FALSE(out.is_error) << out.text;
  // Counts occurrences in the reply. The search resumes one character after each hit, so it moves
  // on every time and ends when find returns npos.
  const auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = out.text.find(what); at != std::string::npos; at = out.text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("insert_chart warning: " + total), 1u) << out.text;
  EXPECT_EQ(count("insert_chart warning: setup_chart_type: waterfall.colors is kept"), 1u) << out.text;
}

// An insertion whose styling fails says what failed and how to send it again, in the words of an
// edit (not of create_chart's open chart), and leaves no chart in the Hub for get_active_chart.
TEST_F(PresentationUpdate, AnInsertionRefusedForItsStylingLeavesNoChartOpen) {
  // Fails a step that comes after the chart has been created, so there is already a chart in the
  // Hub to clean up. The furniture section of the description is what makes the build reach that
  // step.
  pages_.fail_op("set_chart_furniture");
  const std::string args = "{" + kDeck + R"(,"edits":[{"slide":3,"ops":[{"op":"insert_chart","chart":{"type":"pie",
      "categories":["A","B"],"series":[{"name":"S","values":[1,2]}],"furniture":{"dataLabels":true}}}]}]})";
  const ChartToolOutcome out = update(args);
  EXPECT_TRUE(out.is_error);
  EXPECT_EQ(out.text,
            "status: not written (every edit failed)\nedits[0]: FAILED: insert_chart: could not build the chart: step "
            "'furniture' (set_chart_furniture) failed: " +
                http_error(500, "/mcp/op", "set_chart_furniture failed") +
                ". The chart was not kept; fix this section of its description.");
  EXPECT_TRUE(hub_.no_request_to("/mcp/file/commit"));
  // The half-built chart is closed by its window label. Without this it would stay open, and a
  // later get_active_chart could hand it to the assistant as if it had been asked for.
  EXPECT_EQ(bodies("/mcp/close"), std::vector<Json>{parse(R"({"window_label":"chart-1"})")});
  const ChartToolOutcome active = call("get_active_chart");
  EXPECT_TRUE(active.is_error);
  EXPECT_EQ(active.text.find("chart-1"), std::string::npos) << active.text;
}

TEST_F(PresentationUpdate, AnInsertedChartWhoseFileHoldsNoDataFailsAlone) {
  const std::string plain = (home_.home() / "plain.png").string();
  pelnor::testing::write_bytes(plain, testing_hub::png_with(""));
  // The first edit points at a PNG that turns out to hold no chart data, the second is sound. The
  // problem counts as a failure of its own edit, not as a refusal of the call, so the second edit
  // can still be written.
  const std::string args = "{" + kFile + R"(,"edits":[{"slide":1,"ops":[{"op":"insert_chart","chart_data_path":")" +
                           plain + R"("}]},{"slide":2,"ops":[{"op":"add_text_box","text":"kept"}]}]})";
  const ChartToolOutcome out = update(args);
  ASSERT_FALSE(out.is_error) << out.text;
  EXPECT_TRUE(out.text.starts_with("status: PARTIAL, 1 edit(s) failed and were not applied; the rest is written"))
      << out.text;
  EXPECT_NE(out.text.find("\nedits[0]: FAILED: ops[0] insert_chart: chart_data_path " + plain +
                          " is a PNG without Halvestrom chart data."),
            std::string::npos)
      << out.text;
  // Compared whole: the failed edit is gone from the list, not sent empty or half filled.
  EXPECT_EQ(commit()["slide_edits"], parse(R"([{"slide":2,"ops":[{"op":"add_text_box","text":"kept"}]}])"));

  // Alone it leaves nothing to write, and no commit is sent.
  const ChartToolOutcome alone = update("{" + kFile + R"(,"edits":[{"slide":1,"ops":[{"op":"insert_chart","chart_data_path":")" + plain + R"("}]}]})");
  EXPECT_TRUE(alone.is_error);
  EXPECT_TRUE(alone.text.starts_with("status: not written (every edit failed)\nedits[0]: FAILED: ")) << alone.text;
  EXPECT_EQ(hub_.count("/mcp/file/commit"), 1u);
}

TEST_F(PresentationUpdate, SlideEditsNeedAPresentation) {
  // A chart edit can do without a target because its reference names the deck, but add_slide
  // carries nothing of the kind. The call therefore ends with an error about the whole call and
  // not with a line for edits[0].
  const ChartToolOutcome out = update(R"({"edits":[{"op":"add_slide"}]})");
  EXPECT_TRUE(out.is_error);
  EXPECT_EQ(out.text, std::string("status: not written (the call ended before its commit, so nothing was sent to be written)\n") +
                          "slide edits need file_path, preview_ref or presentation_url to name the presentation.");
  EXPECT_TRUE(hub_.no_request_to("/mcp/file/commit"));
}

TEST_F(PresentationUpdate, TheCommitReplyLineByLine) {
  // Chart edits sit at 0 and 2 and slide edits at 1 and 3, so the Hub's count of slide edits and
  // the call's indices differ. The Hub's edit 1 is edits[1] and its edit 2 is edits[3].
  const std::string args = "{" + kDeck + R"(,"edits":[{"chart_ref":")" + kG1 + R"("},{"op":"add_slide"},
      {"chart_ref":")" + kG2 + R"("},{"op":"move_slide","slide_id":"p3","to":1}]})";
  struct Case {
    std::string reply;
    std::string lines;  // after the status line
    std::string status = "status: written";
  };
  const std::string note = "\nnote: 1 edit(s) failed and were not written; fix and send only those again.";
  const std::string charts = "\nedits:\nedits[0] " + kG1 + ":\n  check: ok\nedits[2] " + kG2 + ":\n  check: ok";
  // The replies go from well formed to odd. A number of 0, a missing one and an entry that is not
  // an object are all reported as edits[1]; 5, beyond the two slide edits sent, becomes 5 - 1 =
  // edits[4]. Values that are not strings are printed as JSON, and a status that is not a string
  // is left blank. A failed slide edit reported by the Hub makes the call PARTIAL, not an error.
  const Case cases[] = {
      {R"({"written":true,"slide_edits":[{"edit":2,"op":"move_slide","status":"ok"}]})",
       "\nedits[3] move_slide: ok" + charts},
      {R"({"written":true,"slide_edits":[{"edit":1,"slide":4,"slide_id":"p7","status":"ok","ops":["a",{"b":2}]}]})",
       "\nedits[1] slide 4 (id \"p7\"): ok\n  a\n  {\"b\":2}" + charts},
      {R"({"written":true,"slide_edits":[{"edit":0,"status":"ok","slide":"s","op":7},{"status":3,"slide":null}]})",
       "\nedits[1] slide \"s\" (id null): ok\nedits[1] slide null (id null): " + charts},
      {R"({"written":true,"slide_edits":[{"edit":5,"status":"failed","error":"no slide p3"},"odd"]})",
       "\nedits[4]: failed \u2014 no slide p3\nedits[1]: " + charts + note,
       "status: PARTIAL, 1 edit(s) failed and were not applied; the rest is written (details under \"edits:\")"},
      {R"({"written":true,"slides_after":[{"slide":1,"slide_id":"p1"}],"slide_count":12})",
       charts + "\nslides after (deck has 12 slides):\nslide 1 (id p1)\n  (no shapes)"},
      {R"({"written":true,"slides_after":[]})", charts + "\nslides after:"},
  };
  for (const Case& c : cases) {
    reply("POST", "/mcp/file/commit", c.reply);
    const ChartToolOutcome out = update(args);
    ASSERT_FALSE(out.is_error) << out.text;
    EXPECT_EQ(out.text, c.status + c.lines) << c.reply;
  }
}

TEST_F(PresentationUpdate, TheDeckIsShownOnlyAfterAWrittenDeck) {
  struct Case {
    std::string args;
    std::string reply;
    std::string last;  // the last line
  };
  const std::string edits = R"(,"edits":[{"op":"add_slide"}]})";
  // The view opens only when four things hold: the target is a deck, the Hub wrote it, it was no
  // dry run, and show is the boolean true. Each case after the first breaks this in one way; the
  // last sends the number 1, which does not count as true.
  const Case cases[] = {
      {"{" + kDeck + R"(,"show":true)" + edits, R"({"written":true,"presentation_url":"https://slides.example/d/p1"})",
       "shown: Hub presentation view"},
      {"{" + kFile + R"(,"show":true)" + edits, R"({"written":true,"file_path":"/decks/q3.pptx"})", "status: written"},
      {"{" + kDeck + R"(,"show":true,"dry_run":true)" + edits,
       R"({"written":false,"dry_run":true,"presentation_url":"https://slides.example/d/p1"})",
       "status: dry run (nothing written)"},
      {"{" + kDeck + R"(,"show":1)" + edits, R"({"written":true,"presentation_url":"https://slides.example/d/p1"})",
       "status: written"},
  };
  for (const Case& c : cases) {
    reply("POST", "/mcp/file/commit", c.reply);
    const ChartToolOutcome out = update(c.args);
    EXPECT_TRUE(out.text.ends_with(c.last)) << c.args << "\n" << out.text;
  }
  // One request for four calls: the three cases without a view do not ask for one at all, rather
  // than asking and hiding the answer.
  EXPECT_EQ(bodies("/mcp/presentation_preview"),
            std::vector<Json>{parse(R"({"presentation_url":"https://slides.example/d/p1"})")});

  // The deck is already written when the view is asked for, so a failure here goes into the
  // "shown" line and does not replace the report of the write. A failure of the commit itself,
  // tested next, leaves just the HTTP error and shows nothing.
  hub_.answer("/mcp/presentation_preview", 503, "preview busy");
  reply("POST", "/mcp/file/commit", R"({"written":true,"presentation_url":"https://slides.example/d/p1"})");
  EXPECT_TRUE(update(cases[0].args).text.ends_with("shown: no (" + http_error(503, "/mcp/presentation_preview", "preview busy") + ")"));
  hub_.answer("/mcp/file/commit", 502, "bad gateway");
  const ChartToolOutcome failed = update(cases[0].args);
  EXPECT_TRUE(failed.is_error);
  EXPECT_EQ(failed.text, http_error(502, "/mcp/file/commit", "bad gateway"));
}

// A chart that earlier tool calls changed without writing keeps those changes when an edit of
// it fails: its document is read before the edit changes it and loaded back afterwards.
TEST_F(PresentationUpdate, AFailedEditKeepsEarlierUnwrittenChanges) {
  const Json earlier = chart_document("Earlier, unwritten");
  files_.edit_unwritten(kC1, earlier);
  // The first step succeeds and the second fails, so the chart has been changed by the time the
  // edit is given up. The add_slide edit keeps the call from failing as a whole, so a commit still
  // goes out and can be looked at.
  const std::string args = "{" + kFile + R"(,"edits":[{"chart_ref":")" + kC1 + R"(","ops":[
      {"tool":"edit_chart","args":{"title":"New"}},{"tool":"edit_chart","args":{"title":"fail"}}]},
      {"op":"add_slide"}]})";
  const ChartToolOutcome out = update(args);
  ASSERT_FALSE(out.is_error) << out.text;
  // The read comes first because after the first edit the earlier document could no longer be had
  // from the Hub. No check_chart follows, as a failed edit is not checked.
  EXPECT_EQ(ops(), (std::vector<std::string>{"get_chart_data " + kC1, "edit " + kC1, "edit " + kC1}));
  EXPECT_EQ(bodies("/mcp/file/load"), (std::vector<Json>{Json{{"chart_ref", kC1}, {"chart_data", earlier}}}));
  // Closing is the way to undo a chart without unwritten changes; here it would throw away the
  // work of the earlier calls as well.
  EXPECT_TRUE(hub_.no_request_to("/mcp/close"));
  EXPECT_NE(out.text.find("\n  1:edit_chart: FAILED (HTTP 500"), std::string::npos) << out.text;
  // The restored changes stay unwritten: the commit for the new slide must not carry them into the
  // file just because the chart was touched in this call.
  EXPECT_EQ(commit()["chart_refs"], Json::array());

  const ChartToolOutcome later = call("get_chart_data", Json{{"chart_ref", kC1}});
  ASSERT_FALSE(later.is_error);
  EXPECT_EQ(parse(later.text)["chart_data"], earlier);
}

TEST_F(PresentationUpdate, WhatAFailedChartEditLeavesBehind) {
  struct Case {
    std::string name;
    bool unwritten;        // the chart holds changes of earlier calls
    bool refuse_loads;
    std::string target;    // the call's target argument
    std::string more;      // more members of the chart edit
    std::vector<std::string> requests;  // from the sessions read on, before the commit
    bool restore_failed;
  };
  const std::string data = R"("chart_data":{"chartType":"line","seriesData":[["","S"],["Q9",9]]},)";
  // Two questions decide the requests: does the chart hold unwritten changes, and was anything
  // sent to change it. Without such changes it is closed; with them it is read before and loaded
  // back after. The second case uses a deck target with a pptx-file reference, so it fails before
  // any operation and has nothing to undo. In the third, one load brings the new data and the
  // other puts the old document back.
  const Case cases[] = {
      {"a chart without unwritten changes is closed", false, false, kFile, "",
       {"GET /mcp/file/sessions", "POST /mcp/op", "POST /mcp/close"}, false},
      {"a failure before the first change sends nothing", true, false, kDeck, "", {"GET /mcp/file/sessions"}, false},
      {"new data then a failing operation: the earlier document is loaded back", true, false, kFile, data,
       {"GET /mcp/file/sessions", "POST /mcp/op", "POST /mcp/file/load", "POST /mcp/op", "POST /mcp/file/load"},
       false},
      {"a failed load back is reported and nothing is closed", true, true, kFile, "",
       {"GET /mcp/file/sessions", "POST /mcp/op", "POST /mcp/op", "POST /mcp/file/load"}, true},
  };
  // Runs one call whose chart edit is meant to fail and checks its requests and report. The
  // add_slide before it makes sure there is something to commit, so the call as a whole is no
  // error.
  auto run = [&](const Case& c, const std::string& ref) {
    const std::size_t before = paths().size();
    const ChartToolOutcome out = update("{" + c.target + R"(,"edits":[{"op":"add_slide"},{"chart_ref":")" + ref +
                                        "\"," + c.more + R"("ops":[{"tool":"edit_chart","args":{"title":"fail"}}]}]})");
    EXPECT_FALSE(out.is_error) << c.name << "\n" << out.text;
    std::vector<std::string> requests;
    const std::vector<std::string> all = paths();
    // Takes this call's requests up to its commit. The defaults lookup and the opening of the file
    // are skipped because they depend on the target, not on how the failure is undone.
    for (std::size_t i = before; i < all.size() && all[i] != "POST /mcp/file/commit"; ++i) {
      if (all[i] != "POST /mcp/chart_defaults/for_target" && all[i] != "POST /mcp/file/charts") requests.push_back(all[i]);
    }
    EXPECT_EQ(requests, c.requests) << c.name;
    EXPECT_NE(out.text.find(kLeft), std::string::npos) << c.name;
    // The restore line has to stand directly before FAILED. It is searched for in every case, so
    // one that appears where the load back worked fails the test too.
    const bool restore_line = out.text.find("\n  restore: failed (" + http_error(500, "/mcp/file/load", "chart load refused") + ")\n  FAILED: ") != std::string::npos;
    EXPECT_EQ(restore_line, c.restore_failed) << out.text;
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // A chart of its own for every case (c0, c1 and so on), so that what one case leaves open or
    // refused cannot reach the next.
    const std::string ref = "pptx-file:f1/s9/c" + std::to_string(i);
    files_.add(ref, chart_document("Costs"));
    if (c.unwritten) files_.edit_unwritten(ref, chart_document("mine"));
    if (c.refuse_loads) files_.refuse_loads(ref);
    run(c, ref);
    EXPECT_EQ(files_.current(ref), c.unwritten ? chart_document("mine") : chart_document("Costs")) << c.name;
    // The session stays open exactly where there were unwritten changes to keep, also when the
    // load back failed: closing then would lose what is left of them.
    EXPECT_EQ(files_.session_open(ref), c.unwritten) << c.name;
  }
  // Sessions that cannot be read count every chart as holding unwritten changes.
  hub_.answer("/mcp/file/sessions", 500, "sessions unavailable");
  const std::string ref = "pptx-file:f1/s9/unlisted";
  files_.add(ref, chart_document("Costs"));
  run(Case{"unreadable sessions", true, false, kFile, "",
           {"GET /mcp/file/sessions", "POST /mcp/op", "POST /mcp/op", "POST /mcp/file/load"}, false},
      ref);
  // The chart had no earlier changes, so loading back the document read before the edit puts it
  // where it was. Taking it for changed costs two more requests, whereas taking a changed chart
  // for unchanged would close it and lose work.
  EXPECT_EQ(files_.current(ref), chart_document("Costs"));
}

TEST_F(PresentationUpdate, ACommitWhoseAnswerWasLostMayHaveBeenWritten) {
  const std::string args = "{" + kFile + R"(,"edits":[{"op":"add_slide"}]})";
  // The connection closed after the commit went out: the Hub may have written the deck.
  hub_.enqueue("POST", "/mcp/file/commit", pelnor::testing::FakeAccountService::Script{.drop = true});
  const ChartToolOutcome lost = update(args);
  ASSERT_TRUE(lost.is_error) << lost.text;
  EXPECT_TRUE(lost.text.starts_with("request to /mcp/file/commit failed: ")) << lost.text;
  EXPECT_NE(lost.text.find("\nstatus: unknown (the request reached the Hub and its answer was lost: the Hub may have "
                           "written it; inspect the result, for a deck with inspect_presentation, before sending "
                           "these edits again)"),
            std::string::npos)
      << lost.text;
  // Sent once: a connection that closed unanswered is no reason to send the commit again.
  EXPECT_EQ(hub_.count("/mcp/file/commit"), 1u);
  // A Hub that answered with a failure did not write: its text stands alone.
  hub_.enqueue("POST", "/mcp/file/commit", 500, "the deck is locked");
  const ChartToolOutcome refused = update(args);
  ASSERT_TRUE(refused.is_error) << refused.text;
  EXPECT_EQ(refused.text.find("status: unknown"), std::string::npos) << refused.text;
}

// A write the Hub refused (a damaged part of the deck, a folder it may not write in) ends with
// the status line of every refusal.
TEST_F(PresentationUpdate, AWriteTheHubRefusedEndsWithItsStatusLine) {
  const std::string args = "{" + kFile + R"(,"edits":[{"op":"add_slide"}]})";
  // The refusal comes once as plain text with a 400 and once as JSON with a "refused" member and a
  // 422. Both must read the same to the assistant: "refused: ", the Hub's sentence, then the
  // status line, with none of the JSON showing at the start.
  for (const auto& [status, body] : std::vector<std::pair<int, std::string>>{
           {400, "/decks/q3.pptx is damaged, so it cannot be written: could not read ppt/media/image3.png: CRC error; "
                 "nothing was written."},
           {422, R"({"refused":"/decks/q3.pptx cannot be written: the disk is full; nothing was written."})"}}) {
    hub_.enqueue("POST", "/mcp/file/commit", status, body);
    const ChartToolOutcome damaged = update(args);
    ASSERT_TRUE(damaged.is_error) << damaged.text;
    EXPECT_TRUE(damaged.text.starts_with("refused: /decks/q3.pptx ")) << damaged.text;
    EXPECT_TRUE(damaged.text.ends_with("\nstatus: not written (the Hub refused the write; nothing was changed)"))
        << damaged.text;
  }
}

}  // namespace presentation_update_test
}  // namespace pelnor::mcp::tools::test
