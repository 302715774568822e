// The built-in chart page's document: what the chart tools' operations make of it, what they
// refuse, and the table the Hub's readers of chart data find in it.
#include "pages/chart_document.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace pelnor::pages {
namespace {

// Shared input for the tests. South gives two values for three categories and no colour, and the
// expectations below lean on both gaps: the missing third value must show up as an empty cell, and
// only North may get a style entry.
Json sales_spec() {
  return Json::parse(R"({"type":"clusteredBar","title":"Sales","categories":["Q1","Q2","Q3"],
    "series":[{"name":"North","values":[1,2,3],"color":"#ff0000"},{"name":"South","values":[4,5]}]})");
}

// Makes a fresh document from null on each call, so a caller may change its copy freely and a
// second call serves as the unchanged baseline. The helper returns a value, so it uses
// EXPECT_TRUE: a gtest ASSERT can only return from a void function.
Json created() {
  Json doc = nullptr;
  EXPECT_TRUE(chart_document_apply(doc, "create", sales_spec()).ok);
  return doc;
}

TEST(ChartPageDocument, CreateKeepsTheSpecificationAsAChartDataTable) {
  const Json doc = created();
  EXPECT_EQ(doc["chartType"], "clusteredBar");
  EXPECT_EQ(doc["title"], "Sales");
  // The table has a header row with an empty corner cell, then one row per series. South's two
  // values are padded with null to the width of the three categories, so every row has the same
  // length.
  EXPECT_EQ(doc["seriesData"], Json::parse(R"([["","Q1","Q2","Q3"],["North",1,2,3],["South",4,5,null]])"));
  // Style entries are kept apart from the table and carry the series' name. South was given no
  // colour, so it has no entry; a series' position in this list is therefore not its index in the
  // chart.
  EXPECT_EQ(doc["series"], Json::parse(R"([{"name":"North","color":"#ff0000"}])"));
  const ChartTable table = chart_table_of(doc);
  // The size is asserted before series[1] is indexed, so a short table ends the test instead of
  // reading past the vector.
  ASSERT_EQ(table.series.size(), 2u);
  // The null cell reads back as an absent value rather than as zero, which keeps "no data"
  // distinct from a real 0.
  EXPECT_FALSE(table.series[1].values[2].has_value());
}

// The table's orientation depends on the chart type, so an edit that names only a type must also
// rewrite seriesData. Code that reads the raw table has to look at chartType first; chart_table_of
// hides the difference.
TEST(ChartPageDocument, PieChartsKeepOneRowPerCategoryAndATypeChangeMovesTheTable) {
  Json doc = created();
  ASSERT_TRUE(chart_document_apply(doc, "edit", Json{{"type", "pie"}}).ok);
  // The series names are now the header and each category is a row. South's gap moves with its
  // category: it was the last cell of the South row and is now the last cell of the Q3 row.
  EXPECT_EQ(doc["seriesData"], Json::parse(R"([["","North","South"],["Q1",1,4],["Q2",2,5],["Q3",3,null]])"));
  // Going back to a one-row-per-series type must restore the table exactly, the null included, so
  // switching types back and forth loses no data.
  ASSERT_TRUE(chart_document_apply(doc, "edit", Json{{"type", "line"}}).ok);
  EXPECT_EQ(doc["seriesData"], Json::parse(R"([["","Q1","Q2","Q3"],["North",1,2,3],["South",4,5,null]])"));
}

// One row of the table-driven test: an operation run on the sales chart and what must come of it.
// The args are JSON text, parsed when the case runs, and the fields are filled by position in
// kOps, so their order here matters.
struct OpCase {
  std::string name;
  std::string op;
  std::string args;
  // On a refusal it is matched as a substring, so a row quotes just the telling part of the
  // message.
  std::string error;  // empty: the operation succeeds
  // Sees the document after the operation and the details of the answer. It defaults to an empty
  // function, which lets the refusal rows stop after their error text.
  std::function<void(const Json& doc, const Json& details)> check = {};
};

class ChartPageOps : public ::testing::TestWithParam<OpCase> {};

// Every case starts from its own created() document, so the rows of kOps neither build on each
// other nor depend on their order. Success and refusal take separate branches, and a case's own
// check runs last in either of them.
TEST_P(ChartPageOps, ChangeTheDocumentOrAnswerWhy) {
  const OpCase& c = GetParam();
  Json doc = created();
  const OpOutcome outcome = chart_document_apply(doc, c.op, Json::parse(c.args));
  if (c.error.empty()) {
    // Asserted rather than expected, because the checks go on to read fields that a failed
    // operation would not have written; a failure prints the operation's own message.
    ASSERT_TRUE(outcome.ok) << outcome.error;
  } else {
    ASSERT_FALSE(outcome.ok);
    EXPECT_NE(outcome.error.find(c.error), std::string::npos) << outcome.error;
    EXPECT_EQ(outcome.details["refused"], true) << "the Hub answers it as a refusal, not as its own fault";
    // A second fresh document is the baseline, so a refusal that had already written part of its
    // change before finding the fault would be caught here.
    EXPECT_EQ(doc, created()) << "a refused operation changes nothing";
  }
  if (c.check) c.check(doc, outcome.details);
}

// Values in a row follow OpCase: name, operation, arguments, error text, check. A row that should
// succeed needs the empty error string before its check, as the fields are positional.
const OpCase kOps[] = {
    {"EditReplacesTitleAndData", "edit",
     R"({"title":"Revenue","categories":["A"],"series":[{"name":"X","values":[9]}]})", "",
     [](const Json& d, const Json& details) {
       EXPECT_EQ(d["title"], "Revenue");
       // The new data replaces the table as a whole: no quarter and neither of the two old series
       // is left over, although the edit shares no name with them.
       EXPECT_EQ(d["seriesData"], Json::parse(R"([["","A"],["X",9]])"));
       EXPECT_EQ(details["ready"], true);
     }},
    {"EditTakesDimensions", "edit", R"({"dimensions":{"width":1600,"height":900}})", "",
     [](const Json& d, const Json&) { EXPECT_EQ(chart_document_canvas(d), std::make_pair(1600u, 900u)); }},
    {"EditTakesANamedAspect", "edit", R"({"aspect_ratio":"16:9"})", "",
     [](const Json& d, const Json&) { EXPECT_EQ(chart_document_canvas(d), std::make_pair(1280u, 720u)); }},
    {"EditRefusesAHugeCanvas", "edit", R"({"dimensions":{"width":90000,"height":900}})", "dimensions need"},
    {"EditWithNothingToChange", "edit", R"({"chart_ref":"chart-1"})", "No supported edit provided"},
    {"EditRefusesAnUnknownType", "edit", R"({"type":"radar"})", "unknown chart type \"radar\""},
    {"EditRefusesCategoriesWithoutSeries", "edit", R"({"categories":["A"]})", "go together"},
    {"EditRefusesMoreValuesThanCategories", "edit", R"({"categories":["A"],"series":[{"name":"X","values":[1,2]}]})",
     "has 2 values for 1 categories"},
    {"FurnitureTurnsLabelsAndLegend", "set_chart_furniture", R"({"dataLabels":true,"legendPosition":"topRight"})", "",
     [](const Json& d, const Json& details) {
       // Two things are derived here: "topRight" is stored as "top", and giving a legend position
       // turns the legend on although the call never set it.
       EXPECT_EQ(d["furniture"], Json::parse(R"({"dataLabels":true,"legend":true,"legendPosition":"top"})"));
       EXPECT_FALSE(details.contains("not_applied"));
     }},
    {"FurnitureSaysWhatItDoesNotDraw", "set_chart_furniture", R"({"totals":true,"legendReverseOrder":true})", "",
     [](const Json&, const Json& details) {
       // Fields that are understood but not drawn do not fail the operation. Each is counted, so
       // totals and legendReverseOrder together give 2, and the warnings carry the explanation.
       EXPECT_EQ(details["not_applied"], 2);
       EXPECT_NE(details["warnings"][0].get<std::string>().find("does not draw it"), std::string::npos);
     }},
    {"FurnitureNeedsAField", "set_chart_furniture", R"({})", "requires at least one"},
    // Label parts are drawn (chart_drawing_test), so they are kept without a warning.
    {"FurnitureKeepsLabelPartsInTheirOrder", "set_chart_furniture", R"({"dataLabelParts":["percentage","absolute"]})",
     "",
     [](const Json& d, const Json& details) {
       EXPECT_EQ(d["furniture"]["dataLabelParts"], Json::parse(R"(["percentage","absolute"])"));
       EXPECT_FALSE(details.contains("warnings")) << details.dump();
     }},
    {"FurnitureRefusesAnUnknownPart", "set_chart_furniture", R"({"dataLabelParts":["absolute","share"]})",
     "dataLabelParts has \"share\""},
    {"FurnitureRefusesAPartTwice", "set_chart_furniture", R"({"dataLabelParts":["text","text"]})", "\"text\" twice"},
    {"FurnitureRefusesNoParts", "set_chart_furniture", R"({"dataLabelParts":[]})", "non-empty list"},
    // Texts are kept by segment, named or counted; a later one replaces a segment's, an empty one
    // clears it; texts turn on the text part before the others.
    {"FurnitureKeepsSegmentTexts", "set_chart_furniture",
     R"({"dataLabelParts":["percentage"],"dataLabelTexts":[{"series":"South","category":"Q2","text":"peak"},
        {"seriesIndex":0,"categoryIndex":2,"text":"new"},{"series":"South","categoryIndex":1,"text":"top"},
        {"series":"North","category":"Q1","text":"old"},{"series":"North","category":"Q1","text":""}]})",
     "",
     [](const Json& d, const Json&) {
       // The call asked for percentage alone. Supplying texts adds the text part, and it goes in
       // front of the parts already named.
       EXPECT_EQ(d["furniture"]["dataLabelParts"], Json::parse(R"(["text","percentage"])"));
       // Of the five entries two survive. "peak" and "top" both mean series 1, category 1, once by
       // name and once by index, so the later one wins; North's Q1 text is set and then cleared by
       // the empty string. The comparison is order-sensitive: series 0 must come before series 1,
       // although South's segment was named first.
       EXPECT_EQ(d["furniture"]["dataLabelTexts"],
                 Json::parse(R"([{"seriesIndex":0,"categoryIndex":2,"text":"new"},
                                 {"seriesIndex":1,"categoryIndex":1,"text":"top"}])"));
     }},
    {"FurnitureRefusesATextForAnUnknownSeries", "set_chart_furniture",
     R"({"dataLabelTexts":[{"series":"West","category":"Q1","text":"x"}]})",
     "series \"West\" is not in the chart (\"North\", \"South\")"},
    {"FurnitureRefusesATextPastTheCategories", "set_chart_furniture",
     R"({"dataLabelTexts":[{"series":"North","categoryIndex":3,"text":"x"}]})", "categoryIndex 3 is not one of the chart's 3"},
    {"FurnitureRefusesATextWithoutASeries", "set_chart_furniture", R"({"dataLabelTexts":[{"category":"Q1","text":"x"}]})",
     "names no series"},
    {"AxesByRole", "configure_axes", R"({"axes":[{"target":"primaryRange","min":0,"max":50,"title":"EUR"},
       {"target":"domain","visible":false}]})",
     "",
     [](const Json& d, const Json& details) {
       // The primaryRange role is stored under "left" and domain under "bottom". Giving a title
       // also sets titleVisible, which the call did not mention.
       EXPECT_EQ(d["axes"]["left"], Json::parse(R"({"min":0,"max":50,"title":"EUR","titleVisible":true})"));
       EXPECT_EQ(d["axes"]["bottom"]["visible"], false);
       // The category axis is always drawn: hiding it is kept but said.
       ASSERT_EQ(details["not_applied"], 1);
       EXPECT_NE(details["warnings"][0].get<std::string>().find("the domain axis's visible"), std::string::npos);
     }},
    {"AxesByLegacyFields", "configure_axes", R"({"yAxisMax":10,"xAxisTitle":"Year"})", "",
     [](const Json& d, const Json&) {
       // The flat fields end up in the same places as the role-based form: yAxisMax under "left"
       // and xAxisTitle under "bottom".
       EXPECT_EQ(d["axes"]["left"]["max"], 10);
       EXPECT_EQ(d["axes"]["bottom"]["title"], "Year");
     }},
    {"AxesRefuseAnUnknownAxis", "configure_axes", R"({"axes":[{"target":"z"}]})", "unknown axis \"z\""},
    // The domain axis's overflow strategy is drawn (chart_drawing_test), so it is no warning.
    {"AxesFitTheDomainLabels", "configure_axes", R"({"axes":[{"target":"domain","overflowStrategy":"rotation"}]})", "",
     [](const Json& d, const Json& details) {
       EXPECT_EQ(d["axes"]["bottom"]["overflowStrategy"], "rotation");
       EXPECT_FALSE(details.contains("warnings")) << details.dump();
     }},
    {"AxesRefuseAnUnknownFit", "configure_axes", R"({"axes":[{"target":"x","overflowStrategy":"shrink"}]})",
     "overflowStrategy must be rotation, alternating, wrap or none"},
    // A vertical chart has no axis at the top; nothing may land on the category axis instead.
    {"AxesRefuseASideWithoutAnAxis", "configure_axes", R"({"axes":[{"target":"top","title":"T"}]})",
     "draws no axis at the top"},
    {"NumbersForTheValueAxis", "format_numbers", R"({"target":"yAxis","prefix":"$","scale":"K","decimals":1})", "",
     [](const Json& d, const Json&) {
       EXPECT_EQ(d["numberFormats"]["yAxis"], Json::parse(R"({"prefix":"$","scale":"K","decimals":1})"));
     }},
    // A clustered bar's labels are its totals: their format is drawn, and no warning says otherwise.
    {"NumbersForAllReachTheTotalsOfClusteredBars", "format_numbers", R"({"target":"all","decimals":1})", "",
     [](const Json& d, const Json& details) {
       // The target "all" is spread over the separate format entries when it is stored, so the
       // totals have an entry of their own to read.
       EXPECT_EQ(d["numberFormats"]["totals"]["decimals"], 1);
       EXPECT_FALSE(details.contains("not_applied")) << details.dump();
     }},
    {"NumbersRefuseAnUnknownTarget", "format_numbers", R"({"target":"legend","decimals":1})", "unknown target"},
    {"StyleSeriesColoursAndRenames", "style_series", R"({"series":[{"index":1,"color":"#00ff00","rename":"Süd"}]})", "",
     [](const Json& d, const Json&) {
       // Row 0 is the header, so series index 1 sits in row 2, and its name is the first cell.
       EXPECT_EQ(d["seriesData"][2][0], "Süd");
       // Styles are tied to a series by name, so the rename has to reach the style entry as well
       // as the table; if only one of them changed, the colour would lose its series. South had no
       // entry before, and this one is appended after North's.
       EXPECT_EQ(d["series"][1], Json::parse(R"({"name":"Süd","color":"#00ff00"})"));
     }},
    {"StyleSeriesNamesAMissingSeriesAndTheOnesThereAre", "style_series", R"({"series":[{"name":"West","color":"#000"}]})",
     "no series named \"West\"; name one of the chart's series: \"North\" (index 0), \"South\" (index 1)"},
    {"HouseStylePalette", "apply_house_style", R"({"palette":["#111111","#222222"],"fontFamily":"Inter"})", "",
     [](const Json& d, const Json& details) {
       EXPECT_EQ(d["colors"], Json::parse(R"(["#111111","#222222"])"));
       EXPECT_EQ(details["not_applied"], 1);
     }},
    {"SetupWaterfallTotals", "setup_chart_type", R"({"waterfall":{"totals":[{"columnIndex":2,"isTotal":true}]}})", "",
     [](const Json& d, const Json& details) {
       EXPECT_EQ(d["setup"]["waterfall"]["totals"][0]["columnIndex"], 2);
       // Kept for when the chart becomes a waterfall; a bar chart does not draw it.
       ASSERT_EQ(details["not_applied"], 1);
       EXPECT_NE(details["warnings"][0].get<std::string>().find("waterfall.totals"), std::string::npos);
     }},
    {"LayoutCanvasAndOrientation", "set_layout", R"({"canvas":{"width":640,"height":480},"orientation":"horizontal"})",
     "",
     [](const Json& d, const Json&) {
       EXPECT_EQ(chart_document_canvas(d), std::make_pair(640u, 480u));
       EXPECT_EQ(d["layout"]["orientation"], "horizontal");
     }},
    {"AnnotationLineAtAValue", "manage_annotations", R"({"action":"add","kind":"horizontalLine","value":2.5})", "",
     [](const Json& d, const Json& details) {
       EXPECT_EQ(details["id"], "annotation-1");
       ASSERT_EQ(d["annotations"].size(), 1u);
       // Without a label in the call, the line's label in the answer is made from its value, 2.5.
       EXPECT_EQ(details["annotations"][0]["label"], "2.5");
     }},
    // A line's own label is drawn as given, in place of its value, as manage_annotations says.
    {"AnnotationLineWithItsOwnLabel", "manage_annotations",
     R"({"action":"add","kind":"horizontalLine","value":2.5,"label":"median"})", "",
     [](const Json&, const Json& details) { EXPECT_EQ(details["annotations"][0]["label"], "median"); }},
    // A bracket's automatic label comes from the drawing (chart_checks_test), not from the document.
    {"AnnotationBracketIsKeptWithItsEnds", "manage_annotations",
     R"({"action":"add","kind":"differenceArrow","startCategory":"Q1","endCategory":2,"seriesName":"North"})", "",
     [](const Json& d, const Json& details) {
       // An end may be given as a category name or as an index, and the answer returns it in the
       // form it was given: the number 2 is not turned into "Q3".
       EXPECT_EQ(details["annotations"][0]["endCategory"], 2);
       EXPECT_EQ(d["annotations"][0]["seriesName"], "North");
     }},
    {"AnnotationCagrNeedsValuesAtBothEnds", "manage_annotations",
     R"({"action":"add","kind":"cagr","startCategory":"Q1","endCategory":"Q3","seriesIndex":1,"endSeriesIndex":0})", ""},
    {"AnnotationBracketNeedsTwoPoints", "manage_annotations",
     R"({"action":"add","kind":"differenceArrow","startCategory":"Q2","endCategory":"Q2"})", "the same point"},
    {"AnnotationNeverFallsBackToTheFirstSeries", "manage_annotations",
     R"({"action":"add","kind":"cagr","startCategory":"Q1","endCategory":"Q2","seriesName":"West"})",
     "no series named \"West\""},
    {"AnnotationLineNeedsItsValue", "manage_annotations", R"({"action":"add","kind":"horizontalLine"})", "needs value"},
    {"AnnotationUpdateNeedsAKnownId", "manage_annotations", R"({"action":"update","id":"a9","value":3})",
     "no annotation has the id \"a9\""},
    {"AnnotationListIsEmpty", "manage_annotations", R"({"action":"list"})", "",
     [](const Json&, const Json& details) { EXPECT_EQ(details["annotations"], Json::array()); }},
    {"AxisBreaksAreRefusedWithWhatToDo", "manage_axis_breaks", R"({"action":"add","domainStart":1,"domainEnd":2})",
     "cannot be drawn; set the axis range with configure_axes"},
    {"TextBoxesAreKeptAsPlainText", "manage_text_boxes", R"({"action":"add","text":"Note<br>two &amp; three"})", "",
     [](const Json& d, const Json& details) {
       EXPECT_EQ(details["id"], "text-1");
       // The answer holds the readable text, with the break tag turned into a newline and the
       // entity into an ampersand, while the document keeps the markup exactly as sent. Readers of
       // the raw document must do this conversion themselves.
       EXPECT_EQ(details["text_boxes"][0]["text"], "Note\ntwo & three");
       EXPECT_EQ(d["textBoxes"][0]["text"], "Note<br>two &amp; three");
     }},
    {"TextBoxAddNeedsText", "manage_text_boxes", R"({"action":"add","text":"  "})", "add needs text"},
    {"UnknownOperationsAreRefused", "spin_chart", R"({})", "spin_chart: the Hub's built-in chart page does not run"},
    {"SetChartDataReplacesEverything", "set_chart_data",
     R"({"chart_data":{"chartType":"donut","seriesData":[["","Share"],["A",1],["B",2]]}})", "",
     [](const Json& d, const Json&) {
       EXPECT_EQ(d["chartType"], "donut");
       // A donut has one row per category, like a pie, so the categories come from the first cell
       // of each row and "Share" in the header is the series name.
       EXPECT_EQ(chart_table_of(d).categories, (std::vector<std::string>{"A", "B"}));
     }},
    {"SetChartDataRefusesADocumentWithoutType", "set_chart_data", R"({"chart_data":{"seriesData":[[""]]}})",
     "chart data has no chartType"},
    {"SetChartDataRefusesADocumentWithoutTable", "set_chart_data", R"({"chart_data":{"chartType":"line"}})",
     "no seriesData table"},
    {"CreateFromARecipesExample", "create", R"({"recipe":" PL-Bridge "})", "",
     [](const Json& d, const Json& details) {
       EXPECT_EQ(d["chartType"], "waterfall");
       EXPECT_EQ(chart_table_of(d).categories.size(), 8u);
       EXPECT_TRUE(d.contains("footnote"));
       // The recipe was asked for as " PL-Bridge ": surrounding spaces and letter case do not
       // matter, and the answer gives the name in its plain form.
       EXPECT_EQ(details["recipe"], "pl-bridge");
       EXPECT_EQ(details["used_example"], true);
       // The closing column of the bridge stands as a total.
       EXPECT_EQ(d["setup"]["waterfall"]["totals"], Json::parse(R"([{"columnIndex":7,"isTotal":true}])"));
     }},
    {"CreateFromARecipeWithTheCallersData", "create",
     R"({"recipe":"pl-bridge","categories":["Start","End"],"series":[{"name":"EUR","values":[5,7]}]})", "",
     [](const Json& d, const Json& details) {
       EXPECT_EQ(d["chartType"], "waterfall");
       EXPECT_FALSE(d.contains("title")) << "the example's texts stay with the example";
       EXPECT_EQ(details["used_example"], false);
       // Falling short of the recipe's expected size is only noted; the chart is still made.
       EXPECT_EQ(details["notes"][0], "this recipe expects at least 3 categories; the chart has 2");
       // The total follows the caller's data rather than the example: with two categories the
       // closing column is index 1, where the eight-category example has 7.
       EXPECT_EQ(d["setup"]["waterfall"]["totals"][0]["columnIndex"], 1);
     }},
    {"CreateRefusesAnUnknownRecipe", "create", R"({"recipe":"bridge"})", "there is no recipe \"bridge\""},
    {"CreateRefusesHalfARecipesData", "create", R"({"recipe":"pl-bridge","categories":["A"]})",
     "categories and series together"},
    {"CreateKeepsAFootnote", "create",
     R"({"type":"line","categories":["A"],"series":[{"name":"X","values":[1]}],"footnote":"Source: us"})", "",
     [](const Json& d, const Json& details) {
       EXPECT_EQ(d["footnote"], "Source: us");
       EXPECT_FALSE(details.contains("warnings")) << "the page draws footnotes";
     }},
    {"CreateNeedsItsThreeFields", "create", R"({"type":"line"})", "create needs type, categories and series"},
};

// Each case's name becomes part of its test name. gtest requires these to be unique and made of
// letters, digits and underscores, so a new row needs a name of that form.
INSTANTIATE_TEST_SUITE_P(Cases, ChartPageOps, ::testing::ValuesIn(kOps),
                         [](const ::testing::TestParamInfo<OpCase>& info) { return info.param.name; });

// Styles are kept by name: a colour given to a name two series share colours both, and the
// answer says which series took it and how to style one alone; a unique name says nothing.
TEST(ChartPageDocument, StylingANameThatSeveralSeriesShareSaysItStylesThemAll) {
  Json doc = nullptr;
  ASSERT_TRUE(chart_document_apply(doc, "create", Json::parse(R"({"type":"clusteredBar","categories":["a","b"],
    "series":[{"name":"s","values":[1,2]},{"name":"t","values":[3,4]},{"name":"s","values":[5,6]}]})")).ok);
  // The same colour is given once by the shared name and once by index 2. Both must warn alike,
  // since even an index ends in a style stored under the name "s".
  for (const char* args : {R"({"series":[{"name":"s","color":"#00ff00"}]})", R"({"series":[{"index":2,"color":"#00ff00"}]})"}) {
    // Each round styles a copy, so the second does not meet the first one's colour and doc stays
    // unstyled for the rename below.
    Json styled = doc;
    const OpOutcome out = chart_document_apply(styled, "style_series", Json::parse(args));
    ASSERT_TRUE(out.ok) << out.error;
    ASSERT_TRUE(out.details.contains("warnings")) << args;
    EXPECT_EQ(out.details["warnings"], Json::array({"style_series: 2 series are named \"s\" (index 0, 2): the style "
                                                    "applies to all of them; to style one alone, give it another name "
                                                    "first (its index with rename)"}));
    EXPECT_FALSE(out.details.contains("not_applied"));
  }
  // Rename and colour come in one entry. The new name has to count before the colour is judged,
  // otherwise the series would still share "s" and the warning would appear.
  const OpOutcome alone = chart_document_apply(doc, "style_series",
                                               Json::parse(R"({"series":[{"index":2,"rename":"s2","color":"#00ff00"}]})"));
  ASSERT_TRUE(alone.ok);
  EXPECT_FALSE(alone.details.contains("warnings")) << alone.details.dump();
  EXPECT_EQ(chart_table_of(doc).series[2].name, "s2");
}

TEST(ChartPageDocument, TheTopOfAHorizontalChartIsRefusedNotSaidToBeApplied) {
  Json doc = created();
  ASSERT_TRUE(chart_document_apply(doc, "set_layout", Json{{"orientation", "horizontal"}}).ok);
  // The orientation has already changed the document, so created() no longer serves as the
  // baseline and a snapshot is taken instead.
  const Json before = doc;
  const OpOutcome top = chart_document_apply(doc, "configure_axes", Json::parse(R"({"target":"top","title":"EUR"})"));
  EXPECT_FALSE(top.ok);
  EXPECT_NE(top.error.find("a horizontal chart draws no axis at the top"), std::string::npos) << top.error;
  EXPECT_EQ(doc, before);
  // Its values' axis, along the bottom, takes the title by its role or its side.
  EXPECT_TRUE(chart_document_apply(doc, "configure_axes", Json::parse(R"({"target":"bottom","title":"EUR"})")).ok);
  // Axes are stored by role, not by the side they are drawn on: in a horizontal chart the value
  // axis runs along the bottom but keeps the key "left".
  EXPECT_EQ(doc["axes"]["left"]["title"], "EUR");
}

TEST(ChartPageDocument, TablesPastTheLimitsAreRefusedNamingTheLimit) {
  // Builds a line chart of any size with names c0, c1 and s0, s1 and so on. Each series has a
  // single value, which fits even one category, so the size limits are the only thing left to
  // refuse.
  const auto spec = [](std::size_t categories, std::size_t series) {
    Json args{{"type", "line"}, {"categories", Json::array()}, {"series", Json::array()}};
    for (std::size_t i = 0; i < categories; ++i) args["categories"].push_back("c" + std::to_string(i));
    for (std::size_t i = 0; i < series; ++i) args["series"].push_back(Json{{"name", "s" + std::to_string(i)}, {"values", {1}}});
    return args;
  };
  struct Case {
    std::string op;
    Json args;
    std::string error;
  };
  // Each case goes one past a single limit and keeps the other dimension at 1, so the message must
  // name the limit that was really broken. The edit case shows that the limits also hold when an
  // existing chart is given new data.
  const Case cases[] = {
      {"create", spec(1, kMaxSeries + 1),
       "create: 501 series, and a chart holds at most 500 series; combine series, or split them over several charts"},
      {"create", spec(kMaxCategories + 1, 1),
       "create: 10001 categories, and a chart holds at most 10000 categories; group or sum them into fewer, or split "
       "the data over several charts"},
      {"edit", spec(kMaxCategories + 1, 1), "edit: 10001 categories, and a chart holds at most 10000 categories"},
  };
  for (const Case& c : cases) {
    // An edit needs an existing chart; on a null document it would be refused for that reason and
    // never reach the size check.
    Json doc = c.op == "create" ? Json(nullptr) : created();
    const OpOutcome outcome = chart_document_apply(doc, c.op, c.args);
    ASSERT_FALSE(outcome.ok) << c.op;
    EXPECT_TRUE(outcome.error.starts_with(c.error)) << outcome.error;
    EXPECT_EQ(outcome.details["refused"], true);
  }
  // At the limits the chart is made.
  Json doc = nullptr;
  EXPECT_TRUE(chart_document_apply(doc, "create", spec(1, kMaxSeries)).ok);
  Json rows = Json::array({Json::array({""})});
  // The row count exceeds both limits added together: 500 + 10000 + 1 = 10501 rows below the
  // header. The table is thus too tall whether its rows stand for series or for categories, and
  // the message names both limits.
  for (std::size_t i = 0; i < kMaxSeries + kMaxCategories + 1; ++i) rows.push_back(Json::array({"r"}));
  const OpOutcome tall = chart_document_apply(doc, "set_chart_data", Json{{"chart_data", {{"chartType", "line"}, {"seriesData", rows}}}});
  EXPECT_NE(tall.error.find("at most 500 series and 10000 categories"), std::string::npos) << tall.error;
}

TEST(ChartPageDocument, OperationsOnAnEmptyWindowAskForAChartFirst) {
  // A null document stands for a window without a chart. The edit itself is valid, so the refusal
  // can only come from the missing chart.
  Json doc = nullptr;
  const OpOutcome outcome = chart_document_apply(doc, "edit", Json{{"title", "T"}});
  EXPECT_FALSE(outcome.ok);
  EXPECT_NE(outcome.error.find("holds no chart yet"), std::string::npos);
}

}  // namespace
}  // namespace pelnor::pages
