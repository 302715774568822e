// Google Slides commits: a Hub on the headless shell with the fake chart page (which exports real
// chart PNGs), against the loopback fake of the account service's bucket and of Google, whose
// batchUpdate applies pictures by copying them from their addresses.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "api/handlers/bridge_charts.h"
#include "base/async.h"
#include "base/json.h"
#include "bridge/bridge_ops.h"
#include "google/google_tokens.h"
#include "google/targets/chart_sessions.h"
#include "google/targets/commit.h"
#include "google/targets/commit_reply.h"
#include "google/targets/commit_route.h"
#include "google/targets/placement.h"
#include "testing/fake_account_service.h"
#include "testing/fake_google.h"
#include "testing/shell/fake_chart_page.h"
#include "tests/app/google/targets/google_hub_fixture.h"

namespace pelnor::google::targets {
namespace commit_test {

using base::json::Json;
using targets_test::sized_picture;
using Script = testing::FakeAccountService::Script;
using namespace std::chrono_literals;

// Carried by the picture c1 in the deck, so replacing c1 or borrowing from it must report the
// title Revenue.
const Json kChart{{"chartType", "bar"}, {"title", "Revenue"}};
// Here the title is an object with a text, unlike the plain string in kChart; replies still show
// the title as a plain string.
const Json kNewChart{{"chartType", "line"}, {"title", Json{{"text", "Sales"}}}};

// Builds an edit with one op that places a chart of 320 x 180 at 10, 10. Slides are counted from
// 1, so slide 2 is the empty s2. Committing it needs a rendered picture and an upload.
Json insert_chart_edit(int slide, Json chart = kNewChart) {
  return Json{{"slide", slide},
              {"ops", Json::array({Json{{"op", "insert_chart"}, {"name", "Sales"}, {"chart_data", std::move(chart)},
                                        {"x", 10}, {"y", 10}, {"width", 320}, {"height", 180}}})}};
}

// Builds an edit that carries no picture, so it reaches the deck without an upload. Tests use it
// as the edit that should go through while another one fails.
Json text_box_edit(int slide, std::string text = "Hello") {
  return Json{{"slide", slide},
              {"ops", Json::array({Json{{"op", "add_text_box"}, {"text", std::move(text)}, {"x", 10}, {"y", 20},
                                        {"width", 200}, {"height", 50}}})}};
}

// Runs whole commits against a deck made for each test: s1 holds the picture c1 with chart data
// and p1 without, and s2 is empty. A test may queue scripted answers, commits a request, then
// compares the reply with the requests the fakes received and with the chart sessions left.
class GslidesWrite : public targets_test::GoogleHubFixture {
 protected:
  // The deck id contains the test name, which keeps decks and sessions of different tests apart.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start_signed_in(fake_));
    deck_ = "write-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
    google_.grant(deck_);
    const std::string pictures = targets_test::put_chart_and_plain_pictures(google_, fake_, kChart);
    // At 9525 EMU to a pixel, the page of 9144000 x 5143500 EMU measures 960 x 540 pixels, the
    // unit in which the edits give their positions. The revision rev-1 is what the first write of
    // a commit has to name.
    google_.put_presentation(
        deck_, Json{{"presentationId", deck_},
                    {"revisionId", "rev-1"},
                    {"layouts", Json::array({Json{{"objectId", "layout-blank"}, {"layoutProperties", Json{{"name", "BLANK"}}}}})},
                    {"pageSize", Json{{"width", Json{{"magnitude", 9144000}, {"unit", "EMU"}}},
                                      {"height", Json{{"magnitude", 5143500}, {"unit", "EMU"}}}}},
                    {"slides", Json::array({Json{{"objectId", "s1"},
                                                 {"pageElements",
                                                  Json::array({sized_picture("c1", pictures + "chart.png", "Sales"),
                                                               sized_picture("p1", pictures + "plain.png")})}},
                                            Json{{"objectId", "s2"}, {"pageElements", Json::array()}}})}});
    // Cleared last, so that the counts in a test cover only what its own commits sent.
    google_.clear_log();
  }
  // Some tests leave sessions open on purpose. They are kept outside the fixture, so they are
  // closed here before the base class teardown.
  void TearDown() override {
    close_deck_chart_sessions();
    GoogleHubFixture::TearDown();
  }

  std::string chart_ref(std::string slide, std::string image) const {
    return "gslides:" + deck_ + "/" + slide + "/" + image;
  }
  // The counting id source makes the ids of new objects predictable: the first inserted chart
  // becomes hv_00000000000000000001, which the tests can then name in their expectations.
  GslidesCommitRequest request(std::vector<Json> edits, std::vector<std::string> refs = {}, bool dry_run = false) const {
    GslidesCommitRequest r;
    r.target = deck_;
    r.slide_edits = std::move(edits);
    r.chart_refs = std::move(refs);
    r.dry_run = dry_run;
    r.ids = deck::gslides_counting_ids();
    return r;
  }
  // Waits for the commit to finish, so replies and logs can be compared right after it returns.
  api::ApiResult<Json> commit(GslidesCommitRequest r) { return run(gslides_commit(app(), std::move(r))); }
  // Gives the uploads, batch writes and deletions in the order they happened. Lines about an
  // object in the bucket are cut right after "/__bucket/", which is 10 characters long, so "PUT
  // /__bucket/1" becomes "PUT /__bucket/" and the object's number does not matter.
  std::vector<std::string> bucket_calls() const {
    std::vector<std::string> out;
    for (const std::string& line : google_.log())
      if (line.find("/api/bucket/") != std::string::npos || line.starts_with("PUT /__bucket/") ||
          line.find(":batchUpdate") != std::string::npos)
        out.push_back(line.substr(0, line.find("/__bucket/") == std::string::npos ? std::string::npos
                                                                                   : line.find("/__bucket/") + 10));
    return out;
  }
  // Counts log lines that contain the text anywhere, each line once. A short text such as
  // "/api/bucket/" therefore covers both the requests for an upload address and the deletions.
  std::size_t count_in_log(std::string_view what) const {
    const auto log = google_.log();
    return static_cast<std::size_t>(
        std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.find(what) != std::string::npos; }));
  }
  // The bodies of the batchUpdate requests sent, refused ones included.
  std::vector<Json> batch_requests() const {
    std::vector<Json> out;
    // A body that is not JSON is kept as null instead of being skipped, so the size of the list
    // stays the number of requests sent.
    for (const auto& r : fake_.requests())
      if (r.path == batch_path()) out.push_back(r.json.value_or(Json(nullptr)));
    return out;
  }
  // Matches the whole path exactly, unlike count_in_log, and returns the full requests so that
  // their bodies can be examined.
  std::vector<testing::FakeAccountService::Request> requests_to(std::string_view path) const {
    std::vector<testing::FakeAccountService::Request> out;
    for (const auto& r : fake_.requests())
      if (r.path == path) out.push_back(r);
    return out;
  }
  std::string batch_path() const { return "/v1/presentations/" + deck_ + ":batchUpdate"; }
  // Builds the error body in the form Google uses. The HTTP status of the answer is set separately
  // in the Script; the status word tells a revision conflict (FAILED_PRECONDITION) from a bad
  // request (INVALID_ARGUMENT).
  static Json refusal(std::string status, std::string message) {
    return Json{{"error", Json{{"code", 400}, {"message", std::move(message)}, {"status", std::move(status)}}}};
  }
  // Returns the label of the window. ASSERT macros need a function returning void, so a failed
  // opening is recorded with EXPECT and gives an empty label. The reference must parse, since its
  // result is dereferenced unchecked.
  std::string open_session(const std::string& slide, const std::string& image) {
    const api::ApiResult<std::string> opened = run(gslides_open_chart(app(), *gslides_chart_ref_parse(chart_ref(slide, image))));
    EXPECT_TRUE(opened.has_value());
    return opened.value_or("");
  }
  // A missing session is recorded as a failure, so the false returned for it cannot pass for a
  // session without unwritten changes.
  bool session_unwritten(const std::string& ref) const {
    const Json report = gslides_sessions_report(app());
    for (const auto& s : report.at("sessions"))
      if (s.at("chart_ref") == ref) return s.at("unwritten_changes").get<bool>();
    ADD_FAILURE() << "no session for " << ref;
    return false;
  }

  // google_ is built on fake_, so this order of declaration is required.
  testing::FakeAccountService fake_;
  testing::FakeGoogle google_{fake_};
  std::string deck_;
};

TEST_F(GslidesWrite, NothingToDoReadsTheDeckAndWritesNothing) {
  auto reply = commit(request({}));
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  // The whole reply is compared, so this also proves that keys about changes, such as
  // slides_changed or notes, are absent when nothing was written.
  EXPECT_EQ(*reply, (Json{{"charts", Json::array()},
                          {"dry_run", false},
                          {"presentation_url", "https://docs.google.com/presentation/d/" + deck_ + "/edit"},
                          {"preview_ref", "gslides:" + deck_},
                          {"written", false}}));
  EXPECT_EQ(count_in_log(":batchUpdate"), 0u);
  EXPECT_EQ(count_in_log("GET /v1/presentations/" + deck_), 1u);
}

// Goes through the ways a request can name its deck: directly, by address, through a chart
// reference, and through the fields of the commit route. Only the outcome of finding the deck
// matters here, so the requests carry no edits.
TEST_F(GslidesWrite, TargetsAndTheirRefusals) {
  GslidesCommitRequest none;
  EXPECT_EQ(commit(none).error(), (api::ApiFailure{400, "Pass presentation_url (a Google Slides URL) or a gslides: ref."}));
  // A blank target with a chart reference takes the deck from that reference.
  GslidesCommitRequest blank;
  blank.target = "   ";
  blank.chart_refs = {chart_ref("s1", "p1")};
  auto from_ref = commit(blank);
  ASSERT_TRUE(from_ref.has_value()) << from_ref.error().message;
  EXPECT_EQ(from_ref->at("preview_ref"), "gslides:" + deck_);
  // p1 carries no chart data, so its row fails while the commit itself succeeds. That shows the
  // deck was found through the reference without writing to it.
  EXPECT_EQ(from_ref->at("charts")[0].at("status"), "failed");
  // The deck named by its address still answers with its reference.
  GslidesCommitRequest by_url;
  // The part after # names a slide and must not end up in the deck id.
  by_url.target = "https://docs.google.com/presentation/d/" + deck_ + "/edit#slide=id.s1";
  auto via_url = commit(by_url);
  ASSERT_TRUE(via_url.has_value()) << via_url.error().message;
  EXPECT_EQ(via_url->at("preview_ref"), "gslides:" + deck_);
  // Through the route, a blank address beside a preview_ref commits to the deck it names.
  api::FileCommitBody body;
  body.presentation_url = " ";
  body.preview_ref = "gslides:" + deck_;
  ASSERT_TRUE(file_commit_targets_gslides(body));
  auto blank_url = commit(file_commit_gslides_request(body));
  ASSERT_TRUE(blank_url.has_value()) << blank_url.error().message;
  EXPECT_EQ(blank_url->at("preview_ref"), "gslides:" + deck_);
  // An absent address has to behave like the blank one above: both leave the choice to
  // preview_ref.
  body.presentation_url.reset();
  auto by_preview = commit(file_commit_gslides_request(body));
  ASSERT_TRUE(by_preview.has_value()) << by_preview.error().message;
  // A blank address alone names no deck.
  api::FileCommitBody nothing;
  nothing.presentation_url = " ";
  EXPECT_EQ(commit(file_commit_gslides_request(nothing)).error(),
            (api::ApiFailure{400, "Pass presentation_url (a Google Slides URL) or a gslides: ref."}));
  GslidesCommitRequest bad;
  bad.target = "not a deck!";
  EXPECT_EQ(commit(bad).error().status, 400);
  GslidesCommitRequest unknown;
  unknown.target = "no-such-deck-0123456789";
  // Access is granted, so the 404 comes from the missing presentation and not from a refused
  // permission.
  google_.grant("no-such-deck-0123456789");
  EXPECT_EQ(commit(unknown).error().status, 404);
}

TEST_F(GslidesWrite, InsertedChartIsUploadedWrittenOnceAndVerified) {
  // Both edits go to slide 2. They get a row each, but the slide is listed once in slides_changed
  // and in slides_after.
  auto reply = commit(request({insert_chart_edit(2), text_box_edit(2)}));
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  EXPECT_EQ(reply->at("written"), true);
  const std::string inserted = chart_ref("s2", "hv_00000000000000000001");
  ASSERT_EQ(reply->at("charts").size(), 1u) << reply->dump();
  EXPECT_EQ(reply->at("charts")[0], (Json{{"chart_ref", inserted}, {"inserted", true}, {"payload", "png"},
                                          {"status", "written"}, {"title", "Sales"}, {"verified", true}}));
  EXPECT_EQ(reply->at("slides_changed"), Json::array({2}));
  EXPECT_EQ(reply->at("slide_count"), 2);
  ASSERT_EQ(reply->at("slides_after").size(), 1u);
  EXPECT_TRUE(reply->at("revision_id").is_string());
  EXPECT_NE(reply->at("revision_id"), "rev-1");
  // The number of requests is reported by the dry run in the next test, not by a commit that was
  // written.
  EXPECT_FALSE(reply->contains("requests"));
  ASSERT_EQ(reply->at("slide_edits").size(), 2u);
  EXPECT_EQ(reply->at("slide_edits")[0].at("status"), "applied");
  EXPECT_EQ(reply->at("slide_edits")[0].at("edit"), 1);
  EXPECT_EQ(reply->at("slide_edits")[0].at("slide_id"), "s2");
  EXPECT_EQ(reply->at("slide_edits")[1].at("edit"), 2);
  // The order matters: the picture has to be in the bucket before the batch write, because Google
  // copies it from its address, and may be deleted only once that write is done.
  EXPECT_EQ(bucket_calls(), (std::vector<std::string>{"POST /api/bucket/presigned-url", "PUT /__bucket/",
                                                      "POST " + batch_path(), "DELETE /api/bucket/delete-file"}));
  const auto bodies = batch_requests();
  ASSERT_EQ(bodies.size(), 1u);
  // The write names the revision the plan was made from, so Google refuses it if the deck has
  // changed since.
  EXPECT_EQ(bodies[0].at("writeControl"), (Json{{"requiredRevisionId", "rev-1"}}));
  const Json& create = bodies[0].at("requests")[0].at("createImage");
  EXPECT_EQ(create.at("url"), fake_.base_url() + "/__bucket/1/download");
  // The chart was drawn at its placed size, and its renderer is gone.
  EXPECT_EQ(page_->chart_of(page_->windows_opened().back())->at("canvas").dump(), R"({"height":180.0,"width":320.0})");
  settle();
  EXPECT_TRUE(renderer_windows().empty());
}

// A dry run compiles the edits and renders the charts, but uploads and writes nothing. Its
// pictures are left as local files for the caller.
TEST_F(GslidesWrite, DryRunPlansRendersAndLeavesTheDeckAlone) {
  // Copies the stored deck, so the comparison after the commit is with its earlier state and not
  // with the same object.
  const Json before = *google_.presentation(deck_);
  auto reply = commit(request({insert_chart_edit(2)}, {chart_ref("s1", "c1")}, true));
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  EXPECT_EQ(*google_.presentation(deck_), before);
  EXPECT_EQ(count_in_log(":batchUpdate"), 0u);
  EXPECT_EQ(count_in_log("/api/bucket/"), 0u);
  EXPECT_EQ(reply->at("dry_run"), true);
  EXPECT_EQ(reply->at("written"), false);
  EXPECT_EQ(reply->at("requests"), 3);  // createImage and its name, one replaceImage
  EXPECT_EQ(reply->at("slides_changed"), Json::array({1, 2}));
  for (const char* key : {"notes", "revision_id", "slide_count", "slides_after"}) EXPECT_FALSE(reply->contains(key)) << key;
  const Json& charts = reply->at("charts");
  ASSERT_EQ(charts.size(), 2u);
  // Rows of replaced charts come before rows of inserted ones, so c1 is first although the insert
  // was passed as an edit.
  EXPECT_EQ(charts[0].at("chart_ref"), chart_ref("s1", "c1"));
  EXPECT_EQ(charts[0].at("status"), "rendered");
  EXPECT_EQ(charts[0].at("png_px"), (Json{{"height", 320}, {"width", 640}}));  // 160 x 80 px placed, drawn at 4x
  EXPECT_EQ(charts[1].at("inserted"), true);
  for (const Json& row : charts) {
    // Each row names its own preview file. Masking with 0777 drops the file type bits, leaving
    // 0600: only the owner may read or write it. The commit does not delete these files, so the
    // test removes them.
    const std::filesystem::path path = row.at("preview_png").get<std::string>();
    EXPECT_TRUE(path.filename().string().starts_with("halvestrom-dry-run-"));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::filesystem::remove(path);
  }
  EXPECT_EQ(reply->at("slide_edits")[0].at("status"), "planned");
}

// Calls the preparation step directly, once per mode, with an edit whose picture is a file on disk
// instead of a chart to be rendered.
TEST_F(GslidesWrite, APlacementGetsThePlaceholderInADryRunAndAnUploadOtherwise) {
  const std::filesystem::path picture = home_.home() / "picture.png";
  std::ofstream(picture, std::ios::binary) << testing::fake_chart_png(std::nullopt);
  for (const bool dry_run : {true, false}) {
    // This local hides the fixture's run function, which is why the call below is written with
    // this->run.
    SlidesCommitRun run(app());
    run.dry_run = dry_run;
    run.presentation_id = deck_;
    PreparedSlideEdit edit;
    // The url starts empty at index 1, and request_index 1 in the placement points there. The
    // index counts all requests of the edit, so the createShape before it has to be included.
    edit.requests = {Json{{"createShape", Json::object()}}, Json{{"createImage", Json{{"objectId", "pic"}, {"url", ""}}}}};
    deck::GslidesPendingImage placement;
    placement.source_path = picture.string();
    placement.object_id = "pic";
    placement.request_index = 1;
    edit.placements.push_back(placement);
    ASSERT_TRUE(this->run(gslides_prepare_placements(run, edit)).has_value());
    const Json url = edit.requests[1].at("createImage").at("url");
    // The dry run fills in a fixed placeholder address and records no upload. The real run uses
    // the download address of the upload it has just made.
    EXPECT_EQ(url, dry_run ? Json("https://dry-run.invalid/chart.png") : Json(run.uploads.at(0).download_url));
    EXPECT_EQ(run.uploads.size(), dry_run ? 0u : 1u);
    EXPECT_TRUE(edit.inserts.empty());  // a picture file is no chart
  }
}

// Replaces c1 with a fresh rendering of its own data, without any slide edits.
TEST_F(GslidesWrite, ReplacedChartIsWrittenVerifiedAndItsSessionClosed) {
  const std::string ref = chart_ref("s1", "c1");
  auto reply = commit(request({}, {ref}));
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  EXPECT_EQ(reply->at("written"), true);
  const Json& row = reply->at("charts")[0];
  EXPECT_EQ(row.at("status"), "written");
  EXPECT_EQ(row.at("verified"), true);
  EXPECT_EQ(row.at("payload"), "png");
  EXPECT_EQ(row.at("title"), "Revenue");
  // c1 is placed at 160 x 80 pixels and drawn at four times that: 4 x 160 = 640 and 4 x 80 = 320.
  EXPECT_EQ(row.at("png_px"), (Json{{"height", 320}, {"width", 640}}));
  EXPECT_FALSE(row.contains("placed_check"));
  EXPECT_EQ(reply->at("slides_changed"), Json::array({1}));
  // Without slide edits, neither their rows nor the slide count are reported, while slides_changed
  // still is.
  EXPECT_FALSE(reply->contains("slide_edits"));
  EXPECT_FALSE(reply->contains("slide_count"));
  const auto bodies = batch_requests();
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0].at("requests")[0],
            (Json{{"replaceImage", Json{{"imageObjectId", "c1"}, {"imageReplaceMethod", "CENTER_INSIDE"},
                                        {"url", fake_.base_url() + "/__bucket/1/download"}}}}));
  // Rendering opened a session for c1. Once the picture is written the session has nothing left to
  // keep, so the commit closes it.
  EXPECT_EQ(gslides_sessions_report(app()).at("sessions"), Json::array());
}

// Five references that fail for different reasons must each give a failed row in the order they
// were sent, while the commit itself still answers.
TEST_F(GslidesWrite, UnusableChartReferencesGiveFailedRowsOnly) {
  auto state = api::handlers::app_bridge_state(app());
  state->extension_connected = true;
  {
    // Puts the extension's state in place by hand: a connection that is not syncing and a browser
    // session on slide s2, joined by the same bridge_id and seen just now, so that it counts as
    // open.
    windows::BrowserConnection connection;
    connection.connection_id = "conn-1";
    connection.bridge_id = "bridge-1";
    connection.syncing = false;
    (*state->browser_connections.lock())->insert_or_assign("conn-1", connection);
    windows::BrowserSession session;
    session.bridge_id = "bridge-1";
    session.session_id = "sess-1";
    session.presentation_id = deck_;
    session.slide_id = "s2";
    session.last_seen_ms = bridge::now_ms(*state);
    (*state->browser_sessions.lock())->insert_or_assign("sess-1", session);
  }
  const std::string other = "gslides:other-deck/s1/c1";
  auto reply = commit(request({}, {other, chart_ref("s2", "c9"), chart_ref("s1", "c9"), chart_ref("s1", "p1"), "nope"}));
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  EXPECT_EQ(reply->at("written"), false);
  const Json& rows = reply->at("charts");
  ASSERT_EQ(rows.size(), 5u);
  // A reference to another deck fails its own row and does not redirect the commit, since the
  // target was given.
  EXPECT_EQ(rows[0].at("error"), other + " belongs to a different presentation.");
  // The image c9 does not exist on s2 either, yet the row reports the chart open in the extension:
  // that check comes before the image is looked up.
  EXPECT_EQ(rows[1].at("error"),
            "this slide has a chart open in the Chrome extension (ce:sess-1); save or close it there first, or edit it "
            "through ce:sess-1.");
  EXPECT_EQ(rows[2].at("error"), chart_ref("s1", "c9") + ": the presentation has no such image.");
  EXPECT_EQ(rows[3].at("error"), chart_ref("s1", "p1") +
                                     " (\"p1\"): its image carries no Halvestrom chart data. Rebuild it with "
                                     "update_presentation: insert_chart with replace set to this shape.");
  // Text that is no reference at all is quoted back in its row.
  EXPECT_TRUE(rows[4].at("error").get<std::string>().starts_with("\"nope\" is not a Google Slides chart ref"));
  for (const Json& row : rows) EXPECT_EQ(row.at("status"), "failed");
  EXPECT_EQ(count_in_log(":batchUpdate"), 0u);
  EXPECT_FALSE(reply->contains("slides_changed"));
  (*state->browser_sessions.lock())->clear();
  (*state->browser_connections.lock())->clear();
  // Puts the bridge back as it was before the test, with no browser sessions and no extension.
  state->extension_connected = false;
}

TEST_F(GslidesWrite, OneRefusedEditAnswersTheErrorAndTwoGoOneByOneUnderTheRevisionGuard) {
  // Scripted answers are used up by the next matching requests in order. A commit of one edit has
  // nothing to split, so the refusal becomes its error, a 502.
  fake_.enqueue("POST", batch_path(), Script{400, base::json::write(refusal("INVALID_ARGUMENT", "bad request"))});
  auto one = commit(request({text_box_edit(1)}));
  ASSERT_FALSE(one.has_value());
  EXPECT_EQ(one.error().status, 502);
  // A text box has no picture, so there is no upload to delete.
  EXPECT_EQ(count_in_log("DELETE /api/bucket/delete-file"), 0u);

  // Both logs are cleared because count_in_log reads the one of google_, while batch_requests
  // reads the requests of fake_.
  google_.clear_log();
  fake_.clear_log();
  fake_.enqueue("POST", batch_path(), Script{400, base::json::write(refusal("INVALID_ARGUMENT", "bad request"))});
  // Only the combined write is refused. The two edits are then sent separately and both succeed,
  // which makes three batch requests, and the refusal remains as a note.
  auto two = commit(request({text_box_edit(1, "A"), insert_chart_edit(2)}));
  ASSERT_TRUE(two.has_value()) << two.error().message;
  EXPECT_EQ(two->at("written"), true);
  ASSERT_EQ(two->at("notes").size(), 1u);
  EXPECT_TRUE(two->at("notes")[0].get<std::string>().starts_with("the combined write was refused (Google Slides answered 400"))
      << two->at("notes");
  EXPECT_EQ(two->at("slide_edits")[0].at("status"), "applied");
  EXPECT_EQ(two->at("slide_edits")[1].at("status"), "applied");
  const auto bodies = batch_requests();
  ASSERT_EQ(bodies.size(), 3u);
  // The fallback's first write carries the revision read at the start, the next one the revision
  // the first write left.
  EXPECT_EQ(bodies[1].at("writeControl").at("requiredRevisionId"), "rev-1");
  // The first single write changed the deck's revision. Sending rev-1 again would be refused as a
  // conflict caused by the commit itself.
  EXPECT_NE(bodies[2].at("writeControl").at("requiredRevisionId"), "rev-1");
  EXPECT_EQ(two->at("charts")[0].at("verified"), true);
  // The uploaded picture serves the refused combined write as well as the single one, so it is
  // deleted once, after the fallback is done.
  EXPECT_EQ(count_in_log("DELETE /api/bucket/delete-file"), 1u);
}

TEST_F(GslidesWrite, AConflictInTheFallbackFailsOnlyItsOwnRow) {
  // The first script refuses the combined write and the second meets edit A, sent alone, with a
  // conflict. Edit B gets the fake's ordinary answer and is applied, so the commit still returns a
  // reply with one failed row.
  fake_.enqueue("POST", batch_path(), Script{400, base::json::write(refusal("INVALID_ARGUMENT", "bad request"))});
  fake_.enqueue("POST", batch_path(), Script{400, base::json::write(refusal("FAILED_PRECONDITION", "The required revision ID 'rev-1' does not match the latest Revision."))});
  auto reply = commit(request({text_box_edit(1, "A"), text_box_edit(2, "B")}));
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  const Json& rows = reply->at("slide_edits");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (Json{{"edit", 1}, {"error", "The presentation changed while Hub was writing to it. Nothing from "
                                                  "this call was written; inspect it again and retry."},
                           {"status", "failed"}}));
  EXPECT_EQ(rows[1].at("status"), "applied");
  // The refused edit's slide still counts as changed.
  EXPECT_EQ(reply->at("slides_changed"), Json::array({1, 2}));
}

// A conflict on the combined write ends the commit instead of starting the edit-by-edit fallback,
// because the plan was made from an outdated deck. Everything already uploaded still has to be
// deleted before the error is returned.
TEST_F(GslidesWrite, RevisionConflictDeletesEveryUploadBeforeThe409) {
  fake_.enqueue("POST", batch_path(), Script{400, base::json::write(refusal("FAILED_PRECONDITION", "The required revision ID 'rev-1' does not match the latest Revision."))});
  // Two pictures are uploaded here, one for the inserted chart and one for the replaced c1; the
  // text box needs none.
  auto reply = commit(request({insert_chart_edit(2), text_box_edit(1)}, {chart_ref("s1", "c1")}));
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error(), (api::ApiFailure{409, "The presentation changed while Hub was writing to it. Nothing from "
                                                 "this call was written; inspect it again and retry."}));
  // One request only: the conflict is not retried.
  EXPECT_EQ(requests_to(batch_path()).size(), 1u);
  EXPECT_EQ(count_in_log("PUT /__bucket/"), 2u);
  EXPECT_EQ(count_in_log("DELETE /api/bucket/delete-file"), 2u);
}

TEST_F(GslidesWrite, AFailedSecondPlacementDropsItsEditButItsFirstUploadIsDeleted) {
  Json edit = insert_chart_edit(2);
  // The op is repeated so that this edit needs two uploads, the second of which can fail after the
  // first has succeeded.
  edit["ops"].push_back(edit["ops"][0]);
  // The first upload gets a known object and deletion token, so that the later deletion can be
  // tied to this picture.
  const std::string object = fake_.base_url() + "/__bucket/77";
  fake_.enqueue("POST", "/api/bucket/presigned-url",
                Script{200, base::json::write(Json{{"uploadUrl", object + "?X-Amz-Signature=s"},
                                                   {"downloadUrl", object + "/download"},
                                                   {"filename", "object-77.png"},
                                                   {"deletionToken", "del-77"}})});
  // This answers the request for the second upload. One missing picture drops the whole edit,
  // since its requests are sent together or not at all.
  fake_.enqueue("POST", "/api/bucket/presigned-url", Script{500, R"({"message":"bucket down"})"});
  auto reply = commit(request({edit, text_box_edit(1)}));
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  const Json& rows = reply->at("slide_edits");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].at("status"), "failed");
  EXPECT_EQ(rows[0].at("note"), "nothing from this edit was sent.");
  EXPECT_TRUE(rows[0].at("error").get<std::string>().starts_with("an image for this edit could not be prepared: "))
      << rows[0];
  EXPECT_EQ(rows[1].at("status"), "applied");
  // The first chart of the dropped edit was uploaded, but it never reached the deck and so gets no
  // row.
  EXPECT_EQ(reply->at("charts"), Json::array());
  EXPECT_EQ(count_in_log("PUT /__bucket/77"), 1u);
  const auto deletions = requests_to("/api/bucket/delete-file");
  ASSERT_EQ(deletions.size(), 1u);
  EXPECT_NE(deletions[0].body.find("del-77"), std::string::npos);
  const auto bodies = batch_requests();
  ASSERT_EQ(bodies.size(), 1u);
  // The only batch request holds the text box; no createImage of the dropped edit may slip into
  // it.
  for (const Json& r : bodies[0].at("requests")) EXPECT_FALSE(r.contains("createImage"));
}

TEST_F(GslidesWrite, EditsThatFailToCompileAreRolledBackAndSortedInPlace) {
  // The first op compiles and the second names a shape that does not exist, so the edit fails
  // halfway and the work of its first op has to be undone.
  Json half = text_box_edit(2, "Kept?");
  half["ops"].push_back(Json{{"op", "move"}, {"shape", "No such shape"}, {"x", 5}});
  // The three edits are a good one, one that fails halfway and one that is no known op. All get a
  // row, and the rows keep the numbering of the request.
  auto reply = commit(request({Json{{"op", "add_slide"}}, half, Json{{"oops", true}}}, {}, true));
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  const Json& rows = reply->at("slide_edits");
  ASSERT_EQ(rows.size(), 3u) << *reply;
  EXPECT_EQ(rows[0].at("edit"), 1) << *reply;
  EXPECT_EQ(rows[0].at("status"), "planned") << rows[0];
  EXPECT_EQ(rows[0].value("op", Json()), "add_slide");
  EXPECT_EQ(rows[1].at("edit"), 2);
  EXPECT_EQ(rows[1].at("status"), "failed");
  // Lists the text box op that had compiled before the failure; the note tells the caller that it
  // was undone.
  EXPECT_EQ(rows[1].at("applied_before_failure").size(), 1u);
  EXPECT_EQ(rows[1].at("note"), "the edit was rolled back; the ops above are not in the presentation.");
  EXPECT_EQ(rows[2].at("edit"), 3);
  // The third edit failed before any op was applied, so the key is left out instead of being an
  // empty list.
  EXPECT_FALSE(rows[2].contains("applied_before_failure"));
  // The added slide is in the planned deck; the rolled-back edit adds nothing to it.
  EXPECT_EQ(reply->at("slides_changed").size(), 1u);
}

TEST_F(GslidesWrite, ADroppedEditLeavesTheSlidesOfTheOthersWithTheirIds) {
  // The chart cannot be rendered, so its edit is dropped and the plan is compiled again without
  // it: the added slide keeps the id it was planned with and is still counted as changed.
  page_->export_elsewhere("/nonexistent/elsewhere.png");
  // add_slide compiles in both passes, and the insert fails only when its chart is rendered, after
  // the first plan was made.
  auto reply = commit(request({Json{{"op", "add_slide"}}, insert_chart_edit(1)}, {}, true));
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  const Json& rows = reply->at("slide_edits");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].at("status"), "planned");
  EXPECT_EQ(rows[1].at("status"), "failed");
  EXPECT_EQ(rows[1].at("note"), "nothing from this edit was sent.");
  // The deck starts with two slides, so the added one is number 3. Slide 1 is not listed, because
  // the only edit on it was dropped.
  EXPECT_EQ(reply->at("slides_changed"), Json::array({3}));
  EXPECT_EQ(reply->at("charts"), Json::array());
}

TEST_F(GslidesWrite, BorrowedChartData) {
  // From a chart of the deck itself: the insert carries that chart's data.
  Json borrowing{{"slide", 2},
                 {"ops", Json::array({Json{{"op", "insert_chart"}, {"from_chart_ref", chart_ref("s1", "c1")},
                                           {"x", 0}, {"y", 0}, {"width", 200}, {"height", 100}}})}};
  auto reply = commit(request({borrowing}, {}, true));
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  EXPECT_EQ(reply->at("slide_edits")[0].at("status"), "planned");
  ASSERT_EQ(page_->exports().size(), 2u);  // the warm-up, then the render
  // The dry run leaves its preview file on disk, so the test deletes it.
  std::filesystem::remove(reply->at("charts")[0].at("preview_png").get<std::string>());

  struct Case {
    std::string from;
    int status;
    std::string message;
  };
  // The first reference names no chart and is a bad request; the second names a picture that
  // exists but has no chart data.
  const std::vector<Case> cases = {
      {"pptx-file:", 400, ""},
      {chart_ref("s1", "p1"), 422, ""},
  };
  for (const Case& c : cases) {
    Json edit = borrowing;
    edit["ops"][0]["from_chart_ref"] = c.from;
    google_.clear_log();
    // These are real commits, yet the bucket is not touched: borrowed data is fetched before any
    // picture is rendered or uploaded. A failed lookup ends the whole commit instead of failing
    // one row.
    auto failed = commit(request({edit}));
    ASSERT_FALSE(failed.has_value()) << c.from;
    EXPECT_EQ(failed.error().status, c.status) << c.from << ": " << failed.error().message;
    EXPECT_EQ(count_in_log("/api/bucket/"), 0u);
  }
  // A chart_data key, even null, is kept as it is and nothing is looked up.
  Json kept = borrowing;
  // The edit then has no usable chart data and fails in its own row, while the commit still
  // answers, unlike the failed lookups above.
  kept["ops"][0]["chart_data"] = nullptr;
  auto compiled = commit(request({kept}, {}, true));
  ASSERT_TRUE(compiled.has_value());
  EXPECT_EQ(compiled->at("slide_edits")[0].at("status"), "failed");
}

// from_chart_ref may also be the label of an open chart window. The data is then asked from that
// window, not read from a picture in the deck.
TEST_F(GslidesWrite, BorrowedChartDataFromAHubChartWindow) {
  const std::string label = open_session("s1", "c1");
  Json borrowing{{"slide", 2},
                 {"ops", Json::array({Json{{"op", "insert_chart"}, {"from_chart_ref", label}, {"x", 0}, {"y", 0},
                                           {"width", 200}, {"height", 100}}})}};
  auto reply = commit(request({borrowing}));
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  EXPECT_EQ(reply->at("charts")[0].at("title"), "Revenue");
  EXPECT_EQ(reply->at("charts")[0].at("verified"), true);

  // The op itself succeeds but its result holds no chart data, which must end the commit with a
  // 400 and not insert an empty chart.
  page_->answer_op("get_chart_data", testing::FakeChartPage::OpAnswer{true, std::nullopt, Json{{"other", 1}}, false});
  auto none = commit(request({borrowing}));
  EXPECT_EQ(none.error(), (api::ApiFailure{400, label + " returned no chart data."}));
}

TEST_F(GslidesWrite, LayoutProblemsOfInsertedChartsBecomeNotesAndOfReplacedChartsPlacedChecks) {
  // This scripted answer applies to each chart checked in the commit, the two inserted ones and
  // the replaced one alike.
  page_->answer_op("check_chart",
                   testing::FakeChartPage::OpAnswer{true, std::nullopt,
                                                    Json{{"ok", false}, {"counts", Json{{"clipped", 2}}},
                                                         {"illegalBreaks", Json::array({"Q1"})}},
                                                    false});
  auto reply = commit(request({insert_chart_edit(2), insert_chart_edit(2)}, {chart_ref("s1", "c1")}));
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  const Json& notes = reply->at("notes");
  // Only the inserted charts give notes; the finding on the replaced chart stands in its own row
  // as placed_check.
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0], "the chart inserted as hv_00000000000000000001 has layout problems at its placed size (2 "
                      "clipped): [\"Q1\"]. Fix it with an edit on that chart_ref, or give it a larger frame.");
  // The two notes are alike up to the chart id, so comparing them as text shows that the one for
  // ...01 comes before the one for ...02.
  EXPECT_LT(notes[0].get<std::string>(), notes[1].get<std::string>());
  // The count {"clipped": 2} is turned into the text "2 clipped", the same wording the notes use.
  EXPECT_EQ(reply->at("charts")[0].at("placed_check"),
            (Json{{"found", "2 clipped"}, {"illegalBreaks", Json::array({"Q1"})}, {"ok", false}}));
}

TEST_F(GslidesWrite, EqualNotesOfTwoEditsAppearOnceAndEachRowKeepsItsOwn) {
  // The bullet "a." has no preset in Google Slides, so each edit made with this produces the same
  // note.
  const auto bulleted = [](int slide) {
    return Json{{"slide", slide},
                {"ops", Json::array({Json{{"op", "add_text_box"},
                                          {"paragraphs", Json::array({Json{{"text", "Point"}, {"bullet", "a."}}})},
                                          {"x", 10}, {"y", 20}, {"width", 200}, {"height", 50}}})}};
  };
  auto reply = commit(request({bulleted(1), bulleted(2)}));
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  const Json note = "Google Slides has no \"a.\" bullet preset; used the nearest one.";
  // The reply merges equal notes into one, while the rows below keep theirs, so a caller can still
  // see which edits it concerns.
  EXPECT_EQ(reply->at("notes"), Json::array({note}));
  for (const Json& row : reply->at("slide_edits")) EXPECT_EQ(row.at("notes"), Json::array({note})) << row;
}

// Follows one session through four commits. It may lose its unwritten mark or be closed only when
// its chart has really been written.
TEST_F(GslidesWrite, SessionsWithUnwrittenChangesSurviveACommitThatDidNotWriteThem) {
  const std::string ref = chart_ref("s1", "c1");
  (void)open_session("s1", "c1");
  // The mark alone is enough for this test; the chart in the window is not edited.
  gslides_mark_unwritten(*gslides_chart_ref_parse(ref));
  ASSERT_TRUE(session_unwritten(ref));
  // A dry run renders the session's chart and keeps it.
  auto dry = commit(request({}, {ref}, true));
  ASSERT_TRUE(dry.has_value());
  std::filesystem::remove(dry->at("charts")[0].at("preview_png").get<std::string>());
  EXPECT_TRUE(session_unwritten(ref));
  // A refused image write keeps it too.
  fake_.enqueue("POST", batch_path(), Script{400, base::json::write(refusal("INVALID_ARGUMENT", "bad request"))});
  // The three scripts answer in turn: the combined write is refused, the text box sent alone
  // succeeds, and the image write is refused. The commit therefore returns a reply in which only
  // the chart row failed.
  fake_.enqueue("POST", batch_path(), Script{200, R"({"replies":[{}]})"});
  fake_.enqueue("POST", batch_path(), Script{400, base::json::write(refusal("INVALID_ARGUMENT", "no images"))});
  auto refused = commit(request({text_box_edit(2)}, {ref}));
  ASSERT_TRUE(refused.has_value()) << refused.error().message;
  EXPECT_EQ(refused->at("charts")[0].at("status"), "failed");
  EXPECT_EQ(refused->at("charts")[0].at("error"), "the image write was refused; see notes.");
  EXPECT_TRUE(session_unwritten(ref));
  // The save route writes it and keeps the session, marked written.
  GslidesCommitRequest save;
  // No target is set, so the deck comes from the reference. from_save is what keeps the session
  // open after the write; the commit after this one lacks it and closes the session.
  save.chart_refs = {ref};
  save.from_save = true;
  auto saved = commit(save);
  ASSERT_TRUE(saved.has_value()) << saved.error().message;
  EXPECT_EQ(saved->at("charts")[0].at("status"), "written");
  EXPECT_FALSE(session_unwritten(ref));
  EXPECT_TRUE(gslides_has_session(app(), *gslides_chart_ref_parse(ref)));
  // A commit that wrote it closes it.
  auto written = commit(request({}, {ref}));
  ASSERT_TRUE(written.has_value());
  EXPECT_FALSE(gslides_has_session(app(), *gslides_chart_ref_parse(ref)));
}

TEST_F(GslidesWrite, ChartRowsFollowTheirReplacementWhateverTextWasSent) {
  // The text has spaces around it and lacks the gslides: prefix. The row returns it exactly as
  // sent, so its outcome has to be matched through the parsed reference and not by comparing
  // texts.
  const std::string loose = "  " + deck_ + "/s1/c1 ";
  GslidesCommitRequest r = request({}, {loose});
  auto reply = commit(r);
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  EXPECT_EQ(reply->at("charts")[0].at("chart_ref"), loose);
  EXPECT_EQ(reply->at("charts")[0].at("status"), "written");
  EXPECT_EQ(reply->at("charts")[0].at("verified"), true);
}

TEST_F(GslidesWrite, AFailedReadBackIsANoteAndTheReplyKeepsNoReadBackKeys) {
  google_.script_next_version(deck_, Json{{"presentationId", deck_}});
  // The two answers are used in order: the read at the start gets the deck as it stands, and the
  // read after the write gets the 503.
  fake_.enqueue("GET", "/v1/presentations/" + deck_, Script{200, base::json::write(*google_.presentation(deck_))});
  fake_.enqueue("GET", "/v1/presentations/" + deck_, Script{503, base::json::write(refusal("UNAVAILABLE", "down"))});
  auto reply = commit(request({text_box_edit(1)}, {chart_ref("s1", "c1")}));
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  EXPECT_EQ(reply->at("written"), true);
  // These values could only come from the deck read back, so they are left out instead of being
  // filled from the plan. For the same reason the chart row has no verified key.
  for (const char* key : {"slides_changed", "slides_after", "slide_count", "revision_id"})
    EXPECT_FALSE(reply->contains(key)) << key;
  EXPECT_TRUE(reply->at("notes")[0].get<std::string>().starts_with("written, but reading it back failed: "));
  EXPECT_FALSE(reply->at("charts")[0].contains("verified"));
}

TEST_F(GslidesWrite, AWrittenPictureThatIsGoneReadsMissing) {
  // The deck read back after the write still has slide s1 but no elements on it, so the replaced
  // c1 cannot be found. The row reports missing and unverified, while slide 1 still counts as
  // changed.
  google_.script_next_version(deck_, Json{{"presentationId", deck_}, {"slides", Json::array({Json{{"objectId", "s1"}}})}});
  auto reply = commit(request({}, {chart_ref("s1", "c1")}));
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  EXPECT_EQ(reply->at("charts")[0].at("payload"), "missing");
  EXPECT_EQ(reply->at("charts")[0].at("verified"), false);
  EXPECT_EQ(reply->at("slides_changed"), Json::array({1}));
}

TEST(GslidesWriteRows, EditRowsSortStablyByTheirNumber) {
  // Rows c, d and f have no whole number as their edit: it is absent, a string or 1.5. They sort
  // ahead of 1 and keep their given order, behind b with -1. Then come e with 1 and a with 3,
  // which gives bcdfea.
  std::vector<Json> rows = {Json{{"edit", 3}, {"k", "a"}}, Json{{"edit", -1}, {"k", "b"}}, Json{{"k", "c"}},
                            Json{{"edit", "2"}, {"k", "d"}}, Json{{"edit", 1}, {"k", "e"}}, Json{{"edit", 1.5}, {"k", "f"}}};
  edit_rows_sort(rows);
  std::string order;
  for (const Json& r : rows) order += r.at("k").get<std::string>();
  EXPECT_EQ(order, "bcdfea");
}

TEST(GslidesWriteRows, SlidesChangedCountsEditsReplacementsAndInsertsOnce) {
  GslidesDeck deck;
  // Builds slides s1 to s3 whose numbers match their ids, so the expected result can be read
  // directly from the ids below.
  for (std::size_t i = 1; i <= 3; ++i) {
    GslidesSlide slide;
    slide.object_id = "s" + std::to_string(i);
    slide.number = i;
    deck.slides.push_back(std::move(slide));
  }
  PreparedSlideEdit named;
  named.slide_id = "s3";
  PreparedSlideEdit unnamed;
  PreparedSlideEdit gone;
  gone.slide_id = "s9";
  ChartReplacement replaced;
  replaced.slide_id = "s1";
  // The edit and the insert both name s3, which is counted once, and the replacement adds s1. The
  // edit without a slide id and the one on s9, which the deck lacks, add nothing. The result is
  // ascending although s3 was named first.
  EXPECT_EQ(gslides_slides_changed(deck, {named, unnamed, gone}, {replaced}, {ChartInsert{"d", "s3", "x", ""}}),
            (std::vector<std::uint64_t>{1, 3}));
  // The row checks must answer false, not throw, for a null status and for a row that is not an
  // object.
  EXPECT_TRUE(chart_row_is_rendered(Json{{"status", "rendered"}}));
  EXPECT_FALSE(chart_row_is_written(Json{{"status", nullptr}}));
  EXPECT_FALSE(chart_row_is_written(Json::array()));
}

TEST(GslidesWriteRoute, WhichCommitABodyReaches) {
  struct Case {
    std::optional<std::string> url;
    std::optional<std::string> preview_ref;
    std::vector<std::string> chart_refs;
    bool gslides;
  };
  // The first field that is not blank decides, in the order address, preview_ref, chart
  // references. So a pptx-file preview_ref wins over a gslides chart reference, and a blank
  // address is passed over. Spaces before gslides: do not matter, and a body in which nothing
  // names a Google deck answers false.
  const std::vector<Case> cases = {
      {"https://docs.google.com/presentation/d/x/edit", std::nullopt, {}, true},
      {" ", "gslides:x", {}, true},
      {" ", std::nullopt, {}, false},
      {std::nullopt, " gslides:x", {}, true},
      {std::nullopt, "pptx-file:abc", {"gslides:x/s/i"}, false},
      {std::nullopt, std::nullopt, {"gslides:x/s/i"}, true},
      {std::nullopt, std::nullopt, {"pptx-file:a/1/2"}, false},
  };
  for (const Case& c : cases) {
    api::FileCommitBody body;
    body.presentation_url = c.url;
    body.preview_ref = c.preview_ref;
    body.chart_refs = c.chart_refs;
    EXPECT_EQ(file_commit_targets_gslides(body), c.gslides) << c.url.value_or("-") << " " << c.preview_ref.value_or("-");
  }
}

}  // namespace commit_test
}  // namespace pelnor::google::targets
