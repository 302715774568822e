// Planning Docs edits against the document as read, with a renderer that stands in for the
// hidden chart windows: every failure text, the overlap rule and the order of the batch.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>

#include "base/async.h"
#include "base/json.h"
#include "google/targets/docs_chart_size.h"
#include "google/targets/docs_plan.h"
#include "tests/app/google/targets/docs_documents.h"

namespace pelnor::google::targets {
namespace {

using namespace docs_test;

// Renders "png:<title>" with one note per operation; chart data holding "fail" fails with it, and
// "found" makes the layout check report that problem.
struct FakeRenderer {
  // Shared pointers let the callable handed to the planner and this struct use one log, even after
  // the callable is copied or moved.
  std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
  // Requests in the order they arrive, including those that then fail, since logging comes before
  // the "fail" check.
  std::shared_ptr<std::vector<DocsRenderRequest>> seen = std::make_shared<std::vector<DocsRenderRequest>>();

  // Returns a lambda that is itself a coroutine. Its captures live in the lambda object and not in
  // the coroutine frame, so the callable must outlive each task it starts.
  DocsChartRenderer renderer() const {
    return [mutex = mutex, seen = seen](DocsRenderRequest request) -> base::Task<base::Result<DocsRenderResult>> {
      {
        // The block ends the lock before the coroutine goes on, so the mutex is not held when it
        // returns its result.
        std::lock_guard lock(*mutex);
        seen->push_back(request);
      }
      if (request.chart_data.contains("fail")) co_return base::fail(request.chart_data["fail"].get<std::string>());
      DocsRenderResult out;
      // The title inside the picture bytes lets a test tell which chart a planned edit carries.
      out.png = "png:" + request.chart_data.value("title", std::string());
      for (const Json& op : request.operations) out.notes.push_back(op.value("op", std::string()) + ": applied");
      // Layout problems come with a successful result, so a test can check that they turn into
      // notes and leave the edit prepared.
      if (request.chart_data.contains("found")) out.layout_problems = Json{{"ok", false}, {"found", request.chart_data["found"]}};
      co_return out;
    };
  }
};

// Holds what planning needs: a document as read, the chart data known for its images, a renderer
// and a runtime to run the coroutine on. Planning gets no network access here, so a test can
// compare the plan and the batch directly.
class GdocsPlan : public ::testing::Test {
 protected:
  // Extends the small letter document while keeping its end at 120: images now stand at 100, 102
  // and 104, each followed by its line feed, and the closing text runs from 106.
  GdocsPlan() {
    Json source = letter_document("d1", "https://lh3.google/chart");
    source["inlineObjects"]["kix.photo"] = inline_object("https://lh3.google/photo", 10, 10);
    source["inlineObjects"]["kix.small"] = inline_object("https://lh3.google/small", 10, 12);
    // Element 3 is the old closing text, after the section break, the heading and the first image.
    // It must go, because its range 102..120 would cover the new images.
    source["body"]["content"][3] = image_paragraph(102, "kix.photo");
    source["body"]["content"].push_back(image_paragraph(104, "kix.small"));
    source["body"]["content"].push_back(text_paragraph(106, 120, "Closing.\n"));
    document_ = gdocs_document_structure("d1", source);
  }

  DocsPlan plan(std::vector<Json> edits) {
    return runtime_.block_on(gdocs_plan_edits(document_, charts_, std::move(edits), renderer_.renderer()));
  }
  // Plans one edit alone and checks that a failed edit leaves nothing in any of the three request
  // lists. An edit that succeeds returns "(prepared)", so the comparison fails with a readable
  // text.
  std::string only_error(Json edit) {
    const DocsPlan p = plan({std::move(edit)});
    EXPECT_EQ(p.results.size(), 1u);
    EXPECT_TRUE(p.planned.empty() && p.style_requests.empty() && p.replace_requests.empty());
    return p.results.at(0).value("error", std::string("(prepared)"));
  }

  base::Runtime runtime_{base::Runtime::Options{.worker_threads = 1, .blocking_threads = 1, .clock = nullptr}};
  GDocsDocument document_;
  // Chart data by image id. kix.photo has no entry, so it stands for an ordinary picture, and
  // edits that need its chart data must fail.
  std::map<std::string, Json> charts_{{"kix.chart1", Json{{"title", "Revenue"}, {"canvas", {{"width", 800}, {"height", 400}}}}},
                                      {"kix.small", Json{{"title", "Small"}}}};
  FakeRenderer renderer_;
};

// Covers general faults, then those of each operation. An op that is not a string counts as
// missing, and names are case sensitive, so "Insert_text" is unknown. Index 3.0 is refused
// although it is whole: an index is an integer or "end".
TEST_F(GdocsPlan, EveryFailureText) {
  const std::string needs_op =
      "a document edit needs op (replace_all_text, replace_range, insert_text, delete_range, insert_chart, "
      "set_paragraph_style, format_text, set_bullets) or chart_ref.";
  // Shared by three cases: index together with start_index is ambiguous, end_index alone is
  // incomplete, and no position at all is missing.
  const std::string needs_placement = "insert_chart needs index, or start_index and end_index for the text it replaces.";
  const Json chart{{"title", "C"}};
  const struct {
    Json edit;
    // A renderer failure becomes the edit's error word for word. An image without chart data gives
    // different texts for chart_ref and from_chart_ref, because only the first can be solved by
    // replacing the image.
    std::string error;
  } cases[] = {
      {Json::object(), needs_op},
      {Json{{"op", 5}, {"chart_ref", 7}}, needs_op},
      {Json{{"op", "Insert_text"}},
       "Insert_text is not a document edit. Use replace_all_text, replace_range, insert_text, delete_range, "
       "insert_chart, set_paragraph_style, format_text, set_bullets, or chart_ref."},
      {Json{{"op", "replace_all_text"}}, "replace_all_text needs find."},
      {Json{{"op", "replace_all_text"}, {"find", ""}}, "replace_all_text needs find."},
      {Json{{"op", "insert_text"}, {"text", "a"}}, "insert_text needs index."},
      {Json{{"op", "insert_text"}, {"index", 0}, {"text", "a"}}, "the range 0..0 is not valid; indexes start at 1."},
      {Json{{"op", "insert_text"}, {"index", 3.0}, {"text", "a"}},
       "index must be an index from inspect_presentation or \"end\"."},
      {Json{{"op", "insert_text"}, {"index", 120}, {"text", "a"}},
       "the range 120..120 runs past the document's last editable index (119)."},
      {Json{{"op", "insert_text"}, {"index", 3}}, "insert_text needs text."},
      {Json{{"op", "insert_text"}, {"index", 3}, {"text", ""}}, "insert_text needs text."},
      {Json{{"op", "delete_range"}, {"end_index", 4}}, "delete_range needs start_index."},
      {Json{{"op", "delete_range"}, {"start_index", 4}}, "delete_range needs end_index."},
      {Json{{"op", "replace_range"}, {"start_index", 4}}, "replace_range needs end_index."},
      {Json{{"op", "replace_range"}, {"start_index", 4}, {"end_index", 6}, {"text", 3}},
       "replace_range needs text (\"\" deletes the range)."},
      {Json{{"op", "insert_chart"}, {"start_index", 4}, {"index", 4}, {"chart_data", chart}}, needs_placement},
      {Json{{"op", "insert_chart"}, {"end_index", 4}, {"chart_data", chart}}, needs_placement},
      {Json{{"op", "insert_chart"}, {"chart_data", chart}}, needs_placement},
      {Json{{"op", "insert_chart"}, {"index", "x"}, {"chart_data", chart}},
       "index must be an index from inspect_presentation or \"end\"."},
      {Json{{"op", "insert_chart"}, {"index", 4}, {"chart", "bar"}},
       "insert_chart needs chart, chart_data, chart_data_path or from_chart_ref."},
      {Json{{"op", "insert_chart"}, {"index", 4}, {"from_chart_ref", "gdocs:d1"}},
       "\"gdocs:d1\" is not a Google Docs chart ref: expected gdocs:<document id>/<image id>, as inspect_presentation "
       "returns."},
      {Json{{"op", "insert_chart"}, {"index", 4}, {"from_chart_ref", "gdocs:other/kix.chart1"}},
       "gdocs:other/kix.chart1 carries no chart data in this document."},
      {Json{{"op", "insert_chart"}, {"index", 4}, {"from_chart_ref", "gdocs:d1/kix.photo"}},
       "gdocs:d1/kix.photo carries no chart data in this document."},
      {Json{{"op", "insert_chart"}, {"index", 4}, {"chart_data", {{"fail", "the chart renderer did not start (x)"}}}},
       "the chart renderer did not start (x)"},
      {Json{{"chart_ref", "gdocs:other/kix.chart1"}}, "gdocs:other/kix.chart1 belongs to a different document."},
      {Json{{"chart_ref", "gdocs:d1/kix.gone"}}, "gdocs:d1/kix.gone: the document has no image kix.gone any more."},
      {Json{{"chart_ref", "gdocs:d1/kix.photo"}},
       "gdocs:d1/kix.photo: this image carries no Halvestrom chart data. Replace it with insert_chart and its "
       "start_index/end_index."},
      {Json{{"chart_ref", "gdocs:d1/kix.chart1"}, {"chart_data", {{"fail", "ops[0] has no op"}}}}, "ops[0] has no op"},
      {Json{{"op", "set_bullets"}, {"start_index", 4}, {"end_index", 6}, {"kind", "dots"}},
       "set_bullets kind is bullet, numbered or none, not dots."},
  };
  // A fresh plan for each case, so no overlap with another case can hide the message under test.
  for (const auto& c : cases) EXPECT_EQ(only_error(c.edit), c.error) << c.edit.dump();
}

// Ranges are half open. With 5..9 reserved, an insertion at 5 clashes but one at 9 does not, and
// two insertions at 9 may stand together. An edit that fails reserves nothing, so 30..200 does not
// block the later 30..40. Style edits and replacements take no part in the check.
TEST_F(GdocsPlan, OverlappingRangesAndWhatAFailedEditReserves) {
  const DocsPlan p = plan({
      Json{{"op", "delete_range"}, {"start_index", 5}, {"end_index", 9}},    // 0: retained
      Json{{"op", "insert_text"}, {"index", 5}, {"text", "a"}},              // 1: at its start
      Json{{"op", "insert_text"}, {"index", 9}, {"text", "b"}},              // 2: at its end
      Json{{"op", "insert_text"}, {"index", 9}, {"text", "c"}},              // 3: points never clash
      Json{{"op", "replace_range"}, {"start_index", 8}, {"end_index", 12}, {"text", "d"}},  // 4: overlaps 0
      Json{{"op", "delete_range"}, {"start_index", 30}, {"end_index", 200}},  // 5: fails, reserves nothing
      Json{{"op", "delete_range"}, {"start_index", 30}, {"end_index", 40}},   // 6
      Json{{"op", "insert_text"}, {"index", 35}, {"text", "e"}},              // 7: inside 6
      Json{{"op", "format_text"}, {"start_index", 5}, {"end_index", 9}, {"bold", true}},  // 8: styles take no part
      Json{{"op", "replace_all_text"}, {"find", "x"}},                      // 9
  });
  // Gives the error of a failed edit or else its status, so both outcomes can be compared in one
  // way.
  const auto status = [&](std::size_t i) { return p.results[i].value("error", p.results[i]["status"].get<std::string>()); };
  EXPECT_EQ(status(0), "prepared");
  EXPECT_EQ(status(1), "its range 5..5 overlaps edits[0]; address each piece of text once.");
  EXPECT_EQ(status(2), "prepared");
  EXPECT_EQ(status(3), "prepared");
  EXPECT_EQ(status(4), "its range 8..12 overlaps edits[0]; address each piece of text once.");
  EXPECT_EQ(status(5), "the range 30..200 runs past the document's last editable index (119).");
  EXPECT_EQ(status(6), "prepared");
  EXPECT_EQ(status(7), "its range 35..35 overlaps edits[6]; address each piece of text once.");
  EXPECT_EQ(status(8), "prepared");
  EXPECT_EQ(status(9), "prepared");
  // The result counts edits from 1, while the overlap message names the other edit by its position
  // from 0.
  EXPECT_EQ(p.results[1], Json({{"edit", 2}, {"status", "failed"}, {"error", status(1)}}));
  EXPECT_EQ(p.results[0], Json({{"edit", 1}, {"status", "prepared"}, {"ops", Json::array()}}));
  // Edits 0, 2, 3 and 6. The style edit and the replacement are prepared too, but go into lists of
  // their own.
  EXPECT_EQ(p.planned.size(), 4u);
}

// Styles come first because they move no text. Range edits then run from the highest index down,
// so each leaves the indexes of those still to come valid. Replacements come last because they can
// change lengths anywhere in the document. The list below is mixed so that its own order cannot
// pass for the right one.
TEST_F(GdocsPlan, MixedEditsGiveStylesThenRangesFromTheEndThenReplacements) {
  const DocsPlan p = plan({
      Json{{"op", "replace_all_text"}, {"find", "Q3"}, {"replace", "Q4"}},                                  // 0
      Json{{"op", "insert_text"}, {"index", 10}, {"text", "first"}},                                       // 1
      Json{{"op", "format_text"}, {"start_index", 1}, {"end_index", 5}, {"bold", true}},                  // 2
      Json{{"op", "delete_range"}, {"start_index", 20}, {"end_index", 30}},                                // 3
      Json{{"op", "insert_text"}, {"index", 10}, {"text", "second"}},                                      // 4
      Json{{"op", "insert_chart"}, {"index", "end"}, {"chart_data", {{"title", "New"}}}},                  // 5
      Json{{"op", "replace_range"}, {"start_index", 60}, {"end_index", 70}, {"text", ""}},                 // 6
      Json{{"chart_ref", "gdocs:d1/kix.chart1"}, {"op", "delete_range"},
           {"ops", Json::array({Json{{"op", "set_title"}, {"args", {{"text", "R"}}}}})}},                  // 7
      Json{{"op", "replace_all_text"}, {"find", "a"}, {"match_case", "no"}, {"replace", 4}},               // 8
      Json{{"op", "replace_range"}, {"start_index", 40}, {"end_index", 45}, {"text", "new"}},              // 9
  });
  for (const Json& r : p.results) EXPECT_EQ(r["status"], "prepared") << r.dump();
  // Edit 7 has both chart_ref and op. The reference wins: the chart is redrawn with its operations
  // and delete_range is ignored.
  EXPECT_EQ(p.results[7]["ops"], Json::array({"set_title: applied"}));

  // Names each address after the position of its edit in the given list, so the batch shows which
  // picture went where.
  const PictureUri<std::string> uri = [](const PlannedEdit& e) -> base::Result<std::string> {
    return "https://bucket/" + std::to_string(e.position) + ".png";
  };
  auto batch = gdocs_batch_requests(p, uri);
  ASSERT_TRUE(batch);
  // Uses the planner's own request builder, so the list below checks the place, address and size
  // of a picture but not the shape of that request.
  const auto picture = [](std::int64_t at, std::string url, double w, double h) {
    return gdocs_insert_image_request(at, url, w, h);
  };
  // The new chart is 468 pt wide, from 612 less two margins of 72, and 0.6 of that high; the
  // redrawn one keeps its 300 by 150. At index 10 "second" is inserted before "first", which
  // pushes it along, so the text reads in the given order. Replacing 60..70 with empty text leaves
  // just the deletion. A match_case that is not a boolean counts as true, and a replace that is
  // not text as empty.
  const Json expected = Json::array({
      Json{{"updateTextStyle", {{"range", {{"startIndex", 1}, {"endIndex", 5}}}, {"textStyle", {{"bold", true}}}, {"fields", "bold"}}}},
      Json{{"insertInlineImage", picture(119, "https://bucket/5.png", 468.0, 0.6 * 468.0)["insertInlineImage"]}},
      Json{{"deleteContentRange", {{"range", {{"startIndex", 100}, {"endIndex", 101}}}}}},
      Json{{"insertInlineImage", picture(100, "https://bucket/7.png", 300.0, 150.0)["insertInlineImage"]}},
      Json{{"deleteContentRange", {{"range", {{"startIndex", 60}, {"endIndex", 70}}}}}},
      Json{{"deleteContentRange", {{"range", {{"startIndex", 40}, {"endIndex", 45}}}}}},
      Json{{"insertText", {{"location", {{"index", 40}}}, {"text", "new"}}}},
      Json{{"deleteContentRange", {{"range", {{"startIndex", 20}, {"endIndex", 30}}}}}},
      Json{{"insertText", {{"location", {{"index", 10}}}, {"text", "second"}}}},
      Json{{"insertText", {{"location", {{"index", 10}}}, {"text", "first"}}}},
      Json{{"replaceAllText", {{"containsText", {{"text", "Q3"}, {"matchCase", true}}}, {"replaceText", "Q4"}}}},
      Json{{"replaceAllText", {{"containsText", {{"text", "a"}, {"matchCase", true}}}, {"replaceText", ""}}}},
  });
  EXPECT_EQ(Json(batch->requests), expected);
  // Pairs of request index and edit index: request 1 comes from edit 5 and request 3 from edit 7.
  // They let a reply to the batch be traced back to its edit.
  EXPECT_EQ(batch->pictures, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 5}, {3, 7}}));
  // One style request and nine range requests come before the first replacement, so its index is
  // 10.
  EXPECT_EQ(batch->first_replace, 10u);
  EXPECT_TRUE(batch->requests[1]["insertInlineImage"]["objectSize"]["width"]["magnitude"].is_number_float());

  // One picture without an address fails the whole batch, so no partial list of requests is
  // returned.
  const PictureUri<std::string> refusing = [](const PlannedEdit&) -> base::Result<std::string> {
    return base::fail("upload refused");
  };
  EXPECT_EQ(gdocs_batch_requests(p, refusing).error(), "upload refused");
}

TEST_F(GdocsPlan, ChartSizesAndLayoutNotes) {
  const DocsPlan p = plan({
      Json{{"op", "insert_chart"}, {"index", 3}, {"chart_data", {{"title", "A"}, {"found", "2 clipped"}}}},
      Json{{"chart_ref", "gdocs:d1/kix.small"}, {"chart_data", {{"found", 3}}}},
      Json{{"op", "insert_chart"}, {"index", 4}, {"width_pt", 20}, {"height_pt", 2000}, {"from_chart_ref", "gdocs:d1/kix.chart1"}},
  });
  // The indexes below rely on this count and on charts being rendered in the order of their edits.
  ASSERT_EQ(renderer_.seen->size(), 3u);
  const auto& seen = *renderer_.seen;
  // Sizes go to the renderer in EMU, 12700 to the point. Without a size the chart fills the text
  // width, 468 pt.
  EXPECT_EQ(seen[0].width_emu, 468 * 12700);
  EXPECT_EQ(seen[0].height_emu, docs_points_to_emu(0.6 * 468));
  EXPECT_EQ(seen[1].width_emu, 36 * 12700);  // a 10 x 12 pt image is redrawn at 36 x 36 pt
  EXPECT_EQ(seen[1].height_emu, 36 * 12700);
  EXPECT_TRUE(seen[0].operations.empty());
  // from_chart_ref reuses the stored chart data unchanged.
  EXPECT_EQ(seen[2].chart_data, charts_["kix.chart1"]);
  // Given sizes are clamped too: a width of 20 pt is raised to 36 and a height of 2000 pt is
  // lowered to 1600.
  EXPECT_EQ(seen[2].width_emu, 36 * 12700);
  EXPECT_EQ(seen[2].height_emu, 1600 * 12700);
  // The height is 0.6 times 468, or 280.8 pt. The note rounds it to 281, while the renderer gets
  // the exact size.
  EXPECT_EQ(p.results[0]["ops"], Json::array({"check: 2 clipped at 468\u00d7281 pt"}));
  // Here "found" is the number 3 and not text, so the note falls back to a general word.
  EXPECT_EQ(p.results[1]["ops"], Json::array({"check: problems"}));
  // The replaced range covers the image at 104 and not its line feed at 105.
  EXPECT_EQ(p.planned[1].start, 104);
  EXPECT_EQ(p.planned[1].end, 105);
  EXPECT_EQ(p.planned[0].picture, "png:A");
}

}  // namespace
}  // namespace pelnor::google::targets
