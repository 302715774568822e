// Bridge recipes keep their totals: the closing column and a cascade's subtotals stand as totals
// beside those a caller marks, on every road that marks them (the create call, setup_chart_type
// on the chart afterwards), follow their columns through edits of the data, and each bar stands
// where its running total says.
#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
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
  // Both columns are named: the driver drawn as a total over its cell, and the closing.
  EXPECT_EQ(floating["counts"]["misread"], 2) << floating.dump();
  ASSERT_EQ(floating["issues"].size(), 2u) << floating.dump();
  EXPECT_TRUE(floating["issues"][0]["summary"].get<std::string>().starts_with(
      "\"Mix\" holds 8 but is drawn as a total at 107"))
      << floating.dump();
  EXPECT_TRUE(floating["issues"][1]["summary"].get<std::string>().starts_with(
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

// The roads an edit of the data takes to the page: edit_chart alone, an edit_chart step of
// apply_chart_ops, checked as the batch checks it, and the chart's own get_chart_data sent back
// by set_chart_data with the new table, with its marks as read or without its setup.
enum class EditRoad { edit_chart, apply_chart_ops, set_chart_data, set_chart_data_bare };
constexpr EditRoad kEditRoads[] = {EditRoad::edit_chart, EditRoad::apply_chart_ops, EditRoad::set_chart_data,
                                   EditRoad::set_chart_data_bare};
const char* road_name(EditRoad road) {
  switch (road) {
    case EditRoad::edit_chart: return "edit_chart";
    case EditRoad::apply_chart_ops: return "apply_chart_ops";
    case EditRoad::set_chart_data: return "set_chart_data with its marks as read";
    case EditRoad::set_chart_data_bare: return "set_chart_data without its setup";
  }
  return "";
}

OpOutcome edited(Json& doc, EditRoad road, const Json& categories, const Json& values) {
  const Json args{{"categories", categories}, {"series", {{{"name", "V"}, {"values", values}}}}};
  if (road == EditRoad::edit_chart) return chart_document_apply(doc, "edit", args);
  if (road == EditRoad::set_chart_data || road == EditRoad::set_chart_data_bare) {
    Json data = doc;  // what get_chart_data answers
    ChartTable table;
    for (const Json& c : categories) table.categories.push_back(c.get<std::string>());
    ChartSeriesRow row{"V", {}};
    for (const Json& v : values) row.values.push_back(v.get<double>());
    table.series.push_back(std::move(row));
    chart_table_store(data, table);
    if (road == EditRoad::set_chart_data_bare) data.erase("setup");
    return chart_document_apply(doc, "set_chart_data", Json{{"chart_data", data}});
  }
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

// A bridge edited column by column, checked after each edit against the totals it must draw and,
// where given, what the reply must say of them.
struct EditStep {
  Json categories, values;
  std::set<std::size_t> totals;
  const char* said = nullptr;
};

std::vector<std::string> edit_faults(Json doc, EditRoad road, const std::vector<EditStep>& steps) {
  std::vector<std::string> faults;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const EditStep& step = steps[i];
    const OpOutcome outcome = edited(doc, road, step.categories, step.values);
    if (!outcome.ok) return {"edit " + std::to_string(i) + " refused: " + outcome.error};
    if (outcome.details.contains("not_applied"))
      faults.push_back("after edit " + std::to_string(i) + ": partially applied " + outcome.details.dump());
    bool said = !step.said;
    for (const Json& w : outcome.details.value("warnings", Json::array()))
      said = said || w.get<std::string>().find(step.said) != std::string::npos;
    if (!said)
      faults.push_back("after edit " + std::to_string(i) + ": the reply does not say " + step.said + ": " +
                       outcome.details.dump());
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
    for (const EditRoad road : kEditRoads)
      EXPECT_EQ(edit_faults(c.doc, road, c.steps), std::vector<std::string>{}) << c.name << " by " << road_name(road);
}

// Bridges edited as people roll them forward and extend them: the first column is the opening, a
// total keeps its role while its cell holds the running total before it, a column the edit adds
// whose cell holds the running total is a total, and a step stays a step, on every road, for a
// chart stored with its recipe's id and for one stored before charts kept it.
TEST(ChartBridges, RolledForwardExtendedAndReSubtotalledBridgesKeepTheTotalsTheirCellsHold) {
  struct Case {
    const char* name;
    Json doc;
    std::vector<EditStep> steps;
  };
  const Json h1_bridge = Json::parse(R"(["FY24","Price","Volume","H1","Mix","FY25"])");
  const Case cases[] = {
      {"a plain bridge rolled forward a period",
       waterfall_marked(Json::parse(R"(["FY25","Price","Volume","FY26"])"), Json::parse("[100, 12, -5, 107]"),
                        marks_of({{3, true}})),
       {{Json::parse(R"(["FY26","Price","Volume","FY27"])"), Json::parse("[107, 9, -2, 114]"), {3},
         "\"FY26\" is now the first column, the bridge's opening"}}},
      {"a revenue bridge extended by a year", created("revenue-bridge", kFourColumns, kFourValues, Json::array()),
       {{Json::parse(R"(["FY24","Price","Volume","FY25","Uplift","FY26"])"), Json::parse("[100, 12, -5, 107, 9, 116]"),
         {3, 5}, "\"FY26\" (columnIndex 5) is new and holds 116"}}},
      {"a revenue bridge extended by one step", created("revenue-bridge", kFourColumns, kFourValues, Json::array()),
       {{Json::parse(R"(["FY24","Price","Volume","FY25","Uplift"])"), Json::parse("[100, 12, -5, 107, 9]"), {3}}}},
      {"a cascade given a row after its last subtotal",
       created("pl-cascade", Json::parse(R"(["Revenue","Cost of sales","Gross profit","Opex","EBIT"])"),
               Json::parse("[640, -371, 269, -186, 83]"), Json::array()),
       {{Json::parse(R"(["Revenue","Cost of sales","Gross profit","Opex","EBIT","Tax"])"),
         Json::parse("[640, -371, 269, -186, 83, -70]"), {2, 4}}}},
      {"a column put before the closing",
       created("revenue-bridge", kRevenueBridge, kRevenueValues, marks_of({{3, true}})),
       {{Json::parse(R"(["FY24","Price","Volume","H1 FY25","Mix","FX","Promo","FY25"])"),
         Json::parse("[100, 12, -5, 107, 8, -3, 2, 114]"), {3, 7}}}},
      {"a marked subtotal removed and put back",
       waterfall_marked(h1_bridge, Json::parse("[100, 12, -5, 107, 8, 115]"), marks_of({{3, true}, {5, true}})),
       {{Json::parse(R"(["FY24","Price","Volume","Mix","FY25"])"), Json::parse("[100, 12, -5, 8, 115]"), {4}},
        {h1_bridge, Json::parse("[100, 12, -5, 107, 8, 115]"), {3, 5}, "\"H1\" (columnIndex 3) is new"}}},
  };
  for (const Case& c : cases) {
    Json stored_before_recipes = c.doc;
    stored_before_recipes.erase("recipe");
    for (const EditRoad road : kEditRoads) {
      EXPECT_EQ(edit_faults(c.doc, road, c.steps), std::vector<std::string>{}) << c.name << " by " << road_name(road);
      EXPECT_EQ(edit_faults(stored_before_recipes, road, c.steps), std::vector<std::string>{})
          << c.name << " by " << road_name(road) << ", stored without its recipe";
    }
  }
}

// A recipe bridge's data given whole, without marks, to a window that held no chart: the recipe's
// totals are found again where their cells hold their running totals.
TEST(ChartBridges, ARecipeBridgesDataGivenWithoutMarksFindsItsTotalsAgain) {
  struct Case {
    const char* recipe;
    Json categories, values;
    std::set<std::size_t> totals;
  };
  const Case cases[] = {
      {"revenue-bridge", kSixColumns, kSixValues, {5}},
      {"pl-cascade", Json::parse(R"(["Revenue","Cost of sales","Gross profit","Opex","EBIT"])"),
       Json::parse("[640, -371, 269, -186, 83]"), {2, 4}},
      // A closing whose cell holds another number is a step, and check_chart is left to ask.
      {"revenue-bridge", kFourColumns, Json::parse("[100, 12, -5, 9]"), {}},
  };
  for (const Case& c : cases) {
    Json data = created(c.recipe, c.categories, c.values, Json::array());
    data.erase("setup");
    Json doc = nullptr;
    const OpOutcome set = chart_document_apply(doc, "set_chart_data", Json{{"chart_data", data}});
    ASSERT_TRUE(set.ok) << set.error;
    EXPECT_EQ(totals_of(doc), c.totals) << c.recipe;
    EXPECT_EQ(bridge_faults(doc, numbers(c.values), c.totals), std::vector<std::string>{}) << c.recipe;
    EXPECT_FALSE(set.details.contains("not_applied")) << set.details.dump();
  }
}

// check_chart names each column whose cell its role contradicts: every step that holds the running
// total before it, every total drawn at another number than its cell; and an operation that leaves
// a total drawn off its cell says both numbers and is not "applied" plainly.
TEST(ChartBridges, CheckChartNamesEveryColumnWhoseCellItsRoleContradicts) {
  struct Case {
    const char* name;
    Json values;
    Json marks;
    std::vector<std::string> named;  // the start of each issue's summary, in column order
  };
  const Json h1_bridge = Json::parse(R"(["FY24","Price","Volume","H1","Mix","FY25"])");
  const Case cases[] = {
      {"an unmarked subtotal and closing", Json::parse("[100, 12, -5, 107, 8, 115]"), Json::array(),
       {"\"H1\" holds 107, the total of the columns before it: mark it a total?",
        "\"FY25\" holds 115, the total of the columns before it: mark it a total?"}},
      {"a marked subtotal", Json::parse("[100, 12, -5, 107, 8, 115]"), marks_of({{3, true}}),
       {"\"FY25\" holds 115, the total of the columns before it: mark it a total?"}},
      {"both marked", Json::parse("[100, 12, -5, 107, 8, 115]"), marks_of({{3, true}, {5, true}}), {}},
      {"a subtotal left stale", Json::parse("[100, 15, -5, 107, 8, 118]"), marks_of({{3, true}, {5, true}}),
       {"\"H1\" holds 107 but is drawn as a total at 110"}},
      {"the opening marked", Json::parse("[100, 12, -5, 107, 8, 115]"), marks_of({{0, true}, {3, true}, {5, true}}),
       {"\"FY24\" holds 100 but is drawn as a total at 0", "\"H1\" holds 107 but is drawn as a total at 7",
        "\"FY25\" holds 115 but is drawn as a total at 15"}},
      {"steps on purpose", Json::parse("[100, 12, -5, 107, 8, 115]"), marks_of({{3, false}, {5, false}}), {}},
      {"a driver as large as the opening", Json::parse("[100, 100, -5, 195, 8, 203]"), marks_of({{3, true}, {5, true}}),
       {}},
  };
  for (const Case& c : cases) {
    Json doc = nullptr;
    ASSERT_TRUE(chart_document_apply(doc, "create",
                                     Json{{"type", "waterfall"}, {"categories", h1_bridge},
                                          {"series", {{{"name", "V"}, {"values", c.values}}}}})
                    .ok);
    const OpOutcome marked = chart_document_apply(doc, "setup_chart_type", Json{{"waterfall", {{"totals", c.marks}}}});
    ASSERT_TRUE(marked.ok) << marked.error;
    auto drawing = chart_draw(doc, {});
    ASSERT_TRUE(drawing.has_value());
    const Json report = chart_check_report(doc, *drawing);
    EXPECT_EQ(report["counts"]["misread"], c.named.size()) << c.name << ": " << report.dump();
    std::vector<std::string> summaries;
    for (const Json& issue : report["issues"]) summaries.push_back(issue["summary"]);
    std::sort(summaries.begin(), summaries.end(), [&](const std::string& a, const std::string& b) {
      return h1_bridge.dump().find(a.substr(0, a.find(' '))) < h1_bridge.dump().find(b.substr(0, b.find(' ')));
    });
    ASSERT_EQ(summaries.size(), c.named.size()) << c.name << ": " << report.dump();
    for (std::size_t i = 0; i < c.named.size(); ++i)
      EXPECT_TRUE(summaries[i].starts_with(c.named[i])) << c.name << ": " << summaries[i];
    // A total drawn off its cell: the marking call says both numbers and counts it not applied.
    const bool off = !c.named.empty() && c.named.front().find("drawn as a total") != std::string::npos;
    EXPECT_EQ(marked.details.contains("not_applied"), off) << c.name << ": " << marked.details.dump();
    if (off) {
      const std::string said = marked.details["warnings"].dump();
      EXPECT_NE(said.find(c.named.front().substr(c.named.front().find("holds"))), std::string::npos) << said;
    }
  }
  // The same total left stale by an edit of a driver: kept, drawn at the running total, and said.
  Json doc = waterfall_marked(h1_bridge, Json::parse("[100, 12, -5, 107, 8, 115]"), marks_of({{3, true}, {5, true}}));
  const OpOutcome outcome = edited(doc, EditRoad::edit_chart, h1_bridge, Json::parse("[100, 15, -5, 107, 8, 118]"));
  ASSERT_TRUE(outcome.ok);
  EXPECT_EQ(totals_of(doc), (std::set<std::size_t>{3, 5}));
  EXPECT_EQ(outcome.details.value("not_applied", 0), 1) << outcome.details.dump();
  EXPECT_NE(outcome.details["warnings"].dump().find("\\\"H1\\\" (columnIndex 3) holds 107 but is drawn as a total at 110"),
            std::string::npos)
      << outcome.details.dump();
}

// setup_chart_type keeps a total's showSegments and startBar, which nothing draws, and says so;
// a mark past the chart's columns marks nothing, and is said too.
TEST(ChartBridges, UndrawnTotalFieldsAreSaidAsKeptAndNotDrawn) {
  Json doc = waterfall_marked(kFourColumns, kFourValues, Json::array());
  const OpOutcome outcome = chart_document_apply(
      doc, "setup_chart_type",
      Json{{"waterfall", {{"totals", Json::parse(R"([{"columnIndex":3,"isTotal":true,"startBar":true,"showSegments":false}])")}}}});
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_EQ(outcome.details.value("not_applied", 0), 2) << outcome.details.dump();
  const std::string said = outcome.details["warnings"].dump();
  for (const char* field : {"waterfall.totals[].startBar is kept", "waterfall.totals[].showSegments is kept"})
    EXPECT_NE(said.find(field), std::string::npos) << field << " in " << said;
  EXPECT_EQ(totals_of(doc), (std::set<std::size_t>{3}));
  const OpOutcome past = chart_document_apply(
      doc, "setup_chart_type", Json{{"waterfall", {{"totals", Json::parse(R"([{"columnIndex":99,"isTotal":true}])")}}}});
  ASSERT_TRUE(past.ok) << past.error;
  EXPECT_EQ(past.details.value("not_applied", 0), 1) << past.details.dump();
  EXPECT_EQ(past.details["warnings"],
            Json::array({"setup_chart_type: waterfall.totals columnIndex 99 is past the chart's 4 columns, so it marks nothing"}));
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

// An edit of a long bridge (a column put before the closing) costs about what the same edit of an
// unmarked waterfall does: the rule walks the columns once, and its marks are looked up by column.
TEST(ChartBridges, AnEditOfAMarkedBridgeCostsAboutWhatAnUnmarkedOnesDoes) {
  const auto bridge = [](std::size_t columns, bool put_before_closing) {
    ChartTable table;
    ChartSeriesRow row{"V", {}};
    double running = 0;
    for (std::size_t c = 0; c + 1 < columns; ++c) {
      const bool subtotal = c > 0 && c % 10 == 0;
      table.categories.push_back((subtotal ? "S" : "D") + std::to_string(c));
      const double v = subtotal ? running : (c == 0 ? 1000.0 : static_cast<double>(c % 7) - 3);
      if (!subtotal) running += v;
      row.values.push_back(v);
    }
    if (put_before_closing) {
      table.categories.push_back("Late");
      row.values.push_back(5);
      running += 5;
    }
    table.categories.push_back("Closing");
    row.values.push_back(running);
    table.series.push_back(std::move(row));
    return table;
  };
  const auto args_of = [](const ChartTable& t) {
    Json values = Json::array();
    for (const auto& v : t.series[0].values) values.push_back(*v);
    return Json{{"categories", t.categories}, {"series", {{{"name", "V"}, {"values", values}}}}};
  };
  for (const std::size_t columns : {80u, 800u, 8000u}) {
    const ChartTable before = bridge(columns, false), after = bridge(columns, true);
    Json unmarked = nullptr, spec = args_of(before);
    spec["type"] = "waterfall";
    ASSERT_TRUE(chart_document_apply(unmarked, "create", spec).ok);
    Json marks = Json::array();
    for (std::size_t c = 10; c + 1 < columns; c += 10) marks.push_back(Json{{"columnIndex", c}, {"isTotal", true}});
    marks.push_back(Json{{"columnIndex", columns - 1}, {"isTotal", true}});
    Json marked = unmarked;
    ASSERT_TRUE(chart_document_apply(marked, "setup_chart_type", Json{{"waterfall", {{"totals", marks}}}}).ok);
    // The fastest of five runs of each edit, each on a fresh copy of its chart.
    const auto cost = [&](const Json& doc) {
      double best = 1e9;
      for (int run = 0; run < 5; ++run) {
        Json copy = doc;
        const auto t0 = std::chrono::steady_clock::now();
        const OpOutcome outcome = chart_document_apply(copy, "edit", args_of(after));
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        EXPECT_TRUE(outcome.ok) << outcome.error;
        if (&doc == &marked) {
          EXPECT_EQ(totals_of(copy).size(), marks.size()) << columns;
          EXPECT_TRUE(totals_of(copy).contains(columns)) << columns;
          EXPECT_FALSE(outcome.details.contains("not_applied")) << outcome.details.dump().substr(0, 400);
        }
      }
      return best;
    };
    const double with_rule = cost(marked), without = cost(unmarked);
    std::cout << "[bridge edit] " << columns << " columns: " << with_rule << " ms marked, " << without
              << " ms unmarked\n";
    EXPECT_LT(with_rule, 3 * without + 5) << columns << " columns";
  }
}

}  // namespace
}  // namespace pelnor::pages
