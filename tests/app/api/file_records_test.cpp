// Bodies of the file and presentation routes, read into their records or refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/request_records.h"
#include "records_answer.h"

namespace pelnor::api {
namespace file_records_test {

using records_testing::record_answer;
using records_testing::RecordCase;

// The answers hold both the accepted record and the refusal text, so one comparison covers both
// outcomes and a body accepted by mistake shows its record in the failure output.
void run(const std::vector<RecordCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(record_answer(c.record, c.body), c.answer) << c.record << " " << c.body;
  }
}

// Expected when slide is absent or null in object form. The array form has no such default for
// slide.
const std::string kNoPreview = R"({"file_path":null,"presentation_url":null,"document_url":null,"slide":null})";
// The lists start empty and dry_run false, but show starts as null, so the record can tell a
// missing show from an explicit false.
const std::string kNoCommit =
    R"({"file_path":null,"preview_ref":null,"chart_refs":[],"slide_edits":[],"dry_run":false,"presentation_url":null,)"
    R"("show":null})";

// slide is an optional u32 in an object, yet an array must reach its place, index 3. That is why
// [], [null,null] and [null,null,null] all report length 3, whatever their real length; the column
// alone shows where the array ended. A null in that place is accepted. Path fields are also
// checked for a NUL, since C file functions stop at one and would open /x.pptx for a path that
// goes on with .txt.
TEST(RequestRecordsFile, PresentationPreviewSlideAndArrays) {
  run({
      {"PresentationPreviewBody", "{}", kNoPreview},
      {"PresentationPreviewBody", R"({"file_path":null})", kNoPreview},
      {"PresentationPreviewBody", R"({"slide":null})", kNoPreview},
      {"PresentationPreviewBody", R"({"slide":4294967295})",
       R"({"file_path":null,"presentation_url":null,"document_url":null,"slide":4294967295})"},
      {"PresentationPreviewBody", R"({"slide":4294967296})",
       "422 slide: invalid value: integer `4294967296`, expected u32 at line 1 column 19"},
      {"PresentationPreviewBody", R"({"slide":-1})", "422 slide: invalid value: integer `-1`, expected u32 at line 1 column 11"},
      {"PresentationPreviewBody", R"({"slide":2.0})",
       "422 slide: invalid type: floating point `2.0`, expected u32 at line 1 column 12"},
      {"PresentationPreviewBody", R"({"slide":"3"})", R"(422 slide: invalid type: string "3", expected u32 at line 1 column 12)"},
      // Every array shorter than four names the place of `slide`.
      {"PresentationPreviewBody", "[]",
       "422 invalid length 3, expected struct PresentationPreviewBody with 4 elements at line 1 column 2"},
      {"PresentationPreviewBody", "[null,null]",
       "422 invalid length 3, expected struct PresentationPreviewBody with 4 elements at line 1 column 11"},
      {"PresentationPreviewBody", "[null,null,null]",
       "422 invalid length 3, expected struct PresentationPreviewBody with 4 elements at line 1 column 16"},
      {"PresentationPreviewBody", R"(["/d.pptx",null,null,2])",
       R"({"file_path":"/d.pptx","presentation_url":null,"document_url":null,"slide":2})"},
      {"PresentationPreviewBody", "[null,null,null,null,null]", "400 trailing characters at line 1 column 22"},
      // A path holding a NUL is refused in the array form as in the object form.
      {"PresentationPreviewBody", R"({"file_path":"/x.pptx\u0000.txt"})",
       "422 file_path: the path contains a NUL character at line 1 column 32"},
      {"PresentationPreviewBody", R"(["/x.pptx\u0000.txt",null,null,null])",
       "422 [0]: the path contains a NUL character at line 1 column 20"},
      // A text that names no file may hold one.
      {"PresentationPreviewBody", R"([null,"https://x/\u0000",null,null])",
       R"({"file_path":null,"presentation_url":"https://x/\u0000","document_url":null,"slide":null})"},
      {"PresentationPreviewBody", R"(["/d.pptx",null,null,null] x)", "400 trailing characters at line 1 column 28"},
  });
}

// EditorCallBody needs action and file_path, and FileLoadBody both its fields. Required means that
// the key is there: a null chart_data passes because that field holds any JSON value, while a null
// action fails because it must be a string. The text of action is not compared with a list, so zap
// passes. A missing key is reported at the closing brace, column 17 for {"action":"open"}, and a
// short array at its closing bracket, column 8 for ["open"].
TEST(RequestRecordsFile, EditorCallAndFileLoadRequiredFields) {
  run({
      {"EditorCallBody", "{}", "422 missing field `action` at line 1 column 2"},
      {"EditorCallBody", R"({"action":"open"})", "422 missing field `file_path` at line 1 column 17"},
      {"EditorCallBody", R"({"action":null,"file_path":"/f"})",
       "422 action: invalid type: null, expected a string at line 1 column 14"},
      {"EditorCallBody", R"({"action":"o","file_path":null})",
       "422 file_path: invalid type: null, expected a string at line 1 column 30"},
      // The action is the handler's to check.
      {"EditorCallBody", R"({"action":"zap","file_path":"/f"})",
       R"({"action":"zap","file_path":"/f","tool":null,"args":null,"template":null})"},
      {"EditorCallBody", R"({"action":"call","file_path":"/f","tool":"t","args":{"n":1},"template":"Brand"})",
       R"({"action":"call","file_path":"/f","tool":"t","args":{"n":1},"template":"Brand"})"},
      {"EditorCallBody", R"(["open","/f"])", R"({"action":"open","file_path":"/f","tool":null,"args":null,"template":null})"},
      {"EditorCallBody", "[]", "422 invalid length 0, expected struct EditorCallBody with 5 elements at line 1 column 2"},
      {"EditorCallBody", R"(["open"])",
       "422 invalid length 1, expected struct EditorCallBody with 5 elements at line 1 column 8"},
      {"FileLoadBody", "{}", "422 missing field `chart_ref` at line 1 column 2"},
      {"FileLoadBody", R"({"chart_ref":"r"})", "422 missing field `chart_data` at line 1 column 17"},
      // A null chart_data is present.
      {"FileLoadBody", R"({"chart_ref":"r","chart_data":null})", R"({"chart_ref":"r","chart_data":null})"},
      {"FileLoadBody", R"(["r",{"type":"bar"}])", R"({"chart_ref":"r","chart_data":{"type":"bar"}})"},
      {"FileLoadBody", "[]", "422 invalid length 0, expected struct FileLoadBody with 2 elements at line 1 column 2"},
      {"FileLoadBody", R"(["r"])", "422 invalid length 1, expected struct FileLoadBody with 2 elements at line 1 column 5"},
  });
}

// Keys of another case or spelling, such as File_Path, filePath and Dry_Run, are skipped, so the
// defaults stay and dry_run remains false. chart_refs must hold strings and keeps repeats;
// slide_edits takes elements of any JSON kind unchanged. Both lists refuse null, though they may
// be left out. dry_run takes a JSON boolean alone, not 1 or "true".
TEST(RequestRecordsFile, FileTargetAndCommitLists) {
  // A container of the wrong kind is reported at its opening character and a scalar at its last:
  // {} for slide_edits gives column 16, where the brace stands, while null gives 19. The path
  // counts elements from 0, so chart_refs[1] is the second. The record has seven fields, and in
  // the last case the eighth element starts at column 34. A repeated file_path is refused before
  // its value true is looked at.
  run({
      {"FileTargetBody", "{}", R"({"file_path":null,"preview_ref":null,"presentation_url":null})"},
      {"FileTargetBody", "[]", R"({"file_path":null,"preview_ref":null,"presentation_url":null})"},
      {"FileTargetBody", R"(["/d.pptx"])", R"({"file_path":"/d.pptx","preview_ref":null,"presentation_url":null})"},
      {"FileTargetBody", R"({"File_Path":"/d.pptx","filePath":"/e.pptx"})",
       R"({"file_path":null,"preview_ref":null,"presentation_url":null})"},
      {"FileCommitBody", "{}", kNoCommit},
      {"FileCommitBody", "[]", kNoCommit},
      {"FileCommitBody", R"({"file_path":null,"Dry_Run":true})", kNoCommit},
      {"FileCommitBody", R"({"chart_refs":["a","b","a"],"slide_edits":[null,1,"s",{}],"dry_run":true})",
       R"({"file_path":null,"preview_ref":null,"chart_refs":["a","b","a"],"slide_edits":[null,1,"s",{}],)"
       R"("dry_run":true,"presentation_url":null,"show":null})"},
      {"FileCommitBody", R"({"show":false})",
       R"({"file_path":null,"preview_ref":null,"chart_refs":[],"slide_edits":[],"dry_run":false,)"
       R"("presentation_url":null,"show":false})"},
      {"FileCommitBody", R"([null,"p",[],[{"slide":1}],false,"u"])",
       R"({"file_path":null,"preview_ref":"p","chart_refs":[],"slide_edits":[{"slide":1}],"dry_run":false,)"
       R"("presentation_url":"u","show":null})"},
      {"FileCommitBody", R"({"chart_refs":null})", "422 chart_refs: invalid type: null, expected a sequence at line 1 column 18"},
      {"FileCommitBody", R"({"slide_edits":null})",
       "422 slide_edits: invalid type: null, expected a sequence at line 1 column 19"},
      {"FileCommitBody", R"({"slide_edits":{}})", "422 slide_edits: invalid type: map, expected a sequence at line 1 column 16"},
      {"FileCommitBody", R"({"chart_refs":["a",2]})",
       "422 chart_refs[1]: invalid type: integer `2`, expected a string at line 1 column 20"},
      {"FileCommitBody", R"({"chart_refs":["a",null]})",
       "422 chart_refs[1]: invalid type: null, expected a string at line 1 column 23"},
      {"FileCommitBody", R"({"dry_run":null})", "422 dry_run: invalid type: null, expected a boolean at line 1 column 15"},
      {"FileCommitBody", R"({"dry_run":"true"})",
       R"(422 dry_run: invalid type: string "true", expected a boolean at line 1 column 17)"},
      {"FileCommitBody", R"({"dry_run":1})", "422 dry_run: invalid type: integer `1`, expected a boolean at line 1 column 12"},
      {"FileCommitBody", R"({"file_path":"a","file_path":true})", "422 duplicate field `file_path` at line 1 column 29"},
      {"FileCommitBody", R"([null,null,[],[],false,null,null,null])", "400 trailing characters at line 1 column 34"},
  });
  // These five records refuse a bare scalar with the same message, whether or not they have
  // required fields: the kind of the body is checked before a field can be found missing.
  const char* records[] = {"PresentationPreviewBody", "EditorCallBody", "FileTargetBody", "FileLoadBody",
                           "FileCommitBody"};
  // The minus sign counts towards the column, so -7 gives 2, and false gives 5.
  for (const char* record : records) {
    const std::string expected = std::string(", expected struct ") + record + " at line 1 column ";
    EXPECT_EQ(record_answer(record, R"("s")"), R"(422 invalid type: string "s")" + expected + "3");
    EXPECT_EQ(record_answer(record, "-7"), "422 invalid type: integer `-7`" + expected + "2");
    EXPECT_EQ(record_answer(record, "false"), "422 invalid type: boolean `false`" + expected + "5");
    EXPECT_EQ(record_answer(record, "null"), "422 invalid type: null" + expected + "4");
  }
}

}  // namespace file_records_test
}  // namespace pelnor::api
