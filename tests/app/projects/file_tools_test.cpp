/*
 * Drives file_tool_project_ensure, which takes a file path and answers with the workspace that
 * holds it, the path relative to that workspace and an MCP conversation, adding whichever of the
 * two is missing. The tests arrange workspaces by editing the store's index under its lock, call
 * the function, then read the index again or compare the answer. Each test has its own temporary
 * home and store. Locks taken for arranging are confined to inner blocks, so they are released
 * before the function is given the same store.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "base/clock.h"
#include "base/test/fake_clock.h"
#include "base/fs.h"
#include "projects/file_tool_projects.h"
#include "testing/temp_home.h"

using namespace pelnor::projects;

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using base::json::Json;

class FileTools : public ::testing::Test {
 protected:
  // The canonical form matters because the tests compare whole path strings, and a temporary
  // folder reached through a link would spell them differently.
  void SetUp() override { root = fs::canonical(home.home()) / "tree"; }
  std::string touch(const std::string& rel) {
    const fs::path p = root / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
    return p.string();
  }
  // Returns a copy, so the lock lasts only for this expression and a test can keep the snapshot
  // while making further calls.
  Index index() { return (*store.lock())->index; }
  fs::path store_file() const { return home.app_data() / "workspaces.json"; }

  testing::TempHome home;
  fs::path root;
  base::FakeClock clock{1000};
  // Built from the clock, so it has to be declared after it.
  WorkspaceStore store{clock};
};

TEST_F(FileTools, RefusedFiles) {
  const std::string markdown_text = "Hub's file tools don't work on Markdown files.";
  // Neither file exists: Markdown is refused from the extension alone, in any letter case.
  for (const char* name : {"plan.md", "plan.MARKDOWN"}) {
    auto refused = file_tool_project_ensure((root / name).string(), store);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with(markdown_text)) << refused.error();
  }
  // A folder with a suitable extension gets the same refusal as a missing file and as a real file
  // of another type.
  fs::create_directories(root / "plan.pptx");
  for (const std::string& path : {(root / "missing.pptx").string(), (root / "plan.pptx").string(), touch("data.csv")}) {
    EXPECT_EQ(file_tool_project_ensure(path, store).error(), path + " is not a presentation, spreadsheet or document.");
  }
  EXPECT_TRUE(file_tool_project_ensure(touch("plan.PPTX"), store));
}

TEST_F(FileTools, NestedRootsAndTies) {
  const std::string deck = touch("Decks/Q3/plan.pptx");
  // "Q30" begins with "Q3", so comparing paths as plain text prefixes would put this file in the
  // Q3 workspace added below.
  touch("Decks/Q30/plan.pptx");
  const std::string decks = (root / "Decks").string();
  {
    auto guard = store.lock();
    (*guard)->index.workspaces = {{"outer", "D", decks, 0, {}, {}}};
  }
  EXPECT_EQ((*file_tool_project_ensure(deck, store))["path"], "Q3/plan.pptx");
  {
    auto guard = store.lock();
    (*guard)->index.workspaces.push_back({"q3a", "Q3", decks + "/Q3", 0, {}, {}});
    (*guard)->index.workspaces.push_back({"q3b", "Q3", decks + "/Q3", 0, {}, {}});
  }
  auto answer = *file_tool_project_ensure(deck, store);
  // Both Q3 workspaces share one root and lie deeper than "outer". The deepest root wins, and
  // between equal roots the later entry does.
  EXPECT_EQ(answer["workspace_id"], "q3b");
  EXPECT_EQ(answer["path"], "plan.pptx");
  EXPECT_EQ(workspace_of_path(deck, store), decks + "/Q3");
  EXPECT_EQ((*file_tool_project_ensure((root / "Decks/Q30/plan.pptx").string(), store))["workspace_id"], "outer");
  EXPECT_FALSE(workspace_of_path("/elsewhere/x.pptx", store));
}

TEST_F(FileTools, NewFolderGetsOneProjectAndConversation) {
  {
    // A conversation of another workspace must survive, and the new one is expected in front of
    // it.
    auto guard = store.lock();
    (*guard)->index.conversations = {{"old", "other", "t", 1, {}, {}}};
  }
  const std::string plan = touch("Reports/Q3/plan.pptx");
  auto first = file_tool_project_ensure(plan, store);
  ASSERT_TRUE(first) << first.error();
  const Index made = index();
  ASSERT_EQ(made.workspaces.size(), 1u);
  const Workspace& project = made.workspaces[0];
  EXPECT_EQ(project.name, "Q3");
  EXPECT_EQ(project.root, (root / "Reports/Q3").string());
  EXPECT_EQ(project.added_at_ms, 1000);
  ASSERT_EQ(made.conversations.size(), 2u);
  EXPECT_EQ(made.conversations[0].title, "MCP");
  EXPECT_EQ(made.conversations[0].kind, "mcp");
  // Comparing the full dumps also catches an extra or missing key.
  EXPECT_EQ(first->dump(), (Json{{"conversation_id", made.conversations[0].id},
                                 {"created_workspace", true},
                                 {"path", "plan.pptx"},
                                 {"workspace_id", project.id},
                                 {"workspace_root", project.root}})
                               .dump());

  // A second call writes nothing.
  const std::string bytes = *base::read_file(store_file(), 1 << 20);
  // Equal bytes alone would not reveal a rewrite with the same content, so the modification time
  // is compared too.
  const auto modified = fs::last_write_time(store_file());
  auto second = file_tool_project_ensure(touch("Reports/Q3/notes.docx"), store);
  ASSERT_TRUE(second);
  EXPECT_EQ((*second)["workspace_id"], project.id);
  EXPECT_EQ((*second)["conversation_id"], made.conversations[0].id);
  EXPECT_EQ((*second)["created_workspace"], false);
  EXPECT_EQ(*base::read_file(store_file(), 1 << 20), bytes);
  EXPECT_EQ(fs::last_write_time(store_file()), modified);
}

TEST_F(FileTools, ConcurrentCallsMakeOneProject) {
  const std::string a = touch("New/a.pptx");
  const std::string b = touch("New/b.xlsx");
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    // Odd turns use a and even turns b, so the threads race on two files of one folder. Finding no
    // project and adding one must be a single step under the lock, or two threads could each add
    // theirs.
    threads.emplace_back([&, i] { ASSERT_TRUE(file_tool_project_ensure(i % 2 ? a : b, store)); });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(index().workspaces.size(), 1u);
  EXPECT_EQ(index().conversations.size(), 1u);
}

TEST_F(FileTools, FileAtTheRootGetsTheRootAsProject) {
  // No file can be made at "/" here; an existing project there stands in for the created one.
  {
    auto guard = store.lock();
    (*guard)->index.workspaces = {{"r", "/", "/", 0, {}, {}}};
  }
  const std::string plan = touch("x/plan.pptx");
  auto answer = file_tool_project_ensure(plan, store);
  ASSERT_TRUE(answer);
  // The root "/" already ends in the separator, so only that one character is dropped:
  // "/t/x/plan.pptx" becomes "t/x/plan.pptx".
  EXPECT_EQ((*answer)["path"], plan.substr(1));
  EXPECT_EQ(index().conversations.size(), 1u);  // an MCP conversation for an existing project
}

}  // namespace
}  // namespace pelnor
