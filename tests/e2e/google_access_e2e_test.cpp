// Google access through the real executable: an evaluation Hub signed in to the fake account
// service, which also plays Google (HALVESTROM_TEST_GOOGLE_URL). A page sees the grant prompt for
// a file not given yet, the grant arriving, a deck's preview, and a deck copied into a project
// that is still there after a restart.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "base/fs.h"
#include "base/json.h"
#include "hub_process.h"
#include "testing/eventually.h"
#include "testing/fake_account_service.h"
#include "testing/fake_google.h"
#include "testing/fake_hub_projects.h"
#include "testing/shell/fake_page.h"
#include "testing/temp_home.h"

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::HubRun;
using base::json::Json;
using testing::eventually;

// Runs the hub twice over one home folder, with pages attached through the driver socket and one
// fake service answering for both the account and Google. The first run takes a document from
// refused to granted, previews a deck and copies it into a new project. The second run must find
// that project again, and the copy is looked up in the saved workspaces.json. The fakes and the
// home folder belong to the fixture, so they outlive both hub processes, while each page belongs
// to one run and is released before its hub stops.
class GoogleAccessEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_.script("GET", "/api/document-templates", {.body = R"({"data":[]})"});
    // The folder that env() passes as HOME has to exist before the hub starts.
    fs::create_directories(home_.path() / "user");
  }
  // Built anew for each run from the same values, so the restarted hub sees the same home,
  // services and session.
  e2e::Env env() const {
    e2e::Env env = e2e::eval_env(home_.path());
    env.insert({{"HOME", (home_.path() / "user").string()},
                {"HALVESTROM_URL", fake_.base_url()},
                {"HALVESTROM_TEST_GOOGLE_URL", fake_.base_url()},
                {"HALVESTROM_SESSION_TOKEN", "fake-token-1"},
                {"BROWSER", "/bin/true"}});
    return env;
  }
  std::unique_ptr<testing::RemotePage> attach(HubRun& hub) {
    auto page = e2e::attach_page(home_.path() / "shell-driver.sock", {"popover-control-panel-*", ""}, 15s);
    // A fatal assertion can't be used in a function that returns a value, so a failed attach is
    // recorded here and callers assert on the returned pointer.
    EXPECT_TRUE(page) << hub.stderr_text();
    return page;
  }
  // The Json parameter lets call sites write their arguments as plain braced pairs.
  platform::Reply call(testing::RemotePage& page, const std::string& command, Json args) {
    return page.call(command, std::move(args));
  }

  testing::TempDir home_;
  testing::FakeAccountService fake_;
  testing::FakeHubProjects hub_{fake_};
  testing::FakeGoogle google_{fake_};
};

TEST_F(GoogleAccessEndToEnd, GrantPromptGrantAndDeckCopyKeptOverARestart) {
  const std::string doc = "doc-0123456789abcdefghij";
  const std::string deck = "deck-0123456789abcdefghij";
  google_.add_document(doc, Json{{"documentId", doc}, {"title", "Notes"}});
  google_.add_deck(deck, "Quarterly", {"s1", "s2", "s3"});
  // Only the deck is granted at first; the document stays ungranted so that its preview raises the
  // prompt.
  google_.grant(deck);
  const fs::path err = home_.path() / "hub-err.txt";
  // Both are declared outside the block because the checks after the restart compare the saved
  // file with them.
  std::string workspace;
  std::string copy_ref;
  {
    HubRun hub(env(), err);
    ASSERT_TRUE(hub.started());
    auto page = attach(hub);
    ASSERT_TRUE(page);

    // Not given yet: the preview fails at once and the pages see the prompt.
    const platform::Reply refused = call(*page, "gdocs_preview_doc", {{"previewRef", "gdocs:" + doc}});
    EXPECT_FALSE(refused.ok);
    auto needed = page->wait_for_event("gslides-grant-needed", 10s);
    ASSERT_TRUE(needed) << hub.stderr_text();
    EXPECT_EQ(needed->payload, (Json{{"presentation_id", doc}, {"kind", "picker"}}));
    // A file without a grant is an ordinary false answer to this check, not an error.
    EXPECT_EQ(call(*page, "gslides_check_grant", {{"presentationId", doc}}).value(), Json(false));

    // The user grants it in the picker: the check sees it and the grant arrives.
    google_.grant(doc);
    EXPECT_EQ(call(*page, "gslides_check_grant", {{"presentationId", doc}}).value(), Json(true));
    auto granted = page->wait_for_event("gslides-grant-granted", 10s);
    ASSERT_TRUE(granted);
    EXPECT_EQ(granted->payload, (Json{{"presentation_id", doc}}));
    const platform::Reply preview = call(*page, "gdocs_preview_doc", {{"previewRef", "gdocs:" + doc}});
    ASSERT_TRUE(preview.ok) << preview.json;
    EXPECT_EQ(preview.value()["title"], "Notes");

    const platform::Reply deck_preview = call(*page, "gslides_preview_deck", {{"previewRef", "gslides:" + deck}});
    ASSERT_TRUE(deck_preview.ok) << deck_preview.json << hub.stderr_text();
    const Json previewed = deck_preview.value();
    EXPECT_EQ(previewed.at("title"), "Quarterly");
    EXPECT_EQ(previewed.at("presentation_url"), "https://docs.google.com/presentation/d/" + deck + "/edit");
    EXPECT_EQ(previewed.at("revision_id"), "rev-1");
    EXPECT_EQ(previewed.at("slide_size_px"), (Json{{"height", 540}, {"width", 960}}));
    ASSERT_EQ(previewed.at("slides").size(), 3u);
    // The slides keep the deck's order, so index 2 is the third id given to add_deck.
    EXPECT_EQ(previewed.at("slides")[2].at("slide_id"), "s3");
    EXPECT_EQ(previewed.at("slides")[2].at("signature").get<std::string>().size(), 16u);

    const platform::Reply added = call(*page, "add_workspace", {{"name", "Plan"}, {"create", true}});
    ASSERT_TRUE(added.ok) << added.json;
    // The new project's id is needed twice: for the copy below and to find the project in the
    // saved file.
    workspace = added.value()["id"];
    // The source is a full browser address with a slide fragment, from which the hub has to take
    // the deck's id. The keep list counts slides from 1, so 3 keeps s3 out of s1, s2 and s3.
    const platform::Reply copied = call(*page, "copy_workspace_google_deck",
                                        {{"workspaceId", workspace}, {"source", "https://docs.google.com/presentation/d/" +
                                                                                   deck + "/edit#slide=id.s1"},
                                         {"title", "Plan deck"}, {"keep", Json::array({3})}});
    ASSERT_TRUE(copied.ok) << copied.json << hub.stderr_text();
    copy_ref = copied.value()["preview_ref"];
    EXPECT_EQ(copied.value()["slides"], 1);
    // The reference starts with "gslides:", which is 8 characters, so substr(8) leaves the bare id
    // that the fake knows the copy by.
    EXPECT_EQ(google_.presentation(copy_ref.substr(8)).value()["slides"], Json::array({Json{{"objectId", "s3"}}}));
    // The page is released while its hub still runs; the exit code of 0 then shows an orderly stop
    // before the second run reads the same files.
    page.reset();
    EXPECT_EQ(hub.stop(), 0) << hub.stderr_text();
  }

  // Restarted: the project still lists the copy among its Google files in workspaces.json.
  HubRun hub(env(), err);
  auto page = attach(hub);
  ASSERT_TRUE(page);
  const platform::Reply listed = call(*page, "list_workspaces", Json::object());
  ASSERT_TRUE(listed.ok) << listed.json;
  // Exactly one project: the restart neither loses it nor lists it twice.
  ASSERT_EQ(listed.value()["workspaces"].size(), 1u);
  fs::path store;
  // The file is searched for by name, so the test doesn't depend on where under the home folder it
  // is kept.
  for (const auto& entry : fs::recursive_directory_iterator(home_.path()))
    if (entry.path().filename() == "workspaces.json") store = entry.path();
  ASSERT_FALSE(store.empty());
  const Json saved = base::json::parse(base::read_file(store, 1 << 20).value()).value();
  bool found = false;
  for (const Json& w : saved["workspaces"]) {
    // Other projects and those without Google files are passed over before google_files is looked
    // up.
    if (w["id"] != workspace || !w.contains("google_files")) continue;
    // Reference and title must match in the same entry; once found is true, later entries can't
    // reset it.
    for (const Json& f : w["google_files"]) found = found || (f["preview_ref"] == copy_ref && f["title"] == "Plan deck");
  }
  EXPECT_TRUE(found) << saved.dump();
  page.reset();
  EXPECT_EQ(hub.stop(), 0) << hub.stderr_text();
}

}  // namespace
}  // namespace pelnor
