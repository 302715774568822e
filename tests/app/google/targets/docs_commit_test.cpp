// Google Docs commits and inspection against the loopback fakes of the account service, Google
// and Google Docs, with hidden renderer windows answered by the fake chart page.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "api/document_records.h"
#include "documents/chart_png.h"
#include "google/targets/docs_chart_images.h"
#include "google/targets/docs_commit.h"
#include "projects/presentations_state.h"
#include "tests/app/google/targets/docs_documents.h"
#include "tests/app/google/targets/docs_hub_fixture.h"

namespace pelnor::google::targets {
namespace docs_commit_test {

using namespace docs_test;
namespace fs = std::filesystem;

// Runs Docs commits and inspections against loopback fakes and judges them twice: by the reply
// JSON, and by what the fakes recorded, such as the request log, batch bodies, uploads, deletions
// and window events. Fakes are primed before the call under test, because a commit reads the
// document, renders and uploads its pictures, sends one batch and reads the result back within
// that call. This chart is both the data inside the picture the fake serves and the chart that
// insert edits draw, so one value ties both ends together. A last test asks the command interface
// for editor profiles.
const Json kChart{{"chartType", "bar"}, {"title", "Revenue"}};

class GdocsCommit : public DocsHubFixture {
 protected:
  // The base set-up comes first because it starts the signed-in Hub that the fakes below belong
  // to. The stored document ends at index 120 and has one image, kix.chart1, at index 100, whose
  // address points to the picture stored here.
  void SetUp() override {
    DocsHubFixture::SetUp();
    // The image cache lives as long as the process: every test has a document of its own.
    doc_ = "doc-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
    google_.grant(doc_);
    // The picture has to carry kChart, since chart_ref edits and inspection get an image's chart
    // data from its picture.
    const std::string png = testing::fake_chart_png(kChart);
    google_.put_picture("chart.png", {png.begin(), png.end()});
    docs_.put_document(doc_, letter_document(doc_, fake_.base_url() + "/__pictures/chart.png"));
  }
  void TearDown() override {
    // The active presentation is reached through a free function and outlives the fixture, so one
    // set by a test is cleared here before the next test starts.
    if (auto data = projects::presentations_state().lock()) (*data)->active.reset();
    DocsHubFixture::TearDown();
  }

  // Without a document_url the edits go to this test's own document. A blank string still counts
  // as given, which lets a test pass " " through unchanged.
  std::expected<Json, GoogleFailure> commit(std::vector<Json> edits, bool dry_run = false,
                                            std::optional<std::string> document_url = std::nullopt) {
    api::GDocsCommitBody body;
    body.document_url = document_url ? document_url : std::optional<std::string>("gdocs:" + doc_);
    body.edits = std::move(edits);
    body.dry_run = dry_run;
    return run(gdocs_commit(app(), std::move(body)));
  }
  // Gives a width and no height, so the height is left to the planner.
  Json insert_chart(std::int64_t index) const {
    return Json{{"op", "insert_chart"}, {"index", index}, {"chart_data", kChart}, {"width_pt", 200}};
  }
  // Counts requests for an upload address, so a refused upload is counted as well.
  std::size_t uploads() const { return fake_.count("/api/bucket/presigned-url"); }
  std::size_t deletions() const { return fake_.count("/api/bucket/delete-file"); }
  std::vector<std::string> docs_calls() const { return docs_.log(); }

  std::string doc_;
};

// The blank document_url and the first edit name no document, so it has to come from the chart_ref
// of the second edit. Three requests result: delete the old image, insert the new one, insert the
// text. The higher index goes first, so the "x" at 3 cannot shift the image at 100.
TEST_F(GdocsCommit, ReplacesAChartFoundThroughItsReferenceAndVerifiesIt) {
  // Fixes the id of the inserted image, so the new chart_ref in the reply can be compared in full.
  docs_.next_object_ids({"kix.new1"});
  api::GDocsCommitBody body;
  body.document_url = "  ";
  body.edits = {Json{{"op", "insert_text"}, {"index", 3}, {"text", "x"}},
                Json{{"chart_ref", "gdocs:" + doc_ + "/kix.chart1"},
                     {"ops", Json::array({Json{{"op", "set_title"}, {"args", {{"text", "Q3"}}}}})}}};
  auto reply = run(gdocs_commit(app(), std::move(body)));
  ASSERT_TRUE(reply) << reply.error().second;

  EXPECT_EQ((*reply)["written"], true);
  EXPECT_EQ((*reply)["requests"], 3);
  EXPECT_EQ((*reply)["title"], "Plan");
  EXPECT_EQ((*reply)["document_url"], "https://docs.google.com/document/d/" + doc_ + "/edit");
  // The revision after the write, known from the second read; the batch itself was tied to rev-1.
  EXPECT_EQ((*reply)["revision_id"], "rev-2");
  EXPECT_EQ((*reply)["end_index"], 122);
  EXPECT_FALSE(reply->contains("notes"));
  EXPECT_EQ((*reply)["edits"][0], Json({{"edit", 1}, {"ops", Json::array()}, {"status", "applied"}}));
  EXPECT_EQ((*reply)["edits"][1], Json({{"chart_ref", "gdocs:" + doc_ + "/kix.new1"},
                                        {"edit", 2},
                                        {"ops", Json::array({"set_title: applied"})},
                                        {"status", "applied"},
                                        {"verified", true}}));
  EXPECT_EQ(docs_calls(), (std::vector<std::string>{"GET " + doc_, "batchUpdate " + doc_, "GET " + doc_}));
  const Json sent = docs_.batch_bodies().at(0);
  // Docs applies the batch only if the document is still at the revision the edits were planned
  // against; otherwise their indexes could point at other text.
  EXPECT_EQ(sent["writeControl"], Json({{"requiredRevisionId", "rev-1"}}));
  // An inline image takes one index, so 100..101 removes it and leaves the line feed of its
  // paragraph in place.
  EXPECT_EQ(sent["requests"][0]["deleteContentRange"]["range"], Json({{"endIndex", 101}, {"startIndex", 100}}));
  EXPECT_TRUE(sent["requests"][1]["insertInlineImage"]["uri"].get<std::string>().ends_with("/download"));
  EXPECT_EQ(uploads(), 1u);
  // The uploaded picture is needed only until the batch has been applied, so it is deleted after
  // success too.
  EXPECT_EQ(deletions(), 1u);
  EXPECT_TRUE(renderer_windows().empty());
  EXPECT_TRUE(events_->named("pptx-file-changed").empty());  // the preview shows something else
}

// Edits that cannot be planned fail one by one while the commit still answers. Index 0 lies before
// the first valid index, 1, and 500 lies past the last editable one, 119.
TEST_F(GdocsCommit, NothingToWrite) {
  auto failed = commit({Json{{"op", "insert_text"}, {"index", 0}, {"text", "x"}}, insert_chart(500)});
  ASSERT_TRUE(failed) << failed.error().second;
  EXPECT_EQ((*failed)["requests"], 0);
  EXPECT_EQ((*failed)["written"], false);
  EXPECT_EQ((*failed)["edits"][0]["status"], "failed");
  EXPECT_EQ((*failed)["edits"][1]["status"], "failed");

  auto empty = commit({});
  ASSERT_TRUE(empty);
  EXPECT_EQ((*empty)["edits"], Json::array());
  EXPECT_EQ((*empty)["requests"], 0);

  // A range 5..5 holds no text. The edit is valid but yields no request, so it is "unchanged" and
  // not "failed".
  auto point = commit({Json{{"op", "delete_range"}, {"start_index", 5}, {"end_index", 5}}});
  ASSERT_TRUE(point);
  EXPECT_EQ((*point)["edits"][0], Json({{"edit", 1}, {"ops", Json::array()}, {"status", "unchanged"}}));
  EXPECT_FALSE(point->contains("notes"));
  // The revision is reported from the read that follows a write, so a call that writes nothing
  // leaves it out.
  EXPECT_FALSE(point->contains("revision_id"));

  EXPECT_EQ(uploads(), 0u);
  // One read for each of the three commits, with no batch and no read-back.
  EXPECT_EQ(docs_calls(), (std::vector<std::string>(3, "GET " + doc_)));
}

TEST_F(GdocsCommit, ReferencesThatNameNoDocument) {
  auto none = commit({Json{{"op", "insert_text"}}}, false, std::string(" "));
  EXPECT_EQ(none.error(), GoogleFailure(400, "Pass document_url (a Google Docs URL) or a gdocs: ref."));
  auto slides = commit({}, false, std::string("https://docs.google.com/presentation/d/abc/edit"));
  ASSERT_FALSE(slides);
  EXPECT_EQ(slides.error().first, 400);
  // Access is granted but no such document is stored, so this is a 404 for an absent document and
  // not a 400 for a bad reference.
  google_.grant("nope");
  auto missing = commit({}, false, std::string("gdocs:nope"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().first, 404);
  EXPECT_TRUE(docs_.batch_bodies().empty());
}

// A dry run does everything up to the upload: it plans, counts the requests it would send and
// renders the chart to a local file. The log therefore holds one read and the upload count stays
// at zero.
TEST_F(GdocsCommit, DryRunRendersButWritesNothing) {
  auto reply = commit({insert_chart(3), Json{{"op", "replace_all_text"}, {"find", "Q3"}}}, true);
  ASSERT_TRUE(reply) << reply.error().second;
  EXPECT_EQ((*reply)["dry_run"], true);
  EXPECT_EQ((*reply)["written"], false);
  EXPECT_EQ((*reply)["requests"], 2);
  EXPECT_EQ((*reply)["edits"][1], Json({{"edit", 2}, {"ops", Json::array()}, {"status", "planned"}}));
  const Json& chart = (*reply)["edits"][0];
  EXPECT_EQ(chart["status"], "planned");
  const fs::path preview = chart.at("preview_png").get<std::string>();
  EXPECT_TRUE(preview.filename().string().starts_with("halvestrom-dry-run-"));
  // The preview shows document content, so the file must be readable by its owner alone, in a
  // folder closed to other users. The mask 0777 drops the file type bits that stat returns with
  // the permissions.
  struct stat file {}, folder {};
  ASSERT_EQ(::stat(preview.c_str(), &file), 0);
  ASSERT_EQ(::stat(preview.parent_path().c_str(), &folder), 0);
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  std::string bytes(static_cast<std::size_t>(file.st_size), '\0');
  {
    std::FILE* f = std::fopen(preview.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
  }
  // Two checks, because the read can succeed on a picture without chart data. The title shows that
  // the preview carries the data it was drawn from.
  auto data = documents::png_chart_data(bytes);
  ASSERT_TRUE(data && *data);
  EXPECT_EQ((**data)["title"], "Revenue");
  // One window for the chart; the text replacement needs no rendering.
  EXPECT_EQ(page_->windows_opened().size(), 1u);
  EXPECT_EQ(uploads(), 0u);
  EXPECT_EQ(docs_calls(), (std::vector<std::string>{"GET " + doc_}));
}

// Uploads happen before the batch, so a refusal can still stop the whole commit. The second of two
// is refused: two were asked for, the one that succeeded is deleted, and no batch is sent.
TEST_F(GdocsCommit, AFailedUploadDeletesTheEarlierOnesAndWritesNothing) {
  docs_.refuse_upload(2);
  auto reply = commit({insert_chart(3), insert_chart(50)});
  ASSERT_FALSE(reply);
  EXPECT_NE(reply.error().second.find("bucket"), std::string::npos) << reply.error().second;
  EXPECT_EQ(uploads(), 2u);
  EXPECT_EQ(deletions(), 1u);
  EXPECT_TRUE(docs_.batch_bodies().empty());
  EXPECT_TRUE(renderer_windows().empty());
}

TEST_F(GdocsCommit, ARevisionConflictIs409AndStillDeletesTheUploads) {
  // The revision moves between the read and the batch, so the required rev-1 no longer matches and
  // nothing is applied.
  docs_.change_revision_before_write(doc_);
  auto reply = commit({insert_chart(3)});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), GoogleFailure(409, "The document changed while Hub was writing to it. Nothing from this "
                                              "call was written; inspect it again and retry."));
  EXPECT_EQ(uploads(), 1u);
  // Clean-up must also run on the failure path, or the picture would stay in the bucket.
  EXPECT_EQ(deletions(), 1u);
}

TEST_F(GdocsCommit, ReplacementCountsAndTheirNotes) {
  docs_.set_occurrences("zzz", 0);
  docs_.set_occurrences("Revenue", 3);
  // An empty revision makes letter_document leave revisionId out; storing it replaces the document
  // from SetUp.
  Json unrevisioned = letter_document(doc_, fake_.base_url() + "/__pictures/chart.png", "");
  docs_.put_document(doc_, unrevisioned);
  // The style request goes first in the batch, so replies to the replacements start at request 1.
  // The counts 0 and 3 must still reach the second and third edit.
  auto reply = commit({Json{{"op", "format_text"}, {"start_index", 1}, {"end_index", 5}, {"bold", true}},
                       Json{{"op", "replace_all_text"}, {"find", "zzz"}},
                       Json{{"op", "replace_all_text"}, {"find", "Revenue"}, {"replace", "Sales"}}});
  ASSERT_TRUE(reply) << reply.error().second;
  EXPECT_EQ((*reply)["edits"][1]["occurrences"], 0);
  EXPECT_EQ((*reply)["edits"][1]["status"], "applied");
  EXPECT_EQ((*reply)["edits"][2]["occurrences"], 3);
  // Notes number edits from 0, as in edits[1], while the "edit" field of a result counts from 1.
  // Finding nothing is a note and not a failure.
  EXPECT_EQ((*reply)["notes"], Json::array({"edits[1] replace_all_text found nothing to replace."}));
  EXPECT_FALSE(docs_.batch_bodies().at(0).contains("writeControl"));  // the document had no revision
}

// The write succeeded, so the edit stays "applied"; "verified" says separately whether the picture
// read back still carries its chart data. The new id is not fixed here, so only its prefix is
// compared.
TEST_F(GdocsCommit, APictureThatLostItsChartDataIsNotVerified) {
  docs_.drop_chart_data(true);
  auto reply = commit({insert_chart(3)});
  ASSERT_TRUE(reply) << reply.error().second;
  EXPECT_EQ((*reply)["edits"][0]["status"], "applied");
  EXPECT_EQ((*reply)["edits"][0]["verified"], false);
  EXPECT_TRUE((*reply)["edits"][0]["chart_ref"].get<std::string>().starts_with("gdocs:" + doc_ + "/kix.new"));
}

// By the time the read-back fails the batch has been applied. An error would suggest that nothing
// was written and a retry would insert the chart again, so the reply keeps written true and omits
// the fields that depend on the second read.
TEST_F(GdocsCommit, AFailedReadBackIsANote) {
  docs_.fail_reads_after_write(true);
  auto reply = commit({insert_chart(3)});
  ASSERT_TRUE(reply) << reply.error().second;
  EXPECT_EQ((*reply)["written"], true);
  EXPECT_EQ((*reply)["edits"][0]["verified"], false);
  ASSERT_EQ((*reply)["notes"].size(), 1u);
  EXPECT_TRUE((*reply)["notes"][0].get<std::string>().starts_with("written, but reading it back failed: "));
  EXPECT_FALSE(reply->contains("revision_id"));
  EXPECT_FALSE(reply->contains("end_index"));
}

TEST_F(GdocsCommit, ThePreviewReloadsOnlyWhenItShowsTheDocument) {
  {
    // The inner block releases the lock before the commit, which has to look at the active
    // presentation itself.
    auto data = projects::presentations_state().lock();
    ASSERT_TRUE(data);
    (*data)->active = projects::ActivePresentation{doc_, "", true, nullptr};
  }
  ASSERT_TRUE(commit({Json{{"op", "insert_text"}, {"index", 3}, {"text", "x"}}}));
  // A dry run on the shown document must not cause a reload, so the log below holds one event,
  // from the real write.
  ASSERT_TRUE(commit({}, true));
  settle();
  EXPECT_EQ(events_->named("pptx-file-changed"), std::vector<Json>{Json({{"preview_ref", "gdocs:" + doc_}})});
}

TEST_F(GdocsCommit, InspectListsTheChartAndCachesItsPicture) {
  api::GDocsInspectBody body;
  body.preview_ref = "gdocs:" + doc_;
  auto reply = run(gdocs_inspect(app(), body));
  ASSERT_TRUE(reply) << reply.error().second;
  EXPECT_EQ((*reply)["images"][0]["chart_ref"], "gdocs:" + doc_ + "/kix.chart1");
  // The heading, the image and the closing text; the section break at the start of the body is not
  // a paragraph.
  EXPECT_EQ((*reply)["paragraphs"].size(), 3u);
  EXPECT_EQ(gdocs_cached_image_chart(doc_, "kix.chart1"), kChart);
  // The second inspection finds the picture's chart data under the same document and image id, so
  // the fetch count stays at 1.
  ASSERT_TRUE(run(gdocs_inspect(app(), body)));
  EXPECT_EQ(fake_.count("/__pictures/chart.png"), 1u);  // read once per run

  api::GDocsInspectBody blank;
  blank.document_url = "";
  EXPECT_EQ(run(gdocs_inspect(app(), blank)).error().first, 400);
}

}  // namespace docs_commit_test
}  // namespace pelnor::google::targets

namespace pelnor::google::targets {
namespace docs_commit_test {

using GdocsEditorProfileCommand = docs_test::DocsHubFixture;

// Both answers are JSON: the slides profile is an object with tools, and the refusal is a bare
// JSON string, which is why it is parsed before it is compared.
TEST_F(GdocsEditorProfileCommand, AnswersSlidesAndRefusesOtherKinds) {
  const platform::Reply slides = invoke("google_editor_profile", Json{{"kind", "gslides"}});
  ASSERT_TRUE(slides.ok) << slides.json;
  EXPECT_TRUE(Json::parse(slides.json).contains("tools"));
  const platform::Reply docs = invoke("google_editor_profile", Json{{"kind", "gdocs"}});
  EXPECT_FALSE(docs.ok);
  EXPECT_EQ(Json::parse(docs.json), "No editor profile for gdocs.");
}

}  // namespace docs_commit_test
}  // namespace pelnor::google::targets
