#pragma once
// Readers of tool-call arguments and of Hub replies that several tools share: the chart
// reference, any JSON value as text, the Google Docs target, the labels chart arguments name
// and the brand line of a presentation report. (The chart data reader is in chart_data_arg.h.)
//
// Other names of these helpers in older notes: brand_text_style_args is `brand_report_line`.
#include <set>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace pelnor::mcp::tools {

// "chart_ref" as it stands (not trimmed, the empty text allowed), or "chart_ref is required.".
base::Result<std::string> tool_require_chart_ref(const base::json::Json& arguments);

// A JSON string's own text; any other value as compact JSON (3, null, [1,"a"]).
std::string json_value_text(const base::json::Json& value);

// {"document_url", "preview_ref"}: each the argument when it is a string, else null.
base::json::Json tool_target_gdocs_args(const base::json::Json& arguments);

// The texts of "categories" and of the "name" of each "series" element (json_value_text),
// sorted by bytes, each once.
std::set<std::string> categories_series_args(const base::json::Json& chart_data);

// No line without a "brand" object in the reply, else
// "brand (new text takes this unless the op sets its own): <parts>".
std::vector<std::string> brand_report_line(const base::json::Json& reply);

}  // namespace pelnor::mcp::tools
