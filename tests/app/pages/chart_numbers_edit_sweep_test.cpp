// The numbers sweep's call shapes, each followed by edits of the chart's columns: one that adds a
// column, one that removes one, one that reorders them and one that does all three, by edit_chart
// and by apply_chart_ops in turn. After each edit every label and tick is read back by the sweep's
// own reader against the format the calls merged to, and a waterfall's totals against the rule:
// a caller's mark stays with its column's name (gone with it), a bridge recipe's totals are its
// last column and the subtotals it names.
//
// Then the edits people make of bridges, on every bridge recipe and on plain waterfalls with and
// without marks: rolled forward a period, extended past the closing, given a step after it, and a
// subtotal removed and put back, by edit_chart, apply_chart_ops and set_chart_data in turn. The
// bridge reader checks each total against its cell and each reply's words against the drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <cmath>
#include <map>

#include "base/text.h"
#include "base/text_join.h"
#include "documents/builtin_docs.h"
#include "mcp/catalogue/edit_checks.h"
#include "mcp/tools/chart_op_report.h"
#include "pages/chart_checks.h"
#include "pages/chart_number_text.h"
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
        // A waterfall's caller marks "B" a subtotal, its cell holding the running total before it
        // through every edit: the mark is to stay with "B".
        Columns now = columns_of(categories, series);
        if (type == "waterfall") totals_at_running_totals(now, {1});
        Json spec = args_of(now);
        spec["type"] = type;
        Json doc = nullptr;
        ASSERT_TRUE(chart_document_apply(doc, "create", spec).ok);
        (void)chart_document_apply(doc, "set_chart_furniture", Json{{"dataLabels", true}});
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
        for (const auto& [edit, names] : edits_of(now.names)) {
          now = rearranged(now, names, 0.58 * magnitude);
          if (const auto b = std::find(names.begin(), names.end(), "B"); type == "waterfall" && b != names.end())
            totals_at_running_totals(now, {static_cast<std::size_t>(b - names.begin())});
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

// Bridges as people edit them.

bool same_value(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)}); }

// The name of the period after a closing: its last number one up ("Revenue FY25": "Revenue
// FY26"), else the name with " next".
std::string next_period(const std::string& name) {
  const std::size_t end = name.find_last_of("0123456789");
  if (end == std::string::npos) return name + " next";
  std::size_t start = end;
  while (start > 0 && std::isdigit(static_cast<unsigned char>(name[start - 1]))) --start;
  return name.substr(0, start) + std::to_string(std::stoi(name.substr(start, end - start + 1)) + 1) + name.substr(end + 1);
}

// A bridge: its columns, and the columns meant as totals (each holding its running total).
struct Bridge {
  Columns columns;
  std::set<std::size_t> totals;
};

Bridge with_totals(Columns c, std::set<std::size_t> totals) {
  totals_at_running_totals(c, totals);
  return {std::move(c), std::move(totals)};
}

// A column put in at `at` with `values` (one per series), the totals after it moved on.
Bridge inserted(const Bridge& b, std::size_t at, const std::string& name, const std::vector<double>& values, bool total) {
  Columns c = b.columns;
  c.names.insert(c.names.begin() + static_cast<std::ptrdiff_t>(at), name);
  for (std::size_t k = 0; k < c.series.size(); ++k)
    c.series[k].second.insert(c.series[k].second.begin() + static_cast<std::ptrdiff_t>(at), values[k]);
  std::set<std::size_t> totals;
  for (std::size_t t : b.totals) totals.insert(t >= at ? t + 1 : t);
  if (total) totals.insert(at);
  return with_totals(std::move(c), std::move(totals));
}

Bridge removed(const Bridge& b, std::size_t at) {
  Columns c = b.columns;
  c.names.erase(c.names.begin() + static_cast<std::ptrdiff_t>(at));
  for (auto& s : c.series) s.second.erase(s.second.begin() + static_cast<std::ptrdiff_t>(at));
  std::set<std::size_t> totals;
  for (std::size_t t : b.totals)
    if (t != at) totals.insert(t > at ? t - 1 : t);
  return with_totals(std::move(c), std::move(totals));
}

// A step's values on each series: 9, 2, 2, ...
std::vector<double> step_values(const Columns& c) {
  std::vector<double> v(c.series.size(), 2.0);
  if (!v.empty()) v[0] = 9;
  return v;
}

// The bridge of the next period: the closing opens it, the drivers move, the subtotals and the
// new closing hold their running totals.
Bridge rolled_forward(const Bridge& b) {
  const std::size_t last = b.columns.names.size() - 1;
  Columns c = b.columns;
  c.names.front() = c.names.back();
  c.names.back() = next_period(b.columns.names.back());
  for (auto& [name, values] : c.series) {
    values.front() = values.back();
    for (std::size_t i = 1; i < last; ++i) values[i] = std::round(values[i] * 0.75) + 1;
  }
  return with_totals(std::move(c), b.totals);
}

// One edit of a bridge case: what it is called, and the bridge after it.
using BridgeEdit = std::pair<std::string, Bridge>;

// The cases of edits: each a run of edits from the bridge as created.
std::vector<std::pair<std::string, std::vector<BridgeEdit>>> bridge_cases(const Bridge& b) {
  std::vector<std::pair<std::string, std::vector<BridgeEdit>>> out;
  const std::size_t n = b.columns.names.size();
  const std::string closing = b.columns.names.back();
  out.push_back({"rolled forward a period", {{"rolled forward", rolled_forward(b)}}});
  const Bridge stepped = inserted(b, n, "Uplift", step_values(b.columns), false);
  const Bridge extended = inserted(stepped, n + 1, next_period(closing), std::vector<double>(b.columns.series.size(), 0), true);
  out.push_back({"extended past its closing", {{"extended by a period", extended}}});
  out.push_back({"given a step after its closing", {{"a step appended", stepped}}});
  // The old closing, a subtotal once extended, removed and put back.
  const Bridge without = removed(extended, n - 1);
  out.push_back({"extended, its old closing removed and put back",
                 {{"extended by a period", extended},
                  {"the old closing removed", without},
                  {"the old closing put back", inserted(without, n - 1, closing, std::vector<double>(b.columns.series.size(), 0), true)}}});
  // Its own first subtotal, where it has one.
  for (std::size_t t : b.totals) {
    if (t == 0 || t + 1 == n) continue;
    const Bridge gone = removed(b, t);
    out.push_back({"its subtotal " + b.columns.names[t] + " removed and put back",
                   {{"the subtotal removed", gone},
                    {"the subtotal put back", inserted(gone, t, b.columns.names[t], std::vector<double>(b.columns.series.size(), 0), true)}}});
    break;
  }
  return out;
}

// Runs one edit of a bridge's data by a road: edit_chart (0), an edit_chart step of
// apply_chart_ops (1), or set_chart_data given the chart's own document with the table replaced
// and its totals as read (2). The reply's text as the tool answers it, or why it was refused.
struct Edited {
  std::string refused, reply;
};
Edited bridge_edited_by(Json& doc, int road, const Columns& c) {
  Json args = args_of(c);
  std::string op = "edit";
  if (road == 1) {
    auto steps = mcp::catalogue::chart_ops_validate_batch(std::vector<Json>{Json{{"tool", "edit_chart"}, {"args", args}}}, "ops");
    if (!steps) return {steps.error(), ""};
    op = steps->at(0).op;
    args = steps->at(0).args;
  } else if (road == 2) {
    Json sent = doc;
    ChartTable table = chart_table_of(doc);
    table.categories = c.names;
    table.series.clear();
    for (const auto& [name, values] : c.series)
      table.series.push_back({name, std::vector<std::optional<double>>(values.begin(), values.end())});
    chart_table_store(sent, table);
    op = "set_chart_data";
    args = Json{{"chart_data", std::move(sent)}};
  }
  const OpOutcome outcome = chart_document_apply(doc, op, args);
  if (!outcome.ok) return {outcome.error, ""};
  return {"", mcp::tools::chart_op_report(op, "chart-1", args, Json{{"details", outcome.details}}).outcome.text};
}

// The reply's lines that warn of something, lower case.
std::vector<std::string> warnings_of(const std::string& reply) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from < reply.size()) {
    const std::size_t end = std::min(reply.find('\n', from), reply.size());
    const std::string line = reply.substr(from, end - from);
    if (line.starts_with("warning: ")) out.push_back(lower(line));
    from = end + 1;
  }
  return out;
}

// Whether a warning names the column (in any case) and, where given, each value as replies say it.
bool warned(const std::vector<std::string>& warnings, const std::string& column, std::initializer_list<double> values) {
  return std::any_of(warnings.begin(), warnings.end(), [&](const std::string& w) {
    if (w.find(lower(column)) == std::string::npos) return false;
    return std::all_of(values.begin(), values.end(), [&](double v) { return w.find(chart_value_said(v)) != std::string::npos; });
  });
}

struct BridgeTally {
  std::size_t charts = 0, faults = 0, unsaid = 0, roles = 0, unchecked = 0;
  std::vector<std::string> faulty;
  std::size_t runs = 0;                      // each bridge's cases by each road
  std::map<std::string, std::size_t> cases;  // the faulty charts of each bridge, case and road
  void fault(const std::string& text) {
    if (faulty.size() < 60) faulty.push_back(text);
  }
};

// Reads an edited bridge: each total against its cell, each step whose cell holds the running
// total before it, the roles its cells confirm, and what the reply and check_chart say of them.
// `before`: the names of the columns before the edit and whether each was drawn as a total (case
// aside); `recipe`: the bridge is a recipe's, whose closing is a total; `subtotals`: the names a
// recipe totals wherever they hold their running total.
void read_bridge(const Json& doc, const std::string& reply, const std::string& name,
                 const std::map<std::string, bool>& before, bool recipe, const std::set<std::string>& subtotals,
                 BridgeTally& tally) {
  ++tally.charts;
  const ModelChart model = chart_model_of(doc);
  const std::set<std::size_t> drawn(model.chart.subtotal_points.begin(), model.chart.subtotal_points.end());
  const ChartTable table = chart_table_of(doc);
  auto drawing = chart_draw(doc, {});
  ASSERT_TRUE(drawing.has_value()) << name;
  const Json check = chart_check_report(chart_record_of(doc), *drawing);
  const std::string check_text = lower(check.dump());
  const int misread = check["counts"].value("misread", 0);
  const std::vector<std::string> warnings = warnings_of(reply);
  const bool plainly_applied = reply.find("status: applied") != std::string::npos;
  std::vector<std::string> found;
  // The running total as drawn, and as the cells have it (a column holding the total of the
  // columns before it counted once, as check_chart reads it).
  double running = 0, cells_running = 0;
  const std::size_t n = table.categories.size();
  for (std::size_t c = 0; c < n; ++c) {
    double cell = 0;
    for (const ChartSeriesRow& row : table.series)
      if (c < row.values.size() && row.values[c]) cell += *row.values[c];
    const std::string& column = table.categories[c];
    const bool total = drawn.contains(c), holds = c > 0 && !same_value(running, 0) && same_value(cell, running);
    const bool holds_cells = c > 0 && !same_value(cells_running, 0) && same_value(cell, cells_running);
    if (!holds_cells) cells_running += cell;
    const std::string said_cell = chart_value_said(cell), said_running = chart_value_said(running);
    // The roles the cells confirm: the opening is a step; a column that was a total, a recipe's
    // subtotal, and a closing that is new or a recipe's are totals while their cells hold the
    // running total before them (a step stays a step, and is said).
    if (c == 0 && total) found.push_back("role: the opening \"" + column + "\" is drawn as a total");
    const auto was = before.find(lower(column));
    const bool confirmed = holds && ((was != before.end() && was->second) || subtotals.contains(lower(column)) ||
                                     (c + 1 == n && (recipe || was == before.end())));
    if (confirmed && !total) found.push_back("role: \"" + column + "\" holds its running total " + said_running + " and is drawn as a step");
    if (total && !same_value(cell, running)) {
      // A total drawn at another value than its cell: said by the reply, naming both, and
      // called misread by check_chart.
      if (!warned(warnings, column, {cell, running}))
        found.push_back(std::string(plainly_applied ? "\"status: applied\"" : "the reply") + " says nothing of total \"" + column +
                        "\" drawn at " + said_running + " over its cell " + said_cell);
      if (misread == 0) found.push_back("check: check_chart counts no misread for total \"" + column + "\" at " + said_running + " over " + said_cell);
    }
    if (!total && (holds || holds_cells)) {
      const std::string said = chart_value_said(cell);
      if (!warned(warnings, column, {}))
        found.push_back(std::string(plainly_applied ? "\"status: applied\"" : "the reply") + " says nothing of step \"" + column +
                        "\" whose cell holds the running total " + said);
      if (check_text.find(lower(column)) == std::string::npos)
        found.push_back("check: check_chart does not name step \"" + column + "\" holding the running total " + said);
    }
    if (!total) running += cell;
  }
  if (found.empty()) return;
  ++tally.faults;
  for (const std::string& f : found) {
    tally.roles += f.starts_with("role:");
    tally.unchecked += f.starts_with("check:");
    tally.unsaid += !f.starts_with("role:") && !f.starts_with("check:");
  }
  tally.fault(name + ": " + base::join(found, "; "));
}

// The names of a document's columns, lower case, and whether each is drawn as a total.
std::map<std::string, bool> drawn_totals(const Json& doc) {
  std::map<std::string, bool> out;
  const ModelChart model = chart_model_of(doc);
  const ChartTable table = chart_table_of(doc);
  for (const std::string& c : table.categories) out[lower(c)] = false;
  for (std::size_t c : model.chart.subtotal_points)
    if (c < table.categories.size()) out[lower(table.categories[c])] = true;
  return out;
}

TEST(ChartNumbersEditSweep, BridgesRolledForwardExtendedAndGivenBackASubtotalDrawEachTotalOnItsCellOrSaySo) {
  // The bridges: every recipe's worked example, and plain waterfalls whose caller marks the
  // closing, a subtotal and the closing (on one series and on two), or nothing.
  struct Start {
    std::string name, recipe;
    Bridge bridge;
    bool marked = false;
    std::set<std::string> subtotals;
  };
  std::vector<Start> starts;
  for (const Json& recipe : Json::parse(documents::builtin_recipes_json())) {
    if (recipe.value("type", "") != "waterfall") continue;
    const Columns c = columns_of(recipe["example"]["categories"], recipe["example"]["series"]);
    Start s{"recipe " + recipe["id"].get<std::string>(), recipe["id"], with_totals(c, recipe_totals(recipe, c.names)), false, {}};
    if (const Json* list = base::json::find(recipe, {"build", "waterfallSubtotals"}); list && list->is_array())
      for (const Json& name : *list) s.subtotals.insert(lower(name.get<std::string>()));
    starts.push_back(std::move(s));
  }
  const Columns closing{{"FY25", "Price", "Volume", "FY26"}, {{"Revenue", {100, 12, -5, 0}}}};
  const Columns half{{"FY24", "Price", "Volume", "H1", "Mix", "FY25"}, {{"Revenue", {100, 12, -5, 0, 8, 0}}}};
  const Columns two{{"FY24", "Price", "Volume", "H1", "Mix", "FY25"},
                    {{"Core", {80, 10, -4, 0, 5, 0}}, {"New", {20, 2, -1, 0, 3, 0}}}};
  starts.push_back({"waterfall marking its closing", "", with_totals(closing, {3}), true, {}});
  starts.push_back({"waterfall marking a subtotal and its closing", "", with_totals(half, {3, 5}), true, {}});
  starts.push_back({"waterfall of two series marking a subtotal and its closing", "", with_totals(two, {3, 5}), true, {}});
  starts.push_back({"waterfall whose cells hold a subtotal, unmarked", "", with_totals(half, {3, 5}), false, {}});

  static const char* const kRoads[] = {"edit_chart", "apply_chart_ops", "set_chart_data"};
  std::vector<const sweep::Calls*> every_case;
  for (const auto& entry : sweep::call_shapes())
    for (const sweep::Calls& calls : entry.second) every_case.push_back(&calls);
  std::size_t next_case = 0;
  BridgeTally tally;
  sweep::Tally numbers;
  for (const Start& start : starts) {
    for (const auto& [what, edits] : bridge_cases(start.bridge)) {
      for (int road = 0; road < 3; ++road) {
        ++tally.runs;
        Json spec = args_of(start.bridge.columns);
        if (start.recipe.empty()) spec["type"] = "waterfall";
        else spec["recipe"] = start.recipe;
        Json doc = nullptr;
        ASSERT_TRUE(chart_document_apply(doc, "create", spec).ok) << start.name;
        (void)chart_document_apply(doc, "set_chart_furniture", Json{{"dataLabels", true}});
        if (start.marked) {
          Json marks = Json::array();
          for (std::size_t t : start.bridge.totals) marks.push_back(Json{{"columnIndex", t}, {"isTotal", true}});
          ASSERT_TRUE(chart_document_apply(doc, "setup_chart_type", Json{{"waterfall", {{"totals", marks}}}}).ok);
        }
        // A number format of the numbers sweep in turn, read back on every edit.
        const sweep::Calls& calls = *every_case[next_case++ % every_case.size()];
        std::vector<Json> parsed;
        for (const char* c : calls) parsed.push_back(Json::parse(c));
        const Json merged = sweep::merged_calls(parsed);
        const std::string refused = sweep::formatted_by(doc, road, parsed);
        for (const auto& [edit, after] : edits) {
          const std::string at = start.name + " " + what + " by " + kRoads[road] + ", after " + edit;
          const std::map<std::string, bool> before = drawn_totals(doc);
          const Edited e = bridge_edited_by(doc, road, after.columns);
          const std::size_t faults = tally.faults;
          if (!e.refused.empty()) {
            ++tally.charts, ++tally.faults;
            tally.fault(at + ": refused: " + e.refused);
          } else {
            read_bridge(doc, e.reply, at, before, !start.recipe.empty(), start.subtotals, tally);
          }
          if (tally.faults > faults) ++tally.cases[start.name + " " + what + " by " + kRoads[road]];
          if (!e.refused.empty()) break;
          // Its labels as the drawing stands its totals (the bridge reader judges the totals).
          const auto drawn = chart_model_of(doc).chart.subtotal_points;
          if (refused.empty()) sweep::read_back(doc, merged, at, numbers, std::set<std::size_t>(drawn.begin(), drawn.end()));
        }
      }
    }
  }
  std::cout << "[edit sweep] bridge edits: " << tally.charts << " charts, " << tally.faults
            << " drawn otherwise than their cells confirm or said otherwise (" << tally.roles << " roles, "
            << tally.unsaid << " left unsaid by the reply, " << tally.unchecked << " passed by check_chart) in "
            << tally.cases.size() << " of " << tally.runs << " cases; numbers: " << numbers.texts << " texts read, " << numbers.faults
            << " drawn otherwise than their formats say\n";
  std::string cases;
  for (const auto& [which, n] : tally.cases) cases += "\n  " + which + ": " + std::to_string(n);
  EXPECT_EQ(tally.faults, 0u) << "faulty cases:" << cases << "\nfirst faults:\n" << base::join(tally.faulty, "\n");
  EXPECT_EQ(numbers.faults, 0u) << testing::PrintToString(numbers.faulty);
}

}  // namespace
}  // namespace pelnor::pages
