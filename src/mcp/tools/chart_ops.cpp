/*
 * Sends chart operations to the Hub and turns the answers into outcomes, one at a time or as a run
 * of steps. tool_apply_ops makes the request and has chart_op_report write the report;
 * tool_run_chart_op and tool_apply_ops_future wrap it for a single call. tool_format_op_result
 * awaits it once per step, in order, and gathers a ChartOpSummary from the returned facts. When a
 * run stops early, chart_styling_failure_kept can turn that summary into instructions for
 * finishing the chart.
 */
#include "mcp/tools/chart_ops.h"

#include <algorithm>

#include "mcp/tools/tool_args.h"

namespace pelnor::mcp::tools {

namespace {

using base::json::Json;

// Recognises by wording the errors that mean a step had no effect to make. The run treats these as
// skips and goes on, so a change to one of these phrases where the error is written would turn
// such a skip into a failure that ends the run.
bool nothing_to_change(std::string_view error) {
  return error.find("produced no changes") != std::string_view::npos ||
         error.find("requires at least one") != std::string_view::npos ||
         error.find("No supported edit provided") != std::string_view::npos;
}

}  // namespace

base::Task<ChartOpReply> tool_apply_ops(HubClient& hub, std::string op, std::string chart_ref, Json args,
                                        std::uint16_t port, bool defer_place) {
  Json body = Json::object();
  body["window_label"] = chart_ref;
  body["op"] = op;
  // Copied and not moved, because the report below reads the requested canvas from the same
  // arguments.
  body["args"] = args;
  body["defer_place"] = defer_place;
  auto request = hub_post_json(hub, port, "/mcp/op", std::move(body));
  base::Result<Json> reply = co_await std::move(request);
  if (!reply) {
    // An operation whose answer was lost may have changed the chart.
    co_return ChartOpReply{{hub_write_failure_text("/mcp/op", reply.error(),
                                                   "read the chart with get_chart_state before sending this step again"),
                            true, {}},
                           std::nullopt};
  }
  co_return chart_op_report(op, chart_ref, args, *reply);
}

base::Task<ChartToolOutcome> tool_apply_ops_future(HubClient& hub, std::string op, std::string chart_ref, Json args,
                                                   std::uint16_t port) {
  auto task = tool_apply_ops(hub, std::move(op), std::move(chart_ref), std::move(args), port, false);
  ChartOpReply reply = co_await std::move(task);
  co_return std::move(reply.outcome);
}

// The chart_ref is read out before the arguments are moved on, and the arguments travel whole,
// with chart_ref still among them.
base::Task<ChartToolOutcome> tool_run_chart_op(HubClient& hub, std::string op, Json args) {
  base::Result<std::string> chart_ref = tool_require_chart_ref(args);
  if (!chart_ref) co_return ChartToolOutcome{chart_ref.error(), true, {}};
  auto ensure = hub_ensure_running(hub);
  base::Result<std::uint16_t> port = co_await std::move(ensure);
  if (!port) co_return ChartToolOutcome{port.error(), true, {}};
  auto task = tool_apply_ops_future(hub, std::move(op), std::move(*chart_ref), std::move(args), *port);
  co_return co_await std::move(task);
}

base::Task<ChartOpSummary> tool_format_op_result(std::vector<ChartOpStep> steps, HubClient& hub, std::string chart_ref,
                                                 std::uint16_t port, bool defer_place, std::vector<std::string> said) {
  ChartOpSummary summary;
  // Seeding the list with warnings already told makes the duplicate test below hold back their
  // lines too.
  summary.warnings = std::move(said);
  for (std::size_t at = 0; at < steps.size(); ++at) {
    ChartOpStep& step = steps[at];
    const std::string head = "  " + step.label + ": ";
    // An empty object asks for no change, so no request is made. Arguments that are not an object
    // do not match and are sent.
    if (step.args.is_object() && step.args.empty()) {
      summary.lines.push_back(head + "skipped (no fields provided)");
      continue;
    }
    auto task = tool_apply_ops(hub, step.op, chart_ref, std::move(step.args), port, defer_place);
    ChartOpReply reply = co_await std::move(task);
    const std::string& text = reply.outcome.text;
    if (reply.outcome.is_error) {
      // Has to be tested before the failure branch, which ends the run.
      if (nothing_to_change(text)) {
        summary.lines.push_back(head + "skipped (" + text + ")");
        continue;
      }
      summary.lines.push_back(head + "FAILED (" + text + ")");
      summary.failed = ChartOpSummary::Failed{step.label, step.op, text, {}};
      // Starts at the failed step itself, so left[0] is the step to fix and the rest are the ones
      // never run. With steps A, B, C and a failure at B, `left` holds B and C.
      for (std::size_t rest = at; rest < steps.size(); ++rest) summary.failed->left.emplace_back(steps[rest].label, steps[rest].op);
      // The advice turns on `changed` and not on `applied`, since a partially applied step has
      // altered the chart although it is not counted as applied.
      summary.failure = "step '" + step.label + "' (" + step.op + ") failed: " + text +
                        (summary.changed.empty()
                             ? ". No earlier step changed the chart; fix this step and re-send it with the ones after it."
                             : ". Earlier steps were applied; fix this step and re-send only the remaining ones.");
      break;
    }
    const ChartOpFacts facts = reply.facts.value_or(ChartOpFacts{});
    if (facts.status == ChartOpFacts::Status::skipped) {
      summary.lines.push_back(head + "skipped (" + facts.reason.value_or("already in that state") + ")");
      continue;
    }
    const bool partial = facts.status == ChartOpFacts::Status::partially_applied;
    std::string line = head + (partial ? "partially applied" : "applied");
    if (facts.id) line += " (id: " + *facts.id + ")";
    // An unset "ready" counts as pending too; only an explicit true leaves the mark off.
    if (facts.ready != true) line += " [render pending]";
    // The index is taken before the line is pushed, so size() is the position that line is about
    // to get. Swapping the two would point one past it.
    summary.changed.push_back(summary.lines.size());
    summary.lines.push_back(std::move(line));
    if (!partial) ++summary.applied;
    for (const std::string& warning : facts.warnings) {
      // Compares whole texts against all warnings so far. If steps 1 and 3 give the same warning,
      // it is printed under step 1 only.
      if (std::find(summary.warnings.begin(), summary.warnings.end(), warning) != summary.warnings.end()) continue;
      summary.warnings.push_back(warning);
      summary.lines.push_back("    warning: " + warning);
    }
  }
  co_return summary;
}

std::string chart_styling_failure_kept(const ChartOpSummary& summary, std::string_view chart_ref) {
  // Without a failed step there is nothing to resume, so the plain failure text is returned, or an
  // empty string.
  if (!summary.failed) return summary.failure.value_or("");
  const ChartOpSummary::Failed& f = *summary.failed;
  std::string ops;
  for (std::size_t i = 0; i < f.left.size(); ++i) {
    if (i > 0) ops += ", ";
    // Operation first, then its label, with the first entry marked as the one to correct: "edit
    // (title, fixed), edit (labels)".
    ops += f.left[i].second + " (" + f.left[i].first + (i == 0 ? ", fixed)" : ")");
  }
  const std::string ref(chart_ref);
  return "step '" + f.label + "' (" + f.op + ") failed: " + f.error + ". The chart exists (chart_ref: " + ref + ")" +
         (summary.changed.empty() ? ", with none of the styling steps applied" : ", with the steps before this one applied") +
         ". Finish it with apply_chart_ops on chart_ref " + ref + " and these ops in order, each with the args of "
         "its section of this call: " + ops + ". Do not create it again: that makes a second chart.";
}

}  // namespace pelnor::mcp::tools
