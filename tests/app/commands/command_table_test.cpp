// The own-command table: how bodies answer (JSON, null, raw bytes, errors), synchronous and
// asynchronous kinds, unknown names and injected state.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app/hub_runtime.h"
#include "commands/table.h"
#include "tests/app/command_call.h"

using namespace pelnor::app;
using namespace pelnor::commands;

namespace pelnor::commands {
namespace {

// Checks how a command table turns what a body returns into the reply a page receives. SetUp
// builds an app and fills one table with small bodies, each ending in another kind of outcome. The
// tests send calls through the fixture's call(), which waits for the reply and gives an empty
// optional for a name the table does not hold. The deferred command hands its invocation to the
// test through a promise, so it can run once per fixture.
struct Marker {};

class CommandTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto built = platform::Builder().build(platform::AppContext{});
    ASSERT_TRUE(built.has_value()) << built.error();
    app_.emplace(std::move(*built));
    table_.add("answer_json", CommandKind::Sync, [](Invocation& call) -> Outcome {
      // Taken first: a propagating macro inside a braced initializer leaks on its error path.
      auto name = BASE_TRY(call.args().text("name"));
      return Json{{"got", std::move(name)}};
    });
    table_.add("answer_nothing", CommandKind::Sync, [](Invocation&) -> Outcome { return Json(nullptr); });
    table_.add("answer_bytes", CommandKind::Sync, [](Invocation&) -> Outcome { return platform::Bytes{0, 255, 7}; });
    table_.add("answer_error", CommandKind::Sync, [](Invocation&) -> Outcome { return base::fail("it broke"); });
    table_.add("answer_later", CommandKind::Async, [](Invocation& call) -> Outcome {
      return Json(BASE_TRY(call.args().u32("n")) + 1);
    });
    // The promise holds the shared invocation until another thread answers it. A second deferred
    // call in the same test would throw from set_value.
    table_.add_deferred("answer_deferred", [this](std::shared_ptr<Invocation> call) {
      pending_.set_value(std::move(call));  // answered later, from elsewhere
    });
    table_.add("needs_state", CommandKind::Sync, [](Invocation& call) -> Outcome {
      BASE_TRY(call.state<Marker>());
      return Json(true);
    });
  }

  // Dispatches like the shell does and waits for the page's answer.
  std::optional<platform::Reply> call(std::string name, platform::InvokeBody body) {
    return testing::try_command(table_, app_->handle(), std::move(name), std::move(body), {}, std::chrono::seconds(5));
  }

  HubRuntime runtime_;
  // Members are destroyed in reverse order, so the table and the app go before this scope ends,
  // and the scope ends before the runtime it refers to.
  ScopedHubRuntime scoped_{runtime_};
  std::optional<platform::App> app_;
  CommandTable table_;
  std::promise<std::shared_ptr<Invocation>> pending_;
};

TEST_F(CommandTableTest, BodiesAnswerOnce) {
  auto json = call("answer_json", Json{{"name", "x"}, {"ignored", 1}});
  ASSERT_TRUE(json);
  EXPECT_TRUE(json->ok);
  EXPECT_EQ(json->json, R"({"got":"x"})");

  auto nothing = call("answer_nothing", Json::array());
  EXPECT_EQ(nothing->json, "null");

  auto bytes = call("answer_bytes", Json::object());
  ASSERT_TRUE(bytes->raw.has_value());
  EXPECT_EQ(*bytes->raw, (platform::Bytes{0, 255, 7}));

  auto error = call("answer_error", Json::object());
  EXPECT_FALSE(error->ok);
  EXPECT_EQ(error->json, R"("it broke")");

  // A bytes body has no keys, so reading `name` fails inside the body and BASE_TRY returns that
  // error as the reply.
  auto bad = call("answer_json", platform::Bytes{1});
  EXPECT_EQ(bad->value(),
            "invalid args `name` for command `answer_json`: command answer_json expected a value for key name but the "
            "IPC call used a bytes payload");
}

TEST_F(CommandTableTest, AsyncBodiesAnswerFromTheRuntime) {
  EXPECT_EQ(call("answer_later", Json{{"n", 41}})->value(), 42);
  // -1 is an integer but outside the u32 range, hence "invalid value" and not "invalid type"; the
  // addition is not reached.
  EXPECT_EQ(call("answer_later", Json{{"n", -1}})->value(),
            "invalid args `n` for command `answer_later`: invalid value: integer `-1`, expected u32");
}

TEST_F(CommandTableTest, DeferredBodiesAnswerWhenTheyAreDone) {
  // Started before the call because call() blocks until the answer arrives. The future makes the
  // thread wait until the deferred body has run.
  std::thread later([this] {
    std::shared_ptr<Invocation> call = pending_.get_future().get();
    call->answer(Json(call->args().text("x").value_or("?") + "!"));
  });
  auto reply = call("answer_deferred", Json{{"x", "done"}});
  later.join();
  EXPECT_EQ(reply->value(), "done!");
}

TEST_F(CommandTableTest, UnknownNamesAreLeftToTheShell) {
  // Names match exactly: a missing last letter, another case or a trailing space is a different
  // name.
  EXPECT_FALSE(call("answer_jso", Json::object()).has_value());
  EXPECT_FALSE(call("Answer_json", Json::object()).has_value());
  EXPECT_TRUE(table_.contains("answer_json"));
  EXPECT_FALSE(table_.contains("answer_json "));
}

TEST_F(CommandTableTest, MissingStateNamesTheFieldAndCommand) {
  auto reply = call("needs_state", Json::object());
  EXPECT_FALSE(reply->ok);
  // rfind with position 0 can only match at the start, so this checks the prefix and leaves the
  // rest of the message open.
  EXPECT_EQ(reply->value().get<std::string>().rfind("state not managed for field `state` on command `needs_state`", 0),
            0u);
  // State added after the failed call is found by the next one, because the body looks it up on
  // each run.
  app_->handle().manage(std::make_shared<Marker>());
  EXPECT_EQ(call("needs_state", Json::object())->value(), true);
}

}  // namespace
}  // namespace pelnor::commands
