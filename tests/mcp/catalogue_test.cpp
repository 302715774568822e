// The tool table with its environment gate and capability check, the tool descriptors, the
// tools/list answer and the chart type names.
#include <gtest/gtest.h>

#include "base/json.h"
#include "mcp/catalogue/chart_types.h"
#include "mcp/catalogue/tool_list.h"
#include "mcp/catalogue/tool_table.h"
#include "testing/temp_home.h"

namespace pelnor::mcp::catalogue {
namespace {

using base::json::Json;

// Both variables are cleared before each test, because a value inherited from the shell that runs
// the tests could open the environment gate and change which tools count as offered. GoogleTest
// builds a new fixture object per test, so every test starts from its own ScopedEnv and from a
// closed gate.
class EnvCase : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.unset("HALVESTROM_ENV");
    env_.unset("HALVESTROM_HUB_ENV");
  }
  testing::ScopedEnv env_;
};

using ToolTable = EnvCase;

// The gate is walked through its states in order, and each block depends on the variables the one
// before it left set. The value is trimmed and compared without regard to case, so " Acceptance "
// opens the gate while "staging" leaves it shut. With the gate shut, the three names in gated are
// withheld and get_project_settings stays offered.
TEST_F(ToolTable, FiftyThreeRowsAndTheGate) {
  // The row count is pinned on purpose: adding or removing a table row must be matched here.
  EXPECT_EQ(mcp_tool_table().size(), 53u);
  const char* gated[] = {"place_chart", "list_open_presentations", "explain_label_placement"};
  for (const char* name : gated) EXPECT_FALSE(mcp_tool_offered(name)) << name;
  EXPECT_TRUE(mcp_tool_offered("get_project_settings"));
  // The capital P keeps this name from matching the gated row, and a name the gate doesn't match
  // is let through. A true answer therefore means "not gated", not "exists"; the dispatcher is
  // what turns unknown names away.
  EXPECT_TRUE(mcp_tool_offered("Place_chart"));
  env_.set("HALVESTROM_ENV", " Acceptance ");
  for (const auto& row : mcp_tool_table()) EXPECT_TRUE(mcp_tool_offered(row.name)) << row.name;
  env_.set("HALVESTROM_ENV", "staging");
  EXPECT_FALSE(mcp_tool_offered("place_chart"));
  // An empty HALVESTROM_ENV still counts as set, so it hides the acceptance value in
  // HALVESTROM_HUB_ENV and the gate stays shut. Only after the first variable is unset is the
  // second one consulted, and then the gate opens.
  env_.set("HALVESTROM_ENV", "");
  env_.set("HALVESTROM_HUB_ENV", "acceptance");
  EXPECT_FALSE(mcp_tool_offered("place_chart"));
  env_.unset("HALVESTROM_ENV");
  EXPECT_TRUE(mcp_tool_offered("place_chart"));
}

// The check reads the kind of chart from the prefix of chart_ref and returns an error text, or
// nullopt when the call may go on. Blanks around the reference are trimmed, so "  ce:abc" is a ce
// chart, but case matters: "CE:abc" matches no known prefix and falls back to hub, as "chart-1"
// does. A missing, null or numeric chart_ref gives nullopt, as do tools with no restriction,
// whatever the prefix.
TEST_F(ToolTable, ChartRefCapability) {
  struct Case {
    const char* tool;
    Json arguments;
    std::optional<std::string> error;
  };
  // The second line of a refusal is a JSON object with its keys in alphabetical order. The
  // expected text is built by hand in that order because the comparison is on the exact string.
  const auto payload = [](const char* cap, const char* head, const char* tool) {
    return std::string("{\"error\":{\"capability\":\"") + cap +
           "\",\"code\":\"halvestrom.capability_unavailable\",\"head\":\"" + head + "\",\"tool\":\"" + tool + "\"}}";
  };
  // "pptx:" and "pptx-file:" are different kinds: export_chart_svg is refused on the first and
  // allowed on the second, so matching on "pptx" alone would mix them up. The tool also decides
  // which capability is named. On a hub chart, update_presentation lacks write_chart, whereas
  // save_chart_as lacks native_dialog and gets the "requires" wording.
  const Case cases[] = {
      {"save_chart_as", Json{{"chart_ref", "ce:abc"}},
       "save_chart_as is unsupported on ce charts.\n" + payload("write_chart", "ce", "save_chart_as")},
      {"update_presentation", Json{{"chart_ref", "chart-1"}},
       "update_presentation is unsupported on hub charts.\n" + payload("write_chart", "hub", "update_presentation")},
      {"export_chart_svg", Json{{"chart_ref", "pptx:1"}},
       "export_chart_svg is unsupported on pptx charts.\n" + payload("write_chart", "pptx", "export_chart_svg")},
      {"export_chart_svg", Json{{"chart_ref", "pptx-file:/a.pptx#1"}}, std::nullopt},
      {"export_chart_svg", Json{{"chart_ref", "gslides:deck/1"}}, std::nullopt},
      {"save_chart_as", Json{{"chart_ref", "  ce:abc"}},
       "save_chart_as is unsupported on ce charts.\n" + payload("write_chart", "ce", "save_chart_as")},
      // No native file dialog opens here: a save-as on a Hub window is refused, not left pending.
      {"save_chart_as", Json{{"chart_ref", "chart-1"}},
       "save_chart_as requires native_dialog on hub charts.\n" + payload("native_dialog", "hub", "save_chart_as")},
      {"save_chart_as", Json{{"chart_ref", "CE:abc"}},
       "save_chart_as requires native_dialog on hub charts.\n" + payload("native_dialog", "hub", "save_chart_as")},
      {"save_chart_as", Json{{"chart_ref", 5}}, std::nullopt},
      {"save_chart_as", Json{{"chart_ref", nullptr}}, std::nullopt},
      {"save_chart_as", Json::object(), std::nullopt},
      {"get_project_settings", Json{{"chart_ref", "ce:x"}}, std::nullopt},
      {"list_charts", Json{{"chart_ref", "chart-9"}}, std::nullopt},
  };
  // Both sides are optionals, so a row expecting nullopt fails if any error text comes back, and a
  // row expecting text fails if the call is let through.
  for (const auto& c : cases) EXPECT_EQ(mcp_check_chart_ref_capability(c.tool, c.arguments), c.error) << c.tool;
}

// Only a string under the top-level "type" key is rewritten. It is trimmed and matched without
// regard to case, then replaced by the canonical spelling: " PIE " becomes "pie" and "barmekko"
// becomes "barMekko", with the other keys untouched. A numeric type, a type nested under "chart"
// and an array of objects all come back unchanged.
TEST(ChartTypeNames, CanonicalSpelling) {
  struct Case {
    Json in;
    Json out;
  };
  const Case cases[] = {
      {Json{{"type", " PIE "}}, Json{{"type", "pie"}}},
      {Json{{"type", "StackedBar100"}}, Json{{"type", "stackedBar100"}}},
      {Json{{"type", "barmekko"}, {"x", 1}}, Json{{"type", "barMekko"}, {"x", 1}}},
      {Json{{"type", "bar"}}, Json{{"type", "bar"}}},
      {Json{{"type", 3}}, Json{{"type", 3}}},
      {Json{{"chart", Json{{"type", "PIE"}}}}, Json{{"chart", Json{{"type", "PIE"}}}}},
      {Json::array({Json{{"type", "PIE"}}}), Json::array({Json{{"type", "PIE"}}})},
  };
  // Each case is copied, not bound by reference, because the function edits its argument in place
  // and the table is const.
  for (auto c : cases) {
    chart_type_canonicalize(c.in);
    EXPECT_EQ(c.in, c.out);
  }
}

// Tests on this fixture may swap the tool catalogue, and the environment reset comes from the base
// class.
class ToolList : public EnvCase {
 protected:
  // The replaced catalogue outlives the test object, since it is set through a free function.
  // Passing nullopt drops it; without this, a later test that counts the built-in tools would see
  // the fixture's eleven entries instead.
  void TearDown() override { mcp_set_tool_catalogue_for_tests(std::nullopt); }
};

// Titles come from the name by splitting at underscores, raising the first letter of each word and
// joining with spaces. Known abbreviations such as PNG, SVG and CAGR are raised whole.
TEST_F(ToolList, TitlesAndHints) {
  EXPECT_EQ(tool_title_from_name("export_chart_png"), "Export Chart PNG");
  EXPECT_EQ(tool_title_from_name("export_chart_svg"), "Export Chart SVG");
  EXPECT_EQ(tool_title_from_name("show_cagr"), "Show CAGR");
  // Empty words are kept, so "a__b" splits into "a", "" and "b" and gets two spaces between its
  // letters. By the same rule "_" is two empty words joined by one space.
  EXPECT_EQ(tool_title_from_name("a__b"), "A  B");
  // The two bytes are the UTF-8 form of the German sharp s, whose upper case is the two letters
  // "SS". Raising a letter therefore works on Unicode characters, not bytes, and can change the
  // length of the word.
  EXPECT_EQ(tool_title_from_name("\xc3\x9f_x"), "SS X");
  EXPECT_EQ(tool_title_from_name("_"), " ");

  struct Case {
    const char* name;
    bool read_only, destructive, idempotent;
  };
  // The hints can't be worked out from the verb alone. set_layout and set_project_goal are both
  // destructive, yet only set_layout is idempotent. create_chart, copy_google_deck and
  // edit_markdown are neither read-only nor destructive, and they aren't idempotent either.
  const Case cases[] = {
      {"get_project_settings", true, false, true}, {"set_project_goal", false, true, false},
      {"copy_google_deck", false, false, false},   {"edit_markdown", false, false, false},
      {"set_layout", false, true, true},           {"apply_chart_ops", false, true, false},
      {"create_chart", false, false, false},       {"list_charts", true, false, true},
      {"read_template_guide", true, false, true},  {"write_template_guide", false, true, false},
  };
  for (const auto& c : cases) {
    // Despite its name, mcp_push_tool returns a finished descriptor and leaves adding it to a list
    // to the caller. The hints are looked up from the name, so the placeholder description and
    // empty schema have no bearing on them.
    const Json d = mcp_push_tool(c.name, "d", Json::object());
    const Json& a = d["annotations"];
    EXPECT_EQ(a["readOnlyHint"], c.read_only) << c.name;
    EXPECT_EQ(a["destructiveHint"], c.destructive) << c.name;
    EXPECT_EQ(a["idempotentHint"], c.idempotent) << c.name;
    EXPECT_EQ(a["openWorldHint"], false);
    EXPECT_EQ(a["title"], d["title"]);
  }
  // The written form is pinned byte for byte: keys are in alphabetical order, the title appears
  // both at the top level and among the annotations, and a null schema stays null instead of being
  // left out.
  EXPECT_EQ(base::json::write(mcp_push_tool("list_charts", "d", nullptr)),
            R"({"annotations":{"destructiveHint":false,"idempotentHint":true,"openWorldHint":false,"readOnlyHint":true,)"
            R"("title":"List Charts"},"description":"d","inputSchema":null,"name":"list_charts","title":"List Charts"})");
}

// With the gate shut the list has 40 entries from the built-in catalogue, at indexes 0 to 39,
// followed by 30 appended tools starting with get_project_settings at index 40. Opening the gate
// adds the three gated tools, which makes 73. The indexes pin the order as well as the counts.
TEST_F(ToolList, ProjectToolsFollowTheCatalogueAndAllAreOffered) {
  Json list = mcp_tools_list();
  ASSERT_EQ(list.size(), 70u);
  EXPECT_EQ(list[40]["name"], "get_project_settings");
  EXPECT_EQ(list[61]["name"], "list_files");
  EXPECT_EQ(list[69]["name"], "write_markdown");
  // Each schema must have an object at its top, as the protocol requires of a tool's inputSchema.
  for (const Json& t : list) EXPECT_EQ(t["inputSchema"]["type"], "object");
  env_.set("HALVESTROM_ENV", "acceptance");
  EXPECT_EQ(mcp_tools_list().size(), 73u);
  // Each predicate answers for its own group of appended tools and compares names exactly.
  // "List_files" is therefore no office tool, and read_markdown belongs to the workspace group but
  // not to the project group.
  EXPECT_TRUE(tool_names_project("leave_project"));
  EXPECT_TRUE(tool_names_office("list_files"));
  EXPECT_FALSE(tool_names_office("List_files"));
  EXPECT_TRUE(tool_names_workspace("read_markdown"));
  EXPECT_FALSE(tool_names_project("read_markdown"));
}

// A stand-in catalogue: the gated tools, the unlisted creator, the two shortened schemas and
// the styling tools whose limits come from the chart-settings catalogue.
Json fixture_catalogue() {
  auto obj = [](Json props) { return Json{{"type", "object"}, {"properties", std::move(props)}}; };
  Json edit_props = Json::object();
  // Each of these properties gets a description so that the test can see whether the list drops
  // it.
  for (const char* k : {"style", "kind", "bold", "italic", "underline", "font", "size", "color", "find", "replace",
                        "text", "index", "start_index", "end_index", "width_pt", "height_pt", "from_chart_ref"}) {
    edit_props[k] = Json{{"type", "string"}, {"description", std::string("about ") + k}};
  }
  // This property sits beside the shortened ones but must keep its description, which shows that
  // the shortening goes by name and doesn't strip the whole object.
  edit_props["chart_data"] = Json{{"type", "object"}, {"description", "kept"}};
  Json update = obj(Json{{"edits", Json{{"type", "array"}, {"items", obj(edit_props)}}}});
  // The three shapes differ on purpose: setup and axes carry a description and inner structure
  // that can be cut, while layout has neither. There is no furniture property, so the test can
  // check that shortening doesn't add one.
  Json create = obj(Json{{"type", Json{{"type", "string"}}},
                         {"setup", Json{{"type", "object"}, {"description", "setup text"}, {"properties", Json::object()}}},
                         {"axes", Json{{"type", "array"}, {"description", "axes text"}, {"items", Json::object()}}},
                         {"layout", Json{{"type", "object"}}}});
  Json list = Json::array();
  list.push_back(mcp_push_tool("list_charts", "List.", obj(Json::object())));
  list.push_back(mcp_push_tool("place_chart", "Place.", obj(Json::object())));
  list.push_back(mcp_push_tool("create_and_export_chart_png", "PNG.", obj(Json{{"file_path", Json{{"type", "string"}}}})));
  list.push_back(mcp_push_tool("update_presentation", "Update.", update));
  list.push_back(mcp_push_tool("create_chart", "Create.", create));
  // The styling schemas from here on hold bare types only, so any maxLength, enum, pattern or
  // minimum seen later must have come from the chart settings.
  list.push_back(mcp_push_tool("format_numbers", "Format.",
                               obj(Json{{"format", Json{{"type", "string"}}}, {"prefix", Json{{"type", "string"}}},
                                        {"decimals", Json{{"type", "integer"}}}})));
  list.push_back(mcp_push_tool("set_chart_furniture", "Furniture.", obj(Json{{"legendPosition", Json{{"type", "string"}}}})));
  list.push_back(mcp_push_tool("set_layout", "Layout.",
                               obj(Json{{"backgroundColor", Json{{"type", "string"}}}, {"aspectPreset", Json{{"type", "string"}}}})));
  // The title has a nested fontSize to show that a limit reaches an inner property. A subtitle is
  // left out so that a setting pointing there has no target.
  list.push_back(mcp_push_tool("apply_house_style", "House.",
                               obj(Json{{"palette", Json{{"type", "array"}}}, {"fontFamily", Json{{"type", "string"}}},
                                        {"title", obj(Json{{"fontSize", Json{{"type", "number"}}}})}})));
  // This entry is a bare object without an inputSchema, so the code that walks the catalogue has
  // to cope with the key being absent.
  list.push_back(Json{{"name", "no_schema"}});
  // The name clashes with an appended office tool. The "mine" marker tells later which of the two
  // entries a lookup returned.
  list.push_back(mcp_push_tool("list_files", "Catalogue's own list_files.", obj(Json{{"mine", true}})));
  return list;
}

// The public list differs from the stored catalogue in two ways: entries are withheld, and two
// large schemas are shortened.
TEST_F(ToolList, ListFiltersAndShortensOnTheFixture) {
  mcp_set_tool_catalogue_for_tests(fixture_catalogue());
  const Json list = mcp_tools_list();
  std::vector<std::string> names;
  for (const Json& t : list) names.push_back(t["name"]);
  EXPECT_EQ(std::count(names.begin(), names.end(), "place_chart"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "create_and_export_chart_png"), 0);
  EXPECT_EQ(names.front(), "list_charts");
  // Of the eleven fixture entries two are withheld, and the 30 appended tools follow, giving 39.
  // Duplicates aren't merged, so both list_files entries are in that number.
  EXPECT_EQ(list.size(), 11u - 2u + 30u);

  // These point into list, which is const and lives to the end of the test, so they stay valid.
  // The assertion after the loop ends the test before a null pointer could be followed.
  const Json* update = nullptr;
  const Json* create = nullptr;
  for (const Json& t : list) {
    if (t["name"] == "update_presentation") update = &t;
    if (t["name"] == "create_chart") create = &t;
  }
  ASSERT_TRUE(update && create);
  const Json& items = (*update)["inputSchema"]["properties"]["edits"]["items"]["properties"];
  EXPECT_FALSE(items["bold"].contains("description"));
  EXPECT_FALSE(items["from_chart_ref"].contains("description"));
  EXPECT_EQ(items["chart_data"]["description"], "kept");
  const Json& props = (*create)["inputSchema"]["properties"];
  // The inner "properties" object is gone and additionalProperties takes its place, so the short
  // form still admits any key. The type and description are carried over. For axes the array stays
  // and the same opening is made in its items.
  EXPECT_EQ(props["setup"], (Json{{"type", "object"}, {"description", "setup text"}, {"additionalProperties", true}}));
  EXPECT_EQ(props["axes"], (Json{{"type", "array"},
                                 {"description", "axes text"},
                                 {"items", Json{{"type", "object"}, {"additionalProperties", true}}}}));
  // The source has no description here, and the shortened form then carries an explicit null
  // instead of omitting the key.
  EXPECT_EQ(props["layout"], (Json{{"type", "object"}, {"description", nullptr}, {"additionalProperties", true}}));
  EXPECT_FALSE(props.contains("furniture"));

  env_.set("HALVESTROM_ENV", "acceptance");
  // Opening the gate brings back place_chart, but create_and_export_chart_png stays withheld
  // because it is unlisted whatever the environment says: 11 - 1 + 30 = 40.
  EXPECT_EQ(mcp_tools_list().size(), 11u - 1u + 30u);
}

// Lookup by name reads the stored catalogue, not the public list. It finds the unlisted
// create_and_export_chart_png, and it returns create_chart with the inner structure that the list
// cuts away.
TEST_F(ToolList, SchemaLookupsUseTheFullList) {
  mcp_set_tool_catalogue_for_tests(fixture_catalogue());
  auto png = mcp_tool_input_schema("create_and_export_chart_png");
  ASSERT_TRUE(png);
  EXPECT_TRUE((*png)["properties"].contains("file_path"));
  auto create = mcp_tool_input_schema("create_chart");
  ASSERT_TRUE(create);
  EXPECT_EQ((*create)["properties"]["setup"]["properties"], Json::object());
  // The catalogue's entry comes first; an entry without a schema is passed over.
  EXPECT_EQ(mcp_tool_input_schema("list_files")->at("properties"), (Json{{"mine", true}}));
  // A tool that exists without a schema gives the same empty result as a name that isn't known, so
  // callers can't tell the two apart from this call.
  EXPECT_FALSE(mcp_tool_input_schema("no_schema"));
  EXPECT_FALSE(mcp_tool_input_schema("nothing_at_all"));
}

// The limits from the chart-settings catalogue have been written into the schemas by the time
// mcp_all_tools returns them. The exact values are pinned, so a change to those settings shows up
// here.
TEST_F(ToolList, ChartSettingsLimits) {
  mcp_set_tool_catalogue_for_tests(fixture_catalogue());
  const Json all = mcp_all_tools();
  // The lambda returns a reference into all, which must outlive every use of it. The static null
  // value gives an unmatched name something lasting to refer to.
  auto schema = [&](std::string_view name) -> const Json& {
    for (const Json& t : all) {
      if (t["name"] == name) return t["inputSchema"]["properties"];
    }
    static const Json none;
    return none;
  };
  EXPECT_EQ(schema("format_numbers")["format"]["maxLength"], 29);
  EXPECT_EQ(schema("format_numbers")["prefix"]["maxLength"], 8);
  EXPECT_EQ(schema("format_numbers")["decimals"]["minimum"], 0);
  EXPECT_EQ(schema("format_numbers")["decimals"]["maximum"], 10);
  // The enum holds the setting's options first, in their own order, then its aliases in sorted
  // order. Here 13 options fill indexes 0 to 12, ending with "free", and four aliases follow from
  // index 13, which makes 17.
  const Json& legend = schema("set_chart_furniture")["legendPosition"]["enum"];
  ASSERT_EQ(legend.size(), 17u);
  EXPECT_EQ(legend[0], "topLeft");
  EXPECT_EQ(legend[12], "free");
  EXPECT_EQ(Json(std::vector<Json>(legend.begin() + 13, legend.end())), (Json{"bottom", "left", "right", "top"}));
  // The hash sign is optional but six hex digits are required, so "#1A2B3C" and "1a2b3c" match
  // while "#FFF" doesn't. The background also accepts the word "transparent", which the palette
  // pattern below leaves out.
  EXPECT_EQ(schema("set_layout")["backgroundColor"]["pattern"], "^(transparent|#?[0-9a-fA-F]{6})$");
  EXPECT_EQ(schema("set_layout")["aspectPreset"]["enum"], (Json{"16:9", "4:3", "square", "slide", "wide"}));
  EXPECT_EQ(schema("apply_house_style")["palette"]["items"], (Json{{"type", "string"}, {"pattern", "^#?[0-9a-fA-F]{6}$"}}));
  EXPECT_EQ(schema("apply_house_style")["palette"]["maxItems"], 12);
  EXPECT_EQ(schema("apply_house_style")["fontFamily"]["maxLength"], 80);
  EXPECT_EQ(schema("apply_house_style")["title"]["properties"]["fontSize"]["minimum"], 8);
  // A location whose target is missing is skipped: no "subtitle" appears.
  EXPECT_FALSE(schema("apply_house_style").contains("subtitle"));
}

// Each setting lists the places its limits belong, written as a tool name, a colon and a JSON
// Pointer into that tool's input schema. The settings are built by hand here so that every odd
// location can be tried.
TEST_F(ToolList, SettingsPointersAndWrites) {
  auto setting = [](std::string type, std::vector<std::string> mcp) {
    documents::SettingDef def;
    def.type = std::move(type);
    def.mcp = std::move(mcp);
    return def;
  };
  documents::SettingsFile settings;
  // In a JSON Pointer "~1" stands for "/" and "~0" for "~", so these two locations name the
  // properties "a/b" and "c~d". Both must receive the length 5.
  auto escaped = setting("string", {"t:/properties/a~1b", "t:/properties/c~0d"});
  escaped.max_length = 5;
  // Each location fails for its own reason: there is no colon, the pointer lacks its leading
  // slash, the property is missing, the target is the number 5 and not an object, the tool isn't
  // in the list, or "~2" is no valid escape. The limit of 1 differs from the 5 above, so a wrongly
  // applied location would be noticed.
  auto skipped = setting("string", {"no colon", "t:properties/a~1b", "t:/properties/missing", "t:/properties/n",
                                    "other:/properties/a~1b", "t:/properties/c~2"});
  skipped.max_length = 1;
  // Options keep their given order, "z" before "a". Aliases come from a std::map and so follow in
  // byte order, where capitals sort before small letters: "B", "a1", "b". Only the alias keys are
  // added, not the values they stand for.
  auto choice = setting("enum", {"t:/properties/e"});
  choice.options = std::vector<std::string>{"z", "a"};
  choice.aliases = std::map<std::string, std::string>{{"b", "a"}, {"B", "z"}, {"a1", "a"}};
  // Three settings aim at the same property to show what repetition does. They are applied in list
  // order, so 29 replaces 32, and the colour then adds its pattern without touching the length,
  // its own max_length of 3 being ignored.
  auto first = setting("string", {"t:/properties/f"});
  first.max_length = 32;
  auto last = setting("string", {"t:/properties/f"});
  last.max_length = 29;
  auto colour = setting("string", {"t:/properties/f"});
  colour.format = "color";
  colour.max_length = 3;
  settings.settings = {escaped, skipped, choice, first, last, colour};

  Json list = Json::array({mcp_push_tool("t", "", Json{{"properties", Json{{"a/b", Json::object()},
                                                                          {"c~d", Json::object()},
                                                                          {"n", 5},
                                                                          {"e", Json::object()},
                                                                          {"f", Json::object()}}}})});
  // The list is edited in place, and a location that can't be followed is passed over without
  // stopping the rest.
  tool_schemas_apply_settings(list, settings);
  const Json& props = list[0]["inputSchema"]["properties"];
  EXPECT_EQ(props["a/b"], (Json{{"maxLength", 5}}));
  EXPECT_EQ(props["c~d"], (Json{{"maxLength", 5}}));
  EXPECT_EQ(props["n"], 5);
  EXPECT_FALSE(props.contains("missing"));
  EXPECT_EQ(props["e"]["enum"], (Json{"z", "a", "B", "a1", "b"}));
  // Later settings replace earlier keys; a colour sets a pattern and no length.
  EXPECT_EQ(props["f"], (Json{{"maxLength", 29}, {"pattern", "^(transparent|#?[0-9a-fA-F]{6})$"}}));

  // With no tools in the list none of the locations has a target, and the call must leave the list
  // empty.
  Json empty = Json::array();
  tool_schemas_apply_settings(empty, settings);
  EXPECT_TRUE(empty.empty());
}

TEST_F(ToolList, SmallReaders) {
  // Entries whose "function" is missing or isn't an object are skipped, and the order of the
  // remaining names is kept.
  EXPECT_EQ(tool_function_names(Json::array({Json{{"function", Json{{"name", "read_slides"}}}}, Json{{"function", 3}},
                                             Json{{"type", "function"}}, Json{{"function", Json{{"name", "edit"}}}}})),
            (std::vector<std::string>{"read_slides", "edit"}));
  // The kinds come back in alphabetical order, not as written: deck, document, workbook. The
  // number among the deck names is dropped, while a kind whose value isn't an array stays in the
  // result with no names.
  const auto kinds = editor_tool_names_by_kind(Json{{"workbook", Json{"a"}}, {"deck", Json{"b", 1, "c"}}, {"document", 5}});
  ASSERT_EQ(kinds.size(), 3u);
  EXPECT_EQ(kinds[0].first, "deck");
  EXPECT_EQ(kinds[0].second, (std::vector<std::string>{"b", "c"}));
  EXPECT_TRUE(kinds[1].second.empty());
  // A minimum length of 1 means that an empty string doesn't satisfy the project property's
  // schema.
  EXPECT_EQ(project_property_schema()["minLength"], 1);
}

}  // namespace
}  // namespace pelnor::mcp::catalogue
