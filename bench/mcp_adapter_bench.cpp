// The MCP adapter as an AI client sees it: the real `pelnor --mcp` process, fed over pipes.
//   pings per second: 10,000 pings written in a stream, per framing, until every reply is read;
//   tools/list round trips: one request at a time, each reply read before the next request.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/child_process.h"

namespace {

constexpr int kPings = 10'000;

class Adapter {
 public:
  Adapter() {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) std::abort();
    home_ = std::filesystem::temp_directory_path() / ("pelnor-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home_);
    std::vector<std::string> env;
    for (auto& e : pelnor::platform::current_environment()) {
      if (!e.starts_with("HALVESTROM_")) env.push_back(std::move(e));
    }
    env.push_back("HALVESTROM_EVAL=1");
    env.push_back("HALVESTROM_HOME=" + home_.string());
    env.push_back("HALVESTROM_MCP_NO_AUTOLAUNCH=1");
    pelnor::platform::SpawnOptions options;
    options.argv = {PELNOR_BINARY, "--mcp"};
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

BENCHMARK(BM_PingsLineFraming)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PingsHeaderFraming)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolsListRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
