// The 44 built-in tools: order, titles and hints, the input schemas (against goldens), the
// argument check of calls against them, and the tools/list reply built from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/json.h"
#include "mcp/arg_schema.h"
#include "mcp/brand.h"
#include "mcp/catalogue/catalogue.h"
#include "mcp/catalogue/chart_types.h"
#include "mcp/catalogue/edit_checks.h"
#include "mcp/catalogue/schemas.h"
#include "mcp/catalogue/tool_list.h"
#include "mcp/tools/router.h"
#include "testing/fake_hub.h"
#include "testing/temp_home.h"

namespace pelnor::mcp::catalogue {
namespace tool_catalogue_test {

using base::json::Json;

// The expected tool names in catalogue order, written out by hand. Three tests read it: one
// compares it with mcp_tool_catalogue() entry for entry, one walks it to find the value lists in
// the schemas, and one drops four names from it to get the head of tools/list. A tool that is
// added or moved needs the same change here and in the rows of TitlesAndHints, which are matched
// by position; adding or removing one also shifts the counts 40, 70, 73 and 74 further down.
constexpr const char* kCatalogueOrder[] = {
    "list_charts",        "get_active_chart",        "list_open_presentations",
    "wait_for_chart_ready", "export_chart_png",      "export_chart_svg",
    "get_chart_state",    "get_chart_data",          "set_chart_data",
    "get_chart_layout",   "explain_label_placement", "render_chart_preview",
    "save_chart",         "save_chart_as",           "place_chart",
    "close_chart",        "create_chart",            "apply_chart_ops",
    "check_chart",        "create_and_export_chart_png", "edit_chart",
    "format_numbers",     "set_chart_furniture",     "configure_axes",
    "apply_house_style",  "style_series",            "setup_chart_type",
    "manage_annotations", "manage_axis_breaks",      "manage_text_boxes",
    "set_layout",         "describe_chart_types",    "get_recipe",
    "update_presentation", "inspect_presentation",   "create_presentation",
    "open_presentation_preview", "open_file",        "create_file",
    "file_tools",         "file_call",               "list_projects",
    "save_file",          "close_file",
};

// Keeps the order of the list, so that comparing two results checks the order as well as the set
// of names. A name that occurs twice stays in twice and makes such a comparison fail.
std::vector<std::string> names_of(const Json& list) {
  std::vector<std::string> out;
  for (const Json& t : list) out.push_back(t.at("name").get<std::string>());
  return out;
}

// Returns a reference into `list`, not a copy. Callers may pass a temporary, as in
// entry(mcp_tools_list(), "create_chart")["inputSchema"], provided they use the result within the
// same expression or copy it into a Json; bound to a `const Json&` it would dangle once the
// statement ends.
const Json& entry(const Json& list, std::string_view name) {
  for (const Json& t : list) {
    if (t.at("name") == name) return t;
  }
  // The reference needs something that outlives the call when no entry matches, hence one static
  // null value shared by such calls. ADD_FAILURE marks the test as failed but does not stop it.
  static const Json none;
  ADD_FAILURE() << "no tool " << name;
  return none;
}

class ToolCatalogue : public ::testing::Test {
 protected:
  // Several expectations depend on the environment variable that selects the tool list, so each
  // test of this fixture starts with both variables unset, whatever the shell has exported. Tests
  // that need another environment set it themselves through env_.
  void SetUp() override {
    env_.unset("HALVESTROM_ENV");
    env_.unset("HALVESTROM_HUB_ENV");
  }
  testing::ScopedEnv env_;
};

// The environment is changed between the two calls on purpose: the catalogue has to be the same in
// both, and leaving tools out by environment is the business of mcp_tools_list(). The tests of
// tools/list further down show that difference.
TEST_F(ToolCatalogue, FortyFourToolsInOrderOnEveryCall) {
  const Json first = mcp_tool_catalogue();
  env_.set("HALVESTROM_ENV", "acceptance");
  const Json second = mcp_tool_catalogue();
  EXPECT_EQ(first, second);
  const std::vector<std::string> expected(std::begin(kCatalogueOrder), std::end(kCatalogueOrder));
  EXPECT_EQ(names_of(first), expected);
  for (const Json& t : first) {
    const std::string text = base::json::write(t);
    // These two checks pin the order in which the members are written, with "annotations" first
    // and "title" last. The expected ending opens with a quotation mark that closes the string
    // value before it, so for list_charts the text has to end in `","title":"List Charts"}`.
    // Comparing parsed values would not notice a changed order.
    EXPECT_TRUE(text.starts_with(R"({"annotations":)")) << t["name"];
    EXPECT_TRUE(text.ends_with(R"(","title":)" + base::json::write(t["title"]) + "}")) << t["name"];
    EXPECT_EQ(t["inputSchema"]["type"], "object") << t["name"];
    EXPECT_FALSE(t["description"].get<std::string>().empty()) << t["name"];
  }
}

// The rows use four combinations of the hints. Tools that read are (true, false, true). Tools that
// write without being marked destructive are (false, false, false), as create_chart is. The
// destructive ones are idempotent when a repeated call sets the same state again, as with
// set_chart_data, and not idempotent otherwise, as with edit_chart, which takes edits to apply.
TEST_F(ToolCatalogue, TitlesAndHints) {
  struct Row {
    const char* name;
    const char* title;
    bool read_only, destructive, idempotent;
  };
  // clang-format off
  const Row rows[] = {
      {"list_charts", "List Charts", true, false, true},
      {"get_active_chart", "Get Active Chart", true, false, true},
      {"list_open_presentations", "List Open Presentations", true, false, true},
      {"wait_for_chart_ready", "Wait For Chart Ready", true, false, true},
      {"export_chart_png", "Export Chart PNG", false, false, false},
      {"export_chart_svg", "Export Chart SVG", false, false, false},
      {"get_chart_state", "Get Chart State", true, false, true},
      {"get_chart_data", "Get Chart Data", true, false, true},
      {"set_chart_data", "Set Chart Data", false, true, true},
      {"get_chart_layout", "Get Chart Layout", true, false, true},
      {"explain_label_placement", "Explain Label Placement", true, false, true},
      {"render_chart_preview", "Render Chart Preview", true, false, true},
      {"save_chart", "Save Chart", false, false, false},
      {"save_chart_as", "Save Chart As", false, false, false},
      {"place_chart", "Place Chart", false, false, false},
      {"close_chart", "Close Chart", false, true, false},
      {"create_chart", "Create Chart", false, false, false},
      {"apply_chart_ops", "Apply Chart Ops", false, true, false},
      {"check_chart", "Check Chart", true, false, true},
      {"create_and_export_chart_png", "Create And Export Chart PNG", false, false, false},
      {"edit_chart", "Edit Chart", false, true, false},
      {"format_numbers", "Format Numbers", false, true, true},
      {"set_chart_furniture", "Set Chart Furniture", false, true, true},
      {"configure_axes", "Configure Axes", false, true, true},
      {"apply_house_style", "Apply House Style", false, true, true},
      {"style_series", "Style Series", false, true, true},
      {"setup_chart_type", "Setup Chart Type", false, true, true},
      {"manage_annotations", "Manage Annotations", false, true, false},
      {"manage_axis_breaks", "Manage Axis Breaks", false, true, false},
      {"manage_text_boxes", "Manage Text Boxes", false, true, false},
      {"set_layout", "Set Layout", false, true, true},
      {"describe_chart_types", "Describe Chart Types", true, false, true},
      {"get_recipe", "Get Recipe", true, false, true},
      {"update_presentation", "Update Presentation", false, true, false},
      {"inspect_presentation", "Inspect Presentation", true, false, true},
      {"create_presentation", "Create Presentation", false, false, false},
      {"open_presentation_preview", "Open Presentation Preview", true, false, true},
      {"open_file", "Open File", false, false, false},
      {"create_file", "Create File", false, false, false},
      {"file_tools", "File Tools", true, false, true},
      {"file_call", "File Call", false, true, false},
      {"list_projects", "List Projects", true, false, true},
      {"save_file", "Save File", false, false, false},
      {"close_file", "Close File", false, false, false},
  };
  // clang-format on
  const Json list = mcp_tool_catalogue();
  // Rows and tools are paired by index below, so a difference in length has to end the test here;
  // with a longer catalogue the loop would read past the end of `rows`.
  ASSERT_EQ(std::size(rows), list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Row& r = rows[i];
    const Json& t = list[i];
    EXPECT_EQ(t["name"], r.name);
    EXPECT_EQ(t["title"], r.title) << r.name;
    const Json& a = t["annotations"];
    // The title is given twice in a tool, at the top level and inside the annotations, and both
    // have to agree with the row.
    EXPECT_EQ(a["title"], r.title) << r.name;
    EXPECT_EQ(a["readOnlyHint"], r.read_only) << r.name;
    EXPECT_EQ(a["destructiveHint"], r.destructive) << r.name;
    EXPECT_EQ(a["idempotentHint"], r.idempotent) << r.name;
    // This hint has no column in the table because the expected value is false for each of the
    // tools.
    EXPECT_EQ(a["openWorldHint"], false) << r.name;
  }
}

// ---- goldens ----

std::filesystem::path golden_dir() { return testing::source_dir() / "tests" / "mcp" / "golden"; }

// Update mode needs the value to be exactly "1"; "true", "0" or an empty value leaves the goldens
// as they are and compares against them. The null test comes first because a string_view must not
// be built from a null pointer.
bool updating_goldens() {
  const char* flag = std::getenv("PELNOR_UPDATE_GOLDENS");
  return flag != nullptr && std::string_view(flag) == "1";
}

// Compares the written form of a value, plus a final newline, with a file in the golden directory,
// byte for byte. The order of keys and the spelling of numbers therefore count. The ASSERT for an
// absent file returns from this helper alone, so the calling test goes on to its next golden and
// one run can report several that are missing or changed.
void expect_golden(std::string_view file, const Json& value) {
  const auto path = golden_dir() / file;
  const std::string text = base::json::write(value) + "\n";
  // In update mode the file is written and nothing is compared, so such a run says nothing about
  // the goldens. The expectations outside this helper still apply, and they catch the changes that
  // an update must not accept quietly.
  if (updating_goldens()) {
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps line ends from being translated, here and when reading, so the bytes are
    // the same on each platform. The stream is a temporary: it is flushed and closed at the end of
    // the statement.
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "missing golden " << path << " (run tests/mcp/golden/update.sh)";
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(golden.str(), text) << "golden " << file << " differs (run tests/mcp/golden/update.sh if intended)";
}

// Takes the schemas from mcp_all_tools(), which holds the full form that calls are checked
// against. The goldens show a change of a schema as a diff to be read; the pins after them state
// single properties in code, so that regenerating the goldens cannot lose them.
TEST_F(ToolCatalogue, InputSchemaGoldens) {
  const Json all = mcp_all_tools();
  for (const char* name : {"get_chart_layout", "get_active_chart", "set_chart_furniture", "set_layout", "style_series",
                           "configure_axes", "apply_house_style", "edit_chart", "create_chart", "open_file",
                           "file_tools", "save_file", "close_file", "file_call", "get_recipe", "setup_chart_type",
                           "manage_text_boxes", "manage_annotations", "manage_axis_breaks", "update_presentation",
                           "create_and_export_chart_png"}) {
    expect_golden(std::string(name) + ".json", entry(all, name)["inputSchema"]);
  }
  // These two tools have a second golden because tools/list gives a shortened form of their
  // schema. Changing the full schema may leave the listed one as it was, and the other way round.
  expect_golden("create_chart.listed.json", entry(mcp_tools_list(), "create_chart")["inputSchema"]);
  expect_golden("update_presentation.listed.json", entry(mcp_tools_list(), "update_presentation")["inputSchema"]);
  expect_golden("gslides_editor_profile.json", gslides_editor_profile());
  // The whole tools/list answer as the adapter sends it, in both environments.
  expect_golden("tools_list.production.json", Json{{"tools", mcp_brand_json(mcp_tools_list())}});
  // The list is put together for the environment in force at the moment of the call, so the
  // variable has to be set before mcp_tools_list() runs. The golden above it was taken with the
  // variable unset, which gives the production list.
  env_.set("HALVESTROM_ENV", "acceptance");
  expect_golden("tools_list.acceptance.json", Json{{"tools", mcp_brand_json(mcp_tools_list())}});
  env_.unset("HALVESTROM_ENV");

  // Pins that the goldens must never lose.
  const Json layout = entry(all, "get_chart_layout")["inputSchema"];
  // A find result of 0 means that the text starts with chart_ref. The key list after it pins the
  // complete set of properties and their order, so an added property has to be entered here as
  // well as in the golden.
  EXPECT_EQ(base::json::write(layout["properties"]).find(R"({"chart_ref":)"), 0u);
  std::vector<std::string> keys;
  for (const auto& [k, _] : layout["properties"].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"chart_ref", "grid_cols", "grid_rows", "include_labels", "include_segments"}));
  EXPECT_EQ(base::json::write(entry(all, "get_active_chart")["inputSchema"]),
            R"({"additionalProperties":false,"properties":{},"type":"object"})");
  // The 44 counts the recipe ids that get_recipe accepts. That it equals the number of built-in
  // tools is a coincidence, and the two numbers change independently.
  EXPECT_EQ(entry(all, "get_recipe")["inputSchema"]["properties"]["id"]["enum"].size(), 44u);
  // The whole text is pinned because it names the tools that file_call can reach for each kind of
  // file. Its last group, read_slides, render_slide and edit_slides, repeats the function tools of
  // the Google Slides editor profile, so a tool added to that profile has to be added to this
  // sentence too.
  EXPECT_EQ(entry(all, "file_call")["inputSchema"]["properties"]["tool"]["description"],
            "Tool name, as the open_file result lists it for this file's kind. a deck: inspect_presentation, "
            "inspect_slide, list_commands, run_command, batch, set_text, add_slide, go_to_slide, render_slide, "
            "list_charts, get_chart, insert_chart, update_chart; a document: read_document, read_paragraph, find, "
            "render_page, edit_document, replace_all, insert_table, edit_table, insert_chart, comment, track_changes, "
            "list_commands, run_command, batch; a workbook: inspect_workbook, read_range, get_cell, write_range, "
            "set_cell, format_range, evaluate_formula, select, list_commands, run_command, batch; a Google Slides "
            "deck: read_slides, render_slide, edit_slides.");
  // Integer bounds stay integers; type lists keep their order.
  EXPECT_EQ(base::json::write(entry(all, "render_chart_preview")["inputSchema"]["properties"]["max_edge"]),
            R"({"description":"Longest edge in px of the returned image (default 640). Smaller = fewer tokens.",)"
            R"("maximum":2048,"minimum":128,"type":"integer"})");
  // Null is a permitted value for yAxisMin, which the argument cases rely on: {"yAxisMin": null}
  // passes, while null for yAxisGridlines is refused.
  EXPECT_EQ(entry(all, "configure_axes")["inputSchema"]["properties"]["yAxisMin"], (Json{{"type", {"number", "null"}}}));
  // Fractional bounds stay fractional, 1.0 included; the integer bound 0 stays an integer.
  const Json pie = entry(all, "setup_chart_type")["inputSchema"]["properties"]["pie"]["properties"];
  // The written text is compared because the difference at stake is one of spelling: 1.0 and 1 are
  // the same number but not the same bytes. For pie.size the ending must read 1.0 and 0.1, and for
  // holeSize the lower bound must read 0 and not 0.0.
  EXPECT_TRUE(base::json::write(pie["size"]).ends_with(R"("maximum":1.0,"minimum":0.1,"type":"number"})"));
  EXPECT_TRUE(base::json::write(pie["holeSize"]).ends_with(R"("maximum":0.95,"minimum":0,"type":"number"})"));
  const Json box = entry(all, "manage_text_boxes")["inputSchema"]["properties"]["leftXPercentage"];
  EXPECT_TRUE(base::json::write(box).ends_with(R"("maximum":1.0,"minimum":0.0,"type":"number"})"));
  // A category is given by its name or by its index. The cases below follow from this type list:
  // "2019" and 4 pass, 1.5 and true do not.
  EXPECT_EQ(entry(all, "manage_annotations")["inputSchema"]["properties"]["startCategory"]["type"],
            (Json{"string", "integer"}));
}

// Checks the listed schema of update_presentation against the full one, field by field. Of the 28
// fields of an edit, the 17 in doc_fields are listed without their description; the other 11 have
// to be identical. Types, enums and bounds are thus the same in both forms, and the shortening
// concerns text alone.
TEST_F(ToolCatalogue, UpdatePresentationAsListed) {
  const Json full = entry(mcp_all_tools(), "update_presentation")["inputSchema"];
  const Json listed = entry(mcp_tools_list(), "update_presentation")["inputSchema"];
  const Json& item = full["properties"]["edits"]["items"]["properties"];
  const Json& listed_item = listed["properties"]["edits"]["items"]["properties"];
  ASSERT_EQ(item.size(), 28u);
  const std::vector<std::string> doc_fields = {"style", "kind", "bold", "italic", "underline", "font",
                                               "size", "color", "find", "replace", "text", "index",
                                               "start_index", "end_index", "width_pt", "height_pt",
                                               "from_chart_ref"};
  for (const auto& [key, schema] : item.items()) {
    const bool doc_field = std::find(doc_fields.begin(), doc_fields.end(), key) != doc_fields.end();
    // One field, match_case, has no description even in the full schema. Pinning this also gives
    // the erase below its meaning: if a document field had no description to begin with, removing
    // it would prove nothing.
    EXPECT_EQ(schema.contains("description"), key != "match_case") << key;
    Json expected = schema;
    // The expected value is a copy of the full field minus its description. Any other difference
    // in the listed field, such as a lost enum or another type, still fails the comparison.
    if (doc_field) expected.erase("description");
    EXPECT_EQ(listed_item[key], expected) << key;
  }
  EXPECT_EQ(listed["properties"]["file_path"], full["properties"]["file_path"]);
  // The op enum: the slide operations, then the Google Doc operations.
  EXPECT_EQ(item["op"]["enum"], (Json{"add_slide", "duplicate_slide", "delete_slide", "move_slide", "replace_all_text",
                                      "replace_range", "insert_text", "delete_range", "insert_chart",
                                      "set_paragraph_style", "format_text", "set_bullets"}));
  // Finding the text at position 0 makes this a prefix test. The description must open with the
  // shared slide text and go straight on to the document operations. The rest of the sentence is
  // left to the golden.
  EXPECT_EQ(item["op"]["description"].get<std::string>().find(std::string(SLIDE_OPERATION_TEXT) +
                                                               " Google Doc operation (with document_url;"),
            0u);
  // The description is joined from two shared constants, so a change to either text reaches this
  // tool without an edit to the schema.
  EXPECT_EQ(item["ops"]["description"],
            std::string(CHART_EDIT_OPS_TEXT) + " " + std::string(SLIDE_EDIT_OPS_TEXT));
  EXPECT_EQ(item["index"]["type"], (Json{"integer", "string"}));
  EXPECT_EQ(item["layout"]["type"], (Json{"string", "integer"}));
  // Neither file_path nor another target is required by the schema, because an edit can name its
  // target itself, as the case with chart_ref "pptx-file:a/1/2" and no file path shows.
  EXPECT_EQ(full["required"], Json::array({"edits"}));
  // Searches the written schema for the quoted word, which finds a "default" at whatever depth it
  // stands.
  EXPECT_FALSE(base::json::write(full).contains("\"default\""));
}

// The profile describes the Google Slides editor in the form of function tools, whose parameters
// sit under function.parameters instead of inputSchema. The test pins its header, the three tools
// in order, and the points where its schemas differ from those of the catalogue.
TEST(CatalogueSchemas, GoogleSlidesEditorProfile) {
  const Json profile = gslides_editor_profile();
  EXPECT_EQ(profile["kind"], "gslides");
  EXPECT_EQ(profile["version"], 5);
  EXPECT_EQ(profile["noun"], "deck");
  ASSERT_EQ(profile["instructions"].size(), 6u);
  const std::string first = profile["instructions"][0].get<std::string>();
  // First and last position being equal means that the placeholder occurs at most once, and also
  // holds when it is absent, since both searches then return npos. The next line rules that out,
  // and together they mean exactly once.
  EXPECT_EQ(first.find("{file_name}"), first.rfind("{file_name}"));
  EXPECT_NE(first.find("{file_name}"), std::string::npos);
  EXPECT_EQ(tool_function_names(profile["tools"]), (std::vector<std::string>{"read_slides", "render_slide", "edit_slides"}));
  for (const Json& tool : profile["tools"]) {
    EXPECT_EQ(tool["type"], "function");
    EXPECT_FALSE(tool["function"]["parameters"].contains("additionalProperties")) << tool;
  }
  const Json& read = profile["tools"][0]["function"]["parameters"];
  // read_slides needs no argument, yet its list of required names must be present and empty, not
  // left out. The ASSERT keeps the next line from looking up a key that is not there.
  ASSERT_TRUE(read.contains("required"));
  EXPECT_EQ(read["required"], Json::array());
  EXPECT_EQ(profile["tools"][1]["function"]["parameters"]["required"], Json::array({"slide"}));
  const Json& edit = profile["tools"][2]["function"]["parameters"];
  EXPECT_EQ(edit["required"], Json::array({"edits"}));
  const Json& item = edit["properties"]["edits"]["items"];
  // The parameters as a whole carry no additionalProperties, but an entry of `edits` does and is
  // closed. The operations within an entry and its chart_data are open, so unknown keys are
  // refused at the level of the edit and let through below it.
  EXPECT_EQ(item["additionalProperties"], false);
  EXPECT_EQ(item["properties"].size(), 9u);
  EXPECT_EQ(item["properties"]["ops"]["items"]["additionalProperties"], true);
  EXPECT_EQ(item["properties"]["chart_data"]["additionalProperties"], true);
  // Four operations here against twelve in update_presentation: the editor offers the slide
  // operations and leaves out those on text documents. That is why the case with insert_text at
  // the top level of an edit is refused for edit_slides and passes for update_presentation.
  EXPECT_EQ(item["properties"]["op"]["enum"], (Json{"add_slide", "duplicate_slide", "delete_slide", "move_slide"}));
  EXPECT_EQ(item["properties"]["op"]["description"], std::string(SLIDE_OPERATION_TEXT));
  // Every edit key of edit_slides is one update_presentation takes, with the same type.
  const Json update = *mcp_tool_input_schema("update_presentation");
  for (const auto& [key, schema] : item["properties"].items()) {
    EXPECT_EQ(update["properties"]["edits"]["items"]["properties"][key]["type"], schema["type"]) << key;
  }
}

// The builders return values that callers change, for instance when a schema is turned into a
// section or given limits. This test changes one result and builds again, so that a builder which
// handed out shared state would show the change in its next result.
TEST(CatalogueSchemas, FreshValuesEveryBuild) {
  EXPECT_EQ(tool_schema_chart_setup_properties(), tool_schema_chart_setup_properties());
  Json a = tool_schema_apply_house_style();
  a["properties"]["title"]["properties"].erase("visible");
  EXPECT_TRUE(tool_schema_apply_house_style()["properties"]["title"]["properties"].contains("visible"));
  // configure_axes holds two independent copies of the axis fields.
  Json axes = tool_schema_configure_axes();
  // The axis fields appear at the top level of configure_axes and again in the items of "axes".
  // After changing the description in the first place, the second must still have its own text.
  axes["properties"]["title"]["description"] = "changed";
  EXPECT_NE(axes["properties"]["axes"]["items"]["properties"]["title"]["description"], "changed");
  // The create tools' "surface" names the Hub surface first.
  EXPECT_EQ(tool_schema_create_chart()["properties"]["surface"]["enum"], (Json{"hub", "ce", "pptx"}));
  EXPECT_EQ(tool_schema_create_and_export_chart_png()["properties"]["surface"]["enum"], (Json{"hub", "ce"}));
  // The builders take no argument and return a Json, so the brace list holds function pointers of
  // one type and a builder of another shape cannot be added to it. For each, two builds must be
  // equal, and a key added to one must not turn up in the next.
  for (const auto build : {tool_schema_setup_chart_type, tool_schema_manage_text_boxes, tool_schema_manage_annotations,
                           tool_schema_manage_axis_breaks, tool_schema_update_presentation,
                           tool_schema_create_and_export_chart_png, gslides_editor_profile}) {
    Json once = build();
    EXPECT_EQ(once, build());
    once["changed"] = true;
    EXPECT_FALSE(build().contains("changed"));
  }
  // The sections carry the tools' schemas without chart_ref; "action" no longer required.
  const Json sections = tool_schema_chart_setup_properties();
  // setup_chart_type requires chart_ref and nothing else, so the list is empty once that name is
  // taken out. The empty list stays in the schema.
  EXPECT_EQ(sections["setup"]["required"], Json::array());
  EXPECT_FALSE(sections["setup"]["properties"].contains("chart_ref"));
  EXPECT_EQ(sections["setup"]["properties"]["pie"], tool_schema_setup_chart_type()["properties"]["pie"]);
  // In these three sections "action" remains a property but may be left out. An axis break of
  // {"domainStart": 1, "domainEnd": 2} therefore passes inside create_chart, whereas
  // manage_axis_breaks refuses a call that has domainStart and no action.
  for (const char* name : {"annotations", "text_boxes", "axis_breaks"}) {
    const Json& items = sections[name]["items"];
    EXPECT_EQ(items["required"], Json::array()) << name;
    EXPECT_TRUE(items["properties"].contains("action")) << name;
    EXPECT_FALSE(items["properties"].contains("chart_ref")) << name;
  }
  // create_and_export_chart_png: its own fifteen properties and the twelve sections.
  const Json png = tool_schema_create_and_export_chart_png();
  // The sum is 15 + 12 = 27. The count catches a property that was added or lost, and the loop at
  // the end catches a section whose schema has drifted from the one that
  // tool_schema_chart_setup_properties() builds.
  EXPECT_EQ(png["properties"].size(), 27u);
  EXPECT_EQ(png["required"], (Json{"type", "categories", "series"}));
  EXPECT_EQ(png["additionalProperties"], false);
  for (const auto& [name, section] : sections.items()) EXPECT_EQ(png["properties"][name], section) << name;
}

// Traces one small schema through the function. Of the required names, chart_ref goes in any case,
// 3 goes because it is not a string, and "action" goes because the caller names it; "other" stays.
// Among the properties chart_ref alone is removed, so "action" is still accepted. The description
// is replaced by the given one.
TEST(CatalogueSchemas, WithoutChartRef) {
  const Json in{{"type", "object"},
                {"properties", {{"chart_ref", {{"type", "string"}}}, {"action", {{"type", "string"}}}}},
                {"required", Json::array({"chart_ref", 3, "action", "other"})},
                {"description", "old"}};
  EXPECT_EQ(schema_without_chart_ref(in, {"action"}, "new"),
            (Json{{"type", "object"},
                  {"properties", {{"action", {{"type", "string"}}}}},
                  {"required", Json::array({"other"})},
                  {"description", "new"}}));
  // With no name left, the result is an empty list and not a missing key.
  EXPECT_EQ(schema_without_chart_ref(in, {"action", "other"}, "d")["required"], Json::array());
  // A value that is not an object comes back unchanged, and the new description is not put
  // anywhere.
  EXPECT_EQ(schema_without_chart_ref(Json("x"), {}, "d"), Json("x"));
}

// ---- the argument check ----

// The parameters of a function tool of the Google Slides editor profile ("gslides:<name>"), or
// the full input schema of a catalogue tool.
std::optional<Json> schema_of(std::string_view tool) {
  // The prefix "gslides:" is a convention of these tests and keeps the editor's tools apart from
  // catalogue tools of other names. It is 8 characters long, hence the substr(8) below:
  // "gslides:read_slides" is looked up as "read_slides". A name that the profile lacks gives
  // nullopt.
  if (!tool.starts_with("gslides:")) return mcp_tool_input_schema(tool);
  const Json profile = gslides_editor_profile();
  for (const Json& entry : profile["tools"]) {
    if (entry["function"]["name"].get<std::string>() == tool.substr(8)) return entry["function"]["parameters"];
  }
  return std::nullopt;
}

// The arguments as the router checks them: canonical type, flat slide edits nested.
Json prepared(std::string_view tool, Json arguments) {
  chart_type_canonicalize(arguments);
  if (tool == "update_presentation") presentation_edits_nest_ops(arguments);
  return arguments;
}

// The verdict the tools/call router gives before the tool body.
std::optional<std::string> check(std::string_view tool, Json arguments) {
  const auto schema = schema_of(tool);
  // A tool name without a schema fails the test through this expectation. The text returned after
  // it only lets the caller carry on, and would otherwise look like a normal refusal to a row that
  // expects one.
  EXPECT_TRUE(schema) << tool;
  if (!schema) return "no schema";
  return arg_schema_validate(&*schema, tool, prepared(tool, std::move(arguments)));
}

// One call and its expected verdict. Each row is used twice: expect_verdicts() runs it through the
// argument check, and SameVerdictsAsTheClientValidator runs it through the client's validator and
// expects the same result, apart from rows marked stricter_client or named in
// documented_difference().
struct ArgCase {
  const char* tool;
  Json arguments;
  bool passes;
  // The client's validator refuses what the check lets through: the check applies nothing of an
  // item schema but a single type (no bounds, no type lists).
  bool stricter_client = false;
};

// One row per edge case of the schemas: the call and whether the check lets it through.
const std::vector<ArgCase>& catalogue_cases() {
  // The table is built on the first call and kept for the rest of the run, so the returned
  // reference stays valid. Rows often come in pairs on both sides of a limit, such as max_edge
  // 2048, which passes, and 2049, which does not. Lists of objects are written with Json::array,
  // because a plain brace list of pairs that start with a string would be read as an object.
  static const std::vector<ArgCase> cases = [] {
  // Tools that work on a chart require chart_ref. Starting from a value that has it means that a
  // refusal comes from the argument under test and not from the missing reference. Rows that pass
  // `ref` alone test what else is required: manage_annotations still lacks its action, while
  // set_layout is satisfied.
  const Json ref{{"chart_ref", "chart-1"}};
  const auto with = [&](Json extra) {
    Json out = ref;
    for (auto& [k, v] : extra.items()) out[k] = v;
    return out;
  };
  // clang-format off
  return std::vector<ArgCase>{
      // export, edit, format
      {"export_chart_png", with({{"preset", "slide"}}), false},
      {"export_chart_png", with({{"preset", "slide-light"}}), true},
      {"export_chart_png", with({{"scale_factor", 9}}), false},
      {"export_chart_png", with({{"dimensions", {{"width", 10}, {"depth", 1}}}}), false},
      {"render_chart_preview", with({{"max_edge", 2049}}), false},
      {"render_chart_preview", with({{"max_edge", 2048}}), true},
      {"format_numbers", with({{"decimals", 11}}), false},
      {"format_numbers", with({{"target", "sizeKey"}, {"decimals", 0}}), true},
      {"apply_chart_ops", with({{"ops", Json::array({{{"tool", "create_chart"}}})}}), false},
      {"apply_chart_ops", with({{"ops", Json::array()}}), false},
      // set_chart_furniture
      {"set_chart_furniture", with({{"dataLabelParts", Json::array()}}), false},
      {"set_chart_furniture", with({{"dataLabelParts", {"text", "text"}}}), true},
      {"set_chart_furniture", with({{"labelContent", Json::array()}}), false},
      {"set_chart_furniture", with({{"dataLabelTexts", Json::array({{{"series", "A"}}})}}), false},
      {"set_chart_furniture", with({{"dataLabelTexts", Json::array({{{"text", "x"}, {"note", 1}}})}}), false},
      {"set_chart_furniture", with({{"legendStyle", {{"entryGap", 7}}}}), false},
      {"set_chart_furniture", with({{"legendStyle", {{"entryGap", nullptr}, {"markerGap", nullptr}, {"frame", nullptr}}}}), true},
      {"set_chart_furniture", with({{"legendStyle", {{"frame", {{"strokeWidth", 11}}}}}}), false},
      {"set_chart_furniture", with({{"legendStyle", {{"frame", {{"strokeWidth", nullptr}}}}}}), false},
      {"set_chart_furniture", with({{"legendStyle", {{"frame", {{"fill", nullptr}, {"radius", 2}}}}}}), false},
      {"set_chart_furniture", with({{"sizeKey", {{"titleStyle", {{"fontSize", 0}}}}}}), false},
      {"set_chart_furniture", with({{"sizeKey", {{"titleStyle", Json::object()}, {"values", nullptr}, {"title", nullptr}}}}), true},
      {"set_chart_furniture", with({{"sizeKey", {{"gap", nullptr}}}}), false},
      {"set_chart_furniture", with({{"legendPosition", "middle"}}), false},
      // chart_ref, action and series are required
      {"set_chart_furniture", Json::object(), false},
      {"configure_axes", Json::object(), false},
      {"apply_house_style", Json::object(), false},
      {"style_series", Json::object(), false},
      {"setup_chart_type", Json::object(), false},
      {"manage_annotations", Json::object(), false},
      {"manage_axis_breaks", Json::object(), false},
      {"manage_text_boxes", Json::object(), false},
      {"set_layout", Json::object(), false},
      {"edit_chart", Json::object(), false},
      {"manage_annotations", ref, false},
      {"manage_axis_breaks", ref, false},
      {"manage_text_boxes", ref, false},
      {"manage_axis_breaks", with({{"action", "list"}}), false},
      {"style_series", ref, false},
      {"style_series", with({{"series", Json::array()}}), false},
      {"style_series", with({{"series", Json::array({Json::object()})}}), true},
      {"style_series", with({{"series", Json::array({{{"index", -1}}})}}), false},
      {"style_series", with({{"series", Json::array({{{"categoryColors", Json::array({{{"category", 2}}})}}})}}), false},
      {"style_series", with({{"series", Json::array({{{"categoryColors", Json::array({{{"category", 2}, {"color", "#fff"}}})}}})}}), true},
      {"style_series", with({{"series", Json::array({{{"line", {{"dashStyle", "dashdot"}}}}})}}), false},
      // guide and recipes
      {"describe_chart_types", {{"x", 1}}, false},
      {"describe_chart_types", Json::object(), true},
      {"list_projects", {{"x", 1}}, false},
      {"get_recipe", Json::object(), true},
      {"get_recipe", {{"id", "pl-bridge"}}, true},
      {"get_recipe", {{"id", "pl-bridges"}}, false},
      // presentations and files
      {"inspect_presentation", {{"format", "xml"}}, false},
      {"inspect_presentation", {{"slides", {0}}}, true},
      {"open_presentation_preview", {{"slide", 0}}, false},
      {"open_presentation_preview", Json::object(), true},
      {"update_presentation", Json::object(), false},
      {"update_presentation", {{"edits", Json::array()}}, false},
      {"create_presentation", {{"title", std::string(300, 'x')}}, true},
      {"file_call", {{"args", {{"anything", 1}}}}, false},
      {"file_call", {{"tool", "set_text"}, {"args", {{"anything", 1}}}}, true},
      {"create_file", {{"template", "Blank"}}, false},
      {"open_file", Json::object(), true},
      {"save_file", {{"file_path", "deck.pptx"}, {"project", "p"}}, true},
      {"close_file", {{"file_path", "deck.pptx"}, {"slide", 1}}, false},
      // create_chart and edit_chart
      {"create_chart", Json::object(), true},
      {"create_chart", {{"width", 800}}, false},
      {"create_chart", {{"surface", "gslides"}}, false},
      {"create_chart", {{"surface", "hub"}}, true},
      {"create_chart", {{"type", "LINE"}}, true},
      {"create_chart", {{"type", "bar"}}, false},
      {"create_chart", {{"aspect_ratio", "16:9"}}, true},
      {"create_chart", {{"aspect_ratio", 1.5}}, true},
      {"create_chart", {{"recipe", "no-such-recipe"}}, false},
      {"create_chart", {{"dimensions", {{"width", 1}, {"depth", 2}}}}, false},
      {"create_chart", {{"series", Json::array({{{"name", "A"}}})}}, false},
      {"create_chart", {{"series", Json::array({{{"name", "A"}, {"values", {1, "2"}}}})}}, false},
      {"create_chart", {{"series", Json::array({{{"name", "A"}, {"values", {1}}, {"label", "x"}}})}}, false},
      {"create_chart", {{"series", Json::array({{{"name", "A"}, {"values", Json::array()}}})}}, true},
      {"create_chart", {{"chart_data", {{"anything", true}}}}, true},
      {"edit_chart", with({{"type", "Stackedbar"}}), true},
      // house style
      {"apply_house_style", with({{"title", {{"visible", false}}}}), true},
      {"apply_house_style", with({{"footnote", {{"visible", false}}}}), false},
      {"apply_house_style", with({{"caption", {{"fontSize", 9}}}}), false},
      {"apply_house_style", with({{"palette", {"#112233", 4}}}), false},
      {"apply_house_style", with({{"title", {{"fontSize", "12"}}}}), false},
      // sections of create_chart
      {"create_chart", {{"style_series", Json::array()}}, false},
      {"create_chart", {{"axes", Json::array()}}, false},
      {"create_chart", {{"axis_breaks", Json::array()}}, false},
      {"create_chart", {{"number_formats", Json::array()}}, false},
      {"create_chart", {{"annotations", Json::array()}}, false},
      {"create_chart", {{"text_boxes", Json::array()}}, false},
      {"create_chart", {{"setup", ref}}, false},
      {"create_chart", {{"house_style", ref}}, false},
      {"create_chart", {{"layout", ref}}, false},
      {"create_chart", {{"style_series", Json::array({ref})}}, false},
      {"create_chart", {{"axes", Json::array({ref})}}, false},
      {"create_chart", {{"axis_breaks", Json::array({ref})}}, false},
      {"create_chart", {{"annotations", Json::array({ref})}}, false},
      {"create_chart", {{"text_boxes", Json::array({ref})}}, false},
      {"create_chart", {{"furniture", ref}}, true},
      {"create_chart", {{"number_formats", Json::array({ref})}}, true},
      {"create_chart", {{"axis_breaks", Json::array({{{"domainStart", 1}, {"domainEnd", 2}}})}}, true},
      {"create_chart", {{"axis_breaks", Json::array({{{"action", "split"}}})}}, false},
      {"create_chart", {{"setup", Json::object()}, {"house_style", Json::object()}, {"layout", Json::object()}}, true},
      {"create_chart", {{"axes", Json::array({{{"xAxisTitle", "x"}}})}}, false},
      {"create_chart", {{"annotations", Json::array({{{"kind", "arrow"}}})}}, false},
      // configure_axes
      {"configure_axes", with({{"axes", Json::array()}}), false},
      {"configure_axes", with({{"axes", Json::array({{{"xAxisTitle", "x"}}})}}), false},
      {"configure_axes", with({{"xAxisTitle", "x"}}), true},
      {"configure_axes", with({{"title", "Revenue"}}), true},
      {"configure_axes", with({{"yAxisMin", nullptr}}), true},
      {"configure_axes", with({{"yAxisGridlines", nullptr}}), false},
      {"configure_axes", with({{"min", nullptr}}), true},
      {"configure_axes", with({{"min", "auto"}}), false},
      {"configure_axes", with({{"labelPosition", "chart-top"}}), true},
      // null and "automatic" return the labels to the default fit.
      {"configure_axes", with({{"overflowStrategy", nullptr}}), true},
      {"configure_axes", with({{"overflowStrategy", "automatic"}}), true},
      {"configure_axes", with({{"overflowStrategy", "shrink"}}), false},
      {"configure_axes", with({{"axes", Json::array({{{"target", "domain"}, {"overflowStrategy", nullptr}}})}}), true},
      {"configure_axes", with({{"target", "xAxis"}}), false},
      {"configure_axes", with({{"axes", Json::array({{{"target", "x"}, {"numberFormat", {{"scale", "T"}}}}})}}), false},
      {"configure_axes", with({{"numberFormat", {{"decimals", 1.5}}}}), false},
      // set_layout
      {"set_layout", ref, true},
      {"set_layout", with({{"marginPreset", {{"side", "left"}}}}), false},
      {"set_layout", with({{"marginPreset", {{"amount", "more"}}}}), false},
      {"set_layout", with({{"marginPreset", {{"side", "left"}, {"amount", "more"}}}}), true},
      {"set_layout", with({{"canvas", {{"width", 1.5}}}}), false},
      {"set_layout", with({{"plotMargins", {{"left", -3.5}}}}), true},
      {"set_layout", with({{"aspectPreset", "21:9"}}), false},
      {"set_layout", with({{"legendArea", "free"}}), true},
  };
  // clang-format on
  }();
  return cases;
}

// Uses EXPECT so that the rest of a table still runs after a wrong row. A failure prints the tool,
// the arguments and the refusal, or "passed" if there was none. The stricter_client mark plays no
// part here, since it concerns the other validator.
void expect_verdicts(const std::vector<ArgCase>& cases) {
  for (const ArgCase& c : cases) {
    const auto verdict = check(c.tool, c.arguments);
    EXPECT_EQ(!verdict.has_value(), c.passes)
        << c.tool << " " << base::json::write(c.arguments) << ": " << verdict.value_or("passed");
  }
}

// The counterpart of the `with` helper for the tables below. A key of `extra` replaces one already
// there, so a row can also override chart_ref.
Json with_ref(Json extra) {
  Json out{{"chart_ref", "chart-1"}};
  for (auto& [k, v] : extra.items()) out[k] = v;
  return out;
}

// Text that is not valid JSON is reported as a failure and gives a null value, so the table is
// still built to its end. As a table is built once, the failure shows up in the test that first
// asks for it.
Json parsed(std::string_view text) {
  auto value = base::json::parse(text);
  EXPECT_TRUE(value) << text;
  return value ? *value : Json();
}

// clang-format off
const std::vector<ArgCase>& update_presentation_cases() {
  static const std::vector<ArgCase> cases = [] {
    // Wraps a list in {"edits": ...}, so a row shows just the edits; rows that write the whole
    // object add other top-level arguments. The rows show where the schema is closed and where it
    // is open: an operation inside "ops" may have any name, but "merge_cells" as the "op" of the
    // edit itself is refused by the enum. Slides and positions count from 1, so 0 is refused,
    // while slide_id takes a string or a whole number and refuses 1.5.
    const auto edits = [](std::string_view list) { return Json{{"edits", parsed(list)}}; };
    return std::vector<ArgCase>{
        {"update_presentation", edits(R"([{"chart_ref": "pptx-file:a/1/2"}])"), true},
        {"update_presentation", Json{{"file_path", "/d/a.pptx"}}, false},
        {"update_presentation", Json{{"edits", parsed(R"([{"slide": 1, "ops": []}])")}, {"chart_ref", "chart-1"}}, false},
        {"update_presentation", edits(R"([{"slide": 0, "ops": []}])"), false},
        {"update_presentation", edits(R"([{"op": "move_slide", "slide": 2, "position": 0}])"), false},
        {"update_presentation", edits(R"([{"slide_id": 5, "ops": []}])"), true},
        {"update_presentation", edits(R"([{"slide_id": "g2f1c_0", "ops": [{"op": "anything", "x": 1}]}])"), true},
        {"update_presentation", edits(R"([{"slide_id": 1.5}])"), false},
        {"update_presentation", edits(R"([{"op": "duplicate_slide", "slide_id": 5}])"), true},
        // A flat slide edit passes once nested; without a slide its keys are no edit keys.
        {"update_presentation", edits(R"([{"slide_id": 5, "op": "set_text", "shape": "title", "text": "Q3"}])"), true},
        {"update_presentation", edits(R"([{"op": "set_text", "shape": "title", "text": "Q3"}])"), false},
        {"update_presentation", edits(R"([{"slide": 1, "tool": "edit_chart"}])"), false},
        {"update_presentation", edits(R"([{"op": "format_text", "start_index": 1, "end_index": "end", "bold": true,
                                           "size": 13.5, "color": "1B7A6E"}])"), true},
        {"update_presentation", edits(R"([{"op": "insert_text", "index": "end", "text": "x"}])"), true},
        {"update_presentation", edits(R"([{"op": "insert_text", "index": 2.5, "text": "x"}])"), false},
        {"update_presentation", edits(R"([{"op": "set_bullets", "kind": "dashes"}])"), false},
        {"update_presentation", edits(R"([{"op": "set_paragraph_style", "style": "Anything at all"}])"), true},
        {"update_presentation", edits(R"([{"op": "merge_cells"}])"), false},
        {"update_presentation", edits(R"([{"op": "add_slide", "layout": 3, "position": 2}])"), true},
        {"update_presentation", edits(R"([{"op": "add_slide", "layout": "Title Only"}])"), true},
        {"update_presentation", edits(R"([{"op": "insert_chart", "chart": {"anything": [1]}, "width_pt": -4}])"), true},
        {"update_presentation", edits(R"([{"chart_ref": "x", "chart_data": {"free": true}}])"), true},
        {"update_presentation", edits(R"([{"chart_ref": "x", "chart_data": "{}"}])"), false},
        {"update_presentation", Json{{"edits", parsed(R"([{"slide": 1}])")}, {"dry_run", "yes"}}, false},
        {"update_presentation", Json{{"edits", parsed(R"([{"slide": 1}])")}, {"thumbnails", false}, {"check", true},
                                     {"show", false}, {"preview_ref", "pptx-file:1"}}, true},
        {"update_presentation", edits(R"([{"op": "replace_all_text", "find": "a", "replace": "b", "match_case": 1}])"), false},
    };
  }();
  return cases;
}

const std::vector<ArgCase>& setup_chart_type_cases() {
  // Bounds are tried on both sides: scaleFactor 0.1 passes and 0.05 does not, holeSize 0.95 passes
  // and innerRadiusRatio 0.96 does not. An entry of "totals" needs both columnIndex and isTotal,
  // and an entry of "seriesTypes" needs its type but may omit name and index. Empty lists pass in
  // this tool, unlike the empty "axes" of configure_axes.
  static const std::vector<ArgCase> cases = [] {
    const auto setup = [](std::string_view extra) { return with_ref(parsed(extra)); };
    return std::vector<ArgCase>{
        {"setup_chart_type", with_ref(Json::object()), true},
        {"setup_chart_type", setup(R"({"type": "pie"})"), false},
        {"setup_chart_type", setup(R"({"categories": ["a"]})"), false},
        {"setup_chart_type", setup(R"({"waterfall": {"totals": [{"columnIndex": 4, "isTotal": true, "showSegments": true, "startBar": false}], "connectors": true}})"), true},
        {"setup_chart_type", setup(R"({"waterfall": {"totals": [{"columnIndex": 4}]}})"), false},
        {"setup_chart_type", setup(R"({"waterfall": {"totals": [{"isTotal": true}]}})"), false},
        {"setup_chart_type", setup(R"({"waterfall": {"totals": [{"columnIndex": -1, "isTotal": true}]}})"), false},
        {"setup_chart_type", setup(R"({"waterfall": {"totals": [{"columnIndex": 1, "isTotal": true, "color": "red"}]}})"), false},
        {"setup_chart_type", setup(R"({"waterfall": {"colors": {"increase": "#0a0", "decrease": "#a00", "total": "#333"}}})"), true},
        {"setup_chart_type", setup(R"({"waterfall": {"colors": {"start": "#333"}}})"), false},
        {"setup_chart_type", setup(R"({"pie": {"scaleFactor": 0.1, "size": 1, "innerRadiusRatio": 0, "holeSize": 0.95}})"), true},
        {"setup_chart_type", setup(R"({"pie": {"scaleFactor": 0.05}})"), false},
        {"setup_chart_type", setup(R"({"pie": {"size": 1.2}})"), false},
        {"setup_chart_type", setup(R"({"pie": {"innerRadiusRatio": 0.96}})"), false},
        {"setup_chart_type", setup(R"({"pie": {"holeSize": -0.1}})"), false},
        {"setup_chart_type", setup(R"({"pie": {"explode": ["North", 2], "labelPosition": "outside"}})"), true},
        // The check leaves items of a type list unchecked; the chart page judges a fractional index.
        {"setup_chart_type", setup(R"({"pie": {"explode": [1.5]}})"), true, true},
        {"setup_chart_type", setup(R"({"pie": {"labelPosition": "center"}})"), false},
        {"setup_chart_type", setup(R"({"combo": {"seriesTypes": [{"type": "line"}], "barLayout": "clustered", "rightAxisSeries": ["Margin", 0]}})"), true},
        {"setup_chart_type", setup(R"({"combo": {"seriesTypes": [{"name": "A", "type": "area"}]}})"), false},
        {"setup_chart_type", setup(R"({"combo": {"seriesTypes": [{"index": -1, "type": "bar"}]}})"), false},
        {"setup_chart_type", setup(R"({"combo": {"seriesTypes": [{"name": "A"}]}})"), false},
        {"setup_chart_type", setup(R"({"combo": {"barLayout": "overlapped"}})"), false},
        {"setup_chart_type", setup(R"({"waterfall": {"totals": []}, "combo": {"seriesTypes": [], "rightAxisSeries": []}, "pie": {"explode": []}})"), true},
    };
  }();
  return cases;
}

const std::vector<ArgCase>& text_boxes_cases() {
  // Positions are fractions of the chart from 0 to 1 with both ends included, so 1.5 is refused
  // although the names speak of a percentage. Width and font size have no lower bound in the
  // schema, which is why -20 and 0.5 pass. What "add" or "update" needs besides the action is not
  // expressed in the schema either, so both pass alone.
  static const std::vector<ArgCase> cases = [] {
    const auto box = [](std::string_view extra) { return with_ref(parsed(extra)); };
    return std::vector<ArgCase>{
        {"manage_text_boxes", box(R"({"text": "x"})"), false},
        {"manage_text_boxes", box(R"({"action": "hide"})"), false},
        {"manage_text_boxes", box(R"({"action": "add"})"), true},
        {"manage_text_boxes", box(R"({"action": "update"})"), true},
        {"manage_text_boxes", box(R"({"action": "add", "text": "Peak", "leftXPercentage": 0, "topYPercentage": 1})"), true},
        {"manage_text_boxes", box(R"({"action": "add", "leftXPercentage": -0.1})"), false},
        {"manage_text_boxes", box(R"({"action": "add", "topYPercentage": 1.5})"), false},
        {"manage_text_boxes", box(R"({"action": "add", "width": -20, "fontSize": 0.5})"), true},
        {"manage_text_boxes", box(R"({"action": "add", "textAlign": "justify"})"), false},
        {"manage_text_boxes", box(R"({"action": "add", "positionRelativeTo": "plotArea"})"), false},
        {"manage_text_boxes", box(R"({"action": "add", "positionRelativeTo": "fullChart", "textAlign": "right", "visible": false, "backgroundColor": "transparent", "fontFamily": "Inter", "fontColor": "#111", "id": "b1"})"), true},
        {"manage_text_boxes", box(R"({"action": "add", "logo": "/tmp/a.png"})"), false},
    };
  }();
  return cases;
}

const std::vector<ArgCase>& annotations_cases() {
  // The action is required even where the kind makes the intention plain. The three series indexes
  // start at 0, and -1 is refused for each. An "id" is not demanded by the schema, and neither is
  // a value for a line: the rows show which shapes are allowed, not which calls make sense.
  static const std::vector<ArgCase> cases = [] {
    const auto note = [](std::string_view extra) { return with_ref(parsed(extra)); };
    return std::vector<ArgCase>{
        {"manage_annotations", note(R"({"kind": "cagr"})"), false},
        {"manage_annotations", note(R"({"action": "add", "kind": "bracket"})"), false},
        {"manage_annotations", note(R"({"action": "add", "kind": "cagr", "startCategory": "2019", "endCategory": 4})"), true},
        {"manage_annotations", note(R"({"action": "add", "kind": "cagr", "startCategory": 1.5})"), false},
        {"manage_annotations", note(R"({"action": "add", "kind": "cagr", "endCategory": true})"), false},
        {"manage_annotations", note(R"({"action": "add", "kind": "differenceArrow"})"), true},
        {"manage_annotations", note(R"({"action": "add", "seriesIndex": -1})"), false},
        {"manage_annotations", note(R"({"action": "add", "startSeriesIndex": -1})"), false},
        {"manage_annotations", note(R"({"action": "add", "endSeriesIndex": -1})"), false},
        {"manage_annotations", note(R"({"action": "add", "seriesIndex": 0, "startSeriesName": "A", "endSeriesIndex": 2})"), true},
        {"manage_annotations", note(R"({"action": "add", "dashStyle": "dashdot"})"), false},
        {"manage_annotations", note(R"({"action": "add", "rangeAxis": "secondary"})"), false},
        {"manage_annotations", note(R"({"action": "add", "kind": "horizontalLine", "value": 17, "rangeAxis": "secondaryRange", "dashStyle": "dotted", "width": 1.5, "color": "#999", "label": "Median"})"), true},
        {"manage_annotations", note(R"({"action": "add", "text": "Callout"})"), false},
        {"manage_annotations", note(R"({"action": "remove", "id": "a1"})"), true},
    };
  }();
  return cases;
}

const std::vector<ArgCase>& axis_breaks_cases() {
  // As with the annotations, the schema judges single values and not their combination, so
  // "remove" without an id passes. "list" is refused here, while text_boxes accepts it as an
  // action; the enums of the tools are not the same.
  static const std::vector<ArgCase> cases = [] {
    const auto brk = [](std::string_view extra) { return with_ref(parsed(extra)); };
    return std::vector<ArgCase>{
        {"manage_axis_breaks", brk(R"({"action": "clear"})"), true},
        {"manage_axis_breaks", brk(R"({"action": "list"})"), false},
        {"manage_axis_breaks", brk(R"({"domainStart": 5})"), false},
        {"manage_axis_breaks", brk(R"({"action": "remove"})"), true},
        {"manage_axis_breaks", brk(R"({"action": "add", "domainStart": 5, "domainEnd": 40, "gapPixels": 20})"), true},
        {"manage_axis_breaks", brk(R"({"action": "add", "domainStart": "5"})"), false},
        {"manage_axis_breaks", brk(R"({"action": "add", "style": "zigzag"})"), false},
        {"manage_axis_breaks", brk(R"({"action": "add", "coverageMode": "plot"})"), false},
        {"manage_axis_breaks", brk(R"({"action": "update", "id": "b1", "style": "slashPair", "coverageMode": "fullWidth"})"), true},
        {"manage_axis_breaks", brk(R"({"action": "add", "axis": "primaryRange"})"), false},
    };
  }();
  return cases;
}

const std::vector<ArgCase>& create_and_export_cases() {
  static const std::vector<ArgCase> cases = [] {
    // Starts from the smallest call this tool accepts, with its three required arguments, and lays
    // the extra keys over it. An extra key wins, so {"type": " Waterfall "} replaces "line" and
    // tests that blanks and capitals are tolerated. Rows that call parsed() directly do so to
    // leave required arguments out: a recipe does not stand in for them.
    const auto call = [](std::string_view extra) {
      Json out = parsed(R"({"type": "line", "categories": ["2023", "2024"], "series": [{"name": "A", "values": [1, 2]}]})");
      // The value is kept under a name because items() refers to the Json it was called on, which
      // has to live as long as the loop.
      const Json more = parsed(extra);
      for (const auto& [k, v] : more.items()) out[k] = v;
      return out;
    };
    return std::vector<ArgCase>{
        {"create_and_export_chart_png", call("{}"), true},
        {"create_and_export_chart_png", parsed(R"({"recipe": "pl-bridge"})"), false},
        {"create_and_export_chart_png", parsed(R"({"recipe": "pl-bridge", "type": "waterfall", "categories": []})"), false},
        {"create_and_export_chart_png", call(R"({"recipe": "pl-bridge", "type": " Waterfall "})"), true},
        {"create_and_export_chart_png", call(R"({"scale_factor": 0})"), false},
        {"create_and_export_chart_png", call(R"({"scale_factor": 9})"), false},
        {"create_and_export_chart_png", call(R"({"scale_factor": 1})"), true},
        {"create_and_export_chart_png", call(R"({"scale_factor": 8})"), true},
        {"create_and_export_chart_png", call(R"({"scale_factor": 2.5})"), false},
        {"create_and_export_chart_png", call(R"({"surface": "pptx"})"), false},
        {"create_and_export_chart_png", call(R"({"surface": "hub", "show": true})"), true},
        {"create_and_export_chart_png", call(R"({"surface": "ce"})"), true},
        {"create_and_export_chart_png", call(R"({"aspect_ratio": "16:9"})"), true},
        {"create_and_export_chart_png", call(R"({"aspect_ratio": 1.5})"), true},
        {"create_and_export_chart_png", call(R"({"aspect_ratio": [16, 9]})"), false},
        {"create_and_export_chart_png", call(R"({"aspect_ratio": {"w": 16}})"), false},
        {"create_and_export_chart_png", call(R"({"dimensions": {"width": 800}})"), true},
        {"create_and_export_chart_png", call(R"({"dimensions": {"width": 800, "depth": 2}})"), false},
        {"create_and_export_chart_png", call(R"({"chart_data": {"chartType": "line"}})"), false},
        {"create_and_export_chart_png", call(R"({"chart_data_path": "/tmp/chart.json"})"), false},
        {"create_and_export_chart_png", call(R"({"file_path": "/tmp/a.png", "background_color": "#fff", "title": "T",
                                                 "subtitle": "S", "footnote": "F", "colors": ["#123456"]})"), true},
        {"create_and_export_chart_png", call(R"({"pptx_connection_id": "p1"})"), false},
        {"create_and_export_chart_png", call(R"({"axes": []})"), false},
    };
  }();
  return cases;
}

// The same entries as styling sections of create_chart and create_and_export_chart_png.
const std::vector<ArgCase>& section_cases() {
  // Runs 19 rows through both create tools, 38 cases in all. Each row holds one section without
  // chart_ref, so the table shows that the rules of the separate tools also hold when their
  // arguments arrive as a section of a create call.
  static const std::vector<ArgCase> cases = [] {
    // create_and_export_chart_png requires type, categories and series, and create_chart requires
    // none of them. Giving all three lets the same row serve both tools, with the section as the
    // sole thing under test.
    const Json base = parsed(R"({"type": "line", "categories": ["a"], "series": [{"name": "A", "values": [1]}]})");
    std::vector<ArgCase> out;
    const std::pair<const char*, bool> rows[] = {
        {R"({"setup": {"waterfall": {"totals": [{"columnIndex": 4, "isTotal": true}]}}})", true},
        {R"({"setup": {"waterfall": {"totals": [{"columnIndex": -1, "isTotal": true}]}}})", false},
        {R"({"setup": {"pie": {"size": 1, "holeSize": 0.95}}})", true},
        {R"({"setup": {"pie": {"scaleFactor": 0.05}}})", false},
        {R"({"setup": {"pie": {"innerRadiusRatio": 0.96}}})", false},
        {R"({"setup": {"combo": {"seriesTypes": [{"type": "area"}]}}})", false},
        {R"({"setup": {"type": "pie"}})", false},
        {R"({"text_boxes": [{"text": "Peak", "leftXPercentage": 1, "topYPercentage": 0}]})", true},
        {R"({"text_boxes": [{"action": "list"}]})", true},
        {R"({"text_boxes": [{"text": "Peak", "leftXPercentage": -0.1}]})", false},
        {R"({"text_boxes": [{"text": "Peak", "topYPercentage": 1.5}]})", false},
        {R"({"annotations": [{"kind": "cagr", "startCategory": "a", "endCategory": 0}]})", true},
        {R"({"annotations": [{"kind": "cagr", "startCategory": 1.5}]})", false},
        {R"({"annotations": [{"kind": "levelArrow", "seriesIndex": -1}]})", false},
        {R"({"annotations": [{"kind": "ribbon"}]})", false},
        {R"({"axis_breaks": [{"domainStart": 5, "domainEnd": 40, "gapPixels": 20}]})", true},
        {R"({"axis_breaks": [{"action": "clear"}]})", true},
        {R"({"axis_breaks": [{"action": "list"}]})", false},
        {R"({"axis_breaks": [{"style": "zigzag"}]})", false},
    };
    for (const char* tool : {"create_chart", "create_and_export_chart_png"}) {
      for (const auto& [extra, passes] : rows) {
        // Each case starts from a fresh copy of the base; reusing one object would carry the
        // section of an earlier row, and its error, into the next.
        Json arguments = base;
        const Json more = parsed(extra);
        for (const auto& [k, v] : more.items()) arguments[k] = v;
        out.push_back({tool, std::move(arguments), passes});
      }
    }
    return out;
  }();
  return cases;
}

// The parameters of the Google Slides editor's function tools. Nothing checks calls against
// them (edit_slides becomes update_presentation), but an assistant's validator reads them.
const std::vector<ArgCase>& editor_profile_cases() {
  // The names carry the "gslides:" prefix that schema_of() resolves to the profile. The rows
  // contrast the two levels of an edit: insert_chart passes inside "ops" and is refused as the
  // "op" of the edit, whose enum has the four slide operations. A position of 0 is refused as in
  // update_presentation.
  static const std::vector<ArgCase> cases = [] {
    return std::vector<ArgCase>{
        {"gslides:read_slides", Json::object(), true},
        {"gslides:read_slides", parsed(R"({"slides": [1, 3]})"), true},
        {"gslides:read_slides", parsed(R"({"slides": [0]})"), true, true},  // item bounds: the client's only
        {"gslides:read_slides", parsed(R"({"format": "text"})"), true},
        {"gslides:render_slide", Json::object(), false},
        {"gslides:render_slide", parsed(R"({"slide": 2, "shape": "g1_3"})"), true},
        {"gslides:render_slide", parsed(R"({"slide": 0})"), false},
        {"gslides:edit_slides", parsed(R"({"edits": []})"), false},
        {"gslides:edit_slides", parsed(R"({"edits": [{"op": "duplicate_slide", "slide_id": "g2f1c_0"},
                                                     {"slide_id": "g2f1c_0", "ops": [{"op": "set_text", "shape": "title", "text": "Q3"}]}]})"), true},
        {"gslides:edit_slides", parsed(R"({"edits": [{"op": "insert_text", "index": 1, "text": "x"}]})"), false},
        {"gslides:edit_slides", parsed(R"({"edits": [{"slide": 1, "ops": [{"op": "insert_chart", "chart": {}}]}]})"), true},
        {"gslides:edit_slides", parsed(R"({"edits": [{"op": "insert_chart", "chart": {}}]})"), false},
        {"gslides:edit_slides", parsed(R"({"edits": [{"chart_ref": "gslides:x/y", "chart_data": {"any": 1}, "ops": []}]})"), true},
        {"gslides:edit_slides", parsed(R"({"edits": [{"op": "add_slide", "layout": 2, "position": 0}]})"), false},
    };
  }();
  return cases;
}
// clang-format on

// Every table of cases, as the client validator sees them.
const std::vector<ArgCase>& arg_cases() {
  // Joins the nine tables into one list. Its order is the contract with the client test: the cases
  // are sent in this order and the verdicts come back as a plain list matched by index. A new
  // table has to be added here as well as given a test of its own, or the client's validator does
  // not see it.
  static const std::vector<ArgCase> cases = [] {
    std::vector<ArgCase> out = catalogue_cases();
    // The loop runs over pointers, so the tables are not copied into the brace list first.
    for (const auto* table : {&update_presentation_cases(), &setup_chart_type_cases(), &text_boxes_cases(),
                              &annotations_cases(), &axis_breaks_cases(), &create_and_export_cases(),
                              &section_cases(), &editor_profile_cases()}) {
      out.insert(out.end(), table->begin(), table->end());
    }
    return out;
  }();
  return cases;
}

TEST(CatalogueArgs, UpdatePresentationSchema) { expect_verdicts(update_presentation_cases()); }
TEST(CatalogueArgs, SetupChartTypeSchema) { expect_verdicts(setup_chart_type_cases()); }
TEST(CatalogueArgs, TextBoxesSchema) { expect_verdicts(text_boxes_cases()); }
TEST(CatalogueArgs, AnnotationsSchema) { expect_verdicts(annotations_cases()); }
TEST(CatalogueArgs, AxisBreaksSchema) { expect_verdicts(axis_breaks_cases()); }
TEST(CatalogueArgs, CreateAndExportSchema) { expect_verdicts(create_and_export_cases()); }
TEST(CatalogueArgs, SectionsOfTheCreateTools) { expect_verdicts(section_cases()); }
TEST(CatalogueArgs, EditorProfileParameters) { expect_verdicts(editor_profile_cases()); }

// Runs the large table, then tests the enum of tools inside apply_chart_ops name by name. An
// operation with just its "tool" is enough to pass the schema, so the verdict depends on the name
// alone.
TEST(CatalogueArgs, EdgeCases) {
  expect_verdicts(catalogue_cases());
  const auto with = [](Json extra) {
    Json out{{"chart_ref", "chart-1"}};
    for (auto& [k, v] : extra.items()) out[k] = v;
    return out;
  };
  // The eleven batchable tools, and only those.
  for (const char* tool : {"edit_chart", "format_numbers", "set_chart_furniture", "configure_axes", "apply_house_style",
                           "style_series", "setup_chart_type", "manage_annotations", "manage_axis_breaks",
                           "manage_text_boxes", "set_layout"}) {
    // No refusal means that the tool may be used in a batch; the loop after this one expects a
    // refusal for tools outside that set.
    EXPECT_FALSE(check("apply_chart_ops", with({{"ops", Json::array({{{"tool", tool}}})}}))) << tool;
  }
  for (const char* tool : {"create_chart", "set_chart_data", "get_chart_state"}) {
    EXPECT_TRUE(check("apply_chart_ops", with({{"ops", Json::array({{{"tool", tool}}})}}))) << tool;
  }
}

// Pins complete refusals, since an assistant reads them to correct its call. They name the tool in
// brackets, then the place as a path with dots and indexes, such as annotations[0].kind, then near
// matches, then what is accepted. The listed schema leaves house_style open, so a misspelt key
// like "titel" passes a client that checks against tools/list and is caught by the full schema
// here.
TEST(CatalogueArgs, MessagesNameThePlace) {
  // The full section schemas stand behind the shortened create_chart of tools/list.
  EXPECT_EQ(check("create_chart", {{"house_style", {{"titel", {{"fontSize", 9}}}}}}),
            "[create_chart] unknown key \"house_style.titel\". Did you mean \"title\"? Accepted keys: axisLabels, "
            "dataLabels, fontFamily, footnote, legend, palette, subtitle, title, totals.");
  EXPECT_EQ(check("create_chart", {{"annotations", Json::array({{{"kind", "arrow"}}})}}),
            "[create_chart] argument \"annotations[0].kind\" has unsupported value \"arrow\". Did you mean one of "
            "\"levelArrow\", \"differenceArrow\"? Accepted: cagr, levelArrow, differenceArrow, horizontalLine.");
  // The accepted ids of get_recipe are many, so this message is compared up to the third id. The
  // ASSERT comes before the value is read, as there would be nothing to dereference if the call
  // passed.
  const auto recipe = check("get_recipe", {{"id", "pl-bridges"}});
  ASSERT_TRUE(recipe);
  EXPECT_TRUE(recipe->starts_with("[get_recipe] argument \"id\" has unsupported value \"pl-bridges\". Did you mean "
                                  "\"pl-bridge\"? Accepted: pl-bridge, revenue-bridge, pl-cascade,"))
      << *recipe;
}

// Every schema of a value taken from a list of texts, with its argument path, in `schema`.
void collect_text_lists(const Json& schema, const std::string& path, std::vector<std::pair<std::string, Json>>& out) {
  if (!schema.is_object()) return;
  // One string among the values is enough, so a list that mixes texts with null counts too. The
  // walk does not stop at such a schema but goes on into its properties and items.
  if (const auto e = schema.find("enum"); e != schema.end() && e->is_array() &&
                                          std::ranges::any_of(*e, [](const Json& v) { return v.is_string(); })) {
    out.emplace_back(path, schema);
  }
  if (const auto p = schema.find("properties"); p != schema.end() && p->is_object()) {
    for (const auto& [key, sub] : p->items()) collect_text_lists(sub, path.empty() ? key : path + "." + key, out);
  }
  if (const auto items = schema.find("items"); items != schema.end()) collect_text_lists(*items, path + "[0]", out);
}

// A long text given where one value of a list is taken, in any tool and at any depth, is
// refused with its first 80 characters: the refusal's size is the list's, not the value's.
TEST(CatalogueArgs, AValueOfAListIsRepeatedOnlyAsItsFirst80Characters) {
  // The first character takes two bytes in UTF-8, followed by 65536 single-byte ones. The expected
  // echo holds that character and 79 more, 80 characters in 81 bytes. A cut that counted bytes
  // would keep one x fewer, and the test would notice.
  const std::string huge = "\u00e9" + std::string(64 << 10, 'x');
  const std::string echoed = "\"\u00e9" + std::string(79, 'x') + "\u2026\"";
  std::size_t checked = 0;
  for (const char* tool : kCatalogueOrder) {
    const auto schema = schema_of(tool);
    ASSERT_TRUE(schema) << tool;
    std::vector<std::pair<std::string, Json>> lists;
    collect_text_lists(*schema, "", lists);
    for (const auto& [path, list] : lists) {
      // Checks one value directly against the schema of its place. A whole call would need its
      // other required arguments filled in, down to the depth of the list.
      const auto refused = arg_schema_check_value(tool, path, list, Json(huge));
      // Where the type of the value is wrong, the refusal says " must be " and does not repeat the
      // value from the list's point of view, so there is nothing to compare. Such places are
      // passed over and not counted.
      if (!refused || refused->find(" must be ") != std::string::npos) continue;  // a list of another type
      ++checked;
      EXPECT_NE(refused->find("has unsupported value " + echoed + "."), std::string::npos) << tool << " " << path;
      // The refusal may be as long as the list it recites, plus 400 bytes for the tool, the path,
      // the echo and the fixed words. A repeated value of 64 KB would go far beyond that.
      EXPECT_LT(refused->size(), list["enum"].dump().size() + 400) << tool << " " << path;
    }
  }
  // Guards against a test that passes by checking nothing: should the walk or the condition above
  // stop finding lists, the count falls and this line fails.
  EXPECT_GT(checked, 40u) << "the walk found too few lists";
}

// The validator of the MCP client SDK reaches the same verdicts, except where the check by
// design enforces less: string lengths, uniqueItems, the bounds of items of a simple type and
// items whose type is a list.
bool documented_difference(const ArgCase& c) {
  const std::string_view tool(c.tool);
  return c.stricter_client || (tool == "inspect_presentation" && c.arguments.contains("slides")) ||
         tool == "create_presentation" ||
         (tool == "set_chart_furniture" && c.arguments.contains("dataLabelParts") && c.passes);
}

// Writes the schemas and the cases to a job file, lets a node script judge them with the ajv
// library, and reads the verdicts from the script's output. The point is to keep the adapter's own
// check and the client's in agreement, so that a call is not accepted by one side and refused by
// the other outside the known differences.
TEST(CatalogueArgs, SameVerdictsAsTheClientValidator) {
  const auto modules = testing::source_dir() / "tests" / "mcp_client" / "node_modules";
  // Node and the client's packages are optional on a developer's machine, so their absence skips
  // the test and does not fail it. The package is looked for before node is started, as the
  // cheaper of the two tests.
  if (!std::filesystem::exists(modules / "ajv" / "package.json")) {
    GTEST_SKIP() << "the MCP client SDK is not installed (npm ci in tests/mcp_client)";
  }
  if (std::system("node --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
  testing::TempDir dir;
  Json schemas = Json::object();
  for (const Json& t : mcp_all_tools()) schemas[t["name"].get<std::string>()] = t["inputSchema"];
  // Held in a variable because the loop below goes over a part of it; a part of a temporary could
  // be gone before the first step of the loop.
  const Json profile = gslides_editor_profile();
  for (const Json& t : profile["tools"]) {
    schemas["gslides:" + t["function"]["name"].get<std::string>()] = t["function"]["parameters"];
  }
  Json listed = Json::array();
  for (const Json& t : mcp_brand_json(mcp_tools_list())) listed.push_back(t["inputSchema"]);
  Json cases = Json::array();
  for (const ArgCase& c : arg_cases()) {
    // The client's validator gets the arguments after the router's preparation. It would otherwise
    // refuse "LINE" or a flat slide edit that the check accepts, and the comparison would show
    // differences that do not lie in the schemas.
    cases.push_back(Json{{"tool", c.tool}, {"arguments", prepared(c.tool, c.arguments)}});
  }
  const auto job = dir.path() / "job.json";
  const auto out = dir.path() / "out.json";
  // The temporary stream is closed at the end of this statement, which is needed here: the script
  // started below reads the file and has to find it complete.
  std::ofstream(job) << base::json::write(Json{{"schemas", schemas}, {"listed", listed}, {"cases", cases}});
  // The paths are put in single quotes so that the shell takes a path with blanks as one argument.
  // The script's standard output goes to the file that is read back.
  const std::string command = "node '" + (testing::source_dir() / "tests" / "mcp" / "ajv_verdicts.mjs").string() +
                              "' '" + modules.string() + "' '" + job.string() + "' > '" + out.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  auto reply = base::json::parse(text.str());
  ASSERT_TRUE(reply) << text.str();
  // The 77 full schemas are the 74 tools of mcp_all_tools() and the 3 function tools of the
  // profile. The 70 listed ones are the tools/list of the production environment. The counts make
  // sure that the script did compile the schemas and did not leave some out.
  EXPECT_EQ((*reply)["compiled"], 77);
  EXPECT_EQ((*reply)["listed"], 70);
  const Json& verdicts = (*reply)["verdicts"];
  // Verdicts have no name on them and are matched with the cases by position, so a missing one
  // would shift all that follow. The lengths are compared first for that reason.
  ASSERT_EQ(verdicts.size(), arg_cases().size());
  for (std::size_t i = 0; i < verdicts.size(); ++i) {
    const ArgCase& c = arg_cases()[i];
    const bool expected = documented_difference(c) ? false : c.passes;
    EXPECT_EQ(verdicts[i], expected) << c.tool << " " << base::json::write(c.arguments);
  }
}

// ---- tools/list ----

TEST_F(ToolCatalogue, ListedToolsByEnvironment) {
  const Json production = mcp_tools_list();
  std::vector<std::string> expected;
  for (const char* n : kCatalogueOrder) {
    const std::string_view name(n);
    if (name != "create_and_export_chart_png" && name != "list_open_presentations" &&
        name != "explain_label_placement" && name != "place_chart") {
      expected.emplace_back(name);
    }
  }
  auto names = names_of(production);
  // An ASSERT, because the lines below reach to begin() + 40 and to index 69. The positions also
  // pin that the built-in tools come first and the others after them.
  ASSERT_EQ(names.size(), 70u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 40), expected);
  EXPECT_EQ(names[40], "get_project_settings");
  EXPECT_EQ(names[69], "write_markdown");

  env_.set("HALVESTROM_ENV", "acceptance");
  names = names_of(mcp_tools_list());
  EXPECT_EQ(names.size(), 73u);
  EXPECT_EQ(std::count(names.begin(), names.end(), "create_and_export_chart_png"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "place_chart"), 1);

  env_.unset("HALVESTROM_ENV");
  const Json all = mcp_all_tools();
  ASSERT_EQ(all.size(), 74u);
  for (const Json& t : all) {
    // Looking up a schema by name has to give the same as the entry of the full list, for the
    // further tools as well as the built-in ones. The router depends on this lookup for its check.
    const auto schema = mcp_tool_input_schema(t["name"].get<std::string>());
    ASSERT_TRUE(schema) << t["name"];
    EXPECT_EQ(*schema, t["inputSchema"]);
  }
  // The full schemas stay behind the shortened create_chart.
  const Json listed = entry(production, "create_chart")["inputSchema"]["properties"];
  // The listed house_style is open where the full one is closed, as the line with false shows. An
  // assistant can thus send a key the list does not describe, and the full schema then judges it.
  // chart_template is one of the parts that are not shortened.
  EXPECT_EQ(listed["house_style"]["additionalProperties"], true);
  EXPECT_EQ(listed["chart_template"], entry(all, "create_chart")["inputSchema"]["properties"]["chart_template"]);
  EXPECT_EQ(mcp_tool_input_schema("create_chart")->at("properties").at("house_style").at("additionalProperties"), false);
  EXPECT_EQ(mcp_tool_input_schema("create_chart")->at("properties").at("setup"),
            tool_schema_chart_setup_properties()["setup"]);
  // A tool that tools/list omits keeps its schema, so a call to it by name is still checked.
  EXPECT_EQ(mcp_tool_input_schema("create_and_export_chart_png"), tool_schema_create_and_export_chart_png());
}

TEST_F(ToolCatalogue, SettingsLimitsOnTheRealSchemas) {
  const Json all = mcp_all_tools();
  // Returns a copy of the tool's properties, so the results may be indexed further or stored
  // without keeping `all` in mind.
  const auto props = [&](std::string_view tool) { return entry(all, tool)["inputSchema"]["properties"]; };
  EXPECT_EQ(props("format_numbers")["format"]["maxLength"], 29);
  EXPECT_EQ(props("format_numbers")["prefix"]["maxLength"], 8);
  // Index 12 holds "free" and the four sides follow in alphabetical order at 13 to 16, which
  // accounts for the 17 values. The sides are compared as a list so that their order is pinned
  // too.
  const Json legend = props("set_chart_furniture")["legendPosition"]["enum"];
  ASSERT_EQ(legend.size(), 17u);
  EXPECT_EQ(legend[12], "free");
  EXPECT_EQ(Json(std::vector<Json>(legend.begin() + 13, legend.end())), (Json{"bottom", "left", "right", "top"}));
  const Json palette = props("apply_house_style")["palette"];
  // The pattern wants six hexadecimal digits with or without the "#": "#112233" and "112233"
  // match, the short form "#fff" does not. The background colour below allows the word
  // "transparent" besides.
  EXPECT_EQ(palette["items"], (Json{{"type", "string"}, {"pattern", "^#?[0-9a-fA-F]{6}$"}}));
  EXPECT_EQ(palette["minItems"], 1);
  EXPECT_EQ(palette["maxItems"], 12);
  EXPECT_EQ(props("set_layout")["backgroundColor"]["pattern"], "^(transparent|#?[0-9a-fA-F]{6})$");
  EXPECT_EQ(props("configure_axes")["axes"]["items"]["properties"]["gridlineStyle"]["maxLength"], 16);
  // The router refuses an empty palette that the builder alone accepts.
  const Json builder = tool_schema_apply_house_style();
  // Here false means accepted: the schema straight from the builder has no lower limit for the
  // palette. The same arguments are refused two lines on, because the schema that check() looks up
  // carries minItems 1. The limits are thus added after the builder, and a test of the builder
  // alone would miss them.
  EXPECT_FALSE(arg_schema_validate(&builder, "apply_house_style",
                                   Json{{"chart_ref", "chart-1"}, {"palette", Json::array()}}));
  EXPECT_TRUE(check("apply_house_style", Json{{"chart_ref", "chart-1"}, {"palette", Json::array()}}));
}

// Removes the product names that are meant to survive the brand rewrite from the written list and
// expects the brand to be absent from what remains. It runs for both environments because
// acceptance lists tools, and so texts, that production does not. A new text that has to keep the
// brand needs its phrase added to `kept`.
TEST_F(ToolCatalogue, ListedTextsAfterTheBrandRewrite) {
  for (const char* env : {"production", "acceptance"}) {
    env_.set("HALVESTROM_ENV", env);
    std::string rest = base::json::write(mcp_brand_json(mcp_tools_list()));
    for (std::string_view kept : {"Halvestrom Chrome extension", "Halvestrom for PowerPoint", "Halvestrom charts"}) {
      // Each pass searches from the start again, as erasing moves the text behind it. The loop
      // ends when the phrase is no longer found.
      for (std::size_t at; (at = rest.find(kept)) != std::string::npos;) rest.erase(at, kept.size());
    }
    for (std::size_t at; (at = rest.find("HALVESTROM_")) != std::string::npos;) rest.erase(at, 11);
    const auto at = rest.find("Halvestrom");
    // The message is put together only if the expectation fails, and then `at` is a real position.
    // It shows up to 80 characters before the find and 160 in total, enough to recognise the tool
    // in a very long line.
    EXPECT_EQ(at, std::string::npos) << env << ": " << rest.substr(at < 80 ? 0 : at - 80, 160);
  }
}

// ---- through the router ----

class CatalogueRouter : public ::testing::Test {
 protected:
  void SetUp() override {
    home_.env().set("HALVESTROM_MCP_NO_AUTOLAUNCH", "1");
    home_.env().unset("HALVESTROM_ENV");
    home_.env().unset("HALVESTROM_HUB_ENV");
    hub_.publish(home_.home());
    // Fixed answers for the requests that creating a chart sends. The tests look at /mcp/op: what
    // arrived there shows the arguments as the tool body passed them on, and the number of
    // requests shows whether a refused call got that far.
    hub_.answer("/mcp/chart_templates/resolve", 200, R"({"ok":true})");
    hub_.answer("/mcp/create_async", 200, R"({"window_label":"chart-1"})");
    hub_.answer("/mcp/op", 200, R"({"ok":true})");
  }
  // Runs the asynchronous call to its end on the fixture's runtime, so a test can look at the
  // hub's records as soon as this returns.
  Json call(std::string name, Json arguments) {
    return rt_.block_on(tools::mcp_call_tool(*client_, std::move(name), std::move(arguments)));
  }
  std::string text(const Json& result) { return result["content"][0]["text"].get<std::string>(); }

  testing::TempHome home_;
  testing::FakeHub hub_;
  base::Runtime rt_;
  std::unique_ptr<HubClient> client_ = hub_client_new(rt_);
};

// "LINE" has to reach the hub as "line", which shows that the type is made canonical before the
// body runs and not just for the check. The two calls after it are refused, one for an unknown
// chart type and one for a misspelt key within a section.
TEST_F(CatalogueRouter, TypeCaseAndRefusalBeforeTheBody) {
  const Json made = call("create_chart", Json{{"type", "LINE"}, {"categories", {"a"}}, {"series", Json::array()}});
  EXPECT_EQ(made["isError"], false) << made;
  const std::vector<Json> ops = hub_.bodies_to("/mcp/op");
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0]["args"]["type"], "line");
  const Json refused = call("create_chart", Json{{"type", "bar"}});
  EXPECT_EQ(refused["isError"], true);
  EXPECT_TRUE(text(refused).starts_with("[create_chart]"));
  const Json misspelt = call("create_chart", Json{{"type", "line"}, {"house_style", {{"titel", Json::object()}}}});
  EXPECT_EQ(misspelt["isError"], true);
  EXPECT_TRUE(text(misspelt).starts_with("[create_chart]"));
  // Still the one request of the first call: neither refusal sent an operation to the hub.
  EXPECT_EQ(hub_.count("/mcp/op"), 1u);
}

// The two echoes found at a megabyte and more: get_recipe's id (10 MB, which took 20 s of the
// adapter's processor time to refuse) and create_chart's type.
TEST_F(CatalogueRouter, AnOverlongIdOrTypeIsRefusedWithItsFirst80Characters) {
  const std::string cut = "\u00e9" + std::string(79, 'y') + "\u2026";
  // std::clock() counts the processor time of the process, so waiting in block_on() or a busy
  // machine does not add to it as elapsed time would. What it does show is work that grows with
  // the value, such as copying it or comparing it with each accepted id in search of a near match.
  const std::clock_t before = std::clock();
  const Json recipe = call("get_recipe", Json{{"id", "\u00e9" + std::string(10'000'000, 'y')}});
  const double seconds = static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC;
  EXPECT_EQ(recipe["isError"], true);
  // "Accepted" follows directly after the shortened value, so no near match is offered for an id
  // of this length. In MessagesNameThePlace, by contrast, "pl-bridges" brings up "pl-bridge".
  EXPECT_TRUE(text(recipe).starts_with("[get_recipe] argument \"id\" has unsupported value \"" + cut + "\". Accepted: "))
      << text(recipe).substr(0, 300);
  EXPECT_LT(text(recipe).size(), 2000u);
#if defined(__SANITIZE_ADDRESS__)
  constexpr double kBound = 10.0;  // the sanitizers' checks of every byte copied
#else
  constexpr double kBound = 2.0;
#endif
  EXPECT_LT(seconds, kBound) << "processor time of the refusal";

  const Json type = call("create_chart", Json{{"type", "\u00e9" + std::string(1 << 20, 'y')},
                                              {"categories", {"a"}},
                                              {"series", Json::array()}});
  EXPECT_EQ(type["isError"], true);
  EXPECT_TRUE(text(type).starts_with("[create_chart] argument \"type\" has unsupported value \"" + cut + "\"."))
      << text(type).substr(0, 300);
  EXPECT_LT(text(type).size(), 2000u);
  // Neither the recipe nor the chart with the overlong type got as far as an operation on the hub.
  EXPECT_EQ(hub_.count("/mcp/op"), 0u);

  // The name of the tool is echoed as well, on a path that has no schema to check against. It is
  // cut at the same 80 characters but stands without quotation marks and ends its line. That
  // beginning is 99 bytes long, which leaves about 100 for the rest of the message.
  const Json tool = call("\u00e9" + std::string(1 << 20, 'y'), Json::object());
  EXPECT_EQ(tool["isError"], true);
  EXPECT_TRUE(text(tool).starts_with("Unknown tool: " + cut + "\n")) << text(tool).substr(0, 300);
  EXPECT_LT(text(tool).size(), 200u);
}

TEST_F(CatalogueRouter, FlatSlideEditsNestedBeforeTheCheck) {
  // The flat edit passes the check once nested, and goes on to the tool's body.
  const Json flat = call("update_presentation",
                         Json{{"file_path", "/d/a.pptx"},
                              {"edits", Json::array({{{"slide_id", 5}, {"op", "set_text"}, {"shape", "title"},
                                                      {"text", "Q3"}}})}});
  // Looks at the start of the text and not at isError, because the question is who answered: a
  // refusal by the check starts with the tool's name in brackets. What the body makes of the file
  // path is of no interest here.
  EXPECT_FALSE(text(flat).starts_with("[update_presentation]")) << flat;
  // Without a slide there is nothing to nest the operation under, so "set_text" stays the "op" of
  // the edit and the check refuses it.
  const Json loose = call("update_presentation", Json{{"edits", Json::array({{{"op", "set_text"}, {"text", "Q3"}}})}});
  EXPECT_EQ(loose["isError"], true);
  EXPECT_TRUE(text(loose).starts_with("[update_presentation]")) << loose;
}

}  // namespace tool_catalogue_test
}  // namespace pelnor::mcp::catalogue
