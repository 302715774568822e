// The 44 built-in tools: order, titles and hints, the input schemas (against goldens), the
// argument check of calls against them, and the tools/list reply built from them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/json.h"
#include "mcp/arg_schema.h"
#include "mcp/brand.h"
#include "mcp/catalogue/catalogue.h"
#include "mcp/catalogue/chart_types.h"
#include "mcp/catalogue/schemas.h"
#include "mcp/catalogue/tool_list.h"
#include "mcp/tools/router.h"
#include "testing/temp_home.h"

namespace pelnor::mcp::catalogue {
namespace {

using base::json::Json;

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

std::vector<std::string> names_of(const Json& list) {
  std::vector<std::string> out;
  for (const Json& t : list) out.push_back(t.at("name").get<std::string>());
  return out;
}

const Json& entry(const Json& list, std::string_view name) {
  for (const Json& t : list) {
    if (t.at("name") == name) return t;
  }
  static const Json none;
  ADD_FAILURE() << "no tool " << name;
  return none;
}

class ToolCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.unset("HALVESTROM_ENV");
    env_.unset("HALVESTROM_HUB_ENV");
  }
  testing::ScopedEnv env_;
};

TEST_F(ToolCatalogue, FortyFourToolsInOrderOnEveryCall) {
  const Json first = mcp_tool_catalogue();
  env_.set("HALVESTROM_ENV", "acceptance");
  const Json second = mcp_tool_catalogue();
  EXPECT_EQ(first, second);
  const std::vector<std::string> expected(std::begin(kCatalogueOrder), std::end(kCatalogueOrder));
  EXPECT_EQ(names_of(first), expected);
  for (const Json& t : first) {
    const std::string text = base::json::write(t);
    EXPECT_TRUE(text.starts_with(R"({"annotations":)")) << t["name"];
    EXPECT_TRUE(text.ends_with(R"(","title":)" + base::json::write(t["title"]) + "}")) << t["name"];
    EXPECT_EQ(t["inputSchema"]["type"], "object") << t["name"];
    EXPECT_FALSE(t["description"].get<std::string>().empty()) << t["name"];
  }
}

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
  ASSERT_EQ(std::size(rows), list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Row& r = rows[i];
    const Json& t = list[i];
    EXPECT_EQ(t["name"], r.name);
    EXPECT_EQ(t["title"], r.title) << r.name;
    const Json& a = t["annotations"];
    EXPECT_EQ(a["title"], r.title) << r.name;
    EXPECT_EQ(a["readOnlyHint"], r.read_only) << r.name;
    EXPECT_EQ(a["destructiveHint"], r.destructive) << r.name;
    EXPECT_EQ(a["idempotentHint"], r.idempotent) << r.name;
    EXPECT_EQ(a["openWorldHint"], false) << r.name;
  }
}

// ---- goldens ----

std::filesystem::path golden_dir() { return testing::source_dir() / "tests" / "mcp" / "golden"; }

bool updating_goldens() {
  const char* flag = std::getenv("PELNOR_UPDATE_GOLDENS");
  return flag != nullptr && std::string_view(flag) == "1";
}

void expect_golden(std::string_view file, const Json& value) {
  const auto path = golden_dir() / file;
  const std::string text = base::json::write(value) + "\n";
  if (updating_goldens()) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "missing golden " << path << " (run tests/mcp/golden/update.sh)";
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(golden.str(), text) << "golden " << file << " differs (run tests/mcp/golden/update.sh if intended)";
}

TEST_F(ToolCatalogue, InputSchemaGoldens) {
  const Json all = mcp_all_tools();
  for (const char* name : {"get_chart_layout", "get_active_chart", "set_chart_furniture", "set_layout", "style_series",
                           "configure_axes", "apply_house_style", "edit_chart", "create_chart", "open_file",
                           "file_tools", "save_file", "close_file", "file_call", "get_recipe"}) {
    expect_golden(std::string(name) + ".json", entry(all, name)["inputSchema"]);
  }
  expect_golden("create_chart.listed.json", entry(mcp_tools_list(), "create_chart")["inputSchema"]);

  // Pins that the goldens must never lose.
  const Json layout = entry(all, "get_chart_layout")["inputSchema"];
  EXPECT_EQ(base::json::write(layout["properties"]).find(R"({"chart_ref":)"), 0u);
  std::vector<std::string> keys;
  for (const auto& [k, _] : layout["properties"].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"chart_ref", "grid_cols", "grid_rows", "include_labels", "include_segments"}));
  EXPECT_EQ(base::json::write(entry(all, "get_active_chart")["inputSchema"]),
            R"({"additionalProperties":false,"properties":{},"type":"object"})");
  EXPECT_EQ(entry(all, "get_recipe")["inputSchema"]["properties"]["id"]["enum"].size(), 44u);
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
  EXPECT_EQ(entry(all, "configure_axes")["inputSchema"]["properties"]["yAxisMin"], (Json{{"type", {"number", "null"}}}));
}

TEST(CatalogueSchemas, FreshValuesEveryBuild) {
  EXPECT_EQ(tool_schema_chart_setup_properties(), tool_schema_chart_setup_properties());
  Json a = tool_schema_apply_house_style();
  a["properties"]["title"]["properties"].erase("visible");
  EXPECT_TRUE(tool_schema_apply_house_style()["properties"]["title"]["properties"].contains("visible"));
  // configure_axes holds two independent copies of the axis fields.
  Json axes = tool_schema_configure_axes();
  axes["properties"]["title"]["description"] = "changed";
  EXPECT_NE(axes["properties"]["axes"]["items"]["properties"]["title"]["description"], "changed");
  // The create tools' "surface" names the Hub surface first.
  EXPECT_EQ(tool_schema_create_chart()["properties"]["surface"]["enum"], (Json{"hub", "ce", "pptx"}));
  EXPECT_EQ(gslides_editor_profile()["tools"].size(), 3u);
}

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
  EXPECT_EQ(schema_without_chart_ref(in, {"action", "other"}, "d")["required"], Json::array());
  EXPECT_EQ(schema_without_chart_ref(Json("x"), {}, "d"), Json("x"));
}

// ---- the argument check ----

// The verdict the tools/call router gives before the tool body: canonical type, then the check
// against the full schema.
std::optional<std::string> check(std::string_view tool, Json arguments) {
  chart_type_canonicalize(arguments);
  const auto schema = mcp_tool_input_schema(tool);
  EXPECT_TRUE(schema) << tool;
  if (!schema) return "no schema";
  return arg_schema_validate(&*schema, tool, arguments);
}

struct ArgCase {
  const char* tool;
  Json arguments;
  bool passes;
};

// One row per edge case of the schemas: the call and whether the check lets it through.
const std::vector<ArgCase>& arg_cases() {
  static const std::vector<ArgCase> cases = [] {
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

TEST(CatalogueArgs, EdgeCases) {
  for (const ArgCase& c : arg_cases()) {
    const auto verdict = check(c.tool, c.arguments);
    EXPECT_EQ(!verdict.has_value(), c.passes)
        << c.tool << " " << base::json::write(c.arguments) << ": " << verdict.value_or("passed");
  }
  const auto with = [](Json extra) {
    Json out{{"chart_ref", "chart-1"}};
    for (auto& [k, v] : extra.items()) out[k] = v;
    return out;
  };
  // The eleven batchable tools, and only those.
  for (const char* tool : {"edit_chart", "format_numbers", "set_chart_furniture", "configure_axes", "apply_house_style",
                           "style_series", "setup_chart_type", "manage_annotations", "manage_axis_breaks",
                           "manage_text_boxes", "set_layout"}) {
    EXPECT_FALSE(check("apply_chart_ops", with({{"ops", Json::array({{{"tool", tool}}})}}))) << tool;
  }
  for (const char* tool : {"create_chart", "set_chart_data", "get_chart_state"}) {
    EXPECT_TRUE(check("apply_chart_ops", with({{"ops", Json::array({{{"tool", tool}}})}}))) << tool;
  }
}

TEST(CatalogueArgs, MessagesNameThePlace) {
  // The full section schemas stand behind the shortened create_chart of tools/list.
  EXPECT_EQ(check("create_chart", {{"house_style", {{"titel", {{"fontSize", 9}}}}}}),
            "[create_chart] unknown key \"house_style.titel\". Did you mean \"title\"? Accepted keys: axisLabels, "
            "dataLabels, fontFamily, footnote, legend, palette, subtitle, title, totals.");
  EXPECT_EQ(check("create_chart", {{"annotations", Json::array({{{"kind", "arrow"}}})}}),
            "[create_chart] argument \"annotations[0].kind\" has unsupported value \"arrow\". Did you mean one of "
            "\"levelArrow\", \"differenceArrow\"? Accepted: cagr, levelArrow, differenceArrow, horizontalLine.");
  const auto recipe = check("get_recipe", {{"id", "pl-bridges"}});
  ASSERT_TRUE(recipe);
  EXPECT_TRUE(recipe->starts_with("[get_recipe] argument \"id\" has unsupported value \"pl-bridges\". Did you mean "
                                  "\"pl-bridge\"? Accepted: pl-bridge, revenue-bridge, pl-cascade,"))
      << *recipe;
}

// The validator of the MCP client SDK reaches the same verdicts, except where the check by
// design enforces less: string lengths, uniqueItems and the bounds of items of a simple type.
bool documented_difference(const ArgCase& c) {
  const std::string_view tool(c.tool);
  return (tool == "inspect_presentation" && c.arguments.contains("slides")) || tool == "create_presentation" ||
         (tool == "set_chart_furniture" && c.arguments.contains("dataLabelParts") && c.passes);
}

TEST(CatalogueArgs, SameVerdictsAsTheClientValidator) {
  const auto modules = testing::source_dir() / "tests" / "mcp_client" / "node_modules";
  if (!std::filesystem::exists(modules / "ajv" / "package.json")) {
    GTEST_SKIP() << "the MCP client SDK is not installed (npm ci in tests/mcp_client)";
  }
  if (std::system("node --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
  testing::TempDir dir;
  Json schemas = Json::object();
  for (const Json& t : mcp_all_tools()) schemas[t["name"].get<std::string>()] = t["inputSchema"];
  Json listed = Json::array();
  for (const Json& t : mcp_brand_json(mcp_tools_list())) listed.push_back(t["inputSchema"]);
  Json cases = Json::array();
  for (const ArgCase& c : arg_cases()) {
    Json arguments = c.arguments;
    chart_type_canonicalize(arguments);
    cases.push_back(Json{{"tool", c.tool}, {"arguments", std::move(arguments)}});
  }
  const auto job = dir.path() / "job.json";
  const auto out = dir.path() / "out.json";
  std::ofstream(job) << base::json::write(Json{{"schemas", schemas}, {"listed", listed}, {"cases", cases}});
  const std::string command = "node '" + (testing::source_dir() / "tests" / "mcp" / "ajv_verdicts.mjs").string() +
                              "' '" + modules.string() + "' '" + job.string() + "' > '" + out.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  auto reply = base::json::parse(text.str());
  ASSERT_TRUE(reply) << text.str();
  EXPECT_EQ((*reply)["compiled"], 74);
  EXPECT_EQ((*reply)["listed"], 70);
  const Json& verdicts = (*reply)["verdicts"];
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
    const auto schema = mcp_tool_input_schema(t["name"].get<std::string>());
    ASSERT_TRUE(schema) << t["name"];
    EXPECT_EQ(*schema, t["inputSchema"]);
  }
  // The full schemas stay behind the shortened create_chart.
  const Json listed = entry(production, "create_chart")["inputSchema"]["properties"];
  EXPECT_EQ(listed["house_style"]["additionalProperties"], true);
  EXPECT_EQ(listed["chart_template"], entry(all, "create_chart")["inputSchema"]["properties"]["chart_template"]);
  EXPECT_EQ(mcp_tool_input_schema("create_chart")->at("properties").at("house_style").at("additionalProperties"), false);
}

TEST_F(ToolCatalogue, SettingsLimitsOnTheRealSchemas) {
  const Json all = mcp_all_tools();
  const auto props = [&](std::string_view tool) { return entry(all, tool)["inputSchema"]["properties"]; };
  EXPECT_EQ(props("format_numbers")["format"]["maxLength"], 29);
  EXPECT_EQ(props("format_numbers")["prefix"]["maxLength"], 8);
  const Json legend = props("set_chart_furniture")["legendPosition"]["enum"];
  ASSERT_EQ(legend.size(), 17u);
  EXPECT_EQ(legend[12], "free");
  EXPECT_EQ(Json(std::vector<Json>(legend.begin() + 13, legend.end())), (Json{"bottom", "left", "right", "top"}));
  const Json palette = props("apply_house_style")["palette"];
  EXPECT_EQ(palette["items"], (Json{{"type", "string"}, {"pattern", "^#?[0-9a-fA-F]{6}$"}}));
  EXPECT_EQ(palette["minItems"], 1);
  EXPECT_EQ(palette["maxItems"], 12);
  EXPECT_EQ(props("set_layout")["backgroundColor"]["pattern"], "^(transparent|#?[0-9a-fA-F]{6})$");
  EXPECT_EQ(props("configure_axes")["axes"]["items"]["properties"]["gridlineStyle"]["maxLength"], 16);
  // The router refuses an empty palette that the builder alone accepts.
  const Json builder = tool_schema_apply_house_style();
  EXPECT_FALSE(arg_schema_validate(&builder, "apply_house_style",
                                   Json{{"chart_ref", "chart-1"}, {"palette", Json::array()}}));
  EXPECT_TRUE(check("apply_house_style", Json{{"chart_ref", "chart-1"}, {"palette", Json::array()}}));
}

TEST_F(ToolCatalogue, ListedTextsAfterTheBrandRewrite) {
  for (const char* env : {"production", "acceptance"}) {
    env_.set("HALVESTROM_ENV", env);
    std::string rest = base::json::write(mcp_brand_json(mcp_tools_list()));
    for (std::string_view kept : {"Halvestrom Chrome extension", "Halvestrom for PowerPoint", "Halvestrom charts"}) {
      for (std::size_t at; (at = rest.find(kept)) != std::string::npos;) rest.erase(at, kept.size());
    }
    for (std::size_t at; (at = rest.find("HALVESTROM_")) != std::string::npos;) rest.erase(at, 11);
    const auto at = rest.find("Halvestrom");
    EXPECT_EQ(at, std::string::npos) << env << ": " << rest.substr(at < 80 ? 0 : at - 80, 160);
  }
}

// ---- through the router ----

class CatalogueRouter : public ::testing::Test {
 protected:
  void SetUp() override {
    home_.env().unset("HALVESTROM_ENV");
    home_.env().unset("HALVESTROM_HUB_ENV");
    hub_ = hub_client_new(rt_);
    ran_ = std::make_shared<std::vector<Json>>();
    auto ran = ran_;
    tools::mcp_register_tool_body("create_chart", [ran](HubClient&, const Json& args) -> base::Task<Json> {
      ran->push_back(args);
      co_return tools::tool_text_result("ran", false);
    });
  }
  void TearDown() override { tools::mcp_register_tool_body("create_chart", {}); }
  Json call(std::string name, Json arguments) {
    return rt_.block_on(tools::mcp_call_tool(*hub_, std::move(name), std::move(arguments)));
  }

  testing::TempHome home_;
  base::Runtime rt_;
  std::unique_ptr<HubClient> hub_;
  std::shared_ptr<std::vector<Json>> ran_;
};

TEST_F(CatalogueRouter, TypeCaseAndRefusalBeforeTheBody) {
  EXPECT_EQ(call("create_chart", Json{{"type", "LINE"}})["isError"], false);
  ASSERT_EQ(ran_->size(), 1u);
  EXPECT_EQ(ran_->back(), (Json{{"type", "line"}}));
  const Json refused = call("create_chart", Json{{"type", "bar"}});
  EXPECT_EQ(refused["isError"], true);
  EXPECT_TRUE(refused["content"][0]["text"].get<std::string>().starts_with("[create_chart]"));
  const Json misspelt = call("create_chart", Json{{"type", "line"}, {"house_style", {{"titel", Json::object()}}}});
  EXPECT_EQ(misspelt["isError"], true);
  EXPECT_EQ(ran_->size(), 1u);
}

}  // namespace
}  // namespace pelnor::mcp::catalogue
