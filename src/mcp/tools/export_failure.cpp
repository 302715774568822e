/*
 * Joins the chart's name and the error into one line, then searches the error's wording, not a
 * code, to decide whether to add retry advice.
 */
#include "mcp/tools/export_failure.h"

namespace pelnor::mcp::tools {

std::string tool_export_timeout_text(std::string_view chart_ref, std::string_view error) {
  std::string text = "export of " + std::string(chart_ref) + " failed: " + std::string(error);
  if (error.find("timed out") != std::string_view::npos || error.find("still rendering") != std::string_view::npos) {
    text += " The chart is still rendering or already exporting: call wait_for_chart_ready on it, then retry once.";
  }
  return text;
}

}  // namespace pelnor::mcp::tools
