// Per-file tokens from the account service, their cache, grant prompts and the grant wait.
#include "google/google_access.h"

#include "google_fixture.h"

namespace pelnor::google_test {
namespace {

using google::GoogleError;
using Script = testing::FakeAccountService::Script;
using Access = testing::FakeGoogle::Access;

class GoogleAccess : public GoogleFixture {};

// Time is moved by hand on the fixture's clock, so the limit is tested to the second: at 599 s the
// cached token is still returned, at 600 s the service is asked again.
TEST_F(GoogleAccess, TokenIsCachedForFewerThan600Seconds) {
  google_.grant("deck-1");
  ASSERT_EQ(google::google_access_token_once(app(), "deck-1").value(), "gtok-deck-1");
  clock_.advance(599s);
  ASSERT_EQ(google::google_access_token_once(app(), "deck-1").value(), "gtok-deck-1");
  EXPECT_EQ(token_requests().size(), 1u);
  clock_.advance(1s);
  ASSERT_TRUE(google::google_access_token_once(app(), "deck-1").has_value());
  EXPECT_EQ(token_requests().size(), 2u);

  const auto sent = requests_to("/api/google/access-token");
  // The account session's token authorizes the request; the Google token is what comes back.
  EXPECT_EQ(sent[0].header("authorization"), "Bearer fake-token-1");
  EXPECT_EQ(sent[0].header("x-halvestrom-client"), "hub");
  EXPECT_EQ(sent[0].header("x-hub-brand"), "pelnor");
  EXPECT_EQ(sent[0].header("content-type"), "application/json");
  // The via-agent header must be absent, not empty, on a call made directly by the app.
  EXPECT_EQ(sent[0].header("x-halvestrom-via-agent"), std::nullopt);
  EXPECT_EQ(sent[0].body, R"({"presentationId":"deck-1"})");
}

// The service takes a file id under one of two keys. A file marked as a document is asked for by
// documentId, and a 422 leads to one more attempt under presentationId.
TEST_F(GoogleAccess, DocumentsAskWithDocumentIdAndRetryOnceAfter422) {
  google_.grant("doc-1");
  google::google_mark_document_file("doc-1");
  ASSERT_TRUE(google::google_access_token_once(app(), "doc-1").has_value());
  EXPECT_EQ(token_requests(), (std::vector<Json>{Json{{"documentId", "doc-1"}}}));

  // Dropping the token forces a new request. The document mark is kept apart from the token cache,
  // so the next request still starts with documentId.
  google::google_token_cache_clear();
  fake_.clear_log();
  google_.refuse_document_key("doc-1");
  ASSERT_TRUE(google::google_access_token_once(app(), "doc-1").has_value());
  EXPECT_EQ(token_requests(), (std::vector<Json>{Json{{"documentId", "doc-1"}}, Json{{"presentationId", "doc-1"}}}));
  // Success under the other key does not remove the mark.
  EXPECT_TRUE(google::google_is_document_file("doc-1"));

  // A second 422 is not asked again.
  google::google_token_cache_clear();
  fake_.clear_log();
  // A scripted reply answers each request to the path, so both keys get 422 and the second refusal
  // is the one returned. Its message is kept as JSON text, quotes included.
  fake_.script("POST", "/api/google/access-token", Script{422, R"({"message":"no"})"});
  auto refused = google::google_access_token_once(app(), "doc-1");
  EXPECT_EQ(refused.error(), GoogleError::api(422, R"("no")"));
  EXPECT_EQ(token_requests().size(), 2u);
}

// The status field in the body decides first and the HTTP code is used when no known status is
// there. So a 403 with needs_permission is a missing grant, while a 200 with an unknown status is
// an API error.
TEST_F(GoogleAccess, RepliesBecomeErrorKinds) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    GoogleError expected;
  };
  // The path segment occurs twice to show that just the first occurrence is rewritten to
  // /drive-picker; the one after the question mark stays as it was.
  const std::string picker = "https://pick.test/drive-picker-google-origin?a=1/drive-picker-google-origin?b";
  const Case cases[] = {
      {"known status wins over 403", 403, R"({"status":"needs_permission","picker_url":")" + picker + "\"}",
       GoogleError::needs_permission("https://pick.test/drive-picker?a=1/drive-picker-google-origin?b")},
      {"picker without address", 200, R"({"status":"needs_permission"})", GoogleError::needs_permission("")},
      {"reauth", 200, R"({"status":"reauth_required","reauth_url":"https://c.test/"})",
       GoogleError::reauth_required("https://c.test/")},
      {"reauth without address", 200, R"({"status":"reauth_required","reauth_url":7})", GoogleError::reauth_required("")},
      {"authorized without token", 200, R"({"status":"authorized","access_token":""})",
       GoogleError::api(200, "the backend authorized the file but sent no token")},
      {"401 without status", 401, R"({"message":"expired"})", GoogleError::not_signed_in()},
      {"500 with message x", 500, R"({"message":"x"})", GoogleError::api(500, "\"x\"")},
      {"500 with object message", 500, R"({"message":{"b":1,"a":[true]}})", GoogleError::api(500, R"({"a":[true],"b":1})")},
      {"500 without message", 500, R"({})", GoogleError::api(500, "the backend refused a Google token")},
      {"not JSON", 502, "<html>", GoogleError::api(502, "the backend refused a Google token")},
      {"unknown status text", 200, R"({"status":"maybe"})", GoogleError::api(200, "the backend refused a Google token")},
  };
  // All cases can share one file id because a failed request caches nothing, so each case reaches
  // the fake again. The check after the loop confirms it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_.script("POST", "/api/google/access-token", Script{c.status, c.body});
    auto got = google::google_access_token_once(app(), "deck-x");
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), c.expected);
  }
  EXPECT_FALSE(google::google_token_cache_fresh("deck-x").has_value());
}

TEST_F(GoogleAccess, SignedOutAndUnreachable) {
  // A plain http address is refused with a network error of its own, before the session token
  // could be sent over it.
  home_.env().set("HALVESTROM_URL", "http://accounts.example.test");
  auto refused = google::google_access_token_once(app(), "deck-1");
  EXPECT_EQ(refused.error(), GoogleError::network("the account service address must use https"));

  home_.env().set("HALVESTROM_URL", base());
  // A dropped connection is checked by kind alone, since its text comes from the network layer.
  fake_.script("POST", "/api/google/access-token", Script{.drop = true});
  EXPECT_EQ(google::google_access_token_once(app(), "deck-1").error().kind, GoogleError::Kind::Network);

  account::hub_clear_session(app());
  // Clearing the log here lets the check below prove that a signed-out call fails without
  // contacting the service.
  fake_.clear_log();
  EXPECT_EQ(google::google_access_token_once(app(), "deck-1").error(), GoogleError::not_signed_in());
  EXPECT_TRUE(token_requests().empty());
}

// A prompt is repeated when 900 s have passed or when its kind changes. The prompts here fall at 0
// s (picker), 899 s (connect), 899 s (picker) and 1799 s (picker).
TEST_F(GoogleAccess, PromptsOncePerKindWithin900Seconds) {
  const google::GoogleCall call = plain();
  EXPECT_EQ(google::google_access_token(call, "deck-1").error().kind, GoogleError::Kind::NeedsPermission);
  clock_.advance(899s);
  EXPECT_FALSE(google::google_access_token(call, "deck-1").has_value());
  EXPECT_EQ(events_->named("gslides-grant-needed").size(), 1u);

  google_.set_access("deck-1", Access::reauth_required);
  EXPECT_EQ(google::google_access_token(call, "deck-1").error().kind, GoogleError::Kind::ReauthRequired);
  // Back to the first kind at 899 s, still inside the first prompt's 900 s. It prompts all the
  // same, because the connect prompt in between replaced the record of the picker one.
  google_.set_access("deck-1", Access::needs_permission);
  EXPECT_FALSE(google::google_access_token(call, "deck-1").has_value());
  clock_.advance(900s);
  EXPECT_FALSE(google::google_access_token(call, "deck-1").has_value());

  const auto needed = events_->named("gslides-grant-needed");
  ASSERT_EQ(needed.size(), 4u);
  EXPECT_EQ(needed[0].payload, (Json{{"presentation_id", "deck-1"}, {"kind", "picker"}}));
  EXPECT_EQ(needed[1].payload["kind"], "connect");
  EXPECT_EQ(needed[2].payload["kind"], "picker");
  EXPECT_EQ(needed[3].payload["kind"], "picker");
  // Plain calls send the event but do not raise the window.
  EXPECT_EQ(raises(), 0);

  // The grant arrives: one "granted" event, the prompt record is gone.
  google_.grant("deck-1");
  ASSERT_TRUE(google::google_access_token(call, "deck-1").has_value());
  // Without this the second call would be answered from the cache. With it the service grants
  // again, and the single event shows that it is tied to an open prompt and not to each new token.
  google::google_token_cache_clear();
  ASSERT_TRUE(google::google_access_token(call, "deck-1").has_value());
  const auto granted = events_->named("gslides-grant-granted");
  ASSERT_EQ(granted.size(), 1u);
  EXPECT_EQ(granted[0].payload, (Json{{"presentation_id", "deck-1"}}));
}

// A muted call must leave no trace in the prompt record. Otherwise it would hold back a later
// visible prompt for 900 s, or announce a grant nobody was asked for.
TEST_F(GoogleAccess, MutedCallsPromptNothingAndGetNoGrantedEvent) {
  EXPECT_FALSE(google::google_access_token(muted(), "deck-1").has_value());
  google_.grant("deck-1");
  EXPECT_TRUE(google::google_access_token(muted(), "deck-1").has_value());
  EXPECT_TRUE(events_->named("gslides-grant-needed").empty());
  EXPECT_TRUE(events_->named("gslides-grant-granted").empty());
  // Nothing was recorded: a plain prompt later shows at once.
  google::google_token_cache_clear();
  google_.set_access("deck-1", Access::needs_permission);
  EXPECT_FALSE(google::google_access_token(plain(), "deck-1").has_value());
  EXPECT_EQ(events_->named("gslides-grant-needed").size(), 1u);
}

// A scoped call keeps asking every 2 s while the grant is missing. The waits move the fixture's
// clock themselves, so no real time passes.
TEST_F(GoogleAccess, ScopedCallWaitsUpTo45SecondsWithOnePromptAndOneRaise) {
  const base::SteadyTime start = clock_.now();
  auto got = google::google_access_token(scoped(), "deck-1");
  EXPECT_EQ(got.error().kind, GoogleError::Kind::NeedsPermission);
  const auto waited = std::chrono::duration_cast<std::chrono::seconds>(clock_.now() - start).count();
  // At 44 s the limit is not reached yet, so one more wait runs to 46 s; the total can therefore
  // pass 45 s by part of a step.
  EXPECT_GE(waited, 45);
  EXPECT_LT(waited, 48);
  EXPECT_EQ(token_requests().size(), 24u);  // at 0, 2, ..., 46 s: the attempt at 46 s is the last
  EXPECT_EQ(events_->named("gslides-grant-needed").size(), 1u);
  EXPECT_EQ(raises(), 1);
}

// Queued replies are used up before the fake's own grant state counts, so the call is refused
// twice and gets its token on the third request. The first refusal opened the prompt that the
// granted event closes.
TEST_F(GoogleAccess, ScopedCallEndsWhenTheGrantArrives) {
  fake_.enqueue("POST", "/api/google/access-token", Script{200, R"({"status":"needs_permission"})"});
  fake_.enqueue("POST", "/api/google/access-token", Script{200, R"({"status":"needs_permission"})"});
  google_.grant("deck-1");
  EXPECT_EQ(google::google_access_token(scoped(), "deck-1").value(), "gtok-deck-1");
  EXPECT_EQ(token_requests().size(), 3u);
  EXPECT_EQ(events_->named("gslides-grant-granted").size(), 1u);
}

// Exercises the cache clear directly. It covers all files, not one: two requests fill the cache
// and two more are needed afterwards.
TEST_F(GoogleAccess, SignOutEmptiesTheCache) {
  google_.grant("deck-1");
  google_.grant("deck-2");
  ASSERT_TRUE(google::google_access_token_once(app(), "deck-1").has_value());
  ASSERT_TRUE(google::google_access_token_once(app(), "deck-2").has_value());
  google::google_token_cache_clear();
  ASSERT_TRUE(google::google_access_token_once(app(), "deck-1").has_value());
  ASSERT_TRUE(google::google_access_token_once(app(), "deck-2").has_value());
  EXPECT_EQ(token_requests().size(), 4u);
}

}  // namespace
}  // namespace pelnor::google_test
