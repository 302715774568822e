// The input schema of update_presentation and the Google Slides editor profile, whose
// edit_slides tool takes the slide and chart edits of update_presentation without the Google
// Doc fields.
#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "mcp/catalogue/schema_build.h"
#include "mcp/catalogue/schemas.h"

namespace pelnor::mcp::catalogue {

using base::json::Json;
using namespace schema_build;

namespace {

// Names that update_op_enum adds to the op list of update_presentation. Their arguments are
// spelled out in kGoogleDocOperationText, so a new name needs an entry in both. The array size has
// to match: with more than 8 names the code does not compile, and with fewer the unfilled places
// would be empty names that end up in the enum.
constexpr std::array<std::string_view, 8> kGoogleDocOperations = {
    "replace_all_text", "replace_range", "insert_text", "delete_range",
    "insert_chart",     "set_paragraph_style", "format_text", "set_bullets"};

// Tells the model which fields go with which operation, since update_edit_item lists the fields of
// all edits side by side. The field names written here have to match the keys set there. Indexes
// refer to one reading, so a caller does not correct them for its own earlier edits: after an
// insert_text at 5, a range read as 10 to 15 is still sent as 10 to 15.
constexpr std::string_view kGoogleDocOperationText =
    "Google Doc operation (with document_url; indexes are the ones inspect_presentation listed, all edits in one call "
    "refer to that same reading): replace_all_text { find, replace, match_case (default true) }; replace_range { "
    "start_index, end_index, text } (an empty text deletes the range); insert_text { index, text } (a newline in text "
    "starts a paragraph); delete_range { start_index, end_index }; insert_chart { chart | chart_data | "
    "chart_data_path | from_chart_ref, and index, or start_index and end_index of the text it replaces (e.g. a "
    "placeholder line's text without its newline), width_pt, height_pt } (the size defaults to the text width and the "
    "chart's aspect); set_paragraph_style { start_index, end_index, style (Title, Subtitle, Normal text, Heading 1 to "
    "Heading 6) }; format_text { start_index, end_index, bold, italic, underline, font, size (points), color "
    "(RRGGBB) }; set_bullets { start_index, end_index, kind (bullet, numbered or none) }. index may be the string "
    "\"end\". Ranges must not overlap; formatting edits may cover text that other edits change.";

std::string joined(std::string_view first, std::string_view second) {
  std::string out(first);
  out += ' ';
  out += second;
  return out;
}

// Keeps the order given. Starting from Json::array() makes an empty list come out as [] and not as
// null.
Json text_list(std::span<const std::string_view> names) {
  Json out = Json::array();
  for (std::string_view n : names) out.push_back(std::string(n));
  return out;
}

// SLIDE_OPERATIONS, then each Google Doc operation not already in the list.
Json update_op_enum() {
  Json out = text_list(SLIDE_OPERATIONS);
  for (std::string_view op : kGoogleDocOperations) {
    // The test runs against the growing list, so a name is kept once whether it repeats a slide
    // operation or an earlier Google Doc one; JSON Schema wants enum values to be unique. If
    // insert_chart were the one name already in SLIDE_OPERATIONS, seven names would be added
    // instead of eight.
    const bool present = std::any_of(out.begin(), out.end(), [&](const Json& v) { return v == op; });
    if (!present) out.push_back(std::string(op));
  }
  return out;
}

Json slide_number(std::string_view description) { return described(at_least("integer", 1), description); }

// Slide numbers, unlike Google Doc indexes, shift while a call runs: once an edit deletes slide 2,
// the slide listed as 3 has to be addressed as 2 by the edits after it. A slide_id stays the same.
constexpr std::string_view kSlideText =
    "Slide number at the time this edit runs. Prefer slide_id when earlier edits add, delete or move slides.";
constexpr std::string_view kPositionText = "Slide number the new or moved slide becomes.";
constexpr std::string_view kLayoutText = "add_slide: layout name (case-insensitive) or index.";

// An op is either a chart op, { tool, args }, or a slide op, { op, ... }, so the items stay open
// objects and the description covers both. The schema therefore cannot stop a slide edit from
// carrying chart ops; slide_edit_args turns those down when it checks the edit.
Json ops_property() {
  return described(array_of(open_object()), joined(CHART_EDIT_OPS_TEXT, SLIDE_EDIT_OPS_TEXT));
}

Json doc_text(std::string_view type, std::string_view description) { return typed(type, description); }

// Describes chart, slide and Google Doc edits as one flat object; the kind follows from the fields
// present (chart_ref, slide or slide_id with ops, or op). No field is marked as required, because
// none is used by every kind, and the descriptions say what belongs together.
Json update_edit_item() {
  Json op{{"type", "string"},
          {"enum", update_op_enum()},
          {"description", joined(SLIDE_OPERATION_TEXT, kGoogleDocOperationText)}};
  Json p = Json::object();
  p["chart_ref"] = typed("string",
                         "Chart edit: the chart to re-render, pptx-file:<file>/<slide id>/<shape id> (or gslides:*, "
                         "gdocs:*) from list_charts or inspect_presentation.");
  // The Google Doc insert_chart takes these two fields from the edit itself as well. An
  // insert_chart on a slide has its chart data inside its entry of ops, where slide_edit_args
  // reads it.
  p["chart_data"] = chart_data_property();
  p["chart_data_path"] = chart_data_path_schema();
  p["op"] = std::move(op);
  p["style"] = doc_text("string", "Google Doc set_paragraph_style: Title, Subtitle, Normal text, Heading 1\u20136.");
  p["kind"] = string_enum({"bullet", "numbered", "none"}, "Google Doc set_bullets.");
  p["bold"] = doc_text("boolean", "Google Doc format_text.");
  p["italic"] = doc_text("boolean", "Google Doc format_text.");
  p["underline"] = doc_text("boolean", "Google Doc format_text.");
  p["font"] = doc_text("string", "Google Doc format_text: font family.");
  p["size"] = doc_text("number", "Google Doc format_text: size in points.");
  p["color"] = doc_text("string", "Google Doc format_text: text colour, RRGGBB.");
  p["find"] = doc_text("string", "Google Doc replace_all_text: the text to find, everywhere in the document.");
  p["replace"] = doc_text("string", "Google Doc replace_all_text: what replaces it.");
  // The default of true is stated in kGoogleDocOperationText.
  p["match_case"] = typed("boolean");
  p["text"] = doc_text("string", "Google Doc replace_range / insert_text: the new text.");
  p["index"] = either("integer", "string",
                      "Google Doc insert_text / insert_chart: where, as inspect_presentation indexes it, or the "
                      "string \"end\".");
  // The end is exclusive, so 10 to 15 covers the five indexes 10 to 14, and another range may
  // start at 15 without overlapping.
  p["start_index"] = either("integer", "string", "Google Doc: start of the range (inclusive).");
  p["end_index"] = either("integer", "string", "Google Doc: end of the range (exclusive).");
  p["width_pt"] = doc_text("number", "Google Doc insert_chart: width in points.");
  p["height_pt"] = doc_text("number", "Google Doc insert_chart: height in points.");
  p["chart"] = described(open_object(),
                         "Google Doc insert_chart: the plain create_chart arguments (type, categories, series, title, "
                         "\u2026) of a new chart.");
  p["from_chart_ref"] = doc_text("string", "Google Doc insert_chart: copy the chart of this ref.");
  p["slide"] = slide_number(kSlideText);
  p["slide_id"] = either("integer", "string",
                         "Stable slide id exactly as inspect_presentation lists it: an integer in a .pptx, the Google "
                         "object id (a string such as \"g2f1c_0\") in a Google deck.");
  p["layout"] = either("string", "integer", kLayoutText);
  p["position"] = slide_number(kPositionText);
  p["ops"] = ops_property();
  return closed(std::move(p));
}

// Offers the slide and chart part of update_edit_item. gslides_file_tool_translate hands these
// edits to update_presentation unchanged, so a key used here has to exist there too and mean the
// same; the shared texts and helpers keep the two in step.
Json edit_slides_item() {
  Json p = Json::object();
  p["chart_ref"] = typed("string", "Chart edit: the gslides:* chart_ref read_slides listed.");
  p["chart_data"] = chart_data_property();
  p["chart_data_path"] = chart_data_path_schema();
  p["op"] = Json{{"type", "string"}, {"enum", text_list(SLIDE_OPERATIONS)}, {"description", std::string(SLIDE_OPERATION_TEXT)}};
  p["slide"] = slide_number(kSlideText);
  p["slide_id"] = either("integer", "string",
                         "Stable slide id: the Google object id string read_slides lists as slide_id (such as "
                         "\"g2f1c_0\"), copied as is.");
  p["layout"] = either("string", "integer", kLayoutText);
  p["position"] = slide_number(kPositionText);
  p["ops"] = ops_property();
  return closed(std::move(p));
}

}  // namespace

// Nests the three parts under "function", the form chat completion APIs use for a tool list. The
// parameters go in as they are, so they have to be a complete JSON Schema object already.
Json function_tool_entry(std::string_view name, std::string_view description, Json parameters) {
  return Json{{"type", "function"},
              {"function",
               Json{{"name", std::string(name)},
                    {"description", std::string(description)},
                    {"parameters", std::move(parameters)}}}};
}

Json tool_schema_update_presentation() {
  Json edits = described(array_of(update_edit_item()),
                         "The edits. A chart edit has chart_ref. A slide edit has slide/slide_id with ops, or op (a "
                         "slide operation). An edit whose op is a Google Doc operation is a Google Doc edit, sent with "
                         "document_url. Applied in order: slide edits first, then chart edits.");
  // Rules out a call with nothing to do. It has to be set before edits is moved into the object
  // below.
  edits["minItems"] = 1;
  // Only edits is required. The target may be given by a path, a reference, a URL or the
  // chart_refs inside the edits, and the schema does not express that choice. When several of
  // file_path, preview_ref and presentation_url are sent, tool_presentation_ref_arg takes the
  // first in that order.
  return closed(
      Json{{"file_path",
            typed("string", "Absolute path to the .pptx file. Optional when the edits' chart_refs identify it.")},
           {"preview_ref", typed("string",
                                 "A deck shown in Hub's presentation view: the pptx-file:<id> reference that "
                                 "open_presentation_preview returned, instead of file_path.")},
           {"presentation_url", presentation_url_schema()},
           {"document_url", document_url_schema()},
           {"thumbnails", typed("boolean",
                                "Google Slides: after a write, attach a rendered image of each changed slide (at most "
                                "3). Default true; set false to skip.")},
           {"edits", std::move(edits)},
           {"dry_run",
            typed("boolean", "Render and check without writing the file; returns preview_png per chart. Default false.")},
           {"check", typed("boolean", "Run check_chart on every edited chart and report defects. Default true.")},
           {"show", typed("boolean", "After writing, show the deck in Hub's presentation view. Default false.")}},
      {"edits"});
}

// Builds the profile from fixed texts and three tools. The tool names are a contract with
// gslides_file_tool_translate, which has one branch for each: a name added or changed here alone
// would get its error message instead of a call.
Json gslides_editor_profile() {
  // The mark {file_name} stays in the text as written; this function does not fill it in. Each
  // entry is made of adjacent literals, so losing the comma between two entries would silently
  // join them into one.
  Json instructions = Json::array({
      "The active file is the Google Slides deck {file_name}. It lives in Google Drive; read and change it only "
      "through read_slides and edit_slides.",
      "Every edit_slides call is written to Google at once and the pane redraws. There is no save and no undo: the "
      "user restores an earlier version from the deck's version history.",
      "read_slides gives text and boxes, not looks: call render_slide to see a slide, or one image shape's own "
      "picture, before matching a style, describing a chart that is only an image, or checking your edits.",
      "Read before you edit, and read again when slides were added, moved or deleted. Prefer slide_id, the string "
      "read_slides lists, over slide numbers. Batch the edits for one change into one call.",
      "Keep the deck's layouts, fonts and colours, and put text in the existing placeholders instead of new text "
      "boxes where they fit. Never rewrite text you were not asked to change.",
      "A new chart is an insert_chart shape op with plain create_chart arguments (type, categories, series, \u2026); "
      "an existing chart is changed by a chart edit on its chart_ref.",
  });

  Json read_parameters{
      {"type", "object"},
      {"required", Json::array()},
      {"properties",
       Json{{"slides", described(array_of(at_least("integer", 1)), "Slide numbers to list. Default: all.")}}}};
  // Takes one slide per call. A shape that is blank after trimming counts as absent, and the whole
  // slide is shown.
  Json render_parameters{
      {"type", "object"},
      {"required", Json::array({"slide"})},
      {"properties",
       Json{{"slide", slide_number("Slide number.")},
            {"shape", typed("string", "Optional: shape id of an image on that slide; returns the image itself.")}}}};
  // gslides_file_tool_translate refuses an empty list too, so the rule holds even where a caller
  // does not enforce the schema.
  Json edits = array_of(edit_slides_item());
  edits["minItems"] = 1;
  Json edit_parameters{
      {"type", "object"}, {"required", Json::array({"edits"})}, {"properties", Json{{"edits", std::move(edits)}}}};

  Json tools = Json::array();
  tools.push_back(function_tool_entry(
      "read_slides",
      "List the deck: its slide size, its layouts and, per slide (number, slide_id, layout), every shape with its "
      "shape id, name, kind, frame in px and text. Halvestrom charts carry a chart_ref and their data as edit_chart "
      "categories + series (large charts: values, series then category: number); read a chart's numbers here, never "
      "estimate them.",
      std::move(read_parameters)));
  tools.push_back(function_tool_entry(
      "render_slide",
      "Look at one slide as Google draws it, as a picture, with its shapes listed. Pass shape (an image's shape id "
      "from read_slides) to get that image's own picture at full resolution instead, for example a chart pasted as an "
      "image. Google allows only a few renders a minute, so look at the slides you need.",
      std::move(render_parameters)));
  // In the example both edits name the same slide_id, so the title is set on the original slide
  // and not on its duplicate. Failure is described per edit, so the assistant has to expect a deck
  // that is only partly changed.
  tools.push_back(function_tool_entry(
      "edit_slides",
      "Write edits to the Google Slides deck in one call, in order: slide edits first, then chart edits. A slide "
      "edit is { slide_id or slide, ops: [shape ops] }; a slide operation { op: add_slide | duplicate_slide | "
      "delete_slide | move_slide, ... } is an edit of its own; a chart edit is { chart_ref, ops: [{ tool, args }] }. "
      "Example: [{ \"op\": \"duplicate_slide\", \"slide_id\": \"g2f1c_0\" }, { \"slide_id\": \"g2f1c_0\", \"ops\": "
      "[{ \"op\": \"set_text\", \"shape\": \"title\", \"text\": \"Q3 results\" }] }]. Edits that fail are reported and "
      "not written; the rest are.",
      std::move(edit_parameters)));

  Json out = Json::object();
  out["kind"] = "gslides";
  out["version"] = 5;
  out["noun"] = "deck";
  out["instructions"] = std::move(instructions);
  out["tools"] = std::move(tools);
  return out;
}

}  // namespace pelnor::mcp::catalogue
