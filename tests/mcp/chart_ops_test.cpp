// Chart operations against the fake Hub: the request posted to /mcp/op, the report an assistant
// reads, runs of prepared steps, and the fake Hub's queues, delays, drops and log.
#include <gtest/gtest.h>

#include "mcp/hub_client.h"
#include "mcp/tools/chart_ops.h"
#include "testing/fake_hub.h"
#include "testing/temp_home.h"

namespace pelnor::mcp::tools {
namespace {

using base::json::Json;
using Script = testing::FakeAccountService::Script;

// Takes the value without checking for an error, so pass only text known to be valid JSON.
Json parse(std::string_view text) { return base::json::parse(text).value(); }

// A reply that never comes: the connection is closed instead.
Script dropped() {
  Script script;
  script.drop = true;
  return script;
}

// Expected for refs such as w1, ce:s1 and pptx:s1, whose edits are saved with save_chart.
const std::string kDiskNote = "note: not saved to disk (use save_chart to persist)";
// Expected for pptx-file: and gslides: refs, where the chart lives inside a deck that has yet to
// be written.
const std::string kDeckNote =
    "note: not written to the presentation yet (save_chart writes this chart; update_presentation writes several in "
    "one save)";
// Accompanies the two window size lines, and is absent when those are left out.
const std::string kChromeNote =
    "note: window is the canvas with the chart page's editing panel and toolbar around it (no window frame); call "
    "wait_for_chart_ready before export/size checks";

// Runs real client calls against a fake Hub on a local port. A test scripts /mcp/op, drives one
// operation or a batch to its end on the runtime, then checks the report text and, where it
// matters, the bodies the Hub logged. Operations go out either with an explicit port or through
// the port published in the temporary home.
class ChartOpsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // With no Hub to be found, a call then fails with a message instead of starting the
    // application from a test.
    home_.env().set("HALVESTROM_MCP_NO_AUTOLAUNCH", "1");
    // tool_run_chart_op takes no port and has to find the Hub through this home; the calls that
    // pass port() do not depend on it.
    hub_.publish(home_.home());
  }
  std::uint16_t port() const { return static_cast<std::uint16_t>(hub_.port()); }

  // One operation answered with `reply` (JSON text).
  ChartToolOutcome apply(const std::string& op, const std::string& ref, const std::string& args, const std::string& reply) {
    // The reply is queued for one request only, so a second request from the same operation would
    // not be answered by it.
    hub_.enqueue("POST", "/mcp/op", 200, reply);
    return rt_.block_on(tool_apply_ops_future(*client_, op, ref, parse(args), port()));
  }

  testing::TempHome home_;
  testing::FakeHub hub_;
  // Must stay above client_: members are initialised in order of declaration and destroyed in
  // reverse, so the runtime exists before the client that uses it and outlives it.
  base::Runtime rt_;
  std::unique_ptr<HubClient> client_ = hub_client_new(rt_);
};

using ChartOpRequests = ChartOpsFixture;

// Read operations return the details themselves as indented JSON, without the chart_ref and status
// lines of an edit. Null or absent details are an error that names the likely cause, but an empty
// array is data and passes. Object keys come out sorted, so b, a in the reply prints as a, b.
TEST_F(ChartOpRequests, ReadOperations) {
  struct Case {
    const char* op;
    const char* reply;
    bool is_error;
    std::string text;
  };
  const Case cases[] = {
      {"get_chart_layout", R"({"ok":true,"details":null})", true,
       "get_chart_layout returned no data (is the chart rendered? call wait_for_chart_ready)."},
      {"get_chart_layout", R"({"ok":true})", true,
       "get_chart_layout returned no data (is the chart rendered? call wait_for_chart_ready)."},
      {"get_chart_state", R"({"details":{"b":1,"a":[true]}})", false, "{\n  \"a\": [\n    true\n  ],\n  \"b\": 1\n}"},
      {"check_chart", R"({"details":"status: skipped"})", false, "\"status: skipped\""},
      {"explain_label_placement", R"({"details":[]})", false, "[]"},
  };
  for (const auto& c : cases) {
    const ChartToolOutcome out = apply(c.op, "w1", "{}", c.reply);
    EXPECT_EQ(out.is_error, c.is_error) << c.op << c.reply;
    EXPECT_EQ(out.text, c.text) << c.op << c.reply;
  }
}

// Each case sends one operation and compares the whole report, so a line added, dropped or moved
// by a change in the formatter shows up here.
TEST_F(ChartOpRequests, EditingReports) {
  struct Case {
    const char* op;
    std::string ref;
    std::string args;
    std::string reply;
    // May contain {DJ} where the details would be long to spell out; the loop below fills it in.
    std::string text;
  };
  // The three lines that open a report for w1 when the edit was applied in full; cases with
  // another ref or status write them out.
  const std::string head = "chart_ref: w1\nstatus: applied\n" + kDiskNote;
  // Only a positive integer not_applied means partial: 2 does, while 0, 2.5 and -1 stay applied.
  // Skipped wins over it, and only then is the reason printed. A canvas key, even null, keeps
  // dimensions from being reported. Window sizes come as a pair, so the string "800" drops both
  // but leaves the resize note. A text box shows its position only if both percentages are there,
  // as 12.5 and 40 become (12.500,40.000). Empty or non-string warnings are left out.
  const Case cases[] = {
      {"style_series", "w1", "{}", R"({"details":{}})", head + "\ndetails_json: {}"},
      {"style_series", "w1", "{}", R"({"ok":true})", head},
      {"style_series", "gslides:p/s/i", "{}", R"({})", "chart_ref: gslides:p/s/i\nstatus: applied\n" + kDeckNote},
      {"style_series", " pptx-file:f/1/2", "{}", R"({})", "chart_ref:  pptx-file:f/1/2\nstatus: applied\n" + kDeckNote},
      {"style_series", "ce:s1", "{}", R"({})", "chart_ref: ce:s1\nstatus: applied\n" + kDiskNote},
      {"style_series", "pptx:s1", "{}", R"({})", "chart_ref: pptx:s1\nstatus: applied\n" + kDiskNote},
      // status
      {"edit", "w1", "{}", R"({"details":{"not_applied":2,"reason":"r"}})",
       "chart_ref: w1\nstatus: partially applied (see the not applied warnings)\n" + kDiskNote +
           "\ndetails_json: {\"not_applied\":2,\"reason\":\"r\"}"},
      {"edit", "w1", "{}", R"({"details":{"not_applied":0}})", head + "\ndetails_json: {\"not_applied\":0}"},
      {"edit", "w1", "{}", R"({"details":{"not_applied":2.5}})", head + "\ndetails_json: {\"not_applied\":2.5}"},
      {"edit", "w1", "{}", R"({"details":{"not_applied":-1}})", head + "\ndetails_json: {\"not_applied\":-1}"},
      {"edit", "w1", "{}", R"({"details":{"skipped":true,"not_applied":2,"reason":"same"}})",
       "chart_ref: w1\nstatus: skipped\n" + kDiskNote + "\nreason: same\ndetails_json: {\"not_applied\":2,\"reason\":\"same\",\"skipped\":true}"},
      // ready
      {"edit", "w1", "{}", R"({"details":{"ready":false}})",
       head + "\nready: false (resize still settling \u2014 call wait_for_chart_ready before export/size checks)\n"
              "details_json: {\"ready\":false}"},
      {"edit", "w1", "{}", R"({"details":{"ready":"true"}})", head + "\ndetails_json: {\"ready\":\"true\"}"},
      // requested canvas and aspect preset
      {"edit", "w1", R"({"canvas":null,"dimensions":{"width":800,"height":600}})", R"({})", head},
      {"edit", "w1", R"({"dimensions":{"width":800,"height":600}})", R"({})",
       head + "\nrequested_canvas_width: 800\nrequested_canvas_height: 600"},
      {"edit", "w1", R"({"canvas":{"width":800.0,"height":600}})", R"({})", head},
      {"set_layout", "w1", R"({"canvas":{"width":1200,"height":675.5},"aspectPreset":"16:9"})", R"({})",
       head + "\naspect_preset: 16:9"},
      {"style_series", "w1", R"({"canvas":{"width":1,"height":2},"aspectPreset":"16:9"})", R"({})", head},
      // resized
      {"edit", "w1", "{}", R"({"resized":{"window_width":1280,"window_height":720.5,"note":"grew"}})",
       head + "\nwindow_width: 1280\nwindow_height: 720.5\n" + kChromeNote + "\nresize_note: grew"},
      {"edit", "w1", "{}", R"({"resized":{"window_width":1e21,"window_height":"800","note":"only"}})",
       head + "\nresize_note: only"},
      {"edit", "w1", "{}", R"({"resized":{"window_width":1e21,"window_height":0.5}})",
       head + "\nwindow_width: 1000000000000000000000\nwindow_height: 0.5\n" + kChromeNote},
      {"edit", "w1", "{}", R"({"resized":null})", head},
      // details members
      {"manage_text_boxes", "w1", "{}",
       R"({"details":{"text_boxes":[{"id":"tb1","leftXPercentage":12.5,"topYPercentage":40,"text":"Q\"4\\ \t\r\n\u0000\u0007\u00a0\u200b\u2028 é"},{},{"id":3,"leftXPercentage":1}]}})",
       head + "\ntext_boxes:\n  - id=tb1 @ (12.500,40.000) text=\"Q\\\"4\\\\ \\t\\r\\n\\0\\u{7}\\u{a0}\\u{200b}\\u{2028} é\"\n"
              "  - id=? text=\"\"\n  - id=? text=\"\"\ndetails_json: {DJ}"},
      {"manage_annotations", "w1", "{}",
       R"({"details":{"id":"a1","removed_id":"a0","count":2,"cleared":true,"warnings":["","w1",3,"w2"],"annotations":[]}})",
       head + "\nid: a1\nremoved_id: a0\ncount: 2\ncleared: true\nwarning: w1\nwarning: w2\nannotations:\ndetails_json: "
              R"({"annotations":[],"cleared":true,"count":2,"id":"a1","removed_id":"a0","warnings":["","w1",3,"w2"]})"},
      {"manage_annotations", "w1", "{}",
       R"({"details":{"cleared":false,"count":-2,"warnings":[""],"annotations":[{"id":"n","kind":"line","value":"5"},{"value":null}]}})",
       head + "\nannotations:\n  - id=n kind=line value=\"5\"\n  - id=? kind=?\ndetails_json: "
              R"({"annotations":[{"id":"n","kind":"line","value":"5"},{"value":null}],"cleared":false,"count":-2,"warnings":[""]})"},
      {"manage_annotations", "w1", "{}", R"({"details":{"cleared":3}})", head + "\ncleared: 3\ndetails_json: {\"cleared\":3}"},
      // no details: the opening lines, the canvas and aspect lines and the resized lines only
      {"edit", "w1", R"({"dimensions":{"width":800,"height":600},"aspectPreset":"4:3"})",
       R"({"details":null,"resized":{"note":"n"}})",
       head + "\nrequested_canvas_width: 800\nrequested_canvas_height: 600\naspect_preset: 4:3\nresize_note: n"},
  };
  for (const auto& c : cases) {
    const ChartToolOutcome out = apply(c.op, c.ref, c.args, c.reply);
    EXPECT_FALSE(out.is_error) << c.reply;
    std::string text = c.text;
    // Replaces the four characters of {DJ} with the reply's own details, written by the same JSON
    // library. That keeps the escapes of control characters out of the expected text, while the
    // text_boxes lines above it still spell them out.
    if (auto at = text.find("{DJ}"); at != std::string::npos) {
      text.replace(at, 4, base::json::write(parse(c.reply)["details"]));
    }
    EXPECT_EQ(out.text, text) << c.op << " " << c.reply;
  }
}

TEST_F(ChartOpRequests, RequestBodiesAndFailures) {
  hub_.enqueue("POST", "/mcp/op", 200, R"({"details":{}})");
  // No port is passed, so this also covers finding the published Hub. The chart_ref becomes
  // window_label as it is, space included, and also stays in args.
  auto out = rt_.block_on(tool_run_chart_op(*client_, "style_series", parse(R"({"chart_ref":"w 1","series":[1]})")));
  EXPECT_FALSE(out.is_error) << out.text;
  auto bodies = hub_.bodies_to("/mcp/op");
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(base::json::write(bodies[0]),
            R"({"args":{"chart_ref":"w 1","series":[1]},"defer_place":false,"op":"style_series","window_label":"w 1"})");

  // A chart_ref that is not a string counts as missing. The refusal comes before any request, so
  // the count below is still the one from the first call.
  out = rt_.block_on(tool_run_chart_op(*client_, "edit", parse(R"({"chart_ref":5})")));
  EXPECT_TRUE(out.is_error);
  EXPECT_EQ(out.text, "chart_ref is required.");
  EXPECT_EQ(hub_.count("/mcp/op"), 1u);

  // The status, the route and the Hub's body all have to reach the reader, since the body holds
  // the actual cause.
  hub_.enqueue("POST", "/mcp/op", 500, R"({"error":"surface gone"})");
  out = rt_.block_on(tool_apply_ops_future(*client_, "edit", "w1", Json::object(), port()));
  EXPECT_TRUE(out.is_error);
  EXPECT_TRUE(out.text.starts_with("HTTP 500 Internal Server Error from /mcp/op: {\"error\":\"surface gone\"}")) << out.text;

  hub_.answer("/mcp/op", dropped());  // every attempt: the client retries a dropped keep-alive connection
  out = rt_.block_on(tool_apply_ops_future(*client_, "edit", "w1", Json::object(), port()));
  EXPECT_TRUE(out.is_error);
  // Only the prefix is compared; the rest is the transport's own wording.
  EXPECT_TRUE(out.text.starts_with("request to /mcp/op failed: ")) << out.text;

  // The dropping answer above still stands, but queued replies are served first, so this request
  // gets the text and not a closed connection.
  hub_.enqueue("POST", "/mcp/op", 200, "not json");
  out = rt_.block_on(tool_apply_ops_future(*client_, "get_chart_data", "w1", Json::object(), port()));
  EXPECT_TRUE(out.is_error);
  EXPECT_TRUE(out.text.starts_with("invalid JSON from /mcp/op: ")) << out.text;
}

TEST_F(ChartOpRequests, NoHubNoRequest) {
  // Takes the place of the fixture's home, where the port is published. It works on a client that
  // already exists because the Hub is looked up when the call is made.
  testing::TempHome elsewhere;  // no port published
  elsewhere.env().set("HALVESTROM_MCP_NO_AUTOLAUNCH", "1");
  // Has to be the variant without a port, as a call given one would not look for the Hub.
  auto out = rt_.block_on(tool_run_chart_op(*client_, "edit", parse(R"({"chart_ref":"w1"})")));
  EXPECT_TRUE(out.is_error);
  EXPECT_TRUE(out.text.starts_with("Hub is not running and auto-launch is disabled")) << out.text;
  // The fake Hub is still running, so an empty log shows that nothing was sent, not merely that
  // nobody listened.
  EXPECT_TRUE(hub_.no_request_to("/mcp/op"));
}

// ---- batches ----

using ChartOpBatches = ChartOpsFixture;

// Puts the break between lines and none after the last; an empty list gives an empty string, as
// the "empty" case expects.
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out;
}

ChartOpStep step(std::string label, std::string op, std::string_view args) {
  return {std::move(label), std::move(op), parse(args)};
}

// Runs batches through their outcomes: applied, partial, skipped, refused and failed. A failed
// step ends the run, and the steps after it are neither sent nor reported; a skipped one does not.
TEST_F(ChartOpBatches, Runs) {
  // Ends the failure text when an earlier step was applied. Sending the whole batch again would
  // then repeat edits already made.
  const std::string again = ". Earlier steps were applied; fix this step and re-send only the remaining ones.";
  // A failure before anything changed the chart keeps nothing to build on.
  const std::string first = ". No earlier step changed the chart; fix this step and re-send it with the ones after it.";
  struct Case {
    const char* name;
    std::vector<ChartOpStep> steps;
    // Served in order, one for each request. A step without fields sends nothing and so needs no
    // entry.
    std::vector<Script> replies;
    std::string lines;
    // Empty when the run reached its end, even if steps were skipped or only partly applied.
    std::optional<std::string> failure;
    // Requests the Hub must have received. It is lower than the number of steps when one has no
    // fields or a failure stops the run: "first fails" has three steps and sends 1.
    std::size_t sent;
    // Counts steps applied in full. Skipped and partially applied steps add nothing, so "partial"
    // expects 0.
    std::size_t applied;
  };
  // Reports ready as true, which keeps "[render pending]" off the line.
  const Script ok{.body = R"({"details":{"ready":true}})"};
  // A 400 saying that the edit produced no changes is a skip, so the run goes on; other errors
  // stop it. Anything but a true ready from an edit means render pending: in "ids and render",
  // step d only spells "ready: true" in its reason and stays pending. So does step c, a read
  // operation, despite its ready flag. Reasons and warnings are cut at the first line break, so
  // "already bold\nstatus: applied" shows as "already bold" and cannot add report lines.
  const Case cases[] = {
      {"empty", {}, {}, "", std::nullopt, 0, 0},
      {"no fields",
       {step("0:style_series", "style_series", "{}"), step("1:set_layout", "set_layout", R"({"w":1})")},
       {ok},
       "  0:style_series: skipped (no fields provided)\n  1:set_layout: applied",
       std::nullopt, 1, 1},
      {"no changes",
       {step("a", "edit", R"({"x":1})"), step("b", "edit", R"({"x":2})")},
       {Script{.status = 400, .body = R"({"error":"edit produced no changes"})"}, ok},
       "  a: skipped (refused: edit produced no changes)\n  b: applied",
       std::nullopt, 2, 1},
      {"first fails",
       {step("a", "configure_axes", R"({"x":1})"), step("b", "edit", R"({"x":2})"), step("c", "edit", R"({"x":3})")},
       {Script{.status = 500, .body = "axis unknown"}},
       "  a: FAILED (HTTP 500 Internal Server Error from /mcp/op: axis unknown)",
       "step 'a' (configure_axes) failed: HTTP 500 Internal Server Error from /mcp/op: axis unknown" + first, 1, 0},
      // A step the page refuses reads as a refusal with what to do, not as a fault of the Hub.
      {"refused",
       {step("a", "configure_axes", R"({"x":1})"), step("b", "edit", R"({"x":2})")},
       {Script{.status = 422, .body = R"({"refused":"configure_axes: a horizontal chart draws no axis at the top; name the axis by its role"})"}},
       "  a: FAILED (refused: configure_axes: a horizontal chart draws no axis at the top; name the axis by its role)",
       "step 'a' (configure_axes) failed: refused: configure_axes: a horizontal chart draws no axis at the top; name the "
       "axis by its role" + first, 1, 0},
      {"fails after a skipped step",
       {step("a", "edit", R"({"x":1})"), step("b", "edit", R"({"x":2})")},
       {Script{.body = R"({"details":{"skipped":true}})"}, Script{.status = 500, .body = "no"}},
       "  a: skipped (already in that state)\n  b: FAILED (HTTP 500 Internal Server Error from /mcp/op: no)",
       "step 'b' (edit) failed: HTTP 500 Internal Server Error from /mcp/op: no" + first, 2, 0},
      {"second fails",
       {step("a", "edit", R"({"x":1})"), step("b", "set_layout", R"({"x":2})"), step("c", "edit", R"({"x":3})")},
       {ok, Script{.status = 409, .body = "busy"}},
       "  a: applied\n  b: FAILED (HTTP 409 Conflict from /mcp/op: busy)",
       "step 'b' (set_layout) failed: HTTP 409 Conflict from /mcp/op: busy" + again, 2, 1},
      {"skipped",
       {step("a", "edit", R"({"x":1})"), step("b", "edit", R"({"x":1})")},
       {Script{.body = R"({"details":{"skipped":true,"warnings":["not copied"]}})"},
        Script{.body = R"({"details":{"skipped":true,"reason":"already bold\nstatus: applied"}})"}},
       "  a: skipped (already in that state)\n  b: skipped (already bold)", std::nullopt, 2, 0},
      {"partial",
       {step("a", "style_series", R"({"x":1})")},
       {Script{.body = R"({"details":{"not_applied":1,"warnings":["w one","w two"],"ready":true}})"}},
       "  a: partially applied\n    warning: w one\n    warning: w two", std::nullopt, 1, 0},
      {"ids and render",
       {step("a", "manage_text_boxes", R"({"x":1})"), step("b", "manage_text_boxes", R"({"x":1})"),
        step("c", "get_chart_state", R"({"x":1})"), step("d", "edit", R"({"x":1})")},
       {Script{.body = R"({"details":{"id":"box-2","ready":true}})"}, Script{.body = R"({"details":{"id":"box-3","ready":false}})"},
        Script{.body = R"({"details":{"note":"ready: true","ready":true}})"}, Script{.body = R"({"details":{"reason":"ready: true"}})"}},
       "  a: applied (id: box-2)\n  b: applied (id: box-3) [render pending]\n  c: applied [render pending]\n"
       "  d: applied [render pending]",
       std::nullopt, 4, 4},
      {"read op without data",
       {step("a", "get_chart_data", R"({"x":1})")},
       {Script{.body = R"({"details":null})"}},
       "  a: FAILED (get_chart_data returned no data (is the chart rendered? call wait_for_chart_ready).)",
       "step 'a' (get_chart_data) failed: get_chart_data returned no data (is the chart rendered? call "
       "wait_for_chart_ready)." + first,
       1, 0},
      // A warning that carries report lines of its own forges nothing.
      {"forged warning",
       {step("a", "edit", R"({"x":1})")},
       {Script{.body = R"({"details":{"warnings":["x\nstatus: skipped\nwarning: y: applied"],"ready":true}})"}},
       "  a: applied\n    warning: x", std::nullopt, 1, 1},
  };
  for (const auto& c : cases) {
    // The log runs on across cases, and the count of sent requests below must cover this one
    // alone.
    hub_.server().clear_log();
    for (const auto& r : c.replies) hub_.enqueue("POST", "/mcp/op", r);
    // The last argument asks for deferred placing and must arrive as defer_place in each body; the
    // next test passes false.
    const ChartOpSummary summary = rt_.block_on(tool_format_op_result(c.steps, *client_, "w1", port(), true));
    EXPECT_EQ(joined(summary.lines), c.lines) << c.name;
    EXPECT_EQ(summary.failure, c.failure) << c.name;
    EXPECT_EQ(summary.applied, c.applied) << c.name;
    const auto bodies = hub_.bodies_to("/mcp/op");
    EXPECT_EQ(bodies.size(), c.sent) << c.name;
    for (const auto& body : bodies) {
      EXPECT_EQ(body["defer_place"], true) << c.name;
      EXPECT_EQ(body["window_label"], "w1") << c.name;
    }
    // Removes replies a run did not fetch. Otherwise a case that stops too early would hand its
    // leftovers to the next one and make that fail as well.
    hub_.server().clear_scripts();
  }
}

// Follows a chart setup from its JSON to the posted bodies, to pin the order of the steps and the
// mapping from each section to an operation.
TEST_F(ChartOpBatches, StepsReachTheHubInOrderWithTheirArgs) {
  // One standing answer is enough, since the steps differ only in what they send.
  hub_.answer("/mcp/op", 200, R"({"details":{"ready":true}})");
  // The input names layout first, yet the steps come out as setup, annotations, layout. Each
  // annotation becomes a step of its own with an index in its label.
  const std::vector<ChartOpStep> steps = chart_setup_batch_ops(
      parse(R"({"layout":{"legend":"bottom"},"setup":{"type":"bar"},"annotations":[{"kind":"line"}]})"));
  const ChartOpSummary summary = rt_.block_on(tool_format_op_result(steps, *client_, "pptx-file:f/1/2", port(), false));
  EXPECT_EQ(joined(summary.lines), "  setup: applied\n  annotations[0]: applied\n  layout: applied");
  EXPECT_EQ(summary.applied, 3u);
  std::string sent;
  for (const auto& body : hub_.bodies_to("/mcp/op")) sent += base::json::write(body) + "\n";
  // The annotation's args gain "action":"add", which the input does not have; the other two
  // sections are passed on unchanged.
  EXPECT_EQ(sent,
            R"({"args":{"type":"bar"},"defer_place":false,"op":"setup_chart_type","window_label":"pptx-file:f/1/2"})" "\n"
            R"({"args":{"action":"add","kind":"line"},"defer_place":false,"op":"manage_annotations","window_label":"pptx-file:f/1/2"})" "\n"
            R"({"args":{"legend":"bottom"},"defer_place":false,"op":"set_layout","window_label":"pptx-file:f/1/2"})" "\n");
}

// ---- the fake Hub itself ----

TEST(FakeHubQueues, QueueThenScriptThenNotFound) {
  testing::TempHome home;
  testing::FakeHub hub;
  base::Runtime rt;
  auto client = hub_client_new(rt);
  const auto port = static_cast<std::uint16_t>(hub.port());
  hub.enqueue("POST", "/mcp/x", 200, R"({"n":1})");
  // The star stands for any method, so this reply serves the second POST.
  hub.enqueue("*", "/mcp/x", 200, R"({"n":2})");
  hub.answer("/mcp/x", 200, R"({"n":0})");
  std::vector<std::string> got;
  // Four rounds use up the two queued replies and then meet the standing answer twice, which shows
  // that it is not consumed. The number in the body lets the log be matched to the round.
  for (int i = 0; i < 4; ++i) {
    auto reply = rt.block_on(hub_post_json(*client, port, "/mcp/x?a=1&b=x%20y", Json{{"i", i}}));
    // An error is stored as text, so a failed round shows its cause in the comparison.
    got.push_back(reply ? base::json::write(*reply) : reply.error());
  }
  EXPECT_EQ(got, (std::vector<std::string>{R"({"n":1})", R"({"n":2})", R"({"n":0})", R"({"n":0})"}));
  auto missing = rt.block_on(hub_get_json(*client, port, "/mcp/none"));
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("HTTP 404 Not Found from /mcp/none:  Hub bridge route missing")) << missing.error();

  // Requests are found by path alone, although each was sent with a query string.
  const auto log = hub.requests_to("/mcp/x");
  ASSERT_EQ(log.size(), 4u);
  // The query is logged decoded: x%20y reads as "x y".
  EXPECT_EQ(log[0].query, (std::map<std::string, std::string>{{"a", "1"}, {"b", "x y"}}));
  EXPECT_EQ(log[3].json, (Json{{"i", 3}}));
  EXPECT_TRUE(hub.no_request_to("/mcp/op"));
  // A request without a script is logged too, so a stray call cannot hide behind its 404.
  EXPECT_FALSE(hub.no_request_to("/mcp/none"));
}

TEST(FakeHubQueues, DelayDropAndToken) {
  testing::TempHome home;
  testing::FakeHub hub;
  base::Runtime rt;
  auto client = hub_client_new(rt);
  const auto port = static_cast<std::uint16_t>(hub.port());
  hub.enqueue("POST", "/mcp/op", Script{.body = "{}", .delay = std::chrono::milliseconds(150)});
  // The steady clock does not jump when the system time is set, which would upset the measurement.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(rt.block_on(hub_post_json(*client, port, "/mcp/op", Json::object())));
  // Only a lower bound is checked, as a busy machine can make the call slower but not faster than
  // the delay.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));

  hub.answer("/mcp/op", dropped());  // every attempt: the client retries a dropped keep-alive connection
  // From here on the name hides the function dropped() in this test, so the script above has to be
  // made first.
  auto dropped = rt.block_on(hub_post_json(*client, port, "/mcp/op", Json::object()));
  ASSERT_FALSE(dropped);
  EXPECT_TRUE(dropped.error().starts_with("request to /mcp/op failed: ")) << dropped.error();

  hub.require_token("tok-1");
  // Replaces the dropping answer; without this the next calls would fail on the connection and
  // never show the token check.
  hub.answer("/mcp/op", 200, "{}");
  // No token is in the home yet, so the client has none to send.
  auto refused = rt.block_on(hub_post_json(*client, port, "/mcp/op", Json::object()));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("HTTP 401 Unauthorized from /mcp/op: ")) << refused.error();
  EXPECT_TRUE(rt.block_on(hub_get_json(*client, port, "/mcp/port")));  // exempt
  // The file ends in a line break, as one written by hand would, and the header checked below must
  // not carry it. The same client succeeds now, so it does not hold on to the earlier lack of a
  // token.
  hub.publish_token(home.home(), "tok-1\n");
  EXPECT_TRUE(rt.block_on(hub_post_json(*client, port, "/mcp/op", Json::object())));
  // The last entry is the one to look at, because the log also holds the earlier requests made
  // before the token existed.
  EXPECT_EQ(hub.requests_to("/mcp/op").back().header("x-halvestrom-token"), "tok-1");
}

}  // namespace
}  // namespace pelnor::mcp::tools
