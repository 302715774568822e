#pragma once
// Chart data that a tool call gives inline ("chart_data") or names by file
// ("chart_data_path": a chart data JSON file, a saved get_chart_data result, or a chart picture
// that carries its data).
#include <string_view>

#include "base/json_fwd.h"
#include "mcp/catalogue/tool_args.h"

namespace pelnor::mcp::tools {

// Chart data files are read whole; beyond this they are refused instead of filling memory.
inline constexpr std::uint64_t kMaxChartDataFile = 64ull << 20;

// "chart_data" when present and not null: the object, or "chart_data must be a chartData
// object.". Otherwise a non-blank "chart_data_path" (trimmed) is read: a ".png" in any case as a
// chart picture, any other file as JSON text, unwrapped when its top level holds "chart_data",
// which must then be an object. Nothing when neither is given. Errors name the trimmed path:
//   "chart_data_path <path>: <picture error>"
//   "chart_data_path <path> is a PNG without Halvestrom chart data."
//   "could not read chart_data_path <path>: <reason>" (also "larger than 64 MiB", "not valid UTF-8")
//   "chart_data_path <path> is not valid JSON: <reader message>"
//   "chart_data_path <path> does not hold a chartData object."
catalogue::ChartDataArg tool_read_chart_data_arg(const base::json::Json& arguments);

}  // namespace pelnor::mcp::tools
