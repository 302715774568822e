// The developer command dispatcher: its thirty names, the reading of arguments by kind and in
// table order, the unknown-name text, answer_project_change and the page commands' own bodies.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app_setup.h"
#include "base/json.h"
#include "dev/dev_invoke.h"
#include "tests/app/hub_fixture.h"

namespace pelnor::dev {
namespace {

namespace fs = std::filesystem;
using base::json::Json;

TEST(DevInvokeNames, ThirtyNamesOfThirteenToTwentyEightBytes) {
  // The first, sixteenth and last names pin the order of the table as well as its size, so
  // inserting or moving a command shows up here.
  const auto& names = dev_command_names();
  ASSERT_EQ(names.size(), 30u);
  EXPECT_EQ(names.front(), "list_workspaces");
  EXPECT_EQ(names[15], "template_guide_save");
  EXPECT_EQ(names.back(), "answer_project_change");
  for (std::string_view name : names) {
    EXPECT_GE(name.size(), 13u) << name;
    EXPECT_LE(name.size(), 28u) << name;
    // Every listed name is known: an empty object fails, if at all, on an argument.
    const auto read = dev_command_args(name, Json::object());
    // An unknown name fails with a JSON object as its text, while argument failures are plain
    // sentences. A leading "{" therefore tells the two apart.
    if (!read) {
      EXPECT_FALSE(read.error().starts_with("{")) << name;
    }
  }
}

// Exercises only the reading step, which turns raw arguments into the object a body would receive;
// no body runs. The wanted objects have their keys in alphabetical order, whatever order they were
// read in.
TEST(DevInvokeArgs, ReadsByKindInTableOrder) {
  struct Case {
    std::string name;
    std::string args;
    std::string want;  // the JSON handed to the body, or the failure message
  };
  // A required argument of the wrong type fails as if absent, while an optional one is dropped:
  // create given as "true" vanishes, but apply given as "true" is an error. space is stricter:
  // null counts as absent, yet a malformed object fails. version must be a whole number of at
  // least 0, so 0 passes and -1, 2.5 and "3" do not. An absent guide is handed on as null. Text is
  // not trimmed, as the root " /r " shows.
  const Case cases[] = {
      // Not an object: commands without required arguments run; the others fail on their first one.
      {"list_workspaces", "[1]", "{}"},
      {"pptx_templates_shareable", "null", "{}"},
      {"add_workspace", "\"x\"", "root is required."},
      {"copy_workspace_google_deck", "7", "keep: invalid type: null, expected a sequence"},
      {"template_guide_save", "[]", "version is required."},
      {"answer_project_change", "null", "apply is required."},
      {"remove_workspace", R"({"workspaceId": 5})", "workspaceId is required."},
      {"add_workspace", R"({"name": 5, "root": "/r", "create": "true"})", R"({"root":"/r"})"},
      {"add_workspace", R"({"name": "N", "root": " /r ", "create": false})", R"({"create":false,"name":"N","root":" /r "})"},
      {"slide_templates_add", R"({"name": "n", "url": "u", "space": null, "viaAgent": "yes"})", R"({"name":"n","url":"u"})"},
      {"slide_templates_add", R"({"name": "n", "url": "u", "space": {"type": "team", "id": "t"}, "viaAgent": true})",
       R"({"name":"n","space":{"id":"t","type":"team"},"url":"u","viaAgent":true})"},
      {"doc_templates_add", R"({"name": "n", "url": "u", "space": {"type": "team"}})", "space: missing field `id`"},
      {"template_guide_save", R"({"version": 3, "template": "t"})", R"({"guide":null,"template":"t","version":3})"},
      {"template_guide_save", R"({"version": -1, "template": 1})", "version is required."},
      {"template_guide_save", R"({"version": 2.5})", "version is required."},
      {"template_guide_save", R"({"version": "3"})", "version is required."},
      {"template_guide_save", R"({"version": 3})", "template is required."},
      {"template_guide_save", R"({"version": 0, "template": "t", "guide": {"a": [1]}})",
       R"({"guide":{"a":[1]},"template":"t","version":0})"},
      {"copy_workspace_google_deck", R"({"keep": [], "workspaceId": "w", "source": "s", "title": "t"})",
       R"({"keep":[],"source":"s","title":"t","workspaceId":"w"})"},
      {"copy_workspace_google_deck", R"({"keep": [1, -2], "workspaceId": "w"})",
       "keep: invalid value: integer `-2`, expected u32"},
      {"copy_workspace_google_deck", R"({"workspaceId": "w"})", "keep: invalid type: null, expected a sequence"},
      {"pptx_templates_upload", R"({"id": "i", "projectId": "p", "path": 3, "viaAgent": true})",
       R"({"id":"i","projectId":"p"})"},
      {"answer_project_change", R"({"apply": "true", "workspaceId": "w"})", "apply is required."},
      {"answer_project_change", R"({"apply": false})", "workspaceId is required."},
  };
  for (const Case& c : cases) {
    // The parse result is dereferenced unchecked, so the args of every case must be valid JSON,
    // even where they are not an object.
    const auto read = dev_command_args(c.name, *base::json::parse(c.args));
    // The first failing argument decides the message. A copy_workspace_google_deck call without
    // source and title still reports keep, because keep is read before them.
    EXPECT_EQ(read ? base::json::write(*read) : read.error(), c.want) << c.name << " " << c.args;
  }
}

TEST(DevInvokeArgs, UnknownNamesGetTheCompactListText) {
  std::string names;
  // Builds the quoted, comma-separated list by hand. The empty test runs before the append, so
  // only the first name goes without a comma.
  for (std::string_view n : dev_command_names()) names += (names.empty() ? "\"" : ",\"") + std::string(n) + "\"";
  // Names match whole and case-sensitively, without trimming. The last one holds a quote, which
  // must come out escaped inside the JSON text.
  for (const char* name : {"", "List_workspaces", " list_workspaces", "list_workspaces ", "x\"y"}) {
    const std::string want = R"({"commands":[)" + names + R"(],"error":)" +
                             base::json::write(Json(std::string(name) + " is not a dev command.")) + "}";
    EXPECT_EQ(dev_command_args(name, Json::object()).error(), want) << name;
  }
}

// Starts a hub with one window and runs commands through the dispatcher. The command runner is
// shared between tests, so a test that needs one installs it and TearDown removes it.
class DevInvoke : public testing_hub::HubFixture {
 protected:
  void SetUp() override {
    home_.env().set("HALVESTROM_SILENT_BOOT", "1");
    start();
    // The name matters: event_log is later asked for "watcher" to see what windows were told.
    make_window("watcher");
  }
  void TearDown() override {
    // Runs before the base teardown. A test's runner may refer to that test's local variables,
    // which are gone by now, so it must not stay installed for the next test.
    dev_command_runner_set(nullptr);
    HubFixture::TearDown();
  }
  // Blocks until the coroutine has finished, so a test sees the outcome and its side effects on
  // the next line.
  base::Result<Json> invoke(std::string name, Json args) {
    return runtime_.async().block_on(dev_invoke_run(app(), std::move(name), std::move(args)));
  }
};

TEST_F(DevInvoke, BodiesGetWhatWasReadAndTheirOutcomeComesBack) {
  std::vector<std::pair<std::string, Json>> calls;
  dev_command_runner_set([&calls](platform::AppHandle, std::string name, Json args) -> base::Task<base::Result<Json>> {
    calls.emplace_back(name, args);
    if (name == "remove_workspace") co_return base::fail("That workspace is no longer in Hub.");
    co_return Json(nullptr);
  });
  EXPECT_EQ(invoke("sharing_refresh", Json::array()), Json(nullptr));
  EXPECT_EQ(invoke("remove_workspace", Json{{"workspaceId", "gone"}}).error(), "That workspace is no longer in Hub.");
  EXPECT_EQ(invoke("rename_workspace", Json{{"workspaceId", "w"}}).error(), "name is required.");
  ASSERT_EQ(calls.size(), 2u);  // a bad argument runs no body
  // Index 1 is the failed removal: a body that fails was still called, and with the arguments as
  // read.
  EXPECT_EQ(calls[1], (std::pair<std::string, Json>{"remove_workspace", Json{{"workspaceId", "gone"}}}));
}

// No runner is installed here, so the dispatcher answers this command itself. The argument
// workspaceId is sent to the windows as workspace_id.
TEST_F(DevInvoke, AnswerProjectChangeTellsEveryWindow) {
  for (bool apply : {true, false}) {
    EXPECT_EQ(invoke("answer_project_change", Json{{"apply", apply}, {"workspaceId", "w1"}}), Json({{"sent", true}}));
  }
  std::vector<Json> answers;
  // The window's log can hold other events too, so only the answers are picked out. Their order is
  // kept, true before false.
  for (const auto& [event, payload] : script().event_log("watcher"))
    if (event == "mcp-confirm-answer") answers.push_back(payload);
  EXPECT_EQ(answers, (std::vector<Json>{{{"apply", true}, {"workspace_id", "w1"}}, {{"apply", false}, {"workspace_id", "w1"}}}));
}

TEST_F(DevInvoke, PageCommandBodiesRunThroughTheCommandTable) {
  dev_command_runner_set(dev_page_command_run);
  // A canonical path has no links left to resolve, so the listed root can be compared with the
  // text given here.
  const fs::path root = fs::canonical(home_.home()) / "Decks";
  fs::create_directories(root);
  const auto added = invoke("add_workspace", Json{{"name", "Decks"}, {"root", root.string()}});
  ASSERT_TRUE(added.has_value()) << added.error();
  // The id comes from the reply, and the rename and removal below depend on it.
  const std::string id = added->at("id");
  const auto listed = invoke("list_workspaces", Json::object());
  ASSERT_TRUE(listed.has_value()) << listed.error();
  ASSERT_EQ(listed->at("workspaces").size(), 1u);
  EXPECT_EQ(listed->at("workspaces")[0].at("root"), root.string());
  EXPECT_EQ(invoke("rename_workspace", Json{{"workspaceId", id}, {"name", "Slides"}}), Json(nullptr));
  EXPECT_EQ(invoke("list_workspaces", Json::object())->at("workspaces")[0].at("name"), "Slides");
  EXPECT_EQ(invoke("remove_workspace", Json{{"workspaceId", id}}), Json(nullptr));
  // After the last removal the workspaces key is still there and holds an empty array.
  EXPECT_EQ(invoke("list_workspaces", Json::object())->at("workspaces"), Json::array());
}

}  // namespace
}  // namespace pelnor::dev
