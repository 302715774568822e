// The readers of tool arguments shared by the chart and presentation tools.
#include <gtest/gtest.h>

#include <string>

#include "base/json.h"
#include "mcp/catalogue/tool_args.h"

namespace pelnor::mcp::catalogue {
namespace tool_args_test {

using base::json::Json;

// Dereferences the result unchecked, so the text has to be valid JSON.
Json parse(std::string_view text) { return *base::json::parse(text); }

TEST(ToolArgsTarget, PresentationReferenceAndTargetBody) {
  // The first locator that is a string is taken, in the order file_path, preview_ref,
  // presentation_url. The number 5 is passed over, but an empty file_path still counts and hides
  // the preview_ref in the next check.
  EXPECT_EQ(tool_presentation_ref_arg(parse(R"({"file_path": 5, "presentation_url": "x"})")), "x");
  EXPECT_EQ(tool_presentation_ref_arg(parse(R"({"file_path": "", "preview_ref": "p"})")), "");
  EXPECT_EQ(tool_presentation_ref_arg(parse(R"({"preview_ref": "p", "presentation_url": "u"})")), "p");
  EXPECT_EQ(tool_presentation_ref_arg(parse(R"({"limit": 3})")), std::nullopt);
  EXPECT_EQ(tool_presentation_ref_arg(parse(R"(["file_path"])")), std::nullopt);

  // The result has the same three keys whatever comes in. Other arguments are dropped, and a
  // locator that is no string becomes null, as preview_ref 7 does.
  EXPECT_EQ(base::json::write(tool_target_args(parse(R"({"file_path": "/d/a.pptx", "limit": 3, "preview_ref": 7})"))),
            R"({"file_path":"/d/a.pptx","presentation_url":null,"preview_ref":null})");
  EXPECT_EQ(base::json::write(tool_target_args(parse("null"))),
            R"({"file_path":null,"presentation_url":null,"preview_ref":null})");
}

TEST(ToolArgsCreateChart, SpecificationWithoutTargetDataAndStyling) {
  // Members about the target, the data and the styling are removed, while the ones describing the
  // chart itself stay, recipe among them.
  EXPECT_EQ(base::json::write(tool_create_chart_args(parse(
                R"({"type": "line", "surface": "ce", "axes": {"y": {}}, "title": "T", "show": true,
                    "file_path": "f", "scale_factor": 2, "background_color": "#fff", "pptx_connection_id": "c",
                    "presentation_id": "p", "chart_data": {}, "chart_data_path": "d", "setup": {},
                    "house_style": {}, "style_series": [], "axis_breaks": [], "furniture": {},
                    "number_formats": [], "annotations": [], "text_boxes": [], "layout": {},
                    "recipe": "pl-bridge", "categories": ["a"]})"))),
            R"({"categories":["a"],"recipe":"pl-bridge","title":"T","type":"line"})");
  // Arguments that are no object pass through unchanged.
  EXPECT_EQ(tool_create_chart_args(parse("[1, 2]")), parse("[1, 2]"));
}

TEST(ToolArgsChartTemplate, FillsOnlyWhereNoTemplateIsChosen) {
  struct Case {
    const char* spec;
    std::optional<std::string_view> name;
    const char* want;
  };
  // A blank, null or numeric chart_template counts as not chosen and is overwritten. Only the
  // boolean true in ignore_template holds the default back; the string "true" does not. An empty
  // or absent name fills in nothing, and a specification that is no object is left alone.
  const Case cases[] = {
      {R"({"chart_template": "Board"})", "House", R"({"chart_template":"Board"})"},
      {R"({"chart_template": "   "})", "House", R"({"chart_template":"House"})"},
      {R"({"chart_template": null})", "House", R"({"chart_template":"House"})"},
      {R"({"chart_template": 3, "type": "pie"})", "House", R"({"chart_template":"House","type":"pie"})"},
      {R"({})", "House", R"({"chart_template":"House"})"},
      {R"({"ignore_template": true})", "House", R"({"ignore_template":true})"},
      {R"({"ignore_template": "true"})", "House", R"({"chart_template":"House","ignore_template":"true"})"},
      {R"({})", "", R"({})"},
      {R"({})", std::nullopt, R"({})"},
      {R"([1])", "House", R"([1])"},
  };
  for (const auto& c : cases) {
    // The specification is changed in place, so each case parses its own copy.
    Json spec = parse(c.spec);
    chart_template_args(spec, c.name);
    EXPECT_EQ(base::json::write(spec), c.want) << c.spec;
  }
}

TEST(ToolArgsSlideEdit, ChecksOpsAndLoadsChartData) {
  // Counts calls of the reader, to show which edits consult it as well as what they return.
  int reads = 0;
  // Takes the place of reading files and gives the three possible outcomes: no data when there is
  // no path, an error for bad.json, and otherwise an object naming the path it was asked for.
  const ChartDataReader reader = [&](const Json& op) -> ChartDataArg {
    ++reads;
    const auto it = op.find("chart_data_path");
    if (it == op.end() || !it->is_string()) return std::optional<Json>();
    if (*it == "bad.json") return base::fail("chart_data_path bad.json is not valid JSON: expected value at line 1 column 1");
    return std::optional<Json>(Json{{"from", *it}});
  };
  // Errors get a leading "!", so success and refusal can be compared as plain strings.
  const auto run = [&](std::string_view edit) {
    const auto r = slide_edit_args(parse(edit), reader);
    return r ? base::json::write(*r) : "!" + r.error();
  };
  const std::string needs =
      "!an edit needs chart_ref (a chart edit), slide or slide_id with ops, or op (add_slide, duplicate_slide, "
      "delete_slide, move_slide).";
  EXPECT_EQ(run(R"({"ops": []})"), needs);
  EXPECT_EQ(run("[1]"), needs);
  // The slide member is enough by itself; ops may be missing.
  EXPECT_EQ(run(R"({"slide": 2})"), R"({"slide":2})");
  // A null slide_id still counts as given, and ops that are no array are passed on unchecked.
  EXPECT_EQ(run(R"({"slide_id": null, "ops": "x"})"), R"({"ops":"x","slide_id":null})");
  // The index in the message counts from 0, so ops[1] is the second operation.
  EXPECT_EQ(run(R"({"slide": 1, "ops": [{"op": "set_text"}, {"op": "move_slide"}]})"),
            "!ops[1] move_slide is a slide operation, not a shape op: send it as an edit of its own, e.g. { \"op\": "
            "\"move_slide\", \"slide_id\": \u2026 }, next to this slide edit in edits.");
  // Names are matched with case, so "Add_Slide" is not taken for the slide operation, and an entry
  // that is no object passes through.
  EXPECT_EQ(run(R"({"slide": 1, "ops": [{"op": "Add_Slide"}, 3]})"), R"({"ops":[{"op":"Add_Slide"},3],"slide":1})");
  // The mere presence of tool, even null, marks a chart mutation. It is tested before the
  // operation name, or add_slide would have brought the other refusal.
  EXPECT_EQ(run(R"({"slide": 1, "ops": [{"op": "set_text"}, {"tool": null, "op": "add_slide"}]})"),
            "!ops[1] is a chart mutation ({ tool, args }); those go in an edit of their own, next to this slide edit in "
            "edits: { \"chart_ref\": \"gslides:\u2026\", \"ops\": [{ \"tool\": \"edit_chart\", \"args\": { \u2026 } }] "
            "} (the chart_ref is in read_slides). Slide ops use { op, ... }.");
  // No edit so far had an insert_chart operation, so the reader was never called.
  EXPECT_EQ(reads, 0);

  // Both keys: the inline data stays and no file is read.
  EXPECT_EQ(run(R"({"slide": 1, "ops": [{"op": "insert_chart", "chart_data": 5, "chart_data_path": "a.json"}]})"),
            R"({"ops":[{"chart_data":5,"chart_data_path":"a.json","op":"insert_chart"}],"slide":1})");
  EXPECT_EQ(reads, 0);
  // The loaded data takes the place of the path: chart_data appears, chart_data_path goes, and
  // other members such as x stay.
  EXPECT_EQ(run(R"({"slide": 1, "ops": [{"op": "insert_chart", "chart_data_path": "a.json", "x": 1}]})"),
            R"({"ops":[{"chart_data":{"from":"a.json"},"op":"insert_chart","x":1}],"slide":1})");
  // The reader is called even without a path; it returns no data and the operation stays as it
  // was.
  EXPECT_EQ(run(R"({"op": "x", "ops": [{"op": "insert_chart"}]})"), R"({"op":"x","ops":[{"op":"insert_chart"}]})");
  // The reader's message is passed on behind the index and name of the operation that asked for
  // the file.
  EXPECT_EQ(run(R"({"slide": 1, "ops": [{"op": "insert_chart", "chart_data_path": "bad.json"}]})"),
            "!ops[0] insert_chart: chart_data_path bad.json is not valid JSON: expected value at line 1 column 1");
  // The three calls are a.json, the operation without a path, and bad.json. The operation with
  // inline data added none.
  EXPECT_EQ(reads, 3);
}

TEST(ToolArgsGoogleSlidesEditor, EditorToolsBecomeInspectAndUpdate) {
  // Joins the translated tool name and its arguments into one string, with "!" before an error, so
  // a case needs a single expected value.
  const auto run = [](std::string_view tool, std::string_view arguments) {
    const auto r = gslides_file_tool_translate(tool, parse(arguments));
    return r ? r->tool + " " + base::json::write(r->arguments) : "!" + r.error();
  };
  const std::string needs_slide = "!render_slide needs slide (a slide number from read_slides).";
  struct Case {
    const char* tool;
    const char* arguments;
    std::string want;
  };
  // read_slides passes on slides alone, keeping a null and dropping x. render_slide wraps its
  // number in a list; a shape name is trimmed and turns thumbnails off, while a blank one counts
  // as absent. The slide must be written as a positive integer: 2.0 and 2e0 are refused although
  // they equal 2, and the largest unsigned 64-bit number is accepted. edits has to be a non-empty
  // array, and tool names are case-sensitive.
  const Case cases[] = {
      {"read_slides", R"({"slides": [1, 2], "x": 1})", R"(inspect_presentation {"slides":[1,2]})"},
      {"read_slides", R"({"slides": null})", R"(inspect_presentation {"slides":null})"},
      {"read_slides", R"({})", R"(inspect_presentation {})"},
      {"render_slide", R"({"slide": 3, "shape": "  Chart 2 "})",
       R"(inspect_presentation {"image_shape":"Chart 2","slides":[3],"thumbnails":false})"},
      {"render_slide", R"({"slide": 3, "shape": "  "})", R"(inspect_presentation {"slides":[3],"thumbnails":true})"},
      {"render_slide", R"({"slide": 18446744073709551615})",
       R"(inspect_presentation {"slides":[18446744073709551615],"thumbnails":true})"},
      {"render_slide", R"({"slide": 0})", needs_slide},
      {"render_slide", R"({"slide": -1})", needs_slide},
      {"render_slide", R"({"slide": 2.0})", needs_slide},
      {"render_slide", R"({"slide": 2e0})", needs_slide},
      {"render_slide", R"({"slide": "3"})", needs_slide},
      {"render_slide", R"({})", needs_slide},
      {"edit_slides", R"({"edits": [{"op": "add_slide"}]})",
       R"(update_presentation {"edits":[{"op":"add_slide"}],"thumbnails":false})"},
      {"edit_slides", R"({"edits": []})", "!edit_slides needs at least one edit."},
      {"edit_slides", R"({"edits": {}})", "!edit_slides needs at least one edit."},
      {"Read_slides", R"({})",
       "!Read_slides is not a Google Slides editor tool; the tools are read_slides, render_slide and edit_slides."},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.tool, c.arguments), c.want) << c.tool << " " << c.arguments;
}

TEST(ToolArgsCeSessions, RefusedForFileTools) {
  const std::string refusal =
      "save_chart is not supported on CE sessions (ce:*). Save from the Chrome extension, or use a Hub chart-* ref.";
  // The prefix alone is enough, with nothing after it.
  EXPECT_EQ(reject_ce_session_ref("ce:", "save_chart"), refusal);
  // Leading spaces are skipped before the prefix is compared.
  EXPECT_EQ(reject_ce_session_ref("  ce:tab-4", "save_chart"), refusal);
  // No value means the reference may be used. The prefix is matched with case, so "CE:tab-4"
  // passes, and so does an empty reference.
  for (const char* allowed : {"CE:tab-4", "pptx:s1", "chart-1f2e", "", "gslides:p/s/i"})
    EXPECT_EQ(reject_ce_session_ref(allowed, "save_chart"), std::nullopt) << allowed;
}

}  // namespace tool_args_test
}  // namespace pelnor::mcp::catalogue
