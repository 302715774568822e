/*
 * Builds the list of tools the server offers an assistant, pairing each name with the prose a
 * model reads and a JSON schema for the arguments. Entries are appended in a fixed order, with
 * schemas from small helpers here or from tool_schema_* functions, and one description is put
 * together from built-in documents. Nothing here runs a tool, so a rule that stands only in the
 * prose is not checked by the schema. build_texts_apply later replaces exact pieces of these
 * texts, so rewording a sentence can leave a row of its tables without a match. Tools name each
 * other in the prose, so a rename must be carried through by hand.
 */
#include "mcp/catalogue/catalogue.h"

#include <string_view>
#include <utility>

#include "documents/builtin_docs.h"
#include "mcp/catalogue/schema_build.h"
#include "mcp/catalogue/schemas.h"
#include "mcp/catalogue/tool_list.h"
#include "mcp/recipes.h"

namespace pelnor::mcp::catalogue {

namespace {

using base::json::Json;

using schema_build::string_enum;
using schema_build::typed;

// Sets a floor and no ceiling. The floor is inclusive, as JSON Schema defines minimum: with min 1
// a value of 1 passes and 0 does not. A default such as "default 20" is only part of the
// description, as no "default" key is written, so code that handles the call has to hold the same
// number itself.
Json catalogue_minimum(std::string_view type, int min, std::string_view description) {
  Json out = typed(type, description);
  out["minimum"] = min;
  return out;
}

// Both ends are inclusive: bounds 1 and 8 accept 1 and 8 and turn down 0 and 9. The object is
// built here rather than through typed, and the description key is written only when there is text
// for it, so a caller that gives none gets a schema without that key instead of one with an empty
// string.
Json catalogue_bounded(std::string_view type, int min, int max, std::string_view description = {}) {
  Json out{{"type", std::string(type)}, {"minimum", min}, {"maximum", max}};
  if (!description.empty()) out["description"] = std::string(description);
  return out;
}

// Wraps a set of properties as a closed object: with additionalProperties false, a misspelled
// argument fails validation instead of being ignored. It follows that each name in `required` must
// also be a key of `properties`. A required name that is not declared there would be demanded by
// one rule and forbidden by the other, and no call could satisfy the schema. Nothing here checks
// this, so keep the two lists in step when renaming a property.
Json catalogue_schema(Json properties, std::initializer_list<std::string_view> required = {}) {
  Json out{{"type", "object"}, {"properties", std::move(properties)}, {"additionalProperties", false}};
  // The key is left out altogether when nothing is required, since some validators reject an empty
  // required list. An absent key means the same thing: an empty argument object is valid.
  if (required.size() > 0) {
    Json list = Json::array();
    for (std::string_view r : required) list.push_back(std::string(r));
    out["required"] = std::move(list);
  }
  return out;
}

// For tools that need nothing but a target. The property carries no description, so the kinds of
// reference a tool accepts (chart-*, ce:*, pptx-file:* and so on) are told in that tool's own
// text, and the schema lets any string through.
Json chart_ref_only() { return catalogue_schema(Json{{"chart_ref", typed("string")}}, {"chart_ref"}); }

// Json::object() is spelled out so that `properties` is written as an empty object, which is what
// a schema needs in that place. The result accepts {} and nothing else, because catalogue_schema
// closes the object.
Json no_arguments() { return catalogue_schema(Json::object()); }

// Shared by the tools that act on a file already known to the editor. open_file passes its own
// wording instead, which also rules out .md files, so a change here does not reach it.
constexpr std::string_view kPathLead = "Absolute path to the .pptx, .docx or .xlsx file.";

}  // namespace

// Puts the editor tool names into one sentence, grouped by file kind, with the Google Slides group
// last. With a kind "deck" that has tools a and b, and a slides profile that has c, the text after
// the lead is "a deck: a, b; a Google Slides deck: c." The names are read from the built-in
// documents on each call, so a tool added there turns up here without an edit.
std::string file_call_tool_description() {
  std::vector<std::string> texts;
  const Json& doc = documents::builtin_project_tools();
  // The object and key tests come before the lookup, so a document without "editor_tools" hands a
  // null Json to the grouping function rather than asking for a key that is not there. What comes
  // back decides how many groups the sentence gets; with none, only the Google Slides group is
  // left.
  for (const auto& [kind, names] : editor_tool_names_by_kind(doc.is_object() && doc.contains("editor_tools")
                                                                  ? doc.at("editor_tools")
                                                                  : Json(nullptr))) {
    // The article is fixed, so a kind has to be a word that reads well after "a ".
    std::string text = "a " + kind + ": ";
    // The parentheses matter because + binds tighter than ?:. Without them the expression would
    // mean i ? ", " : ("" + names[i]), which appends the first name and then only separators: for
    // a, b, c it would give "a, , " instead of "a, b, c".
    for (std::size_t i = 0; i < names.size(); ++i) text += (i ? ", " : "") + names[i];
    texts.push_back(std::move(text));
  }
  // The profile is a separate source from the project tools document above, with its own "tools"
  // key, and gets the same two tests before the lookup. Its group is added whether or not names
  // were found, so with an empty list the text still shows the label with nothing after it.
  const Json profile = gslides_editor_profile();
  std::string slides = "a Google Slides deck: ";
  const auto names = tool_function_names(profile.is_object() && profile.contains("tools") ? profile.at("tools") : Json());
  for (std::size_t i = 0; i < names.size(); ++i) slides += (i ? ", " : "") + names[i];
  texts.push_back(std::move(slides));
  std::string out = "Tool name, as the open_file result lists it for this file's kind. ";
  // Groups are parted by semicolons since commas already part the names inside a group. The
  // separator goes before each group but the first, so the closing full stop follows the last
  // group directly.
  for (std::size_t i = 0; i < texts.size(); ++i) out += (i ? "; " : "") + texts[i];
  out += '.';
  return out;
}

// Builds the whole list anew on each call, including the text that reads the built-in documents.
// The order of the add calls is the order of the array, and the number ranges in the comments
// below count entries in that order, up to 44, so a tool put in the middle shifts the ranges after
// it. Project, office and workspace tools are not added here, though the list build_texts_apply
// works on holds them as well.
Json build_tool_catalogue() {
  Json list = Json::array();
  // Captures the list by reference, so it may only be used while this function runs. The arguments
  // are taken by value and moved on, which lets the calls below pass literals and freshly built
  // schemas alike. No check for a repeated name is made here: two adds with one name would put two
  // entries in the array.
  const auto add = [&list](std::string name, std::string description, Json input_schema) {
    // mcp_push_tool returns the finished entry, whatever its name suggests; it is the push_back
    // here that puts it in the list.
    list.push_back(mcp_push_tool(std::move(name), std::move(description), std::move(input_schema)));
  };

  // 1-4
  add("list_charts",
      "With file_path, a local .pptx is read through Hub's slide editor; change its charts with file_call "
      "(update_chart, insert_chart). Lists charts across Hub windows (chart-*), Chrome-extension sessions (ce:*) and "
      "every catalogued Halvestrom shape in connected PowerPoint decks (pptx:*); PowerPoint charts do not need to be "
      "selected. Each entry includes its surface; use its chart_ref to target edits. Passing file_path (or a "
      "preview_ref from open_presentation_preview) lists every picture in a .pptx file on disk instead, no PowerPoint "
      "needed: each gets a pptx-file:* chart_ref and a payload status: tags+png or tags or png (editable), missing or "
      "none (a picture without chart data; recover_from names a Halvestrom PNG next to the deck that still has it). "
      "Passing presentation_url does the same for a Google Slides deck: every image gets a gslides:* chart_ref and "
      "payload png (editable), none or unreadable; the deck is read through the user's Google connection, not the "
      "browser.",
      catalogue_schema(Json{{"limit", catalogue_minimum("integer", 1, "Max charts to return (default 20).")},
                  {"file_path", typed("string", "Absolute path to a .pptx file: list the charts inside it.")},
                  {"preview_ref", typed("string", "pptx-file:<id> from open_presentation_preview, instead of file_path.")},
                  {"presentation_url", presentation_url_schema()}}));
  // Gives back one chart by preference, not a list: with both a browser session and a Hub window
  // open, the text promises the session. Work on a particular chart should therefore start from a
  // chart_ref out of list_charts rather than from this result.
  add("get_active_chart",
      "Return one targetable chart. Prefers an active browser or PowerPoint document session, then a Hub chart-* "
      "window. Prefer list_charts when multiple charts are open.",
      no_arguments());
  add("list_open_presentations",
      "List Google Slides presentations open in Chrome via the browser bridge. Requires the Hub and the Chrome "
      "extension.",
      no_arguments());
  // The texts of set_chart_data, explain_label_placement, create_chart, edit_chart and set_layout
  // send the model to this tool by name, so its name and its ready/revision wording are shared
  // ground. timeout_ms has a floor of 1 and no upper bound in the schema. For the revision, if a
  // caller last saw 4 and now gets 5, another render has settled in between.
  add("wait_for_chart_ready",
      "Wait until a chart window has finished rendering. Rarely needed now: create and mutation results report "
      "ready=true once the render settled. Call it only when a result says ready=false, which happens after a canvas "
      "or aspect-ratio change while the window resizes. Returns reason (already_ready | settled | chart_data_present) "
      "and revision, a count of settled renders: a revision past the one you last saw means a newer render finished.",
      catalogue_schema(Json{{"chart_ref", typed("string", "Hub chart-*, CE ce:<sessionId>, or presentation-file pptx-file:* ref.")},
                  {"timeout_ms", catalogue_minimum("integer", 1, "Max wait in ms (default 20000).")}},
             {"chart_ref"}));
  // 5-6
  add("export_chart_png",
      "Export a chart to a PNG (with embedded reopenable chart data), waiting for render readiness. Returns png_path, "
      "pixel width/height, and canvas_width/canvas_height (live chart content size). Prefer set_layout to change the "
      "live chart size; dimensions here is an ephemeral per-export override only and does not persist on the Hub "
      "window. On a pptx-file:* chart with no overrides it renders exactly what update_presentation would write (the "
      "picture's frame, at slide resolution).",
      [] {
        // Being made by catalogue_schema, the nested object is closed too, so a key other than
        // width and height is refused. Neither of them is required, so {"width": 800} alone is
        // valid as far as the schema goes.
        Json dimensions = catalogue_schema(Json{{"width", typed("integer")}, {"height", typed("integer")}});
        // Added afterwards because catalogue_schema has no parameter for a description. The
        // wording keeps this one-off size apart from the lasting one that set_layout gives the
        // live chart.
        dimensions["description"] =
            "Ephemeral export-only render size. Does not change the live Hub chart; use set_layout.canvas for that.";
        // `dimensions` is moved into the schema as its last use. The whole schema is built in a
        // lambda that is called on the spot, because the nested object needs a second statement
        // for its description and the argument of add has to be a single expression.
        return catalogue_schema(Json{{"chart_ref", typed("string")},
                           {"file_path", typed("string")},
                           {"scale_factor", catalogue_bounded("integer", 1, 8)},
                           {"preset", string_enum({"slide-light", "slide-dark", "board", "fpa", "investor"})},
                           {"background_color", typed("string")},
                           {"dimensions", std::move(dimensions)}},
                      {"chart_ref"});
      }());
  add("export_chart_svg",
      "Export a chart to a clean SVG file. Returns svg_path. Set inline=true to also get the SVG source text back "
      "(bounded) for exact coordinate/label inspection without a separate file read \u2014 vector truth, no raster "
      "token cost.",
      catalogue_schema(Json{{"chart_ref", typed("string")},
                  {"file_path", typed("string")},
                  {"inline", typed("boolean", "Return the SVG source text inline (capped ~200k chars). Default false "
                                              "(path only).")}},
             {"chart_ref"}));
  // 7-8
  add("get_chart_state",
      "FEEDBACK LOOP (cheapest, no pixels): semantic snapshot of what is CONFIGURED \u2014 chartType, orientation, "
      "title/subtitle/footnote, categories, series, colors, furniture flags (dataLabels/totals/legend), axis "
      "data-domains, axisBreaks + legalSkips, and id-tagged text boxes + annotations. Use to confirm an edit "
      "registered. Returns JSON.",
      chart_ref_only());
  // First half of a round trip: the document returned under `chart_data` is what set_chart_data
  // takes back under the same key, and what create_chart and the chart edits of
  // update_presentation accept as well. A change to the key or the shape has to be made in all of
  // them. set_chart_data requires only chart_ref in its schema, so that a call may give either
  // chart_data or chart_data_path.
  add("get_chart_data",
      "Export the chart's FULL data document as JSON: the same chartData shape that the chart embed package consumes "
      "(chartType, seriesData grid, furniture, axes, colors, annotations, text boxes, canvas), for round-tripping a "
      "Hub chart into embed code, or for hand-editing and re-importing with set_chart_data. This is the authoritative "
      "config; do NOT retype chart data from a screenshot or your own notes. On a pptx-file:* chart it reads the deck "
      "directly (no renderer opens) unless the chart has unwritten edits. Returns JSON under `chart_data`.",
      chart_ref_only());
  // 9
  add("set_chart_data",
      "Import a FULL chartData document (the shape get_chart_data and the chart embed package produce) into an "
      "existing chart, replacing its entire configuration as one undoable edit. Works on Hub windows (chart-*) and CE "
      "sessions (ce:*). Pass the whole document under `chart_data`; it is validated against the schema and rejected "
      "with a per-field report if malformed, so nothing half-applies. If its canvas differs, the Hub window resizes "
      "(wait_for_chart_ready before export or size checks); CE syncs content size only. Prefer edit_chart and the "
      "mutation tools for incremental changes; use this for a whole-document swap. Pass a large document by path "
      "with chart_data_path instead of inline.",
      catalogue_schema(Json{{"chart_ref", typed("string")},
                  {"chart_data", chart_data_property()},
                  {"chart_data_path", chart_data_path_schema()}},
             {"chart_ref"}));
  // 10-11
  add("get_chart_layout",
      "FEEDBACK LOOP (full geometry, no vision): canvas, plotArea, margins, axisMapping (value<->pixel), regions[] "
      "with pixel + normalized boxes and stable ids "
      "(title|subtitle|footnote|legend|axis:<side>|textbox:<id>|seg:<col>:<series>|label:<key>), overlaps[], and "
      "freeSpace (occupancy grid + largestFreeRect for callout placement). Try check_chart first if you only need to "
      "know whether anything is wrong. Segments/labels are opt-in.",
      catalogue_schema(Json{{"chart_ref", typed("string")},
                  {"include_segments",
                   typed("boolean", "Include per-bar/segment regions (seg:<col>:<series>). Default false.")},
                  {"include_labels", typed("boolean", "Include per-data-label regions (label:<key>). Default false.")},
                  {"grid_cols", catalogue_bounded("integer", 2, 24, "Occupancy grid columns (default 8).")},
                  {"grid_rows", catalogue_bounded("integer", 2, 24, "Occupancy grid rows (default 6).")}},
             {"chart_ref"}));
  // The ids put the column before the series: dataLabel-2-1 is column 2, series 1, the same order
  // as the seg:<col>:<series> regions of get_chart_layout. The form with "label:" in front is
  // accepted too, which lets a region id from get_chart_layout be passed on unchanged. probe_x and
  // probe_y are separate optional numbers, so the schema does not insist that they come as a pair.
  add("explain_label_placement",
      "DEBUG / FEEDBACK LOOP (solver internals, no pixels): why the label-placement engine put a data/total label "
      "where it is. Without label_id: lists the labels (id, role, series/column, chosen xy). With label_id: generated "
      "vs pruned candidate counts, the pick rule (blockingCount then blockingArea then score), the top considered "
      "candidates, whether a probe point was even in the candidate set, and the score terms of the chosen placement. "
      "Ids look like dataLabel-<column>-<series> or totalLabel-<column>. Call wait_for_chart_ready first.",
      catalogue_schema(Json{{"chart_ref", typed("string")},
                  {"label_id", typed("string", "e.g. dataLabel-2-1 or label:dataLabel-2-1. Omit to list all labels.")},
                  {"top_n", catalogue_bounded("integer", 1, 36, "How many considered candidates to return (default 12).")},
                  {"probe_x", typed("number", "Optional canvas x to test: was this point a generated/pruned candidate?")},
                  {"probe_y", typed("number")}},
             {"chart_ref"}));
  // 12-16
  add("render_chart_preview",
      "FEEDBACK LOOP (visual truth, MOST EXPENSIVE tool \u2014 an inline image costs hundreds of KB of tokens and can "
      "overflow a small context). Try check_chart first: it reports clipping, collisions and illegible text for a few "
      "hundred tokens. Use this only when you must actually see the chart. Set inline=false to get just a png_path "
      "(near-zero tokens) when you can open files yourself.",
      catalogue_schema(Json{{"chart_ref", typed("string")},
                  {"max_edge", catalogue_bounded("integer", 128, 2048,
                                       "Longest edge in px of the returned image (default 640). Smaller = fewer tokens.")},
                  {"inline", typed("boolean", "Return the image inline (default true). false returns png_path only "
                                              "\u2014 much cheaper if you can read local files.")},
                  {"background_color",
                   typed("string", "CSS color underlay (default white; chartData.backgroundColor does not bake in).")}},
             {"chart_ref"}));
  // The kind of reference decides what is written: for most charts a PNG, at file_path or in the
  // default folder, but for a pptx-file:* chart the presentation itself, changed in place. Mind
  // the near-identical prefixes used across these texts: pptx:* is a chart in a connected
  // PowerPoint session, pptx-file:* one in a file on disk.
  add("save_chart",
      "Save an editable PNG with embedded chart data. Uses file_path if given, else ~/.halvestrom/exports/. Never "
      "opens a dialog. On a pptx-file:* chart it writes that chart back into its presentation in place (use "
      "update_presentation to write several in one go).",
      catalogue_schema(Json{{"chart_ref", typed("string")}, {"file_path", typed("string")}}, {"chart_ref"}));
  // build_texts.h counts native dialogs among the things its build does not have. This text
  // therefore states the general case, and wording for that build belongs in the tables laid over
  // the catalogue, not in this string.
  add("save_chart_as", "Trigger Save As for a chart (opens the Hub's native save dialog).", chart_ref_only());
  // Only ce:* and pptx:* references are meant here, the two kinds with a live document to place
  // into. That limit is in the prose alone; the schema takes any string, so whatever handles the
  // call has to tell the kinds apart.
  add("place_chart",
      "Commit an unsaved browser-hosted chart into its document. Supports Google Slides sessions (ce:*) and PowerPoint "
      "charts (pptx:*), inserting an editable PNG on the recorded slide without requiring manual selection. This "
      "differs from save_chart, which writes a PNG to disk.",
      catalogue_schema(Json{{"chart_ref", typed("string", "A Google Slides ce:<sessionId> or PowerPoint pptx:<sessionId>.")}},
             {"chart_ref"}));
  // Order matters for pptx-file:* charts: edits made with the mutation tools stay pending until
  // save_chart, or an update_presentation edit holding just the chart_ref, writes them. Closing
  // first drops them.
  add("close_chart",
      "Close a chart window by chart_ref. On a pptx-file:* chart it discards edits not yet written to the "
      "presentation.",
      chart_ref_only());
  // 17-18
  add("create_chart",
      "Create a finished chart in ONE call. Required: type, categories and series \u2014 or recipe (a ready-made "
      "analysis exhibit from get_recipe; check for one first) with categories and series in the recipe's shape. Pass "
      "the whole exhibit in the same call (house_style, style_series, axes, axis_breaks, furniture, number_formats, "
      "annotations, text_boxes, layout, setup): these sections are applied in the correct order before the call "
      "returns, replacing ~10 follow-up tool calls. Decide the exhibit up front and pass it here; the individual "
      "mutation tools are for revising. Pick `type` deliberately (clusteredBar, not 'bar'; barMekko when bar width "
      "encodes a metric). A waterfall that needs a broken axis passes axis_breaks here; manage_axis_breaks is only for "
      "revising one later. Returns chart_ref, per-section status and ready: call wait_for_chart_ready only when "
      "ready=false. To reopen an existing chart, pass chart_data or chart_data_path (a get_chart_data JSON or a "
      "Halvestrom PNG) instead of type/categories/series; the styling sections still apply on top.",
      tool_schema_create_chart());
  // Steps run one after another, and a failure ends the run: of three ops where the second fails,
  // the third is not run, while a step that would change nothing counts as skipped and lets the
  // batch go on. The order is the caller's, so dependent steps must be listed accordingly, such as
  // a type change through edit_chart before setup_chart_type.
  add("apply_chart_ops",
      "Apply several mutations to ONE chart in a single call, executed in the order given (serialized inside the Hub, "
      "which is the required order for one chart_ref), instead of separate style_series, configure_axes, "
      "set_chart_furniture, format_numbers and set_layout calls. Each entry is { tool, args }; args inherit chart_ref "
      "automatically. Returns a per-step status line, and ready once the final render settled. Steps that would be "
      "no-ops are reported as skipped without failing the batch; the first real error stops the batch and reports "
      "which step failed.",
      [] {
        // The tool names are a closed list written out by hand, so a new mutation tool cannot be
        // batched until it is added here. Neither apply_chart_ops itself nor set_chart_data is in
        // it, so batches do not nest and whole-document swaps stay separate calls. `args` is left
        // open because its shape depends on the tool chosen; a misspelled key inside it passes
        // this schema and has to be caught when the step runs. Only `tool` is required.
        Json item = catalogue_schema(Json{{"tool", string_enum({"edit_chart", "format_numbers", "set_chart_furniture",
                                                      "configure_axes", "apply_house_style", "style_series",
                                                      "setup_chart_type", "manage_annotations", "manage_axis_breaks",
                                                      "manage_text_boxes", "set_layout"})},
                                {"args", Json{{"type", "object"}, {"additionalProperties", true}}}},
                           {"tool"});
        // minItems 1 makes an empty batch invalid rather than a call that does nothing. There is
        // no upper limit on the number of steps in the schema.
        Json ops{{"type", "array"},
                 {"minItems", 1},
                 {"items", std::move(item)},
                 {"description", "Mutations to run in order against chart_ref. Each entry: { tool, args }. args uses "
                                 "that tool's own schema minus chart_ref."}};
        // The chart is named once for the whole batch, which is why the description of `ops` tells
        // callers to leave chart_ref out of each step.
        return catalogue_schema(Json{{"chart_ref", typed("string")}, {"ops", std::move(ops)}}, {"chart_ref", "ops"});
      }());
  // 19-22
  add("check_chart",
      "FEEDBACK LOOP (start here): compact defect report \u2014 clipped elements, colliding labels/callouts, illegible "
      "text, empty plot, plus the largest free rectangle for callout placement. A few hundred tokens; ok=true means "
      "nothing was found. Prefer it over render_chart_preview, which costs hundreds of KB of image tokens. Next "
      "steps: get_chart_layout for full geometry, then a preview only when you must actually see the chart.",
      chart_ref_only());
  // The text and the schema come from two places here, as with the other tool_schema_* tools, and
  // nothing ties them together: an argument renamed in the schema function leaves the prose naming
  // the old one.
  add("create_and_export_chart_png",
      "Create a chart from semantic input and immediately export it to PNG. Returns chart_ref and png_path.",
      tool_schema_create_and_export_chart_png());
  // The patching counterpart of set_chart_data, which replaces the entire configuration. Absence
  // and emptiness mean different things for the texts: a title left out stays as it is, while ""
  // removes it, so a handler must not treat the two alike.
  add("edit_chart",
      "Edit an existing chart by chart_ref: replace data (categories+series), change type/colors/dimensions "
      "(dimensions/aspect_ratio resize the Hub window so the live chart content matches), or set "
      "title/subtitle/footnote. Replacing data PATCHES the chart: furniture, number formats, house-style typography, "
      "callouts, annotations, axes, canvas and colors all carry over, and the response lists what was preserved vs "
      "reset. Changing `type` keeps the exhibit but resets that type's own mechanics (waterfall column flags, combo "
      "series types, pie explode). Per-item overrides pointing past the new data are dropped and named. An empty text "
      "removes a title, subtitle or footnote. Serialize mutations on one chart_ref (do not parallelize with other "
      "writes). After dimensions changes: wait_for_chart_ready before export/size checks.",
      tool_schema_edit_chart());
  add("format_numbers",
      "Format numeric values on yAxis, in-segment dataLabels, totals, or all: prefix, postfix, decimals, "
      "thousandSeparator, decimalSeparator, scale (none|K|M|B). For $11.6B segments: target=dataLabels, prefix='$', "
      "decimals=1, scale='B'. Clustered bars and the bars of a combo are labelled from totals (on clustered bars "
      "dataLabels sets both); a combo's lines use dataLabels. A surface's format is one set of parts (prefix, postfix, "
      "decimals, separators, scale, a pattern's literals): a pattern (format) sets every part as it is written, and "
      "each field sets its own part. A call replaces the parts it names and keeps the others, so a field beside a "
      "pattern or after one changes that part of it (format '#,##0' with prefix '$' reads $1,234,567; scale M after "
      "'$#,##0.0' reads $1.2M), and a later pattern replaces all. A % pattern's sign stays with its x100: a postfix "
      "follows the sign ('0.0%' with postfix ' YoY' reads 12.3% YoY) and a prefix goes before the number. The same "
      "in apply_chart_ops, create_chart's number_formats and deck chart edits (configure_axes' numberFormat takes "
      "the fields, not a pattern), and a pairing that cannot be drawn (a scale beside a % pattern) is refused. Batch "
      "with other mutations via apply_chart_ops, or pass number_formats to create_chart.",
      catalogue_schema(Json{{"chart_ref", typed("string")},
                  {"target", string_enum({"yAxis", "dataLabels", "totals", "all", "sizeKey"},
                                         "dataLabels = in-segment values (mekko/stacked/etc). totals = column/row "
                                         "totals. sizeKey = the values in a bubble chart's size key (by default they "
                                         "follow dataLabels; link=dataLabels goes back to that).")},
                  {"prefix", typed("string")},
                  {"postfix", typed("string", "Written after the number as it stands: a postfix \"%\" is text "
                                              "(0.021 reads 0.021%), where a format pattern's % multiplies by 100 "
                                              "(0.0% reads 2.1%).")},
                  {"decimals", catalogue_bounded("integer", 0, 10)},
                  {"thousandSeparator", typed("string")},
                  {"decimalSeparator", typed("string")},
                  {"scale", string_enum({"none", "K", "M", "B"})},
                  {"format", typed("string", "Toolbar number-format pattern such as 0,0.00, \u20ac0.0k, or 1.234,56. "
                                             "It sets every part; fields given beside it or later replace their own "
                                             "part. k, m or b right after the number divides by "
                                             "thousands, millions or billions, and so does an upper-case K, M or B "
                                             "after a blank ($0.0 M reads $1.2 M); any other letter after a blank "
                                             "is a unit (0 m, 0.0 kg). Spreadsheet forms read too: commas right "
                                             "after the number divide by 1,000 each (#,##0.0,, \"M\" reads 1.2 M), "
                                             "sections positive;negative;zero (0.0;(0.0);\"-\"; an empty one writes "
                                             "nothing), quoted text, E+00 exponents, a colour ([Red], left out of "
                                             "the text), a currency ([$\u20ac-407]), _) as a blank and * fills left out, ? "
                                             "places as a figure space (U+2007, a blank as wide as a digit) for an "
                                             "absent digit (0.0?\?), and General as spreadsheets write it: no "
                                             "groups, up to 11 significant digits, scientific from 10^11 and below "
                                             "10^-4 (1234567, 0.021, 1.2345678901E+13), in every section and under "
                                             "a scale (General;(General) with scale M writes -52.5 as "
                                             "(5.25E-05M)). Conditions ([>100]), fractions (# ?/?), @ and "
                                             "characters a pattern cannot mean (0.0E, 0.0%%, a second decimal mark) "
                                             "are refused.")},
                  {"link", string_enum({"primaryRangeAxis", "dataLabels", "totalLabels"},
                                       "Follow another surface instead of a custom pattern. primaryRangeAxis is the "
                                       "Y-axis.")}},
             {"chart_ref"}));
  // 23
  add("set_chart_furniture",
      "Toggle or move chart furniture: dataLabels, totals, legend, legendPosition, legendReverseOrder, legendStyle "
      "(gaps, frame, bold/italic, labels in series colours), dataLabelParts, dataLabelTexts, and for scatter/bubble "
      "charts labelContent and sizeKey. IMPORTANT: dataLabels (in-segment) and totals (above the stack) are "
      "independent \u2014 enabling both makes values look doubled. dataLabelTexts sets per-segment label text, one "
      "entry per series and category. Batch with other mutations via apply_chart_ops.",
      tool_schema_set_chart_furniture());
  // 24-31
  add("configure_axes",
      "Configure axes. Prefer axes:[{target,...}] \u2014 target = domain|primaryRange|secondaryRange, or a physical "
      "side. Domain: labelPosition, overflowStrategy, dateFormat. Range: min/max/tickInterval, gridlines, "
      "numberFormat. Any axis: title, labelFont*, tickMarks, visible, moveTo. Legacy xAxis*/yAxis* shortcuts still "
      "resolve by role. Batch with other mutations via apply_chart_ops.",
      tool_schema_configure_axes());
  add("apply_house_style",
      "Apply a bulk house style: global fontFamily plus per-surface { fontFamily, fontSize, fontColor } for "
      "title/subtitle/footnote/axisLabels/legend/dataLabels/totals, and a color palette. Title and subtitle also take "
      "visible.",
      tool_schema_apply_house_style());
  // Indices count data rows, not drawn series. On a barMekko row 0 holds the bar widths, so the
  // first series that can be coloured is index 1. Scatter and bubble charts have no rows to index,
  // so there a name is matched against groups and point labels instead.
  add("style_series",
      "Style series by name or index: color (whole series), categoryColors (per-bar/per-category color on ONE series "
      "\u2014 prefer this over faking many series), visible, rename, plus line/bar/area/scatter styling. For barMekko, "
      "categoryColors paint the height series (series index >= 1); series 0 is the width row and is not drawn. "
      "Scatter/bubble charts have no series rows: name a GROUP to recolour every point in it, or a single POINT LABEL "
      "(or categoryColors aimed at point labels) to recolour one bubble; get_chart_state lists both.",
      tool_schema_style_series());
  // Goes after edit_chart when the type changes as well: edit_chart resets the mechanics of the
  // type, such as waterfall column flags or pie explode, so a setup made before the change would
  // be lost.
  add("setup_chart_type",
      "Chart-type setup packs: waterfall, combo, pie/donut; the tool does not change the chart type or its data: "
      "that is edit_chart { type, categories, series }. Pie/donut: scaleFactor/size (overall radius), "
      "innerRadiusRatio/holeSize (donut hole), explode (slice names or indices), labelPosition. Only provided sections "
      "are applied.",
      tool_schema_setup_chart_type());
  // One tool covers five actions, and only `list` leaves the chart as it was. Update and remove
  // depend on an id that add or list has returned. The chart types each kind allows are spelled
  // out in the prose so that a model can choose levelArrow on a line chart at once instead of
  // learning it from a refused differenceArrow.
  add("manage_annotations",
      "Add, update, remove, clear or list story annotations. action=list returns ids+kinds+anchors (no mutation). "
      "action=add returns the new id. differenceArrow and cagr are bar/segment brackets (clusteredBar, stackedBar, "
      "stackedBar100, waterfall, combo, barMekko) and are refused on line, area and pie charts: use levelArrow or "
      "horizontalLine instead. Clustered combo brackets support independent startSeriesName/startSeriesIndex and "
      "endSeriesName/endSeriesIndex endpoints, including two bars in the same category. "
      "levelArrow is a side bracket between two categories on one series (line, area, combo and the bar family); "
      "horizontalLine is a y value on any chart with a continuous range axis (not pie). A non-empty label replaces the "
      "auto delta. Free-text callouts belong in manage_text_boxes.",
      tool_schema_manage_annotations());
  add("manage_axis_breaks",
      "Add/update/remove/clear a broken y-axis (skipped domain range on the primary range axis), for a source chart "
      "that visibly jumps across a gap (e.g. ticks go \u2026 -4, then -46). domainStart and domainEnd bound the "
      "skipped interval; gapPixels is the visual break size in px (default 4, allowed 3\u201312 \u2014 matches the Hub "
      "toolbar; values outside are clamped). Works on clusteredBar, stackedBar, barMekko, waterfall, line, combo. On "
      "bars the break is drawn as an OVERLAY across the full-height bar, not a clip. After add or update the response "
      "reports requested vs landed (as_requested, clamped or removed, by the same arithmetic as the Hub's drag "
      "handles) plus legalSkips, the top interior gaps, any subset of which is legal. get_chart_state.axes lists the "
      "same.",
      tool_schema_manage_axis_breaks());
  // Despite "Percentage" in their names, the position fields are fractions from 0 to 1: 0.25 is a
  // quarter of the way across, and 25 is far outside the range. An id is needed to update or
  // remove a box, so one that was not kept has to be fetched again with action=list.
  add("manage_text_boxes",
      "Add, update, remove, clear or list free-text callout boxes (cd.multilines). action=add returns id + the full "
      "text_boxes list \u2014 keep that id for update/remove. action=list returns every box with its id and position "
      "without changing anything; action=clear removes every free-text box. Position with "
      "leftXPercentage/topYPercentage (0\u20131). Plain text is wrapped in a font tag; HTML accepted as-is. "
      "backgroundColor defaults to light gray. Logos and images are not supported.",
      tool_schema_manage_text_boxes());
  // Sizes are those of the chart content, and the window comes out larger by its own chrome, so
  // the window size is not a measure of the result. The resize goes on after the call returns,
  // hence ready=false and the wait before an export; exporting at once could catch the chart
  // before it has settled.
  add("set_layout",
      "Change the live chart layout: canvas/aspectPreset (chart CONTENT pixels; the Hub window grows to fit its "
      "chrome), plotMargins/marginPreset, backgroundColor, orientation and legendArea. Prefer this over "
      "export_chart_png dimensions for a lasting size. Canvas changes report ready=false \u2014 wait_for_chart_ready "
      "before export or size checks.",
      tool_schema_set_layout());
  // 32-33
  add("describe_chart_types",
      "List every supported chart type with a one-line description, the series/data layout each needs, and how to "
      "tell apart easily confused types (clusteredBar vs stackedBar100 vs mekko vs barMekko). Call it before "
      "create_chart or edit_chart when unsure which `type` fits the source data, especially when bars have "
      "non-uniform widths or an axis caption implies a second encoded metric.",
      no_arguments());
  // Meant to come before create_chart: the recipe found here sets the shape that categories and
  // series must have there. A call gives either a query, answered with the best match and close
  // alternatives, or an id for one known recipe.
  add("get_recipe",
      "Find a ready-made analysis exhibit before building a chart from scratch. Pass `query` with what the chart "
      "should show (\"EBITDA bridge\", \"cohort retention\", \"churn by month\", \"market share over time\") to get "
      "the best recipe with its data shape, headline guidance and worked example, plus close alternatives; pass `id` "
      "for one recipe. Then create_chart { recipe, title, categories, series } builds it on-brand in one call. The "
      "full catalogue is the resource halvestrom://guide/recipes.",
      recipe_get_input_schema());
  // 34-37
  add("update_presentation",
      "Edit a .pptx file on disk \u2014 its charts, slides and shapes \u2014 and write everything in ONE atomic save. "
      "The first edit of a file opens it in Hub as a tab in the workspace for its folder; later edits refresh the "
      "open tab and leave the window where it is. No PowerPoint needed.\n"
      "Mix two kinds of edit freely. (1) Chart edits { chart_ref, chart_data | chart_data_path, ops: [{ tool, args }] "
      "} re-render a Halvestrom chart found by list_charts or inspect_presentation; an edit with only chart_ref writes "
      "edits already made with the mutation tools. (2) Slide edits { slide | slide_id, ops: [{ op, ... }] } change "
      "shapes (their ops are listed under ops in the schema), and { op: add_slide | duplicate_slide | delete_slide | "
      "move_slide, ... } changes slides; add_slide and duplicate_slide take ops for the new slide.\n"
      "Call inspect_presentation first for shape ids, frames and layouts; address shapes by id or name (the name "
      "title finds the title placeholder). Sizes are pixels at 96 dpi, or a length with a unit (\"2in\", \"72pt\", "
      "\"3cm\", \"50%\"). Slide edits run first, in order, then chart edits; each edit is all or nothing and one that "
      "fails is reported while the rest are written. insert_chart places a new Halvestrom chart, rendered and tagged "
      "so Hub can reopen it. dry_run=true applies and renders everything and reports the result without touching the "
      "file. Returns per-edit and per-chart status and each changed slide's shapes afterwards.\n"
      "The same edits work on a Google Slides deck given by presentation_url, with gslides:* chart references: "
      "everything goes in one batchUpdate guarded by the deck's revision, and the result says whether each written "
      "chart still carries its chart data (verified).\n"
      "A Google Doc (document_url, from create_presentation with a Google Docs template) takes document edits: "
      "replace_all_text, replace_range, insert_text, delete_range and insert_chart, by the indexes inspect_presentation "
      "lists, and { chart_ref: gdocs:*, chart_data, ops } re-renders a chart in place; everything goes in one "
      "batchUpdate guarded by the document's revision, and inserted charts can be reopened in Google Docs with the "
      "Halvestrom Chrome extension.",
      tool_schema_update_presentation());
  // Comes before update_presentation, whose edits address what this report lists: shape ids for
  // slides, start and end indexes for a Google Doc. Indexes shift once text is inserted or
  // deleted, so they are good for the document as it was read. The "max_edge" property of this
  // tool is not declared here; build_texts_apply adds it to the finished list.
  add("inspect_presentation",
      "With file_path, a local .pptx is read through Hub's slide editor (open_file, file_tools and file_call are the "
      "full tool set for it). Reads what is on the slides of a .pptx file on disk: slide size, layouts, and per slide "
      "(number, slide_id, layout) every shape with its shape_id, name, kind (placeholder | text_box | shape | picture "
      "| halvestrom_chart | table | group | \u2026), frame in pixels, placeholder type and text paragraphs (level, "
      "bullet). Halvestrom charts carry their chart_ref. Use it before slide edits in update_presentation. `slides` "
      "limits the listing to those slide numbers. With presentation_url it reads a Google Slides deck the same way "
      "(shape ids are Google object ids); thumbnails=true adds a rendered PNG per listed slide (at most 10), which is "
      "how you see the slides Google renders. With document_url it reads a Google Doc: every paragraph with its start "
      "and end index, style (HEADING_1, NORMAL_TEXT, \u2026) and text, and every image (Halvestrom charts carry a "
      "gdocs:* chart_ref); decide from the text what the template wants filled in, then edit by those indexes with "
      "update_presentation.",
      [] {
        // Slide numbers start at 1, so 0 fails the item minimum. An absent list means the whole
        // deck. The limit of ten rendered thumbnails is in the tool's text only, and this array
        // has no maxItems.
        Json slides{{"type", "array"},
                    {"items", Json{{"type", "integer"}, {"minimum", 1}}},
                    {"description", "Slide numbers to list. Default: all."}};
        // The first four properties are alternative ways to name one source. None is required, as
        // a required list would demand the same one in each call, so it is left to the handler to
        // deal with none or several. The same goes for the Google-only options beside a file_path:
        // the schema lets them through.
        return catalogue_schema(Json{{"file_path", typed("string", "Absolute path to the .pptx file.")},
                           {"preview_ref",
                            typed("string", "pptx-file:<id> from open_presentation_preview, instead of file_path.")},
                           {"presentation_url", presentation_url_schema()},
                           {"document_url", document_url_schema()},
                           {"thumbnails", typed("boolean", "Google Slides only: attach a rendered image of each listed "
                                                           "slide.")},
                           {"image_shape", typed("string", "Google Slides only: attach a rendered image of this shape "
                                                           "(its id as the report lists it).")},
                           {"slides", std::move(slides)},
                           {"format", string_enum({"text", "json"}, "text (compact, default) or json (everything).")}});
      }());
  // What is created depends on which arguments are present, not on a kind argument: file_path
  // makes a PowerPoint file, its absence a Google Slides deck, and `document` or a Google Docs
  // template a Google Doc. Nothing is required, so an empty call is valid and means a blank Google
  // deck in the user's Drive. A new option must keep that reading of an absent file_path.
  add("create_presentation",
      "With file_path, the new .pptx opens in Hub's slide editor; fill it with file_tools and file_call (create_file "
      "also makes .docx and .xlsx). Create a new presentation directly from Hub, as a Google Slides deck or a local "
      "PowerPoint file.\n\n"
      "PowerPoint: pass file_path, an absolute .pptx path on this machine, typically inside your workspace. Hub writes "
      "there a copy of the PowerPoint template named by template, or of the built-in \"Blank\" 16:9 deck when "
      "template is left out, keeping its theme, layouts and slides. Missing folders are created; an existing file is "
      "replaced only with overwrite: true. Returns file_path: pass it to update_presentation and "
      "inspect_presentation, and to open_presentation_preview to show it to the user.\n\n"
      "Google Slides: leave out file_path. The deck is created in the signed-in user's Google Drive as one blank title "
      "slide, or as a copy of the Google Slides template named by template, and Hub opens it in the sidebar (Recent "
      "files) without coming to the front. Returns presentation_url for update_presentation and inspect_presentation. "
      "Hub already has access to a deck it created or copied, so no picker is needed. If the saved template is not "
      "granted yet, Hub shows the Open picker prompt and this call waits for it.\n\n"
      "Google Docs: name a Google Docs template, or pass document: true for an empty document. The document is copied "
      "into the user's Google Drive and shown in Hub. Returns document_url: read it with inspect_presentation and fill "
      "it in with update_presentation (text and insert_chart).\n\n"
      "Templates are saved by the user in Hub \u2192 Templates, and a template name belongs to one kind. Google "
      "templates can come from the user's organisation, their projects or their personal space, so one name may exist "
      "in several spaces. Pass folder when working in a Hub project: the name then means that project's template. "
      "Otherwise, or when the project itself has two, the call fails and lists the choices as \"Space / Name\"; ask "
      "the user which one and pass it in that form.",
      [] {
        // maxLength counts characters, not bytes, so a title of 200 accented letters is within the
        // limit although its UTF-8 form is longer than 200 bytes.
        Json title{{"type", "string"},
                   {"maxLength", 200},
                   {"description", "Google only: the name in Drive. Leave out with a guided template: Hub names it by "
                                   "the guide's naming rule. Default: Untitled presentation, or the template's name."}};
        // The variable is called `templ` since `template` is a C++ keyword; the JSON key below
        // keeps the full word. In the Space / Name form, "Sales / Board deck" picks the template
        // "Board deck" from the space "Sales", which is needed when the bare name exists in more
        // than one.
        Json templ{{"type", "string"},
                   {"maxLength", 200},
                   {"description", "Name of a template saved in Hub \u2192 Templates: a PowerPoint template with "
                                   "file_path, a Google Slides template without it. Use the form Space / Name "
                                   "(\"Organization (Acme) / Board deck\", \"Sales / Board deck\", \"Personal / Board "
                                   "deck\") to pick one when the name is in several spaces."}};
        // Takes the same value that the project tools call `project`, under another key. minLength
        // 1 turns down an empty string, so "no project" has to be said by leaving the key out.
        Json folder{{"type", "string"},
                    {"minLength", 1},
                    {"description", "Google templates: the Hub project you work in, by name (from list_projects) or "
                                    "absolute folder path, as `project` for the project tools. A template name found in "
                                    "several spaces then picks this project's."}};
        // The three objects above are moved in as their last use. `overwrite` only has meaning
        // beside file_path, a dependency that its description states and the schema does not
        // enforce.
        return catalogue_schema(Json{{"title", std::move(title)},
                           {"template", std::move(templ)},
                           {"file_path", typed("string", "Absolute path ending in .pptx where Hub writes a new "
                                                         "PowerPoint file. Omit to create a Google Slides deck.")},
                           {"overwrite",
                            typed("boolean", "With file_path: replace a file already at that path; a read-only file (or "
                                                     "one Hub may not replace) is never replaced. Default false.")},
                           {"document", typed("boolean", "Create a Google Doc. Implied when template names a Google "
                                                         "Docs template.")},
                           {"folder", std::move(folder)}});
      }());
  // The preview_ref returned here can stand in for file_path in list_charts and
  // inspect_presentation, so its pptx-file:<id> form is shared with them. `slide` counts from 1,
  // and leaving it out on a second call keeps the slide already shown, so a handler should not
  // fill in 1 for an absent value. "max_edge" is added to this tool later by build_texts_apply.
  add("open_presentation_preview",
      "With file_path, the file opens in Hub's editor as open_file does. Shows a local .pptx file in the Halvestrom "
      "Hub main window: a filmstrip of every slide and one large slide. Hub does not come in front of the app in use; "
      "the file becomes the one shown inside Hub and is added to Hub's Recent files. Hub watches it and redraws "
      "whenever it changes on disk, so the user sees edits live. Calling it again for the same file selects it inside "
      "Hub (and moves to `slide` when given). Returns preview_ref (pptx-file:<id>) and the slide count. It does not "
      "open PowerPoint and does not edit the file. With presentation_url it shows a Google Slides deck the same way, "
      "as Google renders it; with document_url it shows a Google Doc. A .xlsx file_path opens in Hub's spreadsheet "
      "editor instead, and a .docx, .doc, .odt or .rtf file_path in its document editor (no slide count), where the "
      "user can edit and save it. Documents in older formats are saved as a .docx next to the original.",
      catalogue_schema(Json{{"file_path",
                   typed("string", "Absolute path to a .pptx (or .xlsx, .docx, .doc, .odt, .rtf) file on this machine.")},
                  {"presentation_url", presentation_url_schema()},
                  {"document_url", document_url_schema()},
                  {"slide", catalogue_minimum("integer", 1, "1-based slide to show first. Defaults to the first slide, or the "
                                                  "slide already shown.")}}));
  // 38-44
  add("open_file",
      "Open a local .pptx, .docx or .xlsx file in Halvestrom Hub's editor, the same editor that Hub's own chat uses. "
      "Hub adds a workspace for the file's folder (or reuses one that holds it) and opens that workspace's "
      "conversation \"MCP tool calls\" with the file as a tab. Hub stays behind the app you are using. Every file_call "
      "is listed in that conversation, so the user sees what you did. Returns the file's kind, a short status, and the "
      "editing tools Hub's chat has for this kind of file (names, descriptions, input schemas) with the editor's "
      "instructions; run one with file_call. The editor saves the file itself after each change. With "
      "presentation_url instead of file_path it shows a Google Slides deck in Hub and returns the tools Hub's chat has "
      "on it. Markdown files are not opened this way: read and edit them with read_markdown and edit_markdown, or "
      "with your own file tools; Hub reloads them in its pane when they change.",
      file_target_schema("Absolute path to a .pptx, .docx or .xlsx file on this machine. Not a .md file."));
  // Unlike create_presentation there is no overwrite option: an existing file makes the call fail,
  // and replacing one is not offered here.
  add("create_file",
      "Create a new .pptx, .docx or .xlsx file and open it in Hub's editor as open_file does. A .pptx starts from the "
      "PowerPoint template named by `template` (default: the built-in Blank deck); .docx and .xlsx start empty. "
      "Missing folders are created; an existing file is never replaced. Markdown files are not created here: write "
      "them with your own file tools (write_markdown changes an existing one).",
      [] {
        Json templ{{"type", "string"},
                   {"maxLength", 200},
                   {"description", ".pptx only: name of a saved PowerPoint template. Default: Blank."}};
        // file_path is the only required argument. It may be relative, but just together with
        // `project`, which gives it a base; the schema cannot express that link, so a relative
        // path without a project passes validation and is left to the handler.
        return catalogue_schema(Json{{"file_path", typed("string", "Absolute path of the new .pptx, .docx or .xlsx file, or a "
                                                         "path relative to the project (with `project`).")},
                           {"project", project_property_schema()},
                           {"template", std::move(templ)}},
                      {"file_path"});
      }());
  // Repeats what open_file and create_file have returned, for a model that no longer holds it. It
  // opens the file as well, so it is not a mere lookup.
  add("file_tools",
      "List again the editing tools that open_file and create_file already returned for a file: names, input schemas "
      "and the editor's instructions for its kind (deck, document or workbook). Only needed when you no longer have "
      "them. Opens the file as open_file does. With presentation_url instead of file_path it gives the tools Hub's "
      "chat has on that Google Slides deck.",
      file_target_schema(kPathLead));
  add("file_call",
      "Run one of the editing tools that open_file returned, on a file open in Hub's editor, exactly as Hub's own chat "
      "would. The edit shows in the user's open tab and the editor saves the file. Calls on one file run in order. "
      "Returns the tool's result (some tools attach an image) and whether the file is saved.",
      [] {
        // Starts from the target schema the other file tools use, then adds the tool and its
        // input, so a change to how a file is addressed reaches this tool too.
        Json out = file_target_schema(kPathLead);
        // A reference into `out`, so the additions land in the schema itself. It is last used
        // before `required` is written: putting a new key into `out` may move its members,
        // depending on how Json stores objects, and the reference could then dangle.
        Json& props = out["properties"];
        // The name is a free string of at least one character, not an enum, because which names
        // are valid depends on the kind of the file. The schema thus accepts a workbook tool on a
        // deck, and the mismatch can only show when the call runs. The valid names stand in the
        // description instead.
        props["tool"] = Json{{"type", "string"}, {"minLength", 1}, {"description", file_call_tool_description()}};
        // An open object, as its shape is that of the chosen editor tool. It is not required, so a
        // tool without input can be called with `tool` and a target alone.
        props["args"] = typed("object", "The tool's input, per its schema in the open_file (or file_tools) result.");
        // Assigned, not appended, so it replaces any list the target schema brought along. The
        // target is left out of it because a file may be given by path or, for a Google deck, by
        // presentation_url, and requiring one would shut out the other.
        out["required"] = Json::array({"tool"});
        return out;
      }());
  // The name or folder returned here goes on as `project` to the project tools but as `folder` to
  // create_presentation. The result closes with the project tools' paragraphs, which pass through
  // build_instructions_apply just as the server's instructions do.
  add("list_projects",
      "List the user's Hub projects (workspace folders in Hub), most recently used first: name, absolute folder, "
      "whether the presentation Hub shows is in it (open), and the names of its Google templates. Call it first when "
      "the user names a project or when you do not know the project's folder, then call a project tool by its name "
      "(e.g. add_member, read_template_guide) with the project's name or folder as `project`, or pass it as `folder` "
      "to create_presentation. The result also says how to work with project tools.",
      no_arguments());
  // The editor saves a little after each change, so a file read from disk straight after an edit
  // can still hold the old content. Calling this first closes that gap.
  add("save_file",
      "Save pending edits of a file open in Hub's editor now. The editor already saves on its own shortly after each "
      "change; call this before reading the file from disk yourself.",
      file_target_schema(kPathLead));
  // Saves before it closes, so no save_file call is needed first. This differs from close_chart,
  // which drops unwritten edits of a presentation chart.
  add("close_file", "Save and close a file's tab in Hub when you are done with it.", file_target_schema(kPathLead));
  // The caller gets a list of its own, so the in-place changes of build_texts_apply do not carry
  // over to the next call of this function.
  return list;
}

}  // namespace pelnor::mcp::catalogue
