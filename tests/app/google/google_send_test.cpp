// The one send path of Google requests: token, retries after 401 and 429, and error replies.
#include "google/google_send.h"

#include "google/google_tokens.h"
#include "google_fixture.h"

namespace pelnor::google_test {
namespace {

using google::GoogleError;
using Script = testing::FakeAccountService::Script;

// Every test here follows one pattern: queue replies on the fake account service, call send(),
// then compare the result with the request log. The log shows sends and token fetches separately,
// which is how the retry tests tell a resend from a new token.
class GoogleSend : public GoogleFixture {
 protected:
  // The base fixture goes first, because google_ and base() are inherited from it. The grant is
  // for deck-1, the same id that send() passes on and that the url ends with.
  void SetUp() override {
    GoogleFixture::SetUp();
    google_.grant("deck-1");
    url_ = base() + "/v1/presentations/deck-1";
  }
  // The method follows from the body: with one it is a POST, without one a GET. An optional that
  // holds JSON null would still count as a body.
  google::GoogleResult<Json> send(const std::optional<Json>& body = std::nullopt) {
    return google::google_api_send(plain(), "deck-1", body ? "POST" : "GET", url_, body);
  }
  // The wildcard method lets one queue serve both the GET and the POST form of send(). Replies are
  // used up in the order they were queued, one for each request, so a test that expects a resend
  // has to queue one reply per attempt.
  void queue(int status, std::string body) { fake_.enqueue("*", "/v1/presentations/deck-1", Script{status, std::move(body)}); }
  // Resends count too, since this reads the log and not the number of send() calls. Call
  // fake_.clear_log() to start again from zero within a test.
  std::size_t sends() const { return requests_to("/v1/presentations/deck-1").size(); }
  std::string url_;
};

TEST_F(GoogleSend, SendsTheTokenAndGivesTheJson) {
  queue(200, R"({"a":1})");
  EXPECT_EQ(send(Json{{"requests", Json::array()}}).value(), (Json{{"a", 1}}));
  const auto sent = requests_to("/v1/presentations/deck-1");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].header("authorization"), "Bearer gtok-deck-1");
  EXPECT_EQ(sent[0].header("content-type"), "application/json");
  EXPECT_EQ(sent[0].header("accept"), "*/*");
  EXPECT_EQ(sent[0].header("x-halvestrom-client"), std::nullopt);
  EXPECT_EQ(sent[0].body, R"({"requests":[]})");

  // An empty 204 and a 200 whose body does not parse both succeed with JSON null, so a caller
  // can't tell the two apart from the value.
  queue(204, "");
  EXPECT_EQ(send().value(), Json(nullptr));
  queue(200, "not json");
  EXPECT_EQ(send().value(), Json(nullptr));
}

TEST_F(GoogleSend, ErrorRepliesByStatus) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    GoogleError expected;
  };
  // A revision conflict takes both the FAILED_PRECONDITION status and the word "revision" in the
  // message, in any letter case. Each of the next two rows has just one of these, and both stay
  // plain api errors with Google's message.
  const Case cases[] = {
      {"revision conflict, any case", 400, R"({"error":{"status":"FAILED_PRECONDITION","message":"The Revision moved"}})",
       GoogleError::revision_conflict()},
      {"revision under another status", 400, R"({"error":{"status":"INVALID_ARGUMENT","message":"bad revision"}})",
       GoogleError::api(400, "bad revision")},
      {"precondition without the word", 400, R"({"error":{"status":"FAILED_PRECONDITION","message":"locked"}})",
       GoogleError::api(400, "locked")},
      {"not found", 404, R"({"error":{"message":"gone"}})",
       GoogleError::not_found("presentation deck-1 (or it is not shared with this Google account)")},
      {"500 without message", 500, "<html>", GoogleError::api(500, "")},
      {"403", 403, R"({"error":{"message":"denied"}})", GoogleError::api(403, "denied")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    queue(c.status, c.body);
    EXPECT_EQ(send().error(), c.expected);
  }
  EXPECT_EQ(google::google_error_message(GoogleError::api(500, "")), "Google Slides answered 500: ");
  // The index points at the "not found" row, so moving rows in the table above means changing it
  // here.
  EXPECT_EQ(google::google_error_message(cases[3].expected),
            "Google Slides has no presentation deck-1 (or it is not shared with this Google account).");
}

TEST_F(GoogleSend, A403EvictsTheTokenWithoutRetrying) {
  // One reply is enough, because a 403 is not resent. The token is still dropped from the cache,
  // so that a later call has to fetch another.
  queue(403, "{}");
  EXPECT_FALSE(send().has_value());
  EXPECT_EQ(sends(), 1u);
  EXPECT_FALSE(google::google_token_cache_fresh("deck-1").has_value());
}

TEST_F(GoogleSend, A401FetchesOneNewToken) {
  queue(401, "{}");
  queue(200, R"({"ok":true})");
  EXPECT_EQ(send().value(), (Json{{"ok", true}}));
  // The cache starts without a token, so the first send fetches one. The 401 evicts it and the
  // resend fetches the second.
  EXPECT_EQ(token_requests().size(), 2u);

  // Clearing the log leaves the token cache alone. The first send below uses the token left from
  // above, so only the fetch after the 401 is counted.
  fake_.clear_log();
  queue(401, R"({"error":{"message":"expired"}})");
  queue(401, R"({"error":{"message":"still expired"}})");
  // The second 401 ends the call, and its message is the one reported, not that of the first.
  EXPECT_EQ(send().error(), GoogleError::api(401, "still expired"));
  EXPECT_EQ(sends(), 2u);
  EXPECT_EQ(token_requests().size(), 1u);  // one eviction, one new token
}

TEST_F(GoogleSend, QuotaWaitsFourThenEightSeconds) {
  queue(429, "{}");
  queue(429, "{}");
  queue(200, R"({"ok":1})");
  base::SteadyTime start = clock_.now();
  EXPECT_TRUE(send().has_value());
  // The waits are 4 s after the first 429 and 8 s after the second, 12 s together. The comparison
  // is exact, so nothing but these waits may move clock_.
  EXPECT_EQ(clock_.now() - start, 12s);

  for (int i = 0; i < 3; ++i) queue(429, "{}");
  fake_.clear_log();
  start = clock_.now();
  EXPECT_EQ(send().error(), GoogleError::quota());
  EXPECT_EQ(sends(), 3u);
  // Still 12 s: the third 429 gives the quota error at once, without a further wait.
  EXPECT_EQ(clock_.now() - start, 12s);
  EXPECT_EQ(token_requests().size(), 0u);  // the cached token served every send
}

TEST_F(GoogleSend, TransportFailureIsNetwork) {
  // Twice: the client sends a request once more when a kept connection closes without an answer.
  fake_.enqueue("*", "/v1/presentations/deck-1", Script{.drop = true});
  fake_.enqueue("*", "/v1/presentations/deck-1", Script{.drop = true});
  EXPECT_EQ(send().error().kind, GoogleError::Kind::Network);
}

TEST(GoogleErrors, TextsAndLocalStatuses) {
  struct Case {
    GoogleError error;
    int status;
    std::string text;
  };
  // Failures on the far side become 502, and an api error keeps Google's own status only in its
  // text: api(400, "bad") is answered with 502 and "answered 400: bad". The urls of
  // needs_permission and reauth_required do not appear in their texts.
  const Case cases[] = {
      {GoogleError::not_signed_in(), 401, "Hub is not signed in to Halvestrom. Sign in from the Hub window, then retry."},
      {GoogleError::needs_permission("https://p.test/?t=1"), 403,
       "Halvestrom has not been given this file yet. Hub shows the user a prompt with an Open picker button (one "
       "click) and waited for it. Ask the user to click it in Hub, then retry."},
      {GoogleError::reauth_required("https://c.test/"), 401,
       "Halvestrom needs Google access to Slides. Hub shows the user a prompt with a Connect Google button and waited "
       "for it. Ask the user to click it in Hub, then retry."},
      {GoogleError::revision_conflict(), 409,
       "The presentation changed while Hub was writing to it. Nothing from this call was written; inspect it again "
       "and retry."},
      {GoogleError::quota(), 429, "Google's Slides quota is exhausted for the moment. Wait a minute and retry."},
      {GoogleError::not_found("slides in this deck"), 404, "Google Slides has no slides in this deck."},
      {GoogleError::api(400, "bad"), 502, "Google Slides answered 400: bad"},
      {GoogleError::network("timed out"), 502, "Could not reach Google: timed out"},
      {GoogleError::backend("HTTP 500 from /api/google/create-token"), 502,
       "The Halvestrom backend could not hand Hub a Google token: HTTP 500 from /api/google/create-token"},
  };
  for (const Case& c : cases) {
    const auto [status, text] = google::google_error_response(c.error);
    EXPECT_EQ(status, c.status) << c.text;
    EXPECT_EQ(text, c.text);
  }
  // The diagnostic cuts the url at its query, so the token in it is not written out.
  EXPECT_EQ(google::google_error_diagnostic(GoogleError::needs_permission("https://p.test/pick?token=secret")),
            R"(NeedsPermission { url: "https://p.test/pick" })");
  EXPECT_EQ(google::google_error_diagnostic(GoogleError::api(500, "x")), R"(Api { status: 500, message: "x" })");
}

}  // namespace
}  // namespace pelnor::google_test
