// The page commands of projects and conversations: argument rules and answers as the page sees them.
#include <gtest/gtest.h>

#include "app/hub_runtime.h"
#include "commands/table.h"
#include "testing/temp_home.h"
#include "tests/app/command_call.h"

using namespace pelnor::app;
using namespace pelnor::commands;

namespace pelnor::commands {
namespace {

class WorkspaceCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    home.env().set("HOME", home.home().string());
    auto built = platform::Builder().build(platform::AppContext{});
    ASSERT_TRUE(built.has_value()) << built.error();
    app_.emplace(std::move(*built));
    register_workspace_commands(table_);
  }

  platform::Reply call(std::string name, Json body) {
    return testing::call_command(table_, app_->handle(), std::move(name), std::move(body));
  }

  testing::TempHome home;
  HubRuntime runtime_;
  ScopedHubRuntime scoped_{runtime_};
  std::optional<platform::App> app_;
  CommandTable table_;
};

TEST_F(WorkspaceCommands, ArgumentsAndAnswers) {
  const std::string docs = (home.home() / "Documents").string();
  EXPECT_EQ(call("projects_folder_get", Json::object()).json, R"({"custom":false,"path":")" + docs + R"("})");
  EXPECT_EQ(call("projects_folder_set", Json{{"path", nullptr}}).json, R"({"custom":false,"path":")" + docs + R"("})");
  EXPECT_EQ(call("projects_folder_set", Json{{"path", "x"}}).value(), "Choose a full folder path.");
  EXPECT_EQ(call("default_project_folder", Json{{"name", "a/b"}}).value(), docs + "/a-b");

  const auto missing = call("default_project_folder", Json::object());
  EXPECT_FALSE(missing.ok);
  EXPECT_TRUE(missing.value().get<std::string>().starts_with("invalid args `name` for command `default_project_folder`"));
  const auto wrong = call("load_conversation", Json{{"conversationId", 5}});
  EXPECT_TRUE(wrong.value().get<std::string>().starts_with("invalid args `conversationId`"));

  EXPECT_EQ(call("load_conversation", Json{{"conversationId", "a.b"}}).value(), "Invalid conversation id.");
  EXPECT_EQ(call("load_conversation", Json{{"conversationId", "none-yet"}}).json, "null");
  EXPECT_EQ(call("create_conversation", Json{{"workspaceId", "unknown"}}).value(), "That workspace is no longer in Hub.");
  EXPECT_EQ(call("set_conversation_merged", Json{{"conversationId", "unknown"}}).value(), "No such conversation");
  EXPECT_TRUE(call("save_conversation", Json{{"conversationId", "c"}, {"title", "t"}}).value().get<std::string>().starts_with(
      "invalid args `body`"));
}

}  // namespace
}  // namespace pelnor::commands
