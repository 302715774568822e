// The real executable as an MCP adapter: how its session ends, and how it finds and starts the
// Hub in evaluation mode, one Hub per home (a busy one is waited for, never doubled).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "base/async.h"
#include "base/fs.h"
#include "base/json.h"
#include "mcp/hub_client.h"
#include "mcp/launch.h"
#include "platform/child_process.h"
#include "tests/e2e/adapter_run.h"
#include "tests/e2e/hub_process.h"
#include "testing/fake_account_service.h"
#include "testing/files.h"
#include "testing/temp_home.h"

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using e2e::run_adapter;

class McpAdapterE2e : public ::testing::Test {
 protected:
  testing::TempDir home_;
};

TEST_F(McpAdapterE2e, SessionEnds) {
  const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
  const std::string pong = R"({"id":1,"jsonrpc":"2.0","result":{})";
  auto clean = run_adapter(home_.path(), ping + "\nContent-Length: 40\r\n\r\n" + ping);
  EXPECT_EQ(clean.code, 0);
  EXPECT_EQ(clean.out, pong + "}\nContent-Length: 36\r\n\r\n" + pong + "}");
  EXPECT_EQ(clean.err, "");

  auto cut = run_adapter(home_.path(), ping + "\nContent-Length: 40\r\n");
  EXPECT_EQ(cut.code, 1);
  EXPECT_EQ(cut.out, pong + "}\n");
  EXPECT_EQ(cut.err, "[mcp-adapter] fatal: stdin closed while reading Content-Length headers\n");

  // A length that is no number costs its message only.
  auto bad = run_adapter(home_.path(), "Content-Length: -40\r\n\r\n" + ping + ping + "\n");
  const std::string refused =
      R"({"error":{"code":-32700,"message":"Parse error: invalid Content-Length: invalid digit found in string"},)"
      R"("id":null,"jsonrpc":"2.0"})";
  EXPECT_EQ(bad.code, 0);
  EXPECT_EQ(bad.out, "Content-Length: " + std::to_string(refused.size()) + "\r\n\r\n" + refused + pong + "}\n");
  EXPECT_EQ(bad.err, "");

  auto empty = run_adapter(home_.path(), "");
  EXPECT_EQ(empty.code, 0);
  EXPECT_EQ(empty.out + empty.err, "");
}

// Process ids of Hubs of this test: the real executable with this home in its environment.
std::vector<pid_t> hubs_of(const fs::path& home) {
  std::vector<pid_t> out;
  const std::string marker = "HALVESTROM_HOME=" + home.string();
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (pid == ::getpid()) continue;
    std::error_code e2;
    if (fs::read_symlink(entry.path() / "exe", e2) != fs::path(PELNOR_BINARY)) continue;
    const std::string environ = testing::read_bytes(entry.path() / "environ");
    std::size_t at = 0;
    bool mine = false;
    while (at < environ.size()) {
      const std::size_t end = environ.find('\0', at);
      if (std::string_view(environ).substr(at, end - at) == marker) mine = true;
      if (end == std::string::npos) break;
      at = end + 1;
    }
    if (mine) out.push_back(pid);
  }
  return out;
}

class McpAdapterE2eStart : public McpAdapterE2e {
 protected:
  void SetUp() override {
    for (const char* v : {"HALVESTROM_MCP_NO_AUTOLAUNCH", "HALVESTROM_MCP_MODE", "HALVESTROM_MCP_DEBUG"}) env_.unset(v);
    env_.set("HALVESTROM_EVAL", "1");
    env_.set("HALVESTROM_HOME", home_.path().string());
    mcp::mcp_set_running_executable_for_tests(PELNOR_BINARY);
  }
  void TearDown() override {
    mcp::mcp_set_running_executable_for_tests(std::nullopt);
    for (pid_t pid : hubs_of(home_.path())) ::kill(pid, SIGTERM);
    for (int i = 0; i < 100 && !hubs_of(home_.path()).empty(); ++i) std::this_thread::sleep_for(100ms);
  }
  static base::Result<std::uint16_t> ensure() {
    base::Runtime rt;
    auto hub = mcp::hub_client_new(rt);
    return rt.block_on(mcp::hub_ensure_running(*hub));
  }
  testing::ScopedEnv env_;
};

TEST_F(McpAdapterE2eStart, TwoCallersStartOneHub) {
  // A pipe of the caller's (inheritable, like a host's pipe to an adapter) must not reach the Hub.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  auto first = std::async(std::launch::async, ensure);
  auto second = std::async(std::launch::async, ensure);
  auto a = first.get();
  auto b = second.get();
  ASSERT_TRUE(a) << a.error();
  ASSERT_TRUE(b) << b.error();
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(hubs_of(home_.path()).size(), 1u);
  EXPECT_FALSE(fs::exists(home_.path() / "mcp-launch.lock"));
  // The caller's end closed: the reader sees the end although the started Hub runs on.
  ::close(fds[1]);
  char c;
  EXPECT_EQ(::read(fds[0], &c, 1), 0);
  ::close(fds[0]);
  EXPECT_EQ(hubs_of(home_.path()).size(), 1u);
  // A later call finds it on the fast path.
  EXPECT_EQ(ensure().value(), *a);
}

// A Hub that cannot start tells the adapter why, and the adapter says it; a Hub that serves
// lets go of the pipe it told that on, so nothing it logs later can meet a reader that is gone.
TEST_F(McpAdapterE2eStart, AHubThatCannotStartIsReportedWithItsReason) {
  fs::create_directories(home_.path() / "mcp-port");  // the port file cannot be written
  auto failed = ensure();
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().find(" without serving the MCP bridge. Its last output: "), std::string::npos) << failed.error();
  EXPECT_NE(failed.error().find("failed to write mcp-port file: "), std::string::npos) << failed.error();

  fs::remove(home_.path() / "mcp-port");
  auto served = ensure();
  ASSERT_TRUE(served) << served.error();
  const std::vector<pid_t> hubs = hubs_of(home_.path());
  ASSERT_EQ(hubs.size(), 1u);
  // It lets go right after it published its port, which the adapter may have read just before.
  const fs::path stderr_link = "/proc/" + std::to_string(hubs[0]) + "/fd/2";
  std::error_code ec;
  for (int i = 0; i < 50 && fs::read_symlink(stderr_link, ec) != fs::path("/dev/null"); ++i) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(fs::read_symlink(stderr_link, ec), fs::path("/dev/null"));
}

TEST_F(McpAdapterE2eStart, TwoCallersBesideABusyHubWaitForItAndStartNoOther) {
  const auto started = ensure();
  ASSERT_TRUE(started) << started.error();
  const auto hubs = hubs_of(home_.path());
  ASSERT_EQ(hubs.size(), 1u);
  // The Hub runs but answers nothing (stopped) while two callers start at once; it answers again
  // a moment later.
  ASSERT_EQ(::kill(hubs[0], SIGSTOP), 0);
  auto first = std::async(std::launch::async, ensure);
  auto second = std::async(std::launch::async, ensure);
  std::this_thread::sleep_for(2s);
  ASSERT_EQ(::kill(hubs[0], SIGCONT), 0);
  auto a = first.get();
  auto b = second.get();
  ASSERT_TRUE(a) << a.error();
  ASSERT_TRUE(b) << b.error();
  EXPECT_EQ(*a, *started);
  EXPECT_EQ(*b, *started);
  EXPECT_EQ(hubs_of(home_.path()), hubs);
}

TEST_F(McpAdapterE2eStart, ASecondHubOfAHomeEndsAtOnceAndHubsOfOtherHomesRunBeside) {
  const auto started = ensure();
  ASSERT_TRUE(started) << started.error();
  testing::TempDir logs;
  {
    e2e::Child second(PELNOR_BINARY, {}, e2e::eval_env(home_.path()), {.stderr_file = logs.path() / "second.txt"});
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.wait(60s), 0);
    EXPECT_NE(second.stderr_text().find("another Hub is running for " + home_.path().string()), std::string::npos)
        << second.stderr_text();
  }
  EXPECT_EQ(hubs_of(home_.path()).size(), 1u);
  EXPECT_EQ(testing::read_bytes(home_.path() / "mcp-port"), std::to_string(*started) + "\n");

  testing::TempDir other;
  std::optional<e2e::HubRun> beside;
  const auto api = e2e::start_hub(beside, e2e::eval_env(other.path()), other.path(), logs.path() / "other.txt");
  ASSERT_TRUE(api) << (beside ? beside->stderr_text() : "");
  EXPECT_NE(api->port, *started);
  EXPECT_EQ(hubs_of(home_.path()).size(), 1u);
}

// What the Hub's built-in chart page refuses reaches the assistant as a refusal with its limit,
// never as a fault of the Hub, through the real Hub, its page and the adapter.
TEST(McpAdapterE2eChartPage, APageRefusalReadsAsARefusalThatNamesTheLimit) {
  testing::TempDir home, logs;
  testing::FakeAccountService fake;
  fake.script("GET", "/api/document-templates", {.body = R"({"data":[]})"});
  e2e::Env env = e2e::signed_in_env(home.path(), fake.base_url());
  env["HALVESTROM_CHART_PAGE"] = std::nullopt;  // the built-in page answers the chart windows
  std::optional<e2e::HubRun> hub;
  const auto api = e2e::start_hub(hub, env, home.path(), logs.path() / "hub.txt");
  ASSERT_TRUE(api) << (hub ? hub->stderr_text() : "");
  ASSERT_EQ(api->call_when_ready("GET", "/mcp/windows").status, 200);

  base::json::Json series = base::json::Json::array();
  for (int i = 0; i < 501; ++i) series.push_back({{"name", "S" + std::to_string(i)}, {"values", {1}}});
  const base::json::Json arguments{{"type", "line"}, {"categories", base::json::Json::array({"A"})}, {"series", series}};
  const base::json::Json params{{"name", "create_chart"}, {"arguments", arguments}};
  const base::json::Json call{{"jsonrpc", "2.0"}, {"id", 2}, {"method", "tools/call"}, {"params", params}};
  const std::string input =
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05","capabilities":{},"clientInfo":{"name":"e2e","version":"1"}}})"
      "\n" + base::json::write(call) + "\n";
  const e2e::AdapterRun run = run_adapter(home.path(), input);
  ASSERT_EQ(run.code, 0) << run.err;
  const std::size_t at = run.out.find("\"id\":2");
  ASSERT_NE(at, std::string::npos) << run.out;
  const auto reply = base::json::parse(run.out.substr(run.out.rfind('\n', at) + 1, run.out.find('\n', at) - run.out.rfind('\n', at) - 1));
  ASSERT_TRUE(reply) << run.out;
  const base::json::Json& result = (*reply)["result"];
  EXPECT_EQ(result["isError"], true);
  const std::string text = result["content"][0]["text"].get<std::string>();
  EXPECT_TRUE(text.starts_with("refused: create: 501 series, and a chart holds at most 500 series; ")) << text;
  EXPECT_EQ(text.find("HTTP "), std::string::npos) << text;
}

}  // namespace
}  // namespace pelnor
