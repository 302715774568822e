/*
 * Rewrites the descriptions in the tool list and the paragraphs of the instructions so that they
 * describe what this build does. build_texts_apply edits the tool list in place: the wording
 * changes of one table first, then a refusal lead in front of the tools that are refused, then the
 * max_edge argument. build_instructions_apply works on its own, splitting the instructions into
 * paragraphs and rewording or dropping those whose opening is in a second table. A change whose
 * tool, place or wording is not found is passed over without a report, so both tables have to
 * follow the catalogue's wording exactly.
 */
#include "mcp/build_texts.h"

#include <array>
#include <vector>

#include "base/json_member.h"
#include "documents/builtin_docs.h"

namespace pelnor::mcp {

namespace {

using base::json::Json;

// Searched for byte for byte in the catalogue's description, so the backticks, capitals and blanks
// all count. The adjacent literals are joined with nothing between them, which is why each one but
// the last ends in a blank. If the catalogue's sentence is reworded and this one is not, the
// search finds nothing and the description goes on saying that the bars take their colour by
// series index.
constexpr std::string_view kColorsPart =
    "increase/decrease are series palette slots 0 and 1, NOT movement colors: contribution bars take their colour by "
    "series index, so on a single-series waterfall every bar takes `increase` regardless of sign. To color one specific "
    "bar use style_series.categoryColors. Read back what landed via get_chart_state.structure.waterfall.colors.";
// Takes the place of kColorsPart alone; whatever the description says before or after it stays.
// The two differ in what a caller should expect: for a single series with the steps +5 and -3, the
// catalogue's words give both bars the `increase` colour, while these give the second one
// `decrease`. The place to read the result back changes with them, from waterfall.colors to
// waterfall.columns.
constexpr std::string_view kColorsBuild =
    "This build colours every waterfall by its steps: increase the bars that rise, decrease those that fall, one "
    "series or several, as its legend keys them; series, palette and category colours are kept but not drawn on a "
    "waterfall. get_chart_state.structure.waterfall.columns says how each column is drawn (increase, decrease or "
    "total).";
// One of two passages replaced in the same description; the other is the sentence on totals drawn
// as one solid bar. Each is searched for in the text as it stands at that moment, and neither
// replacement contains the other's passage, so the two entries may run in either order.
constexpr std::string_view kTotalsPart = "Which columns are totals rather than contributions, by 0-based columnIndex.";
// By these words marks add up from call to call, so moving a total takes two entries: with column
// 2 marked, sending only {columnIndex:4,isTotal:true} would leave both 2 and 4 as totals. The rule
// for added columns compares a cell with the running total before it: after an opening of 10 and
// the steps +5 and -3 that total is 12, so an added column holding 12 is a total and one holding
// 13 is a step. The text opens with kTotalsPart itself, so applying the change twice would repeat
// the rest.
constexpr std::string_view kTotalsBuild =
    "Which columns are totals rather than contributions, by 0-based columnIndex. A call's marks add to those the "
    "chart has (a recipe's closing total and subtotals among them), column by column: a column it names takes its "
    "new mark, isTotal false unmarks one, and every other mark stays, so moving a total from column 2 to 4 is "
    "[{columnIndex:2,isTotal:false},{columnIndex:4,isTotal:true}]. After an edit of the data (edit_chart, "
    "apply_chart_ops, set_chart_data), the first column is the opening and never a total, a total keeps its role "
    "wherever its column's name now stands, a column the edit adds is a total when its cell holds the running total "
    "before it, and every other column stays a step; a total whose cell holds another number is still drawn at the "
    "running total, and the reply and check_chart name both numbers.";

// Every text of the tool list that differs from the catalogue's, read as "where the catalogue
// says `part`, this build says `build`".
constexpr std::array<BuildTextChange, 49> kTextChanges = {{
    // Local decks are read and written by Hub itself: there is no editor page to open them in.
    {"list_charts", "",
     "With file_path, a local .pptx is read through Hub's slide editor; change its charts with file_call "
     "(update_chart, insert_chart).",
     "With file_path, Hub reads a local .pptx itself; change its charts with update_presentation (chart edits by "
     "chart_ref, insert_chart)."},
    {"inspect_presentation", "",
     "With file_path, a local .pptx is read through Hub's slide editor (open_file, file_tools and file_call are the "
     "full tool set for it).",
     "With file_path, Hub reads a local .pptx itself, and update_presentation edits it."},
    {"inspect_presentation", "",
     "thumbnails=true adds a rendered PNG per listed slide (at most 10), which is how you see the slides Google "
     "renders.",
     "thumbnails=true adds a rendered PNG per listed slide (at most 10), which is how you see the slides Google "
     "renders; on a local deck Hub draws them. Pictures come at most max_edge px (default 640) on their longer edge; "
     "the full-size files are named on the thumbnail_png lines."},
    {"inspect_presentation", "/properties/thumbnails", "",
     "Attach a rendered image of each listed slide, of a local deck or a Google Slides deck."},
    {"inspect_presentation", "/properties/image_shape", "",
     "Attach a rendered image of this shape (its id as the report lists it), on a local deck or a Google Slides "
     "deck."},
    {"create_presentation", "",
     "With file_path, the new .pptx opens in Hub's slide editor; fill it with file_tools and file_call (create_file "
     "also makes .docx and .xlsx).",
     "With file_path, Hub writes the new .pptx (no editor opens it in this build); fill it with update_presentation "
     "and read it with inspect_presentation."},
    {"create_presentation", "", "and to open_presentation_preview to show it to the user.",
     "and to open_presentation_preview for a picture of one slide."},
    {"update_presentation", "",
     "The first edit of a file opens it in Hub as a tab in the workspace for its folder; later edits refresh the "
     "open tab and leave the window where it is.",
     "Hub writes the file itself; no tab or window opens in this build."},
    {"update_presentation", "/properties/show", "After writing, show the deck in Hub's presentation view.",
     "After writing, show the deck in Hub's presentation view, which this build does not have: the result then says "
     "the deck was not shown."},
    // No main window: a preview is a registered deck and the picture of one slide.
    {"open_presentation_preview", "",
     "With file_path, the file opens in Hub's editor as open_file does. Shows a local .pptx file in the Halvestrom "
     "Hub main window: a filmstrip of every slide and one large slide. Hub does not come in front of the app in use; "
     "the file becomes the one shown inside Hub and is added to Hub's Recent files. Hub watches it and redraws "
     "whenever it changes on disk, so the user sees edits live. Calling it again for the same file selects it inside "
     "Hub (and moves to `slide` when given).",
     "Registers a local .pptx file in Hub's preview and returns the picture of one slide (`slide`, else the first) "
     "inline, as Hub draws it. This build shows no window, so the user sees nothing new on screen; "
     "inspect_presentation with thumbnails: true draws the other slides. Calling it again for the same file "
     "returns its preview again (and the picture of `slide` when given)."},
    {"open_presentation_preview", "",
     "A .xlsx file_path opens in Hub's spreadsheet editor instead, and a .docx, .doc, .odt or .rtf file_path in its "
     "document editor (no slide count), where the user can edit and save it. Documents in older formats are saved as "
     "a .docx next to the original.",
     "A .xlsx, .docx, .doc, .odt or .rtf file_path is registered the same way, with no slide count and no picture: "
     "this build has no editor to show it in."},
    // The chart page's answers: what its check and layout carry beyond the catalogue's words.
    {"check_chart", "", "ok=true means nothing was found.",
     "ok=true means nothing was found in what was measured (not_measured lists any check not carried out). Issues "
     "come grouped, the worst first, each naming its first case."},
    {"get_chart_layout", "", "Segments/labels are opt-in.",
     "Segments/labels are opt-in. A very large chart's answer summarises what would not fit under 1 MB and says so "
     "(summarised)."},
    // The chart renderer sets each label at one place: there is no search of candidates to explain.
    {"explain_label_placement", "", "",
     "DEBUG / FEEDBACK LOOP (label geometry, no pixels): where the chart renderer put each data label, tick label "
     "and legend entry, and what it runs into. Without label_id: lists the labels (id, kind, text, the box it took "
     "and the room it was given, overflows/wrapped/clipped) and the overlaps between texts. With label_id: that "
     "label, the overlaps it takes part in, the bar or point a data label belongs to, and how it was placed: this "
     "renderer puts each label at the one place its kind and label position give and weighs no candidates, so "
     "there are no candidate counts, pick rule or scores to report. probe_x with probe_y names the labels whose box "
     "holds that canvas point. Ids look like label:dataLabel-<column>-<series>, tick:<side>:<n> or legend:<series>. "
     "Call wait_for_chart_ready first."},
    {"explain_label_placement", "/properties/label_id", "",
     "A label's id as the list gives it, e.g. label:dataLabel-2-1 (or dataLabel-2-1) or tick:bottom:0. Omit to list "
     "all labels."},
    {"explain_label_placement", "/properties/top_n", "",
     "Not used: this renderer weighs no candidate places, so there are none to return."},
    {"explain_label_placement", "/properties/probe_x", "",
     "Optional canvas x of a point, given with probe_y (one without the other is refused): the answer names the "
     "labels whose box holds it."},
    // Charts are drawn by the chart page at its canvas size: no window resizes.
    {"edit_chart", "", "(dimensions/aspect_ratio resize the Hub window so the live chart content matches)",
     "(dimensions/aspect_ratio set the chart page's canvas, the size the live chart is drawn and exported at)"},
    {"wait_for_chart_ready", "", "after a canvas or aspect-ratio change while the window resizes.",
     "after a canvas or aspect-ratio change while the chart page draws the chart at its new canvas size."},
    {"set_chart_data", "", "If its canvas differs, the Hub window resizes (wait_for_chart_ready",
     "If its canvas differs, the chart page draws it at the new canvas size (wait_for_chart_ready"},
    {"set_layout", "", "(chart CONTENT pixels; the Hub window grows to fit its chrome)",
     "(chart CONTENT pixels: the chart page's canvas)"},
    {"set_layout", "/properties/aspectPreset", "Sets canvas content size from a preset; Hub window resizes (chrome-aware).",
     "Sets the chart page's canvas size from a preset."},
    {"create_chart", "/properties/layout/properties/aspectPreset",
     "Sets canvas content size from a preset; Hub window resizes (chrome-aware).",
     "Sets the chart page's canvas size from a preset."},
    {"export_chart_png", "", "does not persist on the Hub window.", "does not change the chart page's canvas."},
    // A batch is bounded: each step is a round trip to the Hub and a line of the reply.
    {"apply_chart_ops", "", "Returns a per-step status line,",
     "At most 200 ops a call (send more in batches). Returns a per-step status line,"},
    // The chart renderer colours a waterfall's bars by their step, one series or several.
    {"setup_chart_type", "/properties/waterfall/properties/colors", kColorsPart, kColorsBuild},
    // A waterfall's total marks add up call by call and belong to their columns.
    {"setup_chart_type", "/properties/waterfall/properties/totals", kTotalsPart, kTotalsBuild},
    // Every total is one bar and every sequence runs on from the first column: a mark's
    // showSegments and startBar are kept with it but not drawn.
    {"setup_chart_type", "/properties/waterfall/properties/totals",
     "Totals draw as ONE solid bar (colors.total); on a multi-series waterfall set showSegments to draw that total as "
     "its per-series stack instead.",
     "Totals draw as ONE solid bar (colors.total), a waterfall of several series' too: this build draws no "
     "per-series stack."},
    {"setup_chart_type", "/properties/waterfall/properties/totals/items/properties/showSegments", "",
     "Asks for this total drawn as its per-series segments instead of one solid bar. Kept with the mark but not "
     "drawn in this build, which draws every total as one solid bar."},
    {"setup_chart_type", "/properties/waterfall/properties/totals/items/properties/startBar", "",
     "Asks for a new sequence opened from zero here, with no connector from the previous column. Kept with the mark "
     "but not drawn in this build: every column runs on from the one before it."},
    // A horizontal line's label is drawn as given, as a bracket's is.
    {"manage_annotations", "/properties/label",
     "For horizontalLine the on-chart label is the formatted value \u2014 set value instead.",
     "For horizontalLine a non-empty label is drawn in place of the formatted value (label \"median\" reads "
     "\"median\"); without one the line is labelled with its value, formatted as its axis."},
    // No native dialogs.
    {"save_chart_as", "", "",
     "Trigger Save As for a chart. Refused in this build, which shows no save dialog: save_chart with file_path "
     "writes the chart's editable PNG where you name it."},
    // No axis breaks: the chart renderer draws every value axis as one unbroken scale.
    {"manage_axis_breaks", "", "",
     "Add/update/remove/clear a broken y-axis (a skipped range on the primary range axis). Refused in this build: "
     "its chart renderer draws every value axis as one unbroken scale, so a break cannot be drawn (clear on a chart "
     "without breaks answers cleared 0). Show the large value as a data label instead: every bar is drawn whole and "
     "to scale, and an axis min or max that would cut one gives way to the automatic end."},
    {"create_chart", "",
     "(house_style, style_series, axes, axis_breaks, furniture, number_formats, annotations, text_boxes, layout, "
     "setup)",
     "(house_style, style_series, axes, furniture, number_formats, annotations, text_boxes, layout, setup)"},
    {"create_chart", "",
     "A waterfall that needs a broken axis passes axis_breaks here; manage_axis_breaks is only for revising one "
     "later.",
     "This build draws no broken axes, so axis_breaks is refused: a waterfall with one large value is drawn to "
     "scale, whole; label that value instead."},
    {"create_chart", "/properties/axes", "use axis_breaks for that.",
     "this build draws no axis breaks, so label the large value instead."},
    {"create_chart", "/properties/axis_breaks", "",
     "Refused in this build, which draws no axis breaks (every value axis is one unbroken scale, and every bar is "
     "drawn whole); label the large value instead."},
    {"create_chart", "/properties/show",
     "open the chart as a window for the user. Default false renders it out of sight and lists it in Hub under Live "
     "apps, where the user opens it with one click;",
     "ask for the chart's window to be shown. This build shows no windows: the chart renders out of sight either "
     "way;"},
    // The file tools run in the editor page for a local file (their leads below); create_file
    // writes the file and opens nothing.
    {"create_file", "",
     "Create a new .pptx, .docx or .xlsx file and open it in Hub's editor as open_file does.",
     "Create a new .pptx, .docx or .xlsx file. This build has no editor page to open it in: the file is written and "
     "not opened, and update_presentation edits a .pptx."},
    {"create_file", "", " (write_markdown changes an existing one)", ""},
    {"open_file", "",
     "Returns the file's kind, a short status, and the editing tools Hub's chat has for this kind of file (names, "
     "descriptions, input schemas) with the editor's instructions; run one with file_call.",
     "Where the page runs, it returns the file's kind, a short status, and the editing tools Hub's chat has for this "
     "kind of file with the editor's instructions."},
    {"file_tools", "", "List again the editing tools that open_file and create_file already returned for a file:",
     "List the editing tools of a file:"},
    {"file_tools", "", "Only needed when you no longer have them. Opens the file as open_file does. ", ""},
    {"file_call", "", "Run one of the editing tools that open_file returned, on a file open in Hub's editor,",
     "Run one editing tool on a file open in Hub's editor,"},
    // list_projects answers here; the project tools it leads to are refused.
    {"list_projects", "",
     "then call a project tool by its name (e.g. add_member, read_template_guide) with the project's name or folder "
     "as `project`, or pass it as `folder` to create_presentation. The result also says how to work with project "
     "tools.",
     "then pass it as `folder` to create_presentation, and read and edit the project's files with your own file "
     "tools. The project tools (by name, like add_member or read_template_guide) run in Hub's editor page, which "
     "this build does not include, and are refused. The result also says how to work with the projects here."},
    // The project tools run in the editor page too (their leads below).
    {"get_project_settings", "", " Start here.", ""},
    {"read_template_guide", "", "as paths that open_file opens.",
     "as paths (inspect_presentation reads a local one)."},
    {"read_template_guide", "", "Read it before making, updating, refining or describing a deck from that template.",
     ""},
    {"get_project_context", "", "Call it after list_projects when the user speaks of \"this deck\", \"the open file\" "
     "or \"what I have open\", or before working on the file in front.", ""},
}};

// The instructions' paragraphs that this build words otherwise.
constexpr std::array<BuildParagraphChange, 11> kInstructionChanges = {{
    {"Documents: ",
     "Documents: a .pptx file on disk is read and edited without Office: inspect_presentation lists its slides and "
     "shapes (thumbnails: true draws them), update_presentation edits and writes it, list_charts lists its charts and "
     "open_presentation_preview returns a slide's picture. This build has no editor page: open_file, file_tools and "
     "file_call are refused on local files, and a .docx, .xlsx or Markdown file is read and edited with your own "
     "file tools. inspect_presentation and update_presentation take presentation_url for a Google Slides deck "
     "(gslides:* chart references; thumbnails=true on inspect_presentation shows the slides as Google renders them); "
     "a deck not yet granted shows the user an Open picker prompt in Hub and the call waits up to 45 s for the "
     "click. If it still fails, ask the user to click and retry; never open a link yourself. A Google Docs template "
     "becomes a new document with create_presentation, after which inspect_presentation and update_presentation "
     "take its document_url. See halvestrom://guide/workflow."},
    {"Recurring decks: ",
     "Recurring decks: a Hub project (a workspace folder) usually has a template with a guide for them. list_projects "
     "lists the projects (never ask the user for a path), but the project tools that read a project's settings, "
     "templates and guides (get_project_settings, read_template_guide, list_files and the rest) run in Hub's editor "
     "page, which this build does not include, and are refused at once. Read the project's files with your own file "
     "tools, ask the user what the deck needs, then create_presentation with file_path and the template, and fill "
     "the deck with update_presentation. Do not make a loose chart or a blank deck instead."},
    {"Project tools (by name",
     "Project tools (by name, like add_member or read_template_guide), which read and change one Hub project (its "
     "goal and name, members and roles, chart defaults, templates and template guides, and with them the office and "
     "Markdown tools list_files, read_csv, read_markdown, get_project_context and the rest), are refused in this "
     "build: they run in Hub's editor page, which it does not include. What works instead: list_projects lists the "
     "projects, create_presentation with file_path makes a deck in a project's folder, inspect_presentation and "
     "update_presentation read and edit a .pptx, and your own file tools read and edit the other files, Markdown "
     "too, in small edits that keep the file's own style. Never ask the user for a folder path."},
    {"People are named by email", ""},
    {"get_project_context tells", ""},
    {"Markdown files of a project", ""},
    {"A presentation from a Google template",
     "A presentation from a template with a guide: the guide is read by read_template_guide, which is refused here, "
     "so ask the user what the deck is for and which numbers go in BEFORE creating the file. Then create_presentation "
     "with file_path and the template, and fill it with update_presentation; never edit an earlier edition."},
    {"A presentation from a PowerPoint template", ""},
    {"To fix a deck the user already made",
     "To fix a deck the user already made, find it (a path or a link the user gives) and edit it in place with "
     "update_presentation; do not make a new one with create_presentation."},
    {"To draft a guide",
     "Template guides are drafted and refined with read_template_guide, write_template_guide and read_example_deck, "
     "which are refused here: when the user asks to draft a guide or refine a template, say so, and offer to edit "
     "the template's .pptx with update_presentation instead."},
    {"To refine a template", ""},
}};

// Names that take kFileToolLead, compared whole and case-sensitively. save_file and close_file
// have no entry in kTextChanges, so the lead is the only change made to their descriptions here.
// create_file is left out on purpose of this list's rule: its description is reworded in
// kTextChanges, since it still writes the file.
constexpr std::array<std::string_view, 5> kFileToolsRefused = {"open_file", "file_tools", "file_call", "save_file",
                                                               "close_file"};

// Goes directly in front of the tool's own description, so it must end in a blank. The refusal
// depends on the argument: it holds for file_path and not for presentation_url, so the description
// that follows the lead still has a use and is kept.
constexpr std::string_view kFileToolLead =
    "With file_path this is refused: it runs in Hub's editor page, which this build does not include (a .pptx is "
    "read with inspect_presentation and written with update_presentation; other files with your own file tools). "
    "With presentation_url it works on a Google Slides deck. ";

// Unlike kFileToolLead this names no argument that would make the tool work. The closing blank is
// needed here too: a description "Adds a member." comes out as "... read and edit their files.
// Adds a member."
constexpr std::string_view kProjectToolLead =
    "Refused in this build: the project tools run in Hub's editor page, which it does not include; list_projects "
    "lists the projects and your own file tools read and edit their files. ";

// Whether the tool is one of the built-in project, office or workspace tools.
bool project_tool(std::string_view name) {
  // The names are looked up in the built-in document on every call and not repeated here, so a
  // tool added to one of the three groups gets its lead without a change to this code. A group
  // that is absent or not an array is skipped, and the search goes on with the next one.
  const Json& doc = documents::builtin_project_tools();
  for (std::string_view group : {"tools", "office_tools", "workspace_tools"}) {
    const Json* tools = base::json::member(doc, group);
    if (tools == nullptr || !tools->is_array()) continue;
    for (const Json& entry : *tools) {
      if (base::json::string_view_member(entry, "name") == name) return true;
    }
  }
  return false;
}

// Gives a pointer into `list` itself, so that callers edit the entry in place. The pointer holds
// only as long as no entry is added to or removed from the list, and nothing here does either.
// When two entries share a name the first one is taken, and a name that is not listed gives null,
// which the callers treat as nothing to do.
Json* tool_entry(Json& list, std::string_view name) {
  for (Json& entry : list) {
    if (base::json::string_view_member(entry, "name") == name) return &entry;
  }
  return nullptr;
}

// The JSON holding the description that a change names, or nothing.
Json* change_target(Json& list, const BuildTextChange& change) {
  // The place in a change is a JSON pointer counted from the tool's inputSchema, not from the
  // entry. An empty place means the entry itself, whose description is that of the whole tool. For
  // setup_chart_type with "/properties/waterfall/properties/colors" the walk goes from the entry
  // to its inputSchema and down to the object describing the `colors` argument, and it is that
  // object, not its description, that is returned.
  Json* entry = tool_entry(list, change.tool);
  if (entry == nullptr) return nullptr;
  if (change.at.empty()) return entry;
  auto schema = entry->find("inputSchema");
  if (schema == entry->end()) return nullptr;
  // The pointer text must begin with "/", since the json_pointer constructor throws on anything
  // else that is not empty. Empty places have already returned above.
  const Json::json_pointer pointer{std::string(change.at)};
  // Asked before at(), which throws when the path does not exist. With this check, an argument
  // that the catalogue renames or drops only leaves its change unapplied.
  if (!schema->contains(pointer)) return nullptr;
  Json& target = schema->at(pointer);
  // JSON Schema also allows a plain true or false in place of a schema object, and such a value
  // has no description to change.
  return target.is_object() ? &target : nullptr;
}

void apply_change(Json& list, const BuildTextChange& change) {
  Json* target = change_target(list, change);
  if (target == nullptr) return;
  // A description is only ever changed, never created: where it is absent or not a string the
  // change is dropped, even one that replaces the whole text.
  auto description = target->find("description");
  if (description == target->end() || !description->is_string()) return;
  std::string& text = description->get_ref<std::string&>();
  // This case has to come before the search. find() with an empty part gives position 0, and
  // replacing 0 characters there would put the new words in front of the old ones instead of in
  // their place.
  if (change.part.empty()) {
    text = std::string(change.build);
    return;
  }
  // Only the first occurrence is replaced, so a part must be long enough to be found first where
  // it is meant. Entries for the same description see what earlier ones left: the second
  // file_tools entry searches the text already changed by the first. A part that is cut out brings
  // its own blank along, so that "Reads the settings. Start here." without " Start here." becomes
  // "Reads the settings." with no blank left at its end.
  const std::size_t at = text.find(change.part);
  if (at == std::string::npos) return;
  text.replace(at, change.part.size(), change.build);
}

// "max_edge" in the schema of each tool that attaches slide pictures, saying how large they can
// come: none is enlarged, a local deck's slides are drawn kSlidePictureWidth px wide and a Google
// Slides deck's come as Google's large thumbnails, 1600 px wide (open_presentation_preview
// attaches a picture for a local deck only).
void add_max_edge(Json& list) {
  // Taken from the constant so that the descriptions keep naming the width in force when it
  // changes. The 1600 px of a Google Slides deck is written out in the text below and has to be
  // changed there.
  const std::string width = std::to_string(kSlidePictureWidth);
  // Adds the argument to one tool. A tool that is not listed, or whose inputSchema has no
  // `properties` object, is left alone and gets no such object made for it. The description is
  // taken by value so that it can be moved into the JSON.
  const auto add = [&](std::string_view tool, std::string description) {
    Json* entry = tool_entry(list, tool);
    if (entry == nullptr) return;
    const Json::json_pointer pointer("/inputSchema/properties");
    if (!entry->contains(pointer) || !entry->at(pointer).is_object()) return;
    // An existing max_edge would be overwritten as a whole. The argument is not added to
    // `required`, so it stays optional, and its default is told only in the description, not by a
    // schema keyword. The bounds are `minimum` and `maximum`, which arg_schema_validate honours
    // when arguments are checked against this schema.
    entry->at(pointer)["max_edge"] = Json{{"type", "integer"},
                                          {"minimum", kInlinePictureEdgeMin},
                                          {"maximum", kInlinePictureEdgeMax},
                                          {"description", std::move(description)}};
  };
  // Sits in the middle of both descriptions, so it opens with a blank and closes with one: "... of
  // each attached picture (default ...; pictures are never enlarged). A local deck's ...".
  const std::string never = " (default " + std::to_string(kInlinePictureEdge) + "; pictures are never enlarged). ";
  add("inspect_presentation", "Longest edge in px of each attached picture" + never + "A local deck's slides are drawn " +
                                  width + " px wide and a Google Slides deck's 1600 px, so a larger max_edge "
                                  "attaches them at that size. The files on disk keep their full size.");
  add("open_presentation_preview", "Longest edge in px of the attached slide picture" + never +
                                       "A local deck's slides are drawn " + width + " px wide, so a larger max_edge "
                                       "attaches the picture at that size. The file png_path names keeps its full "
                                       "size.");
}

// The paragraphs of a text: the pieces between blank lines ("\n\n").
std::vector<std::string> paragraphs_of(const std::string& text) {
  // There is always at least one piece, an empty text giving one empty paragraph. Joining the
  // pieces with "\n\n" gives the text back exactly: "A\n\n\n\nB" splits into "A", "" and "B". With
  // three line breaks in a row the third one goes to the next piece, so "A\n\n\nB" gives "A" and
  // "\nB", and the second no longer starts with the opening that a change looks for.
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find("\n\n", start);
    out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    // When the text ends in "\n\n" this equals its size, which substr() accepts: the last piece is
    // then empty.
    start = end + 2;
  }
  return out;
}

}  // namespace

// The span points at a table with static storage, so it stays valid for the whole run and nothing
// is copied. The entries come in the order in which build_texts_apply carries them out.
std::span<const BuildTextChange> build_text_changes() { return kTextChanges; }
// Also a view of static storage. An entry with an empty `build` stands for a paragraph that is
// removed, not for one without a change.
std::span<const BuildParagraphChange> build_instruction_changes() { return kInstructionChanges; }

// The lead for a tool by its exact name, or an empty view for a tool that is not refused, which is
// what build_texts_apply tests for. The short list is asked first, so a name that were also in the
// built-in document would get the file lead, and the document is searched only for the other
// names. The result points at a constant and may be kept.
std::string_view build_refusal_lead(std::string_view tool) {
  for (std::string_view name : kFileToolsRefused) {
    if (name == tool) return kFileToolLead;
  }
  if (project_tool(tool)) return kProjectToolLead;
  return {};
}

// Meant to run once on a fresh copy of the catalogue's list. A second run would put each lead in
// front again and would repeat the replacements that contain their own part, such as the one for
// "Segments/labels are opt-in." Anything that is not an array is left as it is.
void build_texts_apply(Json& list) {
  if (!list.is_array()) return;
  // The wording changes come before the leads because an entry with an empty part replaces a whole
  // description, and would wipe out a lead already standing in front of it.
  for (const BuildTextChange& change : kTextChanges) apply_change(list, change);
  for (Json& entry : list) {
    const std::string_view lead = build_refusal_lead(base::json::string_view_member(entry, "name"));
    // Refused tools are not taken off the list; only their descriptions change. The others keep
    // the text that the table left them.
    if (lead.empty()) continue;
    auto description = entry.find("description");
    if (description == entry.end() || !description->is_string()) continue;
    // Inserted with nothing in between, relying on the blank that ends each lead. get_ref gives
    // the string inside the list, so the entry itself changes.
    description->get_ref<std::string&>().insert(0, lead);
  }
  add_max_edge(list);
}

// With the paragraphs "Documents: old", "People are named by email ..." and "Other", the first is
// replaced as a whole, the second is dropped and the third is kept, which gives the new text for
// Documents, one blank line and "Other". A text in which no paragraph matches comes back
// unchanged.
std::string build_instructions_apply(std::string text) {
  std::string out;
  bool first = true;
  for (const std::string& paragraph : paragraphs_of(text)) {
    // A view of either the paragraph or the table's text, so nothing is copied until it is
    // appended. The vector from paragraphs_of lives until the loop ends, which keeps the view
    // valid.
    std::string_view kept = paragraph;
    for (const BuildParagraphChange& change : kInstructionChanges) {
      // The opening must stand at the very first character, case included; the same words further
      // on in a paragraph do not count. It only picks the paragraph out: the replacement takes the
      // place of all of it, so `build` has to repeat the opening where it should remain.
      if (!paragraph.starts_with(change.opening)) continue;
      kept = change.build;
      // The first matching entry decides. No opening in the table is the beginning of another, so
      // their order makes no difference at present; a shorter opening placed before a longer one
      // that starts the same way would hide it.
      break;
    }
    // Tells a paragraph that the table removes from one that was empty to begin with. The second
    // kind is kept, so that a longer run of blank lines in the instructions comes through as it
    // was.
    if (kept.empty() && !paragraph.empty()) continue;
    // The separator goes in front of each kept paragraph but the first, so a dropped paragraph
    // leaves no extra blank lines, even at the start or the end. Testing out.empty() instead of
    // the flag would lose the separator after an empty first paragraph: "\n\nA" would come back as
    // "A".
    if (!first) out += "\n\n";
    out += kept;
    first = false;
  }
  return out;
}

}  // namespace pelnor::mcp
