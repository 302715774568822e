// The font file collection that the slide previews' font finder walks the font folders with.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "slides/font_files.h"
#include "testing/files.h"
#include "testing/temp_home.h"

namespace pelnor::slides {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> relative(const std::vector<fs::path>& list, const fs::path& root, std::size_t from) {
  std::vector<std::string> out;
  for (std::size_t i = from; i < list.size(); ++i) out.push_back(list[i].lexically_relative(root).string());
  std::sort(out.begin(), out.end());
  return out;
}

// The listed extensions in any case, three levels down, and a folder named like a font file
// walked (not listed), also where it stands at the limit.
TEST(PreviewFontFiles, ExtensionsDepthAndFoldersNamedLikeFonts) {
  testing::TempDir dir;
  const fs::path root = dir.path();
  for (const char* f : {"Arial.TTF", "Bold.OtF", "Set.ttc", "a.otc", "b.fon", "c.fnt", "d.woff", "a.ttf.bak", "x.", ".ttf",
                        "1/one.ttf", "1/2/two.ttf", "1/2/3/three.ttf", "1/2/3/4/four.ttf", "1/2/3/Extra.ttf/deep.ttf"}) {
    fs::create_directories((root / f).parent_path());
    testing::write_bytes(root / f);
  }
  testing::write_bytes(root / "Extra.ttf/in.ttf");
  std::vector<fs::path> list{"/earlier/kept.ttf", "/earlier/second.otf"};
  font_files_collect(root, 0, list);
  EXPECT_EQ(list[0], "/earlier/kept.ttf");
  EXPECT_EQ(list[1], "/earlier/second.otf");
  EXPECT_EQ(relative(list, root, 2), (std::vector<std::string>{"1/2/3/three.ttf", "1/2/two.ttf", "1/one.ttf", "Arial.TTF",
                                                               "Bold.OtF", "Extra.ttf/in.ttf", "Set.ttc"}));
}

TEST(PreviewFontFiles, ALinkToAnAncestorIsFollowedToTheLimitWithDuplicates) {
  testing::TempDir dir;
  const fs::path root = dir.path();
  testing::write_bytes(root / "top.ttf");
  fs::create_directories(root / "sub");
  fs::create_directory_symlink(root, root / "sub/back");
  std::vector<fs::path> list;
  font_files_collect(root, 0, list);
  // root (0) -> sub (1) -> back, the root again (2) -> sub (3) -> back would be 4: not entered.
  EXPECT_EQ(relative(list, root, 0), (std::vector<std::string>{"sub/back/top.ttf", "top.ttf"}));
}

TEST(PreviewFontFiles, AMissingFolderLeavesTheListAsItWas) {
  testing::TempDir dir;
  std::vector<fs::path> list{"/a.ttf"};
  font_files_collect(dir.path() / "missing", 0, list);
  font_files_collect("", 0, list);
  font_files_collect(dir.path() / "file.ttf", 0, list);
  EXPECT_EQ(list, std::vector<fs::path>{"/a.ttf"});
}

}  // namespace
}  // namespace pelnor::slides
