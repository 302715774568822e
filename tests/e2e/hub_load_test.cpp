// An evaluation Hub under load from local clients that never finish: clients that send a request
// head one byte a second, or a whole head and then its body a byte a second, clients that
// pipeline requests and never read an answer, and WebSockets that never say hello, held while a
// real client keeps asking. Every build runs it at a size that fits CI (200 of each for 10 s); PELNOR_LOAD_TEST=1
// runs it at full size (a thousand of each for a minute, PELNOR_LOAD_SECONDS) and also holds the
// real client's worst answer to a second. The figures are printed and recorded as test properties.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "base/fs.h"
#include "base/json.h"
#include "testing/fake_bridge_peer.h"
#include "hub_process.h"
#include "testing/loopback_connect.h"
#include "testing/temp_home.h"

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// The full-size load (PELNOR_LOAD_TEST=1); every build runs a fifth of it.
constexpr int kSlowClients = 1000;
constexpr int kSilentSockets = 1000;

// The load: full size when PELNOR_LOAD_TEST=1, else the size of every build's run.
struct LoadSize {
  int slow_clients;
  int silent_sockets;
  std::chrono::seconds hold;
  bool full;
};

LoadSize load_size() {
  const char* wanted = std::getenv("PELNOR_LOAD_TEST");
  if (wanted == nullptr || std::string_view(wanted) != "1") {
    return {kSlowClients / 5, kSilentSockets / 5, std::chrono::seconds(10), false};
  }
  const char* seconds_text = std::getenv("PELNOR_LOAD_SECONDS");
  return {kSlowClients, kSilentSockets, std::chrono::seconds(seconds_text ? std::max(5, std::atoi(seconds_text)) : 60),
          true};
}

// Connections that the Hub may close at any time: each closed one is opened again (at most once
// a second), so that `count` stay open or pending. `opening` is written on each new connection;
// `tick` is written to every connection once a second (nothing when empty).
class Crowd {
 public:
  Crowd(std::uint16_t port, int count, std::string opening, std::string tick)
      : port_(port), opening_(std::move(opening)), tick_(std::move(tick)), fds_(count, -1) {}
  ~Crowd() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (int fd : fds_) {
      if (fd >= 0) ::close(fd);
    }
  }
  void start() { thread_ = std::thread([this] { run(); }); }
  std::uint64_t reopened() const { return reopened_.load(); }
  int open_now() const { return open_.load(); }

 private:
  void run() {
    while (!stop_) {
      const auto round = SteadyClock::now();
      int open = 0;
      for (int& fd : fds_) {
        if (fd >= 0 && closed_by_peer(fd)) {
          ::close(fd);
          fd = -1;
        }
        if (fd < 0) {
          fd = testing::connect_loopback(port_);
          if (fd < 0) continue;
          ++reopened_;
          (void)::send(fd, opening_.data(), opening_.size(), MSG_NOSIGNAL);
        } else if (!tick_.empty()) {
          (void)::send(fd, tick_.data(), tick_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        ++open;
        if (stop_) return;
      }
      open_ = open;
      std::this_thread::sleep_until(round + 1s);
    }
  }
  static bool closed_by_peer(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    char buf[4096];
    const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  }

  std::uint16_t port_;
  std::string opening_;
  std::string tick_;
  std::vector<int> fds_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> reopened_{0};
  std::atomic<int> open_{0};
  std::thread thread_;
};

// Connections that send requests without end and never read an answer: each takes little at a
// time (a small receive buffer) and is given, every round, as much of an endless stream of
// `request` as it takes. One that the Hub ended (seen without reading) is opened again ten
// seconds after it was opened, so that those kept have the time to fill what the system buffers
// (clients that came back at once would only take places from clients not yet stalled).
class NonReaders {
 public:
  NonReaders(std::uint16_t port, int count, std::string request)
      : port_(port), request_(std::move(request)), conns_(count) {}
  ~NonReaders() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (const Conn& c : conns_) {
      if (c.fd >= 0) ::close(c.fd);
    }
  }
  void start() { thread_ = std::thread([this] { run(); }); }
  std::uint64_t reopened() const { return reopened_.load(); }
  int open_now() const { return open_.load(); }
  std::uint64_t requests_sent() const { return sent_.load() / request_.size(); }
  // The open connections that took nothing in the last round: the Hub stopped reading them.
  int stalled_now() const { return stalled_.load(); }

 private:
  struct Conn {
    int fd = -1;
    std::size_t offset = 0;  // into the request, where the stream stopped
    SteadyClock::time_point opened{};
  };

  void run() {
    std::string burst;
    for (int i = 0; i < 1024; ++i) burst += request_;
    while (!stop_) {
      const auto round = SteadyClock::now();
      int open = 0;
      int stalled = 0;
      for (Conn& c : conns_) {
        if (stop_) return;
        if (c.fd >= 0 && ended(c.fd)) {
          ::close(c.fd);
          c.fd = -1;
        }
        if (c.fd < 0) {
          if (c.opened != SteadyClock::time_point{} && round - c.opened < 10s) continue;
          c.opened = round;
          c.offset = 0;
          c.fd = testing::connect_loopback(port_, 4096);
          if (c.fd < 0) continue;
          ++reopened_;
        }
        ++open;
        // As much as the connection takes now (within a bound per round).
        bool took = false;
        for (int chunk = 0; chunk < 64; ++chunk) {
          const ssize_t n =
              ::send(c.fd, burst.data() + c.offset, burst.size() - c.offset, MSG_NOSIGNAL | MSG_DONTWAIT);
          if (n <= 0) break;
          took = true;
          c.offset = (c.offset + static_cast<std::size_t>(n)) % request_.size();
          sent_ += static_cast<std::uint64_t>(n);
        }
        if (!took) ++stalled;
      }
      open_ = open;
      stalled_ = stalled;
      std::this_thread::sleep_until(round + 50ms);
    }
  }
  static bool ended(int fd) {
    tcp_info info{};
    socklen_t size = sizeof info;
    return ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 || info.tcpi_state != TCP_ESTABLISHED;
  }

  std::uint16_t port_;
  std::string request_;
  std::vector<Conn> conns_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> reopened_{0};
  std::atomic<std::uint64_t> sent_{0};
  std::atomic<int> open_{0};
  std::atomic<int> stalled_{0};
  std::thread thread_;
};

std::size_t descriptors_of(pid_t pid) {
  std::error_code ec;
  std::size_t n = 0;
  for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && it != end; it.increment(ec)) ++n;
  return n;
}

std::uint64_t rss_kib_of(pid_t pid) {
  const std::string status = testing::read_bytes("/proc/" + std::to_string(pid) + "/status");
  const auto at = status.find("VmRSS:");
  return at == std::string::npos ? 0 : std::strtoull(status.c_str() + at + 6, nullptr, 10);
}

// What the real client got while a crowd held the Hub: kRequests requests, one each 100 ms, with the
// real extension connecting at every kExtensionEvery-th.
constexpr int kRequests = 100;
constexpr int kExtensionEvery = 10;
struct RealClient {
  int answered = 0;
  int connected = 0;
  std::string refused;  // the statuses of the other answers (0: closed without an answer)
};
RealClient serve_real_client(const e2e::LocalApi& api, const std::string& bridge_token) {
  RealClient out;
  for (int i = 0; i < kRequests; ++i) {
    const auto sent = SteadyClock::now();
    const e2e::HttpAnswer answer = api.call("GET", "/mcp/windows");
    if (answer.status == 200) {
      ++out.answered;
    } else {
      out.refused += " " + std::to_string(answer.status);
    }
    if (i % kExtensionEvery == 0) {
      auto peer = testing::FakeBridgePeer::connect(api.port, {.path = "/mcp/browser/ws", .origin = std::nullopt});
      if (peer) {
        peer->send("hello", testing::FakeBridgePeer::extension_hello(bridge_token, "profile-" + std::to_string(i)));
        if (peer->expect("hello_ok")) ++out.connected;
      }
    }
    std::this_thread::sleep_until(sent + 100ms);
  }
  return out;
}

TEST(HubLoad, SlowClientsAndSilentSocketsLeaveTheRealClientAnswered) {
  const LoadSize size = load_size();
  const std::uint64_t limit = base::raise_open_file_limit();
  const int clients = size.slow_clients + size.silent_sockets;
  if (limit < static_cast<std::uint64_t>(clients) + 256) {
    GTEST_SKIP() << "the descriptor limit (" << limit << ") is too low for " << clients << " clients";
  }
  const auto hold = size.hold;

  testing::TempDir home;
  testing::TempDir logs;
  std::optional<e2e::HubRun> hub;
  const auto api = e2e::start_hub(hub, e2e::eval_env(home.path()), home.path(), logs.path() / "hub.txt");
  ASSERT_TRUE(api) << (hub ? hub->stderr_text() : "");
  const pid_t pid = hub->pid();

  Crowd slow(api->port, size.slow_clients, "G", "E");
  const std::string upgrade =
      "GET /mcp/browser/ws HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
      "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
  Crowd silent(api->port, size.silent_sockets, upgrade, "");
  slow.start();
  silent.start();

  std::vector<double> latencies_ms;
  std::size_t failures = 0;
  std::size_t peak_fds = 0;
  std::uint64_t peak_rss = 0;
  const auto end = SteadyClock::now() + hold;
  while (SteadyClock::now() < end) {
    const auto sent = SteadyClock::now();
    const auto answer = api->call("GET", "/mcp/windows");
    const double ms = std::chrono::duration<double, std::milli>(SteadyClock::now() - sent).count();
    if (answer.status == 200) {
      latencies_ms.push_back(ms);
    } else {
      ++failures;
    }
    peak_fds = std::max(peak_fds, descriptors_of(pid));
    peak_rss = std::max(peak_rss, rss_kib_of(pid));
    std::this_thread::sleep_until(sent + 100ms);
  }
  ASSERT_FALSE(latencies_ms.empty());
  std::sort(latencies_ms.begin(), latencies_ms.end());
  const double p99 = latencies_ms[std::min(latencies_ms.size() - 1, latencies_ms.size() * 99 / 100)];
  const double worst = latencies_ms.back();
  std::cout << "[load] " << hold.count() << " s: " << latencies_ms.size() << " requests answered, " << failures
            << " failed; p99 " << p99 << " ms, worst " << worst << " ms; Hub peak descriptors " << peak_fds
            << ", peak RSS " << peak_rss / 1024 << " MiB; slow clients held " << slow.open_now() << " (opened "
            << slow.reopened() << "), silent sockets held " << silent.open_now() << " (opened " << silent.reopened()
            << ")\n";
  ::testing::Test::RecordProperty("answered", static_cast<int>(latencies_ms.size()));
  ::testing::Test::RecordProperty("p99_ms", static_cast<int>(p99));
  ::testing::Test::RecordProperty("peak_descriptors", static_cast<int>(peak_fds));
  ::testing::Test::RecordProperty("peak_rss_kib", static_cast<int>(peak_rss));
  EXPECT_EQ(failures, 0u);
  // How fast the answers come is a figure of the machine as much as of the Hub: only the full-size
  // run, on a machine of its own, holds it to a bound.
  if (size.full) {
    EXPECT_LT(worst, 1000.0);
  }
  EXPECT_TRUE(hub->running()) << hub->stderr_text();
}

// A Hub held to 1,024 descriptors (soft and hard limit, so it cannot raise them) among a thousand
// clients that trickle a request head: the real client's requests are answered all the same.
TEST(HubLoad, SlowClientsUnderALowDescriptorLimitLeaveTheRealClientAnswered) {
  const char* wanted = std::getenv("PELNOR_LOAD_TEST");
  if (wanted == nullptr || std::string_view(wanted) != "1") GTEST_SKIP() << "a load test: set PELNOR_LOAD_TEST=1 to run it";
  const fs::path prlimit = "/usr/bin/prlimit";
  if (!fs::exists(prlimit)) GTEST_SKIP() << "no " << prlimit << " to start the Hub under a descriptor limit";
  if (base::raise_open_file_limit() < kSlowClients + 256) GTEST_SKIP() << "the descriptor limit is too low for the clients";

  testing::TempDir home;
  testing::TempDir logs;
  e2e::Child hub(prlimit.string(), {"--nofile=1024:1024", PELNOR_BINARY}, e2e::eval_env(home.path()),
                 {.stderr_file = logs.path() / "hub.txt"});
  ASSERT_TRUE(hub.started());
  const auto api = e2e::wait_for_local_api(home.path(), 15s);
  ASSERT_TRUE(api) << hub.stderr_text();

  Crowd slow(api->port, kSlowClients, "G", "E");
  slow.start();
  const auto crowded = SteadyClock::now() + 30s;
  while (slow.open_now() < kSlowClients && SteadyClock::now() < crowded) std::this_thread::sleep_for(50ms);
  int answered = 0;
  for (int i = 0; i < 100; ++i) {
    const auto sent = SteadyClock::now();
    if (api->call("GET", "/mcp/windows").status == 200) ++answered;
    std::this_thread::sleep_until(sent + 100ms);
  }
  std::cout << "[load] under 1024 descriptors: " << answered << " of 100 requests answered; slow clients held "
            << slow.open_now() << " (opened " << slow.reopened() << ")\n";
  ::testing::Test::RecordProperty("answered_of_100", answered);
  EXPECT_GE(answered, 95);
  EXPECT_TRUE(hub.running()) << hub.stderr_text();
}

// A Hub under a low descriptor limit (soft and hard, so it cannot raise it) among clients that
// send a whole request head of a token-exempt route at the body cap and then trickle the body a
// byte a second: the real client's requests are answered and the real extension connects, each
// time. Full size (PELNOR_LOAD_TEST=1): a thousand clients under 1,024 descriptors; every
// build: two hundred under 256.
TEST(HubLoad, TricklingBodiesUnderALowDescriptorLimitLeaveTheRealClientAndTheExtensionServed) {
  const LoadSize size = load_size();
  const int clients = size.full ? kSlowClients : kSlowClients / 5;
  const std::string nofile = size.full ? "1024" : "256";
  const fs::path prlimit = "/usr/bin/prlimit";
  if (!fs::exists(prlimit)) GTEST_SKIP() << "no " << prlimit << " to start the Hub under a descriptor limit";
  if (base::raise_open_file_limit() < static_cast<std::uint64_t>(clients) + 256)
    GTEST_SKIP() << "the descriptor limit is too low for the clients";

  testing::TempDir home;
  testing::TempDir logs;
  e2e::Child hub(prlimit.string(), {"--nofile=" + nofile + ":" + nofile, PELNOR_BINARY}, e2e::eval_env(home.path()),
                 {.stderr_file = logs.path() / "hub.txt"});
  ASSERT_TRUE(hub.started());
  const auto api = e2e::wait_for_local_api(home.path(), 15s);
  ASSERT_TRUE(api) << hub.stderr_text();
  const auto config = e2e::http_request(api->port, "GET", "/mcp/browser/config");
  ASSERT_EQ(config.status, 200) << config.body;
  const std::string bridge_token = base::json::parse(config.body).value()["token"];

  // Half want the token they lack; half send a picture upload, a route that needs none.
  Crowd tokenless(api->port, clients / 2,
                  "POST /mcp/client_seen HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                  "Content-Length: 2097152\r\n\r\n[",
                  " ");
  Crowd uploads(api->port, clients - clients / 2,
                "POST /mcp/browser/export_upload HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2097152\r\n\r\n[", " ");
  tokenless.start();
  uploads.start();
  const auto crowded = SteadyClock::now() + 30s;
  while (tokenless.open_now() + uploads.open_now() < clients && SteadyClock::now() < crowded)
    std::this_thread::sleep_for(50ms);
  const RealClient real = serve_real_client(*api, bridge_token);
  const int answered = real.answered;
  const int connected = real.connected;
  std::cout << "[load] " << clients << " trickling bodies under " << nofile << " descriptors: " << answered << " of "
            << kRequests << " requests answered, the extension connected " << connected << " of "
            << kRequests / kExtensionEvery << "; clients held " << tokenless.open_now() + uploads.open_now()
            << " (opened " << tokenless.reopened() + uploads.reopened() << ")\n";
  ::testing::Test::RecordProperty("answered_of_100", answered);
  ::testing::Test::RecordProperty("extension_connected_of_10", connected);
  EXPECT_GE(answered, 95);
  EXPECT_EQ(connected, kRequests / kExtensionEvery);
  EXPECT_TRUE(hub.running()) << hub.stderr_text();
}

// A Hub under a low descriptor limit (soft and hard, so it cannot raise it) among 300 local
// clients without the token that pipeline small requests without end on one connection each and
// never read an answer: once what the system buffers is full the Hub's writes to them stall, and
// yet the real client's requests are answered and the real extension connects. Every build: under
// 256 descriptors (64 places), which the clients fill within seconds; full size
// (PELNOR_LOAD_TEST=1): under 1,024 (256 places), given longer to fill.
TEST(HubLoad, PipeliningNonReadersUnderALowDescriptorLimitLeaveTheRealClientAndTheExtensionServed) {
  const LoadSize size = load_size();
  constexpr int kClients = 300;
  const std::string nofile = size.full ? "1024" : "256";
  const int places = size.full ? 256 : 64;  // a quarter of the descriptors
  const fs::path prlimit = "/usr/bin/prlimit";
  if (!fs::exists(prlimit)) GTEST_SKIP() << "no " << prlimit << " to start the Hub under a descriptor limit";
  if (base::raise_open_file_limit() < kClients + 256) GTEST_SKIP() << "the descriptor limit is too low for the clients";

  testing::TempDir home;
  testing::TempDir logs;
  e2e::Child hub(prlimit.string(), {"--nofile=" + nofile + ":" + nofile, PELNOR_BINARY}, e2e::eval_env(home.path()),
                 {.stderr_file = logs.path() / "hub.txt"});
  ASSERT_TRUE(hub.started());
  const auto api = e2e::wait_for_local_api(home.path(), 15s);
  ASSERT_TRUE(api) << hub.stderr_text();
  const auto config = e2e::http_request(api->port, "GET", "/mcp/browser/config");
  ASSERT_EQ(config.status, 200) << config.body;
  const std::string bridge_token = base::json::parse(config.body).value()["token"];

  NonReaders crowd(api->port, kClients, "GET /mcp/port HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  crowd.start();
  // Until the Hub's writes to as many clients as it has places stall (what the system buffers
  // for them is full), or a minute.
  const auto filling = SteadyClock::now();
  while (crowd.stalled_now() < places && SteadyClock::now() < filling + 60s) std::this_thread::sleep_for(50ms);
  const auto fill_s = std::chrono::duration_cast<std::chrono::seconds>(SteadyClock::now() - filling).count();
  const RealClient real = serve_real_client(*api, bridge_token);
  const int answered = real.answered;
  const std::string& refused = real.refused;
  const int connected = real.connected;
  std::cout << "[load] " << kClients << " pipelining non-readers under " << nofile << " descriptors: " << answered << " of "
            << kRequests << " requests answered, the extension connected " << connected << " of "
            << kRequests / kExtensionEvery << "; clients held " << crowd.open_now() << " (opened " << crowd.reopened()
            << "), " << crowd.requests_sent() << " requests sent, " << places << " stalled within " << fill_s
            << " s; other answers:" << refused << "\n";
  ::testing::Test::RecordProperty("answered_of_100", answered);
  ::testing::Test::RecordProperty("extension_connected_of_10", connected);
  EXPECT_GE(answered, 99);
  EXPECT_EQ(connected, kRequests / kExtensionEvery);
  EXPECT_TRUE(hub.running()) << hub.stderr_text();
}

}  // namespace
}  // namespace pelnor
