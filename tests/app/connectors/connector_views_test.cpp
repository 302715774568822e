// The connectors state as the page sees it, chat slugs and the tool text limit.
#include <gtest/gtest.h>

#include "base/json.h"
#include "connectors/connector_store.h"
#include "connectors/connector_views.h"
#include "connectors_fixture.h"

namespace pelnor::connectors_test {
namespace {

using namespace connectors;
using base::json::Json;

StoredConnector user(std::string id, std::string name) {
  StoredConnector c;
  c.id = std::move(id);
  c.name = std::move(name);
  // Reads c.id and not the parameter, which was moved from above and no longer holds the id.
  c.url = "https://" + c.id + ".example/mcp";
  return c;
}

using ConnectorsCommandsViews = ConnectorsFixture;

// Compares the whole text, so key order, explicit nulls and the order of the connectors are all
// part of what the page may rely on. The organisation's connector comes before the user's own.
TEST_F(ConnectorsCommandsViews, StateDocumentGolden) {
  ConnectorStore store;
  StoredConnector local = user("u-0000000001", "Files");
  local.kind = ConnectorKind::stdio;
  // A command connector has no address, and user() has just set one; left in place it would show
  // up in the expected "url":null.
  local.url.reset();
  local.command = "npx";
  local.args = {"-y", "files"};
  local.env_keys = {"TOKEN"};
  local.prefs.disabled_tools = {"write"};
  local.prefs.always_allow = {"read"};
  local.imported_from = "Cursor";
  store.connectors.push_back(local);
  // The values are positional: the second, false, comes out as allow_local and is what blocks
  // "Files". The organisation's number 7 becomes the id "org-7", and its "k" appears nowhere in
  // the text.
  store.policy = ConnectorPolicy{true, false, {"https://*"}, {OrgConnector{7, "Wiki", "https://wiki.example/mcp",
                                                                         ConnectorAuthKind::header, "X-Key", "k",
                                                                         std::nullopt, std::nullopt, true}},
                                 true};
  // The state is built from what connectors_sync_org returns, and that call is not handed this
  // variable, so the store has to be saved first.
  ASSERT_TRUE(connectors_store_save(store).has_value());
  connector_secrets_set("u-0000000001", Secret{std::nullopt, {{"TOKEN", "t"}}, std::nullopt});
  {
    // The maps are shared state and are written under their lock. The braces let go of it before
    // the sync below, which is given the same state_.
    auto held = state_.connectors_lock.acquire_blocking();
    state_.maps.tools["u-0000000001"] = {{"read", "Reads", Json::object(), true}, {"write", "", Json::object(), false}};
    // A blocked connector still carries its last error: the text expects status "blocked" together
    // with "gone".
    state_.maps.errors["u-0000000001"] = "gone";
  }
  const std::string text = base::json::write(connectors_state_json(run(connectors_sync_org(state_, rt_, app(), false))));
  EXPECT_EQ(text,
            R"({"policy":{"managed":true,"allow_custom":true,"allow_local":false,"allowlist":["https://*"]},)"
            R"("connectors":[{"id":"org-7","name":"Wiki","kind":"http","url":"https://wiki.example/mcp","command":null,)"
            R"("args":[],"env_keys":[],"auth":"header","header_name":"X-Key","oauth_client_id":null,"has_secret":false,)"
            R"("signed_in":false,"org":true,"required":true,"enabled":true,"allowed":true,"refusal":null,)"
            R"("imported_from":null,"status":"idle","error":null,"tools":null},)"
            R"({"id":"u-0000000001","name":"Files","kind":"stdio","url":null,"command":"npx","args":["-y","files"],)"
            R"("env_keys":["TOKEN"],"auth":"none","header_name":null,"oauth_client_id":null,"has_secret":true,)"
            R"("signed_in":false,"org":false,"required":false,"enabled":true,"allowed":false,)"
            R"("refusal":"Your organization does not allow connectors that run a command on this computer.",)"
            R"("imported_from":"Cursor","status":"blocked","error":"gone","tools":[)"
            R"({"name":"read","description":"Reads","read_only":true,"enabled":true,"always_allow":true},)"
            R"({"name":"write","description":"","read_only":false,"enabled":false,"always_allow":false}]}]})");
}

// Pins which state wins when several hold at once: blocked beats off, off beats an error, sign_in
// beats an error, an error beats connected, and idle is what remains.
TEST_F(ConnectorsCommandsViews, StatusPrecedence) {
  const ConnectorPolicy closed{false, true, {}, {}, false};
  const ConnectorPolicy open = connector_policy_open();
  auto entry = [](bool enabled, bool org) {
    ConnectorEntry e;
    e.id = "c";
    e.name = "C";
    e.url = "https://c.example";
    e.enabled = enabled;
    e.org = org;
    return e;
  };
  // Its presence in the sessions map under the connector's id is what separates "connected" from
  // "idle"; the rows share this one.
  auto session = std::make_shared<ConnectorSession>(rt_);
  struct Case {
    const char* name;
    ConnectorEntry e;
    const ConnectorPolicy* policy;
    bool sign_in, error, running;
    std::string want;
  };
  const Case cases[] = {
      {"blocked over off and running", entry(false, false), &closed, false, true, true, "blocked"},
      {"organisation connectors are never blocked", entry(true, true), &closed, false, false, true, "connected"},
      {"off with an error", entry(false, false), &open, false, true, false, "off"},
      {"sign_in over error", entry(true, false), &open, true, true, true, "sign_in"},
      {"error over connected", entry(true, false), &open, false, true, true, "error"},
      {"connected", entry(true, false), &open, false, false, true, "connected"},
      {"idle", entry(true, false), &open, false, false, false, "idle"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectorsMaps maps;
    // The key alone asks for sign-in; the value stored under it may be empty.
    if (c.sign_in) maps.sign_in["c"] = std::nullopt;
    if (c.error) maps.errors["c"] = "boom";
    if (c.running) maps.sessions["c"] = session;
    const ConnectorView v = connector_view(c.e, *c.policy, Secret{}, maps);
    EXPECT_EQ(v.status, c.want);
    // The error is passed on whatever the status says, so the "off with an error" row still
    // expects "boom".
    EXPECT_EQ(v.error, c.error ? std::optional<std::string>("boom") : std::nullopt);
    EXPECT_EQ(v.refusal.has_value(), c.want == "blocked");
  }
}

// Covers where has_secret may come from: the header value sent with an organisation's connector,
// or the user's stored secret. A header name without a value is not enough, and OAuth tokens count
// as signed in.
TEST_F(ConnectorsCommandsViews, SecretsAndToolLists) {
  ConnectorEntry org;
  org.id = "org-1";
  org.org = true;
  org.header_value = "from-org";
  ConnectorEntry mine;
  mine.id = "u-1";
  mine.header_name = "X-Key";
  ConnectorsMaps maps;
  EXPECT_TRUE(connector_view(org, connector_policy_open(), Secret{}, maps).has_secret);
  const auto bare = connector_view(mine, connector_policy_open(), Secret{}, maps);
  EXPECT_FALSE(bare.has_secret);
  EXPECT_FALSE(bare.signed_in);
  EXPECT_FALSE(bare.tools.has_value());
  EXPECT_TRUE(connector_view(mine, connector_policy_open(), Secret{"v", {}, std::nullopt}, maps).has_secret);
  EXPECT_TRUE(connector_view(mine, connector_policy_open(), Secret{std::nullopt, {}, OAuthTokens{}}, maps).signed_in);
  // An entry with no tools differs from no entry: the first gives an empty list, the second no
  // list at all.
  maps.tools["u-1"] = {};
  const auto listed = connector_view(mine, connector_policy_open(), Secret{}, maps);
  ASSERT_TRUE(listed.tools.has_value());
  EXPECT_TRUE(listed.tools->empty());
}

TEST(ConnectorsCommandsSlug, Slugs) {
  std::vector<std::string> given;
  // Adds each slug to the taken ones before the next call, so the expectations below depend on
  // their order.
  auto next = [&](std::string_view name) {
    given.push_back(connector_chat_slug(name, given));
    return given.back();
  };
  EXPECT_EQ(next("GitHub"), "github");
  EXPECT_EQ(next("GitHub"), "github2");
  EXPECT_EQ(next("git hub!"), "git_hub");
  // A name with no usable letter falls back to "connector", which is numbered like any other
  // repeat.
  EXPECT_EQ(next("Почта"), "connector");
  EXPECT_EQ(next("日本語"), "connector2");
  EXPECT_EQ(next("ABCDEFGHIJKLMNOPQRSTUVWXY"), "abcdefghijklmnopqrst");
  // Nineteen letters and the underscore for the space fill the 20 places. The underscore stays, so
  // trimming the ends happens before the cut.
  EXPECT_EQ(next("abcdefghijklmnopqrs tail"), "abcdefghijklmnopqrs_");
  // A run of unusable characters becomes one underscore: two spaces and "Ü" give a single "_".
  // Runs at either end are dropped.
  EXPECT_EQ(next("__Straße  Ünïcode--"), "stra_e_n_code");
  // "İ" in lower case is "i" followed by a combining dot, and that dot turns into the underscore.
  EXPECT_EQ(next("İstanbul"), "i_stanbul");
}

TEST(ConnectorsCommandsSlug, ToolTextLimit) {
  const std::string exact(kToolTextMax, 'a');
  EXPECT_EQ(connector_tool_text_limit(exact), exact);
  std::string wide;
  // "é" takes two bytes in UTF-8, so this text is twice the limit in bytes and passes because
  // characters are counted.
  for (std::size_t i = 0; i < kToolTextMax; ++i) wide += "é";
  EXPECT_EQ(connector_tool_text_limit(wide), wide);
  EXPECT_EQ(connector_tool_text_limit(wide + "x"),
            wide + "\n\n[Cut off: the connector returned more than 24000 characters. Ask it for less, for example "
                   "with a filter or a smaller range.]");
}

}  // namespace
}  // namespace pelnor::connectors_test
