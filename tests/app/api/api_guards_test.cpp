// The three guards: origin and CORS, the token and its switch, the local-only routes; and the
// loopback Host that every request needs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "api/guards.h"
#include "base/text.h"
#include "api_fixture.h"
#include "testing/files.h"

namespace pelnor::api_test {
namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

// An origin the guards accept; the cases below set it against an id of 32 letters b, which they
// refuse.
const std::string kExtension = "chrome-extension://pelnohbekjaaaaaaaaaaaaaaaaaaaaaa";
const std::string kBrowserAllowHeaders = "content-type, x-halvestrom-token, authorization, x-halvestrom-bridge-token";
// The browser list followed by three more names. The tests compare the whole string, so order and
// spacing count.
const std::string kPptxAllowHeaders =
    "content-type, x-halvestrom-token, authorization, x-halvestrom-bridge-token, x-halvestrom-request-id, "
    "x-halvestrom-hub-epoch, x-halvestrom-width, x-halvestrom-height";

// Unlike the base class's `call`, `send` adds no token header, so each test decides how the token
// is presented, or that it is not.
class ApiGuards : public ApiFixture {
 protected:
  // The request with the caller's headers as they are ("TOKEN" in a value stands for the token).
  Answer send(std::string_view method, std::string_view path, Headers headers,
              std::optional<std::string_view> body = std::nullopt) {
    for (auto& [n, v] : headers) {
      // Replaces the first "TOKEN" of each value, 5 characters long: "Bearer TOKEN" becomes a
      // right bearer, and "TOKENx" the token with one letter too many. `headers` is a copy, so the
      // table of cases keeps its placeholders.
      if (auto at = v.find("TOKEN"); at != std::string::npos) v.replace(at, 5, token_);
    }
    if (body) headers.emplace_back("Content-Type", "application/json");
    // Goes to the echo listener, not to the Hub's own port. `request_text` adds the loopback Host
    // unless the case brings one.
    return send_request(echo_port_, request_text(method, path, headers, body), method == "HEAD");
  }
};

// One request and what must come back. Where `cors` is left empty the test demands that no CORS
// header is sent, so a new case that expects some must list them all.
struct GuardCase {
  std::string what;
  std::string method;
  std::string path;
  Headers headers;
  int status;
  // The CORS headers expected in their order (empty: none at all).
  Headers cors = {};
  // Without a body the request has neither Content-Type nor Content-Length.
  std::optional<std::string> body = std::nullopt;
};

// The origin comes back just as the caller wrote it, even with a path such as "/index.html" behind
// it. Names are compared with their letter case and in this order, so the mixed spelling here is
// part of what is expected.
Headers browser_set(const std::string& origin) {
  return {{"Access-Control-Allow-Origin", origin},
          {"Access-Control-Allow-Methods", "GET, POST, OPTIONS"},
          {"Access-Control-Allow-Headers", kBrowserAllowHeaders},
          {"access-control-allow-private-network", "true"}};
}
// Here the private-network header depends on the request: it is sent for the value "TRUE" but not
// for "yes", whereas the browser set has it whether or not it was asked for.
Headers pptx_set(const std::string& origin, bool private_network) {
  Headers h = {{"Access-Control-Allow-Origin", origin},
               {"Access-Control-Allow-Methods", "GET, POST, OPTIONS"},
               {"Access-Control-Allow-Headers", kPptxAllowHeaders}};
  if (private_network) h.emplace_back("access-control-allow-private-network", "true");
  return h;
}

// The statuses show which guard answers. An extension's preflight gets its 204 without a token,
// while a page's preflight goes on to the token guard and gets 401. Origins that do not fit a
// browser or PowerPoint route get 403, as does a foreign or missing Host. The plain GET on the
// browser socket route gets 400, which shows that the guards let it through and that it failed
// only as an upgrade.
TEST_F(ApiGuards, OriginTokenAndLocalOnlyRulesAnswerAsWritten) {
  const std::string addin = "https://LocalHost:3000";  // the local channel, in other letter case
  const std::string page = "https://example.com";
  // How a token is found: x-halvestrom-token wins over Authorization whenever it is present, so an
  // empty one beside a right bearer gives 401. One with a non-ASCII byte counts as absent, and the
  // bearer then decides. The scheme must be written "Bearer" and be followed by one space; with
  // two, the second belongs to the token, which no longer matches. A sensitive route refuses even
  // a right token when an Origin is present, be it empty.
  const GuardCase cases[] = {
      {"extension preflight without token", "OPTIONS", "/mcp/create", {{"Origin", kExtension}}, 204, browser_set(kExtension)},
      {"extension preflight on its chart route", "OPTIONS", "/mcp/browser/chart",
       {{"Origin", kExtension}, {"Access-Control-Request-Method", "POST"},
        {"Access-Control-Request-Headers", "content-type, x-halvestrom-bridge-token"},
        {"Access-Control-Request-Private-Network", "true"}},
       204, browser_set(kExtension)},
      {"extension preflight on its upload route", "OPTIONS", "/mcp/browser/export_upload", {{"Origin", kExtension}}, 204,
       browser_set(kExtension)},
      {"extension preflight on the port route", "OPTIONS", "/mcp/port", {{"Origin", kExtension}}, 204, browser_set(kExtension)},
      {"extension preflight, Host localhost", "OPTIONS", "/mcp/browser/sessions",
       {{"Origin", kExtension}, {"Host", "localhost:5847"}}, 204, browser_set(kExtension)},
      {"page preflight meets the token guard", "OPTIONS", "/mcp/create", {{"Origin", page}}, 401},
      {"unknown extension on the port route", "GET", "/mcp/port", {{"Origin", "chrome-extension://" + std::string(32, 'b')}}, 403},
      {"extension id of 31 letters", "GET", "/mcp/port", {{"Origin", "chrome-extension://" + std::string(31, 'a')}}, 403},
      {"page origin on the port route: answered, no CORS", "GET", "/mcp/port", {{"Origin", page}}, 200},
      {"page origin on a browser route", "GET", "/mcp/browser/config", {{"Origin", page}}, 403},
      {"extension on a browser route", "GET", "/mcp/browser/config", {{"Origin", kExtension + "/index.html"}}, 200,
       browser_set(kExtension + "/index.html")},
      {"extension with token on a plain route", "POST", "/mcp/client_seen", {{"Origin", kExtension}, {"x-halvestrom-token", "TOKEN"}},
       200, browser_set(kExtension), "{}"},
      {"extension without token: the 401 carries CORS", "POST", "/mcp/client_seen", {{"Origin", kExtension}}, 401,
       browser_set(kExtension), "{}"},
      {"add-in origin in other case", "GET", "/mcp/pptx/config", {{"Origin", addin}}, 200, pptx_set(addin, false)},
      {"add-in preflight", "OPTIONS", "/mcp/pptx/chart", {{"Origin", addin}}, 204, pptx_set(addin, false)},
      {"add-in private network in capitals", "GET", "/mcp/pptx/config",
       {{"Origin", addin}, {"Access-Control-Request-Private-Network", "TRUE"}}, 200, pptx_set(addin, true)},
      {"add-in private network yes", "GET", "/mcp/pptx/config",
       {{"Origin", addin}, {"access-control-request-private-network", "yes"}}, 200, pptx_set(addin, false)},
      {"add-in origin with a trailing slash", "GET", "/mcp/pptx/config", {{"Origin", addin + "/"}}, 403},
      {"empty origin on a PowerPoint route", "GET", "/mcp/pptx/config", {{"Origin", ""}}, 403},
      {"no origin on a PowerPoint route", "GET", "/mcp/pptx/config", {}, 200},
      {"extension origin on a PowerPoint route", "GET", "/mcp/pptx/config", {{"Origin", kExtension}}, 403},
      {"origin with a non-ASCII byte counts as none", "GET", "/mcp/pptx/config", {{"Origin", "https://\xC3\xA9"}}, 200},
      {"browser socket without origin is exempt", "GET", "/mcp/browser/ws", {}, 400, {},},
      {"browser socket from a page: refused before the upgrade", "GET", "/mcp/browser/ws",
       {{"Origin", page}, {"Connection", "Upgrade"}, {"Upgrade", "websocket"}, {"Sec-WebSocket-Version", "13"},
        {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="}}, 403},
      {"add-in socket from the extension: refused before the upgrade", "GET", "/mcp/pptx/ws",
       {{"Origin", kExtension}, {"Connection", "Upgrade"}, {"Upgrade", "websocket"}, {"Sec-WebSocket-Version", "13"},
        {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="}}, 403},
      {"empty token header beside a right bearer", "POST", "/mcp/client_seen",
       {{"x-halvestrom-token", ""}, {"Authorization", "Bearer TOKEN"}}, 401, {}, "{}"},
      {"bearer alone", "POST", "/mcp/client_seen", {{"Authorization", "Bearer TOKEN"}}, 200, {}, "{}"},
      {"token header with a non-ASCII byte falls to the bearer", "POST", "/mcp/client_seen",
       {{"x-halvestrom-token", "\xC3\xA9"}, {"Authorization", "Bearer TOKEN"}}, 200, {}, "{}"},
      {"lower-case bearer", "POST", "/mcp/client_seen", {{"Authorization", "bearer TOKEN"}}, 401, {}, "{}"},
      {"bearer without a space", "POST", "/mcp/client_seen", {{"Authorization", "BearerTOKEN"}}, 401, {}, "{}"},
      {"token with one letter more", "POST", "/mcp/client_seen", {{"x-halvestrom-token", "TOKENx"}}, 401, {}, "{}"},
      {"token of another case", "POST", "/mcp/client_seen", {{"x-halvestrom-token", "X" + token_.substr(1)}}, 401, {}, "{}"},
      {"sensitive route from a page, right token", "POST", "/mcp/export_png",
       {{"Origin", kExtension}, {"x-halvestrom-token", "TOKEN"}}, 403, browser_set(kExtension), "{}"},
      {"sensitive route with an empty origin", "POST", "/mcp/export_svg", {{"Origin", ""}, {"x-halvestrom-token", "TOKEN"}}, 403,
       {}, "{}"},
      {"sensitive route, bearer with two spaces", "POST", "/mcp/gdocs/inspect",
       {{"Host", "localhost:5847"}, {"Authorization", "Bearer  TOKEN"}}, 401, {}, "{}"},
      {"sensitive route by IPv6 loopback", "POST", "/mcp/gdocs/inspect", {{"Host", "[::1]:5847"}, {"x-halvestrom-token", "TOKEN"}},
       200, {}, "{}"},
      {"foreign Host on the port route", "GET", "/mcp/port", {{"Host", "attacker.example:5847"}}, 403},
      {"foreign Host on a bridge route", "GET", "/mcp/browser/config", {{"Host", "127.0.0.2"}}, 403},
      {"missing Host", "GET", "/mcp/port", {{"Host", ""}}, 403},
      {"Host in capitals", "GET", "/mcp/port", {{"Host", "LOCALHOST"}}, 403},
      {"Host with a name after the port", "GET", "/mcp/port", {{"Host", "127.0.0.1:5847@evil.example"}}, 403},
      {"Host with a name after the brackets", "GET", "/mcp/port", {{"Host", "[::1]evil.example:5847"}}, 403},
  };
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Answer a = send(c.method, c.path, c.headers, c.body);
    EXPECT_EQ(a.status, c.status) << a.body;
    // Picked out by a lower-cased prefix but kept as sent, so the comparison below also covers
    // spelling, order and any extra header.
    Headers cors;
    for (const auto& [n, v] : a.headers) {
      if (base::ascii_lower(n).starts_with("access-control-")) cors.emplace_back(n, v);
    }
    EXPECT_EQ(cors, c.cors);
    // A 200 carries the handler's JSON, and the body of a 400 is not checked here. The other
    // statuses in the table, 204, 401 and 403, have to come without a body and without a content
    // type.
    if (c.status != 200 && c.status != 400) {
      EXPECT_EQ(a.body, "");
      EXPECT_FALSE(a.has_header("Content-Type"));
    }
  }
}

// Two Host headers get 400 even when both name the loopback address, so the count decides and not
// the values. A single foreign Host gets 403 instead.
TEST_F(ApiGuards, ASecondHostHeaderIsRefused) {
  for (const auto& second : {"127.0.0.1", "evil.example"}) {
    SCOPED_TRACE(second);
    const Answer a = send("GET", "/mcp/port", {{"Host", "127.0.0.1"}, {"Host", second}});
    EXPECT_EQ(a.status, 400);
    // The refusal must also announce "Connection: close", so no further request follows on that
    // connection.
    EXPECT_TRUE(a.closed);
  }
  // The same request with one Host succeeds, which shows that the doubling alone caused the
  // refusals above.
  EXPECT_EQ(send("GET", "/mcp/port", {{"Host", "127.0.0.1"}}).status, 200);
}

TEST_F(ApiGuards, TheSwitchRelaxesOnlyTheTokenGuard) {
  struct Value {
    std::string text;
    bool off;
  };
  // The guard goes off only for the exact texts "0", "no", "NO", "off", "false" and "FALSE".
  // "Off", "OFF" and "False" leave it on, as do the empty string and " off" with its space, so a
  // value that is not recognised keeps the token required.
  const Value values[] = {{"0", true},      {"no", true},     {"NO", true},   {"off", true}, {"false", true},
                          {"FALSE", true},  {"Off", false},   {"OFF", false}, {"False", false}, {"n", false},
                          {"", false},      {" off", false},  {"1", false}};
  for (const Value& v : values) {
    SCOPED_TRACE("HALVESTROM_MCP_REQUIRE_AUTH=" + v.text);
    // The listener is already running when the variable changes and is not started again, so the
    // request below passes only if the switch is read while requests are served.
    home_.env().set("HALVESTROM_MCP_REQUIRE_AUTH", v.text);
    EXPECT_EQ(api::mcp_require_auth_enabled(), !v.off);
    EXPECT_EQ(send("POST", "/mcp/create", {}, "{}").status, v.off ? 200 : 401);
  }
  home_.env().set("HALVESTROM_MCP_REQUIRE_AUTH", "off");
  // Sensitive routes still need the token, a loopback Host and no Origin.
  EXPECT_EQ(send("POST", "/mcp/export_png", {}, "{}").status, 401);
  // This request gets past the guards to the handler, so it brings a window_label; the refused
  // ones around it send a bare {}.
  EXPECT_EQ(send("POST", "/mcp/export_png", {{"x-halvestrom-token", "TOKEN"}}, R"({"window_label":"w"})").status, 200);
  // "null" is what browsers send for an opaque origin. It counts as an Origin like any other, so
  // the right token does not help.
  EXPECT_EQ(send("POST", "/mcp/export_png", {{"x-halvestrom-token", "TOKEN"}, {"Origin", "null"}}, "{}").status, 403);
  // Only the local-only guard trims the presented token.
  EXPECT_EQ(send("POST", "/mcp/gdocs/inspect", {{"Host", "localhost:5847"}, {"Authorization", "Bearer  TOKEN"}}, "{}").status, 200);
  // With the variable removed the guard is on again: requiring the token is the default.
  home_.env().unset("HALVESTROM_MCP_REQUIRE_AUTH");
  EXPECT_EQ(send("POST", "/mcp/create", {}, "{}").status, 401);
}

TEST_F(ApiGuards, ADeletedTokenFileIsMadeAgainAndTheOldTokenRefused) {
  const auto file = home_.home() / "mcp-token";
  // Shows that the token works before its file is removed; otherwise the 401 below would prove
  // nothing.
  ASSERT_EQ(send("GET", "/mcp/windows", {{"x-halvestrom-token", "TOKEN"}}).status, 200);
  const std::string old = token_;
  std::filesystem::remove(file);
  // This one request does two things: it makes the new token file, which is read just below, and
  // it is refused because its token is no longer the current one. A token remembered from before
  // the removal would give 200 here.
  EXPECT_EQ(send("GET", "/mcp/windows", {{"x-halvestrom-token", old}}).status, 401);
  const std::string fresh = testing::read_bytes(file);
  // 36 characters of token and the newline, which substr(0, 36) cuts off before the token is
  // compared or sent.
  EXPECT_EQ(fresh.size(), 37u);
  EXPECT_NE(fresh.substr(0, 36), old);
  struct stat st {};
  // `st` means something only after stat has succeeded, hence the ASSERT before the mode is read.
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(send("GET", "/mcp/windows", {{"x-halvestrom-token", fresh.substr(0, 36)}}).status, 200);

  // A token that cannot be read answers a bare 500; the reason stays in the Hub.
  std::filesystem::remove(file);
  // A folder under the file's name can be neither read as a token nor replaced by a plain file
  // write. Unlike a file without read permission, it fails for the root user too.
  std::filesystem::create_directory(file);
  const Answer broken = send("GET", "/mcp/windows", {{"x-halvestrom-token", old}});
  EXPECT_EQ(broken.status, 500);
  EXPECT_EQ(broken.body, "");
  // The token is still unreadable at this point, so a 200 shows that this route does not depend on
  // it.
  EXPECT_EQ(send("GET", "/mcp/port", {}).status, 200) << "exempt routes never read the token";
}

// Calls the rule functions directly, without a Hub or a listener, so forms of Host that are
// awkward to send can be tried as well.
TEST(ApiGuardRules, LoopbackHostsAndSensitivePaths) {
  // The pairs fit a split at the last colon: "::1:5847" gives the host ::1 and a port, whereas a
  // bare "::1" would give ":" and 1 and is refused. A port, once its colon is there, must be a
  // plain number up to 65535: an empty one, "+80", "005847" and "80 " are all refused. Names match
  // in lower case only, and nothing may stand between the closing bracket and the colon.
  const std::pair<std::string, bool> hosts[] = {
      {"localhost:5847", true}, {"127.0.0.1", true}, {"[::1]:5847", true}, {"[::1]", true}, {"::1:5847", true},
      {"localhost", true},      {"LOCALHOST", false}, {"127.0.0.2", false}, {"::1", false},   {"", false},
      {"[::1", false},          {"localhost.:80", false}, {"example.com:127.0.0.1", false},
      {"127.0.0.1:5847@evil.example", false}, {"[::1]evil.example:5847", false}, {"[::1]:", false},
      {"localhost:", false},    {"localhost:65535", true}, {"localhost:65536", false}, {"localhost:+80", false},
      {"localhost:005847", false}, {"[::1]:5847]", false}, {"localhost:80 ", false},
  };
  for (const auto& [host, loopback] : hosts) EXPECT_EQ(api::host_is_loopback(host), loopback) << host;

  // Two kinds of rule. The folders file, gdocs, gslides and dev count with their trailing slash
  // and whatever follows it, so "/mcp/dev/" is sensitive and "/mcp/dev" is not. The export and
  // preview routes count only as whole paths, so a slash at the end takes "/mcp/export_png/" out.
  // Letter case matters in both.
  const std::pair<std::string, bool> paths[] = {
      {"/mcp/file/", true},        {"/mcp/file/editor", true},  {"/mcp/file", false},     {"/mcp/gdocs", false},
      {"/mcp/gslides/x", true},    {"/mcp/gdocs/commit", true}, {"/mcp/dev/", true},      {"/mcp/dev", false},
      {"/mcp/export_png", true},   {"/mcp/export_svg", true},   {"/mcp/presentation_preview", true},
      {"/mcp/export_png/", false}, {"/MCP/file/x", false},      {"/mcp/create", false},
  };
  for (const auto& [path, sensitive] : paths) EXPECT_EQ(api::api_path_is_sensitive(path), sensitive) << path;
  // Exempt although its last part is the name of a sensitive route: the whole path is judged, not
  // its end.
  EXPECT_TRUE(api::api_path_is_token_exempt("/mcp/browser/export_png"));
  EXPECT_FALSE(api::api_path_is_token_exempt("/mcp/browser"));
  // "/mcp/pptx/config" was answered without a token in the cases above, yet this path is not
  // exempt, so lying under /mcp/pptx/ is not enough by itself.
  EXPECT_FALSE(api::api_path_is_token_exempt("/mcp/pptx/export_png"));
}

}  // namespace
}  // namespace pelnor::api_test
