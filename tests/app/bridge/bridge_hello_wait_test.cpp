// Bridge connections that never say hello: closed after a few seconds, and only a bounded
// number of them wait at once.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "bridge/connection_loop.h"
#include "bridge_socket_fixture.h"

namespace pelnor::bridge {
namespace {

using namespace std::chrono_literals;

TEST_F(BridgeSocketTest, SocketsWithoutHelloAreClosedAfterTheHelloTime) {
  auto silent_extension = extension();
  auto silent_addin = addin();
  auto greeted = synced_extension("b1");
  auto greeted_addin = registered_addin("a1");
  std::this_thread::sleep_for(100ms);  // the deadlines are set
  clock_.advance(HelloWait::kHelloTime - 1s);
  EXPECT_FALSE(silent_extension->wait_closed(200ms));
  EXPECT_FALSE(silent_addin->wait_closed(10ms));
  clock_.advance(1s);
  EXPECT_TRUE(silent_extension->wait_closed());
  EXPECT_TRUE(silent_addin->wait_closed());
  clock_.advance(10 * HelloWait::kHelloTime);
  EXPECT_FALSE(greeted->wait_closed(200ms));
  EXPECT_FALSE(greeted_addin->closed());
}

TEST_F(BridgeSocketTest, OnlySoManySocketsWaitForTheirHello) {
  std::vector<std::unique_ptr<FakeBridgePeer>> waiting;
  for (std::size_t i = 0; i < HelloWait::kMaxWaiting; ++i) {
    waiting.push_back(FakeBridgePeer::connect(acceptor_->port(), {.path = i % 2 ? "/mcp/pptx/ws" : "/mcp/browser/ws"}));
    ASSERT_TRUE(waiting.back()) << i;
  }
  EXPECT_FALSE(FakeBridgePeer::connect(acceptor_->port(), {.path = "/mcp/browser/ws"}));
  EXPECT_FALSE(FakeBridgePeer::connect(acceptor_->port(), {.path = "/mcp/pptx/ws"}));
  // A hello gives the place back.
  waiting[0]->send("hello", FakeBridgePeer::extension_hello(token_, "b1"));
  ASSERT_TRUE(waiting[0]->expect("hello_ok"));
  EXPECT_TRUE(FakeBridgePeer::connect(acceptor_->port(), {.path = "/mcp/browser/ws"}));
  // So does the end of a connection (the one just made closed again at once).
  waiting[1]->drop();
  EXPECT_TRUE(pelnor::testing::eventually(
      [&] { return FakeBridgePeer::connect(acceptor_->port(), {.path = "/mcp/pptx/ws"}) != nullptr; }));
}

}  // namespace
}  // namespace pelnor::bridge
