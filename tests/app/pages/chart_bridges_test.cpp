// Bridge recipes keep their totals: the closing column and a cascade's subtotals stand as totals
// beside those a caller marks, on every road that marks them (the create call, setup_chart_type
// on the chart afterwards), follow their columns through edits of the data, and each bar stands
// where its running total says.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <iostream>
#include <set>

#include "documents/builtin_docs.h"
#include "mcp/catalogue/edit_checks.h"
#include "pages/chart_checks.h"
#include "pages/chart_document.h"
#include "pages/chart_drawing.h"
#include "pages/chart_record.h"

namespace pelnor::pages {
namespace {

namespace render = quarvelin::render;
using base::json::Json;

Json marks_of(const std::vector<std::pair<std::size_t, bool>>& marks) {
  Json out = Json::array();
  for (const auto& [column, total] : marks) out.push_back(Json{{"columnIndex", column}, {"isTotal", total}});
  return out;
}

// A recipe chart as create_chart makes it when the call marks totals of its own: the create
// operation carries the marks, and the set-up step applies them again.
Json created(const std::string& recipe, const Json& categories, const Json& values, const Json& marks) {
  Json spec{{"recipe", recipe}, {"categories", categories}, {"series", {{{"name", "V"}, {"values", values}}}}};
  if (!marks.empty()) spec["setup"] = Json{{"waterfall", {{"totals", marks}}}};
  Json doc = nullptr;
  const OpOutcome made = chart_document_apply(doc, "create", spec);
  EXPECT_TRUE(made.ok) << made.error;
  if (!marks.empty()) {
    EXPECT_TRUE(chart_document_apply(doc, "setup_chart_type", Json{{"waterfall", {{"totals", marks}}}}).ok);
  }
  return doc;
}

// The same marks given by setup_chart_type on the recipe's chart afterwards.
Json marked_later(const std::string& recipe, const Json& categories, const Json& values, const Json& marks) {
  Json doc = created(recipe, categories, values, Json::array());
  if (!marks.empty()) {
    EXPECT_TRUE(chart_document_apply(doc, "setup_chart_type", Json{{"waterfall", {{"totals", marks}}}}).ok);
  }
  return doc;
}

// A plain waterfall (no recipe) with the caller's marks.
Json waterfall_marked(const Json& categories, const Json& values, const Json& marks) {
  Json doc = nullptr;
  EXPECT_TRUE(chart_document_apply(doc, "create",
                                   Json{{"type", "waterfall"}, {"categories", categories},
                                        {"series", {{{"name", "V"}, {"values", values}}}}})
                  .ok);
  EXPECT_TRUE(chart_document_apply(doc, "setup_chart_type", Json{{"waterfall", {{"totals", marks}}}}).ok);
  return doc;
}

struct Bar {
  double low = 0, high = 0;  // values at the bar's ends, read off the value axis
};

// Each bar of a one-series waterfall, by category, read back from the drawing's pixels.
std::vector<Bar> bars_of(const Drawing& d) {
  std::vector<Bar> out;
  const render::ChartValueAxis* axis = d.layout.value_axis(render::ChartAxisId::value);
  if (!axis) return out;
  for (const render::ChartLayoutBox& b : d.layout.boxes) {
    if (b.kind != render::ChartBoxKind::bar || !b.point) continue;
    if (out.size() <= *b.point) out.resize(*b.point + 1);
    const double a = axis->value_at(b.box.y1).value_or(NAN), z = axis->value_at(b.box.y0).value_or(NAN);
    out[*b.point] = Bar{std::min(a, z), std::max(a, z)};
  }
  return out;
}

// The running totals a bridge's columns stand at: a step from the total before it, a total from 0.
std::vector<Bar> expected_bars(const std::vector<double>& values, const std::set<std::size_t>& totals) {
  std::vector<Bar> out;
  double running = 0;
  for (std::size_t c = 0; c < values.size(); ++c) {
    if (totals.contains(c)) {
      out.push_back({std::min(0.0, running), std::max(0.0, running)});
      continue;
    }
    const double next = running + values[c];
    out.push_back({std::min(running, next), std::max(running, next)});
    running = next;
  }
  return out;
}

// What is wrong with a bridge's drawing: a bar off its running totals, a value axis taller than a
// quarter past the highest bar, a warning naming a number no bar stands at, a check that misses a
// closing total drawn as a step. Empty when right.
std::vector<std::string> bridge_faults(const Json& doc, const std::vector<double>& values,
                                       const std::set<std::size_t>& totals) {
  std::vector<std::string> faults;
  auto drawing = chart_draw(doc, {});
  if (!drawing) return {"not drawn: " + drawing.error()};
  const std::vector<Bar> bars = bars_of(*drawing), want = expected_bars(values, totals);
  if (bars.size() != want.size()) return {"drew " + std::to_string(bars.size()) + " bars"};
  const render::ChartValueAxis* axis = drawing->layout.value_axis(render::ChartAxisId::value);
  const double span = axis->maximum - axis->minimum;
  double top = 0;
  for (std::size_t c = 0; c < bars.size(); ++c) {
    top = std::max(top, want[c].high);
    if (std::fabs(bars[c].low - want[c].low) > span * 0.01 || std::fabs(bars[c].high - want[c].high) > span * 0.01)
      faults.push_back("column " + std::to_string(c) + " drawn " + std::to_string(bars[c].low) + ".." +
                       std::to_string(bars[c].high) + ", not " + std::to_string(want[c].low) + ".." +
                       std::to_string(want[c].high));
  }
  if (axis->maximum > top * 1.25) faults.push_back("axis to " + std::to_string(axis->maximum) + " for bars to " + std::to_string(top));
  // A warning's "drawn at N" names a number a total bar stands at.
  const std::string note = chart_model_of(doc).note.value_or("");
  for (std::size_t at = note.find("drawn at "); at != std::string::npos; at = note.find("drawn at ", at + 1)) {
    double said = 0;
    const char* from = note.data() + at + 9;
    std::from_chars(from, note.data() + note.size(), said);
    bool drawn = false;
    for (std::size_t c : totals) drawn = drawn || (c < want.size() && std::fabs(want[c].high - said) < 1e-6);
    if (!drawn) faults.push_back("warns of a number not drawn: " + note);
  }
  // A closing total drawn as a step that nobody unmarked is what check_chart is for.
  bool unmarked = false;
  if (const Json* marks = base::json::find(doc, {"setup", "waterfall", "totals"}); marks && marks->is_array())
    for (const Json& m : *marks) unmarked = unmarked || m.value("columnIndex", -1) == static_cast<int>(values.size() - 1);
  const bool closing_as_step = !unmarked && !totals.contains(values.size() - 1) && values.size() > 1 &&
                               std::fabs(values.back() - (want[values.size() - 2].high)) < 1e-9;
  const Json report = chart_check_report(doc, *drawing);
  if (closing_as_step && report["ok"] == true) faults.push_back("check_chart finds a closing total drawn as a step ok");
  return faults;
}

std::vector<double> numbers(const Json& values) {
  std::vector<double> out;
  for (const Json& v : values) out.push_back(v.get<double>());
  return out;
}

const Json kRevenueBridge = Json::parse(R"(["FY24","Price","Volume","H1 FY25","Mix","FX","FY25"])");
const Json kRevenueValues = Json::parse("[100, 12, -5, 107, 8, -3, 112]");
const Json kFourColumns = Json::parse(R"(["FY24","Price","Volume","FY25"])");
const Json kFourValues = Json::parse("[100, 12, -5, 107]");
const Json kSixColumns = Json::parse(R"(["FY24","Price","Volume","Mix","FX","FY25"])");
const Json kSixValues = Json::parse("[100, 12, -5, 8, -3, 112]");

TEST(ChartBridges, ACallersSubtotalAddsToTheRecipesClosingTotal) {
  const Json h1 = marks_of({{3, true}});
  for (const bool later : {false, true}) {
    const Json doc = later ? marked_later("revenue-bridge", kRevenueBridge, kRevenueValues, h1)
                           : created("revenue-bridge", kRevenueBridge, kRevenueValues, h1);
    EXPECT_EQ(bridge_faults(doc, numbers(kRevenueValues), {3, 6}), std::vector<std::string>{}) << later;
    auto drawing = chart_draw(doc, {});
    ASSERT_TRUE(drawing.has_value());
    // The axis the bars up to 115 take, not one that the closing column doubled to 224 needs.
    EXPECT_LT(drawing->layout.value_axis(render::ChartAxisId::value)->maximum, 224) << later;
    const std::vector<Bar> bars = bars_of(*drawing);
    ASSERT_EQ(bars.size(), 7u);
    EXPECT_NEAR(bars[6].low, 0, 1) << later;
    EXPECT_NEAR(bars[6].high, 112, 1) << later;
    EXPECT_FALSE(chart_model_of(doc).note.has_value()) << *chart_model_of(doc).note;
  }
}

TEST(ChartBridges, ACallerUnmarksARecipeTotalOnlyBySayingSo) {
  // Marks given in turns add up; the closing total goes only with isTotal false, and check_chart
  // then has nothing to say of it.
  Json doc = marked_later("revenue-bridge", kRevenueBridge, kRevenueValues, marks_of({{3, true}}));
  ASSERT_TRUE(chart_document_apply(doc, "setup_chart_type", Json{{"waterfall", {{"totals", marks_of({{1, false}})}}}}).ok);
  EXPECT_EQ(doc["setup"]["waterfall"]["totals"],
            Json::parse(R"([{"columnIndex":6,"isTotal":true},{"columnIndex":3,"isTotal":true},{"columnIndex":1,"isTotal":false}])"));
  // A total moves from one column to another by unmarking the first in the same call.
  Json moved = created("revenue-bridge", kRevenueBridge, kRevenueValues, marks_of({{2, true}}));
  ASSERT_TRUE(chart_document_apply(moved, "setup_chart_type",
                                   Json{{"waterfall", {{"totals", marks_of({{2, false}, {3, true}})}}}})
                  .ok);
  EXPECT_EQ(bridge_faults(moved, numbers(kRevenueValues), {3, 6}), std::vector<std::string>{});
  Json values = kRevenueValues;
  values[6] = 5;
  Json unmarked = created("revenue-bridge", kRevenueBridge, values, marks_of({{3, true}, {6, false}}));
  EXPECT_EQ(bridge_faults(unmarked, numbers(values), {3}), std::vector<std::string>{});
  auto drawing = chart_draw(unmarked, {});
  ASSERT_TRUE(drawing.has_value());
  EXPECT_EQ(chart_check_report(unmarked, *drawing)["ok"], true);
}

TEST(ChartBridges, CheckChartCatchesAClosingTotalDrawnAsAStep) {
  // A waterfall whose last column holds the running total before it but is marked nowhere: drawn
  // as a step, it doubles the bridge.
  Json doc = waterfall_marked(kRevenueBridge, kRevenueValues, marks_of({{3, true}}));
  auto drawing = chart_draw(doc, {});
  ASSERT_TRUE(drawing.has_value());
  const Json report = chart_check_report(doc, *drawing);
  EXPECT_EQ(report["ok"], false) << report.dump();
  bool named = false;
  for (const Json& issue : report["issues"])
    named = named || issue["summary"].get<std::string>().find("\"FY25\"") != std::string::npos;
  EXPECT_TRUE(named) << report.dump();
  // Marked, it is a total and the check is quiet about it.
  ASSERT_TRUE(chart_document_apply(doc, "setup_chart_type", Json{{"waterfall", {{"totals", marks_of({{6, true}})}}}}).ok);
  drawing = chart_draw(doc, {});
  ASSERT_TRUE(drawing.has_value());
  EXPECT_EQ(chart_check_report(doc, *drawing)["ok"], true) << chart_check_report(doc, *drawing).dump();
  // A mark left on a driver (chart data given whole, as an older build wrote it after an edit):
  // the closing column holds what the cells add up to and floats all the same.
  const Json stale = waterfall_marked(kSixColumns, kSixValues, marks_of({{3, true}}));
  drawing = chart_draw(stale, {});
  ASSERT_TRUE(drawing.has_value());
  const Json floating = chart_check_report(stale, *drawing);
  EXPECT_EQ(floating["counts"]["misread"], 1) << floating.dump();
  ASSERT_EQ(floating["issues"].size(), 1u) << floating.dump();
  EXPECT_TRUE(floating["issues"][0]["summary"].get<std::string>().starts_with(
      "\"FY25\" holds 112, what the columns before it add up to"))
      << floating.dump();
}

TEST(ChartBridges, ACascadeFindsItsSubtotalsByTheirWholeName) {
  struct Case {
    const char* name;
    bool subtotal;
  };
  const Case cases[] = {{"EBITDA", true},           {"  ebitda ", true},  {"Gross   Profit", true},
                        {"EBITDA adjustments", false}, {"Adjusted EBITDA", false}, {"GP", false},
                        {"Rohertrag", false}};
  for (const Case& c : cases) {
    const Json categories = Json::array({"Revenue", "Costs", c.name, "Other", "EBIT"});
    Json doc = created("pl-cascade", categories, Json::parse("[640, -371, 269, -96, 173]"), Json::array());
    std::set<std::size_t> totals;
    for (const Json& t : doc["setup"]["waterfall"]["totals"]) totals.insert(t["columnIndex"].get<std::size_t>());
    EXPECT_EQ(totals.contains(2), c.subtotal) << c.name;
    EXPECT_TRUE(totals.contains(4)) << c.name;
  }
  // The note tells a caller with other names to mark them.
  Json doc = nullptr;
  const OpOutcome made = chart_document_apply(doc, "create", Json{{"recipe", "pl-cascade"}});
  ASSERT_TRUE(made.ok);
  bool told = false;
  for (const Json& n : made.details["notes"])
    told = told || (n.get<std::string>().find("whole name") != std::string::npos &&
                    n.get<std::string>().find("\"GP\"") != std::string::npos);
  EXPECT_TRUE(told) << made.details["notes"].dump();
}

// The roads an edit of the data takes to the page: edit_chart alone, and an edit_chart step of
// apply_chart_ops, checked as the batch checks it.
enum class EditRoad { edit_chart, apply_chart_ops };

OpOutcome edited(Json& doc, EditRoad road, const Json& categories, const Json& values) {
  const Json args{{"categories", categories}, {"series", {{{"name", "V"}, {"values", values}}}}};
  if (road == EditRoad::edit_chart) return chart_document_apply(doc, "edit", args);
  auto steps = mcp::catalogue::chart_ops_validate_batch(std::vector<Json>{Json{{"tool", "edit_chart"}, {"args", args}}}, "ops");
  if (!steps) return OpOutcome::failed(steps.error());
  EXPECT_EQ(steps->size(), 1u);
  return chart_document_apply(doc, steps->at(0).op, steps->at(0).args);
}

std::set<std::size_t> totals_of(const Json& doc) {
  std::set<std::size_t> out;
  for (std::size_t c : chart_model_of(doc).chart.subtotal_points) out.insert(c);
  return out;
}

// A bridge edited column by column, checked after each edit against the totals it must draw.
struct EditStep {
  Json categories, values;
  std::set<std::size_t> totals;
};

std::vector<std::string> edit_faults(Json doc, EditRoad road, const std::vector<EditStep>& steps) {
  std::vector<std::string> faults;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const EditStep& step = steps[i];
    const OpOutcome outcome = edited(doc, road, step.categories, step.values);
    if (!outcome.ok) return {"edit " + std::to_string(i) + " refused: " + outcome.error};
    for (const std::string& f : bridge_faults(doc, numbers(step.values), step.totals))
      faults.push_back("after edit " + std::to_string(i) + ": " + f);
    if (totals_of(doc) != step.totals)
      faults.push_back("after edit " + std::to_string(i) + ": totals " + testing::PrintToString(totals_of(doc)));
    if (auto note = chart_model_of(doc).note) faults.push_back("after edit " + std::to_string(i) + ": " + *note);
    auto drawing = chart_draw(doc, {});
    if (drawing && chart_check_report(doc, *drawing)["ok"] != true)
      faults.push_back("after edit " + std::to_string(i) + ": " + chart_check_report(doc, *drawing).dump());
  }
  return faults;
}

TEST(ChartBridges, EditsOfTheColumnsKeepEveryTotalWithItsColumn) {
  struct Case {
    const char* name;
    Json doc;
    std::vector<EditStep> steps;
  };
  const Json plain = waterfall_marked(kRevenueBridge, kRevenueValues, marks_of({{3, true}, {6, true}}));
  const Case cases[] = {
      // The recipe's closing total is the last column, whatever the edit: Mix is a step.
      {"a bridge of four columns to six and back", created("revenue-bridge", kFourColumns, kFourValues, Json::array()),
       {{kSixColumns, kSixValues, {5}}, {kFourColumns, kFourValues, {3}}}},
      {"its closing column renamed", created("revenue-bridge", kFourColumns, kFourValues, Json::array()),
       {{Json::parse(R"(["FY24","Price","Volume","Mix","FX","FY25E"])"), kSixValues, {5}}}},
      // A caller's H1 subtotal follows its column when a driver is put before it, and goes with it.
      {"a driver put before the caller's subtotal", created("revenue-bridge", kRevenueBridge, kRevenueValues, marks_of({{3, true}})),
       {{Json::parse(R"(["FY24","Promo","Price","Volume","H1 FY25","Mix","FX","FY25"])"),
         Json::parse("[100, 2, 12, -5, 109, 8, -3, 114]"), {4, 7}},
        {kSixColumns, kSixValues, {5}}}},
      // Columns reordered: each mark keeps its category.
      {"the drivers reordered", created("revenue-bridge", kRevenueBridge, kRevenueValues, marks_of({{3, true}})),
       {{Json::parse(R"(["FY24","Volume","Price","H1 FY25","FX","Mix","FY25"])"),
         Json::parse("[100, -5, 12, 107, -3, 8, 112]"), {3, 6}}}},
      // A cascade's subtotals found by name on the new rows, EBIT one of them once it is not last.
      {"a cascade of five rows to seven", created("pl-cascade", Json::parse(R"(["Revenue","Cost of sales","Gross profit","Opex","EBIT"])"),
                                                  Json::parse("[640, -371, 269, -186, 83]"), Json::array()),
       {{Json::parse(R"(["Revenue","Cost of sales","Gross profit","Selling","G&A","EBIT","Tax","Net income"])"),
         Json::parse("[640, -371, 269, -96, -90, 83, -20, 63]"), {2, 5, 7}},
        {Json::parse(R"(["Revenue","Cost of sales","Gross profit","Opex","EBIT","Tax","Net income"])"),
         Json::parse("[640, -371, 269, -186, 83, -20, 63]"), {2, 4, 6}}}},
      // Without a recipe every mark is the caller's: it follows its column, by name.
      {"a waterfall of the caller's own marks", plain,
       {{Json::parse(R"(["FY24","Price","Volume","Promo","H1 FY25","Mix","FX","FY25"])"),
         Json::parse("[100, 12, -5, 2, 109, 8, -3, 114]"), {4, 7}},
        {kSixColumns, kSixValues, {5}}}},
  };
  for (const Case& c : cases)
    for (const EditRoad road : {EditRoad::edit_chart, EditRoad::apply_chart_ops})
      EXPECT_EQ(edit_faults(c.doc, road, c.steps), std::vector<std::string>{})
          << c.name << (road == EditRoad::edit_chart ? " by edit_chart" : " by apply_chart_ops");
}

TEST(ChartBridges, AnEditSaysWhereTheMarksWentAndKeepsAnUnmarkedColumnUnmarked) {
  Json doc = created("revenue-bridge", kRevenueBridge, kRevenueValues, marks_of({{3, true}, {1, false}}));
  const OpOutcome outcome = edited(doc, EditRoad::edit_chart, Json::parse(R"(["FY24","Promo","Price","Volume","FY25"])"),
                                   Json::parse("[100, 2, 12, -5, 109]"));
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_EQ(doc["setup"]["waterfall"]["totals"],
            Json::parse(R"([{"columnIndex":4,"isTotal":true},{"columnIndex":2,"isTotal":false}])"));
  const std::string said = outcome.details["warnings"].back();
  for (const char* part : {"\"Price\" moved with it to columnIndex 2", "the mark of \"H1 FY25\" (columnIndex 3) went with its column",
                           "the mark of \"FY25\" moved with it to columnIndex 4"})
    EXPECT_NE(said.find(part), std::string::npos) << part << " in " << said;
  EXPECT_FALSE(outcome.details.contains("not_applied")) << outcome.details.dump();
  // An edit that keeps the columns moves nothing and says nothing of them.
  const OpOutcome same = edited(doc, EditRoad::edit_chart, Json::parse(R"(["FY24","Promo","Price","Volume","FY25"])"),
                                Json::parse("[100, 3, 12, -5, 110]"));
  ASSERT_TRUE(same.ok);
  EXPECT_FALSE(same.details.contains("warnings")) << same.details.dump();
}

// Every bridge recipe's worked example with its own totals, a subtotal the caller marks (by the
// create call and by setup_chart_type afterwards) and its closing total unmarked on purpose.
TEST(ChartBridges, EveryBridgeRecipeDrawsItsOwnTotalsAndTheCallersMarks) {
  std::size_t charts = 0, wrong = 0;
  std::vector<std::string> faults;
  for (const Json& recipe : Json::parse(documents::builtin_recipes_json())) {
    if (recipe.value("type", "") != "waterfall") continue;
    const std::string id = recipe["id"];
    const Json& categories = recipe["example"]["categories"];
    Json values = recipe["example"]["series"][0]["values"];
    const std::size_t last = values.size() - 1;
    Json doc = created(id, categories, values, Json::array());
    std::set<std::size_t> own;
    for (const Json& t : doc["setup"]["waterfall"]["totals"]) own.insert(t["columnIndex"].get<std::size_t>());
    // The recipe's own closing column and cascade subtotals hold their running totals.
    double running = 0;
    for (std::size_t c = 0; c < values.size(); ++c) {
      if (own.contains(c)) values[c] = running;
      else running += values[c].get<double>();
    }
    // A middle column the caller takes for a subtotal: it holds the running total before it.
    std::size_t middle = values.size() / 2;
    while (own.contains(middle)) ++middle;
    Json with_middle = values;
    running = 0;
    for (std::size_t c = 0; c < values.size(); ++c) {
      if (own.contains(c) || c == middle) with_middle[c] = running;
      else running += with_middle[c].get<double>();
    }
    std::set<std::size_t> marked = own;
    marked.insert(middle);
    std::set<std::size_t> unmarked = own;
    unmarked.erase(last);
    struct Shape {
      const char* name;
      Json doc;
      Json values;
      std::set<std::size_t> totals;
    };
    const Shape shapes[] = {
        {"its own totals", created(id, categories, values, Json::array()), values, own},
        {"a subtotal marked by create", created(id, categories, with_middle, marks_of({{middle, true}})), with_middle,
         marked},
        {"a subtotal marked by setup_chart_type", marked_later(id, categories, with_middle, marks_of({{middle, true}})),
         with_middle, marked},
        {"its closing total unmarked", marked_later(id, categories, values, marks_of({{last, false}})), values, unmarked},
    };
    for (const Shape& s : shapes) {
      ++charts;
      const std::vector<std::string> found = bridge_faults(s.doc, numbers(s.values), s.totals);
      if (found.empty()) continue;
      ++wrong;
      faults.push_back(id + " with " + s.name + ": " + found.front());
    }
  }
  std::cout << "[bridges] " << charts << " charts, " << wrong << " drawn wrong\n";
  EXPECT_EQ(charts, 28u);
  EXPECT_EQ(wrong, 0u) << testing::PrintToString(faults);
}

}  // namespace
}  // namespace pelnor::pages
