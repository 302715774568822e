#pragma once
// The one road by which chart operations reach the Hub: a POST to /mcp/op per operation, the
// report the assistant reads (a reading operation's details as pretty JSON, an editing
// operation's report line by line), and runs of prepared steps summed up one line per step.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/async.h"
#include "base/json.h"
#include "mcp/hub_client.h"
#include "mcp/tools/chart_op_report.h"
#include "mcp/tools/setup_ops.h"
#include "mcp/tools/tool_result.h"

namespace pelnor::mcp::tools {

// The most steps one apply_chart_ops call runs: each is a round trip to the Hub, and the reply
// carries a line for each, so a larger batch would answer late and long.
inline constexpr std::size_t kMaxChartOpsSteps = 200;

// One operation: {"args", "defer_place", "op", "window_label"} to /mcp/op, then its report.
// A failed request gives hub_post_json's text as an error.
base::Task<ChartOpReply> tool_apply_ops(HubClient& hub, std::string op, std::string chart_ref, base::json::Json args,
                                        std::uint16_t port, bool defer_place);

// tool_apply_ops with defer_place false.
base::Task<ChartToolOutcome> tool_apply_ops_future(HubClient& hub, std::string op, std::string chart_ref,
                                                   base::json::Json args, std::uint16_t port);

// A whole chart-operation tool call: "chart_ref" from the arguments, the Hub running, then the
// operation with the whole arguments object.
base::Task<ChartToolOutcome> tool_run_chart_op(HubClient& hub, std::string op, base::json::Json args);

struct ChartOpSummary {
  std::vector<std::string> lines;
  std::optional<std::string> failure;
  std::size_t applied = 0;  // steps applied fully
  // The lines of the steps that changed the chart (applied or partially applied), by index
  // into `lines`; each may be followed by its "    warning: " lines.
  std::vector<std::size_t> changed;
  // Every warning of the run (those said before it first), each once: a step that warns again of
  // what an earlier one said gets no line for it.
  std::vector<std::string> warnings;
  // The step that failed outright: its label, its operation and the error text, and the
  // labels and operations of that step and the ones after it, which were not run.
  struct Failed {
    std::string label, op, error;
    std::vector<std::pair<std::string, std::string>> left;
  };
  std::optional<Failed> failed;
};

// The failure of a new chart's styling where the chart stays: that it exists under its
// chart_ref, and that apply_chart_ops on it with the failed step fixed and the ones after it
// finishes it (create_chart again would make a second chart).
std::string chart_styling_failure_kept(const ChartOpSummary& summary, std::string_view chart_ref);

// Runs the steps in order, one request each, and sums each up in one line plus its warnings;
// stops at the first step that fails outright. The failure message says whether earlier steps
// changed the chart: only then are they to be kept and the rest re-sent. `said`: the warnings
// the reply already holds, not repeated.
base::Task<ChartOpSummary> tool_format_op_result(std::vector<ChartOpStep> steps, HubClient& hub, std::string chart_ref,
                                                 std::uint16_t port, bool defer_place,
                                                 std::vector<std::string> said = {});

}  // namespace pelnor::mcp::tools
