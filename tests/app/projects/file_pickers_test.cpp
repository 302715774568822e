// The document and project-folder pickers: what the dialogs offer and what the pages get back.
#include <gtest/gtest.h>

#include "app/hub_runtime.h"
#include "commands/table.h"
#include "platform/shell/script.h"
#include "projects/file_pickers.h"
#include "tests/app/command_call.h"

using namespace pelnor::app;
using namespace pelnor::commands;
using namespace pelnor::projects;

namespace pelnor {
namespace {

using platform::DialogAnswer;
using platform::DialogKind;

// Runs the pickers on the headless shell, where a script plays the user. Some tests call the
// functions directly and others go through the command table, which adds the reading of arguments
// and the JSON answer.
class FilePickers : public ::testing::Test {
 protected:
  void SetUp() override {
    auto built = platform::Builder().build(platform::AppContext{});
    ASSERT_TRUE(built.has_value()) << built.error();
    app_.emplace(std::move(*built));
    commands::register_project_commands(table_);
  }
  platform::AppHandle app() const { return app_->handle(); }
  // The user, the desktop and pages of the headless shell.
  platform::ShellScript script() const { return platform::ShellScript(app()); }
  // Falls back to an empty dialog when none was logged or the last one was not a file dialog, so
  // the caller's checks fail instead of reading a missing value.
  platform::FileDialog last_dialog() const {
    const auto log = script().dialog_log();
    EXPECT_FALSE(log.empty());
    return log.empty() || !log.back().file ? platform::FileDialog{} : *log.back().file;
  }
  platform::Reply call(std::string name, commands::Json body) {
    return testing::call_command(table_, app(), std::move(name), std::move(body));
  }

  HubRuntime runtime_;
  // Members are destroyed in reverse order, so the app goes first, while the runtime and its scope
  // still exist.
  ScopedHubRuntime scoped_{runtime_};
  std::optional<platform::App> app_;
  commands::CommandTable table_;
};

TEST_F(FilePickers, ProjectFileDialog) {
  // The answer has to be queued before the call, because the picker returns only once its dialog
  // has been answered.
  script().queue_dialog_answer(DialogAnswer::files(DialogKind::OpenFile, {"/home/u/plan.docx"}));
  EXPECT_EQ(pick_project_file(app(), std::string("/no/such/folder")), "/home/u/plan.docx");
  const platform::FileDialog dialog = last_dialog();
  EXPECT_EQ(dialog.kind, DialogKind::OpenFile);
  EXPECT_EQ(dialog.title, "Open");
  EXPECT_EQ(dialog.directory, "/no/such/folder");  // not tested beforehand
  EXPECT_FALSE(dialog.multiple);
  EXPECT_FALSE(dialog.parent.has_value());
  // The first filter joins the extensions of the other four: 1 + 1 + 4 + 2 = 8. A new file type
  // therefore belongs in two places, and the order counts because filters are compared by
  // position.
  const std::vector<std::pair<std::string, std::vector<std::string>>> filters = {
      {"Presentation, spreadsheet, document or Markdown", {"pptx", "xlsx", "docx", "doc", "odt", "rtf", "md", "markdown"}},
      {"PowerPoint presentation", {"pptx"}},
      {"Excel workbook", {"xlsx"}},
      {"Word document", {"docx", "doc", "odt", "rtf"}},
      {"Markdown", {"md", "markdown"}},
  };
  // Stops the test when the counts differ, since the loop would otherwise index past the end of
  // the shorter list.
  ASSERT_EQ(dialog.filters.size(), filters.size());
  for (std::size_t i = 0; i < filters.size(); ++i) {
    EXPECT_EQ(dialog.filters[i].name, filters[i].first);
    EXPECT_EQ(dialog.filters[i].extensions, filters[i].second);
  }

  // No folder given, or an empty one: the system chooses. Cancelling gives nothing.
  for (const std::optional<std::string>& directory : {std::optional<std::string>(), std::optional<std::string>("")}) {
    script().queue_dialog_answer(DialogAnswer::cancel(DialogKind::OpenFile));
    EXPECT_FALSE(pick_project_file(app(), directory).has_value());
    // An empty string must not reach the dialog as a folder; it is passed on as no folder at all.
    EXPECT_FALSE(last_dialog().directory.has_value());
  }
}

TEST_F(FilePickers, WorkspaceFolderDialog) {
  script().queue_dialog_answer(DialogAnswer::files(DialogKind::PickFolder, {"/srv/Q3 plan"}));
  EXPECT_EQ(pick_workspace_folder(app()), "/srv/Q3 plan");
  const platform::FileDialog dialog = last_dialog();
  EXPECT_EQ(dialog.kind, DialogKind::PickFolder);
  EXPECT_EQ(dialog.title, "Choose the project folder");
  EXPECT_TRUE(dialog.filters.empty());
  EXPECT_FALSE(dialog.directory.has_value());
  // Nobody answers: the headless dialog is cancelled.
  EXPECT_FALSE(pick_workspace_folder(app()).has_value());
}

TEST_F(FilePickers, Commands) {
  script().queue_dialog_answer(DialogAnswer::files(DialogKind::OpenFile, {"/a/b.md"}));
  // A null directory is accepted like a missing one. The path comes back as a JSON string, quotes
  // included, and a cancelled dialog comes back as null.
  EXPECT_EQ(call("pick_project_file", commands::Json{{"directory", nullptr}}).json, R"("/a/b.md")");
  EXPECT_EQ(call("pick_project_file", commands::Json::object()).json, "null");
  EXPECT_EQ(call("pick_workspace_folder", commands::Json::object()).json, "null");

  // A number is refused while the arguments are read, with a message that names both the argument
  // and the command.
  const auto wrong = call("pick_project_file", commands::Json{{"directory", 5}});
  EXPECT_FALSE(wrong.ok);
  EXPECT_EQ(wrong.value(),
            "invalid args `directory` for command `pick_project_file`: invalid type: integer `5`, expected a string");
  // One dialog was answered and two were cancelled for want of a queued answer, which makes three.
  EXPECT_EQ(script().dialog_log().size(), 3u);  // the refused call opened none
}

}  // namespace
}  // namespace pelnor
