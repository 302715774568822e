// The assistants' status list and reach marks, the restart offer and the restart, on a scripted
// process table; and the five page commands through the Hub's command table.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/test/fake_clock.h"
#include "connectors/ai_client_status.h"
#include "platform/processes.h"
#include "tests/app/connectors/ai_client_fixture.h"
#include "tests/app/hub_fixture.h"

namespace pelnor::connectors {
namespace {

namespace fs = std::filesystem;
using base::json::Json;
using connectors_test::AiClientHome;
using OnTerminate = platform::FakeProcessTable::OnTerminate;

class AiClientStatus : public AiClientHome {
 protected:
  void SetUp() override {
    AiClientHome::SetUp();
    hub_ = (dir_.path() / "pelnor-app" / "pelnor").string();
    write(hub_, "#!/bin/sh\n");
  }
  McpConnectionCheck check(McpProvider p) const { return mcp_connection_check(home(), p); }
  std::string hub_;
  base::FakeClock clock_;
  platform::FakeProcessTable table_{clock_};
};

TEST_F(AiClientStatus, NothingInstalledGivesSixEmptyRows) {
  base::Guarded<std::set<std::string>> reached{"MCP client status"};
  auto rows = mcp_list_connections(reached, table_);
  ASSERT_TRUE(rows) << rows.error();
  ASSERT_EQ(rows->size(), 6u);
  for (const auto& row : *rows) {
    EXPECT_FALSE(row.check.detected || row.check.connected || row.check.needs_repair || row.app_running);
    EXPECT_FALSE(row.check.error);
    EXPECT_FALSE(row.check.config_path.empty());
  }
  EXPECT_EQ(base::json::write(mcp_client_status_json((*rows)[1])),
            R"({"id":"claude-code","displayName":"Claude Code","detected":false,"connected":false,"needsRepair":false,"configPath":")" +
                (home() / ".claude.json").string() +
                R"(","restartHint":"Restart Claude Code or run /reload-plugins","appRunning":false,"clientReached":false,"error":null})");
}

TEST_F(AiClientStatus, RepairTextsAndConnections) {
  const fs::path desktop = home() / "AppData" / "Roaming" / "Claude" / "claude_desktop_config.json";
  const fs::path cursor = home() / ".cursor" / "mcp.json";
  const fs::path codex = home() / ".codex" / "config.toml";
  const fs::path opencode = home() / ".config" / "opencode" / "opencode.jsonc";
  const std::string entry = R"({"command": ")" + hub_ + R"(", "args": ["--mcp"]})";
  struct Case {
    const char* name;
    McpProvider provider;
    fs::path path;
    std::string text;
    bool connected;
    bool needs_repair;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {"own entry", McpProvider::ClaudeDesktop, desktop, R"({"mcpServers": {"pelnor": )" + entry + "}}", true, false, {}},
      {"no type for Cursor", McpProvider::Cursor, cursor, R"({"mcpServers": {"pelnor": )" + entry + "}}", false, true,
       "Halvestrom server type must be stdio."},
      {"a second argument", McpProvider::ClaudeDesktop, desktop,
       R"({"mcpServers": {"pelnor": {"command": ")" + hub_ + R"(", "args": ["--mcp", "x"]}}})", false, true,
       "Halvestrom arguments must be --mcp."},
      {"a moved executable", McpProvider::ClaudeDesktop, desktop,
       R"({"mcpServers": {"pelnor": {"command": "/gone/pelnor", "args": ["--mcp"]}}})", false, true,
       "Halvestrom binary was not found at /gone/pelnor."},
      {"a folder is no executable", McpProvider::ClaudeDesktop, desktop,
       R"({"mcpServers": {"pelnor": {"command": ")" + dir_.path().string() + R"(", "args": ["--mcp"]}}})", false, true,
       "Halvestrom binary was not found at " + dir_.path().string() + "."},
      {"a blank command", McpProvider::ClaudeDesktop, desktop,
       R"({"mcpServers": {"pelnor": {"command": "  ", "args": ["--mcp"]}}})", false, true, "Halvestrom command is missing."},
      {"a foreign program that exists", McpProvider::ClaudeDesktop, desktop,
       R"({"mcpServers": {"pelnor": {"command": "/bin/sh", "args": ["--mcp"]}}})", false, false, {}},
      {"a syntax error", McpProvider::ClaudeDesktop, desktop, "{", false, true,
       "Existing " + desktop.string() + " is not valid JSON/JSONC: EOF while parsing an object at line 1 column 1"},
      {"codex own table", McpProvider::Codex, codex,
       "[mcp_servers.pelnor]\ncommand = \"" + hub_ + "\"\nargs = [\"--mcp\"]\n", true, false, {}},
      {"codex arguments", McpProvider::Codex, codex, "[mcp_servers.pelnor]\ncommand = \"" + hub_ + "\"\nargs = \"--mcp\"\n",
       false, true, "Halvestrom arguments must be --mcp."},
      {"codex command not a string", McpProvider::Codex, codex, "[mcp_servers.pelnor]\ncommand = 1\nargs = [\"--mcp\"]\n",
       false, true, "Halvestrom command is missing."},
      {"codex syntax error", McpProvider::Codex, codex, "[mcp_servers", false, true, "Existing " + codex.string() + " is not valid TOML: "},
      {"opencode command as text", McpProvider::OpenCode, opencode,
       R"({"mcp": {"servers": {"pelnor": {"type": "local", "command": ")" + hub_ + R"("}}}})", false, true,
       "OpenCode command must contain the Halvestrom binary and --mcp."},
      {"opencode without --mcp", McpProvider::OpenCode, opencode,
       R"({"mcp": {"servers": {"pelnor": {"type": "local", "command": [")" + hub_ + R"("]}}}})", false, true,
       "OpenCode command must end with --mcp."},
      {"opencode type", McpProvider::OpenCode, opencode,
       R"({"mcp": {"pelnor": {"command": [")" + hub_ + R"(", "--mcp"]}}})", false, true, "OpenCode server type must be local."},
      {"opencode entry directly under mcp", McpProvider::OpenCode, opencode,
       R"({"mcp": {"pelnor": {"type": "local", "command": [")" + hub_ + R"(", "--mcp"]}}})", true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(home());
    write(c.path, c.text);
    const McpConnectionCheck got = check(c.provider);
    EXPECT_EQ(got.connected, c.connected);
    EXPECT_EQ(got.needs_repair, c.needs_repair);
    EXPECT_TRUE(got.detected);
    if (c.error) {
      ASSERT_TRUE(got.error);
      EXPECT_EQ(got.error->substr(0, c.error->size()), *c.error);
    } else {
      EXPECT_FALSE(got.error) << *got.error;
    }
  }
}

TEST_F(AiClientStatus, RunningIsMatchedByExactExecutableName) {
  table_.start("claude");  // the command-line tool, not the desktop application
  EXPECT_FALSE(mcp_client_app_running(table_, McpProvider::ClaudeDesktop));
  EXPECT_TRUE(mcp_client_app_running(table_, McpProvider::ClaudeCode));
  table_.start("CURSOR.EXE");
  EXPECT_FALSE(mcp_client_app_running(table_, McpProvider::Cursor));
  table_.start("Cursor");
  EXPECT_EQ(mcp_client_running_image(table_, McpProvider::Cursor), "Cursor");
  table_.start("ChatGPT Classic.exe");
  EXPECT_EQ(mcp_client_running_image(table_, McpProvider::Codex), "ChatGPT Classic");
  table_.set_unreadable(true);
  EXPECT_FALSE(mcp_client_app_running(table_, McpProvider::Cursor));
}

TEST_F(AiClientStatus, ReachMarksFollowTheApplication) {
  base::Guarded<std::set<std::string>> reached{"MCP client status"};
  auto row_of = [&](McpProvider p) {
    auto rows = mcp_list_connections(reached, table_);
    EXPECT_TRUE(rows);
    return (*rows)[static_cast<size_t>(p)];
  };
  const pid_t cursor = table_.start("Cursor.exe");
  (**reached.lock()).insert("cursor");  // what a sighting of the adapter records
  (**reached.lock()).insert("codex");   // seen, but not running: the next listing drops it
  EXPECT_TRUE(row_of(McpProvider::Cursor).client_reached);
  EXPECT_TRUE(row_of(McpProvider::Cursor).client_reached);
  EXPECT_FALSE(reached.lock().value()->contains("codex"));
  table_.exit(cursor);
  EXPECT_FALSE(row_of(McpProvider::Cursor).client_reached);
  EXPECT_FALSE(reached.lock().value()->contains("cursor"));
  table_.start("Cursor.exe");
  EXPECT_TRUE(row_of(McpProvider::Cursor).app_running);
  EXPECT_FALSE(row_of(McpProvider::Cursor).client_reached);
  (**reached.lock()).insert("cursor");
  EXPECT_TRUE(row_of(McpProvider::Cursor).client_reached);

  reached.poison();
  EXPECT_EQ(mcp_list_connections(reached, table_).error(), "failed to lock MCP client status");
  reached.clear_poison();
  env_.unset("HOME");
  EXPECT_EQ(mcp_list_connections(reached, table_).error(), "neither HOME nor USERPROFILE is set");
}

TEST_F(AiClientStatus, RestartOffers) {
  auto offer = [&](const char* id) { return base::json::write(restart_offer_json(*mcp_restart_offer(id, table_))); };
  table_.start("Cursor.exe");  // never looked at for the assistants without a desktop application
  EXPECT_EQ(offer("claude-code"), R"({"running":false,"relaunchable":false,"appName":""})");
  EXPECT_EQ(offer("opencode"), R"({"running":false,"relaunchable":false,"appName":""})");
  EXPECT_EQ(offer("codex"), R"({"running":false,"relaunchable":true,"appName":"ChatGPT"})");
  table_.start("ChatGPT Classic.exe");
  EXPECT_EQ(offer("codex"), R"({"running":true,"relaunchable":true,"appName":"ChatGPT Classic"})");
  EXPECT_EQ(offer("cursor"), R"({"running":true,"relaunchable":true,"appName":"Cursor"})");
  EXPECT_EQ(mcp_restart_offer("Cursor", table_).error(), "Unknown MCP provider: Cursor");
}

TEST_F(AiClientStatus, RestartQuitsWaitsAndReopens) {
  const fs::path local = dir_.path() / "local";
  std::vector<fs::path> started;
  Relauncher record = [&](const fs::path& p) -> base::Status {
    started.push_back(p);
    return {};
  };
  clock_.set_auto_advance(true);

  EXPECT_EQ(mcp_restart_client("claude-desktop", table_, clock_, record).error(), "Claude Desktop is not open.");
  EXPECT_EQ(mcp_restart_client("claude-code", table_, clock_, record).error(), "Claude Code is not open.");

  // Only ChatGPT Classic runs: it quits, and has nowhere to be reopened from.
  env_.set("LOCALAPPDATA", local.string());
  const pid_t classic = table_.start("ChatGPT Classic.exe");
  EXPECT_EQ(mcp_restart_client("codex", table_, clock_, record).error(),
            "ChatGPT Classic quit, but Hub could not find it to open again.");
  EXPECT_EQ(table_.terminated(), std::vector<pid_t>{classic});

  // A close that is ignored: about 4 s of the clock, then the application keeps running.
  table_.start("Cursor.exe", OnTerminate::ignore);
  const auto before = clock_.now();
  EXPECT_EQ(mcp_restart_client("cursor", table_, clock_, record).error(),
            "Cursor did not quit. Save any open work, then try again.");
  EXPECT_EQ(clock_.now() - before, std::chrono::milliseconds(4000));
  EXPECT_TRUE(mcp_client_app_running(table_, McpProvider::Cursor));

  // A refused close is a close that did not happen.
  table_.start("Antigravity.exe", OnTerminate::refuse);
  EXPECT_EQ(mcp_restart_client("antigravity", table_, clock_, record).error(),
            "Antigravity did not quit. Save any open work, then try again.");

  // Claude lingers a second, then is reopened from the first location that exists.
  write(local / "Programs" / "Claude" / "Claude.exe", "");
  table_.start("Claude.exe", OnTerminate::linger, std::chrono::seconds(1));
  ASSERT_TRUE(mcp_restart_client("claude-desktop", table_, clock_, record));
  EXPECT_EQ(started, std::vector<fs::path>{local / "Programs" / "Claude" / "Claude.exe"});
  write(local / "AnthropicClaude" / "claude.exe", "");
  table_.start("Claude.exe");
  ASSERT_TRUE(mcp_restart_client("claude-desktop", table_, clock_, record));
  EXPECT_EQ(started.back(), local / "AnthropicClaude" / "claude.exe");

  // A start that fails; and no LOCALAPPDATA at all.
  table_.start("Claude.exe");
  Relauncher failing = [](const fs::path&) -> base::Status { return base::fail("Permission denied"); };
  EXPECT_EQ(mcp_restart_client("claude-desktop", table_, clock_, failing).error(),
            "could not reopen Claude: Permission denied");
  env_.unset("LOCALAPPDATA");
  table_.start("Claude.exe");
  EXPECT_EQ(mcp_restart_client("claude-desktop", table_, clock_, record).error(),
            "Claude quit, but Hub could not find it to open again.");
}

TEST_F(AiClientStatus, RelaunchStartsTheProgramWithoutTheHubSession) {
  const fs::path marker = dir_.path() / "marker";
  const fs::path program = dir_.path() / "Claude.exe";
  write(program, "#!/bin/sh\necho \"${HALVESTROM_SESSION_TOKEN:-none} $#\" > '" + marker.string() + "'\n");
  fs::permissions(program, fs::perms::owner_all);
  env_.set("HALVESTROM_SESSION_TOKEN", "secret");
  ASSERT_TRUE(relaunch_detached(program));
  for (int i = 0; i < 500 && read(marker).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(read(marker), "none 0\n");
  EXPECT_FALSE(relaunch_detached(dir_.path() / "missing.exe"));
}

// ---- the page commands ----

class AiClientCommands : public testing_hub::HubFixture {
 protected:
  void SetUp() override {
    user_home_ = home_.home() / "user";
    fs::create_directories(user_home_);
    for (const char* name : {"USERPROFILE", "APPDATA", "XDG_CONFIG_HOME", "LOCALAPPDATA"}) home_.env().unset(name);
    home_.env().set("HOME", user_home_.string());
    start({"pelnor", "--silent-boot"});
    app().manage(std::static_pointer_cast<platform::ProcessTable>(table_));
    make_window("page");
  }
  Json call(const std::string& name, Json body = Json::object()) const {
    const platform::Reply reply = invoke(name, std::move(body), "page");
    return reply.value();
  }
  size_t changes() const {
    size_t n = 0;
    for (const auto& [name, payload] : script().event_log("page")) n += name == "mcp-connections-changed";
    return n;
  }
  fs::path user_home_;
  std::shared_ptr<platform::FakeProcessTable> table_ = std::make_shared<platform::FakeProcessTable>();
};

TEST_F(AiClientCommands, ConnectListAndDisconnectThroughThePageCommands) {
  const Json connected = call("mcp_connect", Json{{"providerId", "cursor"}});
  EXPECT_EQ(connected["connected"], true);
  EXPECT_EQ(connected["restartHint"], "Restart Cursor (or refresh MCP).");
  EXPECT_EQ(invoke("mcp_connect", Json{{"providerId", "cursor"}}, "page").json.substr(0, 25),
            R"({"id":"cursor","connected)");
  settle();
  EXPECT_EQ(changes(), 2u);
  EXPECT_EQ(call("mcp_connect", Json{{"providerId", "Cursor"}}), Json("Unknown MCP provider: Cursor"));
  settle();
  EXPECT_EQ(changes(), 2u);  // a failure sends nothing

  table_->start("Cursor.exe");
  (**state()->mcp_client_status.lock()).insert("cursor");
  const Json rows = call("mcp_list_connections");
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[3]["id"], "cursor");
  EXPECT_EQ(rows[3]["appRunning"], true);
  EXPECT_EQ(rows[3]["clientReached"], true);
  EXPECT_EQ(invoke("mcp_list_connections", Json::object(), "page").json.substr(0, 40),
            R"([{"id":"claude-desktop","displayName":"C)");

  EXPECT_EQ(call("mcp_restart_offer", Json{{"providerId", "cursor"}}),
            (Json{{"running", true}, {"relaunchable", true}, {"appName", "Cursor"}}));
  EXPECT_EQ(call("mcp_restart_client", Json{{"providerId", "claude-desktop"}}), Json("Claude Desktop is not open."));

  const Json removed = call("mcp_disconnect", Json{{"providerId", "cursor"}});
  EXPECT_EQ(removed["connected"], false);
  EXPECT_EQ(removed["restartHint"], "");
  settle();
  EXPECT_EQ(changes(), 3u);

  state()->mcp_client_status.poison();
  EXPECT_EQ(call("mcp_list_connections"), Json("failed to lock MCP client status"));
  state()->mcp_client_status.clear_poison();
  EXPECT_EQ(call("mcp_restart_offer"),
            Json("invalid args `providerId` for command `mcp_restart_offer`: command mcp_restart_offer missing required key providerId"));
}

}  // namespace
}  // namespace pelnor::connectors
