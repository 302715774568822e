// The sign-in redirect listener, byte for byte over real loopback connections.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <future>
#include <string>

#include "base/async.h"
#include "connectors/oauth_redirect_listener.h"

namespace pelnor::connectors_test {
namespace {

using namespace connectors;
namespace asio = boost::asio;

// The state that listen() expects back; a callback carrying another value is turned down.
const std::string kState(64, 'a');

// Runs the listener on a real socket: listen() starts it in the background, exchange() plays the
// browser, and the future from listen() gives the outcome once a callback has arrived.
class ConnectorsOAuthListener : public ::testing::Test {
 protected:
  void SetUp() override {
    acceptor_ = std::make_shared<asio::ip::tcp::acceptor>(rt_.executor());
    acceptor_->open(asio::ip::tcp::v4());
    // Port 0 lets the system pick a free one, which is read back below, so parallel runs do not
    // collide.
    acceptor_->bind({asio::ip::address_v4::loopback(), 0});
    acceptor_->listen();
    port_ = acceptor_->local_endpoint().port();
  }
  void TearDown() override { rt_.stop(); }

  std::future<base::Result<std::string>> listen() {
    auto promise = std::make_shared<std::promise<base::Result<std::string>>>();
    auto future = promise->get_future();
    // The acceptor and the promise are parameters, not captures: a coroutine keeps its parameters
    // in its own frame, while captures would go with this lambda when listen() returns.
    auto run = [](std::shared_ptr<asio::ip::tcp::acceptor> a,
                  std::shared_ptr<std::promise<base::Result<std::string>>> p) -> base::Task<void> {
      p->set_value(co_await connector_oauth_redirect_listener(a, kState));
    };
    rt_.spawn(run(acceptor_, promise), "listener-test");
    return future;
  }

  // Sends the bytes on a new connection and gives everything the listener wrote before closing.
  std::string exchange(const std::string& bytes) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port_);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      // One send may take just part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
      // closed connection into an error; without it SIGPIPE would end the test program.
      auto n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    std::string got;
    char buf[4096];
    // Reads until the listener closes or resets the connection, so a listener that kept it open
    // would hold the test here.
    for (;;) {
      auto n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return got;
  }

  static std::string get(const std::string& target) { return "GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n"; }

  base::Runtime rt_{{.worker_threads = 2, .blocking_threads = 1}};
  std::shared_ptr<asio::ip::tcp::acceptor> acceptor_;
  unsigned short port_ = 0;
};

TEST_F(ConnectorsOAuthListener, RepliesAreExact) {
  EXPECT_EQ(kRedirectNotFound.size(), 64u);
  const std::string page = redirect_page_response();
  const auto body = page.substr(page.find("\r\n\r\n") + 4);
  // Must equal the Content-Length below; a changed page text needs both numbers changed.
  EXPECT_EQ(body.size(), 447u);
  EXPECT_TRUE(page.starts_with("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 447\r\n"
                               "Connection: close\r\n\r\n<!doctype html>"));
  EXPECT_TRUE(body.ends_with("go back to Pelnor.</p></div></body></html>"));
}

// The same wait goes through four connections: another path gets a 404, a line that is no request
// gets no bytes, and neither completes the future. The callback does.
TEST_F(ConnectorsOAuthListener, OtherPathsGetNotFoundAndTheCallbackEndsTheWait) {
  auto result = listen();
  EXPECT_EQ(exchange(get("/favicon.ico")), kRedirectNotFound);
  EXPECT_EQ(exchange("\n"), "");
  EXPECT_EQ(exchange("GET\r\n"), "");
  EXPECT_EQ(exchange(get("/callback?code=abc&state=" + kState)), redirect_page_response());
  auto got = result.get();
  ASSERT_TRUE(got.has_value()) << got.error();
  EXPECT_EQ(*got, "abc");
}

// Judges the targets directly, without a socket, then sends one refusal over a real connection.
TEST_F(ConnectorsOAuthListener, CallbackOutcomes) {
  struct Case {
    const char* name;
    std::string target;
    base::Result<std::string> want;
  };
  const std::string upper(64, 'A');
  // The rows fix the order of the checks: an error comes first, then the state, then the code. In
  // the repeated-code row the later value wins and is decoded, "+" to a space and "%6F" to "o",
  // giving "t wo". An empty "code=" counts as a code, a missing one does not.
  const Case cases[] = {
      {"refused even with code and state", "/callback?error=access_denied&code=c&state=" + kState,
       base::fail("Sign-in was refused: access_denied")},
      {"no state", "/callback?code=c", base::fail("Sign-in failed: the reply did not match this request.")},
      {"state in other case", "/callback?code=c&state=" + upper,
       base::fail("Sign-in failed: the reply did not match this request.")},
      {"no query", "/callback", base::fail("Sign-in failed: the reply did not match this request.")},
      {"no code", "/callback?state=" + kState, base::fail("Sign-in failed: no code returned.")},
      {"code twice keeps the later", "/callback?code=one&code=t+w%6F&state=" + kState, std::string("t wo")},
      {"prefix test passes callbackfoo", "/callbackfoo?state=" + kState + "&code=", std::string("")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto judged = redirect_judge_target(c.target, kState);
    EXPECT_TRUE(judged.callback);
    // The browser gets the page for failures too; the reason goes to whoever waits for the
    // outcome.
    EXPECT_TRUE(judged.reply_page);
    EXPECT_EQ(judged.outcome, c.want);
  }
  EXPECT_FALSE(redirect_judge_target("/favicon.ico", kState).callback);
  auto result = listen();
  // No state is sent here, and the refusal is still reported as such.
  EXPECT_EQ(exchange(get("/callback?error=access_denied")), redirect_page_response());
  EXPECT_EQ(result.get(), base::fail("Sign-in was refused: access_denied"));
}

TEST_F(ConnectorsOAuthListener, LongRequestLineIsJudgedOnTheFirstRead) {
  auto result = listen();
  // The target's query runs past the first read, so the state read is cut short.
  const std::string target = "/callback?code=c&state=" + kState + "&pad=" + std::string(9000, 'p');
  // Bytes left unread may reset the connection before the page arrives.
  const std::string reply = exchange(get(target));
  // The state stands before the padding, so the first read holds it and the sign-in succeeds even
  // if the page never arrives.
  EXPECT_TRUE(reply.empty() || reply == redirect_page_response());
  EXPECT_EQ(result.get().value(), "c");
  // Waits again on the same acceptor, which stays open after the first listener has finished.
  auto second = listen();
  // Here 9000 bytes of padding stand before the state, so the first read ends without it and the
  // reply does not match.
  const std::string late_state = "/callback?code=c&pad=" + std::string(9000, 'p') + "&state=" + kState;
  exchange(get(late_state));
  EXPECT_EQ(second.get(), base::fail("Sign-in failed: the reply did not match this request."));
}

}  // namespace
}  // namespace pelnor::connectors_test
