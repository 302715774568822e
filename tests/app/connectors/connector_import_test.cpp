// Servers of other AI assistants offered for import, their marks, and the import itself.
#include <gtest/gtest.h>

#include "base/fs.h"
#include "base/json.h"
#include "connectors/ai_clients.h"
#include "connectors/connector_import.h"
#include "connectors/connector_store.h"
#include "connectors_fixture.h"

namespace pelnor::connectors_test {
namespace {

using namespace connectors;
using base::json::Json;

// Writes assistant config files under the fixture's home, so that scan and import run against real
// files. The sample data mixes entries that must be offered with ones that must be passed over,
// and the tests pick scan results by index, so adding or renaming an entry here shifts those
// indices.
class ConnectorsCommandsImport : public ConnectorsFixture {
 protected:
  // The folders are made first because a fresh home has none of them. A failed ASSERT leaves only
  // this helper; the calling test goes on.
  void write(McpProvider p, const std::string& text) {
    const auto path = mcp_client_config_paths(p, home_.home());
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(base::write_file_atomic(path, text).has_value());
  }
  void write_all() {
    // Seven of these ten entries stay out of the scan. A numeric url drops its entry even with a
    // serverUrl beside it, and so does having neither a url nor a command. "disabled" counts only
    // as a real true, so the string "yes" leaves "on" in the list. Servers nested under projects
    // are not picked up.
    write(McpProvider::Cursor, R"({"mcpServers":{
      "search":{"url":"https://search.example/mcp","serverUrl":"https://ignored.example","headers":{"X-B":"b","Authorization":"Bearer a","N":5}},
      "Upper":{"command":"npx","args":["-y","srv",7],"env":{"KEY":"v","NUM":1}},
      "pelnor":{"command":"/opt/tool","args":["--mcp"]},
      "own-binary":{"command":"C:\\Apps\\Halvestrom.EXE"},
      "named-product":{"command":"/usr/bin/pelnor-dev"},
      "off":{"command":"x","disabled":true},
      "on":{"command":"y","disabled":"yes"},
      "nothing":{"type":"stdio"},
      "url-not-string":{"url":5,"serverUrl":"https://also-ignored.example"}
    },"projects":{"mcpServers":{"nested":{"command":"z"}}}})");
    // With no url present, serverUrl supplies the address. It equals Cursor's "search", which the
    // duplicate checks depend on.
    write(McpProvider::ClaudeDesktop, R"({"mcpServers":{"shared":{"serverUrl":"https://search.example/mcp"}}})");
    // A file that does not parse yields no candidates and must not stop the assistants after it.
    write(McpProvider::ClaudeCode, "{not json");
    // Comments are not accepted in this JSON, so "commented" never shows up in the scan.
    write(McpProvider::Antigravity, "{\n// a comment\n\"mcpServers\":{\"commented\":{\"command\":\"c\"}}}");
    // The tables are deliberately out of alphabetical order, to show that file order is kept. Here
    // the product's command is left out only together with --mcp: "hub" is dropped and
    // "hub-without-flag" stays.
    write(McpProvider::Codex, R"(
[mcp_servers.zeta]
command = "uvx"
args = ["zeta-server"]
env = { ZKEY = "z" }

[mcp_servers.halvestrom]
command = "x"

[mcp_servers.hub]
command = "/opt/Pelnor"
args = ["--mcp"]

[mcp_servers.hub-without-flag]
command = "/opt/Pelnor"

[mcp_servers.disabled]
command = "d"
enabled = false

[mcp_servers.alpha]
url = "https://alpha.example/mcp"
bearer_token_env_var = "TEST_ALPHA_TOKEN"
http_headers = { Authorization = "Bearer replaced", X-Extra = "e" }
)");
  }
  // Joins source and name, since two assistants may use the same server name.
  std::vector<std::string> names(const std::vector<ImportCandidate>& cs) {
    std::vector<std::string> out;
    for (const auto& c : cs) out.push_back(c.source + "/" + c.name);
    return out;
  }
};

// Cursor's names come back in byte order, capitals first, while the Codex ones keep their order in
// the file: zeta before alpha.
TEST_F(ConnectorsCommandsImport, ScanReadsEachAssistantInOrder) {
  write_all();
  home_.env().set("TEST_ALPHA_TOKEN", "secret-token");
  auto found = connectors_import_candidates_scan(home_.home());
  EXPECT_EQ(names(found), (std::vector<std::string>{"cursor/Upper", "cursor/on", "cursor/search",
                                                    "claude-desktop/shared", "codex/zeta", "codex/hub-without-flag",
                                                    "codex/alpha"}));
  const auto& upper = found[0];
  EXPECT_EQ(upper.kind, ConnectorKind::stdio);
  // Values that are not strings are dropped one by one and their entry survives: the 7 in args,
  // NUM in env and the header N, which leaves two of three headers.
  EXPECT_EQ(upper.args, (std::vector<std::string>{"-y", "srv"}));
  EXPECT_EQ(upper.env, (std::map<std::string, std::string>{{"KEY", "v"}}));
  const auto& search = found[2];
  EXPECT_EQ(search.url, "https://search.example/mcp");
  EXPECT_EQ(search.headers.size(), 2u);
  EXPECT_EQ(found[3].url, "https://search.example/mcp");
  EXPECT_EQ(found[4].env, (std::map<std::string, std::string>{{"ZKEY", "z"}}));
  // The token variable is read during the scan and wins over the Authorization written in
  // http_headers; the other header is kept.
  EXPECT_EQ(found[6].headers, (std::map<std::string, std::string>{{"Authorization", "Bearer secret-token"},
                                                                  {"X-Extra", "e"}}));
  // The page gets only the names of variables and headers. The token held in found[6] must not
  // appear in this text.
  EXPECT_EQ(base::json::write(import_candidate_json(found[6])),
            R"({"source":"codex","source_label":"ChatGPT/Codex","name":"alpha","kind":"http",)"
            R"("url":"https://alpha.example/mcp","command":null,"args":[],"env_keys":[],)"
            R"("header_keys":["Authorization","X-Extra"],"already_added":false})");
  home_.env().unset("TEST_ALPHA_TOKEN");
  // Without the variable, the written Authorization header is used as it stands.
  EXPECT_EQ(connectors_import_candidates_scan(home_.home())[6].headers.at("Authorization"), "Bearer replaced");
}

// Letter case and a final .exe do not matter, and a folder name can match as well as the
// program's. A hyphen may follow the product name, but further letters or another extension make
// it a different program.
TEST_F(ConnectorsCommandsImport, HubCommands) {
  for (const char* c : {"pelnor", "/usr/bin/PELNOR.exe", "C:\\x\\Halvestrom.exe", "/opt/halvestrom-next/run"})
    EXPECT_TRUE(is_hub_command(std::string(c))) << c;
  for (const char* c : {"pelnor.sh", "npx", "/opt/pelnorish"}) EXPECT_FALSE(is_hub_command(std::string(c))) << c;
  EXPECT_FALSE(is_hub_command(std::nullopt));
}

TEST_F(ConnectorsCommandsImport, AlreadyAddedMarks) {
  auto candidate = [](std::optional<std::string> url, std::optional<std::string> command, std::vector<std::string> args) {
    ImportCandidate c;
    c.url = std::move(url);
    c.command = std::move(command);
    c.args = std::move(args);
    return c;
  };
  // A key holds either a URL or a whole command line, with the arguments joined by single spaces.
  const std::vector<ConnectorMatchKey> keys{{"https://a.example/mcp", std::nullopt}, {std::nullopt, "A B C"},
                                            {std::nullopt, "npx -y server"}};
  struct Case {
    const char* name;
    ImportCandidate c;
    bool want;
  };
  // Both kinds compare as exact text, with no tidying of slashes, host case or program path. "A"
  // with B and C becomes "A B C" and matches the second key.
  const Case cases[] = {
      {"same URL", candidate("https://a.example/mcp", std::nullopt, {}), true},
      {"final slash differs", candidate("https://a.example/mcp/", std::nullopt, {}), false},
      {"host case differs", candidate("https://A.example/mcp", std::nullopt, {}), false},
      {"command line joined", candidate(std::nullopt, "A", {"B", "C"}), true},
      {"npx with arguments", candidate(std::nullopt, "npx", {"-y", "server"}), true},
      {"full path to npx", candidate(std::nullopt, "/usr/bin/npx", {"-y", "server"}), false},
      {"URL key never matches a command", candidate(std::nullopt, "https://a.example/mcp", {}), false},
  };
  for (const auto& c : cases) {
    std::vector<ImportCandidate> list{c.c};
    import_candidate_mark_added(list, keys);
    EXPECT_EQ(list[0].already_added, c.want) << c.name;
    // Marking again with no keys clears the flag, so marks are worked out afresh on each call and
    // do not pile up.
    import_candidate_mark_added(list, {});
    EXPECT_FALSE(list[0].already_added) << c.name;
  }
  // One server in two assistants is marked twice.
  write_all();
  ConnectorStore store;
  StoredConnector saved;
  saved.id = "u-1";
  saved.name = "S";
  saved.url = "https://search.example/mcp";
  store.connectors.push_back(saved);
  auto marked = connectors_import_candidates_scan(home_.home());
  // Indices 2 and 3 are Cursor's "search" and Claude Desktop's "shared", both with the saved URL;
  // index 0 runs a command.
  import_candidate_mark_added(marked, connectors_import_keys(store));
  EXPECT_TRUE(marked[2].already_added);
  EXPECT_TRUE(marked[3].already_added);
  EXPECT_FALSE(marked[0].already_added);
}

TEST_F(ConnectorsCommandsImport, ImportsPickedServers) {
  // The import is given no home folder, unlike the scan, so HOME has to lead it to the files
  // written here.
  home_.env().set("HOME", home_.home().string());
  write_all();
  auto picks = [](std::vector<std::pair<std::string, std::string>> list) {
    std::vector<ImportPick> out;
    for (auto& [s, n] : list) out.push_back({s, n});
    return out;
  };
  // Six picks give four connectors. Picking "shared" twice stores it twice, while the wrongly
  // cased pick and the missing name are skipped without an error.
  auto done = run(connectors_import(state_, rt_, app(),
                                    picks({{"cursor", "Upper"}, {"cursor", "search"}, {"claude-desktop", "shared"},
                                           {"claude-desktop", "shared"}, {"Cursor", "upper"}, {"cursor", "missing"}})));
  ASSERT_TRUE(done.has_value()) << done.error();
  const ConnectorStore store = connectors_store_load();
  ASSERT_EQ(store.connectors.size(), 4u);
  const StoredConnector& upper = store.connectors[0];
  EXPECT_EQ(upper.kind, ConnectorKind::stdio);
  EXPECT_EQ(upper.auth, ConnectorAuthKind::none);
  EXPECT_EQ(upper.env_keys, std::vector<std::string>{"KEY"});
  EXPECT_EQ(upper.imported_from, "Cursor");
  EXPECT_TRUE(upper.prefs.enabled);
  // The store keeps only the variable's name; its value goes to the secrets under the connector's
  // id.
  EXPECT_EQ(connector_secrets_get(upper.id), (Secret{std::nullopt, {{"KEY", "v"}}, std::nullopt}));
  const StoredConnector& search = store.connectors[1];
  // One header is kept even though the entry has two: Authorization sorts before X-B.
  EXPECT_EQ(search.auth, ConnectorAuthKind::header);
  EXPECT_EQ(search.header_name, "Authorization");  // the first name in byte order
  EXPECT_EQ(connector_secrets_get(search.id).header_value, "Bearer a");
  // An HTTP server without headers is set to sign in with OAuth, and no secret is stored for it
  // yet.
  EXPECT_EQ(store.connectors[2].auth, ConnectorAuthKind::oauth);
  EXPECT_EQ(connector_secrets_get(store.connectors[2].id), Secret{});
  EXPECT_NE(store.connectors[2].id, store.connectors[3].id);
  const std::string file = base::read_file(home_.app_data() / "connectors.json", 1 << 20).value();
  EXPECT_EQ(file.find("Bearer a"), std::string::npos);

  ConnectorStore closed = store;
  // With the first flag false, only the organization's own connectors are allowed, even though the
  // second still permits commands.
  closed.policy = ConnectorPolicy{false, true, {}, {}, false};
  ASSERT_TRUE(connectors_store_save(closed).has_value());
  // A refusal does not end the loop: each refused pick adds its name and reason to one message,
  // and the store stays as it was.
  EXPECT_EQ(run(connectors_import(state_, rt_, app(), picks({{"cursor", "Upper"}, {"codex", "zeta"}}))).error(),
            "Some servers were not imported. Upper: Your organization only allows the connectors it set up. zeta: "
            "Your organization only allows the connectors it set up.");
  EXPECT_EQ(connectors_store_load(), closed);
}

}  // namespace
}  // namespace pelnor::connectors_test
