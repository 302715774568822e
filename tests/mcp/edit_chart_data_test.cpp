// Charts inserted by edits: built in a hidden Hub window with the target's defaults, read back,
// compared with what was asked for, closed, and put into the edit as chart data.
#include "mcp/tools/chart_data_for_edits.h"
#include "tests/mcp/update_fixture.h"

namespace pelnor::mcp::tools::test {
namespace {

// The template test below cuts the last character off this text to add keys before a new closing
// brace, so it has to end in the object's own "}" with nothing after it.
const char* kRevenue = R"({"type":"line","categories":["Q1","Q2"],"series":[{"name":"Revenue","values":[1,2]}]})";

// The chart text is pasted in unquoted, so it must be a complete JSON value by itself, such as the
// text of an object.
Json insertion(const std::string& chart) { return parse(R"({"op":"insert_chart","chart":)" + chart + "}"); }

class EditChartData : public UpdateFixture {
 protected:
  // Runs the tool to its end on the fixture's runtime, so the fake Hub's log can be read as soon
  // as this returns. The edits are taken by value, which leaves a caller's own copy unchanged for
  // comparing afterwards.
  base::Result<Json> build(Json edits, TargetChartDefaults defaults = {}) {
    return rt_.block_on(tool_build_chart_data_for_edit(std::move(edits), *client_, std::move(defaults), port()));
  }
};

TEST(EditChartDataHelpers, InsertChartOpsAndLabelLists) {
  // Elements 0 and 4 count. The op name is compared with its case, so "INSERT_CHART" is passed
  // over, and so is an element that is not an object, like 7.
  Json ops = parse(R"([{"op":"insert_chart","n":1},{"op":"set_text"},{"op":"INSERT_CHART"},7,{"op":"insert_chart","n":2}])");
  // get_ref hands over the array inside ops without copying it, so the pointers found lead into
  // ops itself. They hold only while ops lives and its array is not resized.
  std::vector<Json*> found = insert_chart_ops(ops.get_ref<Json::array_t&>());
  ASSERT_EQ(found.size(), 2u);
  (*found[1])["n"] = 3;  // the caller rewrites in place
  EXPECT_EQ(ops[4]["n"], 3);
  EXPECT_EQ((*found[0])["n"], 1);
  Json none = Json::array();
  EXPECT_TRUE(insert_chart_ops(none.get_ref<Json::array_t&>()).empty());

  // The set orders its texts byte by byte and the list keeps that order: "10" comes before "9"
  // because '1' sorts before '9', and capital "B" comes before "a".
  const std::set<std::string> labels{"b", "B", "a", "10", "9"};
  EXPECT_EQ(label_set_to_list(labels), (std::vector<std::string>{"10", "9", "B", "a", "b"}));
  EXPECT_TRUE(label_set_to_list({}).empty());
}

TEST_F(EditChartData, EditsWithoutChartDescriptionsComeBackWithoutARequest) {
  // Nothing here has a description to build: the insert_chart step already carries chart_data,
  // add_slide has no ops list, "odd" is no object and the last edit's list is empty. Each is
  // stepped over rather than refused.
  const Json edits = parse(R"([{"slide":1,"ops":[{"op":"set_text","text":"x"},{"op":"insert_chart","chart_data":{"a":1}}]},
                               {"op":"add_slide"},"odd",{"chart_ref":"gslides:p/s/i","ops":[]}])");
  EXPECT_EQ(build(edits).value(), edits);
  EXPECT_TRUE(hub_.requests().empty());
}

TEST_F(EditChartData, ADescriptionBecomesTheBuiltChartsDataAndItsWindowIsClosed) {
  Json edits = Json::array({Json{{"slide", 2}, {"ops", Json::array({parse(R"({"op":"set_text","text":"Title"})"),
                                                                     insertion(kRevenue)})}}});
  const Json out = build(edits).value();
  const Json& edited = out[0]["ops"];
  EXPECT_EQ(edited[0], parse(R"({"op":"set_text","text":"Title"})"));
  EXPECT_FALSE(edited[1].contains("chart"));
  EXPECT_EQ(edited[1]["chart_data"], FakeChartPages::table_of(parse(kRevenue)));
  EXPECT_EQ(edited[1]["op"], "insert_chart");
  EXPECT_EQ(out[0]["slide"], 2);
  // Built hidden, read, closed.
  EXPECT_EQ(bodies("/mcp/create_async"), std::vector<Json>{parse(R"({"show":false})")});
  // kRevenue has no styling section and no palette is given, so its build is a lone create, and
  // the data is then read from the same window. Comparing the whole list also rules out an extra
  // step.
  EXPECT_EQ(ops(), (std::vector<std::string>{"create chart-1", "get_chart_data chart-1"}));
  EXPECT_EQ(bodies("/mcp/close"), std::vector<Json>{parse(R"({"window_label":"chart-1"})")});
}

TEST_F(EditChartData, InsertionsAreBuiltInTurnAndAFailureNamesTheirEdit) {
  const std::string other = R"({"type":"pie","categories":["A"],"series":[{"name":"S","values":[1]}]})";
  // The two add_slide edits have no ops, yet they count in the numbering, so the failure further
  // down is reported under edits[2].
  Json edits = Json::array({Json{{"op", "add_slide"}}, Json{{"op", "add_slide"}},
                            Json{{"slide", 3}, {"ops", Json::array({insertion(kRevenue), insertion(other)})}}});
  const Json out = build(edits).value();
  EXPECT_EQ(out[2]["ops"][1]["chart_data"], FakeChartPages::table_of(parse(other)));
  // One insertion takes seven requests, and the second seven start only after the first window is
  // closed. A wait comes before each op, first ahead of the create and then ahead of the read.
  // Building both charts at once would mix the two groups.
  EXPECT_EQ(paths(), (std::vector<std::string>{
                         "POST /mcp/chart_templates/resolve", "POST /mcp/create_async", "GET /mcp/wait_ready",
                         "POST /mcp/op", "GET /mcp/wait_ready", "POST /mcp/op", "POST /mcp/close",
                         "POST /mcp/chart_templates/resolve", "POST /mcp/create_async", "GET /mcp/wait_ready",
                         "POST /mcp/op", "GET /mcp/wait_ready", "POST /mcp/op", "POST /mcp/close"}));

  // Window numbers go on counting across builds: the build above used chart-1 and chart-2, so
  // chart-4 is the second insertion of the next one. The extra category B makes the labels read
  // differ from those asked for.
  pages_.data_reply("chart-4", parse(R"({"ok":true,"details":{"chart_data":{"seriesData":[["","S"],["A",1],["B",2]]}}})"));
  const auto failed = build(edits);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(),
            "edits[2] insert_chart: the built chart does not hold what was asked for (asked for A, S; the chart has "
            "A, B, S). Nothing was written.");
  // Two builds opened two windows each, and the one whose data did not match is closed like the
  // others.
  EXPECT_EQ(hub_.count("/mcp/close"), 4u);
}

TEST_F(EditChartData, LabelsCompareAsSetsOfTexts) {
  struct Case {
    const char* chart;
    const char* series_data;
    bool same;
  };
  // The number 2023 and the text "2023" match because both are compared as text. In the third case
  // Q2, Q1, Q1 shrinks to the set {Q1, Q2}, so neither order nor repetition matters. The last case
  // differs only by Q3: one surplus label is enough to refuse the chart.
  const Case cases[] = {
      {R"({"type":"line","categories":[2023,2024],"series":[{"name":"Sales","values":[1,2]}]})",
       R"([["","Sales"],[2023,1],[2024,2]])", true},
      {R"({"type":"line","categories":[2023,2024],"series":[{"name":"Sales","values":[1,2]}]})",
       R"([["","Sales"],["2023",1],["2024",2]])", true},
      {R"({"type":"line","categories":["Q2","Q1","Q1"],"series":[{"name":"Sales"}]})",
       R"([["","Sales"],["Q1",1],["Q2",2]])", true},
      // A name that is both a category and a series counts once on each side.
      {R"({"type":"bar","categories":["Total","B"],"series":[{"name":"Total","values":[1,2]}]})",
       R"([["","Total"],["Total",1],["B",2]])", true},
      {R"({"type":"line","categories":["Q1","Q2"],"series":[{"name":"Sales"}]})",
       R"([["","Sales"],["Q1",1],["Q2",2],["Q3",3]])", false},
  };
  // c has to stay a reference, since its address less the start of the array gives the index. Each
  // case opens one window, so index 0 belongs to chart-1 and index 4 to chart-5.
  for (const Case& c : cases) {
    pages_.data_reply("chart-" + std::to_string(&c - cases + 1),
                      Json{{"ok", true}, {"details", Json{{"chart_data", Json{{"seriesData", parse(c.series_data)}}}}}});
    const auto out = build(Json::array({Json{{"slide", 1}, {"ops", Json::array({insertion(c.chart)})}}}));
    EXPECT_EQ(out.has_value(), c.same) << c.chart << " " << c.series_data << (out ? "" : out.error());
  }
  EXPECT_EQ(hub_.count("/mcp/close"), std::size(cases));
}

TEST_F(EditChartData, FailuresOfTheBuild) {
  struct Case {
    std::string name;
    std::function<void()> arrange;
    std::string error;
    std::size_t closes;
  };
  // The first two cases arrange data for chart-1 and chart-2 by number, so they have to stay first
  // and second; a case put ahead of them would take their window.
  const Case cases[] = {
      {"no data read back", [this] { pages_.data_reply("chart-1", parse(R"({"ok":true,"details":null})")); },
       "get_chart_data returned no data (is the chart rendered? call wait_for_chart_ready).", 1},
      {"data without chart_data",
       [this] { pages_.data_reply("chart-2", parse(R"({"ok":true,"details":{"chart_data":[1]}})")); },
       "edits[0] insert_chart: the built chart returned no data.", 1},
      {"the window is not created", [this] { hub_.enqueue("POST", "/mcp/create_async", 500, "no window"); },
       "edits[0] insert_chart: could not build the chart: " + http_error(500, "/mcp/create_async", "no window"), 0},
      // Once its window is open, a build that fails closes it and says only what failed.
      {"the styling fails", [this] { pages_.fail_op("style_series"); },
       "edits[0] insert_chart: could not build the chart: step 'style_series' (style_series) failed: " +
           http_error(500, "/mcp/op", "style_series failed") +
           ". The chart was not kept; fix this section of its description.",
       1},
      {"the chart is not made in its window", [this] { pages_.fail_op("create"); },
       "edits[0] insert_chart: could not build the chart: " + http_error(500, "/mcp/op", "create failed"), 1},
  };
  // The palette is what brings a style_series step into the build. Without it kRevenue is built by
  // create alone, and the styling failure would have nothing to strike.
  TargetChartDefaults palette;
  palette.brand_style = parse(R"({"palette":["#111111"]})");
  for (const Case& c : cases) {
    // The fake's log covers the whole test, so each case is judged by the difference it makes.
    const std::size_t closes_before = hub_.count("/mcp/close");
    c.arrange();
    const auto out = build(Json::array({Json{{"slide", 1}, {"ops", Json::array({insertion(kRevenue)})}}}), palette);
    ASSERT_FALSE(out) << c.name;
    EXPECT_EQ(out.error(), c.error) << c.name;
    EXPECT_EQ(hub_.count("/mcp/close") - closes_before, c.closes) << c.name;
  }
}

TEST_F(EditChartData, TheReferenceLineIsReadWithoutItsBlanks) {
  // The read and the close both name the window by this label, so both must carry it trimmed.
  pages_.next_label("  chart-9  ");
  ASSERT_TRUE(build(Json::array({Json{{"slide", 1}, {"ops", Json::array({insertion(kRevenue)})}}})));
  EXPECT_EQ(bodies("/mcp/close"), std::vector<Json>{parse(R"({"window_label":"chart-9"})")});
  EXPECT_EQ(ops().back(), "get_chart_data chart-9");
}

TEST_F(EditChartData, TheChartIsAlwaysBuiltInAHiddenHubWindow) {
  const std::string chart = R"({"type":"line","categories":["Q1","Q2"],"series":[{"name":"Revenue","values":[1,2]}],
      "surface":"pptx","show":true,"pptx_connection_id":"c1","presentation_id":"p1"})";
  ASSERT_TRUE(build(Json::array({Json{{"slide", 1}, {"ops", Json::array({insertion(chart)})}}})));
  EXPECT_EQ(bodies("/mcp/create_async"), std::vector<Json>{parse(R"({"show":false})")});
  EXPECT_TRUE(hub_.no_request_to("/mcp/place_chart"));
  // The create op is the first one sent. Its args are checked for keys that choose a place or a
  // window, which must not travel with the chart.
  const Json create = bodies("/mcp/op").front();
  for (const char* key : {"surface", "show", "pptx_connection_id", "presentation_id"}) {
    EXPECT_FALSE(create["args"].contains(key)) << key;
  }
}

TEST_F(EditChartData, ARecipeAloneIsBuiltWithoutComparingLabels) {
  // A recipe alone gives no categories or series to hold the labels against, so the table read
  // back is taken as it is.
  const Json out = build(Json::array({Json{{"slide", 1}, {"ops", Json::array({insertion(R"({"recipe":"bridge"})")})}}}))
                       .value();
  EXPECT_EQ(out[0]["ops"][0]["chart_data"], FakeChartPages::table_of(parse(R"({"recipe":"bridge"})")));
}

TEST_F(EditChartData, TheTargetsDefaultsGoIntoTheSpecification) {
  TargetChartDefaults defaults;
  defaults.chart_defaults_id = "cd-7";
  defaults.brand_style = parse(R"({"palette":["#111111","#222222"],"font":"Inter"})");
  struct Case {
    std::string extra;
    std::optional<Json> template_lookup;
  };
  // The chart's own template wins over the target's default, a blank one counts as not given, and
  // ignore_template stops the lookup altogether.
  const Case cases[] = {
      {"", parse(R"({"name":"cd-7"})")},
      {R"(,"chart_template":"Mine")", parse(R"({"name":"Mine"})")},
      {R"(,"chart_template":"  ")", parse(R"({"name":"cd-7"})")},
      {R"(,"ignore_template":true)", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::size_t lookups = hub_.count("/mcp/chart_templates/resolve");
    // Drops the closing brace, adds the extra keys and closes the object again, so an empty extra
    // gives back kRevenue unchanged.
    const std::string chart = std::string(kRevenue).substr(0, std::string(kRevenue).size() - 1) + c.extra + "}";
    ASSERT_TRUE(build(Json::array({Json{{"slide", 1}, {"ops", Json::array({insertion(chart)})}}}), defaults)) << chart;
    if (c.template_lookup) {
      EXPECT_EQ(bodies("/mcp/chart_templates/resolve").back(), *c.template_lookup) << chart;
    } else {
      EXPECT_EQ(hub_.count("/mcp/chart_templates/resolve"), lookups) << chart;
    }
  }
  // The brand palette colours the series; the rest of the brand style is house style.
  std::vector<Json> style_series, house_style;
  for (const Json& b : bodies("/mcp/op")) {
    if (b["op"] == "style_series") style_series.push_back(b["args"]);
    if (b["op"] == "apply_house_style") house_style.push_back(b["args"]);
  }
  // One styling step per case, the ignore_template case included: that key turns off the template,
  // not the brand palette.
  ASSERT_EQ(style_series.size(), std::size(cases));
  // The chart has a single series, so index 0 takes the first colour and the second is not used.
  EXPECT_EQ(style_series[0], parse(R"({"series":[{"color":"#111111","index":0}]})"));
  ASSERT_FALSE(house_style.empty());
  EXPECT_EQ(house_style[0]["font"], "Inter");
}

}  // namespace
}  // namespace pelnor::mcp::tools::test
