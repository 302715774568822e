/*
 * Exercises the list of recently opened files, from its text form on disk to the lookup of a
 * reference. An entry is either a local file with a path or a Google file with a title and an
 * empty path, and a push puts it at the front and writes the list to the app data folder. Lookups
 * strip the prefix of the reference, search the list and then fall back on files opened from a
 * project, which the workspace store holds. The last test covers the short ids and the kinds
 * derived from paths.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/fs.h"
#include "base/log.h"
#include "base/test/log_capture.h"
#include "documents/document_kind.h"
#include "projects/presentations_state.h"
#include "projects/recent_files.h"
#include "projects/workspaces.h"
#include "testing/temp_home.h"

using namespace pelnor::documents;
using namespace pelnor::projects;

namespace pelnor {
namespace recent_files_test {

namespace fs = std::filesystem;

// A file that cannot be read yields a marker text instead of an empty string, so it cannot be
// mistaken for an empty file.
std::string read_all(const fs::path& p) { return base::read_file(p, 1 << 24).value_or("<missing>"); }

RecentEntry local(std::string id, int64_t at = 1) { return RecentEntry{std::move(id), "/f", at, std::nullopt}; }

class RecentFiles : public ::testing::Test {
 protected:
  fs::path file() const { return home.app_data() / "recent-presentations.json"; }
  // Writes past the list itself, so it has to run before the list is first loaded in the test.
  void write_store(std::string_view text) {
    fs::create_directories(home.app_data());
    std::ofstream(file(), std::ios::binary) << text;
  }
  std::vector<std::string> ids() {
    std::vector<std::string> out;
    for (const auto& e : recent_entries_loaded(list)) out.push_back(e.id);
    return out;
  }
  testing::TempHome home;
  RecentList list;
};

// The file lists the newest entry first. The google member is written for Google files alone, and
// its document flag only when true, so a missing flag must read back as false.
TEST_F(RecentFiles, GoldenFile) {
  recent_push(list, RecentEntry{"d1", "", 5, GoogleDeck{"Slides", false}});
  recent_push(list, RecentEntry{"d2", "", 6, GoogleDeck{"Doc", true}});
  recent_push(list, local("abc", 7));
  EXPECT_EQ(read_all(file()), R"([
  {
    "id": "abc",
    "path": "/f",
    "opened_at_ms": 7
  },
  {
    "id": "d2",
    "path": "",
    "opened_at_ms": 6,
    "google": {
      "title": "Doc",
      "document": true
    }
  },
  {
    "id": "d1",
    "path": "",
    "opened_at_ms": 5,
    "google": {
      "title": "Slides"
    }
  }
])");
  // A fresh list holds no entries yet, so what it returns comes from the file just written.
  RecentList again;
  auto& read = recent_entries_loaded(again);
  ASSERT_EQ(read.size(), 3u);
  EXPECT_FALSE(read[2].google->document);
  EXPECT_EQ(recent_entries_to_text({}), "[]");
}

TEST_F(RecentFiles, PushKeepsTwelveWithoutDuplicates) {
  std::string text = "[";
  // Writes e0 to e14. The push of new then leaves twelve: new and e0 to e10.
  for (int i = 0; i < 15; ++i) text += std::string(i ? "," : "") + R"({"id":"e)" + std::to_string(i) + R"(","path":"","opened_at_ms":1})";
  write_store(text + "]");
  EXPECT_EQ(ids().size(), 15u);  // taken as they stand until the first push
  recent_push(list, local("new"));
  ASSERT_EQ(ids().size(), 12u);
  EXPECT_EQ(ids().front(), "new");
  EXPECT_EQ(ids().back(), "e10");

  recent_push(list, local("e2", 99));  // moves to the front, length unchanged
  EXPECT_EQ(ids().front(), "e2");
  EXPECT_EQ(recent_entries_loaded(list).front().opened_at_ms, 99);
  EXPECT_EQ(ids().size(), 12u);
  recent_push(list, local("x13"));  // a further distinct entry drops the oldest
  EXPECT_EQ(ids().back(), "e9");  // e10 dropped
}

// A fractional time is not accepted as milliseconds, and one bad entry rejects the list as a
// whole. The original text must remain in a renamed copy.
TEST_F(RecentFiles, MalformedEntryGivesEmptyListAndKeepsACopy) {
  const std::string bad = R"([{"id":"a","path":"","opened_at_ms":1.5}])";
  write_store(bad);
  base::LogCapture log;
  EXPECT_TRUE(recent_entries_loaded(list).empty());
  EXPECT_EQ(log.lines().size(), 1u);
  bool kept = false;
  for (const auto& entry : fs::directory_iterator(home.app_data())) {
    if (entry.path().filename().string().starts_with("recent-presentations.json.unreadable-")) {
      kept = read_all(entry.path()) == bad;
    }
  }
  EXPECT_TRUE(kept);
}

TEST_F(RecentFiles, AListTooLargeToReadIsKeptAsideNotReplaced) {
  // One byte over 16 MiB. The content is blank, so only its size has to be checked afterwards.
  const std::string huge(16 * 1024 * 1024 + 1, ' ');
  write_store(huge);
  base::LogCapture log;
  EXPECT_TRUE(recent_entries_loaded(list).empty());
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.lines()[0].starts_with("[workspaces] kept unreadable")) << log.lines()[0];
  // This push saves a new list. Without the earlier renaming it would overwrite the large file.
  recent_push(list, RecentEntry{"0123456789", "/deck.pptx", 1, std::nullopt});
  std::size_t kept = 0;
  for (const auto& entry : fs::directory_iterator(home.app_data())) {
    if (entry.path().filename().string().starts_with("recent-presentations.json.unreadable-"))
      kept = fs::file_size(entry.path());
  }
  EXPECT_EQ(kept, huge.size());
}

// The prefix does not have to fit the entry: gdocs: before the id of a local file still resolves
// to its path. Searching by reference answers Google entries alone, so the same references give
// nothing there.
TEST_F(RecentFiles, ReferencesAndResolve) {
  recent_push(list, RecentEntry{"0123456789", "/deck.pptx", 1, std::nullopt});
  recent_push(list, RecentEntry{"g1", "", 2, GoogleDeck{"Deck", true}});
  recent_push(list, RecentEntry{"", "/empty-id", 3, std::nullopt});
  WorkspaceStore store;
  for (const char* ref : {"pptx-file:0123456789", "gdocs:0123456789", "0123456789"}) {
    EXPECT_EQ(*recent_entry_resolve(list, ref, store), "/deck.pptx") << ref;
    EXPECT_FALSE(recent_find_by_ref(list, ref)) << ref;
  }
  // With the prefix removed the id is empty, and it matches the entry stored with an empty id. A
  // Google entry resolves to its empty path, not to an error.
  EXPECT_EQ(*recent_entry_resolve(list, "pptx-file:", store), "/empty-id");
  EXPECT_EQ(*recent_entry_resolve(list, "gslides:g1", store), "");
  auto google = recent_find_by_ref(list, "gdocs:g1");
  ASSERT_TRUE(google);
  EXPECT_EQ(google->title, "Deck");
  EXPECT_TRUE(google->document);

  // The id is unknown at first and resolves once the store knows it as a file opened from a
  // project.
  EXPECT_EQ(recent_entry_resolve(list, "pptx-file:feedbeef00", store).error(), "That file is not in Recent files.");
  (*store.lock())->project_opened_files["feedbeef00"] = "/project/plan.pptx";
  EXPECT_EQ(*recent_entry_resolve(list, "pptx-file:feedbeef00", store), "/project/plan.pptx");
  // The id zzz is not in the list, so the lookup goes on to the store, whose lock error is passed
  // through.
  store.poison_for_tests();
  EXPECT_EQ(recent_entry_resolve(list, "zzz", store).error(), "workspace store lock poisoned");
}

// The touch reports whether the list changed, so a file already in front and a missing file both
// give false. The id is derived from the canonical path, and one file reached by two spellings
// therefore stays one entry.
TEST_F(RecentFiles, TouchAndAddThroughPresentationsState) {
  PresentationsState state;
  const fs::path deck = home.home() / "deck.pptx";
  std::ofstream(deck) << "x";
  const std::string canonical = fs::canonical(deck).string();
  EXPECT_TRUE(recent_presentations_touch(deck.string(), state));
  EXPECT_FALSE(recent_presentations_touch(deck.string(), state));  // already first
  EXPECT_FALSE(recent_presentations_touch((home.home() / "missing.pptx").string(), state));
  recent_presentations_add("gslides:abc", "Deck", false, state);
  // The guard must outlive the reference to the entries taken through it.
  auto guard = state.lock();
  const auto& entries = *(*guard)->recent;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].id, "abc");
  EXPECT_EQ(entries[1].id, sha256_hex(canonical));
  EXPECT_EQ(entries[1].path, canonical);
}

TEST(RecentKinds, ShortIdAndPathKinds) {
  // The short id is the first ten hex digits of the SHA-256 digest.
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f");
  // The last extension decides, in either case. A name that is only a dot and letters, such as
  // .md, has no extension, nor does a dot in a folder name count. Whatever is not recognised
  // becomes chart.
  const struct {
    const char* path;
    const char* kind;
  } cases[] = {
      {"/n/notes.Markdown", "markdown"}, {"/n/Notes.MD", "markdown"},   {"/n/README", "chart"},
      {"/n/.markdown", "chart"},         {"/n/.md", "chart"},           {"/n/x.docm", "chart"},
      {"/n/report.Docx", "document"},    {"/n/a.markdown.bak", "chart"}, {"/n/a.PPTX", "presentation"},
      {"/n/b.xlsx", "spreadsheet"},      {"/n.d/c", "chart"},           {"/n/x.rtf", "document"},
      {"/n/x.\xff", "chart"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(document_kind_for_path(c.path), c.kind);
    EXPECT_EQ(is_markdown_path(c.path), std::string(c.kind) == "markdown");
    EXPECT_EQ(is_word_document_path(c.path), std::string(c.kind) == "document");
  }
}

}  // namespace recent_files_test
}  // namespace pelnor
