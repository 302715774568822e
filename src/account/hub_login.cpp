/*
 * Runs one browser sign-in from start to stored session. The calling thread binds a listener,
 * registers the attempt as pending and opens the browser, then sleeps while a second thread
 * answers callback connections. Both threads share one LoginCancel: its mutex guards the service's
 * result and the cancel flag, and its condition variable wakes the caller for either. Once the
 * service thread is joined, the caller drops its pending entry, exchanges the code together with
 * the verifier it kept, saves the session and runs the hooks. A new sign-in cancels the one still
 * pending.
 */
#include "account/hub_login.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "account/account_hooks.h"
#include "account/hub_request.h"
#include "account/outside_links.h"
#include "app/http_client.h"
#include "app/hub_runtime.h"
#include "base/crypto.h"
#include "base/encode.h"
#include "base/fs.h"
#include "base/json.h"
#include "base/log.h"
#include "base/text.h"

namespace pelnor::account {

const std::string_view kCallbackEmptyPage = "<!doctype html><html><body></body></html>";
const std::string_view kCallbackFailurePage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Pelnor</title></head>"
    "<body style=\"margin:0;min-height:100vh;background:#ECECE8;color:#25262B;"
    "font-family:'Instrument Sans',ui-sans-serif,system-ui,sans-serif;display:flex;align-items:center;"
    "justify-content:center\">"
    "<div style=\"text-align:center;max-width:20rem;padding:1.5rem\">"
    "<h1 style=\"font-size:1.125rem;font-weight:600;margin:0\">Sign-in failed</h1>"
    "<p style=\"font-size:0.875rem;line-height:1.5;color:#5B5D66;margin:0;margin-top:0.5rem\">"
    "Close this tab and try again from Pelnor.</p></div></body></html>";

namespace {

// Covers only the wait for the callback; the token exchange has its own timeout.
constexpr auto kLoginWait = std::chrono::seconds(300);
// A single read of at most this size is taken from a connection; the parser looks no further than
// the request line.
constexpr std::size_t kCallbackReadMax = 4096;

// Base addresses are joined with paths that start with a slash, so every trailing one goes:
// "host//" becomes "host", and a text of slashes alone becomes empty.
std::string trim_slashes(std::string_view s) {
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  return std::string(s);
}


// What the callback service ends with.
struct CallbackEnd {
  // run() sets exactly one of the two, so when there is no failure the outcome is there to read.
  std::optional<CallbackRequest> outcome;  // code and/or error
  std::optional<std::string> failure;      // "state mismatch", "loopback accept failed: {}"
};

// Serves callback connections one at a time until an outcome or failure, or until `stop`.
class CallbackService {
 public:
  // Takes over the listener and shares the wake object, whose mutex has to outlive the service
  // thread. No thread runs until start().
  CallbackService(base::UniqueFd listener, std::string state, std::string base_url, std::shared_ptr<LoginCancel> wake)
      : listener_(std::move(listener)), state_(std::move(state)), base_(std::move(base_url)), wake_(std::move(wake)) {}

  void start() { thread_ = std::thread([this] { run(); }); }
  // The thread looks at the flag between poll slices, so while it is polling the join takes about
  // 50 ms at most. The listener is closed only after the join because run() still uses its
  // descriptor. A second call finds nothing to join.
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    listener_.reset();
  }
  // Destroying a std::thread that is still joinable terminates the process, so leaving the owner's
  // scope early must also go through stop().
  ~CallbackService() { stop(); }

  // Whether the service has ended; the caller holds the wake mutex.
  bool ended_locked() const { return end_.has_value(); }

  std::optional<CallbackEnd> end() {
    std::lock_guard lock(wake_->mutex);
    return end_;
  }

 private:
  // The result is set under the mutex the waiter checks it with, so the wake-up cannot fall
  // between its check and its sleep.
  void finish(CallbackEnd end) {
    {
      std::lock_guard lock(wake_->mutex);
      end_ = std::move(end);
    }
    wake_->cv.notify_all();
  }

  // Waits until fd is readable, in short slices so that stop() is noticed.
  bool wait_readable(int fd, int limit_ms) {
    int waited = 0;
    while (!stop_) {
      pollfd p{fd, POLLIN, 0};
      // A negative limit waits until stop(). With a limit of 120 ms the slices are 50, 50 and 20;
      // the next would be 0, so the answer is false. False therefore means that time ran out or
      // the service is stopping.
      int slice = limit_ms < 0 ? 50 : std::min(50, limit_ms - waited);
      if (limit_ms >= 0 && slice <= 0) return false;
      int r = ::poll(&p, 1, slice);
      if (r > 0) return true;
      if (r < 0 && errno != EINTR) return true;  // the following call reports the error
      waited += slice;
    }
    return false;
  }

  void run() {
    while (!stop_) {
      if (!wait_readable(listener_.get(), -1)) return;
      base::UniqueFd conn(::accept(listener_.get(), nullptr, nullptr));
      if (conn.get() < 0) {
        // These concern one connection or an interrupted call, so the loop goes back to the
        // listener; other errors end the sign-in.
        if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED) continue;
        finish({std::nullopt, std::string("loopback accept failed: ") + base::errno_text(errno)});
        return;
      }
      std::string bytes(kCallbackReadMax, '\0');
      ssize_t n = 0;
      // A client may connect and send nothing. After the limit n is still 0, the empty text parses
      // as malformed, and the loop goes on to the next connection.
      if (wait_readable(conn.get(), static_cast<int>(app::http_limits().callback_read.count()))) {
        n = ::recv(conn.get(), bytes.data(), bytes.size(), 0);
        if (n < 0) n = 0;
      }
      // Leaving here sets no result, which hub_login_flow reports as cancelled or timed out.
      if (stop_) return;
      bytes.resize(static_cast<std::size_t>(n));
      CallbackRequest request = parse_callback_request(bytes);
      std::optional<CallbackEnd> end;
      std::string answer;
      // A request with neither code nor error, such as a browser asking for an icon, gets a blank
      // page and does not end the sign-in.
      if (request.malformed || (!request.code && !request.error)) {
        answer = callback_page_response(kCallbackEmptyPage);
      } else if (!request.state || *request.state != state_) {
        // The state ties the callback to this attempt. An absent or different one fails the
        // sign-in, and its code is never exchanged.
        answer = callback_page_response(kCallbackEmptyPage);
        end = CallbackEnd{std::nullopt, std::string("state mismatch")};
      } else if (request.error) {
        // Tested before the code, so a callback that carries both counts as an error.
        answer = callback_page_response(kCallbackFailurePage);
        end = CallbackEnd{request, std::nullopt};
      } else {
        answer = callback_redirect_response(base_);
        end = CallbackEnd{request, std::nullopt};
      }
      (void)base::write_all(conn.get(), answer);
      ::shutdown(conn.get(), SHUT_RDWR);
      // The connection is closed before the result is published, so the browser's exchange is over
      // when the caller goes on.
      conn.reset();
      if (end) {
        finish(std::move(*end));
        return;
      }
    }
  }

  base::UniqueFd listener_;
  std::string state_;
  std::string base_;
  std::shared_ptr<LoginCancel> wake_;
  std::atomic<bool> stop_{false};
  std::optional<CallbackEnd> end_;  // guarded by wake_->mutex
  std::thread thread_;
};

// Trades the code for a session. The verifier goes along so that the service can hash it and
// compare it with the challenge sent in the sign-in address.
base::Result<Session> exchange_code(std::string_view base, const std::string& code, const std::string& verifier) {
  // The code only travels over TLS or to this machine.
  if (!app::secure_or_loopback(base))
    return base::fail("token exchange request failed: the account service address must use https");
  base::json::Json body = {{"code", code}, {"code_verifier", verifier}};
  app::HttpRequest request;
  request.method = "POST";
  request.url = std::string(base) + "/api/hub/exchange";
  request.headers = {{"Accept", "application/json"}, {"X-Hub-Brand", "pelnor"}, {"Content-Type", "application/json"}};
  request.body = base::json::write(body);
  request.timeout = app::http_limits().token_exchange;
  app::HttpClient client(app::ConnectionReuse::fresh);
  const app::HttpResponse response = BASE_TRY_CONTEXT(client.send(request), "token exchange request failed: ");
  // The error names the status and its reason phrase but leaves out the body.
  if (response.status < 200 || response.status > 299)
    return base::fail(
        fmt::format("token exchange failed: HTTP {} {}", response.status, app::http_reason_phrase(response.status)));
  const auto reply = BASE_TRY_CONTEXT(base::json::parse(base::utf8_lossy(response.body)), "invalid exchange response: ");
  if (!reply.is_object()) return base::fail("exchange response missing token");
  auto token = reply.find("token");
  if (token == reply.end() || !token->is_string()) return base::fail("exchange response missing token");
  Session session{token->get<std::string>(), std::nullopt, std::nullopt};
  // Unlike the token, the user part is optional: a missing or wrongly typed name or e-mail just
  // stays none.
  if (auto user = reply.find("user"); user != reply.end() && user->is_object()) {
    if (auto n = user->find("name"); n != user->end() && n->is_string()) session.name = n->get<std::string>();
    if (auto e = user->find("email"); e != user->end() && e->is_string()) session.email = e->get<std::string>();
  }
  return session;
}

// Returns a socket that is already listening; port is written only on success.
base::Result<base::UniqueFd> bind_loopback(int& port) {
  // Close-on-exec keeps the listener out of programs started later, such as the browser.
  base::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return base::fail(std::string("failed to bind loopback listener: ") + base::errno_text(errno));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname below reads back which one.
  addr.sin_port = 0;
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd.get(), 16) != 0)
    return base::fail(std::string("failed to bind loopback listener: ") + base::errno_text(errno));
  socklen_t len = sizeof addr;
  if (::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return base::fail(std::string("failed to read loopback port: ") + base::errno_text(errno));
  port = ntohs(addr.sin_port);
  return fd;
}

}  // namespace

// Encodes the 32 raw digest bytes, not their hex text: 256 bits at 6 bits per character need 43
// characters.
std::string pkce_challenge(std::string_view verifier) {
  auto digest = base::sha256(verifier);
  return base::base64url_encode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

// The length counts bytes, not characters; for the empty page it is 41.
std::string callback_page_response(std::string_view body) {
  return fmt::format(
      "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: {}\r\nConnection: close\r\n\r\n{}",
      body.size(), body);
}

// The path is appended directly, so the base must come without a trailing slash, as hub_login_flow
// passes it.
std::string callback_redirect_response(std::string_view base_url) {
  return fmt::format("HTTP/1.1 302 Found\r\nLocation: {}/auth/hub/google/success?brand={}\r\nContent-Length: "
                     "0\r\nConnection: close\r\n\r\n",
                     base_url, "pelnor");
}

// Ends the pending sign-in, if there is one. The entry is removed under the lock and the cancel
// object is fired after its release, which makes hub_login_flow return "login cancelled" unless a
// callback result is already in.
void hub_cancel_login(const platform::AppHandle& app) {
  auto state = app.try_state<HubLoginState>();
  if (!state) return;
  std::shared_ptr<LoginCancel> cancel;
  {
    auto pending = state->pending.lock();
    if (!pending) return;
    if (**pending) cancel = (**pending)->cancel;
    pending->get().reset();
  }
  if (cancel) cancel->fire();
}

// Opens the address of the attempt already waiting, so its state, challenge and port stay the
// same. The text is copied out so that the lock is not held while the opener starts.
base::Status hub_reopen_login(const platform::AppHandle& app) {
  auto state = app.try_state<HubLoginState>();
  if (!state) return base::fail("no login in progress");
  std::string url;
  {
    auto pending = state->pending.lock();
    if (!pending) return base::fail("login state lock poisoned");
    if (!**pending) return base::fail("no login in progress");
    url = (**pending)->url;
  }
  return open_url_in_browser(url);
}

base::json::OrderedJson hub_login_reply(const Session& session) {
  using base::json::OrderedJson;
  return OrderedJson{{"token", session.token},
                     {"name", session.name ? OrderedJson(*session.name) : OrderedJson(nullptr)},
                     {"email", session.email ? OrderedJson(*session.email) : OrderedJson(nullptr)}};
}

base::Result<Session> hub_login_flow(const platform::AppHandle& app, std::string_view base_url,
                                     std::optional<std::string> method) {
  // An earlier attempt ends here even when the arguments below turn out to be refused.
  hub_cancel_login(app);
  std::string base = trim_slashes(base_url);
  std::string m = method.value_or("google");
  std::string_view start_path;
  // value_or covers only an absent method; an empty one means google too.
  if (m.empty() || m == "google") start_path = "/auth/hub/google";
  else if (m == "sso") start_path = "/auth/hub/sso";
  else if (m == "password") start_path = "/auth/hub/password";
  else return base::fail("unsupported hub login method: " + m);
  // The address comes from a page: only the configured account service may receive the sign-in.
  if (base != trim_slashes(hub_base_url())) return base::fail("unsupported hub login address: " + base);

  // Two UUIDs of 32 hex digits give a verifier of 64 characters, within the 43 to 128 that PKCE
  // allows. It stays in this function until the exchange; only its hash enters the address.
  std::string verifier = base::uuid_v4_simple() + base::uuid_v4_simple();
  std::string challenge = pkce_challenge(verifier);
  std::string state_value = base::uuid_v4_simple() + base::uuid_v4_simple();

  int port = 0;
  // Listening starts before the address is built, because the address must name the port; a quick
  // callback then finds the socket open.
  base::UniqueFd listener = BASE_TRY(bind_loopback(port));
  std::string redirect = fmt::format("http://127.0.0.1:{}/callback", port);
  std::string url = fmt::format("{}{}?redirect_uri={}&state={}&code_challenge={}&brand={}", base, start_path,
                                base::percent_encode(redirect), base::percent_encode(state_value),
                                base::percent_encode(challenge), "pelnor");

  auto login_state = app.try_state<HubLoginState>();
  if (!login_state) return base::fail("login state lock poisoned");
  // Tells this attempt's entry from a later one when the entry is cleared below.
  std::string login_id = base::uuid_v4();
  auto cancel = std::make_shared<LoginCancel>();
  {
    std::shared_ptr<LoginCancel> dropped;
    auto pending = login_state->pending.lock();
    if (!pending) return base::fail("login state lock poisoned");
    // Another thread may have registered an attempt since the cancel at the top; replacing its
    // entry must also wake it.
    if (**pending) dropped = (**pending)->cancel;
    **pending = PendingLogin{url, login_id, cancel};
    // Fired while the pending lock is held. The order is pending first, then the cancel mutex, and
    // nothing here nests them the other way round; keep it so to avoid a deadlock.
    if (dropped) dropped->fire();
  }
  (void)app.emit("hub-auth-url", base::json::Json(url));
  // Asked on this thread: the opener only starts the browser, and nothing the sign-in starts
  // may outlive it.
  if (auto opened = open_url_in_browser(url); !opened)
    base::logf("auth", "hub_login: failed to open browser: {}", opened.error());

  // The wait goes on even when the browser did not open: the address has been emitted, and
  // hub_reopen_login can try it again.
  base::Clock& clock = app::hub_runtime().clock();
  CallbackService service(std::move(listener), state_value, base, cancel);
  service.start();
  bool cancelled = false;
  {
    std::unique_lock lock(cancel->mutex);
    // The predicate runs with the mutex held, as ended_locked requires.
    clock.wait_for(lock, cancel->cv, kLoginWait, [&] { return cancel->fired || service.ended_locked(); });
  }
  // The service may have finished; its end is read after it stopped.
  service.stop();
  std::optional<CallbackEnd> end = service.end();
  {
    std::lock_guard lock(cancel->mutex);
    // A result that has arrived wins over a cancel fired at the same moment.
    cancelled = cancel->fired && !end;
  }
  if (auto pending = login_state->pending.lock(); pending && **pending && (**pending)->login_id == login_id)
    pending->get().reset();
  if (!end) return base::fail(cancelled ? "login cancelled" : "login timed out");
  if (end->failure) return base::fail(*end->failure);

  if (account_hooks().raise_windows) account_hooks().raise_windows(app);
  const CallbackRequest& outcome = *end->outcome;
  if (outcome.error) return base::fail("login failed: " + *outcome.error);
  if (!outcome.code) return base::fail("no authorization code returned");
  // The pending entry is cleared by now, so hub_cancel_login no longer reaches this attempt.
  Session session = BASE_TRY(exchange_code(base, *outcome.code, verifier));

  // A failed save is only logged. The caller still gets the session, but the signed_in hook is
  // skipped because nothing was stored.
  if (auto saved = session_save_after_login(app, session); !saved) {
    base::logf("auth", "could not persist session: {}", saved.error());
  } else {
    if (account_hooks().signed_in) account_hooks().signed_in(app);
  }
  if (account_hooks().raise_windows) account_hooks().raise_windows(app);
  return session;
}

}  // namespace pelnor::account
