/*
 * Covers the workspace store and the helpers around it: the text form of the index, loading and
 * saving, the lock, name rules, finding the project of a path and making ids. The store reads
 * workspaces.json when it is locked, hands out its state through a guard, and writes only when
 * save is called. A file it cannot use is renamed with the clock's time as suffix and the index
 * starts empty, so a later save destroys nothing. Most tests build a temporary home first, because
 * the store's file lies below it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "base/clock.h"
#include "base/test/fake_clock.h"
#include "base/fs.h"
#include "base/log.h"
#include "base/test/log_capture.h"
#include "base/text.h"
#include "projects/workspaces.h"
#include "testing/temp_home.h"

using namespace pelnor::projects;

namespace pelnor {
namespace workspaces_test {

namespace fs = std::filesystem;

// The marker text tells a file that cannot be read from an empty one, which matters where a test
// expects old content to be kept.
std::string read_all(const fs::path& p) { return base::read_file(p, 1 << 24).value_or("<missing>"); }
void write_all(const fs::path& p, std::string_view text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// The expected text is exact, down to member order, two-space indentation and the missing final
// newline. It holds one entry with the optional members and one without, and a negative time,
// which is valid.
constexpr std::string_view kGolden = R"({
  "workspaces": [
    {
      "id": "0a1b2c3d4e",
      "name": "Q3 Review",
      "root": "/home/a/Q3",
      "added_at_ms": 1700000000000,
      "google_files": [
        {
          "preview_ref": "gslides:abc",
          "title": "Deck"
        }
      ],
      "project_id": "hub-1"
    },
    {
      "id": "ffffffffff",
      "name": "Plain",
      "root": "/home/a/plain",
      "added_at_ms": -5
    }
  ],
  "conversations": [
    {
      "id": "c1",
      "workspace_id": "0a1b2c3d4e",
      "title": "MCP",
      "updated_at_ms": 9,
      "kind": "mcp",
      "merged_into": "c2"
    },
    {
      "id": "c2",
      "workspace_id": "ffffffffff",
      "title": "New chat",
      "updated_at_ms": 10
    }
  ]
})";

// Reading and writing again must give the same bytes, so optional members that are absent must not
// come back as null or as empty lists.
TEST(WorkspacesStore, GoldenRoundTripAndDefaults) {
  auto index = workspaces_from_text(kGolden);
  ASSERT_TRUE(index) << index.error();
  EXPECT_EQ(workspaces_to_text(*index), kGolden);
  EXPECT_EQ(workspaces_to_text(Index{}), "{\n  \"workspaces\": [],\n  \"conversations\": []\n}");

  // Nulls of optional members count as absent; unknown keys are dropped at the next save.
  auto read = workspaces_from_text(
      R"({"workspaces":[{"id":"a","name":"n","root":"/r","added_at_ms":1,"project_id":null,"extra":[1]}],
          "conversations":[{"id":"c","workspace_id":"a","title":"t","updated_at_ms":2,"kind":null,"merged_into":null}]})");
  ASSERT_TRUE(read) << read.error();
  EXPECT_FALSE(read->workspaces[0].project_id);
  EXPECT_FALSE(read->conversations[0].kind);
  EXPECT_EQ(workspaces_to_text(*read).find("extra"), std::string::npos);
  EXPECT_EQ(workspaces_to_text(*read).find("google_files"), std::string::npos);
}

TEST(WorkspacesStore, UnreadableFileIsKeptAsideAndLoadsEmpty) {
  // The text stops right after the colon, so each case supplies its own number and closes the
  // object.
  const std::string ws = R"({"id":"a","name":"n","root":"/r","added_at_ms":)";
  // Each case breaks one rule, and any of them rejects the file as a whole. 9223372036854775808 is
  // one more than a signed 64-bit integer can hold. Null is refused for google_files, although it
  // counts as absent for project_id.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"no conversations", R"({"workspaces":[]})"},
      {"fractional ms", R"({"workspaces":[)" + ws + R"(1.5}],"conversations":[]})"},
      {"ms beyond i64", R"({"workspaces":[)" + ws + R"(9223372036854775808}],"conversations":[]})"},
      {"duplicate member", R"({"workspaces":[],"workspaces":[],"conversations":[]})"},
      {"null google_files", R"({"workspaces":[)" + ws + R"(1,"google_files":null}],"conversations":[]})"},
      {"not json", "{"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempHome home;
    const fs::path file = home.app_data() / "workspaces.json";
    write_all(file, c.text);
    base::LogCapture log;
    base::FakeClock clock(1234);
    // The fixed clock makes the name of the renamed file predictable: it ends in 1234.
    WorkspaceStore store(clock);
    auto guard = store.lock();
    ASSERT_TRUE(guard);
    EXPECT_TRUE((*guard)->index.workspaces.empty());
    EXPECT_TRUE((*guard)->index.conversations.empty());
    // The file is moved, not copied, so nothing is left under the old name.
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(read_all(home.app_data() / "workspaces.json.unreadable-1234"), c.text);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.lines()[0].starts_with("[workspaces]")) << log.lines()[0];
  }
}

TEST(WorkspacesStore, AStoreThatCannotBeReadAtAllIsKeptAsideNotReplaced) {
  // A folder in the store's place reads as an error, as a file without access or one over the
  // size limit does; the next save must not erase it.
  testing::TempHome home;
  const fs::path file = home.app_data() / "workspaces.json";
  // Creates a folder with the name of the store file. The file inside shows afterwards that the
  // folder was moved with its contents.
  fs::create_directories(file);
  write_all(file / "inside", "kept");
  base::LogCapture log;
  base::FakeClock clock(1234);
  WorkspaceStore store(clock);
  {
    auto guard = store.lock();
    ASSERT_TRUE(guard);
    EXPECT_TRUE((*guard)->index.workspaces.empty());
  }
  EXPECT_EQ(read_all(home.app_data() / "workspaces.json.unreadable-1234" / "inside"), "kept");
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.lines()[0].starts_with("[workspaces] kept unreadable")) << log.lines()[0];
}

// A first start is normal and must not log anything, unlike a file that is present but cannot be
// used.
TEST(WorkspacesStore, MissingFileLoadsEmptySilentlyAndFirstSaveCreatesIt) {
  testing::TempHome home;
  base::LogCapture log;
  WorkspaceStore store;
  auto guard = store.lock();
  ASSERT_TRUE(guard);
  EXPECT_TRUE((*guard)->index.workspaces.empty());
  EXPECT_TRUE(log.lines().empty());
  (*guard)->index.workspaces.push_back(Workspace{"a", "A", "/a", 1, {}, std::nullopt});
  // The save takes the index from the guard, which is still held, so no other thread can change
  // the state while it is written.
  ASSERT_TRUE(store.save((*guard)->index));
  EXPECT_NE(read_all(home.app_data() / "workspaces.json").find("\"name\": \"A\""), std::string::npos);
}

TEST(WorkspacesStore, FailedSaveKeepsChangeAndOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  testing::TempHome home;
  WorkspaceStore store;
  auto guard = store.lock();
  ASSERT_TRUE(guard);
  (*guard)->index.workspaces.push_back(Workspace{"a", "A", "/a", 1, {}, std::nullopt});
  ASSERT_TRUE(store.save((*guard)->index));
  // The first save has to succeed, so that there is an old file for the failed one to leave
  // untouched.
  const std::string before = read_all(home.app_data() / "workspaces.json");
  ::chmod(home.app_data().c_str(), 0555);
  (*guard)->index.workspaces.push_back(Workspace{"b", "B", "/b", 2, {}, std::nullopt});
  // Mode 0555 forbids creating files in the folder, so the save fails. The mode is restored before
  // the checks, since ASSERT returns at once and would leave a folder that cannot be cleaned up.
  auto saved = store.save((*guard)->index);
  ::chmod(home.app_data().c_str(), 0755);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "Permission denied");
  // A failed save does not roll back memory: both workspaces remain there while the file still
  // holds one.
  EXPECT_EQ((*guard)->index.workspaces.size(), 2u);
  EXPECT_EQ(read_all(home.app_data() / "workspaces.json"), before);
}

// One store serves each Hub of the process in turn: under another home it holds that home's
// projects, and a save there writes no project of the home before.
TEST(WorkspacesStore, AStoreAskedForUnderAnotherHomeReadsThatHomesFile) {
  // The store is declared outside both homes, so the same object lives through the change from one
  // to the other.
  WorkspaceStore store;
  {
    // The block ends this home before the second is made. The guard is declared later and so is
    // released first.
    testing::TempHome first;
    auto guard = store.lock();
    ASSERT_TRUE(guard);
    (*guard)->index.workspaces.push_back(Workspace{"a", "A", "/a", 1, {}, std::nullopt});
    (*guard)->project_opened_files["f1"] = "/a/deck.pptx";
    ASSERT_TRUE(store.save((*guard)->index));
  }
  testing::TempHome second;
  {
    auto guard = store.lock();
    ASSERT_TRUE(guard);
    EXPECT_TRUE((*guard)->index.workspaces.empty());
    // The list of opened files is never read from the index text, so it too has to be dropped when
    // the home changes.
    EXPECT_TRUE((*guard)->project_opened_files.empty());
    (*guard)->index.workspaces.push_back(Workspace{"b", "B", "/b", 2, {}, std::nullopt});
    ASSERT_TRUE(store.save((*guard)->index));
  }
  const std::string saved = read_all(second.app_data() / "workspaces.json");
  EXPECT_EQ(saved.find("\"name\": \"A\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"name\": \"B\""), std::string::npos) << saved;
  // Under the same home it keeps what it holds.
  (*store.lock())->index.workspaces.clear();
  // The clearing was not saved and the file still names B. An empty list therefore shows that
  // locking again under the same home does not reread the file.
  EXPECT_TRUE((*store.lock())->index.workspaces.empty());
}

// Poisoning makes each lock attempt return an error. Callers that only list turn it into an empty
// result instead of passing it on.
TEST(WorkspacesStore, PoisonedLockIsAnErrorAndListsGiveNothing) {
  testing::TempHome home;
  WorkspaceStore store;
  store.poison_for_tests();
  auto guard = store.lock();
  ASSERT_FALSE(guard);
  EXPECT_EQ(guard.error(), "workspace store lock poisoned");
  EXPECT_TRUE(workspace_roots(store).empty());
}

// Blanks around a name are ignored and so is the case of ASCII letters, but not that of others:
// Ärger and ärger are two names. The optional id leaves one workspace out of the comparison. A
// name of blanks has no clean form.
TEST(WorkspacesNames, CollisionRules) {
  const std::vector<Workspace> list{{"1", "Q3 Review", "/a", 0, {}, {}}, {"2", "Ärger", "/b", 0, {}, {}}};
  EXPECT_TRUE(workspace_name_taken(list, " q3 review "));
  EXPECT_FALSE(workspace_name_taken(list, "ärger"));
  EXPECT_TRUE(workspace_name_taken(list, "Ärger"));
  EXPECT_FALSE(workspace_name_taken(list, "Q3 REVIEW", "1"));  // renaming to its own name
  EXPECT_FALSE(workspace_name_taken(list, "Q3 Review2"));
  EXPECT_FALSE(workspace_clean_name("   "));
  EXPECT_EQ(workspace_clean_name("  x "), "x");
}

TEST(WorkspacesNames, TakeCharsCountsScalarsAndGoogleRefs) {
  std::string text;
  // Each character is one scalar of four bytes, so cutting at 80 leaves 320 of the 400 bytes.
  // Cutting by bytes would keep 20 characters.
  for (int i = 0; i < 100; ++i) text += "\xF0\x9F\x98\x80";
  const std::string cut = base::string_take_chars(text, 80);
  EXPECT_EQ(cut.size(), 320u);
  EXPECT_EQ(base::string_take_chars("abc", 80), "abc");
  EXPECT_TRUE(is_google_file_ref("gdocs:x"));
  EXPECT_TRUE(is_google_file_ref("gslides:x"));
  // The prefix is matched exactly, including its case and its full length.
  EXPECT_FALSE(is_google_file_ref("GDOCS:x"));
  EXPECT_FALSE(is_google_file_ref("gdoc:x"));
}

TEST(WorkspacesPaths, InnermostProject) {
  const std::vector<Workspace> list{{"outer", "", "/Decks", 0, {}, {}},
                                    {"inner", "", "/Decks/Q3", 0, {}, {}},
                                    {"twin", "", "/Decks/Q3/", 0, {}, {}}};
  // The expected value is an index into the list above. Nullopt means that no root holds the path,
  // as when only the case differs.
  const struct {
    const char* path;
    std::optional<std::size_t> expected;
  } cases[] = {
      {"/Decks/Q3/plan.pptx", 2},   // deepest; on a tie the later one
      {"/Decks/Q30/plan.pptx", 0},  // whole components only
      {"/Decks", 0},                // the root itself counts
      {"/decks/Q3/plan.pptx", std::nullopt},
      {"/Other/plan.pptx", std::nullopt},
      {"/Decks/a\\b.pptx", 0},  // a backslash is a name character
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(innermost_project(list, c.path), c.expected);
  }
  // As plain text the first path is a prefix of the second. The components Q3 and Q30 differ, so
  // the folder does not hold it.
  EXPECT_FALSE(project_holds_path("/Decks/Q3", "/Decks/Q30"));
}

TEST(WorkspacesPaths, LookupCanonicalisesAndAnswersTheHubProject) {
  testing::TempHome home;
  // The canonical home keeps the stored roots free of links, so they can match the canonical form
  // of a path that is looked up.
  const fs::path outer = fs::canonical(home.home()) / "A";
  fs::create_directories(outer / "B");
  write_all(outer / "B" / "x.pptx", "x");
  fs::create_symlink(outer / "B", home.home() / "link");
  WorkspaceStore store;
  {
    auto guard = store.lock();
    ASSERT_TRUE(guard);
    (*guard)->index.workspaces = {{"1", "A", outer.string(), 0, {}, std::string("hub-a")},
                                  {"2", "B", (outer / "B").string(), 0, {}, std::string("hub-b")}};
  }
  // The path goes through a link in the home, outside both roots as written. Resolved, it lies in
  // A/B, and the inner project answers with its project_id, not its workspace id.
  EXPECT_EQ(workspace_lookup((home.home() / "link" / "x.pptx").string(), store), "hub-b");
  EXPECT_EQ(workspace_lookup(outer.string(), store), "hub-a");
  // The file does not exist and so has no canonical path. The lookup gives nothing, although its
  // folder belongs to project A.
  EXPECT_FALSE(workspace_lookup((outer / "missing.pptx").string(), store));
}

TEST(WorkspacesIds, ManyThreadsNeverRepeat) {
  constexpr int kThreads = 8;
  constexpr int kEach = 12'500;
  // There is one list per thread, all made before the threads start. Each thread appends to its
  // own, so no lock is needed and the outer vector never moves.
  std::vector<std::vector<std::string>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The index is captured by value, because the loop changes t while earlier threads are still
    // running.
    threads.emplace_back([&made, t] {
      for (int i = 0; i < kEach; ++i) made[t].push_back(workspace_new_id());
    });
  }
  // All threads must have finished before their lists are read below.
  for (auto& th : threads) th.join();
  std::set<std::string> all;
  for (const auto& list : made) {
    for (const auto& id : list) {
      ASSERT_EQ(id.size(), 10u);
      ASSERT_TRUE(std::ranges::all_of(id, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }));
      // The set keeps each id once, so the total less its size is the number of repeats.
      all.insert(id);
    }
  }
  // Ids are 40 random bits: among 100,000 of them one pair is equal by chance once in about 220
  // runs (the index's own check keeps stored ids apart), three pairs once in about 10^8 runs. Ids
  // made from the clock and the thread alone would repeat by the thousand.
  EXPECT_LE(static_cast<std::size_t>(kThreads * kEach) - all.size(), 2u);
}

}  // namespace workspaces_test
}  // namespace pelnor
