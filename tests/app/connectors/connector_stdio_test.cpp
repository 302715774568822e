// The stdio transport and connecting program connectors, on a fixture program.
#include <gtest/gtest.h>

#include <string>

#include "base/json.h"
#include "connectors/connector_connect.h"
#include "connectors/connector_helpers.h"
#include "connectors/connector_session.h"
#include "connectors_fixture.h"

namespace pelnor::connectors_test {
namespace {

using namespace connectors;
using base::json::Json;

// Runs program connectors against a shell script whose argument selects how it behaves: answering
// normally, staying silent, exiting and so on. The tests go through connector_connect or
// connectors_list_tools, which keep sessions, tools and the last error in state_.maps under the
// connector's id, so each test uses ids of its own. Long time limits pass on the fixture's clock
// by auto-advance and are not waited out.
class ConnectorStdioTest : public ConnectorsFixture {
 protected:
  static std::string fixture() {
    return (testing::source_dir() / "tests" / "app" / "connectors" / "fixtures" / "stdio_server.sh").string();
  }
  ConnectorEntry entry(std::string id, std::string mode) {
    ConnectorEntry e;
    e.id = std::move(id);
    e.name = "Local";
    e.kind = ConnectorKind::stdio;
    e.command = fixture();
    e.args = {std::move(mode)};
    return e;
  }
};

TEST_F(ConnectorStdioTest, ListsPagesPastBannersNotificationsServerRequestsAndArrays) {
  auto e = entry("u-0000000101", "normal");
  auto tools = run(connectors_list_tools(state_, rt_, e, ConnectorPolicy{}));
  ASSERT_TRUE(tools.has_value()) << tools.error();
  ASSERT_EQ(tools->size(), 2u);
  EXPECT_EQ((*tools)[0], (ConnectorTool{"a", "", Json(), false}));
  EXPECT_EQ((*tools)[1], (ConnectorTool{"b", "", Json{{"type", "object"}}, true}));
  // The session stays; its next request has id 4 (initialize 1, two pages 2 and 3).
  auto session = run(connector_connect(state_, rt_, e, ConnectorPolicy{}));
  ASSERT_TRUE(session.has_value());
  EXPECT_EQ((*session)->next_id.load(), 4u);
  EXPECT_EQ(run(connector_request(*session, "tools/call", Json::object())).error().text, "tools/call: Method not found");
  EXPECT_EQ(run(connector_request(*session, "ping", Json::object())).error().text, "ping: unknown error");
  run(connector_session_stop(state_, e.id));
  run(connector_session_stop(state_, e.id));  // twice is harmless
  EXPECT_FALSE(state_.maps.sessions.contains(e.id));
  // The test still holds the session after the stop removed it from the map, so a late write must
  // come back as an error.
  auto written = run(connector_stdio_write(*session, Json::object()));
  ASSERT_FALSE(written.has_value());
  EXPECT_TRUE(written.error().starts_with("The server stopped: ")) << written.error();
}

TEST_F(ConnectorStdioTest, AStringIdNeverMatchesAndTheRequestTimesOutAfter120Seconds) {
  auto e = entry("u-0000000102", "string-id");
  auto session = run(connector_connect(state_, rt_, e, ConnectorPolicy{}));
  ASSERT_TRUE(session.has_value()) << session.error();
  // Auto-advance starts only after connecting, so the handshake's own time limit is not run down
  // and just the request can time out.
  clock_.set_auto_advance(true, std::chrono::milliseconds(300));
  const auto before = clock_.now();
  EXPECT_EQ(run(connector_request(*session, "tools/list", Json::object())).error().text, "tools/list timed out.");
  EXPECT_GE(clock_.now() - before, std::chrono::seconds(120));
}

TEST_F(ConnectorStdioTest, AServerThatNeverAnswersFailsTheHandshakeAfter20Seconds) {
  clock_.set_auto_advance(true, std::chrono::milliseconds(300));
  auto e = entry("u-0000000103", "silent");
  EXPECT_EQ(run(connector_connect(state_, rt_, e, ConnectorPolicy{})).error(), "The server did not answer in time.");
  // The same text is kept under the connector's id, so the failure can be looked up after the call
  // has returned.
  EXPECT_EQ(state_.maps.errors.at(e.id), "The server did not answer in time.");
}

TEST_F(ConnectorStdioTest, AChildThatExitsMidRequestEndsItAtOnce) {
  auto e = entry("u-0000000104", "exit");
  auto tools = run(connectors_list_tools(state_, rt_, e, ConnectorPolicy{}));
  // The clock is not advancing here, so the error must come from the program's exit and not from a
  // time limit.
  EXPECT_EQ(tools.error(), "The server stopped.");
  EXPECT_EQ(state_.maps.errors.at(e.id), "The server stopped.");
}

TEST_F(ConnectorStdioTest, StartFailuresAndTheChildsEnvironment) {
  auto missing = entry("u-0000000105", "normal");
  missing.command = "pelnor-no-such-program";
  auto failed = run(connector_connect(state_, rt_, missing, ConnectorPolicy{}));
  EXPECT_TRUE(failed.error().starts_with("Could not start pelnor-no-such-program: ")) << failed.error();
  EXPECT_EQ(state_.maps.errors.at(missing.id), failed.error());
  // This copy has no command at all, which gets its own message instead of a failed start.
  auto no_command = missing;
  no_command.command.reset();
  EXPECT_EQ(run(connector_connect(state_, rt_, no_command, ConnectorPolicy{})).error(), "This connector has no command.");
  // The program does not exist either, but the policy is checked before a start is tried, so its
  // refusal is the one returned.
  EXPECT_EQ(run(connector_connect(state_, rt_, missing, ConnectorPolicy{true, false, {}, {}, false})).error(),
            "Your organization does not allow connectors that run a command on this computer.");

  // PATH from the secrets does not reach the child; the Hub's session values never do.
  home_.env().set("HALVESTROM_SESSION_TOKEN", "hub-secret");
  auto e = entry("u-0000000106", "env");
  connector_secrets_set(e.id, Secret{.env = {{"PATH", "/bogus"}, {"SECRET_VALUE", "s3"}}});
  auto tools = run(connectors_list_tools(state_, rt_, e, ConnectorPolicy{}));
  ASSERT_TRUE(tools.has_value()) << tools.error();
  ASSERT_EQ(tools->size(), 1u);
  // The tool's name carries what the child saw: the path the connector code chose instead of
  // /bogus, the value from the secrets, and "unset" for the session token that the Hub's
  // environment holds.
  EXPECT_EQ((*tools)[0].name, connector_child_path() + "|s3|unset");
}

TEST_F(ConnectorStdioTest, ThreeConnectorsWithTheSecondFailingKeepTheirOrder) {
  auto first = entry("u-0000000107", "normal");
  auto second = entry("u-0000000108", "exit");
  auto third = entry("u-0000000109", "normal");
  // Results stand at the position of their entry, so a failure in the middle shifts nothing and
  // does not stop the third. Only the connectors that succeeded leave tools in the map.
  auto outcomes = run(connectors_list_tools_all(state_, rt_, {first, second, third}, ConnectorPolicy{}));
  ASSERT_EQ(outcomes.size(), 3u);
  EXPECT_TRUE(outcomes[0].has_value());
  EXPECT_EQ(outcomes[1].error(), "The server stopped.");
  EXPECT_TRUE(outcomes[2].has_value());
  EXPECT_TRUE(state_.maps.tools.contains(first.id));
  EXPECT_FALSE(state_.maps.tools.contains(second.id));
  EXPECT_TRUE(state_.maps.tools.contains(third.id));
  EXPECT_TRUE(run(connectors_list_tools_all(state_, rt_, {}, ConnectorPolicy{})).empty());
}

}  // namespace
}  // namespace pelnor::connectors_test
