#include "base/fs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/log.h"
#include "testing/temp_home.h"

namespace {

namespace fs = std::filesystem;

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

TEST(Fs, WriteFileAtomicReplacesAndLeavesNoTemporaryFile) {
  pelnor::testing::TempDir dir;
  const auto file = dir.path() / "store.json";
  ASSERT_TRUE(base::write_file_atomic(file, "old"));
  ASSERT_TRUE(base::write_file_atomic(file, "new content"));
  EXPECT_EQ(base::read_file(file, 100).value(), "new content");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

  const auto secret = dir.path() / "token";
  ASSERT_TRUE(base::write_file_atomic(secret, "s3cret", {.owner_only = true}));
  EXPECT_EQ(mode_of(secret), 0600u);
  // Replacing an open-to-all file with a private one tightens it too.
  ASSERT_TRUE(base::write_file_atomic(file, "x", {.owner_only = true}));
  EXPECT_EQ(mode_of(file), 0600u);
}

TEST(Fs, WriteFileAtomicCreatesFoldersOnlyWhenAsked) {
  pelnor::testing::TempDir dir;
  const auto file = dir.path() / "a" / "b" / "c.json";
  const auto refused = base::write_file_atomic(file, "{}");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "cannot write " + file.string() + ": No such file or directory");
  EXPECT_FALSE(fs::exists(dir.path() / "a"));
  ASSERT_TRUE(base::write_file_atomic(file, "{}", {.create_parents = true}));
  EXPECT_EQ(base::read_file(file, 10).value(), "{}");
}

TEST(Fs, ReadFileHonoursTheCap) {
  pelnor::testing::TempDir dir;
  const auto file = dir.path() / "f";
  ASSERT_TRUE(base::write_file_atomic(file, "12345"));
  EXPECT_EQ(base::read_file(file, 5).value(), "12345");
  EXPECT_EQ(base::read_file(file, 4).error(), file.string() + " is larger than 4 bytes");
  EXPECT_EQ(base::read_file(dir.path() / "none", 4).error(),
            "cannot read " + (dir.path() / "none").string() + ": No such file or directory");
  EXPECT_EQ(base::read_file_if_exists(dir.path() / "none", 4).value(), std::nullopt);
  EXPECT_FALSE(base::read_file(dir.path(), 4));
}

TEST(Fs, ResolveWithinConfinesPathsToTheRoot) {
  pelnor::testing::TempDir dir;
  const auto root = fs::canonical(dir.path()) / "root";
  fs::create_directories(root / "sub");
  fs::create_directories(dir.path() / "outside");
  fs::create_directory_symlink(dir.path() / "outside", root / "out-link");
  fs::create_directory_symlink(root / "sub", root / "in-link");
  fs::create_symlink(dir.path() / "outside" / "missing", root / "dangling");

  struct Case {
    std::string candidate;
    std::optional<fs::path> resolved;  // nothing: refused
  };
  const Case cases[] = {
      {"sub/new.txt", root / "sub" / "new.txt"},
      {"new/deeper/file", root / "new" / "deeper" / "file"},
      {".", root},
      {"sub/../x", root / "x"},
      {"in-link/x", root / "sub" / "x"},
      {"../x", std::nullopt},
      {"sub/../../x", std::nullopt},
      {"out-link/x", std::nullopt},
      {"missing/../../x", std::nullopt},
      {"dangling", std::nullopt},
      {(dir.path() / "outside" / "f").string(), std::nullopt},
      {(root / "sub" / "f").string(), root / "sub" / "f"},
  };
  for (const auto& c : cases) {
    const auto r = base::resolve_within(root, c.candidate);
    if (c.resolved) {
      ASSERT_TRUE(r) << c.candidate << ": " << r.error();
      EXPECT_EQ(*r, *c.resolved) << c.candidate;
    } else {
      EXPECT_FALSE(r) << c.candidate << " gave " << r.value_or("");
    }
  }
  EXPECT_EQ(base::resolve_within(root, "../x").error(), "../x is outside " + root.string());
  EXPECT_TRUE(base::path_is_within("/a/b", "/a/b/c"));
  EXPECT_FALSE(base::path_is_within("/a/b", "/a/bc"));
}

TEST(Fs, KeepAsideRenamesAndReports) {
  pelnor::testing::TempDir dir;
  base::FakeClock clock;
  const auto file = dir.path() / "workspaces.json";
  ASSERT_TRUE(base::write_file_atomic(file, "{broken"));
  base::LogCapture log;
  const auto first = base::keep_aside(file, "workspaces", "expected value at line 1 column 2", clock);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->filename(), "workspaces.json.unreadable-1700000000000");
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(base::read_file(*first, 100).value(), "{broken");
  ASSERT_TRUE(base::write_file_atomic(file, "again"));
  const auto second = base::keep_aside(file, "workspaces", "bad", clock);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->filename(), "workspaces.json.unreadable-1700000000000-1");
  EXPECT_EQ(base::read_file(*first, 100).value(), "{broken");
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[0], "[workspaces] kept unreadable " + file.string() + " aside as " + first->string() +
                                ": expected value at line 1 column 2");
  EXPECT_FALSE(base::keep_aside(file, "workspaces", "gone", clock));
}

}  // namespace
