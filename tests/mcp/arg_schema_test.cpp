// The check of tool arguments against input schemas, and its suggestions and hints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json.h"
#include "mcp/arg_schema.h"
#include "mcp/catalogue/tool_args.h"
#include "mcp/text_args.h"

namespace pelnor::mcp {
namespace {

using base::json::Json;

// Feeds tool arguments to the schema check and compares the whole sentence it returns, where no
// value means the arguments pass. Most validation cases share one chart schema; small open or
// malformed schemas cover the rest. The helpers behind the suggestions, namely normalising, edit
// distance and closest key, are then tested directly, as are equality and type matching. The last
// test sends one huge text through several readers to show that their messages stay short.
Json parse(std::string_view text) {
  auto value = base::json::parse(text);
  // The streamed part is evaluated only when the expectation fails, so error() is not asked of a
  // successful parse.
  EXPECT_TRUE(value) << value.error();
  // After a failed parse the test goes on with a null value; the failure is already recorded.
  return value ? *value : Json();
}

// A small create_chart-like schema: a closed object with a required reference, an enum, a
// nested closed object, typed arrays and bounded numbers.
const Json& chart_schema() {
  // Parsed once, on first use, and kept for the whole program, so the address passed to the check
  // stays valid. Some members exist for one rule each: any_items has an enum on its items, level
  // mixes a float, an integer and a string, and pair has a minimum length but no item type.
  static const Json schema = parse(R"({
    "type": "object", "additionalProperties": false, "required": ["chart_ref"],
    "properties": {
      "chart_ref": {"type": "string"},
      "type": {"type": "string", "enum": ["clusteredBar", "stackedBar", "stackedBar100", "line"]},
      "legend": {"type": "boolean"},
      "count": {"type": "integer", "minimum": 1, "maximum": 10},
      "size": {"type": "number", "minimum": 1},
      "values": {"type": "array", "minItems": 1, "items": {"type": "number", "minimum": 0}},
      "pair": {"type": "array", "minItems": 3},
      "rows": {"type": "array", "items": {"type": "object"}},
      "any_items": {"type": "array", "items": {"enum": ["a"]}},
      "note": {"type": ["string", "null"]},
      "level": {"enum": [1.0, 2, "two"]},
      "furniture": {
        "type": "object", "additionalProperties": false, "required": ["title"],
        "properties": {"title": {"type": "string"}, "legend": {"type": "boolean"}}
      },
      "series": {
        "type": "array",
        "items": {"type": "object", "additionalProperties": false, "required": ["name"],
                  "properties": {"name": {"type": "string"}, "color": {"type": "string"}}}
      }
    }
  })");
  return schema;
}

// The tool name matters twice: it is the bracketed prefix of each message, and create_chart also
// gets hints that the neutral "t" does not.
struct Case {
  const char* name;
  const char* tool;
  const char* arguments;
  const char* message;  // empty: passes
};

TEST(ArgSchemaValidate, FirstFaultIsReportedAsOneSentence) {
  // The expected texts also fix the order of the checks. In a closed object an unknown key is
  // reported before a missing one: {"chartRef": "c"} lacks chart_ref too, yet the message is about
  // chartRef. Null arguments count as an empty object. In the valid case, values holds -5 despite
  // the items' minimum of 0, and any_items holds "zzz" despite its enum, because items without
  // properties are checked for type alone. The 4.0 given for count passes as an integer, while 4.5
  // is refused for its type before the range matters.
  const Case cases[] = {
      {"null arguments lack the reference", "set_layout", "null",
       R"([set_layout] missing required argument "chart_ref". Required: chart_ref.)"},
      {"arguments must be an object", "create_chart", "[1]",
       "[create_chart] arguments must be a JSON object, received an array."},
      {"a string is no object either", "t", R"("x")", "[t] arguments must be a JSON object, received a string."},
      {"valid arguments pass", "t",
       R"({"chart_ref": "c", "type": "line", "count": 4.0, "size": 1, "values": [0, -5, 2.5],
           "furniture": {"title": "T"}, "series": [{"name": "a"}], "note": null, "level": 2,
           "any_items": ["zzz", 3], "rows": []})",
       ""},
      {"a camel-case key suggests the snake-case one", "t", R"({"chartRef": "c"})",
       "[t] unknown argument \"chartRef\". Did you mean \"chart_ref\"? Accepted arguments: any_items, chart_ref, count, "
       "furniture, legend, level, note, pair, rows, series, size, type, values."},
      {"the first unknown key in byte order is reported", "t", R"({"zeta": 1, "alpha": 2, "chart_ref": "c"})",
       "[t] unknown argument \"alpha\". Accepted arguments: any_items, chart_ref, count, furniture, legend, level, "
       "note, pair, rows, series, size, type, values."},
      {"integer accepts no fraction", "t", R"({"chart_ref": "c", "count": 4.5})",
       "[t] argument \"count\" must be an integer, received a number."},
      {"minimum refuses a smaller value", "t", R"({"chart_ref": "c", "size": 0.5})",
       "[t] argument \"size\" must be >= 1, received 0.5."},
      {"maximum refuses a larger value", "t", R"({"chart_ref": "c", "count": 11})",
       "[t] argument \"count\" must be <= 10, received 11."},
      {"minItems 1", "t", R"({"chart_ref": "c", "values": []})",
       "[t] argument \"values\" needs at least 1 entry, received 0."},
      {"minItems 3", "t", R"({"chart_ref": "c", "pair": [1, 2]})",
       "[t] argument \"pair\" needs at least 3 entries, received 2."},
      {"typed items are only type-checked", "t", R"({"chart_ref": "c", "values": [1, "2"]})",
       "[t] argument \"values[1]\" must be a number, received a string."},
      {"object items without properties", "t", R"({"chart_ref": "c", "rows": [{}, 3]})",
       "[t] argument \"rows[1]\" must be an object, received a number."},
      {"items with properties are checked whole", "t", R"({"chart_ref": "c", "series": [{"name": "a"}, {"nam": "b"}]})",
       "[t] unknown key \"series[1].nam\". Did you mean \"name\"? Accepted keys: color, name."},
      {"nested required key", "t", R"({"chart_ref": "c", "series": [{"color": "red"}]})",
       "[t] \"series[0]\" is missing required key \"name\"."},
      {"nested unknown key", "t", R"({"chart_ref": "c", "furniture": {"titles": "x"}})",
       "[t] unknown key \"furniture.titles\". Did you mean \"title\"? Accepted keys: legend, title."},
      {"nested wrong type", "t", R"({"chart_ref": "c", "furniture": {"title": 3}})",
       "[t] argument \"furniture.title\" must be a string, received a number."},
      {"object type names its keys", "t", R"({"chart_ref": "c", "furniture": true})",
       "[t] argument \"furniture\" must be an object, received a boolean. Expected keys: legend, title."},
      {"a list of types", "t", R"({"chart_ref": "c", "note": 5})",
       "[t] argument \"note\" must be one of string | null, received a number."},
      {"two stacked names for stackedColumn", "t", R"({"chart_ref": "c", "type": "stackedColumn"})",
       "[t] argument \"type\" has unsupported value \"stackedColumn\". Did you mean one of \"stackedBar\", "
       "\"stackedBar100\"? Accepted: clusteredBar, stackedBar, stackedBar100, line."},
      {"clusteredColumn suggests clusteredBar", "t", R"({"chart_ref": "c", "type": "clusteredColumn"})",
       "[t] argument \"type\" has unsupported value \"clusteredColumn\". Did you mean \"clusteredBar\"? Accepted: "
       "clusteredBar, stackedBar, stackedBar100, line."},
      {"1 is not 1.0 and numbers get no suggestion", "t", R"({"chart_ref": "c", "level": 1})",
       "[t] argument \"level\" has unsupported value 1. Accepted: two."},
      {"a far string gets no suggestion", "t", R"({"chart_ref": "c", "level": "seventeen"})",
       "[t] argument \"level\" has unsupported value \"seventeen\". Accepted: two."},
      {"create_chart hints at furniture for a top-level legend", "create_chart", R"({"chart_ref": "c", "legend": 1})",
       "[create_chart] argument \"legend\" must be a boolean, received a number. The legend goes in furniture: { "
       "legend: true, legendPosition }."},
      {"never for a nested legend", "create_chart", R"({"chart_ref": "c", "furniture": {"title": "", "legend": 1}})",
       "[create_chart] argument \"furniture.legend\" must be a boolean, received a number."},
      {"unknown top-level names get the hint too", "create_chart", R"({"chart_ref": "c", "dataLabels": true})",
       "[create_chart] unknown argument \"dataLabels\". Data labels go in furniture: { dataLabels: true, "
       "dataLabelParts: [\"absolute\"|\"percentage\"] }. On a pie or donut they are drawn inside the slices; setup: "
       "{ pie: { labelPosition: \"inside\" } } also hides the names around it. Accepted arguments: any_items, "
       "chart_ref, count, furniture, legend, level, note, pair, rows, series, size, type, values."},
  };
  for (const auto& c : cases) {
    const auto message = arg_schema_validate(&chart_schema(), c.tool, parse(c.arguments));
    // An accepted call yields no value, which becomes the empty string that the table uses for a
    // pass.
    EXPECT_EQ(message.value_or(""), c.message) << c.name;
  }
  // Without a schema nothing is checked, not even that the arguments are an object.
  EXPECT_EQ(arg_schema_validate(nullptr, "t", parse("[1]")), std::nullopt);
}

TEST(ArgSchemaValidate, OpenSchemasPassUnknownArgumentsAndHintAtNearRequiredNames) {
  // Open because additionalProperties is not given. x is required but has no entry under
  // properties, and chart_ref has an empty schema that accepts any value.
  const Json open = parse(R"({"type": "object", "required": ["chart_ref", "x"], "properties": {"chart_ref": {}}})");
  EXPECT_EQ(arg_schema_validate(&open, "t", parse(R"({"chart_ref": "c", "x": 1, "other": 2})")), std::nullopt);
  // The same name in another spelling is passed over; a longer one is named.
  EXPECT_EQ(arg_schema_validate(&open, "t", parse(R"({"chartref": "c", "x": 1})")).value_or(""),
            "[t] missing required argument \"chart_ref\". Required: chart_ref, x.");
  // chart_refs differs from chart_ref even after case and underscores are dropped, so the message
  // can point to it as a likely slip.
  EXPECT_EQ(arg_schema_validate(&open, "t", parse(R"({"chart_refs": "c", "x": 1})")).value_or(""),
            "[t] missing required argument \"chart_ref\". Received \"chart_refs\", which is not a recognised "
            "argument. Required: chart_ref, x.");
  // Required names are checked without properties too.
  const Json bare = parse(R"({"required": ["id"]})");
  EXPECT_EQ(arg_schema_validate(&bare, "t", parse(R"({"di": 1})")).value_or(""),
            "[t] missing required argument \"id\". Required: id.");
  // Members of an unexpected form are ignored.
  const Json odd = parse(R"({"properties": {"a": {"type": {"x": 1}, "minItems": 2.5, "minimum": "1"}}})");
  // If 2.5 were taken as a minimum length, the single entry of this array would be refused.
  EXPECT_EQ(arg_schema_validate(&odd, "t", parse(R"({"a": [0]})")), std::nullopt);
}

// A candidate that contains the input, or is contained in it, is preferred; edit distance decides
// otherwise. The allowed distance grows with the input: the rows show 2 for 4 characters, 3 for 9
// and 4 for 12.
TEST(ArgSchemaClosestKey, ContainmentThenDistanceWithinALimit) {
  const std::vector<std::string> names = {"ab", "axis", "chart_ref", "title_text"};
  struct Row {
    const char* input;
    const char* want;  // empty: no suggestion
  };
  // Distances are taken between normalised names. For chartrxyz against chartref, x and y are
  // replaced and z is dropped, which makes 3 and is accepted. For titlxxtextyy against titletext,
  // one x becomes e, the other goes, and both y go, which makes 4.
  const Row rows[] = {
      {"_", "title_text"},     // no letters: contained in every candidate, the longest wins
      {"ChartRef", "chart_ref"},
      {"axes", "axis"},        // 4 characters: distance 1 is within 2
      {"zzzz", ""},            // 4 characters: distance 4 is too far
      {"chartrxyz", "chart_ref"},    // 9 characters: distance 3 is within 3
      {"chaxxxxyz", ""},             // 9 characters: distance 6 is too far
      {"titlxxtextyy", "title_text"},  // contains neither; 12 characters: distance 4 is within 4
      {"tixxxxtexyyy", ""},            // distance 5 is too far
  };
  for (const auto& r : rows) EXPECT_EQ(arg_schema_closest_key(r.input, names).value_or(""), r.want) << r.input;
  // Equal lengths keep the earlier candidate.
  const std::vector<std::string> twins = {"alpha", "alphb"};
  // Both candidates are at distance 2, the limit for four characters: x becomes h and one letter
  // is added.
  EXPECT_EQ(arg_schema_closest_key("alpx", twins).value_or(""), "alpha");
  EXPECT_EQ(arg_schema_normalize("Chart Ref"), "chartref");
  // Lower-casing reaches beyond ASCII: the capital sigma and the accented E become small letters,
  // the underscore goes, and the fraction sign stays. The expected literal is split before the 1
  // because a hex escape would otherwise take that digit in.
  EXPECT_EQ(arg_schema_normalize("\xCE\xA3\xC3\x89_1\xC2\xBD"), "\xCF\x83\xC3\xA9" "1\xC2\xBD");
  // Counts characters, not bytes. Each accented letter is two bytes in UTF-8, so a comparison by
  // bytes would give 4 instead of 2.
  EXPECT_EQ(arg_schema_edit_distance("\xC3\xA9t\xC3\xA9", "ete"), 2u);
}

TEST(ArgSchemaEquality, NumbersAgreeInKindAndValue) {
  // The same number may be held as signed or unsigned, depending on how the value was made; that
  // difference must not count.
  EXPECT_TRUE(arg_schema_json_equal(parse("1"), Json(int64_t{1})));
  // An integer and a float are different even at the same value, which is why the enum's 1.0 does
  // not accept 1 in the table above.
  EXPECT_FALSE(arg_schema_json_equal(parse("1"), parse("1.0")));
  EXPECT_TRUE(arg_schema_json_equal(parse("1.0"), parse("1.0")));
  // These two share one 64-bit pattern, so comparing them after a plain cast would call them
  // equal.
  EXPECT_FALSE(arg_schema_json_equal(parse("-1"), parse("18446744073709551615")));
  EXPECT_TRUE(arg_schema_json_equal(parse(R"({"a": [1, "x"]})"), parse(R"({"a": [1, "x"]})")));
  // The rule on kinds holds inside arrays and objects as well.
  EXPECT_FALSE(arg_schema_json_equal(parse(R"({"a": [1]})"), parse(R"({"a": [1.0]})")));
  // "integer" takes every number without a fraction, a u64 beyond the signed range too.
  for (const char* yes : {"4", "4.0", "-3", "18446744073709551615", "1e300"})
    EXPECT_TRUE(arg_schema_type_matches("integer", parse(yes))) << yes;
  EXPECT_FALSE(arg_schema_type_matches("integer", parse("4.5")));
  // A type name the check does not know refuses nothing here, so an unusual schema does not block
  // a call.
  EXPECT_TRUE(arg_schema_type_matches("widget", parse("null")));
}


// The readers that take one value of a list, or a text of a form, in code rather than by a
// schema: each repeats an overlong value as its first 80 characters.
TEST(ArgEcho, EveryReaderRepeatsAtMostTheFirst80Characters) {
  // Starts with a two-byte letter so that counting bytes and counting characters give different
  // cuts. The length of over a million characters makes an uncut echo obvious.
  const std::string huge = "\u00e9" + std::string(1 << 20, 'x');
  // One accented letter and 79 x make 80 characters, or 81 bytes, followed by the ellipsis.
  const std::string cut = "\u00e9" + std::string(79, 'x') + "\u2026";
  // Gives a wrongly accepted value a text of its own, so the case fails on comparison instead of
  // asking a success for its error.
  const auto error_of = [](const auto& result) { return result ? std::string("(accepted)") : result.error(); };
  // In the unit case the leading 5 is read as the number, so the 80 characters are counted from
  // the unit and not from the whole text. The unknown key case shows that the path "furniture." is
  // not counted either.
  const struct {
    const char* what;
    std::string refusal;
    std::string expected;
  } cases[] = {
      {"length", error_of(arg_length_emu(Json(huge), 0, "x")),
       "x \"" + cut + "\" is not a length; use a number of px or e.g. \"2in\", \"72pt\", \"3cm\", \"50%\"."},
      {"unit", error_of(arg_length_emu(Json("5" + huge), 0, "x")),
       "x: unknown unit \"" + cut + "\"; use px, pt, in, cm, mm, emu or %."},
      {"colour", error_of(arg_hex_color(huge)), "color \"" + cut + "\" must be a hex color like #1B7A6E"},
      {"autofit", error_of(slide_text_paragraphs_read(Json{{"autofit", huge}})),
       "autofit \"" + cut + "\" must be shrink (text shrinks to fit), resize (the box grows) or none."},
      {"vertical_align", error_of(slide_text_paragraphs_read(Json{{"vertical_align", huge}})),
       "vertical_align \"" + cut + "\" must be top, middle or bottom."},
      {"Google Slides editor tool", error_of(catalogue::gslides_file_tool_translate(huge, Json::object())),
       cut + " is not a Google Slides editor tool; the tools are read_slides, render_slide and edit_slides."},
      {"unknown argument", arg_schema_validate(&chart_schema(), "t", Json{{huge, 1}}).value_or(""),
       "[t] unknown argument \"" + cut + "\". Accepted arguments: "},
      {"unknown key", arg_schema_validate(&chart_schema(), "t", Json{{"chart_ref", "c"}, {"furniture", {{huge, 1}}}}).value_or(""),
       "[t] unknown key \"furniture." + cut + "\". Accepted keys: legend, title."},
  };
  for (const auto& c : cases) {
    // Compares the beginning because the list of accepted arguments goes on after the expected
    // text. The failure output is shortened too, or a broken cut would print a megabyte.
    EXPECT_TRUE(c.refusal.starts_with(c.expected)) << c.what << ": " << c.refusal.substr(0, 300);
    // The prefix alone would miss a second, uncut copy later in the message; the size limit
    // catches it.
    EXPECT_LT(c.refusal.size(), 1000u) << c.what;
  }
  // Short values stay whole, and a string's cut lies inside its quotes.
  EXPECT_EQ(arg_echo(std::string(80, 'x')), std::string(80, 'x'));
  // The closing quote comes after the ellipsis, so a shortened string still reads as a quoted one.
  EXPECT_EQ(arg_echo_json(Json(huge)), "\"" + cut + "\"");
  // Values other than strings are repeated as compact JSON.
  EXPECT_EQ(arg_echo_json(Json::array({1, 2})), "[1,2]");
}

}  // namespace
}  // namespace pelnor::mcp
