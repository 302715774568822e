/*
 * Checks which calls sharing_call passes on to the service and what happens around them. The path
 * table asks sharing_call_permitted directly, without an app. The fixture tests send calls to the
 * fake service and read its request log: a read leaves no sync behind, while a change runs one
 * before its answer returns. The outcome of that sync does not alter the answer to the change.
 */
#include <gtest/gtest.h>

#include "sharing/sharing_call.h"
#include "base/test/log_capture.h"
#include "sharing_fixture.h"

using namespace pelnor::sharing;

namespace pelnor::sharing_test {
namespace {

TEST(SharingCallPaths, AllowListAndEncodedEscapes) {
  // %20 may stand in a path segment, but escapes for a dot, a slash, a backslash, a control
  // character or a percent sign are refused, as is the incomplete escape in "50%". In the query
  // %2F passes, yet ".." and raw line breaks are refused there too.
  struct Case {
    std::string method;
    std::string path;
    bool permitted;
  } cases[] = {
      {"GET", "/api/projects", true},
      {"GET", "/api/projects?page=2&q=a%2Fb", true},  // the query is not judged
      {"GET", "/api/projects/hp-1/members", true},
      {"PATCH", "/api/projects/hp-1", true},
      {"PUT", "/api/projects/hp%201", true},
      {"DELETE", "/api/projects/hp-1", true},
      {"GET", "/api/audit-events", true},
      {"GET", "/api/organization/members", true},
      {"DELETE", "/api/audit-events", false},
      {"POST", "/api/organization/members", false},
      {"GET", "/api/audit-events/1", false},
      {"GET", "/api/project", false},
      {"GET", "/api/projectsX", false},
      {"HEAD", "/api/projects", false},
      {"get", "/api/projects", false},  // methods are compared exactly; the command upper-cases
      {"GET", "/api/session", false},
      {"GET", "/api/projects/../session", false},
      {"GET", "/api/projects?x=..", false},
      {"GET", "/api/projects/%2e%2e/validate-token", false},
      {"GET", "/api/projects/%2E%2e", false},
      {"GET", "/api/projects/%2e", false},
      {"GET", "/api/projects/.", false},
      {"GET", "/api/projects/%2e%2e%2fvalidate-token", false},
      {"GET", "/api/projects/a%2Fb", false},
      {"GET", "/api/projects/a%5cb", false},
      {"GET", "/api/projects/a\\b", false},
      {"GET", "/api/projects/%252e%252e", false},  // double encoding
      {"GET", "/api/projects/50%", false},
      {"GET", "/api/projects/a%00", false},
      {"GET", "/api/projects/a%0d%0aX-Injected:%201", false},
      {"GET", "/api/projects?x=\r\nX-Injected: 1", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sharing_call_permitted(c.method, c.path), c.permitted) << c.method << " " << c.path;
  // The table above refuses this same path, so a true from sharing_path_allowed does not settle a
  // call; sharing_call_permitted adds the check for dot segments.
  EXPECT_TRUE(sharing_path_allowed("GET", "/api/projects/../session"));  // the allow-list alone
}

class SharingCall : public SharingFixture {};

TEST_F(SharingCall, ReadsPassThroughWithoutASync) {
  hub_.add("Plan");
  // The lower-case "get" fails in the table above but works here, because sharing_call upper-cases
  // the method before it is judged and sent.
  auto reply = sharing_call(app(), "get", "/api/projects?page=1", std::nullopt, true);
  ASSERT_TRUE(reply.has_value()) << reply.error();
  EXPECT_EQ((*reply)["data"][0]["name"], "Plan");
  auto log = fake_.requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].method, "GET");
  EXPECT_EQ(log[0].target, "/api/projects?page=1");
  EXPECT_EQ(log[0].header("x-halvestrom-via-agent"), "1");
  EXPECT_EQ(events_->count("sharing-changed"), 0u);

  // This path is permitted and does go out, so it is the second of the two requests counted at the
  // end. The service's refusal comes back as a sentence for the user.
  EXPECT_EQ(sharing_call(app(), "GET", "/api/projects/nope", std::nullopt, false).error(),
            "That is no longer shared with you.");
  EXPECT_EQ(sharing_call(app(), "DELETE", "/api/audit-events", std::nullopt, false).error(),
            "Hub does not make that call.");
  EXPECT_EQ(sharing_call(app(), "GET", "/api/projects/%2e%2E/validate-token", std::nullopt, false).error(),
            "Hub does not make that call.");
  EXPECT_EQ(fake_.requests().size(), 2u);  // refused calls send nothing
}

TEST_F(SharingCall, AChangeAnswersAfterItsSync) {
  const std::string id = hub_.add("Plan", {"ada@example.com"});
  auto reply = sharing_call(app(), "POST", "/api/projects/" + id + "/members", Json{{"email", "bo@example.com"}}, false);
  ASSERT_TRUE(reply.has_value()) << reply.error();
  EXPECT_EQ((*reply)["data"]["members"].size(), 2u);
  // The sync ran before the answer: the cache holds the project and the pages were told.
  EXPECT_EQ(requests("GET", "/api/projects"), 1u);
  // The count is read without waiting, which holds only because the sync runs inside sharing_call
  // and not in the background.
  EXPECT_EQ(events_->count("sharing-changed"), 1u);
  ASSERT_EQ(sharing_cache_read().projects.size(), 1u);

  // A failing sync still answers the change; the sync reports its own failure. A null body
  // sends none.
  fake_.script("GET", "/api/document-templates", {.status = 500, .body = "down"});
  testing::LogCapture log;
  // The templates listing scripted to fail is read by the sync and not by the PATCH, so the rename
  // succeeds and the 500 shows up in the sync's flag, event and log line.
  auto renamed = sharing_call(app(), "PATCH", "/api/projects/" + id, Json(nullptr), false);
  ASSERT_TRUE(renamed.has_value()) << renamed.error();
  EXPECT_EQ(events_->count("sharing-sync-failed"), 1u);
  EXPECT_TRUE(sync_failed);
  EXPECT_TRUE(log.contains("[sharing] sync against " + fake_.base_url() + " failed: 500 down"));
  for (const auto& r : fake_.requests()) {
    if (r.method == "PATCH") {
      // The null must become an empty body, not the four characters "null" that dumping it would
      // give.
      EXPECT_EQ(r.body, "");
    }
  }
}

}  // namespace
}  // namespace pelnor::sharing_test
