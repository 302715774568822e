// The real executable and the AI assistants: the connections page connects Cursor, an adapter
// started as Cursor's reports in while a program named like Cursor runs, and a running Claude is
// quit and reopened from its installation folder.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>

#include "base/fs.h"
#include "hub_process.h"
#include "platform/child_process.h"
#include "testing/eventually.h"
#include "testing/files.h"
#include "testing/shell/fake_page.h"
#include "testing/temp_home.h"

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using base::json::Json;
using testing::eventually;

TEST(AiClientE2e, ConnectReachAndRestart) {
  testing::TempDir dir;
  const fs::path eval_home = dir.path() / "eval", user = dir.path() / "user", local = dir.path() / "local";
  const fs::path bin = dir.path() / "bin";
  fs::create_directories(eval_home);
  fs::create_directories(user);
  fs::create_directories(bin);
  e2e::Env env = e2e::eval_env(eval_home);
  env["HOME"] = user.string();
  env["LOCALAPPDATA"] = local.string();
  for (const char* name : {"USERPROFILE", "APPDATA", "XDG_CONFIG_HOME"}) env[name] = std::nullopt;
  // The Hub sees the programs this test starts from its folder, never another run's stand-ins.
  env["HALVESTROM_TEST_PROCESSES_UNDER"] = bin.string();
  e2e::Child hub(PELNOR_BINARY, {}, env, {.stderr_file = dir.path() / "hub-stderr.txt"});
  ASSERT_TRUE(hub.started());
  ASSERT_TRUE(eventually([&] { return testing::read_bytes(eval_home / "mcp-port").ends_with("\n"); }, 15s))
      << hub.stderr_text();
  auto page = testing::RemotePage::attach(eval_home / "shell-driver.sock", {"", "control-panel.html"});
  ASSERT_TRUE(page.has_value()) << page.error();
  ASSERT_TRUE((*page)->wait_attached(10s)) << hub.stderr_text();

  // Connect writes Cursor's file and tells the pages.
  const platform::Reply connected = (*page)->call("mcp_connect", Json{{"providerId", "cursor"}});
  ASSERT_TRUE(connected.ok) << connected.json;
  const std::string exe = fs::canonical(PELNOR_BINARY).string();
  const fs::path cursor_file = user / ".cursor" / "mcp.json";
  EXPECT_EQ(connected.json, R"({"id":"cursor","connected":true,"message":"Connected Cursor to )" + cursor_file.string() +
                                R"(","restartHint":"Restart Cursor (or refresh MCP)."})");
  EXPECT_EQ(testing::read_bytes(cursor_file), "{\n  \"mcpServers\": {\n    \"pelnor\": {\n      \"args\": [\n        \"--mcp\"\n"
                                              "      ],\n      \"command\": \"" + exe + "\",\n      \"type\": \"stdio\"\n    }\n  }\n}\n");
  EXPECT_TRUE((*page)->wait_for_event("mcp-connections-changed", 10s));

  auto cursor_row = [&]() -> Json {
    const platform::Reply rows = (*page)->call("mcp_list_connections");
    EXPECT_TRUE(rows.ok) << rows.json;
    return rows.value().at(3);
  };
  // A program named like Cursor's runs; an adapter started by "Cursor" reports in.
  fs::copy_file("/bin/sleep", bin / "Cursor.exe");
  e2e::Child cursor_app((bin / "Cursor.exe").string(), {"60"}, {}, {.stderr_file = dir.path() / "cursor.txt"});
  ASSERT_TRUE(cursor_app.started());
  ASSERT_TRUE(eventually([&] { return cursor_row().at("appRunning") == true; }, 10s));
  EXPECT_EQ(cursor_row().at("clientReached"), false);
  const fs::path input = dir.path() / "adapter-in.txt";
  testing::write_bytes(input,
                       R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05",)"
                       R"("capabilities":{},"clientInfo":{"name":"Cursor","version":"1.0"}}})"
                       "\n"
                       R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
                       "\n");
  {
    // The adapter reads the two messages from a file and ends at its end.
    base::UniqueFd in(::open(input.c_str(), O_RDONLY | O_CLOEXEC));
    std::vector<std::string> adapter_env;
    for (auto& e : platform::current_environment()) {
      if (!e.starts_with("HALVESTROM_") && !e.starts_with("HOME=")) adapter_env.push_back(std::move(e));
    }
    for (const auto& e : {"HALVESTROM_EVAL=1", "HALVESTROM_MCP_NO_AUTOLAUNCH=1"}) adapter_env.emplace_back(e);
    adapter_env.push_back("HALVESTROM_HOME=" + eval_home.string());
    adapter_env.push_back("HOME=" + user.string());
    platform::SpawnOptions options;
    options.argv = {PELNOR_BINARY, "--mcp"};
    options.env = adapter_env;
    options.stdin_fd = in.get();
    auto adapter = platform::spawn_process(options);
    ASSERT_TRUE(adapter) << adapter.error();
    EXPECT_EQ(adapter->wait(), 0);
  }
  ASSERT_TRUE(eventually([&] { return cursor_row().at("clientReached") == true; }, 10s))
      << hub.stderr_text();
  EXPECT_EQ(cursor_app.stop(), 128 + SIGTERM);
  const Json gone = cursor_row();
  EXPECT_EQ(gone.at("appRunning"), false);
  EXPECT_EQ(gone.at("clientReached"), false);

  // A running Claude is quit and started again from LOCALAPPDATA.
  const fs::path marker = dir.path() / "reopened.txt";
  const fs::path reopen = local / "Programs" / "Claude" / "Claude.exe";
  testing::write_bytes(reopen, "#!/bin/sh\necho \"$#\" > '" + marker.string() + "'\n");
  fs::permissions(reopen, fs::perms::owner_all);
  fs::copy_file("/bin/sleep", bin / "Claude.exe");
  e2e::Child claude((bin / "Claude.exe").string(), {"60"}, {}, {.stderr_file = dir.path() / "claude.txt"});
  ASSERT_TRUE(claude.started());
  ASSERT_TRUE(eventually([&] {
    return (*page)->call("mcp_restart_offer", Json{{"providerId", "claude-desktop"}}).json ==
           R"({"running":true,"relaunchable":true,"appName":"Claude"})";
  }, 10s));
  const platform::Reply restarted = (*page)->call("mcp_restart_client", Json{{"providerId", "claude-desktop"}});
  EXPECT_TRUE(restarted.ok) << restarted.json;
  EXPECT_EQ(restarted.json, "null");
  EXPECT_EQ(claude.wait(10s), 128 + SIGTERM);
  EXPECT_TRUE(eventually([&] { return testing::read_bytes(marker) == "0\n"; }, 10s));
  EXPECT_EQ(hub.stop(), 0) << hub.stderr_text();
}

}  // namespace
}  // namespace pelnor
