#pragma once
// Readers of a tool call's arguments shared by the chart and presentation tools: the
// presentation target, the create_chart specification, the chart template, slide edits, the
// Google Slides editor tools and the refusal of browser-extension references for file tools.
// Each is a function of its inputs; the messages are tool error texts for the assistant.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"

namespace pelnor::mcp::catalogue {

// The first of "file_path", "preview_ref" and "presentation_url" whose value is a string (the
// empty one too); nothing when none is, or when the arguments are not an object.
std::optional<std::string> tool_presentation_ref_arg(const base::json::Json& arguments);

// {"file_path", "preview_ref", "presentation_url"}: each a copy of the argument when it is a
// string, null otherwise. Nothing else is carried over.
base::json::Json tool_target_args(const base::json::Json& arguments);

// create_chart's arguments less the target, the chart data and the styling sections (sent as
// chart operations of their own): the chart's own specification. Non-objects come back as they
// are.
base::json::Json tool_create_chart_args(const base::json::Json& arguments);

// Puts the target's chart template into a specification that neither names one nor sets
// "ignore_template": true.
void chart_template_args(base::json::Json& spec, std::optional<std::string_view> template_name);

// Chart data named by a tool's arguments (inline or by file): the chart document, nothing when
// none is named, or a message.
using ChartDataArg = base::Result<std::optional<base::json::Json>>;
using ChartDataReader = std::function<ChartDataArg(const base::json::Json& arguments)>;

// Checks one slide edit of update_presentation (one without "chart_ref") and gives a copy whose
// insert_chart ops carry their chart data read with `read_chart_data` ("chart_data_path" gives
// way to "chart_data"). The first faulty op gives its message and no edit.
base::Result<base::json::Json> slide_edit_args(const base::json::Json& edit, const ChartDataReader& read_chart_data);

// A call of a Google Slides editor tool (read_slides, render_slide, edit_slides) as the
// inspection or update tool it stands for, or the message for the assistant.
struct ToolCall {
  std::string tool;
  base::json::Json arguments;
};
base::Result<ToolCall> gslides_file_tool_translate(std::string_view tool, const base::json::Json& arguments);

// The refusal of a browser-extension reference ("ce:...") for a tool that saves or exports a
// chart file; nothing for every other reference.
std::optional<std::string> reject_ce_session_ref(std::string_view chart_ref, std::string_view tool);

}  // namespace pelnor::mcp::catalogue
