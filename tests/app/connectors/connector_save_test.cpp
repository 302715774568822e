// Saving a connector from the page's form, and the preference, sign-out and removal changes.
#include <gtest/gtest.h>

#include "base/fs.h"
#include "base/json.h"
#include "connectors/connector_changes.h"
#include "connectors/connector_save.h"
#include "connectors/connector_store.h"
#include "connector_records.h"
#include "connectors_fixture.h"

namespace pelnor::connectors_test {
namespace {

using namespace connectors;
using base::json::Json;

// Sends forms through the same JSON reading and save command for each test, then checks the three
// places a save touches: the stored file, the secrets, and the maps of live state.
class ConnectorsCommandsSave : public ConnectorsFixture {
 protected:
  // The prefix keeps a form that could not be read apart from one the save refused, so a test that
  // expects a refusal cannot pass on a bad form.
  base::Result<std::string> save(Json form) {
    auto input = base::json::read_value<SaveInput>(form);
    if (!input) return base::fail("unreadable: " + input.error());
    return run(connectors_save(state_, rt_, app(), std::move(*input)));
  }
  ConnectorStore stored() { return connectors_store_load(); }
  // Loads the store again on each call and returns a reference into last_, so the next call
  // overwrites what an earlier reference pointed to. An empty store makes at(0) throw.
  const StoredConnector& only() {
    last_ = stored();
    EXPECT_EQ(last_.connectors.size(), 1u);
    return last_.connectors.at(0);
  }
  // Gives the id an entry in all four maps, so a later absence proves that the command removed it.
  // The lock is released on return, before any command runs.
  void put_session_and_error(const std::string& id) {
    auto held = state_.connectors_lock.acquire_blocking();
    state_.maps.sessions[id] = std::make_shared<ConnectorSession>(rt_);
    state_.maps.tools[id] = {};
    state_.maps.errors[id] = "old failure";
    state_.maps.sign_in[id] = std::nullopt;
  }
  ConnectorStore last_;
};

TEST_F(ConnectorsCommandsSave, ChecksInOrder) {
  struct Case {
    Json form;
    std::string want;
  };
  // Some forms have more than one fault, and the first check decides: the blank name also lacks a
  // URL, yet only the name is reported. Blank means nothing left after trimming, tabs included.
  const Case cases[] = {
      {{{"name", "   "}, {"kind", "http"}}, "Give the connector a name."},
      {{{"name", "A"}, {"kind", "stdio"}, {"command", " \t"}}, "Enter the command that starts the server."},
      {{{"name", "A"}, {"kind", "http"}}, "Enter the server's URL."},
      {{{"name", "A"}, {"kind", "http"}, {"url", "not a url"}}, "That URL is not valid."},
      {{{"name", "A"}, {"kind", "http"}, {"url", "ftp://files.example/"}}, "The URL must start with https://."},
  };
  for (const auto& c : cases) EXPECT_EQ(save(c.form).error(), c.want) << c.form.dump();
  EXPECT_TRUE(stored().connectors.empty());
  // The scheme is compared without regard to case, and plain http is accepted as well.
  EXPECT_TRUE(save({{"name", "Plain"}, {"kind", "http"}, {"url", "HTTP://plain.example/mcp"}}).has_value());
}

TEST_F(ConnectorsCommandsSave, WritesTheConnectorAndItsSecretsApart) {
  // Names, URL, header fields and variable names are trimmed, and a variable without a name is
  // dropped. The command and arguments are ignored for an HTTP connector, and a blank client id
  // counts as none.
  auto id = save({{"name", " Search "},
                  {"kind", "http"},
                  {"url", " https://search.example/mcp "},
                  {"command", "ignored"},
                  {"args", {"x"}},
                  {"env", {{" KEY ", "typed"}, {"", "dropped"}, {"B", ""}}},
                  {"auth", "header"},
                  {"header_name", " X-Api-Key "},
                  {"header_value", " secret "},
                  {"oauth_client_id", "  "}});
  ASSERT_TRUE(id.has_value()) << id.error();
  EXPECT_TRUE(id->starts_with("u-"));
  // "u-" and ten more characters.
  EXPECT_EQ(id->size(), 12u);
  StoredConnector want;
  want.id = *id;
  want.name = "Search";
  want.url = "https://search.example/mcp";
  want.env_keys = {"B", "KEY"};
  want.auth = ConnectorAuthKind::header;
  want.header_name = "X-Api-Key";
  EXPECT_EQ(only(), want);
  // B is new, so its blank value has nothing to fall back on and is stored as an empty string.
  EXPECT_EQ(connector_secrets_get(*id), (Secret{"secret", {{"B", ""}, {"KEY", "typed"}}, std::nullopt}));
  const std::string file = base::read_file(home_.app_data() / "connectors.json", 1 << 20).value();
  EXPECT_EQ(file.find("secret"), std::string::npos);
  EXPECT_EQ(file.find("typed"), std::string::npos);

  // Edit: the switch, tool preferences and origin stay; a blank value keeps the stored one.
  last_.connectors[0].prefs = {false, {"t1"}, {"t2"}};
  last_.connectors[0].imported_from = "Cursor";
  ASSERT_TRUE(connectors_store_save(last_).has_value());
  // B now has a stored value, and tokens exist, so the edit below has something to keep or lose.
  connector_secrets_set(*id, Secret{"secret", {{"B", "kept"}, {"KEY", "typed"}}, access_only("at")});
  put_session_and_error(*id);
  // The form's variables replace the whole set: B is blank and keeps "kept", while KEY is absent
  // and goes. The missing header value keeps the stored one because authentication is still by
  // header.
  ASSERT_TRUE(save({{"id", *id}, {"name", "Search"}, {"kind", "http"}, {"url", "https://search.example/v2"},
                    {"env", {{"B", ""}}}, {"auth", "header"}})
                  .has_value());
  EXPECT_EQ(only().prefs, (ConnectorPrefs{false, {"t1"}, {"t2"}}));
  EXPECT_EQ(only().imported_from, "Cursor");
  EXPECT_EQ(only().url, "https://search.example/v2");
  EXPECT_EQ(connector_secrets_get(*id), (Secret{"secret", {{"B", "kept"}}, access_only("at")}));
  {
    // An edit drops the session, tools and error that belonged to the old settings, but leaves the
    // sign-in entry alone.
    auto held = state_.connectors_lock.acquire_blocking();
    EXPECT_FALSE(state_.maps.sessions.contains(*id));
    EXPECT_FALSE(state_.maps.tools.contains(*id));
    EXPECT_FALSE(state_.maps.errors.contains(*id));
    EXPECT_TRUE(state_.maps.sign_in.contains(*id));
  }
  // Leaving header authentication drops the header value; the tokens stay.
  ASSERT_TRUE(save({{"id", *id}, {"name", "Search"}, {"kind", "http"}, {"url", "https://search.example/v2"}}).has_value());
  // This form names no variables, so B goes too.
  EXPECT_EQ(connector_secrets_get(*id), (Secret{std::nullopt, {}, access_only("at")}));
}

TEST_F(ConnectorsCommandsSave, KindsIdsAndPolicy) {
  // An id without the "u-" prefix is not taken over; a new one is made. A stdio connector loses
  // its URL and its authentication becomes none, whatever the form says. The command is trimmed,
  // but arguments are kept exactly, spaces and empty ones included.
  auto local = save({{"id", "org-3"}, {"name", "Local"}, {"kind", "stdio"}, {"command", " npx "}, {"args", {" -y", ""}},
                     {"url", "https://ignored.example"}, {"auth", "oauth"}});
  ASSERT_TRUE(local.has_value()) << local.error();
  EXPECT_TRUE(local->starts_with("u-"));
  EXPECT_EQ(only().command, "npx");
  EXPECT_EQ(only().args, (std::vector<std::string>{" -y", ""}));
  EXPECT_EQ(only().url, std::nullopt);
  EXPECT_EQ(only().auth, ConnectorAuthKind::none);
  // The prefix alone is enough for an id to be kept, even when the store has no such connector.
  EXPECT_EQ(save({{"id", "u-"}, {"name", "Kept"}, {"kind", "http"}, {"url", "https://k.example"}}).value(), "u-");

  ConnectorStore store = stored();
  // The second flag governs connectors that run a command. The refusal must leave the saved store
  // unchanged.
  store.policy = ConnectorPolicy{true, false, {}, {}, false};
  ASSERT_TRUE(connectors_store_save(store).has_value());
  EXPECT_EQ(save({{"name", "Other"}, {"kind", "stdio"}, {"command", "uvx"}}).error(),
            "Your organization does not allow connectors that run a command on this computer.");
  EXPECT_EQ(stored(), store);
}

TEST_F(ConnectorsCommandsSave, ToolAndConnectorSwitches) {
  ConnectorStore store;
  StoredConnector mine;
  mine.id = "u-0000000001";
  mine.name = "Mine";
  mine.url = "https://mine.example";
  store.connectors.push_back(mine);
  // The organization requires org-1 and merely offers org-2, which decides how their switches
  // behave below.
  store.policy = ConnectorPolicy{true, true, {}, {org_connector(1, "Req", "https://r.example", true),
                                                  org_connector(2, "Opt", "https://o.example")},
                                 false};
  ASSERT_TRUE(connectors_store_save(store).has_value());
  // An absent value leaves that tool preference as it is, so each one can be changed alone.
  auto tool = [&](std::string id, std::optional<bool> enabled, std::optional<bool> always) {
    return run(connectors_set_tool(state_, rt_, std::move(id), "t", enabled, always));
  };
  ASSERT_TRUE(tool("u-0000000001", false, std::nullopt).has_value());
  // Turning the tool off twice must still list it once.
  ASSERT_TRUE(tool("u-0000000001", false, std::nullopt).has_value());
  EXPECT_EQ(stored().connectors[0].prefs.disabled_tools, std::vector<std::string>{"t"});
  ASSERT_TRUE(tool("u-0000000001", std::nullopt, true).has_value());
  // The two lists are independent: a tool can be off and always allowed at the same time.
  EXPECT_EQ(stored().connectors[0].prefs, (ConnectorPrefs{true, {"t"}, {"t"}}));
  ASSERT_TRUE(tool("u-0000000001", true, false).has_value());
  EXPECT_EQ(stored().connectors[0].prefs, (ConnectorPrefs{true, {}, {}}));

  ASSERT_TRUE(tool("org-2", std::nullopt, std::nullopt).has_value());
  // Even a call that changes nothing creates the entry, and an optional organization connector
  // starts switched off.
  EXPECT_EQ(stored().org_prefs.at("org-2"), (ConnectorPrefs{false, {}, {}}));
  // An "org-" id is accepted without being in the policy; an id that is neither that nor a stored
  // connector is refused.
  ASSERT_TRUE(tool("org-99", false, std::nullopt).has_value());
  EXPECT_EQ(stored().org_prefs.at("org-99"), (ConnectorPrefs{false, {"t"}, {}}));
  EXPECT_EQ(tool("x", false, std::nullopt).error(), "No such connector.");

  auto enable = [&](std::string id, bool on) { return run(connectors_set_enabled(state_, rt_, std::move(id), on)); };
  put_session_and_error("org-1");
  // Switching off a required connector reports success, yet its preference stays on.
  ASSERT_TRUE(enable("org-1", false).has_value());
  EXPECT_TRUE(stored().org_prefs.at("org-1").enabled);
  ASSERT_TRUE(enable("org-2", true).has_value());
  EXPECT_TRUE(stored().org_prefs.at("org-2").enabled);
  ASSERT_TRUE(enable("org-2", false).has_value());
  EXPECT_FALSE(stored().org_prefs.at("org-2").enabled);
  EXPECT_EQ(enable("u-unknown", false).error(), "No such connector.");
  {
    auto held = state_.connectors_lock.acquire_blocking();
    EXPECT_FALSE(state_.maps.sessions.contains("org-1"));  // stopped once even though it stays on
    EXPECT_TRUE(state_.maps.errors.contains("org-1"));
  }
}

TEST_F(ConnectorsCommandsSave, SignOutAndRemoval) {
  ASSERT_TRUE(save({{"id", "u-0000000001"}, {"name", "Mine"}, {"kind", "http"}, {"url", "https://m.example"}}).has_value());
  // All three parts are filled in so that sign-out can be seen to clear the tokens only.
  connector_secrets_set("u-0000000001", Secret{"h", {{"E", "v"}}, access_only("at")});
  put_session_and_error("u-0000000001");
  run(connectors_sign_out(state_, rt_, "u-0000000001"));
  EXPECT_EQ(connector_secrets_get("u-0000000001"), (Secret{"h", {{"E", "v"}}, std::nullopt}));
  // Signing out an unknown id has to finish quietly.
  run(connectors_sign_out(state_, rt_, "never-known"));

  EXPECT_EQ(run(connectors_remove(state_, rt_, "org-1")).error(), "Your organization manages this connector.");
  // Only ids that begin with "u-" can be removed; "u" lacks the hyphen and is treated as the
  // organization's.
  EXPECT_EQ(run(connectors_remove(state_, rt_, "u")).error(), "Your organization manages this connector.");
  // Removing an unknown "u-" id succeeds and leaves the stored connector in place, so a repeated
  // removal is harmless.
  ASSERT_TRUE(run(connectors_remove(state_, rt_, "u-elsewhere")).has_value());
  EXPECT_EQ(stored().connectors.size(), 1u);
  // Filled again after the sign-out, so the checks below test the removal alone.
  put_session_and_error("u-0000000001");
  ASSERT_TRUE(run(connectors_remove(state_, rt_, "u-0000000001")).has_value());
  EXPECT_TRUE(stored().connectors.empty());
  EXPECT_EQ(connector_secrets_get("u-0000000001"), Secret{});
  auto held = state_.connectors_lock.acquire_blocking();
  for (const std::string id : {"u-0000000001"}) {
    EXPECT_FALSE(state_.maps.sessions.contains(id));
    EXPECT_FALSE(state_.maps.tools.contains(id));
    EXPECT_FALSE(state_.maps.errors.contains(id));
    // Removal also clears the sign-in entry, which an edit keeps.
    EXPECT_FALSE(state_.maps.sign_in.contains(id));
  }
}

}  // namespace
}  // namespace pelnor::connectors_test
