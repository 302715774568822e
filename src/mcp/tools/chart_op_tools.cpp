// apply_chart_ops and set_chart_data: a checked batch of chart operations run one after
// another, and a whole chart data document loaded into a chart.
#include "app/chart_ref.h"
#include "mcp/catalogue/edit_checks.h"
#include "mcp/tools/chart_data_arg.h"
#include "mcp/tools/chart_ops.h"
#include "mcp/tools/tool_args.h"
#include "mcp/tools/tool_bodies.h"
#include "mcp/tools/unsaved_note.h"

namespace pelnor::mcp::tools {

namespace {

using base::json::Json;


// Builds the names for the error message from the catalogue's own table, so the message follows
// the table when a tool is added or removed.
std::string batchable_list() {
  std::string out;
  for (std::string_view name : catalogue::BATCHABLE_CHART_TOOLS) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

}  // namespace

// Checks everything it can before it touches the Hub: the chart_ref, the shape and size of ops,
// then each step through the catalogue. Only after that is the Hub started and the write begun,
// and the steps run through tool_format_op_result.
base::Task<ChartToolOutcome> tool_apply_chart_ops(HubClient& hub, Json arguments) {
  base::Result<std::string> chart_ref = tool_require_chart_ref(arguments);
  if (!chart_ref) co_return tool_failure(chart_ref.error());
  const Json* ops = base::json::find(arguments, {"ops"});
  if (!ops || !ops->is_array() || ops->empty()) {
    co_return tool_failure("apply_chart_ops requires a non-empty ops array. Each entry is { tool, args } where tool is one of: " +
                      batchable_list() + ".");
  }
  // A batch of exactly 200 steps passes and one of 201 is refused whole, with nothing sent.
  if (ops->size() > kMaxChartOpsSteps) {
    co_return tool_failure("apply_chart_ops takes at most " + std::to_string(kMaxChartOpsSteps) +
                           " ops in one call; this call has " + std::to_string(ops->size()) +
                           ". Send them in batches of up to " + std::to_string(kMaxChartOpsSteps) + ".");
  }
  const std::vector<Json> operations(ops->begin(), ops->end());
  // The batch is validated as a whole before any step is sent, so a bad entry found here leaves
  // the chart untouched.
  base::Result<std::vector<ChartOpStep>> steps = catalogue::chart_ops_validate_batch(operations, "ops");
  if (!steps) co_return tool_failure(steps.error());
  auto ensure = hub_ensure_running(hub);
  base::Result<std::uint16_t> port = co_await std::move(ensure);
  if (!port) co_return tool_failure(port.error());

  // Taken now because the steps are moved away below, and the "applied" line still needs the full
  // count.
  const std::size_t total = steps->size();
  // A cancellation that comes after this point no longer stops the call: the steps run and are answered.
  if (!hub.begin_write()) co_return tool_failure(std::string(kCallCancelledText));
  auto run = tool_format_op_result(std::move(*steps), hub, *chart_ref, *port, false);
  ChartOpSummary summary = co_await std::move(run);
  // Only fully applied steps count: of 5 steps with 3 applied, 1 partially applied and 1 skipped,
  // this reads "steps: 3/5 applied", and the lines that follow tell what became of the others.
  std::string text = "chart_ref: " + *chart_ref + "\nsteps: " + std::to_string(summary.applied) + "/" +
                     std::to_string(total) + " applied";
  for (const std::string& line : summary.lines) text += "\n" + line;
  text += "\n" + chart_unsaved_note(*chart_ref);
  // The error text still carries the step lines, so the reader can see which steps had already
  // taken effect.
  if (summary.failure) co_return tool_failure(text + "\n" + *summary.failure);
  co_return ChartToolOutcome{std::move(text), false, {}};
}

// Loads the document by one of two roads, chosen by the kind of chart_ref. A PowerPoint file or
// Google Slides reference is posted to /mcp/file/load; other kinds go through the ordinary chart
// operation path.
base::Task<ChartToolOutcome> tool_set_chart_data(HubClient& hub, Json arguments) {
  base::Result<std::string> chart_ref = tool_require_chart_ref(arguments);
  if (!chart_ref) co_return tool_failure(chart_ref.error());
  catalogue::ChartDataArg data = tool_read_chart_data_arg(arguments);
  // Two different outcomes: a failed result means the argument could not be read, while a good
  // result holding no value means that neither argument was given.
  if (!data) co_return tool_failure(data.error());
  if (!*data) co_return tool_failure("set_chart_data needs chart_data or chart_data_path.");

  const auto kind = app::chart_ref_classify(*chart_ref).kind;
  if (kind == app::ChartRefKind::pptx_file || kind == app::ChartRefKind::gslides) {
    auto ensure = hub_ensure_running(hub);
    base::Result<std::uint16_t> port = co_await std::move(ensure);
    if (!port) co_return tool_failure(port.error());
    Json body = Json::object();
    body["chart_ref"] = *chart_ref;
    body["chart_data"] = std::move(**data);
    auto request = hub_post_json(hub, *port, "/mcp/file/load", std::move(body));
    base::Result<Json> reply = co_await std::move(request);
    if (!reply) co_return tool_failure(reply.error());
    co_return ChartToolOutcome{"chart_ref: " + *chart_ref + "\nstatus: loaded\n" + chart_unsaved_note(*chart_ref), false, {}};
  }
  // The operation gets the document itself under "chart_data", wherever it was read from, and the
  // path is dropped. The rest of the arguments stays, including the chart_ref that
  // tool_run_chart_op reads again.
  Json copy = arguments;
  copy.erase("chart_data_path");
  copy["chart_data"] = std::move(**data);
  co_return co_await tool_run_chart_op(hub, "set_chart_data", std::move(copy));
}

}  // namespace pelnor::mcp::tools
