// Google templates through the real executable, signed in against the fake account service,
// which also plays Google: a deck added to a project (registered, then synced into the store),
// chart defaults set on it (changed on the service) and on Blank (the store only), a Docs
// template copied and its copy answering the template's chart defaults, the deck's theme
// colours set on every master in one batch, the shared deck removed, and a new document made
// for a project.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "base/json.h"
#include "hub_process.h"
#include "testing/fake_account_service.h"
#include "testing/fake_google.h"
#include "testing/fake_hub_projects.h"
#include "testing/fake_hub_templates.h"
#include "testing/shell/fake_page.h"
#include "testing/temp_home.h"

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using base::json::Json;

// Walks one signed-in hub through the life of its Google templates by calling commands as the
// control panel page. Each step is checked in up to three places: the reply, the JSON files under
// app-data, and the requests recorded by the fake service. The steps build on each other, since
// the deck and document ids returned early are used by the later calls, and request counts run on
// from the start of the test. These two constants are the Google file ids under which SetUp()
// grants and stores the deck and the document.
constexpr std::string_view kDeck = "deckE2E0123456789abcdefgh";
constexpr std::string_view kDoc = "docE2E0123456789abcdefghij";

// The fakes are members declared before hub_ and page_, so they are still there when the page and
// the hub are destroyed.
class GoogleTemplatesE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    // The deck is added to this space later: the test sends only the id hp-1 and expects the name
    // Sales back.
    hub_templates_.add_space({"project", "hp-1", "Sales", true, {}});
    google_.grant(std::string(kDeck));
    google_.grant(std::string(kDoc));
    // The two masters matter for the theme step, which expects one request for each of them.
    google_.put_presentation(std::string(kDeck),
                             Json{{"presentationId", kDeck},
                                  {"title", "Brand"},
                                  {"masters", Json::array({Json{{"objectId", "m1"}}, Json{{"objectId", "m2"}}})}});
    google_.put_presentation(std::string(kDoc), Json{{"presentationId", kDoc}});
    google_.add_document(std::string(kDoc), Json{{"documentId", kDoc}, {"title", "Memo"}});
    // The answer for creating a document; its id turns up again at the end as the new file's
    // preview_ref.
    fake_.script("POST", "/v1/documents", {.body = R"({"documentId":"newDocE2E0123456789abcdef","title":"Notes"})"});

    ASSERT_TRUE(e2e::start_hub(hub_, e2e::google_env(home_.path(), fake_.base_url()), home_.path(),
                               logs_.path() / "hub-stderr.txt"))
        << hub_->stderr_text();
    auto attached = testing::RemotePage::attach(home_.path() / "shell-driver.sock", {"", "control-panel.html"});
    ASSERT_TRUE(attached.has_value()) << attached.error();
    page_ = std::move(*attached);
    ASSERT_TRUE(page_->wait_attached(10s));
  }
  void TearDown() override {
    // TearDown() also runs after a fatal failure in SetUp(), when hub_ may still be empty.
    if (hub_) hub_->stop();
  }

  platform::Reply call(const std::string& name, Json args = Json::object()) { return page_->call(name, std::move(args)); }
  // Reads the file again on each call, so it shows what is on disk at that moment and not what the
  // hub holds in memory.
  Json stored() const { return Json::parse(testing::read_bytes(home_.path() / "app-data" / "slide-templates.json")); }
  // Counts since the start of the test, not since the last call: a step that sends nothing leaves
  // the number as it was.
  std::size_t requests(std::string_view method, std::string_view prefix) const {
    std::size_t n = 0;
    for (const auto& r : fake_.requests())
      if (r.method == method && r.path.starts_with(prefix)) ++n;
    return n;
  }
  // Saves a chart style set with an empty style and finds its id by name in the returned list. The
  // first match wins, so each call needs a name of its own. On failure it records the error and
  // returns an empty string, because a fatal assertion isn't possible in a function with a return
  // value.
  std::string chart_set(const std::string& name) {
    const platform::Reply saved =
        call("chart_templates_save", Json{{"name", name}, {"style", Json::object()}});
    EXPECT_TRUE(saved.ok) << saved.json;
    const Json view = saved.value();
    for (const Json& t : view["templates"])
      if (t["name"] == name) return t["id"];
    ADD_FAILURE() << saved.json;
    return "";
  }

  testing::TempDir home_, logs_;
  testing::FakeAccountService fake_;
  testing::FakeGoogle google_{fake_};
  testing::FakeHubTemplates hub_templates_{fake_};
  testing::FakeHubProjects hub_projects_{fake_};
  std::optional<e2e::HubRun> hub_;
  std::unique_ptr<testing::RemotePage> page_;
};

TEST_F(GoogleTemplatesE2e, SharedTemplatesChartDefaultsCopiesThemesAndNewDocuments) {
  const platform::Reply added = call("slide_templates_add", Json{{"name", " Brand deck "},
                                                                 {"url", "gslides:" + std::string(kDeck)},
                                                                 {"space", {{"type", "project"}, {"id", "hp-1"}}}});
  ASSERT_TRUE(added.ok) << added.json << hub_->stderr_text();
  const std::string deck_id = added.value()["id"];
  EXPECT_EQ(added.value()["space"]["name"], "Sales");
  // Read straight after the reply without polling, so the sync into the store must be finished
  // before the command answers.
  ASSERT_EQ(stored()["google_slides"].size(), 1u);
  EXPECT_EQ(stored()["google_slides"][0]["space"]["id"], "hp-1");

  const std::string bold = chart_set("Bold");
  const std::string calm = chart_set("Calm");
  ASSERT_FALSE(bold.empty());
  ASSERT_TRUE(call("presentation_template_set_chart_defaults", Json{{"id", deck_id}, {"chartDefaultsId", bold}}).ok);
  EXPECT_EQ(requests("PATCH", "/api/document-templates/"), 1u);
  EXPECT_EQ(stored()["google_slides"][0]["chart_defaults_id"], bold);
  ASSERT_TRUE(call("presentation_template_set_chart_defaults", Json{{"id", "blank"}, {"chartDefaultsId", calm}}).ok);
  // Still 1 after the second call: the default for Blank went to the store and sent no PATCH,
  // while the deck's default sent the one counted above.
  EXPECT_EQ(requests("PATCH", "/api/document-templates/"), 1u);
  EXPECT_EQ(stored()["blank_chart_defaults_id"], calm);

  // A Docs template with its own set; its copy answers that set.
  const platform::Reply doc = call("doc_templates_add", Json{{"name", "Memo"}, {"url", "gdocs:" + std::string(kDoc)}});
  ASSERT_TRUE(doc.ok) << doc.json;
  const std::string doc_id = doc.value()["id"];
  ASSERT_TRUE(call("presentation_template_set_chart_defaults", Json{{"id", doc_id}, {"chartDefaultsId", calm}}).ok);
  const platform::Reply copy = call("doc_templates_copy", Json{{"id", doc_id}});
  // The reference of the copy is taken from the recorded origin, and the reply's own preview_ref
  // is compared with it only if the command succeeded.
  const Json origins = stored()["origins"];
  ASSERT_EQ(origins.size(), 1u) << copy.json;
  const std::string copy_ref = "gdocs:" + origins[0]["target"].get<std::string>();
  if (copy.ok) {
    EXPECT_EQ(copy.value()["preview_ref"], copy_ref);
  }
  // No set was ever assigned to the copy itself. The answer is found through its origin: from the
  // copy to the Memo template, and from there to the Calm set.
  EXPECT_EQ(call("chart_defaults_for_file", Json{{"previewRef", copy_ref}}).value(), Json(calm));

  // Theme colours: one batch, one request per master.
  Json colors = Json::object();
  // A Slides colour scheme is made of these twelve types, so a value is given for each; one shared
  // colour will do, as only the requests are counted.
  for (const char* type : {"DARK1", "LIGHT1", "DARK2", "LIGHT2", "ACCENT1", "ACCENT2", "ACCENT3", "ACCENT4", "ACCENT5",
                           "ACCENT6", "HYPERLINK", "FOLLOWED_HYPERLINK"})
    colors[type] = "#1A2B3C";
  ASSERT_TRUE(call("presentation_template_set_theme_colors", Json{{"id", deck_id}, {"colors", colors}}).ok);
  std::vector<Json> batches;
  // Goes through the whole request log, so the single batch expected below also shows that no
  // earlier step sent one.
  for (const auto& r : fake_.requests())
    if (r.method == "POST" && r.path.ends_with(":batchUpdate")) batches.push_back(r.json.value_or(Json(nullptr)));
  ASSERT_EQ(batches.size(), 1u);
  // One request for m1 and one for m2, the masters given to the deck in SetUp().
  EXPECT_EQ(batches[0]["requests"].size(), 2u);

  // The shared deck is deleted on the service; the sync takes it out of the store.
  ASSERT_TRUE(call("slide_templates_remove", Json{{"id", deck_id}}).ok);
  // Removing a shared template has to reach the service too; taking it out of the local store
  // alone would send no DELETE.
  EXPECT_EQ(requests("DELETE", "/api/document-templates/"), 1u);
  EXPECT_TRUE(stored()["google_slides"].empty());

  // A new document for a project.
  const fs::path folder = home_.path() / "project";
  fs::create_directories(folder);
  const platform::Reply project = call("add_workspace", Json{{"name", "Plans"}, {"root", folder.string()}});
  ASSERT_TRUE(project.ok) << project.json;
  const platform::Reply made =
      call("create_workspace_google_file", Json{{"workspaceId", project.value()["id"]}, {"kind", "docs"}});
  // The kind "docs" leads to the scripted POST to /v1/documents, so success here depends on that
  // entry in SetUp().
  ASSERT_TRUE(made.ok) << made.json;
  EXPECT_EQ(made.value()["preview_ref"], "gdocs:newDocE2E0123456789abcdef");
  // Searches the raw text, so the check holds wherever the project's entry keeps the reference.
  EXPECT_NE(testing::read_bytes(home_.path() / "app-data" / "workspaces.json").find("gdocs:newDocE2E0123456789abcdef"),
            std::string::npos);
}

}  // namespace
}  // namespace pelnor
