#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pptx_file/package.h"
#include "testing/files.h"
#include "testing/picture_decks.h"
#include "testing/temp_home.h"

namespace pelnor::pptx_file {
namespace {

// A deck with a second whole deck appended: other programs read the second, so the Hub, which
// would read the first and write it back alone, refuses the file in memory and on disk.
TEST(PptxPackageTwoArchives, ADeckWithASecondDeckAppendedIsRefused) {
  const testing::PictureDeck pngs{.picture = {}, .part = "ppt/media/image1.png", .content_type = "image/png"};
  const auto picture = [](std::size_t k) { return testing::unpackable_bytes(64 << 10, static_cast<std::uint32_t>(k)); };
  const std::string both =
      testing::picture_deck_of(pngs, 2, +picture, true) + testing::picture_deck_of(pngs, 5, +picture, true);
  const std::string refused = "not a PowerPoint package (.pptx files are zip archives): Not a zip archive";
  const auto in_memory = pptx_package_open(both);
  ASSERT_FALSE(in_memory);
  EXPECT_EQ(in_memory.error(), refused);
  pelnor::testing::TempDir dir;
  const auto path = dir.path() / "deck.pptx";
  pelnor::testing::write_bytes(path, both);
  const auto on_disk = pptx_package_open_file(path);
  ASSERT_FALSE(on_disk);
  EXPECT_EQ(on_disk.error(), refused);
}

}  // namespace
}  // namespace pelnor::pptx_file
