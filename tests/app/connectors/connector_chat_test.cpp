// The connectors offered to the chat: which ones, their slugs, their usable tools and errors.
#include <gtest/gtest.h>

#include "base/json.h"
#include "connectors/connector_chat.h"
#include "connectors/connector_store.h"
#include "connector_records.h"
#include "connectors_fixture.h"
#include "fake_mcp_server.h"

namespace pelnor::connectors_test {
namespace {

using namespace connectors;
using base::json::Json;

using ConnectorsCommandsChat = ConnectorsFixture;

TEST_F(ConnectorsCommandsChat, NoConnectorsGiveAnEmptyList) {
  EXPECT_EQ(base::json::write(chat_connectors_json(run(connectors_chat_tools(state_, rt_, app())))), "[]");
}

// Six connectors go in and three come out: the required one of the organisation first, then the
// user's own in stored order. A connector that can't be reached stays in the list with its error,
// while those switched off or not offered are left out.
TEST_F(ConnectorsCommandsChat, OfferedConnectorsTheirToolsAndErrors) {
  FakeMcpServer first, second;
  first.pages = 2;  // tool-1, tool-2
  first.install(fake_, "/one");
  second.install(fake_, "/two");
  // Fields not set here keep their defaults. u-2 shows that a connector with default prefs is
  // offered.
  auto user = [&](std::string id, std::string name, std::string url) {
    StoredConnector c;
    c.id = std::move(id);
    c.name = std::move(name);
    c.url = std::move(url);
    return c;
  };
  ConnectorStore store;
  store.connectors.push_back(user("u-1", "GitHub", url("/one")));
  // The first list hides tools and the second allows them without asking. So tool-2 is missing
  // from the result and tool-1 has always_allow true, while "ghost" matches no served tool and has
  // no effect.
  store.connectors.back().prefs = {true, {"tool-2", "ghost"}, {"tool-1"}};
  store.connectors.push_back(user("u-2", "GitHub", "http://127.0.0.1:1/unreachable"));
  store.connectors.push_back(user("u-3", "Off", url("/two")));
  store.connectors.back().prefs.enabled = false;
  StoredConnector local = user("u-4", "Local", "");
  // A stdio connector has a command in place of a URL. This one is absent from the result although
  // its prefs are the defaults.
  local.kind = ConnectorKind::stdio;
  local.url.reset();
  local.command = "true";
  store.connectors.push_back(local);
  store.policy = ConnectorPolicy{true, false, {}, {org_connector(5, "Required", url("/two"), true),
                                                   org_connector(6, "Optional", url("/two"))},
                                 false};
  // Switching off a required connector has no effect, so org-5 is still offered. org-6 is
  // optional, has no prefs and is not.
  store.org_prefs["org-5"] = ConnectorPrefs{false, {}, {}};
  ASSERT_TRUE(connectors_store_save(store).has_value());

  auto chat = run(connectors_chat_tools(state_, rt_, app()));
  ASSERT_EQ(chat.size(), 3u);
  EXPECT_EQ(chat[0].id, "org-5");
  EXPECT_EQ(chat[0].slug, "required");
  // Both names give the slug "github", so the second gets a number. Slugs stay unique even when
  // one of the two connectors fails.
  EXPECT_EQ(chat[1].slug, "github");
  EXPECT_EQ(chat[2].slug, "github2");
  const Json text = Json::parse(base::json::write(chat_connectors_json(chat)));
  EXPECT_EQ(text[1], (Json{{"id", "u-1"},
                           {"name", "GitHub"},
                           {"slug", "github"},
                           {"tools", Json::array({{{"name", "tool-1"},
                                                   {"description", ""},
                                                   {"input_schema", {{"type", "object"}}},
                                                   {"read_only", false},
                                                   {"always_allow", true}}})},
                           {"error", nullptr}}));
  EXPECT_EQ(text[0]["tools"].size(), 1u);
  EXPECT_TRUE(text[0]["error"].is_null());
  // A failed connection gives an empty tool list and an error text, and leaves the other
  // connectors' results intact.
  EXPECT_TRUE(text[2]["tools"].empty());
  EXPECT_TRUE(text[2]["error"].get<std::string>().starts_with("Could not reach the connector: ")) << text[2];
  // The keys come in the record's order.
  EXPECT_TRUE(base::json::write(chat_connectors_json(chat)).starts_with(R"([{"id":"org-5","name":"Required","slug":"required","tools":[{"name":"tool-1","description":"","input_schema")"));

  // The second listing answers from the cache.
  const int listed = first.list_requests;
  run(connectors_chat_tools(state_, rt_, app()));
  EXPECT_EQ(first.list_requests, listed);
}

}  // namespace
}  // namespace pelnor::connectors_test
