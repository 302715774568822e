// The JSON forms of command results and stored template records: writers' key order and
// left-out keys, the readers' key recognition, defaults and error texts.
#include <gtest/gtest.h>

#include "bridge/extension_install_result.h"
#include "connectors/tool_result.h"
#include "google/pending_grant.h"
#include "templates/chart_template_list.h"
#include "templates/origin.h"
#include "templates/shared_file.h"
#include "templates/template_records.h"

namespace pelnor::templates {
namespace {

namespace json = base::json;
using base::json::Json;

// Comparing whole texts instead of parsed values is what makes key order and missing keys count. A
// changed order fails here even when the data are the same.
TEST(RecordForms, WritersKeepDeclaredOrderAndLeaveOutWhatIsMissing) {
  // The records are filled by position, so a field added in the middle of one of these structs
  // shifts the values here.
  PptxTemplate plain{"p1", "Plain", "plain.pptx", 3, false, {"#112233"}, std::nullopt, std::nullopt};
  PptxTemplate full = plain;
  full.chart_defaults_id = "cd";
  // The last member, the path of an unsynced copy, is empty, and its key must be missing from the
  // expected text.
  full.shared_file = SharedFile{{"project", "hp", "Sales"}, true, 2, "ab", 4, 5, std::nullopt};
  // The empty thumbnail is left out as a key, while the copy below with `data:x` writes it between
  // style and shared.
  ChartTemplate bare{"c1", "Bars", false, Json{{"a", 1}}, "", true, 7};
  ChartTemplate thumb = bare;
  thumb.thumbnail = "data:x";
  // A default `Shared` has no space and no inherited defaults, so both keys are missing, but the
  // edit right, the version and the guide version are still written as true, 0 and 0.
  SlideTemplate slide{"s1", "Deck", "https://d", "pres", std::nullopt, Shared{}};
  // The opposite case, with every optional part set. The members of `Shared` appear flat in the
  // record, not under a key of their own.
  DocTemplate doc{"d1", "Doc", "https://e", "docid", "cd", Shared{TemplateSpace{"organization", "o", "Org"}, false, 3, 1, "inh"}};

  // `value` is the ordered form of JSON, which keeps keys as they were inserted; a sorted form
  // could not show the writers' order.
  struct Case {
    const char* what;
    json::OrderedJson value;
    std::string text;
  };
  // Missing and empty are treated field by field. A tool result without images still writes `[]`,
  // whereas the origin drops its empty fifth field and keeps the numbers around it. The quote
  // inside `p"2` must come out escaped.
  const Case cases[] = {
      {"pptx template, six keys", pptx_template_to_json(plain),
       R"({"id":"p1","name":"Plain","file_name":"plain.pptx","slides":3,"builtin":false,"colors":["#112233"]})"},
      {"pptx template, all keys", pptx_template_to_json(full),
       R"({"id":"p1","name":"Plain","file_name":"plain.pptx","slides":3,"builtin":false,"colors":["#112233"],)"
       R"("chart_defaults_id":"cd","shared_file":{"space":{"type":"project","id":"hp","name":"Sales"},"can_edit":true,)"
       R"("version":2,"sha256":"ab","file_version":4,"guide_version":5}})"},
      {"office template", office_template_to_json(OfficeTemplate{"docx", "o1", "Letter", "letter.docx"}),
       R"({"id":"o1","name":"Letter","file_name":"letter.docx"})"},
      {"slide template", slide_template_to_json(slide),
       R"({"id":"s1","name":"Deck","url":"https://d","presentation_id":"pres","can_edit":true,"version":0,"guide_version":0})"},
      {"doc template", doc_template_to_json(doc),
       R"({"id":"d1","name":"Doc","url":"https://e","document_id":"docid","chart_defaults_id":"cd",)"
       R"("space":{"type":"organization","id":"o","name":"Org"},"can_edit":false,"version":3,"guide_version":1,)"
       R"("inherited_chart_defaults_id":"inh"})"},
      {"chart template without thumbnail", chart_template_to_json(bare),
       R"({"id":"c1","name":"Bars","builtin":false,"style":{"a":1},"shared":true,"version":7})"},
      {"chart templates list", chart_templates_list_to_json(ChartTemplatesList{"c1", {thumb}}),
       R"({"default_id":"c1","templates":[{"id":"c1","name":"Bars","builtin":false,"style":{"a":1},)"
       R"("thumbnail":"data:x","shared":true,"version":7}]})"},
      {"pending grant", google::pending_grant_to_json({"pres-1", google::GrantKind::picker}),
       R"({"presentation_id":"pres-1","kind":"picker"})"},
      {"pending grant, connect", google::pending_grant_to_json({"p\"2", google::GrantKind::connect}),
       R"({"presentation_id":"p\"2","kind":"connect"})"},
      {"tool result", connectors::mcp_tool_result_to_json({"done", {{"image/png", "iVBO"}}, false}),
       R"({"text":"done","images":[{"mime":"image/png","data":"iVBO"}],"is_error":false})"},
      {"tool result without images", connectors::mcp_tool_result_to_json({"", {}, true}),
       R"({"text":"","images":[],"is_error":true})"},
      {"extension install", bridge::extension_install_result_to_json({"/x/ext", true}),
       R"({"path":"/x/ext","opened":true})"},
      {"origin", origin_to_json(Origin{"pptx", "/d.pptx", "t", 2, "", 9}),
       R"({"kind":"pptx","target":"/d.pptx","template_id":"t","guide_version":2,"at":9})"},
  };
  for (const Case& c : cases) EXPECT_EQ(json::write(c.value), c.text) << c.what;
}

// Readers accept an object or an array in declared order, skip keys they do not know and fill in
// what may be absent.
TEST(RecordForms, TemplateReadersRecogniseExactKeys) {
  // `ID` differs from `id` in case alone, so it counts as unknown and must not overwrite `s`. The
  // space stands at the top level of the text but lands in `shared`.
  auto slide = json::read_text<SlideTemplate>(
      R"({"id":"s","name":"n","url":"u","presentation_id":"p","space":{"type":"project","id":"h","name":"S"},"ID":"x","other":[1]})");
  ASSERT_TRUE(slide.has_value()) << slide.error();
  EXPECT_EQ(slide->id, "s");
  EXPECT_EQ(slide->shared.space, (TemplateSpace{"project", "h", "S"}));
  EXPECT_TRUE(slide->shared.can_edit);  // absent: true

  // Reading and writing again shows both sides at once: `origin` is no key of this record and is
  // lost, while the absent `builtin` and `colors` come back as false and an empty list.
  auto pptx = json::read_text<PptxTemplate>(R"({"id":"p","name":"n","file_name":"f","slides":2,"origin":{"kind":"x"}})");
  ASSERT_TRUE(pptx.has_value()) << pptx.error();
  EXPECT_EQ(json::write(pptx_template_to_json(*pptx)),
            R"({"id":"p","name":"n","file_name":"f","slides":2,"builtin":false,"colors":[]})");
  // The fifth position is `builtin`. The array may stop there, since the fields after it have
  // defaults.
  auto positional = json::read_text<PptxTemplate>(R"(["p","n","f",2,true])");
  ASSERT_TRUE(positional.has_value()) << positional.error();
  EXPECT_TRUE(positional->builtin);
  // Positions point at the last character read: the text is three characters long with its quotes,
  // hence column 3.
  EXPECT_EQ(json::read_text<ChartTemplate>(R"("x")").error(),
            R"(invalid type: string "x", expected struct ChartTemplate at line 1 column 3)");
}

// The first three fields of an origin are required and the other three have defaults. The error
// texts are compared in full, with their position, so a change in the order in which the reader
// checks things shows up here.
TEST(StoredRecords, OriginReadsWithDefaultsAndExactErrors) {
  // What the three required fields alone must produce: numbers of 0 and an empty text for the
  // rest.
  const Origin three{"pptx", "/d.pptx", "t1", 0, "", 0};
  struct Case {
    std::string text;
    std::string result;  // "=" for `three`, or the error
  };
  // A missing field is reported at the closing brace, here column 34, and when several are missing
  // the first in declared order is named. The duplicate `at` is reported at column 24 although
  // `target` is missing too, so it is found during reading, before the check for absent fields. An
  // array of two reports six elements although three would do, and a seventh element is refused at
  // its own column, 31.
  const Case cases[] = {
      {R"({"kind":"pptx","target":"/d.pptx","template_id":"t1"})", "="},
      {R"(["pptx","/d.pptx","t1"])", "="},
      {R"( {"x":{"a":[1,{}]},"kind":"pptx","y":[[]],"target":"/d.pptx","template_id":"t1"} )", "="},
      {R"({"kind":"pptx","target":"/d.pptx"})", "missing field `template_id` at line 1 column 34"},
      {R"({"template_id":"t1"})", "missing field `kind` at line 1 column 20"},
      {R"(["pptx","/d.pptx"])", "invalid length 2, expected struct Origin with 6 elements at line 1 column 18"},
      {R"(["pptx","/d.pptx","t1",1,"",2,3])", "trailing characters at line 1 column 31"},
      {R"(["pptx","/d.pptx","t1",])", "trailing comma at line 1 column 24"},
      {R"({"kind":"a","at":1,"at":2})", "duplicate field `at` at line 1 column 24"},
      {R"("pptx")", R"(invalid type: string "pptx", expected struct Origin at line 1 column 6)"},
      {R"({"kind":null,"target":"t","template_id":"t"})", "invalid type: null, expected a string at line 1 column 12"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const Case& c : cases) {
    auto got = origin_from_text(c.text);
    // The mark keeps a success apart from an error text, so one table can hold both.
    if (c.result == "=") {
      ASSERT_TRUE(got.has_value()) << c.text << ": " << got.error();
      EXPECT_EQ(*got, three) << c.text;
    } else {
      ASSERT_FALSE(got.has_value()) << c.text;
      EXPECT_EQ(got.error(), c.result) << c.text;
    }
  }
}

// Uses `at` as the sample for unsigned numbers in stored records: no sign, no fraction, no
// exponent, no quotes.
TEST(StoredRecords, UnsignedIntegersFollowOneRule) {
  // The text stops right after the colon; the value of a case and the closing brace are added in
  // the loop.
  const std::string head = R"({"kind":"k","target":"t","template_id":"i","at":)";
  struct Case {
    std::string at;
    std::string result;  // the value read, or the error without its position
  };
  // The largest value, 18446744073709551615, is 2 to the power 64 less 1 and is read exactly. One
  // more no longer fits and is treated as floating point, which makes it a type error. `-1` is
  // still an integer, so its error speaks of the value instead. `1e3` is refused although it is a
  // whole number, because its form decides.
  const Case cases[] = {
      {"0", "0"},
      {"18446744073709551615", "18446744073709551615"},
      {"-1", "invalid value: integer `-1`, expected u64"},
      {"1.5", "invalid type: floating point `1.5`, expected u64"},
      {"1e3", "invalid type: floating point `1000.0`, expected u64"},
      {"18446744073709551616", "invalid type: floating point `1.8446744073709552e19`, expected u64"},
      {R"("5")", R"(invalid type: string "5", expected u64)"},
      {"true", "invalid type: boolean `true`, expected u64"},
  };
  for (const Case& c : cases) {
    auto got = origin_from_text(head + c.at + "}");
    if (got) {
      EXPECT_EQ(std::to_string(got->at), c.result) << c.at;
    } else {
      // The column changes with the length of the value, so the position is cut off. Searching
      // from the end finds the position even if the message itself held the same words.
      EXPECT_EQ(got.error().substr(0, got.error().rfind(" at line")), c.result) << c.at;
    }
  }
  // A null `at` is an error of the integer rule, not its absence.
  EXPECT_TRUE(origin_from_text(head + "null}").error().starts_with("invalid type: null, expected u64"));
}

// Deep nesting must end in an error instead of using up the stack. It sits under an unknown key,
// so values that are merely skipped count as well.
TEST(StoredRecords, NestingStopsAtTheHundredTwentyEighthBracket) {
  // The outer object is one level and the arrays supply the rest, so `depth` must be at least 1.
  // For 127 that is 1 object and 126 arrays, which still reads; for 128 it is 127 arrays, which is
  // refused.
  auto nested = [](int depth) {
    return R"({"kind":"k","target":"t","template_id":"i","x":)" + std::string(depth - 1, '[') +
           std::string(depth - 1, ']') + "}";
  };
  EXPECT_TRUE(origin_from_text(nested(127)).has_value()) << origin_from_text(nested(127)).error();
  EXPECT_TRUE(origin_from_text(nested(128)).error().starts_with("recursion limit exceeded")) << origin_from_text(nested(128)).error();
}

// Space, edit right and version have no defaults here. A slide template reads an absent edit right
// as true, but a shared file without it is an error.
TEST(StoredRecords, SharedFileNeedsSpaceEditRightAndVersion) {
  const std::string space = R"({"type":"project","id":"h","name":"S"})";
  struct Case {
    std::string text;
    std::string result;  // "ok", or the error
  };
  // A null copy path counts as absent. An array may stop after the three required values, while
  // one with two names the full length of 7. A gap inside the space is reported at the end of the
  // inner object, column 36, before the outer fields are looked at. The text `"true"` is not taken
  // for a boolean.
  const Case cases[] = {
      {R"({"space":)" + space + R"(,"can_edit":false,"version":3})", "ok"},
      {R"({"space":)" + space + R"(,"can_edit":false,"version":3,"unsynced_copy":null})", "ok"},
      {"[" + space + ",false,3]", "ok"},
      {"[" + space + ",false]", "invalid length 2, expected struct SharedFile with 7 elements at line 1 column 46"},
      {R"({"can_edit":false})", "missing field `space` at line 1 column 18"},
      {R"({"space":)" + space + R"(,"version":3})", "missing field `can_edit` at line 1 column 60"},
      {R"({"space":)" + space + R"(,"can_edit":"true","version":3})",
       R"(invalid type: string "true", expected a boolean at line 1 column 65)"},
      {R"({"space":{"type":"project","id":"h"},"can_edit":true,"version":1})",
       "missing field `name` at line 1 column 36"},
      {R"({"space":["project","h"],"can_edit":true,"version":1})",
       "invalid length 2, expected struct TemplateSpace with 3 elements at line 1 column 24"},
  };
  for (const Case& c : cases) {
    auto got = shared_file_from_text(c.text);
    if (c.result == "ok") {
      ASSERT_TRUE(got.has_value()) << c.text << ": " << got.error();
      // All the accepted forms must give the same record, with an empty hash, both later versions
      // at 0 and no copy path.
      EXPECT_EQ(*got, (SharedFile{{"project", "h", "S"}, false, 3, "", 0, 0, std::nullopt})) << c.text;
    } else {
      ASSERT_FALSE(got.has_value()) << c.text;
      EXPECT_EQ(got.error(), c.result) << c.text;
    }
  }
}

}  // namespace
}  // namespace pelnor::templates
