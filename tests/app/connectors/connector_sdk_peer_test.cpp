// Connectors against real MCP servers built on the pinned SDK (tests/mcp_peer): a program
// connector over stdio, and HTTP connectors on loopback answering in JSON and in event
// streams. Skipped, saying why, when node or the SDK is not installed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/fs.h"
#include "base/json.h"
#include "connectors/connector_connect.h"
#include "connectors/connector_helpers.h"
#include "connectors_fixture.h"
#include "platform/child_process.h"

namespace pelnor::connectors_test {
namespace {

using namespace connectors;
using base::json::Json;

// Takes the connector client through a full exchange with real server programs running under node.
// SetUp skips the test unless node resolves to a path and the SDK's package file exists. The
// shared exercise step then lists tools, connects and calls one tool for whatever entry it is
// given, so both transports must give the same results. In the stdio test the connector starts the
// program itself, while the HTTP test spawns the peer and learns its port through a pipe before it
// can build the entry's URL.
class ConnectorSdkPeerTest : public ConnectorsFixture {
 protected:
  void SetUp() override {
    ConnectorsFixture::SetUp();
    node_ = connector_resolve_command("node");
    // A result without a slash is a bare name, which is taken to mean that no path was found.
    if (node_.find('/') == std::string::npos) GTEST_SKIP() << "node is not installed; scripts/setup.sh installs it";
    const auto sdk = testing::source_dir() / "tests/mcp_client/node_modules/@modelcontextprotocol/sdk/package.json";
    if (!std::filesystem::exists(sdk))
      GTEST_SKIP() << "the MCP SDK is not installed; scripts/setup.sh runs npm ci in tests/mcp_client";
  }
  static std::string peer(std::string_view name) {
    return (testing::source_dir() / "tests/mcp_peer" / std::string(name)).string();
  }
  // Lists the two pages and calls the echo tool through the connector's session.
  void exercise(const ConnectorEntry& e) {
    auto tools = run(connectors_list_tools(state_, rt_, e, ConnectorPolicy{}));
    ASSERT_TRUE(tools.has_value()) << tools.error();
    ASSERT_EQ(tools->size(), 5u);
    EXPECT_EQ((*tools)[0].name, "echo");
    EXPECT_FALSE((*tools)[0].read_only);
    EXPECT_EQ((*tools)[4].name, "delta");
    EXPECT_TRUE((*tools)[4].read_only);
    EXPECT_EQ((*tools)[1].description, "The alpha tool");
    auto session = run(connector_connect(state_, rt_, e, ConnectorPolicy{}));
    ASSERT_TRUE(session.has_value()) << session.error();
    auto called = run(connector_request(*session, "tools/call", Json{{"name", "echo"}, {"arguments", {{"text", "hi"}}}}));
    ASSERT_TRUE(called.has_value()) << called.error().text;
    EXPECT_EQ((*called)["content"][0]["text"], "echo: hi");
  }
  std::string node_;
};

TEST_F(ConnectorSdkPeerTest, StdioPeerAsAProgramConnector) {
  ConnectorEntry e;
  e.id = "u-00000000e1";
  e.name = "Peer";
  e.kind = ConnectorKind::stdio;
  e.command = "node";
  e.args = {peer("stdio_peer.cjs")};
  exercise(e);
  run(connector_session_stop(state_, e.id));
}

TEST_F(ConnectorSdkPeerTest, HttpPeerOnLoopbackInBothAnswerModes) {
  for (const char* mode : {"json", "sse"}) {
    SCOPED_TRACE(mode);
    int in[2], out[2];
    ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
    // Close-on-exec keeps the parent's pipe ends out of the child. If the peer inherited in_write,
    // it would hold its own input open and never see it end.
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    base::UniqueFd in_read(in[0]), in_write(in[1]), out_read(out[0]), out_write(out[1]);
    platform::SpawnOptions options;
    options.argv = {node_, peer("http_peer.cjs"), mode};
    options.stdin_fd = in_read.get();
    options.stdout_fd = out_write.get();
    auto child = platform::spawn_process(options);
    ASSERT_TRUE(child.has_value()) << child.error();
    // The parent's copy has to go before the read loop: if the peer died without printing a port,
    // the pipe would still have a writer and the read would block forever.
    out_write.reset();
    std::string port;
    char c = 0;
    while (::read(out_read.get(), &c, 1) == 1 && c != '\n') port += c;
    ASSERT_FALSE(port.empty());
    ConnectorEntry e;
    // Each mode gets its own id, "json" u-00000000f1 and "sse" u-00000000f2, so the second pass
    // cannot pick up the session kept for the first.
    e.id = std::string("u-00000000f") + (mode[0] == 'j' ? "1" : "2");
    e.name = "Peer";
    e.kind = ConnectorKind::http;
    e.url = "http://127.0.0.1:" + port + "/mcp";
    exercise(e);
    auto session = run(connector_connect(state_, rt_, e, ConnectorPolicy{}));
    ASSERT_TRUE(session.has_value());
    std::lock_guard l((*session)->http->session_id_mutex);
    EXPECT_TRUE((*session)->http->mcp_session_id.has_value());
    in_write.reset();  // the peer ends with its input
    child->kill_now();
    child->wait();
  }
}

}  // namespace
}  // namespace pelnor::connectors_test
