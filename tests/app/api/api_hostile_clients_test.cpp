// The local API against slow and hostile local clients: deadlines that expire together, a
// header deadline shorter than the request's, a bound on connections that slow heads and slow
// bodies cannot fill nor clients that never read their answers, a minimum rate for bodies, paths that name nothing on disk (a NUL character), files that are no regular files (a
// FIFO), decks built to cost the reader, and clients that go away while their request is worked on.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stop_token>
#include <filesystem>
#include <future>
#include <thread>
#include <vector>

#include "api/replies.h"
#include "api_fixture.h"
#include "app/hub_runtime.h"
#include "base/fs.h"
#include "base/test/zip_file.h"
#include "base/zip.h"
#include "testing/eventually.h"
#include "testing/files.h"
#include "testing/loopback_connect.h"
#include "testing/pptx_fixtures.h"

namespace pelnor::api_test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A raw client connection for clients that misbehave.
class RawClient {
 public:
  explicit RawClient(std::uint16_t port, int receive_buffer = 0)
      : fd_(testing::connect_loopback(port, receive_buffer)) {}
  bool connected() const { return static_cast<bool>(fd_); }
  bool send(std::string_view bytes) { return ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL) > 0; }
  // As much of `bytes` as the connection takes now.
  void send_now(std::string_view bytes) { (void)::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT); }
  // Whether the server closed or reset the connection, seen without reading from it.
  bool ended_by_server() const {
    tcp_info info{};
    socklen_t size = sizeof info;
    return ::getsockopt(fd_.get(), IPPROTO_TCP, TCP_INFO, &info, &size) == 0 && info.tcpi_state != TCP_ESTABLISHED;
  }
  // Whether the server ended the connection within `timeout` (what it wrote first is skipped).
  // Whether an answer with `status` came (within 20 s).
  bool answered_with(int status) {
    std::string got;
    const auto end = Clock::now() + 20s;
    while (got.find("\r\n") == std::string::npos && Clock::now() < end) {
      pollfd p{fd_.get(), POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      const ssize_t n = ::recv(fd_.get(), buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got.starts_with("HTTP/1.1 " + std::to_string(status) + " ");
  }
  bool closed_within(std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      if (left.count() < 0) return false;
      pollfd p{fd_.get(), POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char buf[4096];
      const ssize_t n = ::recv(fd_.get(), buf, sizeof buf, 0);
      if (n <= 0) return true;
    }
  }

 private:
  base::UniqueFd fd_;
};

class ApiHostileClients : public ApiFixture {
 protected:
  std::uint16_t listen_with(api::ServerLimits limits) {
    return listen_with_router(std::make_shared<const api::Router>(app(), echo_handlers()), limits);
  }
  std::uint16_t listen_with_router(std::shared_ptr<const api::Router> router, api::ServerLimits limits) {
    auto port = api::api_listen_loopback(std::move(router), limits);
    EXPECT_TRUE(port.has_value());
    return port.value_or(0);
  }
  Answer to_hub(std::string_view target, std::string_view body) const {
    return send_request(hub_port(), request_text("POST", target,
                                                 {{"x-halvestrom-token", token_}, {"Content-Type", "application/json"}},
                                                 body));
  }
};

TEST_F(ApiHostileClients, ManyDeadlinesExpiringTogetherLeaveTheServerServing) {
  // Slow clients whose bytes keep reads in flight while their deadlines fire, round after round.
  const std::uint16_t port = listen_with({.head_time = 300ms, .request_time = 2s});
  constexpr int kClients = 200;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < kClients; ++i) {
      clients.push_back(std::make_unique<RawClient>(port));
      ASSERT_TRUE(clients.back()->connected());
      clients.back()->send("G");
    }
    const auto until = Clock::now() + 500ms;
    while (Clock::now() < until) {
      for (auto& c : clients) c->send("E");
      std::this_thread::sleep_for(5ms);
    }
    for (auto& c : clients) EXPECT_TRUE(c->closed_within(2s));
  }
  EXPECT_EQ(send_request(port, request_text("GET", "/mcp/port")).status, 200);
}

TEST_F(ApiHostileClients, TheHeadIsDueLongBeforeTheWholeRequest) {
  const std::uint16_t port = listen_with({.head_time = 300ms, .request_time = 20s, .idle_time = 20s});
  RawClient silent(port);
  RawClient slow(port);
  ASSERT_TRUE(silent.connected() && slow.connected());
  const auto start = Clock::now();
  slow.send("GET /mcp/port HTTP/1.1\r\n");
  EXPECT_TRUE(silent.closed_within(3s));
  EXPECT_TRUE(slow.closed_within(3s));
  EXPECT_LT(Clock::now() - start, 5s);

  // A kept-alive connection waits the idle time for its next request, then the head time again.
  RawClient kept(port);
  kept.send("GET /mcp/port HTTP/1.1\r\nHost: 127.0.0.1\r\nx-halvestrom-token: " + token_ + "\r\n\r\n");
  EXPECT_FALSE(kept.closed_within(600ms));
  kept.send("GET /mcp/port HTTP/1.1\r\n");
  EXPECT_TRUE(kept.closed_within(3s));
}

TEST_F(ApiHostileClients, ANewConnectionTakesThePlaceOfTheOldestThatHasNotSentItsHead) {
  // /mcp/windows is answered once the test opens the gate: a request being answered keeps its
  // place, however old its connection.
  struct Held {
    std::shared_ptr<base::AsyncEvent> gate = std::make_shared<base::AsyncEvent>();
    std::shared_ptr<std::atomic<int>> entered = std::make_shared<std::atomic<int>>(0);
  };
  const auto listen_held = [&](const Held& held, std::size_t places) {
    api::HandlerTable handlers = echo_handlers();
    handlers["handle_mcp_windows"] = [held](api::ApiCall) -> base::Task<api::Reply> {
      ++*held.entered;
      co_await held.gate->wait();
      co_return api::json_response(base::json::Json::object());
    };
    return listen_with_router(std::make_shared<const api::Router>(app(), std::move(handlers)),
                              {.head_time = 60s, .request_time = 60s, .max_connections = places});
  };
  const std::string windows = request_text("GET", "/mcp/windows", {{"x-halvestrom-token", token_}});

  {
    Held held;
    const std::uint16_t port = listen_held(held, 4);
    auto answered_later = std::async(std::launch::async, [&] { return send_request(port, windows); });
    ASSERT_TRUE(testing::eventually([&] { return *held.entered == 1; }));
    RawClient silent(port);
    RawClient partial(port);
    partial.send("GET /mcp/port HTTP/1.1\r\n");
    RawClient later(port);
    // Every place is taken: each newcomer closes the oldest connection still waiting for its head.
    RawClient newcomer(port);
    EXPECT_TRUE(silent.closed_within(5s));
    RawClient second(port);
    EXPECT_TRUE(partial.closed_within(5s));
    EXPECT_EQ(send_request(port, request_text("GET", "/mcp/port")).status, 200);
    EXPECT_TRUE(later.closed_within(5s));
    held.gate->set();
    EXPECT_EQ(answered_later.get().status, 200);
  }
  {
    // Every place held by a request being answered: a newcomer is closed at once.
    Held held;
    const std::uint16_t port = listen_held(held, 2);
    auto first = std::async(std::launch::async, [&] { return send_request(port, windows); });
    auto second = std::async(std::launch::async, [&] { return send_request(port, windows); });
    ASSERT_TRUE(testing::eventually([&] { return *held.entered == 2; }));
    EXPECT_TRUE(RawClient(port).closed_within(5s));
    held.gate->set();
    EXPECT_EQ(first.get().status, 200);
    EXPECT_EQ(second.get().status, 200);
  }
}

TEST_F(ApiHostileClients, SlowClientsNeverKeepARealRequestOut) {
  base::raise_open_file_limit();
  // The places of a listener under a low descriptor limit, and ten times as many clients that
  // trickle a request head and never finish it; more come before every real request.
  constexpr std::size_t kPlaces = 32;
  const std::uint16_t port = listen_with({.head_time = 60s, .request_time = 60s, .max_connections = kPlaces});
  std::deque<std::unique_ptr<RawClient>> slow;
  const auto more_slow = [&](std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      slow.push_back(std::make_unique<RawClient>(port));
      slow.back()->send("G");
      if (slow.size() > 2 * kPlaces) slow.pop_front();  // closed by the server long ago
    }
  };
  more_slow(10 * kPlaces);
  int answered = 0;
  for (int i = 0; i < 100; ++i) {
    more_slow(kPlaces / 4);
    for (auto& client : slow) client->send("E");
    if (send_request(port, request_text("GET", "/mcp/port")).status == 200) ++answered;
  }
  EXPECT_GE(answered, 95);
}

TEST_F(ApiHostileClients, ClientsThatTrickleTheirBodiesNeverKeepARealRequestOut) {
  base::raise_open_file_limit();
  // Complete heads at the body cap, then bodies a byte a round; ten times as
  // many as the places, more before every real request. No rate applies: their places go to
  // newer connections, oldest first.
  constexpr std::size_t kPlaces = 32;
  const std::uint16_t port = listen_with(
      {.head_time = 60s, .request_time = 60s, .body_min_rate = 0, .max_connections = kPlaces});
  // Half of them want the token they lack (answered at once), half send a picture upload.
  const std::string heads[] = {
      "POST /mcp/browser/export_upload HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2097152\r\n\r\n[",
      "POST /mcp/client_seen HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
      "Content-Length: 2097152\r\n\r\n[",
  };
  std::deque<std::unique_ptr<RawClient>> slow;
  const auto more_slow = [&](std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      slow.push_back(std::make_unique<RawClient>(port));
      slow.back()->send(heads[slow.size() % 2]);
      if (slow.size() > 2 * kPlaces) slow.pop_front();  // closed by the server long ago
    }
  };
  more_slow(10 * kPlaces);
  const std::string real =
      request_text("POST", "/mcp/create", {{"x-halvestrom-token", token_}, {"Content-Type", "application/json"}}, "{}");
  int answered = 0;
  for (int i = 0; i < 100; ++i) {
    more_slow(kPlaces / 4);
    for (auto& client : slow) client->send(" ");
    if (send_request(port, real).status == 200) ++answered;
  }
  EXPECT_GE(answered, 95);
}

TEST_F(ApiHostileClients, ClientsThatPipelineRequestsAndNeverReadNeverKeepARealRequestOut) {
  base::raise_open_file_limit();
  // Requests sent at once on connections that take little and read nothing; their answers (here
  // large, so that a few fill what the system buffers) stall the server's writes. Ten times as
  // many such clients as places, more before every real request; the write time alone would free
  // no place within the test.
  api::HandlerTable handlers = echo_handlers();
  handlers["handle_mcp_port"] = [](api::ApiCall) -> base::Task<api::Reply> {
    co_return api::json_response(base::json::Json{{"padding", std::string(64 * 1024, 'p')}});
  };
  const auto router = std::make_shared<const api::Router>(app(), std::move(handlers));
  std::string pipelined;
  for (int i = 0; i < 200; ++i) pipelined += "GET /mcp/port HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  constexpr std::size_t kPlaces = 32;
  const std::uint16_t port = listen_with_router(
      router, {.head_time = 60s, .request_time = 60s, .idle_time = 60s, .write_time = 60s, .max_connections = kPlaces});
  std::deque<std::unique_ptr<RawClient>> readers_of_nothing;
  const auto more = [&](std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      readers_of_nothing.push_back(std::make_unique<RawClient>(port, 4096));
      // Kept open: a client that went away would free its place.
      readers_of_nothing.back()->send_now(pipelined);
    }
  };
  more(10 * kPlaces);
  int answered = 0;
  for (int i = 0; i < 100; ++i) {
    more(kPlaces / 4);
    if (send_request(port, request_text("GET", "/mcp/port")).status == 200) ++answered;
  }
  EXPECT_GE(answered, 99);

  // Below the bound, such a client is closed once its answers have not been taken for the write
  // time.
  const std::uint16_t quick = listen_with_router(router, {.request_time = 60s, .write_time = 300ms});
  RawClient lone(quick, 4096);
  ASSERT_TRUE(lone.connected());
  lone.send_now(pipelined);
  EXPECT_TRUE(testing::eventually([&] { return lone.ended_by_server(); }, 5s));
}

TEST_F(ApiHostileClients, ABodyIsReadAtAMinimumRate) {
  // The request's deadline is far off: only the rate ends the trickle.
  const std::uint16_t port = listen_with({.request_time = 600s, .body_grace = 1s, .body_min_rate = 1000});
  RawClient trickle(port);
  ASSERT_TRUE(trickle.send("POST /mcp/browser/export_upload HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                           "Content-Length: 100000\r\n\r\n["));
  bool closed = false;
  for (int i = 0; i < 600 && !closed; ++i) {  // a byte each 50 ms, for at most 30 s
    trickle.send(" ");
    closed = trickle.closed_within(50ms);
  }
  EXPECT_TRUE(closed);
  // A body that keeps the rate is read whole, however long it takes past the grace.
  const std::size_t size = 3000;
  RawClient steady(port);
  ASSERT_TRUE(steady.send("POST /mcp/browser/export_upload HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                          "Content-Length: " + std::to_string(size) + "\r\n\r\n\""));
  for (std::size_t sent = 1; sent + 1 < size; sent += 500) {
    steady.send(std::string(std::min<std::size_t>(500, size - 1 - sent), 'a'));
    EXPECT_FALSE(steady.closed_within(100ms));
  }
  steady.send("\"");
  EXPECT_TRUE(steady.answered_with(200));
}

TEST_F(ApiHostileClients, APathWithANulCharacterIsRefusedOnEveryRouteFamily) {
  const std::string nul = R"(/tmp/victim.txt\u0000.pptx)";
  struct Case {
    std::string route;
    std::string body;
  };
  const Case cases[] = {
      {"/mcp/edit", R"({"file_path":")" + nul + R"("})"},
      {"/mcp/open_async", R"({"file_path":")" + nul + R"("})"},
      {"/mcp/save_as", R"({"window_label":"w","file_path":")" + nul + R"("})"},
      {"/mcp/export_png", R"({"window_label":"w","file_path":")" + nul + R"("})"},
      {"/mcp/export_svg", R"({"window_label":"w","file_path":")" + nul + R"("})"},
      {"/mcp/screenshot", R"({"window_label":"w","file_path":")" + nul + R"("})"},
      {"/mcp/presentation_preview", R"({"file_path":")" + nul + R"("})"},
      {"/mcp/file/editor", R"({"action":"call","file_path":")" + nul + R"("})"},
      {"/mcp/file/charts", R"({"file_path":")" + nul + R"("})"},
      {"/mcp/file/commit", R"({"file_path":")" + nul + R"("})"},
      {"/mcp/file/inspect", R"({"file_path":")" + nul + R"("})"},
      {"/mcp/gslides/create", R"({"title":"t","overwrite":true,"file_path":")" + nul + R"("})"},
      {"/mcp/gslides/create", R"({"title":"t","folder":"/tmp\u0000x"})"},
      {"/mcp/gslides/create", R"({"title":"t","template":"a\u0000b"})"},
      // The array forms, whose elements are named by their place.
      {"/mcp/open_async", R"([")" + nul + R"("])"},
      {"/mcp/save_as", R"(["w",")" + nul + R"("])"},
      {"/mcp/export_png", R"(["w",")" + nul + R"("])"},
      {"/mcp/screenshot", R"([null,")" + nul + R"("])"},
      {"/mcp/presentation_preview", R"([")" + nul + R"(",null,null,null])"},
      {"/mcp/file/editor", R"(["call",")" + nul + R"("])"},
      {"/mcp/file/editor", R"(["call","/d/a.pptx",null,null,"a\u0000b"])"},
      {"/mcp/file/charts", R"([")" + nul + R"("])"},
      {"/mcp/file/commit", R"([")" + nul + R"("])"},
      {"/mcp/file/inspect", R"([")" + nul + R"("])"},
      {"/mcp/gslides/create", R"(["t","a\u0000b"])"},
      {"/mcp/gslides/create", R"(["t",null,")" + nul + R"("])"},
      {"/mcp/gslides/create", R"(["t",null,null,false,false,"/tmp\u0000x"])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.route + " " + c.body);
    const Answer a = call("POST", c.route, c.body);
    EXPECT_EQ(a.status, 422) << a.body;
    EXPECT_NE(a.body.find(": the path contains a NUL character"), std::string::npos) << a.body;
    EXPECT_EQ(a.body.find('\0'), std::string::npos) << "the refusal holds the NUL it refused";
  }
  // Elements that hold no path may hold one.
  EXPECT_NE(call("POST", "/mcp/file/editor", R"(["call","/d/a.pptx","t\u0000"])").status, 422);
  // Text elsewhere may hold one; a query's path may not.
  EXPECT_EQ(call("POST", "/mcp/create", R"({"chartData":{"title":"a\u0000b"}})").status, 200);
  const Answer query = call("GET", "/mcp/get?path=%2Ftmp%2Fa%00b");
  EXPECT_EQ(query.status, 400);
  EXPECT_NE(query.body.find("the path contains a NUL character"), std::string::npos) << query.body;
}

TEST_F(ApiHostileClients, ANulCharacterNeverWritesOverTheNameBeforeIt) {
  const fs::path dir = home_.home() / "nul";
  fs::create_directories(dir);
  const fs::path victim = dir / "victim.txt";
  testing::write_bytes(victim, "keep me");
  std::string escaped = base::path_text(victim) + "\\u0000.pptx";
  const Answer a = to_hub("/mcp/gslides/create", R"({"title":"t","overwrite":true,"file_path":")" + escaped + R"("})");
  EXPECT_EQ(a.status, 422) << a.body;
  EXPECT_EQ(testing::read_bytes(victim), "keep me");
  // Below the routes, the file functions refuse such a name too.
  const fs::path with_nul(base::path_text(victim) + std::string(1, '\0') + ".pptx");
  EXPECT_FALSE(base::write_file_atomic(with_nul, "x"));
  EXPECT_FALSE(base::create_new_file(with_nul, "x"));
  EXPECT_EQ(base::read_file_bounded(with_nul, 100).error(), EINVAL);
  EXPECT_EQ(testing::read_bytes(victim), "keep me");
}

TEST_F(ApiHostileClients, FifosAreRefusedWithoutHoldingTheFileRoutes) {
  const fs::path dir = home_.home() / "decks";
  fs::create_directories(dir);
  const fs::path fifo = dir / "fifo.pptx";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path deck = dir / "deck.pptx";
  testing::write_bytes(deck, testing::pptx_fixture());
  // Below the routes: reading or opening the FIFO as an archive answers at once.
  auto below = std::make_shared<std::promise<std::pair<int, std::string>>>();
  std::thread([below, fifo] {
    const auto read = base::read_file_bounded(fifo, 100);
    const auto zip = base::test::open_zip_file(fifo, {});
    below->set_value({read ? 0 : read.error(), zip ? std::string() : zip.error()});
  }).detach();
  auto answered = below->get_future();
  ASSERT_EQ(answered.wait_for(5s), std::future_status::ready) << "a FIFO held the reader in open(2)";
  const auto [read_error, zip_error] = answered.get();
  EXPECT_EQ(read_error, base::kNotARegularFile);
  EXPECT_EQ(zip_error, "cannot open " + fifo.string() + ": not a regular file");

  // Through the file routes: more requests than the blocking pool has threads, all at once,
  // then an ordinary one.
  const std::vector<std::string> routes = {"/mcp/file/inspect", "/mcp/file/charts", "/mcp/presentation_preview"};
  const auto start = Clock::now();
  std::vector<std::future<Answer>> fifo_answers;
  for (int i = 0; i < 12; ++i) {
    const std::string route = routes[i % routes.size()];
    fifo_answers.push_back(std::async(std::launch::async, [&, route] {
      return to_hub(route, R"({"file_path":")" + base::path_text(fifo) + R"("})");
    }));
  }
  for (auto& f : fifo_answers) {
    ASSERT_EQ(f.wait_for(10s), std::future_status::ready);
    const Answer a = f.get();
    EXPECT_NE(a.status, 200) << a.body;
    EXPECT_NE(a.status, 0);
  }
  const Answer ordinary = to_hub("/mcp/file/inspect", R"({"file_path":")" + base::path_text(deck) + R"("})");
  EXPECT_EQ(ordinary.status, 200) << ordinary.body;
  EXPECT_LT(Clock::now() - start, 10s);
}

TEST_F(ApiHostileClients, DecksBuiltToCostTheReaderLeaveInspectServing) {
  const fs::path dir = home_.home() / "hostile";
  fs::create_directories(dir);
  // Sizes rewritten to 500 MiB in both headers of every entry, and twelve 300 MiB runs of zeros.
  const fs::path lying = dir / "lying.pptx";
  testing::write_bytes(lying, testing::zip_with_declared_sizes(testing::pptx_fixture({.slides = 98}), 500u << 20));
  std::vector<testing::ZipFixtureEntry> zeros{{.name = "ppt/presentation.xml", .data = "<p:presentation/>"}};
  const std::string stream = testing::deflated_zeros(300ull << 20);
  for (int i = 1; i <= 12; ++i)
    zeros.push_back({.name = "ppt/media/z" + std::to_string(i) + ".bin", .declared_size = 300ull << 20,
                     .compressed = stream});
  const fs::path bomb = dir / "zeros.pptx";
  testing::write_bytes(bomb, testing::zip_fixture_bytes(zeros));
  const fs::path deck = dir / "deck.pptx";
  testing::write_bytes(deck, testing::pptx_fixture());

  const auto start = Clock::now();
  std::vector<std::future<Answer>> hostile;
  for (int i = 0; i < 8; ++i) {
    const fs::path& path = i % 2 ? bomb : lying;
    hostile.push_back(std::async(std::launch::async, [&, path] {
      return to_hub("/mcp/file/inspect", R"({"file_path":")" + base::path_text(path) + R"("})");
    }));
  }
  const Answer ordinary = to_hub("/mcp/file/inspect", R"({"file_path":")" + base::path_text(deck) + R"("})");
  EXPECT_EQ(ordinary.status, 200) << ordinary.body;
  for (auto& f : hostile) {
    ASSERT_EQ(f.wait_for(30s), std::future_status::ready);
    const Answer a = f.get();
    EXPECT_EQ(a.status, 400) << a.body;
    EXPECT_NE(a.body.find(" unpacks to more than Hub opens ("), std::string::npos) << a.body;
    EXPECT_NE(a.body.find(" MB in all for this "), std::string::npos) << a.body;
  }
  // Each of these took tens of seconds or gigabytes when the reader trusted declared sizes.
  EXPECT_LT(Clock::now() - start, 10s);
}

// A client that resets its connection while its request is handled is gone: the job done for
// it stops. One that only shuts its sending side after its request (an orderly half-close) still
// reads: its job runs to its end and it is answered.
TEST_F(ApiHostileClients, AClientThatGoesAwayStopsTheJobDoneForItAndAHalfClosedOneIsAnswered) {
  struct Case {
    const char* what;
    bool reset;
  };
  for (const Case c : {Case{"reset", true}, Case{"half-closed", false}}) {
    SCOPED_TRACE(c.what);
    // A handler whose job runs until the request's token stops, as a deck's commit that waits
    // for its deck does, or until its time is up.
    auto ended = std::make_shared<std::promise<bool>>();
    api::HandlerTable handlers = echo_handlers();
    handlers["handle_mcp_file_commit"] = [ended](api::ApiCall call) -> base::Task<api::Reply> {
      auto job = app::hub_runtime().async().run_blocking_stoppable(
          [](std::stop_token token) {
            std::mutex m;
            std::condition_variable_any cv;
            std::unique_lock l(m);
            return cv.wait_for(l, token, std::chrono::milliseconds(1500), [] { return false; }) || token.stop_requested();
          },
          call.request->client_gone);
      const bool stopped = co_await std::move(job);
      ended->set_value(stopped);
      api::Reply reply;
      reply.body = stopped ? R"({"written":false})" : R"({"written":true})";
      co_return reply;
    };
    auto port = api::api_listen_loopback(std::make_shared<const api::Router>(app(), std::move(handlers)));
    ASSERT_TRUE(port.has_value());
    const std::string body = R"({"file_path":"/tmp/deck.pptx"})";
    const std::string request = "POST /mcp/file/commit HTTP/1.1\r\nHost: 127.0.0.1\r\nx-halvestrom-token: " + token_ +
                                "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                                "\r\n\r\n" + body;
    base::UniqueFd fd(testing::connect_loopback(*port));
    ASSERT_TRUE(fd);
    ASSERT_EQ(::send(fd.get(), request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));
    std::string answer;
    if (c.reset) {
      std::this_thread::sleep_for(100ms);  // the request is being handled
      const linger reset{1, 0};
      ASSERT_EQ(::setsockopt(fd.get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
      fd.reset();  // gone before any answer
    } else {
      ASSERT_EQ(::shutdown(fd.get(), SHUT_WR), 0);
      char buf[4096];
      ssize_t n;
      while ((n = ::recv(fd.get(), buf, sizeof buf, 0)) > 0) answer.append(buf, static_cast<std::size_t>(n));
    }
    auto result = ended->get_future();
    ASSERT_EQ(result.wait_for(30s), std::future_status::ready);
    if (c.reset) {
      EXPECT_TRUE(result.get()) << "the job ran on after its client went away";
    } else {
      EXPECT_FALSE(result.get()) << "the job of a client that still reads was stopped";
      EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 ")) << answer;
      EXPECT_TRUE(answer.ends_with(R"({"written":true})")) << answer;
    }
  }
}

// Says it has begun, then answers once `released` is ready.
base::Task<api::Reply> held_until_released(std::shared_ptr<std::promise<void>> entered,
                                           std::shared_future<void> released) {
  entered->set_value();
  // The job borrows the frame's future, which outlives the wait: a copy of it made inside the
  // job was let go of once too often in the sanitizer build.
  const std::shared_future<void>* lent = &released;
  co_await app::hub_runtime().async().run_blocking([lent] { lent->wait(); });
  api::Reply reply;
  reply.body = R"({"written":true})";
  co_return reply;
}

TEST_F(ApiHostileClients, AStopAnswersTheRequestsInFlightAndTakesNoOthers) {
  auto entered = std::make_shared<std::promise<void>>();
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  api::HandlerTable handlers = echo_handlers();
  // The coroutine takes its state as parameters, which live in its frame: not as a lambda's
  // captures, which live in the handler table's copy of the lambda.
  handlers["handle_mcp_file_inspect"] = [entered, released](api::ApiCall) {
    return held_until_released(entered, released);
  };
  auto router = std::make_shared<const api::Router>(app(), std::move(handlers));
  const std::uint16_t port = listen_with_router(router, {});
  const std::string token = "x-halvestrom-token: " + token_ + "\r\n";
  RawClient idle(port);  // connected, its request not yet sent
  RawClient busy(port);
  ASSERT_TRUE(idle.connected() && busy.connected());
  const std::string body = R"({"file_path":"/tmp/deck.pptx"})";
  ASSERT_TRUE(busy.send("POST /mcp/file/inspect HTTP/1.1\r\nHost: 127.0.0.1\r\n" + token +
                        "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                        "\r\n\r\n" + body));
  ASSERT_EQ(entered->get_future().wait_for(10s), std::future_status::ready);

  router->stop().begin();
  EXPECT_FALSE(router->stop().idle());
  // No new connection is taken, and a request that arrives now is refused unhandled.
  EXPECT_TRUE(testing::eventually([&] { return !RawClient(port).connected(); }, 5s));
  ASSERT_TRUE(idle.send("GET /mcp/windows HTTP/1.1\r\nHost: 127.0.0.1\r\n" + token + "\r\n"));
  EXPECT_TRUE(idle.answered_with(503));
  // The request in flight finishes and is answered.
  release->set_value();
  EXPECT_TRUE(busy.answered_with(200));
  EXPECT_TRUE(testing::eventually([&] { return router->stop().idle(); }, 5s));
}

}  // namespace
}  // namespace pelnor::api_test
