// Bodies of the inspection and Google routes, read into their records or refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/request_records.h"
#include "records_answer.h"

namespace pelnor::api {
namespace document_records_test {

using records_testing::record_answer;
using records_testing::RecordCase;

// The enclosing namespace has a name of its own, so this function does not clash with the run
// functions of other tests in pelnor::api.
void run(const std::vector<RecordCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(record_answer(c.record, c.body), c.answer) << c.record << " " << c.body;
  }
}

// Gives the answer of a FileInspectBody in which slides alone differs from the defaults. The
// argument is pasted in as JSON text and must be a complete array.
std::string inspect_with_slides(const std::string& slides) {
  return R"({"file_path":null,"preview_ref":null,"slides":)" + slides +
         R"(,"presentation_url":null,"thumbnails":false,"image_shape":null})";
}

// Slide numbers are u64: 0 and 18446744073709551615 pass, and order and repeats are kept, as in
// [3,1,3]. The record does not check that such a slide exists. One more than the maximum is read
// as floating point, so the message speaks of a type, not a value. The path names the failing
// element, slides[1] for the second. Left out, slides becomes an empty list and thumbnails false,
// but an explicit null is refused for both, unlike for the text fields.
TEST(RequestRecordsInspection, FileInspectSlideNumbers) {
  // In the last case the record's six fields are filled by the first six elements, and column 31
  // is where the seventh starts.
  run({
      {"FileInspectBody", "{}", inspect_with_slides("[]")},
      {"FileInspectBody", "[]", inspect_with_slides("[]")},
      {"FileInspectBody", R"({"slides":[3,1,3]})", inspect_with_slides("[3,1,3]")},
      {"FileInspectBody", R"({"slides":[0]})", inspect_with_slides("[0]")},
      {"FileInspectBody", R"({"slides":[18446744073709551615]})", inspect_with_slides("[18446744073709551615]")},
      {"FileInspectBody", R"({"slides":[-1]})", "422 slides[0]: invalid value: integer `-1`, expected u64 at line 1 column 13"},
      {"FileInspectBody", R"({"slides":[2.0]})",
       "422 slides[0]: invalid type: floating point `2.0`, expected u64 at line 1 column 14"},
      {"FileInspectBody", R"({"slides":[1e2]})",
       "422 slides[0]: invalid type: floating point `100.0`, expected u64 at line 1 column 14"},
      {"FileInspectBody", R"({"slides":["2"]})", R"(422 slides[0]: invalid type: string "2", expected u64 at line 1 column 14)"},
      {"FileInspectBody", R"({"slides":[null]})", "422 slides[0]: invalid type: null, expected u64 at line 1 column 15"},
      {"FileInspectBody", R"({"slides":[18446744073709551616]})",
       "422 slides[0]: invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 31"},
      {"FileInspectBody", R"({"slides":[1,-1]})", "422 slides[1]: invalid value: integer `-1`, expected u64 at line 1 column 15"},
      {"FileInspectBody", R"({"slides":null})", "422 slides: invalid type: null, expected a sequence at line 1 column 14"},
      {"FileInspectBody", R"({"slides":7})", "422 slides: invalid type: integer `7`, expected a sequence at line 1 column 11"},
      {"FileInspectBody", R"({"thumbnails":null})", "422 thumbnails: invalid type: null, expected a boolean at line 1 column 18"},
      {"FileInspectBody", R"({"file_path":null,"preview_ref":null,"presentation_url":null,"image_shape":null})",
       inspect_with_slides("[]")},
      {"FileInspectBody", R"([null,"gslides:abc",[2],null,true,"s1"])",
       R"({"file_path":null,"preview_ref":"gslides:abc","slides":[2],"presentation_url":null,"thumbnails":true,)"
       R"("image_shape":"s1"})"},
      {"FileInspectBody", "[null,null,[],null,false,null,null]", "400 trailing characters at line 1 column 31"},
  });
}

// SlideThumbnailBody needs both its fields, and the first one missing is reported. The other
// records here accept {}. Their keys must match exactly: filePath and dryRun are unknown keys,
// skipped without an error, so file_path stays null and dry_run stays false. A client that sends
// dryRun true therefore gets a record that asks for a real run.
TEST(RequestRecordsInspection, ThumbnailCreateAndDocs) {
  // Serves for {} and for the body with filePath, which shows that the misspelled key leaves no
  // trace in the record.
  const std::string no_create =
      R"({"title":null,"template":null,"file_path":null,"overwrite":false,"document":false,"folder":null})";
  // Expected for {}, [] and the dryRun body alike. edits starts as an empty list, not null, and a
  // null sent for it is refused. The elements of edits are not checked here: null, 1, "s" and {}
  // come through unchanged.
  const std::string no_commit = R"({"document_url":null,"preview_ref":null,"edits":[],"dry_run":false})";
  run({
      {"SlideThumbnailBody", "{}", "422 missing field `presentation_url` at line 1 column 2"},
      {"SlideThumbnailBody", R"({"presentation_url":"u"})", "422 missing field `slide_id` at line 1 column 24"},
      {"SlideThumbnailBody", R"({"presentation_url":"u","slide_id":null})",
       "422 slide_id: invalid type: null, expected a string at line 1 column 39"},
      {"SlideThumbnailBody", R"(["u","p1"])", R"({"presentation_url":"u","slide_id":"p1"})"},
      {"SlideThumbnailBody", "[]", "422 invalid length 0, expected struct SlideThumbnailBody with 2 elements at line 1 column 2"},
      {"SlideThumbnailBody", R"(["u"])",
       "422 invalid length 1, expected struct SlideThumbnailBody with 2 elements at line 1 column 5"},
      {"GSlidesCreateBody", "{}", no_create},
      {"GSlidesCreateBody", R"({"title":null,"template":null,"folder":null,"filePath":"/x.pptx"})", no_create},
      {"GSlidesCreateBody", R"(["Q3"])",
       R"({"title":"Q3","template":null,"file_path":null,"overwrite":false,"document":false,"folder":null})"},
      {"GSlidesCreateBody", R"({"title":"a","title":5})", "422 duplicate field `title` at line 1 column 21"},
      {"GSlidesCreateBody", R"({"overwrite":null})", "422 overwrite: invalid type: null, expected a boolean at line 1 column 17"},
      {"GSlidesCreateBody", R"({"document":1})", "422 document: invalid type: integer `1`, expected a boolean at line 1 column 13"},
      {"GDocsInspectBody", "{}", R"({"document_url":null,"preview_ref":null})"},
      {"GDocsInspectBody", R"(["d",null])", R"({"document_url":"d","preview_ref":null})"},
      {"GDocsCommitBody", "{}", no_commit},
      {"GDocsCommitBody", "[]", no_commit},
      {"GDocsCommitBody", R"({"dryRun":true,"document_url":null})", no_commit},
      {"GDocsCommitBody", R"({"edits":[null,1,"s",{}]})",
       R"({"document_url":null,"preview_ref":null,"edits":[null,1,"s",{}],"dry_run":false})"},
      {"GDocsCommitBody", R"({"edits":null})", "422 edits: invalid type: null, expected a sequence at line 1 column 13"},
      {"GDocsCommitBody", R"({"dry_run":null})", "422 dry_run: invalid type: null, expected a boolean at line 1 column 15"},
  });
  // A whole body of null is refused even where {} and [] would both give a record of defaults.
  const char* records[] = {"FileInspectBody", "SlideThumbnailBody", "GSlidesCreateBody", "GDocsInspectBody",
                           "GDocsCommitBody"};
  // Only the record's name varies in the message. The column is the length of the scalar, as with
  // 3 for 0.5, because the error is placed at the scalar's last character.
  for (const char* record : records) {
    const std::string expected = std::string(", expected struct ") + record + " at line 1 column ";
    EXPECT_EQ(record_answer(record, R"("")"), R"(422 invalid type: string "")" + expected + "2");
    EXPECT_EQ(record_answer(record, "0.5"), "422 invalid type: floating point `0.5`" + expected + "3");
    EXPECT_EQ(record_answer(record, "true"), "422 invalid type: boolean `true`" + expected + "4");
    EXPECT_EQ(record_answer(record, "null"), "422 invalid type: null" + expected + "4");
  }
}

}  // namespace document_records_test
}  // namespace pelnor::api
