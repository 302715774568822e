// Signing in through the browser and the loopback callback, with the test as the browser.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "account/hub_login.h"
#include "base/test/log_capture.h"
#include "account_fixture.h"
#include "app/http_client.h"
#include "base/text.h"
#include "sharing/sharing_sync.h"
#include "testing/eventually.h"
#include "testing/shell/fake_page.h"

using namespace pelnor::account;
using namespace pelnor::app;
using namespace pelnor::sharing;

namespace pelnor::account_test {
namespace {

// A GET that gives up after five seconds.
HttpRequest get_within_5s(const std::string& url) {
  HttpRequest request;
  request.url = url;
  // A stalled service then fails the assertion on the result instead of hanging the test run.
  request.timeout = std::chrono::seconds(5);
  return request;
}

using Script = testing::FakeAccountService::Script;

// The challenge is the SHA-256 of the verifier in base64url without padding. 32 hash bytes make 43
// characters, the length SignsInThroughTheBrowser expects in the sign-in address.
TEST(Pkce, Rfc7636AppendixB) {
  EXPECT_EQ(pkce_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

// A request is malformed when it has no second piece after the method, so "GET" alone is malformed
// while /favicon.ico merely carries no parameters. The last of two equal keys wins:
// `code=%zz&code=x%` gives "x%", and the stray percent sign stays as it is. A key without "="
// gives an empty string rather than nullopt, names are case-sensitive ("Code" is ignored), and
// bytes that are not UTF-8 become U+FFFD.
TEST(CallbackRequestParse, Table) {
  struct Case {
    std::string raw;
    bool malformed;
    std::optional<std::string> code, state, error;
  } cases[] = {
      {"GET /callback?code=a+b%2Fc&state=s HTTP/1.1\r\nHost: x\r\n\r\n", false, "a b/c", "s", std::nullopt},
      {"GET /favicon.ico HTTP/1.1\r\n", false, std::nullopt, std::nullopt, std::nullopt},
      {"GET\r\n", true, std::nullopt, std::nullopt, std::nullopt},
      {"", true, std::nullopt, std::nullopt, std::nullopt},
      {"GET /cb?code=%zz&code=x%&state HTTP/1.1", false, "x%", "", std::nullopt},
      {"GET  \t /cb?error=access_denied&Code=1&state=%E2%9C%93 HTTP/1.1", false, std::nullopt, "\u2713", "access_denied"},
      {"GET /cb?code=%ff HTTP/1.1", false, "\uFFFD", std::nullopt, std::nullopt},
      // White space is the Unicode set: a no-break space separates pieces too.
      {"GET\u00A0/cb?code=x HTTP/1.1", false, "x", std::nullopt, std::nullopt},
      {"\u3000\u3000GET\r\n", true, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto r = parse_callback_request(c.raw);
    EXPECT_EQ(r.malformed, c.malformed) << c.raw;
    EXPECT_EQ(r.code, c.code) << c.raw;
    EXPECT_EQ(r.state, c.state) << c.raw;
    EXPECT_EQ(r.error, c.error) << c.raw;
  }
  // 15 bytes of doctype, 6 each for the opening html and body tags and 7 each for the closing ones
  // make 41, the Content-Length in the answer below.
  EXPECT_EQ(kCallbackEmptyPage.size(), 41u);
  EXPECT_EQ(callback_page_response(kCallbackEmptyPage),
            "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 41\r\nConnection: "
            "close\r\n\r\n<!doctype html><html><body></body></html>");
}

// Sends raw bytes to the callback port and gives the whole answer.
std::string raw_exchange(int port, std::string_view bytes) {
  // Written on bare sockets so that a test can send requests no HTTP client would produce, such as
  // "garbage", and can compare headers as well as body.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    // A text of its own, so that a refused connection can't be mistaken for an empty answer when a
    // comparison fails.
    return "<connect failed>";
  }
  ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  std::string out;
  char buf[4096];
  // Reading goes on until the peer closes (0) or an error occurs (-1). The answer's length is
  // never parsed, so this depends on the callback server closing each connection after its answer.
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return out;
}

// The decoded value of the first `key=` in the address, or an empty string if there is none. The
// "=" belongs to the search, so `code_challenge` does not match a longer name that merely begins
// with it. From `state=ab&brand=pelnor` the key `state` gives "ab".
std::string query_param(std::string_view url, std::string_view key) {
  auto at = url.find(std::string(key) + "=");
  if (at == std::string_view::npos) return {};
  auto start = at + key.size() + 1;
  auto end = url.find('&', start);
  // The last parameter has no "&" after it and runs to the end of the address.
  return base::percent_decode_lossy(url.substr(start, end == std::string_view::npos ? url.npos : end - start));
}

// Runs the blocking sign-in on a second thread while the test plays the browser. The usual order
// is start, browser_url, a request to callback_port through raw_exchange, then wait_result. A
// started sign-in has to be waited for before the test ends, because TearDown resets the
// application its thread is using.
class HubLogin : public AccountFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first: it builds the application that app() dereferences below.
    AccountFixture::SetUp();
    // The limits are shared by the whole process, so TearDown puts the defaults back. The short
    // read limit keeps a silent connection from slowing the tests down.
    http_limits().callback_read = std::chrono::milliseconds(300);
    app().listen("hub-auth-url", [this](const std::string&, const base::json::Json& payload, const std::string&) {
      std::lock_guard lock(mutex_);
      auth_urls_.push_back(payload.get<std::string>());
    });
  }
  void TearDown() override {
    http_limits() = HttpLimits{};
    AccountFixture::TearDown();
  }

  void start(std::string base, std::optional<std::string> method = std::nullopt) {
    // The launch policy forces a real thread; a deferred call would not run until the result was
    // asked for, and the browser would never be opened. The arguments are captured by value
    // because start returns while the flow is still using them.
    result_ = std::async(std::launch::async, [this, base, method] { return hub_login_flow(app(), base, method); });
  }
  // The sign-in address once the browser was asked to open it.
  std::string browser_url() {
    // The opener is called on the sign-in thread, so its record is polled rather than read once.
    if (!testing::eventually([&] { return !opener_->calls().empty(); }, std::chrono::seconds(5))) {
      ADD_FAILURE() << "the browser was never opened";
      return {};
    }
    return opener_->calls().back().target;
  }
  int callback_port(const std::string& url) {
    std::string redirect = query_param(url, "redirect_uri");
    return std::stoi(redirect.substr(std::string("http://127.0.0.1:").size()));
  }
  base::Result<Session> wait_result() {
    // A sign-in that is late is reported here, but get() below still blocks until it ends. get()
    // also empties the future, so each start allows one call of wait_result.
    EXPECT_EQ(result_.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    return result_.get();
  }

  std::mutex mutex_;
  std::vector<std::string> auth_urls_;
  std::future<base::Result<Session>> result_;
};

TEST_F(HubLogin, SignsInThroughTheBrowser) {
  // The counter belongs to the process and other tests may have moved it, so the difference is
  // checked at the end.
  auto before = sharing_sync_background_requests();
  // Set beforehand so that the check further down proves a successful sign-in clears it.
  registration_unavailable = true;
  start(fake_.base_url() + "//", "sso");
  std::string url = browser_url();
  ASSERT_TRUE(url.starts_with(fake_.base_url() + "/auth/hub/sso?redirect_uri=http%3A%2F%2F127.0.0.1%3A")) << url;
  EXPECT_TRUE(url.ends_with("&brand=pelnor"));
  EXPECT_EQ(query_param(url, "state").size(), 64u);
  // 256 hash bits at 6 bits a character need 43 characters.
  EXPECT_EQ(query_param(url, "code_challenge").size(), 43u);
  // The service's page: a 302 to the callback with the code and the state.
  HttpClient client(ConnectionReuse::fresh);
  // The visit has to come before the callback. It lets the fake service see the sign-in address,
  // and the code sent afterwards is then accepted; CallbackEdgeCases makes no such visit and its
  // code is refused.
  ASSERT_TRUE(client.send(get_within_5s(url)).has_value());
  std::string code = "code-1";
  std::string answer = raw_exchange(callback_port(url), "GET /callback?code=" + code +
                                                            "&state=" + query_param(url, "state") + " HTTP/1.1\r\n\r\n");
  // The success page's path says "google" although this sign-in used the method "sso"; the browser
  // is sent there whichever of the two was asked for.
  EXPECT_EQ(answer, "HTTP/1.1 302 Found\r\nLocation: " + fake_.base_url() +
                        "/auth/hub/google/success?brand=pelnor\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  auto session = wait_result();
  ASSERT_TRUE(session.has_value()) << session.error();
  EXPECT_EQ(*session, (Session{"fake-token-1", "Ada Example", "ada@example.com"}));
  EXPECT_EQ(hub_login_reply(*session).dump(), R"({"token":"fake-token-1","name":"Ada Example","email":"ada@example.com"})");
  EXPECT_EQ(session_current(app()), *session);
  // Signing in leaves a validation result behind, so the session check has no need to ask the
  // service straight away.
  EXPECT_EQ(session_validation_cached(app()), 1);
  // The base address's trailing slashes never double the one before a path.
  EXPECT_EQ(fake_.count("/api/hub/exchange"), 1u);
  for (const auto& r : fake_.requests()) EXPECT_EQ(r.target.find("//"), std::string::npos) << r.target;
  EXPECT_FALSE(registration_unavailable);
  // One background sync is requested once the session is stored. AFailedStoreStillSignsIn shows
  // that none is requested when storing fails.
  EXPECT_EQ(sharing_sync_background_requests(), before + 1);
  EXPECT_EQ(hub_reopen_login(app()).error(), "no login in progress");
}

// The callback's answers as the browser receives them, byte for byte.
constexpr std::string_view kEmptyPageAnswer =
    "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 41\r\nConnection: close\r\n\r\n"
    "<!doctype html><html><body></body></html>";
// The body alone, without headers, so that CallbackEdgeCases can work out Content-Length from its
// size.
constexpr std::string_view kFailurePageBody =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Pelnor</title></head>"
    "<body style=\"margin:0;min-height:100vh;background:#ECECE8;color:#25262B;"
    "font-family:'Instrument Sans',ui-sans-serif,system-ui,sans-serif;display:flex;align-items:center;"
    "justify-content:center\">"
    "<div style=\"text-align:center;max-width:20rem;padding:1.5rem\">"
    "<h1 style=\"font-size:1.125rem;font-weight:600;margin:0\">Sign-in failed</h1>"
    "<p style=\"font-size:0.875rem;line-height:1.5;color:#5B5D66;margin:0;margin-top:0.5rem\">"
    "Close this tab and try again from Pelnor.</p></div></body></html>";

// Each case is a whole sign-in that ends in an error. A wrong state is refused even with a code
// present, an error parameter outweighs a code beside it, and in neither case is the exchange
// request sent.
TEST_F(HubLogin, CallbackEdgeCases) {
  const std::string failure_answer =
      "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
      std::to_string(kFailurePageBody.size()) + "\r\nConnection: close\r\n\r\n" + std::string(kFailurePageBody);
  struct Case {
    std::string name;
    std::function<std::string(const std::string& state)> request;  // empty: nothing sent by this step
    std::string expected_error;
    // Whether the code should reach the service's exchange address.
    bool exchange;
  } cases[] = {
      {"wrong state", [](const std::string&) { return "GET /callback?code=c&state=nope HTTP/1.1\r\n\r\n"; },
       "state mismatch", false},
      {"access denied",
       [](const std::string& s) { return "GET /callback?error=access_denied&state=" + s + " HTTP/1.1\r\n\r\n"; },
       "login failed: access_denied", false},
      {"code and error",
       [](const std::string& s) { return "GET /callback?code=c&error=x&state=" + s + " HTTP/1.1\r\n\r\n"; },
       "login failed: x", false},
      {"unknown code", [](const std::string& s) { return "GET /callback?code=a+b%2Fc&state=" + s + " HTTP/1.1\r\n\r\n"; },
       "token exchange failed: HTTP 400 Bad Request", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // browser_url accepts any recorded call, so without a new opener it would return the previous
    // case's address, whose port belongs to a finished sign-in.
    opener_ = std::make_shared<platform::RecordingOpener>();
    platform::set_opener(opener_);
    // Makes the exchange count below belong to this case alone.
    fake_.clear_log();
    start(fake_.base_url());
    std::string url = browser_url();
    int port = callback_port(url);
    // Requests that keep the sign-in waiting.
    EXPECT_EQ(raw_exchange(port, "GET /favicon.ico HTTP/1.1\r\n\r\n"), kEmptyPageAnswer);
    // A single piece with no target is malformed, yet it gets the same empty page and the sign-in
    // goes on waiting.
    EXPECT_EQ(raw_exchange(port, "garbage"), kEmptyPageAnswer);
    std::string answer = raw_exchange(port, c.request(query_param(url, "state")));
    if (c.name == "access denied") {
      EXPECT_EQ(answer, failure_answer);
    }
    auto r = wait_result();
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.expected_error);
    EXPECT_EQ(fake_.count("/api/hub/exchange"), c.exchange ? 1u : 0u);
    if (c.exchange) {
      // The callback sent `a+b%2Fc`; the service must receive it decoded, with the plus as a space
      // and %2F as a slash.
      EXPECT_NE(fake_.requests().back().body.find(R"("code":"a b/c")"), std::string::npos);
    }
    EXPECT_EQ(session_current(app()), std::nullopt);
  }
}

// Windows come to the front after a callback outcome and again after the store step; never after a
// cancel, a time-out or a callback failure. Popovers and chart renderers stay as they are.
TEST_F(HubLogin, AuthUrlReachesPagesAndWindowsRiseOnlyAfterAnOutcome) {
  ASSERT_TRUE(app_->start());
  // All four start hidden, so a later visible state can come only from the sign-in raising the
  // window.
  for (const char* label : {"main", "popover-menu-1", "chart-file-1", "settings"}) {
    platform::WindowConfig config;
    config.label = label;
    config.visible = false;
    ASSERT_TRUE(app().create_window(config));
  }
  auto pages = testing::FakePage::attach_label(app(), "*");
  // Attention requests pile up across the cases, which is why each case compares against a count
  // taken at its start.
  auto attention = [&](const char* label) { return app().window(label)->state()->attention_requests.size(); };
  auto visible = [&](const char* label) { return app().window(label)->state()->visible; };
  // Raising must restore a minimized window as well as show a hidden one; this is checked after
  // the last case.
  ASSERT_TRUE(app().window("settings")->minimize());

  // The first two cases have an empty `act` because the loop itself cancels or moves the clock.
  // `raises` counts attention requests on the main window: one for a callback outcome and a second
  // for the store step, so a full sign-in gives 2 and a denied one gives 1.
  struct Case {
    std::string name;
    std::function<void(const std::string& url)> act;
    std::string expected_error;  // empty: signed in
    std::size_t raises;
  } cases[] = {
      {"cancelled", [](const std::string&) {}, "login cancelled", 0},
      {"timed out", [](const std::string&) {}, "login timed out", 0},
      {"state mismatch",
       [this](const std::string& url) {
         raw_exchange(callback_port(url), "GET /callback?code=c&state=nope HTTP/1.1\r\n\r\n");
       },
       "state mismatch", 0},
      {"access denied",
       [this](const std::string& url) {
         raw_exchange(callback_port(url),
                      "GET /callback?error=access_denied&state=" + query_param(url, "state") + " HTTP/1.1\r\n\r\n");
       },
       "login failed: access_denied", 1},
      {"signed in",
       [this](const std::string& url) {
         HttpClient client(ConnectionReuse::fresh);
         ASSERT_TRUE(client.send(get_within_5s(url)).has_value());
         raw_exchange(callback_port(url),
                      "GET /callback?code=code-1&state=" + query_param(url, "state") + " HTTP/1.1\r\n\r\n");
       },
       "", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    opener_ = std::make_shared<platform::RecordingOpener>();
    platform::set_opener(opener_);
    // Drops the previous case's events, so that the four counted below are one per window for this
    // sign-in.
    pages->clear();
    const std::size_t before = attention("main");
    start(fake_.base_url());
    const std::string url = browser_url();
    // Read without waiting, so the address has to reach the pages before the browser is asked to
    // open it.
    auto auth = pages->events_named("hub-auth-url");
    ASSERT_EQ(auth.size(), 4u);  // every window, popovers included
    EXPECT_EQ(auth[0].payload, url);
    if (c.name == "cancelled") hub_cancel_login(app());
    if (c.name == "timed out") {
      // The clock may move only once the sign-in is waiting on it. Moved earlier, the 300 seconds
      // would pass before the wait began and the time-out would never come.
      ASSERT_TRUE(clock_.wait_for_waiters(1));
      clock_.advance(std::chrono::seconds(300));
    }
    c.act(url);
    auto r = wait_result();
    EXPECT_EQ(r ? std::string() : r.error(), c.expected_error);
    // Gives window changes requested from the sign-in thread a turn before they are counted.
    app_->pump(std::chrono::milliseconds(20));
    EXPECT_EQ(attention("main") - before, c.raises);
    EXPECT_EQ(attention("settings"), 0u);  // only the first raised window is flashed
    // Once raised, the main window stays visible, so the order of the cases matters. The first
    // three leave it hidden, "access denied" shows it, and "signed in" starts with `before` at 1.
    EXPECT_EQ(visible("main"), c.raises > 0 || before > 0);
  }
  EXPECT_TRUE(visible("settings"));
  EXPECT_FALSE(*app().window("settings")->is_minimized());
  EXPECT_FALSE(visible("popover-menu-1"));
  EXPECT_FALSE(visible("chart-file-1"));
  EXPECT_EQ(app().window("main")->state()->attention_requests.back(), platform::AttentionKind::Critical);
}

TEST_F(HubLogin, ExchangeRefusedAndIdleConnections) {
  // The error text is built from the status and its reason phrase; the message in this body does
  // not appear in it.
  fake_.script("POST", "/api/hub/exchange", Script{401, R"({"message":"no"})"});
  start(fake_.base_url(), "password");
  std::string url = browser_url();
  int port = callback_port(url);
  // A browser's speculative connection that never sends anything.
  int idle = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  // Connected before the real callback and closed after it, so the callback has to be answered
  // although an earlier connection is still silent.
  ASSERT_EQ(::connect(idle, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  raw_exchange(port, "GET /callback?code=c&state=" + query_param(url, "state") + " HTTP/1.1\r\n\r\n");
  ::close(idle);
  auto r = wait_result();
  EXPECT_EQ(r.error(), "token exchange failed: HTTP 401 Unauthorized");
}

TEST_F(HubLogin, CancelTimeOutAndRefusedArguments) {
  start(fake_.base_url());
  // Waits until the browser was asked, so that there is a sign-in in progress to reopen.
  browser_url();
  EXPECT_TRUE(hub_reopen_login(app()).has_value());
  hub_cancel_login(app());
  EXPECT_EQ(wait_result().error(), "login cancelled");
  EXPECT_EQ(hub_reopen_login(app()).error(), "no login in progress");

  start(fake_.base_url());
  ASSERT_TRUE(clock_.wait_for_waiters(1));
  clock_.advance(std::chrono::seconds(300));
  EXPECT_EQ(wait_result().error(), "login timed out");

  // A newer sign-in cancels the waiting one, even when it fails on its own arguments.
  start(fake_.base_url());
  ASSERT_TRUE(clock_.wait_for_waiters(1));
  // Keeps the waiting sign-in's result apart from the second call, which runs on the test's own
  // thread and returns as soon as its method is refused.
  auto first = std::move(result_);
  EXPECT_EQ(hub_login_flow(app(), fake_.base_url(), "Google").error(), "unsupported hub login method: Google");
  EXPECT_EQ(first.get().error(), "login cancelled");

  // Being on loopback is not enough: this address is not the one HALVESTROM_URL names, and it is
  // refused before any browser is opened.
  EXPECT_EQ(hub_login_flow(app(), "http://127.0.0.1:1", std::nullopt).error(),
            "unsupported hub login address: http://127.0.0.1:1");
}

// An opener that holds the browser's start until the test lets it go.
class HeldOpener final : public platform::Opener {
 public:
  // Runs on the sign-in thread. It reports its arrival, then blocks until release; the wait gives
  // up the mutex, so the test thread can get in. If release came first, the condition already
  // holds and the call returns at once.
  base::Status open_url(std::string_view) override {
    std::unique_lock lock(mutex_);
    entered_ = true;
    cv_.notify_all();
    cv_.wait(lock, [&] { return released_; });
    return {};
  }
  base::Status open_path(std::string_view) override { return {}; }
  base::Status reveal(std::string_view) override { return {}; }
  // Returns false if the browser was not asked for within five seconds.
  bool wait_entered() {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(5), [&] { return entered_; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  // Serves both directions, arrival and release, so each waiter checks its own flag and each
  // change notifies all.
  std::condition_variable cv_;
  bool entered_ = false;
  bool released_ = false;
};

// The browser is started within the sign-in: a sign-in that ends leaves nothing behind that
// still reaches for the opener (the next test's, or none at all).
TEST_F(HubLogin, EndsOnlyOnceTheBrowserWasAsked) {
  auto held = std::make_shared<HeldOpener>();
  // Replaces the recording opener, so browser_url would see no call here; wait_entered takes its
  // place.
  platform::set_opener(held);
  start(fake_.base_url());
  EXPECT_TRUE(held->wait_entered());
  hub_cancel_login(app());
  // The time-out is the expected result: although cancelled, the sign-in may not finish while
  // open_url is still running.
  EXPECT_EQ(result_.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  // Without this the sign-in thread would never end, and waiting for its result would block for
  // good.
  held->release();
  EXPECT_EQ(wait_result().error(), "login cancelled");
}

TEST_F(HubLogin, AFailedStoreStillSignsIn) {
  auto before = sharing_sync_background_requests();
  // The product home is a file: session.json cannot be written.
  std::filesystem::path blocker = home_.home() / "blocker";
  ASSERT_TRUE(base::write_file_atomic(blocker, "x").has_value());
  // A directory cannot be created where a regular file stands, so the store step fails while the
  // rest of the sign-in works.
  home_.env().set("HALVESTROM_HOME", blocker.string());
  home_.env().set("HALVESTROM_URL", fake_.base_url());
  testing::LogCapture log;
  start(fake_.base_url());
  std::string url = browser_url();
  HttpClient client(ConnectionReuse::fresh);
  ASSERT_TRUE(client.send(get_within_5s(url)).has_value());
  raw_exchange(callback_port(url), "GET /callback?code=code-1&state=" + query_param(url, "state") + " HTTP/1.1\r\n\r\n");
  auto r = wait_result();
  ASSERT_TRUE(r.has_value()) << r.error();
  // The text after the colon comes from the system and is left unchecked. The session is still
  // returned to the caller; the failure shows up in the log.
  EXPECT_TRUE(log.contains("[auth] could not persist session: failed to create ~/.halvestrom: "));
  EXPECT_EQ(sharing_sync_background_requests(), before);
}

}  // namespace
}  // namespace pelnor::account_test
