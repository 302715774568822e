#pragma once
// The input schemas of the chart, presentation and file tools, and the pieces they share.
// Every builder takes nothing (or one text), returns a fresh JSON value owned by the caller
// and reads no state, so two calls give equal values and a change to one touches no other.
// Objects are closed ("additionalProperties": false) unless said otherwise.
//
// Other names of the same builders, as older notes spell them:
//   presentation_url_property        -> presentation_url_schema
//   document_url_property            -> document_url_schema
//   chart_data_path_property         -> chart_data_path_schema
//   chart_series_property            -> series_schema
//   tool_schema_file_target          -> file_target_schema
//   create_chart_styling_sections    -> tool_schema_chart_setup_properties
//   legend_style_property            -> tool_schema_legend_style
//   size_key_text_style_property     -> tool_schema_size_key_text
//   tool_schema_edit_slides          -> gslides_editor_profile
//   title_style_schema               -> text_style_visible_schema
//   tool_schema_axis_update_fields   -> axis_fields_schema
//   tool_schema_chart_type           -> chart_type_property
//   chart_data_schema                -> chart_data_property
#include <array>
#include <string_view>

#include "base/json.h"

namespace pelnor::mcp::catalogue {

// ---- shared pieces ----

// A Google Slides deck by address or presentation id; a Google Doc by address or document id.
base::json::Json presentation_url_schema();
base::json::Json document_url_schema();
// A chart data file (JSON, or a PNG carrying chart data) in place of inline chart data.
base::json::Json chart_data_path_schema();
// The "series" rows of the chart-creating tools.
base::json::Json series_schema();
// open_file, file_tools, save_file and close_file: file_path (the lead sentence and the
// list_files note), presentation_url and project; nothing required.
base::json::Json file_target_schema(std::string_view lead);
inline constexpr std::string_view FILE_PATH_NOTE =
    "Or a path from list_files: relative to the project (with `project`), or its gslides: path.";

// The slide operations and the three texts that teach the vocabulary of presentation edits.
inline constexpr std::array<std::string_view, 4> SLIDE_OPERATIONS = {"add_slide", "duplicate_slide", "delete_slide",
                                                                     "move_slide"};
extern const std::string_view SLIDE_OPERATION_TEXT;
extern const std::string_view CHART_EDIT_OPS_TEXT;
extern const std::string_view SLIDE_EDIT_OPS_TEXT;

// ---- chart content ----

base::json::Json chart_type_property();
base::json::Json chart_data_property();
// The chart's content as the chart-making tools take it: type, title, subtitle, footnote,
// categories, series and colors (a properties object, not wrapped in an object schema).
base::json::Json chart_content_properties();
base::json::Json tool_schema_edit_chart();
base::json::Json tool_schema_create_chart();

// ---- text, axes, legend, layout, series ----

base::json::Json text_style_schema();
base::json::Json text_style_visible_schema();
base::json::Json axis_selector_property();
// The 22 per-axis fields as a properties object (not wrapped in an object schema).
base::json::Json axis_fields_schema();
base::json::Json legend_dock_property(std::string_view description);
base::json::Json tool_schema_legend_style();
base::json::Json tool_schema_size_key_text();
base::json::Json tool_schema_set_layout();
base::json::Json tool_schema_style_series();
base::json::Json tool_schema_configure_axes();
base::json::Json tool_schema_apply_house_style();
base::json::Json tool_schema_set_chart_furniture();

// ---- the create tools' styling sections ----

// {"type": "array", "description", "minItems": 1, "items"}.
base::json::Json schema_array_of(std::string_view description, base::json::Json items);
// Drops "chart_ref" from "properties"; drops "chart_ref", the given names and non-strings from
// "required" (which stays, empty or not); sets "description". Non-objects come back unchanged.
base::json::Json schema_without_chart_ref(base::json::Json schema, std::initializer_list<std::string_view> names,
                                          std::string_view description);
// The twelve sections, keyed by property name.
base::json::Json tool_schema_chart_setup_properties();

// ---- the chart set-up, annotation, text-box, axis-break and one-call export tools ----

base::json::Json tool_schema_setup_chart_type();
base::json::Json tool_schema_manage_text_boxes();
base::json::Json tool_schema_manage_annotations();
base::json::Json tool_schema_manage_axis_breaks();
// Without "chart_data" or "chart_data_path": the chart is always made from its own arguments.
base::json::Json tool_schema_create_and_export_chart_png();

// ---- presentations ----

// The edits of a .pptx file, a Google Slides deck or a Google Doc: chart edits, slide edits,
// slide operations and Google Doc operations in one edit object.
base::json::Json tool_schema_update_presentation();
// The Google Slides editor tool set: {"kind", "version", "noun", "instructions", "tools"}, the
// tools read_slides, render_slide and edit_slides in that order. "{file_name}" in the first
// instruction is left for the caller to fill in.
base::json::Json gslides_editor_profile();
// {"type": "function", "function": {"name", "description", "parameters"}}.
base::json::Json function_tool_entry(std::string_view name, std::string_view description,
                                     base::json::Json parameters);

}  // namespace pelnor::mcp::catalogue
