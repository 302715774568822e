// The five file tools on a real folder tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/fs.h"
#include "base/json.h"
#include "dev/dev_file_tools.h"
#include "testing/temp_home.h"

namespace pelnor::dev {
namespace {

namespace fs = std::filesystem;
using base::json::Json;

// Gives each test its own temporary home. The proj folder under it does not exist until put or the
// test itself creates it.
class DevFileTools : public ::testing::Test {
 protected:
  void put(const fs::path& relative, std::string_view bytes) {
    fs::create_directories((root_ / relative).parent_path());
    // The unnamed stream closes at the end of this statement, so the bytes are on disk before a
    // tool reads them.
    std::ofstream(root_ / relative, std::ios::binary) << bytes;
  }
  // A failed read becomes the text "<missing>", so a comparison reports a mismatch instead of
  // dereferencing an error.
  std::string read(const fs::path& relative) { return base::read_file(root_ / relative, 1 << 20).value_or("<missing>"); }

  testing::TempHome home_;
  // Must stay below home_, because members are initialised in declaration order and this one reads
  // it. canonical needs an existing path, so it is applied to the home and proj is appended
  // afterwards.
  fs::path root_ = fs::canonical(home_.home()) / "proj";
};

// Files and folders are sorted together by name, so the folder deep/ comes before main.ts. Without
// a depth two levels are shown: deep/ is listed, but more/ inside it appears only with depth 3.
TEST_F(DevFileTools, ListDirSortsIndentsAndSkipsBuildFolders) {
  put("src/main.ts", "12345");
  put("src/deep/more/x.txt", "x");
  put("README.md", "");
  for (const char* skipped : {".git/HEAD", "node_modules/a/b.js", "target/t", "dist/d", "build/b"}) put(skipped, "z");
  EXPECT_EQ(*dev_list_dir(root_, Json::object()), "README.md (0 bytes)\nsrc/\n  deep/\n  main.ts (5 bytes)");
  EXPECT_EQ(*dev_list_dir(root_, Json{{"depth", 3}}),
            "README.md (0 bytes)\nsrc/\n  deep/\n    more/\n  main.ts (5 bytes)");
  EXPECT_EQ(*dev_list_dir(root_, Json{{"depth", 1}}), "README.md (0 bytes)\nsrc/");
  EXPECT_EQ(dev_list_dir(root_ / "README.md", Json::object()).error(), (root_ / "README.md").string() + " is not a folder.");
}

TEST_F(DevFileTools, ListDirEndsACutListWithWhatWasLeftOut) {
  fs::create_directories(root_);
  // Five files over the limit leave exactly five for the closing line to report. Each unnamed
  // stream creates an empty file and closes at once, so open handles do not pile up.
  for (std::size_t i = 0; i < kListDirMaxEntries + 5; ++i) std::ofstream(root_ / ("f" + std::to_string(100000 + i)));
  const std::string text = *dev_list_dir(root_, Json::object());
  EXPECT_TRUE(text.ends_with("\n… 5 more entries not listed; list a subfolder or a smaller depth.")) << text.substr(text.size() - 100);
}

TEST_F(DevFileTools, ReadFileNumbersLinesWithinTheRange) {
  put("a.txt", "one\r\ntwo\nthree\nfour");
  struct Case {
    Json args;
    std::string want;
  };
  // A range past the end is cut to the file, and a start past the end yields a note, not an error.
  // A from of 0 or a to given as text is ignored, which leaves the whole file.
  const Case cases[] = {
      {Json::object(), "1| one\n2| two\n3| three\n4| four"},
      {Json{{"from", 2}, {"to", 3}}, "2| two\n3| three"},
      {Json{{"from", 3}, {"to", 99}}, "3| three\n4| four"},
      {Json{{"from", 9}}, "(the file has 4 lines)"},
      {Json{{"from", 0}, {"to", "2"}}, "1| one\n2| two\n3| three\n4| four"},
  };
  for (const Case& c : cases) EXPECT_EQ(*dev_read_file(root_ / "a.txt", c.args), c.want) << c.args.dump();

  std::string many;
  for (int i = 1; i <= 2500; ++i) many += "l" + std::to_string(i) + "\n";
  put("long.txt", many);
  // The 2000-line limit counts from the requested start: 10 + 2000 - 1 = 2009 is the last line
  // shown, so the next call starts at 2010.
  const std::string text = *dev_read_file(root_ / "long.txt", Json{{"from", 10}});
  EXPECT_TRUE(text.starts_with("10| l10\n"));
  EXPECT_TRUE(text.ends_with("2009| l2009\n… cut after 2000 lines; continue with from 2010.")) << text.substr(text.size() - 80);

  // The explicit length keeps the two NUL bytes, at which a plain literal would end. They are what
  // sets this file apart from text.
  put("bin.dat", std::string("PK\0\0", 4));
  EXPECT_EQ(dev_read_file(root_ / "bin.dat", Json::object()).error(), (root_ / "bin.dat").string() + " is not a text file.");
  EXPECT_EQ(dev_read_file(root_ / "none.txt", Json::object()).error(), (root_ / "none.txt").string() + " is not a file.");
}

TEST_F(DevFileTools, SearchFilesMatchesRe2PatternsInTextFiles) {
  put("src/a.ts", "const width = 1;\nconst height = 2;\n// chart title here\n");
  put("src/a.test.js", "width test\n");
  put("node_modules/x.ts", "width\n");
  // This file has a matching name and contains the word, but the NUL kept by the explicit length
  // makes it binary, so the search passes over it.
  put("bin.ts", std::string("width\0", 6));
  // Matches come in path order, then line order: a.test.js precedes a.ts because "e" sorts before
  // "s".
  EXPECT_EQ(*dev_search_files(root_, Json{{"pattern", "width|height"}}),
            "src/a.test.js:1: width test\nsrc/a.ts:1: const width = 1;\nsrc/a.ts:2: const height = 2;");
  EXPECT_EQ(*dev_search_files(root_, Json{{"pattern", "chart title"}, {"glob", "*.ts"}}), "src/a.ts:3: // chart title here");
  EXPECT_EQ(*dev_search_files(root_, Json{{"pattern", "width"}, {"glob", "*.test.js"}}), "src/a.test.js:1: width test");
  EXPECT_EQ(*dev_search_files(root_, Json{{"pattern", "nothing-here"}}), "No matches.");
  EXPECT_EQ(dev_search_files(root_, Json{{"pattern", "(a"}}).error(), "pattern: missing ): (a");
  EXPECT_EQ(dev_search_files(root_, Json::object()).error(), "pattern is required.");
  // A pattern that backtracking engines take exponential time on is linear here.
  put("slow.txt", std::string(5000, 'a') + "!\n");
  // The "!" after the 5000 letters keeps $ from matching, so a backtracking engine would try every
  // way of splitting the run.
  EXPECT_EQ(*dev_search_files(root_, Json{{"pattern", "(a+)+$"}, {"glob", "slow.txt"}}), "No matches.");

  std::string many;
  for (int i = 0; i < 250; ++i) many += "hit\n";
  put("many.txt", many);
  const std::string text = *dev_search_files(root_, Json{{"pattern", "hit"}});
  EXPECT_TRUE(text.ends_with("many.txt:200: hit\n… stopped at 200 matches; narrow the pattern, folder or glob."));
}

TEST_F(DevFileTools, WriteAndEditFiles) {
  const fs::path file = root_ / "new" / "deeper" / "notes.md";
  EXPECT_EQ(*dev_write_file(file, Json{{"content", "a b a"}}), "Wrote 5 bytes to " + file.string() + ".");
  EXPECT_EQ(read("new/deeper/notes.md"), "a b a");
  EXPECT_EQ(dev_write_file(file, Json::object()).error(), "content is required.");
  EXPECT_EQ(dev_write_file(root_ / "new", Json{{"content", ""}}).error(), (root_ / "new").string() + " is a folder.");

  // A refused edit must leave the file as it was, since the steps below still start from "a b a".
  EXPECT_EQ(dev_edit_file(file, Json{{"old", "a"}, {"new", "c"}}).error(),
            "`old` occurs 2 times in " + file.string() + "; include surrounding lines to make it unique, or pass all: true.");
  EXPECT_EQ(dev_edit_file(file, Json{{"old", "z"}, {"new", "c"}}).error(), "`old` was not found in " + file.string() + ".");
  EXPECT_EQ(*dev_edit_file(file, Json{{"old", "b"}, {"new", "B\n"}}), "Replaced 1 occurrence in " + file.string() + ".");
  // The text is now "a B\n a". Replaced text is not searched again, so "a" to "aa" counts 2 and
  // ends, although the new text contains the old.
  EXPECT_EQ(*dev_edit_file(file, Json{{"old", "a"}, {"new", "aa"}, {"all", true}}),
            "Replaced 2 occurrences in " + file.string() + ".");
  EXPECT_EQ(read("new/deeper/notes.md"), "aa B\n aa");
  EXPECT_EQ(dev_edit_file(file, Json{{"old", ""}, {"new", "x"}}).error(), "old must not be empty.");
  EXPECT_EQ(dev_edit_file(file, Json{{"old", "a"}}).error(), "new is required.");
}

}  // namespace
}  // namespace pelnor::dev
