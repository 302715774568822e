// Requests to the account service and the local API's session check, against the fake service.
#include "account/hub_request.h"
#include "base/test/log_capture.h"
#include "account/session_check.h"
#include "account_fixture.h"
#include "app/http_client.h"

using namespace pelnor::account;
using namespace pelnor::app;

namespace pelnor::account_test {
namespace {

using Script = testing::FakeAccountService::Script;

// Puts a session in place directly, without a browser, so that these tests start where a finished
// sign-in would leave off.
class HubRequest : public AccountFixture {
 protected:
  void sign_in(std::string token = "tok-1") {
    // Saving also counts as a validation at the fake clock's present time, which the SessionCheck
    // tests rely on when they move the clock. It sends nothing to the service.
    ASSERT_TRUE(session_save_after_login(app(), Session{std::move(token), "Ada", std::nullopt}).has_value());
  }
};

// The last argument of hub_request marks a call made for an agent: true adds the via-agent header
// with "1", false leaves it out. The content type is sent just with a body.
TEST_F(HubRequest, SendsTheFixedHeaders) {
  sign_in();
  fake_.script("GET", "/api/projects", Script{200, R"({"data":[]})"});
  fake_.script("POST", "/api/projects", Script{201, R"({"data":{"id":"p1"}})"});
  EXPECT_EQ(*hub_request(app(), "GET", "/api/projects", std::nullopt, false), (base::json::Json{{"data", base::json::Json::array()}}));
  auto created = hub_request(app(), "POST", "/api/projects", base::json::Json{{"name", "Deck"}}, true);
  ASSERT_TRUE(created.has_value()) << created.error();
  EXPECT_EQ((*created)["data"]["id"], "p1");

  auto log = fake_.requests();
  // Exactly two, which also shows that signing in added no request of its own.
  ASSERT_EQ(log.size(), 2u);
  for (const auto& r : log) {
    EXPECT_EQ(r.header("authorization"), "Bearer tok-1");
    EXPECT_EQ(r.header("accept"), "application/json");
    EXPECT_EQ(r.header("x-halvestrom-client"), "hub");
    EXPECT_EQ(r.header("x-hub-brand"), "pelnor");
  }
  EXPECT_EQ(log[0].header("x-halvestrom-via-agent"), std::nullopt);
  EXPECT_EQ(log[0].header("content-type"), std::nullopt);
  EXPECT_EQ(log[1].header("x-halvestrom-via-agent"), "1");
  EXPECT_EQ(log[1].header("content-type"), "application/json");
  EXPECT_EQ(log[1].body, R"({"name":"Deck"})");
}

// White space and trailing slashes are stripped, and an address with nothing left, such as " // ",
// falls through to the next variable. The environment name is trimmed and compared without regard
// to case. HALVESTROM_ENV hides HALVESTROM_HUB_ENV even when its value is not a known one:
// "staging" beside "acceptance" gives the default host.
TEST_F(HubRequest, BaseAddress) {
  struct Case {
    std::optional<std::string> url, hub_url, env, hub_env;
    std::string expected;
  } cases[] = {
      {" http://a.test/// ", std::nullopt, std::nullopt, std::nullopt, "http://a.test"},
      {" // ", "https://b.test/", std::nullopt, std::nullopt, "https://b.test"},
      {std::nullopt, std::nullopt, " AccepTance ", std::nullopt, "https://hub.acceptance.pelnor.example"},
      {std::nullopt, std::nullopt, "staging", "acceptance", "https://hub.pelnor.example"},
      {std::nullopt, std::nullopt, std::nullopt, "acceptance", "https://hub.acceptance.pelnor.example"},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, "https://hub.pelnor.example"},
  };
  for (const auto& c : cases) {
    // An absent value is unset rather than skipped, or the previous row's setting would leak into
    // this one. hub_base_url reads the environment at each call, so no restart is needed between
    // rows.
    auto set = [&](const char* name, const std::optional<std::string>& v) {
      if (v) home_.env().set(name, *v);
      else home_.env().unset(name);
    };
    set("HALVESTROM_URL", c.url);
    set("HALVESTROM_HUB_URL", c.hub_url);
    set("HALVESTROM_ENV", c.env);
    set("HALVESTROM_HUB_ENV", c.hub_env);
    EXPECT_EQ(hub_base_url(), c.expected);
  }
}

TEST_F(HubRequest, ErrorTexts) {
  // 306 characters, longer than the 200 that an error text keeps of a body that is not JSON: here
  // the tag and 194 letters.
  const std::string html = "<html>" + std::string(300, 'h') + "</html>";
  // With several fields in error, the first message of the alphabetically first field is used, not
  // the first in the text: "a first", although "zeta" is written before "alpha".
  fake_.script("*", "/422", Script{422, R"({"errors":{"zeta":["z first"],"alpha":["a first","a second"]}})"});
  fake_.script("*", "/msg", Script{409, R"({"message":"taken"})"});
  fake_.script("*", "/html", Script{500, html, {}, false, "text/html"});
  fake_.script("*", "/empty", Script{500, ""});
  fake_.script("*", "/none", Script{204, ""});
  fake_.script("*", "/drop", Script{200, "", {}, true});
  // Without a session the call fails before anything is sent, which the empty request log
  // confirms.
  EXPECT_EQ(hub_call(app(), "GET", "/422").error(), "Sign in to Halvestrom first.");
  EXPECT_EQ(fake_.requests().size(), 0u);

  sign_in();
  EXPECT_EQ(hub_call(app(), "GET", "/422").error(), "422 a first");
  EXPECT_EQ(hub_call(app(), "PUT", "/msg").error(), "409 taken");
  EXPECT_EQ(hub_call(app(), "GET", "/html").error(), "500 " + html.substr(0, 200));
  EXPECT_EQ(hub_call(app(), "GET", "/empty").error(), "500 ");
  // An empty 204 answer is a success with a JSON null, not an error.
  EXPECT_EQ(*hub_call(app(), "DELETE", "/none"), nullptr);
  EXPECT_EQ(hub_call(app(), "GE T", "/none").error(), "invalid HTTP method");
  // A method need not be a known one; it has to be a well-formed token. "GE T" contains a space
  // and is refused.
  EXPECT_EQ(hub_call(app(), "PURGE", "/none").has_value(), true);
  EXPECT_TRUE(hub_call(app(), "GET", "/drop").error().starts_with("Halvestrom could not be reached: "));

  fake_.clear_log();
  // The same port under a name that is not loopback. The address is judged by its text, so the
  // call fails before the fake service sees a request.
  home_.env().set("HALVESTROM_URL", "http://accounts.test:" + std::to_string(fake_.port()));
  EXPECT_EQ(hub_call(app(), "GET", "/none").error(),
            "Halvestrom could not be reached: the account service address must use https");
  EXPECT_EQ(fake_.requests().size(), 0u);
}

// A leading status is removed when it is exactly three digits and a space, so "42 x" and "4222 x"
// pass unchanged and "500 " becomes empty. A 404 is replaced by a fixed sentence, and the "route
// not found" text tells an older server from an item that is gone.
TEST(HubErrorMessage, Table) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"404 route not found",
       "This Halvestrom server does not support this yet. Update Hub or try again after the next release."},
      {"404 gone", "That is no longer shared with you."},
      {"422 Name taken", "Name taken"},
      {"500 ", ""},
      {"42 x", "42 x"},
      {"4222 x", "4222 x"},
      {"Sign in to Halvestrom first.", "Sign in to Halvestrom first."},
  };
  for (const auto& c : cases) EXPECT_EQ(hub_error_message(c.in), c.out) << c.in;
}

TEST(HttpClientChecks, MethodsAndAddresses) {
  EXPECT_TRUE(http_method_valid("GET"));
  EXPECT_TRUE(http_method_valid("M-SEARCH"));
  EXPECT_FALSE(http_method_valid(""));
  EXPECT_FALSE(http_method_valid("GE T"));
  EXPECT_FALSE(http_method_valid("G\xC3\xA9T"));
  EXPECT_EQ(http_reason_phrase(401), "Unauthorized");
  EXPECT_EQ(http_reason_phrase(599), "<unknown status code>");
  for (std::string_view ok : {"https://x.test", "http://127.0.0.1:8", "http://127.9.9.9", "http://localhost:1",
                              "http://[::1]:80", "HTTP://LOCALHOST"})
    EXPECT_TRUE(secure_or_loopback(ok)) << ok;
  for (std::string_view bad : {"http://x.test", "http://127.0.0.1.x.test", "http://127.0.0.1@x.test",
                               "http://128.0.0.1", "ftp://127.0.0.1", "http://[::2]"})
    EXPECT_FALSE(secure_or_loopback(bad)) << bad;
}

class SessionCheck : public HubRequest {};

// Two bodies share one error code: this one when there is no session at all, the next when there
// is one that the service or the cached result has turned down.
constexpr std::string_view kNoSession =
    R"({"error":"not_authenticated","message":"Sign in to Pelnor first: open Pelnor and complete sign-in, then retry."})";
constexpr std::string_view kRejected =
    R"({"error":"not_authenticated","message":"Your Pelnor session expired or was revoked. Open Pelnor, sign in again, then retry."})";

TEST_F(SessionCheck, SignedOutRefusesWithoutARequest) {
  auto r = session_require_valid(app());
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().status, 401);
  EXPECT_EQ(r.error().body, kNoSession);
  EXPECT_EQ(fake_.count("/api/validate-token"), 0u);
}

// A result holds for 300 seconds. At 299 the sign-in's own validation still counts; one second
// later the first call asks the service and the second reuses that answer, so the total is one
// request.
TEST_F(SessionCheck, FreshResultsAreReused) {
  sign_in();
  clock_.advance(std::chrono::seconds(299));
  EXPECT_TRUE(session_require_valid(app()).has_value());
  EXPECT_EQ(fake_.count("/api/validate-token"), 0u);
  clock_.advance(std::chrono::seconds(1));
  EXPECT_TRUE(session_require_valid(app()).has_value());
  EXPECT_TRUE(session_require_valid(app()).has_value());
  EXPECT_EQ(fake_.count("/api/validate-token"), 1u);
  auto sent = fake_.requests().at(0);
  EXPECT_EQ(sent.header("authorization"), "Bearer tok-1");
  EXPECT_EQ(sent.header("x-halvestrom-via-agent"), std::nullopt);

  // A cached refusal is enough to reject the call, but it leaves the stored session in place,
  // unlike a refusal from the service in RevokedTokenSignsOut.
  set_hub_authenticated(app(), false);
  EXPECT_EQ(session_require_valid(app()).error().body, kRejected);
  EXPECT_TRUE(session_current(app()).has_value());
}

// A dropped connection counts as being offline. That outcome is cached like a real answer, so two
// calls make one request and one log line.
TEST_F(SessionCheck, UnreachableServiceCountsAsValid) {
  sign_in();
  clock_.advance(std::chrono::seconds(300));
  fake_.script("GET", "/api/validate-token", Script{200, "", {}, true});
  testing::LogCapture log;
  EXPECT_TRUE(session_require_valid(app()).has_value());
  EXPECT_TRUE(session_require_valid(app()).has_value());
  EXPECT_EQ(fake_.count("/api/validate-token"), 1u);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.lines()[0].starts_with("[session] validate-token failed, assuming offline: "));
}

TEST_F(SessionCheck, RevokedTokenSignsOut) {
  // Outside evaluation mode, where signing out also deletes the credential entry.
  home_.env().unset("HALVESTROM_EVAL");
  // Outside evaluation mode the product home lies under HOME, so HOME is pointed into the
  // temporary directory before signing in; the test then never touches the user's own files.
  home_.env().set("HOME", (home_.home() / "user").string());
  sign_in("revoked");
  // A left-over file beside the entry goes too.
  ASSERT_TRUE(base::write_file_atomic(home_.home() / "user" / ".pelnor" / "session.json", R"({"token":"stale"})",
                                      {.owner_only = true, .create_parents = true})
                  .has_value());
  // Proves the entry was there, so that its absence below means it was deleted.
  ASSERT_TRUE(credential().has_value());
  fake_.revoke("revoked");
  clock_.advance(std::chrono::seconds(300));
  EXPECT_EQ(session_require_valid(app()).error().body, kRejected);
  EXPECT_EQ(credential(), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(home_.home() / "user" / ".pelnor" / "session.json"));
  // The message changes on the second call because the session is gone by then, and with no token
  // to check no further request is made.
  EXPECT_EQ(session_require_valid(app()).error().body, kNoSession);
  EXPECT_EQ(fake_.count("/api/validate-token"), 1u);
}

// A 500 lets the call through but says nothing about the token, so nothing is cached and each call
// asks again: two calls, two requests.
TEST_F(SessionCheck, ServerErrorsRecordNothing) {
  sign_in();
  clock_.advance(std::chrono::seconds(300));
  fake_.script("GET", "/api/validate-token", Script{500, "oops"});
  EXPECT_TRUE(session_require_valid(app()).has_value());
  EXPECT_TRUE(session_require_valid(app()).has_value());
  EXPECT_EQ(fake_.count("/api/validate-token"), 2u);
}

TEST_F(SessionCheck, PlainHttpToAnotherHostIsNotSent) {
  sign_in();
  // Makes a check due; without it the sign-in's validation would be reused and the address never
  // looked at.
  clock_.advance(std::chrono::seconds(300));
  home_.env().set("HALVESTROM_URL", "http://accounts.test:" + std::to_string(fake_.port()));
  testing::LogCapture log;
  // An address that is refused is treated like an unreachable service: the session stays usable,
  // the token is not sent, and the reason goes to the log.
  EXPECT_TRUE(session_require_valid(app()).has_value());
  EXPECT_EQ(fake_.requests().size(), 0u);
  EXPECT_TRUE(log.contains("must use https"));
}

}  // namespace
}  // namespace pelnor::account_test
