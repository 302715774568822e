// The Hub's assembly and set-up on a virtual clock: order, background tasks, silent boot,
// the hand-over of a second launch and the fatal start-up failures.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "api/mcp_http.h"
#include "app/app_config.h"
#include "app/app_paths.h"
#include "app_setup.h"
#include "desktop/tray.h"
#include "hub_fixture.h"
#include "testing/eventually.h"

using namespace pelnor::api;
using namespace pelnor::app;
using namespace pelnor::desktop;

namespace pelnor {
namespace {

using namespace std::chrono_literals;
using testing_hub::HubFixture;

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

unsigned mode_of(const std::filesystem::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// GET <path> on 127.0.0.1:<port>, the whole answer.
std::string loopback_get(std::uint16_t port, const std::string& path) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) answer.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return answer;
}

class HubStart : public HubFixture {
 protected:
  std::filesystem::path port_file() const { return home_.home() / "mcp-port"; }
};

TEST_F(HubStart, SetUpPublishesThePortAndOpensThePanelAfterAHundredMilliseconds) {
  start();
  // Tray and local API are ready when the hook returns; no declared window was created.
  EXPECT_TRUE(app().tray(kTrayId).has_value());
  const std::uint16_t port = state()->mcp_port.load();
  ASSERT_NE(port, 0);
  EXPECT_EQ(read_file(port_file()), std::to_string(port) + "\n");
  // Both token files are made before the port is recorded, for their owner only.
  for (const char* name : {"mcp-token", "browser-bridge-token"}) {
    EXPECT_EQ(read_file(home_.home() / name).size(), 37u) << name;
    EXPECT_EQ(mode_of(home_.home() / name), 0600u) << name;
  }
  const std::string answer = loopback_get(port, "/mcp/port");
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer;
  EXPECT_TRUE(answer.ends_with("\r\n\r\n{\"port\":" + std::to_string(port) + "}")) << answer;
  EXPECT_FALSE(app().window("main").has_value());
  EXPECT_FALSE(window_with_prefix("popover-control-panel-").has_value());

  // Waiting now: the status ticker (2 s), the port-file task (5 s), the start-up sync task and the
  // panel task (100 ms).
  ASSERT_TRUE(clock_.wait_for_waiters(4));
  advance(99ms, 4);
  EXPECT_FALSE(window_with_prefix("popover-control-panel-").has_value());
  advance(1ms, 4);
  auto panel = window_with_prefix("popover-control-panel-");
  ASSERT_TRUE(panel.has_value());
  auto st = panel->state();
  ASSERT_TRUE(st.has_value());
  EXPECT_EQ(st->page.path, "control-panel.html");
  EXPECT_EQ(st->page.status, 200);
  // Sized to the primary work area (1920 x 1040); its page shows it once it knows its size.
  EXPECT_EQ(st->size, (platform::LogicalSize{1400, 1040}));
  EXPECT_EQ(st->position, (platform::LogicalPosition{260, 0}));
  EXPECT_FALSE(st->visible);
  ASSERT_TRUE(invoke("resize_popover", base::json::Json{{"width", 10}, {"height", 10}}, panel->label()).ok);
  st = panel->state();
  EXPECT_TRUE(st->visible);
  EXPECT_TRUE(st->focused);
  // A window without an icon of its own shows the default one.
  const WindowIcon& icon = default_window_icon();
  EXPECT_EQ(st->icon.rgba, platform::Bytes(icon.begin(), icon.end()));
  // The sync task has handed over to the sharing loop, which waits for a session: the
  // port-file task, the sharing loop and the hub status ticker are left waiting.
  ASSERT_TRUE(clock_.wait_for_waiters(3));
  settle();
  EXPECT_EQ(clock_.waiters(), 3);
}

TEST_F(HubStart, SilentBootOpensNoPanel) {
  start({"pelnor", "--silent-boot"});
  ASSERT_TRUE(clock_.wait_for_waiters(3));
  advance(1s, 3);
  EXPECT_TRUE(app().windows().empty());
  EXPECT_TRUE(std::filesystem::exists(port_file()));
}

TEST_F(HubStart, TemporariesLeftBesideTheStoresAreSweptAtStart) {
  // What a killed Hub left: an atomic write's temporary beside a store, one of a template copy,
  // and the copy of a template it was adding.
  const auto data = app::app_data_dir();
  ASSERT_TRUE(data.has_value());
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5);
  std::vector<std::filesystem::path> left;
  for (const auto& [folder, name] : {std::pair{std::string(), std::string(".config.json.halvestrom-")},
                                     std::pair{std::string("templates"), std::string(".f1e2.pptx.halvestrom-")}}) {
    std::filesystem::create_directories(*data / folder);
    left.push_back(*data / folder / (name + "0b5c2c9e-6a4f-4d3b-9b1e-2f1e0c9d8a7b.tmp"));
    std::ofstream(left.back()) << "partial";
    std::filesystem::last_write_time(left.back(), old);
  }
  // A template copy that no template lists, written two hours ago, goes too; a young one stays.
  left.push_back(*data / "templates" / "0b5c2c9e-6a4f-4d3b-9b1e-2f1e0c9d8a7b.pptx");
  std::ofstream(left.back()) << "deck";
  std::filesystem::last_write_time(left.back(), old - std::chrono::hours(2));
  const auto kept = *data / "templates" / "f1e2.pptx";
  std::ofstream(kept) << "deck";
  start({"pelnor", "--silent-boot"});
  for (const auto& path : left) {
    EXPECT_TRUE(testing::eventually([&] { return !std::filesystem::exists(path); })) << path;
  }
  EXPECT_TRUE(std::filesystem::exists(kept));
}

TEST_F(HubStart, PortFileIsRepublishedEveryFiveSeconds) {
  start({"pelnor", "--silent-boot"});
  const std::string ours = std::to_string(state()->mcp_port.load()) + "\n";
  std::filesystem::remove(port_file());
  advance(4900ms, 3);
  EXPECT_FALSE(std::filesystem::exists(port_file()));
  advance(100ms, 3);
  ASSERT_TRUE(clock_.wait_for_rearm(3));  // the refresh has run and waits for the next turn
  EXPECT_EQ(read_file(port_file()), ours);

  // Another instance's port, or nonsense, is replaced at the next refresh; our own port with
  // blanks or a plus sign is left as it is.
  for (std::string content : {"1\n", "0\n", "-5\n", "65536\n", "abc", ""}) {
    std::ofstream(port_file(), std::ios::trunc) << content;
    advance(5s, 3);
    ASSERT_TRUE(clock_.wait_for_rearm(3));
    EXPECT_EQ(read_file(port_file()), ours) << content;
  }
  const std::string padded = " +" + std::to_string(state()->mcp_port.load()) + " \n";
  std::ofstream(port_file(), std::ios::trunc) << padded;
  advance(5s, 3);
  ASSERT_TRUE(clock_.wait_for_rearm(3));
  EXPECT_EQ(read_file(port_file()), padded);
}

TEST_F(HubStart, ExitRequestIsHeldUntilTheQuitFlagAndTheExitRemovesOurPortFile) {
  start({"pelnor", "--silent-boot"});
  make_window("chart-1");
  ASSERT_TRUE(app().window("chart-1")->close().has_value());
  app_->pump();
  EXPECT_FALSE(app_->exit_code().has_value()) << "closing every window keeps the Hub running";
  app().exit(0);
  app_->pump();
  EXPECT_FALSE(app_->exit_code().has_value());

  state()->exiting.store(true);
  app().exit(0);
  app_->pump();
  ASSERT_TRUE(app_->exit_code().has_value());
  EXPECT_EQ(*app_->exit_code(), 0);
  EXPECT_FALSE(std::filesystem::exists(port_file()));
}

TEST_F(HubStart, ExitLeavesAPortFileThatNamesAnotherPort) {
  start({"pelnor", "--silent-boot"});
  std::ofstream(port_file(), std::ios::trunc) << "1\n";
  script().end_session();
  app_->pump();
  ASSERT_TRUE(app_->exit_code().has_value());
  EXPECT_EQ(read_file(port_file()), "1\n");
}

TEST_F(HubStart, SecondLaunchRefreshesThePortFileAndShowsTheHubUnlessSilent) {
  start({"pelnor", "--silent-boot"});
  std::filesystem::remove(port_file());
  second_instance_handler(app(), {"pelnor", "--silent-boot"}, "/");
  EXPECT_TRUE(std::filesystem::exists(port_file())) << "rewritten at once";
  EXPECT_TRUE(app().windows().empty());

  second_instance_handler(app(), {"pelnor"}, "/");
  auto panel = window_with_prefix("popover-control-panel-");
  ASSERT_TRUE(panel.has_value());
  ASSERT_TRUE(invoke("resize_popover", base::json::Json{{"width", 10}, {"height", 10}}, panel->label()).ok);
  EXPECT_TRUE(panel->state()->visible);
}

TEST_F(HubStart, SetUpFailureOfTheTrayStopsBeforeTheLocalApi) {
  const std::vector<std::string> args = {"pelnor", "--silent-boot"};
  auto built = hub_build(args);
  ASSERT_TRUE(built.has_value());
  app_.emplace(std::move(*built));
  script().inject_fault("tray", kTrayId, "no notification area");
  auto started = app_->start();
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error(), "Failed to setup app: failed to create background tray icon: shell refuses: no notification area");
  EXPECT_FALSE(std::filesystem::exists(port_file()));
  EXPECT_FALSE(std::filesystem::exists(home_.home() / "mcp-token"));
  EXPECT_FALSE(std::filesystem::exists(home_.home() / "browser-bridge-token"));
  EXPECT_EQ(state()->mcp_port.load(), 0);
}

// The port is published only once the tokens are there: a client that reads the port file and
// then the token never finds the one without the other.
TEST_F(HubStart, ATokenThatCannotBeMadeStopsTheStartBeforeThePortIsPublished) {
  std::filesystem::create_directories(home_.home() / "mcp-token");
  const std::vector<std::string> args = {"pelnor", "--silent-boot"};
  auto built = hub_build(args);
  ASSERT_TRUE(built.has_value());
  app_.emplace(std::move(*built));
  auto started = app_->start();
  ASSERT_FALSE(started.has_value());
  EXPECT_TRUE(started.error().find("mcp-token") != std::string::npos) << started.error();
  EXPECT_FALSE(std::filesystem::exists(port_file()));
  EXPECT_EQ(state()->mcp_port.load(), 0);
}

TEST(PortFile, ReadingAcceptsOnlyAPortNumber) {
  testing::TempDir dir;
  const auto file = dir.path() / "mcp-port";
  EXPECT_EQ(mcp_port_file_read(file), std::nullopt) << "missing";
  const std::pair<std::string, std::optional<std::uint16_t>> cases[] = {
      {"5847\n", 5847},   {" 5847 \r\n", 5847}, {"+5847", 5847},      {"000001", 1},        {"65535", 65535},
      {"65536", std::nullopt}, {"0", std::nullopt}, {"-5847", std::nullopt}, {"+", std::nullopt}, {"", std::nullopt},
      {"58 47", std::nullopt}, {"5847x", std::nullopt}, {"++5847", std::nullopt}, {"99999999999", std::nullopt},
      {"\xFF" "5847", std::nullopt},
  };
  for (const auto& [content, port] : cases) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
    EXPECT_EQ(mcp_port_file_read(file), port) << content;
  }
}

TEST(HubFatal, ThreadContextAndBuildFailuresExitWith101) {
  testing::TempHome home;
  struct Case {
    const char* what;
    HubAssemblyHooks hooks;
    std::string prefix;
  };
  std::vector<Case> cases;
  {
    HubAssemblyHooks h;
    h.context_stack = 1;  // below the system's minimum: the thread cannot be made
    cases.push_back({"thread", h, "unable to create thread with 8MiB stack: "});
  }
  {
    HubAssemblyHooks h;
    h.make_context = [] { return base::Result<platform::AppContext>(base::fail("out of memory")); };
    cases.push_back({"context", h, "failed to create the built-in application context: out of memory"});
  }
  {
    HubAssemblyHooks h;
    platform::Plugin broken;
    broken.name = "broken";
    broken.init = [](platform::AppHandle&) -> base::Status { return base::fail("no luck"); };
    h.extra_plugin = broken;
    cases.push_back({"build", h, "error while building the application: "});
  }
  for (Case& c : cases) {
    std::string written;
    c.hooks.fatal = [&](const std::string& text) { written = text; };
    const std::vector<std::string> args = {"pelnor"};
    EXPECT_EQ(hub_main(args, c.hooks), kFatalExitCode) << c.what;
    EXPECT_EQ(written.rfind(c.prefix, 0), 0u) << c.what << ": " << written;
  }
}

}  // namespace
}  // namespace pelnor
