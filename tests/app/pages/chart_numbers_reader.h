#pragma once
// The numbers sweep's reader for other sweeps of the chart page: the call shapes of format_numbers
// it runs, the roads it runs them by, and its own reading of every label and tick of a drawing
// against the format the calls merge to (chart_numbers_sweep_test.cpp holds them).
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"

namespace pelnor::pages::numbers_sweep {

// What a sweep counted: charts drawn, texts read, charts read wrong, charts drawn otherwise than
// their formats say, charts check_chart calls misread; the first faults and disagreements.
struct Tally {
  std::size_t charts = 0, texts = 0, wrong = 0, faults = 0, flagged = 0;
  std::vector<std::string> disagreements, faulty;
};

// Each call shape (its name, its cases; a case is its calls in turn).
using Calls = std::vector<const char*>;
using Shapes = std::vector<std::pair<std::string, std::vector<Calls>>>;
const Shapes& call_shapes();

// The chart types describe_chart_types lists.
std::vector<std::string> chart_types();
// The sweep's series for a type: two (three for scatter, bubble and bar mekko) over four categories.
base::json::Json series_for(const std::string& type, double magnitude, bool negative);
// The format a case's calls merge to, as the sweep reads the rule.
base::json::Json merged_calls(const std::vector<base::json::Json>& calls);
// Runs a case's calls on the chart by one of the sweep's four roads (0 to 3): empty, or why a step
// was refused.
std::string formatted_by(base::json::Json& doc, int road, const std::vector<base::json::Json>& calls);
// Reads every number of the chart's drawing under `merged` into the tally; `totals`: a waterfall's
// total columns as the rule says they are (else those its document marks).
void read_back(const base::json::Json& doc, const base::json::Json& merged, const std::string& name, Tally& tally,
               const std::optional<std::set<std::size_t>>& totals = std::nullopt);

}  // namespace pelnor::pages::numbers_sweep
