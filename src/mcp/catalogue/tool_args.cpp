/*
 * Turns the JSON arguments of chart and presentation tool calls into the form the tools behind
 * them take, or into a message that tells the assistant how to send the call again. Editor calls
 * are renamed to inspect_presentation or update_presentation with their edits passed on
 * unexamined; checking a single slide edit is the work of slide_edit_args, which gets chart data
 * through a reader its caller supplies. No state is kept between calls, and inputs are copied
 * before they are changed, except the specification that chart_template_args fills in place.
 */
#include "mcp/catalogue/tool_args.h"

#include <algorithm>
#include <array>

#include <fmt/core.h>

#include "app/chart_ref.h"
#include "base/json_member.h"
#include "base/text.h"
#include "mcp/arg_schema.h"

namespace pelnor::mcp::catalogue {

namespace {

using base::json::Json;

// The order is the priority: when file_path and presentation_url are both strings, file_path wins.
constexpr std::array<std::string_view, 3> kTargetKeys = {"file_path", "preview_ref", "presentation_url"};

// Keys of create_chart that are not the chart's specification: where it goes, the chart data
// and the styling sections that follow as chart operations.
constexpr std::array<std::string_view, 19> kNonSpecKeys = {
    "surface",    "show",          "file_path",  "scale_factor", "background_color", "pptx_connection_id",
    "presentation_id", "chart_data", "chart_data_path", "setup", "house_style",     "style_series",
    "axes",       "axis_breaks",   "furniture",  "number_formats", "annotations",    "text_boxes",
    "layout"};

constexpr std::array<std::string_view, 4> kSlideOps = {"add_slide", "duplicate_slide", "delete_slide", "move_slide"};

using base::json::member;

using base::json::is_true;

// A number written without fraction or exponent and above 0.
std::optional<uint64_t> positive_integer(const Json* value) {
  if (!value) return std::nullopt;
  if (value->is_number_unsigned() && value->get<uint64_t>() > 0) return value->get<uint64_t>();
  // The library counts unsigned values as integers too, hence the exclusion. This branch takes
  // values stored as signed, so 3 is accepted in either form, while 3.0, 0 and -2 give nothing.
  if (value->is_number_integer() && !value->is_number_unsigned() && value->get<int64_t>() > 0)
    return static_cast<uint64_t>(value->get<int64_t>());
  return std::nullopt;
}

}  // namespace

std::optional<std::string> tool_presentation_ref_arg(const Json& arguments) {
  for (const auto key : kTargetKeys) {
    if (const Json* value = member(arguments, key); value && value->is_string()) return value->get<std::string>();
  }
  return std::nullopt;
}

Json tool_target_args(const Json& arguments) {
  Json out = Json::object();
  for (const auto key : kTargetKeys) {
    const Json* value = member(arguments, key);
    out[std::string(key)] = value && value->is_string() ? *value : Json(nullptr);
  }
  return out;
}

Json tool_create_chart_args(const Json& arguments) {
  Json spec = arguments;
  if (spec.is_object()) {
    // Erasing a missing key does nothing. Keys not in the list stay in the specification, so a new
    // styling section has to be added to kNonSpecKeys.
    for (const auto key : kNonSpecKeys) spec.erase(std::string(key));
  }
  return spec;
}

void chart_template_args(Json& spec, std::optional<std::string_view> template_name) {
  if (!template_name || template_name->empty() || !spec.is_object()) return;
  if (is_true(member(spec, "ignore_template"))) return;
  // A chart_template that is blank or not a string counts as not chosen and is overwritten.
  if (const Json* current = member(spec, "chart_template");
      current && current->is_string() && !base::trim(current->get_ref<const std::string&>()).empty())
    return;
  spec["chart_template"] = std::string(*template_name);
}

base::Result<Json> slide_edit_args(const Json& edit, const ChartDataReader& read_chart_data) {
  if (!member(edit, "op") && !member(edit, "slide") && !member(edit, "slide_id"))
    return base::fail(
        "an edit needs chart_ref (a chart edit), slide or slide_id with ops, or op (add_slide, duplicate_slide, "
        "delete_slide, move_slide).");
  Json out = edit;
  const auto ops = out.find("ops");
  // A slide operation such as delete_slide needs no ops and goes through unchanged.
  if (ops == out.end() || !ops->is_array()) return out;
  for (std::size_t i = 0; i < ops->size(); ++i) {
    Json& op = (*ops)[i];
    if (member(op, "tool"))
      return base::fail(fmt::format(
          "ops[{}] is a chart mutation ({{ tool, args }}); those go in an edit of their own, next to this slide edit "
          "in edits: {{ \"chart_ref\": \"gslides:\u2026\", \"ops\": [{{ \"tool\": \"edit_chart\", \"args\": {{ \u2026 "
          "}} }}] }} (the chart_ref is in read_slides). Slide ops use {{ op, ... }}.",
          i));
    const Json* name = member(op, "op");
    if (!name || !name->is_string()) continue;
    const auto& op_name = name->get_ref<const std::string&>();
    if (std::find(kSlideOps.begin(), kSlideOps.end(), op_name) != kSlideOps.end())
      return base::fail(fmt::format(
          "ops[{}] {} is a slide operation, not a shape op: send it as an edit of its own, e.g. {{ \"op\": \"{}\", "
          "\"slide_id\": \u2026 }}, next to this slide edit in edits.",
          i, op_name, op_name));
    // Inline chart_data wins: the reader is not called, and a chart_data_path beside it stays
    // where it is.
    if (op_name != "insert_chart" || op.contains("chart_data")) continue;
    auto chart_data = read_chart_data(op);
    if (!chart_data) return base::fail(fmt::format("ops[{}] insert_chart: {}", i, chart_data.error()));
    // A result without data or error means that the op names none, and it passes on unchanged.
    // Otherwise the path is dropped, so that the chart has a single source.
    if (*chart_data) {
      op["chart_data"] = std::move(**chart_data);
      op.erase("chart_data_path");
    }
  }
  return out;
}

// The calls returned here name no presentation, so the target has to come from the caller.
base::Result<ToolCall> gslides_file_tool_translate(std::string_view tool, const Json& arguments) {
  if (tool == "read_slides") {
    Json args = Json::object();
    if (const Json* slides = member(arguments, "slides")) args["slides"] = *slides;
    return ToolCall{"inspect_presentation", std::move(args)};
  }
  if (tool == "render_slide") {
    const auto slide = positive_integer(member(arguments, "slide"));
    if (!slide) return base::fail("render_slide needs slide (a slide number from read_slides).");
    Json args = {{"slides", Json::array({*slide})}};
    const Json* shape = member(arguments, "shape");
    // Slide 3 alone becomes slides [3] with thumbnails true. With the shape " img1 " it becomes
    // slides [3], thumbnails false and image_shape "img1". A shape that is not a string is treated
    // as absent.
    const std::string_view shape_name =
        shape && shape->is_string() ? base::trim(shape->get_ref<const std::string&>()) : std::string_view();
    if (!shape_name.empty()) {
      args["thumbnails"] = false;
      args["image_shape"] = std::string(shape_name);
    } else {
      args["thumbnails"] = true;
    }
    return ToolCall{"inspect_presentation", std::move(args)};
  }
  if (tool == "edit_slides") {
    const Json* edits = member(arguments, "edits");
    if (!edits || !edits->is_array() || edits->empty()) return base::fail("edit_slides needs at least one edit.");
    // thumbnails has to be sent as false, because update_presentation attaches images by default;
    // in the editor, render_slide is the tool for looking at a slide.
    return ToolCall{"update_presentation", Json{{"edits", *edits}, {"thumbnails", false}}};
  }
  return base::fail(fmt::format(
      "{} is not a Google Slides editor tool; the tools are read_slides, render_slide and edit_slides.", arg_echo(tool)));
}

std::optional<std::string> reject_ce_session_ref(std::string_view chart_ref, std::string_view tool) {
  // The kind found by chart_ref_classify decides alone; the tool name only goes into the message.
  if (app::chart_ref_classify(chart_ref).kind != app::ChartRefKind::ce) return std::nullopt;
  return fmt::format(
      "{} is not supported on CE sessions (ce:*). Save from the Chrome extension, or use a Hub chart-* ref.", tool);
}

}  // namespace pelnor::mcp::catalogue
