/*
 * Flattens a chart description into an ordered list of steps, each holding a label, a tool name
 * and that tool's arguments. Three small builders cover the shapes a section can have: one object,
 * a list with a step for each element, or a list handed over whole. They append to one shared
 * vector, so the order of the calls in chart_setup_batch_ops is the order of the steps. Sections
 * that are missing or of the wrong type add nothing.
 */
#include "mcp/tools/setup_ops.h"

#include "base/json_member.h"
#include "mcp/recipes.h"

namespace pelnor::mcp::tools {

namespace {

using base::json::Json;

// One operation per object element, labelled "<key>[i]"; `add_action` gives elements without
// "action" the action "add".
void per_element(const Json& chart, std::string_view key, std::string_view tool, bool add_action,
                 std::vector<ChartOpStep>& ops) {
  const Json* value = base::json::find(chart, {key});
  if (!value) return;
  std::size_t i = 0;
  // Each element is a copy, so adding "action" leaves the chart unchanged. The number counts
  // object elements: for [{}, 5, {}] the labels end in [0] and [1].
  for (Json element : json_array_objects(*value)) {
    // An action already given is kept, whatever its value.
    if (add_action && !element.contains("action")) element["action"] = "add";
    ops.push_back({std::string(key) + "[" + std::to_string(i++) + "]", std::string(tool), std::move(element)});
  }
}

// One operation whose args wrap the whole array under `member`.
void wrapped_array(const Json& chart, std::string_view key, std::string_view tool, std::string_view member,
                   std::vector<ChartOpStep>& ops) {
  const Json* value = base::json::find(chart, {key});
  // Elements are not looked at here, so an empty array still gives a step, unlike in per_element.
  if (!value || !value->is_array()) return;
  Json args = Json::object();
  args[std::string(member)] = *value;
  ops.push_back({std::string(key), std::string(tool), std::move(args)});
}

}  // namespace

std::vector<Json> json_array_objects(const Json& array) {
  std::vector<Json> out;
  if (!array.is_array()) return out;
  for (const Json& element : array) {
    if (element.is_object()) out.push_back(element);
  }
  return out;
}

void setup_op_from_object(const Json& chart, std::string_view key, std::string_view tool,
                          std::vector<ChartOpStep>& ops) {
  const Json* value = base::json::find(chart, {key});
  if (value && value->is_object()) ops.push_back({std::string(key), std::string(tool), *value});
}

std::vector<ChartOpStep> chart_setup_batch_ops(const Json& chart) {
  std::vector<ChartOpStep> ops;
  if (!chart.is_object()) return ops;
  // Moving a line here changes the order in which the steps are listed, and the labels repeat the
  // section's key so that a step can be traced back to it.
  setup_op_from_object(chart, "setup", "setup_chart_type", ops);
  setup_op_from_object(chart, "house_style", "apply_house_style", ops);
  wrapped_array(chart, "style_series", "style_series", "series", ops);
  wrapped_array(chart, "axes", "configure_axes", "axes", ops);
  per_element(chart, "axis_breaks", "manage_axis_breaks", true, ops);
  setup_op_from_object(chart, "furniture", "set_chart_furniture", ops);
  per_element(chart, "number_formats", "format_numbers", false, ops);
  per_element(chart, "annotations", "manage_annotations", true, ops);
  per_element(chart, "text_boxes", "manage_text_boxes", true, ops);
  setup_op_from_object(chart, "layout", "set_layout", ops);
  return ops;
}

std::vector<ChartOpStep> new_chart_setup_ops(const Json& arguments) {
  const std::optional<std::string> recipe = base::json::string_member(arguments, "recipe");
  if (!recipe) return chart_setup_batch_ops(arguments);
  // Works on a copy because the recipe is merged in place while the call's arguments are const.
  // Without a text "recipe" that copy is avoided.
  Json styling = arguments;
  recipe_apply_build(styling, *recipe);
  return chart_setup_batch_ops(styling);
}

}  // namespace pelnor::mcp::tools
