// Bodies of the chart window routes, read into their records or refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/request_records.h"
#include "records_answer.h"

namespace pelnor::api {
namespace {

using records_testing::record_answer;
using records_testing::RecordCase;

// Sends each body through record_answer as the named record and compares the whole answer text. An
// accepted body answers with the record as JSON, its fields in the record's own order, so defaults
// show up too. A refused body answers with a status, a message and a position. The texts are
// matched exactly, so a change of wording or column fails here.
void run(const std::vector<RecordCase>& cases) {
  for (const auto& c : cases) {
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports all failing cases of a
    // table. The body is cut to 80 characters because the nesting cases run to hundreds of
    // brackets; substr from 0 also accepts an empty body.
    EXPECT_EQ(record_answer(c.record, c.body), c.answer) << c.record << " " << c.body.substr(0, 80);
  }
}

// Builds well-formed arrays one inside the other: nested(2) gives [[]], and the depth equals the
// argument.
std::string nested(size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// The answer when no key sets a field: show starts as true, the other named fields as null, and
// rest as an empty object. An explicit null for chart_data gives this same text, so the record
// does not tell it from a missing key.
const std::string kCreateDefaults =
    R"({"chart_data":null,"chartData":null,"surface":null,"semanticCreate":null,"pptx_connection_id":null,)"
    R"("presentation_id":null,"show":true,"rest":{}})";

// CreateBody gathers keys it does not name, such as title, into rest with their values, sorted by
// key. chart_data and chartData remain two separate fields, while presentation_id and
// presentationId fill one. A repeated named key is refused as soon as its name is read: in the
// presentation_id case the second key ends at column 39, and the error stands at the colon, column
// 40. A repeated key in rest is no error. The array form is refused at its opening bracket.
TEST(RequestRecordsChartWindow, CreateBodyNamedKeysSecondKeysAndRest) {
  run({
      {"CreateBody", "{}", kCreateDefaults},
      {"CreateBody", R"({"title":"T","series":[1,2]})",
       R"({"chart_data":null,"chartData":null,"surface":null,"semanticCreate":null,"pptx_connection_id":null,)"
       R"("presentation_id":null,"show":true,"rest":{"series":[1,2],"title":"T"}})"},
      // A rest key given twice keeps its last value; null enters as null.
      {"CreateBody", R"({"title":1,"x":null,"title":{"b":1,"a":2}})",
       R"({"chart_data":null,"chartData":null,"surface":null,"semanticCreate":null,"pptx_connection_id":null,)"
       R"("presentation_id":null,"show":true,"rest":{"title":{"a":2,"b":1},"x":null}})"},
      {"CreateBody", R"({"chart_data":{"a":1},"chartData":[2],"surface":"pptx","show":false,"presentationId":"p",)"
                     R"("pptxConnectionId":"c","semanticCreate":null})",
       R"({"chart_data":{"a":1},"chartData":[2],"surface":"pptx","semanticCreate":null,"pptx_connection_id":"c",)"
       R"("presentation_id":"p","show":false,"rest":{}})"},
      {"CreateBody", R"({"chart_data":null})", kCreateDefaults},
      // Both keys of one field are a repeated key, named as met second, whatever the values.
      {"CreateBody", R"({"presentation_id":"p","presentationId":"p"})",
       "422 duplicate field `presentationId` at line 1 column 40"},
      {"CreateBody", R"({"pptxConnectionId":"c","pptx_connection_id":null})",
       "422 duplicate field `pptx_connection_id` at line 1 column 45"},
      {"CreateBody", R"({"show":null})", "422 show: invalid type: null, expected a boolean at line 1 column 12"},
      {"CreateBody", R"({"surface":1})", "422 surface: invalid type: integer `1`, expected a string at line 1 column 12"},
      {"CreateBody", R"(["T"])", "422 invalid type: sequence, expected struct CreateBody at line 1 column 1"},
  });
}

// Most of these records also accept an array holding the fields in order; EditBody refuses it. An
// array may stop early if the fields left over are optional, as in ApplyBody's ["w",{"a":1}]. Yet
// [] fails for OpenBody although {} passes, because its one element must be present in array form.
// ScreenshotBody accepts both. In "invalid length 1" the number is the index of the element that
// was needed and not found.
TEST(RequestRecordsChartWindow, EditOpenApplyAndWindowActions) {
  // An element too many counts as trailing characters with status 400, not as a wrong length: in
  // ["w","x"] the column 6 is where the second element starts. The white space case uses an
  // ordinary string literal because a raw one would keep \r\n\t as backslashes and letters.
  run({
      {"EditBody", R"({"file_path":"/c/a.png","zoom":[1,{"x":2}]})", R"({"file_path":"/c/a.png"})"},
      {"EditBody", R"(["/c/a.png"])", "422 invalid type: sequence, expected struct EditBody at line 1 column 1"},
      {"EditBody", "{}", "422 missing field `file_path` at line 1 column 2"},
      {"EditBody", R"({"file_path":null})", "422 file_path: invalid type: null, expected a string at line 1 column 17"},
      {"EditBody", R"({"file_path":"a","file_path":1})", "422 duplicate field `file_path` at line 1 column 29"},
      {"OpenBody", "{}", R"({"file_path":null})"},
      {"OpenBody", "[null]", R"({"file_path":null})"},
      {"OpenBody", R"(["/c/d.json"])", R"({"file_path":"/c/d.json"})"},
      {"OpenBody", "[]", "422 invalid length 0, expected struct OpenBody with 1 element at line 1 column 2"},
      {"ApplyBody", R"({"window_label":"w"})", R"({"window_label":"w","chart_data":null,"chart_patch":null})"},
      {"ApplyBody", R"(["w",{"a":1}])", R"({"window_label":"w","chart_data":{"a":1},"chart_patch":null})"},
      {"ApplyBody", R"({"window_label":"w","window_label":"w"})",
       "422 duplicate field `window_label` at line 1 column 35"},
      {"ApplyBody", "[]", "422 invalid length 0, expected struct ApplyBody with 3 elements at line 1 column 2"},
      // A key differing only in case names no field.
      {"WindowActionBody", R"({"WINDOW_LABEL":"w"})", "422 missing field `window_label` at line 1 column 20"},
      {"WindowActionBody", R"(["w"])", R"({"window_label":"w","file_path":null})"},
      {"WindowActionBody", "[]", "422 invalid length 0, expected struct WindowActionBody with 2 elements at line 1 column 2"},
      {"ExportSvgBody", R"({"window_label":"w","file_path":"/o.svg"})", R"({"window_label":"w","file_path":"/o.svg"})"},
      {"ExportSvgBody", "[]", "422 invalid length 0, expected struct ExportSvgBody with 2 elements at line 1 column 2"},
      // Nothing but white space may follow the value.
      {"PlaceChartBody", R"({"window_label":"w"} and then {)", "400 trailing characters at line 1 column 22"},
      {"PlaceChartBody", " {\"window_label\":\"w\"} \r\n\t", R"({"window_label":"w"})"},
      {"PlaceChartBody", R"(["w"]])", "400 trailing characters at line 1 column 6"},
      {"PlaceChartBody", "[]", "422 invalid length 0, expected struct PlaceChartBody with 1 element at line 1 column 2"},
      {"PlaceChartBody", R"(["w","x"])", "400 trailing characters at line 1 column 6"},
      {"ScreenshotBody", "[]", R"({"window_label":null,"file_path":null})"},
      {"ScreenshotBody", "{}", R"({"window_label":null,"file_path":null})"},
      {"ScreenshotBody", R"("x")", R"(422 invalid type: string "x", expected struct ScreenshotBody at line 1 column 3)"},
      {"EvalBody", "{}", "422 missing field `window_label` at line 1 column 2"},
      {"EvalBody", R"(["w"])", "422 invalid length 1, expected struct EvalBody with 2 elements at line 1 column 5"},
      {"EvalBody", R"(["w","1+1"])", R"({"window_label":"w","script":"1+1"})"},
  });
}

// args may be null or absent with the same result, but defer_place takes its default false only
// when absent; a null there is refused. Keys may come in any order, and the answer still follows
// the record's order. The second window_label is refused at its colon, before its value 5 could
// raise a type error. A missing field is reported at the closing brace, column 10 for {"op":"o"}.
// In array form an error names the index, as in [0].
TEST(RequestRecordsChartWindow, OpBody) {
  run({
      {"OpBody", R"({"window_label":"w","op":"o"})", R"({"window_label":"w","op":"o","args":null,"defer_place":false})"},
      {"OpBody", R"({"window_label":"w","op":"o","args":null})",
       R"({"window_label":"w","op":"o","args":null,"defer_place":false})"},
      // JSON values hold objects as sorted maps, a repeated key keeping its last value.
      {"OpBody", R"({"defer_place":true,"args":{"b":1,"a":[true],"b":2},"op":"o","window_label":"w"})",
       R"({"window_label":"w","op":"o","args":{"a":[true],"b":2},"defer_place":true})"},
      {"OpBody", R"({"window_label":"w","op":"o","defer_place":null})",
       "422 defer_place: invalid type: null, expected a boolean at line 1 column 47"},
      {"OpBody", R"({"window_label":"w","window_label":5})", "422 duplicate field `window_label` at line 1 column 35"},
      {"OpBody", R"({"op":"o"})", "422 missing field `window_label` at line 1 column 10"},
      {"OpBody", R"({"window_label":"w"})", "422 missing field `op` at line 1 column 20"},
      {"OpBody", R"(["w","o"])", R"({"window_label":"w","op":"o","args":null,"defer_place":false})"},
      {"OpBody", R"(["w","o",{"k":1},true])", R"({"window_label":"w","op":"o","args":{"k":1},"defer_place":true})"},
      {"OpBody", R"(["w"])", "422 invalid length 1, expected struct OpBody with 4 elements at line 1 column 5"},
      {"OpBody", R"(["w","o",null,false,1])", "400 trailing characters at line 1 column 21"},
      {"OpBody", R"([null,"o"])", "422 [0]: invalid type: null, expected a string at line 1 column 5"},
  });
}

// The u32 fields take 0 to 4294967295 in integer notation. 2.0 and 1e1 are refused as floating
// point although their values are whole. 4294967296 still parses as an integer and is an invalid
// value, while 18446744073709551616, which is 2 to the power 64, no longer fits 64 bits, turns
// into floating point and becomes an invalid type. Errors inside dimensions carry the path, such
// as dimensions.width or [4][0].
TEST(RequestRecordsChartWindow, ExportScaleFactorAndDimensions) {
  // Both prefixes stop right after a colon, so a case adds its value and the closing brace. This
  // one is 35 characters long: the value starts at column 36, and 2.0 ends at 38, the column its
  // error names.
  const std::string scale = R"({"window_label":"w","scale_factor":)";
  const std::string dims = R"({"window_label":"w","dimensions":)";
  // The parameter scale hides the prefix of the same name outside. Both arguments are JSON text,
  // so null is passed as the word "null".
  const auto export_of = [](const std::string& scale, const std::string& dimensions) {
    return R"({"window_label":"w","file_path":null,"scale_factor":)" + scale +
           R"(,"background_color":null,"dimensions":)" + dimensions + "}";
  };
  run({
      {"ExportBody", scale + "2}", export_of("2", "null")},
      {"ExportBody", scale + "4294967295}", export_of("4294967295", "null")},
      {"ExportBody", scale + "null}", export_of("null", "null")},
      {"ExportBody", scale + "2.0}", "422 scale_factor: invalid type: floating point `2.0`, expected u32 at line 1 column 38"},
      {"ExportBody", scale + "1e1}", "422 scale_factor: invalid type: floating point `10.0`, expected u32 at line 1 column 38"},
      {"ExportBody", scale + "-1}", "422 scale_factor: invalid value: integer `-1`, expected u32 at line 1 column 37"},
      {"ExportBody", scale + "4294967296}",
       "422 scale_factor: invalid value: integer `4294967296`, expected u32 at line 1 column 45"},
      {"ExportBody", scale + "18446744073709551616}",
       "422 scale_factor: invalid type: floating point `1.8446744073709552e19`, expected u32 at line 1 column 55"},
      {"ExportBody", scale + R"("2"})", R"(422 scale_factor: invalid type: string "2", expected u32 at line 1 column 38)"},
      {"ExportBody", dims + "[640]}", export_of("null", R"({"width":640,"height":null})")},
      {"ExportBody", dims + "[]}", export_of("null", R"({"width":null,"height":null})")},
      {"ExportBody", dims + "{}}", export_of("null", R"({"width":null,"height":null})")},
      {"ExportBody", dims + "null}", export_of("null", "null")},
      {"ExportBody", dims + R"("big"})",
       R"(422 dimensions: invalid type: string "big", expected struct ExportDimensionsBody at line 1 column 38)"},
      {"ExportBody", dims + R"({"width":"1"}})",
       R"(422 dimensions.width: invalid type: string "1", expected u32 at line 1 column 45)"},
      {"ExportBody", dims + R"({"width":1,"width":2}})", "422 dimensions: duplicate field `width` at line 1 column 52"},
      {"ExportBody", dims + "[1,2,3]}", "400 trailing characters at line 1 column 39"},
      {"ExportBody", R"(["w",null,2,"#fff",[1,2]])",
       R"({"window_label":"w","file_path":null,"scale_factor":2,"background_color":"#fff",)"
       R"("dimensions":{"width":1,"height":2}})"},
      {"ExportBody", R"(["w",null,null,null,[-5]])",
       "422 [4][0]: invalid value: integer `-5`, expected u32 at line 1 column 23"},
      {"ExportBody", "[]", "422 invalid length 0, expected struct ExportBody with 5 elements at line 1 column 2"},
  });
}

TEST(RequestRecordsChartWindow, SyntaxFailuresAndWholeBodiesOfTheWrongKind) {
  run({
      {"PlaceChartBody", "", "400 EOF while parsing a value at line 1 column 0"},
      {"PlaceChartBody", "  \n ", "400 EOF while parsing a value at line 2 column 1"},
      {"PlaceChartBody", R"({"window_label":"w",})", "400 trailing comma at line 1 column 21"},
      {"PlaceChartBody", R"({"window_label":"w")", "400 EOF while parsing an object at line 1 column 19"},
      // A skipped value must still be well-formed.
      {"PlaceChartBody", R"({"x":[1,,2],"window_label":"w"})", "400 expected value at line 1 column 9"},
      {"CreateBody", R"({"x":[1,,2]})", "400 expected value at line 1 column 9"},
      {"NoSuchBody", "{}", "500 no request record named `NoSuchBody`"},
  });
  // A bare scalar or null fits none of these records, not even those that accept {}. For a string,
  // a word or null the column is that of its last character: 3 for "s", 4 for true.
  const char* records[] = {"CreateBody", "EditBody", "OpenBody", "ApplyBody", "OpBody", "ExportBody",
                           "ExportSvgBody", "PlaceChartBody", "WindowActionBody", "ScreenshotBody", "EvalBody"};
  for (const char* record : records) {
    const std::string expected = std::string(", expected struct ") + record + " at line 1 column ";
    EXPECT_EQ(record_answer(record, R"("s")"), R"(422 invalid type: string "s")" + expected + "3");
    EXPECT_EQ(record_answer(record, "7"), "422 invalid type: integer `7`" + expected + "1");
    EXPECT_EQ(record_answer(record, "true"), "422 invalid type: boolean `true`" + expected + "4");
    EXPECT_EQ(record_answer(record, "null"), "422 invalid type: null" + expected + "4");
  }
}

// The depth limit applies to values that are kept or read, such as args, not to unknown values the
// other records skip. Both sides of the limit are tested, so that neither a lower nor a higher
// limit passes.
TEST(RequestRecordsChartWindow, NestingLimitAndUnknownValuesAtAnyDepth) {
  const std::string op = R"({"window_label":"w","op":"o",)";
  // The columns point at the bracket that goes too deep. The prefix op takes 29 characters and
  // "args": seven, so the arrays start at column 37 and the 127th opens at 163. In array form they
  // start at column 10, which gives 136.
  run({
      // The body's object and 126 arrays make 127 levels; one more is refused.
      {"OpBody", op + R"("args":)" + nested(126) + "}",
       R"({"window_label":"w","op":"o","args":)" + nested(126) + R"(,"defer_place":false})"},
      {"OpBody", op + R"("args":)" + nested(127) + "}", "400 recursion limit exceeded at line 1 column 163"},
      {"OpBody", R"(["w","o",)" + nested(127) + "]", "400 recursion limit exceeded at line 1 column 136"},
      // CreateBody keeps its unknown values and EditBody reads them, both within the limit.
      {"CreateBody", R"({"x":)" + nested(127) + "}", "400 recursion limit exceeded at line 1 column 132"},
      {"EditBody", R"({"file_path":"f","x":)" + nested(127) + "}", "400 recursion limit exceeded at line 1 column 148"},
  });
  // Any other record skips an unknown value of any depth: here nearly 2 MiB of nested arrays,
  // a body just under the server's cap.
  const size_t levels = 1'048'000;
  // A skip that called itself once per level would need about a million stack frames here, so
  // these cases pass only if skipping does not use the stack that way.
  const std::string deep = std::string(levels, '[') + std::string(levels, ']');
  EXPECT_EQ(record_answer("OpBody", op + R"("x":)" + deep + "}"),
            R"({"window_label":"w","op":"o","args":null,"defer_place":false})");
  // The nested dimensions record skips unknown values in the same way as the outer one.
  EXPECT_EQ(record_answer("ExportBody", R"({"window_label":"w","dimensions":{"x":)" + deep + "}}"),
            R"({"window_label":"w","file_path":null,"scale_factor":null,"background_color":null,)"
            R"("dimensions":{"width":null,"height":null}})");
  // The skip still notices missing closing brackets. The text before the arrays is 33 characters,
  // and 33 + 1048000 gives the column, the end of the body.
  EXPECT_EQ(record_answer("OpBody", op + R"("x":)" + std::string(levels, '[')),
            "400 EOF while parsing a list at line 1 column 1048033");
}

}  // namespace
}  // namespace pelnor::api
