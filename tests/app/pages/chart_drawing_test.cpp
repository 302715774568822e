// Drawings of the built-in chart page: pixel probes of a few charts (never byte-exact), the
// model chart each chart type becomes, and the chart picture that carries its document.
#include "pages/chart_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <span>

#include "base/image.h"
#include "documents/builtin_docs.h"
#include "documents/chart_png.h"
#include "pages/chart_checks.h"
#include "pages/chart_document.h"
#include "pptx_file/chart_list.h"
#include "slide-editor/model/chart_axis.h"
#include "slide-editor/model/chart_extended.h"
#include "slide-editor/render/chart/chart_text.h"

namespace pelnor::pages {
namespace {

namespace ck = quarvelin::model::chart_kind;

// The spec starts as three categories and three series, whose values add up to 8, 6 and 9 per
// category; many numbers expected below come from these. `extra` is merged last and replaces whole
// top-level keys, so passing "series" drops all three defaults instead of adding to them. The
// check is an EXPECT because a function that returns a value cannot use ASSERT, so a failed create
// is recorded and the test runs on.
Json chart(std::string type, std::string extra = "{}") {
  Json doc = nullptr;
  Json spec = Json::parse(R"({"categories":["A","B","C"],"series":[{"name":"S1","values":[1,3,2]},
    {"name":"S2","values":[2,1,4]},{"name":"S3","values":[5,2,3]}]})");
  spec["type"] = std::move(type);
  spec.update(Json::parse(extra));
  EXPECT_TRUE(chart_document_apply(doc, "create", spec).ok);
  return doc;
}

// The document is taken by value, so the caller's copy stays as it was and calls can be nested to
// apply several operations in order. `args` is JSON text, which is why callers that build a Json
// value pass its dump(). Tests that need the outcome's error or warnings call chart_document_apply
// themselves.
Json with_op(Json doc, const std::string& op, const std::string& args) {
  const OpOutcome outcome = chart_document_apply(doc, op, Json::parse(args));
  EXPECT_TRUE(outcome.ok) << outcome.error;
  return doc;
}

struct Rgb {
  int r, g, b;
};
// Pixels within `tolerance` of the colour in a drawing.
std::size_t count_near(const Drawing& d, Rgb c, int tolerance = 12) {
  std::size_t n = 0;
  // Four bytes make a pixel; testing i + 3 against the size keeps the reads inside the buffer,
  // also when it is empty.
  for (std::size_t i = 0; i + 3 < d.rgba.size(); i += 4) {
    // Each channel must match by itself, with the tolerance included: for {0, 255, 0} and 60, red
    // and blue may reach 60 and green may fall to 195. The alpha test leaves out pixels that are
    // mostly see-through, so a transparent background does not count as black.
    if (std::abs(d.rgba[i] - c.r) <= tolerance && std::abs(d.rgba[i + 1] - c.g) <= tolerance &&
        std::abs(d.rgba[i + 2] - c.b) <= tolerance && d.rgba[i + 3] > 200)
      ++n;
  }
  return n;
}

TEST(ChartPageDrawing, EveryChartTypeBecomesAModelChart) {
  // Several types share one model kind: mekko becomes a percent stacked column and barMekko a
  // stacked column, both told apart by their category widths, while stackedArea100 is a plain
  // stacked area fed with percentages. A new chart type needs a row here to be covered.
  const std::vector<std::pair<std::string, quarvelin::model::ChartKind>> kinds = {
      {"clusteredBar", ck::kClusteredColumn},
      {"stackedBar", ck::kStackedColumn},
      {"stackedBar100", ck::kPercentStackedColumn},
      {"line", ck::kLine},
      {"stackedArea", ck::kStackedArea},
      {"stackedArea100", ck::kStackedArea},
      {"pie", ck::kPie},
      {"donut", ck::kDoughnut},
      {"scatter", ck::kScatter},
      {"bubble", ck::kBubble},
      {"waterfall", ck::kWaterfall},
      {"mekko", ck::kPercentStackedColumn},
      {"barMekko", ck::kStackedColumn},
      {"combo", ck::kCombo}};
  for (const auto& [type, kind] : kinds) {
    const ModelChart built = chart_model_of(chart(type));
    EXPECT_EQ(built.chart.kind, kind) << type;
    // The three series are summed on a waterfall, and a pie or donut draws only the first.
    EXPECT_EQ(built.note.has_value(), type == "waterfall" || type == "pie" || type == "donut") << type;
    // Mapping to a model and drawing it can fail separately, so each type is also rendered, with
    // the default request.
    auto drawn = chart_draw(chart(type), {});
    EXPECT_TRUE(drawn.has_value()) << type << ": " << drawn.error();
  }
}

TEST(ChartPageDrawing, TypesThatMapTheirSeriesDifferently) {
  // Scatter: one series, x from the first metric, y from the second.
  const ModelChart scatter = chart_model_of(chart("bubble"));
  // The three input series are read as three measures of the same points, so they fold into one.
  // Index 1 is category B: x is 3 from S1, y is 1 from S2 and the bubble size is 2 from S3. The
  // ASSERT guards the indexing that follows.
  ASSERT_EQ(scatter.chart.series.size(), 1u);
  EXPECT_EQ(scatter.chart.series[0].x_values[1], 3.0);
  EXPECT_EQ(scatter.chart.series[0].values[1], 1.0);
  EXPECT_EQ(scatter.chart.series[0].bubble_sizes[1], 2.0);
  // A waterfall runs one series, of the sums.
  const ModelChart waterfall = chart_model_of(chart("waterfall"));
  ASSERT_EQ(waterfall.chart.series.size(), 1u);
  // Category A holds 1, 2 and 5 in the three series, so the first step is 8.
  EXPECT_EQ(waterfall.chart.series[0].values[0], 8.0);
  // Its bars take the colour of their step, so colours asked for are said not to be drawn.
  Json coloured =
      with_op(chart("waterfall"), "edit", R"({"categories":["A","B"],"series":[{"name":"S","values":[3,-1]}],
    "colors":["#ff0000"]})");
  // value_or("") turns a missing note into an empty string, in which nothing is found, so this
  // fails both when the note is absent and when it says something else.
  EXPECT_NE(chart_model_of(coloured).note.value_or("").find("coloured by their step"), std::string::npos);
  // With a single series there is nothing to sum, and without colours there is nothing left
  // undrawn, so neither reason for a note applies.
  EXPECT_FALSE(chart_model_of(
                   with_op(chart("waterfall"), "edit", R"({"categories":["A"],"series":[{"name":"S","values":[3]}]})"))
                   .note.has_value());
  // Mekko columns are as wide as their totals; a bar mekko takes its widths from series[0]
  // and stacks the others. Scatter and bubble points carry their names as labels.
  EXPECT_EQ(chart_model_of(chart("mekko")).chart.category_widths, (std::vector<double>{8, 6, 9}));
  const ModelChart bar_mekko = chart_model_of(chart("barMekko"));
  // S1 holds 1, 3, 2 and becomes the widths, which leaves S2 and S3 as the two stacked series.
  EXPECT_EQ(bar_mekko.chart.series.size(), 2u);
  EXPECT_EQ(bar_mekko.chart.category_widths, (std::vector<double>{1, 3, 2}));
  EXPECT_EQ(scatter.chart.series[0].label_texts[2], "C");
  // One bubble recoloured by naming its point.
  const Json recoloured = with_op(chart("bubble"), "style_series", R"({"series":[{"name":"B","color":"#00ff00"}]})");
  // On a bubble chart the names in style_series can be category names, as the points carry those.
  // "B" is the second category, so the colour ends up as a single data point override with index
  // 1, not as the colour of the series.
  ASSERT_EQ(chart_model_of(recoloured).chart.series[0].data_points.size(), 1u);
  EXPECT_EQ(chart_model_of(recoloured).chart.series[0].data_points[0].index, 1u);
  auto drawn_point = chart_draw(recoloured, {});
  ASSERT_TRUE(drawn_point.has_value());
  EXPECT_GT(count_near(*drawn_point, {0, 255, 0}, 60), 150u) << "the renamed point is drawn green";
  EXPECT_TRUE(scatter.chart.data_labels);
  // Combo draws the last series as a line on the right axis.
  const ModelChart combo = chart_model_of(chart("combo", R"({})"));
  // The default combo keeps all three series in input order, so index 2 is S3, drawn as a line,
  // and index 0 is a stacked column.
  ASSERT_EQ(combo.chart.series.size(), 3u);
  EXPECT_EQ(combo.chart.series[2].kind, ck::kLine);
  EXPECT_EQ(combo.chart.series[0].kind, ck::kStackedColumn);
  // setup_chart_type: which combo series are lines and on the right axis, the hole of a donut.
  Json combo_doc = chart("combo");
  // A series can be addressed by its index or by its name, and both forms are mixed here on
  // purpose of coverage: index 0 and "S1" are the same series, once for its type and once for its
  // axis. The "clustered" bar layout is what turns S3 into a clustered column where the default
  // was a stacked one.
  ASSERT_TRUE(chart_document_apply(combo_doc, "setup_chart_type",
                                   Json::parse(R"({"combo":{"seriesTypes":[{"index":0,"type":"line"},
                                     {"name":"S3","type":"bar"}],"barLayout":"clustered","rightAxisSeries":["S1"]}})"))
                  .ok);
  const ModelChart set_up = chart_model_of(combo_doc);
  EXPECT_EQ(set_up.chart.series[0].kind, ck::kLine);
  EXPECT_TRUE(set_up.chart.series[0].secondary);
  EXPECT_EQ(set_up.chart.series[2].kind, ck::kClusteredColumn);
  Json donut = chart("donut");
  ASSERT_TRUE(chart_document_apply(donut, "setup_chart_type", Json::parse(R"({"pie":{"holeSize":0.3}})")).ok);
  EXPECT_DOUBLE_EQ(chart_model_of(donut).chart.hole_size, 0.3);
  // 100 % stacked areas are stacked from each category's shares, in percent.
  const ModelChart shares = chart_model_of(chart("stackedArea100"));
  ASSERT_EQ(shares.chart.series.size(), 3u);
  EXPECT_EQ(shares.chart.kind, ck::kStackedArea);
  // Category A sums to 8, so S1's 1 becomes 12.5 and S3's 5 becomes 62.5. The values are already
  // percentages when they reach the model, so the axis only has to add the percent sign: 25 reads
  // "25%", not "2500%".
  EXPECT_DOUBLE_EQ(*shares.chart.series[0].values[0], 100.0 / 8.0);
  EXPECT_DOUBLE_EQ(*shares.chart.series[2].values[0], 500.0 / 8.0);
  EXPECT_EQ(*quarvelin::model::chart_format_axis_value(shares.chart, false, 25), "25%");
  // A value-axis format of the chart's own gives its decimals to the axis of percent.
  Json formatted = chart("stackedArea100");
  // One decimal turns the same axis value of 25 into "25.0%". The format targets the value axis,
  // and the percent sign must appear once even though the postfix asks for it as well.
  ASSERT_TRUE(chart_document_apply(formatted, "format_numbers",
                                   Json::parse(R"({"target":"yAxis","decimals":1,"postfix":"%"})"))
                  .ok);
  EXPECT_EQ(*quarvelin::model::chart_format_axis_value(chart_model_of(formatted).chart, false, 25), "25.0%");
  // A horizontal layout turns columns into bars.
  Json doc = chart("clusteredBar");
  ASSERT_TRUE(chart_document_apply(doc, "set_layout", Json{{"orientation", "horizontal"}}).ok);
  EXPECT_EQ(chart_model_of(doc).chart.kind, ck::kClusteredBar);
}

TEST(ChartPageDrawing, TheDomainAxisFitsItsLabelsAsItsOverflowStrategySays) {
  using Fit = quarvelin::model::CategoryLabelFit;
  const std::vector<std::pair<std::string, Fit>> fits = {
      {"rotation", Fit::rotate}, {"alternating", Fit::stagger}, {"wrap", Fit::wrap}, {"none", Fit::whole}};
  for (const auto& [strategy, fit] : fits) {
    // The axes argument is an array of objects, each naming its target. It is built as Json and
    // dumped because with_op parses text.
    const Json doc = with_op(chart("line"), "configure_axes",
                             Json{{"axes", Json::array({Json{{"target", "domain"}, {"overflowStrategy", strategy}}})}}.dump());
    EXPECT_EQ(chart_model_of(doc).chart.category_label_fit, fit) << strategy;
  }
  // Without a strategy the renderer fits them automatically; null takes a strategy back.
  EXPECT_EQ(chart_model_of(chart("line")).chart.category_label_fit, Fit::automatic);
  // This uses the short form of the arguments, one axis without the "axes" array, and the target
  // "x" where the loop above used "domain"; both reach the same setting. The inner call sets
  // "none" and the outer one clears it, so a null that was merely ignored would leave Fit::whole
  // and fail.
  const Json back = with_op(with_op(chart("line"), "configure_axes", R"({"target":"x","overflowStrategy":"none"})"),
                            "configure_axes", R"({"target":"x","overflowStrategy":null})");
  EXPECT_EQ(chart_model_of(back).chart.category_label_fit, Fit::automatic);
}

TEST(ChartPageDrawing, TheAxesShownAreTheSidesThePictureDrawsThemOn) {
  using Sides = std::vector<std::string>;
  const Json two_series = Json::parse(R"({"categories":["A","B","C"],"series":[{"name":"S1","values":[1,3,2]},
    {"name":"S2","values":[20,10,40]}]})");
  // Works like chart(), but on the two series above, and takes the type by itself so that each row
  // of the table can build its own document.
  const auto of = [&](std::string type, std::string extra) {
    Json spec = two_series;
    spec["type"] = std::move(type);
    spec.update(Json::parse(extra));
    Json doc = nullptr;
    EXPECT_TRUE(chart_document_apply(doc, "create", spec).ok);
    return doc;
  };
  // A recipe's combo keeps an "axes" entry for its secondary axis that says nothing of being
  // visible: the picture shows three axes all the same.
  Json recipe_combo = with_op(of("combo", "{}"), "setup_chart_type", R"({"combo":{"rightAxisSeries":[1]}})");
  // The key is written straight into the document and not through an operation, because the test
  // needs this exact shape: an entry for the right axis that is present but empty. It replaces
  // whatever "axes" held.
  recipe_combo["axes"] = Json::parse(R"({"right":{}})");
  // Expected sides are compared as ordered lists, so left comes before bottom and bottom before
  // right. Hiding "primaryRange" hides the value axis wherever it stands: the left side for
  // columns, but the bottom for horizontal bars. A pie has no axes, so its list is empty.
  const struct {
    const char* what;
    Json document;
    Sides expected;
  } cases[] = {
      {"combo with a right-axis series", recipe_combo, {"left", "bottom", "right"}},
      {"combo without one", of("combo", "{}"), {"left", "bottom"}},
      {"column", of("clusteredBar", "{}"), {"left", "bottom"}},
      {"horizontal bars", with_op(of("clusteredBar", "{}"), "set_layout", R"({"orientation":"horizontal"})"), {"left", "bottom"}},
      {"value axis hidden", with_op(of("clusteredBar", "{}"), "configure_axes", R"({"target":"primaryRange","visible":false})"),
       {"bottom"}},
      {"horizontal bars, values hidden",
       with_op(with_op(of("clusteredBar", "{}"), "set_layout", R"({"orientation":"horizontal"})"), "configure_axes",
               R"({"target":"primaryRange","visible":false})"),
       {"left"}},
      {"scatter", of("scatter", "{}"), {"left", "bottom"}},
      {"pie", of("pie", R"({"series":[{"name":"S1","values":[1,3,2]}]})"), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(chart_axes_shown(c.document), c.expected) << c.what;

  // The deck listings' summary says the same once the Hub installs the renderer's answer; the
  // chart data's own flags alone say none.
  EXPECT_TRUE(pptx_file::chart_data_summary_text(recipe_combo).ends_with("| axes shown: none"));
  // The installed function outlives this test, so it is taken out again right after the summary is
  // made and before the result is checked. Left in place, it would change the summaries that later
  // tests in the same program read.
  pptx_file::set_chart_axes_shown(chart_axes_shown);
  const std::string summary = pptx_file::chart_data_summary_text(recipe_combo);
  pptx_file::set_chart_axes_shown({});
  EXPECT_TRUE(summary.ends_with("| axes shown: left, bottom, right")) << summary;
}

// Every mark of a drawing stands whole inside the plot area and at its value on the axis that
// draws it; a waterfall step also spans from its start to its end. `what` names the case.
void expect_marks_whole_and_to_scale(const Json& doc, const std::string& what) {
  // An ASSERT that fails in here returns from this helper only; the calling test carries on with
  // its next step.
  auto drawn = chart_draw(doc, {});
  ASSERT_TRUE(drawn.has_value()) << what << ": " << drawn.error();
  const auto& layout = drawn->layout;
  const auto* plot = layout.find(quarvelin::render::ChartBoxKind::plot_area);
  ASSERT_NE(plot, nullptr) << what;
  const ModelChart built = chart_model_of(doc);
  // The steps are worked out only for a waterfall. For other kinds the list stays empty, and that
  // makes the index test further down skip the step check without asking for the kind again.
  const auto steps = built.chart.kind == ck::kWaterfall ? quarvelin::model::chart_waterfall_steps(built.chart)
                                                        : std::vector<quarvelin::model::WaterfallStep>{};
  // Allowed difference in pixels, a little over half a pixel, so rounding to the pixel grid passes
  // and a visible shift does not.
  constexpr double e = 0.6;
  std::size_t marks = 0;
  for (const auto& b : layout.boxes) {
    const bool bar = b.kind == quarvelin::render::ChartBoxKind::bar;
    if (!bar && b.kind != quarvelin::render::ChartBoxKind::point) continue;
    ++marks;
    const std::string mark = what + ", " + (bar ? "bar" : "point") + " " + std::to_string(b.series.value_or(0)) +
                             ":" + std::to_string(b.point.value_or(0)) + " at " + std::to_string(b.value.value_or(0));
    EXPECT_FALSE(b.cut_by_plot) << mark;
    // The axis is looked up for each mark, not once for the chart, because a combo can have series
    // on the right axis; measured against the left scale they would appear misplaced.
    const auto* axis = layout.value_axis(b.axis);
    ASSERT_NE(axis, nullptr) << mark;
    // Both are optional and are dereferenced below, so a bar or point without a value or a level
    // ends the check here.
    ASSERT_TRUE(b.value && b.level) << mark;
    const auto at = axis->pixel(*b.value);
    ASSERT_TRUE(at) << mark;
    EXPECT_NEAR(*b.level, *at, e) << mark << ": drawn at a pixel that is not its value's";
    // A horizontal value axis, as under horizontal bars, measures along x and a vertical one along
    // y. Choosing the pair of edges here lets the same comparisons serve both directions.
    const double lo = axis->horizontal ? plot->box.x0 : plot->box.y0, hi = axis->horizontal ? plot->box.x1 : plot->box.y1;
    EXPECT_GE(*b.level, lo - e) << mark << " lies past the plot area";
    EXPECT_LE(*b.level, hi + e) << mark << " lies past the plot area";
    if (!bar) continue;
    // The level is only the end of the bar that stands for its value. Both edges are tested here
    // so that a bar is not cut at its other end either.
    const double b0 = axis->horizontal ? b.box.x0 : b.box.y0, b1 = axis->horizontal ? b.box.x1 : b.box.y1;
    EXPECT_GE(b0, lo - e) << mark;
    EXPECT_LE(b1, hi + e) << mark;
    if (b.point && *b.point < steps.size()) {
      // The length of a waterfall bar is the change, not the running total. The absolute value is
      // needed because vertical pixels count downwards: a step from 8 to 14 goes to a smaller y,
      // and falling steps run the other way.
      const auto from = axis->pixel(steps[*b.point].start), to = axis->pixel(steps[*b.point].end);
      ASSERT_TRUE(from && to) << mark;
      EXPECT_NEAR(b1 - b0, std::abs(*to - *from), e) << mark << ": the step is not drawn to scale";
    }
  }
  const bool slices = built.chart.kind == ck::kPie || built.chart.kind == ck::kDoughnut;
  // Pies and donuts must have no bar or point boxes, and other kinds must have at least one.
  // Without this the loop would pass on a drawing whose layout holds no marks.
  EXPECT_EQ(marks > 0, !slices) << what;
}

TEST(ChartPageDrawing, EveryRecipeDrawsEachBarAndPointWholeAndToScaleWhateverItsAxisEnds) {
  // Each recipe's worked example as it comes, then with a value axis max below its highest
  // value and a min above its lowest: fixed ends that would cut bars off (pl-cascade's
  // Revenue of 640 was drawn to 520) give way, and the chart says so.
  for (const Json& recipe : documents::builtin_recipes()) {
    const std::string id = recipe["id"];
    Json doc = nullptr;
    // Only the recipe's id is given, so type, data and styles all come from the recipe itself.
    const OpOutcome created = chart_document_apply(doc, "create", Json{{"recipe", id}});
    ASSERT_TRUE(created.ok) << id << ": " << created.error;
    expect_marks_whole_and_to_scale(doc, id);
    const ModelChart plain = chart_model_of(doc);
    const auto kind = plain.chart.kind;
    // Shares keep their 0-100 axis, and scatter points stand on two value axes.
    if (quarvelin::model::chart_kind_is_percent_stacked(kind) || kind == ck::kScatter || kind == ck::kBubble ||
        kind == ck::kPie || kind == ck::kDoughnut || doc["chartType"] == "stackedArea100")
      continue;
    const auto range = quarvelin::model::chart_value_range(plain.chart, false);
    // A range without extent would give a max and a min that cut nothing off, so it ends the test
    // instead of passing quietly.
    ASSERT_TRUE(range && range->second > range->first) << id;
    const double span = range->second - range->first;
    // The ends lie a fifth of the span inside the range. For a range of 0 to 640 the max asked for
    // is 512 and the min 128, so there is something to cut at either end. Each end is tried alone,
    // on a fresh copy of the recipe's document.
    for (const auto& [end, value] : {std::pair{"max", range->first + 0.8 * span}, {"min", range->first + 0.2 * span}}) {
      const Json cut = with_op(doc, "configure_axes", Json{{"axes", {{{"target", "primaryRange"}, {end, value}}}}}.dump());
      expect_marks_whole_and_to_scale(cut, id + " with a " + end + " of " + std::to_string(value));
      const ModelChart model = chart_model_of(cut);
      // Drawing the bars whole overrides what was asked for, so the model has to report it. The
      // note must name the end that gave way, which tells the max case from the min case.
      ASSERT_TRUE(model.note.has_value()) << id << " " << end;
      EXPECT_NE(model.note->find(std::string("value axis's ") + end), std::string::npos) << *model.note;
      EXPECT_NE(model.note->find("drawn whole"), std::string::npos) << *model.note;
    }
  }
}

TEST(ChartPageDrawing, APieOfSeveralSeriesSaysWhichItDoesNotDraw) {
  // Changing the type of an existing bar chart keeps all three series in the document, which is
  // how a pie comes to hold more than it can draw. The whole sentence is compared, so the order
  // and quoting of the names count too.
  const ModelChart pie = chart_model_of(with_op(chart("clusteredBar"), "edit", R"({"type":"pie"})"));
  ASSERT_EQ(pie.chart.series.size(), 1u);
  EXPECT_EQ(pie.note.value_or(""),
            "a pie chart draws one series (\"S1\"); \"S2\", \"S3\" are kept in the chart data but not drawn");
  // The "series" in the extra part replaces the three defaults, so a single series is left and no
  // note is due.
  EXPECT_FALSE(chart_model_of(chart("pie", R"({"series":[{"name":"S1","values":[1,3,2]}]})")).note.has_value());
}

// A negative value is drawn as a slice of its size, labelled with its sign; the drawing, the
// reply and check_chart say so, and no slice goes undrawn while the legend lists it.
TEST(ChartPageDrawing, APieDrawsANegativeValueBySizeAndSaysSo) {
  const Json doc = with_op(chart("pie", R"({"categories":["a","b","c"],"series":[{"name":"s","values":[10,-5,20]}]})"),
                           "set_chart_furniture", R"({"dataLabels":true})");
  const ModelChart pie = chart_model_of(doc);
  EXPECT_EQ(pie.note.value_or(""),
            "a pie chart draws a negative value as a slice of its size, labelled with the value: \"b\" (-5)");
  auto drawn = chart_draw(doc, {});
  ASSERT_TRUE(drawn.has_value()) << drawn.error();
  std::vector<std::string> labels;
  for (const auto& b : drawn->layout.boxes)
    if (b.kind == quarvelin::render::ChartBoxKind::data_label) labels.push_back(b.text);
  // The labels are compared in the order of the layout boxes, which here is the order of the
  // categories. The sign survives in the text although the slice is sized by 5.
  EXPECT_EQ(labels, (std::vector<std::string>{"10", "-5", "20"}));
  const Json report = chart_check_report(doc, *drawn);
  // The report repeats the model's note word for word, so the reply to an edit and a later check
  // cannot tell different stories.
  EXPECT_EQ(report["drawnAs"], *pie.note) << report.dump();
  EXPECT_EQ(report["counts"]["degenerate"], 0) << report.dump();
  // A series of negative values only is drawn, not reported as drawing nothing.
  const Json negative = chart("donut", R"({"categories":["a","b"],"series":[{"name":"s","values":[-1,-3]}]})");
  // Sizes are 1 and 3, so the slices take a quarter and three quarters of the ring. Summing the
  // signed values would give -4 and no usable share.
  auto all_negative = chart_draw(negative, {});
  ASSERT_TRUE(all_negative.has_value());
  EXPECT_EQ(chart_check_report(negative, *all_negative)["counts"]["degenerate"], 0);
  EXPECT_EQ(chart_check_report(negative, *all_negative)["drawnAs"],
            "a donut chart draws a negative value as a slice of its size, labelled with the value: \"a\" (-1), "
            "\"b\" (-3)");
}

// The parts asked for are drawn in their order, with the segments' own texts, on pies, donuts and
// bars alike; check_chart finds the labels as asked. Parts asked for turn the labels on.
TEST(ChartPageDrawing, LabelsShowTheirPartsInTheOrderGiven) {
  struct Case {
    const char* type;
    const char* data;
    const char* furniture;
    std::vector<std::string> labels;  // sorted
  };
  const char* pie = R"({"categories":["a","b","c"],"series":[{"name":"s","values":[120,60,20]}]})";
  const char* stack = R"({"categories":["a","b"],"series":[{"name":"X","values":[3,1]},{"name":"Y","values":[1,3]}]})";
  // The pie's values add up to 200, so 120, 60 and 20 are 60%, 30% and 10%. In the stack each
  // category adds up to 4, giving 75% and 25%. Parts are split by a line break on pies and donuts
  // and by a comma on the columns. The order follows the parts list: "30%" stands before "mid"
  // because percentage was named first. A text given for one point leaves the labels of the others
  // as they were.
  const Case cases[] = {
      {"pie", pie, R"({"dataLabelParts":["percentage"]})", {"10%", "30%", "60%"}},
      {"donut", pie, R"({"dataLabels":true,"dataLabelParts":["absolute","percentage"]})",
       {"120\n60%", "20\n10%", "60\n30%"}},
      {"pie", pie,
       R"({"dataLabels":true,"dataLabelParts":["percentage","text"],"dataLabelTexts":[{"category":"b","text":"mid"}]})",
       {"10%", "30%\nmid", "60%"}},
      {"stackedBar100", stack, R"({"dataLabels":true,"dataLabelParts":["percentage"]})", {"25%", "25%", "75%", "75%"}},
      {"clusteredBar", stack,
       R"({"dataLabels":true,"dataLabelTexts":[{"series":"Y","category":"b","text":"peak"}]})",
       {"1", "1", "3", "peak, 3"}},
  };
  for (const Case& c : cases) {
    const Json doc = with_op(chart(c.type, c.data), "set_chart_furniture", c.furniture);
    auto drawn = chart_draw(doc, {});
    ASSERT_TRUE(drawn.has_value()) << drawn.error();
    std::vector<std::string> labels;
    for (const auto& b : drawn->layout.boxes)
      if (b.kind == quarvelin::render::ChartBoxKind::data_label) labels.push_back(b.text);
    // Sorting makes the comparison independent of the order in which labels are placed. It is text
    // order, so "120" comes before "20", and the expected lists are written that way.
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, c.labels) << c.type << " " << c.furniture;
    const Json report = chart_check_report(doc, *drawn);
    EXPECT_EQ(report["counts"]["mislabelled"], 0) << report.dump();
    // The "labels" entry appears only when some part could not be drawn, so its absence matters as
    // much as the count of zero.
    EXPECT_FALSE(report.contains("labels")) << report.dump();
  }
}

// A part a chart type cannot draw is said, in the reply's warnings and in check_chart.
TEST(ChartPageDrawing, SaysWhichLabelPartsItsTypeCannotDraw) {
  const std::string percent = R"({"dataLabels":true,"dataLabelParts":["percentage"]})";
  // The operation itself succeeds, as with_op checks; what cannot be drawn is reported by the
  // model and not refused at input.
  const Json line = with_op(chart("line"), "set_chart_furniture", percent);
  EXPECT_EQ(chart_model_of(line).label_note.value_or(""),
            "percentage labels are not drawn on a line chart: only pie, donut, stackedBar100 and mekko charts show "
            "each value's share of a whole");
  const Json scatter = with_op(chart("scatter"), "set_chart_furniture", percent);
  EXPECT_NE(chart_model_of(scatter).label_note.value_or("").find("not drawn on a scatter chart"), std::string::npos);
  for (const Json& doc : {line, scatter}) {
    auto drawn = chart_draw(doc, {});
    ASSERT_TRUE(drawn.has_value()) << drawn.error();
    const Json report = chart_check_report(doc, *drawn);
    // A chart that draws well but lacks the labels asked for still fails the check, and the report
    // carries the model's own sentence.
    EXPECT_EQ(report["ok"], false) << report.dump();
    EXPECT_GE(report["counts"]["mislabelled"].get<int>(), 1) << report.dump();
    EXPECT_EQ(report["labels"], *chart_model_of(doc).label_note) << report.dump();
  }
  // Together the two lists and the two documents above sort the types by whether a percentage
  // label has a whole to refer to. stackedArea100 is on the side that gets a note, although its
  // values are shares.
  for (const char* type : {"clusteredBar", "stackedBar", "stackedArea", "stackedArea100", "waterfall", "barMekko", "combo"})
    EXPECT_TRUE(chart_model_of(with_op(chart(type), "set_chart_furniture", percent)).label_note) << type;
  for (const char* type : {"pie", "donut", "stackedBar100", "mekko"})
    EXPECT_FALSE(chart_model_of(with_op(chart(type), "set_chart_furniture", percent)).label_note) << type;
  // Texts and values are drawn on every kind that has labels of parts.
  const std::string text = R"({"dataLabelParts":["absolute","text"],"dataLabelTexts":[{"series":"S1","category":"A","text":"x"}]})";
  for (const char* type : {"clusteredBar", "line", "waterfall", "combo"})
    EXPECT_FALSE(chart_model_of(with_op(chart(type), "set_chart_furniture", text)).label_note) << type;
}

// A negative column's label stands under its end, clear of the zero line; a positive one's above.
TEST(ChartPageDrawing, ANegativeColumnsLabelStandsUnderItsEnd) {
  const Json doc = with_op(chart("clusteredBar", R"({"categories":["a","b","c"],"series":[{"name":"s","values":[2,-3,1]}]})"),
                           "set_chart_furniture", R"({"dataLabels":true})");
  auto drawn = chart_draw(doc, {});
  ASSERT_TRUE(drawn.has_value()) << drawn.error();
  // Bars and labels are keyed by their point index, so each label is compared with its own bar
  // whatever the order of the boxes. The sizes checked below prove that all three of each were
  // found.
  std::map<std::size_t, quarvelin::render::ChartRect> bar, label;
  for (const auto& b : drawn->layout.boxes) {
    if (b.kind == quarvelin::render::ChartBoxKind::bar && b.point) bar[*b.point] = b.box;
    if (b.kind == quarvelin::render::ChartBoxKind::data_label && b.point) label[*b.point] = b.box;
  }
  ASSERT_EQ(bar.size(), 3u);
  ASSERT_EQ(label.size(), 3u);
  // Pixel y grows downwards, so y1 is the lower edge of a box. The label of -3 must start no more
  // than half a pixel above the bottom of its bar and no more than 5 pixels below it, while the
  // labels of 2 and 1 must end at the top of theirs.
  EXPECT_GE(label[1].y0, bar[1].y1 - 0.5);
  EXPECT_LE(label[1].y0, bar[1].y1 + 5);
  for (std::size_t c : {0u, 2u}) EXPECT_LE(label[c].y1, bar[c].y0 + 0.5) << c;
}

TEST(ChartPageDrawing, SeriesColoursAndHiddenSeriesShowInThePixels) {
  Json doc = chart("clusteredBar");
  ASSERT_TRUE(chart_document_apply(doc, "style_series",
                                   Json::parse(R"({"series":[{"name":"S1","color":"#ff0000"},
                                     {"name":"S2","color":"#0000ff"}]})"))
                  .ok);
  auto drawn = chart_draw(doc, {});
  ASSERT_TRUE(drawn.has_value()) << drawn.error();
  EXPECT_EQ(drawn->width, kDefaultCanvasWidth);
  const std::size_t red = count_near(*drawn, {255, 0, 0});
  const std::size_t blue = count_near(*drawn, {0, 0, 255});
  EXPECT_GT(red, 1000u);
  EXPECT_GT(blue, 1000u);
  // S2 is taller than S1 in total (7 against 6), so it covers more pixels.
  EXPECT_GT(blue, red);
  ASSERT_TRUE(chart_document_apply(doc, "style_series", Json::parse(R"({"series":[{"name":"S1","visible":false}]})")).ok);
  auto hidden = chart_draw(doc, {});
  ASSERT_TRUE(hidden.has_value());
  // The limit is not zero, so a few pixels of similar colour do not fail the test; a visible S1
  // covers more than 1000.
  EXPECT_LT(count_near(*hidden, {255, 0, 0}), 50u);
}

TEST(ChartPageDrawing, StylesOfTheWrongShapeInChartDataAreLeftOutOfTheDrawing) {
  // Chart data from outside may hold anything in its styles: what is not a colour is not drawn.
  Json doc = chart("clusteredBar");
  // The styles are written straight into the document, past the operations. They hold a number
  // where an object belongs, a colour given as a list, category colours of the wrong type and a
  // line style that is a number. The red inside the list must not be drawn, while the well-formed
  // green beside the bad entries must be.
  doc["series"] = Json::parse(R"([7,{"name":"S1","color":["#ff0000"],"categoryColors":[3,"x",
    {"category":"B","color":"#00ff00"}],"line":5}])");
  auto drawn = chart_draw(doc, {});
  ASSERT_TRUE(drawn.has_value()) << drawn.error();
  EXPECT_LT(count_near(*drawn, {255, 0, 0}), 50u);
  EXPECT_GT(count_near(*drawn, {0, 255, 0}, 60), 500u) << "the one well-formed category colour is drawn";
}

TEST(ChartPageDrawing, PieSlicesTakeThePaletteAndTheBackgroundFollowsTheRequest) {
  Json doc = chart("pie", R"({"colors":["#ff0000","#00ff00","#0000ff"]})");
  // The scale multiplies the pixels of the picture but not the canvas, so width doubles while
  // canvas_width stays. The first pixel's fourth byte is its alpha, and the pie leaves that corner
  // uncovered.
  auto drawn = chart_draw(doc, {.scale = 2, .background = "transparent"});
  ASSERT_TRUE(drawn.has_value()) << drawn.error();
  EXPECT_EQ(drawn->width, 2 * kDefaultCanvasWidth);
  EXPECT_EQ(drawn->canvas_width, kDefaultCanvasWidth);
  EXPECT_EQ(drawn->rgba[3], 0) << "the corner is transparent";
  // The palette colours the slices of the one series: all three colours are drawn.
  EXPECT_GT(count_near(*drawn, {255, 0, 0}), 1000u);
  EXPECT_GT(count_near(*drawn, {0, 255, 0}), 1000u);
  EXPECT_GT(count_near(*drawn, {0, 0, 255}), 1000u);
  // Without a background in the request the corner comes out opaque white. Width and height in the
  // request replace the default canvas size.
  auto white = chart_draw(doc, {.width = 300, .height = 200});
  ASSERT_TRUE(white.has_value());
  EXPECT_EQ(white->width, 300u);
  EXPECT_EQ((std::array<int, 4>{white->rgba[0], white->rgba[1], white->rgba[2], white->rgba[3]}),
            (std::array<int, 4>{255, 255, 255, 255}));
}

// The share of white pixels within the disk of a pie's slices.
double white_in_pie(const Drawing& d) {
  const auto* plot = d.layout.find(quarvelin::render::ChartBoxKind::plot_area);
  EXPECT_NE(plot, nullptr);
  // Failure returns 1, the worst share there is, so a drawing without a plot area also fails the
  // caller's upper bound.
  if (plot == nullptr) return 1;
  const double cx = (plot->box.x0 + plot->box.x1) / 2, cy = (plot->box.y0 + plot->box.y1) / 2;
  // The radius is taken a tenth short of 0.475 of the plot's smaller side, to keep the rim and its
  // blended pixels out of the count. For a plot of 400 by 300 that is 128.25 pixels. Layout
  // positions are used directly as pixel positions, and the caller draws at scale 1, where the two
  // agree.
  const double r = 0.9 * 0.475 * std::min(plot->box.width(), plot->box.height());
  std::size_t inside = 0, white = 0;
  for (std::uint32_t y = 0; y < d.height; ++y) {
    for (std::uint32_t x = 0; x < d.width; ++x) {
      // Half a pixel is added so that the distance is measured from the pixel's centre.
      if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) > r) continue;
      ++inside;
      const std::uint8_t* p = &d.rgba[(std::size_t{y} * d.width + x) * 4];
      white += p[0] > 235 && p[1] > 235 && p[2] > 235;
    }
  }
  // If no pixel fell inside the disk there is nothing to divide by, and 1 is returned to make the
  // caller's check fail.
  return inside == 0 ? 1 : static_cast<double>(white) / static_cast<double>(inside);
}

TEST(ChartPageDrawing, APieOfManyThinSlicesKeepsItsColours) {
  // White gaps or outlines between slices add up with their number. Four slices serve as the
  // ordinary case; at 1000 each slice spans 0.36 degrees, where separators of a fixed width would
  // wash out the colours.
  for (const std::size_t slices : {std::size_t{4}, std::size_t{100}, std::size_t{1000}}) {
    Json names = Json::array(), values = Json::array();
    for (std::size_t i = 0; i < slices; ++i) {
      names.push_back("S" + std::to_string(i));
      values.push_back(1);
    }
    Json doc = nullptr;
    ASSERT_TRUE(chart_document_apply(doc, "create",
                                     Json{{"type", "pie"},
                                          {"categories", names},
                                          {"series", Json::array({Json{{"name", "Share"}, {"values", values}}})}})
                    .ok);
    auto drawn = chart_draw(doc, {});
    ASSERT_TRUE(drawn.has_value()) << drawn.error();
    // The bound is the same for all three counts, so the pie may not grow paler as its slices get
    // thinner.
    EXPECT_LT(white_in_pie(*drawn), 0.15) << slices << " slices";
  }
}

TEST(ChartPageDrawing, TooLargeADrawingIsRefusedNamingTheLimit) {
  const std::string limit =
      " pixels is past the largest the Hub draws (16000 pixels a side and 100 million in all); ask for a smaller "
      "scale_factor or smaller dimensions";
  // Size is canvas times scale, checked per side and in total. 4000 x 3000 at 8 has a side of
  // 32000. At 4 its sides of 16000 and 12000 are allowed, but they make 192 million pixels. 4000 x
  // 4000 at 2.5 is exactly 100 million and passes, so the limit itself is allowed, as is a side of
  // 16000 in the next row. 4 pixels at 0.1 come to less than one, which is reported as 0 x 0.
  const struct {
    DrawRequest request;
    std::optional<std::string> refused;
  } cases[] = {
      {{.scale = 8, .width = 4000, .height = 3000}, "the drawing of 32000 x 24000" + limit},  // a side
      {{.scale = 4, .width = 4000, .height = 3000}, "the drawing of 16000 x 12000" + limit},  // the pixels
      {{.scale = 2.5, .width = 4000, .height = 4000}, std::nullopt},                         // exactly at the limit
      {{.scale = 4, .width = 4000, .height = 1000}, std::nullopt},
      {{.scale = 0.1, .width = 4, .height = 4}, "the drawing of 0 x 0 pixels is too small to draw"},
  };
  for (const auto& c : cases) {
    // The default canvas is passed as the size of the document, and the request's own width and
    // height take its place in the message and in the sums.
    EXPECT_EQ(chart_draw_too_large(kDefaultCanvasWidth, kDefaultCanvasHeight, c.request), c.refused)
        << c.request.scale << " " << *c.request.width;
  }
  // chart_draw has to give the same refusal as the separate size check, so a caller sees one
  // wording for both.
  auto drawn = chart_draw(chart("line"), cases[0].request);
  ASSERT_FALSE(drawn.has_value());
  EXPECT_EQ(drawn.error(), *cases[0].refused);
}

TEST(ChartPageDrawing, ThePictureCarriesItsDocumentAndDecodes) {
  const Json doc = chart("waterfall", R"({"title":"Bridge"})");
  auto drawn = chart_draw(doc, {});
  ASSERT_TRUE(drawn.has_value());
  auto png = chart_picture_png(*drawn, doc);
  ASSERT_TRUE(png.has_value()) << png.error();
  auto carried = documents::png_chart_data(*png);
  ASSERT_TRUE(carried.has_value()) << carried.error();
  // There are two layers here: the outer result says whether the picture could be read, the inner
  // one whether it carries a document. A picture without chart data would pass the line above and
  // stop here.
  ASSERT_TRUE(carried->has_value());
  EXPECT_EQ(**carried, doc);
  // The span only points into the string held by png, so png must stay alive while it is decoded.
  auto image = base::decode_png(std::span(reinterpret_cast<const std::uint8_t*>(png->data()), png->size()));
  ASSERT_TRUE(image.has_value()) << image.error();
  EXPECT_EQ(image->width, drawn->width);
  // The pixels must come back byte for byte, so embedding the document may not change the image,
  // and the encoding has to be lossless.
  EXPECT_EQ(image->rgba, drawn->rgba);
}

TEST(ChartPageChecks, LongNamesOnASmallCanvasCollideAndARoomyChartPasses) {
  Json crowded = chart("clusteredBar");
  Json names = Json::array();
  for (int i = 0; i < 3; ++i) names.push_back("A very long category name number " + std::to_string(i + 1));
  // The long names are combined with a canvas of only 260 by 180 pixels, which cannot hold three
  // of them side by side. Replacing the series as well leaves one set of bars, so the trouble
  // comes from the labels.
  crowded = with_op(crowded, "edit",
                    Json{{"categories", names},
                         {"series", Json::parse(R"([{"name":"S1","values":[1,3,2]}])")},
                         {"dimensions", {{"width", 260}, {"height", 180}}}}
                        .dump());
  // Drawn whole, as asked: fitted, the labels would be turned or thinned out of each other's way.
  crowded = with_op(crowded, "configure_axes", R"({"axes":[{"target":"domain","overflowStrategy":"none"}]})");
  auto small = chart_draw(crowded, {});
  ASSERT_TRUE(small.has_value()) << small.error();
  const Json report = chart_check_report(crowded, *small);
  EXPECT_EQ(report["ok"], false);
  // Labels that do not fit may overlap each other or run off the canvas, depending on the fonts,
  // so the two counts are added and either one is enough.
  EXPECT_GT(report["counts"]["collisions"].get<int>() + report["counts"]["clipped"].get<int>(), 0) << report.dump();

  const Json roomy = with_op(chart("clusteredBar"), "edit", R"({"dimensions":{"width":1200,"height":800}})");
  auto large = chart_draw(roomy, {});
  ASSERT_TRUE(large.has_value());
  const Json fine = chart_check_report(roomy, *large);
  EXPECT_EQ(fine["ok"], true) << fine.dump();
  EXPECT_EQ(fine["counts"]["collisions"], 0);

  // A series without values draws nothing: it is degenerate, never "ok".
  const Json empty =
      with_op(chart("line"), "edit", R"({"categories":["A","B"],"series":[{"name":"X","values":[null,null]}]})");
  auto drawn = chart_draw(empty, {});
  ASSERT_TRUE(drawn.has_value());
  const Json degenerate = chart_check_report(empty, *drawn);
  EXPECT_EQ(degenerate["ok"], false);
  EXPECT_EQ(degenerate["counts"]["degenerate"], 1);
}

TEST(ChartPageChecks, TheLayoutGivesTheRenderersAxesAndTheFreeSpace) {
  const Json doc = chart("clusteredBar", R"({"dimensions":{"width":800,"height":500}})");
  // The drawing is made at twice the size, yet the report is compared with the canvas of 800:
  // positions in picture pixels could reach 1600 and would break the bound below.
  auto drawn = chart_draw(doc, {.scale = 2});
  ASSERT_TRUE(drawn.has_value());
  const Json layout = chart_layout_report(doc, *drawn);
  // Canvas pixels whatever the scale of the drawing.
  EXPECT_LE(layout["plotArea"]["x"].get<double>() + layout["plotArea"]["width"].get<double>(), 800.0);
  // The test relies on the order of the mapping: for a column chart the value axis comes first and
  // the category axis second.
  const Json& axis = layout["axisMapping"][0];
  EXPECT_EQ(axis["id"], "axis:left");
  EXPECT_EQ(axis["role"], "primaryRange");
  EXPECT_EQ(axis["orientation"], "vertical");
  EXPECT_GT(axis["pixelAtMin"].get<double>(), axis["pixelAtMax"].get<double>()) << "values grow upwards";
  const Json& categories = layout["axisMapping"][1];
  EXPECT_EQ(categories["id"], "axis:bottom");
  ASSERT_EQ(categories["bands"].size(), 3u);
  EXPECT_EQ(categories["bands"][0]["label"], "A");
  EXPECT_TRUE(layout["freeSpace"]["largestFreeRect"].is_object()) << "the bars leave the plot's top free";
}

TEST(ChartPageMarks, ALineAtAValueLandsOnTheRenderersAxisAndTextBoxesDraw) {
  Json doc = chart("clusteredBar", R"({"dimensions":{"width":600,"height":400}})");
  // The largest value in the default data is 5, so 4.5 lies within the axis. Magenta is used by
  // nothing else in this chart's setup, which lets the pixels of the line be told apart from the
  // bars.
  doc = with_op(doc, "manage_annotations",
                R"({"action":"add","kind":"horizontalLine","value":4.5,"color":"#ff00ff","width":3})");
  doc = with_op(
      doc, "manage_text_boxes",
      R"({"action":"add","text":"Peak","leftXPercentage":0.05,"topYPercentage":0.05,"backgroundColor":"#00ffff"})");
  auto drawn = chart_draw(doc, {});
  ASSERT_TRUE(drawn.has_value()) << drawn.error();
  const auto* axis = drawn->layout.value_axis(quarvelin::render::ChartAxisId::value);
  ASSERT_NE(axis, nullptr);
  // The row is taken from the renderer's own axis, not computed from the data, so the test still
  // holds if the axis picks other ends.
  const double y = *axis->pixel(4.5);
  // The magenta pixels lie on the row of 4.5 and run across the plot.
  std::size_t on_row = 0, elsewhere = 0;
  for (std::uint32_t py = 0; py < drawn->height; ++py) {
    for (std::uint32_t px = 0; px < drawn->width; ++px) {
      const std::uint8_t* p = &drawn->rgba[(std::size_t{py} * drawn->width + px) * 4];
      // Strong red and blue with little green means magenta; blended edge pixels mostly fail this
      // and are left out of both counts.
      if (!(p[0] > 230 && p[1] < 40 && p[2] > 230)) continue;
      (std::abs(py + 0.5 - y) <= 3 ? on_row : elsewhere)++;
    }
  }
  // The count must exceed the plot's extent across the axis, so the line has to be solid over its
  // length or nearly so: at 3 pixels wide it has about three times that many. Up to a tenth as
  // many are allowed elsewhere.
  EXPECT_GT(on_row, static_cast<std::size_t>(axis->across_end - axis->across_start));
  EXPECT_LT(elsewhere, on_row / 10);
  EXPECT_GT(count_near(*drawn, {0, 255, 255}), 500u) << "the text box's background";
}

TEST(ChartPageMarks, BubbleSizesShowAsAreas) {
  // Only the third series, which sets the bubble sizes, differs between calls, so a difference in
  // red pixels comes from the sizes alone. A failed drawing counts as 0 and is recorded as a
  // failure by the EXPECT.
  const auto red_pixels = [](const std::string& sizes) {
    Json doc = chart("bubble", R"({"colors":["#ff0000"]})");
    doc = with_op(doc, "edit",
                  R"({"categories":["A","B","C"],"series":[{"name":"x","values":[1,2,3]},
      {"name":"y","values":[1,2,3]},{"name":"size","values":)" +
                      sizes + "}]}");
    doc = with_op(doc, "style_series", R"({"series":[{"name":"y","color":"#ff0000"}]})");
    auto drawn = chart_draw(doc, {});
    EXPECT_TRUE(drawn.has_value());
    return drawn ? count_near(*drawn, {255, 0, 0}, 40) : 0;
  };
  // Bubbles scale to the largest: two large and one small cover more than one large and two small.
  EXPECT_GT(red_pixels("[1,40,40]"), 3 * red_pixels("[1,1,40]") / 2);
}

TEST(ChartPageDrawing, AFootnoteIsDrawnUnderTheChart) {
  std::vector<quarvelin::render::ChartTextCall> texts;
  // The recorder is global and its callback holds a reference to the local `texts`. It must
  // therefore be put back before this test can return, which is why the next steps draw, restore,
  // and only then assert.
  const auto previous = quarvelin::render::set_chart_text_recorder(
      [&](const quarvelin::render::ChartTextCall& call) { texts.push_back(call); });
  auto drawn = chart_draw(chart("clusteredBar", R"({"footnote":"Source: survey\n2025"})"), {.scale = 2});
  quarvelin::render::set_chart_text_recorder(previous);
  ASSERT_TRUE(drawn.has_value()) << drawn.error();
  // The line break in the footnote is expected as a space, so the whole note is one text call and
  // can be found by its full wording.
  const auto note =
      std::find_if(texts.begin(), texts.end(), [](const auto& t) { return t.text == "Source: survey 2025"; });
  ASSERT_NE(note, texts.end());
  // The recorded box is in canvas units: its lower edge equals the canvas height although the
  // picture is drawn at scale 2.
  EXPECT_DOUBLE_EQ(note->box.y1, kDefaultCanvasHeight) << "in the strip at the bottom";
  // The chart stands above it: nothing the renderer placed reaches into the strip.
  for (const auto& box : drawn->layout.boxes) {
    // The footnote's own box lies in the strip by design and has to be left out, or it would fail
    // the comparison.
    if (box.kind == quarvelin::render::ChartBoxKind::footnote) continue;
    EXPECT_LE(box.box.y1, note->box.y0 + 0.5) << box.text;
  }
  // The footnote itself is in the layout, where it was drawn.
  const auto* reported = drawn->layout.find(quarvelin::render::ChartBoxKind::footnote);
  ASSERT_NE(reported, nullptr);
  EXPECT_EQ(reported->text, "Source: survey 2025");
}

TEST(ChartPageDrawing, ASubtitleStandsUnderTheTitleAndAboveThePlot) {
  const Json doc = chart("clusteredBar", R"({"title":"Revenue by region","subtitle":"EUR millions, 2025"})");
  auto drawn = chart_draw(doc, {});
  ASSERT_TRUE(drawn.has_value());
  const auto* title = drawn->layout.find(quarvelin::render::ChartBoxKind::title);
  const auto* subtitle = drawn->layout.find(quarvelin::render::ChartBoxKind::subtitle);
  ASSERT_TRUE(title && subtitle);
  EXPECT_EQ(subtitle->text, "EUR millions, 2025");
  // Boxes may touch, and half a pixel of overlap is allowed for rounding. Together with the check
  // on the plot area this fixes the order from top to bottom: title, subtitle, plot.
  EXPECT_GE(subtitle->box.y0, title->box.y1 - 0.5);
  // Both measured from their lines: narrower than the canvas, centred on it.
  EXPECT_LT(title->box.width(), 400);
  EXPECT_NEAR((title->box.x0 + title->box.x1) / 2, 400, 2);
  const auto* plot = drawn->layout.find(quarvelin::render::ChartBoxKind::plot_area);
  ASSERT_NE(plot, nullptr);
  EXPECT_GE(plot->box.y0, subtitle->box.y1);
  EXPECT_EQ(chart_check_report(doc, *drawn)["ok"], true) << chart_check_report(doc, *drawn).dump();
}

TEST(ChartPageDrawing, TheSvgIsTheSameDrawingWithItsTextAsPaths) {
  auto svg = chart_draw_svg(chart("line", R"({"title":"Visits"})"), {});
  ASSERT_TRUE(svg.has_value()) << svg.error();
  EXPECT_NE(svg->find("<svg"), std::string::npos);
  // The closing quote is left out of the search, so the width may be written with decimals or a
  // unit after the 800.
  EXPECT_NE(svg->find("width=\"800"), std::string::npos);
  EXPECT_EQ(svg->find("<text"), std::string::npos) << "glyphs are outlines";
}

// The point boxes of a drawing's layout.
std::vector<quarvelin::render::ChartLayoutBox> point_boxes(const Drawing& d) {
  std::vector<quarvelin::render::ChartLayoutBox> out;
  for (const auto& b : d.layout.boxes)
    if (b.kind == quarvelin::render::ChartBoxKind::point) out.push_back(b);
  return out;
}

// Pixels of the colour inside a box of the layout.
std::size_t count_near_in(const Drawing& d, Rgb c, const quarvelin::render::ChartRect& box, int tolerance = 12) {
  std::size_t n = 0;
  // The start is cut down and the end rounded up, so pixels the box covers only in part are
  // included. Signed integers let a box that begins left of or above the picture give negative
  // positions, which are then skipped instead of wrapping round to huge ones.
  for (auto y = static_cast<std::int64_t>(box.y0); y < static_cast<std::int64_t>(std::ceil(box.y1)); ++y) {
    for (auto x = static_cast<std::int64_t>(box.x0); x < static_cast<std::int64_t>(std::ceil(box.x1)); ++x) {
      if (x < 0 || y < 0 || x >= d.width || y >= d.height) continue;
      // Rows are stored one after another, so a pixel starts at (y * width + x) * 4 in the buffer.
      const std::size_t i = (static_cast<std::size_t>(y) * d.width + static_cast<std::size_t>(x)) * 4;
      if (std::abs(d.rgba[i] - c.r) <= tolerance && std::abs(d.rgba[i + 1] - c.g) <= tolerance &&
          std::abs(d.rgba[i + 2] - c.b) <= tolerance && d.rgba[i + 3] > 200)
        ++n;
    }
  }
  return n;
}

TEST(ChartPageDrawing, ALonePointIsDrawnAsAMarkerAndItsBoxIsInThePicture) {
  // With one category a line has no second point to run to, and an area has no width, so without a
  // marker the value would not be visible at all.
  for (const std::string type : {"line", "stackedArea"}) {
    const Json doc = with_op(chart(type, R"({"categories":["Dec 2025"],"series":[{"name":"MAU","values":[7]}]})"),
                             "style_series", R"({"series":[{"name":"MAU","color":"#ff0000"}]})");
    auto drawn = chart_draw(doc, {});
    ASSERT_TRUE(drawn.has_value()) << drawn.error();
    const auto points = point_boxes(*drawn);
    ASSERT_EQ(points.size(), 1u) << type;
    // A marker of radius 3.5 fills most of its 7 x 7 box.
    EXPECT_GE(count_near_in(*drawn, {255, 0, 0}, points[0].box), 20u) << type;
  }
}

TEST(ChartPageDrawing, DrawPointsDrawsMarkersOnLinesAndAreas) {
  const struct {
    std::string type, style;
  } cases[] = {{"line", R"({"series":[{"name":"S1","color":"#ff0000","line":{"drawPoints":true}}]})"},
               {"stackedArea", R"({"series":[{"name":"S1","color":"#ff0000","area":{"drawPoints":true}}]})"}};
  for (const auto& c : cases) {
    // The plain drawing already has S1 in red, so the later comparison shows what the markers add
    // and not the change of colour.
    Json doc = with_op(chart(c.type), "style_series", R"({"series":[{"name":"S1","color":"#ff0000"}]})");
    auto plain = chart_draw(doc, {});
    ASSERT_TRUE(plain.has_value());
    // The operation is called directly because the test needs the details of its outcome, where
    // warnings are listed. Asking for points on a type that can draw them must not warn.
    const OpOutcome styled = chart_document_apply(doc, "style_series", Json::parse(c.style));
    ASSERT_TRUE(styled.ok) << styled.error;
    EXPECT_FALSE(styled.details.contains("warnings")) << c.type << ": " << styled.details.dump();
    auto marked = chart_draw(doc, {});
    ASSERT_TRUE(marked.has_value());
    // Markers in the series' own colour at each of its three points.
    const auto points = point_boxes(*marked);
    std::size_t at_points = 0;
    for (const auto& p : points)
      if (p.series == 0u) at_points += count_near_in(*marked, {255, 0, 0}, p.box, 4) >= 20 ? 1 : 0;
    EXPECT_EQ(at_points, 3u) << c.type;
    EXPECT_GT(count_near(*marked, {255, 0, 0}, 4), count_near(*plain, {255, 0, 0}, 4) + 30) << c.type;
  }
  // On bars there is nothing to mark: said so.
  Json bars = chart("clusteredBar");
  const OpOutcome refused = chart_document_apply(bars, "style_series",
                                                 Json::parse(R"({"series":[{"name":"S1","line":{"drawPoints":true}}]})"));
  // The operation is accepted and the style does not block it; the caller learns from the warning
  // that it has no effect on bars.
  ASSERT_TRUE(refused.ok);
  EXPECT_TRUE(refused.details.contains("warnings"));
}

TEST(ChartPageDrawing, HugeValuesAreDrawnToScaleUpToTheLimitAndRefusedPastIt) {
  // 1e307 is the largest value allowed and the second is half of it, so the bars must differ by a
  // factor of two, within 1.5 pixels for rounding.
  const Json doc = chart("clusteredBar", R"({"categories":["A","B"],"series":[{"name":"S1","values":[1e307,5e306]}]})");
  auto drawn = chart_draw(doc, {});
  ASSERT_TRUE(drawn.has_value()) << drawn.error();
  std::vector<double> heights;
  for (const auto& b : drawn->layout.boxes)
    if (b.kind == quarvelin::render::ChartBoxKind::bar) heights.push_back(b.box.height());
  ASSERT_EQ(heights.size(), 2u);
  EXPECT_NEAR(heights[0], 2 * heights[1], 1.5);
  const auto* plot = drawn->layout.find(quarvelin::render::ChartBoxKind::plot_area);
  ASSERT_NE(plot, nullptr);
  EXPECT_LT(heights[0], plot->box.height() - 1) << "the taller bar ends inside the plot";

  Json huge = nullptr;
  // 1e308 still fits in a double, whose largest value is about 1.8e308, so the refusal comes from
  // the chart's own limit and not from a failed parse.
  const OpOutcome refused = chart_document_apply(
      huge, "create", Json::parse(R"({"type":"clusteredBar","categories":["A"],"series":[{"name":"S1","values":[1e308]}]})"));
  EXPECT_FALSE(refused.ok);
  // A find result of 0 means the message starts with this text: the operation, then the series,
  // then the value.
  EXPECT_EQ(refused.error.find("create: series \"S1\" has the value 1e"), 0u) << refused.error;
  EXPECT_NE(refused.error.find("limited to -1e307 .. 1e307"), std::string::npos) << refused.error;
}

// Sums the scale cannot draw (stacks, running totals, slices) are refused at input, naming the
// category or step where they pass the limit, on create and on every edit that changes them.
TEST(ChartPageDrawing, SumsPastTheValueLimitAreRefusedNamingWhereTheyPassIt) {
  // All series get the same values, so a category's sum is its value times the number of series.
  const auto spec = [](const std::string& type, std::size_t series, const std::vector<double>& values) {
    Json s = Json::object();
    s["type"] = type;
    s["categories"] = Json::array();
    for (std::size_t c = 0; c < values.size(); ++c) s["categories"].push_back("Step" + std::to_string(c + 1));
    s["series"] = Json::array();
    for (std::size_t i = 0; i < series; ++i)
      s["series"].push_back(Json{{"name", "S" + std::to_string(i + 1)}, {"values", values}});
    return s;
  };
  struct Case {
    std::string type;
    std::size_t series;
    std::vector<double> values;
    const char* named;  // nullptr: drawn
  };
  // Twenty series of 1e307 sum to 2e308, past what a double holds; twenty of 5e306 give 1e308,
  // which is finite but still past the limit. One series reaches 1e307 and passes, as does the
  // pair 1e300 and -1e300. A waterfall adds along its steps, so 1e307 twice fails at Step2, while
  // a rise, fall and rise stay within bounds. Three series of 4e306 run as 1.2e307 and fail at
  // Step1. Clustered bars add nothing up, so twenty series pass.
  const std::vector<Case> cases = {
      {"stackedBar", 20, {1e307, 5e306}, "category \"Step1\""},
      {"stackedArea", 20, {5e306, 1e307}, "category \"Step1\""},
      {"stackedBar", 1, {1e307, 1e307}, nullptr},
      {"stackedBar", 2, {1e300, -1e300}, nullptr},
      {"waterfall", 1, std::vector<double>(20, 1e307), "step \"Step2\""},
      {"waterfall", 3, {4e306, 0}, "step \"Step1\""},  // several series run as their sums
      {"waterfall", 1, {1e307, -1e307, 1e307}, nullptr},
      {"stackedBar100", 20, {1e307, 1}, "category \"Step1\""},
      {"stackedArea100", 20, {1, 1e307}, "category \"Step2\""},
      {"stackedBar100", 2, {1e300, 3e300}, nullptr},
      {"pie", 1, std::vector<double>(20, 1e307), "series \"S1\""},
      {"clusteredBar", 20, {1e307, 5e306}, nullptr},
  };
  for (const Case& c : cases) {
    Json doc = nullptr;
    const OpOutcome made = chart_document_apply(doc, "create", spec(c.type, c.series, c.values));
    if (!c.named) {
      ASSERT_TRUE(made.ok) << c.type << ": " << made.error;
      auto drawn = chart_draw(doc, {});
      EXPECT_TRUE(drawn.has_value()) << c.type;
      continue;
    }
    EXPECT_FALSE(made.ok) << c.type;
    // A refused create must leave the document as it was, here null, and not half built.
    EXPECT_TRUE(doc.is_null()) << c.type;
    EXPECT_EQ(made.error.find("create: "), 0u) << made.error;
    EXPECT_NE(made.error.find(c.named), std::string::npos) << made.error;
    EXPECT_NE(made.error.find("limited to -1e307 .. 1e307"), std::string::npos) << made.error;
  }

  // Ordinary large values stack and draw to scale.
  const Json large = chart("stackedBar", R"({"categories":["A","B"],"series":[{"name":"S1","values":[1e300,1e300]},
    {"name":"S2","values":[1e300,0]}]})");
  auto drawn = chart_draw(large, {});
  ASSERT_TRUE(drawn.has_value()) << drawn.error();
  std::vector<double> heights;
  for (const auto& b : drawn->layout.boxes)
    if (b.kind == quarvelin::render::ChartBoxKind::bar && b.box.height() > 1) heights.push_back(b.box.height());
  // Of the four values one is 0 and its bar has no height, so the filter above leaves three: two
  // stacked in A and one in B.
  ASSERT_EQ(heights.size(), 3u);

  // Edits that make the sums: a new type, new data, a whole document, a series shown again.
  Json doc = nullptr;
  // The same data is valid as clustered bars, where nothing is summed, so the refusal that follows
  // comes from the change of type alone.
  ASSERT_TRUE(chart_document_apply(doc, "create", spec("clusteredBar", 20, {1e307, 5e306})).ok);
  const Json before = doc;
  const OpOutcome retyped = chart_document_apply(doc, "edit", Json{{"type", "stackedBar"}});
  EXPECT_FALSE(retyped.ok);
  EXPECT_EQ(retyped.error.find("edit: the stacked values of category \"Step1\""), 0u) << retyped.error;
  // The refused edit must not leave the new type behind, so the whole document is compared with
  // the copy taken before.
  EXPECT_EQ(doc, before);
  Json stacked = chart("stackedBar");
  Json data = spec("stackedBar", 20, {1, 1e307});
  // Without a type in the edit the chart keeps being a stacked bar, so this refusal is caused by
  // the new data. The first category sums to 20 and passes; the second is the one named.
  data.erase("type");
  const OpOutcome edited = chart_document_apply(stacked, "edit", data);
  EXPECT_FALSE(edited.ok);
  EXPECT_NE(edited.error.find("category \"Step2\""), std::string::npos) << edited.error;
  Json whole = before;
  // A stored document keeps its type under "chartType", while create and edit take it as "type".
  // Setting it here makes a whole document that no operation has checked yet.
  whole["chartType"] = "stackedBar";
  const OpOutcome replaced = chart_document_apply(stacked, "set_chart_data", Json{{"chart_data", whole}});
  EXPECT_FALSE(replaced.ok);
  EXPECT_EQ(replaced.error.find("set_chart_data: "), 0u) << replaced.error;
}

TEST(ChartPageDrawing, ALongTitleIsWrappedTheSameWayWithAndWithoutASubtitle) {
  const std::string title =
      R"("title":"Quarterly revenue of every region and every product line, before and after the restructuring of 2025")";
  const auto title_of = [&](const std::string& extra) {
    // `title` is a piece of JSON without braces, so `extra` must be empty or begin with a comma.
    auto drawn = chart_draw(chart("clusteredBar", "{" + title + extra + "}"), {});
    EXPECT_TRUE(drawn.has_value());
    const auto* t = drawn->layout.find(quarvelin::render::ChartBoxKind::title);
    EXPECT_NE(t, nullptr);
    // An empty box stands in when no title was laid out; the EXPECT has recorded the failure by
    // then, and the caller's height check fails on it as well.
    return t ? *t : quarvelin::render::ChartLayoutBox{};
  };
  const auto alone = title_of("");
  const auto over_subtitle = title_of(R"(,"subtitle":"EUR millions")");
  for (const auto* t : {&alone, &over_subtitle}) {
    EXPECT_FALSE(t->clipped);
    EXPECT_GE(t->box.x0, 0);
    EXPECT_LE(t->box.x1, kDefaultCanvasWidth);
    EXPECT_GT(t->box.height(), 40) << "two lines";
  }
  // Only the sizes are compared, not the positions: equal width and height within a pixel mean the
  // lines break in the same way with or without a subtitle.
  EXPECT_NEAR(alone.box.width(), over_subtitle.box.width(), 1);
  EXPECT_NEAR(alone.box.height(), over_subtitle.box.height(), 1);
}

TEST(ChartPageDrawing, CssColours) {
  // The number is packed with alpha in the highest byte, then blue, green and red in the lowest,
  // so red reads 0xFF0000FF. A short form doubles each digit and counts as opaque.
  EXPECT_EQ(css_color_rgba("#f00"), 0xFF0000FFu);
  EXPECT_EQ(css_color_rgba(" #00FF00 "), 0xFF00FF00u);
  // The last two digits are the alpha: 80 goes to the top byte and the blue ff to the one below
  // it.
  EXPECT_EQ(css_color_rgba("#0000ff80"), 0x80FF0000u);
  // Zero is a real result, fully transparent, and differs from no value, which means that the text
  // is not a colour this function reads. Callers must test for the value and not for zero.
  EXPECT_EQ(css_color_rgba("transparent"), 0u);
  EXPECT_FALSE(css_color_rgba("rebeccapurple").has_value());
  EXPECT_FALSE(css_color_rgba("#12345").has_value());
}

}  // namespace
}  // namespace pelnor::pages
