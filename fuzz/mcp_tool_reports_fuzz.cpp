// Fuzzes the report writers of the MCP tools with arbitrary JSON: the slide inspection report,
// the write report and the chart operation report.
// Checks: nothing crashes; a write report always has its status line; an editing report starts
// with its chart_ref and status lines and its facts agree with its status line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "base/json.h"
#include "mcp/tools/chart_op_report.h"
#include "mcp/tools/slide_report.h"
#include "mcp/tools/write_report.h"

namespace fuzz_mcp_tool_reports_fuzz {

using base::json::Json;
using pelnor::mcp::tools::ChartOpFacts;

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace fuzz_mcp_tool_reports_fuzz

FUZZ_TARGET(mcp_tool_reports_fuzz) {
  using namespace fuzz_mcp_tool_reports_fuzz;
  auto value = base::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!value) return 0;
  const Json& v = *value;

  std::vector<std::string> pictures;
  const auto slide = pelnor::mcp::tools::pptx_slide_report(v, &pictures);
  check(!slide.empty() && slide[0].starts_with("slide "));
  check(pictures.size() <= 1);

  bool status = false;
  for (const auto& line : pelnor::mcp::tools::tool_write_report(v)) status |= line.starts_with("status: ");
  check(status);

  const Json* args = base::json::find(v, {"args"});
  for (std::string_view op : {"edit", "set_layout", "manage_text_boxes", "get_chart_state"}) {
    const auto reply = pelnor::mcp::tools::chart_op_report(op, " pptx-file:x", args ? *args : Json(), v);
    if (op == "get_chart_state") continue;
    check(!reply.outcome.is_error && reply.facts.has_value());
    const std::string_view text = reply.outcome.text;
    check(text.starts_with("chart_ref:  pptx-file:x\nstatus: "));
    const std::string_view status_line = text.substr(24, text.find('\n', 24) - 24);
    switch (reply.facts->status) {
      case ChartOpFacts::Status::skipped: check(status_line == "status: skipped"); break;
      case ChartOpFacts::Status::partially_applied: check(status_line.starts_with("status: partially applied")); break;
      case ChartOpFacts::Status::applied: check(status_line == "status: applied"); break;
    }
    for (const auto& w : reply.facts->warnings) check(w.find('\n') == std::string::npos);
  }
  return 0;
}
