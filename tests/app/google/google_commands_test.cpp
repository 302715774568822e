// The page commands on Google files, called as a page calls them, against the fake.
#include <filesystem>
#include <fstream>

#include "base/fs.h"
#include "base/image.h"
#include "commands/table.h"
#include "google/google_calls.h"
#include "google/google_file_ids.h"
#include "google/gslides_deck_cache.h"
#include "google_fixture.h"
#include "projects/workspaces.h"
#include "templates/blank_presentation.h"
#include "tests/app/command_call.h"

namespace pelnor::google_test {
namespace {

namespace fs = std::filesystem;
using Access = testing::FakeGoogle::Access;
using Script = testing::FakeAccountService::Script;

// Runs commands by name through a real command table, so argument reading and reply writing are
// covered along with the Google code. The account service and Google are both played by the
// fixture's fakes.
class GoogleCommands : public GoogleFixture {
 protected:
  void SetUp() override {
    // The fixture has to be set up first, because installing the Google calls needs its app().
    GoogleFixture::SetUp();
    commands::register_google_commands(table_);
    commands::register_project_commands(table_);
    google::google_calls_install(app());
  }
  void TearDown() override {
    // The project is removed while the fixture still exists; its folder lies under the fixture's
    // home.
    remove_project(workspace_);
    GoogleFixture::TearDown();
  }
  platform::Reply call(std::string name, Json args) {
    return testing::call_command(table_, app(), std::move(name), std::move(args));
  }
  // Remembers the id so that TearDown can remove the project and google_files() can find it. One
  // test can therefore have one workspace at a time.
  std::string add_workspace() {
    workspace_ = add_project(home_.home());
    return workspace_;
  }
  // Reads the list under the store's lock and returns a copy, so callers can use it after the lock
  // is released. A workspace that is not in the index gives an empty list.
  std::vector<projects::GoogleFile> google_files() {
    auto guard = projects::workspace_store().lock().value();
    for (const auto& w : guard->index.workspaces)
      if (w.id == workspace_) return w.google_files;
    return {};
  }
  // The Google requests and token requests the fake answered, in order.
  std::vector<std::string> google_log() const { return google_.log(); }

  commands::CommandTable table_;
  // Id of the project made by add_workspace(); empty in tests that make none.
  std::string workspace_;
};

// The check answers true or false and never asks the user for anything, so a page can call it
// repeatedly while a prompt is open. It does close an open prompt once the file is granted.
TEST_F(GoogleCommands, CheckGrantNeverPromptsAndSeesTheGrant) {
  EXPECT_EQ(call("gslides_check_grant", Json{{"presentationId", "deck-1"}}).value(), Json(false));
  EXPECT_TRUE(events_->named("gslides-grant-needed").empty());

  // A prompt from a preview, then the user grants the file: the check is true and ends the prompt.
  google_.add_document("doc-1", Json{{"title", "Doc"}});
  // deck-1 is not granted at this point, so this preview fails and opens the prompt that the later
  // check will end.
  EXPECT_FALSE(call("gdocs_preview_doc", Json{{"previewRef", "gdocs:deck-1"}}).ok);
  EXPECT_EQ(events_->named("gslides-grant-needed").size(), 1u);
  google_.grant("deck-1");
  EXPECT_EQ(call("gslides_check_grant", Json{{"presentationId", "deck-1"}}).value(), Json(true));
  EXPECT_EQ(events_->named("gslides-grant-granted").size(), 1u);

  account::hub_clear_session(app());
  // The check above cached a token for deck-1. It must go, or the signed-out check could be
  // answered from the cache.
  google::google_token_cache_clear();
  const auto signed_out = call("gslides_check_grant", Json{{"presentationId", "deck-1"}});
  EXPECT_TRUE(signed_out.ok);
  // Being signed out is reported as "no grant", not as a failed command.
  EXPECT_EQ(signed_out.value(), Json(false));
}

TEST_F(GoogleCommands, OpenGrantPageOpensTheRightAddress) {
  google_.grant("deck-1");
  // A file that is already granted needs no page: the reply is true and nothing is opened.
  EXPECT_EQ(call("gslides_open_grant_page", Json{{"presentationId", "deck-1"}}).value(), Json(true));
  EXPECT_TRUE(opener_->calls().empty());

  // False means the grant is still missing and the page for it has been opened. The picker address
  // carries the id of the file to choose.
  EXPECT_EQ(call("gslides_open_grant_page", Json{{"presentationId", "deck-2"}}).value(), Json(false));
  ASSERT_EQ(opener_->calls().size(), 1u);
  EXPECT_EQ(opener_->calls()[0].target, base() + "/drive-picker?file=deck-2");

  // This reply asks for a new sign-in but carries no address. The opener's check on the kind of
  // address turns that into an error instead of opening something.
  fake_.enqueue("POST", "/api/google/access-token", Script{200, R"({"status":"reauth_required"})"});
  const auto refused = call("gslides_open_grant_page", Json{{"presentationId", "deck-3"}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value(), "refusing to open a URL that is not http, https or mailto");

  account::hub_clear_session(app());
  // Unlike the grant check, this command fails when signed out, because there is no page it could
  // open for the file.
  EXPECT_EQ(call("gslides_open_grant_page", Json{{"presentationId", "deck-3"}}).value(),
            "Hub is not signed in to Halvestrom. Sign in from the Hub window, then retry.");
  // The command takes the user to the page itself, so it sends no prompt event on any of these
  // paths.
  EXPECT_TRUE(events_->named("gslides-grant-needed").empty());
  EXPECT_EQ(opener_->calls().size(), 1u);
}

TEST_F(GoogleCommands, DocumentPreviews) {
  google_.grant("doc-1");
  google_.add_document("doc-1", Json{{"documentId", "doc-1"}, {"title", "Plan"}, {"revisionId", 7}}, "<h1>Plan</h1>");
  // The same granted document is refused when it is named by its web address; this command expects
  // a gdocs: reference.
  EXPECT_EQ(call("gdocs_preview_doc", Json{{"previewRef", "https://docs.google.com/document/d/doc-1/edit"}}).ok, false);
  const Json doc = call("gdocs_preview_doc", Json{{"previewRef", "gdocs:doc-1"}}).value();
  EXPECT_EQ(doc, (Json{{"title", "Plan"}, {"document_url", "https://docs.google.com/document/d/doc-1/edit"},
                       {"revision_id", 7}}));
  // Previewing marks the file as a document, so its token is asked for by documentId.
  EXPECT_EQ(token_requests().back(), (Json{{"documentId", "doc-1"}}));

  // Without title and revisionId the reply keeps its shape: an empty title and a null revision.
  // The address is still complete because it is built from the id.
  google_.add_document("doc-1", Json{{"documentId", "doc-1"}}, "<h1>Plan</h1>");
  EXPECT_EQ(call("gdocs_preview_doc", Json{{"previewRef", "gdocs:doc-1"}}).value(),
            (Json{{"title", ""}, {"document_url", "https://docs.google.com/document/d/doc-1/edit"},
                  {"revision_id", nullptr}}));

  EXPECT_EQ(call("gdocs_preview_html", Json{{"previewRef", "gdocs:doc-1"}}).value(), "<h1>Plan</h1>");
  // The HTML comes from Drive's export of the file, not from the document's JSON.
  EXPECT_EQ(requests_to("/drive/v3/files/doc-1/export")[0].target, "/drive/v3/files/doc-1/export?mimeType=text/html");

  fake_.enqueue("GET", "/drive/v3/files/doc-1/export", Script{404, R"({"error":{"message":"File not found."}})"});
  EXPECT_EQ(call("gdocs_preview_html", Json{{"previewRef", "gdocs:doc-1"}}).value(),
            "Google Slides answered 404: File not found.");
  // One request from the successful export and one from the failed one, so a 404 is not tried
  // again.
  EXPECT_EQ(requests_to("/drive/v3/files/doc-1/export").size(), 2u);
  EXPECT_EQ(call("gdocs_preview_html", Json{{"previewRef", "gdocs:"}}).value(), "\"gdocs:\" names no document.");
}

TEST_F(GoogleCommands, DeckPreviewReadsThroughTheDeckCache) {
  google_.grant("deck-preview");
  google_.add_deck("deck-preview", "Quarterly", {"s1", "s2"});
  // Starts an empty log, so that the comparison below covers the preview's requests alone.
  google_.clear_log();
  // Decks can be named by web address as well as by a gslides: reference.
  const Json preview =
      call("gslides_preview_deck", Json{{"previewRef", "https://docs.google.com/presentation/d/deck-preview/edit"}}).value();
  const Json presentation = google_.presentation("deck-preview").value();
  // Each slide is listed with its id and a signature computed from its JSON, which lets a page
  // tell which slides changed. The expected signatures are computed from the deck as the fake
  // holds it.
  EXPECT_EQ(preview, (Json{{"title", "Quarterly"},
                           {"presentation_url", "https://docs.google.com/presentation/d/deck-preview/edit"},
                           {"revision_id", "rev-1"},
                           {"slide_size_px", Json{{"width", 960.0}, {"height", 540.0}}},
                           {"slides", Json::array({
                                          Json{{"slide_id", "s1"},
                                               {"signature", google::gslides_slide_signature(presentation["slides"][0])}},
                                          Json{{"slide_id", "s2"},
                                               {"signature", google::gslides_slide_signature(presentation["slides"][1])}},
                                      })}}));
  EXPECT_EQ(google_log(), (std::vector<std::string>{"POST /api/google/access-token", "GET /v1/presentations/deck-preview"}));
  // The preview leaves the deck in the cache, where the picture command can find it without
  // another read.
  EXPECT_EQ(google::gslides_cached_deck("deck-preview").value().title, "Quarterly");

  // No title and no revision: the empty title and null.
  google_.put_presentation("deck-preview", Json{{"presentationId", "deck-preview"}, {"slides", Json::array()}});
  const Json bare = call("gslides_preview_deck", Json{{"previewRef", "gslides:deck-preview"}}).value();
  EXPECT_EQ(bare["title"], "");
  EXPECT_EQ(bare["revision_id"], nullptr);
  EXPECT_EQ(bare["slides"], Json::array());

  // A failed read keeps the cached deck; an ungranted deck prompts once and fails at once.
  fake_.enqueue("GET", "/v1/presentations/deck-preview", Script{404, R"({"error":{"message":"Gone."}})"});
  const auto failed = call("gslides_preview_deck", Json{{"previewRef", "gslides:deck-preview"}});
  EXPECT_FALSE(failed.ok);
  // The cached title is the empty one of the last successful read, not "Quarterly": the failed
  // read neither cleared the entry nor brought back an older one.
  EXPECT_EQ(google::gslides_cached_deck("deck-preview").value().title, "");
  const auto ungranted = call("gslides_preview_deck", Json{{"previewRef", "gslides:deck-q"}});
  EXPECT_FALSE(ungranted.ok);
  EXPECT_EQ(ungranted.value(), google::google_error_message(google::GoogleError::needs_permission("")));
  // A preview prompts but does not wait for the grant, so the page gets its error at once.
  EXPECT_EQ(events_->named("gslides-grant-needed").size(), 1u);
  EXPECT_EQ(call("gslides_preview_deck", Json{{"previewRef", "gslides:"}}).value(),
            google::gslides_presentation_id("gslides:").error());
}

TEST_F(GoogleCommands, SlidePictureFromTheCachesAndGoogle) {
  google_.grant("deck-pictures");
  google_.add_deck("deck-pictures", "Deck", {"s1"});
  // Two pixels in one row, four bytes each for red, green, blue and alpha.
  const base::Image served{2, 1, {10, 20, 30, 255, 40, 50, 60, 255}};
  google_.put_picture("thumb-s1.png", base::encode_png(served).value());
  const auto first = call("gslides_slide_png", Json{{"previewRef", "gslides:deck-pictures"}, {"slideId", "s1"}});
  ASSERT_TRUE(first.ok) << first.json;
  ASSERT_TRUE(first.raw.has_value());
  // Compares decoded pixels, since PNG bytes may differ for the same picture. The picture travels
  // in the reply's raw part and not in its JSON.
  EXPECT_EQ(base::decode_png(*first.raw).value().rgba, served.rgba);

  // Cached deck and picture: answered while Google is unreachable.
  google_.clear_log();
  // From here on the gate drops every request to the fake, so a success can come from the caches
  // alone.
  fake_.set_gate([](const testing::FakeAccountService::Request&) {
    return std::optional<testing::FakeAccountService::Reply>(testing::FakeAccountService::Reply(0, "", "", {}, true));
  });
  const auto cached = call("gslides_slide_png", Json{{"previewRef", "deck-pictures-0123456789"}, {"slideId", "s1"}});
  // Proves that the gate works; without this the success below would not show that the cache was
  // used.
  EXPECT_FALSE(cached.ok);  // another deck: needs Google, which is gone
  const auto again = call("gslides_slide_png", Json{{"previewRef", "gslides:deck-pictures"}, {"slideId", "s1"}});
  ASSERT_TRUE(again.ok) << again.json;
  EXPECT_EQ(*again.raw, *first.raw);
  // Lifts the gate, so that the next request reaches the fake and its answer is what makes the
  // command fail.
  fake_.set_gate(nullptr);

  // A slide Google has no picture of, and a reference that names no deck.
  const auto unknown = call("gslides_slide_png", Json{{"previewRef", "gslides:deck-pictures"}, {"slideId", "s9"}});
  EXPECT_FALSE(unknown.ok);
  // The missing picture is asked for once; the error is returned without another attempt.
  EXPECT_EQ(requests_to("/v1/presentations/deck-pictures/pages/s9/thumbnail").size(), 1u);
  EXPECT_EQ(call("gslides_slide_png", Json{{"previewRef", "gdocs:doc-1"}, {"slideId", "s1"}}).value(),
            google::gslides_presentation_id("gdocs:doc-1").error());
}

// The same command serves files on disk and Google decks and chooses by the reference. A local
// path must lie inside a project folder after links are followed.
TEST_F(GoogleCommands, DeckSlideMapsOfLocalFilesAndGoogleDecks) {
  add_workspace();
  const fs::path folder = home_.home() / "projects" / workspace_;
  const fs::path deck = folder / "Plan.final.PPTX";
  // The temporary stream is closed at the end of the statement, so the whole file is on disk
  // before the command reads it.
  std::ofstream(deck, std::ios::binary) << templates::blank_presentation_bytes();
  const Json local = call("deck_slide_map", Json{{"reference", deck.string()}}).value();
  // The extension is recognised in capitals too, and just the last one is removed from the title:
  // "Plan.final.PPTX" becomes "Plan.final".
  EXPECT_EQ(local.at("title"), "Plan.final");
  EXPECT_TRUE(local.at("slides").is_array());

  // A link in the project folder to a file elsewhere, a missing file.
  const fs::path outside = home_.home() / "outside.pptx";
  std::ofstream(outside, std::ios::binary) << templates::blank_presentation_bytes();
  // The link's own path is inside the project, so comparing paths as text would accept it; the
  // command has to look at where the link leads.
  fs::create_symlink(outside, folder / "link.pptx");
  EXPECT_EQ(call("deck_slide_map", Json{{"reference", (folder / "link.pptx").string()}}).value(),
            (folder / "link.pptx").string() + " is not inside the project folder (it may be a link to a file elsewhere).");
  const std::string missing = (folder / "gone.pptx").string();
  // A missing file is reported with the system's own reason, not as a file outside the project.
  EXPECT_EQ(call("deck_slide_map", Json{{"reference", missing}}).value(),
            "Could not read " + missing + ": " + base::errno_text(ENOENT));

  // An address ending in .pptx is a Google reference.
  EXPECT_EQ(call("deck_slide_map", Json{{"reference", "https://example.com/deck.pptx"}}).value(),
            google::gslides_presentation_id("https://example.com/deck.pptx").error());
  google_.grant("deck-map");
  google_.add_deck("deck-map", "Mapped", {"s1"});
  const Json google_map = call("deck_slide_map", Json{{"reference", "gslides:deck-map"}}).value();
  EXPECT_EQ(google_map.at("presentation_id"), "deck-map");
  EXPECT_EQ(google_map.at("slides").size(), 1u);
}

// Copies a deck, trims the copy to the chosen slides and records it in the workspace. The values
// in keep are slide numbers counted from 1, so {2, 4} of s1 to s5 removes s1, s3 and s5.
TEST_F(GoogleCommands, CopyDeckIntoAProjectInRequestOrder) {
  const std::string id = add_workspace();
  google_.grant("source-deck-0123456789");
  google_.add_deck("source-deck-0123456789", "Source", {"s1", "s2", "s3", "s4", "s5"});
  google_.clear_log();
  const auto reply = call("copy_workspace_google_deck", Json{{"workspaceId", id},
                                                            {"source", "gslides:source-deck-0123456789"},
                                                            {"title", "  Trimmed  "},
                                                            {"keep", Json::array({2, 4})}});
  ASSERT_TRUE(reply.ok) << reply.json;
  const Json record = reply.value();
  const std::string copy = "copy1-source-deck-0123456789";
  EXPECT_EQ(record["preview_ref"], "gslides:" + copy);
  EXPECT_EQ(record["file_name"], "Trimmed");
  EXPECT_EQ(record["slides"], 2);
  // The source is read before copying, which allows a bad slide number to be refused before any
  // copy exists. The copy is read again before the update, which deletes slides by their object
  // ids. One token request serves the whole run.
  EXPECT_EQ(google_log(), (std::vector<std::string>{
                              "POST /api/google/access-token",
                              "GET /v1/presentations/source-deck-0123456789",
                              "POST /drive/v3/files/source-deck-0123456789/copy",
                              "GET /v1/presentations/" + copy,
                              "POST /v1/presentations/" + copy + ":batchUpdate",
                          }));
  const auto batch = requests_to("/v1/presentations/" + copy + ":batchUpdate");
  // All deletions go in a single batch, so the copy is updated with one request.
  EXPECT_EQ(*batch[0].json, (Json{{"requests", Json::array({Json{{"deleteObject", Json{{"objectId", "s1"}}}},
                                                            Json{{"deleteObject", Json{{"objectId", "s3"}}}},
                                                            Json{{"deleteObject", Json{{"objectId", "s5"}}}}})}}));
  EXPECT_EQ(google_.presentation(copy).value()["slides"], Json::array({Json{{"objectId", "s2"}}, Json{{"objectId", "s4"}}}));
  ASSERT_EQ(google_files().size(), 1u);
  EXPECT_EQ(google_files()[0].preview_ref, "gslides:" + copy);

  // Keeping none leaves one blank slide on the deck's blank layout.
  google_.clear_log();
  const auto blank = call("copy_workspace_google_deck", Json{{"workspaceId", id},
                                                            {"source", "source-deck-0123456789"},
                                                            {"title", " "},
                                                            {"keep", Json::array()}});
  ASSERT_TRUE(blank.ok) << blank.json;
  // A title that is blank after trimming is replaced with a default name.
  EXPECT_EQ(blank.value()["file_name"], "Untitled presentation");
  EXPECT_EQ(blank.value()["slides"], 1);
  const auto second = requests_to("/v1/presentations/copy2-source-deck-0123456789:batchUpdate");
  ASSERT_EQ(second.size(), 1u);
  // The new slide is created first, at index 0. The count of six below fits this one creation plus
  // the removal of the five copied slides.
  EXPECT_EQ((*second[0].json)["requests"][0],
            (Json{{"createSlide", Json{{"insertionIndex", 0}, {"slideLayoutReference", Json{{"layoutId", "layout-blank"}}}}}}));
  EXPECT_EQ((*second[0].json)["requests"].size(), 6u);
  EXPECT_EQ(google_files().size(), 2u);
  // The newest copy stands first in the workspace's list.
  EXPECT_EQ(google_files()[0].preview_ref, "gslides:copy2-source-deck-0123456789");
}

// Bad arguments end the command before a copy is made. An unknown workspace and an empty reference
// are found without any request.
TEST_F(GoogleCommands, CopyDeckEarlyErrorsSendNothing) {
  const std::string id = add_workspace();
  google_.grant("source-deck-0123456789");
  google_.add_deck("source-deck-0123456789", "Source", {"s1", "s2", "s3", "s4", "s5"});
  struct Case {
    Json args;
    std::string error;
    // The slide number can be checked once the deck has been read, so that case costs two
    // requests: one for the token and one for the presentation.
    std::size_t google_requests;
  } cases[] = {
      {Json{{"workspaceId", "nope"}, {"source", "source-deck-0123456789"}, {"title", "t"}, {"keep", Json::array()}},
       "That workspace is no longer in Hub.", 0},
      {Json{{"workspaceId", id}, {"source", "gslides:"}, {"title", "t"}, {"keep", Json::array()}},
       "\"gslides:\" names no presentation.", 0},
      {Json{{"workspaceId", id}, {"source", "source-deck-0123456789"}, {"title", "t"}, {"keep", Json::array({6})}},
       "The deck has 5 slides; there is no slide 6.", 2},
  };
  for (const Case& c : cases) {
    google_.clear_log();
    const auto reply = call("copy_workspace_google_deck", c.args);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.value(), c.error);
    EXPECT_EQ(google_log().size(), c.google_requests) << c.error;
    // Drops any token a case has fetched, so the request count of each case does not depend on the
    // ones before it.
    google::google_token_cache_clear();
  }
  // None of the failures may leave a record in the workspace.
  EXPECT_TRUE(google_files().empty());
}

// The deck exists but is never granted. Copying uses the waiting kind of call: it prompts once,
// raises the window once and keeps asking until the time limit, then returns the missing grant as
// its error.
TEST_F(GoogleCommands, CopyDeckWaitsForTheGrantOfTheSource) {
  const std::string id = add_workspace();
  google_.add_deck("source-deck-0123456789", "Source", {"s1"});
  const auto reply = call("copy_workspace_google_deck", Json{{"workspaceId", id},
                                                            {"source", "source-deck-0123456789"},
                                                            {"title", "t"},
                                                            {"keep", Json::array({1})}});
  EXPECT_EQ(reply.value(), "Hub does not have this file yet. Click Open picker in the prompt Hub shows, choose the "
                           "file, then try again.");
  EXPECT_EQ(events_->named("gslides-grant-needed").size(), 1u);
  EXPECT_EQ(raises(), 1);
  // More than 20 token requests show that the command really waited and did not fail on the first
  // refusal.
  EXPECT_GT(token_requests().size(), 20u);
}

}  // namespace
}  // namespace pelnor::google_test
