#pragma once
// The text of a failed chart export: what failed, and what to do when the chart was busy.
#include <string>
#include <string_view>

namespace pelnor::mcp::tools {

// "export of <chart_ref> failed: <error>", followed by advice to wait for the chart and retry
// once when the error says "timed out" or "still rendering" (case-sensitive).
std::string tool_export_timeout_text(std::string_view chart_ref, std::string_view error);

}  // namespace pelnor::mcp::tools
