// The developer tools' path check against real folders and links, and the clipping of long output.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dev/dev_output_clip.h"
#include "dev/dev_path_check.h"
#include "testing/temp_home.h"

namespace pelnor::dev {
namespace {

namespace fs = std::filesystem;

// Lays out a project and a folder beside it, joined by two links: "escape" leads from the project
// to the outside, and "via-link" leads from outside into the project.
class DevPathCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(project_ / "slides");
    fs::create_directories(outside_);
    fs::create_directory_symlink(outside_, project_ / "escape");
    fs::create_directory_symlink(project_, home_.home() / "via-link");
  }
  std::string text(const fs::path& p) const { return p.string(); }

  testing::TempHome home_;
  // Built on the canonical home, because the check returns resolved paths and the expected values
  // must not contain links themselves. Both folders need home_ declared above them.
  fs::path project_ = fs::canonical(home_.home()) / "Projects" / "Q3";
  fs::path outside_ = fs::canonical(home_.home()) / "elsewhere";
};

TEST_F(DevPathCheck, AcceptsPathsInsideProjectFolders) {
  // The first folder does not exist. It must be passed over without ending the search, so that the
  // second one can still match.
  const std::vector<fs::path> folders = {home_.home() / "missing-project", project_};
  struct Case {
    std::string path;
    fs::path want;
  };
  // Spaces around the path, a trailing slash and "." are removed, and targets that do not exist
  // yet are accepted. The last case returns the real location, not the link it was given.
  const Case cases[] = {
      {text(project_ / "slides"), project_ / "slides"},
      {"  " + text(project_ / "slides") + "/ ", project_ / "slides"},
      {text(project_ / "new.pptx"), project_ / "new.pptx"},
      {text(project_ / "a" / "b" / "c.txt"), project_ / "a" / "b" / "c.txt"},
      {text(project_ / "." / "slides"), project_ / "slides"},
      {text(home_.home() / "via-link" / "slides" / "x.md"), project_ / "slides" / "x.md"},
  };
  for (const Case& c : cases) {
    const auto got = dev_workspace_path_check(folders, c.path);
    ASSERT_TRUE(got.has_value()) << c.path << ": " << got.error();
    EXPECT_EQ(*got, c.want) << c.path;
  }
}

TEST_F(DevPathCheck, RefusesEverythingElseWithThePathAsGiven) {
  const std::vector<fs::path> folders = {project_};
  const std::string outside_text = " is outside Hub's workspaces. The dev tools only work inside a workspace folder.";
  struct Case {
    std::string path;
    std::string error;
  };
  // ".." is refused even where it leads back into the project. Q3b shares its first letters with
  // Q3, so comparing text alone would let it in; folder names must match whole.
  const Case cases[] = {
      {"Projects/Q3/x", "Projects/Q3/x: give an absolute path inside a Hub workspace."},
      {"", ": give an absolute path inside a Hub workspace."},
      {text(project_ / ".." / "Q3" / "x"), text(project_ / ".." / "Q3" / "x") + ": \"..\" is not allowed; give the path itself."},
      {text(project_ / "escape" / "x.txt"), text(project_ / "escape" / "x.txt") + outside_text},
      {text(outside_ / "x.txt"), text(outside_ / "x.txt") + outside_text},
      {text(project_.parent_path() / "Q3b" / "x"), text(project_.parent_path() / "Q3b" / "x") + outside_text},
  };
  for (const Case& c : cases) EXPECT_EQ(dev_workspace_path_check(folders, c.path).error(), c.error) << c.path;
  EXPECT_FALSE(fs::exists(project_ / "a"));
}

TEST(ClipLongText, KeepsTheStartAndTheEnd) {
  // 24,000 characters is the most that stays whole.
  const std::string exact(24'000, 'x');
  EXPECT_EQ(clip_long_text(exact), exact);
  // Characters, not bytes: 24,000 two-byte letters stay whole.
  std::string wide;
  for (int i = 0; i < 24'000; ++i) wide += "\u00e9";
  EXPECT_EQ(clip_long_text(wide), wide);

  // One over the limit: 8,000 at the start and 16,000 at the end are kept, so just the "M" goes.
  // With its 22-character marker the result is longer than the input.
  std::string longer(8'000, 'a');
  longer.append("M").append(16'000, 'z');
  std::string expected(8'000, 'a');
  expected.append("\n\u2026 1 characters cut \u2026\n").append(16'000, 'z');
  EXPECT_EQ(clip_long_text(longer), expected);
  std::string wide_longer = wide + "\u00e9\u00e9";
  const std::string clipped = clip_long_text(wide_longer);
  // find counts bytes, hence 16,000 for 8,000 letters. Cutting by bytes could split a letter in
  // two.
  EXPECT_TRUE(clipped.find("\n\u2026 2 characters cut \u2026\n") == 16'000);  // 8,000 two-byte letters before it
}

}  // namespace
}  // namespace pelnor::dev
