// check_chart and get_chart_layout of the built-in chart page: everything the page draws is
// measured (its titles, footnote, annotations and text boxes beside the renderer's boxes), the
// answers keep their size whatever the chart, free space does not hang on one pixel's colour, and
// the page's marks stand on the bars and points the renderer reports.
#include "pages/chart_checks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>

#include "base/test/cost_samples.h"
#include "pages/chart_document.h"
#include "pages/chart_drawing.h"
#include "pages/chart_label_parts.h"
#include "pages/chart_record.h"
#include "pages/chart_marks.h"
#include "slide-editor/render/chart/chart.h"

namespace pelnor::pages {
namespace checks_test {

namespace render = quarvelin::render;

Json chart(const std::string& type, const std::string& extra = "{}") {
  Json doc = nullptr;
  Json spec = Json::parse(R"({"categories":["North","South","East","West"],
    "series":[{"name":"2024","values":[12,9,7,11]},{"name":"2025","values":[14,8,9,13]}]})");
  spec["type"] = type;
  spec.update(Json::parse(extra));
  const OpOutcome made = chart_document_apply(doc, "create", spec);
  EXPECT_TRUE(made.ok) << made.error;
  return doc;
}

Json with_op(Json doc, const std::string& op, const Json& args) {
  const OpOutcome outcome = chart_document_apply(doc, op, args);
  EXPECT_TRUE(outcome.ok) << outcome.error;
  return doc;
}

Drawing drawn(const Json& doc) {
  auto d = chart_draw(doc, {});
  EXPECT_TRUE(d.has_value()) << (d ? "" : d.error());
  return d ? std::move(*d) : Drawing{};
}

// The first issue of a kind whose summary holds every one of the texts.
const Json* issue_with(const Json& report, std::string_view issue, std::initializer_list<std::string_view> texts) {
  for (const Json& i : report["issues"]) {
    if (i["issue"] != issue) continue;
    const std::string summary = i["summary"];
    bool all = true;
    for (std::string_view t : texts) all = all && summary.find(t) != std::string::npos;
    if (all) return &i;
  }
  return nullptr;
}

const render::ChartLayoutBox* text_box(const Drawing& d, std::string_view text) {
  for (const auto& b : d.layout.boxes)
    if (b.text == text) return &b;
  return nullptr;
}

TEST(ChartPageChecks, ATextBoxOverACategoryLabelCollidesAndIsNamed) {
  Json doc = chart("clusteredBar");
  const Drawing plain = drawn(doc);
  const auto* west = text_box(plain, "West");
  ASSERT_NE(west, nullptr);
  doc = with_op(doc, "manage_text_boxes",
                Json{{"action", "add"},
                     {"text", "Note"},
                     {"positionRelativeTo", "fullChart"},
                     {"leftXPercentage", (west->box.x0 - 4) / plain.canvas_width},
                     {"topYPercentage", (west->box.y0 - 4) / plain.canvas_height},
                     {"width", west->box.width() + 8},
                     {"backgroundColor", "#FFEEAA"}});
  const Drawing covered = drawn(doc);
  const Json report = chart_check_report(doc, covered);
  EXPECT_EQ(report["ok"], false);
  EXPECT_GT(report["counts"]["collisions"].get<int>(), 0) << report.dump(2);
  const Json* found = issue_with(report, "collision", {"text box", "category label", "\"West\""});
  ASSERT_NE(found, nullptr) << report.dump(2);
  EXPECT_NE((*found)["regions"].dump().find("textbox:text-1"), std::string::npos) << found->dump();
}

TEST(ChartPageChecks, AnAnnotationLabelCutAtTheCanvasEdgeIsClipped) {
  Json doc = chart("line");
  doc = with_op(doc, "manage_annotations",
                Json{{"action", "add"},
                     {"kind", "levelArrow"},
                     {"startCategory", "East"},
                     {"endCategory", "West"},
                     {"seriesName", "2025"},
                     {"label", "Up four points in the last quarter of the year"}});
  const Json report = chart_check_report(doc, drawn(doc));
  EXPECT_GT(report["counts"]["clipped"].get<int>(), 0) << report.dump(2);
  ASSERT_NE(issue_with(report, "clipped", {"annotation label", "Up four points", "right edge"}), nullptr)
      << report.dump(2);
}

TEST(ChartPageChecks, ABarCutByThePlotsEdgeIsClipped) {
  // The page keeps every bar on its scale; a bar the renderer reports cut (a value past the
  // axis's range) is still counted, and named, where it reaches the check.
  const Json doc = chart("clusteredBar");
  Drawing d = drawn(doc);
  EXPECT_EQ(chart_check_report(doc, d)["ok"], true);
  auto bar = std::find_if(d.layout.boxes.begin(), d.layout.boxes.end(),
                          [](const render::ChartLayoutBox& b) { return b.kind == render::ChartBoxKind::bar; });
  ASSERT_NE(bar, d.layout.boxes.end());
  bar->cut_by_plot = true;
  const Json report = chart_check_report(doc, d);
  EXPECT_EQ(report["ok"], false);
  EXPECT_EQ(report["counts"]["clipped"], 1) << report.dump(2);
  ASSERT_NE(issue_with(report, "clipped", {"1 bar cut by the plot area's edge", "seg:"}), nullptr) << report.dump(2);
}

TEST(ChartPageChecks, ATitleTooWideForOneLineIsBrokenAboveASubtitleAsItIsAlone) {
  const std::string title(140, 'W');
  for (const Json& extra : {Json{{"title", title}, {"subtitle", "EUR millions"}}, Json{{"title", title}}}) {
    const Json doc = chart("clusteredBar", extra.dump());
    const Json report = chart_check_report(doc, drawn(doc));
    EXPECT_EQ(report["counts"]["clipped"].get<int>(), 0) << report.dump(2);
  }
}

TEST(ChartPageChecks, AFootnoteCutAtTheEdgeIsClipped) {
  const std::string note = "Source: " + std::string(200, 'x');
  const Json doc = chart("clusteredBar", Json{{"footnote", note}}.dump());
  const Json report = chart_check_report(doc, drawn(doc));
  EXPECT_GT(report["counts"]["clipped"].get<int>(), 0) << report.dump(2);
  ASSERT_NE(issue_with(report, "clipped", {"footnote", "(footnote)", "right edge"}), nullptr) << report.dump(2);
}

// The page draws no axis breaks, so no break can be illegal: nothing is left unmeasured.
TEST(ChartPageChecks, WithoutBreaksEveryCheckIsCarriedOutAndOkSpeaksForTheChart) {
  const Json doc = with_op(chart("clusteredBar"), "edit", Json{{"dimensions", {{"width", 1200}, {"height", 800}}}});
  const Json report = chart_check_report(doc, drawn(doc));
  EXPECT_EQ(report["ok"], true) << report.dump(2);
  EXPECT_EQ(report["not_measured"], Json::array());
  EXPECT_FALSE(report.contains("notMeasuredWhy"));
  EXPECT_FALSE(report["counts"].contains("illegalBreaks"));
  EXPECT_EQ(report["measured"],
            Json::array({"clipped", "collisions", "unreadable", "degenerate", "mislabelled", "misread"}));
  EXPECT_TRUE(report["largestFreeRect"].is_object()) << report.dump(2);
}

TEST(ChartPageChecks, FreeSpaceIsFoundWithATextBoxInThePlotsTopLeftCorner) {
  Json doc = chart("clusteredBar");
  doc = with_op(doc, "configure_axes", Json{{"axes", Json::array({Json{{"target", "primaryRange"}, {"max", 45}}})}});
  doc = with_op(doc, "manage_text_boxes",
                Json{{"action", "add"},
                     {"text", "Q"},
                     {"leftXPercentage", 0},
                     {"topYPercentage", 0},
                     {"width", 40},
                     {"backgroundColor", "#404040"},
                     {"fontColor", "#FFFFFF"}});
  const Drawing d = drawn(doc);
  const Json layout = chart_layout_report(doc, d);
  const Json& free = layout["freeSpace"]["largestFreeRect"];
  ASSERT_TRUE(free.is_object()) << layout["freeSpace"].dump(2);
  const double plot_width = layout["plotArea"]["width"];
  EXPECT_GT(free["width"].get<double>(), plot_width / 3) << free.dump();
  EXPECT_GT(free["height"].get<double>(), 60) << free.dump();
  // The text box's corner is taken; the top right of the plot is free.
  const Json& rows = layout["freeSpace"]["grid"]["occupied"];
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0].get<std::string>()[0], '#') << layout["freeSpace"].dump(2);
  EXPECT_EQ(rows[0].get<std::string>().back(), '.') << layout["freeSpace"].dump(2);
  // Placed where it says, a text box lands in the free rectangle.
  EXPECT_GE(free["inPlotArea"]["leftXPercentage"].get<double>(), 0);
}

std::vector<std::string> ids_of(const Json& layout) {
  std::vector<std::string> out;
  for (const Json& r : layout["regions"]) out.push_back(r["id"]);
  return out;
}

bool has_id(const std::vector<std::string>& ids, std::string_view id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool has_prefix(const std::vector<std::string>& ids, std::string_view prefix) {
  return std::any_of(ids.begin(), ids.end(), [&](const std::string& id) { return id.starts_with(prefix); });
}

// explain_label_placement does what its description says: all labels, or the one asked for (with
// or without "label:") with its mark, overlaps and how it was placed; a probe point names the
// labels whose box holds it; an id the chart lacks is refused by name.
TEST(ChartPageLabels, OneLabelItsMarkAndAProbePoint) {
  Json doc = chart("clusteredBar");
  doc = with_op(doc, "set_chart_furniture", Json{{"dataLabels", true}});
  const Drawing d = drawn(doc);
  const Json all = chart_label_report(doc, d).value();
  EXPECT_FALSE(all.contains("placement"));
  EXPECT_FALSE(all.contains("probe"));
  std::vector<std::string> ids;
  for (const Json& l : all["labels"]) ids.push_back(l["id"]);
  EXPECT_TRUE(has_id(ids, "label:dataLabel-3-1")) << Json(ids).dump();
  EXPECT_TRUE(has_id(ids, "tick:bottom:0")) << Json(ids).dump();

  for (const char* asked : {"label:dataLabel-3-1", "dataLabel-3-1", " dataLabel-3-1 "}) {
    const Json one = chart_label_report(doc, d, label_request_of(Json{{"label_id", asked}}).value()).value();
    ASSERT_EQ(one["labels"].size(), 1u) << asked;
    EXPECT_EQ(one["labels"][0]["id"], "label:dataLabel-3-1");
    EXPECT_EQ(one["mark"]["id"], "seg:3:1") << one.dump(2);
    EXPECT_EQ(one["mark"]["value"], 13);
    EXPECT_NE(one.value("placement", "").find("no candidates"), std::string::npos);
    for (const Json& o : one["overlaps"]) EXPECT_TRUE(o["a"] == "label:dataLabel-3-1" || o["b"] == "label:dataLabel-3-1");
  }
  // The centre of a label's box is in it, and in no other label's; a corner of the canvas is in none.
  const Json& box = all["labels"][0]["box"];
  const double cx = box["x"].get<double>() + box["width"].get<double>() / 2;
  const double cy = box["y"].get<double>() + box["height"].get<double>() / 2;
  const Json probed = chart_label_report(doc, d, label_request_of(Json{{"probe_x", cx}, {"probe_y", cy}}).value()).value();
  EXPECT_EQ(probed["probe"]["inLabels"], Json::array({all["labels"][0]["id"]})) << probed["probe"].dump();
  EXPECT_EQ(probed["labels"].size(), all["labels"].size());
  const Json corner = chart_label_report(doc, d, label_request_of(Json{{"probe_x", 0.5}, {"probe_y", 0.5}}).value()).value();
  EXPECT_EQ(corner["probe"]["inLabels"], Json::array());
  // Half a point is refused, naming what is missing, not answered as if no probe were asked.
  EXPECT_EQ(label_request_of(Json{{"probe_x", 3}}).error(),
            "probe_x needs probe_y: a probe is one canvas point, give both (or neither to list the labels)");
  EXPECT_TRUE(label_request_of(Json{{"probe_y", 3}}).error().starts_with("probe_y needs probe_x"));

  const auto missing = chart_label_report(doc, d, label_request_of(Json{{"label_id", "dataLabel-9-9"}}).value());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "explain_label_placement: no label dataLabel-9-9 on this chart; call it without label_id "
                             "to list the labels and their ids");
}

TEST(ChartPageLayout, TheAnswerHasTheKeysAndOptInsOfItsDescription) {
  Json doc = chart("clusteredBar", R"({"title":"Regions","subtitle":"Units","footnote":"Source: us"})");
  doc = with_op(doc, "set_chart_furniture", Json{{"dataLabels", true}, {"legendPosition", "bottom"}});
  doc = with_op(doc, "manage_text_boxes", Json{{"action", "add"}, {"text", "Peak"}});
  const Drawing d = drawn(doc);
  const Json plain = chart_layout_report(doc, d);
  for (const char* key : {"canvas", "plotArea", "margins", "axisMapping", "regions", "overlaps", "freeSpace"})
    EXPECT_TRUE(plain.contains(key)) << key;
  const auto ids = ids_of(plain);
  for (const char* id : {"title", "subtitle", "footnote", "legend", "axis:left", "axis:bottom", "textbox:text-1",
                         "textbox:text-1:text", "tick:bottom:0"})
    EXPECT_TRUE(has_id(ids, id)) << id << " in " << Json(ids).dump();
  EXPECT_FALSE(has_prefix(ids, "seg:"));
  EXPECT_FALSE(has_prefix(ids, "label:"));
  EXPECT_NE(plain.value("omitted", "").find("include_segments"), std::string::npos);
  const Json& title = plain["regions"][0];
  EXPECT_EQ(title["id"], "title");
  EXPECT_NEAR(title["normalized"]["x"].get<double>() * 800, title["box"]["x"].get<double>(), 0.5);

  const Json full = chart_layout_report(
      doc, d, layout_request_of(Json{{"include_segments", true}, {"include_labels", true}, {"grid_cols", 12}, {"grid_rows", 4}}));
  const auto all = ids_of(full);
  EXPECT_TRUE(has_id(all, "seg:0:0"));
  EXPECT_TRUE(has_id(all, "seg:3:1"));
  EXPECT_TRUE(has_id(all, "label:dataLabel-3-1"));
  EXPECT_FALSE(full.contains("omitted"));
  ASSERT_EQ(full["freeSpace"]["grid"]["occupied"].size(), 4u);
  EXPECT_EQ(full["freeSpace"]["grid"]["occupied"][0].get<std::string>().size(), 12u);
  // A bar's region carries the value it stands at.
  for (const Json& r : full["regions"])
    if (r["id"] == "seg:1:0") {
      EXPECT_EQ(r["value"], 9);
    }
}

Json long_line(std::size_t n) {
  Json categories = Json::array(), values = Json::array();
  for (std::size_t i = 0; i < n; ++i) {
    const std::string number = std::to_string(i);
    categories.push_back("2025-" + std::string(3 - std::min<std::size_t>(3, number.size()), '0') + number);
    values.push_back(100 + (i * 37) % 61);
  }
  Json doc = nullptr;
  EXPECT_TRUE(chart_document_apply(doc, "create",
                                   Json{{"type", "line"},
                                        {"title", "Daily visits"},
                                        {"categories", categories},
                                        {"series", Json::array({Json{{"name", "Visits"}, {"values", values}}})}})
                  .ok);
  return doc;
}

TEST(ChartPageChecks, ALongSeriesGivesACompactCheckAndABoundedLayout) {
  // Drawn whole, as asked, 1,000 labels cannot fit 800 pixels.
  const Json doc = with_op(long_line(1000), "configure_axes",
                           Json::parse(R"({"axes":[{"target":"domain","overflowStrategy":"none"}]})"));
  const Drawing d = drawn(doc);
  const Json report = chart_check_report(doc, d);
  const std::string written = base::json::write(report, base::json::Style::pretty);
  EXPECT_LT(written.size(), 4096u) << written;
  EXPECT_LE(report["issues"].size(), kCheckIssueGroups);
  EXPECT_GT(report["counts"]["collisions"].get<int>(), 100) << "1,000 labels cannot fit 800 pixels";
  const Json* labels = issue_with(report, "collision", {"category labels collide", "first:"});
  ASSERT_NE(labels, nullptr) << written;
  EXPECT_NE(report.value("more", "").find("get_chart_layout has them all"), std::string::npos) << written;

  const Json layout = chart_layout_report(
      doc, d, layout_request_of(Json{{"include_segments", true}, {"include_labels", true}, {"grid_cols", 24}, {"grid_rows", 24}}));
  EXPECT_LT(base::json::write(layout).size(), std::size_t{1} << 20);
  EXPECT_EQ(layout["counts"]["segments"], 1000);
  // Every overlap that check_chart counted is listed (runs of neighbours in one entry).
  std::size_t pairs = 0;
  for (const Json& o : layout["overlaps"]) pairs += o.value("pairs", std::size_t{1});
  EXPECT_EQ(pairs, report["counts"]["collisions"].get<std::size_t>());
  EXPECT_FALSE(layout.contains("summarised")) << layout.value("summarised", "");

  // A budget too small for everything summarises and says so.
  LayoutRequest small = layout_request_of(Json{{"include_segments", true}});
  small.byte_budget = 64 * 1024;
  const Json cut = chart_layout_report(doc, d, small);
  EXPECT_LT(base::json::write(cut).size(), std::size_t{80} * 1024);
  EXPECT_NE(cut.value("summarised", "").find("summary region"), std::string::npos) << cut.value("summarised", "");
}

// Without a strategy of the caller's, long domains are fitted: their labels turned or thinned until
// none collides.
TEST(ChartPageChecks, LongDomainsAreFittedSoThatNoLabelsCollide) {
  for (const std::size_t n : {24, 365, 1000}) {
    SCOPED_TRACE(n);
    const Json doc = long_line(n);
    const Json report = chart_check_report(doc, drawn(doc));
    EXPECT_EQ(report["counts"]["collisions"], 0) << report.dump();
    EXPECT_EQ(report["counts"]["clipped"], 0) << report.dump();
  }
}

// The page's marks stand on what the renderer reports it drew.
TEST(ChartPageMarks, BracketsTakeTheirEndsAndLabelsFromTheRenderersBars) {
  Json doc = chart("stackedBar");
  doc = with_op(doc, "manage_annotations",
                Json{{"action", "add"},
                     {"kind", "differenceArrow"},
                     {"startCategory", "North"},
                     {"endCategory", "West"},
                     {"seriesName", "2025"}});
  const Drawing d = drawn(doc);
  const ModelChart built = chart_model_of(doc);
  const DrawnChart shown{built, d.layout};
  // Stacked: 12 + 14 = 26 at North, 11 + 13 = 24 at West.
  EXPECT_EQ(annotation_label(doc, doc["annotations"][0], &shown), "\u22122 (\u22127.7%)");
  EXPECT_EQ(annotation_label(doc, doc["annotations"][0]), "") << "without a drawing there is nothing to measure";
  // Its first piece rises from the top of North's stack.
  const render::ChartLayoutBox* top = nullptr;
  for (const auto& b : d.layout.boxes)
    if (b.kind == render::ChartBoxKind::bar && b.series == 1u && b.point == 0u) top = &b;
  ASSERT_NE(top, nullptr);
  const auto pieces = d.layout.all(render::ChartBoxKind::annotation);
  ASSERT_FALSE(pieces.empty());
  EXPECT_EQ(pieces[0]->ref, "annotation-1");
  EXPECT_NEAR(pieces[0]->box.y1, *top->level - 4 + 1.0, 1.5) << "a gap of 4 px above the bar, a pen's half";
  EXPECT_NEAR((pieces[0]->box.x0 + pieces[0]->box.x1) / 2, (top->box.x0 + top->box.x1) / 2, 0.5);
}

TEST(ChartPageMarks, AnArrowOnASecondaryAxisSeriesStandsOnThatAxis) {
  Json doc = chart("combo", R"({"categories":["Q1","Q2","Q3"],"series":[{"name":"Units","values":[400,500,450]},
    {"name":"Rate","values":[0.2,0.6,0.4]}]})");
  doc = with_op(doc, "setup_chart_type",
                Json::parse(R"({"combo":{"seriesTypes":[{"name":"Rate","type":"line"}],"rightAxisSeries":["Rate"]}})"));
  doc = with_op(doc, "manage_annotations",
                Json{{"action", "add"}, {"kind", "levelArrow"}, {"startCategory", "Q1"}, {"endCategory", "Q2"},
                     {"seriesName", "Rate"}});
  const Drawing d = drawn(doc);
  const auto* right = d.layout.value_axis(render::ChartAxisId::secondary);
  ASSERT_NE(right, nullptr);
  const auto pieces = d.layout.all(render::ChartBoxKind::annotation);
  ASSERT_FALSE(pieces.empty());
  // The arrow's shaft runs between the rate's two levels on the right axis.
  EXPECT_NEAR(pieces[0]->box.y1, *right->pixel(0.2), 2);
  EXPECT_NEAR(pieces[0]->box.y0, *right->pixel(0.6), 2);
  const ModelChart built = chart_model_of(doc);
  const DrawnChart shown{built, d.layout};
  EXPECT_EQ(annotation_label(doc, doc["annotations"][0], &shown), "+0.4 (+200%)");
}

// ---- What the picture leaves out ------------------------------------------------------------

// The layout's bars and points are what the picture holds: a series none of whose marks is
// in it is degenerate, named, and a plot without any is empty.
TEST(ChartPageChecks, ASeriesOfWhichNothingIsDrawnIsDegenerate) {
  const Json doc = chart("line");
  struct Case {
    const char* name;
    std::function<bool(const render::ChartLayoutBox&)> drop;
    std::string_view summary;
  };
  const auto mark = [](const render::ChartLayoutBox& b) {
    return b.kind == render::ChartBoxKind::point || b.kind == render::ChartBoxKind::bar;
  };
  const std::vector<Case> cases = {
      {"one series", [&](const auto& b) { return mark(b) && b.series == 1u; }, "series \"2025\" draws nothing"},
      {"every series", mark, "the plot is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drawing d = drawn(doc);
    std::erase_if(d.layout.boxes, c.drop);
    const Json report = chart_check_report(doc, d);
    EXPECT_EQ(report["ok"], false) << report.dump(2);
    EXPECT_EQ(report["counts"]["degenerate"], 1) << report.dump(2);
    EXPECT_NE(issue_with(report, "degenerate", {c.summary}), nullptr) << report.dump(2);
  }
  // Drawn whole, the same chart is fine.
  EXPECT_EQ(chart_check_report(doc, drawn(doc))["counts"]["degenerate"], 0);
}

// Numbers that read as another value: ticks written alike, a rate shown as 0, a scale's letter
// on a number that was not divided.
TEST(ChartPageChecks, NumbersThatReadAsAnotherValueAreMisread) {
  const Json rates = with_op(chart("line", R"({"series":[{"name":"Rate","values":[0.021,0.034,0.041,0.03]}]})"),
                             "set_chart_furniture", Json{{"dataLabels", true}});
  const Json whole = with_op(rates, "format_numbers", Json{{"target", "all"}, {"postfix", "%"}, {"decimals", 0}});
  const Json report = chart_check_report(whole, drawn(whole));
  EXPECT_EQ(report["ok"], false) << report.dump(2);
  EXPECT_NE(issue_with(report, "misread", {"value-axis labels read like another", "\"0%\" (tick:left:0)"}), nullptr)
      << report.dump(2);
  EXPECT_NE(issue_with(report, "misread", {"4 data labels read as 0", "\"0%\"", "value 0.021"}), nullptr)
      << report.dump(2);
  // With the decimals they need the same rates read right.
  const Json fine = with_op(rates, "format_numbers", Json{{"target", "all"}, {"postfix", "%"}});
  EXPECT_EQ(chart_check_report(fine, drawn(fine))["counts"]["misread"], 0);

  const Json billions =
      with_op(with_op(chart("stackedBar", R"({"series":[{"name":"Revenue","values":[11.6e9,8e9,9e9,7e9]}]})"),
                      "set_chart_furniture", Json{{"dataLabels", true}}),
              "format_numbers", Json{{"target", "dataLabels"}, {"prefix", "$"}, {"decimals", 1}, {"scale", "B"}});
  Drawing d = drawn(billions);
  EXPECT_EQ(chart_check_report(billions, d)["counts"]["misread"], 0);
  for (auto& b : d.layout.boxes)
    if (b.kind == render::ChartBoxKind::data_label && b.point == 0u) b.text = "$11600000000.0B";
  const Json undivided = chart_check_report(billions, d);
  EXPECT_EQ(undivided["counts"]["misread"], 1) << undivided.dump(2);
  EXPECT_NE(issue_with(undivided, "misread", {"another number", "$11600000000.0B"}), nullptr) << undivided.dump(2);

  // Plain labels of numbers too large or small for digits alone are drawn in the short
  // scientific form, and a prefix may hold digits of its own: both read as their values.
  const Json huge = with_op(chart("clusteredBar", R"({"series":[{"name":"GDP","values":[2.1e13,1.8e13,4e-12,5e12]}]})"),
                            "set_chart_furniture", Json{{"dataLabels", true}});
  const Json huge_report = chart_check_report(huge, drawn(huge));
  EXPECT_EQ(huge_report["counts"]["misread"], 0) << huge_report.dump(2);
  const Json fiscal = with_op(with_op(rates, "set_chart_furniture", Json{{"dataLabels", true}}), "format_numbers",
                              Json{{"target", "dataLabels"}, {"prefix", "FY24 "}, {"decimals", 3}});
  const Json fiscal_report = chart_check_report(fiscal, drawn(fiscal));
  EXPECT_EQ(fiscal_report["counts"]["misread"], 0) << fiscal_report.dump(2);
  // Nor is a dash in a prefix a sign: "Q3 - $5" reads 5.
  const Json quarter = with_op(with_op(chart("clusteredBar"), "set_chart_furniture", Json{{"dataLabels", true}}),
                               "format_numbers", Json{{"target", "all"}, {"prefix", "Q3 - $"}, {"decimals", 0}});
  const Json quarter_report = chart_check_report(quarter, drawn(quarter));
  EXPECT_EQ(quarter_report["counts"]["misread"], 0) << quarter_report.dump(2);

  // Labels as every chart type draws them, with and without a format, read as their values.
  for (const char* type : {"clusteredBar", "stackedBar", "stackedBar100", "line", "stackedArea", "stackedArea100", "pie",
                           "donut", "waterfall", "mekko", "barMekko", "combo", "scatter"}) {
    const Json labelled = with_op(chart(type, R"({"series":[{"name":"A","values":[1200,-300,4500,900]},
      {"name":"B","values":[800,600,700,1000]}]})"), "set_chart_furniture", Json{{"dataLabels", true}});
    EXPECT_EQ(chart_check_report(labelled, drawn(labelled))["counts"]["misread"], 0) << type;
    const Json scaled = with_op(labelled, "format_numbers", Json{{"target", "dataLabels"}, {"scale", "K"}, {"decimals", 1}});
    const Json report = chart_check_report(scaled, drawn(scaled));
    EXPECT_EQ(report["counts"]["misread"], 0) << type << report.dump(2);
  }
}

// A legend taller than its room leaves its last entries out: the check says how many and
// names the first, and the layout lists them.
TEST(ChartPageChecks, LegendEntriesLeftOutAreCountedAndListed) {
  Json series = Json::array();
  for (int i = 1; i <= 30; ++i) series.push_back(Json{{"name", "Region " + std::to_string(i)}, {"values", {i, i + 1}}});
  Json doc = chart("line", Json{{"categories", {"2024", "2025"}}, {"series", series}}.dump());
  doc = with_op(doc, "set_chart_furniture", Json{{"legendPosition", "right"}});
  const Drawing d = drawn(doc);
  const std::size_t left_out = d.layout.legend_entries_left_out;
  ASSERT_GT(left_out, 0u) << "30 entries do not fit the legend's room";
  const std::size_t shown = d.layout.all(render::ChartBoxKind::legend_entry).size();
  const std::string first = "\"Region " + std::to_string(shown + 1) + "\"";

  const Json report = chart_check_report(doc, d);
  EXPECT_EQ(report["ok"], false) << report.dump(2);
  EXPECT_GE(report["counts"]["clipped"].get<std::size_t>(), left_out);
  EXPECT_NE(issue_with(report, "clipped", {std::to_string(left_out) + " legend entries left out", first}), nullptr)
      << report.dump(2);

  const Json layout = chart_layout_report(doc, d);
  ASSERT_TRUE(layout.contains("legendLeftOut")) << layout.dump().substr(0, 2000);
  EXPECT_EQ(layout["legendLeftOut"]["count"], left_out);
  ASSERT_EQ(layout["legendLeftOut"]["entries"].size(), left_out);
  EXPECT_EQ(layout["legendLeftOut"]["entries"][0], "Region " + std::to_string(shown + 1));
}

// Characters no installed font maps are drawn as empty boxes: the text cannot be read.
TEST(ChartPageChecks, CharactersDrawnAsEmptyBoxesAreUnreadable) {
  const Json doc = chart("clusteredBar", Json{{"title", "Revenue \U0010FFFD\U0010FFFC"}}.dump());
  const Drawing d = drawn(doc);
  const Json report = chart_check_report(doc, d);
  EXPECT_EQ(report["ok"], false) << report.dump(2);
  EXPECT_EQ(report["counts"]["unreadable"], 1) << report.dump(2);
  EXPECT_NE(issue_with(report, "unreadable", {"1 title", "empty boxes", "2 characters"}), nullptr) << report.dump(2);
  // The same title in letters every font has reads.
  const Json plain = chart("clusteredBar", Json{{"title", "Revenue"}}.dump());
  EXPECT_EQ(chart_check_report(plain, drawn(plain))["counts"]["unreadable"], 0);
}

// Pie slices too thin to tell apart are unreadable, counted and named by the first of them.
TEST(ChartPageChecks, PieSlicesTooThinToTellApartAreUnreadable) {
  const auto pie = [](std::vector<double> values) {
    Json names = Json::array();
    for (std::size_t i = 0; i < values.size(); ++i) names.push_back("Slice " + std::to_string(i + 1));
    return chart("pie", Json{{"categories", names}, {"series", {{{"name", "Share"}, {"values", values}}}}}.dump());
  };
  const struct {
    const char* what;
    std::vector<double> values;
    std::size_t thin;
    std::string first;
  } cases[] = {
      {"four slices", {12, 9, 7, 11}, 0, ""},
      {"a thousand slices", std::vector<double>(1000, 1.0), 1000, "\"Slice 1\" (0.1 %)"},
      {"two slivers beside a large slice", {1000, 1, 0, 1}, 2, "\"Slice 2\" (0.1 %)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Json doc = pie(c.values);
    const Json report = chart_check_report(doc, drawn(doc));
    EXPECT_EQ(report["counts"]["unreadable"], c.thin) << report.dump(2);
    const Json* thin = issue_with(report, "unreadable", {"pie slices under 2 px along the rim", c.first});
    EXPECT_EQ(thin != nullptr, c.thin > 0) << report.dump(2);
    if (thin != nullptr) {
      EXPECT_EQ((*thin)["count"], c.thin);
    }
  }
}

// ---- No false alarms ------------------------------------------------------------------------

Json categories_of(std::size_t n, const std::string& stem) {
  Json out = Json::array();
  for (std::size_t i = 1; i <= n; ++i) out.push_back(stem + " " + std::to_string(i));
  return out;
}

Json values_of(std::size_t n) {
  Json out = Json::array();
  for (std::size_t i = 0; i < n; ++i) out.push_back(10 + static_cast<double>((i * 7) % 13));
  return out;
}

// Texts are judged on their glyphs' ink: labels whose line boxes touch only through the gaps
// between lines do not collide.
TEST(ChartPageChecks, LabelsWhoseInkIsClearDoNotCollide) {
  const Json categories = categories_of(25, "Region");
  Json doc = chart("clusteredBar", Json{{"categories", categories},
                                        {"series", {{{"name", "Sales"}, {"values", values_of(25)}}}}}
                                       .dump());
  doc = with_op(doc, "set_layout", Json{{"orientation", "horizontal"}});
  const Drawing d = drawn(doc);
  const Json report = chart_check_report(doc, d);
  EXPECT_EQ(report["counts"]["collisions"], 0) << report.dump(2);
  for (const auto* label : d.layout.all(render::ChartBoxKind::tick_label)) {
    if (label->axis != render::ChartAxisId::category) continue;
    ASSERT_FALSE(label->ink.empty()) << label->text;
    EXPECT_LT(label->ink.height(), label->box.height()) << label->text << ": the ink leaves out the line gap";
  }
}

// Turned texts are judged on their ink as drawn, not on the upright box around it: two long
// labels turned side by side collide only where their glyphs would meet.
TEST(ChartPageChecks, TurnedLabelsCollideOnlyWhereTheirTurnedInkMeets) {
  const std::string name = "Department of Health and Human Services";
  const Json doc = chart("line", R"({"dimensions":{"width":1200,"height":900}})");
  const Drawing base = drawn(doc);
  ASSERT_EQ(chart_check_report(doc, base)["counts"]["collisions"], 0);
  // Two labels drawn as the renderer draws category labels: turned about their end at an anchor
  // (ending there when turned upwards), the second's anchor `gap` pixels to the right.
  const auto two_labels = [&](double degrees, double gap) {
    Drawing d = base;
    render::RenderCanvas canvas(d.canvas_width, d.canvas_height);
    const quarvelin::model::ColorContext colors;
    render::ChartLayoutRecorder recorder(d.layout);
    recorder.texts_as(render::ChartBoxKind::data_label);
    const double t = degrees * M_PI / 180;
    for (const double x : {500.0, 500.0 + gap}) {
      const render::Affine turn{std::cos(t), std::sin(t), -std::sin(t), std::cos(t), x, 600};
      render::render_chart_text(canvas, colors, turn, name, {-400, -10, 0, 10}, 11, render::ChartAlign::right,
                                render::ChartAnchor::middle, 0x000000ff, false);
    }
    return d;
  };
  // The ink's height across the label, from one drawn upright.
  const Drawing upright = two_labels(0, 450);
  const auto* level = text_box(upright, name);
  ASSERT_NE(level, nullptr);
  ASSERT_FALSE(level->ink.empty());
  const double ink = level->ink.height();
  ASSERT_GT(ink, 6);
  const double at45 = std::sqrt(2.0);  // anchors this far apart part turned labels by one pixel
  struct Case {
    std::string_view what;
    double degrees, gap;
    bool collide;
  } cases[] = {
      {"45°, clear by half a line", -45, (ink + 6) * at45, false},
      {"45°, a near miss (2 px clear)", -45, (ink + 2) * at45, false},
      {"45°, overlapping by 3 px", -45, (ink - 3) * at45, true},
      {"45°, over one another", -45, 4, true},
      {"30° downwards, clear", 30, (ink + 3) / std::sin(M_PI / 6), false},
      {"90°, a near miss (2 px clear)", -90, ink + 2, false},
      {"90°, overlapping by 3 px", -90, ink - 3, true},
  };
  for (const Case& c : cases) {
    const Drawing d = two_labels(c.degrees, c.gap);
    const Json report = chart_check_report(doc, d);
    EXPECT_EQ(report["counts"]["collisions"], c.collide ? 1 : 0) << c.what << "\n" << report.dump(2);
    const Json layout = chart_layout_report(doc, d, layout_request_of(Json::object()));
    EXPECT_EQ(layout["overlaps"].size(), c.collide ? 1u : 0u) << c.what << "\n" << layout["overlaps"].dump();
  }
}

// A chart's long category names turned by 45° clear of each other are not said to collide;
// crowded onto a narrow chart, where the picture shows them over one another, they are.
TEST(ChartPageChecks, TurnedCategoryLabelsAreJudgedAsTheyAreDrawn) {
  const Json agencies = Json::array({"Department of Health and Human Services", "Environmental Protection Agency",
                                     "Department of Homeland Security", "Department of Veterans Affairs",
                                     "National Aeronautics and Space Administration", "Department of Transportation",
                                     "Department of Agriculture", "Small Business Administration",
                                     "Department of Housing and Urban Development", "Office of Personnel Management",
                                     "Social Security Administration", "Department of the Interior"});
  const auto turned = [&](const Json& categories, int width) {
    Json doc = chart("clusteredBar", Json{{"categories", categories},
                                             {"series", {{{"name", "Budget"}, {"values", values_of(categories.size())}}}},
                                             {"dimensions", {{"width", width}, {"height", 600}}}}
                                            .dump());
    return with_op(doc, "configure_axes",
                   Json::parse(R"({"axes":[{"target":"domain","overflowStrategy":"rotation"}]})"));
  };
  {
    const Json doc = turned(agencies, 800);
    const Drawing d = drawn(doc);
    ASSERT_EQ(d.layout.category_labels_drawn, render::ChartLabelFitDrawn::turned);
    ASSERT_DOUBLE_EQ(std::abs(d.layout.category_label_angle), 45);
    const Json report = chart_check_report(doc, d);
    EXPECT_EQ(report["counts"]["collisions"], 0) << report.dump(2);
    for (const auto* label : d.layout.all(render::ChartBoxKind::tick_label)) {
      if (label->axis != render::ChartAxisId::category) continue;
      ASSERT_TRUE(label->turned_ink.has_value()) << label->text;
      for (const render::ChartPoint& p : *label->turned_ink) {
        EXPECT_TRUE(p.x >= label->ink.x0 - 1e-6 && p.x <= label->ink.x1 + 1e-6 && p.y >= label->ink.y0 - 1e-6 &&
                    p.y <= label->ink.y1 + 1e-6)
            << label->text << ": the ink box is the upright box around the turned ink";
      }
    }
  }
  {
    // Forty long names on a narrow chart: turned by 45°, every one drawn over its neighbours.
    Json many = Json::array();
    for (std::size_t i = 0; i < 40; ++i) many.push_back(agencies[i % agencies.size()].get<std::string>());
    const Json doc = turned(many, 500);
    const Drawing d = drawn(doc);
    ASSERT_EQ(d.layout.category_labels_drawn, render::ChartLabelFitDrawn::turned);
    const Json report = chart_check_report(doc, d);
    EXPECT_NE(issue_with(report, "collision", {"category labels collide"}), nullptr) << report.dump(2);
  }
}

// A label larger than its room that reaches into empty margin inside the canvas hides nothing.
TEST(ChartPageChecks, ALabelRunningIntoEmptyMarginIsNotClipped) {
  Json doc = chart("clusteredBar",
                   Json{{"categories", {"California", "Texas", "Florida", "New York", "North Carolina", "Massachusetts",
                                        "Pennsylvania"}},
                        {"series", {{{"name", "Sales"}, {"values", values_of(7)}}}},
                        {"dimensions", {{"width", 1400}, {"height", 700}}}}
                       .dump());
  doc = with_op(doc, "set_layout", Json{{"orientation", "horizontal"}});
  Drawing d = drawn(doc);
  ASSERT_EQ(chart_check_report(doc, d)["counts"]["clipped"], 0);
  // The label's room narrower than the label, as a fixed band gives it: the text runs past the
  // room's left side, into the margin.
  auto it = std::find_if(d.layout.boxes.begin(), d.layout.boxes.end(),
                         [](const render::ChartLayoutBox& b) { return b.text == "North Carolina"; });
  ASSERT_NE(it, d.layout.boxes.end());
  ASSERT_GT(it->box.x0, 5);
  it->room.x0 = it->box.x0 + 20;
  it->overflows = true;
  const Json report = chart_check_report(doc, d);
  EXPECT_EQ(report["counts"]["clipped"], 0) << report.dump(2);
  EXPECT_EQ(report["ok"], true) << report.dump(2);
}

// ---- Fits that fall back ---------------------------------------------------------------------

// A strategy the drawing could not keep is named with what it drew instead; one kept, or none
// asked for, says nothing.
TEST(ChartPageChecks, AFitThatFellBackSaysToWhat) {
  const Json doc = with_op(long_line(60), "configure_axes",
                           Json::parse(R"({"axes":[{"target":"domain","overflowStrategy":"alternating"}]})"));
  struct Case {
    const char* name;
    render::ChartLabelFitDrawn drawn;
    double angle;
    std::uint32_t every;
    std::vector<std::string_view> says;  // empty: no note
  };
  using Fit = render::ChartLabelFitDrawn;
  const std::vector<Case> cases = {
      {"kept", Fit::staggered, 0, 1, {}},
      {"turned", Fit::turned, 45, 1, {"\"alternating\"", "turned by 45\u00b0"}},
      {"thinned", Fit::staggered, 0, 3, {"every 3rd label"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drawing d = drawn(doc);
    d.layout.category_labels_drawn = c.drawn;
    d.layout.category_label_angle = c.angle;
    d.layout.category_labels_every = c.every;
    const Json report = chart_check_report(doc, d);
    if (c.says.empty()) {
      EXPECT_FALSE(report.contains("categoryLabels")) << report.dump(2);
      continue;
    }
    const std::string note = report.value("categoryLabels", "");
    for (std::string_view s : c.says) EXPECT_NE(note.find(s), std::string::npos) << note;
  }
}

// Labels that fit level and whole needed no wrapping: asking for it is no fallback.
TEST(ChartPageChecks, WrapOnLabelsThatFitSaysNothing) {
  Json doc = chart("clusteredBar",
                   Json{{"categories", {"California", "Texas", "Florida", "New York", "North Carolina", "Massachusetts",
                                        "Pennsylvania"}},
                        {"series", {{{"name", "Sales"}, {"values", {7, 6, 5, 4, 3, 2, 1}}}}}}
                       .dump());
  doc = with_op(doc, "set_layout", Json{{"orientation", "horizontal"}});
  doc = with_op(doc, "configure_axes", Json::parse(R"({"axes":[{"target":"domain","overflowStrategy":"wrap"}]})"));
  const Drawing d = drawn(doc);
  ASSERT_EQ(d.layout.category_labels_drawn, render::ChartLabelFitDrawn::flat);
  ASSERT_EQ(d.layout.category_labels_every, 1u);
  EXPECT_EQ(category_label_fit_note(chart_record_of(doc), d.layout), std::nullopt);
  EXPECT_FALSE(chart_check_report(doc, d).contains("categoryLabels"));
}

// Labels left out for want of room are said, with how many were drawn, whatever fit was asked.
TEST(ChartPageChecks, CategoryLabelsLeftOutForWantOfRoomAreSaid) {
  Json doc = chart("clusteredBar", Json{{"categories", categories_of(40, "Region")},
                                        {"series", {{{"name", "Sales"}, {"values", values_of(40)}}}}}
                                       .dump());
  doc = with_op(doc, "set_layout", Json{{"orientation", "horizontal"}});
  const Drawing d = drawn(doc);
  ASSERT_EQ(d.layout.category_labels_every, 2u);
  const Json report = chart_check_report(doc, d);
  const std::string note = report.value("categoryLabels", "");
  EXPECT_NE(note.find("only every 2nd category label is drawn for want of room (20 of 40)"), std::string::npos)
      << report.dump(2);
  EXPECT_EQ(report["ok"], true) << "thinning is the fit's last resort, not a fault";
  const Json layout = chart_layout_report(doc, d);
  EXPECT_EQ(layout["categoryLabels"], (Json{{"drawn", 20}, {"total", 40}, {"every", 2}, {"shortened", 0}}))
      << layout["categoryLabels"].dump();
}

// Names beside horizontal bars are thinned only where their ink would come near their
// neighbours': every name that has room is drawn, and where some are not, drawing them all would
// bring neighbouring names' ink closer than a small gap.
TEST(ChartPageChecks, NamesBesideBarsAreThinnedOnlyWhereTheirInkWouldMeet) {
  struct Case {
    std::size_t names;
    int width, height;
    bool all_drawn;  // must be drawn whole (else the rule decides, and is checked)
  };
  const std::vector<Case> cases = {
      {20, 800, 600, true},  {25, 800, 600, true},  {30, 800, 600, true},  {25, 1400, 700, true},
      {30, 1400, 700, true}, {35, 800, 600, false}, {40, 800, 600, false}, {50, 800, 600, false},
      {25, 600, 400, false}, {40, 1400, 700, false},
      // Thinned, where all drawn would keep their ink apart by less than the fit's gap.
      {23, 800, 440, false}, {28, 800, 520, false}, {29, 800, 560, false},
  };
  // The narrowest gap between the ink of neighbouring category labels as drawn, and the size.
  const auto closest_ink = [](const Drawing& d) {
    std::vector<render::ChartRect> inks;
    for (const auto& b : d.layout.boxes)
      if (b.kind == render::ChartBoxKind::tick_label && b.axis == render::ChartAxisId::category && !b.text.empty())
        inks.push_back(b.ink.empty() ? b.box : b.ink);
    std::sort(inks.begin(), inks.end(), [](const auto& a, const auto& b) { return a.y0 < b.y0; });
    double closest = 1e9;
    for (std::size_t i = 1; i < inks.size(); ++i) closest = std::min(closest, inks[i].y0 - inks[i - 1].y1);
    return closest;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.names) + " names at " + std::to_string(c.width) + "x" + std::to_string(c.height));
    Json names = Json::array();
    for (std::size_t i = 0; i < c.names; ++i) names.push_back("Region number " + std::to_string(i));
    Json doc = chart("clusteredBar", Json{{"categories", names},
                                          {"series", {{{"name", "Sales"}, {"values", values_of(c.names)}}}},
                                          {"dimensions", {{"width", c.width}, {"height", c.height}}}}
                                         .dump());
    doc = with_op(doc, "set_layout", Json{{"orientation", "horizontal"}});
    const Drawing d = drawn(doc);
    const Json report = chart_check_report(doc, d);
    EXPECT_EQ(issue_with(report, "collision", {"category labels collide"}), nullptr) << report.dump(2);
    const Json whole = with_op(doc, "configure_axes",
                               Json::parse(R"({"axes":[{"target":"domain","overflowStrategy":"none"}]})"));
    const Drawing all = drawn(whole);
    ASSERT_EQ(all.layout.category_labels_every, 1u);
    // The check judges the names drawn whole by the fit's own gap: they collide exactly where
    // the fit would have left some out.
    const Json all_report = chart_check_report(whole, all);
    EXPECT_EQ(issue_with(all_report, "collision", {"category labels collide"}) != nullptr,
              d.layout.category_labels_every > 1)
        << all_report.dump(2);
    if (c.all_drawn) {
      EXPECT_EQ(d.layout.category_labels_every, 1u);
    }
    if (d.layout.category_labels_every == 1) {
      EXPECT_FALSE(report.contains("categoryLabels")) << report.dump(2);
    } else {
      // Left out only for want of room, and said so.
      EXPECT_LT(closest_ink(all), 1.0) << "all names drawn would have kept clear of each other";
      EXPECT_NE(report.value("categoryLabels", "").find("for want of room"), std::string::npos) << report.dump(2);
    }
  }
}

// null and "automatic" return the labels to the default fit.
TEST(ChartPageChecks, NoStrategyReturnsToTheDefaultFit) {
  const Json plain = long_line(120);
  const Drawing automatic = drawn(plain);
  for (const Json& back : {Json(nullptr), Json("automatic")}) {
    SCOPED_TRACE(back.dump());
    Json doc = with_op(plain, "configure_axes",
                       Json::parse(R"({"axes":[{"target":"domain","overflowStrategy":"rotation"}]})"));
    doc = with_op(doc, "configure_axes", Json{{"axes", {{{"target", "domain"}, {"overflowStrategy", back}}}}});
    EXPECT_FALSE(doc["axes"]["bottom"].contains("overflowStrategy")) << doc["axes"].dump();
    EXPECT_EQ(drawn(doc).layout, automatic.layout);
  }
}

// ---- Bounded cost ------------------------------------------------------------------------------

// Colliding pairs are counted up to a bound for each pair of nouns: a crowd of one kind that
// passes it leaves the other crowds counted and named, each saying it was counted in part.
TEST(ChartPageChecks, EachGroupPastTheBoundIsStillNamed) {
  const Json doc = chart("line");
  Drawing d = drawn(doc);
  // Two crowds of 200 texts drawn over one another, clear of the chart's own: 19,900 pairs each.
  const auto crowd = [&](render::ChartBoxKind kind, render::ChartAxisId axis, double y) {
    for (int i = 0; i < 200; ++i) {
      render::ChartLayoutBox b;
      b.kind = kind;
      b.axis = axis;
      b.text = "label " + std::to_string(i);
      b.box = b.room = {2, y, 40, y + 8};
      d.layout.boxes.push_back(std::move(b));
    }
  };
  crowd(render::ChartBoxKind::tick_label, render::ChartAxisId::category, 2);
  crowd(render::ChartBoxKind::data_label, render::ChartAxisId::none, 20);
  const Json report = chart_check_report(doc, d);
  EXPECT_EQ(report["ok"], false);
  EXPECT_NE(issue_with(report, "collision", {"200 or more category labels collide", "10000 or more overlaps"}),
            nullptr)
      << report.dump(2);
  EXPECT_NE(issue_with(report, "collision", {"200 or more data labels collide", "10000 or more overlaps"}), nullptr)
      << report.dump(2);
  const std::string note = report.value("countsNote", "");
  EXPECT_NE(note.find("category labels with category labels"), std::string::npos) << note;
  EXPECT_NE(note.find("data labels with data labels"), std::string::npos) << note;
}


// Ten times the labels drawn whole cost the check about ten times as long, not the hundred times
// of a pair of every two boxes: the two are timed in turn, each the best of three runs, so that a
// loaded machine slows both alike.
TEST(ChartPageChecks, TenTimesTheLabelsCostTheCheckAboutTenTimesAsLong) {
  const auto whole = [](std::size_t labels) {
    return with_op(long_line(labels), "configure_axes",
                   Json::parse(R"({"axes":[{"target":"domain","overflowStrategy":"none"}]})"));
  };
  const Json small_doc = whole(1000), large_doc = whole(10000);
  const Drawing small_drawing = drawn(small_doc), large_drawing = drawn(large_doc);
  const auto [small, large] = base::best_seconds_in_turn(
      3, [&] { (void)chart_check_report(small_doc, small_drawing); },
      [&] { (void)chart_check_report(large_doc, large_drawing); });
  EXPECT_LT(large, 30 * small) << small << " s for 1,000 labels, " << large << " s for 10,000";
}

// Ten thousand labels drawn whole overlap in tens of millions of pairs: the check stops counting
// them and answers quickly, and the layout's answer keeps its budget as the wire carries it.
TEST(ChartPageChecks, TenThousandWholeLabelsAreCheckedQuicklyAndLaidOutWithinBudget) {
  const Json doc = with_op(long_line(10000), "configure_axes",
                           Json::parse(R"({"axes":[{"target":"domain","overflowStrategy":"none"}]})"));
  const Drawing d = drawn(doc);
  const Json report = chart_check_report(doc, d);
  EXPECT_EQ(report["ok"], false);
  EXPECT_GT(report["counts"]["collisions"].get<int>(), 1000);
  EXPECT_TRUE(report.contains("countsNote")) << report.dump(2);
  EXPECT_LE(base::json::write(report, base::json::Style::pretty).size(), kCheckReportBytes);

  const Json layout = chart_layout_report(
      doc, d, layout_request_of(Json{{"include_segments", true}, {"include_labels", true}, {"grid_cols", 24}, {"grid_rows", 24}}));
  // The answer as the message carries it: the text of a tool result.
  const Json message{{"jsonrpc", "2.0"},
                     {"id", 12345},
                     {"result", {{"content", {{{"type", "text"}, {"text", base::json::write(layout)}}}}, {"isError", false}}}};
  EXPECT_LE(base::json::write(message).size(), kLayoutReportBytes);
  EXPECT_TRUE(layout.contains("summarised"));
}

// Drawn labels are judged against the parts asked for, whatever the renderer drew.
TEST(ChartPageChecks, LabelsWithoutAPartAskedForAreMislabelled) {
  const Json doc = with_op(chart("pie", R"({"series":[{"name":"2024","values":[12,9,7,11]}]})"), "set_chart_furniture",
                           Json::parse(R"({"dataLabels":true,"dataLabelParts":["percentage"],
                             "dataLabelTexts":[{"category":"South","text":"low"}]})"));
  const ChartRecord record = chart_record_of(doc);
  const ModelChart built = chart_model_of(record);
  const auto label = [](std::size_t point, std::string text) {
    render::ChartLayoutBox b;
    b.kind = render::ChartBoxKind::data_label;
    b.series = 0;
    b.point = point;
    b.text = std::move(text);
    return b;
  };
  struct Case {
    std::vector<render::ChartLayoutBox> boxes;
    std::size_t mislabelled;
    std::string summary;
  };
  const Case cases[] = {
      {{label(0, "31%"), label(1, "low\n23%")}, 0, ""},
      {{label(0, "12"), label(1, "low\n9"), label(2, "7")}, 3,
       "data label \"12\" (label:dataLabel-0-0) shows no percentage, as dataLabelParts asks (3 labels in all)"},
      {{label(0, "31%"), label(1, "23%")}, 1, "data label \"23%\" (label:dataLabel-1-0) shows not its text \"low\""},
      {{}, 1, "no data labels are drawn"},
  };
  for (const Case& c : cases) {
    render::ChartLayout layout;
    layout.boxes = c.boxes;
    const LabelPartsFinding found = label_parts_finding(record, built, layout);
    EXPECT_EQ(found.mislabelled, c.mislabelled) << c.summary;
    EXPECT_NE(found.summary.value_or("").find(c.summary), std::string::npos) << found.summary.value_or("(none)");
    EXPECT_EQ(found.summary.has_value(), c.mislabelled > 0);
  }
}

}  // namespace checks_test
}  // namespace pelnor::pages
