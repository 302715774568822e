#pragma once
// One prepared chart operation of a list: how reports name it, the chart operation to run and
// its arguments. Batches of chart operations are checked into these lists here; the chart tools
// build their own from a new chart's set-up sections and run both kinds one at a time.
//
// Other names of ChartOpStep in older notes: ChartSetupOp (its `op` is the tool name there).
#include <string>

#include "base/json.h"

namespace pelnor::mcp::catalogue {

struct ChartOpStep {
  std::string label;      // how the step is named in reports
  std::string op;         // the chart operation (the chart-op tool's name, "edit" for edit_chart)
  base::json::Json args;  // its arguments; "chart_ref" only when the caller gave one
};
using ChartSetupOp = ChartOpStep;

}  // namespace pelnor::mcp::catalogue
