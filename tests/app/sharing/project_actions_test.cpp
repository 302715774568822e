// Listing, adding, renaming, removing and revealing projects.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/hub_runtime.h"
#include "base/clock.h"
#include "base/test/fake_clock.h"
#include "platform/opener.h"
#include "platform/shell/script.h"
#include "projects/conversations.h"
#include "sharing/project_actions.h"
#include "sharing/sharing_sync.h"
#include "testing/temp_home.h"

using namespace pelnor::app;
using namespace pelnor::projects;
using namespace pelnor::sharing;

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using base::json::Json;

// Drives the project commands against a temporary home, a fake clock and a headless app. The
// commands share one WorkspaceStore; tests either fill its index directly or build it with
// add_workspace, then look at the returned answer, the index and the disk. Folder dialogs are
// answered from a queue filled beforehand, and revealing a folder goes to a recording opener. The
// order of the members matters, since they are destroyed in reverse: the app goes first and the
// home last.
class ProjectCommands : public ::testing::Test {
 protected:
  // HOME is switched before the app is built, so that paths under Documents lead into the
  // temporary home. A failed build ends SetUp with a fatal failure, and the test body, which would
  // dereference an empty app_, is not run.
  void SetUp() override {
    home.env().set("HOME", home.home().string());
    auto built = platform::Builder().build(platform::AppContext{});
    ASSERT_TRUE(built.has_value()) << built.error();
    app_.emplace(std::move(*built));
  }
  platform::AppHandle app() const { return app_->handle(); }
  // The user, the desktop and pages of the headless shell.
  platform::ShellScript script() const { return platform::ShellScript(app()); }
  // Returns a copy. The result of lock() is a temporary that ends with this statement, so a test
  // holds no lock when it calls the next command.
  Index index() { return (*store.lock())->index; }
  // Built on the canonical home, because the tests compare paths as text and a link in the
  // temporary path would make equal folders look different.
  std::string folder(std::string_view name) {
    const fs::path p = fs::canonical(home.home()) / name;
    fs::create_directories(p);
    return p.string();
  }
  // Just names the path and creates nothing, so a test can check that the command made the folder.
  std::string documents(std::string_view name) { return (fs::canonical(home.home()) / "Documents" / name).string(); }
  // Gives an empty string when the answer is an error or is not an object. It records an error
  // with EXPECT, since ASSERT can't be used in a function that returns a value.
  std::string added_id(base::Result<Json> answer) {
    EXPECT_TRUE(answer.has_value()) << answer.error();
    return answer && answer->is_object() ? (*answer)["id"].get<std::string>() : std::string();
  }

  testing::TempHome home;
  base::FakeClock clock{5000};
  WorkspaceStore store{clock};
  // The sharing tasks that the commands start end before the home goes away.
  HubRuntime runtime_{clock};
  ScopedHubRuntime scoped_{runtime_};
  // Optional because the app can't be built together with the other members: HOME has to be set
  // first.
  std::optional<platform::App> app_;
};

// The project keeps its name as typed, while the folder gets a form fit for a path: in "Q3:
// plan/notes." the colon and the slash become dashes and the final dot goes, giving "Q3-
// plan-notes".
TEST_F(ProjectCommands, CreateUnderTheProjectsFolder) {
  // The counter is compared by difference, so requests made before this point don't matter.
  const auto syncs = sharing_sync_background_requests();
  const std::string plan = added_id(add_workspace(app(), "Q3: plan/notes.", std::nullopt, true, store));
  EXPECT_TRUE(fs::is_directory(documents("Q3- plan-notes")));

  // Only spaces: no name, so the folder "Untitled project" names the project.
  const std::string untitled = added_id(add_workspace(app(), "   ", std::nullopt, true, store));
  // "..." makes the same folder: that project is found and takes the name.
  EXPECT_EQ(added_id(add_workspace(app(), "...", std::nullopt, true, store)), untitled);

  const Index after = index();
  ASSERT_EQ(after.workspaces.size(), 2u);
  EXPECT_EQ(after.workspaces[0].id, plan);
  EXPECT_EQ(after.workspaces[0].name, "Q3: plan/notes.");
  EXPECT_EQ(after.workspaces[0].root, documents("Q3- plan-notes"));
  EXPECT_EQ(after.workspaces[0].added_at_ms, 5000);
  EXPECT_EQ(after.workspaces[1].root, documents("Untitled project"));
  EXPECT_EQ(after.workspaces[1].name, "...");
  // A sync run for each new project only.
  EXPECT_EQ(sharing_sync_background_requests() - syncs, 2u);

  // Names are compared without outer spaces and without regard to letter case. The message shows
  // the name as typed now, trimmed, and not the one already stored.
  EXPECT_EQ(add_workspace(app(), " q3: PLAN/notes. ", std::nullopt, true, store).error(),
            "There is already a project called \"q3: PLAN/notes.\".");
  EXPECT_TRUE(fs::exists(home.app_data() / "workspaces.json"));
}

TEST_F(ProjectCommands, AddAnExistingFolder) {
  const std::string a = folder("work/Budget");
  const std::string b = folder("other/Budget");
  // Outer spaces and the trailing slash are dropped before the path is used.
  const std::string id = added_id(add_workspace(app(), std::nullopt, " " + a + "/ ", false, store));
  // Taken from the folder: uncut and not compared with other names.
  const std::string twin = added_id(add_workspace(app(), std::nullopt, b, false, store));
  EXPECT_NE(id, twin);
  EXPECT_EQ(index().workspaces[1].name, "Budget");

  // The same folder again: the project it already is, renamed only when a name is given.
  EXPECT_EQ(added_id(add_workspace(app(), std::nullopt, a + "/../Budget", false, store)), id);
  EXPECT_EQ(index().workspaces[0].name, "Budget");
  EXPECT_EQ(added_id(add_workspace(app(), "Budget 2027", a, false, store)), id);
  EXPECT_EQ(index().workspaces[0].name, "Budget 2027");
  // After the rename the twin alone is called "Budget", which is why "budget" is refused below for
  // the first project.
  EXPECT_EQ(index().workspaces.size(), 2u);
  // A name another project has is refused; its own name in other letter case is not.
  EXPECT_EQ(add_workspace(app(), "budget", a, false, store).error(), "There is already a project called \"budget\".");
  EXPECT_TRUE(add_workspace(app(), "BUDGET 2027", a, false, store).has_value());

  std::ofstream(home.home() / "note.txt") << "x";
  // The argument contains "/./" but the message shows the resolved path. A path that can't be
  // resolved is shown as given, with the system's reason.
  const std::string file = (fs::canonical(home.home()) / "note.txt").string();
  EXPECT_EQ(add_workspace(app(), std::nullopt, home.home().string() + "/./note.txt", false, store).error(),
            file + " is not a folder.");
  EXPECT_EQ(add_workspace(app(), std::nullopt, "/no/such/place", false, store).error(),
            "Could not open /no/such/place: No such file or directory");
  EXPECT_EQ(index().workspaces.size(), 2u);
}

TEST_F(ProjectCommands, FolderDialog) {
  // The answer must be queued before the command runs, as the command opens the dialog itself when
  // no folder is given and none is to be created.
  script().queue_dialog_answer(platform::DialogAnswer::cancel(platform::DialogKind::PickFolder));
  auto cancelled = add_workspace(app(), "Named", std::nullopt, false, store);
  ASSERT_TRUE(cancelled.has_value());
  // Cancelling is a success with a null answer, not an error, so a caller has to check for null
  // before reading an id.
  EXPECT_TRUE(cancelled->is_null());
  EXPECT_TRUE(index().workspaces.empty());

  const std::string picked = folder("picked");
  script().queue_dialog_answer(platform::DialogAnswer::files(platform::DialogKind::PickFolder, {picked}));
  // A blank name and a blank path count as not given: the dialog opens and the picked folder names
  // the project.
  added_id(add_workspace(app(), "", "  ", false, store));
  ASSERT_EQ(index().workspaces.size(), 1u);
  EXPECT_EQ(index().workspaces[0].name, "picked");

  const auto log = script().dialog_log();
  ASSERT_EQ(log.size(), 2u);
  ASSERT_TRUE(log[0].file.has_value());
  EXPECT_EQ(log[0].file->kind, platform::DialogKind::PickFolder);
  EXPECT_EQ(log[0].file->title, "Choose the project folder");
  EXPECT_FALSE(log[0].file->directory.has_value());
}

TEST_F(ProjectCommands, Rename) {
  (*store.lock())->index.workspaces = {{"a", "Alpha", "/a", 0, {}, {}}, {"b", "Beta", "/b", 0, {}, std::string("hub-b")}};
  EXPECT_EQ(rename_workspace(app(), "a", " \t ", store).error(), "Give the project a name.");
  EXPECT_EQ(rename_workspace(app(), "zz", "Free", store).error(), "That project is no longer in Hub.");
  // The clash of names is reported before the unknown id: "zz" gets "no longer in Hub" just when
  // the name is free, as in the line above.
  EXPECT_EQ(rename_workspace(app(), "zz", " beta ", store).error(), "There is already a project called \"beta\".");
  EXPECT_EQ(rename_workspace(app(), "a", "Beta", store).error(), "There is already a project called \"Beta\".");
  // A project does not clash with itself, so changing nothing but the letter case is allowed.
  ASSERT_TRUE(rename_workspace(app(), "a", "ALPHA", store));
  // Trimmed first and cut to 80 characters afterwards; the other way round, the leading space
  // would take one of the 80 places and leave 79.
  ASSERT_TRUE(rename_workspace(app(), "b", " " + std::string(90, 'n') + " ", store));
  EXPECT_EQ(index().workspaces[0].name, "ALPHA");
  EXPECT_EQ(index().workspaces[1].name, std::string(80, 'n'));
}

TEST_F(ProjectCommands, RemoveDeletesConversationsAndKeepsTheFolder) {
  const std::string root = folder("kept");
  std::ofstream(fs::path(root) / "deck.pptx") << "x";
  (*store.lock())->index = Index{{{"p", "P", root, 0, {}, std::string("hub-p")}, {"q", "Q", "/q", 0, {}, {}}},
                                 {{"c1", "p", "one", 1, {}, {}},
                                  {"c2", "q", "other", 2, {}, {}},
                                  {"c3", "p", "three", 3, std::string("mcp"), {}},
                                  {"c4", "p", "four", 4, {}, std::string("c1")}}};
  // The index entries alone put nothing on disk, so a file is made for each conversation to show
  // which ones the removal deletes.
  for (const char* id : {"c1", "c2", "c3", "c4"}) {
    const fs::path path = *conversation_path(id);
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "{}";
  }
  // Conversations go by the project they belong to: c3 with its kind and c4, which refers to c1,
  // are removed like c1, while c2 belongs to "q" and stays.
  ASSERT_TRUE(remove_workspace(app(), "p", store));
  const Index after = index();
  ASSERT_EQ(after.workspaces.size(), 1u);
  EXPECT_EQ(after.workspaces[0].id, "q");
  ASSERT_EQ(after.conversations.size(), 1u);
  EXPECT_EQ(after.conversations[0].id, "c2");
  for (const char* id : {"c1", "c3", "c4"}) EXPECT_FALSE(fs::exists(*conversation_path(id))) << id;
  EXPECT_TRUE(fs::exists(*conversation_path("c2")));
  EXPECT_TRUE(fs::exists(fs::path(root) / "deck.pptx"));
  // Again: nothing to remove, still answered.
  EXPECT_TRUE(remove_workspace(app(), "p", store));
}

TEST_F(ProjectCommands, ListAndReveal) {
  const std::string root = folder("listed");
  (*store.lock())->index = Index{{{"p", "P", root, 7, {{"gslides:x", "X"}}, std::string("hub-p")},
                                  {"g", "Gone", "/no/such/folder", 8, {}, {}}},
                                 {{"c1", "p", "one", 1, std::string("mcp"), {}}}};
  // The answer leaves out the time a project was added and its linked "gslides:x" entry. "exists"
  // tells whether the folder is there now, and a project without a sharing id gets null and keeps
  // the key.
  const Json expected = Json::parse(R"({
    "conversations": [{"id": "c1", "kind": "mcp", "title": "one", "updated_at_ms": 1, "workspace_id": "p"}],
    "workspaces": [{"exists": true, "id": "p", "name": "P", "project_id": "hub-p", "root": ")" + root + R"("},
                   {"exists": false, "id": "g", "name": "Gone", "project_id": null, "root": "/no/such/folder"}]})");
  EXPECT_EQ(*list_workspaces(store), expected);

  auto recording = std::make_shared<platform::RecordingOpener>();
  // The opener is shared by the whole process, so the earlier one is kept and put back. The checks
  // in between use EXPECT, because a failing ASSERT would return before the line that restores it.
  auto previous = platform::opener();
  platform::set_opener(recording);
  EXPECT_TRUE(reveal_workspace("g", store));  // a missing folder is the file manager's business
  EXPECT_EQ(reveal_workspace("zz", store).error(), "That workspace is no longer in Hub.");
  // Set after the first reveal, so that one succeeds and the later one for "p" shows how the
  // opener's reason is added to the message.
  recording->fail_with("no file manager");
  EXPECT_EQ(reveal_workspace("p", store).error(), "Could not show the file in File Explorer: no file manager");
  platform::set_opener(previous);
  ASSERT_FALSE(recording->calls().empty());
  EXPECT_EQ(recording->calls().front(), (platform::RecordingOpener::Call{"reveal", "/no/such/folder"}));

  // Comes last, since the poisoned store answers with an error from here on and the checks above
  // need a working one.
  store.poison_for_tests();
  EXPECT_EQ(list_workspaces(store).error(), "workspace store lock poisoned");
}

// The root has no last part and is shown as itself, and a trailing slash does not lead to an empty
// name: "/srv/data/" gives "data".
TEST(ProjectCommandsNames, FolderDisplayName) {
  EXPECT_EQ(folder_display_name("/home/u/Documents/Q3"), "Q3");
  EXPECT_EQ(folder_display_name("/"), "/");
  EXPECT_EQ(folder_display_name("/srv/data/"), "data");
}

}  // namespace
}  // namespace pelnor
