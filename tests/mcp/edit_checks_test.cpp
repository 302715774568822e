// The checks beyond the input schemas: flat slide edits nested into one step, the insert_chart
// steps of an edit, batches of chart operations turned into checked steps, and whether a
// write report names changed slides.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "mcp/catalogue/edit_checks.h"

namespace pelnor::mcp::catalogue {
namespace {

using base::json::Json;

// EXPECT_TRUE rather than ASSERT_TRUE, because the fatal form needs a function that returns
// nothing. On text that does not parse the test is marked failed and goes on with a null value
// instead of reading an empty result.
Json parsed(std::string_view text) {
  auto value = base::json::parse(text);
  EXPECT_TRUE(value) << text;
  return value ? *value : Json();
}

TEST(CatalogueArgs, FlatSlideEditsAreNested) {
  struct Case {
    const char* edits;
    const char* after;  // nullptr: unchanged
  };
  // An edit is nested only if it names its slide and has a known step name under "op" but no "ops"
  // yet. The unchanged cases each break one condition: add_slide is an edit in its own right, an
  // "ops" list is there even though it is empty, no slide is named, or the op is misspelt by case
  // or is a number. Elements that are not objects stay where they are, and so does an "edits"
  // value that is not a list.
  const Case cases[] = {
      {R"([{"slide_id": 7, "op": "set_text", "shape_id": "12", "text": "Hi"}])",
       R"([{"slide_id": 7, "ops": [{"op": "set_text", "shape_id": "12", "text": "Hi"}]}])"},
      // Every other key goes inside, "tab_id" too; "slide" stays beside "slide_id".
      {R"([{"slide": 2, "slide_id": "g2f1c_0", "tab_id": "t.1", "op": "move", "shape": "title", "x": 1}])",
       R"([{"slide": 2, "slide_id": "g2f1c_0", "ops": [{"op": "move", "shape": "title", "tab_id": "t.1", "x": 1}]}])"},
      {R"([{"slide": 1, "op": "insert_chart", "chart": {"type": "line"}}, {"slide": 2, "op": "set_cell"}])",
       R"([{"slide": 1, "ops": [{"op": "insert_chart", "chart": {"type": "line"}}]},
           {"slide": 2, "ops": [{"op": "set_cell"}]}])"},
      {R"([{"slide": 1, "op": "add_slide", "layout": "Title"}])", nullptr},
      {R"([{"slide": 1, "op": "set_text", "ops": [], "text": "x"}])", nullptr},
      {R"([{"op": "set_text", "shape": "title", "text": "x"}])", nullptr},
      {R"([{"slide": 1, "op": "Set_Text"}, {"slide": 1, "op": 4}, {"chart_ref": "pptx-file:a/1/2"}, "x", null])",
       nullptr},
      {R"("not a list")", nullptr},
  };
  for (const Case& c : cases) {
    // dry_run rides along to show that the arguments beside "edits" are left alone.
    Json arguments{{"edits", parsed(c.edits)}, {"dry_run", true}};
    presentation_edits_nest_ops(arguments);
    // With nullptr the input text is its own expectation, so the unchanged cases need no second
    // copy.
    const Json expected{{"edits", parsed(c.after ? c.after : c.edits)}, {"dry_run", true}};
    EXPECT_EQ(arguments, expected) << c.edits;
  }
  // Arguments that are not an object at all are also left as they came.
  Json other = Json::array({1});
  presentation_edits_nest_ops(other);
  EXPECT_EQ(other, Json::array({1}));
}

TEST(CatalogueArgs, InsertChartSteps) {
  const std::string data_text =
      std::string("insert_chart: ") + std::string(INSERT_CHART_DATA_TEXT) +
      " To create a new chart from plain arguments, pass them as `chart: { type, categories, series, title }`.";
  // Pins the length in bytes, so a change to the shared text has to be matched here on purpose.
  EXPECT_EQ(INSERT_CHART_DATA_TEXT.size(), 324u);
  const std::string needs = "insert_chart: chart needs type, categories and series, or a recipe.";
  struct Case {
    const char* ops;
    // No value means the step is accepted. The bare prefix is a marker the loop looks for, and any
    // other text must match in full.
    std::optional<std::string> error;  // "insert_chart chart: " alone: any schema refusal
  };
  // A chart needs either a recipe or the three keys type, categories and series, and the plain
  // message appears when a key is absent. A key that is present goes on to the create_chart
  // schema, whose refusal carries its own prefix. An object under chart_data needs both chartType
  // and seriesData, while a string there, or from_chart_ref, passes without a look inside.
  const Case cases[] = {
      {R"([{"op": "insert_chart", "chart": {"type": " Pie ", "categories": ["a"], "series": []}}])", std::nullopt},
      {R"([{"op": "insert_chart", "chart": {"recipe": "pl-bridge", "title": "Bridge"}}])", std::nullopt},
      {R"([{"op": "insert_chart", "chart": {"recipe": "no-such-recipe"}}])", "insert_chart chart: "},
      {R"([{"op": "insert_chart", "chart": {"type": "line", "categories": ["a"]}}])", needs},
      {R"([{"op": "insert_chart", "chart": {}}])", needs},
      // Keys count whatever their value; a null type is then the schema's to refuse.
      {R"([{"op": "insert_chart", "chart": {"type": null, "categories": null, "series": null}}])",
       "insert_chart chart: "},
      {R"([{"op": "insert_chart", "chart": {"type": "bar", "categories": [], "series": []}}])", "insert_chart chart: "},
      {R"([{"op": "insert_chart", "chart": {"type": "line", "categories": [], "series": [], "widht": 3}}])",
       "insert_chart chart: "},
      // A section's key that its tool does not know is refused: the deck would not show it.
      {R"([{"op": "insert_chart", "chart": {"type": "line", "categories": ["a"], "series": [],
            "furniture": {"legendPos": "top"}}}])",
       "insert_chart chart: "},
      {R"([{"op": "insert_chart", "chart": {"type": "line", "categories": ["a"], "series": [],
            "furniture": {"legendPosition": "top"}, "layout": {"aspectPreset": "16:9"}}}])",
       std::nullopt},
      {R"([{"op": "insert_chart", "chart": "a line chart"}])",
       "insert_chart: chart must be an object of create_chart arguments (type, categories, series, title, \u2026)."},
      {R"([{"op": "insert_chart", "chart": null}])",
       "insert_chart: chart must be an object of create_chart arguments (type, categories, series, title, \u2026)."},
      {R"([{"op": "insert_chart", "chart_data": {"chartType": "line"}}])", data_text},
      {R"([{"op": "insert_chart", "chart_data": {"seriesData": []}}])", data_text},
      {R"([{"op": "insert_chart", "chart_data": {"chartType": "line", "seriesData": []}}])", std::nullopt},
      {R"([{"op": "insert_chart", "chart_data": "chart.json"}])", std::nullopt},
      {R"([{"op": "insert_chart", "from_chart_ref": "chart-1"}])", std::nullopt},
      // Only insert_chart steps are judged, and only the first failure is told.
      {R"([{"op": "set_text", "chart": 5}, {"op": "insert_chart", "chart": 5}, {"op": "insert_chart", "chart": {}}])",
       "insert_chart: chart must be an object of create_chart arguments (type, categories, series, title, \u2026)."},
  };
  for (const Case& c : cases) {
    const Json edit{{"slide", 1}, {"ops", parsed(c.ops)}};
    // " Pie " is accepted with its blanks and capital, and the copy shows that checking it does
    // not rewrite the edit.
    const Json before = edit;
    const auto error = presentation_edits_validate(edit);
    EXPECT_EQ(edit, before);
    if (!c.error) {
      EXPECT_EQ(error, std::nullopt) << c.ops;
    } else if (*c.error == "insert_chart chart: ") {
      // The text is read through the optional on the next line, so a missing error has to end the
      // test first.
      ASSERT_TRUE(error) << c.ops;
      EXPECT_TRUE(error->starts_with("insert_chart chart: [create_chart] ")) << *error;
    } else {
      EXPECT_EQ(error, c.error) << c.ops;
    }
  }
  EXPECT_EQ(presentation_edits_validate(Json{{"slide", 1}}), std::nullopt);
  // The inner braces make an object, not a list, so this edit has "ops" of the wrong kind. It
  // yields no error here, just like an edit without the key.
  EXPECT_EQ(presentation_edits_validate(Json{{"ops", {{"op", "insert_chart"}}}}), std::nullopt);
}

// The parsed list is kept in a named variable because both iterators must come from the same
// object; parsing twice would give two unrelated ranges.
std::vector<Json> batch(std::string_view text) {
  const Json list = parsed(text);
  return std::vector<Json>(list.begin(), list.end());
}

// The refusals quote these names in this order, so adding or moving a batchable tool changes the
// expected text of several cases at once.
const std::string kBatchable =
    "edit_chart, format_numbers, set_chart_furniture, configure_axes, apply_house_style, style_series, "
    "setup_chart_type, manage_annotations, manage_axis_breaks, manage_text_boxes, set_layout";

TEST(CatalogueArgs, BatchMessages) {
  const std::string tail = " Batchable tools: " + kBatchable +
                           ". Read-only tools (get_chart_state, get_chart_layout, check_chart) and create/export "
                           "tools are called directly.";
  struct Case {
    const char* ops;
    // The caller's name for the list, put in front of the index: "edits[2].ops" with a bad second
    // step gives "edits[2].ops[1]".
    const char* where;
    std::string error;  // ending in "] " or ": ": any schema refusal after this
  };
  // Tool names are compared with their case. A step that is a bare string, or whose tool is a
  // number, is reported as having no tool. args given as null is refused, although a step without
  // args is fine. set_chart_data gets an extra sentence that points to edit_chart, which
  // create_chart does not.
  const Case cases[] = {
      {R"([{"tool": "set_chart_data", "args": {}}])", "ops",
       "ops[0].tool 'set_chart_data' cannot be batched. New data in a step is edit_chart with categories + series." +
           tail},
      {R"([{"tool": "edit_chart"}, {"tool": "create_chart"}])", "edits[2].ops",
       "edits[2].ops[1].tool 'create_chart' cannot be batched." + tail},
      {R"([{"tool": "Edit_Chart"}])", "ops", "ops[0].tool 'Edit_Chart' cannot be batched." + tail},
      {R"([{"args": {}}])", "ops", "ops[0] is missing `tool`. Expected one of: " + kBatchable + "."},
      {R"([{"tool": 5}])", "ops", "ops[0] is missing `tool`. Expected one of: " + kBatchable + "."},
      {R"(["edit_chart"])", "ops", "ops[0] is missing `tool`. Expected one of: " + kBatchable + "."},
      {R"([{"tool": "set_layout", "args": [1]}])", "ops", "ops[0].args must be an object."},
      {R"([{"tool": "set_layout", "args": null}])", "ops", "ops[0].args must be an object."},
      {R"([{"tool": "setup_chart_type", "args": {"pie": {"size": 1.2}}}])", "ops",
       "ops[0]: [setup_chart_type] "},
      {R"([{"tool": "manage_text_boxes", "args": {"text": "x"}}])", "ops", "ops[0]: [manage_text_boxes] "},
      {R"([{"tool": "edit_chart", "args": {"chart_ref": 5}}])", "ops", "ops[0]: [edit_chart] "},
      // Of two failures only the first is told.
      {R"([{"tool": "edit_chart"}, {"tool": "set_chart_data"}, {"tool": 5}])", "ops",
       "ops[1].tool 'set_chart_data' cannot be batched. New data in a step is edit_chart with categories + series." +
           tail},
  };
  for (const Case& c : cases) {
    const auto steps = chart_ops_validate_batch(batch(c.ops), c.where);
    ASSERT_FALSE(steps) << c.ops;
    // After "] " comes the schema's own wording, which is left open here; the other messages are
    // compared whole.
    if (c.error.ends_with("] ")) {
      EXPECT_TRUE(steps.error().starts_with(c.error)) << steps.error();
    } else {
      EXPECT_EQ(steps.error(), c.error) << c.ops;
    }
  }
}

TEST(CatalogueArgs, BatchSteps) {
  // The pie values lie inside the accepted range, whereas a size of 1.2 is refused in the test
  // above. The unknown "note" sits beside args, not in it, and does not reach the step.
  const auto steps = chart_ops_validate_batch(batch(R"([
      {"tool": "edit_chart"},
      {"tool": "edit_chart", "args": {"type": " LINE ", "chart_ref": "chart-7"}},
      {"tool": "setup_chart_type", "args": {"pie": {"size": 1, "holeSize": 0.95, "explode": [0, "B"]}}},
      {"tool": "manage_axis_breaks", "args": {"action": "clear"}, "note": "ignored"}])"),
                                              "ops");
  ASSERT_TRUE(steps) << steps.error();
  ASSERT_EQ(steps->size(), 4u);
  const auto& s = *steps;
  // The label joins the position in the batch and the tool name, so two steps of the same tool
  // stay distinct.
  EXPECT_EQ(s[0].label, "0:edit_chart");
  // edit_chart is sent under the shorter op "edit"; the other two ops checked below keep the
  // tool's name.
  EXPECT_EQ(s[0].op, "edit");
  EXPECT_EQ(s[0].args, Json::object());
  EXPECT_EQ(s[1].label, "1:edit_chart");
  // The type comes out trimmed and in lower case, so a step holds the cleaned arguments and not
  // the caller's text.
  EXPECT_EQ(s[1].args, (Json{{"type", "line"}, {"chart_ref", "chart-7"}}));
  EXPECT_EQ(s[2].label, "2:setup_chart_type");
  EXPECT_EQ(s[2].op, "setup_chart_type");
  EXPECT_FALSE(s[2].args.contains("chart_ref"));
  EXPECT_EQ(s[3].op, "manage_axis_breaks");
  EXPECT_EQ(s[3].args, (Json{{"action", "clear"}}));

  // An empty batch is no error; it gives an empty list of steps.
  const auto empty = chart_ops_validate_batch({}, "ops");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST(CatalogueArgs, WroteSlides) {
  struct Case {
    const char* text;
    bool enabled;
    bool wrote;
  };
  // True takes the switch on, a "presentation_url: " line, a status of exactly "written" and a
  // list of slides that is not empty. The order of the lines, CRLF endings and blanks around a
  // line do not matter, and the address itself may be empty. The blank after the colon does
  // matter, as "presentation_url:x" shows. "written (2 of 3)" does not count as written, and a
  // report about a local file_path does not count either.
  const Case cases[] = {
      {"presentation_url: https://docs.google.com/presentation/d/x\nstatus: written\nslides_changed: [2, 3]", true,
       true},
      {"status: written\r\npresentation_url: x\r\nslides_changed: [1]\r\n", true, true},
      {"presentation_url: \n  status: written  \nslides_changed: [4]", true, true},
      {"presentation_url: x\nstatus: written\nslides_changed: [2, 3]", false, false},
      {"presentation_url: x\nstatus: written\nslides_changed: []", true, false},
      {"presentation_url: x\nstatus: written", true, false},
      {"presentation_url: x\nstatus: dry_run\nslides_changed: [1]", true, false},
      {"presentation_url: x\nstatus: written (2 of 3)\nslides_changed: [1]", true, false},
      {"presentation_url:x\nstatus: written\nslides_changed: [1]", true, false},
      {"file_path: /a.pptx\nstatus: written\nslides_changed: [1]", true, false},
      {"", true, false},
  };
  for (const Case& c : cases) EXPECT_EQ(tool_result_wrote_slides(c.text, c.enabled), c.wrote) << c.text;
}

}  // namespace
}  // namespace pelnor::mcp::catalogue
