// connectors.json: its written form, strict reading, keeping an unreadable file aside, the
// merged list and the organisation's allowlist.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "base/fs.h"
#include "base/json_record.h"
#include "connectors/connector_store.h"
#include "connectors_fixture.h"
#include "testing/log_capture.h"

namespace pelnor::connectors_test {
namespace {

using namespace connectors;

// Follows the connector list from its exact written text through strict reading to the merged list
// and the policy's refusals. The store built here fills every section; kGolden is its expected
// text, and the merge test starts from the same data. In the file tests a load that fails gives an
// empty store, and the save that follows must either move the old file aside or refuse to replace
// it. The last two tests work on values alone and need no fixture.
ConnectorStore sample_store() {
  ConnectorStore store;
  StoredConnector c;
  c.id = "u-0123456789";
  c.name = "Files";
  c.kind = ConnectorKind::stdio;
  c.command = "npx";
  c.args = {"-y", "files"};
  c.env_keys = {"TOKEN"};
  c.prefs.disabled_tools = {"delete"};
  store.connectors.push_back(c);
  // org-9 goes in before org-17, but the golden text has org-17 first: keys are ordered as text,
  // where "1" comes before "9".
  store.org_prefs["org-9"] = ConnectorPrefs{false, {}, {"read"}};
  store.org_prefs["org-17"] = ConnectorPrefs{};
  ConnectorPolicy policy;
  policy.allow_local = false;
  policy.allowlist = {"https://*.example.com/*"};
  OrgConnector org;
  org.id = 17;
  org.name = "Docs";
  org.url = "https://docs.example.com/mcp";
  org.auth = ConnectorAuthKind::header;
  org.header_name = "X-Key";
  // This value and the client secret below exist so that the tests can show they are kept in
  // memory but do not reach the file.
  org.header_value = "secret-value";
  org.oauth_client_secret = "client-secret";
  org.required = true;
  policy.connectors.push_back(org);
  store.policy = policy;
  return store;
}

// Unset values are written as null and not left out, and empty lists stay on one line. The
// organisation's connector has no header_value or client secret key at all, and the text ends
// without a newline.
constexpr std::string_view kGolden = R"({
  "connectors": [
    {
      "id": "u-0123456789",
      "name": "Files",
      "kind": "stdio",
      "command": "npx",
      "args": [
        "-y",
        "files"
      ],
      "env_keys": [
        "TOKEN"
      ],
      "url": null,
      "auth": "none",
      "header_name": null,
      "oauth_client_id": null,
      "imported_from": null,
      "enabled": true,
      "disabled_tools": [
        "delete"
      ],
      "always_allow": []
    }
  ],
  "org_prefs": {
    "org-17": {
      "enabled": true,
      "disabled_tools": [],
      "always_allow": []
    },
    "org-9": {
      "enabled": false,
      "disabled_tools": [],
      "always_allow": [
        "read"
      ]
    }
  },
  "policy": {
    "allow_custom": true,
    "allow_local": false,
    "allowlist": [
      "https://*.example.com/*"
    ],
    "connectors": [
      {
        "id": 17,
        "name": "Docs",
        "url": "https://docs.example.com/mcp",
        "auth": "header",
        "header_name": "X-Key",
        "oauth_client_id": null,
        "required": true
      }
    ],
    "managed": false
  }
})";

using ConnectorStoreTest = ConnectorsFixture;

TEST_F(ConnectorStoreTest, WritesTheGoldenFormAndReadsItBackWithoutOrganisationSecrets) {
  EXPECT_EQ(connectors_store_text(sample_store()), kGolden);
  // An empty store still writes all three sections, with null standing for no policy.
  EXPECT_EQ(connectors_store_text(ConnectorStore{}), "{\n  \"connectors\": [],\n  \"org_prefs\": {},\n  \"policy\": null\n}");
  ASSERT_TRUE(connectors_store_save(sample_store()).has_value());
  ConnectorStore loaded = connectors_store_load();
  ConnectorStore expected = sample_store();
  expected.policy->connectors[0].header_value.reset();
  expected.policy->connectors[0].oauth_client_secret.reset();
  EXPECT_EQ(loaded, expected);
  // Comparing the loaded store is not enough, because a reader that ignores the secrets would look
  // the same as a writer that leaves them out. The raw text settles it.
  const auto text = base::read_file(home_.app_data() / "connectors.json", 1 << 20);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->find("secret-value"), std::string::npos);
  EXPECT_EQ(text->find("client-secret"), std::string::npos);
}

TEST_F(ConnectorStoreTest, StrictReadingRefusesTheWholeFile) {
  struct Case {
    std::string text;
    bool reads;
  };
  // The object is left open on purpose so that a case can add fields before closing it; adding
  // "name":"B" makes a repeated key.
  const std::string connector = R"({"id":"u-1","name":"A","kind":"http")";
  // Unknown fields are accepted, but a repeated key, a missing id, a wrong type or a byte order
  // mark refuses everything. A policy must state both allow_custom and allow_local. An
  // organisation connector's id must be a whole number that is not negative: 17 reads, while "17",
  // -1 and 1.5 do not.
  const Case cases[] = {
      {"{}", true},
      {"[]", false},
      {"\xEF\xBB\xBF{}", false},
      {"not json", false},
      {R"({"connectors":[],"connectors":[]})", false},
      {R"({"connectors":[)" + connector + R"(}]})", true},
      {R"({"connectors":[{"name":"A","kind":"http"}]})", false},
      {R"({"connectors":[)" + connector + R"(,"name":"B"}]})", false},
      {R"({"connectors":[)" + connector + R"(,"enabled":"yes"}]})", false},
      {R"({"connectors":[)" + connector + R"(,"kind2":1}]})", true},
      {R"({"org_prefs":{"org-1":{},"org-1":{}}})", false},
      {R"({"policy":{"allow_local":true}})", false},
      {R"({"policy":{"allow_custom":false,"allow_local":true}})", true},
      {R"({"policy":{"allow_custom":true,"allow_local":true,"connectors":[{"id":"17","name":"a","url":"u"}]}})", false},
      {R"({"policy":{"allow_custom":true,"allow_local":true,"connectors":[{"id":-1,"name":"a","url":"u"}]}})", false},
      {R"({"policy":{"allow_custom":true,"allow_local":true,"connectors":[{"id":1.5,"name":"a","url":"u"}]}})", false},
      {R"({"policy":{"allow_custom":true,"allow_local":true,"connectors":[{"id":17,"name":"a","url":"u"}]}})", true},
  };
  for (const auto& c : cases) {
    auto read = base::json::read_text<ConnectorStore>(c.text);
    EXPECT_EQ(read.has_value(), c.reads) << c.text << " -> " << (read ? "read" : read.error());
  }
  auto one = base::json::read_text<ConnectorStore>(R"({"connectors":[)" + connector + "}]}");
  ASSERT_TRUE(one.has_value());
  // The text says nothing about enabled, so a connector without that field counts as switched on.
  EXPECT_TRUE(one->connectors[0].prefs.enabled);
  auto open = base::json::read_text<ConnectorStore>(R"({"policy":{"allow_custom":false,"allow_local":true}})");
  ASSERT_TRUE(open.has_value());
  EXPECT_EQ(*open->policy, (ConnectorPolicy{false, true, {}, {}, false}));
}

TEST_F(ConnectorStoreTest, AnUnreadableFileIsKeptAsideBeforeASaveReplacesIt) {
  testing::LogCapture log;
  const auto path = home_.app_data() / "connectors.json";
  // The array breaks off in the middle, as a half-written file would, so the content can be read
  // from disk but not parsed.
  ASSERT_TRUE(base::write_file_atomic(path, "{\"connectors\": [", {.create_parents = true}).has_value());
  // The load reports no error, only an empty store. Saving straight over the file would therefore
  // lose the old list, which is why the copy must exist afterwards.
  EXPECT_EQ(connectors_store_load(), ConnectorStore{});
  ASSERT_TRUE(connectors_store_save(sample_store()).has_value());
  int aside = 0;
  for (const auto& e : std::filesystem::directory_iterator(home_.app_data())) {
    if (e.path().filename().string().starts_with("connectors.json.unreadable-")) {
      ++aside;
      EXPECT_EQ(*base::read_file(e.path(), 1024), "{\"connectors\": [");
    }
  }
  EXPECT_EQ(aside, 1);
  EXPECT_TRUE(log.contains("[connectors] kept unreadable"));
}

TEST_F(ConnectorStoreTest, AFileThatCannotBeReadAtAllIsNotOverwritten) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  const auto path = home_.app_data() / "connectors.json";
  ASSERT_TRUE(base::write_file_atomic(path, "{}", {.create_parents = true}).has_value());
  ::chmod(path.c_str(), 0);
  EXPECT_EQ(connectors_store_load(), ConnectorStore{});
  // Unlike a file with bad content, this one cannot be opened to be examined, so the save fails
  // instead of replacing it.
  auto saved = connectors_store_save(sample_store());
  ASSERT_FALSE(saved.has_value());
  EXPECT_TRUE(saved.error().starts_with("Could not save connectors: ")) << saved.error();
  ::chmod(path.c_str(), 0600);
}

TEST_F(ConnectorStoreTest, ASaveIntoAFolderThatCannotBeMadeGivesTheSystemTextAlone) {
  ASSERT_TRUE(base::write_file_atomic(home_.home() / "blocker", "x").has_value());
  // "blocker" is a plain file, so no folder can be created beneath it, and the save fails before
  // it gets as far as writing.
  home_.env().set("HALVESTROM_HOME", (home_.home() / "blocker" / "below").string());
  auto saved = connectors_store_save(ConnectorStore{});
  ASSERT_FALSE(saved.has_value());
  EXPECT_FALSE(saved.error().starts_with("Could not save connectors")) << saved.error();
}

TEST(ConnectorMergedList, OrganisationConnectorsFirstWithTheirPreferences) {
  ConnectorStore store = sample_store();
  ConnectorPolicy policy = *store.policy;
  OrgConnector optional_one{9, "Wiki", "https://wiki.example.com", ConnectorAuthKind::oauth, {}, {}, "cid", "csecret", false};
  OrgConnector unset_one{10, "Mail", "https://mail.example.com", ConnectorAuthKind::none, {}, {}, {}, {}, false};
  policy.connectors.push_back(optional_one);
  policy.connectors.push_back(unset_one);
  // The preference tries to switch off a connector that the organisation requires, and must have
  // no effect.
  store.org_prefs["org-17"].enabled = false;  // required wins
  // The policy passed in is the one that counts: the two added connectors are missing from the
  // policy inside the store, yet the list has three organisation entries and one of the user's
  // own, 4 in all.
  const auto list = connectors_all(store, policy);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].id, "org-17");
  EXPECT_TRUE(list[0].enabled);
  EXPECT_TRUE(list[0].org && list[0].required);
  EXPECT_EQ(list[0].header_value, "secret-value");
  EXPECT_EQ(list[1].id, "org-9");
  // org-9 has a stored preference that switches it off, and it is not required.
  EXPECT_FALSE(list[1].enabled);
  EXPECT_EQ(list[1].always_allow, std::vector<std::string>{"read"});
  EXPECT_EQ(list[1].oauth_client, std::make_optional(std::make_pair(std::string("cid"), std::optional<std::string>("csecret"))));
  EXPECT_EQ(list[2].id, "org-10");
  // No preference is stored for org-10. An optional organisation connector then starts switched
  // off, although a ConnectorPrefs made with no arguments is enabled.
  EXPECT_FALSE(list[2].enabled);
  EXPECT_EQ(list[3].id, "u-0123456789");
  EXPECT_FALSE(list[3].org);
  EXPECT_EQ(list[3].disabled_tools, std::vector<std::string>{"delete"});
  EXPECT_EQ(connector_org_id(17), "org-17");
  const std::string id = connector_new_id();
  // Two characters for "u-" and ten hex digits make 12.
  EXPECT_EQ(id.size(), 12u);
  EXPECT_TRUE(id.starts_with("u-"));
  // The search starts at index 2 because the "u" of the prefix is not a hex digit itself.
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef", 2), std::string::npos);
}

TEST(ConnectorPolicyRefusal, RefusalsAndAllowlistPatterns) {
  const std::string kCustom = "Your organization only allows the connectors it set up.";
  const std::string kLocal = "Your organization does not allow connectors that run a command on this computer.";
  const std::string kList = "This connector is not on your organization's allowlist.";
  struct Case {
    // An empty list sets no limit. Once it has patterns, one must match, with case and surrounding
    // blanks ignored. In an address the star for the host stays within the host, so other.test
    // with example.com in its path is refused, and "mcp.example.com*" does not admit a longer host
    // that begins the same way. Addresses that carry a user name, cannot be parsed or are missing
    // are refused as well.
    std::vector<std::string> allowlist;
    bool custom;
    bool local;
    bool stdio;
    std::optional<std::string> url;
    // A program is matched by its whole command line: "srv" does not cover "srv --x", "srv *"
    // needs the space and so refuses a bare "srv", and "srv*" covers both. The dot in "a.b" stands
    // for itself and does not match "axb".
    std::optional<std::string> command;
    std::vector<std::string> args;
    // Only one reason is returned, and the ban on custom connectors comes first: the first case
    // breaks both rules and expects kCustom.
    std::optional<std::string> refusal;
  };
  const std::vector<Case> cases = {
      {{}, false, false, true, {}, "srv", {}, kCustom},
      {{}, false, true, false, "https://a.test", {}, {}, kCustom},
      {{}, true, false, true, {}, "srv", {}, kLocal},
      {{}, true, false, false, "https://a.test", {}, {}, std::nullopt},
      {{"https://*.example.com/*"}, true, true, false, "https://mcp.example.com/x", {}, {}, std::nullopt},
      {{"https://*.example.com/*"}, true, true, false, "  HTTPS://MCP.EXAMPLE.COM/X  ", {}, {}, std::nullopt},
      {{"https://*.example.com/*"}, true, true, false, "https://example.com/x", {}, {}, kList},
      {{"https://*.example.com/*"}, true, true, false, "https://other.test/x.example.com/y", {}, {}, kList},
      {{"https://*.example.com/*"}, true, true, false, "https://user:pw@mcp.example.com/x", {}, {}, kList},
      {{"https://*"}, true, true, false, "not a url", {}, {}, kList},
      {{"https://*/*"}, true, true, false, "https://a.test", {}, {}, std::nullopt},
      {{"https://*"}, true, true, false, {}, {}, {}, kList},
      {{"https://mcp.example.com*"}, true, true, false, "https://mcp.example.com/x", {}, {}, std::nullopt},
      {{"https://mcp.example.com*"}, true, true, false, "https://mcp.example.com.evil.test/x", {}, {}, kList},
      {{"srv"}, true, true, true, {}, "srv", {}, std::nullopt},
      {{"srv"}, true, true, true, {}, "srv", {"--x"}, kList},
      {{"srv *"}, true, true, true, {}, "srv", {"--x", "y"}, std::nullopt},
      {{"srv *"}, true, true, true, {}, "srv", {}, kList},
      {{"a.b"}, true, true, true, {}, "axb", {}, kList},
      {{"  SRV  "}, true, true, true, {}, " srv ", {}, std::nullopt},
      {{"x", "srv*"}, true, true, true, {}, "srv", {"a"}, std::nullopt},
  };
  for (const auto& c : cases) {
    ConnectorPolicy policy{c.custom, c.local, c.allowlist, {}, false};
    EXPECT_EQ(connector_policy_refusal(policy, c.stdio, c.url, c.command, c.args), c.refusal)
        << c.url.value_or("") << c.command.value_or("");
  }
  // The separating space stays even when there is no command, so the line begins with a blank.
  EXPECT_EQ(connector_command_line(std::nullopt, {"a"}), " a");
  // Text of blanks alone becomes no value at all, while " a " is only trimmed.
  EXPECT_EQ(text_trimmed_or_none(std::string("  ")), std::nullopt);
  EXPECT_EQ(text_trimmed_or_none(std::string(" a ")), "a");
}

}  // namespace
}  // namespace pelnor::connectors_test
