// The streamable-HTTP transport, connecting and tool listing over it, token requests and the
// organisation policy, against the fake account service.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/fs.h"
#include "base/json.h"
#include "connectors/connector_connect.h"
#include "connectors/connector_oauth.h"
#include "connectors/connector_policy.h"
#include "connectors/connector_session.h"
#include "connectors_fixture.h"
#include "fake_mcp_server.h"

namespace pelnor::connectors_test {
namespace {

using namespace connectors;
using base::json::Json;

// The id 7 must agree with the id passed to the post and with the one in the server's reply, or
// the answer is not recognised.
const Json kRequest = Json{{"id", 7}, {"jsonrpc", "2.0"}, {"method", "tools/list"}, {"params", Json::object()}};

using ConnectorHttpTest = ConnectorsFixture;

TEST_F(ConnectorHttpTest, AnswersOfTheServer) {
  std::string answer_body;
  std::string content_type;
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  // The handler holds these variables by reference, so each step below sets the next answer by
  // assigning to them before it posts.
  serve_path(fake_, "/mcp", [&](const Request&, const Json&) { return Reply(status, answer_body, content_type, headers); });
  // One session serves the whole test, since a session id received in one step must show up in a
  // later request.
  auto session = connector_http_session(rt_, url("/mcp"), {{"X-Key", "v"}});
  auto post = [&](std::optional<std::uint64_t> id) { return run(connector_http_post(session, id, kRequest)); };
  const std::string reply = R"({"jsonrpc":"2.0","id":7,"result":{"ok":true}})";

  // A notification has no id and expects no answer. Success is then an empty optional, which is
  // different from an error.
  status = 202;
  answer_body = "";
  auto note = post(std::nullopt);
  ASSERT_TRUE(note.has_value()) << note.error().text;
  EXPECT_FALSE(note->has_value());

  status = 200;
  content_type = "text/event-stream; charset=utf-8";
  // Three events come in, and only the last one answers the request. The first has no id, and the
  // second has the string "7", which does not match the number 7.
  answer_body = "event: message\ndata: {\"jsonrpc\":\"2.0\",\"method\":\"notifications/message\"}\n\n"
                "data: {\"jsonrpc\":\"2.0\",\"id\":\"7\",\"result\":1}\n\ndata: " + reply + "\n\n";
  auto streamed = post(7);
  ASSERT_TRUE(streamed.has_value()) << streamed.error().text;
  EXPECT_EQ((**streamed)["result"], Json({{"ok", true}}));

  // Events that answer nothing are skipped, so a stream that holds no others ends in an error and
  // not in an empty result.
  answer_body = "data: {\"jsonrpc\":\"2.0\",\"method\":\"notifications/message\"}\n\n";
  EXPECT_EQ(post(7).error().text, "The connector's stream ended without an answer.");

  content_type = "Text/Event-Stream";
  answer_body = "data: " + reply + "\n\n";
  EXPECT_TRUE(post(7).error().text.starts_with("The connector sent invalid JSON: ")) << post(7).error().text;

  content_type = "application/json";
  answer_body = reply;
  EXPECT_EQ((**post(7))["result"]["ok"], true);

  // A 401 becomes a sign-in demand, not a plain error text. It carries the metadata address from
  // the header, or nullopt when the server names none.
  status = 401;
  answer_body = "";
  headers = {{"WWW-Authenticate", R"(Bearer resource_metadata="https://a.test/.well-known/oauth-protected-resource", x=1)"}};
  EXPECT_EQ(post(7).error(), ConnectorError::sign_in("https://a.test/.well-known/oauth-protected-resource"));
  headers = {};
  EXPECT_EQ(post(7).error(), ConnectorError::sign_in(std::nullopt));

  status = 404;
  content_type = "text/plain";
  // The body has 1000 characters and only the first 200 reach the error text, so a long error page
  // can't flood the message.
  answer_body = std::string(200, 'a') + std::string(800, 'b');
  headers = {{"Mcp-Session-Id", "s-404"}};
  EXPECT_EQ(post(7).error().text, "The connector answered 404 Not Found: " + std::string(200, 'a'));
  {
    // The session id can change with any answer, so it is read under its mutex. It is taken even
    // from a failed answer such as this 404.
    std::lock_guard l(session->http->session_id_mutex);
    EXPECT_EQ(session->http->mcp_session_id, "s-404");
  }
  status = 200;
  headers = {};
  answer_body = reply;
  content_type = "application/json";
  ASSERT_TRUE(post(7).has_value());
  const auto last = fake_.requests().back();
  // The id from the 404 is sent back with the next request.
  EXPECT_EQ(last.header("mcp-session-id"), "s-404");
  EXPECT_EQ(last.header("content-type"), "application/json");
  EXPECT_EQ(last.header("accept"), "application/json, text/event-stream");
  EXPECT_EQ(last.header("mcp-protocol-version"), "2025-06-18");
  EXPECT_EQ(last.header("x-key"), "v");
  EXPECT_EQ(Json::parse(last.body), kRequest);

  connector_limits().max_answer = 100;
  // JSON allows leading spaces, so this body would parse. Only the limit of 100 bytes makes it
  // fail, and the failure is one of reading, not of invalid JSON.
  answer_body = std::string(1000, ' ') + reply;
  EXPECT_TRUE(post(7).error().text.starts_with("Could not read the connector's answer: ")) << post(7).error().text;

  auto nowhere = connector_http_session(rt_, "http://127.0.0.1:1/mcp", {});
  auto unreachable = run(connector_http_post(nowhere, 1, kRequest));
  EXPECT_TRUE(unreachable.error().text.starts_with("Could not reach the connector: ")) << unreachable.error().text;
}

// Builds a remote entry without setting credentials. The tests give each entry its own id because
// sessions, tools, errors and secrets are all kept by id.
ConnectorEntry http_entry(std::string id, std::string url) {
  ConnectorEntry e;
  e.id = std::move(id);
  e.name = "Remote";
  e.kind = ConnectorKind::http;
  e.url = std::move(url);
  return e;
}

TEST_F(ConnectorHttpTest, ListsTwentyPagesAtMostAndCachesThem) {
  FakeMcpServer server;
  // The server offers a next page without end, so the client's own limit has to stop the listing:
  // 20 requests with one tool each give 20 tools.
  server.endless = true;
  server.install(fake_);
  auto entry = http_entry("u-0000000001", url("/mcp"));
  auto tools = run(connectors_list_tools(state_, rt_, entry, ConnectorPolicy{}));
  ASSERT_TRUE(tools.has_value()) << tools.error();
  EXPECT_EQ(tools->size(), 20u);
  EXPECT_EQ(server.list_requests, 20);
  const auto requests = fake_.requests();
  // initialize has id 1 and the first listing id 2; the session id follows every later POST.
  EXPECT_EQ(Json::parse(requests[0].body)["id"], 1);
  // The server assigns the session id in its answer to initialize, so that first request can't
  // have one yet.
  EXPECT_FALSE(requests[0].header("mcp-session-id").has_value());
  // The notification has no id and uses up no number, which is why the listing after it has id 2.
  EXPECT_EQ(Json::parse(requests[1].body), Json({{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}}));
  EXPECT_EQ(requests[1].header("mcp-session-id"), "s-1");
  EXPECT_EQ(Json::parse(requests[2].body)["id"], 2);
  // The first page is asked for with an empty params object; later pages pass on the cursor of the
  // page before.
  EXPECT_EQ(Json::parse(requests[2].body)["params"], Json::object());
  EXPECT_EQ(Json::parse(requests[3].body)["params"], Json({{"cursor", "c1"}}));
  const auto init = Json::parse(requests[0].body);
  EXPECT_EQ(init["params"], Json::parse(R"({"capabilities":{},"clientInfo":{"name":"Pelnor","version":"0.1.0"},"protocolVersion":"2025-06-18"})"));
  // Cached: answered while the server is down.
  fake_.script("*", "/mcp", {.status = 500});
  auto again = run(connectors_list_tools(state_, rt_, entry, ConnectorPolicy{}));
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, *tools);
  // A second connect returns the running session and sends nothing.
  const auto before = fake_.requests().size();
  auto session = run(connector_connect(state_, rt_, entry, ConnectorPolicy{}));
  ASSERT_TRUE(session.has_value());
  EXPECT_EQ(fake_.requests().size(), before);
}

TEST_F(ConnectorHttpTest, AFailureOnPageTwoStopsTheSessionAndRecordsTheError) {
  FakeMcpServer server;
  server.pages = 3;
  // Page one succeeds, so the test can tell whether an unfinished listing leaves anything behind.
  server.fail_on_page = 2;
  server.install(fake_);
  auto entry = http_entry("u-0000000002", url("/mcp"));
  auto tools = run(connectors_list_tools(state_, rt_, entry, ConnectorPolicy{}));
  // The server's message is prefixed with the method that failed.
  EXPECT_EQ(tools.error(), "tools/list: page failed");
  // The tool from page one is thrown away and the session is dropped, so a partial list can never
  // be taken for a full one. Only the error stays, for display.
  EXPECT_FALSE(state_.maps.sessions.contains(entry.id));
  EXPECT_FALSE(state_.maps.tools.contains(entry.id));
  EXPECT_EQ(state_.maps.errors.at(entry.id), "tools/list: page failed");
  // The next listing connects anew (a second initialize) and succeeds.
  server.fail_on_page = 0;
  server.list_requests = 0;
  auto second = run(connectors_list_tools(state_, rt_, entry, ConnectorPolicy{}));
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_EQ(second->size(), 3u);
  // A success clears the error recorded earlier, or the connector would still look broken.
  EXPECT_FALSE(state_.maps.errors.contains(entry.id));
}

TEST_F(ConnectorHttpTest, SignInDemandsAndAuthenticationHeaders) {
  FakeMcpServer server;
  server.install(fake_);
  serve_path(fake_, "/locked", [](const Request&, const Json&) {
    return Reply(401, "", "application/json", {{"WWW-Authenticate", "Bearer resource_metadata=\"https://a.test/m\""}});
  });
  auto oauth = http_entry("u-0000000003", url("/locked"));
  // No secret is stored for this id. The connector is tried without an authorization header, and
  // the server's 401 leads to the sign-in demand.
  oauth.auth = ConnectorAuthKind::oauth;
  EXPECT_EQ(run(connector_connect(state_, rt_, oauth, ConnectorPolicy{})).error(), "Sign in to use this connector.");
  // The metadata address is kept per connector so that a later sign-in can start from it. The text
  // goes into the error map as well.
  EXPECT_EQ(state_.maps.sign_in.at(oauth.id), "https://a.test/m");
  EXPECT_EQ(state_.maps.errors.at(oauth.id), "Sign in to use this connector.");
  EXPECT_FALSE(fake_.requests().back().header("authorization").has_value());

  // An empty header value sends no header; a stored one goes under the connector's name.
  auto header = http_entry("u-0000000004", url("/mcp"));
  header.auth = ConnectorAuthKind::header;
  header.header_name = "X-Api-Key";
  ASSERT_TRUE(run(connector_connect(state_, rt_, header, ConnectorPolicy{})).has_value());
  EXPECT_FALSE(fake_.requests().back().header("x-api-key").has_value());
  // Secrets are stored under the connector's id, so the entry must take this id before it
  // connects.
  connector_secrets_set("u-0000000005", Secret{.header_value = "k-1"});
  header.id = "u-0000000005";
  ASSERT_TRUE(run(connector_connect(state_, rt_, header, ConnectorPolicy{})).has_value());
  EXPECT_EQ(fake_.requests().back().header("x-api-key"), "k-1");

  // Credentials never go over plain http to another host; without credentials it still tries.
  header.url = "http://mcp.example.invalid/mcp";
  header.id = "u-0000000005";
  // The id still has a running session from the step above. It is stopped so that the next connect
  // must open a new one to the changed address.
  run(connector_session_stop(state_, header.id));
  EXPECT_EQ(run(connector_connect(state_, rt_, header, ConnectorPolicy{})).error(),
            "Could not reach the connector: the address must use https to send credentials");

  // A listing that meets a 401 reports it as text and drops the session.
  server.unauthorized_list = true;
  auto listed = http_entry("u-0000000006", url("/mcp"));
  EXPECT_EQ(run(connectors_list_tools(state_, rt_, listed, ConnectorPolicy{})).error(),
            "This connector needs you to sign in.");
  EXPECT_EQ(state_.maps.errors.at(listed.id), "This connector needs you to sign in.");
  EXPECT_FALSE(state_.maps.sessions.contains(listed.id));
}

TEST_F(ConnectorHttpTest, PolicyIsCheckedBeforeConnectingAndAgainOnARunningSession) {
  FakeMcpServer server;
  server.install(fake_);
  auto entry = http_entry("u-0000000007", url("/mcp"));
  // The session is opened under an open policy first, so the next call meets a running session
  // that is no longer allowed.
  ASSERT_TRUE(run(connector_connect(state_, rt_, entry, ConnectorPolicy{})).has_value());
  // The first flag is false and shuts out connectors the user added; the second still allows local
  // ones.
  ConnectorPolicy closed{false, true, {}, {}, false};
  EXPECT_EQ(run(connector_connect(state_, rt_, entry, closed)).error(),
            "Your organization only allows the connectors it set up.");
  // A refusal by policy closes the running session but records no error, since the connector
  // itself did not fail.
  EXPECT_FALSE(state_.maps.sessions.contains(entry.id));
  EXPECT_FALSE(state_.maps.errors.contains(entry.id));
  entry.org = true;  // organisation connectors are always allowed
  EXPECT_TRUE(run(connector_connect(state_, rt_, entry, closed)).has_value());
  ConnectorEntry no_url = http_entry("u-0000000008", "");
  // The URL is removed, not left as an empty string: the message is for an absent value.
  no_url.url.reset();
  EXPECT_EQ(run(connector_connect(state_, rt_, no_url, ConnectorPolicy{})).error(), "This connector has no URL.");
}

TEST_F(ConnectorHttpTest, DueTokensAreRefreshedAndStoredBeforeUse) {
  FakeMcpServer server;
  server.install(fake_);
  serve_path(fake_, "/token", [](const Request&, const Json&) {
    return Reply(200, R"({"access_token":"fresh","expires_in":3600})");
  });
  const std::int64_t now = clock_.unix_ms() / 1000;
  auto entry = http_entry("u-0000000009", url("/mcp"));
  entry.auth = ConnectorAuthKind::oauth;
  // The token has 30 seconds left, inside the 60-second margin, so it must be refreshed before the
  // connector is contacted.
  connector_secrets_set(entry.id, Secret{.oauth = OAuthTokens{"stale", "r-1", now + 30, url("/token"), "cid", {}, false, ""}});
  ASSERT_TRUE(run(connector_connect(state_, rt_, entry, ConnectorPolicy{})).has_value());
  const auto requests = fake_.requests();
  // The order is the point here: the token request goes first, and the first request to the
  // connector already carries the new token.
  EXPECT_EQ(requests[0].path, "/token");
  // There is no client secret and the resource is empty, so neither appears in the form.
  EXPECT_EQ(requests[0].body, "grant_type=refresh_token&refresh_token=r-1&client_id=cid");
  EXPECT_EQ(requests[1].header("authorization"), "Bearer fresh");
  const Secret stored = connector_secrets_get(entry.id);
  EXPECT_EQ(stored.oauth->access_token, "fresh");
  // The answer brought no new refresh token, so the old one is kept; losing it would make the next
  // refresh impossible.
  EXPECT_EQ(stored.oauth->refresh_token, "r-1");
  EXPECT_EQ(stored.oauth->expires_at, now + 3600);

  // Due without a refresh token: signed out, nothing sent.
  auto other = entry;
  other.id = "u-000000000a";
  // This token is due now and can't be renewed, so connecting has to stop before any request goes
  // out.
  connector_secrets_set(other.id, Secret{.oauth = OAuthTokens{"stale", {}, now, url("/token"), "cid", {}, false, ""}});
  const auto count = fake_.requests().size();
  EXPECT_EQ(run(connector_connect(state_, rt_, other, ConnectorPolicy{})).error(),
            "Signed out: sign in to this connector again.");
  EXPECT_EQ(fake_.requests().size(), count);
  // The entry exists but holds no address: sign-in is needed, and no server has said where its
  // metadata is. at() would throw if the entry were missing.
  EXPECT_EQ(state_.maps.sign_in.at(other.id), std::nullopt);
  EXPECT_FALSE(state_.maps.errors.contains(other.id));
}

TEST_F(ConnectorHttpTest, TokenRequests) {
  Reply reply(200, R"({"access_token":"a"})");
  // The handler returns the current value of reply, so the cases further down change the answer by
  // assigning to it.
  serve_path(fake_, "/token", [&](const Request&, const Json&) { return reply; });
  const FormFields form{{"grant_type", "refresh_token"}, {"refresh_token", "r t"}, {"client_id", "c"}};
  auto request = [&](std::optional<ClientCredentials> creds, bool in_body) {
    return run(connector_oauth_token_request(url("/token"), form, creds, in_body));
  };
  // With in_body false the credentials go into the Authorization header and the form stays as it
  // was given.
  ASSERT_TRUE(request(ClientCredentials{"c", "s:1"}, false).has_value());
  auto last = fake_.requests().back();
  EXPECT_EQ(last.body, "grant_type=refresh_token&refresh_token=r+t&client_id=c");
  EXPECT_EQ(last.header("authorization"), "Basic YzpzOjE=");
  EXPECT_EQ(last.header("content-type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(last.header("accept"), "application/json");
  // With in_body true only the secret is added to the form, escaped, and the header must be
  // absent: the credentials go one way, not both.
  ASSERT_TRUE(request(ClientCredentials{"c", "s:1"}, true).has_value());
  last = fake_.requests().back();
  EXPECT_EQ(last.body, "grant_type=refresh_token&refresh_token=r+t&client_id=c&client_secret=s%3A1");
  EXPECT_FALSE(last.header("authorization").has_value());
  // Without credentials there is nothing to send either way, so in_body has no effect.
  ASSERT_TRUE(request(std::nullopt, true).has_value());
  EXPECT_FALSE(fake_.requests().back().header("authorization").has_value());
  // The grant type, the refresh token and the client id make three fields; a resource adds the
  // fourth only when it is not empty.
  EXPECT_EQ(oauth_refresh_form(OAuthTokens{.refresh_token = "r", .client_id = "c"}).size(), 3u);
  EXPECT_EQ(oauth_refresh_form(OAuthTokens{.refresh_token = "r", .client_id = "c", .resource = "x"}).size(), 4u);

  struct Case {
    Reply reply;
    std::string error;
  };
  // The description is preferred and the error code is used when there is none. A description of
  // the wrong type gives "rejected" even though a code is present, as does a body that is not
  // JSON.
  const Case cases[] = {
      {Reply(400, R"({"error":"invalid_grant"})"), "Sign-in failed: invalid_grant"},
      {Reply(400, R"({"error":"invalid_grant","error_description":"expired"})"), "Sign-in failed: expired"},
      {Reply(400, R"({"error":"invalid_grant","error_description":5})"), "Sign-in failed: rejected"},
      {Reply(401, "<html>no</html>", "text/html"), "Sign-in failed: rejected"},
  };
  for (const auto& c : cases) {
    reply = c.reply;
    EXPECT_EQ(request(std::nullopt, false).error(), c.error);
  }
  reply = Reply(200, "not json");
  // A 200 with an unreadable body gives a null value and no error here. oauth_tokens_from_response
  // then turns null into its own message about the missing access token.
  EXPECT_EQ(*request(std::nullopt, false), Json());
  // Plain http to another host is refused, with the same rule and wording as for connectors.
  EXPECT_EQ(run(connector_oauth_token_request("http://sign-in.example.invalid/token", form, std::nullopt, false)).error(),
            "Sign-in server unreachable: the address must use https to send credentials");
  fake_.script("*", "/token", {.status = 200, .body = "{}", .delay = std::chrono::milliseconds(3000)});
  // The answer takes 3000 ms and the limit is 300 ms, so the request gives up long before the
  // server replies.
  connector_limits().token_request = std::chrono::milliseconds(300);
  auto slow = request(std::nullopt, false);
  EXPECT_TRUE(slow.error().starts_with("Sign-in server unreachable: ")) << slow.error();
}

// Serves the organisation's policy from a body and a status that each test can replace while the
// fake server runs, and counts how often it is fetched. The mutex guards both values because the
// handler and the test may be on different threads.
class ConnectorPolicyTest : public ConnectorsFixture {
 protected:
  void serve_policy(std::string body, int status = 200) {
    // Body and status change under one lock, so the handler can't send a new body with an old
    // status.
    std::lock_guard l(mutex_);
    policy_body_ = std::move(body);
    policy_status_ = status;
  }
  void SetUp() override {
    // The base set-up goes first, since the handler is added to the fake server it prepares.
    ConnectorsFixture::SetUp();
    serve_path(fake_, "/api/hub/connectors", [this](const Request&, const Json&) {
      std::lock_guard l(mutex_);
      return Reply(policy_status_, policy_body_);
    });
  }
  // Passing true skips the cached policy and asks the service at once; false lets a recent answer
  // stand.
  ConnectorPolicy fetch(bool refresh) { return run(connectors_fetch_org(state_, rt_, app(), refresh)); }
  std::size_t fetches() { return testing_count("/api/hub/connectors"); }
  std::size_t testing_count(std::string_view path) {
    std::size_t n = 0;
    // The fake server records requests for all paths, so only those with this one are counted. The
    // comparison adds 1 or 0.
    for (const auto& r : fake_.requests()) n += r.path == path;
    return n;
  }
  std::mutex mutex_;
  std::string policy_body_;
  int policy_status_ = 200;
};

// sign_in() is not called and no policy is stored, so the open policy is returned without a
// request.
TEST_F(ConnectorPolicyTest, WithoutASessionTheStoredOrOpenPolicyHolds) {
  EXPECT_EQ(fetch(false), connector_policy_open());
  EXPECT_EQ(fetches(), 0u);
}

TEST_F(ConnectorPolicyTest, CachedForAMinuteAndStoredWithoutSecrets) {
  sign_in();
  serve_policy(R"({"allow_custom":false,"allow_local":true,"connectors":[{"id":17,"name":"Docs","url":"https://d.test","header_value":"hv"}]})");
  ConnectorPolicy first = fetch(false);
  EXPECT_FALSE(first.allow_custom);
  ASSERT_EQ(first.connectors.size(), 1u);
  EXPECT_EQ(first.connectors[0].header_value, "hv");
  const auto request = fake_.requests().back();
  EXPECT_EQ(request.header("authorization"), "Bearer fake-token-1");
  std::set<std::string> names;
  for (const auto& [k, v] : request.headers) names.insert(k);
  // The whole set of names is compared, so one extra header sent to the account service would fail
  // the test.
  EXPECT_EQ(names, (std::set<std::string>{"host", "authorization", "accept", "x-hub-brand"}));
  EXPECT_EQ(request.header("x-hub-brand"), "pelnor");
  auto stored = connectors_store_load().policy;
  ASSERT_TRUE(stored.has_value());
  // The copy on disk lacks the header value, while the one in memory has it. The steps below use
  // this difference to tell which copy an answer came from.
  EXPECT_FALSE(stored->connectors[0].header_value.has_value());

  // At 59.9 seconds the cached answer still holds; 100 ms later its age is exactly 60 seconds and
  // it is fetched again.
  clock_.advance(std::chrono::milliseconds(59'900));
  EXPECT_EQ(fetch(false), first);
  EXPECT_EQ(fetches(), 1u);
  clock_.advance(std::chrono::milliseconds(100));
  fetch(false);
  EXPECT_EQ(fetches(), 2u);

  // A forced fetch that fails answers the stored policy and keeps the cache.
  serve_policy("{}", 500);
  ConnectorPolicy forced = fetch(true);
  EXPECT_EQ(fetches(), 3u);
  // The missing header value shows that this answer came from the store and not from the cache.
  EXPECT_FALSE(forced.connectors[0].header_value.has_value());
  // The header value is back and no fetch was made, so the failed attempt neither replaced nor
  // expired the cached policy.
  EXPECT_EQ(fetch(false), first);
  EXPECT_EQ(fetches(), 3u);

  // Organisation connectors are found by "org-" and the number from the policy, here 17. An
  // unknown number is an error, not an empty result.
  auto found = run(connectors_find(state_, rt_, app(), "org-17"));
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->first.name, "Docs");
  EXPECT_EQ(run(connectors_find(state_, rt_, app(), "org-18")).error(), "No such connector.");
}

TEST_F(ConnectorPolicyTest, UnusableAnswersLeaveTheStoreAlone) {
  sign_in();
  ConnectorStore store;
  // This policy differs from the open one, so a fallback to the open policy would be noticed.
  store.policy = ConnectorPolicy{true, false, {"x*"}, {}, true};
  ASSERT_TRUE(connectors_store_save(store).has_value());
  const auto before = base::read_file(home_.app_data() / "connectors.json", 1 << 20);
  // In order: required fields missing, an id given as a string, a negative id, text after the
  // JSON, and no JSON at all. One bad connector makes the whole answer unusable; it is not taken
  // in part.
  for (const char* body : {R"({"allow_custom":true})",
                           R"({"allow_custom":true,"allow_local":true,"connectors":[{"id":"17","name":"a","url":"u"}]})",
                           R"({"allow_custom":true,"allow_local":true,"connectors":[{"id":-1,"name":"a","url":"u"}]})",
                           R"({"allow_custom":true,"allow_local":true} x)", "<html>"}) {
    serve_policy(body);
    // The fetch is forced each time, so every body is really read and the stored policy is what
    // remains after it fails.
    EXPECT_EQ(fetch(true), *store.policy) << body;
  }
  // The file is compared as a whole, so even rewriting the same policy in another form would show.
  EXPECT_EQ(base::read_file(home_.app_data() / "connectors.json", 1 << 20), before);
}

}  // namespace
}  // namespace pelnor::connectors_test
