// The numbers sweep's call shapes, each followed by edits of the chart's columns: one that adds a
// column, one that removes one, one that reorders them and one that does all three, by edit_chart
// and by apply_chart_ops in turn. After each edit every label and tick is read back by the sweep's
// own reader against the format the calls merged to, and a waterfall's totals against the rule:
// a caller's mark stays with its column's name (gone with it), a bridge recipe's totals are its
// last column and the subtotals it names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <map>

#include "base/text.h"
#include "documents/builtin_docs.h"
#include "mcp/catalogue/edit_checks.h"
#include "pages/chart_document.h"
#include "pages/chart_drawing.h"
#include "tests/app/pages/chart_numbers_reader.h"

namespace pelnor::pages {
namespace {

using base::json::Json;
namespace sweep = numbers_sweep;

// A chart's data as the edits see it: categories, and each series' values by category.
struct Columns {
  std::vector<std::string> names;
  std::vector<std::pair<std::string, std::vector<double>>> series;
};

Columns columns_of(const Json& categories, const Json& series) {
  Columns out;
  for (const Json& c : categories) out.names.push_back(c.get<std::string>());
  for (const Json& s : series) {
    std::vector<double> values;
    for (const Json& v : s["values"]) values.push_back(v.get<double>());
    out.series.emplace_back(s["name"].get<std::string>(), std::move(values));
  }
  return out;
}

Json args_of(const Columns& c) {
  Json series = Json::array();
  for (const auto& [name, values] : c.series) series.push_back(Json{{"name", name}, {"values", values}});
  return Json{{"categories", c.names}, {"series", std::move(series)}};
}

// The columns in a new order of names: an old name keeps its values, a new one takes `fresh`.
Columns rearranged(const Columns& c, const std::vector<std::string>& names, double fresh) {
  Columns out{names, {}};
  for (const auto& [series, values] : c.series) {
    std::vector<double> kept;
    for (const std::string& n : names) {
      const auto at = std::find(c.names.begin(), c.names.end(), n);
      kept.push_back(at == c.names.end() ? fresh : values[static_cast<std::size_t>(at - c.names.begin())]);
    }
    out.series.emplace_back(series, std::move(kept));
  }
  return out;
}

// The four edits of the columns, each from the columns the one before left.
std::vector<std::pair<std::string, std::vector<std::string>>> edits_of(const std::vector<std::string>& names) {
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  std::vector<std::string> n = names;
  n.insert(n.begin() + 1, "Added");
  out.emplace_back("a column added", n);
  n.erase(n.begin() + 2);
  out.emplace_back("a column removed", n);
  std::swap(n[1], n[2]);
  out.emplace_back("columns reordered", n);
  std::reverse(n.begin() + 1, n.end() - 1);
  n.erase(n.begin() + 1);
  n.insert(n.end() - 1, "Another");
  out.emplace_back("a column added, one removed and the rest reordered", n);
  return out;
}

// Runs one edit of the data by a road: edit_chart (0) or an edit_chart step of apply_chart_ops (1).
std::string edited_by(Json& doc, int road, const Json& args) {
  mcp::catalogue::ChartOpStep step{"edit_chart", "edit", args};
  if (road == 1) {
    auto steps = mcp::catalogue::chart_ops_validate_batch(std::vector<Json>{Json{{"tool", "edit_chart"}, {"args", args}}}, "ops");
    if (!steps) return steps.error();
    step = steps->at(0);
  }
  const OpOutcome outcome = chart_document_apply(doc, step.op, step.args);
  return outcome.ok ? "" : outcome.error;
}

std::string lower(std::string_view text) { return base::to_lower(base::trim(text)); }

// A bridge recipe's totals on the given columns, as the rule says: its last column and the
// subtotals it names, by their whole name, case aside.
std::set<std::size_t> recipe_totals(const Json& recipe, const std::vector<std::string>& names) {
  std::set<std::size_t> out{names.size() - 1};
  std::set<std::string> subtotals;
  if (const Json* list = base::json::find(recipe, {"build", "waterfallSubtotals"}); list && list->is_array())
    for (const Json& s : *list) subtotals.insert(lower(s.get<std::string>()));
  for (std::size_t c = 1; c + 1 < names.size(); ++c)
    if (subtotals.contains(lower(names[c]))) out.insert(c);
  return out;
}

// Reads the chart back, and for a waterfall its totals as the drawing stands them against the
// rule's (and, for a bridge whose totals hold their running totals, that nothing is said of
// them): a chart counts once however many of its numbers are wrong.
void read_edited(const Json& doc, const Json& merged, const std::string& name, sweep::Tally& tally,
                 const std::optional<std::set<std::size_t>>& totals, bool quiet) {
  const std::size_t faults = tally.faults;
  sweep::read_back(doc, merged, name, tally, totals);
  if (!totals) return;
  const ModelChart model = chart_model_of(doc);
  const auto& drawn = model.chart.subtotal_points;
  std::optional<std::string> wrong;
  if (std::set<std::size_t>(drawn.begin(), drawn.end()) != *totals) wrong = "totals drawn at " + testing::PrintToString(drawn);
  else if (quiet && model.note) wrong = *model.note;
  if (!wrong) return;
  if (tally.faults == faults) ++tally.faults;
  if (tally.faulty.size() < 40) tally.faulty.push_back(name + ": " + *wrong);
}

// Each total column holds its running total, so that only the marks decide how it is drawn.
void totals_at_running_totals(Columns& c, const std::set<std::size_t>& totals) {
  double running = 0;
  for (std::size_t i = 0; i < c.names.size(); ++i) {
    double step = 0;
    for (const auto& s : c.series) step += s.second[i];
    if (!totals.contains(i)) {
      running += step;
      continue;
    }
    for (std::size_t k = 0; k < c.series.size(); ++k) c.series[k].second[i] = k == 0 ? running : 0;
  }
}

void report(const std::string& what, const sweep::Tally& t) {
  std::cout << "[edit sweep] " << what << ": " << t.charts << " charts, " << t.texts << " texts read, " << t.wrong
            << " charts read wrong, " << t.flagged << " called misread by check_chart, " << t.faults
            << " drawn otherwise than their formats and totals say\n";
}

TEST(ChartNumbersEditSweep, EveryCallShapeReadsAsAskedAfterEditsOfTheColumns) {
  const std::vector<std::string> types = sweep::chart_types();
  ASSERT_EQ(types.size(), 14u);
  const double magnitudes[] = {0.05, 3, 42, 8200, 51000, 730000, 4.6e6, 2.9e8, 3.2e9};
  std::size_t turn = 0;
  sweep::Tally all;
  for (const auto& [shape, cases] : sweep::call_shapes()) {
    sweep::Tally tally;
    for (const std::string& type : types) {
      for (const sweep::Calls& calls : cases) {
        ++turn;
        const double magnitude = magnitudes[(turn * 5) % std::size(magnitudes)];
        const int road = static_cast<int>(turn % 4);
        std::vector<Json> parsed;
        for (const char* c : calls) parsed.push_back(Json::parse(c));
        const Json merged = sweep::merged_calls(parsed);
        const Json categories = Json::array({"A", "B", "C", "D"});
        const Json series = sweep::series_for(type, magnitude, turn % 3 == 0);
        Json doc = nullptr;
        ASSERT_TRUE(chart_document_apply(doc, "create", Json{{"type", type}, {"categories", categories}, {"series", series}}).ok);
        (void)chart_document_apply(doc, "set_chart_furniture", Json{{"dataLabels", true}});
        // A waterfall's caller marks "B" a subtotal: the mark is to stay with "B".
        if (type == "waterfall")
          (void)chart_document_apply(doc, "setup_chart_type",
                                     Json{{"waterfall", {{"totals", {{{"columnIndex", 1}, {"isTotal", true}}}}}}});
        std::string name = type + " ";
        for (const char* c : calls) name += std::string(c) + " ";
        name += "at " + std::to_string(magnitude);
        if (const std::string refused = sweep::formatted_by(doc, road, parsed); !refused.empty()) {
          ++tally.charts, ++tally.wrong, ++tally.faults;
          if (tally.faulty.size() < 40) tally.faulty.push_back(name + ": refused: " + refused);
          continue;
        }
        Columns now = columns_of(categories, series);
        for (const auto& [edit, names] : edits_of(now.names)) {
          now = rearranged(now, names, 0.58 * magnitude);
          const std::string at = name + " after " + edit;
          if (const std::string refused = edited_by(doc, static_cast<int>(turn % 2), args_of(now)); !refused.empty()) {
            ++tally.charts, ++tally.faults;
            if (tally.faulty.size() < 40) tally.faulty.push_back(at + ": edit refused: " + refused);
            continue;
          }
          std::optional<std::set<std::size_t>> totals;
          if (type == "waterfall") {
            totals.emplace();
            if (const auto b = std::find(names.begin(), names.end(), "B"); b != names.end())
              totals->insert(static_cast<std::size_t>(b - names.begin()));
          }
          read_edited(doc, merged, at, tally, totals, false);
        }
      }
    }
    report(shape, tally);
    EXPECT_EQ(tally.faults, 0u) << shape << ": " << testing::PrintToString(tally.faulty);
    EXPECT_TRUE(tally.disagreements.empty()) << shape << ": " << testing::PrintToString(tally.disagreements);
  }

  // Each bridge recipe's worked example, with a case of each shape in turn, through the same edits
  // of its drivers (the closing column stays last).
  sweep::Tally bridges;
  std::size_t next_case = 0;
  std::vector<const sweep::Calls*> every_case;
  for (const auto& entry : sweep::call_shapes())
    for (const sweep::Calls& calls : entry.second) every_case.push_back(&calls);
  for (const Json& recipe : Json::parse(documents::builtin_recipes_json())) {
    if (recipe.value("type", "") != "waterfall") continue;
    const std::string id = recipe["id"];
    Columns now = columns_of(recipe["example"]["categories"], recipe["example"]["series"]);
    totals_at_running_totals(now, recipe_totals(recipe, now.names));
    for (int road = 0; road < 4; ++road) {
      const sweep::Calls& calls = *every_case[next_case++ % every_case.size()];
      std::vector<Json> parsed;
      for (const char* c : calls) parsed.push_back(Json::parse(c));
      const Json merged = sweep::merged_calls(parsed);
      Json spec = args_of(now);
      spec["recipe"] = id;
      Json doc = nullptr;
      ASSERT_TRUE(chart_document_apply(doc, "create", spec).ok) << id;
      (void)chart_document_apply(doc, "set_chart_furniture", Json{{"dataLabels", true}});
      std::string name = "recipe " + id + " ";
      for (const char* c : calls) name += std::string(c) + " ";
      if (const std::string refused = sweep::formatted_by(doc, road, parsed); !refused.empty()) {
        ++bridges.charts, ++bridges.wrong, ++bridges.faults;
        if (bridges.faulty.size() < 40) bridges.faulty.push_back(name + ": refused: " + refused);
        continue;
      }
      Columns edited = now;
      for (const auto& [edit, names] : edits_of(now.names)) {
        edited = rearranged(edited, names, 7);
        const std::set<std::size_t> totals = recipe_totals(recipe, names);
        totals_at_running_totals(edited, totals);
        const std::string at = name + "after " + edit;
        if (const std::string refused = edited_by(doc, road % 2, args_of(edited)); !refused.empty()) {
          ++bridges.charts, ++bridges.faults;
          if (bridges.faulty.size() < 40) bridges.faulty.push_back(at + ": edit refused: " + refused);
          continue;
        }
        read_edited(doc, merged, at, bridges, totals, true);
      }
    }
  }
  report("bridge recipes", bridges);
  EXPECT_EQ(bridges.faults, 0u) << testing::PrintToString(bridges.faulty);
  EXPECT_TRUE(bridges.disagreements.empty()) << testing::PrintToString(bridges.disagreements);
}

}  // namespace
}  // namespace pelnor::pages
