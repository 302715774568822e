// The input schemas of setup_chart_type, manage_text_boxes, manage_annotations,
// manage_axis_breaks and create_and_export_chart_png.
#include <string>

#include "app/chart_surface.h"
#include "mcp/catalogue/schema_build.h"
#include "mcp/catalogue/schemas.h"
#include "mcp/recipes.h"

namespace pelnor::mcp::catalogue {

using base::json::Json;
using namespace schema_build;

namespace {

// A series or slice named by its name or its 0-based index.
Json name_or_index() { return either("string", "integer"); }

// Builds the "waterfall" value of setup_chart_type. No field is required at the top level, so a
// caller can send totals, colors or connectors alone.
Json waterfall_section() {
  // Both columnIndex and isTotal are required, so an entry states its column and whether that
  // column is a total; false is as valid as true. Column 0 is the first, and a negative index
  // falls below the minimum.
  Json total = closed(Json{{"columnIndex", at_least("integer", 0)},
                           {"isTotal", typed("boolean")},
                           {"showSegments", typed("boolean",
                                                  "Draw this total as its per-series segments instead of one solid "
                                                  "bar. Multi-series only; ignored on a single-series waterfall, "
                                                  "which has nothing to stack.")},
                           {"startBar", typed("boolean",
                                              "Open a new sequence from zero here, with no connector from the "
                                              "previous column.")}},
                      {"columnIndex", "isTotal"});
  // The description sits on the array, not on its entries. Worked case: with contributions 100, 30
  // and -20 in columns 0 to 2, the entry {"columnIndex": 3, "isTotal": true} draws a bar of 110,
  // whatever number cell 3 holds.
  Json totals = described(
      array_of(std::move(total)),
      "Which columns are totals rather than contributions, by 0-based columnIndex. A total column's own cell value is "
      "ignored \u2014 the running total is computed. Totals draw as ONE solid bar (colors.total); on a multi-series "
      "waterfall set showSegments to draw that total as its per-series stack instead.");
  // The three colors are plain strings, so the schema checks no color syntax. The long text is
  // there because the key names suggest a sign rule that does not hold: on a single-series
  // waterfall, +30 and -20 both take `increase`.
  Json colors = described(
      closed(Json{{"increase", typed("string")}, {"decrease", typed("string")}, {"total", typed("string")}}),
      "Waterfall colours. total colors the total/start bars. increase/decrease are series palette slots 0 and 1, NOT "
      "movement colors: contribution bars take their colour by series index, so on a single-series waterfall every "
      "bar takes `increase` regardless of sign. To color one specific bar use style_series.categoryColors. Read back "
      "what landed via get_chart_state.structure.waterfall.colors.");
  return closed(Json{{"totals", std::move(totals)}, {"colors", std::move(colors)}, {"connectors", typed("boolean")}});
}

// Builds the "combo" value of setup_chart_type. For example, seriesTypes [{"index": 2, "type":
// "line"}] with rightAxisSeries [2] draws the third series as a line on the right-hand axis and
// says nothing about the others.
Json combo_section() {
  // A series may be picked by name or by index, so neither can be listed as required on its own;
  // only type is.
  Json series_type = closed(Json{{"name", typed("string")},
                                 {"index", at_least("integer", 0)},
                                 {"type", string_enum({"bar", "line"})}},
                            {"type"});
  // The layout is one value beside seriesTypes rather than a field of each entry, because all bar
  // series share their geometry. This shape leaves no way to ask for a stacked and a clustered
  // series in the same combo.
  Json bar_layout = string_enum(
      {"stacked", "clustered"},
      "Shared geometry of every bar series: stacked (default) piles bars in one column per category; clustered places "
      "them side by side. Use clustered for clustered-bars-plus-line. Applies to all bar series at once.");
  // rightAxisSeries takes a bare name or index per entry, while a seriesTypes entry spells the
  // same choice as separate name and index fields. The two forms are not interchangeable.
  return described(closed(Json{{"seriesTypes", array_of(std::move(series_type))},
                               {"barLayout", std::move(bar_layout)},
                               {"rightAxisSeries", array_of(name_or_index())}}),
                   "Combo layout: seriesTypes marks each series (by name or 0-based index) as bar or line. barLayout is "
                   "shared by every bar series: stacked (default) or clustered. Clustered + line is supported. Stacked "
                   "and clustered cannot be mixed in one combo. rightAxisSeries puts series on the right-hand axis.");
}

// Builds the "pie" value of setup_chart_type, with every field optional.
Json pie_section() {
  // Two settings have an alias: scaleFactor/size and innerRadiusRatio/holeSize. The schema lists
  // both names, since a closed object would otherwise refuse the alias, and a range changed on one
  // must be changed on its twin. The size starts at 0.1, so a pie cannot shrink to nothing, while
  // the hole may be 0 and stops at 0.95 to leave a ring. With an outer radius of 100 px, a ratio
  // of 0.5 gives a hole 50 px in radius.
  return closed(Json{
      {"scaleFactor", described(bounded("number", 0.1, 1.0),
                                "Overall pie or donut size as a fraction of the plot area (the outer-radius handle). "
                                "Default ~0.9. Alias: size.")},
      {"size", described(bounded("number", 0.1, 1.0), "Alias for scaleFactor.")},
      {"innerRadiusRatio", described(bounded("number", 0, 0.95),
                                     "Hole size as a fraction of the outer radius (the inner-radius handle). 0 = "
                                     "solid pie; ~0.5 = typical donut. Alias: holeSize.")},
      {"holeSize", described(bounded("number", 0, 0.95), "Alias for innerRadiusRatio.")},
      {"explode", described(array_of(name_or_index()), "Slice names or indices to explode outward from the pie.")},
      {"labelPosition", string_enum({"inside", "outside"})},
  });
}

// A value that either ends or starts an annotation's bracket: a category name or 0-based index.
Json category_anchor() {
  // "Required" is stated in words because it depends on the kind: a horizontalLine is placed by
  // value and needs no category. The same text serves both ends of the bracket.
  return either("string", "integer",
                "Required for cagr/levelArrow/differenceArrow. Must match a category name (or 0-based index). Start "
                "and end may match only for a clustered-combo bracket whose start/end series differ.");
}

}  // namespace

// Only chart_ref is required and the three sections are independent. The schema does not tie a
// section to the chart's current type, so it does not by itself refuse a pie section for a
// waterfall.
Json tool_schema_setup_chart_type() {
  return closed(Json{{"chart_ref", typed("string")},
                     {"waterfall", waterfall_section()},
                     {"combo", combo_section()},
                     {"pie", pie_section()}},
                {"chart_ref"});
}

// One schema serves all five actions, so required holds just what they share. What a single action
// needs in addition, such as text on add or id on update and remove, is told in the field
// descriptions.
Json tool_schema_manage_text_boxes() {
  // Despite their names, the two position fields are fractions from 0 to 1: 0.62 means 62 % of the
  // way across, and 62 is out of range. width is in pixels and carries no bounds here.
  return closed(
      Json{{"chart_ref", typed("string")},
           {"action", string_enum({"add", "update", "remove", "clear", "list"},
                                  "What to do. list returns all boxes with ids (no mutation). add returns id + "
                                  "text_boxes. clear removes every free-text box from data and render.")},
           {"id", typed("string",
                        "The box's id. Required for update/remove. Returned by add \u2014 call action=list if you lost "
                        "it. Optional on add to set a custom id.")},
           {"text", typed("string", "Plain text or HTML. Required on add. Newlines become <br>.")},
           {"leftXPercentage", described(bounded("number", 0.0, 1.0), "0\u20131 horizontal position (default 0.62).")},
           {"topYPercentage", described(bounded("number", 0.0, 1.0), "0\u20131 vertical position (default 0.12).")},
           {"positionRelativeTo", string_enum({"drawableChartArea", "fullChart"})},
           {"width", typed("number", "Box width in px (default 160).")},
           {"fontSize", typed("number")},
           {"fontFamily", typed("string")},
           {"fontColor", typed("string")},
           {"backgroundColor", typed("string",
                                     "CSS color; default #E8E8E8 for callout look. Use 'transparent' for no fill.")},
           {"textAlign", string_enum({"left", "center", "right"})},
           {"visible", typed("boolean")}},
      {"chart_ref", "action"});
}

// One flat schema covers every kind and action, with the per-kind rules kept in the descriptions.
// A reference line, for instance, needs action "add", kind "horizontalLine" and value 17, with no
// category or series.
Json tool_schema_manage_annotations() {
  Json props = Json::object();
  props["chart_ref"] = typed("string");
  props["action"] = string_enum({"add", "update", "remove", "clear", "list"},
                                "What to do. list returns ids/kinds (no mutation). add returns the new id in the tool "
                                "response.");
  // kind stays out of the required list because list and clear name no single annotation and
  // remove finds its target by id alone.
  props["kind"] = string_enum(
      {"cagr", "levelArrow", "differenceArrow", "horizontalLine"},
      "differenceArrow and cagr: a bar or segment bracket (clusteredBar, stackedBar, stackedBar100, waterfall, combo, "
      "barMekko); refused on line/area/pie. levelArrow: side bracket between two categories on one series (line, "
      "stackedArea, stackedArea100, combo and the bar family). horizontalLine: a line at a y value, on any chart with "
      "a continuous range axis (not pie).");
  props["id"] = typed("string",
                      "The annotation's id. Required for update/remove. Returned by add \u2014 call action=list if you "
                      "lost it. remove needs only id (kind is optional).");
  // Each call returns its own value, so a later change to one end would not reach the other.
  props["startCategory"] = category_anchor();
  props["endCategory"] = category_anchor();
  props["seriesName"] = typed("string",
                              "The series to anchor on, by name. If provided and not found, the call fails \u2014 it "
                              "is not silently treated as series 0.");
  // The schema can enforce the lower bound only. The upper one depends on how many series the
  // chart has, so index 5 on a three-series chart passes here and is refused by the call itself.
  props["seriesIndex"] = described(at_least("integer", 0),
                                   "0-based series index. If provided and out of range, the call fails.");
  // The four start/end overrides let a bracket join two different series. In a clustered combo,
  // startCategory and endCategory may both be "2024" if the start series is "A" and the end series
  // is "B"; without distinct series, both ends would fall on the same point.
  props["startSeriesName"] = typed("string",
                                   "Optional start-endpoint series override for differenceArrow and cagr. Required "
                                   "with a distinct end series for same-category clustered-combo brackets.");
  props["startSeriesIndex"] = described(at_least("integer", 0),
                                        "Optional 0-based start-endpoint series override for differenceArrow and "
                                        "cagr.");
  props["endSeriesName"] = typed("string", "Optional end-endpoint series override for differenceArrow and cagr.");
  props["endSeriesIndex"] = described(at_least("integer", 0),
                                      "Optional 0-based end-endpoint series override for differenceArrow and cagr.");
  props["label"] = typed("string",
                         "Bracket text of cagr, levelArrow and differenceArrow. A non-empty label replaces the "
                         "auto-computed delta (no concatenated % / absolute). For horizontalLine the on-chart label is "
                         "the formatted value \u2014 set value instead.");
  props["color"] = typed("string");
  props["width"] = typed("number");
  props["dashStyle"] = string_enum({"solid", "dashed", "dotted"});
  props["value"] = typed("number",
                         "Required for horizontalLine: the y/range-axis level (e.g. 17 for a 17% median reference "
                         "line).");
  props["rangeAxis"] = string_enum({"primaryRange", "secondaryRange"},
                                   "Which range axis horizontalLine is measured against (default primaryRange).");
  return closed(std::move(props), {"chart_ref", "action"});
}

// Unlike text boxes and annotations, breaks have no list action, so the id from an add is worth
// keeping for a later update or remove.
Json tool_schema_manage_axis_breaks() {
  // That domainEnd must exceed domainStart is told in words, as the two fields are typed
  // separately: 20 to 10 fits both types. gapPixels likewise has no schema bounds, since a value
  // outside 3 to 12 is clamped rather than refused: 15 becomes 12 and 1 becomes 3.
  return closed(
      Json{{"chart_ref", typed("string")},
           {"action", string_enum({"add", "update", "remove", "clear"})},
           {"id", typed("string", "Break id (required for update/remove; optional on add).")},
           {"domainStart", typed("number",
                                 "Start of the skipped domain range (required on add). After apply, the "
                                 "response.landed interval is what the renderer kept (may be clamped so the skip does "
                                 "not hide a bar top / waterfall vertex).")},
           {"domainEnd", typed("number",
                               "End of the skipped domain range (required on add). Must be > domainStart. May be "
                               "clamped on apply; see landed / legalSkips in the response.")},
           {"gapPixels", typed("number",
                               "Visual size of the break gap in px. Default 4. Allowed range 3\u201312 (Hub toolbar "
                               "sizes: 3,4,6,8,10,12). Out-of-range values are clamped.")},
           {"style", string_enum({"wave", "slashPair"})},
           {"coverageMode", string_enum({"local", "fullWidth"},
                                        "local = break marks over the plot; fullWidth = across the chart (default "
                                        "local for bars, fullWidth for line).")}},
      {"chart_ref", "action"});
}

// Merges three groups into one flat properties object: the chart's content, the export settings
// and the styling sections. There is no chart_ref, because the call makes the chart it exports.
Json tool_schema_create_and_export_chart_png() {
  // Copied into a std::string so it can be joined to the literals below. The enum value and both
  // descriptions use this one constant and so cannot drift apart.
  const std::string hub(app::HUB_SURFACE);
  Json props = chart_content_properties();
  props["dimensions"] = closed(Json{{"width", typed("number")}, {"height", typed("number")}});
  // The string branch is not an enum, so the schema lets through any text; the accepted names are
  // listed only in the description. As a number, 1.5 means a chart half as wide again as it is
  // high.
  props["aspect_ratio"] = either(
      "string", "number",
      "Width/height ratio. Accepts \"16:9\", a positive number, or the same named presets as "
      "set_layout.aspectPreset: wide|square|slide|4:3|16:9, each meaning its exact pixels. Omit for the 4:3 default; "
      "windows wider than the display are reduced to fit.");
  props["file_path"] = typed("string");
  // Whole steps only: 2 passes, while 0, 2.5 and 9 do not.
  props["scale_factor"] = bounded("integer", 1, 8);
  props["background_color"] = typed("string");
  props["surface"] = string_enum(
      {hub, "ce"},
      "Where to create the chart before export: " + hub + " (default) renders it in a Hub chart window. ce requires "
      "Chrome extension + active Slides tab and fails if a ce:* session is already open (CE is single-chart); "
      "png_path is written on the Hub machine.");
  props["show"] = typed("boolean", "With surface " + hub +
                                       ", also open the chart as a window. Default false (renders out of sight).");
  props["recipe"] = recipe_property_schema();
  // Kept in a named local so that the object outlives the items() loop and its values can be moved
  // out; it is spent afterwards.
  Json sections = tool_schema_chart_setup_properties();
  // Assignment by key means a section with the same name as a property set above would silently
  // replace it. Check new names against both sets.
  for (auto& [name, section] : sections.items()) props[name] = std::move(section);
  // The three required names come from chart_content_properties(), so renaming one there means
  // renaming it here too; otherwise the closed object would demand a field it does not define.
  return closed(std::move(props), {"type", "categories", "series"});
}

}  // namespace pelnor::mcp::catalogue
