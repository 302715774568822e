// A connector's browser sign-in against the fake sign-in server, with a test browser that
// follows the authorization URL and its redirect.
#include <gtest/gtest.h>

#include <future>
#include <set>

#include "base/json.h"
#include "connectors/connector_sign_in.h"
#include "connectors/oauth_redirect_listener.h"
#include "connectors_fixture.h"
#include "test_browser.h"
#include "testing/eventually.h"
#include "testing/fake_oauth_server.h"

namespace pelnor::connectors_test {
namespace {

using namespace connectors;
using base::json::Json;

// Drives connector_oauth_sign_in from discovery through registration and the browser's visit to
// the exchange of the code for tokens. A test first sets what the fake server will answer, then
// signs in, then compares the result with the requests the server recorded and the addresses the
// browser opened. sign_in blocks until the flow ends, so the tests that move the clock or run two
// flows put it on another thread. The test browser is installed as the platform's opener for the
// length of each test.
class ConnectorsOAuthSignIn : public ConnectorsFixture {
 protected:
  void SetUp() override {
    ConnectorsFixture::SetUp();
    browser_ = std::make_shared<TestBrowser>();
    platform::set_opener(browser_);
  }
  void TearDown() override {
    // The opener is set outside the fixture object, so it is cleared here; otherwise it would keep
    // this test's browser in use after the test is over.
    platform::set_opener(nullptr);
    ConnectorsFixture::TearDown();
  }

  std::string at(std::string_view path) const { return oauth_.url(path); }
  base::Result<OAuthTokens> sign_in(SignInRequest request) {
    return run(connector_oauth_sign_in(rt_, std::move(request)));
  }
  // The empty fields are the recorded metadata address, the client id and the client secret, so
  // this form exercises discovery and registration with nothing configured.
  base::Result<OAuthTokens> sign_in(std::string url) { return sign_in(SignInRequest{std::move(url), {}, {}, {}}); }
  // The paths of the GET requests the sign-in server saw, in order.
  std::vector<std::string> gets() {
    std::vector<std::string> out;
    // Visits to /authorize come from the browser and not from discovery, so they are left out;
    // registration and the token exchange are not GET requests.
    for (const auto& r : oauth_.service().requests())
      if (r.method == "GET" && r.path != "/authorize") out.push_back(r.path);
    return out;
  }
  void protected_resource(std::string path, Json doc) { oauth_.document(std::move(path), std::move(doc)); }

  testing::FakeOAuthServer oauth_;
  std::shared_ptr<TestBrowser> browser_;
};

TEST_F(ConnectorsOAuthSignIn, DiscoversRegistersAndExchangesTheCode) {
  // The connector's path is appended to the well-known prefix, so /mcp is described at
  // .../oauth-protected-resource/mcp. The number among the scopes must be dropped without spoiling
  // the rest: the authorization URL below asks for read+write.
  protected_resource("/.well-known/oauth-protected-resource/mcp",
                     {{"resource", "https://mcp.example/api"},
                      {"authorization_servers", Json::array({oauth_.base_url()})},
                      {"scopes_supported", Json::array({"read", 5, "write"})}});
  oauth_.server_metadata("/.well-known/oauth-authorization-server");
  auto tokens = sign_in(at("/mcp"));
  ASSERT_TRUE(tokens.has_value()) << tokens.error();
  OAuthTokens want;
  // The fake server builds the access token from the client id, which lets a test see which client
  // a token was issued to.
  want.access_token = "at-reg-client";
  want.refresh_token = "rt-1";
  // Expiry is held in whole seconds while the clock gives milliseconds: at 1000000 ms the expected
  // value is 1000 + 3600 = 4600.
  want.expires_at = clock_.unix_ms() / 1000 + 3600;
  want.token_endpoint = at("/token");
  want.client_id = "reg-client";
  want.resource = "https://mcp.example/api";
  EXPECT_EQ(*tokens, want);
  // The first document was found at the path of the connector itself, so the one at the root is
  // not asked for.
  EXPECT_EQ(gets(), (std::vector<std::string>{"/.well-known/oauth-protected-resource/mcp",
                                              "/.well-known/oauth-authorization-server"}));

  ASSERT_EQ(oauth_.registrations().size(), 1u);
  const Json reg = oauth_.registrations()[0];
  const std::string redirect = reg["redirect_uris"][0].get<std::string>();
  EXPECT_TRUE(redirect.starts_with("http://127.0.0.1:") && redirect.ends_with("/callback")) << redirect;
  EXPECT_EQ(reg, (Json{{"client_name", "Pelnor"},
                       {"redirect_uris", Json::array({redirect})},
                       {"grant_types", Json::array({"authorization_code", "refresh_token"})},
                       {"response_types", Json::array({"code"})},
                       {"token_endpoint_auth_method", "none"}}));

  ASSERT_EQ(browser_->opened().size(), 1u);
  const std::string opened = browser_->opened()[0];
  const auto authorize = oauth_.authorize_calls().at(0);
  const std::string state = authorize.at("state");
  EXPECT_EQ(state.size(), 64u);
  EXPECT_EQ(state.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(opened, at("/authorize") + "?response_type=code&client_id=reg-client&redirect_uri=" +
                        "http%3A%2F%2F127.0.0.1%3A" + redirect.substr(17, redirect.size() - 17 - 9) +
                        "%2Fcallback&state=" + state + "&code_challenge=" + authorize.at("code_challenge") +
                        "&code_challenge_method=S256&resource=https%3A%2F%2Fmcp.example%2Fapi&scope=read+write");
  const auto token = oauth_.token_calls().at(0).form;
  // The verifier is as long as the state but must be a separate value, since the state travels
  // openly in the browser's address and the verifier is sent only with the code.
  EXPECT_EQ(token.at("code_verifier").size(), 64u);
  EXPECT_NE(token.at("code_verifier"), state);
  // The sign-in ends once the redirect has reached the Hub; the browser may still be reading the page.
  ASSERT_TRUE(testing::eventually([&] { return browser_->pages().size() == 1; })) << browser_->pages().size();
  const std::string page = redirect_page_response();
  // The listener's response is a full HTTP message; the body starts 4 characters after the start
  // of the blank line that ends the headers.
  EXPECT_EQ(browser_->pages()[0], page.substr(page.find("\r\n\r\n") + 4));
}

TEST_F(ConnectorsOAuthSignIn, CandidatesInOrderAndDocumentsWithoutEndpointsPassedOver) {
  protected_resource("/.well-known/oauth-protected-resource",
                     {{"authorization_servers", Json::array({at("/tenant1")})}});
  // This document names no token endpoint, so it cannot be used and the search has to go on past
  // it.
  oauth_.document("/.well-known/oauth-authorization-server/tenant1", {{"authorization_endpoint", at("/authorize")}});
  oauth_.server_metadata("/.well-known/openid-configuration");
  SignInRequest request{at("/mcp"), at("/recorded-metadata"), {}, {}};
  auto tokens = sign_in(request);
  ASSERT_TRUE(tokens.has_value()) << tokens.error();
  // The recorded address comes first, then the connector's own path before the root. For the
  // server's metadata each well-known name is tried with /tenant1 and then without it, and the
  // oauth-authorization-server name is finished before openid-configuration begins.
  EXPECT_EQ(gets(), (std::vector<std::string>{
                        "/recorded-metadata", "/.well-known/oauth-protected-resource/mcp",
                        "/.well-known/oauth-protected-resource", "/.well-known/oauth-authorization-server/tenant1",
                        "/.well-known/oauth-authorization-server", "/.well-known/openid-configuration/tenant1",
                        "/.well-known/openid-configuration"}));
  // Without a resource in the metadata the connector URL is the resource.
  EXPECT_EQ(tokens->resource, at("/mcp"));
}

TEST_F(ConnectorsOAuthSignIn, IssuerFallsBackToTheOriginAndNoMetadataMeansNoScope) {
  oauth_.server_metadata("/.well-known/oauth-authorization-server");
  // A number first: the origin is the issuer (the second element is never looked at).
  protected_resource("/.well-known/oauth-protected-resource/with-number",
                     {{"authorization_servers", Json::array({5, "http://127.0.0.1:1/elsewhere"})}});
  ASSERT_TRUE(sign_in(at("/with-number")).has_value());
  // No protected-resource document at all; a trailing "/" is dropped from the candidate path only.
  oauth_.service().clear_log();
  auto tokens = sign_in(at("/bare/"));
  ASSERT_TRUE(tokens.has_value()) << tokens.error();
  EXPECT_EQ(gets(), (std::vector<std::string>{"/.well-known/oauth-protected-resource/bare",
                                              "/.well-known/oauth-protected-resource",
                                              "/.well-known/oauth-authorization-server"}));
  // Clearing the log does not empty the list of authorize calls, so index 0 still belongs to the
  // first sign-in and this one is at 1.
  const auto authorize = oauth_.authorize_calls().at(1);
  EXPECT_FALSE(authorize.contains("scope"));
  // The trailing slash that was dropped for discovery stays in the resource, which repeats the
  // connector's URL exactly.
  EXPECT_EQ(authorize.at("resource"), at("/bare/"));
  EXPECT_EQ(tokens->resource, at("/bare/"));
}

TEST_F(ConnectorsOAuthSignIn, ClientChoiceAndHowTheSecretTravels) {
  oauth_.server_metadata("/.well-known/oauth-authorization-server");
  struct Case {
    const char* name;
    std::optional<std::string> id, secret;
    testing::FakeOAuthServer::Registration registration;
    std::optional<std::string> expected_secret;
    bool in_body;
    std::string client_id;
  };
  // An id of blanks counts as none, so the client registers and the secret configured beside it is
  // ignored. An empty secret counts as no secret. A secret goes in the form only when registration
  // answered client_secret_post; otherwise it is sent as Basic.
  const Case cases[] = {
      {"blank configured id registers", "  ", "ignored", {201, R"({"client_id":"reg-1"})"}, std::nullopt, false, "reg-1"},
      {"configured id with an empty secret", "mine", "", {}, std::nullopt, false, "mine"},
      {"configured id and secret go as Basic", "mine", "s3", {}, "s3", false, "mine"},
      {"registered secret without a method goes as Basic", std::nullopt, std::nullopt,
       {201, R"({"client_id":"reg-2","client_secret":"rs"})"}, "rs", false, "reg-2"},
      {"client_secret_post puts it in the form", std::nullopt, std::nullopt,
       {201, R"({"client_id":"reg-3","client_secret":"rs","token_endpoint_auth_method":"client_secret_post"})"}, "rs",
       true, "reg-3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Registrations add up across the cases because the server is shared, so each case compares
    // the growth and not the total.
    const auto registered_before = oauth_.registrations().size();
    oauth_.set_registration(c.registration);
    oauth_.expect_client_secret(c.expected_secret, c.in_body);
    auto tokens = sign_in(SignInRequest{at("/mcp"), {}, c.id, c.secret});
    ASSERT_TRUE(tokens.has_value()) << tokens.error();
    EXPECT_EQ(tokens->client_id, c.client_id);
    EXPECT_EQ(tokens->client_secret, c.expected_secret);
    EXPECT_EQ(tokens->secret_in_body, c.in_body);
    // The conditional binds last: the id "mine" expects 0 new registrations, while no id or the
    // blank one expects 1.
    EXPECT_EQ(oauth_.registrations().size() - registered_before, c.id && c.id != "  " ? 0u : 1u);
  }
}

TEST_F(ConnectorsOAuthSignIn, RefusalsAndUnusableAddresses) {
  oauth_.server_metadata("/.well-known/oauth-authorization-server");
  oauth_.set_registration({403, R"({"error":"access_denied"})"});
  EXPECT_EQ(sign_in(at("/mcp")).error(),
            "This service did not let Hub register for sign-in (access_denied). It may only allow apps it approved.");
  // With no JSON body to take an error code from, the message falls back to the word "refused".
  oauth_.set_registration({403, "<html>no</html>"});
  EXPECT_EQ(sign_in(at("/mcp")).error(),
            "This service did not let Hub register for sign-in (refused). It may only allow apps it approved.");
  oauth_.set_registration({201, "{}"});
  EXPECT_EQ(sign_in(at("/mcp")).error(), "Registration failed: no client id returned.");
  // Registration has to work again first, or the flow would stop there and never reach the
  // authorize error set next.
  oauth_.set_registration({201, R"({"client_id":"reg-client"})"});
  oauth_.set_authorize_error("access_denied");
  EXPECT_EQ(sign_in(at("/mcp")).error(), "Sign-in was refused: access_denied");
  oauth_.set_authorize_error(std::nullopt);

  EXPECT_EQ(sign_in("not a url").error(), "Invalid URL not a url: relative URL without a base");
  // The metadata now offers no registration endpoint, and with no configured id there is no other
  // way to obtain a client.
  oauth_.server_metadata("/.well-known/oauth-authorization-server", false);
  EXPECT_EQ(sign_in(at("/mcp")).error(),
            "This connector's sign-in does not allow automatic registration. Add its OAuth client id in the "
            "connector's settings.");
  oauth_.document("/.well-known/oauth-authorization-server",
                  {{"authorization_endpoint", "http://sign-in.example/authorize"},
                   {"token_endpoint", at("/token")}});
  // The configured id skips registration, so the unusable authorization address is the first thing
  // to fail. Plain http is refused here because the host is not this machine.
  EXPECT_EQ(sign_in(SignInRequest{at("/mcp"), {}, "mine", {}}).error(),
            "Invalid sign-in URL: the sign-in address must use https");
  oauth_.document("/.well-known/oauth-authorization-server",
                  {{"authorization_endpoint", at("/authorize")},
                   {"token_endpoint", at("/token")},
                   {"registration_endpoint", "http://sign-in.example/register"}});
  EXPECT_EQ(sign_in(at("/mcp")).error(), "Registration failed: the registration address must use https");
  // An authorization server on plain http away from this machine is never asked.
  protected_resource("/.well-known/oauth-protected-resource/mcp",
                     {{"authorization_servers", Json::array({"http://sign-in.example"})}});
  oauth_.service().clear_log();
  EXPECT_EQ(sign_in(at("/mcp")).error(),
            "This connector asks for sign-in but does not say where. Ask its owner for an OAuth client id, or use an "
            "API key.");
  // Only the protected-resource document was fetched; the server it names was dropped before any
  // request, so the flow ends as if no address had been given.
  EXPECT_EQ(gets(), (std::vector<std::string>{"/.well-known/oauth-protected-resource/mcp"}));
}

TEST_F(ConnectorsOAuthSignIn, AnExistingQueryIsKept) {
  oauth_.document("/.well-known/oauth-authorization-server",
                  {{"authorization_endpoint", at("/authorize?tenant=t1")}, {"token_endpoint", at("/token")}});
  ASSERT_TRUE(sign_in(SignInRequest{at("/mcp"), {}, "mine", {}}).has_value());
  // The endpoint already has a query, so the new parameters are joined with "&" and a second "?"
  // must not appear.
  EXPECT_TRUE(browser_->opened().at(0).starts_with(at("/authorize?tenant=t1&response_type=code&client_id=mine&")))
      << browser_->opened().at(0);
}

TEST_F(ConnectorsOAuthSignIn, WithoutABrowserTheWaitEndsAfterFiveMinutes) {
  oauth_.server_metadata("/.well-known/oauth-authorization-server");
  // Failing to open the browser does not end the sign-in; it goes on waiting for the redirect
  // until the time limit.
  browser_->fail_with("no browser here");
  auto pending = std::async(std::launch::async, [&] { return sign_in(SignInRequest{at("/mcp"), {}, "mine", {}}); });
  // The clock may move only after the sign-in has begun its wait. Advancing earlier would start
  // the five minutes from the later time, and the steps below would not reach the end.
  ASSERT_TRUE(clock_.wait_for_waiters(1));
  clock_.advance(std::chrono::seconds(299));
  // At 299 seconds the result must still be missing after 200 ms of real time; one more second
  // makes 300, the full five minutes.
  EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  clock_.advance(std::chrono::seconds(1));
  EXPECT_EQ(pending.get().error(), "Sign-in timed out.");
}

TEST_F(ConnectorsOAuthSignIn, TwoSignInsAtOnceKeepApart) {
  oauth_.server_metadata("/.well-known/oauth-authorization-server");
  auto a = std::async(std::launch::async, [&] { return sign_in(SignInRequest{at("/a"), {}, "client-a", {}}); });
  auto b = std::async(std::launch::async, [&] { return sign_in(SignInRequest{at("/b"), {}, "client-b", {}}); });
  auto ta = a.get();
  auto tb = b.get();
  ASSERT_TRUE(ta.has_value()) << ta.error();
  ASSERT_TRUE(tb.has_value()) << tb.error();
  // The client id inside each token shows that each sign-in exchanged its own code, although both
  // redirects arrive during the same period.
  EXPECT_EQ(ta->access_token, "at-client-a");
  EXPECT_EQ(tb->access_token, "at-client-b");
  const auto calls = oauth_.authorize_calls();
  ASSERT_EQ(calls.size(), 2u);
  // The two calls may be recorded in either order, which is why they are compared only with each
  // other. Different redirect addresses show that each sign-in listens on its own.
  EXPECT_NE(calls[0].at("redirect_uri"), calls[1].at("redirect_uri"));
  EXPECT_NE(calls[0].at("state"), calls[1].at("state"));
}

}  // namespace
}  // namespace pelnor::connectors_test
