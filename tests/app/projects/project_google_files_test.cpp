// The Google files of a project: the stored list, Recent files, and the attach, create and copy
// commands against a scripted Google.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>

#include "app/hub_runtime.h"
#include "base/clock.h"
#include "base/test/fake_clock.h"
#include "commands/table.h"
#include "google/google_refs.h"
#include "projects/project_google_files.h"
#include "templates/template_store.h"
#include "testing/temp_home.h"
#include "tests/app/command_call.h"

using namespace pelnor::app;
using namespace pelnor::commands;
using namespace pelnor::google;
using namespace pelnor::projects;
using namespace pelnor::templates;

namespace pelnor::projects {

// Found by argument lookup from the containers compared below.
[[maybe_unused]] static bool operator==(const GoogleFile& a, const GoogleFile& b) {
  // Both fields count, so comparing two lists also fails when a new title was not stored or the
  // order differs.
  return a.preview_ref == b.preview_ref && a.title == b.title;
}

}  // namespace pelnor::projects

namespace pelnor {

namespace {

namespace fs = std::filesystem;
using base::json::Json;
using google::DriveCopy;
using google::GoogleError;
using google::GoogleResult;

// A Google that answers from scripted decks and documents and records every call in order.
class ScriptedGoogle final : public google::GoogleCalls {
 public:
  // `drive_copy` adds to this map, which lets a later read of the copy succeed. A presentation id
  // that is not here answers not found.
  std::map<std::string, Json> decks;  // presentation id -> presentation
  std::map<std::string, Json> docs;   // document id -> metadata
  // When set, reads and creations log their call and then return this error. `drive_copy` and
  // `batch_update` do not look at it.
  std::optional<GoogleError> fail_all;
  // Answer to every create and template call, whatever kind or title was asked for. A test
  // replaces it to script a different or malformed answer.
  Json creation = Json{{"preview_ref", "gslides:new-deck"}, {"title", "Made"}};
  // Reset it to script a Drive answer that carries no name for the copy.
  std::optional<std::string> copy_title = "Copy of deck";
  std::vector<std::string> calls;
  // Request lists as passed to `batch_update`. They are only recorded: the decks above do not
  // change, so tests check the requests and not a resulting deck.
  std::vector<Json> batches;

  GoogleResult<Json> presentation_get(std::string_view id, bool wait) override {
    // The wait flag becomes part of the logged text, so an expected call list also fixes which
    // reads are waiting ones.
    log("get " + std::string(id) + (wait ? " wait" : ""));
    if (fail_all) return std::unexpected(*fail_all);
    auto it = decks.find(std::string(id));
    if (it == decks.end()) return std::unexpected(GoogleError::not_found("presentation"));
    return it->second;
  }
  GoogleResult<Json> document_meta_get(std::string_view id) override {
    log("doc " + std::string(id));
    if (fail_all) return std::unexpected(*fail_all);
    // `at` throws for an id that was not scripted, so a test has to fill `docs` before it attaches
    // a document. Decks answer with an error value instead.
    return docs.at(std::string(id));
  }
  GoogleResult<DriveCopy> drive_copy(std::string_view id, std::string_view name) override {
    log("copy " + std::string(id) + " as " + std::string(name));
    const std::string copy_id = "copy-of-" + std::string(id);
    // The copy keeps the source's slide object ids, so tests can write the expected deletions with
    // the source's ids (`s1`, `s3`). The source must be in `decks`, or `at` throws.
    decks[copy_id] = decks.at(std::string(id));
    return DriveCopy{copy_id, copy_title};
  }
  GoogleResult<void> batch_update(std::string_view id, const Json& requests) override {
    log("batch " + std::string(id));
    batches.push_back(requests);
    return {};
  }
  // The presentation calls fail with a `GoogleFailure` and the document calls with a plain
  // `GoogleError`; `deck_made` converts between the two.
  std::expected<Json, google::GoogleFailure> presentation_create(std::string_view title) override {
    return deck_made("create slides " + std::string(title));
  }
  GoogleResult<Json> document_create(std::string_view title) override { return made("create docs " + std::string(title)); }
  std::expected<Json, google::GoogleFailure> presentation_copy_template(std::string_view name,
                                                                      std::optional<std::string> title,
                                                                      std::optional<std::string> project) override {
    // A missing title or project is logged as "-", which sets it apart from an empty string.
    return deck_made("template slides " + std::string(name) + " " + title.value_or("-") + " " + project.value_or("-"));
  }
  GoogleResult<Json> document_copy_template(std::string_view name, std::optional<std::string> title,
                                            std::optional<std::string> project) override {
    return made("template docs " + std::string(name) + " " + title.value_or("-") + " " + project.value_or("-"));
  }

 private:
  void log(std::string call) { calls.push_back(std::move(call)); }
  GoogleResult<Json> made(std::string call) {
    // Logged before the failure check, so a failed call still shows up in `calls`.
    log(std::move(call));
    if (fail_all) return std::unexpected(*fail_all);
    return creation;
  }
  std::expected<Json, google::GoogleFailure> deck_made(std::string call) {
    auto result = made(std::move(call));
    if (!result) return std::unexpected(google::google_error_response(std::move(result).error()));
    return std::move(*result);
  }
};

// With no layouts given the key is left out altogether, which is how a test scripts a deck without
// any layout to pick from.
Json deck_of(std::vector<std::string> slide_ids, Json layouts = nullptr) {
  Json deck{{"title", "Source deck"}, {"slides", Json::array()}};
  for (auto& id : slide_ids) deck["slides"].push_back(Json{{"objectId", id}});
  if (!layouts.is_null()) deck["layouts"] = std::move(layouts);
  return deck;
}

// Holds two projects in memory: "p" at index 0, linked to the Hub project "hub-p", and "q" at
// index 1, linked to none. Commands run against the real store and presentations state, while
// Google is scripted.
class ProjectGoogleFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Points HOME at the temporary folder before the test body runs, so that files saved by the
    // store land under `home`.
    home.env().set("HOME", home.home().string());
    (*store.lock())->index.workspaces = {{"p", "P", "/p", 0, {}, std::string("hub-p")}, {"q", "Q", "/q", 0, {}, {}}};
  }
  // Returns a copy. The lock taken here lasts until the end of the return statement, so the copy
  // is complete before it is released.
  std::vector<GoogleFile> files(std::size_t at = 0) { return (*store.lock())->index.workspaces[at].google_files; }
  std::vector<RecentEntry> recent() {
    auto guard = state.lock();
    // A state without a recent list reads as an empty one.
    return (*guard)->recent.value_or(std::vector<RecentEntry>{});
  }

  testing::TempHome home;
  // Declared ahead of the store and the state because both are built from it; members are
  // constructed in this order and destroyed in reverse.
  base::FakeClock clock{1000};
  WorkspaceStore store{clock};
  PresentationsState state{clock};
  ScriptedGoogle google;
};

TEST_F(ProjectGoogleFiles, StoredListAndRecentFiles) {
  ASSERT_TRUE(workspace_google_file_add("p", {"gslides:d1", "Deck"}, store, state));
  ASSERT_TRUE(workspace_google_file_add("p", {"gdocs:doc1", "Doc"}, store, state));
  // Adding a reference that is already stored replaces its title and puts it at the front: the
  // list goes from doc1, d1 to d1 (renamed), doc1, and does not grow to three.
  ASSERT_TRUE(workspace_google_file_add("p", {"gslides:d1", "Deck renamed"}, store, state));
  EXPECT_EQ(files(), (std::vector<GoogleFile>{{"gslides:d1", "Deck renamed"}, {"gdocs:doc1", "Doc"}}));

  const auto entries = recent();
  // Recent files follows the same rule, so three additions leave two entries, the last one added
  // first.
  ASSERT_EQ(entries.size(), 2u);
  // An entry's id is the reference without its "gslides:" or "gdocs:" prefix; the `document` flag
  // keeps the two kinds apart.
  EXPECT_EQ(entries[0].id, "d1");
  ASSERT_TRUE(entries[0].google.has_value());
  EXPECT_EQ(entries[0].google->title, "Deck renamed");
  EXPECT_FALSE(entries[0].google->document);
  EXPECT_EQ(entries[1].id, "doc1");
  EXPECT_TRUE(entries[1].google->document);

  EXPECT_EQ(workspace_google_file_add("zz", {"gslides:x", "X"}, store, state).error(),
            "That workspace is no longer in Hub.");

  // Removing a reference the project does not hold still saves the store.
  fs::remove(home.app_data() / "workspaces.json");
  ASSERT_TRUE(remove_workspace_google_file("p", "gslides:other", store));
  // The file was deleted just before the call, so it can exist here only because the removal wrote
  // it again.
  EXPECT_TRUE(fs::exists(home.app_data() / "workspaces.json"));
  ASSERT_TRUE(remove_workspace_google_file("p", "gslides:d1", store));
  EXPECT_EQ(files(), (std::vector<GoogleFile>{{"gdocs:doc1", "Doc"}}));
  EXPECT_EQ(recent().size(), 2u);  // Recent files keeps it
  EXPECT_EQ(remove_workspace_google_file("zz", "gdocs:doc1", store).error(), "That workspace is no longer in Hub.");
}

// Both `needs_permission` and `reauth_required` carry a link, but their texts send the user to the
// prompt in Hub; only the network error passes its detail on.
TEST_F(ProjectGoogleFiles, AccessErrorTexts) {
  EXPECT_EQ(google_file_access_error(GoogleError::needs_permission("https://example.test/pick")),
            "Hub does not have this file yet. Click Open picker in the prompt Hub shows, choose the file, then try "
            "again.");
  EXPECT_EQ(google_file_access_error(GoogleError::reauth_required("https://example.test/connect")),
            "Connect Google from the prompt in Hub, then try again.");
  EXPECT_EQ(google_file_access_error(GoogleError::network("timed out")),
            "Could not reach Google: timed out");
  // The general message must not contain the link either: no part of its host name may be found in
  // the text.
  EXPECT_EQ(google::google_error_message(GoogleError::needs_permission("https://example.test/pick")).find("example"),
            std::string::npos);
}

// `keep` holds slide numbers counted from 1, and the result lists the ids of the other slides in
// deck order. Keeping 1 and 3 of five therefore deletes s2, s4 and s5.
TEST_F(ProjectGoogleFiles, SlidesToDelete) {
  const std::vector<std::string> five{"s1", "s2", "s3", "s4", "s5"};
  const struct {
    // Order and repeats make no difference: {3, 1, 3} gives the same answer as {1, 3}. An empty
    // list deletes every slide. The first number out of range, in the order given, is the one
    // reported, so {2, 0, 9} complains about 0 and not about 9.
    std::vector<uint32_t> keep;
    std::vector<std::string> ids;
    std::vector<std::string> deleted;
    // Empty means the call has to succeed and `deleted` is compared; otherwise only this text is.
    std::string error;
  } cases[] = {
      {{1, 3}, five, {"s2", "s4", "s5"}, ""},
      {{3, 1, 3}, five, {"s2", "s4", "s5"}, ""},
      {{}, five, five, ""},
      {{1, 2, 3, 4, 5}, five, {}, ""},
      {{2, 0, 9}, five, {}, "The deck has 5 slides; there is no slide 0."},
      {{6}, five, {}, "The deck has 5 slides; there is no slide 6."},
      {{1}, {}, {}, "The deck has 0 slides; there is no slide 1."},
  };
  for (const auto& c : cases) {
    auto out = deck_slides_to_delete(c.ids, c.keep);
    if (c.error.empty()) {
      ASSERT_TRUE(out.has_value()) << out.error();
      EXPECT_EQ(*out, c.deleted);
    } else {
      EXPECT_EQ(out.error(), c.error);
    }
  }
  // Slides without a text object id do not count.
  const Json deck = Json::parse(R"({"slides": [{"objectId": "a"}, {"objectId": 5}, {}, {"objectId": "b"}]})");
  EXPECT_EQ(deck_slide_ids(deck), (std::vector<std::string>{"a", "b"}));
  // A "slides" value that is not an array yields no ids and no error.
  EXPECT_TRUE(deck_slide_ids(Json{{"slides", "none"}}).empty());
}

TEST_F(ProjectGoogleFiles, AttachAnExistingFile) {
  const std::string doc_id = "1AbCdEfGhIjKlMnOpQrStUv";
  const std::string deck_id = "1ZyXwVuTsRqPoNmLkJiHgFe";
  // The two files differ on purpose: this document has a title that is empty, while the deck below
  // has no title key. An empty title is kept, a missing one becomes "Google Slides deck".
  google.docs[doc_id] = Json{{"documentId", doc_id}, {"title", ""}};
  google.decks[deck_id] = Json{{"presentationId", deck_id}};

  // The spaces around the link and the "/edit#h" after the id must both be dropped, leaving the
  // bare id in the reference.
  auto doc = add_workspace_google_file("p", " https://docs.google.com/document/d/" + doc_id + "/edit#h ", google,
                                       store, state);
  ASSERT_TRUE(doc.has_value()) << doc.error();
  EXPECT_EQ((*doc)["preview_ref"], "gdocs:" + doc_id);
  EXPECT_EQ((*doc)["file_name"], "");  // an empty title stays empty
  EXPECT_EQ((*doc)["kind"], "document");
  // A bare id names no kind and is read as a presentation.
  auto deck = add_workspace_google_file("p", deck_id, google, store, state);
  ASSERT_TRUE(deck.has_value()) << deck.error();
  EXPECT_EQ(*deck, google_file_json({"gslides:" + deck_id, "Google Slides deck"}));
  // The deck was attached last and stands first.
  EXPECT_EQ(files(), (std::vector<GoogleFile>{{"gslides:" + deck_id, "Google Slides deck"}, {"gdocs:" + doc_id, ""}}));
  // One metadata read per file is all that attaching costs, and the deck is read with the wait
  // flag set.
  EXPECT_EQ(google.calls, (std::vector<std::string>{"doc " + doc_id, "get " + deck_id + " wait"}));

  // Refusals and unreadable links; nothing reaches Google for a link without an id.
  google.calls.clear();
  // The path already says document, so the refusal is about a Google Doc. The next case gives no
  // kind and gets the text naming both; it also shows that the input is quoted after trimming.
  EXPECT_EQ(add_workspace_google_file("p", "https://docs.google.com/document/d/short/edit", google, store, state).error(),
            "\"https://docs.google.com/document/d/short/edit\" is not a Google Doc: pass its URL "
            "(https://docs.google.com/document/d/\u2026) or a gdocs: ref.");
  EXPECT_EQ(add_workspace_google_file("p", " not a link ", google, store, state).error(),
            "\"not a link\" is not a Google Slides or Google Docs link: pass "
            "https://docs.google.com/presentation/d/\u2026 or https://docs.google.com/document/d/\u2026.");
  EXPECT_TRUE(google.calls.empty());
  EXPECT_EQ(add_workspace_google_file("zz", deck_id, google, store, state).error(), "That workspace is no longer in Hub.");
  google.fail_all = GoogleError::needs_permission("https://example.test/pick");
  EXPECT_EQ(add_workspace_google_file("p", "gdocs:" + doc_id, google, store, state).error(),
            google_file_access_error(*google.fail_all));
  // None of the refused attempts changed the list; it still holds the two files attached at the
  // start.
  EXPECT_EQ(files().size(), 2u);
}

TEST_F(ProjectGoogleFiles, CreateAFile) {
  const struct {
    std::string kind;
    // Titles are trimmed and cut, so 250 characters arrive as 200. Without a template, a missing
    // or blank title becomes the default for its kind; with one, a missing title stays missing, as
    // the "-" in the Memo row shows.
    std::optional<std::string> title;
    // No name, or "blank" in any of the spellings below (" blank ", "BLANK"), creates an empty
    // file. Other names are trimmed and go to the template call together with the linked Hub
    // project.
    std::optional<std::string> template_name;
    std::string call;
  } cases[] = {
      {"slides", std::nullopt, std::nullopt, "create slides Untitled presentation"},
      {"docs", std::string("  "), std::string(" blank "), "create docs Untitled document"},
      {"slides", std::string(250, 't'), std::string("BLANK"), "create slides " + std::string(200, 't')},
      {"slides", std::string(" Q3 "), std::string(" Brand "), "template slides Brand Q3 hub-p"},
      {"docs", std::nullopt, std::string("Memo"), "template docs Memo - hub-p"},
  };
  for (const auto& c : cases) {
    google.calls.clear();
    // The scripted answer is the same "gslides:new-deck" in each row, even for docs, so the rows
    // test the outgoing call and not the stored reference.
    ASSERT_TRUE(create_workspace_google_file("p", c.kind, c.title, c.template_name, google, store, state));
    EXPECT_EQ(google.calls, std::vector<std::string>{c.call});
  }
  // An unlinked project passes no Hub project.
  google.calls.clear();
  // "q" has no linked project, hence the second "-"; the first one stands for the title.
  ASSERT_TRUE(create_workspace_google_file("q", "docs", std::nullopt, std::string("Memo"), google, store, state));
  EXPECT_EQ(google.calls, std::vector<std::string>{"template docs Memo - -"});

  // This answer has no title, so the default that was sent is stored instead. Its slide count has
  // to come through to the caller.
  google.creation = Json{{"preview_ref", "gdocs:n1"}, {"slides", 4}};
  auto made = create_workspace_google_file("p", "docs", std::nullopt, std::nullopt, google, store, state);
  ASSERT_TRUE(made.has_value()) << made.error();
  Json expected = google_file_json({"gdocs:n1", "Untitled document"});
  // The key is present with a null value when Google's answer names no template.
  expected["template"] = nullptr;
  expected["slides"] = 4;
  EXPECT_EQ(*made, expected);
  EXPECT_EQ(files().front(), (GoogleFile{"gdocs:n1", "Untitled document"}));

  google.calls.clear();
  // The kind is matched with its case, and a wrong one is refused before any call goes out.
  EXPECT_EQ(create_workspace_google_file("p", "Docs", std::nullopt, std::nullopt, google, store, state).error(),
            "kind is \"slides\" or \"docs\".");
  EXPECT_TRUE(google.calls.empty());
  EXPECT_EQ(create_workspace_google_file("zz", "docs", std::nullopt, std::nullopt, google, store, state).error(),
            "That workspace is no longer in Hub.");
  // Three answers that hold no usable reference: the key is missing, it is not text, or its prefix
  // is not a Google one.
  for (const Json& bad : {Json{{"title", "x"}}, Json{{"preview_ref", 7}}, Json{{"preview_ref", "pptx-file:x"}}}) {
    google.creation = bad;
    EXPECT_EQ(create_workspace_google_file("p", "slides", std::nullopt, std::nullopt, google, store, state).error(),
              "Google created no file.");
  }
  // `deck_made` wraps this error in a `GoogleFailure`, and the command still has to return its
  // plain text. The body is empty, so the text ends right after the colon and space.
  google.fail_all = GoogleError::api(500, "");
  EXPECT_EQ(create_workspace_google_file("p", "slides", std::nullopt, std::nullopt, google, store, state).error(),
            "Google Slides answered 500: ");
}

TEST_F(ProjectGoogleFiles, CopyADeck) {
  const std::string src = "source-deck-id-0000001";
  // The entry named BLANK has no object id, so a slide cannot refer to it. That leaves l3 as the
  // one blank layout that can be used.
  const Json layouts = Json::parse(R"([{"objectId": "l1", "layoutProperties": {"name": "TITLE"}},
                                       {"layoutProperties": {"name": "BLANK"}},
                                       {"objectId": "l3", "layoutProperties": {"name": "Blank"}}])");
  google.decks[src] = deck_of({"s1", "s2", "s3", "s4", "s5"}, layouts);

  // Keeping 4 and 2 leaves s1, s3 and s5 to delete. The numbers are given out of order, yet the
  // deletions follow the deck.
  auto two = copy_workspace_google_deck("p", "gslides:" + src, " Q3 review ", std::vector<uint32_t>{4, 2}, google,
                                        store, state);
  ASSERT_TRUE(two.has_value()) << two.error();
  Json expected = google_file_json({"gslides:copy-of-" + src, "Copy of deck"});
  // The count is that of the finished copy: five slides less three deleted.
  expected["slides"] = 2;
  EXPECT_EQ(*two, expected);
  // The source is read first, then copied; the copy is read in turn, without waiting, and the
  // deletions go to the copy in a single batch. The source is not written to.
  EXPECT_EQ(google.calls, (std::vector<std::string>{"get " + src + " wait", "copy " + src + " as Q3 review",
                                                    "get copy-of-" + src, "batch copy-of-" + src}));
  ASSERT_EQ(google.batches.size(), 1u);
  EXPECT_EQ(google.batches[0], Json::parse(R"([{"deleteObject": {"objectId": "s1"}}, {"deleteObject": {"objectId": "s3"}},
                                                {"deleteObject": {"objectId": "s5"}}])"));
  EXPECT_EQ(files().front().preview_ref, "gslides:copy-of-" + src);

  // Keeping none: one blank slide on the layout named Blank, then every old slide goes.
  google.batches.clear();
  // With no name in Drive's answer, the stored title falls back to the one that was sent, here the
  // default used for a blank title.
  google.copy_title.reset();
  auto none = copy_workspace_google_deck("p", src, "   ", {}, google, store, state);
  ASSERT_TRUE(none.has_value()) << none.error();
  // The one slide left is the new blank one.
  EXPECT_EQ((*none)["slides"], 1);
  EXPECT_EQ((*none)["file_name"], "Untitled presentation");
  ASSERT_EQ(google.batches.size(), 1u);
  // The new slide has to be the first request: with it in place, deleting the five old slides does
  // not leave the copy empty at any step.
  EXPECT_EQ(google.batches[0][0], Json::parse(R"({"createSlide": {"insertionIndex": 0,
                                                  "slideLayoutReference": {"layoutId": "l3"}}})"));
  // One creation and five deletions.
  EXPECT_EQ(google.batches[0].size(), 6u);

  // No blank layout: the predefined one. Every slide kept: no batch at all.
  google.decks[src] = deck_of({"s1", "s2", "s3"});
  google.batches.clear();
  ASSERT_TRUE(copy_workspace_google_deck("p", src, std::string(250, 'n'), {}, google, store, state));
  EXPECT_EQ(google.batches[0][0]["createSlide"]["slideLayoutReference"], (Json{{"predefinedLayout", "BLANK"}}));
  // `find` returning 0 means that the last call starts with "batch".
  EXPECT_EQ(google.calls.back().find("batch"), 0u);
  google.calls.clear();
  ASSERT_TRUE(copy_workspace_google_deck("p", src, "All", std::vector<uint32_t>{1, 2, 3}, google, store, state));
  // Read the source, copy it, read the copy. The single batch counted below is the one from the
  // step before.
  EXPECT_EQ(google.calls.size(), 3u);
  EXPECT_EQ(google.batches.size(), 1u);
}

TEST_F(ProjectGoogleFiles, CopyFailuresBeforeAnyCopy) {
  const std::string src = "source-deck-id-0000001";
  google.decks[src] = deck_of({"s1", "s2", "s3", "s4", "s5"});
  // An unknown project and a reference with nothing after its prefix are both refused without a
  // call to Google, as the empty call list confirms.
  EXPECT_EQ(copy_workspace_google_deck("zz", src, "t", {}, google, store, state).error(),
            "That workspace is no longer in Hub.");
  EXPECT_EQ(copy_workspace_google_deck("p", "gslides:", "t", {}, google, store, state).error(),
            "\"gslides:\" names no presentation.");
  EXPECT_TRUE(google.calls.empty());
  EXPECT_EQ(copy_workspace_google_deck("p", src, "t", std::vector<uint32_t>{6}, google, store, state).error(),
            "The deck has 5 slides; there is no slide 6.");
  // The numbers are checked against the source before copying, so a wrong one leaves no stray copy
  // in Drive: the only call is the read.
  EXPECT_EQ(google.calls, std::vector<std::string>{"get " + src + " wait"});
  google.fail_all = GoogleError::reauth_required("https://example.test/connect");
  EXPECT_EQ(copy_workspace_google_deck("p", src, "t", {}, google, store, state).error(),
            "Connect Google from the prompt in Hub, then try again.");
  // No failure on the way added a file to the project.
  EXPECT_TRUE(files().empty());
}

TEST_F(ProjectGoogleFiles, PresentationTemplates) {
  // Fails on load, to check that the command hands the store's error text back unchanged.
  struct UnreadableStore : templates::TemplateStore {
    using TemplateStore::TemplateStore;
    base::Result<templates::TemplateLists> load() override { return base::fail("templates.json is unreadable"); }
  };
  auto shared = [](std::string type, std::string id, std::string name) {
    templates::SharedFile file;
    file.space = templates::TemplateSpace{std::move(type), std::move(id), std::move(name)};
    return file;
  };
  auto pptx = [](std::string id, std::string name, uint64_t slides, std::optional<templates::SharedFile> file) {
    templates::PptxTemplate t;
    t.id = std::move(id);
    t.name = std::move(name);
    t.slides = slides;
    t.shared_file = std::move(file);
    return t;
  };
  templates::TemplateLists lists;
  // One template shared with a project, one with an organization and one not shared at all, since
  // the "space" text differs for each.
  lists.pptx = {pptx("t1", "Brand", 12, shared("project", "hub-p", "Q3 Team")),
                pptx("t2", "Acme", 3, shared("organization", "o1", "Acme Inc")), pptx("t3", "Mine", 0, std::nullopt)};
  for (const bool readable : {true, false}) {
    std::shared_ptr<templates::TemplateStore> templates =
        readable ? std::make_shared<templates::TemplateStore>(home.home() / "templates", lists)
                 : std::make_shared<UnreadableStore>(home.home() / "templates");
    auto built = platform::Builder().manage(templates).build(platform::AppContext{});
    ASSERT_TRUE(built.has_value()) << built.error();
    auto answer = workspace_presentation_templates(built->handle());
    if (!readable) {
      EXPECT_EQ(answer.error(), "templates.json is unreadable");
      continue;
    }
    ASSERT_TRUE(answer.has_value()) << answer.error();
    // The built-in Blank comes first, ahead of the three stored templates in their own order.
    ASSERT_EQ(answer->size(), 4u);
    EXPECT_EQ((*answer)[0]["builtin"], true);
    EXPECT_EQ((*answer)[0]["name"], "Blank");
    EXPECT_FALSE((*answer)[0].contains("space"));
    EXPECT_EQ((*answer)[1], Json::parse(R"({"builtin": false, "name": "Brand", "slides": 12, "space": "Q3 Team"})"));
    // A project space is shown by its bare name, an organization with this wrapping. An unshared
    // template has no "space" key at all, and zero slides are still listed.
    EXPECT_EQ((*answer)[2]["space"], "Organization (Acme Inc)");
    EXPECT_EQ((*answer)[3], Json::parse(R"({"builtin": false, "name": "Mine", "slides": 0})"));
  }
}

TEST_F(ProjectGoogleFiles, CommandArguments) {
  // The app manages no stores here. Every call below is refused while its arguments are read, so
  // none is needed.
  auto built = platform::Builder().build(platform::AppContext{});
  ASSERT_TRUE(built.has_value()) << built.error();
  platform::App app = std::move(*built);
  HubRuntime runtime;
  ScopedHubRuntime scoped{runtime};
  commands::CommandTable table;
  commands::register_project_commands(table);
  auto call = [&](std::string name, Json body) {
    // A refused call still returns a value, and that value is the error text as a JSON string.
    return testing::call_command(table, app.handle(), std::move(name), std::move(body)).value().get<std::string>();
  };
  const std::string prefix = "invalid args `keep` for command `copy_workspace_google_deck`: ";
  // Arguments are read in the row's order: `workspaceId`, `source`, `title`, then `keep`.
  EXPECT_EQ(call("copy_workspace_google_deck", Json{{"workspaceId", 1}, {"keep", "x"}}),
            "invalid args `workspaceId` for command `copy_workspace_google_deck`: invalid type: integer `1`, "
            "expected a string");
  EXPECT_EQ(call("copy_workspace_google_deck", Json{{"workspaceId", "p"}, {"source", "s"}}),
            "invalid args `title` for command `copy_workspace_google_deck`: command copy_workspace_google_deck "
            "missing required key title");
  const Json named{{"workspaceId", "p"}, {"source", "s"}, {"title", "t"}};
  auto with_keep = [&](Json keep) {
    Json body = named;
    body["keep"] = std::move(keep);
    return body;
  };
  // An empty `keep` is a valid request, but leaving the key out is not.
  EXPECT_EQ(call("copy_workspace_google_deck", named),
            prefix + "command copy_workspace_google_deck missing required key keep");
  // A whole number outside the range is an invalid value, while the fraction in the next case is
  // an invalid type.
  EXPECT_EQ(call("copy_workspace_google_deck", with_keep(Json::array({1, -1}))),
            prefix + "invalid value: integer `-1`, expected u32");
  EXPECT_EQ(call("copy_workspace_google_deck", with_keep(Json::array({1.5}))),
            prefix + "invalid type: floating point `1.5`, expected u32");
  // One more than the largest u32, 4294967295.
  EXPECT_EQ(call("copy_workspace_google_deck", with_keep(Json::array({4294967296ull}))),
            prefix + "invalid value: integer `4294967296`, expected u32");
  // The title may be left out for this command, but when it is given it must be a string.
  EXPECT_EQ(call("create_workspace_google_file", Json{{"workspaceId", "p"}, {"kind", "docs"}, {"title", 3}}),
            "invalid args `title` for command `create_workspace_google_file`: invalid type: integer `3`, expected a "
            "string");
}

}  // namespace
}  // namespace pelnor
