/*
 * Builds the input schemas of the chart tools, together with the long texts that explain slide and
 * chart edits. Each call assembles a new Json value from smaller pieces, so callers may alter what
 * they get. The properties for chart content feed both edit_chart and create_chart. The styling
 * sections of create_chart are derived from the schemas of the single tools with chart_ref taken
 * out, so a field added to set_layout, for example, also appears in create_chart's layout section.
 * Rules that tie several fields together are mostly put in the descriptions, since these schemas
 * state types, ranges and required names.
 */
#include "mcp/catalogue/schemas.h"

#include <string>

#include "app/chart_surface.h"
#include "mcp/catalogue/chart_types.h"
#include "mcp/catalogue/schema_build.h"
#include "mcp/catalogue/tool_list.h"
#include "mcp/recipes.h"

namespace pelnor::mcp::catalogue {

using base::json::Json;
using namespace schema_build;

// ---- shared pieces ----

Json presentation_url_schema() {
  return typed("string",
               "A Google Slides deck: its https://docs.google.com/presentation URL or presentation id. Use instead of "
               "file_path.");
}

// Kept apart from the deck's property because the two accept different kinds of document, although
// both stand in for file_path.
Json document_url_schema() {
  return typed("string",
               "A Google Doc: its https://docs.google.com/document URL or document id (as create_presentation returns "
               "for a Google Docs template). Use instead of file_path.");
}

Json chart_data_path_schema() {
  return typed("string",
               "Absolute path to the chart data instead of passing it inline: a chartData JSON file (or a saved "
               "get_chart_data result), or a Halvestrom PNG with embedded chart data.");
}

Json series_schema() {
  // An entry without a name or without values is refused, while color is optional. The object is
  // closed, so a misspelt key is refused too instead of being dropped unnoticed.
  Json item = closed(Json{{"name", typed("string")}, {"values", array_of(typed("number"))}, {"color", typed("string")}},
                     {"name", "values"});
  Json out = array_of(std::move(item));
  // The same two fields carry different meanings by chart type, which the schema cannot express,
  // so the text does. On a scatter chart, categories ["A", "B"] with series values [1, 2] and [3,
  // 4] mean point A at (1, 3) and point B at (2, 4).
  out["description"] =
      "One entry per data series, each a full data row against `categories`. barMekko: series[0] = bar widths (not "
      "drawn), series[1..] = height segments. scatter/bubble instead treat `categories` as one POINT each and the "
      "series as metric columns in order: series[0] on x, series[1] on y, optional series[2] sizing the bubbles "
      "(2\u20133 series). For per-bar color keep one series and use categoryColors.";
  return out;
}

// `lead` is the caller's own sentence on the file; the shared note on paths follows after a space,
// so `lead` should end as a full sentence. No property is required, because file_path and
// presentation_url are alternatives and either may be the one left out.
Json file_target_schema(std::string_view lead) {
  std::string path_text(lead);
  path_text += ' ';
  path_text += FILE_PATH_NOTE;
  return closed(Json{{"file_path", typed("string", path_text)},
                     {"presentation_url", presentation_url_schema()},
                     {"project", project_property_schema()}});
}

// The four operations named here are absent from SHAPE_EDIT_OPERATIONS. That is why
// presentation_edits_nest_ops leaves { op: "duplicate_slide", slide_id: 5 } as a whole edit
// instead of wrapping it into "ops".
const std::string_view SLIDE_OPERATION_TEXT =
    "Slide operation. add_slide: layout (a name or index from inspect_presentation; default: the preceding slide's "
    "layout), position, ops (shape ops for the new slide). duplicate_slide: slide or slide_id, position (default: "
    "right after), ops (shape ops for the copy). delete_slide: slide or slide_id. move_slide: slide or slide_id, "
    "position. A slide operation is a whole edit of its own ({ op: \"duplicate_slide\", slide_id: 5 }); it never goes "
    "inside a slide edit's ops.";

// Lists the tools of BATCHABLE_CHART_TOOLS by hand and in the same order. chart_ops_validate_batch
// goes by the array, so a tool added to or taken from one has to be changed in the other as well.
// In the example each series has two values for the two categories, which is the shape a reader is
// meant to copy.
const std::string_view CHART_EDIT_OPS_TEXT =
    "Chart edit: { tool, args } steps, tool one of edit_chart, format_numbers, set_chart_furniture, configure_axes, "
    "apply_house_style, style_series, setup_chart_type, manage_annotations, manage_axis_breaks, manage_text_boxes, "
    "set_layout, and args that tool's own arguments minus chart_ref. Example: { tool: \"edit_chart\", args: { type: "
    "\"clusteredBar\", categories: [\"2023\", \"2024\"], series: [{ name: \"Revenue\", values: [10, 12] }, { name: "
    "\"Cost\", values: [7, 8] }] } }. New data is edit_chart categories + series, and series replaces every series: to "
    "add or change one, send all of them, starting from the chart's data as the read lists it. They run after any "
    "chart_data replacement.";

// Describes the ops of SHAPE_EDIT_OPERATIONS and spells out the chart types of kChartTypes, both
// by hand. Neither list follows its array, so a new op or type needs a change here too. The type
// names must keep their canonical spelling, since they are what an assistant will copy into
// `chart`.
const std::string_view SLIDE_EDIT_OPS_TEXT =
    "Slide edit: { op, ... } shape ops on that slide, in order. Shapes are named by `shape`: a shape_id or name; the "
    "names title, subtitle and body find the placeholders of that kind. Lengths are pixels or a text with a unit "
    "(\"2in\", \"72pt\", \"3cm\", \"50%\"). "
    "set_text { shape, text | paragraphs, font_size, color, font, bold, italic, align, autofit, vertical_align, wrap }: "
    "a newline in text separates paragraphs; each paragraphs entry is a string or { text | runs (each run: text, bold, "
    "italic, underline, size, color, font), level 0-8, bullet (true, \"\u2013\", \"number\", \"1)\", \"a.\", \"i.\" or "
    "false), align, space_before, space_after, bold, italic, size, color, font }; autofit is shrink, resize or none; "
    "vertical_align is top, middle or bottom; set_text keeps the shape's existing look for anything not given. "
    "move { shape, x, y, width, height } (any subset). "
    "align { shape | shapes, horizontal (left, center, right), vertical (top, middle, bottom), relative_to (\"slide\", "
    "the default, or a shape), margin }. "
    "add_text_box { x, y, width, height, name, and the arguments of set_text }. "
    "add_shape { geometry (a preset shape name: rect, roundRect, ellipse, rightArrow, chevron, ...), x, y, width, "
    "height, fill, line (a colour, or { color, width } in points), and the text arguments }. "
    "add_picture { path (an absolute png or jpg file), x, y, width and/or height (aspect kept when one is given), "
    "description }: a new picture lands on top: z_order it to back to put it behind the title. "
    "insert_chart { chart | chart_data_path | from_chart_ref | chart_data, replace | x, y, width, height, name, "
    "description }: chart holds the same plain arguments as create_chart; use this to make a new chart: type, "
    "categories, series, title and create_chart's styling sections. type is one of clusteredBar (for plain bars and "
    "columns), stackedBar, stackedBar100, line, stackedArea, stackedArea100, pie, donut, scatter, bubble, waterfall, "
    "mekko, barMekko, combo; there is no type bar. Value labels go in furniture with dataLabels true and "
    "dataLabelParts absolute and/or percentage (drawn inside the slices on a pie or donut). chart_data is a full "
    "chartData document only. replace names a shape whose spot the chart takes (e.g. an empty content placeholder). "
    "delete { shape }. z_order { shape, to (front, back, forward, backward) }. rename { shape, name, description (the "
    "alt text) }. set_fill { shape, fill (a colour or none), line }. rotate { shape, degrees }. "
    "Google Slides decks also take: set_cell { shape (the table), row, column, text }: row and column both counted "
    "from 0, as inspect_presentation lists them as r0 and [0]; it writes one table cell and keeps its styling; a cell "
    "shown as merged is covered: write to the merge's top-left cell. set_text on a shape inside a group (shape is the "
    "id of the shape inside the group) changes text inside a grouped shape; the group stays. set_notes { text }: a "
    "newline separates paragraphs; it replaces the slide's speaker notes.";

// ---- chart content ----

Json chart_type_property() {
  // The enum follows kChartTypes, so a new type needs no change here. It holds the canonical
  // spellings alone; the promise that case does not matter rests on chart_type_canonicalize having
  // run on the arguments before they are checked, as the insert_chart and batch checks do.
  Json types = Json::array();
  for (std::string_view t : kChartTypes) types.push_back(std::string(t));
  return Json{{"type", "string"},
              {"enum", std::move(types)},
              {"description",
               "Chart type, case-insensitive. There is no 'bar' alias: say clusteredBar or stackedBar. Bars of "
               "non-uniform width are mekko/barMekko. scatter/bubble map categories and series differently from every "
               "other type (one point per category; series = x, y, size): see the series description. One colour per "
               "bar is style_series.categoryColors, not a type. Full table: describe_chart_types or the resource "
               "halvestrom://guide/chart-types."}};
}

// Open on purpose of its contents: the document's fields are not listed, so the schema accepts any
// object. For an insert_chart step, check_insert_chart adds the test for chartType and seriesData.
Json chart_data_property() {
  return Json{{"type", "object"},
              {"additionalProperties", true},
              {"description",
               "The full internal chartData document (as get_chart_data returns it, or as authored for the chart "
               "embed package), NOT the plain type/categories/series arguments of create_chart. On an existing chart "
               "it REPLACES everything: type, title, styling and data. To swap only the data, use an edit_chart op "
               "with categories and series; to insert a new chart from plain arguments, use insert_chart's `chart`."}};
}

namespace {

// Neither side is required, so a width without a height passes the schema.
Json dimensions_schema() { return closed(Json{{"width", typed("number")}, {"height", typed("number")}}); }

}  // namespace

// Returns the bare property map, not a schema, so that each tool can add its own properties before
// closing the object. Nothing is marked as required here because the tools differ: an edit may
// carry just a new title, and a new chart may come from a recipe instead of categories and series.
Json chart_content_properties() {
  return Json{{"type", chart_type_property()},
              {"title", typed("string")},
              {"subtitle", typed("string")},
              {"footnote", typed("string")},
              {"categories", array_of(typed("string"))},
              {"series", series_schema()},
              {"colors", array_of(typed("string"))}};
}

Json tool_schema_edit_chart() {
  // Both JSON types are needed, as a ratio may come as the text "16:9" or as a number such as
  // 1.78. The schema does not list the presets, so the description is where they are made known;
  // it has to agree with the aspectPreset enum of set_layout.
  Json aspect{{"type", Json::array({"string", "number"})},
              {"description",
               "Width/height ratio: \"16:9\", a positive number, or the same named presets as set_layout.aspectPreset "
               "(wide, square, slide, 4:3, 16:9), each meaning its exact pixels. Omit for the 4:3 default. Windows "
               "wider than the display are reduced to fit."}};
  Json props = chart_content_properties();
  // Added here and not in the shared map, because create_chart uses that map as well and has no
  // chart to refer to yet.
  props["chart_ref"] = typed("string");
  props["dimensions"] = dimensions_schema();
  props["aspect_ratio"] = std::move(aspect);
  // With chart_ref as the sole required name, a call may change one field and leave the others
  // out.
  return closed(std::move(props), {"chart_ref"});
}

// No property is required, since a chart can be described by plain arguments, a chart document, a
// path or a recipe. For insert_chart the choice is enforced by check_insert_chart. The object is
// closed, so each section that create_chart understands has to be among these properties.
Json tool_schema_create_chart() {
  // The surface's name comes from one constant and is used in the enum and in the descriptions, so
  // the texts cannot name a value that the enum refuses. It is a std::string so that the literals
  // below can be joined to it.
  const std::string hub(app::HUB_SURFACE);
  Json props = chart_content_properties();
  props["dimensions"] = dimensions_schema();
  props["aspect_ratio"] = Json{{"type", Json::array({"string", "number"})},
                               {"description",
                                "Width/height ratio: \"16:9\", a positive number, or a named preset (wide, square, "
                                "slide, 4:3, 16:9), which means its exact pixels. Omit for the 4:3 default. Windows "
                                "wider than the display are reduced to fit."}};
  props["surface"] = string_enum(
      {hub, "ce", "pptx"},
      "Where to create the chart. " + hub + " (default) renders it in Hub (see show); ce opens an edit session on the "
      "active Google Slides tab; pptx creates the finished chart and inserts it on the active slide of the connected "
      "PowerPoint presentation.");
  // The text limits `show` to one surface; the schema itself accepts it with the others too, as it
  // does not tie one property to another.
  props["show"] = typed("boolean", "For surface " + hub +
                                       ": open the chart as a window for the user. Default false renders it out of "
                                       "sight and lists it in Hub under Live apps, where the user opens it with one "
                                       "click; everything else (mutations, export, insert_chart from_chart_ref) works "
                                       "the same.");
  props["pptx_connection_id"] = typed(
      "string",
      "Optional PowerPoint runtime target returned by an ambiguity error. Omit when exactly one PowerPoint presentation "
      "is connected.");
  props["presentation_id"] =
      typed("string", "Optional PowerPoint presentation target. Omit when exactly one PowerPoint presentation is connected.");
  props["chart_data"] = chart_data_property();
  props["chart_data_path"] = chart_data_path_schema();
  props["recipe"] = recipe_property_schema();
  // The map is kept in a named local because items() refers to the object it walks; calling
  // items() on the returned temporary would leave the loop with a dangling reference.
  Json sections = tool_schema_chart_setup_properties();
  // Sections become top-level properties of create_chart. Assigning by name replaces a property
  // already there, so a new section must not take a name used above, such as "title" or "series".
  for (auto& [name, section] : sections.items()) props[name] = std::move(section);
  return Json{{"type", "object"}, {"properties", std::move(props)}, {"additionalProperties", false}};
}

// ---- text, axes, legend, layout, series ----

Json text_style_schema() {
  // The three fields are optional, so a style may name the size alone. The closed object also
  // means that "bold" or "visible" is refused wherever this plain form is used.
  return closed(Json{{"fontFamily", typed("string")}, {"fontSize", typed("number")}, {"fontColor", typed("string")}});
}

Json text_style_visible_schema() {
  Json out = text_style_schema();
  // The extra field goes inside "properties"; set on the schema itself it would not count as a
  // permitted key, and the closed object would refuse it. `out` comes back unchanged if it has no
  // such map.
  if (auto it = out.find("properties"); it != out.end() && it->is_object()) (*it)["visible"] = typed("boolean");
  return out;
}

// Several words can name one axis: "domain", "category" and "x" mean the same, as do
// "primaryRange", "value" and "y". They are matched exactly, so "X" does not pass the enum.
Json axis_selector_property() {
  return string_enum({"domain", "primaryRange", "secondaryRange", "left", "right", "top", "bottom", "x", "y", "category",
                      "value"},
                     "Which axis to edit. Prefer role (domain / primaryRange / secondaryRange); physical sides "
                     "(left/right/top/bottom) also accepted, and so are the plain names category or x (= domain) and "
                     "value or y (= primaryRange).");
}

// Returns a property map that configure_axes uses twice, once for the entries of its "axes" list
// and once at its top level. A field added here therefore appears in both places, and through the
// list entries in create_chart's "axes" section too.
Json axis_fields_schema() {
  // A partial format is allowed, so no part is required. Decimals are whole numbers from 0 to 10:
  // 2 passes, 2.5 and 11 do not.
  Json number_format = closed(Json{{"prefix", typed("string")},
                                   {"postfix", typed("string")},
                                   {"decimals", bounded("integer", 0, 10)},
                                   {"thousandSeparator", typed("string")},
                                   {"decimalSeparator", typed("string")},
                                   {"scale", string_enum({"none", "K", "M", "B"})}});
  number_format["description"] =
      "Axis label number format (range axes, or linear domain): the parts it names replace their own in the axis's "
      "format (format_numbers target yAxis), the others kept. It takes these fields, not a pattern: give a pattern "
      "with format_numbers target yAxis.";
  Json f = Json::object();
  // "target" and "axis" take the same values and are two names for one choice. Neither is required
  // by the schema.
  f["target"] = axis_selector_property();
  f["axis"] = axis_selector_property();
  f["title"] = typed("string", "Axis title text (also sets titleVisible=true unless overridden).");
  f["titleVisible"] = typed("boolean");
  f["visible"] = typed("boolean", "Show/hide the whole axis.");
  f["labelsVisible"] = typed("boolean");
  f["labelFontFamily"] = typed("string");
  f["labelFontSize"] = typed("number");
  f["labelFontColor"] = typed("string");
  // The values differ from the names shown on the toolbar, so the description maps one to the
  // other: "bottom" is the bottom of the chart, whereas "auto" is the place just below the axis
  // line.
  f["labelPosition"] = string_enum(
      {"auto", "bottom", "top", "chart-top"},
      "Domain (category) label placement, as on the toolbar: auto = Below Axis Line, bottom = Chart Bottom, top = "
      "Above Axis Line, chart-top = Above Chart. Mainly for the bottom domain axis when the range includes negatives.");
  // Written out because string_enum builds a plain string type. JSON Schema applies "type" and
  // "enum" together, so null has to be in both; leaving it out of either would refuse the reset to
  // the default fit.
  f["overflowStrategy"] = Json{
      {"type", Json::array({"string", "null"})},
      {"enum", Json::array({"automatic", "rotation", "alternating", "wrap", "none", nullptr})},
      {"description",
       "Domain label overflow fit. Vertical charts: rotation|alternating|wrap. Horizontal charts: none|wrap. "
       "null or automatic = back to the default fit."}};
  // Null and 0 are different requests: null goes back to the automatic bound, while 0 pins the
  // axis there. Leaving the field out is a third case, which is why null must be a permitted
  // value.
  f["min"] = nullable("number", "Range-axis custom min (null=auto).");
  f["max"] = nullable("number", "Range-axis custom max (null=auto).");
  f["tickInterval"] = nullable("number", "Preferred tick interval (null=auto).");
  f["gridlines"] = typed("boolean");
  // The text holds two parts split at the bar: "0.5|5,5" is a width of 0.5 and the dash array 5,5.
  f["gridlineStyle"] = typed(
      "string", "Gridline stroke as width|dashArray, the same values as the toolbar line-style menu. Example: 0.5|5,5.");
  f["tickMarks"] = typed("boolean");
  f["axisLineColor"] = typed("string");
  f["axisLineWidth"] = typed("number");
  // An exchange of two axes, not a one-way move, so the axis already on the named side changes
  // place too.
  f["moveTo"] = string_enum({"left", "right", "top", "bottom"},
                            "Swap this axis with the axis currently on that side (toolbar left\u2194right / "
                            "bottom\u2194top).");
  // Accepts a pattern as text, unlike numberFormat, which takes separate fields.
  f["dateFormat"] = nullable("string", "Domain date format, e.g. \"MMM D, YYYY\"; null = spreadsheet format (treatAsDate off).");
  f["numberFormat"] = std::move(number_format);
  return f;
}

// The four bare sides are shortcuts, the twelve compound names are slots, and "free" stands for no
// dock. Order matters in the compound names: topLeft lies on the top edge and gives a horizontal
// legend, leftTop lies on the left edge and gives a vertical one. The size key uses the same list,
// so each caller passes its own description.
Json legend_dock_property(std::string_view description) {
  return string_enum({"top", "bottom", "left", "right", "topLeft", "topCenter", "topRight", "bottomLeft",
                      "bottomCenter", "bottomRight", "leftTop", "leftCenter", "leftBottom", "rightTop", "rightCenter",
                      "rightBottom", "free"},
                     description);
}

Json tool_schema_legend_style() {
  // The limits are added after the nullable type is built. In JSON Schema "minimum" and "maximum"
  // apply to numbers alone, so null still passes while 7 does not. As the unit is the legend
  // font's em, a gap of 0.65 at a font size of 12 comes to 0.65 × 12 = 7.8.
  Json entry_gap = nullable("number", "Between entries (default about 0.65).");
  entry_gap["minimum"] = 0;
  entry_gap["maximum"] = 6;
  Json marker_gap = nullable("number", "Between each marker and its label (default about 0.3).");
  marker_gap["minimum"] = 0;
  marker_gap["maximum"] = 6;
  // Not built with closed, since that sets a plain object type and null is needed here to remove
  // the frame. The braces under "properties" become a JSON object because each element is a pair
  // that starts with a string; an element of another form would turn the whole list into an array.
  Json frame{{"type", Json::array({"object", "null"})},
             {"description", "Box behind the legend; shows when it has a fill or an outline. null removes it."},
             {"properties",
              {{"fill", nullable("string", "Color, or null for none.")},
               {"stroke", nullable("string", "Outline color, or null for none.")},
               {"strokeWidth", bounded("number", 0, 10)}}},
             {"additionalProperties", false}};
  // The legend's font is deliberately not among these fields, and the closed object refuses it
  // here. The description points to the tool that takes it.
  Json out = closed(Json{{"entryGap", std::move(entry_gap)},
                         {"markerGap", std::move(marker_gap)},
                         {"bold", typed("boolean")},
                         {"italic", typed("boolean")},
                         {"colorBySeries", typed("boolean", "Each label in its series colour instead of the legend font colour.")},
                         {"frame", std::move(frame)}});
  out["description"] =
      "Legend look. Gaps are in em of the legend font; null resets a gap to its default. Font family, size and colour "
      "go through apply_house_style.legend.";
  return out;
}

// Used for the key's title and for its labels, which are styled separately. A font size below 1 is
// refused, while a field left out inherits from the key's text, so an empty object is valid and
// changes nothing by itself.
Json tool_schema_size_key_text() {
  Json out = closed(Json{{"fontFamily", typed("string")},
                         {"fontSize", Json{{"type", "number"}, {"minimum", 1}}},
                         {"fontColor", typed("string")},
                         {"bold", typed("boolean")},
                         {"italic", typed("boolean")}});
  out["description"] = "Text of this part of the size key; unset fields follow the key's text.";
  return out;
}

Json tool_schema_set_layout() {
  // The size is that of the chart's content in whole pixels. The window comes out larger, by its
  // title bar and the toolbar rail, so the two sizes must not be compared directly.
  Json canvas = closed(Json{{"width", typed("integer")}, {"height", typed("integer")}});
  canvas["description"] =
      "Desired chart CONTENT size in CSS pixels. Window becomes content + title bar + toolbar rail. After this, "
      "wait_for_chart_ready before trusting export canvas_* sizes.";
  // The four numbers are positions, not widths of the margins. With left 0.1 and right 0.9 on a
  // chart 800 wide, the plot runs from 80 to 720 and is 640 wide; a right value of 0.1 would not
  // mean a narrow margin on the right.
  Json margins = closed(Json{{"left", typed("number")},
                             {"right", typed("number")},
                             {"top", typed("number")},
                             {"bottom", typed("number")}});
  margins["description"] = "Plot area as fractions of the chart (left/top near 0, right/bottom near 1).";
  // Side and amount are both required, since a nudge without one of them has no meaning. It is a
  // relative step, in contrast to the fixed fractions of plotMargins.
  Json preset = closed(Json{{"side", string_enum({"left", "right", "top", "bottom"})},
                            {"amount", string_enum({"more", "less", "default"})}},
                       {"side", "amount"});
  preset["description"] = "Nudge one margin side by a step (more/less/default).";
  // The properties are independent and optional beside chart_ref. create_chart's "layout" section
  // is made from this schema, so a change here reaches new charts as well.
  return closed(
      Json{{"chart_ref", typed("string")},
           {"aspectPreset",
            string_enum({"16:9", "4:3", "square", "slide", "wide"},
                        "Sets canvas content size from a preset; Hub window resizes (chrome-aware). Same named values "
                        "are also accepted on create_chart/edit_chart aspect_ratio.")},
           {"canvas", std::move(canvas)},
           {"plotMargins", std::move(margins)},
           {"marginPreset", std::move(preset)},
           {"backgroundColor", typed("string")},
           {"orientation", string_enum({"horizontal", "vertical"})},
           {"legendArea", legend_dock_property("Dock the legend and show it. top*/bottom* set orientation=horizontal; "
                                               "left*/right* set vertical. Shortcuts top/bottom/left/right map to the "
                                               "center/top dock on that side.")}},
      {"chart_ref"});
}

Json tool_schema_style_series() {
  // Color is the one required field; the category may be given by name or by index, and the schema
  // leaves that choice open. "category" also takes an integer, which is read as an index:
  // {category: 2} then means the third category, counting from 0.
  Json category_color = closed(Json{{"category", Json{{"type", Json::array({"string", "integer"})},
                                                      {"description", "Category name (an integer is read as categoryIndex)."}}},
                                    {"categoryIndex", Json{{"type", "integer"}, {"minimum", 0}}},
                                    {"color", typed("string")}},
                               {"color"});
  Json category_colors = array_of(std::move(category_color));
  category_colors["description"] =
      "Per-bar / per-category colour overrides on this series. Prefer one series plus categoryColors over inventing a "
      "series per bar. Example: [{\"category\":\"Classifieds\",\"color\":\"#003366\"},{\"category\":\"Cars\",\"color\":"
      "\"#003366\"}]. On scatter/bubble charts `category` is a POINT LABEL (and categoryIndex the point's plotIndex "
      "from get_chart_state): that is how one bubble is highlighted.";
  // An entry finds its series by name or index, and "rename" carries the new name, so changing a
  // name needs both. No field is required, which lets an entry set just a colour or just the
  // visibility. The groups line, bar, area and scatter are closed objects of their own.
  Json entry = closed(Json{
      {"name", typed("string")},
      {"index", Json{{"type", "integer"}, {"minimum", 0}}},
      {"color", typed("string", "Whole-series color (legend.colors).")},
      {"categoryColors", std::move(category_colors)},
      {"visible", typed("boolean")},
      {"rename", typed("string")},
      {"line", closed(Json{{"width", typed("number")},
                           {"dashStyle", string_enum({"solid", "dashed", "dotted"})},
                           {"drawPoints", typed("boolean")}})},
      {"bar", closed(Json{{"cornerRadius", typed("number")}, {"padding", typed("number")}})},
      {"area", closed(Json{{"fillOpacity", typed("number")}, {"drawPoints", typed("boolean")}})},
      {"scatter", closed(Json{{"diameter", typed("number")},
                              {"shape", string_enum({"circle", "square", "triangle", "diamond", "cross"},
                                                    "Marker shape. Applies to the series (group) or the point named in "
                                                    "this entry; without a name that matches, to every point.")}})},
  });
  Json series = array_of(std::move(entry));
  // An empty list is refused, since the call would have nothing to style.
  series["minItems"] = 1;
  return closed(Json{{"chart_ref", typed("string")}, {"series", std::move(series)}}, {"chart_ref", "series"});
}

// Takes axis settings in two forms: directly at the top level for one axis, or as a list under
// "axes" for several. The older xAxis and yAxis names are kept beside them.
Json tool_schema_configure_axes() {
  // A separate copy of the fields is made for the list entries, because the top-level map gains
  // chart_ref and the older names below. Entries must not accept those, and being closed they
  // refuse them.
  Json item = closed(axis_fields_schema());
  Json props = axis_fields_schema();
  props["chart_ref"] = typed("string");
  Json axes = array_of(std::move(item));
  axes["minItems"] = 1;
  axes["description"] =
      "One or more per-axis updates. Prefer this over legacy xAxis*/yAxis* when targeting domain label "
      "position/overflow or the secondary axis.";
  props["axes"] = std::move(axes);
  // These names tie a setting to a fixed axis, domain or primaryRange, so they cannot reach the
  // secondary axis; the list form can.
  props["xAxisTitle"] = typed("string", "Legacy: domain axis title.");
  props["yAxisTitle"] = typed("string", "Legacy: primaryRange axis title.");
  props["yAxisMin"] = nullable("number");
  props["yAxisMax"] = nullable("number");
  props["yAxisTickInterval"] = nullable("number");
  props["yAxisGridlines"] = typed("boolean");
  return closed(std::move(props), {"chart_ref"});
}

// The title and subtitle can be shown or hidden here, so they use the style with "visible". The
// other text parts take the plain style and refuse that key; the legend, labels and totals have
// switches of their own in set_chart_furniture.
Json tool_schema_apply_house_style() {
  return closed(Json{{"chart_ref", typed("string")},
                     {"fontFamily", typed("string")},
                     {"title", text_style_visible_schema()},
                     {"subtitle", text_style_visible_schema()},
                     {"footnote", text_style_schema()},
                     {"axisLabels", text_style_schema()},
                     {"legend", text_style_schema()},
                     {"dataLabels", text_style_schema()},
                     {"totals", text_style_schema()},
                     {"palette", array_of(typed("string"))}},
                {"chart_ref"});
}

Json tool_schema_set_chart_furniture() {
  const std::string dock_text =
      "Dock the legend. top*/bottom* also set legend.orientation=horizontal; left*/right* set vertical. Shortcuts "
      "top/bottom/left/right map to the center/top dock on that side.";
  // The order of the parts is the order in the label, so this is a list and not a set of flags.
  // Duplicates are refused by uniqueItems, and an empty list by minItems; to hide the labels,
  // dataLabels is set to false.
  Json parts = array_of(string_enum({"absolute", "percentage", "text"}));
  parts["minItems"] = 1;
  parts["uniqueItems"] = true;
  parts["description"] =
      "Ordered in-segment label parts. text = per-segment Label text line; absolute/percentage = metrics "
      "(percentage, each value's share of its whole, on pie, donut, stackedBar100 and mekko charts). Example "
      "[\"text\",\"absolute\",\"percentage\"].";
  // Only the text is required, because a segment may be addressed by names, by indexes or by a mix
  // such as series "Footwear" with categoryIndex 0. An empty text is a valid value that clears the
  // label, so it must not be treated as a missing one.
  Json texts = array_of(closed(Json{{"series", typed("string", "Series name (e.g. Footwear).")},
                                    {"seriesIndex", Json{{"type", "integer"}, {"minimum", 0}}},
                                    {"category", typed("string", "Category/column name (e.g. North America).")},
                                    {"categoryIndex", Json{{"type", "integer"}, {"minimum", 0}}},
                                    {"text", typed("string", "Label text for that segment.")}},
                               {"text"}));
  texts["description"] =
      "Per-segment Label text (toolbar field). Each entry targets one segment by series+category (name or index). "
      "text=\"\" clears that segment's label text. Non-empty texts auto-enable the text part in dataLabelParts.";
  // Applies to the point labels of scatter and bubble charts, whose parts are the point's name and
  // its metrics. For other types the order is set by dataLabelParts, with different words. As
  // there, a part may appear once and the list may not be empty.
  Json content = array_of(string_enum({"name", "x", "y", "size"}));
  content["minItems"] = 1;
  content["uniqueItems"] = true;
  content["description"] =
      "Scatter/bubble only: what each point label shows, in order, e.g. [\"name\",\"size\"] gives \"Jade (50)\". "
      "Default [\"name\"]. Turn the labels on with dataLabels.";
  // The limit sits on the items, so each size must be 0 or more. Null asks for values picked from
  // the data, which is a different request from leaving the present values alone by omitting the
  // field.
  Json values{{"type", Json::array({"array", "null"})},
              {"items", Json{{"type", "number"}, {"minimum", 0}}},
              {"description", "Reference sizes to draw, e.g. [10, 50, 100]; null picks round values from the data."}};
  Json gap = bounded("number", 0, 6);
  gap["description"] = "Gap between circles in wide mode, in em.";
  // Some fields have an effect in one mode only: orientation, gap and labelPosition belong to the
  // side-by-side circles of "wide". The schema accepts them in "compact" as well, and the
  // descriptions tell the difference.
  Json size_key = closed(Json{
      {"visible", typed("boolean")},
      {"mode", string_enum({"wide", "compact"}, "wide: circles side by side; compact: nested circles.")},
      {"orientation", string_enum({"horizontal", "vertical"}, "Direction of the side-by-side circles (wide mode).")},
      {"position", legend_dock_property("Dock the size key in the same slots as the legend, or free.")},
      {"values", std::move(values)},
      {"title", nullable("string", "Key heading; null uses the size column header.")},
      {"titleVisible", typed("boolean")},
      {"titlePosition",
       string_enum({"auto", "above", "beside"}, "auto: beside the circles in a horizontal row, above otherwise.")},
      {"labelPosition", string_enum({"auto", "beside", "below"},
                                    "Where the value labels sit in wide mode: beside (auto) or below the circles. "
                                    "Compact mode always uses leader lines.")},
      {"gap", std::move(gap)},
      {"circles", closed(Json{{"fill", typed("string", "none (outline only, default), bubbles (match the bubbles) or a color.")},
                              {"stroke", typed("string")},
                              {"strokeWidth", bounded("number", 0, 10)}})},
      {"titleStyle", tool_schema_size_key_text()},
      {"labelStyle", tool_schema_size_key_text()},
  });
  size_key["description"] =
      "Scatter/bubble only: the bubble size key (reference circles saying what a bubble's area means). Shows only on "
      "charts with a size column.";
  // Data labels and totals are separate switches, so turning one on does not turn the other off. A
  // chart that should show totals alone needs totals true and dataLabels false in the same call.
  return closed(
      Json{{"chart_ref", typed("string")},
           {"dataLabels", typed("boolean", "Show/hide in-segment data labels. Independent of totals \u2014 both can be "
                                           "on at once (looks doubled).")},
           {"dataLabelParts", std::move(parts)},
           {"dataLabelTexts", std::move(texts)},
           {"totals", typed("boolean", "Show/hide category totals. Independent of dataLabels \u2014 both can be on at "
                                       "once (looks doubled).")},
           {"legend", typed("boolean")},
           {"legendPosition", legend_dock_property(dock_text)},
           {"legendReverseOrder", typed("boolean")},
           {"legendStyle", tool_schema_legend_style()},
           {"labelContent", std::move(content)},
           {"sizeKey", std::move(size_key)}},
      {"chart_ref"});
}

// ---- the create tools' styling sections ----

Json schema_array_of(std::string_view description, Json items) {
  // Unlike array_of, this refuses an empty list and takes a description. A section that has
  // nothing to add is therefore left out, not sent as [].
  return Json{{"type", "array"}, {"description", std::string(description)}, {"minItems", 1}, {"items", std::move(items)}};
}

// Turns the schema of a tool into that of a create section. Since the chart does not exist yet,
// chart_ref leaves both the properties and the required list. `names` are dropped from the
// required list alone: "action" stays a permitted field, but a caller may omit it and rely on the
// default. From ["chart_ref", "action", "text"] with {"action"} the list ["text"] remains.
Json schema_without_chart_ref(Json schema, std::initializer_list<std::string_view> names, std::string_view description) {
  if (!schema.is_object()) return schema;
  if (auto p = schema.find("properties"); p != schema.end() && p->is_object()) p->erase("chart_ref");
  if (auto r = schema.find("required"); r != schema.end() && r->is_array()) {
    Json kept = Json::array();
    for (Json& name : *r) {
      if (!name.is_string()) continue;
      const auto& text = name.get_ref<const std::string&>();
      // Decided before the name is moved, because `text` refers into it. The old array is replaced
      // after the loop, as replacing it earlier would destroy what is being walked.
      bool drop = text == "chart_ref";
      for (std::string_view n : names) drop = drop || text == n;
      if (!drop) kept.push_back(std::move(name));
    }
    *r = std::move(kept);
  }
  // The tool's own description is replaced, since it may speak of an existing chart.
  schema["description"] = std::string(description);
  return schema;
}

namespace {

// Takes the entry schema out of a list property, so a create section and its tool describe an
// entry with the same fields. For "series" the pointer is /properties/series/items. The name is
// put in unescaped, so it must not contain "/" or "~".
Json item_at(Json schema, std::string_view property) {
  const Json::json_pointer pointer("/properties/" + std::string(property) + "/items");
  // Tested first because at() throws on a path that does not exist. The empty object returned
  // instead is a schema that accepts any value.
  if (!schema.contains(pointer)) return Json::object();
  return std::move(schema.at(pointer));
}

}  // namespace

// Gathers the optional sections that style a new chart in the same call that creates it. The
// descriptions state an order of application: house style before series styles, axis breaks after
// axes, layout last. An explicit series colour thus wins over the palette, and the margins fit the
// finished furniture.
Json tool_schema_chart_setup_properties() {
  Json map = Json::object();
  map["setup"] = schema_without_chart_ref(
      tool_schema_setup_chart_type(), {},
      "Type-specific setup \u2014 same shape as setup_chart_type (waterfall / combo / pie sections). waterfall.totals "
      "entries are objects: [{columnIndex:4,isTotal:true}].");
  // A template is the starting point and explicit sections override it; with neither this nor
  // ignore_template given, the user's default template still applies.
  map["chart_template"] = typed(
      "string",
      "Name of a saved Hub chart template to start from. Omit to use the user's default chart template. Anything you "
      "pass explicitly (house_style, furniture, axes, number_formats, layout) overrides the template.");
  map["ignore_template"] =
      typed("boolean", "Skip chart templates entirely and build from Halvestrom's built-in defaults.");
  map["house_style"] = schema_without_chart_ref(
      tool_schema_apply_house_style(), {},
      "Bulk typography + palette \u2014 same shape as apply_house_style (minus chart_ref). Applied before style_series "
      "so explicit series colors win.");
  // Takes the entry alone and not the tool's whole schema, since the section is itself the list.
  // This leaves out the tool's chart_ref and its "series" level.
  map["style_series"] = schema_array_of(
      "Per-series styling \u2014 same entries as style_series.series. Identify the series by name or index (0-based); "
      "categoryColors entries are {category | categoryIndex, color}.",
      item_at(tool_schema_style_series(), "series"));
  map["axes"] = schema_array_of(
      "Axis config \u2014 same entries as configure_axes.axes ({ target, title, min, max, gridlines, numberFormat, ... "
      "}). target here is domain|primaryRange|secondaryRange or left|right|top|bottom; \"xAxis\"/\"yAxis\" are NOT "
      "accepted (those belong to number_formats). A bar/waterfall value axis cannot start above its lowest bar \u2014 "
      "use axis_breaks for that.",
      item_at(tool_schema_configure_axes(), "axes"));
  // Here the list is built around the whole tool schema, because one call of manage_axis_breaks
  // describes one break. "action" is no longer required, as an entry means an add.
  map["axis_breaks"] = schema_array_of(
      "Axis breaks to add on the primary range axis; each entry is a manage_axis_breaks add (minus chart_ref and "
      "action): { domainStart, domainEnd, gapPixels, coverageMode, style }. domainStart/domainEnd are the skipped "
      "range. Applied after axes, so a waterfall with a large total and small contributions can be one call.",
      schema_without_chart_ref(tool_schema_manage_axis_breaks(), {"action"}, "One manage_axis_breaks add."));
  // The fields are not repeated here, so this schema alone accepts any key. For a chart inside an
  // insert_chart step, sections_validate compares the section with set_chart_furniture's schema.
  Json furniture = open_object();
  furniture["description"] =
      "Data labels / totals / legend \u2014 same shape as set_chart_furniture (minus chart_ref). Remember dataLabels "
      "and totals are independent; enabling both looks doubled.";
  map["furniture"] = std::move(furniture);
  // Entries are open objects too, and number_formats_validate checks them against format_numbers,
  // so its message can suggest the right key. The targets are named "yAxis" and the like, which
  // the axes section does not accept, so the two vocabularies must not be mixed.
  map["number_formats"] = schema_array_of(
      "One or more number formats; each entry is a format_numbers call (minus chart_ref), e.g. [{ target: \"yAxis\", "
      "prefix: \"$\", scale: \"B\", decimals: 1 }]. target is yAxis|dataLabels|totals|all \u2014 a different "
      "vocabulary from the axes section above, which uses domain|primaryRange|side.",
      open_object());
  // "action" can be left out and then means add. Which kinds of annotation suit which chart types
  // is told in the text, as this schema does not see the chart's type.
  map["annotations"] = schema_array_of(
      "Story annotations to add; each entry is a manage_annotations call (minus chart_ref); action defaults to add. "
      "differenceArrow/cagr are bar/segment brackets and are refused on line/area/pie \u2014 use levelArrow or "
      "horizontalLine.",
      schema_without_chart_ref(tool_schema_manage_annotations(), {"action"}, "One manage_annotations call."));
  map["text_boxes"] = schema_array_of(
      "Free-text callouts to add \u2014 each entry is a manage_text_boxes call (minus chart_ref); action defaults to "
      "add.",
      schema_without_chart_ref(tool_schema_manage_text_boxes(), {"action"}, "One manage_text_boxes call."));
  // The one section besides setup and house_style that is a single object, derived from a whole
  // tool schema.
  map["layout"] = schema_without_chart_ref(
      tool_schema_set_layout(), {},
      "Canvas / margins / orientation \u2014 same shape as set_layout (minus chart_ref). Applied last so margins "
      "account for the finished furniture.");
  return map;
}

}  // namespace pelnor::mcp::catalogue
