/*
 * Checks removing and renaming a Hub project, each of which is a request to the service followed
 * by a sync. Removal first reads the project and sends the DELETE only when the reply shows at
 * most one member and the right to delete. The sync follows even when the change was skipped or
 * refused, but not when the project is unknown. The plain functions finish before they return, so
 * results are checked at once; the background forms have to be waited for.
 */
#include <gtest/gtest.h>

#include "sharing/sharing_projects.h"
#include "base/test/log_capture.h"
#include "sharing_fixture.h"

using namespace pelnor::sharing;

namespace pelnor::sharing_test {
namespace {

class SharingProjects : public SharingFixture {};

TEST_F(SharingProjects, RemovalDeletesOnlyForTheLastMemberWhoMayDelete) {
  // An empty member list counts like a single member. A reply with a missing or wrongly typed
  // field leads to no deletion: the string "true" is no permission, and an object in place of the
  // member list is not read as empty.
  struct Case {
    std::string name;
    std::vector<std::string> members;
    bool can_delete;
    std::optional<std::string> reply;  // a scripted GET reply in place of the model's
    bool deleted;
  } cases[] = {
      {"two members", {"ada@example.com", "bo@example.com"}, true, std::nullopt, false},
      {"may not delete", {"ada@example.com"}, false, std::nullopt, false},
      {"one member", {"ada@example.com"}, true, std::nullopt, true},
      {"no members", {}, true, std::nullopt, true},
      {"no can", {}, true, R"({"data":{"members":[]}})", false},
      {"can/delete not a boolean", {}, true, R"({"data":{"members":[],"can":{"delete":"true"}}})", false},
      {"members not a list", {}, true, R"({"data":{"members":{},"can":{"delete":true}}})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This also drops the empty templates listing from SetUp, which the sync of each case reads,
    // so the next line scripts it again.
    fake_.clear_scripts();
    fake_.script("GET", "/api/document-templates", {.body = R"({"data":[]})"});
    fake_.clear_log();
    // The event log cannot be cleared, so each case compares against the count it started with.
    const std::size_t changed = events_->count("sharing-changed");
    const std::string id = hub_.add(c.name, c.members, c.can_delete);
    if (c.reply) fake_.script("GET", "/api/projects/" + id, {.body = *c.reply});
    sharing_remove_project(app(), id);
    EXPECT_EQ(requests("DELETE", "/api/projects/" + id), c.deleted ? 1u : 0u);
    EXPECT_EQ(hub_.find(id).has_value(), !c.deleted);
    // The sync runs in every case.
    EXPECT_EQ(events_->count("sharing-changed"), changed + 1);
  }
}

TEST_F(SharingProjects, RemovalOfAnUnknownProjectEndsSilently) {
  testing::LogCapture log;
  sharing_remove_project(app(), "hp-missing");
  // A sync would have added its own GET of /api/projects, so a total of one shows that neither a
  // DELETE nor a sync followed.
  EXPECT_EQ(fake_.requests().size(), 1u);  // the GET, and nothing after it
  EXPECT_TRUE(events_->events().empty());
  EXPECT_TRUE(log.lines().empty());

  // A refused deletion is a line, and the sync still runs.
  const std::string id = hub_.add("Solo", {"ada@example.com"});
  fake_.script("DELETE", "/api/projects/" + id, {.status = 403, .body = R"({"message":"Owners only"})"});
  sharing_remove_project(app(), id);
  EXPECT_TRUE(log.contains("[sharing] could not remove project " + id + ": 403 Owners only"));
  EXPECT_EQ(events_->count("sharing-changed"), 1u);
}

TEST_F(SharingProjects, RenameFollowsOrIsUndoneByTheSync) {
  const std::string id = hub_.add("Plan");
  // The local project already has the new name while the Hub still says "Plan". The sync copies
  // the Hub's name to the local project, so the PATCH has to come first or the local name would
  // fall back to "Plan".
  const std::string local_id = add_local("Plan B", id);
  sharing_rename_project(app(), id, "Plan B");
  EXPECT_EQ(hub_.find(id)->name, "Plan B");
  EXPECT_EQ(local(local_id)->name, "Plan B");

  // Refused: the line, then the sync gives the local project the Hub project's name back.
  {
    // The inner block gives up the store's lock before the rename, whose sync changes the name in
    // that same store.
    auto guard = workspace_store().lock();
    (*guard)->index.workspaces.back().name = "Plan C";
  }
  fake_.script("PATCH", "/api/projects/" + id, {.status = 403, .body = R"({"message":"Read only"})"});
  testing::LogCapture log;
  sharing_rename_project(app(), id, "Plan C");
  EXPECT_TRUE(log.contains("[sharing] could not rename project " + id + ": 403 Read only"));
  EXPECT_EQ(local(local_id)->name, "Plan B");
  EXPECT_EQ(events_->count("sharing-changed"), 2u);
}

TEST_F(SharingProjects, IdsStayWithinTheirRoute) {
  // An id holding "/" or "?" cannot reach another route.
  sharing_remove_project(app(), "x/../../validate-token?y");
  const auto log = fake_.requests();
  ASSERT_EQ(log.size(), 1u);
  // The slashes become %2F and the question mark %3F, which leaves the whole id as one path
  // segment; the dots need no escape once no slash surrounds them.
  EXPECT_EQ(log[0].target, "/api/projects/x%2F..%2F..%2Fvalidate-token%3Fy");
}

TEST_F(SharingProjects, BackgroundTasksReturnAtOnce) {
  const std::string id = hub_.add("Solo", {"ada@example.com"});
  sharing_rename_project_in_background(app(), id, "Solo 2");
  // Waiting for the rename's event before starting the removal ties the second event to the
  // removal. The DELETE precedes that event, so the project must be gone once it is seen.
  ASSERT_TRUE(eventually([&] { return events_->count("sharing-changed") == 1; }));
  sharing_remove_project_in_background(app(), id);
  ASSERT_TRUE(eventually([&] { return events_->count("sharing-changed") == 2; }));
  EXPECT_FALSE(hub_.find(id).has_value());
}

}  // namespace
}  // namespace pelnor::sharing_test
