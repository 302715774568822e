#pragma once
// The rewrites and checks that a call's arguments go through beyond what its input schema can
// say: flat slide edits of update_presentation are nested into one "ops" step, the insert_chart
// steps of an edit are checked, and a batch of chart operations becomes a checked list of
// steps. The messages are tool error texts for the assistant.
//
// Other names of the same functions, as older notes spell them:
//   edit_slides_validate, edit_slides_regroup  -> presentation_edits_nest_ops
//   tool_result_presentation_url               -> tool_result_wrote_slides
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "mcp/catalogue/chart_op_step.h"

namespace pelnor::mcp::catalogue {

// The ops a slide edit carries as its "op" when it is written flat.
inline constexpr std::array<std::string_view, 14> SHAPE_EDIT_OPERATIONS = {
    "move",      "align",  "set_text", "add_shape", "set_notes", "add_text_box", "add_picture",
    "insert_chart", "z_order", "delete", "rename",   "rotate",    "set_fill",     "set_cell"};

// The chart tools that may stand in a batch, in the order messages list them.
inline constexpr std::array<std::string_view, 11> BATCHABLE_CHART_TOOLS = {
    "edit_chart",        "format_numbers", "set_chart_furniture", "configure_axes",
    "apply_house_style", "style_series",   "setup_chart_type",    "manage_annotations",
    "manage_axis_breaks", "manage_text_boxes", "set_layout"};

// What insert_chart says of chart data that is not a whole chart document.
extern const std::string_view INSERT_CHART_DATA_TEXT;

// In update_presentation's arguments: every edit that is an object with a shape-level "op", no
// "ops" and a "slide" or "slide_id" gets all its other keys moved into a single "ops" step.
// Anything else is left as it is.
void presentation_edits_nest_ops(base::json::Json& arguments);

// create_chart's "number_formats" entries (in `arguments`, create_chart's or an insert_chart's
// chart) against format_numbers' fields: nothing when they pass or there are none, else the
// message of the first that fails, naming the entry, its key and the keys accepted.
std::optional<std::string> number_formats_validate(const base::json::Json& arguments);

// The insert_chart steps of one edit: nothing when they pass (or the edit has no "ops" array),
// else the message of the first that fails. The edit is not changed.
std::optional<std::string> presentation_edits_validate(const base::json::Json& edit);

// A batch of chart operations ({"tool", "args"} each) as the steps to run, in order, or the
// message of the first operation that fails. `where` names the array in messages ("ops",
// "edits[2].ops"). Every operation's arguments are checked against its tool's full schema, a
// missing "chart_ref" standing in as "pending".
base::Result<std::vector<ChartOpStep>> chart_ops_validate_batch(std::span<const base::json::Json> operations,
                                                                std::string_view where);

// Whether a tool result text reports a written deck ("presentation_url: ...", "status:
// written") that changed at least one slide; always false when not enabled.
bool tool_result_wrote_slides(std::string_view text, bool enabled);

}  // namespace pelnor::mcp::catalogue
