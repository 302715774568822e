// The MCP adapter as an AI client sees it: the real `pelnor --mcp` process, fed over pipes.
//   pings per second: 10,000 pings written in a stream, per framing, until every reply is read;
//   tools/list round trips: one request at a time, each reply read before the next request;
//   spawn to initialize reply: a new adapter per iteration, until its initialize reply is read
//     (the first message also names the adapter's ancestors);
//   list_projects round trips: tools/call list_projects against a loopback stand-in of the Hub
//     that answers at once, so what is measured is the adapter's own cost per Hub call (the
//     owner check of the port, the HTTP request).
// Medians are reported by repetitions: --benchmark_repetitions=9 --benchmark_report_aggregates_only=true.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>
#include <optional>

#include "platform/child_process.h"

namespace {

constexpr int kPings = 10'000;

// A loopback HTTP/1.1 server with keep-alive that answers every request with the same JSON.
class StandInHub {
 public:
  StandInHub() {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(listen_fd_, 16) != 0) std::abort();
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~StandInHub() {
    stopping_ = true;
    ::shutdown(listen_fd_, SHUT_RDWR);
    ::close(listen_fd_);
    thread_.join();
  }
  std::uint16_t port() const { return port_; }

 private:
  void serve() {
    std::vector<std::thread> connections;
    while (!stopping_) {
      const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) break;
      connections.emplace_back([fd] { answer(fd); });
    }
    for (auto& t : connections) t.join();
  }
  static void answer(int fd) {
    const std::string body = R"({"projects":[{"name":"Bench","folder":"/tmp/bench","open":false,"exists":true,"templates":[]}]})";
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n" + body;
    std::string in;
    char buf[8192];
    for (;;) {
      const std::size_t end = in.find("\r\n\r\n");
      if (end != std::string::npos) {
        std::size_t length = 0;
        const std::size_t at = in.find("Content-Length: ");
        if (at != std::string::npos && at < end) length = std::stoul(in.substr(at + 16));
        if (in.size() >= end + 4 + length) {
          in.erase(0, end + 4 + length);
          if (::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) < 0) break;
          continue;
        }
      }
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) break;
      in.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
  }
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

class Adapter {
 public:
  explicit Adapter(std::optional<std::uint16_t> hub_port = std::nullopt) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) std::abort();
    home_ = std::filesystem::temp_directory_path() / ("pelnor-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home_);
    if (hub_port) {
      std::ofstream(home_ / "mcp-port") << *hub_port;
      std::ofstream(home_ / "mcp-token") << "bench-token";
    }
    std::vector<std::string> env;
    for (auto& e : pelnor::platform::current_environment()) {
      if (!e.starts_with("HALVESTROM_")) env.push_back(std::move(e));
    }
    env.push_back("HALVESTROM_EVAL=1");
    env.push_back("HALVESTROM_HOME=" + home_.string());
    env.push_back("HALVESTROM_MCP_NO_AUTOLAUNCH=1");
    pelnor::platform::SpawnOptions options;
    // PELNOR_BENCH_BINARY runs another build of the executable (say, an earlier commit's) instead.
    const char* other = std::getenv("PELNOR_BENCH_BINARY");
    options.argv = {other != nullptr && *other != '\0' ? other : PELNOR_BINARY, "--mcp"};
    options.env = env;
    options.stdin_fd = in[0];
    options.stdout_fd = out[1];
    auto child = pelnor::platform::spawn_process(options);
    if (!child) std::abort();
    child_.emplace(std::move(*child));
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~Adapter() {
    ::close(to_);
    child_->wait();
    ::close(from_);
    std::filesystem::remove_all(home_);
  }
  void write(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(to_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) std::abort();
      done += static_cast<std::size_t>(n);
    }
  }
  // Reads until `count` occurrences of `marker` have arrived (one per reply).
  void read_replies(std::string_view marker, int count) {
    int seen = 0;
    while (seen < count) {
      const ssize_t n = ::read(from_, buf_, sizeof buf_);
      if (n <= 0) std::abort();
      tail_.append(buf_, static_cast<std::size_t>(n));
      std::size_t at = 0;
      while ((at = tail_.find(marker, at)) != std::string::npos) {
        ++seen;
        at += marker.size();
      }
      const std::size_t keep = std::min(tail_.size(), marker.size() - 1);
      tail_.erase(0, tail_.size() - keep);
    }
  }

 private:
  std::filesystem::path home_;
  std::optional<pelnor::platform::ChildProcess> child_;
  int to_ = -1;
  int from_ = -1;
  char buf_[65536];
  std::string tail_;
};

std::string ping(int id) { return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"ping"})"; }

void pings(benchmark::State& state, bool header) {
  std::string input;
  for (int i = 0; i < kPings; ++i) {
    const std::string body = ping(i);
    input += header ? "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body : body + "\n";
  }
  for (auto _ : state) {
    Adapter adapter;
    const auto start = std::chrono::steady_clock::now();
    std::thread writer([&] { adapter.write(input); });
    adapter.read_replies("\"result\":{}", kPings);
    writer.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    state.counters["pings_per_second"] = kPings / seconds;
  }
}

void BM_PingsLineFraming(benchmark::State& state) { pings(state, false); }
void BM_PingsHeaderFraming(benchmark::State& state) { pings(state, true); }

void BM_ToolsListRoundTrip(benchmark::State& state) {
  Adapter adapter;
  const std::string request = R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})"
                              "\n";
  for (auto _ : state) {
    adapter.write(request);
    adapter.read_replies("\"tools\":[", 1);
  }
  state.counters["round_trips_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                                benchmark::Counter::kIsRate);
}

const std::string kInitialize =
    R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2024-11-05","capabilities":{},)"
    R"("clientInfo":{"name":"bench","version":"1"}}})"
    "\n";

void BM_SpawnToInitializeReply(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    Adapter adapter;
    adapter.write(kInitialize);
    adapter.read_replies("\"protocolVersion\"", 1);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

void BM_ListProjectsRoundTrip(benchmark::State& state) {
  StandInHub hub;
  Adapter adapter(hub.port());
  adapter.write(kInitialize);
  adapter.read_replies("\"protocolVersion\"", 1);
  adapter.write(R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
                "\n");
  const std::string request =
      R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"list_projects","arguments":{}}})"
      "\n";
  // The first call finds the Hub; the ones measured reuse what it found.
  adapter.write(request);
  adapter.read_replies("\"content\"", 1);
  for (auto _ : state) {
    adapter.write(request);
    adapter.read_replies("\"content\"", 1);
  }
}

BENCHMARK(BM_SpawnToInitializeReply)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListProjectsRoundTrip)->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PingsLineFraming)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PingsHeaderFraming)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolsListRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
