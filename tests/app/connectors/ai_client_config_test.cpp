// The Hub's entry in the assistants' configuration files: connect and disconnect on fixture
// files in a temporary home, the TOML editor's text, and the ways the files are replaced.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "base/json.h"
#include "base/json5.h"
#include "connectors/ai_client_config.h"
#include "tests/app/connectors/ai_client_fixture.h"

namespace pelnor::connectors {
namespace {

namespace fs = std::filesystem;
using base::json::Json;
using connectors_test::AiClientHome;

const std::string kExe = "/opt/pelnor/bin/pelnor";

class AiClientConfig : public AiClientHome {
 protected:
  McpConnectResult connect(std::string_view id, const ConfigWriteHooks& hooks = {}) {
    auto r = mcp_connect(id, kExe, hooks);
    EXPECT_TRUE(r) << (r ? "" : r.error());
    return r ? *r : McpConnectResult{};
  }
  McpConnectResult disconnect(std::string_view id) {
    auto r = mcp_disconnect(id);
    EXPECT_TRUE(r) << (r ? "" : r.error());
    return r ? *r : McpConnectResult{};
  }
  fs::path cursor() const { return home() / ".cursor" / "mcp.json"; }
  fs::path codex() const { return home() / ".codex" / "config.toml"; }
  fs::path opencode() const { return home() / ".config" / "opencode" / "opencode.jsonc"; }
  static int mode(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return static_cast<int>(st.st_mode & 07777);
  }
  Json json_of(const fs::path& p) const {
    auto v = base::json::parse(read(p));
    EXPECT_TRUE(v) << p;
    return v ? *v : Json();
  }
};

TEST_F(AiClientConfig, ClaudeDesktopInAMissingFolderGetsTheGoldenFile) {
  const McpConnectResult r = connect("claude-desktop");
  const fs::path path = home() / "AppData" / "Roaming" / "Claude" / "claude_desktop_config.json";
  EXPECT_EQ(read(path),
            "{\n  \"mcpServers\": {\n    \"pelnor\": {\n      \"args\": [\n        \"--mcp\"\n      ],\n"
            "      \"command\": \"/opt/pelnor/bin/pelnor\"\n    }\n  }\n}\n");
  EXPECT_EQ(mode(path), 0600);
  EXPECT_EQ(base::json::write(mcp_connect_result_json(r)),
            R"({"id":"claude-desktop","connected":true,"message":"Connected Claude Desktop to )" + path.string() +
                R"(","restartHint":"Quit Claude Desktop fully and reopen it."})");
}

TEST_F(AiClientConfig, JsoncWithCommentsIsRewrittenSortedKeepingOtherServers) {
  write(cursor(), R"(// my servers
{
  "zeta": 1, /* keep */
  mcpServers: {
    'other': {command: 'node', args: ['x.js',],},
  },
  "alpha": true,
}
)");
  connect("cursor");
  EXPECT_EQ(read(cursor()), R"({
  "alpha": true,
  "mcpServers": {
    "other": {
      "args": [
        "x.js"
      ],
      "command": "node"
    },
    "pelnor": {
      "args": [
        "--mcp"
      ],
      "command": "/opt/pelnor/bin/pelnor",
      "type": "stdio"
    }
  },
  "zeta": 1
}
)");
  disconnect("cursor");
  EXPECT_FALSE(json_of(cursor())["mcpServers"].contains("pelnor"));
  EXPECT_TRUE(json_of(cursor())["mcpServers"].contains("other"));
}

TEST_F(AiClientConfig, WhiteSpaceOnlyCountsAsEmpty) {
  write(cursor(), " \n\t\n");
  disconnect("cursor");
  EXPECT_EQ(read(cursor()), "{\n  \"mcpServers\": {}\n}\n");
  write(cursor(), "\n");
  connect("cursor");
  EXPECT_EQ(json_of(cursor())["mcpServers"]["pelnor"]["command"], kExe);
}

TEST_F(AiClientConfig, ForeignAndOwnEntriesAreReplacedAndRemoved) {
  const fs::path claude_code = home() / ".claude.json";
  write(claude_code, R"({"mcpServers": {"pelnor": {"command": "/usr/bin/other-tool", "env": {"A": "1"}}}})");
  connect("claude-code");
  EXPECT_EQ(json_of(claude_code)["mcpServers"]["pelnor"],
            (Json{{"type", "stdio"}, {"command", kExe}, {"args", Json::array({"--mcp"})}}));
  write(claude_code, R"({"mcpServers": {"pelnor": {"command": "/usr/bin/other-tool"}}})");
  disconnect("claude-code");
  EXPECT_EQ(json_of(claude_code), (Json{{"mcpServers", Json::object()}}));
}

TEST_F(AiClientConfig, OpenCodeMovesItsOwnEntryAndKeepsAForeignOne) {
  write(opencode(), R"({"mcp": {"pelnor": {"type": "local", "command": ["/old/Pelnor", "--mcp"]},
                              "servers": {"x": {"type": "local", "command": ["x"]}}}})");
  connect("opencode");
  const Json after = json_of(opencode());
  EXPECT_FALSE(after["mcp"].contains("pelnor"));
  EXPECT_EQ(after["mcp"]["servers"]["pelnor"], (Json{{"type", "local"}, {"command", Json::array({kExe, "--mcp"})}}));
  EXPECT_TRUE(after["mcp"]["servers"].contains("x"));
  // Disconnect removes own entries only; a foreign one stays in either place.
  write(opencode(), R"({"mcp": {"pelnor": {"command": ["/usr/bin/else"]},
                              "servers": {"pelnor": {"type": "local", "command": ["/opt/pelnor/bin/pelnor", "--mcp"]}}}})");
  const McpConnectResult r = disconnect("opencode");
  EXPECT_EQ(r.message, "Removed Pelnor from " + opencode().string());
  EXPECT_EQ(r.restart_hint, "");
  EXPECT_EQ(json_of(opencode()), (Json{{"mcp", {{"pelnor", {{"command", Json::array({"/usr/bin/else"})}}}, {"servers", Json::object()}}}}));
  write(opencode(), R"({"mcp": []})");
  EXPECT_EQ(mcp_connect("opencode", kExe).error(), "OpenCode mcp must be an object.");
  write(opencode(), R"({"mcp": {"servers": null}})");
  EXPECT_EQ(mcp_connect("opencode", kExe).error(), "OpenCode mcp.servers must be an object.");
}

TEST_F(AiClientConfig, RefusalsLeaveTheFileUntouched) {
  struct Case {
    const char* id;
    fs::path path;
    const char* text;
    std::string error;
  };
  const Case cases[] = {
      {"cursor", cursor(), "[1, 2]", cursor().string() + " root must be an object."},
      {"cursor", cursor(), "{\"mcpServers\": []}", "mcpServers must be an object."},
      {"cursor", cursor(), "{\"a\": }", "Existing " + cursor().string() + " is not valid JSON/JSONC: expected value at line 1 column 7"},
      {"cursor", cursor(), "{\"n\": NaN}",
       "Failed to serialize " + cursor().string() + ": JSON has no NaN or Infinity, and the file holds one"},
      {"codex", codex(), "a = [", "Existing " + codex().string() + " is not valid TOML: "},
      {"codex", codex(), "mcp_servers = { x = { command = \"x\" } }\n", "mcp_servers must be a table."},
      {"codex", codex(), "[mcp_servers]\npelnor = { command = \"/usr/bin/thing\" }\n", "pelnor must be a table."},
      {"codex", codex(), "[mcp_servers]\npelnor = \"text\"\n", "pelnor must be a table."},
      {"codex", codex(), "[mcp_servers]\npelnor.command = \"/usr/bin/thing\"\n",
       "Failed to serialize " + codex().string() + ": pelnor is written with dotted keys, which this editor does not rewrite"},
      {"codex", codex(), "mcp_servers.x.command = \"x\"\n",
       "Failed to serialize " + codex().string() + ": mcp_servers is written with dotted keys, which this editor does not rewrite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    write(c.path, c.text);
    auto r = mcp_connect(c.id, kExe);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().substr(0, c.error.size()), c.error);
    EXPECT_EQ(read(c.path), c.text);
  }
}

TEST_F(AiClientConfig, ProviderAndHomeErrorsComeBeforeAnyFile) {
  auto r = mcp_connect("Cursor", kExe);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Unknown MCP provider: Cursor");
  EXPECT_FALSE(fs::exists(home() / ".cursor"));
  env_.unset("HOME");
  env_.unset("USERPROFILE");
  EXPECT_EQ(mcp_connect("Cursor", kExe).error(), "neither HOME nor USERPROFILE is set");
  EXPECT_EQ(mcp_disconnect("cursor").error(), "neither HOME nor USERPROFILE is set");
}

TEST_F(AiClientConfig, DisconnectOfAMissingFileWritesNothing) {
  const McpConnectResult r = disconnect("cursor");
  EXPECT_FALSE(r.connected);
  EXPECT_EQ(r.message, "Cursor was not connected (" + cursor().string() + " missing).");
  EXPECT_FALSE(fs::exists(home() / ".cursor"));
}

TEST_F(AiClientConfig, LinksStayLinksAndModesAreKept) {
  const fs::path real = dir_.path() / "dotfiles" / "mcp.json";
  write(real, "{}");
  fs::create_directories(cursor().parent_path());
  fs::create_symlink(real, cursor());
  connect("cursor");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(cursor())));
  EXPECT_EQ(json_of(real)["mcpServers"]["pelnor"]["command"], kExe);
  const fs::path claude_code = home() / ".claude.json";
  for (int m : {0600, 0640}) {
    write(claude_code, "{}");
    fs::permissions(claude_code, static_cast<fs::perms>(m));
    connect("claude-code");
    EXPECT_EQ(mode(claude_code), m);
  }
}

TEST_F(AiClientConfig, AConcurrentChangeIsReappliedOnceAndASecondOneFails) {
  write(cursor(), R"({"mcpServers": {}})");
  int calls = 0;
  ConfigWriteHooks once{[&](const fs::path& p) {
    if (calls++ == 0) write(p, R"({"mcpServers": {"theirs": {"command": "t"}}})");
  }};
  connect("cursor", once);
  EXPECT_EQ(calls, 2);
  const Json after = json_of(cursor());
  EXPECT_TRUE(after["mcpServers"].contains("theirs"));
  EXPECT_TRUE(after["mcpServers"].contains("pelnor"));

  int n = 0;
  ConfigWriteHooks always{[&](const fs::path& p) { write(p, "{\"round\": " + std::to_string(++n) + "}"); }};
  auto r = mcp_connect("cursor", kExe, always);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Could not write " + cursor().string() + ": the file changed while Hub was writing it");
  EXPECT_EQ(read(cursor()), "{\"round\": 2}");  // the assistant's own last write stands
}

// ---- the TOML file ----

// The document as Debian's python3-tomlkit loads it, as JSON; nothing when it is not installed.
std::optional<Json> tomlkit_load(const fs::path& path) {
  if (std::system("/usr/bin/python3 -c 'import tomlkit' >/dev/null 2>&1") != 0) return std::nullopt;
  const std::string command = "/usr/bin/python3 -c 'import json, sys, tomlkit; "
                              "print(json.dumps(tomlkit.parse(open(sys.argv[1]).read()).unwrap()))' '" +
                              path.string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  if (::pclose(pipe) != 0) return Json("tomlkit failed");
  auto v = base::json::parse(out);
  return v ? *v : Json("tomlkit gave no JSON");
}

TEST_F(AiClientConfig, CodexTomlIsEditedInPlace) {
  const Json hub_entry = {{"command", kExe}, {"args", Json::array({"--mcp"})}};
  struct Case {
    const char* name;
    bool connect;
    const char* before;
    const char* after;
    Json data;  // the expected document
  };
  const Case cases[] = {
      {"comments survive and the table goes at the end", true,
       "# Codex settings\nmodel = \"o3\"  # the model\n\n[profiles.fast]\nmodel = \"mini\"\n",
       "# Codex settings\nmodel = \"o3\"  # the model\n\n[profiles.fast]\nmodel = \"mini\"\n\n"
       "[mcp_servers.pelnor]\ncommand = \"/opt/pelnor/bin/pelnor\"\nargs = [\"--mcp\"]\n",
       {{"model", "o3"}, {"profiles", {{"fast", {{"model", "mini"}}}}}, {"mcp_servers", {{"pelnor", hub_entry}}}}},
      {"a foreign table keeps its place and its env", true,
       "[mcp_servers.other]\ncommand = \"other\"\n\n[mcp_servers.pelnor]\n# someone else's\ncommand = \"/usr/bin/thing\"\n"
       "args = [\"--serve\",\n  \"x\"]\nenv = { TOKEN = \"abc\" }\n\n[mcp_servers.last]\ncommand = \"last\"\n",
       "[mcp_servers.other]\ncommand = \"other\"\n\n[mcp_servers.pelnor]\n# someone else's\ncommand = \"/opt/pelnor/bin/pelnor\"\n"
       "args = [\"--mcp\"]\nenv = { TOKEN = \"abc\" }\n\n[mcp_servers.last]\ncommand = \"last\"\n",
       {{"mcp_servers",
         {{"other", {{"command", "other"}}},
          {"pelnor", {{"command", kExe}, {"args", Json::array({"--mcp"})}, {"env", {{"TOKEN", "abc"}}}}},
          {"last", {{"command", "last"}}}}}}},
      {"a foreign table without command and args gets both after its header", true,
       "[mcp_servers.pelnor]\nenv = { A = \"1\" }\n",
       "[mcp_servers.pelnor]\ncommand = \"/opt/pelnor/bin/pelnor\"\nargs = [\"--mcp\"]\nenv = { A = \"1\" }\n",
       {{"mcp_servers", {{"pelnor", {{"command", kExe}, {"args", Json::array({"--mcp"})}, {"env", {{"A", "1"}}}}}}}}},
      {"an own inline entry is replaced by a table", true,
       "[mcp_servers]\npelnor = { command = \"/old/pelnor\", args = [\"--mcp\"] }\nother = { command = \"x\" }\n\n"
       "[tui]\ntheme = \"dark\"\n",
       "[mcp_servers]\nother = { command = \"x\" }\n\n[mcp_servers.pelnor]\ncommand = \"/opt/pelnor/bin/pelnor\"\n"
       "args = [\"--mcp\"]\n\n[tui]\ntheme = \"dark\"\n",
       {{"mcp_servers", {{"other", {{"command", "x"}}}, {"pelnor", hub_entry}}}, {"tui", {{"theme", "dark"}}}}},
      {"an own table is cut and added after the last line of mcp_servers", true,
       "[mcp_servers.pelnor]\ncommand = \"/old/Pelnor\"\nargs = [\"--mcp\"]\n\n[mcp_servers.pelnor.env]\nX = \"1\"\n\n"
       "[mcp_servers.zeta]\ncommand = \"z\"\n\n# other things\n[other]\nk = 1\n",
       "[mcp_servers.zeta]\ncommand = \"z\"\n\n[mcp_servers.pelnor]\ncommand = \"/opt/pelnor/bin/pelnor\"\n"
       "args = [\"--mcp\"]\n\n# other things\n[other]\nk = 1\n",
       {{"mcp_servers", {{"zeta", {{"command", "z"}}}, {"pelnor", hub_entry}}}, {"other", {{"k", 1}}}}},
      {"disconnect cuts the table and its sub-tables", false,
       "top = 1\r\n\r\n[mcp_servers.pelnor]\r\ncommand = \"/x\"\r\n\r\n[mcp_servers.pelnor.env]\r\nX = \"1\"\r\n\r\n"
       "[mcp_servers.keep]\r\ncommand = \"k\"\r\n",
       "top = 1\r\n\r\n[mcp_servers.keep]\r\ncommand = \"k\"\r\n",
       {{"top", 1}, {"mcp_servers", {{"keep", {{"command", "k"}}}}}}},
      {"disconnect removes an inline entry", false, "[mcp_servers]\npelnor = { command = \"/x\" } # gone\nkeep = 1\n",
       "[mcp_servers]\nkeep = 1\n", {{"mcp_servers", {{"keep", 1}}}}},
      {"disconnect leaves an inline mcp_servers alone", false, "mcp_servers = { pelnor = { command = \"/x\" } }",
       "mcp_servers = { pelnor = { command = \"/x\" } }\n", {{"mcp_servers", {{"pelnor", {{"command", "/x"}}}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write(codex(), c.before);
    auto r = c.connect ? mcp_connect("codex", kExe) : mcp_disconnect("codex");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(read(codex()), c.after);
    if (auto loaded = tomlkit_load(codex())) {
      EXPECT_EQ(*loaded, c.data);
    }
  }
  if (!tomlkit_load(codex())) GTEST_SKIP() << "python3-tomlkit is not installed (scripts/setup.sh installs it)";
}

TEST(AiClientToml, BasicStringsEscapeWhatTomlAsks) {
  EXPECT_EQ(toml_basic_string("C:\\Program Files\\\"Pelnor\"\t\x01\x7F" "é"),
            "\"C:\\\\Program Files\\\\\\\"Pelnor\\\"\\t\\u0001\\u007Fé\"");
}

}  // namespace
}  // namespace pelnor::connectors
