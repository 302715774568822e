// A cancelled call is cancelled: the server keeps reading while a call runs, so that a
// "notifications/cancelled" naming it stops it (its Hub request abandoned) and no reply is sent for
// it, while the next message is answered at once. Calls go to a fake Hub whose routes are slow.
#include <csignal>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "app_entry.h"
#include "base/json.h"
#include "mcp/methods.h"
#include "mcp_test_support.h"
#include "testing/fake_hub.h"
#include "testing/temp_home.h"

namespace pelnor::mcp {
namespace {

using base::json::Json;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string call(int id, std::string_view route) {
  return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"tools/call","params":{"name":")" +
         std::string(route) + "\"}}\n";
}
std::string cancel(std::string_view id) {
  return R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":)" + std::string(id) +
         R"(,"reason":"the user pressed stop"}})" "\n";
}
std::string ping(int id) { return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"ping"})" "\n"; }
std::string pong(int id) { return R"({"id":)" + std::to_string(id) + R"(,"jsonrpc":"2.0","result":{}})" "\n"; }
std::string answered(int id, std::string_view route) {
  return R"({"id":)" + std::to_string(id) + R"(,"jsonrpc":"2.0","result":{"content":[{"text":"done )" +
         std::string(route) + R"(","type":"text"}],"isError":false}})" "\n";
}

// Replies as they are written, readable while the server runs.
class WatchedSink final : public ByteSink {
 public:
  base::Status write(std::string_view bytes) override {
    std::lock_guard l(mutex_);
    out_.append(bytes);
    if (!first_) first_ = Clock::now();
    return {};
  }
  base::Status flush() override { return {}; }
  std::string out() const {
    std::lock_guard l(mutex_);
    return out_;
  }
  std::optional<Clock::time_point> first_write() const {
    std::lock_guard l(mutex_);
    return first_;
  }
  // True once something was written, waiting up to `limit`.
  bool wait_for_output(std::chrono::milliseconds limit) const {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      if (!out().empty()) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

 private:
  mutable std::mutex mutex_;
  std::string out_;
  std::optional<Clock::time_point> first_;
};

class McpTransportCancel : public ::testing::Test {
 protected:
  void SetUp() override {
    home_.env().set("HALVESTROM_MCP_NO_AUTOLAUNCH", "1");
    hub_.publish(home_.home());
    hub_.server().script("POST", "/slow", {.status = 200, .body = "{}", .delay = kSlow});
    hub_.server().script("POST", "/brief", {.status = 200, .body = "{}", .delay = 200ms});
    mcp_client_seen_reset_for_tests();
    McpHooks hooks;
    // Each tool is a route of the fake Hub; what the request gave is noted.
    hooks.call_tool = [this](HubClient& hub, std::string name, Json) -> base::Task<Json> {
      entered_ = true;
      while (hold_ && !released_) co_await hub.runtime().sleep(5ms);
      auto port = mcp_read_port_file();
      auto posted = co_await hub_post_json(hub, port.value_or(1), "/" + name, Json::object());
      {
        std::lock_guard l(mutex_);
        outcomes_.push_back(posted ? "ok" : posted.error());
      }
      co_return Json{{"content", Json::array({Json{{"type", "text"}, {"text", "done " + name}}})}, {"isError", false}};
    };
    mcp_set_hooks(std::move(hooks));
  }
  void TearDown() override { mcp_install_hooks(); }

  // Serves a pipe that `feed` writes to (and closes) on a thread of its own.
  base::Status serve_pipe(ByteSink& sink, const std::function<void(int)>& feed) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    std::thread writer([&feed, fd = fds[1]] {
      feed(fd);
      ::close(fd);
    });
    FdSource in(fds[0]);
    auto hub = hub_client_new(rt_);
    base::Status status = rt_.block_on(mcp_stdio_serve(rt_, in, sink, *hub));
    writer.join();
    ::close(fds[0]);
    return status;
  }
  static void send(int fd, const std::string& text) { ASSERT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size())); }

  std::vector<std::string> outcomes() {
    std::lock_guard l(mutex_);
    return outcomes_;
  }

  static constexpr std::chrono::milliseconds kSlow{6000};
  testing::TempHome home_;
  testing::FakeHub hub_;
  base::Runtime rt_;
  std::mutex mutex_;
  std::vector<std::string> outcomes_;
  // A held call waits, before its request to the Hub, until it is released.
  std::atomic<bool> hold_{false}, entered_{false}, released_{false};
};

// Waits up to five seconds for `done`.
template <class Done>
bool wait_until(Done done) {
  const auto end = Clock::now() + 5s;
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// The cancellation may reach the call before its request to the Hub is sent (nothing is sent then)
// or while the Hub works on it (the request is abandoned); each road is taken in turn.
TEST_F(McpTransportCancel, ACancelledCallGetsNoReplyAndTheNextIsAnsweredAtOnce) {
  struct Case {
    const char* what;
    bool before_the_request;
    std::string outcome;
  };
  const Case cases[] = {
      {"before the request", true, "request to /slow failed: the call was cancelled"},
      {"while the Hub works", false, "request to /slow failed: the request was cancelled"},
  };
  for (const auto& c : cases) {
    hold_ = c.before_the_request;
    entered_ = released_ = false;
    {
      std::lock_guard l(mutex_);
      outcomes_.clear();
    }
    const std::size_t sent_before = hub_.count("/slow");
    WatchedSink sink;
    Clock::time_point cancelled_at;
    const auto started = Clock::now();
    auto status = serve_pipe(sink, [&](int fd) {
      send(fd, call(1, "slow"));
      if (c.before_the_request) {
        EXPECT_TRUE(wait_until([&] { return entered_.load(); })) << c.what << ": the call never started";
      } else {
        EXPECT_TRUE(wait_until([&] { return hub_.count("/slow") > sent_before; })) << c.what << ": nothing reached the Hub";
      }
      cancelled_at = Clock::now();
      send(fd, cancel("1") + ping(2));
      sink.wait_for_output(kSlow);
      released_ = true;
    });
    const auto served_for = Clock::now() - started;
    ASSERT_TRUE(status.has_value()) << c.what << ": " << status.error();
    EXPECT_EQ(sink.out(), pong(2)) << c.what;
    ASSERT_TRUE(sink.first_write()) << c.what;
    // Half the slow call's time: a ping that waited for the call takes all of it, and a loaded
    // machine is slow to answer it at once.
    EXPECT_LT(*sink.first_write() - cancelled_at, kSlow / 2) << c.what << ": the ping waited for the cancelled call";
    // The adapter sent nothing, or dropped its request to the Hub rather than waiting for its
    // answer.
    EXPECT_EQ(outcomes(), std::vector<std::string>{c.outcome}) << c.what;
    EXPECT_EQ(hub_.count("/slow"), sent_before + 1 - c.before_the_request) << c.what;
    EXPECT_LT(served_for, kSlow - 2000ms) << c.what;
  }
}

// An assistant that goes away closes the reading end of its replies: the call in flight is then
// called off, as a cancellation would (a deck's update waiting for its deck is dropped so),
// whether its input ends with it, a second before it, or not at all, where input that merely
// ends still has its call answered.
TEST_F(McpTransportCancel, ACallInFlightWhenTheAssistantGoesAwayIsCalledOff) {
  ::signal(SIGPIPE, SIG_IGN);  // as the adapter does: a reply to nobody fails, it does not end the test
  enum class Input { ends_with_it, ends_a_second_before, stays_open };
  struct Case {
    const char* what;
    Input input;
  };
  for (const Case c : {Case{"the input ends with it", Input::ends_with_it},
                       Case{"the input ended a second before", Input::ends_a_second_before},
                       Case{"the input stays open", Input::stays_open}}) {
    SCOPED_TRACE(c.what);
    {
      std::lock_guard l(mutex_);
      outcomes_.clear();
    }
    int replies[2];
    ASSERT_EQ(::pipe(replies), 0);
    FdSink nobody_reads(replies[1]);
    const std::size_t sent_before = hub_.count("/slow");
    Clock::time_point gone_at;
    std::chrono::nanoseconds called_off_after{};
    std::thread closer;
    auto status = serve_pipe(nobody_reads, [&](int fd) {
      send(fd, call(1, "slow"));
      EXPECT_TRUE(wait_until([&] { return hub_.count("/slow") > sent_before; })) << "nothing reached the Hub";
      if (c.input == Input::ends_a_second_before) {
        // The input ends now (the writer closes it on return); its replies' reader goes later.
        closer = std::thread([&] {
          std::this_thread::sleep_for(1s);
          gone_at = Clock::now();
          ::close(replies[0]);
        });
        return;
      }
      gone_at = Clock::now();
      ::close(replies[0]);
      if (c.input == Input::stays_open) {
        EXPECT_TRUE(wait_until([&] { return !outcomes().empty(); })) << "the call ran on";
        called_off_after = Clock::now() - gone_at;
      }
    });
    if (closer.joinable()) closer.join();
    if (c.input != Input::stays_open) called_off_after = Clock::now() - gone_at;
    ::close(replies[1]);
    EXPECT_TRUE(status.has_value()) << status.error();
    EXPECT_LT(called_off_after, kSlow / 2) << "the adapter waited for the call of an assistant gone";
    EXPECT_EQ(outcomes(), std::vector<std::string>{"request to /slow failed: the request was cancelled"});
  }

  // The same end of input with its replies still read: the call is answered.
  {
    std::lock_guard l(mutex_);
    outcomes_.clear();
  }
  WatchedSink read;
  auto status = serve_pipe(read, [&](int fd) {
    send(fd, call(2, "brief"));
    EXPECT_TRUE(wait_until([&] { return hub_.count("/brief") > 0; })) << "nothing reached the Hub";
  });
  ASSERT_TRUE(status.has_value()) << status.error();
  EXPECT_EQ(read.out(), answered(2, "brief"));
  EXPECT_EQ(outcomes(), std::vector<std::string>{"ok"});
}

TEST_F(McpTransportCancel, ACancellationOfAnUnknownOrFinishedRequestChangesNothing) {
  WatchedSink sink;
  auto status = serve_pipe(sink, [&](int fd) {
    // 7 was never sent and "1" is not the id 1; the call runs to its end and is answered.
    send(fd, call(1, "brief") + cancel("7") + cancel(R"("1")"));
    sink.wait_for_output(5000ms);
    // 1 is answered by now.
    send(fd, cancel("1") + ping(2));
  });
  ASSERT_TRUE(status.has_value()) << status.error();
  EXPECT_EQ(sink.out(), answered(1, "brief") + pong(2));
  EXPECT_EQ(outcomes(), std::vector<std::string>{"ok"});
}

// A request still waiting its turn when its cancellation arrives is never handled.
TEST_F(McpTransportCancel, ACancelledRequestThatWaitsItsTurnIsDropped) {
  auto served = test::serve(rt_, {call(1, "brief") + call(2, "brief") + cancel("2") + ping(3)});
  ASSERT_TRUE(served.status.has_value()) << served.status.error();
  EXPECT_EQ(served.out, answered(1, "brief") + pong(3));
  EXPECT_EQ(hub_.count("/brief"), 1u);
}

// The request is abandoned as soon as the flag is set, its connection closed, so that the Hub sees
// its caller leave while there is still work to stop.
TEST_F(McpTransportCancel, AHubRequestEndsAsSoonAsItsCallIsCancelled) {
  auto flag = std::make_shared<std::atomic<bool>>(false);
  auto base_hub = hub_client_new(rt_);
  HubClient hub = base_hub->for_call(flag);
  // Cancelled once the Hub has the request, however long a loaded machine took to send it.
  Clock::time_point cancelled_at;
  std::thread canceller([&] {
    EXPECT_TRUE(wait_until([&] { return hub_.count("/slow") > 0; })) << "nothing reached the Hub";
    cancelled_at = Clock::now();
    flag->store(true);
  });
  auto posted = rt_.block_on(hub_post_json(hub, static_cast<std::uint16_t>(hub_.port()), "/slow", Json::object()));
  const auto ended = Clock::now();
  canceller.join();
  ASSERT_FALSE(posted);
  EXPECT_EQ(posted.error(), "request to /slow failed: the request was cancelled");
  EXPECT_LT(ended - cancelled_at, kSlow / 2) << "the request waited for the slow answer";
  // A call already cancelled sends nothing.
  const std::size_t sent = hub_.count("/slow");
  auto again = rt_.block_on(hub_post_json(hub, static_cast<std::uint16_t>(hub_.port()), "/slow", Json::object()));
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "request to /slow failed: the call was cancelled");
  EXPECT_EQ(hub_.count("/slow"), sent);
}

// A tool that makes something (here a new deck) cannot be cancelled once its request went out:
// the Hub makes it whatever becomes of the connection, so the call is answered and says what was
// made, where a cancel would leave a deck that nobody was told of.
TEST_F(McpTransportCancel, ACreatePresentationCancelledInFlightIsAnswered) {
  mcp_install_hooks();
  hub_.server().script("POST", "/mcp/file/projects", {.status = 200, .body = R"({"projects":[]})"});
  hub_.server().script("POST", "/mcp/gslides/create",
                       {.status = 200,
                        .body = R"({"presentation_url":"https://docs.google.com/presentation/d/p1/edit","title":"Q3",)"
                                R"("slides":1})",
                        .delay = 1500ms});
  WatchedSink sink;
  auto status = serve_pipe(sink, [&](int fd) {
    send(fd, R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"create_presentation",)"
             R"("arguments":{"title":"Q3"}}})" "\n");
    const auto until = Clock::now() + 5s;
    while (hub_.count("/mcp/gslides/create") == 0 && Clock::now() < until) std::this_thread::sleep_for(5ms);
    send(fd, cancel("1") + ping(2));
    const auto end = Clock::now() + 10s;
    while (sink.out().find(R"("id":1,)") == std::string::npos && Clock::now() < end) std::this_thread::sleep_for(10ms);
  });
  ASSERT_TRUE(status.has_value()) << status.error();
  EXPECT_EQ(hub_.count("/mcp/gslides/create"), 1u);
  const std::string out = sink.out();
  EXPECT_NE(out.find(R"("id":1,)"), std::string::npos) << "the deck was made and the call said nothing: " << out;
  EXPECT_NE(out.find("presentation_url: https://docs.google.com/presentation/d/p1/edit"), std::string::npos) << out;
  EXPECT_NE(out.find(pong(2)), std::string::npos) << out;
}

}  // namespace
}  // namespace pelnor::mcp
