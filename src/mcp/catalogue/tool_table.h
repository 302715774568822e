#pragma once
// The MCP tool table: for each tool known by name (the catalogue's and the office and
// workspace tools), the kinds of chart reference it accepts, what it needs of the chart's
// host, and whether it is offered only in the acceptance environment.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/chart_ref.h"
#include "base/json.h"

namespace pelnor::mcp::catalogue {

using ChartHead = app::ChartRefKind;

using ToolCapability = app::ChartCapability;
std::string_view chart_head_name(ChartHead head);

enum class ToolCategory { read, write, export_, window, other };
enum class ChartEffect { none, uses_chart, creates_chart, closes_chart };

struct McpToolSpec {
  std::string_view name;
  std::span<const ChartHead> kinds;
  std::span<const ToolCapability> capabilities;
  ToolCategory category;
  ChartEffect chart_effect;
  bool acceptance_only;
};

std::span<const McpToolSpec> mcp_tool_table();
const McpToolSpec* mcp_tool_spec(std::string_view name);

// Whether the tool is offered in this environment (read anew on every call). Names without a
// row are always offered.
bool mcp_tool_offered(std::string_view name);

// Nothing when the call's "chart_ref" may go to this tool; else the whole error text.
std::optional<std::string> mcp_check_chart_ref_capability(std::string_view tool, const base::json::Json& arguments);

}  // namespace pelnor::mcp::catalogue
