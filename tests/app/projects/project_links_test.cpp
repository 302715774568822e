/*
 * Checks how local projects are tied to Hub projects and how they are listed with the templates
 * shared to them. The tests write an index straight into a real store under a temporary home, run
 * the link operations, and read the index back. Opening a shared project is tried on linked,
 * unlinked and new folders. The project list also depends on the active presentation in the state,
 * so that is set before the list is built.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/clock.h"
#include "base/test/fake_clock.h"
#include "projects/hub_project_links.h"
#include "testing/temp_home.h"

using namespace pelnor::projects;

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using base::json::Json;

// Each test starts with its own home and store, and the clock starts at 1000, which is the time
// expected on a newly added project.
class ProjectLinks : public ::testing::Test {
 protected:
  void SetUp() override { home.env().set("HOME", home.home().string()); }
  Index index() { return (*store.lock())->index; }
  // Replaces the whole index in memory, so anything put there earlier is gone.
  void put(std::vector<Workspace> workspaces, std::vector<ConversationSummary> conversations = {}) {
    auto guard = store.lock();
    (*guard)->index = Index{std::move(workspaces), std::move(conversations)};
  }
  std::string folder(std::string_view name) {
    // The home path is resolved first, because roots are compared as text and a temporary folder
    // reached through a symbolic link would otherwise not match.
    const fs::path p = fs::canonical(home.home()) / name;
    fs::create_directories(p);
    return p.string();
  }
  testing::TempHome home;
  base::FakeClock clock{1000};
  WorkspaceStore store{clock};
};

TEST_F(ProjectLinks, StoreOperationsForTheSync) {
  put({{"a", "A", "/a", 0, {}, std::string("h1")}, {"b", "B", "/b", 0, {}, {}}, {"c", "C", "/c", 0, {}, std::string("h1")}});
  // Projects "a" and "c" are both linked to h1; the map holds one entry per Hub project, and the
  // later one wins.
  EXPECT_EQ(workspaces_by_project(store), (std::map<std::string, std::string>{{"h1", "c"}}));
  EXPECT_EQ(workspaces_unlinked(store), (std::vector<std::pair<std::string, std::string>>{{"b", "B"}}));
  ASSERT_TRUE(workspace_set_project("b", std::string("h2"), store));
  EXPECT_EQ(workspace_project_id("b", store), "h2");
  ASSERT_TRUE(workspace_set_project("b", std::nullopt, store));
  EXPECT_FALSE(workspace_project_id("b", store));
  // An unknown project reads as unlinked, whereas trying to change its link is an error.
  EXPECT_FALSE(workspace_project_id("zz", store));
  EXPECT_EQ(workspace_set_project("zz", std::nullopt, store).error(), "That project is no longer in Hub.");

  // A name that is blank after trimming is ignored, so the old one stays. The longer one below is
  // trimmed first and then cut from 100 characters to 80.
  workspace_set_name_from_hub("a", "  \t ", store);
  EXPECT_EQ(index().workspaces[0].name, "A");
  workspace_set_name_from_hub("a", " " + std::string(100, 'h') + " ", store);
  EXPECT_EQ(index().workspaces[0].name, std::string(80, 'h'));
}

TEST_F(ProjectLinks, OpenSharedProject) {
  const std::string linked = folder("linked");
  const std::string plain = folder("plain");
  // The unlinked project is named "budget" in lower case, so that the name " Budget " further down
  // has something to clash with.
  put({{"l", "Linked", linked, 0, {}, std::string("hub-l")}, {"p", "budget", plain, 0, {}, {}}});

  // Already linked: its id, whatever "root" says.
  EXPECT_EQ(*open_shared_project("hub-l", "x", plain, store), (Json{{"id", "l"}}));
  // Another Hub project's folder is refused.
  EXPECT_EQ(open_shared_project("hub-x", "x", linked + "/", store).error(),
            linked + " is already the folder of another project.");
  // An unlinked project's folder is linked and keeps its name.
  EXPECT_EQ(*open_shared_project("hub-p", "New name", plain, store), (Json{{"id", "p"}}));
  EXPECT_EQ(index().workspaces[1].project_id, "hub-p");
  EXPECT_EQ(index().workspaces[1].name, "budget");

  // A blank root uses the default folder; a taken name gets " (shared)".
  auto made = open_shared_project("hub-b", " Budget ", std::string("   "), store);
  ASSERT_TRUE(made) << made.error();
  const Index after = index();
  const Workspace& added = after.workspaces.back();
  EXPECT_EQ((*made)["id"], added.id);
  // The name is trimmed and clashes with "budget" although the case differs. The suffix goes on
  // the project's name only: the folder checked next is plain "Budget".
  EXPECT_EQ(added.name, "Budget (shared)");
  EXPECT_EQ(added.root, fs::canonical(home.home() / "Documents" / "Budget").string());
  EXPECT_EQ(added.added_at_ms, 1000);
  EXPECT_EQ(added.project_id, "hub-b");

  auto longer = open_shared_project("hub-long", std::string(100, 'z'), folder("long"), store);
  ASSERT_TRUE(longer);
  EXPECT_EQ(index().workspaces.back().name, std::string(80, 'z'));

  const std::string blocker = folder("blocker");
  // Puts a regular file where the folder was, so a subfolder cannot be created beneath it.
  fs::remove(blocker);
  std::ofstream(blocker) << "x";
  EXPECT_TRUE(open_shared_project("hub-f", "f", blocker + "/sub", store).error().starts_with("Could not create "));
}

TEST_F(ProjectLinks, ProjectsWithTemplates) {
  const std::string a = folder("A");
  const std::string b = folder("B");
  // The expected order follows the latest time of each project, whether added or used: B has 900
  // from being added, C has 700 and A has 500 from their conversations. The "mcp" conversation has
  // to count, since without it C would have 100 and come after A.
  put({{"a", "A", a, 10, {}, std::string("hub-a")},
       {"b", "B", b, 900, {}, {}},
       {"c", "C", "/gone/C", 20, {}, std::string("hub-c")}},
      {{"1", "a", "t", 500, {}, {}}, {"2", "c", "t", 100, {}, {}}, {"3", "c", "t", 700, std::string("mcp"), {}}});
  // Only templates shared with the project itself are listed. S-org carries the same id, but in an
  // organization space, and Mine has no space, so neither appears. Names from the first list come
  // before those from the second.
  templates::ListTemplateSource source(
      {{"S1", templates::TemplateSpace{"project", "hub-a", "A"}},
       {"S-org", templates::TemplateSpace{"organization", "hub-a", "Org"}},
       {"S2", templates::TemplateSpace{"project", "hub-a", "A"}},
       {"Mine", std::nullopt}},
      {{"D1", templates::TemplateSpace{"project", "hub-a", "A"}}});
  PresentationsState state;
  const auto set_active = [&state](const std::string& path) {
    (*state.lock())->active = ActivePresentation{sha256_hex(path), path, false, nullptr};
  };
  // The file lies inside A's folder, which is what makes A the open project.
  set_active(a + "/deck.pptx");

  const Json list = projects_with_templates(source, state, store);
  EXPECT_EQ(list.dump(),
            Json::parse(R"({"projects":[
              {"exists":true,"folder":")" + b + R"(","name":"B","open":false,"templates":[]},
              {"exists":false,"folder":"/gone/C","name":"C","open":false,"templates":[]},
              {"exists":true,"folder":")" + a + R"(","name":"A","open":true,"templates":["S1","S2","D1"]}]})")
                .dump());

  set_active(a + "/sheet.xlsx");  // not a presentation: nothing is open
  // Index 2 is A, the last in the order above.
  EXPECT_EQ(projects_with_templates(source, state, store)["projects"][2]["open"], false);
}

}  // namespace
}  // namespace pelnor
