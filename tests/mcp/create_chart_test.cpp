// create_chart against the fake Hub: the argument rules, the chart template, and the requests
// and texts of the Hub window, browser-extension and PowerPoint roads.
#include "mcp/tools/chart_create_requests.h"
#include "tests/mcp/chart_tools_fixture.h"

namespace pelnor::mcp::tools::test {
namespace {

// The line a report closes with when the Hub does not confirm that the chart is drawn. The chart
// counts as made all the same, so the test that expects this text also expects is_error to be
// false.
const std::string kNotReady =
    "ready: false (still rendering \u2014 call wait_for_chart_ready before export/size checks)";
// The Hub's answer to one styling operation that worked. A queued reply serves one request, so a
// test queues this once for each styling step it expects, after the reply meant for "create".
const char* kApplied = R"({"ok":true,"details":{"ready":true}})";

// A test queues the Hub's replies, makes one call, then compares the returned text and the request
// bodies the Hub recorded. Queued replies are used in order and ahead of the standing answers from
// SetUp, so they must be queued in the order the tool sends its requests. A Hub window is opened
// first and gets its spec in a separate "create" operation on /mcp/op, while the browser extension
// gets the spec inside create_async.
class ChartToolsCreate : public ChartToolsFixture {
 protected:
  // The base SetUp has to run, because it publishes the fake Hub's port into the home and turns
  // auto-launch off. Without it the tool would not find this Hub.
  void SetUp() override {
    ChartToolsFixture::SetUp();
    // The reply has ok but no style, so by default a lookup succeeds and adds no user_style to the
    // spec.
    hub_.answer("/mcp/chart_templates/resolve", 200, R"({"ok":true})");
    // An empty object with status 200 is enough for the report to say "ready: true"; the tool
    // needs no field in it.
    hub_.answer("/mcp/wait_ready", 200, "{}");
  }
  // The Hub window road's replies: the new window, then the "create" operation.
  void new_window(std::string label = "chart-n1", std::string create_reply = "{}") {
    // The "create" operation and the styling steps share /mcp/op, and the first reply queued there
    // goes to "create". Replies for styling steps must therefore be queued after this helper is
    // called.
    reply("POST", "/mcp/create_async", Json{{"window_label", label}}.dump());
    reply("POST", "/mcp/op", std::move(create_reply));
  }
  // The extra text is one or more JSON members without a leading comma or outer braces:
  // "surface":"ce" ends up as the last member of the object. Empty text also leaves the comma out,
  // as the result has to parse.
  static std::string pie(std::string extra = "") {
    return R"({"type":"pie","categories":["A","B"],"series":[{"name":"S","values":[1,2]}])" +
           (extra.empty() ? "" : "," + extra) + "}";
  }
};

// Each case breaks one rule and must get its exact message. The checks after the loop then show
// that no refused call reached the Hub's create or operation routes.
TEST_F(ChartToolsCreate, ArgumentRules) {
  struct Case {
    std::string args;
    std::string error;
  };
  // Four different mistakes share this text: series left out, no arguments, a recipe that is not a
  // string, and the lone type with categories. A recipe of 5 counts as no recipe at all, so that
  // call is judged by type, categories and series, and it has no type.
  const std::string needs =
      "create_chart needs type, categories and series \u2014 or a recipe (see get_recipe), or chart_data / "
      "chart_data_path to reopen an existing chart.";
  // The order of the rules shows here. With a recipe, a document and surface ce together, the "not
  // both" message wins over the one about surface ce. The surface is compared without regard to
  // case, since "CE" gets the ce message.
  const Case cases[] = {
      {R"({"recipe":"r","chart_data":{"k":1}})", "create_chart takes recipe or chart_data / chart_data_path, not both."},
      {R"({"recipe":"r","chart_data":{"k":1},"surface":"ce"})",
       "create_chart takes recipe or chart_data / chart_data_path, not both."},
      {R"({"recipe":"r","categories":["A"]})",
       "create_chart with a recipe takes categories and series together, or neither for the recipe's worked example."},
      {R"({"type":"pie","categories":["A"]})", needs},
      {R"({"recipe":5,"categories":["A"],"series":[]})", needs},
      {"{}", needs},
      {R"({"chart_data":{"k":1},"surface":"CE"})",
       "chart_data on create_chart opens a Hub window (surface hub). For surface ce, create the chart and then call "
       "set_chart_data on it."},
      {R"({"chart_data":"x"})", "chart_data must be a chartData object."},
  };
  // Of the eight cases, four carry chart_data, even if it is only the string "x", and make no
  // template lookup. The other four make one each before they are refused, which gives the count
  // of 4 below.
  for (const Case& c : cases) {
    const ChartToolOutcome out = call("create_chart", c.args);
    EXPECT_TRUE(out.is_error) << c.args;
    EXPECT_EQ(out.text, c.error) << c.args;
  }
  // A window opened before the arguments were checked would stay behind after the refusal.
  EXPECT_TRUE(hub_.no_request_to("/mcp/create_async"));
  EXPECT_TRUE(hub_.no_request_to("/mcp/op"));
  // The template step comes before the rules; a document skips it.
  EXPECT_EQ(hub_.count("/mcp/chart_templates/resolve"), 4u);

  // Without the port file the tool cannot find the Hub, and auto-launch is off, so the call has to
  // fail. This comes last because any later call in the test would fail the same way.
  std::filesystem::remove(home_.home() / "mcp-port");
  // The empty arguments break a rule too, yet the connection error is what comes back: the Hub is
  // needed for the template step before the rules are looked at.
  const ChartToolOutcome down = call("create_chart");
  EXPECT_TRUE(down.is_error);
  EXPECT_NE(down.text.find("auto-launch is disabled"), std::string::npos) << down.text;
}

// A number_formats entry is a format_numbers call: a key that tool does not name is refused,
// naming it and the keys accepted, before any window opens.
TEST_F(ChartToolsCreate, ANumberFormatsEntryIsCheckedAsFormatNumbersIs) {
  // Every case puts its bad entry second, behind a valid one, so the path in the message must
  // carry the index 1 and not just the section's name. The last case has a known key with a bad
  // value, which is reported as an argument.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"target":"dataLabels","suffix":"%"})", R"(unknown key "number_formats[1].suffix". Did you mean "postfix"?)"},
      {R"({"decimal":1})", R"(unknown key "number_formats[1].decimal". Did you mean "decimals"?)"},
      {R"({"prefix":"$","scael":"B"})", R"(unknown key "number_formats[1].scael". Did you mean "scale"?)"},
      {R"({"scale":"T"})", R"(argument "number_formats[1].scale")"},
  };
  for (const auto& [entry, error] : cases) {
    const ChartToolOutcome out = call("create_chart", pie(R"("number_formats":[{"target":"yAxis"},)" + entry + "]"));
    ASSERT_TRUE(out.is_error) << entry;
    EXPECT_NE(out.text.find(error), std::string::npos) << out.text;
    // The list of accepted keys belongs to unknown keys only. The bad scale value is not checked
    // for it.
    if (error.starts_with("unknown")) {
      EXPECT_NE(out.text.find("Accepted keys: decimalSeparator, decimals, format, link, postfix, prefix, scale, "
                              "target, thousandSeparator."),
                std::string::npos)
          << out.text;
    }
  }
  EXPECT_TRUE(hub_.no_request_to("/mcp/create_async"));
}

// Follows the template from the call's arguments to the spec sent with "create". A style found by
// the lookup becomes user_style, and the two template arguments themselves must not reach the
// spec.
TEST_F(ChartToolsCreate, ChartTemplates) {
  struct Case {
    std::string extra;
    std::vector<Json> replies;  // of the template lookup, when one is made
    // The body the lookup must post, or nothing when no lookup may be made.
    std::optional<Json> request;
    std::optional<std::string> error;
    std::optional<Json> user_style;
  };
  const Json style = parse(R"({"palette":["#111111"]})");
  // Only the boolean true skips the lookup; the string "true" does not. A chart_template that is
  // missing or not a string is sent as a null name. A reply without ok still counts as success,
  // but ok false fails the call even when a style comes with it. A found style replaces the call's
  // own user_style, whereas an empty style adds none and a style that is not an object leaves the
  // call's own in place.
  const Case cases[] = {
      {R"("chart_template":"Brand","ignore_template":true)", {}, std::nullopt, std::nullopt, std::nullopt},
      {R"("chart_template":"Brand","ignore_template":"true")", {Json{{"ok", true}, {"style", style}}}, Json{{"name", "Brand"}},
       std::nullopt, style},
      {R"("chart_template":7)", {Json{{"ok", true}, {"style", Json::object()}}}, Json{{"name", nullptr}}, std::nullopt,
       std::nullopt},
      {"", {Json{{"style", style}}}, Json{{"name", nullptr}}, std::nullopt, style},
      {R"("user_style":{"mine":1})", {Json{{"style", style}}}, Json{{"name", nullptr}}, std::nullopt, style},
      {R"("user_style":{"mine":1})", {Json{{"style", "flat"}}}, Json{{"name", nullptr}}, std::nullopt, parse(R"({"mine":1})")},
      {"", {Json{{"ok", false}}}, Json{{"name", nullptr}}, "Chart template lookup failed.", std::nullopt},
      {"", {Json{{"ok", false}, {"error", "No template named X."}, {"style", style}}}, Json{{"name", nullptr}},
       "No template named X.", std::nullopt},
  };
  for (const Case& c : cases) {
    // The Hub keeps its record across the loop, so the counts before the call tell this case's
    // requests from earlier ones.
    const std::size_t lookups = hub_.count("/mcp/chart_templates/resolve");
    const std::size_t creates = bodies("/mcp/op").size();
    hub_.enqueue_json("/mcp/chart_templates/resolve", c.replies);
    // A failed lookup ends the call before a window is opened. Replies queued for it would stay
    // unused and be taken by the next case.
    if (!c.error) new_window();
    const ChartToolOutcome out = call("create_chart", pie(c.extra));
    ASSERT_EQ(out.is_error, c.error.has_value()) << c.extra << out.text;
    if (c.error) {
      EXPECT_EQ(out.text, *c.error);
    } else {
      // These calls have no styling steps, so each adds a single operation, "create", and the old
      // count is its index.
      const Json spec = bodies("/mcp/op").at(creates)["args"];
      EXPECT_FALSE(spec.contains("chart_template")) << c.extra;
      EXPECT_FALSE(spec.contains("ignore_template")) << c.extra;
      EXPECT_EQ(spec.contains("user_style"), c.user_style.has_value()) << c.extra;
      if (c.user_style) {
        EXPECT_EQ(spec["user_style"], *c.user_style) << c.extra;
      }
    }
    const auto sent = bodies("/mcp/chart_templates/resolve");
    // Comparing the count catches a lookup that should not have been made; comparing the last body
    // alone would miss it.
    EXPECT_EQ(sent.size(), lookups + (c.request ? 1 : 0)) << c.extra;
    if (c.request) {
      EXPECT_EQ(sent.back(), *c.request) << c.extra;
    }
  }

  // A chart reopened from its data asks for no template.
  new_window();
  const std::size_t lookups = hub_.count("/mcp/chart_templates/resolve");
  // chart_template is given here as well, so it is the document, and not a missing name, that
  // keeps the lookup from being made.
  EXPECT_FALSE(call("create_chart", R"({"chart_data":{"k":1},"chart_template":"Brand"})").is_error);
  EXPECT_EQ(hub_.count("/mcp/chart_templates/resolve"), lookups);
}

TEST_F(ChartToolsCreate, HubWindowRoad) {
  // This reply feeds the recipe lines of the report. Its notes hold a number between two strings,
  // and only the strings become recipe_note lines.
  new_window("chart-n1", R"({"ok":true,"details":{"recipe":"r1","used_example":true,"notes":["n1",2,"n2"]}})");
  reply("POST", "/mcp/op", kApplied);
  reply("POST", "/mcp/op", kApplied);
  const ChartToolOutcome out =
      call("create_chart", R"({"recipe":"r1","type":"PIE","show":"true","file_path":"/x.png","furniture":{"title":{"text":"T"}},)"
                           R"("number_formats":[{"target":"yAxis","format":"0"}]})");
  EXPECT_FALSE(out.is_error) << out.text;
  EXPECT_EQ(out.text,
            "chart_ref: chart-n1\nwindow_label: chart-n1\nsurface: hub\nstatus: unsaved\nrecipe: r1\nrecipe_data: worked "
            "example (pass categories and series to use your own)\nrecipe_note: n1\nrecipe_note: n2\nstyling:\n"
            "  furniture: applied\n  number_formats[0]: applied\nready: true");
  // The order matters as much as the set of requests: the window must be waited for before
  // "create", and the second, shorter wait comes after the last styling step so that the ready
  // line speaks of the finished chart.
  EXPECT_EQ(log(), (std::vector<std::string>{
                       "POST /mcp/chart_templates/resolve", "POST /mcp/create_async",
                       "GET /mcp/wait_ready?window_label=chart-n1&timeout_ms=20000", "POST /mcp/op", "POST /mcp/op",
                       "POST /mcp/op", "GET /mcp/wait_ready?window_label=chart-n1&timeout_ms=5000"}));
  // show was the string "true", which does not count as true, so the window is opened with show
  // false.
  EXPECT_EQ(bodies("/mcp/create_async").at(0), parse(R"({"show":false})"));
  const auto ops = bodies("/mcp/op");
  // The whole body is compared, so nothing else may slip in: type is lowered from "PIE" to "pie",
  // and show, file_path and the styling sections stay out of the spec.
  EXPECT_EQ(ops.at(0), parse(R"({"window_label":"chart-n1","op":"create","args":{"recipe":"r1","type":"pie"}})"));
  EXPECT_EQ(ops.at(1)["op"], "set_chart_furniture");
  EXPECT_EQ(ops.at(2)["op"], "format_numbers");
  // A Hub window has no later placing step, so its styling operations are not deferred. The
  // PowerPoint road sends true here.
  EXPECT_EQ(ops.at(2)["defer_place"], false);

  // A document goes as set_chart_data; a readiness check that fails is a line, not an error.
  hub_.answer("/mcp/wait_ready", 504, "not ready");
  new_window("chart-n2");
  const ChartToolOutcome reopened = call("create_chart", R"({"chart_data":{"k":1},"show":true})");
  EXPECT_FALSE(reopened.is_error);
  EXPECT_EQ(reopened.text, "chart_ref: chart-n2\nwindow_label: chart-n2\nsurface: hub\nstatus: unsaved\n" + kNotReady);
  // A boolean true does reach the Hub, unlike the string in the first call.
  EXPECT_EQ(bodies("/mcp/create_async").at(1), parse(R"({"show":true})"));
  // Index 3 follows the first chart's three operations, "create" and two styling steps.
  EXPECT_EQ(bodies("/mcp/op").at(3), parse(R"({"window_label":"chart-n2","op":"set_chart_data","args":{"chart_data":{"k":1}}})"));

  // A failed "create" gives only the Hub's text and leaves the window alone.
  reply("POST", "/mcp/create_async", R"({"window_label":"chart-n3"})");
  // The window is open by now, but the report leaves out its chart_ref lines, so the caller sees
  // the refusal alone.
  reply("POST", "/mcp/op", "bad spec", 400);
  const ChartToolOutcome refused = call("create_chart", pie());
  EXPECT_TRUE(refused.is_error);
  EXPECT_EQ(refused.text, "refused: bad spec");
  EXPECT_TRUE(hub_.no_request_to("/mcp/close"));

  // A label that is not a string cannot address the window, so the call must stop before it waits
  // on anything. The count is taken first because the earlier charts have already waited.
  reply("POST", "/mcp/create_async", R"({"window_label":5})");
  const std::size_t waits = hub_.count("/mcp/wait_ready");
  EXPECT_EQ(call("create_chart", pie()).text, "create_async did not return a window_label.");
  EXPECT_EQ(hub_.count("/mcp/wait_ready"), waits);
}

// A recipe's bridge is made with the totals its call marks, so that the create step draws (and
// warns of) the chart the call asks for; a chart without a recipe is made as it was.
TEST_F(ChartToolsCreate, ARecipesBridgeIsMadeWithTheTotalsTheCallMarks) {
  // The marks travel twice for a recipe: inside the args of "create" and again as the
  // setup_chart_type step that follows.
  const std::string marks = R"({"waterfall":{"totals":[{"columnIndex":3,"isTotal":true}]}})";
  new_window("chart-b1");
  reply("POST", "/mcp/op", kApplied);
  ASSERT_FALSE(call("create_chart", R"({"recipe":"revenue-bridge","setup":)" + marks + "}").is_error);
  const auto ops = bodies("/mcp/op");
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0]["op"], "create");
  EXPECT_EQ(ops[0]["args"]["setup"], parse(marks)) << ops[0].dump();
  EXPECT_EQ(ops[1]["op"], "setup_chart_type");

  new_window("chart-b2");
  reply("POST", "/mcp/op", kApplied);
  ASSERT_FALSE(call("create_chart", R"({"type":"waterfall","categories":["A","B"],"series":[{"name":"S","values":[1,2]}],)"
                                    R"("setup":)" + marks + "}").is_error);
  // Index 2 is the second chart's "create", after the two operations of the first. Its setup goes
  // out in the styling step only.
  EXPECT_FALSE(bodies("/mcp/op").at(2)["args"].contains("setup")) << bodies("/mcp/op").at(2).dump();
}

// A recipe's chart is styled with the set-up its recipe describes before the call's own: the
// call's set-up sections win member by member, its axes apply after the recipe's, and a chart
// type of the call's own leaves the recipe's chart-type section out.
TEST_F(ChartToolsCreate, ARecipesChartGetsTheSetUpItsRecipeDescribes) {
  // The axis that the margin-trend recipe brings along. It must stay first wherever the call adds
  // an axis of its own, even one with the same target.
  const Json recipe_axis = parse(R"({"target":"secondaryRange","numberFormat":{"decimals":0,"postfix":"%"}})");
  struct Case {
    const char* args;
    std::vector<Json> steps;  // the set-up operations after "create", op and args
  };
  // The recipe's name is matched without regard to case or outer spaces. In the second case combo
  // is merged member by member: seriesTypes stays from the recipe, the call's empty
  // rightAxisSeries replaces [1], barLayout is added, and the pie section comes along whole. With
  // type "line" only the axes step is left, and pl-bridge adds no step.
  const Case cases[] = {
      {R"({"recipe":" Margin-Trend "})",
       {parse(R"({"op":"setup_chart_type","args":{"combo":{"seriesTypes":[{"index":0,"type":"bar"},{"index":1,"type":"line"}],
                 "rightAxisSeries":[1]}}})"),
        Json{{"op", "configure_axes"}, {"args", {{"axes", Json::array({recipe_axis})}}}}}},
      {R"({"recipe":"margin-trend","setup":{"combo":{"rightAxisSeries":[],"barLayout":"clustered"},"pie":{"holeSize":50}},
          "axes":[{"target":"secondaryRange","title":"Margin"}]})",
       {parse(R"({"op":"setup_chart_type","args":{"combo":{"seriesTypes":[{"index":0,"type":"bar"},{"index":1,"type":"line"}],
                 "rightAxisSeries":[],"barLayout":"clustered"},"pie":{"holeSize":50}}})"),
        Json{{"op", "configure_axes"},
             {"args", {{"axes", Json::array({recipe_axis, parse(R"({"target":"secondaryRange","title":"Margin"})")})}}}}}},
      {R"({"recipe":"margin-trend","type":"line"})",
       {Json{{"op", "configure_axes"}, {"args", {{"axes", Json::array({recipe_axis})}}}}}},
      {R"({"recipe":"pl-bridge"})", {}},
  };
  for (const Case& c : cases) {
    // The reply to "create" is an empty object, so the set-up steps cannot have been read from the
    // Hub's answer.
    new_window("chart-r");
    for (std::size_t i = 0; i < c.steps.size(); ++i) reply("POST", "/mcp/op", kApplied);
    const std::size_t before = bodies("/mcp/op").size();
    const ChartToolOutcome out = call("create_chart", c.args);
    ASSERT_FALSE(out.is_error) << c.args << "\n" << out.text;
    const auto ops = bodies("/mcp/op");
    // One more than the listed steps, for "create" itself. An unexpected extra step fails here,
    // before the indexes below are used.
    ASSERT_EQ(ops.size() - before, c.steps.size() + 1) << c.args;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      EXPECT_EQ(ops[before + 1 + i]["op"], c.steps[i]["op"]) << c.args;
      EXPECT_EQ(ops[before + 1 + i]["args"], c.steps[i]["args"]) << c.args;
    }
  }
}

TEST_F(ChartToolsCreate, FailedSetupStepOnAHubWindow) {
  // The queue holds the "create" reply and one failure. In the call, layout is written before
  // text_boxes, but the steps run in the tool's own order, so the 500 meets text_boxes.
  new_window();
  reply("POST", "/mcp/op", "page crashed", 500);
  const ChartToolOutcome out = call("create_chart", pie(R"("layout":{"legend":{"position":"top"}},"text_boxes":[{"text":"x"}])"));
  EXPECT_TRUE(out.is_error);
  EXPECT_TRUE(out.text.starts_with("chart_ref: chart-n1\nwindow_label: chart-n1\nsurface: hub\nstatus: unsaved\nstyling:\n"
                                   "  text_boxes[0]: FAILED (HTTP 500 "))
      << out.text;
  // The ready line is still reported after a failed step, because the chart exists and can be
  // used.
  EXPECT_NE(out.text.find("\nready: true\nstep 'text_boxes[0]' (manage_text_boxes) failed: "), std::string::npos) << out.text;
  // The chart stays: it is finished on its chart_ref, never made a second time.
  EXPECT_TRUE(out.text.ends_with(
      ". The chart exists (chart_ref: chart-n1), with none of the styling steps applied. Finish it with "
      "apply_chart_ops on chart_ref chart-n1 and these ops in order, each with the args of its section of this call: "
      "manage_text_boxes (text_boxes[0], fixed), set_layout (layout). Do not create it again: that makes a second "
      "chart."))
      << out.text;
  EXPECT_EQ(bodies("/mcp/op").size(), 2u);  // the layout step is never sent
}

TEST_F(ChartToolsCreate, BrowserExtensionRoad) {
  // The reply has no chart_ref, only a window_label, which then serves as the chart_ref. The
  // second call below shows where this fallback ends.
  reply("POST", "/mcp/create_async", R"({"window_label":"ce:s1"})");
  const ChartToolOutcome out = call("create_chart", pie(R"("surface":"ce","show":true,"pptx_connection_id":"c")"));
  EXPECT_FALSE(out.is_error) << out.text;
  EXPECT_EQ(out.text,
            "chart_ref: ce:s1\nsurface: ce\nstatus: unsaved\nnote: edit session on active Slides tab; Save from the "
            "extension to place on the slide");
  // The whole spec goes into semanticCreate. show and pptx_connection_id were given but have no
  // place on this road, so neither is sent.
  EXPECT_EQ(bodies("/mcp/create_async").at(0),
            parse(R"({"surface":"ce","semanticCreate":{"type":"pie","categories":["A","B"],"series":[{"name":"S","values":[1,2]}]}})"));
  // The colon in the label must be escaped in the query. There is one wait only, with no second
  // one for styling.
  EXPECT_EQ(targets("/mcp/wait_ready"), (std::vector<std::string>{"/mcp/wait_ready?window_label=ce%3As1&timeout_ms=20000"}));
  EXPECT_TRUE(hub_.no_request_to("/mcp/op"));

  // A chart_ref that is present but not a string is an error, even though a usable window_label
  // stands beside it.
  reply("POST", "/mcp/create_async", R"({"chart_ref":7,"window_label":"ce:s2"})");
  const ChartToolOutcome numbered = call("create_chart", pie(R"("surface":"ce")"));
  EXPECT_TRUE(numbered.is_error);
  EXPECT_EQ(numbered.text, "CE create_async did not return a chart_ref.");
}

TEST_F(ChartToolsCreate, PowerPointRoad) {
  // Shared by the placed and the failing run, so the two differ only in the Hub's replies. The
  // surface is in capitals to show that case is ignored.
  const std::string styled = pie(R"("surface":"PPTX","presentation_id":"p9","furniture":{"title":{"text":"T"}},"layout":{"legend":{"position":"top"}})");
  // Placed.
  reply("POST", "/mcp/create_async", R"({"chart_ref":"pptx:s1"})");
  // Two replies for the two styling steps, furniture and then layout.
  reply("POST", "/mcp/op", kApplied);
  reply("POST", "/mcp/op", kApplied);
  reply("POST", "/mcp/place_chart", R"({"object_id":"o1","slide_id":"sl","presentation_id":5,"placement":"p"})");
  const ChartToolOutcome placed = call("create_chart", styled);
  EXPECT_FALSE(placed.is_error) << placed.text;
  // The presentation_id of the reply is a number and gets no line, while placement is printed as
  // JSON, quotes included. The status line comes after styling, as placing is the last step.
  EXPECT_EQ(placed.text,
            "chart_ref: pptx:s1\nsurface: pptx\nstyling:\n  furniture: applied\n  layout: applied\nstatus: placed\n"
            "object_id: o1\nslide_id: sl\nplacement: \"p\"");
  EXPECT_EQ(bodies("/mcp/create_async").at(0)["pptx_connection_id"], nullptr);
  EXPECT_EQ(bodies("/mcp/create_async").at(0)["presentation_id"], "p9");
  // Styling is deferred so that the chart reaches the slide once, finished, through place_chart.
  EXPECT_EQ(bodies("/mcp/op").at(0)["defer_place"], true);
  EXPECT_EQ(bodies("/mcp/place_chart").at(0), parse(R"({"window_label":"pptx:s1"})"));
  EXPECT_TRUE(hub_.no_request_to("/mcp/wait_ready"));

  // The second step fails: closed once, never placed.
  reply("POST", "/mcp/create_async", R"({"chart_ref":"pptx:s2"})");
  reply("POST", "/mcp/op", kApplied);
  reply("POST", "/mcp/op", "no slide selected", 409);
  const ChartToolOutcome failed = call("create_chart", styled);
  EXPECT_TRUE(failed.is_error);
  EXPECT_TRUE(failed.text.starts_with("chart_ref: pptx:s2\nsurface: pptx\nstatus: staging\nstyling:\n  furniture: applied\n"
                                      "  layout: FAILED (HTTP 409 "))
      << failed.text;
  // The cleanup line lets the caller start over: nothing was inserted, so repeating the call makes
  // no second chart. A Hub window's report says the opposite, because its chart stays.
  EXPECT_NE(failed.text.find(")\ncleanup: staged PowerPoint session closed; no chart was inserted\nstep 'layout' (set_layout) failed: "),
            std::string::npos)
      << failed.text;
  EXPECT_TRUE(failed.text.ends_with(". No chart was made; call create_chart again with this section fixed.")) << failed.text;
  EXPECT_EQ(bodies("/mcp/close"), (std::vector<Json>{parse(R"({"window_label":"pptx:s2"})")}));
  // Still the one from the placed chart, so the failed run never tried to place its own.
  EXPECT_EQ(hub_.count("/mcp/place_chart"), 1u);

  // The insertion fails: closed, and the report keeps "status: staging".
  reply("POST", "/mcp/create_async", R"({"window_label":"pptx:s3"})");
  reply("POST", "/mcp/place_chart", "slide is gone", 410);
  const ChartToolOutcome unplaced = call("create_chart", pie(R"("surface":"pptx")"));
  EXPECT_TRUE(unplaced.is_error);
  EXPECT_TRUE(unplaced.text.starts_with("chart_ref: pptx:s3\nsurface: pptx\nstatus: staging\nPowerPoint insertion failed: HTTP 410 "))
      << unplaced.text;
  EXPECT_TRUE(unplaced.text.ends_with(". The staged session was closed.")) << unplaced.text;
  // One close for the failed styling step and one for the failed insertion; the placed chart was
  // not closed.
  EXPECT_EQ(bodies("/mcp/close").size(), 2u);

  // A null chart_ref with no window_label leaves nothing to address the session by, so the call
  // ends with this road's own message.
  reply("POST", "/mcp/create_async", R"({"chart_ref":null})");
  EXPECT_EQ(call("create_chart", pie(R"("surface":"pptx")")).text, "PowerPoint create_async did not return a chart_ref.");
}

}  // namespace
}  // namespace pelnor::mcp::tools::test
