#pragma once
// Two small result writers: the one-line summary of a chart's layout check, and the lines
// that tell which recipe a chart was created from.
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace pelnor::mcp::tools {

// "check: ok", "check: unreadable report", or
// "check: <n> <count>, ... (check_chart on this chart_ref has the details)" with the non-zero
// counts of clipped, collisions, unreadable, degenerate, mislabelled and illegalBreaks ("empty
// plot" when there is none), then "; data labels: <how they differ from what was asked>". What the report lists under "not_measured" is named and never passed: "check:
// ok for what was measured; not measured: ..." or "...; not measured: ..." after the counts.
std::string tool_check_report(std::string_view report_text);

// "recipe: ...", "recipe_data: worked example (...)" and one "recipe_note: ..." per note of the
// creation reply's "details"; none without a "recipe" text.
std::vector<std::string> recipe_result_notes(const base::json::Json& reply);

}  // namespace pelnor::mcp::tools
