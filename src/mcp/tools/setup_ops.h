#pragma once
// One prepared chart operation, and the set-up operations a new chart's description asks
// for ("setup", "house_style", "style_series", "axes", "axis_breaks", "furniture",
// "number_formats", "annotations", "text_boxes", "layout"), in the order they are applied.
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "mcp/catalogue/chart_op_step.h"

namespace pelnor::mcp::tools {

// The checked batches of chart operations give the same steps.
using catalogue::ChartOpStep;
using catalogue::ChartSetupOp;

// The set-up operations of a chart description; empty for a non-object or a chart without
// any of the keys. The chart is not changed: everything in the list is a copy.
std::vector<ChartOpStep> chart_setup_batch_ops(const base::json::Json& chart);

// The set-up steps of a new chart: for a recipe's chart (a text "recipe"), those its recipe
// describes merged under the call's own sections (recipe_apply_build), else the call's own.
std::vector<ChartOpStep> new_chart_setup_ops(const base::json::Json& arguments);

// Appends {key, tool, copy of chart[key]} when chart[key] is an object.
void setup_op_from_object(const base::json::Json& chart, std::string_view key, std::string_view tool,
                          std::vector<ChartOpStep>& ops);

// Copies of the array's object elements, in order; empty for anything but an array.
std::vector<base::json::Json> json_array_objects(const base::json::Json& array);

}  // namespace pelnor::mcp::tools
