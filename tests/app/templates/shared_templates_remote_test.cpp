// Shared Google templates changed on the account service (bodies read back from the service's
// request log, each change followed by one sync) and the sync's store steps: the merge, which
// never loses a template saved while a sync runs, and the prune of PowerPoint templates.
#include <filesystem>

#include "google_template_fixture.h"
#include "templates/google_templates.h"
#include "templates/shared_templates_remote.h"

namespace pelnor::template_test {
namespace shared_templates_remote_test {

using templates::SpaceRef;
using templates::TemplateSpace;

const TemplateSpace kSales{"project", "hp-1", "Sales"};

class SharedTemplatesRemote : public GoogleTemplateFixture {
 protected:
  void SetUp() override {
    GoogleTemplateFixture::SetUp();
    hub_.add_space({"project", "hp-1", "Sales", true, {}});
    testing::FakeHubTemplates::Template t;
    t.id = "s-1";
    t.kind = "gslides";
    t.name = "Board";
    t.file_id = "deck-1";
    t.version = 4;
    hub_.put("hp-1", t);
  }
  Json last_body(std::string_view method, std::string_view prefix) const {
    const auto all = sent(method, prefix);
    return all.empty() ? Json("(none)") : all.back().json.value_or(Json(nullptr));
  }
};

TEST_F(SharedTemplatesRemote, RegisterSendsTheTemplateAndSyncsItIntoTheStore) {
  const auto id = templates::document_template_register_remote(app(), "gslides", "Pitch", "deck-2",
                                                               "https://x/deck-2", SpaceRef{"project", "hp-1"}, true);
  ASSERT_TRUE(id.has_value()) << id.error();
  const auto posts = sent("POST", "/api/document-templates");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].json, (Json{{"kind", "gslides"}, {"name", "Pitch"}, {"file_id", "deck-2"},
                                 {"url", "https://x/deck-2"}, {"space", {{"type", "project"}, {"id", "hp-1"}}}}));
  EXPECT_EQ(posts[0].header("x-halvestrom-via-agent"), "1");
  EXPECT_EQ(syncs(), 1);
  const auto stored = lists().slides;
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[1].id, *id);
  EXPECT_EQ(stored[1].space, kSales);

  // Without a space nothing names one; a refusal runs no sync.
  account::hub_clear_session(app());
  const auto refused = templates::document_template_register_remote(app(), "gdocs", "Memo", "doc-1", "u",
                                                                    std::nullopt, false);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "Sign in to Halvestrom first.");
  EXPECT_EQ(syncs(), 1);
}

TEST_F(SharedTemplatesRemote, ChangesCarryTheStoredVersionAndConflictsStillSync) {
  ASSERT_TRUE(sharing::sharing_sync_and_notify(app()));  // the store holds s-1 at version 4
  ASSERT_EQ(templates::document_template_version(app(), "s-1"), 4u);
  EXPECT_EQ(templates::document_template_version(app(), "unknown"), 0u);

  ASSERT_TRUE(templates::document_template_patch_remote(app(), "s-1", Json{{"chart_defaults_id", "cd"}, {"version", 99}}));
  EXPECT_EQ(last_body("PATCH", "/api/document-templates/"), (Json{{"chart_defaults_id", "cd"}, {"version", 4}}));
  EXPECT_EQ(syncs(), 1);
  EXPECT_EQ(templates::document_template_version(app(), "s-1"), 5u);
  EXPECT_EQ(lists().slides[0].chart_defaults_id, "cd");

  // Someone else changed it: 409 answers the conflict text, and the sync still runs.
  fake_.enqueue("PATCH", "/api/document-templates/s-1",
                testing::FakeAccountService::Script{409, R"({"message":"stale"})"});
  const auto conflict = templates::document_template_patch_remote(app(), "s-1", Json::object());
  ASSERT_FALSE(conflict.has_value());
  EXPECT_EQ(conflict.error(), "Someone changed this template a moment ago. Hub has loaded their version; try again.");
  EXPECT_EQ(syncs(), 2);
  fake_.enqueue("PATCH", "/api/document-templates/s-1",
                testing::FakeAccountService::Script{403, R"({"message":"You cannot edit this template."})"});
  EXPECT_EQ(templates::document_template_patch_remote(app(), "s-1", Json::object()).error(),
            "You cannot edit this template.");
  EXPECT_EQ(syncs(), 3);

  // An id the store does not hold carries no version; an id with "/" stays one path segment.
  (void)templates::document_template_patch_remote(app(), "a/b", Json{{"x", 1}});
  const auto patches = sent("PATCH", "/api/document-templates/");
  EXPECT_EQ(patches.back().path, "/api/document-templates/a%2Fb");
  EXPECT_EQ(patches.back().json, (Json{{"x", 1}}));
}

TEST_F(SharedTemplatesRemote, DeleteCopyAndMove) {
  ASSERT_TRUE(sharing::sharing_sync_and_notify(app()));
  fake_.enqueue("DELETE", "/api/document-templates/s-1",
                testing::FakeAccountService::Script{500, R"({"message":"busy"})"});
  EXPECT_EQ(templates::document_template_delete_remote(app(), "s-1", false).error(), "busy");
  EXPECT_EQ(syncs(), 0);
  EXPECT_EQ(lists().slides.size(), 1u);

  struct Copy {
    std::optional<SpaceRef> space;
    std::optional<std::string> name;
    Json body;
  };
  const Copy copies[] = {
      {std::nullopt, std::nullopt, Json::object()},
      {std::nullopt, std::string("   "), Json::object()},
      {SpaceRef{"organization", "org"}, std::string(" Board copy "),
       Json{{"space", {{"type", "organization"}, {"id", "org"}}}, {"name", "Board copy"}}},
  };
  for (const auto& c : copies) {
    ASSERT_TRUE(templates::document_template_copy_to(app(), "s-1", c.space, c.name, false));
    EXPECT_EQ(last_body("POST", "/api/document-templates/s-1/copy"), c.body);
  }
  EXPECT_EQ(syncs(), 3);
  EXPECT_EQ(lists().slides.size(), 4u);

  // A move into the space it is already in is still sent.
  ASSERT_TRUE(templates::document_template_move(app(), "s-1", SpaceRef{"project", "hp-1"}));
  EXPECT_EQ(last_body("PATCH", "/api/document-templates/s-1"),
            (Json{{"space", {{"type", "project"}, {"id", "hp-1"}}}, {"version", 4}}));

  auto all = lists();
  all.slides.push_back(google("gslides", "mine", "Mine", "deck-9"));
  ASSERT_TRUE(store_->save(all));
  for (const char* id : {"mine", "nothing"})
    EXPECT_EQ(templates::document_template_move(app(), id, SpaceRef{"project", "hp-1"}).error(),
              "This template is saved only on this Hub. Sign in so Hub can upload it, then move it.");

  ASSERT_TRUE(templates::google_templates_remove(app(), templates::GoogleTemplateKind::slides, "s-1", false));
  EXPECT_FALSE(hub_.find("s-1").has_value());
  for (const auto& t : lists().slides) EXPECT_NE(t.id, "s-1");
}

TEST_F(SharedTemplatesRemote, MergeKeepsTemplatesSavedDuringTheSyncAndPrunesUnsharedPowerPoint) {
  put_google({google("gslides", "up", "Uploaded", "deck-2"), google("gslides", "fail", "Failed", "deck-3")});
  const auto candidates = templates::google_templates_unshared(app());
  ASSERT_EQ(candidates.size(), 2u);
  // Saved while the sync uploads: never a candidate, so it stays.
  auto all = lists();
  all.docs.push_back(google("gdocs", "late", "Late", "doc-1"));
  ASSERT_TRUE(store_->save(all));

  templates::SpaceTemplate listed;
  listed.kind = "gslides";
  listed.id = "up";
  listed.name = "Uploaded";
  listed.space = kSales;
  templates::SpaceTemplate pptx = listed;
  pptx.kind = "pptx";
  pptx.id = "pp";
  ASSERT_TRUE(templates::google_templates_merge_shared(app(), {listed, pptx}, {"fail"}));
  const auto after = lists();
  ASSERT_EQ(after.slides.size(), 2u);
  EXPECT_EQ(after.slides[0].id, "up");
  EXPECT_EQ(after.slides[0].space, kSales);
  EXPECT_EQ(after.slides[1].id, "fail");
  ASSERT_EQ(after.docs.size(), 1u);
  EXPECT_EQ(after.docs[0].id, "late");

  // The next sync took it as a candidate and it was uploaded: it now comes back from the service only.
  (void)templates::google_templates_unshared(app());
  ASSERT_TRUE(templates::google_templates_merge_shared(app(), {}, {}));
  EXPECT_TRUE(lists().slides.empty());
  EXPECT_TRUE(lists().docs.empty());

  // Prune: shared PowerPoint templates no longer listed go with their files; own ones stay.
  templates::SharedFile shared_file{kSales, true, 1, "", 1, 0, {}};
  put_local({"keep", "Keep", "k.pptx", 1, false, {}, std::nullopt, shared_file});
  put_local({"gone", "Gone", "g.pptx", 1, false, {}, std::nullopt, shared_file});
  put_local({"own", "Own", "o.pptx", 1, false, {}, std::nullopt, std::nullopt});
  for (const char* id : {"keep", "gone", "own"}) write(file_of(id), "pptx");
  const int saves = store_->saves;
  ASSERT_TRUE(templates::pptx_templates_prune_shared(app(), {"keep", "gone"}));
  EXPECT_EQ(store_->saves, saves);  // nothing doomed: not written
  ASSERT_TRUE(templates::pptx_templates_prune_shared(app(), {"keep"}));
  std::vector<std::string> left;
  for (const auto& t : lists().pptx) left.push_back(t.id);
  EXPECT_EQ(left, (std::vector<std::string>{"keep", "own"}));
  EXPECT_FALSE(std::filesystem::exists(file_of("gone")));
  EXPECT_TRUE(std::filesystem::exists(file_of("keep")));
}

}  // namespace shared_templates_remote_test
}  // namespace pelnor::template_test
