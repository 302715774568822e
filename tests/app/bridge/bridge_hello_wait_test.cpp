// Bridge connections that never say hello: closed after a few seconds, and only a bounded
// number of them per route wait at once, the newest.
#include <gtest/gtest.h>

#include <deque>
#include <thread>
#include <vector>

#include "base/fs.h"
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

TEST_F(BridgeSocketTest, SilentSocketsNeverKeepARealClientOut) {
  base::raise_open_file_limit();  // a thousand sockets on each side
  const auto silent_on = [&](const char* path) {
    auto peer = FakeBridgePeer::connect(acceptor_->port(), {.path = path});
    EXPECT_TRUE(peer) << path;
    return peer;
  };
  // An add-in that has not said hello yet, then far more silent extension sockets than their
  // route has places: each new one takes the place of the oldest, which is closed.
  auto quiet_addin = silent_on("/mcp/pptx/ws");
  auto first = silent_on("/mcp/browser/ws");
  std::deque<std::unique_ptr<FakeBridgePeer>> silent;
  const auto more_silent = [&](std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      silent.push_back(silent_on("/mcp/browser/ws"));
      // Those past the last places were closed by the Hub; their ends go here.
      if (silent.size() > 2 * HelloWait::kMaxWaiting) silent.pop_front();
    }
  };
  more_silent(1000);
  EXPECT_TRUE(first->wait_closed());
  EXPECT_TRUE(silent[silent.size() - HelloWait::kMaxWaiting - 1]->wait_closed());
  EXPECT_FALSE(silent[silent.size() - HelloWait::kMaxWaiting]->wait_closed(100ms));
  // The add-in's route has places of its own.
  EXPECT_FALSE(quiet_addin->closed());
  quiet_addin->send("hello", FakeBridgePeer::addin_hello(token_, "a1"));
  EXPECT_TRUE(quiet_addin->expect("hello_ok"));

  // A real extension connects every time, and one that said hello keeps its connection while
  // more silent sockets come.
  std::vector<std::unique_ptr<FakeBridgePeer>> real;
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE(i);
    real.push_back(extension());
    ASSERT_TRUE(real.back());
    real.back()->send("hello", FakeBridgePeer::extension_hello(token_, "b" + std::to_string(i)));
    ASSERT_TRUE(real.back()->expect("hello_ok"));
    more_silent(HelloWait::kMaxWaiting / 8);
  }
  EXPECT_FALSE(real.front()->wait_closed(100ms));
  EXPECT_EQ(state_->browser_connections.lock_ignoring_poison()->size(), 30u);
}

}  // namespace
}  // namespace pelnor::bridge
